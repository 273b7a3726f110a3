/*
 * Lists the DAMs with their payer, payment and up to five revenues, and starts the actions on the
 * selected one. The constructor declares the query, columns, counters and a descriptor of buttons
 * and menu items, which the base list turns into controls. Buttons are enabled from the values of
 * the current row, while emission and payment load the DAM again by its id. Cancelling, changing a
 * due date, emitting a stand-alone DAM and PIX payment go through IDamService, and the list is
 * reloaded once an action has changed something.
 */
#include "UFDAMs.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Documentos.h"
#include "Entidades.Klv.h"
#include "UEmissaoDocumentoTela.h"
#include "UDialogUtils.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFCadDAM.h"
#include "UFDAMsIPTU.h"
#include "UFFiltroSimples.h"
#include "UFRetornosBancario.h"
#include "UFuncoes.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"

#include <QAction>
#include <QPointer>
#include <QPushButton>

using namespace Tarvik;

const QString TFDAMs::FormularioDAM = QStringLiteral("TFCadDAM");

namespace {

std::shared_ptr<IDamService> dams() { return GlobalContainer().Resolve<IDamService>(); }

// Each call makes a new DAO over the connection the container supplies, so one action's DAO is not
// shared with the next.
std::shared_ptr<TGenericDAO<TEntity>> novoDaoDam()
{
    return std::make_shared<TGenericDAO<TEntity>>(true, GlobalContainer().Resolve<IDBConnection>());
}

// Null when nothing is found or the entity is not a TDam; callers must test the result.
std::shared_ptr<TDam> carregarDam(const std::shared_ptr<TGenericDAO<TEntity>> &ADao, int32_t AId)
{
    return std::dynamic_pointer_cast<TDam>(ADao->Find(typeid(TDam), QVariant(AId)));
}

// A DAM without a type gives 0, which EmitirPorTipo sends to its default branch.
int32_t codigoTipoDam(const TDam &ADam) { return ADam.TipoDam.Key().isNull() ? 0 : ADam.TipoDam.Key().toInt(); }

} // namespace

// Builds the list's query. The upper-case field names used by the columns, filters and ValorAtual
// calls are the names and aliases selected here, so renaming one means changing both sides.
QString TFDAMs::SqlDAMs()
{
    QString linhas;
    // Every %1 in the fragment takes the same number: for n = 3 it gives d.rec3_id, r3.descricao
    // as rec3_nome and so on. Each alias r1 to r5 needs its own left join below.
    for (int n = 1; n <= 5; ++n)
        linhas += QStringLiteral("d.rec%1_id, r%1.descricao as rec%1_nome, d.rec%1_tipo_valor, d.rec%1_base_calculo, "
                                 "d.rec%1_referencia, d.rec%1_valor, ")
                      .arg(n);
    // Removes the last comma and space, because "from" follows directly.
    linhas.chop(2);
    // The document number depends on the type: for type 1 the automatic code of the invoice, for
    // type 5 the DAM's own id, for the rest the document id. The CPF or CNPJ is punctuated by
    // position, so for type F the digits 12345678901 become 123.456.789-01; a blank one or another
    // taxpayer type gives null. The left joins keep DAMs that have no taxpayer or fewer than five
    // revenues.
    return QStringLiteral(
               "select trim(case d.status when 'C' then 'CANCELADO' when 'L' then 'LANÇADO' when 'P' then 'PAGO' end) as "
               "status_descricao, t.descricao as dam_tipo, "
               "case d.id_tipo_dam when 1 then (select first 1 codigo_automatico from tb_nota_fiscal where id_nota_fiscal = "
               "d.id_documento) when 5 then d.id_dam else d.id_documento end as dam_numero_documento, "
               "d.ID_DAM, d.DATA_LANCAMENTO, d.DATA_PAGAMENTO, d.DATA_VENCIMENTO, d.DATA_VENCIMENTO_ORIGINAL, d.ID_TIPO_DAM, "
               "d.ID_DOCUMENTO, d.ID_CONTRIBUINTE, d.CODIGO_IMOVEL, d.PARCELA_NUM, d.PARCELA_QTD, d.BASE_CALCULO_VALOR, "
               "d.BASE_CALCULO_ALIQUOTA, d.VALOR_TOTAL, d.VALOR_PARCELA, d.JUROS, d.MULTA, d.MULTA_APLICADA, d.DESCONTO, "
               "d.VALOR_PAGO, d.CODIGO_BARRAS, d.QTD_IMPRESSAO, d.ID_CONVENIO, d.STATUS, d.CANCELAMENTO_DATA, "
               "d.CANCELAMENTO_MOTIVO, d.TIPO_BAIXA, d.RETORNO_ID, d.RETORNO_SEQUENCIAL_REGISTRO, d.PIX, d.PIX_REFERENCIA, "
               "d.PIX_QRCODE, c.tipo as contribuinte_tipo, "
               "case when trim(c.cpf_cnpj) = '' then null "
               "when c.tipo = 'F' then substring(c.cpf_cnpj from 1 for 3) || '.' || substring(c.cpf_cnpj from 4 "
               "for 3) || '.' || substring(c.cpf_cnpj from 7 for 3) || '-' || substring(c.cpf_cnpj from 10 for 2) "
               "when c.tipo = 'J' then substring(c.cpf_cnpj from 1 for 2) || '.' || substring(c.cpf_cnpj from 3 "
               "for 3) || '.' || substring(c.cpf_cnpj from 6 for 3) || '/' || substring(c.cpf_cnpj from 9 for 4) "
               "|| '-' || substring(c.cpf_cnpj from 13 for 2) else null end as contribuinte_cpf_cnpj, "
               "c.nome as contribuinte_nome, ") +
           linhas +
           QStringLiteral("\nfrom \n"
                          "  TB_DAM d\n"
                          "  inner join TI_DAM_TIPO t on (t.cod_dam_tipo = d.id_tipo_dam)\n"
                          "  left join TB_CONTRIBUINTE c on (c.id_contribuinte=d.id_contribuinte)\n"
                          "  left join TB_RECEITA r1 on (r1.id_receita = d.rec1_id)\n"
                          "  left join TB_RECEITA r2 on (r2.id_receita = d.rec2_id)\n"
                          "  left join TB_RECEITA r3 on (r3.id_receita = d.rec3_id)\n"
                          "  left join TB_RECEITA r4 on (r4.id_receita = d.rec4_id)\n"
                          "  left join TB_RECEITA r5 on (r5.id_receita = d.rec5_id)\n"
                          "  \n"
                          "Where\n"
                          "  d.id_tipo_dam <> 3");
}

// The order matters in places: bands are created before their columns, and the descriptor is
// filled in completely before DefinirDocumento takes it.
TFDAMs::TFDAMs(QWidget *AParent)
    : TFTarvikUIBaseDocumentos(QStringLiteral("DAMs - Documentos de Arrecadação Municipal"), QStringLiteral("FDAMs"), AParent)
{
    // This query and the count query below leave out the same type, 3; a change to one condition
    // must be made in the other or the row count will differ from the list.
    SetSQLQuery(SqlDAMs());
    // The type is the DAM's own key and the rest are left joins by key: the DAMs alone are as many rows.
    SetSQLCountQuery(QStringLiteral("select d.* from tb_dam d where d.id_tipo_dam <> 3"));
    DefinirCampoId(QStringLiteral("ID_DAM"));
    const QString data = QStringLiteral("dd/mm/yyyy");
    const QString dinheiro = QStringLiteral("#,0.00");
    const int documento = AdicionarBanda(QStringLiteral("DOCUMENTO"));
    // The three words are those the query's case gives for status P, L and C.
    ColunaSituacao(documento, QStringLiteral("PAGO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO"));
    Coluna(QStringLiteral("ID_DAM"), QStringLiteral("CÓDIGO"), documento, 90, TFieldKind::fkInteger);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), documento, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("CODIGO_IMOVEL"), QStringLiteral("INSCRIÇÃO DO IMÓVEL"), documento, 130, TFieldKind::fkText, {}, false);

    const int associado = AdicionarBanda(QStringLiteral("DOCUMENTO ASSOCIADO"));
    Coluna(QStringLiteral("DAM_TIPO"), QStringLiteral("TIPO"), associado, 110);
    Coluna(QStringLiteral("DAM_NUMERO_DOCUMENTO"), QStringLiteral("NÚMERO"), associado, 90, TFieldKind::fkInteger);
    Coluna(QStringLiteral("ID_DOCUMENTO"), QStringLiteral("CÓDIGO"), associado, 90, TFieldKind::fkInteger, {}, false);
    // Hidden from view, but lancadoAvulso reads it from the current row.
    Coluna(QStringLiteral("ID_TIPO_DAM"), QStringLiteral("CÓDIGO DO TIPO"), associado, 90, TFieldKind::fkInteger, {}, false);

    const int dam = AdicionarBanda(QStringLiteral("DAM"));
    Coluna(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("EMISSÃO"), dam, 95, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), dam, 95, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("BASE_CALCULO_VALOR"), QStringLiteral("BASE DE CÁLCULO"), dam, 110, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("VALOR_TOTAL"), QStringLiteral("VALOR TOTAL"), dam, 100, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("VALOR_PAGO"), QStringLiteral("VALOR PAGO"), dam, 100, TFieldKind::fkNumeric, dinheiro);
    // The due-date dialog starts from the original due date.
    Coluna(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"), QStringLiteral("VENCIMENTO ORIGINAL"), dam, 95, TFieldKind::fkDate, data,
           false);
    Coluna(QStringLiteral("PARCELA_NUM"), QStringLiteral("PARCELA NUM"), dam, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("PARCELA_QTD"), QStringLiteral("PARCELA QTD"), dam, 80, TFieldKind::fkInteger, {}, false);
    // Hidden from view, but AlterarVencimentoSelecionado reads it as the starting amount for its
    // dialog.
    Coluna(QStringLiteral("VALOR_PARCELA"), QStringLiteral("VALOR PARCELA"), dam, 100, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("JUROS"), QStringLiteral("JUROS"), dam, 90, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("MULTA"), QStringLiteral("MULTA"), dam, 90, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("MULTA_APLICADA"), QStringLiteral("MULTA APLICADA"), dam, 90, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("DESCONTO"), QStringLiteral("DESCONTO"), dam, 90, TFieldKind::fkNumeric, dinheiro, false);
    Coluna(QStringLiteral("CODIGO_BARRAS"), QStringLiteral("CÓDIGO DE BARRA"), dam, 300, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("QTD_IMPRESSAO"), QStringLiteral("QTD IMPRESSÃO"), dam, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ID_CONVENIO"), QStringLiteral("CÓDIGO DO CONVÊNIO"), dam, 90, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CANCELAMENTO_DATA"), QStringLiteral("DATA DE CANCELAMENTO"), dam, 130, TFieldKind::fkDate, data, false);
    Coluna(QStringLiteral("CANCELAMENTO_MOTIVO"), QStringLiteral("MOTIVO DO CANCELAMENTO"), dam, 220, TFieldKind::fkText, {},
           false);

    const int contribuinte = AdicionarBanda(QStringLiteral("CONTRIBUINTE"));
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), contribuinte, 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("CONTRIBUINTE_TIPO"), QStringLiteral("TIPO"), contribuinte, 50);
    Coluna(QStringLiteral("CONTRIBUINTE_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), contribuinte, 150);
    Coluna(QStringLiteral("CONTRIBUINTE_NOME"), QStringLiteral("NOME DO CONTRIBUINTE"), contribuinte, 240);

    const int pagamento = AdicionarBanda(QStringLiteral("INFORMAÇÕES DE PAGAMENTO"));
    Coluna(QStringLiteral("DATA_PAGAMENTO"), QStringLiteral("DATA DE PAGAMENTO"), pagamento, 120, TFieldKind::fkDate, data);
    Coluna(QStringLiteral("TIPO_BAIXA"), QStringLiteral("BAIXA"), pagamento, 60);
    Coluna(QStringLiteral("RETORNO_ID"), QStringLiteral("CÓDIGO RETORNO"), pagamento, 90, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("RETORNO_SEQUENCIAL_REGISTRO"), QStringLiteral("SEQUENCIAL RETORNO"), pagamento, 90,
           TFieldKind::fkInteger, {}, false);

    // One band for each revenue slot of the DAM, matching the loop in SqlDAMs; unused slots show
    // empty cells.
    for (int n = 1; n <= 5; ++n) {
        const int receita = AdicionarBanda(QStringLiteral("RECEITA %1").arg(n));
        // Builds the field name from slot and suffix: slot 2 with "VALOR" gives REC2_VALOR.
        const auto campo = [n](const char *ASufixo) { return QStringLiteral("REC%1_%2").arg(n).arg(QLatin1String(ASufixo)); };
        Coluna(campo("ID"), QStringLiteral("CÓDIGO"), receita, 70, TFieldKind::fkInteger);
        Coluna(campo("NOME"), QStringLiteral("DESCRIÇÃO"), receita, 200);
        Coluna(campo("TIPO_VALOR"), QStringLiteral("TIPO"), receita, 60);
        Coluna(campo("BASE_CALCULO"), QStringLiteral("BASE DE CÁLCULO"), receita, 110, TFieldKind::fkNumeric, dinheiro);
        Coluna(campo("REFERENCIA"), QStringLiteral("REFERÊNCIA"), receita, 90, TFieldKind::fkNumeric, dinheiro);
        Coluna(campo("VALOR"), QStringLiteral("VALOR"), receita, 100, TFieldKind::fkNumeric, dinheiro);
    }

    // Newest issue date first; the id then decides the order among DAMs issued on the same day.
    AddOrder(QStringLiteral("DATA_LANCAMENTO"), odDescending);
    AddOrder(QStringLiteral("ID_DAM"), odDescending);
    // The default period; showEvent removes it when the list opens as a debt consultation.
    FiltrarMesAtual(QStringLiteral("DATA_LANCAMENTO"));

    ContadoresAcimaDaGrade();
    // The counters compare the one-letter status column, not the description shown in the grid.
    DefinirCampoContado(QStringLiteral("STATUS"));
    AdicionarContadorDeValor(QStringLiteral("lbDAMsPagos"), QStringLiteral("DAMs Pagos = %1"), QColor(0, 128, 0),
                             TDam::StatusPago);
    AdicionarContadorDeValor(QStringLiteral("lbDAMsLancados"), QStringLiteral("DAMs Lançados = %1"), QColor(0, 128, 192),
                             TDam::StatusLancado);
    AdicionarContadorDeValor(QStringLiteral("lbDAMsCancelados"), QStringLiteral("DAMs Cancelados = %1"), QColor(255, 0, 0),
                             TDam::StatusCancelado);

    // Shared by the button and the menu item. An empty list has no current id, so it then does
    // nothing.
    const auto emitirAtual = [this] {
        if (PossuiRegistros())
            EmitirSelecionado(IdAtual());
    };
    TDocumentoLista descritor;
    descritor.Formulario = FormularioDAM;
    descritor.CampoId = QStringLiteral("ID_DAM");
    // Gives the keys for the usual document actions; due date, payment and bank returns check
    // their own keys in their handlers.
    descritor.Permissoes = TDocumentoLista::PermissoesDe(QStringLiteral("LAN_DAM"));
    // The emission asks first and checks its key in the document's own dialog.
    descritor.Permissoes.Emitir.clear();
    // Hands over only the id; a zero in that field stands for a DAM that is not a copy. A form of
    // another class is left untouched.
    descritor.Copiar = [](QWidget *AForm, int32_t AId) {
        if (auto *form = dynamic_cast<TFCadDAM *>(AForm))
            form->id_dam_para_duplicar = AId;
    };
    descritor.NovoDaoAoDuplicar = true;
    descritor.VoltarAoCopiado = false;
    descritor.Emitir = [this](int32_t AId) { EmitirSelecionado(AId); };
    // Closing the input box gives an empty reason, and the service is still called with it, so the
    // refusal comes from the service.
    descritor.Cancelar = [](int32_t AId) {
        // The service refuses a short reason.
        dams()->CancelarDAM(AId, UserInteraction()
                                     .InputText(QString(), QStringLiteral("Informe o motivo do cancelamento: "), QString(), 255)
                                     .value_or(QString()));
        // Reached only if the service returned without throwing.
        return true;
    };
    descritor.Cancelado = QStringLiteral("DAM Cancelado!");
    descritor.TituloExportacao = QStringLiteral("DAMS");
    // Entries that carry the address of a member fill it with the button created for them.
    // HabilitarBotoes uses those pointers, so they must be set before it runs.
    descritor.Botoes = {{TAcaoDocumento::Novo, QStringLiteral("&Novo DAM")},
                        {TAcaoDocumento::Duplicar, QStringLiteral("&Duplicar DAM")},
                        {TAcaoDocumento::Editar, QStringLiteral("&Editar DAM")},
                        {TAcaoDocumento::Cancelar, QStringLiteral("&Cancelar DAM")},
                        {TAcaoDocumento::Outra, QStringLiteral("Alterar &Vencimento"), false, QStringLiteral("bt_alterar_vencimento"),
                         [this] { AlterarVencimentoSelecionado(); }, &bt_alterar_vencimento},
                        {TAcaoDocumento::Outra, QStringLiteral("&Baixar DAM"), false, QStringLiteral("bt_baixar"),
                         [this] { BaixarSelecionado(); }, &bt_baixar},
                        {TAcaoDocumento::Outra, QStringLiteral("&Arquivo Retorno"), false, QStringLiteral("btArquivoRetorno"),
                         [this] { AbrirRetornosBancarios(); }, &btArquivoRetorno},
                        {TAcaoDocumento::Outra, QStringLiteral("DAMs de IPTU"), false, QStringLiteral("bt_dams_iptu"),
                         [] { TFDAMsIPTU::Abrir(QString(), 0); }, &bt_dams_iptu},
                        {TAcaoDocumento::Emitir, QStringLiteral("Em&itir DAM"), true, {}, emitirAtual},
                        {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar DAMs"), true},
                        {TAcaoDocumento::Exportar, QStringLiteral("Exportar"), true}};
    // The menu repeats the main button actions with the same handlers, so a rule placed in a
    // handler covers both ways in.
    descritor.Itens = {{TAcaoDocumento::Novo, QStringLiteral("Incluir DAM"), QStringLiteral("MenuInserirDAM")},
                       {TAcaoDocumento::Duplicar, QStringLiteral("Duplicar DAM"), QStringLiteral("MenuDuplicarDAM")},
                       {TAcaoDocumento::Editar, QStringLiteral("Editar DAM"), QStringLiteral("MenuEditarDAM")},
                       {TAcaoDocumento::Cancelar, QStringLiteral("Cancelar DAM"), QStringLiteral("MenuCancelarDAM")},
                       {TAcaoDocumento::Outra, QStringLiteral("Alterar Vencimento do DAM"), QStringLiteral("MenuAlterarVencimentoDAM"),
                        [this] { AlterarVencimentoSelecionado(); }, &MenuAlterarVencimentoDAM},
                       {TAcaoDocumento::Emitir, QStringLiteral("Imprimir DAM"), QStringLiteral("MenuImprimirDAM"), emitirAtual},
                       {TAcaoDocumento::Filtrar, QStringLiteral("Filtrar DAM"), QStringLiteral("MenuFiltrarDAM")}};
    // The two member pointers tell the base which fields hold the id and the status. The
    // descriptor is moved from and must not be used after this line.
    DefinirDocumento(&TDam::IdDam, &TDam::Status, std::move(descritor));
}

// Applies the debt consultation at the first show, because its values are public members set after
// construction.
void TFDAMs::showEvent(QShowEvent *AEvent)
{
    // The opener has set the consultation by now; the list opens on it instead of the month.
    if (consulta_debito && !FFiltrosDefinidos) {
        // Set once, so hiding and showing the list again does not put back filters the user has
        // since changed.
        FFiltrosDefinidos = true;
        // An empty field name takes away the current-month period; otherwise debts issued in
        // earlier months would not appear.
        FiltrarMesAtual(QString());
        FiltrarAoAbrir(QStringLiteral("ID_CONTRIBUINTE"), id_contribuinte);
        FiltrarAoAbrir(QStringLiteral("STATUS"), TDam::StatusLancado);
        // Qt reads capital MM as the month and mm as minutes, so this format differs on purpose
        // from the dd/mm/yyyy given to the grid columns. The comparison keeps DAMs due before that
        // date.
        FiltrarAoAbrir(QStringLiteral("DATA_VENCIMENTO"), QDate::fromString(data_vencimento.trimmed(), QStringLiteral("dd/MM/yyyy")),
                       toMenor);
    }
    TFTarvikUIBaseLista::showEvent(AEvent);
}

bool TFDAMs::lancadoAvulso() const
{
    // The DAM of a document is cancelled with its document.
    return StatusAtual() == TDam::StatusLancado && ValorAtual(QStringLiteral("ID_TIPO_DAM")).toInt() == TDamTipo::Avulso;
}

// Runs after the base so that its general rule is narrowed by the row's status. A launched DAM
// that belongs to an invoice, for example, can be paid and, with no amount paid, given a new due
// date, but it cannot be cancelled here.
void TFDAMs::HabilitarBotoes()
{
    TFTarvikUIBaseDocumentos::HabilitarBotoes();
    const bool lancado = StatusAtual() == TDam::StatusLancado;
    bt_cancelar->setEnabled(lancadoAvulso());
    // A null paid amount means no payment was recorded; a stored zero is not null and disables the
    // button.
    bt_alterar_vencimento->setEnabled(lancado && ValorAtual(QStringLiteral("VALOR_PAGO")).isNull());
    bt_baixar->setEnabled(lancado);
}

// Repeats the conditions of HabilitarBotoes for the menu; the two must be changed together, or the
// menu would offer what the button refuses.
void TFDAMs::HabilitarMenu()
{
    TFTarvikUIBaseDocumentos::HabilitarMenu();
    MenuCancelar->setEnabled(lancadoAvulso());
    MenuAlterarVencimentoDAM->setEnabled(StatusAtual() == TDam::StatusLancado && ValorAtual(QStringLiteral("VALOR_PAGO")).isNull());
}

// The static cast relies on this list handling TDam entities only.
QString TFDAMs::TituloDoFormulario(const TEntity &ADam, bool *AEditavel) const
{
    return TituloEdicao(static_cast<const TDam &>(ADam), AEditavel);
}

// Loads the DAM by id instead of using the grid row, so the type and document come from the
// database. If it no longer exists, nothing is asked or emitted.
void TFDAMs::EmitirSelecionado(int32_t AIdDam)
{
    auto dam = carregarDam(novoDaoDam(), AIdDam);
    if (dam)
        EmitirPorTipo(*dam);
}

// Chooses how to emit from the DAM's type: one tied to a document is emitted through that
// document, a stand-alone one by its own id.
void TFDAMs::EmitirPorTipo(const TDam &ADam)
{
    SetIdDocumento(ADam.IdDam);
    // The list shows what the emission left, whatever the answer or the outcome.
    struct TRecarga {
        // Points to the form without owning it. Since it is a local object, its destructor also
        // runs on the early return and when an emission throws.
        TFDAMs *Form;
        ~TRecarga() { Form->AtualizarDados(); }
    } recarga{this};
    if (!UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Emitir DAM?"), bYes))
        return;
    // A missing document id becomes 0 and is passed on as such.
    const int32_t documento = ADam.IdDocumento.value_or(0);
    switch (codigoTipoDam(ADam)) {
    case TDamTipo::NotaFiscal:
    case TDamTipo::Alvara:
    case TDamTipo::Itbi:
    case TDamTipo::Habite:
        EmitirDocumentoPelaTela(codigoTipoDam(ADam), documento, false);
        break;
    case TDamTipo::Avulso:
        dams()->ImprimirDAM(ADam.IdDam, false);
        break;
    // An unknown or missing type emits nothing, though the list is still reloaded.
    default:
        break;
    }
}

// Asks for a new due date until one is accepted or the dialog is closed, then has the service
// generate the new DAM. The row's values are read once before the loop, so every attempt is
// checked against the same DAM.
void TFDAMs::AlterarVencimentoSelecionado()
{
    if (!PossuiRegistros())
        return;
    const int32_t id = IdAtual();
    const QDate lancamento = ValorAtual(QStringLiteral("DATA_LANCAMENTO")).toDate();
    const QDate vencimento = ValorAtual(QStringLiteral("DATA_VENCIMENTO")).toDate();
    const QVariant original = ValorAtual(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"));
    const double valorParcela = ValorAtual(QStringLiteral("VALOR_PARCELA")).toDouble();
    for (;;) {
        // Inside the loop, so the permission is checked again for each attempt.
        VerificarPermissao(QStringLiteral("LAN_DAM_VENC"));
        TFAlterarVencimentoDAM dialogo(this);
        // Starts from the original due date when there is one, while the check below uses the
        // current due date.
        dialogo.DataVencimento = original.isNull() ? vencimento : original.toDate();
        dialogo.ValorParcela = valorParcela;
        if (dialogo.exec() != QDialog::Accepted)
            return;
        const QDate novo = dialogo.NovoVencimento;
        QString aviso;
        // The tests run in order and the first failure gives the message. With issue on 1 March,
        // due date on 10 March and today on 20 March, 5 March fails the second test, 15 March the
        // third, and 20 March passes. A null date is refused by the first, as it never compares
        // greater.
        if (!(novo > lancamento))
            aviso = QStringLiteral("A data de vencimento deve ser maior que a data de lançamento do DAM!");
        else if (!(novo > vencimento))
            aviso = QStringLiteral("A data de vencimento deve ser maior que a data de vencimento atual!");
        else if (novo < TFuncoes::getDataCliente())
            aviso = QStringLiteral("A data de vencimento deve ser maior ou igual que a data atual!");
        if (!aviso.isEmpty()) {
            UserInteraction().ShowMessage(mtWarning, QString(), aviso);
            // Starts over with a new dialog; the date and charges typed in the refused one are
            // dropped.
            continue;
        }
        // Passed as a variable because the service can replace it with the id of the DAM it
        // generates; id itself stays unchanged.
        int32_t idNovo = id;
        dams()->AlterarVencimentoGerandoNovoDAM(idNovo, novo, dialogo.Juros, dialogo.Multa, dialogo.multaAplicada,
                                                dialogo.multaPorcentagem);
        Tarvik::UserInteraction().ShowMessage(mtInformation, QString::fromUtf16(VencimentoAlteradoMsg));
        // Set before the reload, so the list works with the new DAM and not the one it replaces.
        SetIdDocumento(idNovo);
        AtualizarDados();
        return;
    }
}

// Settles a DAM, trying PIX first when it has a charge and falling back to the manual dialog. A
// successful PIX settlement ends here without opening the dialog.
void TFDAMs::BaixarSelecionado()
{
    if (!PossuiRegistros())
        return;
    VerificarPermissao(QStringLiteral("LAN_DAM_BAI"));
    const int32_t id = IdAtual();
    SetIdDocumento(id);
    auto dam = carregarDam(novoDaoDam(), id);
    if (!dam)
        return;
    // Both the flag and a reference are needed: a DAM marked for PIX with a null or empty
    // reference goes straight to the manual dialog.
    if (dam->Pix == TFlag::Sim && !dam->PixReferencia.value_or(QString()).isEmpty()) {
        if (dams()->PixDarBaixaQRCode(dam->IdDam)) {
            UserInteraction().ShowMessage(mtInformation, QString(), QStringLiteral("Baixa realizada!"));
            AtualizarDados();
            return;
        }
        // The suggested answer is No, so recording a manual payment for an unpaid PIX charge takes
        // a deliberate choice.
        if (!UserInteraction().Question(QStringLiteral("Confirmação"),
                                        QStringLiteral("Pagamento ainda não realizado. Deseja realizar baixa manual?"), bNo))
            return;
    }
    {
        // The inner block destroys the dialog before the list is reloaded.
        TFBaixarDAM dialogo(this);
        dialogo.id_dam = dam->IdDam;
        dialogo.exec();
    }
    // Reloads whatever the dialog's outcome, since its result is not examined.
    AtualizarDados();
}

void TFDAMs::AbrirRetornosBancarios()
{
    // Comes before the guard is built, so a check that throws leaves the list as it was.
    VerificarPermissao(QStringLiteral("LAN_DAM_RET"));
    struct TRecarga {
        TFDAMs *Form;
        ~TRecarga() { Form->AtualizarDados(); }
    } recarga{this};
    // Declared after the guard, so it is destroyed first and the reload happens once the dialog is
    // gone.
    TFRetornosBancario dialogo(this);
    dialogo.exec();
}

// Decides title and editability from status and print count; a null count is taken as zero. A
// launched DAM with 0 prints is edited, one with 2 prints is shown as already emitted, and a
// cancelled one is read-only even with 0 prints.
QString TFDAMs::TituloEdicao(const TDam &ADam, bool *AEditavel)
{
    const QString status = ADam.Status.value_or(QString());
    const int32_t impressoes = ADam.QtdImpressao.value_or(0);
    // Only a launched DAM never printed is edited; a paid one is always shown read-only.
    const bool editavel = status == TDam::StatusLancado && impressoes == 0;
    // The output is optional: callers that want only the title pass null.
    if (AEditavel)
        *AEditavel = editavel;
    if (editavel)
        return QStringLiteral("Edição de DAM");
    if (status == TDam::StatusCancelado)
        return QStringLiteral("Visualização de DAM   [DAM CANCELADO]");
    if (status == TDam::StatusPago)
        return QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]");
    // What is left is a launched DAM already printed, and also any status other than the three
    // known ones.
    return QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]");
}

void TFDAMs::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // Used both as values and as labels. They are compared with the text the query computes, so
    // they must match its case expression, accents included.
    const QStringList situacoes{QStringLiteral("PAGO"), QStringLiteral("LANÇADO"), QStringLiteral("CANCELADO")};
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"), situacoes, situacoes);
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código do DAM"), QStringLiteral("ID_DAM"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Emissão"), QStringLiteral("DATA_LANCAMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Vencimento"), QStringLiteral("DATA_VENCIMENTO"));
    ADialogo.AdicionarItemData(QStringLiteral("Data de Pagamento"), QStringLiteral("DATA_PAGAMENTO"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Contribuinte"), QStringLiteral("CONTRIBUINTE_NOME"));
    // Compared with the description from TI_DAM_TIPO, so a description changed in that table no
    // longer matches its entry here.
    const QStringList tipos{QStringLiteral("NOTA FISCAL"), QStringLiteral("ALVARÁ"), QStringLiteral("ITBI"),
                            QStringLiteral("DAM/TAXAS"), QStringLiteral("HABITE-SE")};
    ADialogo.AdicionarItemCombobox(QStringLiteral("Tipo de DAM"), QStringLiteral("DAM_TIPO"), tipos, tipos);
    ADialogo.AdicionarItemCurrency(QStringLiteral("Valor do DAM"), QStringLiteral("VALOR_TOTAL"));
    // Here the two lists differ: the stored letter first, then the label shown for it, in the same
    // order.
    ADialogo.AdicionarItemCombobox(QStringLiteral("Tipo de Baixa"), QStringLiteral("TIPO_BAIXA"),
                                   {QStringLiteral("R"), QStringLiteral("M")},
                                   {QStringLiteral("R - RETORNO"), QStringLiteral("M - MANUAL")});
}
