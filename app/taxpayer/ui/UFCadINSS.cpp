/*
 * Builds the form for dated INSS entries. The constructor binds entity fields to grid columns and
 * editors by member pointer, and hands the base form the service method that tests whether a table
 * exists.
 */
#include "UFCadINSS.h"

#include "Entidades.Klv.h"

#include <QFormLayout>

using namespace Tarvik;

TFCadINSS::TFCadINSS(QWidget *AParent)
    : TFCadTabelaDatada(QStringLiteral("Tabela de INSS"), &IReceitaService::ExisteTabelaINSS, AParent)
{
    setObjectName(QStringLiteral("FCadINSS"));
    Coluna<&TInss::IdInss>(QStringLiteral("CÓDIGO"), 75);
    Coluna<&TInss::Data>(QStringLiteral("DATA"), 90, QStringLiteral("dd/mm/yyyy"));
    Coluna<&TInss::Aliquota>(QStringLiteral("ALÍQUOTA"), 100);
    Coluna<&TInss::ValorTeto>(QStringLiteral("VALOR DO TETO"), 120);
    // Newest date first, so the latest entry heads the list.
    AddOrder(QStringLiteral("viewDATA"), odDescending);

    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    Data<&TInss::Data>(form, QStringLiteral("Data.........:"));
    ed_data->setMaximumWidth(90);
    ed_aliquota = Valor<&TInss::Aliquota>("ed_aliquota", form, QStringLiteral("Alíquota.....:"), 100, QStringLiteral(",0.0000 %"));
    ed_aliquota->setMaximumWidth(130);
    ed_valor = Valor<&TInss::ValorTeto>("ed_valor", form, QStringLiteral("Valor do Teto:"), 99999999, QStringLiteral("R$ ,0.00"));
    ed_valor->setMaximumWidth(130);
}

// The cast is unchecked: it holds only while Objeto() points to a TInss.
int32_t TFCadINSS::IdEditado() const { return static_cast<const TInss &>(*Objeto()).IdInss; }
