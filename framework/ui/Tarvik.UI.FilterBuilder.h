#pragma once
// The filter builder "Construtor de Filtros": conditions on any column of a listing with any
// operator, joined by E (all) or OU (any), the whole optionally negated (NÃO). OK makes them the
// listing's filter in one change; Cancelar leaves the filter alone.

#include "Tarvik.UI.GridFilter.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace Tarvik {

class TListingView;

class TFilterBuilderDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFilterBuilderDialog(TListingView *view, QWidget *parent = nullptr);

    // The operators offered, in order, with their captions.
    static QList<QPair<TOperadorCondicional, QString>> Operators();

    // A condition row: a column, an operator and its value text ("a;b" for the list and range
    // operators). Answers the row's index.
    int AddCondition(int column = -1, TOperadorCondicional op = toIgual, const QString &value = QString());
    void RemoveCondition(int row);
    int ConditionCount() const { return FRows.size(); }
    void SetJoinWithOr(bool orJoin);
    void SetNegated(bool negated);

    // The filter the rows make. Raises EConvertError naming the column when a value cannot be read.
    TGridFilter BuildFilter() const;
    // Builds the filter and gives it to the listing; a value that cannot be read is shown and the
    // dialog stays. Answers whether the filter was applied.
    bool Apply();

private:
    struct TRow {
        QWidget *Widget = nullptr;
        QComboBox *Column = nullptr;
        QComboBox *Operator = nullptr;
        QLineEdit *Value = nullptr;
    };
    void load();

    TListingView *FView;
    QComboBox *FJuncao;
    QCheckBox *FNao;
    QVBoxLayout *FRowsLayout;
    QList<TRow> FRows;
};

} // namespace Tarvik
