/*
 * Builds the ITBI workspace almost wholly as configuration: the constructor hands the base class a
 * query, banded columns, counters and a set of callbacks, and the base calls back when the user
 * acts. SqlITBIs feeds both the grid and the checks, because cancelar reads the current row's
 * columns instead of querying again. The status words are shared by the query, the status column
 * and the locate dialog, so a change to one must be made in all three. Emission and cancellation
 * go through the ITBI service, resolved from the container at each use.
 */
#include "UFITBIs.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UCicloDocumento.Tela.h"
#include "UFImprimirITBI.h"
#include "UFCadITBI.h"
#include "UFFiltroSimples.h"
#include "UServicoDocumento.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

// Must stay equal to the name under which RegisterPermitsForms registers TFCadITBI, since the
// workspace asks for its form by this text.
const QString TFITBIs::FormularioITBI = QStringLiteral("TFCadITBI");

namespace {

// Callers dereference the result inside a call, as in *itbis(). The temporary pointer lives until
// that full expression ends, so the service stays alive even while a dialog is open within the
// call.
std::shared_ptr<IItbiService> itbis() { return GlobalContainer().Resolve<IItbiService>(); }

// A party's CPF or CNPJ with its punctuation, by the party's kind.
QString documentoFormatado(const QString &AAlias)
{
    // The single arg call replaces every %1, so AAlias must be a table alias of the query that
    // embeds the text. For kind F, 12345678901 becomes 123.456.789-01; for kind J, 12345678000195
    // becomes 12.345.678/0001-95. A blank number or another kind gives null, and a null number
    // stays null because concatenating null yields null.
    return QStringLiteral(
               "case when trim(%1.cpf_cnpj) = '' then null "
               "when %1.tipo = 'F' then substring(%1.cpf_cnpj from 1 for 3) || '.' || substring(%1.cpf_cnpj from 4 for 3) || '.' "
               "|| substring(%1.cpf_cnpj from 7 for 3) || '-' || substring(%1.cpf_cnpj from 10 for 2) "
               "when %1.tipo = 'J' then substring(%1.cpf_cnpj from 1 for 2) || '.' || substring(%1.cpf_cnpj from 3 for 3) || '.' "
               "|| substring(%1.cpf_cnpj from 6 for 3) || '/' || substring(%1.cpf_cnpj from 9 for 4) || '-' "
               "|| substring(%1.cpf_cnpj from 13 for 2) else null end")
        .arg(AAlias);
}

} // namespace

// Assembles the statement from three pieces: the fixed ITBI columns, the generated revenue
// columns, and the joined names with the from clause. The property is inner-joined, so an ITBI
// without one is not listed, while the left joins keep ITBIs that lack a party, nature or registry
// office.
QString TFITBIs::SqlITBIs()
{
    QString linhas;
    // Yields 5 x 6 = 30 columns, from i.REC1_ID to i.REC5_VALOR. Each one ends in a comma and a
    // space, so the text that follows in the statement must begin with another column.
    for (int n = 1; n <= 5; ++n)
        for (const char *campo : {"ID", "TIPO_RECEITA", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            linhas += QStringLiteral("i.REC%1_%2, ").arg(n).arg(QLatin1String(campo));
    // The trim removes the padding a fixed-length result would leave on the shorter words, so that
    // LANÇADO and EMITIDO compare equal to the plain words used elsewhere. A status other than C,
    // L or E gives a null description. The closing arg call binds only to the last literal, not to
    // the whole sum, and fills %1 with the acquirer's document expression and %2 with the
    // transmitter's.
    return QStringLiteral("select trim(case i.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'E' then 'EMITIDO' "
                          "end) as status_descricao, i.ID_ITBI, i.DATA_TRANSACAO, i.DATA_VENCIMENTO, i.ID_IMOVEL, "
                          "i.ID_ADQUIRENTE, i.ID_TRANSMITENTE, i.NATUREZA_TRANSACAO, i.FINANCIADO, i.TIPO_FINANCIAMENTO, "
                          "i.TIPO_INSTRUMENTO, i.CARTORIO_NOTAS, i.CARTORIO_NOTAS_UF, i.CARTORIO_NOTAS_MUNICIPIO, "
                          "i.TRANSMITIDA_TOTALIDADE, i.PORCAO_TRANSMITIDA, i.HOUVE_CORRETAGEM, i.ID_CARTORIO, "
                          "i.MATRICULA_CARTORIO, i.VALOR_TRANSACAO, i.VALOR_FINANCIADO, i.BASE_CALCULO, ") +
           linhas +
           QStringLiteral("i.VALOR_TOTAL_RECEITAS, i.QTD_IMPRESSAO, i.STATUS, i.CANCELAMENTO_DATA, i.CANCELAMENTO_MOTIVO, "
                          "a.tipo as a_tipo, %1 as a_cpf_cnpj, a.nome as a_nome, "
                          "t.tipo as t_tipo, %2 as t_cpf_cnpj, t.nome as t_nome, "
                          "n.descricao as n_descricao, c.nome as cartorio, "
                          "imovel.codigo as codigo_imovel, imovel.sequencial as sequencial, "
                          // The owner of the property's latest version, looked up by the versions'
                          // index for the ITBI's row, not all versions grouped for every reload.
                          "(select first 1 u.id_proprietario from tb_imovel u where u.codigo = imovel.codigo "
                          "order by u.sequencial desc) as id_proprietario_atual\n"
                          "from\n"
                          "  tb_itbi i\n"
                          "  inner join tb_imovel imovel on (imovel.id = i.id_imovel)\n"
                          "  left join tb_contribuinte a on (a.id_contribuinte = i.id_adquirente)\n"
                          "  left join tb_contribuinte t on (t.id_contribuinte = i.id_transmitente)\n"
                          "  left join tb_natureza_itbi n on (n.codigo = i.natureza_transacao)\n"
                          "  left join tb_cartorio c on (c.id_cartorio = i.id_cartorio)")
               .arg(documentoFormatado(QStringLiteral("a")), documentoFormatado(QStringLiteral("t")));
}

// Field names passed here are the columns and aliases that SqlITBIs returns, in upper case:
// "a.tipo as a_tipo" is addressed as A_TIPO. Renaming an alias there means renaming it here, in
// cancelar and in AdicionarItensLocalizar.
TFITBIs::TFITBIs(QWidget *AParent)
    : TFTarvikUIBaseDocumentos(QStringLiteral("ITBIs - Transmissões de Bens Imóveis"), QStringLiteral("FITBIs"), AParent)
{
    SetSQLQuery(SqlITBIs());
    // The rest are left joins by key: the ITBIs with their property are as many rows.
    SetSQLCountQuery(QStringLiteral("select i.* from tb_itbi i inner join tb_imovel imovel on (imovel.id = i.id_imovel)"));
    DefinirCampoId(QStringLiteral("ID_ITBI"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    // AdicionarBanda returns the index that ties the following columns to their heading, so each
    // band has to be created before its columns.
    const int itbi = AdicionarBanda(QStringLiteral("ITBI"));
    // These three words must match the ones the query's case expression produces for E, L and C.
    ColunaSituacao(itbi, QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO"));
    Coluna(QStringLiteral("ID_ITBI"), QStringLiteral("CÓDIGO"), itbi, 80, TFieldKind::fkInteger);
    // The transaction date is what users see as the emission date. The same field drives the sort
    // order, the month filter and the "Data de Emissão" item of the locate dialog.
    Coluna(QStringLiteral("DATA_TRANSACAO"), QStringLiteral("EMISSÃO"), itbi, 95, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), itbi, 95, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("VALOR TOTAL RECEITAS"), itbi, 150, TFieldKind::fkNumeric,
           dinheiro);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), itbi, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("FINANCIADO"), QStringLiteral("FINANCIADO"), itbi, 70, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("TIPO_FINANCIAMENTO"), QStringLiteral("TIPO FINANCIAMENTO"), itbi, 100, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("TIPO_INSTRUMENTO"), QStringLiteral("TIPO INSTRUMENTO"), itbi, 100, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("TRANSMITIDA_TOTALIDADE"), QStringLiteral("TRANSMITIDA TOTALIDADE"), itbi, 100, TFieldKind::fkText, {},
           false);
    Coluna(QStringLiteral("PORCAO_TRANSMITIDA"), QStringLiteral("PORÇÃO TRANSMITIDA"), itbi, 100, TFieldKind::fkNumeric, {}, false);
    Coluna(QStringLiteral("HOUVE_CORRETAGEM"), QStringLiteral("HOUVE CORRETAGEM"), itbi, 100, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("VALOR_TRANSACAO"), QStringLiteral("VALOR TRANSAÇÃO"), itbi, 120, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("VALOR_FINANCIADO"), QStringLiteral("VALOR FINANCIADO"), itbi, 120, TFieldKind::fkNumeric, dinheiro,
           false);
    Coluna(QStringLiteral("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), itbi, 120, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA CANCELAMENTO"), itbi, 120, TFieldKind::fkDate, data, false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO CANCELAMENTO"), itbi, 220, TFieldKind::fkText, {}, false);
    // What the cancellation needs of the row: the property version and its latest owner.
    Coluna(QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_IMOVEL"), itbi, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ID_PROPRIETARIO_ATUAL"), QStringLiteral("ID_PROPRIETARIO_ATUAL"), itbi, 80, TFieldKind::fkInteger, {}, false);

    const int adquirente = AdicionarBanda(QStringLiteral("ADQUIRENTE"));
    Coluna(QStringLiteral("ID_ADQUIRENTE"), QStringLiteral("CÓDIGO"), adquirente, 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("A_TIPO"), QStringLiteral("TIPO"), adquirente, 50);
    Coluna(QStringLiteral("A_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), adquirente, 150);
    Coluna(QStringLiteral("A_NOME"), QStringLiteral("NOME"), adquirente, 220);
    const int natureza = AdicionarBanda(QStringLiteral("NATUREZA DA TRANSAÇÃO"));
    Coluna(QStringLiteral("NATUREZA_TRANSACAO"), QStringLiteral("CÓDIGO"), natureza, 80);
    Coluna(QStringLiteral("N_DESCRICAO"), QStringLiteral("DESCRIÇÃO"), natureza, 220);
    const int imovel = AdicionarBanda(QStringLiteral("IMÓVEL"));
    Coluna(QStringLiteral("CODIGO_IMOVEL"), QStringLiteral("CÓDIGO"), imovel, 120);
    Coluna(QStringLiteral("SEQUENCIAL"), QStringLiteral("SEQUÊNCIAL"), imovel, 90, TFieldKind::fkInteger);
    const int transmitente = AdicionarBanda(QStringLiteral("TRANSMITENTE"));
    Coluna(QStringLiteral("ID_TRANSMITENTE"), QStringLiteral("CÓDIGO"), transmitente, 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("T_TIPO"), QStringLiteral("TIPO"), transmitente, 50);
    Coluna(QStringLiteral("T_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), transmitente, 150);
    Coluna(QStringLiteral("T_NOME"), QStringLiteral("NOME"), transmitente, 220);
    const int cartorio = AdicionarBanda(QStringLiteral("CARTÓRIO"));
    Coluna(QStringLiteral("ID_CARTORIO"), QStringLiteral("CÓDIGO"), cartorio, 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("CARTORIO"), QStringLiteral("NOME"), cartorio, 200);
    Coluna(QStringLiteral("MATRICULA_CARTORIO"), QStringLiteral("MATRÍCULA"), cartorio, 100);
    const int notas = AdicionarBanda(QStringLiteral("CARTÓRIO DE NOTAS"));
    Coluna(QStringLiteral("CARTORIO_NOTAS"), QStringLiteral("NOME"), notas, 200);
    Coluna(QStringLiteral("CARTORIO_NOTAS_UF"), QStringLiteral("UF"), notas, 40);
    Coluna(QStringLiteral("CARTORIO_NOTAS_MUNICIPIO"), QStringLiteral("MUNICÍPIO"), notas, 160);

    // Newest transactions come first, and the id settles the order among ITBIs of the same day.
    AddOrder(QStringLiteral("DATA_TRANSACAO"), odDescending);
    AddOrder(QStringLiteral("ID_ITBI"), odDescending);
    FiltrarMesAtual(QStringLiteral("DATA_TRANSACAO"));

    ContadoresAcimaDaGrade();
    // Counting goes by the raw STATUS code, not by the description shown in the status column, so
    // the counters below are given status constants and not words.
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbITBIsEmitidos"), QStringLiteral("ITBIs Emitidos = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbITBIsLancados"), QStringLiteral("ITBIs Lançados = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);
    AdicionarContadorDeValor(QStringLiteral("lbITBIsCancelados"), QStringLiteral("ITBIs Cancelados = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);

    // Gathers what the base needs to run the actions on an ITBI; nothing here takes effect until
    // DefinirDocumento receives it at the end.
    TDocumentoLista documento;
    documento.Formulario = FormularioITBI;
    documento.CampoId = QStringLiteral("ID_ITBI");
    documento.Permissoes = TDocumentoLista::PermissoesDe(QStringLiteral("LAN_ITBI"));
    // The order matters: the title for editing, then for viewing a cancelled ITBI, then for
    // viewing an emitted one.
    documento.Titulos = {QStringLiteral("Edição de ITBI"), QStringLiteral("Visualização de ITBI   [ITBI CANCELADO]"),
                         QStringLiteral("Visualização de ITBI   [ITBI JÁ EMITIDO]")};
    documento.AntesDeNovo = [] { VerificarReceitaDoParametro(&TParametro::IdReceitaItbi, QStringLiteral("ITBI")); };
    // The form arrives as a plain widget, so the cast checks that it really is the ITBI form; any
    // other form is left untouched. Only the source id is handed over here, no field is copied.
    documento.Copiar = [](QWidget *AForm, int32_t AId) {
        if (auto *form = dynamic_cast<TFCadITBI *>(AForm))
            form->id_itbi_para_duplicar = AId;
    };
    // Passing true presets the declaration to "S" in the print options, as the user is emitting
    // from the ITBI's own workspace.
    documento.Emitir = [](int32_t AId) { EmitirITBIComDialogo(*itbis(), AId, true); };
    // Captures the window because cancelar reads the grid's current row.
    documento.Cancelar = [this](int32_t AId) { return cancelar(AId); };
    documento.Cancelado = QStringLiteral("ITBI Cancelado!");
    documento.TituloExportacao = QStringLiteral("ITBI");
    documento.Botoes = {{TAcaoDocumento::Novo, QStringLiteral("&Novo ITBI")},
                        {TAcaoDocumento::Duplicar, QStringLiteral("&Duplicar ITBI")},
                        {TAcaoDocumento::Editar, QStringLiteral("&Editar ITBI")},
                        {TAcaoDocumento::Cancelar, QStringLiteral("&Cancelar ITBI")},
                        {TAcaoDocumento::Emitir, QStringLiteral("Em&itir ITBI"), true},
                        {TAcaoDocumento::Filtrar, QStringLiteral("&Filtrar ITBIs"), true},
                        {TAcaoDocumento::Exportar, QStringLiteral("Exportar"), true}};
    // Offers the same actions as the buttons except Exportar, with captions that carry no shortcut
    // letter.
    documento.Itens = {{TAcaoDocumento::Novo, QStringLiteral("Novo ITBI"), QStringLiteral("MenuNovoITBI")},
                       {TAcaoDocumento::Duplicar, QStringLiteral("Duplicar ITBI"), QStringLiteral("MenuDuplicarITBI")},
                       {TAcaoDocumento::Editar, QStringLiteral("Editar ITBI"), QStringLiteral("MenuEditarITBI")},
                       {TAcaoDocumento::Cancelar, QStringLiteral("Cancelar ITBI"), QStringLiteral("MenuCancelarITBI")},
                       {TAcaoDocumento::Emitir, QStringLiteral("Emitir ITBI"), QStringLiteral("MenuImprimirITBI")},
                       {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar ITBIs"), QStringLiteral("FiltrarNotas1")}};
    // The member pointers tell the base where an ITBI keeps its id and status. The settings are
    // moved away, so documento must not be used after this call.
    DefinirDocumento(&TItbi::IdItbi, &TItbi::Status, std::move(documento));
}

// The base runs first because the test below reads the editable flag through AEditavel, which
// therefore must not be null. The base's title is kept for an editable, cancelled or emitted ITBI;
// a read-only one with any other status, such as a blank one, gets an empty title.
QString TFITBIs::TituloDoFormulario(const TEntity &AItbi, bool *AEditavel) const
{
    const QString titulo = TFTarvikUIBaseDocumentos::TituloDoFormulario(AItbi, AEditavel);
    const QString status = StatusDe(AItbi);
    return *AEditavel || status == StatusDocumentoCancelado || status == StatusDocumentoEmitido ? titulo : QString();
}

// AId must be the id of the current row, since the acquirer, owner, property and transmitter all
// come from that row. Both checks come before the reason is asked, so the user isn't made to type
// one for an ITBI that is refused here.
bool TFITBIs::cancelar(int32_t AId)
{
    // The current owner is that of the property's highest sequencial, not of the version the ITBI
    // points to. If the ITBI's acquirer is 15 and a later version belongs to 22, the two differ
    // and the cancellation stops, because the property has since passed to someone else.
    if (ValorAtual(QStringLiteral("ID_ADQUIRENTE")) != ValorAtual(QStringLiteral("ID_PROPRIETARIO_ATUAL"))) {
        UserInteraction().ShowMessage(
            mtInformation, QString(),
            QStringLiteral("Não é possível cancelar esse ITBI, pois o adquirente é diferente do proprietário atual do imóvel."));
        return false;
    }
    // Tested for null before conversion, as toInt would turn a missing transmitter into 0 and pass
    // that on as the person to receive the property back.
    const QVariant transmitente = ValorAtual(QStringLiteral("ID_TRANSMITENTE"));
    if (transmitente.isNull()) {
        UserInteraction().ShowMessage(
            mtInformation, QString(),
            QStringLiteral("Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado."));
        return false;
    }
    // An exception raised by the service leaves this method before the return, so true means that
    // the call completed.
    CancelarITBIPelaTela(*itbis(), AId, ValorAtual(QStringLiteral("ID_IMOVEL")).toInt(), transmitente.toInt());
    return true;
}

void TFITBIs::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // The search compares with STATUS_DESCRICAO, so the values are the full words of the query and
    // not the codes E, L and C. The same list serves as both captions and values.
    const QStringList situacoes{QStringLiteral("EMITIDO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")};
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"), situacoes, situacoes);
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID_ITBI"));
    // The property code users know, not the id of its version.
    ADialogo.AdicionarItem(QStringLiteral("Inscrição do Imóvel"), QStringLiteral("CODIGO_IMOVEL"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_TRANSACAO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Adquirente"), QStringLiteral("A_NOME"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Transmitente"), QStringLiteral("T_NOME"));
}

// The reason box opens while the arguments are being evaluated, hence before the service starts
// its work.
void CancelarITBIPelaTela(IItbiService &AItbis, int32_t AId, int32_t AIdImovel, int32_t AIdTransmitente)
{
    // Leaving the box with Cancel gives an empty reason, which the service refuses as a short one.
    AItbis.CancelarITBI(AId, AIdImovel, AIdTransmitente,
                        PedirMotivoCancelamento(QStringLiteral("Cancelamento de ITBI"), QStringLiteral("Informe o motivo do cancelamento: ")));
}
