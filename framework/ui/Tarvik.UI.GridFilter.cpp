/*
 * Holds a filter as a tree of conditions and groups and turns that tree into three things: a
 * parameterised SQL condition, a yes or no for a row in memory, and a caption for the user. Each
 * of the three walks the tree recursively from the root, asking a caller's function for the
 * column, the value or the caption of a field. For SQL and rows, a field the caller does not know
 * is left out, and a group left with no parts counts as absent. Copying a filter copies its whole
 * tree, so copies can be changed independently.
 */
#include "Tarvik.UI.GridFilter.h"

#include "Tarvik.Utils.Format.h"

#include <QRegularExpression>

namespace Tarvik {

// Gives the text of a value for captions, and the text that the in-memory Like is matched against.
// Lists are written item by item through the same function and joined with semicolons, so the
// integers 1 and 2 with a null give "1;2;NULL".
QString FilterValueText(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << FilterValueText(item);
        return parts.join(QLatin1Char(';'));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return FloatToStr(value.toDouble());
    case QMetaType::QDate:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy"), value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of midnight is taken as no time at all, and just the date is written.
        return FormatDateTime(dt.time() == QTime(0, 0) ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt);
    }
    default:
        return value.toString();
    }
}

// Turns typed text into a value of the column's kind, or throws EConvertError with a message that
// quotes the trimmed text. Blank text gives a null value for every kind, which the filter then
// treats as a test for null.
QVariant ParseFilterValue(TFieldKind kind, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    switch (kind) {
    case TFieldKind::fkText:
        // Text keeps its outer spaces; trimming serves just the blank test above.
        return text;
    case TFieldKind::fkInteger: {
        QString digits = trimmed;
        // Dots are dropped as thousands separators, so "1.234" is read as 1234.
        digits.remove(QLatin1Char('.'));
        try {
            return QVariant::fromValue<qlonglong>(StrToInt(digits));
        } catch (const EConvertError &) {
            // Thrown anew so that the message quotes what the user typed and not the text with its
            // dots removed.
            throw EConvertError(QStringLiteral("\"%1\" não é um número inteiro válido.").arg(trimmed));
        }
    }
    case TFieldKind::fkNumeric: {
        double number = 0;
        if (!TryStrToFloat(trimmed, number))
            throw EConvertError(QStringLiteral("\"%1\" não é um número válido.").arg(trimmed));
        return number;
    }
    case TFieldKind::fkDate:
    case TFieldKind::fkDateTime: {
        QDate date;
        // The text is split at the first space: "05/03/2024 14:30" gives the date "05/03/2024" and
        // the time "14:30".
        const QString datePart = trimmed.section(QLatin1Char(' '), 0, 0);
        const QString timePart = trimmed.section(QLatin1Char(' '), 1).trimmed();
        if (!TryStrToDate(datePart, date))
            throw EConvertError(QStringLiteral("\"%1\" não é uma data válida.").arg(trimmed));
        // Without a time the result is a QDate even for a date-time column. That type matters
        // later: it is how the filter knows that the whole day is meant.
        if (timePart.isEmpty())
            return date;
        QTime time = QTime::fromString(timePart, QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(timePart, QStringLiteral("HH:mm"));
        // The time may come with or without seconds, but a pure date column accepts no time part
        // at all.
        if (!time.isValid() || kind == TFieldKind::fkDate)
            throw EConvertError(QStringLiteral("\"%1\" não é uma data válida.").arg(trimmed));
        return QDateTime(date, time);
    }
    }
    return text;
}

namespace {

// Copies a group and everything below it. Nodes hold their groups through shared pointers, so
// copying just the nodes would leave both filters editing the same nested groups.
std::shared_ptr<TFilterGroup> copyGroup(const TFilterGroup &group)
{
    auto copy = std::make_shared<TFilterGroup>();
    copy->Or = group.Or;
    copy->Not = group.Not;
    for (const TFilterNode &child : group.Children) {
        TFilterNode node;
        node.Condition = child.Condition;
        if (child.Group)
            node.Group = copyGroup(*child.Group);
        copy->Children.push_back(std::move(node));
    }
    return copy;
}

// A group that holds nothing but empty groups is empty too, at whatever depth.
bool groupIsEmpty(const TFilterGroup &group)
{
    for (const TFilterNode &child : group.Children)
        if (child.Condition || (child.Group && !groupIsEmpty(*child.Group)))
            return false;
    return true;
}

// Gathers the conditions depth first, in the order they stand in the tree. The pointers lead into
// the tree itself and hold good just while it is not changed.
void collect(const TFilterGroup &group, std::vector<const TFilterCondition *> &out)
{
    for (const TFilterNode &child : group.Children) {
        if (child.Condition)
            out.push_back(&*child.Condition);
        else if (child.Group)
            collect(*child.Group, out);
    }
}

bool isDateOnly(const QVariant &value) { return value.typeId() == QMetaType::QDate; }

// A value given as text is read by the column's kind; a date-only value against a date-time
// column stands for the whole day.
QVariant typed(const QVariant &value, TFieldKind kind)
{
    // May throw EConvertError, which leaves through ToSql. Values that are not strings pass
    // through with the type they have.
    if (value.typeId() == QMetaType::QString && kind != TFieldKind::fkText)
        return ParseFilterValue(kind, value.toString());
    return value;
}

// Lets the list operators accept a single value as well: a null gives no items, and a lone value
// gives a list of one.
QVariantList listOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList();
    if (value.isNull())
        return {};
    return {value};
}

QVariant dayStart(const QVariant &date) { return QDateTime(date.toDate(), QTime(0, 0)); }
// Used as an exclusive upper limit, so that every moment of the day is included whatever the
// precision of the column's time.
QVariant nextDayStart(const QVariant &date) { return QDateTime(date.toDate().addDays(1), QTime(0, 0)); }

// A piece of SQL and whether it needs parentheses before it can be joined with others. Composite
// is true for a bare "a AND b" or "a OR b", and false for text that already stands as one unit.
struct TRendered {
    QString Text;
    bool Composite = false; // several comparisons joined at the top level
};

// Writes one SQL condition and collects its parameters as it goes. Use a new writer for each
// condition, as the parameter numbers go on from those already collected. The resolver is kept by
// reference and must outlive the writer.
class TSqlWriter {
public:
    TSqlWriter(const TGridFilter::TFieldResolver &fieldOf, const QString &prefix) : FFieldOf(fieldOf), FPrefix(prefix) {}

    TSqlParams Params;

    // Renders the children and joins them with the group's operator, or returns nothing when no
    // child produced SQL. The absence goes up the tree, so no empty parentheses or dangling AND is
    // ever written, and a negated group without parts is absent too.
    std::optional<TRendered> group(const TFilterGroup &g)
    {
        std::vector<TRendered> parts;
        for (const TFilterNode &child : g.Children) {
            std::optional<TRendered> part;
            if (child.Condition)
                part = condition(*child.Condition);
            else if (child.Group)
                part = group(*child.Group);
            if (part)
                parts.push_back(*part);
        }
        if (parts.empty())
            return std::nullopt;
        TRendered result;
        if (parts.size() == 1) {
            // A single part keeps its Composite flag, so a lone range is still put in parentheses
            // by an outer group that joins it with others.
            result = parts.front();
        } else {
            QStringList texts;
            // Parentheses keep the grouping of the tree: a OR b joined with c must become "(a OR
            // b) AND c", since AND binds tighter than OR.
            for (const TRendered &part : parts)
                texts << (part.Composite ? QLatin1Char('(') + part.Text + QLatin1Char(')') : part.Text);
            result.Text = texts.join(g.Or ? QStringLiteral(" OR ") : QStringLiteral(" AND "));
            result.Composite = true;
        }
        if (g.Not)
            return TRendered{QStringLiteral("NOT (") + result.Text + QLatin1Char(')'), false};
        return result;
    }

private:
    // Stores the value and returns its placeholder; values never enter the SQL text. With the
    // prefix "p" the first two calls give ":p1" and ":p2".
    QString bind(const QVariant &value)
    {
        const QString name = FPrefix + QString::number(Params.size() + 1);
        Params.append({name, value});
        return QLatin1Char(':') + name;
    }

    // The parentheses are required, because NOT would otherwise apply to just the first comparison
    // of a composite text.
    static TRendered negate(const TRendered &r) { return {QStringLiteral("NOT (") + r.Text + QLatin1Char(')'), false}; }

    TRendered compare(const QString &f, const char *op, const QVariant &v)
    {
        return {QLatin1Char('(') + f + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + bind(v) + QLatin1Char(')'), false};
    }

    TRendered range(const QString &f, const QVariant &low, const QVariant &high, bool highExclusive)
    {
        const QString from = compare(f, ">=", low).Text; // bound first: parameters follow the text
        const QString to = compare(f, highExclusive ? "<" : "<=", high).Text;
        return {from + QStringLiteral(" AND ") + to, true};
    }

    // Renders one condition in three stages: first the operators that test for null or take
    // several values, then a date against a date-time column, then the plain comparisons. Returns
    // nothing when the resolver does not know the field.
    std::optional<TRendered> condition(const TFilterCondition &c)
    {
        const std::optional<TGridFilter::TFieldInfo> info = FFieldOf(c.FieldName);
        if (!info)
            return std::nullopt;
        const QString &f = info->SqlField;
        const bool dateTime = info->Kind == TFieldKind::fkDateTime;
        const TRendered isNull{QStringLiteral("(") + f + QStringLiteral(" IS NULL)"), false};
        const TRendered notNull{QStringLiteral("(") + f + QStringLiteral(" IS NOT NULL)"), false};
        switch (c.Operator) {
        case toEmBranco:
            return isNull;
        case toPreenchido:
            return notNull;
        case toEntre:
        case toNaoEntre: {
            const QVariantList bounds = listOf(c.Value);
            if (bounds.size() != 2)
                throw EConvertError(QStringLiteral("Um intervalo do filtro precisa de dois valores."));
            const QVariant low = typed(bounds[0], info->Kind);
            const QVariant high = typed(bounds[1], info->Kind);
            // A date as upper bound includes that whole day. From 01/03 to 05/03 becomes ">= 01/03
            // 00:00" and "< 06/03 00:00"; a bound that has a time is compared with "<=" as it
            // stands.
            const bool wholeDay = dateTime && isDateOnly(high);
            const TRendered r = range(f, dateTime && isDateOnly(low) ? dayStart(low) : low,
                                      wholeDay ? nextDayStart(high) : high, wholeDay);
            return c.Operator == toEntre ? r : negate(r);
        }
        case toIn:
        case toNotIn: {
            const QVariantList items = listOf(c.Value);
            // SQL has no empty list, so being in one is written as a condition that is always
            // false, and not being in one as a condition that is always true.
            if (items.isEmpty())
                return TRendered{c.Operator == toIn ? QStringLiteral("(1 = 0)") : QStringLiteral("(1 = 1)"), false};
            QStringList texts;
            // Items become separate comparisons joined with OR, not an IN list, because a null
            // item needs IS NULL: an "=" against null is never true in SQL.
            for (const QVariant &item : items)
                texts << (item.isNull() ? isNull.Text : compare(f, "=", typed(item, info->Kind)).Text);
            const TRendered r{texts.join(QStringLiteral(" OR ")), texts.size() > 1};
            return c.Operator == toIn ? r : negate(r);
        }
        default:
            break;
        }
        const QVariant v = typed(c.Value, info->Kind);
        // A null value turns the comparison into a null test. The two negative operators ask for a
        // filled column and the others for a null one.
        if (v.isNull())
            return (c.Operator == toDiferente || c.Operator == toNaoContem) ? notNull : isNull;
        // The column has a time and the filter names just a day, so each comparison moves to a
        // limit of that day. For 05/03, equal is ">= 05/03 00:00" and "< 06/03 00:00", and greater
        // is ">= 06/03 00:00", which leaves out 14:30 on the 5th.
        if (dateTime && isDateOnly(v)) {
            switch (c.Operator) {
            case toIgual:
                return range(f, dayStart(v), nextDayStart(v), true);
            case toDiferente:
                return negate(range(f, dayStart(v), nextDayStart(v), true));
            case toMenor:
                return compare(f, "<", dayStart(v));
            case toMenorIgual:
                return compare(f, "<", nextDayStart(v));
            case toMaior:
                return compare(f, ">=", nextDayStart(v));
            case toMaiorIgual:
                return compare(f, ">=", dayStart(v));
            default:
                break;
            }
        }
        switch (c.Operator) {
        case toIgual:
            return compare(f, "=", v);
        case toDiferente:
            return compare(f, "<>", v);
        case toMenor:
            return compare(f, "<", v);
        case toMenorIgual:
            return compare(f, "<=", v);
        case toMaior:
            return compare(f, ">", v);
        case toMaiorIgual:
            return compare(f, ">=", v);
        case toContem:
            // The value is the pattern itself: the % and _ wildcards must already be in it, as
            // none are added here.
            return compare(f, "LIKE", v.toString());
        case toNaoContem:
            return compare(f, "NOT LIKE", v.toString());
        default:
            return std::nullopt;
        }
    }

    const TGridFilter::TFieldResolver &FFieldOf;
    QString FPrefix;
};

bool textual(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

bool equalValues(const QVariant &a, const QVariant &b) { return CompareValues(a, b) == 0; }

// In-memory values of a date-time compared with a date: the row's day.
QVariant comparable(const QVariant &rowValue, const QVariant &filterValue)
{
    if (isDateOnly(filterValue) && rowValue.typeId() == QMetaType::QDateTime)
        return rowValue.toDateTime().date();
    return rowValue;
}

// Tests one condition against a row in memory, with no value when the row does not know the field,
// so that the group can skip it. The filter's value is used as it is: text is not parsed by column
// kind here, as it is for SQL.
std::optional<bool> matchCondition(const TFilterCondition &c, const TGridFilter::TValueResolver &valueOf)
{
    const std::optional<QVariant> found = valueOf(c.FieldName);
    if (!found)
        return std::nullopt;
    const QVariant &raw = *found;
    switch (c.Operator) {
    case toEmBranco:
        return raw.isNull();
    case toPreenchido:
        return !raw.isNull();
    case toEntre:
    case toNaoEntre: {
        const QVariantList bounds = listOf(c.Value);
        // Without exactly two bounds the row fails, for the negated operator as well; no exception
        // is thrown here.
        if (bounds.size() != 2)
            return false;
        const QVariant v = comparable(raw, bounds[0]);
        const bool inside = !raw.isNull() && CompareValues(v, bounds[0]) >= 0 &&
                            CompareValues(comparable(raw, bounds[1]), bounds[1]) <= 0;
        return c.Operator == toEntre ? inside : !inside;
    }
    case toIn:
    case toNotIn: {
        bool any = false;
        // A null item matches just a null field, and a null field matches no other item.
        for (const QVariant &item : listOf(c.Value))
            any = any || (item.isNull() ? raw.isNull() : (!raw.isNull() && equalValues(comparable(raw, item), item)));
        return c.Operator == toIn ? any : !any;
    }
    default:
        break;
    }
    const QVariant &v = c.Value;
    if (v.isNull())
        return (c.Operator == toDiferente || c.Operator == toNaoContem) ? !raw.isNull() : raw.isNull();
    // A null field fails every comparison with a filled value, "<>" and "Não Like" included, just
    // as a comparison with NULL is not true in SQL.
    if (raw.isNull())
        return false;
    const QVariant r = comparable(raw, v);
    switch (c.Operator) {
    case toIgual:
        return equalValues(r, v);
    case toDiferente:
        return !equalValues(r, v);
    case toMenor:
        return CompareValues(r, v) < 0;
    case toMenorIgual:
        return CompareValues(r, v) <= 0;
    case toMaior:
        return CompareValues(r, v) > 0;
    case toMaiorIgual:
        return CompareValues(r, v) >= 0;
    case toContem:
        // Like works on the displayed form of the field, so a date is matched as day, month and
        // year: "%/2024" finds the dates of that year.
        return SqlLikeMatches(FilterValueText(raw), v.toString());
    case toNaoContem:
        return !SqlLikeMatches(FilterValueText(raw), v.toString());
    default:
        return false;
    }
}

// Combines the children with the group's operator and leaves out those without a result. Without
// any result the group has none either and its Not is not applied, so unknown fields cannot reject
// a row.
std::optional<bool> matchGroup(const TFilterGroup &g, const TGridFilter::TValueResolver &valueOf)
{
    std::optional<bool> result;
    for (const TFilterNode &child : g.Children) {
        std::optional<bool> part;
        if (child.Condition)
            part = matchCondition(*child.Condition, valueOf);
        else if (child.Group)
            part = matchGroup(*child.Group, valueOf);
        if (!part)
            continue;
        // The first known part becomes the result as it is. Starting from a fixed true or false
        // would decide an OR or an AND before any child was tested.
        result = result ? (g.Or ? (*result || *part) : (*result && *part)) : *part;
    }
    if (result && g.Not)
        return !*result;
    return result;
}

QString operatorCaption(TOperadorCondicional op)
{
    switch (op) {
    case toIgual: return QStringLiteral("=");
    case toDiferente: return QStringLiteral("<>");
    case toMenor: return QStringLiteral("<");
    case toMenorIgual: return QStringLiteral("<=");
    case toMaior: return QStringLiteral(">");
    case toMaiorIgual: return QStringLiteral(">=");
    case toContem: return QStringLiteral("Like");
    case toNaoContem: return QStringLiteral("Não Like");
    case toEmBranco: return QStringLiteral("Em branco");
    case toPreenchido: return QStringLiteral("Preenchido");
    case toEntre: return QStringLiteral("Entre");
    case toNaoEntre: return QStringLiteral("Não entre");
    case toIn: return QStringLiteral("Em");
    case toNotIn: return QStringLiteral("Não em");
    }
    return {};
}

// Writes the group as text, with empty groups left out. Nested groups get parentheses only when
// they have more than one part, so the root shows "A = 1 e (B = 2 ou C = 3)".
QString groupCaption(const TFilterGroup &g, const std::function<QString(const QString &)> &captionOf, bool nested)
{
    QStringList parts;
    for (const TFilterNode &child : g.Children) {
        if (child.Condition) {
            const TFilterCondition &c = *child.Condition;
            QString caption = captionOf(c.FieldName);
            if (caption.isEmpty())
                caption = c.FieldName;
            QString text = caption + QLatin1Char(' ') + operatorCaption(c.Operator);
            // The two null tests take no value. For the others, the text stored with the condition
            // has priority over the formatted value.
            if (c.Operator != toEmBranco && c.Operator != toPreenchido)
                text += QLatin1Char(' ') + (c.DisplayText.isEmpty() ? FilterValueText(c.Value) : c.DisplayText);
            parts << text;
        } else if (child.Group && !groupIsEmpty(*child.Group)) {
            parts << groupCaption(*child.Group, captionOf, true);
        }
    }
    QString text = parts.join(g.Or ? QStringLiteral(" ou ") : QStringLiteral(" e "));
    if (g.Not)
        return QStringLiteral("Não (") + text + QLatin1Char(')');
    return nested && parts.size() > 1 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

} // namespace

TGridFilter::TGridFilter() : FRoot(std::make_shared<TFilterGroup>()) {}
TGridFilter::TGridFilter(const TGridFilter &other) : FRoot(copyGroup(*other.FRoot)) {}

TGridFilter &TGridFilter::operator=(const TGridFilter &other)
{
    if (this != &other)
        FRoot = copyGroup(*other.FRoot);
    return *this;
}

bool TGridFilter::IsEmpty() const { return groupIsEmpty(*FRoot); }

// Removes the content but keeps the root group with its Or and Not settings.
void TGridFilter::Clear() { FRoot->Children.clear(); }

TFilterCondition &TGridFilter::Add(const QString &fieldName, TOperadorCondicional op, const QVariant &value,
                                   const QString &displayText)
{
    TFilterNode node;
    // The display text is fixed here, when none is given, from the value of this moment; changing
    // Value through the returned reference does not update it.
    node.Condition = TFilterCondition{fieldName, op, value, displayText.isEmpty() ? FilterValueText(value) : displayText};
    FRoot->Children.push_back(std::move(node));
    return *FRoot->Children.back().Condition;
}

TFilterGroup &TGridFilter::AddGroup(bool joinWithOr, bool negated)
{
    TFilterNode node;
    node.Group = std::make_shared<TFilterGroup>();
    node.Group->Or = joinWithOr;
    node.Group->Not = negated;
    // The node is copied, but both copies point to the same group, so the returned reference is to
    // the group now in the tree and the caller can fill it.
    FRoot->Children.push_back(node);
    return *node.Group;
}

// Removes the field's conditions that stand directly in the root and tells whether there were any.
// Conditions inside nested groups stay.
bool TGridFilter::RemoveField(const QString &fieldName)
{
    auto &children = FRoot->Children;
    const auto before = children.size();
    std::erase_if(children, [&](const TFilterNode &n) { return n.Condition && n.Condition->FieldName == fieldName; });
    return children.size() != before;
}

std::vector<const TFilterCondition *> TGridFilter::Conditions() const
{
    std::vector<const TFilterCondition *> out;
    collect(*FRoot, out);
    return out;
}

// Finds the first match depth first, nested groups included. The const_cast just removes the const
// that Conditions adds: this method is not const and the tree belongs to this object.
TFilterCondition *TGridFilter::FindCondition(const QString &fieldName, TOperadorCondicional op)
{
    for (const TFilterCondition *c : Conditions())
        if (c->FieldName == fieldName && c->Operator == op)
            return const_cast<TFilterCondition *>(c);
    return nullptr;
}

// Returns an empty condition when nothing in the tree could be rendered, so the caller must handle
// the case of no text. The parameters come in the order of their placeholders in the text.
TSqlCondition TGridFilter::ToSql(const TFieldResolver &fieldOf, const QString &paramPrefix) const
{
    TSqlWriter writer(fieldOf, paramPrefix);
    const std::optional<TRendered> rendered = writer.group(*FRoot);
    if (!rendered)
        return {};
    return {rendered->Text, writer.Params};
}

// A filter that is empty or knows none of the row's fields lets the row through.
bool TGridFilter::Matches(const TValueResolver &valueOf) const { return matchGroup(*FRoot, valueOf).value_or(true); }

QString TGridFilter::Caption(const std::function<QString(const QString &)> &captionOf) const
{
    return groupCaption(*FRoot, captionOf, false);
}

// Orders two values as -1, 0 or 1. Null comes before everything and equals another null. As soon
// as one side is text both are compared as text without regard to case, so "abc" equals "ABC" but
// "10" comes before "9".
int CompareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (textual(a) || textual(b)) {
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Reached when Qt finds no order between the two values. They are compared as numbers, and a
    // value that does not convert counts as 0.
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Matches text against a LIKE pattern by building a regular expression, in which % is any run of
// characters and _ exactly one. There is no escape for a literal % or _.
bool SqlLikeMatches(const QString &text, const QString &pattern)
{
    QString regex;
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('%'))
            regex += QStringLiteral(".*");
        else if (ch == QLatin1Char('_'))
            regex += QLatin1Char('.');
        else
            regex += QRegularExpression::escape(QString(ch));
    }
    // The pattern must cover the whole text, so "Jo_o%" matches "João Silva" but "Jo_o" does not.
    // The dot also matches line breaks, so % can span several lines.
    const QRegularExpression re(QRegularExpression::anchoredPattern(regex),
                                QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

} // namespace Tarvik
