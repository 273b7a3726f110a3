/*
 * Compiles report expressions into node trees and evaluates them against the data of a running
 * report. TParser reads the text token by token and asks an IExprScope to turn names into indexes
 * and aggregate ids, so name faults raise EReportTemplateError at compile time. EvaluateNode later
 * walks the tree, fetching current values from an IExprContext, and faults there raise
 * EReportRunError. The ReportValue functions hold the conversion rules that operators and built-in
 * functions share. TTextTemplate cuts mixed text into literal pieces and bracketed expressions,
 * compiling each of the latter. Functions and field hooks live in process-wide tables guarded by
 * one mutex.
 */
#include "Tarvik.Report.Expression.h"

#include "Tarvik.Utils.Format.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cmath>

namespace Tarvik {

// One node of a compiled expression; Kind decides which of the other members carry meaning. The
// default Kind is Literal with an invalid Value, which is exactly how the parser represents NULL.
struct TExprNode {
    enum class TKind { Literal, Field, Variable, System, Unary, Binary, Call, Iif, Aggregate };
    TKind Kind = TKind::Literal;
    QVariant Value;
    // Filled by the scope during parsing, except for a system value, where it holds the
    // TReportSystemValue cast to int. NodeDataSet and the Uses functions must check Kind before
    // reading it, because the same number means different things in different kinds.
    int A = -1; // data set, variable, aggregate id, system value
    int B = -1; // field
    QString Op;
    const TReportFunction *Function = nullptr;
    QString FunctionName;
    // Operands in source order: condition, then-value, else-value for Iif; left, right for Binary.
    // An Aggregate leaves this empty because its argument is handed to the scope, so walks over
    // the tree do not descend into it.
    std::vector<std::shared_ptr<TExprNode>> Args;
};

// ---------------------------------------------------------------------------------------------
// Values

bool ReportValueIsNumber(const QVariant &value)
{
    // Bool and numeric text are deliberately outside this list. The + operator and compareValues
    // rely on that to tell a real number from text that merely looks like one.
    switch (value.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Null, invalid and blank text count as 0, and a Bool as 1 or 0. Types with no rule here, such as
// a QDate, raise, so arithmetic on a date fails instead of giving a serial number.
double ReportValueToNumber(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return 0;
    if (ReportValueIsNumber(value))
        return value.toDouble();
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return 0;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (ok)
            return number;
        double brazilian = 0;
        if (TryStrToFloat(text, brazilian))
            return brazilian;
    }
    throw EReportRunError(QStringLiteral("O valor \"%1\" não é um número.").arg(value.toString()));
}

// Null and blank text are false and a number is true unless it is zero. Text must be one of the
// listed words, in either case: the number 2 is true, but the text "2" raises.
bool ReportValueToBool(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (ReportValueIsNumber(value))
        return value.toDouble() != 0;
    const QString text = value.toString().trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("S") || text == QLatin1String("1"))
        return true;
    if (text.isEmpty() || text == QLatin1String("FALSE") || text == QLatin1String("N")
        || text == QLatin1String("0"))
        return false;
    throw EReportRunError(QStringLiteral("O valor \"%1\" não é lógico.").arg(value.toString()));
}

// Null gives an invalid QDateTime and not an error, so callers receive "no date" for an empty
// field. A QDate becomes the start of that day in local time.
QDateTime ReportValueToDateTime(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QDateTime();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    default:
        break;
    }
    // A number is a day count from 1899-12-30 whose fraction is the time of day. For example
    // 45292.5 has 45292 whole days, giving 2024-01-01, and 0.5 * 86400000 = 43200000 ms, giving
    // 12:00. Rounding to whole milliseconds absorbs the binary error of the fraction.
    if (ReportValueIsNumber(value)) {
        const double serial = value.toDouble();
        const double days = std::floor(serial);
        const qint64 msecs = qRound64((serial - days) * 86400000.0);
        return QDate(1899, 12, 30).addDays(qint64(days)).startOfDay().addMSecs(msecs);
    }
    if (value.typeId() == QMetaType::QString) {
        QDate date;
        if (TryStrToDate(value.toString(), date))
            return date.startOfDay();
        // Reached when TryStrToDate turns the text down; the ISO form can also carry a time, as in
        // 2024-01-31T08:30:00.
        const QDateTime iso = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (iso.isValid())
            return iso;
    }
    throw EReportRunError(QStringLiteral("O valor \"%1\" não é uma data.").arg(value.toString()));
}

// The text form used by concatenation, text comparison and the text functions. Null is empty text,
// and so is a byte array, whose raw bytes have no printable form.
QString ReportValueToText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return FormatDateTime(QStringLiteral("dd/mm/yyyy"), value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight is taken as "date only" and left out, so a date column that
        // arrives as QDateTime prints like a QDate.
        return dt.time() == QTime(0, 0) ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), dt)
                                        : FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dt);
    }
    case QMetaType::QTime:
        return FormatDateTime(QStringLiteral("hh:nn:ss"), value.toTime());
    case QMetaType::QByteArray:
        return QString();
    default:
        break;
    }
    if (ReportValueIsNumber(value))
        return FloatToStr(value.toDouble());
    return value.toString();
}

// ---------------------------------------------------------------------------------------------
// Functions

namespace {

// Both registries store and look up names through this, which makes them case-insensitive. A key
// inserted without it would never be found unless already upper case.
QString foldName(const QString &name) { return name.toUpper(); }

// The built-in functions are added on the first call, inside the static's initialiser, so they are
// present before a Register or Find can touch the table. The reference returned is mutable: hold
// functionMutex while using it.
QHash<QString, TReportFunction> &functionTable()
{
    static QHash<QString, TReportFunction> table = [] {
        QHash<QString, TReportFunction> t;
        auto add = [&t](const char *name, int minArgs, int maxArgs,
                        std::function<QVariant(const QVariantList &)> call) {
            t.insert(QString::fromLatin1(name), TReportFunction{minArgs, maxArgs, std::move(call)});
        };
        // Positions count from 1: COPY('ABCDE', 2, 3) calls mid(1, 3) and gives BCD. A start
        // outside the text or a length of zero or less gives empty text, and a length running past
        // the end is cut there.
        add("COPY", 3, 3, [](const QVariantList &a) {
            const QString s = ReportValueToText(a[0]);
            const int pos = int(ReportValueToNumber(a[1]));
            const int len = int(ReportValueToNumber(a[2]));
            if (pos < 1 || len <= 0 || pos > s.size())
                return QVariant(QString());
            return QVariant(s.mid(pos - 1, len));
        });
        add("LENGTH", 1, 1, [](const QVariantList &a) { return QVariant(qlonglong(ReportValueToText(a[0]).size())); });
        add("TRIM", 1, 1, [](const QVariantList &a) { return QVariant(ReportValueToText(a[0]).trimmed()); });
        add("UPPERCASE", 1, 1, [](const QVariantList &a) { return QVariant(ReportValueToText(a[0]).toUpper()); });
        add("LOWERCASE", 1, 1, [](const QVariantList &a) { return QVariant(ReportValueToText(a[0]).toLower()); });
        // Tests for a missing value only, so empty text is not null. EMPTY, below, also accepts
        // text that is blank after trimming.
        add("ISNULL", 1, 1, [](const QVariantList &a) { return QVariant(a[0].isNull() || !a[0].isValid()); });
        add("EMPTY", 1, 1, [](const QVariantList &a) {
            return QVariant(a[0].isNull() || !a[0].isValid() || ReportValueToText(a[0]).trimmed().isEmpty());
        });
        // Null is handled before the conversion because ReportValueToNumber would turn it into 0
        // and print a zero where there is no value.
        add("FORMATFLOAT", 2, 2, [](const QVariantList &a) {
            if (a[1].isNull() || !a[1].isValid())
                return QVariant(QString());
            return QVariant(FormatFloat(ReportValueToText(a[0]), ReportValueToNumber(a[1])));
        });
        add("FORMATDATETIME", 2, 2, [](const QVariantList &a) {
            // A date is formatted as it is, with no trip through the local time zone.
            if (a[1].typeId() == QMetaType::QDate)
                return QVariant(FormatDateTime(ReportValueToText(a[0]), a[1].toDate()));
            return QVariant(FormatDateTime(ReportValueToText(a[0]), ReportValueToDateTime(a[1])));
        });
        add("FORMATMASKTEXT", 2, 2, [](const QVariantList &a) {
            // An empty document prints empty, not the mask's dots and dashes.
            if (a[1].isNull() || !a[1].isValid() || ReportValueToText(a[1]).trimmed().isEmpty())
                return QVariant(QString());
            return QVariant(FormatMaskText(ReportValueToText(a[0]), ReportValueToText(a[1])));
        });
        return t;
    }();
    return table;
}

// One lock for both the function table and the field hooks. It is not recursive, so code holding
// it must not call Register or Find.
QMutex &functionMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

// A name already present is replaced, built-ins included, whatever its letter case. SUM, AVG, MIN,
// MAX, COUNT, GROUPS and IIF are recognised by the parser before it looks here, so registering
// those names has no effect on expressions.
void TReportFunctions::Register(const QString &name, int minArgs, int maxArgs,
                                std::function<QVariant(const QVariantList &)> call)
{
    QMutexLocker lock(&functionMutex());
    functionTable().insert(foldName(name), TReportFunction{minArgs, maxArgs, std::move(call)});
}

// Returns null for an unknown name, which the parser turns into a template error. The result
// points at the entry in the table; it is not a copy, and the parser keeps it in the Call node.
const TReportFunction *TReportFunctions::Find(const QString &name)
{
    QMutexLocker lock(&functionMutex());
    auto &table = functionTable();
    auto it = table.find(foldName(name));
    return it == table.end() ? nullptr : &it.value();
}

namespace {

QHash<QString, TReportFieldHook> &fieldHooks()
{
    static QHash<QString, TReportFieldHook> hooks;
    return hooks;
}

} // namespace

void TReportCalculatedFields::Register(const QString &name, TReportFieldHook hook)
{
    QMutexLocker lock(&functionMutex());
    fieldHooks().insert(foldName(name), std::move(hook));
}

// Returns a copy of the hook made under the lock, or a default-constructed one when the name was
// never registered.
TReportFieldHook TReportCalculatedFields::Find(const QString &name)
{
    QMutexLocker lock(&functionMutex());
    return fieldHooks().value(foldName(name));
}

// ---------------------------------------------------------------------------------------------
// Parser

namespace {

// Position is the 0-based index of the token's first character; fail adds 1 when it reports it.
// Value is filled for Number, String and Date only, and for a String it is the text without
// quotes.
struct TToken {
    enum class TType { End, Number, String, Date, Name, Symbol };
    TType Type = TType::End;
    QString Text;
    QVariant Value;
    int Position = 0;
};

// Recursive descent with one token of lookahead. From loosest to tightest the levels are or, and,
// not, comparison, additive, multiplicative, unary and primary, each calling the next for its
// operands. On entry to a parse method FToken is the first token not yet used, and on return it is
// the one after the construct.
class TParser {
public:
    // Reads the first token at once, since the parse methods expect FToken to be filled. A bad
    // first token therefore raises from the constructor.
    TParser(const QString &text, IExprScope &scope) : FText(text), FScope(scope) { next(); }

    std::shared_ptr<TExprNode> parseAll()
    {
        auto node = parseOr();
        // Without this check "1 2" would compile as 1 and silently drop the rest.
        if (FToken.Type != TToken::TType::End)
            fail(QStringLiteral("Texto inesperado \"%1\"").arg(FToken.Text));
        return node;
    }

private:
    // Reports the current token unless a position is given; callers that have already moved on
    // pass the one they saved. TTextTemplate::Compile finds the "(posição N)" ending by pattern
    // and rewrites it, so the wording here and there must change together.
    [[noreturn]] void fail(const QString &message, int position = -1) const
    {
        throw EReportTemplateError(QStringLiteral("%1 (posição %2)")
                                       .arg(message)
                                       .arg((position < 0 ? FToken.Position : position) + 1));
    }

    void next()
    {
        const int n = FText.size();
        while (FPos < n && FText[FPos].isSpace())
            ++FPos;
        // Clears the previous token first, so running out of text leaves an End token, and further
        // calls at the end keep giving End.
        FToken = TToken();
        FToken.Position = FPos;
        if (FPos >= n)
            return;
        const QChar c = FText[FPos];
        if (c.isDigit()) {
            int start = FPos;
            while (FPos < n && FText[FPos].isDigit())
                ++FPos;
            // The point belongs to the number only when a digit follows; otherwise it stays behind
            // as a symbol. "1.5" is one Double token, while "15" is a whole-number token.
            if (FPos + 1 < n && FText[FPos] == QLatin1Char('.') && FText[FPos + 1].isDigit()) {
                ++FPos;
                while (FPos < n && FText[FPos].isDigit())
                    ++FPos;
            }
            FToken.Type = TToken::TType::Number;
            FToken.Text = FText.mid(start, FPos - start);
            if (FToken.Text.contains(QLatin1Char('.')))
                FToken.Value = FToken.Text.toDouble();
            else
                FToken.Value = FToken.Text.toLongLong();
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString value;
            ++FPos;
            for (;;) {
                if (FPos >= n)
                    fail(QStringLiteral("Texto sem aspa final"), FToken.Position);
                if (FText[FPos] == QLatin1Char('\'')) {
                    // Two quotes in a row stand for one quote inside the text: 'D''Oeste' yields
                    // D'Oeste. A single quote ends it.
                    if (FPos + 1 < n && FText[FPos + 1] == QLatin1Char('\'')) {
                        value += QLatin1Char('\'');
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                value += FText[FPos++];
            }
            FToken.Type = TToken::TType::String;
            FToken.Text = value;
            FToken.Value = value;
            return;
        }
        if (c == QLatin1Char('#')) {
            const int end = FText.indexOf(QLatin1Char('#'), FPos + 1);
            if (end < 0)
                fail(QStringLiteral("Data sem # final"), FToken.Position);
            // The body must be an ISO date, as in #2024-01-31#. It becomes a QDate, which makes
            // compareValues compare it as a date.
            const QString body = FText.mid(FPos + 1, end - FPos - 1);
            const QDate date = QDate::fromString(body, Qt::ISODate);
            if (!date.isValid())
                fail(QStringLiteral("Data inválida \"%1\"").arg(body), FToken.Position);
            FToken.Type = TToken::TType::Date;
            FToken.Text = body;
            FToken.Value = date;
            FPos = end + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int start = FPos;
            while (FPos < n && (FText[FPos].isLetterOrNumber() || FText[FPos] == QLatin1Char('_')))
                ++FPos;
            FToken.Type = TToken::TType::Name;
            FToken.Text = FText.mid(start, FPos - start);
            return;
        }
        // Tried before the single characters; otherwise "<=" would come out as "<" followed by "="
        // and the comparison would fail to parse.
        static const char *const twoChar[] = {"<>", "<=", ">="};
        for (const char *symbol : twoChar)
            if (FText.mid(FPos, 2) == QLatin1String(symbol)) {
                FToken.Type = TToken::TType::Symbol;
                FToken.Text = QString::fromLatin1(symbol);
                FPos += 2;
                return;
            }
        if (QStringLiteral("+-*/=<>(),.").contains(c)) {
            FToken.Type = TToken::TType::Symbol;
            FToken.Text = c;
            ++FPos;
            return;
        }
        fail(QStringLiteral("Caractere inesperado \"%1\"").arg(c));
    }

    bool isSymbol(const char *symbol) const
    {
        return FToken.Type == TToken::TType::Symbol && FToken.Text == QLatin1String(symbol);
    }
    // Operator words arrive as ordinary Name tokens and are recognised only where an operator can
    // stand, so a field after a point may still be called "mod" or "and".
    bool isKeyword(const char *word) const
    {
        return FToken.Type == TToken::TType::Name
            && FToken.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QStringLiteral("Esperado \"%1\"").arg(QLatin1String(symbol)));
        next();
    }

    static std::shared_ptr<TExprNode> binary(const QString &op, std::shared_ptr<TExprNode> left,
                                             std::shared_ptr<TExprNode> right)
    {
        auto node = std::make_shared<TExprNode>();
        node->Kind = TExprNode::TKind::Binary;
        node->Op = op;
        node->Args = {std::move(left), std::move(right)};
        return node;
    }

    // The loop makes the operator left-associative, as in the other binary levels: "10 - 4 - 3"
    // becomes (10 - 4) - 3 = 3. Recursing on the right instead would give 10 - (4 - 3) = 9.
    std::shared_ptr<TExprNode> parseOr()
    {
        auto left = parseAnd();
        while (isKeyword("or")) {
            next();
            left = binary(QStringLiteral("or"), left, parseAnd());
        }
        return left;
    }
    std::shared_ptr<TExprNode> parseAnd()
    {
        auto left = parseNot();
        while (isKeyword("and")) {
            next();
            left = binary(QStringLiteral("and"), left, parseNot());
        }
        return left;
    }
    // Binds looser than comparison, so "not A.x = 1" negates the whole comparison and not just
    // A.x. The recursion allows "not not x".
    std::shared_ptr<TExprNode> parseNot()
    {
        if (isKeyword("not")) {
            next();
            auto node = std::make_shared<TExprNode>();
            node->Kind = TExprNode::TKind::Unary;
            node->Op = QStringLiteral("not");
            node->Args = {parseNot()};
            return node;
        }
        return parseComparison();
    }
    // Takes at most one operator, so comparisons do not chain: in "1 < 2 < 3" the second "<" is
    // left over and parseAll rejects it.
    std::shared_ptr<TExprNode> parseComparison()
    {
        auto left = parseAdditive();
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"})
            if (isSymbol(op)) {
                next();
                return binary(QString::fromLatin1(op), left, parseAdditive());
            }
        return left;
    }
    std::shared_ptr<TExprNode> parseAdditive()
    {
        auto left = parseMultiplicative();
        while (isSymbol("+") || isSymbol("-")) {
            const QString op = FToken.Text;
            next();
            left = binary(op, left, parseMultiplicative());
        }
        return left;
    }
    std::shared_ptr<TExprNode> parseMultiplicative()
    {
        auto left = parseUnary();
        while (isSymbol("*") || isSymbol("/") || isKeyword("div") || isKeyword("mod")) {
            // Lower case because EvaluateNode compares Op with "div" and "mod" exactly, while the
            // template may spell them DIV or Mod.
            const QString op = FToken.Text.toLower();
            next();
            left = binary(op, left, parseUnary());
        }
        return left;
    }
    // Binds tighter than * and /, and being the operand level of those it also allows a sign after
    // an operator, as in "2 * -3".
    std::shared_ptr<TExprNode> parseUnary()
    {
        if (isSymbol("-")) {
            next();
            auto node = std::make_shared<TExprNode>();
            node->Kind = TExprNode::TKind::Unary;
            node->Op = QStringLiteral("-");
            node->Args = {parseUnary()};
            return node;
        }
        return parsePrimary();
    }

    // Accepts an empty list, which COUNT() needs. Each argument starts again at the loosest level,
    // so conditions can be passed without extra parentheses.
    std::vector<std::shared_ptr<TExprNode>> parseArguments()
    {
        std::vector<std::shared_ptr<TExprNode>> args;
        expect("(");
        if (!isSymbol(")")) {
            args.push_back(parseOr());
            while (isSymbol(",")) {
                next();
                args.push_back(parseOr());
            }
        }
        expect(")");
        return args;
    }

    // Handles literals, parentheses and names. For a name the order of the tests is the order of
    // precedence: TRUE, FALSE and NULL, then a field, then a call, then a system value, and last a
    // variable. A variable that shares a name with a system value is therefore never reached.
    std::shared_ptr<TExprNode> parsePrimary()
    {
        auto node = std::make_shared<TExprNode>();
        switch (FToken.Type) {
        case TToken::TType::Number:
        case TToken::TType::String:
        case TToken::TType::Date:
            node->Value = FToken.Value;
            next();
            return node;
        case TToken::TType::End:
            fail(QStringLiteral("Expressão incompleta"));
        case TToken::TType::Symbol:
            if (isSymbol("(")) {
                next();
                auto inner = parseOr();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("Texto inesperado \"%1\"").arg(FToken.Text));
        case TToken::TType::Name:
            break;
        }

        const QString name = FToken.Text;
        // Saved before moving on, so that errors found later, after the arguments for instance,
        // still point at the name and not at whatever follows it.
        const int position = FToken.Position;
        const QString upper = name.toUpper();
        next();

        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            node->Value = upper == QLatin1String("TRUE");
            return node;
        }
        // The untouched node is already a Literal with an invalid Value, which the conversions
        // treat as null.
        if (upper == QLatin1String("NULL"))
            return node;

        if (isSymbol(".")) {
            next();
            if (FToken.Type != TToken::TType::Name)
                fail(QStringLiteral("Esperado o nome do campo depois de \"%1.\"").arg(name));
            const QString field = FToken.Text;
            QString error;
            // The scope writes the data set index into A and the field index into B; its error
            // text is reported at the data set's name. Nothing is looked up by name again during
            // evaluation.
            if (!FScope.ResolveField(name, field, node->A, node->B, error))
                fail(error, position);
            next();
            node->Kind = TExprNode::TKind::Field;
            return node;
        }

        if (isSymbol("(")) {
            static const QHash<QString, TReportAggregateKind> aggregates = {
                {QStringLiteral("SUM"), TReportAggregateKind::Sum},
                {QStringLiteral("AVG"), TReportAggregateKind::Avg},
                {QStringLiteral("MIN"), TReportAggregateKind::Min},
                {QStringLiteral("MAX"), TReportAggregateKind::Max},
                {QStringLiteral("COUNT"), TReportAggregateKind::Count},
                {QStringLiteral("GROUPS"), TReportAggregateKind::Groups}};
            auto args = parseArguments();
            if (aggregates.contains(upper)) {
                const TReportAggregateKind kind = aggregates.value(upper);
                const bool noArgument = kind == TReportAggregateKind::Count;
                if (noArgument ? !args.empty() : args.size() != 1)
                    fail(QStringLiteral("Número de argumentos errado em %1").arg(upper), position);
                QString group;
                if (kind == TReportAggregateKind::Groups) {
                    // The group name is needed while compiling, to register the aggregate, so a
                    // computed name cannot work here.
                    if (args[0]->Kind != TExprNode::TKind::Literal
                        || args[0]->Value.typeId() != QMetaType::QString)
                        fail(QStringLiteral("GROUPS pede o nome do grupo entre aspas"), position);
                    group = args[0]->Value.toString();
                }
                QString error;
                node->Kind = TExprNode::TKind::Aggregate;
                // The scope takes over the argument's tree and returns an id in A. Evaluation only
                // asks the context for that id's value; the argument is never evaluated through
                // this node.
                if (!FScope.AddAggregate(kind, args.empty() ? nullptr : args[0], group, node->A, error))
                    fail(error, position);
                return node;
            }
            if (upper == QLatin1String("IIF")) {
                if (args.size() != 3)
                    fail(QStringLiteral("Número de argumentos errado em IIF"), position);
                node->Kind = TExprNode::TKind::Iif;
                node->Args = std::move(args);
                return node;
            }
            const TReportFunction *function = TReportFunctions::Find(name);
            // Unknown functions and wrong argument counts are refused here, so the built-ins can
            // index their argument list without checking its size.
            if (!function)
                fail(QStringLiteral("Função desconhecida \"%1\"").arg(name), position);
            if (int(args.size()) < function->MinArgs || int(args.size()) > function->MaxArgs)
                fail(QStringLiteral("Número de argumentos errado em %1").arg(name), position);
            node->Kind = TExprNode::TKind::Call;
            node->Function = function;
            node->FunctionName = upper;
            node->Args = std::move(args);
            return node;
        }

        static const QHash<QString, TReportSystemValue> systemValues = {
            {QStringLiteral("PAGE"), TReportSystemValue::Page},
            {QStringLiteral("TOTALPAGES"), TReportSystemValue::TotalPages},
            {QStringLiteral("LINE"), TReportSystemValue::Line},
            {QStringLiteral("PRINTTIME"), TReportSystemValue::PrintTime}};
        if (systemValues.contains(upper)) {
            node->Kind = TExprNode::TKind::System;
            node->A = int(systemValues.value(upper));
            return node;
        }
        if (FScope.ResolveVariable(name, node->A)) {
            node->Kind = TExprNode::TKind::Variable;
            return node;
        }
        fail(QStringLiteral("Nome desconhecido \"%1\"").arg(name), position);
    }

    // A reference, so the text must outlive the parser. TReportExpression::Compile passes the
    // expression's own copy.
    const QString &FText;
    IExprScope &FScope;
    int FPos = 0;
    TToken FToken;
};

// Returns a negative, zero or positive result, choosing the conversion by the stronger side: date,
// then number or Bool, then text. So 10 = '10' holds as numbers, while '10' < '9' holds because
// two texts compare character by character, with case counting. Two nulls are equal, and a single
// null converts like any value: 0 beside a number, empty beside text.
int compareValues(const QVariant &left, const QVariant &right)
{
    const bool leftNull = left.isNull() || !left.isValid();
    const bool rightNull = right.isNull() || !right.isValid();
    if (leftNull && rightNull)
        return 0;
    auto isDate = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
    };
    if (isDate(left) || isDate(right)) {
        const QDateTime a = ReportValueToDateTime(left), b = ReportValueToDateTime(right);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    if (ReportValueIsNumber(left) || ReportValueIsNumber(right) || left.typeId() == QMetaType::Bool
        || right.typeId() == QMetaType::Bool) {
        const double a = ReportValueToNumber(left), b = ReportValueToNumber(right);
        return a < b ? -1 : (b < a ? 1 : 0);
    }
    return ReportValueToText(left).compare(ReportValueToText(right));
}

// Whole results become integers, so 6 / 2 gives 3 and 7 / 2 stays 3.5. The 9e15 limit lies just
// under 2^53, up to which a double holds whole numbers exactly; larger results stay double.
// Infinity and NaN raise here and do not reach the page.
QVariant numberResult(double value)
{
    if (!std::isfinite(value))
        throw EReportRunError(QStringLiteral("Resultado numérico inválido."));
    if (std::fabs(value) < 9e15 && value == std::floor(value))
        return QVariant(qlonglong(value));
    return QVariant(value);
}

// Looks through the whole tree, including IIF branches that may not be taken, so the answer is
// "could use" and does not depend on the data.
bool usesTotalPages(const TExprNode &node)
{
    if (node.Kind == TExprNode::TKind::System && node.A == int(TReportSystemValue::TotalPages))
        return true;
    for (const auto &arg : node.Args)
        if (arg && usesTotalPages(*arg))
            return true;
    return false;
}

// Asks the test about each aggregate id until one is accepted, which lets the caller choose which
// aggregates matter.
bool usesAggregate(const TExprNode &node, const std::function<bool(int)> &test)
{
    if (node.Kind == TExprNode::TKind::Aggregate && test(node.A))
        return true;
    for (const auto &arg : node.Args)
        if (arg && usesAggregate(*arg, test))
            return true;
    return false;
}

} // namespace

bool NodeUsesTotalPages(const TExprNode &node) { return usesTotalPages(node); }

// Depends only on the node and the context, so one compiled tree can be evaluated again for each
// row with a different result.
QVariant EvaluateNode(const TExprNode &node, const IExprContext &context)
{
    using TKind = TExprNode::TKind;
    switch (node.Kind) {
    case TKind::Literal:
        return node.Value;
    case TKind::Field:
        return context.FieldValue(node.A, node.B);
    case TKind::Variable:
        return context.VariableValue(node.A);
    case TKind::System:
        return context.SystemValue(TReportSystemValue(node.A));
    case TKind::Aggregate:
        return context.AggregateValue(node.A);
    case TKind::Iif:
        // Only the chosen branch is evaluated. That is what lets IIF(N.q = 0, 0, N.v / N.q) avoid
        // the division by zero.
        return ReportValueToBool(EvaluateNode(*node.Args[0], context))
                   ? EvaluateNode(*node.Args[1], context)
                   : EvaluateNode(*node.Args[2], context);
    case TKind::Call: {
        QVariantList args;
        for (const auto &arg : node.Args)
            args << EvaluateNode(*arg, context);
        try {
            // Arguments are all evaluated before this, outside the try, so their own errors do not
            // get this function's name. An EReportRunError passes through unchanged; another
            // Exception is turned into one, prefixed with the name.
            return node.Function->Call(args);
        } catch (const EReportRunError &) {
            throw;
        } catch (const Exception &e) {
            throw EReportRunError(QStringLiteral("%1: %2").arg(node.FunctionName, e.Message()));
        }
    }
    case TKind::Unary: {
        const QVariant value = EvaluateNode(*node.Args[0], context);
        if (node.Op == QLatin1String("not"))
            return !ReportValueToBool(value);
        return numberResult(-ReportValueToNumber(value));
    }
    case TKind::Binary:
        break;
    }

    const QString &op = node.Op;
    // The right side is evaluated only when the left has not settled the answer, for both "and"
    // and "or". Both must be handled before the lines below, which evaluate the two sides
    // unconditionally.
    if (op == QLatin1String("and"))
        return ReportValueToBool(EvaluateNode(*node.Args[0], context))
            && ReportValueToBool(EvaluateNode(*node.Args[1], context));
    if (op == QLatin1String("or"))
        return ReportValueToBool(EvaluateNode(*node.Args[0], context))
            || ReportValueToBool(EvaluateNode(*node.Args[1], context));

    const QVariant left = EvaluateNode(*node.Args[0], context);
    const QVariant right = EvaluateNode(*node.Args[1], context);
    if (op == QLatin1String("="))
        return compareValues(left, right) == 0;
    if (op == QLatin1String("<>"))
        return compareValues(left, right) != 0;
    if (op == QLatin1String("<"))
        return compareValues(left, right) < 0;
    if (op == QLatin1String("<="))
        return compareValues(left, right) <= 0;
    if (op == QLatin1String(">"))
        return compareValues(left, right) > 0;
    if (op == QLatin1String(">="))
        return compareValues(left, right) >= 0;

    if (op == QLatin1String("+")) {
        // Text on either side concatenates; a null beside text is the empty text.
        const bool text = left.typeId() == QMetaType::QString || right.typeId() == QMetaType::QString;
        // One text operand is enough: '5' + 3 gives "53", whereas 5 + 3 gives 8. The other
        // operators convert text to a number instead, so '5' * 3 is 15.
        if (text)
            return ReportValueToText(left) + ReportValueToText(right);
        return numberResult(ReportValueToNumber(left) + ReportValueToNumber(right));
    }
    const double a = ReportValueToNumber(left);
    const double b = ReportValueToNumber(right);
    if (op == QLatin1String("-"))
        return numberResult(a - b);
    if (op == QLatin1String("*"))
        return numberResult(a * b);
    // Stands ahead of the division operators. A null or blank divisor has already become 0 by now,
    // so it raises as well.
    if (b == 0)
        throw EReportRunError(QStringLiteral("Divisão por zero."));
    if (op == QLatin1String("/"))
        return numberResult(a / b);
    if (op == QLatin1String("div"))
        return qlonglong(std::trunc(a) / std::trunc(b));
    if (std::trunc(b) == 0)
        throw EReportRunError(QStringLiteral("Divisão por zero."));
    // Works on whole parts and keeps the sign of the dividend: 7.9 mod 3 is 1, and -7 mod 3 is -1.
    return qlonglong(std::fmod(std::trunc(a), std::trunc(b)));
}

// Finds the first field in source order, depth first, and gives its data set index, or -1 when
// there is none. "Notas.a * Itens.b" answers with Notas; fields inside an aggregate are not seen,
// since that node has no Args.
int NodeDataSet(const TExprNode &node)
{
    if (node.Kind == TExprNode::TKind::Field)
        return node.A;
    for (const auto &arg : node.Args)
        if (arg) {
            const int index = NodeDataSet(*arg);
            if (index >= 0)
                return index;
        }
    return -1;
}

TReportExpression TReportExpression::Compile(const QString &text, IExprScope &scope)
{
    TReportExpression expression;
    // Stored before parsing because the parser keeps a reference to it. The finished nodes hold no
    // reference to the parser or the scope.
    expression.FText = text;
    TParser parser(expression.FText, scope);
    expression.FRoot = parser.parseAll();
    return expression;
}

QVariant TReportExpression::Evaluate(const IExprContext &context) const
{
    // A default-constructed expression, as used in literal segments of a TTextTemplate, has no
    // root and evaluates to null.
    if (!FRoot)
        return QVariant();
    return EvaluateNode(*FRoot, context);
}

bool TReportExpression::UsesTotalPages() const { return FRoot && usesTotalPages(*FRoot); }

bool TReportExpression::UsesAggregate(const std::function<bool(int)> &test) const
{
    return FRoot && usesAggregate(*FRoot, test);
}

// ---------------------------------------------------------------------------------------------
// Text with [expressions]

TTextTemplate TTextTemplate::Compile(const QString &text, IExprScope &scope)
{
    // Segments are appended in reading order, each either literal text with an empty expression or
    // an expression with empty text. "Nota [N.num] de [N.data]" gives four: "Nota ", N.num, " de "
    // and N.data. A "]" or a quote outside brackets is ordinary text.
    TTextTemplate result;
    QString literal;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the closing bracket, skipping quoted text and nested brackets.
        int depth = 0;
        int j = i;
        bool quoted = false;
        for (; j < n; ++j) {
            const QChar d = text[j];
            // A doubled quote flips the flag twice and leaves it as it was, so this agrees with
            // how the parser reads quotes. In "['a]b']" the first "]" is inside quotes and does
            // not end the expression.
            if (d == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && d == QLatin1Char('['))
                ++depth;
            else if (!quoted && d == QLatin1Char(']') && --depth == 0)
                break;
        }
        if (j >= n)
            throw EReportTemplateError(
                QStringLiteral("Colchete sem fechamento (posição %1)").arg(i + 1));
        // Flushes the text gathered before the bracket first, or it would end up after the
        // expression. Empty literals are not stored, so adjacent brackets give adjacent expression
        // segments.
        if (!literal.isEmpty()) {
            result.FSegments.push_back({literal, TReportExpression()});
            literal.clear();
        }
        const QString body = text.mid(i + 1, j - i - 1);
        try {
            result.FSegments.push_back({QString(), TReportExpression::Compile(body, scope)});
        } catch (const EReportTemplateError &e) {
            // Positions inside the brackets become positions in the whole text.
            static const QRegularExpression position(QStringLiteral("\\(posição (\\d+)\\)$"));
            QString message = e.Message();
            const auto match = position.match(message);
            if (match.hasMatch())
                message.replace(match.capturedStart(), match.capturedLength(),
                                QStringLiteral("(posição %1)").arg(match.captured(1).toInt() + i + 1));
            throw EReportTemplateError(message);
        }
        i = j + 1;
    }
    if (!literal.isEmpty())
        result.FSegments.push_back({literal, TReportExpression()});
    return result;
}

// True for empty text too, which has no segments. An expression counts as non-constant even if it
// holds only a literal, as in "['abc']".
bool TTextTemplate::IsConstant() const
{
    for (const TSegment &segment : FSegments)
        if (segment.Expression.IsValid())
            return false;
    return true;
}

// Literal segments answer false because their expression has no root, so no separate test for them
// is needed here or in UsesAggregate.
bool TTextTemplate::UsesTotalPages() const
{
    for (const TSegment &segment : FSegments)
        if (segment.Expression.UsesTotalPages())
            return true;
    return false;
}

bool TTextTemplate::UsesAggregate(const std::function<bool(int)> &test) const
{
    for (const TSegment &segment : FSegments)
        if (segment.Expression.UsesAggregate(test))
            return true;
    return false;
}

} // namespace Tarvik
