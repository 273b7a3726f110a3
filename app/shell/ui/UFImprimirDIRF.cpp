/*
 * Builds the filter dialog of the DIRF report on a shared report-filter base. The constructor
 * creates the controls and sets their starting state; FormShow then fills in a default year and
 * registers the search behind the taker's code editor. The checkbox for all takers decides whether
 * that editor and its label can be used. On confirmation only the year is validated, through Ano
 * and TFiltroDIRF.
 */
#include "UFImprimirDIRF.h"

#include "Entidades.Klv.Contribuinte.h"
#include "Tarvik.Utils.Format.h"
#include "UFuncoes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using namespace Tarvik;

TFImprimirDIRF::TFImprimirDIRF(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FImprimirDIRF"), QStringLiteral("Imprimir DIRF"), AParent)
{
    ed_ano = new TCurrencyEdit(this);
    ed_ano->setObjectName(QStringLiteral("ed_ano"));
    ed_ano->SetDisplayFormat(QStringLiteral(",0"));
    ed_ano->setFixedWidth(80);
    Corpo()->addWidget(Linha(QStringLiteral("Ano Calendário:"), ed_ano, this));
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte =
        new QCheckBox(QStringLiteral("Imprimir somente contribuintes com imposto de renda retido na fonte"), this);
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setObjectName(
        QStringLiteral("ckImprimirSomenteContribuintesComImpostoRetidoNaFonte"));
    ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setChecked(true);
    Corpo()->addWidget(ckImprimirSomenteContribuintesComImpostoRetidoNaFonte);
    grupoTomador = new QGroupBox(QStringLiteral("Tomador de Serviço"), this);
    grupoTomador->setObjectName(QStringLiteral("grupoTomador"));
    new QVBoxLayout(grupoTomador);
    ed_tomador = CriarCodigo(QStringLiteral("ed_tomador"), QStringLiteral("lb_tomador"), lb_tomador, grupoTomador);
    Corpo()->addWidget(grupoTomador);
    ckIncluirTodosOsTomadores = new QCheckBox(QStringLiteral("Incluir todos os tomadores de serviços"), this);
    ckIncluirTodosOsTomadores->setObjectName(QStringLiteral("ckIncluirTodosOsTomadores"));
    ckIncluirTodosOsTomadores->setChecked(true);
    Corpo()->addWidget(ckIncluirTodosOsTomadores);
    // The box was ticked before its signal was connected, so the handler has not run; the matching
    // disabled state is set by hand.
    ed_tomador->setEnabled(false);
    lb_tomador->setEnabled(false);
    connect(ckIncluirTodosOsTomadores, &QCheckBox::toggled, this, [this] { ckIncluirTodosOsTomadoresClick(); });
    CriarBotoes(true);
    EnterPara(ed_ano, bt_ok);
    EnterPara(ed_tomador, bt_ok);
}

void TFImprimirDIRF::ckIncluirTodosOsTomadoresClick()
{
    // Ticking the box also empties the code and the name, so a taker chosen earlier does not
    // linger behind the disabled editor.
    const bool todos = ckIncluirTodosOsTomadores->isChecked();
    ed_tomador->setEnabled(!todos);
    lb_tomador->setEnabled(!todos);
    if (todos) {
        ed_tomador->clear();
        lb_tomador->clear();
    }
}

int TFImprimirDIRF::Ano() const
{
    double valor = 0;
    // The fraction is cut, not rounded: 2023.9 gives 2023. Text that does not parse gives 0, which
    // Verificar then passes to the filter like a typed 0.
    return TryStrToFloat(ed_ano->text().trimmed(), valor) ? int(std::trunc(valor)) : 0;
}

void TFImprimirDIRF::FormShow()
{
    // The default is the year before the client date: a date in 2024 fills in 2023.
    ed_ano->setText(QString::number(TFuncoes::getDataCliente().year() - 1));
    ed_ano->setFocus();
    // The extra condition limits the search to takers marked as public bodies.
    RegistrarBusca(ed_tomador, lb_tomador, typeid(TTomador), QStringLiteral("TFCadTomadores"),
                   QStringLiteral("Escolha o Tomador do Serviço"), QStringLiteral("Tomador não encontrado!"), QString(),
                   QStringLiteral("Nome"), true, TSqlCondition(QStringLiteral("(orgao_publico = 'S')")));
}

TVerificacaoFiltro TFImprimirDIRF::Verificar() { return TFiltroDIRF{Ano()}.Verificar(); }
