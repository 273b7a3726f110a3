/*
 * Sets up the dated-value table screen on its base: first the grid columns, then a form with the
 * date and the value, each tied to a TUfir field by member pointer.
 */
#include "UFCadUFIR.h"

#include "Entidades.Klv.h"

#include <QFormLayout>

using namespace Tarvik;

TFCadUFIR::TFCadUFIR(QWidget *AParent)
    : TFCadTabelaDatada(QStringLiteral("Tabela de UFM"), &IReceitaService::ExisteTabelaUFIR, AParent)
{
    setObjectName(QStringLiteral("FCadUFIR"));
    Coluna<&TUfir::IdUfir>(QStringLiteral("CÓDIGO"), 75);
    Coluna<&TUfir::Data>(QStringLiteral("DATA"), 90, QStringLiteral("dd/mm/yyyy"));
    Coluna<&TUfir::Valor>(QStringLiteral("VALOR"), 120);
    // The oldest value first.
    AddOrder(QStringLiteral("viewDATA"), odAscending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    Data<&TUfir::Data>(form, QStringLiteral("Data.........:"));
    ed_data->setMaximumWidth(90);
    ed_valor = Valor<&TUfir::Valor>("ed_valor", form, QStringLiteral("Valor da UFM.:"), 9999999, QStringLiteral("R$ ,0.0000"));
    ed_valor->setMaximumWidth(130);
}

// The unchecked downcast needs the edited object to be a TUfir, and one must be present because
// Objeto() is dereferenced.
int32_t TFCadUFIR::IdEditado() const { return static_cast<const TUfir &>(*Objeto()).IdUfir; }
