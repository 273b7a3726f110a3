/*
 * Builds the form for dated income-tax tables with four brackets, a simplified deduction and a
 * separate rate for companies. The constructor binds each TIr field twice by member pointer, once
 * to a grid column and once to an editor, while the shared behaviour comes from TFCadTabelaDatada.
 * A small local function lays out the three editors of a bracket on one line. Starting a new
 * record goes through the base form first and then fills in the start date.
 */
#include "UFCadIR.h"

#include "Entidades.Klv.h"
#include "UFuncoes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>

using namespace Tarvik;

namespace {

// Shared by the editors only; the grid columns carry their own format strings, so a change here
// does not reach the grid.
const QString FormatoValor = QStringLiteral("R$ ,0.00");
const QString FormatoTaxa = QStringLiteral(",0.00 %");
constexpr double MaximoValor = 9999999;
// Rates are held as percentages, so 27.5 stands for 27.5 % and 100 is the upper limit.
constexpr double MaximoTaxa = 100;

} // namespace

// The order is grid columns, sorting, editors, then the zero rule, which needs the editors to
// exist. That last rule covers the nine editors of brackets 2 to 4; the first bracket, the
// simplified deduction and the company rate are left out of it.
TFCadIR::TFCadIR(QWidget *AParent)
    : TFCadTabelaDatada(QStringLiteral("Tabela de IR"), &IReceitaService::ExisteTabelaIR, AParent)
{
    setObjectName(QStringLiteral("FCadIR"));
    Coluna<&TIr::IdIr>(QStringLiteral("CÓDIGO"), 75);
    Coluna<&TIr::Data>(QStringLiteral("DATA"), 80, QStringLiteral("dd/mm/yyyy"));
    Coluna<&TIr::DeducaoSimplificada>(QStringLiteral("DEDUÇÃO SIMPLIFICADA"), 150, QStringLiteral("#,0.00"));
    Coluna<&TIr::Faixa1>(QStringLiteral("FAIXA 1"), 80, QStringLiteral("#,0.00"));
    Coluna<&TIr::Aliquota1>(QStringLiteral("ALÍQUOTA 1"), 85, QStringLiteral("#,0.00 %"));
    Coluna<&TIr::Deducao1>(QStringLiteral("DEDUÇÃO 1"), 85, QStringLiteral("#,0.00"));
    Coluna<&TIr::Faixa2>(QStringLiteral("FAIXA 2"), 80, QStringLiteral("#,0.00"));
    Coluna<&TIr::Aliquota2>(QStringLiteral("ALÍQUOTA 2"), 85, QStringLiteral("#,0.00 %"));
    Coluna<&TIr::Deducao2>(QStringLiteral("DEDUÇÃO 2"), 85, QStringLiteral("#,0.00"));
    Coluna<&TIr::Faixa3>(QStringLiteral("FAIXA 3"), 80, QStringLiteral("#,0.00"));
    Coluna<&TIr::Aliquota3>(QStringLiteral("ALÍQUOTA 3"), 85, QStringLiteral("#,0.00 %"));
    Coluna<&TIr::Deducao3>(QStringLiteral("DEDUÇÃO 3"), 85, QStringLiteral("#,0.00"));
    Coluna<&TIr::Faixa4>(QStringLiteral("FAIXA 4"), 80, QStringLiteral("#,0.00"));
    Coluna<&TIr::Aliquota4>(QStringLiteral("ALÍQUOTA 4"), 85, QStringLiteral("#,0.00 %"));
    Coluna<&TIr::Deducao4>(QStringLiteral("DEDUÇÃO 4"), 85, QStringLiteral("#,0.00"));
    Coluna<&TIr::AliquotaIrpj>(QStringLiteral("ALÍQUOTA IRPJ"), 100, QStringLiteral("#,0.00 %"));
    // The table with the latest start date comes first.
    AddOrder(QStringLiteral("viewDATA"), odDescending);

    // The page holds seven rows: the date, the simplified deduction, four brackets and the company
    // rate. Another row needs this height looked at again.
    SetAlturaCadastro(230);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    // ed_data is inherited and not assigned in this file, so this call stays ahead of its first
    // use.
    Data<&TIr::Data>(form, QStringLiteral("Início da Vigência:"));
    ed_data->setMaximumWidth(90);
    ed_desconto_simplificado = Valor<&TIr::DeducaoSimplificada>("ed_desconto_simplificado", form,
                                                                QStringLiteral("Dedução Simplificada:"), MaximoValor, FormatoValor);
    ed_desconto_simplificado->setMaximumWidth(130);

    // One line per bracket: its lower bound, its rate and the amount to deduct.
    const auto faixa = [&](int n, TCurrencyEdit *AFaixa, TCurrencyEdit *AAliquota, TCurrencyEdit *ADeducao) {
        // Created without a parent; addRow below hands it to the form layout, which then owns it.
        auto *linha = new QHBoxLayout;
        linha->setSpacing(6);
        // The first pair spells out its type because bare braces give the loop nothing to deduce
        // from; the other two follow it. Its caption is empty since the row label already names
        // the lower bound.
        for (auto [rotulo, editor] : {std::pair<QString, TCurrencyEdit *>{QString(), AFaixa},
                                      {QStringLiteral("Alíquota:"), AAliquota},
                                      {QStringLiteral("Valor a deduzir:"), ADeducao}}) {
            if (!rotulo.isEmpty())
                linha->addWidget(new QLabel(rotulo, TabSheet1));
            editor->setFixedWidth(130);
            linha->addWidget(editor);
        }
        // Takes up the spare width, so the fixed-width editors stay together on the left.
        linha->addStretch();
        form->addRow(QStringLiteral("%1ª Faixa - Acima de:").arg(n), linha);
    };
    // Created with no form and no caption, because faixa places the editors itself. It must
    // therefore run after all three pointers are set.
    ed_faixa1 = Valor<&TIr::Faixa1>("ed_faixa1", nullptr, {}, MaximoValor, FormatoValor);
    ed_aliquota1 = Valor<&TIr::Aliquota1>("ed_aliquota1", nullptr, {}, MaximoTaxa, FormatoTaxa);
    ed_valor1 = Valor<&TIr::Deducao1>("ed_valor1", nullptr, {}, MaximoValor, FormatoValor);
    // Gives the row "1ª Faixa - Acima de:" with ed_faixa1, then "Alíquota:" with ed_aliquota1 and
    // "Valor a deduzir:" with ed_valor1.
    faixa(1, ed_faixa1, ed_aliquota1, ed_valor1);
    ed_faixa2 = Valor<&TIr::Faixa2>("ed_faixa2", nullptr, {}, MaximoValor, FormatoValor);
    ed_aliquota2 = Valor<&TIr::Aliquota2>("ed_aliquota2", nullptr, {}, MaximoTaxa, FormatoTaxa);
    ed_valor2 = Valor<&TIr::Deducao2>("ed_valor2", nullptr, {}, MaximoValor, FormatoValor);
    faixa(2, ed_faixa2, ed_aliquota2, ed_valor2);
    ed_faixa3 = Valor<&TIr::Faixa3>("ed_faixa3", nullptr, {}, MaximoValor, FormatoValor);
    ed_aliquota3 = Valor<&TIr::Aliquota3>("ed_aliquota3", nullptr, {}, MaximoTaxa, FormatoTaxa);
    ed_valor3 = Valor<&TIr::Deducao3>("ed_valor3", nullptr, {}, MaximoValor, FormatoValor);
    faixa(3, ed_faixa3, ed_aliquota3, ed_valor3);
    // Only lower bounds are stored: a bracket ends where the next begins, and this last one is
    // open at the top.
    ed_faixa4 = Valor<&TIr::Faixa4>("ed_faixa4", nullptr, {}, MaximoValor, FormatoValor);
    ed_aliquota4 = Valor<&TIr::Aliquota4>("ed_aliquota4", nullptr, {}, MaximoTaxa, FormatoTaxa);
    ed_valor4 = Valor<&TIr::Deducao4>("ed_valor4", nullptr, {}, MaximoValor, FormatoValor);
    faixa(4, ed_faixa4, ed_aliquota4, ed_valor4);
    // Belongs to no bracket, so it goes straight into the form as a row of its own.
    ed_aliquota_irpj = Valor<&TIr::AliquotaIrpj>("ed_aliquota_irpj", form,
                                                  QStringLiteral("Alíquota de IR para Pessoa Jurídica............:"),
                                                  MaximoTaxa, FormatoTaxa);
    ed_aliquota_irpj->setMaximumWidth(130);
    // A bracket without values reads as zero.
    for (TCurrencyEdit *editor : {ed_faixa2, ed_aliquota2, ed_valor2, ed_faixa3, ed_aliquota3, ed_valor3, ed_faixa4,
                                  ed_aliquota4, ed_valor4})
        Vinculos().Of(editor)->ZeroSeVazio();
}

// The static_cast is not tested at run time; Objeto() has to hold a TIr.
int32_t TFCadIR::IdEditado() const { return static_cast<const TIr &>(*Objeto()).IdIr; }

// The base goes first because it is what moves the form to the insert state; a date written
// earlier could be lost when the editors are prepared.
void TFCadIR::btNovoClick()
{
    TFCadTabelaDatada::btNovoClick();
    // If the base did not enter the insert state, the date of the record on display stays
    // untouched.
    if (Logica().State() == insert)
        ed_data->SetDate(TFuncoes::getDataCliente());
}
