/*
 * Shows the invoices with their provider, taker, service and taxes, and describes to the
 * document-list base how each invoice action works. The constructor sets up the query, columns,
 * order, month filter and counters, then fills a TDocumentoLista with callbacks and hands it over
 * through DefinirDocumento. The base drives the usual actions from that description. This class
 * adds one rule of its own: on a cancelled invoice the cancel button undoes the cancellation.
 */
#include "UFNotasFiscais.h"

#include "UCicloDocumento.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UCicloDocumento.Tela.h"
#include "UFFiltroSimples.h"
#include "UFImprimirNotaFiscal.h"
#include "UServicoDocumento.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

// The form is known here only by its class name, so this text must change if the form class is
// renamed.
const QString TFNotasFiscais::FormularioNota = QStringLiteral("TFCadNotaFiscal");

namespace {

// CPF or CNPJ of a party with its punctuation; null for an empty number or another person type.
QString cpfCnpjFormatado(const QString &AAlias)
{
    const QString doc = AAlias + QStringLiteral(".cpf_cnpj");
    // Gives the SQL for a slice of the number; positions count from 1, as in SQL, not from 0.
    const auto parte = [&doc](int AInicio, int ATamanho) {
        return QStringLiteral("substring(%1 from %2 for %3)").arg(doc).arg(AInicio).arg(ATamanho);
    };
    // A type F number 12345678901 is cut 3-3-3-2 into 123.456.789-01, and a type J number
    // 12345678000195 is cut 2-3-3-4-2 into 12.345.678/0001-95. The slices go by position, so the
    // stored number must hold digits only. The first arg call fills %1 to %9 and the second the
    // two places left, %10 and %11; the order of the arguments therefore matters.
    return QStringLiteral("case when trim(coalesce(%1, '')) = '' then null "
                          "when %2.tipo = 'F' then %3 || '.' || %4 || '.' || %5 || '-' || %6 "
                          "when %2.tipo = 'J' then %7 || '.' || %8 || '.' || %9 || '/' || %10 || '-' || %11 "
                          "else null end")
        .arg(doc, AAlias, parte(1, 3), parte(4, 3), parte(7, 3), parte(10, 2), parte(1, 2), parte(3, 3), parte(6, 3))
        .arg(parte(9, 4), parte(13, 2));
}

std::shared_ptr<INotaFiscalService> notas() { return GlobalContainer().Resolve<INotaFiscalService>(); }

} // namespace

// Builds the list's query. The inner joins drop an invoice that lacks its service, provider or
// taker, and the count query relies on this too. The aliases are used by name in the columns, the
// counters and the search dialog.
QString TFNotasFiscais::SqlNotas()
{
    QString grupos;
    // Five groups of five fields give 25 columns, from N.ISS_ID to N.REC1_VALOR. Each one ends
    // with a comma and a space, so the list must be followed by another column, here N.STATUS.
    for (const char *imposto : {"ISS", "TAXA", "INSS", "IR", "REC1"})
        for (const char *campo : {"ID", "TIPO_VALOR", "BASE_CALCULO", "REFERENCIA", "VALOR"})
            grupos += QStringLiteral("N.%1_%2, ").arg(QLatin1String(imposto), QLatin1String(campo));
    // Turns the status letter into the word shown; any other letter gives null. The trim removes
    // blanks that a database may add to bring the shorter words up to the nine letters of
    // CANCELADA, which would spoil comparisons with the exact words.
    return QStringLiteral("select trim(case n.status when 'C' then 'CANCELADA' when 'L' then 'LANÇADA' when 'E' then "
                          "'EMITIDA' end) as status_descricao, N.ID_NOTA_FISCAL, N.NOTA_SERIE, N.CODIGO_AUTOMATICO, "
                          "N.DATA_LANCAMENTO, N.DATA_VENCIMENTO, N.ID_PRESTADOR, N.ID_SERVICO, N.ID_TOMADOR, "
                          "N.QTD_EMITIDA, N.TIPO_RECIBO, N.VALOR_TOTAL, N.ALIQUOTA_BASE_CALCULO, N.VALOR_BASE_CALCULO, ") +
           grupos +
           QStringLiteral("N.STATUS, N.CANCELAMENTO_DATA, N.CANCELAMENTO_MOTIVO, N.INSS_COMPLEMENTO, "
                          "s.descricao as servico, p.tipo as prestador_tipo, ") +
           cpfCnpjFormatado(QStringLiteral("p")) +
           QStringLiteral(" as prestador_cpf_cnpj, p.nome as prestador_nome, t.tipo as tomador_tipo, ") +
           cpfCnpjFormatado(QStringLiteral("t")) +
           QStringLiteral(" as tomador_cpf_cnpj, t.nome as tomador_nome, t.orgao_publico as tomador_orgao_publico "
                          "from tb_nota_fiscal n "
                          "inner join tb_servico s on (s.id_servico = n.id_servico) "
                          "inner join tb_contribuinte p on (p.id_contribuinte = n.id_prestador) "
                          "inner join tb_tomador t on (t.id_tomador = n.id_tomador)");
}

TFNotasFiscais::TFNotasFiscais(QWidget *AParent) : TFTarvikUIBaseDocumentos(QStringLiteral("Notas Fiscais"), QStringLiteral("FNotasFiscais"), AParent)
{
    SetSQLQuery(SqlNotas());
    // Provider, taker and service are keys of the invoice held by foreign keys: with a service,
    // the invoices alone are as many rows as the joined list.
    SetSQLCountQuery(QStringLiteral("select n.* from tb_nota_fiscal n where n.id_servico is not null"));
    DefinirCampoId(QStringLiteral("ID_NOTA_FISCAL"));
    const QString dinheiro = QStringLiteral("#,0.00");
    const int nota = AdicionarBanda(QStringLiteral("NOTA FISCAL"));
    // The three words must match those produced by the query's case expression, because the column
    // shows that text and not the status letter.
    ColunaSituacao(nota, QStringLiteral("EMITIDA"), QStringLiteral("LANÇADA"), QStringLiteral("CANCELADA"));
    Coluna(QStringLiteral("NOTA_SERIE"), QStringLiteral("SÉRIE"), nota, 60);
    {
        // Built by hand because it needs a ContentStyle, which the shorter Coluna calls used here
        // do not set. The braces keep the temporary local.
        TGridColumn codigo(QStringLiteral("viewCODIGO_AUTOMATICO"), QStringLiteral("CODIGO_AUTOMATICO"),
                           QStringLiteral("CÓDIGO"), nota, 95, QString(), TFieldKind::fkInteger);
        codigo.ContentStyle = QStringLiteral("stTextColorRed");
        Coluna(codigo);
    }
    Coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), nota, 125, TFieldKind::fkDate);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), nota, 105, TFieldKind::fkDate);
    Coluna(QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR TOTAL"), nota, 110, TFieldKind::fkNumeric, dinheiro);
    // Columns from here to the end of the band pass false and start hidden, but stay in the grid's
    // definition.
    Coluna(QStringLiteral("ID_NOTA_FISCAL"), QStringLiteral("ID"), nota, 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), nota, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("QTD_EMITIDA"), QStringLiteral("QTD. EMISSÕES"), nota, 70, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("TIPO_RECIBO"), QStringLiteral("TIPO DE RECIBO"), nota, 70, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("ALIQUOTA_BASE_CALCULO"), QStringLiteral("ALÍQUOTA"), nota, 70, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("VALOR_BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), nota, 90, TFieldKind::fkNumeric, dinheiro,
           false);
    // Builds each field and caption from the tax name: ISS gives the field ISS_ID under the
    // caption "RECEITA ISS". The names must be among those looped over in SqlNotas.
    for (const char *imposto : {"ISS", "IR", "INSS", "TAXA"})
        Coluna(QStringLiteral("%1_ID").arg(QLatin1String(imposto)), QStringLiteral("RECEITA %1").arg(QLatin1String(imposto)),
               nota, 70, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA DE CANCELAMENTO"), nota, 110, TFieldKind::fkDateTime,
           {}, false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO DO CANCELAMENTO"), nota, 200, TFieldKind::fkText, {},
           false);

    const int prestador = AdicionarBanda(QStringLiteral("PRESTADOR DE SERVIÇO"));
    Coluna(QStringLiteral("ID_PRESTADOR"), QStringLiteral("CÓDIGO"), prestador, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("PRESTADOR_TIPO"), QStringLiteral("TIPO"), prestador, 55);
    Coluna(QStringLiteral("PRESTADOR_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), prestador, 165);
    Coluna(QStringLiteral("PRESTADOR_NOME"), QStringLiteral("NOME DO PRESTADOR"), prestador, 220);
    const int servico = AdicionarBanda(QStringLiteral("SERVIÇO"));
    Coluna(QStringLiteral("ID_SERVICO"), QStringLiteral("CÓDIGO"), servico, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("SERVICO"), QStringLiteral("NOME DA ATIVIDADE"), servico, 220);
    const int tomador = AdicionarBanda(QStringLiteral("TOMADOR DO SERVIÇO"));
    Coluna(QStringLiteral("ID_TOMADOR"), QStringLiteral("CÓDIGO"), tomador, 75, TFieldKind::fkInteger);
    Coluna(QStringLiteral("TOMADOR_TIPO"), QStringLiteral("TIPO"), tomador, 55);
    Coluna(QStringLiteral("TOMADOR_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), tomador, 165);
    Coluna(QStringLiteral("TOMADOR_NOME"), QStringLiteral("NOME DO TOMADOR"), tomador, 220);
    Coluna(QStringLiteral("TOMADOR_ORGAO_PUBLICO"), QStringLiteral("ÓRGÃO PÚBLICO"), tomador, 120);
    // Adds one band with the same four columns for a tax, whose prefix must be one that SqlNotas
    // selects: "IR" gives IR_BASE_CALCULO, IR_TIPO_VALOR and so on. It returns the band index so
    // that the caller can add further columns to it.
    const auto imposto = [&](const QString &ABanda, const QString &APrefixo) {
        const int banda = AdicionarBanda(ABanda);
        Coluna(APrefixo + QStringLiteral("_BASE_CALCULO"), QStringLiteral("BASE"), banda, 90, TFieldKind::fkNumeric, dinheiro);
        Coluna(APrefixo + QStringLiteral("_TIPO_VALOR"), QStringLiteral("TIPO"), banda, 55);
        Coluna(APrefixo + QStringLiteral("_REFERENCIA"), QStringLiteral("REF."), banda, 65, TFieldKind::fkNumeric, dinheiro);
        Coluna(APrefixo + QStringLiteral("_VALOR"), QStringLiteral("VALOR"), banda, 80, TFieldKind::fkNumeric, dinheiro);
        return banda;
    };
    imposto(QStringLiteral("ISSQN"), QStringLiteral("ISS"));
    imposto(QStringLiteral("IMPOSTO DE RENDA"), QStringLiteral("IR"));
    // Only this index is kept, because INSS is the one tax with an extra column.
    const int inss = imposto(QStringLiteral("INSS"), QStringLiteral("INSS"));
    Coluna(QStringLiteral("INSS_COMPLEMENTO"), QStringLiteral("COMPL."), inss, 70);
    imposto(QStringLiteral("TAXA DE EXPEDIENTE"), QStringLiteral("TAXA"));

    // Newest invoices first; within the same date the higher code comes first.
    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("CODIGO_AUTOMATICO"), odDescending);
    // Without a date restriction the list would start with the invoices of all periods.
    FiltrarMesAtual(QStringLiteral("DATA_LANCAMENTO"));

    // The counters below compare the raw status letter of this field, so rewording
    // STATUS_DESCRICAO does not disturb them.
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbNotasCanceladas"), QStringLiteral("Notas Canceladas = %1"), QColor(255, 0, 0),
                             StatusDocumentoCancelado);
    AdicionarContadorDeValor(QStringLiteral("lbNotasEmitidas"), QStringLiteral("Notas Emitidas = %1"), QColor(0, 128, 0),
                             StatusDocumentoEmitido);
    AdicionarContadorDeValor(QStringLiteral("lbNotasLancadas"), QStringLiteral("Notas Lançadas = %1"), QColor(0, 128, 192),
                             StatusDocumentoLancado);

    // Collects everything the base needs to run the invoice actions. It has to be complete before
    // DefinirDocumento, since later changes to this local would not reach the base.
    TDocumentoLista documento;
    documento.Formulario = FormularioNota;
    documento.CampoId = QStringLiteral("ID_NOTA_FISCAL");
    documento.Permissoes = TDocumentoLista::PermissoesDe(QStringLiteral("LAN_NF"));
    // The titles are in the order edit, view of a cancelled invoice, view of an emitted one; they
    // are told apart by position only.
    documento.Titulos = {QStringLiteral("Edição de Nota Fiscal"), QStringLiteral("Visualização de Nota Fiscal   [NOTA CANCELADA]"),
                         QStringLiteral("Visualização de Nota Fiscal   [NOTA JÁ EMITIDA]")};
    // The invoice form has no edit panel of its own to show.
    documento.Paineis = TModo();
    // Runs before a new invoice is started, so a problem with the ISS revenue set in the
    // parameters comes up before the user has filled in anything.
    documento.AntesDeNovo = [] { VerificarReceitaDoParametro(&TParametro::IdReceitaIss, QStringLiteral("ISSQN")); };
    // The source invoice travels as a dynamic Qt property, so this screen needs no knowledge of
    // the form's class. The name is plain text that nothing checks at compile time: setting a
    // misspelt one simply creates another property.
    documento.Copiar = [](QWidget *AForm, int32_t AId) { AForm->setProperty("id_nota_fiscal_para_duplicar", AId); };
    // The true asks for the initial options with AMostrarDocumento on. The permission check and
    // the print dialog are inside the called function.
    documento.Emitir = [](int32_t AId) { EmitirNotaFiscalComDialogo(*notas(), AId, true); };
    documento.Cancelar = [](int32_t AId) {
        // The reason is an argument of CancelarNota, so it is asked for first; if the prompt
        // throws, nothing is cancelled.
        notas()->CancelarNota(AId, PedirMotivoCancelamento(QStringLiteral("Cancelamento de Nota Fiscal"),
                                                           QStringLiteral("Informe o motivo do cancelamento: ")));
        return true;
    };
    documento.Cancelado = QStringLiteral("Nota Fiscal Cancelada!");
    documento.TituloExportacao = QStringLiteral("NOTAS FISCAIS");
    // The cancel button is given its own handler, because it must choose between cancelling and
    // undoing. The other entries carry only captions, names and flags and rely on the action's
    // usual behaviour.
    documento.Botoes = {{TAcaoDocumento::Novo, QStringLiteral("&Nova Nota")},
                        {TAcaoDocumento::Duplicar, QStringLiteral("&Duplicar Nota")},
                        {TAcaoDocumento::Editar, QStringLiteral("&Editar Nota")},
                        {TAcaoDocumento::Cancelar, QStringLiteral("&Cancelar Nota"), false, {}, [this] { CancelarOuDesfazer(); }},
                        {TAcaoDocumento::Filtrar, QStringLiteral("&Filtrar Notas")},
                        {TAcaoDocumento::Emitir, QStringLiteral("Em&itir Nota"), false, QStringLiteral("bt_emitir")},
                        {TAcaoDocumento::Exportar, QStringLiteral("Exportar"), true, QStringLiteral("bt_exportar")}};
    documento.Itens = {{TAcaoDocumento::Novo, QStringLiteral("Incluir Nota Fiscal"), QStringLiteral("MenuIncluirNotaFiscal")},
                       {TAcaoDocumento::Duplicar, QStringLiteral("Duplicar Nota Fiscal"), QStringLiteral("MenuDuplicarNotaFiscal")},
                       {TAcaoDocumento::Editar, QStringLiteral("Editar Nota Fiscal"), QStringLiteral("MenuEditarNotaFiscal")},
                       {TAcaoDocumento::Cancelar, QStringLiteral("Cancelar Nota Fiscal"), QStringLiteral("MenuCancelarNotaFiscal")},
                       {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar Notas"), QStringLiteral("MenuFiltrarNotas")},
                       {TAcaoDocumento::Emitir, QStringLiteral("Emitir Nota Fiscal"), QStringLiteral("MenuEmitirNotaFiscal")}};
    // The two member pointers tell the base which entity fields hold the id and the status. The
    // description is moved, so documento must not be used after this call.
    DefinirDocumento(&TNotaFiscal::IdNotaFiscal, &TNotaFiscal::Status, std::move(documento));
}

// The base sets the usual states first and this method then overrides the cancel button; in the
// reverse order the base could undo the change. The button stays enabled on a cancelled row,
// because there it serves to reverse the cancellation.
void TFNotasFiscais::HabilitarBotoes()
{
    TFTarvikUIBaseDocumentos::HabilitarBotoes();
    const bool linha = PossuiRegistros();
    // The row test comes first so that the status is not read from an empty list.
    const bool cancelada = linha && StatusAtual() == StatusDocumentoCancelado;
    bt_cancelar->setEnabled(linha);
    // The caption is set at every call, so it returns to "&Cancelar Nota" when the selection moves
    // from a cancelled invoice to another.
    bt_cancelar->setText(cancelada ? QStringLiteral("Desfazer Cancelamento") : QStringLiteral("&Cancelar Nota"));
}

// Handles the cancel button. With no row, or a row that is not cancelled, the base's own
// cancellation takes over; only a cancelled invoice continues to the undo steps.
void TFNotasFiscais::CancelarOuDesfazer()
{
    if (!PossuiRegistros() || StatusAtual() != StatusDocumentoCancelado) {
        CancelarSelecionado();
        return;
    }
    // Undoing is not one of the document's described actions, so the permission is checked here by
    // its full name. It is the right to cancel, so no separate right is needed to undo.
    VerificarPermissao(QStringLiteral("LAN_NF_CAN"));
    const int32_t id = IdAtual();
    // Remembered before the refresh, so that the list can come back to the same invoice with its
    // new status.
    SetIdDocumento(id);
    // As in cancelling, the reason is obtained before the service is called. An exception from
    // either skips the refresh and the success message below.
    notas()->DesfazerCancelamentoNota(id, PedirMotivoCancelamento(QStringLiteral("Desfazer Cancelamento de Nota Fiscal"),
                                                                  QStringLiteral("Informe o motivo para desfazer o cancelamento: ")));
    AtualizarDados();
    UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Cancelamento da Nota Fiscal desfeito!"));
}

void TFNotasFiscais::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // Filters by the words of the query's case expression, not by the status letters, so the
    // compared values and the shown texts are the same list.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"),
                                   {QStringLiteral("EMITIDA"), QStringLiteral("LANÇADA"), QStringLiteral("CANCELADA")},
                                   {QStringLiteral("EMITIDA"), QStringLiteral("LANÇADA"), QStringLiteral("CANCELADA")});
    // "Código" searches the automatic code shown in red in the grid, not the internal id, whose
    // column is hidden.
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("CODIGO_AUTOMATICO"));
    // The emission date asked for here is the DATA_LANCAMENTO field, which the grid heads
    // "LANÇAMENTO" and the month filter also uses.
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Prestador"), QStringLiteral("PRESTADOR_NOME"));
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código da Atividade"), QStringLiteral("ID_SERVICO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Descrição da Atividade"), QStringLiteral("SERVICO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Tomador"), QStringLiteral("TOMADOR_NOME"));
}
