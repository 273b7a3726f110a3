/*
 * Asks which Simples Nacional choice the taxpayer report covers, with one combo that Verificar
 * requires to be filled and GuardarResultados reads.
 */
#include "UFRelatorioContribuinte.h"

#include <QComboBox>

TFRelatorioContribuinte::TFRelatorioContribuinte(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FRelatorioContribuinte"), QStringLiteral("Escolha o Tipo de Regime"), AParent)
{
    cb_simples_nacional = CriarCombo(QStringLiteral("cb_simples_nacional"),
                                     {QStringLiteral("S - Sim"), QStringLiteral("N - Não"), QStringLiteral("T - Todos")}, this);
    Corpo()->addWidget(Linha(QStringLiteral("Simples Nacional:"), cb_simples_nacional, this));
    CriarBotoes(false);
}

void TFRelatorioContribuinte::FormShow() { cb_simples_nacional->setFocus(); }

TVerificacaoFiltro TFRelatorioContribuinte::Verificar()
{
    return VerificarCampoObrigatorio(ValorCombo(cb_simples_nacional), cb_simples_nacional->objectName());
}

// Reads the combo through the same ValorCombo as Verificar, so the value kept is the value that
// was checked.
void TFRelatorioContribuinte::GuardarResultados() { simples_nacional = ValorCombo(cb_simples_nacional); }
