/*
 * Turns the query options of a request into conditions, orders and page limits on a criteria. A
 * $filter text is first cut whole into tokens; a recursive descent parser then reads them through
 * the levels or, and, not, down to single comparisons, and builds the condition on the way back
 * up. Each comparison finds its column in the entity descriptor before converting its literal,
 * because the column's type decides which literals fit. Input that does not read ends in a 400
 * exception thrown where the trouble is found, so no method returns an error value.
 */
#include "Tarvik.XData.Query.h"

#include "Tarvik.XData.EntityJson.h"

#include <QRegularExpression>

#include <functional>

namespace Tarvik {

namespace {

[[noreturn]] void refuseFilter(const QString &detail)
{
    throw EXDataHttpError(400, QStringLiteral("Filtro $filter inválido: %1.").arg(detail));
}

enum class TTokenKind { Open, Close, Word, Text, Number, Date, DateTime, End };

struct TToken {
    TTokenKind Kind = TTokenKind::End;
    QString Text;
};

std::vector<TToken> tokenize(const QString &filter)
{
    // \G ties a match to the given offset; without it, one further along would be taken for a
    // match here. The lookahead refuses half-read dates: in 2025-01-02T10 the time lacks its
    // minutes, and the T rules out the bare date too.
    static const QRegularExpression moment(QStringLiteral(
        R"(\G\d{4}-\d{2}-\d{2}(T\d{2}:\d{2}(:\d{2}(\.\d{1,9})?)?(Z|[+-]\d{2}:\d{2})?)?(?![\w.:-]))"));
    static const QRegularExpression number(QStringLiteral(R"(\G-?\d+(\.\d+)?([eE][+-]?\d+)?(?![\w.]))"));
    static const QRegularExpression word(QStringLiteral(R"(\G[A-Za-z_][A-Za-z0-9_]*)"));
    std::vector<TToken> tokens;
    qsizetype at = 0;
    while (at < filter.size()) {
        const QChar c = filter.at(at);
        if (c.isSpace()) {
            ++at;
        } else if (c == QLatin1Char('(') || c == QLatin1Char(')')) {
            tokens.push_back({c == QLatin1Char('(') ? TTokenKind::Open : TTokenKind::Close, c});
            ++at;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++at;
            for (;;) {
                if (at >= filter.size())
                    refuseFilter(QStringLiteral("texto sem o apóstrofo final"));
                // A doubled apostrophe adds one to the text and reading goes on; a single one ends
                // it, so 'D''Ajuda' gives D'Ajuda.
                if (filter.at(at) == QLatin1Char('\'')) {
                    if (at + 1 < filter.size() && filter.at(at + 1) == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += filter.at(at++);
            }
            tokens.push_back({TTokenKind::Text, text});
        } else if (const auto m = moment.match(filter, at); m.hasMatch()) {
            // Dates must be tried before numbers, or 2025-01-02 would read as 2025, -01 and -02.
            // Group 1 starts at the T, so a zero length means a date alone.
            tokens.push_back({m.capturedLength(1) ? TTokenKind::DateTime : TTokenKind::Date, m.captured()});
            at += m.capturedLength();
        } else if (const auto n = number.match(filter, at); n.hasMatch()) {
            tokens.push_back({TTokenKind::Number, n.captured()});
            at += n.capturedLength();
        } else if (const auto w = word.match(filter, at); w.hasMatch()) {
            tokens.push_back({TTokenKind::Word, w.captured()});
            at += w.capturedLength();
        } else {
            refuseFilter(QStringLiteral("caractere inesperado '%1'").arg(c));
        }
    }
    // The closing End token gives the parser something to look at even when the filter is empty.
    tokens.push_back({TTokenKind::End, QString()});
    return tokens;
}

bool isWord(const TToken &token, const char *word)
{
    return token.Kind == TTokenKind::Word && token.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A literal as the value of a column; 400 when its kind does not fit the column.
QVariant literalFor(const TColumnInfo &column, const TToken &literal)
{
    const QString &text = literal.Text;
    auto wrongKind = [&]() -> QVariant {
        refuseFilter(QStringLiteral("o valor %1 não serve para %2").arg(text, column.Member));
    };
    switch (column.Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt: {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        // The kind is checked as well as the conversion, because a quoted '5' converts yet is
        // still a text. 1.5 and 1e3 are Number tokens but fail toLongLong.
        if (literal.Kind != TTokenKind::Number || !ok)
            return wrongKind();
        if (column.Type == TFieldType::Integer) {
            // 2147483647 fits an Integer column; 2147483648 is refused here, before the cast to
            // int could change it.
            if (value < INT32_MIN || value > INT32_MAX)
                return wrongKind();
            return QVariant(int(value));
        }
        return QVariant(value);
    }
    case TFieldType::Float:
    case TFieldType::Numeric: {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (literal.Kind != TTokenKind::Number || !ok)
            return wrongKind();
        return value;
    }
    case TFieldType::String:
    case TFieldType::Memo:
        if (literal.Kind != TTokenKind::Text)
            return wrongKind();
        return text;
    case TFieldType::Date:
    case TFieldType::DateTime: {
        if (literal.Kind != TTokenKind::Text && literal.Kind != TTokenKind::Date && literal.Kind != TTokenKind::DateTime)
            return wrongKind();
        const QDateTime value = JsonDateTime(text);
        if (!value.isValid())
            return wrongKind();
        return column.Type == TFieldType::Date ? QVariant(value.date()) : QVariant(value);
    }
    case TFieldType::Time: {
        const QTime value = QTime::fromString(text, Qt::ISODateWithMs);
        // Times must be quoted, since the tokenizer has no token for them: a bare 10:30 gives the
        // number 10 and then fails at the colon.
        if (literal.Kind != TTokenKind::Text || !value.isValid())
            return wrongKind();
        return value;
    }
    case TFieldType::Boolean:
        if (isWord(literal, "true"))
            return true;
        if (isWord(literal, "false"))
            return false;
        return wrongKind();
    case TFieldType::Blob:
        break;
    }
    return wrongKind();
}

// Holds the tokens and one forward position for a single parse. Or, And and Not each call the next
// tighter level, so X or Y and Z groups as X or (Y and Z). The descriptor is held by reference and
// must outlive the parser.
class TFilterParser {
public:
    TFilterParser(const TEntityDescriptor &descriptor, const QString &filter)
        : FDescriptor(descriptor), FTokens(tokenize(filter))
    {
    }

    TCondition Parse()
    {
        if (Peek().Kind == TTokenKind::End)
            refuseFilter(QStringLiteral("filtro vazio"));
        TCondition condition = Or();
        // Or stops at the first token it cannot use, such as the extra parenthesis in Total eq 1),
        // so anything left over is an error.
        if (Peek().Kind != TTokenKind::End)
            refuseFilter(QStringLiteral("'%1' inesperado").arg(Peek().Text));
        return condition;
    }

private:
    const TToken &Peek() const { return FTokens[FAt]; }
    // The position stops at End, so taking past the last token repeats End instead of running off
    // the vector.
    const TToken &Take() { return FTokens[FAt < FTokens.size() - 1 ? FAt++ : FAt]; }

    TCondition Or()
    {
        TCondition condition = And();
        while (isWord(Peek(), "or")) {
            Take();
            condition = TExpression::Or(condition, And());
        }
        return condition;
    }

    TCondition And()
    {
        TCondition condition = Not();
        while (isWord(Peek(), "and")) {
            Take();
            condition = TExpression::And(condition, Not());
        }
        return condition;
    }

    TCondition Not()
    {
        if (isWord(Peek(), "not")) {
            Take();
            // not binds to the next operand only: not Total eq 1 and Ativo eq true negates just
            // the first comparison.
            return TExpression::Not(Not());
        }
        if (Peek().Kind == TTokenKind::Open) {
            Take();
            // A group restarts at the loosest level and holds a whole condition, not a single
            // operand, so (Total) eq 1 is refused.
            TCondition condition = Or();
            if (Take().Kind != TTokenKind::Close)
                refuseFilter(QStringLiteral("falta fechar um parêntese"));
            return condition;
        }
        return Comparison();
    }

    // member op literal, or literal op member.
    TCondition Comparison()
    {
        // Three tokens are taken before any is checked; a short text just yields End, which fails
        // the checks below. The sides are copies because they may be swapped.
        TToken left = Take();
        const TToken op = Take();
        TToken right = Take();
        static const QStringList operators{QStringLiteral("eq"), QStringLiteral("ne"), QStringLiteral("gt"),
                                           QStringLiteral("ge"), QStringLiteral("lt"), QStringLiteral("le")};
        const int index = op.Kind == TTokenKind::Word ? int(operators.indexOf(op.Text.toLower())) : -1;
        if (index < 0)
            refuseFilter(left.Kind == TTokenKind::End ? QStringLiteral("fim inesperado")
                                                      : QStringLiteral("esperado eq, ne, gt, ge, lt ou le após '%1'").arg(left.Text));
        QString operation = operators[index];
        const TColumnInfo *member = Member(left);
        if (!member) {
            member = Member(right);
            if (!member)
                refuseFilter(QStringLiteral("a comparação de '%1' com '%2' não tem uma propriedade").arg(left.Text, right.Text));
            // The literal came first, so the sides change places and the operator turns with them:
            // 10 lt Total becomes Total gt 10. eq and ne are not in the table and stay as they
            // are.
            std::swap(left, right);
            static const QHash<QString, QString> mirrored{{QStringLiteral("gt"), QStringLiteral("lt")},
                                                          {QStringLiteral("lt"), QStringLiteral("gt")},
                                                          {QStringLiteral("ge"), QStringLiteral("le")},
                                                          {QStringLiteral("le"), QStringLiteral("ge")}};
            operation = mirrored.value(operation, operation);
        }
        const QString name = left.Text;
        // Null is settled before literalFor, which has no value for it, and becomes a null test
        // instead of a bound value.
        if (isWord(right, "null")) {
            if (operation == QLatin1String("eq"))
                return TExpression::IsNull(name);
            if (operation == QLatin1String("ne"))
                return TExpression::IsNotNull(name);
            refuseFilter(QStringLiteral("null só se compara com eq ou ne"));
        }
        // Catches a bare word on the right, including a text whose quotes were left out, as in
        // Nome eq Maria.
        if (right.Kind == TTokenKind::Word && !isWord(right, "true") && !isWord(right, "false"))
            refuseFilter(QStringLiteral("a comparação entre duas propriedades não é aceita ('%1')").arg(right.Text));
        const QVariant value = literalFor(*member, right);
        using TBuilder = TCondition (*)(const QString &, const QVariant &);
        static const TBuilder builders[] = {&TExpression::Eq, &TExpression::Ne, &TExpression::Gt,
                                            &TExpression::Ge, &TExpression::Lt, &TExpression::Le};
        // The builders follow the order of operators, so both lists must change together. The
        // index is looked up again because mirroring may have changed the operation.
        return builders[operators.indexOf(operation)](name, value);
    }

    // The column (or the key of the referenced class, for an association) a word names; null
    // when the token is not a word naming a property. Unknown or secret names are refused.
    const TColumnInfo *Member(const TToken &token) const
    {
        if (token.Kind != TTokenKind::Word || isWord(token, "null") || isWord(token, "true") || isWord(token, "false"))
            return nullptr;
        // A secret or Blob column falls through to the same refusal as an unknown name, so the
        // message does not tell which it was.
        if (const TColumnInfo *column = FDescriptor.FindColumn(token.Text); column && !column->Secret &&
                                                                             column->Type != TFieldType::Blob)
            return column;
        if (const TAssociationInfo *association = FDescriptor.FindAssociation(token.Text)) {
            // The literal of an association is checked against the type of the target's key, while
            // the condition keeps the association's own name. A target found neither here nor in
            // the catalog leads to the refusal.
            const TEntityDescriptor *target =
                association->Target ? association->Target : TEntityCatalog::Find(association->TargetType);
            if (target)
                return &target->Key();
        }
        refuseFilter(QStringLiteral("a propriedade %1 não existe em %2 ou não pode ser filtrada").arg(token.Text, FDescriptor.ClassName));
    }

    const TEntityDescriptor &FDescriptor;
    std::vector<TToken> FTokens;
    std::size_t FAt = 0;
};

int pageOption(const THttpRequest &request, const QString &name)
{
    const QString text = request.QueryParam(name);
    // -1 marks an absent parameter; it cannot clash with a given value, since negatives are
    // refused below.
    if (text.isNull())
        return -1;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro %1 deve ser um número inteiro não negativo.").arg(name));
    return value;
}

} // namespace

TCondition ParseFilter(const TEntityDescriptor &descriptor, const QString &filter)
{
    return TFilterParser(descriptor, filter).Parse();
}

// Options are applied as they are read, so a refusal part-way leaves the earlier ones in the
// criteria, which should then be dropped.
void ApplyQueryOptions(TCriteria<> &criteria, const THttpRequest &request)
{
    const TEntityDescriptor &descriptor = criteria.Descriptor();
    const QString filter = request.QueryParam(QStringLiteral("$filter"));
    if (!filter.isNull())
        criteria.Add(ParseFilter(descriptor, filter));
    const QString orderBy = request.QueryParam(QStringLiteral("$orderby"));
    if (!orderBy.isNull()) {
        for (const QString &item : orderBy.split(QLatin1Char(','))) {
            // Runs of spaces collapse to one, so a name and its direction make exactly two words.
            // A missing second word reads as an empty direction, which means ascending.
            const QStringList words = item.simplified().split(QLatin1Char(' '));
            const TColumnInfo *column = descriptor.FindColumn(words.value(0));
            const QString direction = words.value(1).toLower();
            if (!column || column->Secret || column->Type == TFieldType::Blob || words.size() > 2 ||
                (words.size() == 2 && direction != QLatin1String("asc") && direction != QLatin1String("desc")))
                throw EXDataHttpError(400, QStringLiteral("Ordenação $orderby inválida: '%1'.").arg(item.trimmed()));
            criteria.AddOrder(column->Member, direction == QLatin1String("desc") ? TSortOrder::Descending : TSortOrder::Ascending);
        }
    }
    // Pages are stable only in a total order: the key decides last.
    criteria.AddOrder(descriptor.Key().Member);
    const int skip = pageOption(request, QStringLiteral("$skip"));
    // Neither an absent $skip (-1) nor an explicit 0 sets an offset.
    if (skip > 0)
        criteria.Skip(skip);
    const int top = pageOption(request, QStringLiteral("$top"));
    // With MaxPageSize at 1000, no $top gives 1000, 50 gives 50 and 5000 gives 1000.
    criteria.Take(top < 0 ? MaxPageSize : std::min(top, MaxPageSize));
}

} // namespace Tarvik
