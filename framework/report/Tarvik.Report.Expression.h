#pragma once
// Expressions of report templates. A text object holds literal text with expressions between
// square brackets: "Página: [Page] de [TotalPages]", "[Notas.VALOR_TOTAL]".
//
// Syntax (keywords and names case-insensitive):
//   fields      Dataset.FIELD          variables   name
//   system      Page, TotalPages, Line (row number in its data band), PrintTime
//   literals    'text' ('' inside for a quote), 12, 12.5, #2024-01-31#, True, False, Null
//   operators   + (sum or concatenation) - * / div mod = <> < <= > >= and or not, parentheses
//   functions   IIF(c, a, b), COPY(s, pos, len), LENGTH(s), TRIM(s), UPPERCASE(s), LOWERCASE(s),
//               ISNULL(x), EMPTY(x), FORMATFLOAT(pattern, n), FORMATDATETIME(pattern, d),
//               FORMATMASKTEXT(mask, s), and the hooks registered by the application
//   aggregates  SUM(x), AVG(x), MIN(x), MAX(x), COUNT(), GROUPS('group name')
// A null field prints as nothing and counts 0 in arithmetic; division by zero is an error.
// Names are resolved when the template loads, so a wrong name never reaches a print run.

#include "Tarvik.Exceptions.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <vector>

namespace Tarvik {

// A fault of a template, found while loading it.
TARVIK_EXCEPTION(EReportTemplateError, Exception)
// A fault that only the data shows, found while preparing the report.
TARVIK_EXCEPTION(EReportRunError, Exception)

enum class TReportSystemValue { Page, TotalPages, Line, PrintTime };
enum class TReportAggregateKind { Sum, Avg, Min, Max, Count, Groups };

// Functions that expressions may call, by name: the built-ins and the application's hooks.
struct TReportFunction {
    int MinArgs = 0;
    int MaxArgs = 0;
    std::function<QVariant(const QVariantList &)> Call;
};
class TReportFunctions {
public:
    // Registers (or replaces) a function; names are case-insensitive.
    static void Register(const QString &name, int minArgs, int maxArgs,
                         std::function<QVariant(const QVariantList &)> call);
    static const TReportFunction *Find(const QString &name);
};

// Calculated fields: a named hook computes a value from the other fields of each row; a data
// set of a template lists them ("calculated": { "FIELD": "HookName" }).
using TReportRowReader = std::function<QVariant(const QString &field)>;
using TReportFieldHook = std::function<QVariant(const TReportRowReader &row)>;
class TReportCalculatedFields {
public:
    static void Register(const QString &name, TReportFieldHook hook);
    // Empty when no hook has that name.
    static TReportFieldHook Find(const QString &name);
};

struct TExprNode;

// What names mean where an expression is compiled. Each call returns false when the name is
// unknown; `error` then says why.
class IExprScope {
public:
    virtual ~IExprScope() = default;
    virtual bool ResolveField(const QString &dataSet, const QString &field, int &dataSetIndex,
                              int &fieldIndex, QString &error) = 0;
    virtual bool ResolveVariable(const QString &name, int &index) = 0;
    // An aggregate over the rows (or groups) of the band the expression sits in.
    virtual bool AddAggregate(TReportAggregateKind kind, const std::shared_ptr<TExprNode> &argument,
                              const QString &groupName, int &id, QString &error) = 0;
};

// Values while a report is prepared.
class IExprContext {
public:
    virtual ~IExprContext() = default;
    virtual QVariant FieldValue(int dataSetIndex, int fieldIndex) const = 0;
    virtual QVariant VariableValue(int index) const = 0;
    virtual QVariant SystemValue(TReportSystemValue value) const = 0;
    virtual QVariant AggregateValue(int id) const = 0;
};

class TReportExpression {
public:
    TReportExpression() = default;
    // Compiles; raises EReportTemplateError "<fault> (posição n)" on a syntax or name fault.
    static TReportExpression Compile(const QString &text, IExprScope &scope);

    bool IsValid() const { return FRoot != nullptr; }
    const QString &Text() const { return FText; }
    // Raises EReportRunError on a fault of the data (text in arithmetic, division by zero).
    QVariant Evaluate(const IExprContext &context) const;
    bool UsesTotalPages() const;
    // Whether it reads an aggregate for which `test` holds.
    bool UsesAggregate(const std::function<bool(int id)> &test) const;

private:
    QString FText;
    std::shared_ptr<TExprNode> FRoot;
};

// Evaluates a compiled node (for aggregates, whose arguments the engine keeps).
QVariant EvaluateNode(const TExprNode &node, const IExprContext &context);
// The first data set a node reads, or -1.
int NodeDataSet(const TExprNode &node);
bool NodeUsesTotalPages(const TExprNode &node);

// Literal text with [expressions]: "Total: [SUM(Notas.VALOR)]".
class TTextTemplate {
public:
    struct TSegment {
        QString Literal;
        TReportExpression Expression; // valid when the segment is an expression
    };
    // Raises EReportTemplateError with the position inside the text.
    static TTextTemplate Compile(const QString &text, IExprScope &scope);
    const std::vector<TSegment> &Segments() const { return FSegments; }
    bool IsConstant() const;
    bool UsesTotalPages() const;
    bool UsesAggregate(const std::function<bool(int id)> &test) const;

private:
    std::vector<TSegment> FSegments;
};

// Value helpers shared by the engine.
bool ReportValueIsNumber(const QVariant &value);
// Number of a value: null is 0, a text that is no number raises EReportRunError.
double ReportValueToNumber(const QVariant &value);
bool ReportValueToBool(const QVariant &value);
// Plain display of a value: numbers with "," decimals, dates "dd/mm/yyyy", null empty.
QString ReportValueToText(const QVariant &value);
// A date-time from a date, a date-time or a day serial number (days since 30/12/1899).
QDateTime ReportValueToDateTime(const QVariant &value);

} // namespace Tarvik
