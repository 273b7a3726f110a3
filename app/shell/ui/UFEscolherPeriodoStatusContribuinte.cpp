/*
 * Asks for a period, a situation and, if wanted, one taxpayer, and hands them to the caller as
 * plain public fields. The constructor builds the controls with the base class's helpers; on OK
 * the base calls Verificar, which copies the screen into FFiltro, and then GuardarResultados if
 * nothing was refused. FFiltro thus stands between the widgets and the fields, which keep their
 * earlier values after a refusal.
 */
#include "UFEscolherPeriodoStatusContribuinte.h"

#include "Entidades.Klv.Contribuinte.h"
#include "UFEscolherPeriodoIPTU.h"

#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

TFEscolherPeriodoStatusContribuinte::TFEscolherPeriodoStatusContribuinte(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodoStatusContribuinte"), QStringLiteral("Escolha o Período"),
                            AParent)
{
    CriarPeriodo();
    GroupBox1 = new QGroupBox(QStringLiteral("Contribuinte"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    new QVBoxLayout(GroupBox1);
    ed_cod_contribuinte = CriarCodigo(QStringLiteral("ed_cod_contribuinte"), QStringLiteral("lb_contribuinte"),
                                      lb_contribuinte, GroupBox1);
    Corpo()->addWidget(GroupBox1);
    cb_situacao = CriarCombo(QStringLiteral("cb_situacao"), TFEscolherPeriodoIPTU::Situacoes(), this);
    Corpo()->addWidget(Linha(QStringLiteral("Situação.......:"), cb_situacao, this));
    CriarBotoes(false);
    EnterPara(ed_data2, ed_cod_contribuinte);
    // bt_ok exists only once CriarBotoes has run, so this step of the Enter walk comes after it.
    EnterPara(ed_cod_contribuinte, bt_ok);
    F8AbreBusca(ed_cod_contribuinte);
}

void TFEscolherPeriodoStatusContribuinte::FormShow()
{
    RegistrarBusca(ed_cod_contribuinte, lb_contribuinte, typeid(TContribuinte), QStringLiteral("TFCadContribuintes"),
                   QStringLiteral("Escolha o Contribuinte"), QStringLiteral("Contribuinte não encontrado!"), QString(),
                   QStringLiteral("Nome"));
    TFFiltroRelatorioBase::FormShow();
}

TVerificacaoFiltro TFEscolherPeriodoStatusContribuinte::Verificar()
{
    FFiltro.Periodo = PeriodoDigitado();
    FFiltro.Contribuinte = ed_cod_contribuinte->text();
    FFiltro.Situacao = ValorCombo(cb_situacao);
    TVerificacaoFiltro recusa = FFiltro.Verificar();
    // Runs on a refusal too, so the edits show the period as the check left it.
    MostrarPeriodo(FFiltro.Periodo);
    return recusa;
}

void TFEscolherPeriodoStatusContribuinte::GuardarResultados()
{
    data1 = FFiltro.Periodo.Data1();
    data2 = FFiltro.Periodo.Data2();
    contribuinte = FFiltro.Contribuinte;
    status = FFiltro.Situacao;
}
