/*
 * Lets the user pick the one taxpayer whose registry is to be printed. The constructor builds the
 * code box and its label, and FormShow wires the lookup and focuses the box. Verificar refuses a
 * blank code, and GuardarResultados then turns the text into contribuinte_id for the caller.
 */
#include "UFRelatorioCadastroEconomico.h"

#include "Entidades.Klv.Contribuinte.h"

#include <QGroupBox>
#include <QVBoxLayout>

TFRelatorioCadastroEconomico::TFRelatorioCadastroEconomico(QWidget *AParent)
    : TFFiltroRelatorioBase(QStringLiteral("FRelatorioCadastroEconomico"), QStringLiteral("Escolha o Contribuinte"),
                            AParent)
{
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    new QVBoxLayout(GroupBox1);
    ed_cod_contribuinte = CriarCodigo(QStringLiteral("ed_cod_contribuinte"), QStringLiteral("lb_contribuinte"),
                                      lb_contribuinte, GroupBox1);
    Corpo()->addWidget(GroupBox1);
    CriarBotoes(false);
}

void TFRelatorioCadastroEconomico::FormShow()
{
    GroupBox1->setTitle(QStringLiteral("Contribuinte"));
    RegistrarBusca(ed_cod_contribuinte, lb_contribuinte, typeid(TContribuinte), QStringLiteral("TFCadContribuintes"),
                   QStringLiteral("Escolha o Contribuinte"), QStringLiteral("Contribuinte não encontrado!"), QString(),
                   QStringLiteral("Nome"));
    ed_cod_contribuinte->setFocus();
}

TVerificacaoFiltro TFRelatorioCadastroEconomico::Verificar()
{
    // The object name goes along because a refusal tells the dialog by name which control takes
    // the focus.
    return VerificarCampoObrigatorio(ed_cod_contribuinte->text(), ed_cod_contribuinte->objectName());
}

// A text that is not a whole number gives 0, the value the field starts with.
void TFRelatorioCadastroEconomico::GuardarResultados() { contribuinte_id = ed_cod_contribuinte->text().toInt(); }
