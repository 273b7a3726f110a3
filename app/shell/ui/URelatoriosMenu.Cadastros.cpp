// The items of "Relatórios" for permits, ITBI, occupancy permits, taxpayers and properties.

#include "URelatoriosMenu.h"

#include "UFEscolherPeriodo.h"
#include "UFRelatorioCadastroEconomico.h"
#include "UFRelatorioContribuinte.h"
#include "UFuncoes.Relatorios.h"
#include "UMenuPrincipal.h"

#include <QApplication>

#include <functional>

namespace {

// The returned closure keeps only the function pointer, by value, so it stays valid after
// registration ends. The dialog is made afresh inside each call and destroyed at its end, so no
// dates carry over from one click to the next. Cancelling skips the launcher.
std::function<void()> documentosPorPeriodo(void (*ALancador)(const QDate &, const QDate &))
{
    return [ALancador] {
        TFEscolherPeriodo dialogo(QApplication::activeWindow());
        if (dialogo.exec() == QDialog::Accepted)
            ALancador(dialogo.data1, dialogo.data2);
    };
}

// The taxpayer chosen in the economic-registry dialog.
std::function<void()> porContribuinte(void (*ALancador)(int))
{
    // Same pattern with a single id in place of two dates. The launcher runs while the dialog
    // still exists, so the field is read directly from it.
    return [ALancador] {
        TFRelatorioCadastroEconomico dialogo(QApplication::activeWindow());
        if (dialogo.exec() == QDialog::Accepted)
            ALancador(dialogo.contribuinte_id);
    };
}

// Has the signature the menu expects, so it is registered by address and needs no closure; its
// dialog supplies just the regime choice.
void imprimirContribuintesPorRegime()
{
    TFRelatorioContribuinte dialogo(QApplication::activeWindow());
    if (dialogo.exec() == QDialog::Accepted)
        TFuncoesRelatorios::ImprimirContribuinteTipoRegime(dialogo.simples_nacional);
}

} // namespace

// Only hands over callables under their item names; no dialog opens and no report runs here. A new
// report needs the exact name of its menu item and a launcher whose parameters fit the helper.
void RegistrarRelatoriosCadastros()
{
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelAlvarasEmitidos"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirAlvarasEmitidos));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelAlvarasCancelados"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirAlvarasCancelados));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelITBIsEmitidos"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirITBIsEmitidos));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelITBIsCancelados"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirITBIsCancelados));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelHabiteEmitidos"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirHabiteSeEmitidos));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelHabiteCancelados"),
                                       documentosPorPeriodo(&TFuncoesRelatorios::ImprimirHabiteSeCancelados));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelContribuinteTipoRegime"), &imprimirContribuintesPorRegime);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelCadastroEconomico"),
                                       porContribuinte(&TFuncoesRelatorios::ImprimirCadastroEconomico));
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelInscricaoMunicipal"),
                                       porContribuinte(&TFuncoesRelatorios::ImprimirInscricaoMunicipal));
    // These two launchers take no arguments and are registered directly, so a click reaches them
    // without a filter dialog from this code.
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelImoveisLogradouros"), &TFuncoesRelatorios::ImprimirLogradouros);
    TMenuPrincipal::RegistrarRelatorio(QStringLiteral("MenuRelImoveisPorFator"), &TFuncoesRelatorios::ImprimirImovelFator);
}
