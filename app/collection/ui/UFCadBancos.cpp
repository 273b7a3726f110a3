/*
 * Builds the list and the edit page for banks, binding each column and editor to a TBanco member.
 * The code editor takes at most four digits and is padded when the user leaves it, so that codes
 * have one fixed width.
 */
#include "UFCadBancos.h"

#include "Entidades.Klv.h"
#include "UCamposCadastro.h"
#include "UStringUtils.h"

using namespace Tarvik;

TFCadBancos::TFCadBancos(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Bancos"), AParent)
{
    setObjectName(QStringLiteral("FCadBancos"));
    Coluna<&TBanco::IdBanco>(QStringLiteral("ID"), 60);
    Coluna<&TBanco::Codigo>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TBanco::Descricao>(QStringLiteral("DESCRIÇÃO"), 420);
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_id = Campo<&TBanco::IdBanco>("ed_id", form, QStringLiteral("Id.......:"));
    SetTag(ed_id, -1);
    ed_codigo = AddEditor<QLineEdit>("ed_codigo", 1, form, QStringLiteral("Código...:"));
    SomenteDigitos(ed_codigo, 4);
    Bind<&TBanco::Codigo>(ed_codigo);
    ed_codigo->setToolTip(QStringLiteral("Código do banco na FEBRABAN"));
    connect(ed_codigo, &QLineEdit::editingFinished, this, &TFCadBancos::ed_codigoExit);
    ed_descricao = Campo<&TBanco::Descricao>("ed_descricao", form, QStringLiteral("Descrição:"));
    MaiusculasAoDigitar(ed_descricao);
    ed_descricao->setToolTip(QStringLiteral("Nome do Banco"));
}

// Runs on editingFinished, which Qt emits on Enter or when focus leaves, so padding does not
// disturb typing. For example, "1" becomes "0001" and "341" becomes "0341"; a full four-digit code
// is unchanged.
void TFCadBancos::ed_codigoExit()
{
    // An empty code stays empty: the mandatory check asks for it, "0000" would pass it.
    if (!ed_codigo->text().trimmed().isEmpty())
        ed_codigo->setText(::TStringUtils::PreencheZeros(ed_codigo->text(), 4));
}
