/*
 * Lists the latest version of each property in a banded grid and runs the operations on its
 * current row: insert, edit, cancel, print the BCI and print the exemption request. The
 * constructor hands the base list two statements, one for the rows and one for the counts, then
 * defines columns, order, counters, buttons and menu items, so a change in one statement's
 * conditions has to be repeated in the other. Buttons and menu items share the same methods, which
 * read the current row through ValorAtual. Insert, edit and cancel store the property code with
 * SetIdDocumento and then call CarregarImoveis, so that the reloaded list can find that property
 * again. The question for the cancellation reason can be replaced through a function guarded by a
 * mutex.
 */
#include "UFImoveis.h"

#include "DataService.Interfaces.Imovel.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "UDialogUtils.h"
#include "UFCadImovel.h"
#include "UFCadImovel.Regras.h"
#include "UFCancelarImovel.h"
#include "UFFiltroSimples.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"
#include "uDMControles.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

#include <mutex>

using namespace Tarvik;

// Shown by CancelarImovelSelecionado when podeCancelar answers false. The \r separates the refusal
// from the advice that follows it.
const QString TFImoveis::MsgPossuiDebitos =
    QStringLiteral("O registro de imóvel selecionado não pode ser cancelado, pois possui débitos!\r"
                   "Regularize a situação do imóvel para poder cancelá-lo.");

namespace {

// Guards perguntaMotivoImoveis, which belongs to the whole process and not to one list window.
std::mutex mutexPerguntaImoveis;
// Empty until DefinirPerguntaMotivo is called; while it is empty the standard dialog asks for the
// reason.
TFImoveis::TPerguntaMotivo perguntaMotivoImoveis;

// Returns the chosen reason's id, or 0 when the dialog is not accepted. The caller takes 0 or less
// as "do not cancel", so a replacement question has to follow the same rule.
int32_t perguntarMotivoPadrao(QWidget *AParent)
{
    TFCancelarImovel dialogo(AParent);
    return dialogo.exec() == QDialog::Accepted ? dialogo.IdMotivo() : 0;
}

// Compares with the text SituacaoImovel builds in the SQL, so the two literals must change
// together. Anything but CANCELADO, an empty value included, gets the style of an active property.
QString estiloSituacaoImovel(const QVariant &AValor)
{
    return AValor.toString() == QStringLiteral("CANCELADO") ? QStringLiteral("stDocumentoCancelado")
                                                            : QStringLiteral("stDocumentoEmitido");
}

// The factor columns: field (the factor code), caption, and the property's column of the item.
struct TColunaFatorImovel {
    // Used twice: as the result column and, in lower case, as the alias of the join. It must
    // therefore be unique across both factor tables, and plain ASCII, since it is read as Latin-1.
    const char *Campo;
    // Holds accented letters in UTF-8, which is why the constructor decodes it with fromUtf8 while
    // the other two fields go through QLatin1String.
    const char *Titulo;
    // A column of tb_imovel holding the id_item of the chosen factor item. It goes into the SQL
    // text unquoted, so it has to be a valid column name.
    const char *Coluna;
};
// An entry here adds a result column, a join, a null test in both statements and a grid column.
// Adding one therefore also narrows the list: properties without that factor disappear from the
// rows and from the counts.
const TColunaFatorImovel FatoresTerrenoImovel[] = {
    {"FT_OCU", "OCUPAÇÃO", "fator_ocupacao"},
    {"FT_TOP", "TOPOGRAFIA", "fator_topografia"},
    {"FT_SIT", "SITUAÇÃO", "fator_situacao_terreno"},
    {"FT_PED", "PEDOLOGIA", "fator_pedologia"},
    {"FT_UTI", "UTILIZAÇÃO", "fator_utilizacao"},
    {"FT_PAT", "PATRIMÔNIO", "fator_patrimonio"},
    {"FT_ISE_IPTU", "ISENTO IPTU", "fator_isento_iptu"},
    {"FT_ISE_TSU", "ISENTO TSU", "fator_isento_tsu"},
    {"FT_USO", "USO DO IMÓVEL", "fator_uso_imovel"},
    {"FT_LIM", "LIMITAÇÃO", "fator_limitacao"},
};
// These factors get a result column, a join and a grid column, but no null test. A plot without a
// building stays in the list with these cells empty.
const TColunaFatorImovel FatoresEdificacaoImovel[] = {
    {"FE_CAR", "CARACTERIZAÇÃO", "fator_caracterizacao"},
    {"FE_REV", "REVESTIMENTO EXTERNO", "fator_revestimento_externo"},
    {"FE_PIS", "PISO", "fator_piso"},
    {"FE_FOR", "FORRO", "fator_forro"},
    {"FE_COB", "COBERTURA", "fator_cobertura"},
    {"FE_SAN", "INSTALAÇÃO SANITÁRIA", "fator_instalacao_sanitaria"},
    {"FE_POS", "POSIÇÃO", "fator_posicao"},
    {"FE_TIP", "TIPO DE CONSTRUÇÃO", "fator_tipo_construcao"},
    {"FE_EST", "ESTRUTURA", "fator_estrutura"},
    {"FE_CON", "ESTADO DE CONSERVAÇÃO", "fator_estado_conservacao"},
    {"FE_ELE", "INSTALAÇÃO ELÉTRICA", "fator_instalacao_eletrica"},
    {"FE_FAC", "FACHADA", "fator_fachada"},
};

} // namespace

// Passing an empty function brings the standard dialog back. A cancellation that has already
// copied the previous function goes on with that copy.
void TFImoveis::DefinirPerguntaMotivo(TPerguntaMotivo APergunta)
{
    std::lock_guard lock(mutexPerguntaImoveis);
    perguntaMotivoImoveis = std::move(APergunta);
}

namespace {

// Both statements use this expression, so the grid and the counters see the same two words. The
// trim removes the blanks an engine may add to bring ATIVO to the length of CANCELADO; with them
// the comparisons with "ATIVO" could fail.
const QString SituacaoImovel = QStringLiteral("trim(case when i.comando = 'C' then 'CANCELADO' else 'ATIVO' end)");

// The latest version of each property: the versions' index by code answers the newer version for
// each row, where a join with the versions grouped by code would read the whole table before the
// first page.
const QString VersaoAtualImovel =
    QStringLiteral("not exists (select 1 from tb_imovel n where n.codigo = i.codigo and n.sequencial > i.sequencial)");

} // namespace

// Builds the text from the two factor tables in one pass each: result columns go to campos, joins
// to juncoes and the keys that must be found to encontrados. The grid columns and the filters
// refer to the result names given here, so renaming one means changing it there too.
QString TFImoveis::SqlImoveis()
{
    // Every lookup is a left join, so that the engine walks the inscription's index for the first
    // page; the keys tested for null in the where keep the rows the inner joins kept.
    QStringList campos, juncoes;
    // Keys of the joined tables, not of the property: a left join that finds nothing leaves them
    // null and the where then drops the row. The exemption is not among them, since a property
    // without one must still be listed.
    QStringList encontrados = {QStringLiteral("fl.id_fator_localizacao"), QStringLiteral("l.id_logradouro"),
                               QStringLiteral("lt.id_tipo_logradouro"), QStringLiteral("b.id_bairro"), QStringLiteral("c.id_cidade")};
    for (const auto &f : FatoresTerrenoImovel) {
        // For FT_OCU the alias is ft_ocu, giving "ft_ocu.descricao as FT_OCU" and "left join
        // ti_fator_itens ft_ocu on (ft_ocu.id_item = i.fator_ocupacao)". The same items table is
        // joined once per factor, so each join needs its own alias.
        const QString alias = QString::fromLatin1(f.Campo).toLower();
        campos << alias + QStringLiteral(".descricao as ") + QLatin1String(f.Campo);
        juncoes << QStringLiteral("  left join ti_fator_itens ") + alias + QStringLiteral(" on (") + alias +
                       QStringLiteral(".id_item = i.") + QLatin1String(f.Coluna) + QStringLiteral(")");
        // Makes the land factor mandatory: a property whose item is missing is left out, as an
        // inner join would do.
        encontrados << alias + QStringLiteral(".id_item");
    }
    // Same construction as for the land factors, without the entry in encontrados, so a missing
    // building factor only leaves its description null.
    for (const auto &f : FatoresEdificacaoImovel) {
        const QString alias = QString::fromLatin1(f.Campo).toLower();
        campos << alias + QStringLiteral(".descricao as ") + QLatin1String(f.Campo);
        juncoes << QStringLiteral("  left join ti_fator_itens ") + alias + QStringLiteral(" on (") + alias +
                       QStringLiteral(".id_item = i.") + QLatin1String(f.Coluna) + QStringLiteral(")");
    }
    // The document number is stored as bare digits and punctuated here by owner type: for F,
    // 12345678901 becomes 123.456.789-01; for J, 12345678000195 becomes 12.345.678/0001-95. A
    // blank number or another type gives null. In the where, join puts " is not null and " only
    // between the keys, so the last key gets its own copy before the version test.
    return QStringLiteral("select ") + SituacaoImovel +
           QStringLiteral(" as STATUS_DESCRICAO, i.ID, i.CODIGO, i.SEQUENCIAL, ") +
           TFuncoes::SqlLocalizacaoCartografica(QStringLiteral("i")) +
           QStringLiteral(" as LOCALIZACAO_CARTOGRAFICA, "
               "i.INSCRICAO_DISTRITO, i.INSCRICAO_SETOR, i.INSCRICAO_QUADRA, i.INSCRICAO_LOTE, i.INSCRICAO_UNIDADE, "
               "i.ID_FATOR_LOCALIZACAO, fl.descricao as FATOR_LOCALIZACAO, i.COMANDO, i.ID_PROPRIETARIO, "
               "i.PROPRIETARIO_TIPO, i.PROPRIETARIO_NOME, "
               "case when trim(coalesce(i.proprietario_cpf_cnpj, '')) = '' then null "
               "when i.proprietario_tipo = 'F' then substring(i.proprietario_cpf_cnpj from 1 for 3) || '.' || "
               "substring(i.proprietario_cpf_cnpj from 4 for 3) || '.' || substring(i.proprietario_cpf_cnpj from 7 for 3) "
               "|| '-' || substring(i.proprietario_cpf_cnpj from 10 for 2) "
               "when i.proprietario_tipo = 'J' then substring(i.proprietario_cpf_cnpj from 1 for 2) || '.' || "
               "substring(i.proprietario_cpf_cnpj from 3 for 3) || '.' || substring(i.proprietario_cpf_cnpj from 6 for 3) "
               "|| '/' || substring(i.proprietario_cpf_cnpj from 9 for 4) || '-' || "
               "substring(i.proprietario_cpf_cnpj from 13 for 2) "
               "else null end as PROPRIETARIO_CPF_CNPJ, "
               "i.DATA, i.USUARIO, lt.descricao || ' ' || l.descricao as LOGRADOURO, i.LOGRADOURO_NUMERO, "
               "b.descricao as BAIRRO, c.descricao as CIDADE, c.uf as UF, ") +
           campos.join(QStringLiteral(", ")) +
           QStringLiteral(
               ", i.ID_ISENCAO, ise.descricao as ISENCAO_DESCRICAO, "
               "i.SU_CALCAMENTO, i.SU_CALCAMENTO_TIPO, i.SU_CALCAMENTO_TESTADA, i.SU_ILUMINACAO, i.SU_ILUMINACAO_TESTADA, "
               "i.SU_LIMPEZA, i.SU_LIMPEZA_TESTADA, i.SU_AGUA, i.SU_COLETA_LIXO, i.SU_ESGOTO, i.SU_SARJETA, "
               "i.SU_GALERIA_PLUVIAL, i.SU_TELEFONE, i.SU_FOSSA, i.SU_POCO, "
               "i.AREA_TERRENO, i.AREA_UNIDADE, i.AREA_TOTAL_EDIFICACAO, i.QTD_PAVIMENTOS_EDIFICACAO, i.TESTADA_IMOVEL\n"
               "from tb_imovel i\n"
               "  left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)\n"
               "  left join tb_logradouro l on (l.id_logradouro = i.logradouro_id)\n"
               "  left join tb_logradouro_tipo lt on (lt.id_tipo_logradouro = l.id_logradouro_tipo)\n"
               "  left join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)\n"
               "  left join tc_cidade c on (c.id_cidade = l.id_cidade)\n") +
           juncoes.join(QStringLiteral("\n")) +
           QStringLiteral("\n  left join tb_isencao ise on (ise.id_isencao = i.id_isencao)\nwhere ") +
           encontrados.join(QStringLiteral(" is not null and ")) + QStringLiteral(" is not null and ") + VersaoAtualImovel;
}

// Location, street, district and the land factors' items are keys of the property held by foreign
// keys (the street's type and city by the street's): the latest versions with every land factor
// given are as many rows.
QString TFImoveis::SqlContagemImoveis()
{
    // Each turn appends a complete test ending in "and", such as "i.fator_ocupacao is not null and
    // ", so the version test can follow directly. The tests are on the property's own columns,
    // which saves the joins.
    QString fatores;
    for (const auto &f : FatoresTerrenoImovel)
        fatores += QStringLiteral("i.") + QLatin1String(f.Coluna) + QStringLiteral(" is not null and ");
    // The situation is computed here as well because the counters group by STATUS_DESCRICAO, which
    // is not a column of the table. The i.* keeps the property's own columns available by name.
    return QStringLiteral("select ") + SituacaoImovel + QStringLiteral(" as STATUS_DESCRICAO, i.* from tb_imovel i where ") +
           fatores + VersaoAtualImovel;
}

// Bands come before their columns, because AdicionarBanda returns the index that Coluna needs. The
// column names must match the result names of SqlImoveis.
TFImoveis::TFImoveis(QWidget *AParent) : TFTarvikUIBaseLista(QStringLiteral("Imóveis"), QStringLiteral("FImoveis"), AParent)
{
    SetSQLQuery(SqlImoveis());
    SetSQLCountQuery(SqlContagemImoveis());
    // The code and not ID identifies a row, because the versions of a property share the code.
    // After an edit or a cancellation the property can be found again even if its latest version
    // has another ID.
    DefinirCampoId(QStringLiteral("CODIGO"));
    // Two-decimal format; despite the variable's name, it is applied here to areas in square
    // metres and frontages in metres, not to money.
    const QString dinheiro = QStringLiteral("#,0.00");
    const int imovel = AdicionarBanda(QStringLiteral("IMÓVEL"));
    Coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), imovel, 85, estiloSituacaoImovel);
    // ID belongs to one version of the property. It is the value passed on to edit, cancel and
    // print, while CODIGO is used to find the row again.
    Coluna(QStringLiteral("ID"), QStringLiteral("ID"), imovel, 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CODIGO"), QStringLiteral("INSCRIÇÃO"), imovel, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("SEQUENCIAL"), QStringLiteral("SEQUENCIAL"), imovel, 70, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ID_ISENCAO"), QStringLiteral("CÓDIGO ISENÇÃO"), imovel, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ISENCAO_DESCRICAO"), QStringLiteral("DESCRIÇÃO ISENÇÃO"), imovel, 160, TFieldKind::fkText, {}, false);

    const int localizacao = AdicionarBanda(QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"));
    Coluna(QStringLiteral("LOCALIZACAO_CARTOGRAFICA"), QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"), localizacao, 175);
    // The five parts of the inscription as separate columns, next to the single composed text in
    // LOCALIZACAO_CARTOGRAFICA.
    const QList<QPair<QString, QString>> partes = {{QStringLiteral("INSCRICAO_DISTRITO"), QStringLiteral("DISTRITO")},
                                                   {QStringLiteral("INSCRICAO_SETOR"), QStringLiteral("SETOR")},
                                                   {QStringLiteral("INSCRICAO_QUADRA"), QStringLiteral("QUADRA")},
                                                   {QStringLiteral("INSCRICAO_LOTE"), QStringLiteral("LOTE")},
                                                   {QStringLiteral("INSCRICAO_UNIDADE"), QStringLiteral("UNIDADE")}};
    for (const auto &[campo, titulo] : partes)
        Coluna(campo, titulo, localizacao, 60, TFieldKind::fkInteger, {}, false);

    const int fator = AdicionarBanda(QStringLiteral("FATOR LOCALIZAÇÃO"));
    Coluna(QStringLiteral("ID_FATOR_LOCALIZACAO"), QStringLiteral("CÓDIGO"), fator, 60, TFieldKind::fkInteger);
    Coluna(QStringLiteral("FATOR_LOCALIZACAO"), QStringLiteral("FATOR LOCALIZAÇÃO"), fator, 160);
    // The band is hidden after its two columns have been defined, so they remain part of the
    // list's definition.
    view()->SetBandVisible(fator, false);

    const int proprietario = AdicionarBanda(QStringLiteral("PROPRIETÁRIO"));
    Coluna(QStringLiteral("ID_PROPRIETARIO"), QStringLiteral("CÓDIGO"), proprietario, 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_TIPO"), QStringLiteral("TIPO"), proprietario, 45);
    Coluna(QStringLiteral("PROPRIETARIO_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), proprietario, 140, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_NOME"), QStringLiteral("NOME DO PROPRIETÁRIO"), proprietario, 250);

    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO"));
    Coluna(QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), endereco, 220);
    Coluna(QStringLiteral("LOGRADOURO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 65);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 140);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 130);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 35);

    const int terreno = AdicionarBanda(QStringLiteral("INFORMAÇÕES DO TERRENO"));
    // Campo is also the result name in SqlImoveis, so the grid columns and the statement come from
    // the same table entries and cannot drift apart.
    for (const auto &f : FatoresTerrenoImovel)
        Coluna(QLatin1String(f.Campo), QString::fromUtf8(f.Titulo), terreno, 130);
    const int edificacao = AdicionarBanda(QStringLiteral("INFORMAÇÕES DA EDIFICAÇÃO"));
    for (const auto &f : FatoresEdificacaoImovel)
        Coluna(QLatin1String(f.Campo), QString::fromUtf8(f.Titulo), edificacao, 130);

    const int dimensoes = AdicionarBanda(QStringLiteral("DIMENSÕES"));
    Coluna(QStringLiteral("AREA_TERRENO"), QStringLiteral("ÁREA DO TERRENO (m²)"), dimensoes, 120, TFieldKind::fkNumeric,
           dinheiro);
    Coluna(QStringLiteral("AREA_UNIDADE"), QStringLiteral("ÁREA DA UNIDADE (m²)"), dimensoes, 120, TFieldKind::fkNumeric,
           dinheiro);
    Coluna(QStringLiteral("AREA_TOTAL_EDIFICACAO"), QStringLiteral("ÁREA TOTAL DA EDIFICAÇÃO (m²)"), dimensoes, 170,
           TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("QTD_PAVIMENTOS_EDIFICACAO"), QStringLiteral("QTD PAVIMENTOS"), dimensoes, 100, TFieldKind::fkInteger);
    Coluna(QStringLiteral("TESTADA_IMOVEL"), QStringLiteral("TESTADA DO IMÓVEL (m)"), dimensoes, 130, TFieldKind::fkNumeric,
           dinheiro);

    const int servicos = AdicionarBanda(QStringLiteral("SERVIÇOS URBANOS"));
    Coluna(QStringLiteral("SU_CALCAMENTO"), QStringLiteral("CALÇAMENTO"), servicos, 80);
    Coluna(QStringLiteral("SU_CALCAMENTO_TESTADA"), QStringLiteral("TESTADA CALÇAMENTO (m)"), servicos, 140,
           TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("SU_ILUMINACAO"), QStringLiteral("ILUMINAÇÃO"), servicos, 80);
    Coluna(QStringLiteral("SU_ILUMINACAO_TESTADA"), QStringLiteral("TESTADA ILUMINAÇÃO (m)"), servicos, 140,
           TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("SU_LIMPEZA"), QStringLiteral("LIMPEZA"), servicos, 70);
    Coluna(QStringLiteral("SU_LIMPEZA_TESTADA"), QStringLiteral("TESTADA LIMPEZA (m)"), servicos, 130, TFieldKind::fkNumeric,
           dinheiro);
    const QList<QPair<QString, QString>> outros = {
        {QStringLiteral("SU_AGUA"), QStringLiteral("ÁGUA")},          {QStringLiteral("SU_COLETA_LIXO"), QStringLiteral("COLETA DE LIXO")},
        {QStringLiteral("SU_ESGOTO"), QStringLiteral("ESGOTO")},      {QStringLiteral("SU_SARJETA"), QStringLiteral("SARJETA")},
        {QStringLiteral("SU_GALERIA_PLUVIAL"), QStringLiteral("GALERIA PLUVIAL")},
        {QStringLiteral("SU_TELEFONE"), QStringLiteral("TELEFONE")},  {QStringLiteral("SU_FOSSA"), QStringLiteral("FOSSA")},
        {QStringLiteral("SU_POCO"), QStringLiteral("POÇO")}};
    for (const auto &[campo, titulo] : outros)
        Coluna(campo, titulo, servicos, 80);

    const int alteracao = AdicionarBanda(QStringLiteral("ÚLTIMA ALTERAÇÃO"));
    Coluna(QStringLiteral("COMANDO"), QStringLiteral("COMANDO"), alteracao, 75);
    Coluna(QStringLiteral("DATA"), QStringLiteral("DATA/HORA"), alteracao, 130, TFieldKind::fkDateTime);
    Coluna(QStringLiteral("USUARIO"), QStringLiteral("USUÁRIO"), alteracao, 90);

    // Sorts by inscription from the widest part to the narrowest: 1-1-5-20 comes before 1-1-6-1,
    // because the block decides before the lot is looked at. SqlImoveis is shaped so that the
    // engine can walk the inscription's index in this order, so changing these keys may cost the
    // quick first page.
    AddOrder(QStringLiteral("INSCRICAO_DISTRITO"), odAscending);
    AddOrder(QStringLiteral("INSCRICAO_SETOR"), odAscending);
    AddOrder(QStringLiteral("INSCRICAO_QUADRA"), odAscending);
    AddOrder(QStringLiteral("INSCRICAO_LOTE"), odAscending);
    AddOrder(QStringLiteral("INSCRICAO_UNIDADE"), odAscending);
    ContadoresAcimaDaGrade();
    // Both counters from one statement, by the situation the list shows.
    DefinirCampoContado(QStringLiteral("STATUS_DESCRICAO"));
    // The last argument is the value to count and must be exactly the word SituacaoImovel
    // produces; a different spelling would match no row.
    AdicionarContadorDeValor(QStringLiteral("lbImoveisAtivos"), QStringLiteral("Imóveis Ativos = %1"), Qt::green,
                             QStringLiteral("ATIVO"));
    AdicionarContadorDeValor(QStringLiteral("lbImoveisCancelados"), QStringLiteral("Imóveis Cancelados = %1"), Qt::red,
                             QStringLiteral("CANCELADO"));

    // Each operation appears as a button and as a menu item calling the same method, so a check
    // placed in the method covers both ways in.
    bt_inserir = AdicionarBotao(QStringLiteral("bt_inserir"), QStringLiteral("&Novo Imóvel"), [this] { NovoImovel(); });
    bt_alterar = AdicionarBotao(QStringLiteral("bt_alterar"), QStringLiteral("&Alterar Imóvel"), [this] { EditarImovel(); });
    bt_cancelar = AdicionarBotao(QStringLiteral("bt_cancelar"), QStringLiteral("&Cancelar Imóvel"),
                                 [this] { CancelarImovelSelecionado(); });
    bt_bci = AdicionarBotao(QStringLiteral("bt_bci"), QStringLiteral("Em&itir BCI"), [this] { ImprimirBCI(); });
    bt_requisicao_isencao = AdicionarBotao(QStringLiteral("bt_requisicao_isencao"),
                                           QStringLiteral("&Requisição de Isenção de IPTU/TSU"),
                                           [this] { ImprimirRequerimentoIsencao(); });
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar Imóveis"), [this] { AbrirFiltro(); },
                                true);
    bt_exportar = AdicionarBotao(QStringLiteral("bt_exportar"), QStringLiteral("Exportar"), [this] { Exportar(); }, true);
    MenuIncluir = AdicionarItemMenu(QStringLiteral("MenuIncluir"), QStringLiteral("Incluir Imóvel"), [this] { NovoImovel(); });
    MenuAlterar = AdicionarItemMenu(QStringLiteral("MenuAlterar"), QStringLiteral("Alterar Imóvel"), [this] { EditarImovel(); });
    MenuCancelar = AdicionarItemMenu(QStringLiteral("MenuCancelar"), QStringLiteral("Cancelar Imóvel"),
                                     [this] { CancelarImovelSelecionado(); });
    MenuImprimirBCI = AdicionarItemMenu(QStringLiteral("MenuImprimirBCI"), QStringLiteral("Imprimir BCI"),
                                        [this] { ImprimirBCI(); });
    MenuRequisicaoIsencao = AdicionarItemMenu(QStringLiteral("MenuRequisicaoIsencao"),
                                              QStringLiteral("Imprimir Requisição de Isenção de IPTU/TSU"),
                                              [this] { ImprimirRequerimentoIsencao(); });
    MenuFiltrar = AdicionarItemMenu(QStringLiteral("MenuFiltrar"), QStringLiteral("Filtrar Imóveis"), [this] { AbrirFiltro(); });
    // Has to come after the buttons are created, since it uses their pointers. Called from the
    // constructor, it runs this class's version and not that of a later subclass.
    HabilitarBotoes();
}

// Tests the same COMANDO value that SituacaoImovel turns into CANCELADO. Callers make sure there
// is a row first; on its own, false does not mean that an active property is selected.
bool TFImoveis::cancelado() const { return ValorAtual(QStringLiteral("COMANDO")).toString() == QStringLiteral("C"); }

void TFImoveis::HabilitarBotoes()
{
    const bool linha = PossuiRegistros();
    // The row test comes first, so cancelado is not asked about an empty list. On a cancelled
    // property, insert and BCI stay available while edit, cancel and the exemption request are
    // disabled.
    const bool ativo = linha && !cancelado();
    bt_inserir->setEnabled(true);
    bt_bci->setEnabled(linha);
    bt_alterar->setEnabled(ativo);
    bt_cancelar->setEnabled(ativo);
    // The button also requires an exemption recorded on the property: a null ID_ISENCAO keeps it
    // disabled even when the property is active.
    bt_requisicao_isencao->setEnabled(ativo && !ValorAtual(QStringLiteral("ID_ISENCAO")).isNull());
}

void TFImoveis::HabilitarMenu()
{
    // Evaluated again for the current row, with the same row and situation tests as the buttons.
    const bool linha = PossuiRegistros();
    const bool ativo = linha && !cancelado();
    MenuIncluir->setEnabled(true);
    MenuImprimirBCI->setEnabled(linha);
    MenuAlterar->setEnabled(ativo);
    MenuCancelar->setEnabled(ativo);
    MenuRequisicaoIsencao->setEnabled(ativo);
}

void TFImoveis::Editar() { EditarImovel(); }

void TFImoveis::NovoImovel()
{
    // No result is tested here, so a refusal can stop the insertion only by throwing. It comes
    // first so that nothing is created for a user without the permission.
    VerificarPermissao(QStringLiteral("LAN_IMO_INS"));
    // Shared with the closing callback below, which keeps the entity alive until its code has been
    // read.
    auto novo = std::make_shared<TImovel>();
    // The list may be destroyed while the form is still open. The QPointer then becomes null,
    // where a captured this would dangle.
    QPointer<TFImoveis> self(this);
    TFormManager::GetInstance()->ShowMDIChild<TImovel, TFCadImovel>(
        std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>()), novo, false,
        [self, novo](const TAfterCloseArgs &AArgs) {
            if (!self)
                return;
            // 0 when nothing was saved: no row matches and the list goes to its first row.
            self->SetIdDocumento(IdSalvo<TImovel>(AArgs, novo, &TImovel::Codigo));
            // Comes after SetIdDocumento, so that the reload already knows which property to look
            // for.
            self->CarregarImoveis();
        },
        [](const TBeforeShowArgs &AArgs) {
            // Sets the form to insertion before it is shown. The cast gives null for a form of
            // another class, which is then left as it is.
            if (auto *form = qobject_cast<TFCadImovel *>(AArgs.Form))
                form->Comando = TRegrasCadImovel::Insercao;
        },
        QString(), TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes, TFCadImovel::TituloCadastro);
}

void TFImoveis::EditarImovel()
{
    if (!PossuiRegistros())
        return;
    // ID and code are read before the form opens, because the callback runs later, when the
    // current row may be another one.
    const int32_t id = ValorAtual(QStringLiteral("ID")).toInt();
    SetIdDocumento(ValorAtual(QStringLiteral("CODIGO")).toInt());
    QPointer<TFImoveis> self(this);
    // The callback reloads the list only if it still exists; the code to look for was stored
    // above.
    TFCadImovel::EditarImovel(id, [self] {
        if (self)
            self->CarregarImoveis();
    });
}

// The steps run from cheap to final: row, permission, debts, reason, and only then the
// cancellation. Leaving at any of the earlier steps changes nothing in the property.
void TFImoveis::CancelarImovelSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_IMO_CAN"));
    // Taken before the dialog opens. A modal dialog still processes events, so the id used at the
    // end is the one that was checked, whatever the current row is by then.
    const int32_t id = ValorAtual(QStringLiteral("ID")).toInt();
    SetIdDocumento(ValorAtual(QStringLiteral("CODIGO")).toInt());
    auto imoveis = GlobalContainer().Resolve<IImovelService>();
    // Asked before the reason, so the user does not fill in a dialog for a property that would be
    // refused.
    if (!imoveis->podeCancelar(id)) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgPossuiDebitos);
        return;
    }
    // Copied under the lock and called outside it. The question can stay open for as long as the
    // user takes, and a call to DefinirPerguntaMotivo during that time would otherwise block,
    // forever if made from the same thread.
    TPerguntaMotivo pergunta;
    {
        std::lock_guard lock(mutexPerguntaImoveis);
        pergunta = perguntaMotivoImoveis;
    }
    const int32_t motivo = pergunta ? pergunta(this) : perguntarMotivoPadrao(this);
    // Covers both a closed dialog (0) and a replacement question that answers a negative number.
    if (motivo <= 0)
        return;
    imoveis->CancelarImovel(id, motivo);
    // Reached only when the service returns normally. The reload brings the new situation, and
    // with it the row's style and the counters.
    CarregarImoveis();
}

void TFImoveis::ImprimirBCI()
{
    // With an empty list there is no ID to print, so the call does nothing. Cancelled properties
    // are accepted, in line with the button, which needs only a row.
    if (PossuiRegistros())
        TFuncoesImovel::ImprimirBCI(ValorAtual(QStringLiteral("ID")).toInt());
}

void TFImoveis::ImprimirRequerimentoIsencao()
{
    // Tests only that there is a row; the situation is checked where the button and the menu item
    // are enabled.
    if (PossuiRegistros())
        TFuncoesImovel::ImprimirRequerimentoIsencao(ValorAtual(QStringLiteral("ID")).toInt());
}

// Fields offered in the simple filter. Both names are result columns of SqlImoveis and also
// columns of tb_imovel, so they exist in the count statement through its i.* as well.
void TFImoveis::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // The property code is the column CODIGO of the list.
    ADialogo.AdicionarItemInteiro(QStringLiteral("Inscrição"), QStringLiteral("CODIGO"));
    // A like item, so that part of the owner's name can be searched, while the code above is
    // compared as an integer.
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Proprietário"), QStringLiteral("PROPRIETARIO_NOME"));
}
