/*
 * Edits the table of DAM types, whose key is a single digit. The validator on the code editor
 * limits typing, and FormToObject checks the text again before the base copies the editors into
 * the object.
 */
#include "UFCadTIDAMTipo.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Exceptions.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

using namespace Tarvik;

TFCadTIDAMTipo::TFCadTIDAMTipo(QWidget *AParent) : TFCadTabelaCodigo(QStringLiteral("Tipos de DAM"), AParent)
{
    setObjectName(QStringLiteral("FCadTIDAMTipo"));
    SetSQLQuery(QStringLiteral("select * from ti_dam_tipo"));
    Coluna<&TDamTipo::CodDamTipo>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TDamTipo::Descricao>(QStringLiteral("DESCRIÇÃO"), 380);
    AddOrder(QStringLiteral("viewCOD_DAM_TIPO"), odAscending);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TDamTipo::CodDamTipo>("ed_codigo", form, QStringLiteral("Código...:"));
    ed_codigo->setMaxLength(1);
    // Only a digit can be typed or pasted; anything else that reaches the save is refused there.
    ed_codigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), ed_codigo));
    SetTag(ed_codigo, 1);
    ed_descricao = Campo<&TDamTipo::Descricao>("ed_descricao", form, QStringLiteral("Descrição:"));
    MaiusculasAoDigitar(ed_descricao);
}

void TFCadTIDAMTipo::FormToObject()
{
    // Static, so the pattern is built once and reused by later saves.
    static const QRegularExpression umDigito(QStringLiteral("^[0-9]$"));
    // The editor may still be empty, which no validator prevents: "7" passes, while "" is refused
    // here.
    if (!umDigito.match(ed_codigo->text().trimmed()).hasMatch()) {
        // The focus moves before the throw, since nothing after the throw runs.
        setarFoco(ed_codigo);
        throw EcxEditValidationError(QStringLiteral("Informe um código numérico!"));
    }
    TFCadTabelaCodigo::FormToObject();
}
