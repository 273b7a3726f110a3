#pragma once
// The filter of a listing as a value object: conditions (field, operator, typed value) in AND/OR
// groups that may be negated. It renders to SQL with every value a bound parameter, evaluates
// itself over rows held in memory, and reads as a caption.
//
// Shape of the SQL: each condition "(F op :p)", siblings joined by " AND " or " OR ", a negated
// group "NOT (...)", a range "(F >= :a) AND (F <= :b)", a list "(F = :a) OR (F = :b)". A null
// value, and the blank / filled operators, test "is null" / "is not null".

#include "Tarvik.Persistence.SqlCondition.h" // TSqlCondition, TListingSql
#include "Tarvik.Utils.Format.h" // EConvertError

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Tarvik {

enum TOperadorCondicional {
    toIgual,
    toDiferente,
    toMenor,
    toMenorIgual,
    toMaior,
    toMaiorIgual,
    toContem,
    toNaoContem,
    toEmBranco,
    toPreenchido,
    toEntre,
    toNaoEntre,
    toIn,
    toNotIn
};

// What a column holds; values typed into a filter are read by it.
enum class TFieldKind { fkText, fkInteger, fkNumeric, fkDate, fkDateTime };

// The text a value has in a filter row or a caption: numbers with the Brazilian separators,
// dates as dd/mm/yyyy.
QString FilterValueText(const QVariant &value);
// Reads text typed for a column of this kind: "1.234,50" for numbers, "01/02/2024" for dates.
// Raises EConvertError with a Portuguese message when the text does not fit; an empty text is null.
QVariant ParseFilterValue(TFieldKind kind, const QString &text);

struct TFilterCondition {
    QString FieldName;
    TOperadorCondicional Operator = toIgual;
    QVariant Value; // a QVariantList for ranges and lists
    QString DisplayText;
};

struct TFilterGroup;

struct TFilterNode {
    std::optional<TFilterCondition> Condition;
    std::shared_ptr<TFilterGroup> Group; // set when the node is a group
};

struct TFilterGroup {
    bool Or = false;  // how the children are joined
    bool Not = false; // the group negated
    std::vector<TFilterNode> Children;
};

class TGridFilter {
public:
    TGridFilter();
    TGridFilter(const TGridFilter &other);
    TGridFilter &operator=(const TGridFilter &other);

    TFilterGroup &Root() { return *FRoot; }
    const TFilterGroup &Root() const { return *FRoot; }
    bool IsEmpty() const;
    void Clear();

    // A condition at the root; the display text defaults to the value's text.
    TFilterCondition &Add(const QString &fieldName, TOperadorCondicional op, const QVariant &value,
                          const QString &displayText = QString());
    // A new group at the root.
    TFilterGroup &AddGroup(bool joinWithOr, bool negated = false);
    // Removes the root's conditions on the field; true when one was removed.
    bool RemoveField(const QString &fieldName);
    // Every condition in order, groups walked depth first.
    std::vector<const TFilterCondition *> Conditions() const;
    TFilterCondition *FindCondition(const QString &fieldName, TOperadorCondicional op);

    // SQL of the filter. fieldOf maps a condition's field name to the SQL field and its kind,
    // or nullopt to leave the condition out (a field the listing does not have). Parameters are
    // named paramPrefix + 1, 2, ...
    struct TFieldInfo {
        QString SqlField;
        TFieldKind Kind = TFieldKind::fkText;
    };
    using TFieldResolver = std::function<std::optional<TFieldInfo>(const QString &fieldName)>;
    TSqlCondition ToSql(const TFieldResolver &fieldOf, const QString &paramPrefix) const;

    // In memory: does a row match? valueOf gives the row's value of a field (nullopt: unknown
    // field, the condition is left out).
    using TValueResolver = std::function<std::optional<QVariant>(const QString &fieldName)>;
    bool Matches(const TValueResolver &valueOf) const;

    // Readable text: "<caption> <operator> <value>" joined by " e " / " ou ". captionOf gives
    // a field's caption (the field name when it returns an empty text).
    QString Caption(const std::function<QString(const QString &fieldName)> &captionOf) const;

private:
    std::shared_ptr<TFilterGroup> FRoot;
};

// Ordering of values of one kind, nulls first; used by in-memory sorting and filtering.
int CompareValues(const QVariant &a, const QVariant &b);
// SQL LIKE over a text: "%" any run, "_" one character.
bool SqlLikeMatches(const QString &text, const QString &pattern);

} // namespace Tarvik
