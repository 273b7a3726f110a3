/*
 * Collects a period and one optional code, which names a service taker or a provider depending on
 * quebra. The widgets are the same for both; FormShow gives the box its title and the edit its
 * lookup. Verificar checks only the period, while the code stays in ed_quebra, where the caller
 * can read it.
 */
#include "UFEscolherPeriodoNotasEmitidas.h"

#include "Entidades.Klv.Contribuinte.h"

#include <QGroupBox>
#include <QVBoxLayout>

TFEscolherPeriodoNotasEmitidas::TFEscolherPeriodoNotasEmitidas(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FEscolherPeriodoNotasEmitidas"), QStringLiteral("Escolha o Período"), AParent)
{
    CriarPeriodo();
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    new QVBoxLayout(GroupBox1);
    ed_quebra = CriarCodigo(QStringLiteral("ed_quebra"), QStringLiteral("lb_quebra"), lb_quebra, GroupBox1);
    Corpo()->addWidget(GroupBox1);
    CriarBotoes(false);
    EnterPara(ed_data2, ed_quebra);
    EnterPara(ed_quebra, bt_ok);
    F8AbreBusca(ed_quebra);
}

void TFEscolherPeriodoNotasEmitidas::FormShow()
{
    // Decided here and not in the constructor, because the caller sets quebra on the finished
    // object. Any value other than qrTomador is treated as provider.
    if (quebra == qrTomador) {
        GroupBox1->setTitle(QStringLiteral("Tomador de Serviço"));
        RegistrarBusca(ed_quebra, lb_quebra, typeid(TTomador), QStringLiteral("TFCadTomadores"),
                       QStringLiteral("Escolha o Tomador do Serviço"), QStringLiteral("Tomador não encontrado!"), QString(),
                       QStringLiteral("Nome"));
    } else {
        GroupBox1->setTitle(QStringLiteral("Prestador de Serviço"));
        RegistrarBusca(ed_quebra, lb_quebra, typeid(TContribuinte), QStringLiteral("TFCadContribuintes"),
                       QStringLiteral("Escolha o Prestador do Serviço"), QStringLiteral("Prestador não encontrado!"),
                       QString(), QStringLiteral("Nome"));
    }
    TFFiltroRelatorioBase::FormShow();
}

TVerificacaoFiltro TFEscolherPeriodoNotasEmitidas::Verificar()
{
    FPeriodo = PeriodoDigitado();
    TVerificacaoFiltro recusa = FPeriodo.Verificar();
    MostrarPeriodo(FPeriodo);
    return recusa;
}

// Copies the period kept by the last Verificar, so that must have run first.
void TFEscolherPeriodoNotasEmitidas::GuardarResultados()
{
    data1 = FPeriodo.Data1();
    data2 = FPeriodo.Data2();
}
