/*
 * Asks for a period and a comparison on the invoice amount, such as >= with a value, and leaves
 * the outcome in public fields. Verificar takes the widgets into FFiltro and GuardarResultados
 * takes FFiltro into the fields, which the base runs only after a check without refusal.
 */
#include "UFEscolherPeriodoValorNotasEmitidas.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

using namespace Tarvik;

TFEscolherPeriodoValorNotasEmitidas::TFEscolherPeriodoValorNotasEmitidas(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodoValorNotasEmitidas"), QStringLiteral("Escolha o Período"),
                            AParent)
{
    CriarPeriodo();
    GroupBox1 = new QGroupBox(QStringLiteral("Valor da Nota"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *layout = new QVBoxLayout(GroupBox1);
    cb_operador = CriarCombo(QStringLiteral("cb_operador"),
                             {QStringLiteral("= - Igual"), QStringLiteral("<> - Diferente"), QStringLiteral("< - Menor que"),
                              QStringLiteral("<= - Menor ou Igual a"), QStringLiteral("> - Maior que"),
                              QStringLiteral(">= - Maior ou Igual a")},
                             GroupBox1);
    layout->addWidget(Linha(QStringLiteral("Operador:"), cb_operador, GroupBox1));
    ed_valor = new TCurrencyEdit(GroupBox1);
    ed_valor->setObjectName(QStringLiteral("ed_valor"));
    ed_valor->setFixedWidth(140);
    layout->addWidget(Linha(QStringLiteral("Valor...:"), ed_valor, GroupBox1));
    Corpo()->addWidget(GroupBox1);
    CriarBotoes(false);
    // The walk begun in CriarPeriodo goes on from the final date to the operator and ends there,
    // as cb_operador has no destination of its own.
    EnterPara(ed_data2, cb_operador);
}

TVerificacaoFiltro TFEscolherPeriodoValorNotasEmitidas::Verificar()
{
    FFiltro.Periodo = PeriodoDigitado();
    FFiltro.Operador = ValorCombo(cb_operador);
    // The amount goes over as text; the number GuardarResultados later takes from FFiltro.Valor is
    // not set from the widget here.
    FFiltro.TextoValor = ed_valor->text();
    TVerificacaoFiltro recusa = FFiltro.Verificar();
    MostrarPeriodo(FFiltro.Periodo);
    return recusa;
}

void TFEscolherPeriodoValorNotasEmitidas::GuardarResultados()
{
    data1 = FFiltro.Periodo.Data1();
    data2 = FFiltro.Periodo.Data2();
    operador = FFiltro.Operador;
    valor = FFiltro.Valor;
}
