/*
 * Ties the grid columns and two editors of the permit type form to TAlvaraTipo; it overrides no
 * handler, so inserting, editing and saving run as the inherited Cadastro form does them.
 */
#include "UFCadTipoAlvara.h"

#include "Entidades.Klv.h"
#include "UEditoresLetras.h"

#include <QFormLayout>
#include <QLineEdit>

using namespace Tarvik;

TFCadTipoAlvara::TFCadTipoAlvara(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Tipo de Alvará"), AParent)
{
    setObjectName(QStringLiteral("FCadTipoAlvara"));
    SetSQLQuery(QStringLiteral("select * from tb_alvara_tipo"));
    Coluna<&TAlvaraTipo::IdTipoAlvara>(QStringLiteral("CÓDIGO"), 80);
    Coluna<&TAlvaraTipo::Descricao>(QStringLiteral("DESCRIÇÃO"), 400);
    AddOrder(QStringLiteral("viewDESCRICAO"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_id_tipo_alvara = Campo<&TAlvaraTipo::IdTipoAlvara>("ed_id_tipo_alvara", form, QStringLiteral("Código......:"));
    SetTag(ed_id_tipo_alvara, -1); // drawn from the sequence on the first save
    ed_id_tipo_alvara->setMaximumWidth(90);
    ed_descricao = Campo<&TAlvaraTipo::Descricao>("ed_descricao", form, QStringLiteral("Descrição...:"));
    SetTag(ed_descricao, 1);
    // Longer text is cut at 50 characters, whether it is typed, pasted or set from code.
    ed_descricao->setMaxLength(50);
    ed_descricao->setMaximumWidth(400);
    DigitarEmMaiusculas(ed_descricao);
}
