/*
 * Edits a listing's filter as rows of column, operator and value text, and writes the result back
 * when the user accepts. The constructor builds the widgets, then load() turns the filter's root
 * conditions into rows through AddCondition. On OK, Apply calls BuildFilter, which parses each
 * row's text by the kind of its column, and only a complete result replaces the listing's filter.
 * Both combos keep the real column index and operator as item data, so captions and list order
 * carry no meaning when the rows are read back.
 */
#include "Tarvik.UI.FilterBuilder.h"

#include "Tarvik.UI.Interaction.h"
#include "Tarvik.UI.ListingView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace Tarvik {

namespace {

// True for the operators whose value is a list: BuildFilter splits their text at ";" and the row
// shows a hint saying so. A list operator not named here would have its text parsed as one value.
bool takesList(TOperadorCondicional op) { return op == toEntre || op == toNaoEntre || op == toIn || op == toNotIn; }
// True for the operators without an operand: their editor is disabled and BuildFilter keeps the
// row although its value stays null.
bool takesNoValue(TOperadorCondicional op) { return op == toEmBranco || op == toPreenchido; }

} // namespace

// The first entry doubles as the fallback: AddCondition selects it when the operator it is given
// is not in this list.
QList<QPair<TOperadorCondicional, QString>> TFilterBuilderDialog::Operators()
{
    return {{toIgual, QStringLiteral("igual a")},
            {toDiferente, QStringLiteral("diferente de")},
            {toMenor, QStringLiteral("menor que")},
            {toMenorIgual, QStringLiteral("menor ou igual a")},
            {toMaior, QStringLiteral("maior que")},
            {toMaiorIgual, QStringLiteral("maior ou igual a")},
            {toContem, QStringLiteral("contém")},
            {toNaoContem, QStringLiteral("não contém")},
            {toEmBranco, QStringLiteral("está em branco")},
            {toPreenchido, QStringLiteral("está preenchido")},
            {toEntre, QStringLiteral("entre")},
            {toNaoEntre, QStringLiteral("não entre")},
            {toIn, QStringLiteral("está em")},
            {toNotIn, QStringLiteral("não está em")}};
}

TFilterBuilderDialog::TFilterBuilderDialog(TListingView *view, QWidget *parent) : QDialog(parent), FView(view)
{
    setObjectName(QStringLiteral("FConstrutorFiltros"));
    setWindowTitle(QStringLiteral("Construtor de Filtros"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    FNao = new QCheckBox(QStringLiteral("NÃO"), this);
    FNao->setObjectName(QStringLiteral("chkNao"));
    FJuncao = new QComboBox(this);
    FJuncao->setObjectName(QStringLiteral("cbJuncao"));
    FJuncao->addItems({QStringLiteral("E (todas as condições)"), QStringLiteral("OU (qualquer condição)")});
    top->addWidget(FNao);
    top->addWidget(FJuncao);
    top->addStretch();
    layout->addLayout(top);
    FRowsLayout = new QVBoxLayout;
    layout->addLayout(FRowsLayout);
    auto *add = new QPushButton(QStringLiteral("Adicionar condição"), this);
    add->setObjectName(QStringLiteral("btnAdicionar"));
    connect(add, &QPushButton::clicked, this, [this] { AddCondition(); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (Apply())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(add);
    bottom->addStretch();
    bottom->addWidget(buttons);
    layout->addStretch();
    layout->addLayout(bottom);
    resize(620, 260);
    // Comes last because load() adds rows, and AddCondition needs FRowsLayout to exist.
    load();
}

void TFilterBuilderDialog::load()
{
    const TFilterGroup &root = FView->Filter().Root();
    SetJoinWithOr(root.Or);
    SetNegated(root.Not);
    for (const TFilterNode &node : root.Children) {
        if (!node.Condition)
            continue;
        const TFilterCondition &c = *node.Condition;
        QString text;
        // A list becomes one text joined with the separator BuildFilter splits at: values shown as
        // 10 and 20 give "10;20".
        if (c.Value.typeId() == QMetaType::QVariantList) {
            QStringList parts;
            for (const QVariant &v : c.Value.toList())
                parts << FilterValueText(v);
            text = parts.join(QLatin1Char(';'));
        } else {
            text = FilterValueText(c.Value);
        }
        AddCondition(FView->ColumnByField(c.FieldName), c.Operator, text);
    }
    // An empty filter still opens with one row to fill in, on the first column and with toIgual.
    if (FRows.isEmpty())
        AddCondition();
}

int TFilterBuilderDialog::AddCondition(int column, TOperadorCondicional op, const QString &value)
{
    TRow row;
    row.Widget = new QWidget(this);
    auto *line = new QHBoxLayout(row.Widget);
    line->setContentsMargins(0, 0, 0, 0);
    row.Column = new QComboBox(row.Widget);
    row.Column->setObjectName(QStringLiteral("cbColuna"));
    // The item data is the column's index in the view; a column without a caption shows its field
    // name.
    for (int c = 0; c < FView->ColumnCount(); ++c)
        row.Column->addItem(FView->Column(c).Caption.isEmpty() ? FView->Column(c).FieldName : FView->Column(c).Caption, c);
    // findData answers -1 for a column that has no item, such as the default -1, and the max turns
    // that into the first entry.
    row.Column->setCurrentIndex(std::max(0, row.Column->findData(column)));
    row.Operator = new QComboBox(row.Widget);
    row.Operator->setObjectName(QStringLiteral("cbOperador"));
    for (const auto &[o, caption] : Operators())
        row.Operator->addItem(caption, int(o));
    row.Operator->setCurrentIndex(std::max(0, row.Operator->findData(int(op))));
    row.Value = new QLineEdit(value, row.Widget);
    row.Value->setObjectName(QStringLiteral("edValor"));
    auto *remove = new QToolButton(row.Widget);
    remove->setText(QStringLiteral("×"));
    remove->setToolTip(QStringLiteral("Remover condição"));
    line->addWidget(row.Column, 2);
    line->addWidget(row.Operator, 2);
    line->addWidget(row.Value, 3);
    line->addWidget(remove);
    QWidget *widget = row.Widget;
    // Finds the row by its widget because indexes shift: once row 0 of three is removed, the old
    // row 2 sits at 1.
    connect(remove, &QToolButton::clicked, this, [this, widget] {
        for (int i = 0; i < FRows.size(); ++i)
            if (FRows[i].Widget == widget)
                RemoveCondition(i);
    });
    // Captures a copy of the row's pointers, because the local row is gone by the time the signal
    // arrives.
    const auto updatePlaceholder = [row] {
        const auto o = TOperadorCondicional(row.Operator->currentData().toInt());
        row.Value->setEnabled(!takesNoValue(o));
        row.Value->setPlaceholderText(takesList(o) ? QStringLiteral("valores separados por ;") : QString());
    };
    connect(row.Operator, &QComboBox::currentIndexChanged, row.Value, updatePlaceholder);
    // Run once by hand: the operator was selected before the connection existed, so no signal has
    // set the editor's initial state.
    updatePlaceholder();
    FRowsLayout->addWidget(row.Widget);
    FRows.append(row);
    return FRows.size() - 1;
}

// The index must be valid, since takeAt does not check it in release builds. Deleting the row's
// widget also deletes the combos and the editor inside it and takes it out of the layout.
void TFilterBuilderDialog::RemoveCondition(int row)
{
    delete FRows.takeAt(row).Widget;
}

void TFilterBuilderDialog::SetJoinWithOr(bool orJoin) { FJuncao->setCurrentIndex(orJoin ? 1 : 0); }

void TFilterBuilderDialog::SetNegated(bool negated) { FNao->setChecked(negated); }

// Returns a fresh filter and reads the listing only for its columns. The first value that fails to
// parse ends the build with an exception, so no partial filter comes out.
TGridFilter TFilterBuilderDialog::BuildFilter() const
{
    TGridFilter filter;
    filter.Root().Or = FJuncao->currentIndex() == 1;
    filter.Root().Not = FNao->isChecked();
    for (const TRow &row : FRows) {
        const TGridColumn &column = FView->Column(row.Column->currentData().toInt());
        const auto op = TOperadorCondicional(row.Operator->currentData().toInt());
        const QString text = row.Value->text().trimmed();
        QVariant value;
        try {
            if (takesList(op)) {
                QVariantList values;
                // With toIn, "10; 20;" splits into "10" and " 20": the empty part after the last
                // ";" is skipped, and each part is trimmed before parsing.
                for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                    values << ParseFilterValue(column.Kind, part.trimmed());
                value = values;
            } else if (!takesNoValue(op)) {
                value = ParseFilterValue(column.Kind, text);
            }
        } catch (const EConvertError &e) {
            throw EConvertError(QStringLiteral("%1: %2").arg(column.Caption, e.Message()));
        }
        // The empty list needs its own test, as a QVariant holding an empty list is not null.
        if (!takesNoValue(op) && (value.isNull() || (takesList(op) && value.toList().isEmpty())))
            continue; // a row without value is left out
        filter.Add(column.FieldName, op, value);
    }
    return filter;
}

bool TFilterBuilderDialog::Apply()
{
    // Built into a local first, so a failed parse returns before the listing is touched.
    TGridFilter filter;
    try {
        filter = BuildFilter();
    } catch (const EConvertError &e) {
        UserInteraction().ShowMessage(mtWarning, QStringLiteral("Atenção"), e.Message());
        return false;
    }
    // The assignment replaces the whole filter, junction and negation included. If no row had a
    // value, the listing gets a filter without conditions.
    FView->BeginFilterUpdate();
    FView->Filter() = filter;
    FView->EndFilterUpdate();
    FView->SetFilterActive(true);
    return true;
}

} // namespace Tarvik
