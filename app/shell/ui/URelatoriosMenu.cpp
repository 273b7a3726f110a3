/*
 * Connects menu items to the invoice, tax and DAM reports. Two registration functions hand the
 * main menu a callable for each item name; nothing is printed at that time. On a click the
 * callable opens its filter dialog modally, stops if it is cancelled, and otherwise passes the
 * chosen values to a launcher in TFuncoesRelatorios. Reports with the same filter share a helper
 * that returns a closure over the launcher, while those with filters of their own have a plain
 * function. Each dialog lives only for one call, so no state is shared between reports.
 */
#include "URelatoriosMenu.h"

#include "UFEscolherPeriodo.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFEscolherPeriodoNotasEmitidas.h"
#include "UFEscolherPeriodoReceita.h"
#include "UFEscolherPeriodoStatusContribuinte.h"
#include "UFEscolherPeriodoValorNotasEmitidas.h"
#include "UFImprimirDIRF.h"
#include "UFuncoes.Relatorios.h"
#include "UMenuPrincipal.h"

#include "Tarvik.UI.Editors.h"

#include <QApplication>
#include <QCheckBox>

#include <functional>

namespace {

// The period dialog, then the launcher with the two dates.
std::function<void()> porPeriodo(void (*ALancador)(const QDate &, const QDate &))
{
    // Captures the function pointer by value, because the closure is called long after this helper
    // has returned.
    return [ALancador] {
        TFEscolherPeriodo dialogo(QApplication::activeWindow());
        if (dialogo.exec() == QDialog::Accepted)
            ALancador(dialogo.data1, dialogo.data2);
    };
}

// The period with one provider or taker; no code typed gives 0 (all of them).
std::function<void()> porQuebra(TQuebraRelatorio AQuebra, void (*ALancador)(const QDate &, const QDate &, int))
{
    // Both the breakdown and the launcher are copied into the closure, so one helper serves
    // providers and takers.
    return [AQuebra, ALancador] {
        TFEscolherPeriodoNotasEmitidas dialogo(QApplication::activeWindow());
        // Must be set before exec, which does not return until the dialog is closed.
        dialogo.quebra = AQuebra;
        // The text is trimmed and converted in one step: " 42 " gives 42. toInt also gives 0 for
        // text that is not a number, the same value as a blank field.
        if (dialogo.exec() == QDialog::Accepted)
            ALancador(dialogo.data1, dialogo.data2, dialogo.ed_quebra->text().trimmed().toInt());
    };
}

// The comparison operator and the amount travel with the dates, so this launcher does not fit the
// shared helpers.
void imprimirPorValor()
{
    TFEscolherPeriodoValorNotasEmitidas dialogo(QApplication::activeWindow());
    if (dialogo.exec() == QDialog::Accepted)
        TFuncoesRelatorios::ImprimirNotasEmitidasValor(dialogo.data1, dialogo.data2, dialogo.operador, dialogo.valor);
}

// One taker when "all takers" is not ticked and a code is typed; otherwise every taker.
void imprimirDirf()
{
    TFImprimirDIRF dialogo(QApplication::activeWindow());
    if (dialogo.exec() != QDialog::Accepted)
        return;
    // Read once, as the flag applies to both the single-taker and the full report.
    const bool somenteComIr = dialogo.ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->isChecked();
    // After trimming, a field holding only spaces counts as empty and leads to the full report.
    const QString tomador = dialogo.ed_tomador->text().trimmed();
    // A ticked box wins over a typed code: ticked with 12 prints all takers, unticked with 12
    // prints taker 12, and unticked with a blank field prints all again.
    if (!dialogo.ckIncluirTodosOsTomadores->isChecked() && !tomador.isEmpty())
        TFuncoesRelatorios::ImprimirDIRFPorTomador(dialogo.Ano(), tomador.toInt(), somenteComIr);
    else
        TFuncoesRelatorios::ImprimirDIRF(dialogo.Ano(), somenteComIr);
}

} // namespace

void RegistrarRelatoriosNotasTributos()
{
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelReceitas"), porPeriodo(&TFuncoesRelatorios::ImprimirReceitasApuradas));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelINSS"), porPeriodo(&TFuncoesRelatorios::ImprimirINSS));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelIRRF"), porPeriodo(&TFuncoesRelatorios::ImprimirIRRF));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelDIRF"), &imprimirDirf);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalEmitidas"),
                                       porPeriodo(&TFuncoesRelatorios::ImprimirNotasEmitidas));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalEmitidasServico"),
                                       porPeriodo(&TFuncoesRelatorios::ImprimirNotasServicos));
    // The breakdown and the launcher must be changed together. Both launchers have the same
    // signature, so the compiler would accept a provider dialog joined to the taker report.
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalEmitidasPrestador"),
                                       porQuebra(qrPrestador, &TFuncoesRelatorios::ImprimirNotasPrestador));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalEmitidasTomador"),
                                       porQuebra(qrTomador, &TFuncoesRelatorios::ImprimirNotasTomador));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalEmitidasValor"), &imprimirPorValor);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelNotaFiscalCanceladas"),
                                       porPeriodo(&TFuncoesRelatorios::ImprimirNotasCanceladas));
}

namespace {

// Passes the revenue list taken from the dialog along with the period.
void imprimirDAMsEmitidos()
{
    TFEscolherPeriodoReceita dialogo(QApplication::activeWindow());
    if (dialogo.exec() == QDialog::Accepted)
        TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(dialogo.data1, dialogo.data2, dialogo.list_receita);
}

void imprimirDAMsContribuinte()
{
    TFEscolherPeriodoStatusContribuinte dialogo(QApplication::activeWindow());
    if (dialogo.exec() == QDialog::Accepted)
        TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(dialogo.data1, dialogo.data2, dialogo.contribuinte, dialogo.status);
}

// Property, taxpayer and status go to the launcher just as the dialog left them; no value is
// checked or converted here.
void imprimirDAMsIPTU()
{
    TFEscolherPeriodoIPTU dialogo(QApplication::activeWindow());
    if (dialogo.exec() == QDialog::Accepted)
        TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(dialogo.data1, dialogo.data2, dialogo.imovel, dialogo.contribuinte,
                                                    dialogo.status_dam);
}

} // namespace

// Reuses porPeriodo from the first unnamed namespace, which is the same namespace throughout this
// source, so that helper must stay above this function.
void RegistrarRelatoriosDAMs()
{
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelDAMsEmitidos"), &imprimirDAMsEmitidos);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelDAMsPagos"), porPeriodo(&TFuncoesRelatorios::ImprimirDAMsPagos));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelDAMsCancelados"),
                                       porPeriodo(&TFuncoesRelatorios::ImprimirDAMsCancelados));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelDAMsContribuinte"), &imprimirDAMsContribuinte);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelIPTUImovel"), &imprimirDAMsIPTU);
}
