/*
 * Defines the property search grid: one SQL listing, its columns, the colour rule of the situation
 * cell and the default order. The constructor hands SqlBusca to the base form, then adds columns
 * whose field names have to match the query's aliases. The situation travels as text: the query
 * turns comando into CANCELADO or ATIVO, and the style rule turns that text back into the command
 * that EstiloSituacao expects.
 */
#include "UFBuscaImovel.h"

#include "Entidades.Klv.h"

#include <QTableView>

using namespace Tarvik;

QString TFBuscaImovel::SqlBusca()
{
    // The owner's document laid out by the owner's type; a blank document or another type shows none.
    const QString doc = QStringLiteral("trim(i.proprietario_cpf_cnpj)");
    // SQL substring counts from 1 and takes a length, not an end position.
    const auto parte = [&doc](int AInicio, int ATamanho) {
        return QStringLiteral("substring(%1 from %2 for %3)").arg(doc).arg(AInicio).arg(ATamanho);
    };
    // Positions 1-3, 4-6, 7-9 and 10-11: 12345678901 becomes 123.456.789-01.
    const QString cpf = parte(1, 3) + QStringLiteral(" || '.' || ") + parte(4, 3) + QStringLiteral(" || '.' || ") +
                        parte(7, 3) + QStringLiteral(" || '-' || ") + parte(10, 2);
    // Positions 1-2, 3-5, 6-8, 9-12 and 13-14: 12345678000195 becomes 12.345.678/0001-95.
    const QString cnpj = parte(1, 2) + QStringLiteral(" || '.' || ") + parte(3, 3) + QStringLiteral(" || '.' || ") +
                         parte(6, 3) + QStringLiteral(" || '/' || ") + parte(9, 4) + QStringLiteral(" || '-' || ") +
                         parte(13, 2);
    // The subquery u finds the highest sequencial of each codigo, and joining on both columns
    // drops the older versions. There is no filter on comando, so a property whose latest version
    // is cancelled stays in the list as CANCELADO, a word that just fits the varchar(9). The three
    // placeholders are filled by one arg call, which does not rescan the inserted text.
    return QStringLiteral(
               "select i.id, cast(case when i.comando = 'C' then 'CANCELADO' else 'ATIVO' end as varchar(9)) "
               "as status_descricao, "
               "i.codigo, i.sequencial, "
               "(select localizacao from localizacao_cartografica(i.inscricao_distrito, i.inscricao_setor, "
               "i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade)) as localizacao_cartografica, "
               "i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade, "
               "i.comando, i.id_proprietario, i.proprietario_tipo, "
               "case when coalesce(%1, '') = '' then null "
               "when i.proprietario_tipo = 'F' then %2 "
               "when i.proprietario_tipo = 'J' then %3 end as proprietario_cpf_cnpj, "
               "i.proprietario_nome, i.data, i.usuario, i.id_isencao, "
               "lt.descricao || ' ' || l.descricao as logradouro, i.logradouro_numero, "
               "b.descricao as bairro, c.descricao as cidade, c.uf "
               "from tb_imovel i "
               "inner join (select codigo, max(sequencial) as sequencial from tb_imovel group by codigo) u "
               "on u.codigo = i.codigo and u.sequencial = i.sequencial "
               "inner join tb_logradouro l on l.id_logradouro = i.logradouro_id "
               "inner join tb_logradouro_tipo lt on lt.id_tipo_logradouro = l.id_logradouro_tipo "
               "inner join tb_bairro b on b.id_bairro = i.logradouro_id_bairro "
               "inner join tc_cidade c on c.id_cidade = l.id_cidade")
        .arg(doc, cpf, cnpj);
}

// Only an exact upper-case "C" counts as cancelled; a null or empty command falls into the other
// style.
QString TFBuscaImovel::EstiloSituacao(const QVariant &AComando)
{
    return AComando.toString() == QLatin1String("C") ? QStringLiteral("stDocumentoCancelado")
                                                      : QStringLiteral("stDocumentoEmitido");
}

TFBuscaImovel::TFBuscaImovel(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Busca de Imóveis"), AParent)
{
    setObjectName(QStringLiteral("FBuscaImovel"));
    SetSQLQuery(SqlBusca());
    TGridColumn situacao(QStringLiteral("viewSTATUS_DESCRICAO"), QStringLiteral("STATUS_DESCRICAO"),
                         QStringLiteral("SITUAÇÃO"), -1, 90);
    // The rule sees the cell's value: "CANCELADO" is shown exactly for command "C".
    situacao.StyleRule = [](const QVariant &AValor) {
        // Trimmed because the database may pad the text with blanks, which would make the
        // comparison fail. Any other value is passed on as an empty command and so gets the style
        // of an active property.
        return EstiloSituacao(AValor.toString().trimmed() == QLatin1String("CANCELADO") ? QStringLiteral("C") : QString());
    };
    view->AddColumn(situacao);
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("INSCRIÇÃO"), 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("LOCALIZACAO_CARTOGRAFICA"), QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"), 200);
    Coluna(QStringLiteral("PROPRIETARIO_TIPO"), QStringLiteral("TIPO"), 45);
    Coluna(QStringLiteral("PROPRIETARIO_NOME"), QStringLiteral("NOME DO PROPRIETÁRIO"), 280);
    Coluna(QStringLiteral("USUARIO"), QStringLiteral("USUÁRIO"), 90);
    Coluna(QStringLiteral("DATA"), QStringLiteral("ÚLTIMA MODIFICAÇÃO"), 130, TFieldKind::fkDateTime);
    Coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), 240);
    Coluna(QStringLiteral("LOGRADOURO_NUMERO"), QStringLiteral("NÚMERO"), 70);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), 150);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), 150);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), 40);
    Coluna(QStringLiteral("ID_ISENCAO"), QStringLiteral("CÓDIGO ISENÇÃO"), 100, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("INSCRICAO_DISTRITO"), QStringLiteral("DISTRITO"), 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("INSCRICAO_SETOR"), QStringLiteral("SETOR"), 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("INSCRICAO_QUADRA"), QStringLiteral("QUADRA"), 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("INSCRICAO_LOTE"), QStringLiteral("LOTE"), 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("INSCRICAO_UNIDADE"), QStringLiteral("UNIDADE"), 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("COMANDO"), QStringLiteral("COMANDO"), 60, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("ID_PROPRIETARIO"), QStringLiteral("CÓD. PROPRIETÁRIO"), 90, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), 130, TFieldKind::fkText, {}, false);
    // Sort keys go from the broadest part of the registration to the narrowest, so lot 9 of block
    // 1 comes before lot 1 of block 2. They name grid columns, hence the view prefix, and those
    // columns have to exist in the grid.
    for (const char *parte : {"viewINSCRICAO_DISTRITO", "viewINSCRICAO_SETOR", "viewINSCRICAO_QUADRA",
                              "viewINSCRICAO_LOTE", "viewINSCRICAO_UNIDADE"})
        AddOrder(QLatin1String(parte), odAscending);
}
