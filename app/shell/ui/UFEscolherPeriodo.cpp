/*
 * Asks for two dates and publishes them as data1 and data2. Verificar reads the typed period into
 * FPeriodo, checks it and shows it back; GuardarResultados copies from that same period.
 */
#include "UFEscolherPeriodo.h"

TFEscolherPeriodo::TFEscolherPeriodo(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodo"), QStringLiteral("Escolha o Período"), AParent)
{
    CriarPeriodo();
    CriarBotoes(true);
    EnterPara(ed_data2, bt_ok);
}

TVerificacaoFiltro TFEscolherPeriodo::Verificar()
{
    FPeriodo = PeriodoDigitado();
    TVerificacaoFiltro recusa = FPeriodo.Verificar();
    MostrarPeriodo(FPeriodo);
    return recusa;
}

void TFEscolherPeriodo::GuardarResultados()
{
    data1 = FPeriodo.Data1();
    data2 = FPeriodo.Data2();
}
