/*
 * Collects a period and a set of ticked kinds. Verificar puts both into FFiltro, and
 * GuardarResultados takes the dates and the list derived from the ticks out of it.
 */
#include "UFEscolherPeriodoReceita.h"

#include <QVBoxLayout>

using namespace Tarvik;

TFEscolherPeriodoReceita::TFEscolherPeriodoReceita(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodoReceita"), QStringLiteral("Escolha o Período"), AParent)
{
    CriarPeriodo();
    ck_tipo_dam = new TCheckListBox(this);
    ck_tipo_dam->setObjectName(QStringLiteral("ck_tipo_dam"));
    for (const QString &tipo : TFiltroReceita::TiposDam())
        ck_tipo_dam->AddItem(tipo);
    // Sizes the list to show all kinds without scrolling, so the items must be added first. With 4
    // rows of 17 pixels the height is 17 * 4 + 6 = 74.
    ck_tipo_dam->setFixedHeight(ck_tipo_dam->sizeHintForRow(0) * TFiltroReceita::TiposDam().size() + 6);
    Corpo()->addWidget(ck_tipo_dam);
    CriarBotoes(true);
    EnterPara(ed_data2, bt_ok);
}

TVerificacaoFiltro TFEscolherPeriodoReceita::Verificar()
{
    FFiltro.Periodo = PeriodoDigitado();
    FFiltro.Marcados = ck_tipo_dam->CheckedItems();
    TVerificacaoFiltro recusa = FFiltro.Verificar();
    MostrarPeriodo(FFiltro.Periodo);
    return recusa;
}

void TFEscolherPeriodoReceita::GuardarResultados()
{
    data1 = FFiltro.Periodo.Data1();
    data2 = FFiltro.Periodo.Data2();
    list_receita = FFiltro.ListaReceita();
}
