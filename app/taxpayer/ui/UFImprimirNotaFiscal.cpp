/*
 * Asks what to print for an invoice and passes the answers to the service that emits it.
 * EmitirNotaFiscalComDialogo sets the invoice id and the preset letters before the dialog is
 * shown; FormShow then fills the gaps and applies the payment-order rule. LerEscolhas turns the
 * letters into the result fields, which are read only after the dialog is accepted.
 */
#include "UFImprimirNotaFiscal.h"

#include "DataService.NotaFiscal.h"
#include "UEditoresLetras.h"
#include "UFuncoes.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Interfaces.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Tarvik;

namespace {

// The leading letter is the value exchanged through SetLetra and Letra, and it goes to the service
// as the receipt type. An S here is a kind of receipt, not a yes.
const QStringList OpcoesRecibo = {QStringLiteral("B - Recibo no bruto"), QStringLiteral("L - Recibo no líquido"),
                                  QStringLiteral("S - Recibo no líquido com IR/INSS em DAM separado")};

} // namespace

TFImprimirNotaFiscal::TFImprimirNotaFiscal(QWidget *AParent)
    : TFOpcoesImpressaoDocumento(AParent, QStringLiteral("FImprimirNotaFiscal"))
{
    ed_nota = AdicionarCombo(QStringLiteral("ed_nota"), QStringLiteral("lb_nota"), QStringLiteral("Nota Fiscal.......:"),
                             OpcoesSimNao, lb_nota);
    ed_op = AdicionarCombo(QStringLiteral("ed_op"), QStringLiteral("lb_op"), QStringLiteral("Ordem de Pagamento:"), OpcoesSimNao,
                           lb_op);
    AdicionarDam();
    ed_tipo_recibo = AdicionarCombo(QStringLiteral("ed_tipo_recibo"), QStringLiteral("lb_tipo_recibo"),
                                    QStringLiteral("Recibo............:"), OpcoesRecibo, lb_tipo_recibo);
    ed_tipo_recibo->view()->setMinimumWidth(330);
    AdicionarBotoes(QStringLiteral("Emitir Nota Fiscal"), 130);

    setTabOrder(ed_nota, ed_op);
    setTabOrder(ed_op, ed_dam);
    setTabOrder(ed_dam, ck_vias_dam);
    setTabOrder(ck_vias_dam, ed_tipo_recibo);
    setTabOrder(ed_tipo_recibo, RzBitBtn1);
    setTabOrder(RzBitBtn1, RzBitBtn2);
    NotaId = 0;
}

// Defaults go only into empty combos, so an N preset by the caller survives. The DAM answer is the
// exception and returns to S at each showing. NotaId must already be set, since the taker is
// looked up from it.
void TFImprimirNotaFiscal::FormShow()
{
    if (ed_nota->Letra().isEmpty())
        ed_nota->SetLetra(QStringLiteral("S"));
    if (ed_op->Letra().isEmpty())
        ed_op->SetLetra(QStringLiteral("S"));
    ed_dam->SetLetra(QStringLiteral("S"));
    if (ed_tipo_recibo->Letra().isEmpty())
        ed_tipo_recibo->SetLetra(QStringLiteral("B"));
    // The emission prints the payment order only for a public-body taker.
    const int32_t tomador = GlobalContainer().Resolve<INotaFiscalService>()->getIdTomador(NotaId);
    if (!TFuncoesTomador::getTomadorOrgaoPublico(tomador)) {
        // Clearing the letter matters as much as disabling the combo: LerEscolhas still reads it,
        // and an S left there would request the order.
        ed_op->SetLetra(QString());
        ed_op->setEnabled(false);
        lb_op->setEnabled(false);
    }
    ed_nota->setFocus();
    ed_nota->lineEdit()->selectAll();
}

// Only an exact S counts as yes, so an empty answer, such as that of the disabled payment order,
// becomes false.
void TFImprimirNotaFiscal::LerEscolhas()
{
    ImprimirNota = ed_nota->Letra() == QLatin1String("S");
    ImprimirOp = ed_op->Letra() == QLatin1String("S");
    ImprimirTipoRecibo = ed_tipo_recibo->Letra();
}

void TFImprimirNotaFiscal::AvancarFoco(QObject *ADe)
{
    const auto de = [&](const TComboLetras *c) { return De(ADe, c); };
    QWidget *proximo = nullptr;
    // A disabled widget cannot take the focus, so the payment order is skipped when it is not
    // offered.
    if (de(ed_nota))
        proximo = ed_op->isEnabled() ? static_cast<QWidget *>(ed_op) : ed_dam;
    else if (de(ed_op))
        proximo = ed_dam;
    else if (de(ed_dam))
        proximo = ck_vias_dam;
    else if (ADe == ck_vias_dam)
        proximo = RzBitBtn1;
    else if (de(ed_tipo_recibo))
        proximo = RzBitBtn1;
    if (proximo)
        proximo->setFocus(Qt::TabFocusReason);
}

void EmitirNotaFiscalComDialogo(INotaFiscalService &AServico, int32_t AId, bool AMostrarDocumento,
                                const std::function<bool(TFImprimirNotaFiscal &)> &AExecutar)
{
    Tarvik::GlobalContainer().Resolve<Tarvik::IAccessControl>()->VerificarPermissao(TNotaFiscalService::PermissaoEmitirNota);
    const TOpcoesIniciaisEmissaoNota iniciais = AServico.OpcoesIniciaisEmissao(AId, AMostrarDocumento);
    TFImprimirNotaFiscal dialogo;
    dialogo.NotaId = AId;
    dialogo.ed_tipo_recibo->SetLetra(iniciais.TipoRecibo);
    dialogo.ed_nota->SetLetra(iniciais.ImprimirNota ? QStringLiteral("S") : QStringLiteral("N"));
    dialogo.ed_op->SetLetra(iniciais.ImprimirOp ? QStringLiteral("S") : QStringLiteral("N"));
    // A supplied AExecutar replaces the modal run and must leave the result fields filled before
    // it returns true. A false result emits nothing.
    if (AExecutar ? AExecutar(dialogo) : dialogo.exec() == QDialog::Accepted)
        AServico.EmitirNotaFiscal(AId, dialogo.ImprimirNota, dialogo.ImprimirOp, dialogo.ImprimirDam, dialogo.DamFolhaSeparada,
                                  dialogo.ImprimirTipoRecibo);
}
