/*
 * Computes what a DAM costs on a chosen payment date and writes its manual payment. TFBaixarDAM
 * builds TBaixarDamLogica in Carregar, so the other handlers need that call first. Recalcular
 * passes the editor values to the rules and shows the result; btDarBaixaClick validates, asks,
 * then writes. The loaded FDam supplies the amounts and dates, while its status is read again
 * under a lock at write time, because another user may have changed it since the dialog opened.
 */
#include "UFBaixarDAM.h"

#include "UDialogUtils.h"
#include "UFArquivoRetorno.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>

using namespace Tarvik;
using DialogosDam::DataDe;

// ---- Rules ----

TBaixarDamLogica::TBaixarDamLogica(IDBConnectionPtr AConexao, int32_t AIdDam)
    : FConexao(std::move(AConexao)), FDAO(std::make_shared<TGenericDAO<TDam>>(true, FConexao))
{
    FDam = FDAO->Find(QVariant(AIdDam));
    if (!FDam)
        ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(AIdDam));
    // The fine parameters are read once per object, so later recalculations use this same set.
    FParametros = TParametrosMulta::Carregar(FConexao);
}

TBaixarDamLogica::~TBaixarDamLogica() = default;

// Works only from its arguments and the loaded DAM and stores nothing, so it can run on each edit.
// The typed fine is not an argument: the fine always comes from the dates and ValorParcela, while
// the amount to pay starts from ValorTotal.
TValoresBaixa TBaixarDamLogica::AtualizarValores(const QDate &APagamento, double AJuros, double ADescontos) const
{
    TValoresBaixa valores;
    const QDate vencimento = FDam->DataVencimento.value_or(QDate());
    if (APagamento.isValid()) {
        // Paying on the due date itself is not late. With a null due date the fine never applies.
        valores.MultaHabilitada = vencimento.isValid() && APagamento > vencimento;
        valores.JurosHabilitado = TEncargosDam::PermiteJuros(vencimento, APagamento);
    }
    if (valores.MultaHabilitada)
        valores.Multa = TEncargosDam::MultaAtraso(FDam->ValorParcela.value_or(0), vencimento, APagamento, FParametros);
    if (valores.JurosHabilitado)
        valores.Juros = TMoney::Round(AJuros);
    // Each part is rounded before the sum: a total of 100.00 with fine 2.00, interest 1.50 and
    // discount 3.00 gives 100.50. The result can be negative here; DarBaixa is where that is
    // refused.
    valores.ValorAPagar =
        TMoney::Round(FDam->ValorTotal.value_or(0) + valores.Multa + valores.Juros - TMoney::Round(ADescontos));
    return valores;
}

// The comparison is strict: a payment on the issue date itself does not allow SELIC, and neither
// does a DAM without an issue date.
bool TBaixarDamLogica::SelicPermitida(const QDate &APagamento, bool AJurosHabilitado) const
{
    return APagamento.isValid() && FDam->DataLancamento && APagamento > *FDam->DataLancamento && AJurosHabilitado;
}

TResultadoSelic TBaixarDamLogica::JurosSelic(const QDate &APagamento) const
{
    return TEncargosDam::JurosSelic(FConexao, FDam->ValorParcela.value_or(0), FDam->DataVencimento.value_or(QDate()),
                                    APagamento, FDam->DataLancamento.value_or(QDate()));
}

// The validity test comes first because the comparisons after it need a real date. Both limits are
// inclusive, so today and the issue date pass; a DAM without an issue date skips the lower limit.
QString TBaixarDamLogica::Validar(const QDate &APagamento) const
{
    if (!APagamento.isValid())
        return QStringLiteral("Informe a data de pagamento");
    if (APagamento > TPersistenceUtils::getData(TFireDacQuery::New(FConexao)))
        return QStringLiteral("A data de pagamento deve ser igual ou anterior a data atual!");
    if (FDam->DataLancamento && APagamento < *FDam->DataLancamento)
        return QStringLiteral("A data de pagamento deve ser igual ou superior a data emissão do DAM!");
    return {};
}

// Does not repeat the date checks, so the caller must run Validar first. The amount paid is
// derived again from the rounded parts, which keeps the stored fine, interest, discount and total
// consistent with each other.
void TBaixarDamLogica::DarBaixa(const QDate &APagamento, double AMulta, double AJuros, double ADescontos)
{
    TBaixaDam baixa;
    baixa.IdDam = FDam->IdDam;
    baixa.DataPagamento = APagamento;
    baixa.Multa = TMoney::Round(AMulta);
    baixa.Juros = TMoney::Round(AJuros);
    baixa.Desconto = TMoney::Round(ADescontos);
    baixa.ValorPago = TMoney::Round(FDam->ValorTotal.value_or(0) + *baixa.Multa + *baixa.Juros - *baixa.Desconto);
    baixa.TipoBaixa = TDam::BaixaManual;
    // Refused before the transaction opens, so there is nothing to roll back. An amount of exactly
    // zero passes.
    if (baixa.ValorPago < 0)
        ERecusa::Aviso(QStringLiteral("Os descontos não podem ser maiores que o valor a pagar!"));

    TSqlConnection &sql = RequireFireDacAdapter(FConexao).Connection();
    FDAO->StartTransaction();
    try {
        // The DAM as it is now, held until the commit.
        QSqlQuery atual(sql.Database());
        // WITH LOCK keeps the row locked until the transaction ends, so the status tested below
        // cannot change before the payment is written. The query must use the same connection as
        // FDAO, or it would run outside that transaction.
        atual.prepare(QStringLiteral("SELECT STATUS, TIPO_BAIXA FROM TB_DAM WHERE ID_DAM = ? WITH LOCK"));
        atual.addBindValue(baixa.IdDam);
        if (!atual.exec())
            throw EBusinessException(atual.lastError().text());
        if (!atual.next())
            ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(baixa.IdDam));
        const QString status = atual.value(0).toString();
        const QString tipoBaixa = atual.value(1).toString();
        atual.finish();
        // Paid is tested before the general status test so that the user is told how the DAM was
        // paid.
        if (status == TDam::StatusPago)
            ERecusa::Aviso(QStringLiteral("DAM já está pago. Tipo de baixa = ") + tipoBaixa);
        if (status != TDam::StatusLancado)
            ERecusa::Aviso(QStringLiteral("Somente um DAM lançado pode ser baixado! Situação atual do DAM = ") + status);

        QString anterior;
        // Any result other than Paga raises, which leads to the rollback below instead of the
        // commit.
        if (TPagamentoDam(sql).Pagar(baixa, &anterior) != TResultadoBaixaDam::Paga)
            ERecusa::Aviso(QStringLiteral("DAM já está pago. Tipo de baixa = ") + anterior);
        FDAO->Commit();
    } catch (...) {
        // The refusals raised inside the block also pass here, so the row lock is released before
        // the message reaches the caller.
        FDAO->Rollback();
        throw;
    }
    // Stays outside the try block: a failure while rereading must not attempt to roll back a
    // payment already committed.
    FDAO->Refresh(*FDam);
}

// ---- Dialog ----

TFBaixarDAM::TFBaixarDAM(QWidget *AParent)
    : TFDialogoDam(QStringLiteral("FBaixarDAM"), QStringLiteral("Baixar DAM"), AParent)
{
    ed_data_pagamento = EditorData("ed_data_pagamento");
    ed_multa = EditorValor("ed_multa");
    ed_juros = EditorValor("ed_juros");
    // Must come before the interest row is added, since that row places btSelic beside ed_juros.
    BotaoSelic();
    ed_descontos = EditorValor("ed_descontos");
    lb_valor_pago = RotuloValor("lb_valor_pago", true);
    AdicionarLinha(QStringLiteral("Data Pagamento:"), ed_data_pagamento);
    AdicionarLinha(QStringLiteral("Vencimento....:"), lb_vencimento);
    AdicionarLinha(QStringLiteral("Valor do DAM..:"), lb_valor_dam);
    AdicionarLinha(QStringLiteral("Multa.........:"), ed_multa);
    AdicionarLinha(QStringLiteral("Juros.........:"), ed_juros, btSelic);
    AdicionarLinha(QStringLiteral("Descontos.....:"), ed_descontos);
    AdicionarLinha(QStringLiteral("Valor a Pagar.:"), lb_valor_pago);
    btDarBaixa = Botoes("btDarBaixa", QStringLiteral("Dar Baixa"));
    connect(btDarBaixa, &QPushButton::clicked, this, &TFBaixarDAM::btDarBaixaClick);

    // Recalcular can disable ed_multa and ed_juros, so the lists continue past them to
    // ed_descontos, which stays enabled.
    AoEnter(ed_data_pagamento, {ed_multa, ed_juros, ed_descontos});
    AoEnter(ed_multa, {ed_juros, ed_descontos});
    AoEnter(ed_juros, {ed_descontos});
    AoEnter(ed_descontos, {btDarBaixa});
}

TFBaixarDAM::~TFBaixarDAM() = default;

// id_dam and Conexao must be set before this runs; changing them later has no effect on the
// FLogica built here.
void TFBaixarDAM::Carregar()
{
    FLogica = std::make_unique<TBaixarDamLogica>(Conexao ? Conexao : TFuncoes::Connection(), id_dam);
    const TDam &dam = FLogica->Dam();
    lb_vencimento->setText(dam.DataVencimento ? dam.DataVencimento->toString(QStringLiteral("dd/MM/yyyy")) : QString());
    lb_valor_dam->setText(FormatFloat(QStringLiteral("###,###,##0.00"), dam.ValorTotal.value_or(0)));
}

void TFBaixarDAM::Recalcular()
{
    const TValoresBaixa valores =
        FLogica->AtualizarValores(DataDe(ed_data_pagamento), ValorDe(ed_juros), ValorDe(ed_descontos));
    ed_multa->setEnabled(valores.MultaHabilitada);
    // While the fine applies, a value typed by hand is replaced by the computed one. When it does
    // not apply, the editor is written only if it still holds an amount to clear.
    if (valores.MultaHabilitada || ValorDe(ed_multa) != 0)
        ed_multa->SetValue(valores.Multa);
    ed_juros->setEnabled(valores.JurosHabilitado);
    btSelic->setEnabled(valores.JurosHabilitado);
    // Typed interest is kept while it is allowed and cleared once the date no longer permits it,
    // so DarBaixa cannot receive a leftover amount.
    if (!valores.JurosHabilitado && ValorDe(ed_juros) != 0)
        ed_juros->SetValue(0);
    lb_valor_pago->setText(FormatFloat(QStringLiteral("#,0.00"), valores.ValorAPagar));
}

void TFBaixarDAM::btSelicClick()
{
    const QDate pagamento = DataDe(ed_data_pagamento);
    // The lambda captures pagamento by reference, so it is valid only during this call.
    AplicarSelic(FLogica->SelicPermitida(pagamento, ed_juros->isEnabled()),
                 QStringLiteral("Informe uma data de pagamento válida!"), [&] { return FLogica->JurosSelic(pagamento); });
}

// The editors are read after AtualizarValores, so the values written are the ones it leaves in
// them. If DarBaixa raises, neither the success message nor accept runs and the dialog stays open.
void TFBaixarDAM::btDarBaixaClick()
{
    AtualizarValores();
    const QDate pagamento = DataDe(ed_data_pagamento);
    if (!Confirmado(FLogica->Validar(pagamento), QStringLiteral("Registrar Baixa do DAM?")))
        return;
    FLogica->DarBaixa(pagamento, ValorDe(ed_multa), ValorDe(ed_juros), ValorDe(ed_descontos));
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Baixa realizada!"));
    accept();
}
