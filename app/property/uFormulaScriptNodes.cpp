/*
 * Turns a Pascal-like formula into something that can be run. Factories check operand types and
 * nesting depth while they build a tree of typed nodes, and throw TFormulaSyntaxError with a
 * position when they refuse. FlattenFormula then rewrites the tree as a list of simple operations,
 * leaving as trees the statements that have no flat form. Both forms work on the slots of one
 * TFormulaContext, so flat operations and trees can alternate within a run. The list normally runs
 * unchecked and repeats an assignment with checks when its result is not finite, which gives the
 * failure its message and position. The list points into the tree, so the tree must outlive it.
 */
#include "uFormulaScriptNodes.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// Types, slots, source positions

namespace {

// The empty optional tells a missing key apart from a stored value that equals T's default, and
// one lookup serves both the test and the read.
template <class T>
std::optional<T> Find(const QHash<QString, T> &table, const QString &key)
{
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString FormulaTypeName(TFormulaType type)
{
    // There is no default label, so a compiler can warn when a new type is left out. A value
    // outside the enumeration falls through to the empty string.
    switch (type) {
    case TFormulaType::Integer: return QStringLiteral("Integer");
    case TFormulaType::Real: return QStringLiteral("Real");
    case TFormulaType::Boolean: return QStringLiteral("Boolean");
    case TFormulaType::String: return QStringLiteral("String");
    }
    return QString();
}

// The lookup is case-sensitive, so the caller must pass the name in upper case. Widths are not
// kept: Byte and Int64 both become Integer, and Single and Extended both become Real.
std::optional<TFormulaType> FormulaTypeFromName(const QString &upperName)
{
    static const QHash<QString, TFormulaType> types = {
        {QStringLiteral("REAL"), TFormulaType::Real},         {QStringLiteral("DOUBLE"), TFormulaType::Real},
        {QStringLiteral("EXTENDED"), TFormulaType::Real},     {QStringLiteral("SINGLE"), TFormulaType::Real},
        {QStringLiteral("CURRENCY"), TFormulaType::Real},     {QStringLiteral("INTEGER"), TFormulaType::Integer},
        {QStringLiteral("INT64"), TFormulaType::Integer},     {QStringLiteral("LONGINT"), TFormulaType::Integer},
        {QStringLiteral("CARDINAL"), TFormulaType::Integer},  {QStringLiteral("SMALLINT"), TFormulaType::Integer},
        {QStringLiteral("SHORTINT"), TFormulaType::Integer},  {QStringLiteral("BYTE"), TFormulaType::Integer},
        {QStringLiteral("WORD"), TFormulaType::Integer},      {QStringLiteral("BOOLEAN"), TFormulaType::Boolean},
        {QStringLiteral("STRING"), TFormulaType::String},
    };
    return Find(types, upperName);
}

QVariant TFormulaSlot::Value() const
{
    switch (Type) {
    // Naming qint64 gives the variant Qt's own 64-bit type even on platforms where int64_t is long
    // and qint64 is long long.
    case TFormulaType::Integer: return QVariant::fromValue<qint64>(Int);
    case TFormulaType::Real: return QVariant(Real);
    case TFormulaType::Boolean: return QVariant(Bool);
    case TFormulaType::String: return QVariant(Str);
    }
    return QVariant();
}

// Converts the value to the slot's type, which itself never changes. The member is written before
// the result is known, so after false the slot no longer holds its earlier value: a text such as
// "abc" given to an Integer slot leaves 0 there.
bool TFormulaSlot::Assign(const QVariant &value)
{
    bool ok = true;
    switch (Type) {
    case TFormulaType::Integer: Int = value.toLongLong(&ok); break;
    case TFormulaType::Real: Real = value.toDouble(&ok); break;
    case TFormulaType::Boolean:
        // Numbers may be converted from other types, but Boolean and String ask for the exact
        // type. QVariant would otherwise turn a number into a Boolean, or a number into text,
        // without complaint.
        ok = value.typeId() == QMetaType::Bool;
        Bool = value.toBool();
        break;
    case TFormulaType::String:
        ok = value.typeId() == QMetaType::QString;
        Str = value.toString();
        break;
    }
    return ok && value.isValid();
}

// Wraps a bare formula as a program and remembers how far its text was shifted, so that positions
// can be mapped back. Text that contains "end." in any letter case is taken as a whole program and
// left as it is.
TFormulaSource TFormulaSource::FromFormula(const QString &formula)
{
    static const QString head = QStringLiteral("begin ");
    static const QString tail = QStringLiteral(" end.");
    TFormulaSource source;
    source.Formula = formula;
    if (formula.isEmpty()) {
        source.Program = QStringLiteral("begin end.");
    } else if (formula.contains(QStringLiteral("end."), Qt::CaseInsensitive)) {
        source.Program = formula;
    } else {
        source.Program = head + formula + tail;
        // The length of "begin " is 6, so the character at index 0 of the formula sits at index 6
        // of the program.
        source.Prefix = int(head.size());
    }
    return source;
}

// Tells whether a position lies in the appended tail. For "x := 1" the prefix is 6 and the formula
// has 6 characters, so positions from 12 on are added text. Positions in the added head give
// false, and so does a program that is the formula itself.
bool TFormulaSource::IsAdded(int programPos) const
{
    return Program != Formula && programPos >= Prefix + Formula.size();
}

// Maps a program position to a line and column of the formula, both counted from 1.
std::pair<int, int> TFormulaSource::LineColumn(int programPos) const
{
    // Positions in the added begin/end fall on the formula's first or last character.
    const int pos = std::clamp(programPos - Prefix, 0, int(Formula.size()));
    int line = 1;
    int lineStart = 0;
    for (int i = 0; i < pos; ++i) {
        const QChar c = Formula.at(i);
        if (c == u'\n' || (c == u'\r' && (i + 1 >= Formula.size() || Formula.at(i + 1) != u'\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, pos - lineStart + 1};
}

// Does not return. Callers rely on that: integer division, for instance, goes straight on to
// divide after its zero test. The position is one in the program text, and the message must hold
// no % markers of its own, since the later arg calls would fill them.
void TFormulaContext::Fail(int pos, const QString &message) const
{
    const auto [line, column] = Source->LineColumn(pos);
    throw EFormulaRuntimeError(
        QStringLiteral("%1 (linha %2, coluna %3).").arg(message).arg(line).arg(column));
}

// The parser only asks a node for the getter of its own type.
double TFormulaExpr::Real(TFormulaContext &) const { throw std::logic_error("formula node is not Real"); }
// A logic_error marks a mistake in how the tree was built, unlike the EFormulaRuntimeError of
// Fail, which reports what the formula did with its data.
int64_t TFormulaExpr::Int(TFormulaContext &) const { throw std::logic_error("formula node is not Integer"); }
bool TFormulaExpr::Bool(TFormulaContext &) const { throw std::logic_error("formula node is not Boolean"); }
QString TFormulaExpr::Str(TFormulaContext &) const { throw std::logic_error("formula node is not String"); }

// Used for error messages. Unary and binary signs share a text, so the operator cannot be
// recovered from it.
QString FormulaOpText(TFormulaOp op)
{
    switch (op) {
    case TFormulaOp::Add: case TFormulaOp::Plus: return QStringLiteral("+");
    case TFormulaOp::Sub: case TFormulaOp::Neg: return QStringLiteral("-");
    case TFormulaOp::Mul: return QStringLiteral("*");
    case TFormulaOp::Divide: return QStringLiteral("/");
    case TFormulaOp::IntDiv: return QStringLiteral("div");
    case TFormulaOp::Mod: return QStringLiteral("mod");
    case TFormulaOp::And: return QStringLiteral("and");
    case TFormulaOp::Or: return QStringLiteral("or");
    case TFormulaOp::Xor: return QStringLiteral("xor");
    case TFormulaOp::Not: return QStringLiteral("not");
    case TFormulaOp::Eq: return QStringLiteral("=");
    case TFormulaOp::Ne: return QStringLiteral("<>");
    case TFormulaOp::Lt: return QStringLiteral("<");
    case TFormulaOp::Le: return QStringLiteral("<=");
    case TFormulaOp::Gt: return QStringLiteral(">");
    case TFormulaOp::Ge: return QStringLiteral(">=");
    }
    return QString();
}

// Expects the name in upper case. Finding a name says nothing about its parameters;
// MakeBuiltinCall checks their number and types.
std::optional<TFormulaBuiltin> FormulaBuiltinFromName(const QString &upperName)
{
    static const QHash<QString, TFormulaBuiltin> builtins = {
        {QStringLiteral("ABS"), TFormulaBuiltin::Abs},     {QStringLiteral("SQR"), TFormulaBuiltin::Sqr},
        {QStringLiteral("SQRT"), TFormulaBuiltin::Sqrt},   {QStringLiteral("ROUND"), TFormulaBuiltin::Round},
        {QStringLiteral("TRUNC"), TFormulaBuiltin::Trunc}, {QStringLiteral("INT"), TFormulaBuiltin::Int},
        {QStringLiteral("FRAC"), TFormulaBuiltin::Frac},   {QStringLiteral("POWER"), TFormulaBuiltin::Power},
        {QStringLiteral("MIN"), TFormulaBuiltin::Min},     {QStringLiteral("MAX"), TFormulaBuiltin::Max},
        {QStringLiteral("EXP"), TFormulaBuiltin::Exp},     {QStringLiteral("LN"), TFormulaBuiltin::Ln},
    };
    return Find(builtins, upperName);
}

namespace {

// ---------------------------------------------------------------------------------------------
// Run-time checks

const QString DivisionByZero = QStringLiteral("Divisão por zero");
const QString IntegerOverflow = QStringLiteral("Estouro de inteiro");

// Sorts a non-finite result by kind. Sqrt(-1) gives NaN and is reported as an invalid operation,
// while Ln(0) gives minus infinity and comes out as an overflow.
[[noreturn]] void FailReal(TFormulaContext &ctx, int pos, double value)
{
    ctx.Fail(pos, std::isnan(value) ? QStringLiteral("Operação de ponto flutuante inválida")
                                    : QStringLiteral("Estouro de ponto flutuante"));
}

// Applied where a result arises, so that the error names that operator: 1e308 * 10 - 1 fails at
// the '*' and not at the '-'.
inline double Checked(TFormulaContext &ctx, int pos, double value)
{
    if (!std::isfinite(value)) [[unlikely]]
        FailReal(ctx, pos, value);
    return value;
}

// The cast drops any fraction, so a caller that wants rounding must round first.
int64_t ToInteger(TFormulaContext &ctx, int pos, double value)
{
    // Converting a double outside the Int64 range is undefined in C++. The upper bound is
    // exclusive because 2^63 is one more than the largest Int64, while -2^63 is itself a valid
    // value. The test is written as a negation so that NaN, for which both comparisons are false,
    // is refused too.
    if (!(value >= -0x1p63 && value < 0x1p63))
        ctx.Fail(pos, QStringLiteral("Valor fora da faixa dos inteiros"));
    return int64_t(value);
}

// Pascal's Round: to the nearest integer, halves to the even one.
double RoundHalfEven(double value)
{
    // Floor leaves a rest from 0 up to 1 for negative values as well, so one rule covers both
    // signs. 2.5 gives 2 with rest 0.5, and as 2 is even it stays 2; 3.5 gives 3 and moves up to
    // 4; -2.5 gives -3 and moves up to -2.
    double whole = std::floor(value);
    const double rest = value - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    return whole;
}

// A node is one level higher than its highest child. Evaluation recurses through the children, so
// the limit also bounds the use of the stack. The list must not be empty, since std::max has no
// result for an empty one.
int HeightOf(int pos, std::initializer_list<int> children)
{
    const int height = 1 + std::max(children);
    if (height > TFormulaScript::MaxNesting)
        throw TFormulaSyntaxError{pos, QStringLiteral("fórmula complexa demais (mais de %1 níveis de aninhamento)")
                                           .arg(TFormulaScript::MaxNesting)};
    return height;
}

// An empty vector gives height 1, the same as a leaf.
int HeightOf(int pos, const std::vector<TFormulaExprPtr> &children)
{
    int height = 0;
    for (const auto &child : children)
        height = std::max(height, child->Depth);
    return HeightOf(pos, {height});
}

bool IsNumeric(TFormulaType type) { return type == TFormulaType::Integer || type == TFormulaType::Real; }

// ---------------------------------------------------------------------------------------------
// Leaves

class TIntegerLiteral final : public TFormulaExpr {
public:
    // A leaf has height 1, the base from which HeightOf counts upwards.
    TIntegerLiteral(int64_t value, int pos) : TFormulaExpr(TFormulaType::Integer, pos, 1), FValue(value) {}
    int64_t Int(TFormulaContext &) const override { return FValue; }
    // Readable without a context, which lets AsReal convert the literal while the tree is being
    // built.
    int64_t Value() const { return FValue; }
private:
    int64_t FValue;
};

class TRealLiteral final : public TFormulaExpr {
public:
    TRealLiteral(double value, int pos) : TFormulaExpr(TFormulaType::Real, pos, 1), FValue(value) {}
    double Real(TFormulaContext &) const override { return FValue; }
    // Lets TOperand and FlatLeaf take the constant out of its node before any run.
    double Value() const { return FValue; }
private:
    double FValue;
};

class TBooleanLiteral final : public TFormulaExpr {
public:
    TBooleanLiteral(bool value, int pos) : TFormulaExpr(TFormulaType::Boolean, pos, 1), FValue(value) {}
    bool Bool(TFormulaContext &) const override { return FValue; }
private:
    bool FValue;
};

class TStringLiteral final : public TFormulaExpr {
public:
    TStringLiteral(const QString &value, int pos) : TFormulaExpr(TFormulaType::String, pos, 1), FValue(value) {}
    QString Str(TFormulaContext &) const override { return FValue; }
private:
    QString FValue;
};

// Reads its slot afresh at each evaluation. The getters do not look at the type, so calling one
// other than that of the node's own type would read a different member of the slot. The index is
// not range-checked here.
class TVariable final : public TFormulaExpr {
public:
    TVariable(int slot, TFormulaType type, int pos) : TFormulaExpr(type, pos, 1), FSlot(slot) {}
    double Real(TFormulaContext &ctx) const override { return ctx.Slots[FSlot].Real; }
    int64_t Int(TFormulaContext &ctx) const override { return ctx.Slots[FSlot].Int; }
    bool Bool(TFormulaContext &ctx) const override { return ctx.Slots[FSlot].Bool; }
    QString Str(TFormulaContext &ctx) const override { return ctx.Slots[FSlot].Str; }
    int Slot() const { return FSlot; }
private:
    int FSlot;
};

// The result is Real whatever the input stands for, so MakeAssignment refuses to store it in an
// Integer variable unless the formula applies Round or Trunc.
class TInputCall final : public TFormulaExpr {
public:
    TInputCall(int function, const QString &upperName, int pos)
        : TFormulaExpr(TFormulaType::Real, pos, 1), FFunction(function), FUpperName(upperName) {}
    double Real(TFormulaContext &ctx) const override { return ctx.Input(FFunction, FUpperName); }
    int Function() const { return FFunction; }
    // Returned by reference because TOperand keeps a pointer to this string; the name must not
    // change while the node lives.
    const QString &UpperName() const { return FUpperName; }
private:
    int FFunction;
    QString FUpperName;
};

// ---------------------------------------------------------------------------------------------
// Operators

class TToReal final : public TFormulaExpr {
public:
    // The base class is initialised before FOperand, so the position and depth are read before the
    // operand is moved away. The conversion adds no level of its own to the depth.
    explicit TToReal(TFormulaExprPtr operand)
        : TFormulaExpr(TFormulaType::Real, operand->Pos, operand->Depth), FOperand(std::move(operand)) {}
    double Real(TFormulaContext &ctx) const override { return double(FOperand->Int(ctx)); }
private:
    TFormulaExprPtr FOperand;
};

// Gives a numeric expression the Real getter that its user will call. Other types pass through
// unchanged, so the caller must have checked for numbers first.
TFormulaExprPtr AsReal(TFormulaExprPtr e)
{
    // Converting the literal now keeps it a constant: the 2 in x * 2 becomes 2.0 and can be a leaf
    // of the flat list. An Integer variable needs a TToReal node instead, and a run that contains
    // one stays a tree.
    if (const auto *literal = dynamic_cast<const TIntegerLiteral *>(e.get()))
        return std::make_unique<TRealLiteral>(double(literal->Value()), literal->Pos);
    if (e->Type == TFormulaType::Integer)
        return std::make_unique<TToReal>(std::move(e));
    return e;
}

// The depths are read while the base is being initialised, before L and R take the operands over.
// HeightOf may throw here, so a node that is too deep is never completed.
class TBinaryBase : public TFormulaExpr {
public:
    TBinaryBase(TFormulaType type, TFormulaExprPtr left, TFormulaExprPtr right, int pos)
        : TFormulaExpr(type, pos, HeightOf(pos, {left->Depth, right->Depth})),
          L(std::move(left)), R(std::move(right)) {}
protected:
    TFormulaExprPtr L, R;
};

// Real + - * / of a left-to-right run of operands ("a * b * c * d"), computed in a loop: the
// usual shape of a formula costs one node instead of one per operator.
class TRealArithmetic final : public TFormulaExpr {
public:
    // Holds just the first operand; the depth limit is not tested until Append is called.
    TRealArithmetic(TFormulaExprPtr first, int pos)
        : TFormulaExpr(TFormulaType::Real, pos, first->Depth + 1), FFirst(std::move(first)) {}

    // An operand: constants, variables and inputs are read in place, other nodes are asked.
    class TOperand {
    public:
        explicit TOperand(TFormulaExprPtr node) : FNode(std::move(node))
        {
            // Finds out once, at build time, what the operand is, so that evaluation need not make
            // a virtual call for the three simple kinds.
            if (const auto *literal = dynamic_cast<const TRealLiteral *>(FNode.get())) {
                FKind = Constant;
                FConstant = literal->Value();
            } else if (const auto *variable = dynamic_cast<const TVariable *>(FNode.get());
                       variable && variable->Type == TFormulaType::Real) {
                // An Integer variable arrives wrapped in a TToReal and so remains a plain node.
                FKind = Variable;
                FIndex = variable->Slot();
            } else if (const auto *input = dynamic_cast<const TInputCall *>(FNode.get())) {
                FKind = Input;
                FIndex = input->Function();
                // The name lives in the node and not in the operand, so this pointer stays valid
                // when the vector of steps grows and moves its operands.
                FName = &input->UpperName();
            }
        }
        double Value(TFormulaContext &ctx) const
        {
            switch (FKind) {
            case Constant: return FConstant;
            case Variable: return ctx.Slots[FIndex].Real;
            case Input: return ctx.Input(FIndex, *FName);
            default: return FNode->Real(ctx);
            }
        }
        bool IsLeaf() const { return FKind != Node; }
        // Must be called only when IsLeaf is true, because a plain node would come out as input 0.
        // For a constant, each call adds an entry to the program's table.
        TFormulaFlatProgram::TLeaf Leaf(TFormulaFlatProgram &program) const
        {
            return FKind == Constant   ? program.Constant(FConstant)
                   : FKind == Variable ? TFormulaFlatProgram::Variable(FIndex)
                                       : TFormulaFlatProgram::Input(FIndex);
        }
    private:
        enum { Node, Constant, Variable, Input } FKind = Node;
        double FConstant = 0.0;
        int FIndex = 0;                  // slot of a variable, index of an input function
        const QString *FName = nullptr;  // upper-case name of an input function, owned by FNode
        TFormulaExprPtr FNode;
    };

    // Adds one operator to the run. With leaves a, b and c the depth starts at 2, becomes 3 with b
    // and 4 with c. A run that grows too deep throws before the step is stored.
    void Append(TFormulaOp op, TFormulaExprPtr operand, int pos)
    {
        // A run counts as deep as the tree of single operators it stands for.
        Depth = HeightOf(pos, {Depth, operand->Depth});
        FSteps.push_back({op, pos, TOperand(std::move(operand))});
        // One operand that is no leaf makes this false for good, whatever is appended later.
        FLeaves = FLeaves && FSteps.back().Operand.IsLeaf();
    }

    // Works strictly from left to right: in a / b * c the division comes first and its result is
    // multiplied. Precedence is already settled, because a part that binds tighter arrives as an
    // operand of its own.
    double Real(TFormulaContext &ctx) const override
    {
        double result = FFirst.Value(ctx);
        for (const TStep &step : FSteps) {
            const double operand = step.Operand.Value(ctx);
            switch (step.Op) {
            case TFormulaOp::Add: result += operand; break;
            case TFormulaOp::Sub: result -= operand; break;
            case TFormulaOp::Mul: result *= operand; break;
            default:
                // Tested before dividing, since the infinity from a division by zero would
                // otherwise be reported as an overflow. Negative zero compares equal to 0.0 and is
                // caught as well.
                if (operand == 0.0)
                    ctx.Fail(step.Pos, DivisionByZero);
                result /= operand;
                break;
            }
            result = Checked(ctx, step.Pos, result);
        }
        return result;
    }

private:
    struct TStep {
        TFormulaOp Op;
        int Pos;
        TOperand Operand;
    };
public:
    // The run as flat steps when every operand is a constant, variable or input.
    bool FlatSteps(TFormulaFlatProgram &program, TFormulaFlatProgram::TLeaf &first,
                   std::vector<TFormulaFlatProgram::TStep> &steps) const
    {
        // Leaving before anything is touched matters: TAssignment goes on to add the statement as
        // a tree, and no constants of a half-converted run should be left in the program.
        if (!FLeaves)
            return false;
        first = FFirst.Leaf(program);
        for (const TStep &step : FSteps)
            steps.push_back({step.Op, step.Operand.Leaf(program), step.Pos});
        return true;
    }

private:
    TOperand FFirst;
    std::vector<TStep> FSteps;
    // The initialiser reads FFirst, so this member must stay declared after it.
    bool FLeaves = FFirst.IsLeaf(); // every operand a constant, variable or input
};

// A constant, real variable or input as a leaf of the list of operations.
std::optional<TFormulaFlatProgram::TLeaf> FlatLeaf(const TFormulaExpr &e, TFormulaFlatProgram &program)
{
    // Recognises the same three kinds as TOperand. An Integer variable is refused because a flat
    // operation reads the Real member of the slot.
    if (const auto *literal = dynamic_cast<const TRealLiteral *>(&e))
        return program.Constant(literal->Value());
    if (const auto *variable = dynamic_cast<const TVariable *>(&e); variable && variable->Type == TFormulaType::Real)
        return TFormulaFlatProgram::Variable(variable->Slot());
    if (const auto *input = dynamic_cast<const TInputCall *>(&e))
        return TFormulaFlatProgram::Input(input->Function());
    return std::nullopt;
}

TFormulaExprPtr MakeRealArithmetic(TFormulaOp op, TFormulaExprPtr left, TFormulaExprPtr right, int pos)
{
    // (a * b) * c runs in the same order as a * b * c, so a run on the left is extended.
    if (auto *run = dynamic_cast<TRealArithmetic *>(left.get())) {
        // (a + b) * c is also extended, into the steps + b and * c, because the loop finishes the
        // sum before it multiplies.
        run->Append(op, AsReal(std::move(right)), pos);
        return left;
    }
    // A run on the right stays a single operand. Merging a - (b - c) into a - b - c would change
    // the result: with 5, 3 and 1 the first gives 3 and the second gives 1.
    auto run = std::make_unique<TRealArithmetic>(AsReal(std::move(left)), pos);
    run->Append(op, AsReal(std::move(right)), pos);
    return run;
}

// The operator is a template argument, so each instance holds the code of one operator and makes
// no choice at run time. And, or and xor work bit by bit here: 6 and 3 is 2.
template <TFormulaOp Op>
class TIntegerBinary final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    int64_t Int(TFormulaContext &ctx) const override
    {
        // Separate statements fix the order, left before right, so if both sides would fail it is
        // the left failure that is reported.
        const int64_t a = L->Int(ctx);
        const int64_t b = R->Int(ctx);
        int64_t result = 0;
        if constexpr (Op == TFormulaOp::Add) {
            // The builtin returns true when the exact sum does not fit in result. A plain signed
            // addition that overflowed would be undefined and could not be tested afterwards.
            if (__builtin_add_overflow(a, b, &result))
                ctx.Fail(Pos, IntegerOverflow);
        } else if constexpr (Op == TFormulaOp::Sub) {
            if (__builtin_sub_overflow(a, b, &result))
                ctx.Fail(Pos, IntegerOverflow);
        } else if constexpr (Op == TFormulaOp::Mul) {
            if (__builtin_mul_overflow(a, b, &result))
                ctx.Fail(Pos, IntegerOverflow);
        } else if constexpr (Op == TFormulaOp::IntDiv || Op == TFormulaOp::Mod) {
            if (b == 0)
                ctx.Fail(Pos, DivisionByZero);
            if (b == -1) { // C++ leaves the lowest Int64 div (and mod) -1 undefined
                if (Op == TFormulaOp::Mod)
                    return 0;
                if (a == INT64_MIN)
                    ctx.Fail(Pos, IntegerOverflow);
                return -a;
            }
            // Both round towards zero, as Pascal does: -7 div 2 is -3 and -7 mod 2 is -1.
            result = Op == TFormulaOp::IntDiv ? a / b : a % b;
        } else if constexpr (Op == TFormulaOp::And) {
            result = a & b;
        } else if constexpr (Op == TFormulaOp::Or) {
            result = a | b;
        } else {
            static_assert(Op == TFormulaOp::Xor);
            result = a ^ b;
        }
        return result;
    }
};

class TConcat final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    QString Str(TFormulaContext &ctx) const override { return L->Str(ctx) + R->Str(ctx); }
};

// and/or stop at the first operand that decides the result.
template <TFormulaOp Op>
class TBooleanBinary final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    // This lets a left operand guard the right one: in (b <> 0) and (a / b > 1) the division does
    // not run when b is 0. Xor needs both sides, and for Booleans it is the same as "not equal".
    bool Bool(TFormulaContext &ctx) const override
    {
        if constexpr (Op == TFormulaOp::And)
            return L->Bool(ctx) && R->Bool(ctx);
        else if constexpr (Op == TFormulaOp::Or)
            return L->Bool(ctx) || R->Bool(ctx);
        else
            return L->Bool(ctx) != R->Bool(ctx);
    }
};

// Turns a type known at compile time into the matching getter; auto gives each instance the return
// type of that getter.
template <TFormulaType T>
auto Get(const TFormulaExpr &e, TFormulaContext &ctx)
{
    if constexpr (T == TFormulaType::Real)
        return e.Real(ctx);
    else if constexpr (T == TFormulaType::Integer)
        return e.Int(ctx);
    else if constexpr (T == TFormulaType::Boolean)
        return e.Bool(ctx);
    else
        return e.Str(ctx);
}

// T is the type of both operands, while the node itself is Boolean.
template <TFormulaType T, TFormulaOp Op>
class TComparison final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    // Returns the index of the comparison operation, whose jump target the caller must still set,
    // or -1 when the condition has no flat form. Only Real comparisons between two leaves have
    // one.
    int FlattenCondition(TFormulaFlatProgram &program) const override
    {
        if constexpr (T == TFormulaType::Real) {
            const auto left = FlatLeaf(*L, program);
            const auto right = FlatLeaf(*R, program);
            // If just one side is a leaf and that leaf is a constant, its entry stays in the
            // program's table, where no operation refers to it.
            if (left && right)
                return program.AddJumpUnless(Op, *left, *right);
        }
        return -1;
    }
    // Real values are compared exactly, without tolerance, so 0.1 + 0.2 = 0.3 is false. Strings
    // are compared case-sensitively by character code, and False sorts before True.
    bool Bool(TFormulaContext &ctx) const override
    {
        const auto a = Get<T>(*L, ctx);
        const auto b = Get<T>(*R, ctx);
        if constexpr (Op == TFormulaOp::Eq) return a == b;
        else if constexpr (Op == TFormulaOp::Ne) return a != b;
        else if constexpr (Op == TFormulaOp::Lt) return a < b;
        else if constexpr (Op == TFormulaOp::Le) return a <= b;
        else if constexpr (Op == TFormulaOp::Gt) return a > b;
        else return a >= b;
    }
};

// The node of the one operator among Ops that op is.
template <template <TFormulaOp> class TNode, TFormulaOp... Ops>
TFormulaExprPtr MakeNodeFor(TFormulaOp op, TFormulaType type, TFormulaExprPtr l, TFormulaExprPtr r, int pos)
{
    // The fold below compares op with each of Ops in turn. The operators in a list must differ,
    // because a second match would use l and r after they were moved away.
    TFormulaExprPtr node;
    ((op == Ops ? void(node = std::make_unique<TNode<Ops>>(type, std::move(l), std::move(r), pos)) : void()), ...);
    if (!node)
        throw std::logic_error("formula operator without node");
    return node;
}

// MakeNodeFor takes templates with an operator as their one parameter, so this fixes the type of
// TComparison and leaves the operator open.
template <TFormulaType T>
struct TComparisonOf {
    template <TFormulaOp Op>
    using Node = TComparison<T, Op>;
};

// Both operands must already have type T: the comparison calls T's getter on each, and a node of
// another type would throw logic_error.
template <TFormulaType T>
TFormulaExprPtr MakeComparison(TFormulaOp op, TFormulaExprPtr l, TFormulaExprPtr r, int pos)
{
    using O = TFormulaOp;
    return MakeNodeFor<TComparisonOf<T>::template Node, O::Eq, O::Ne, O::Lt, O::Le, O::Gt, O::Ge>(
        op, TFormulaType::Boolean, std::move(l), std::move(r), pos);
}

// As in TBinaryBase, the depth is read and checked before the operand is moved into E.
class TUnaryBase : public TFormulaExpr {
public:
    TUnaryBase(TFormulaType type, TFormulaExprPtr operand, int pos)
        : TFormulaExpr(type, pos, HeightOf(pos, {operand->Depth})), E(std::move(operand)) {}
protected:
    TFormulaExprPtr E;
};

// Needs no check, since negating a finite value gives a finite value. A negated operand is no
// leaf, so an assignment such as y := -x runs as a tree.
class TRealNegate final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    double Real(TFormulaContext &ctx) const override { return -E->Real(ctx); }
};

class TIntegerNegate final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    int64_t Int(TFormulaContext &ctx) const override
    {
        const int64_t a = E->Int(ctx);
        // The lowest Int64 is -2^63 and the highest 2^63 - 1, so this one value has no negative
        // counterpart that fits.
        if (a == INT64_MIN)
            ctx.Fail(Pos, IntegerOverflow);
        return -a;
    }
};

class TBooleanNot final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    bool Bool(TFormulaContext &ctx) const override { return !E->Bool(ctx); }
};

// Flips all the bits, so not 5 is -6.
class TIntegerNot final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    int64_t Int(TFormulaContext &ctx) const override { return ~E->Int(ctx); }
};

// ---------------------------------------------------------------------------------------------
// Built-in functions

class TRealFunction final : public TUnaryBase {
public:
    // The argument must already be Real. The functions report nothing themselves: a value outside
    // their domain shows up as NaN or infinity, which Checked turns into an error at the call's
    // position.
    TRealFunction(double (*function)(double), TFormulaExprPtr arg, int pos)
        : TUnaryBase(TFormulaType::Real, std::move(arg), pos), FFunction(function) {}
    double Real(TFormulaContext &ctx) const override { return Checked(ctx, Pos, FFunction(E->Real(ctx))); }
private:
    double (*FFunction)(double);
};

class TRealToInteger final : public TUnaryBase {
public:
    TRealToInteger(bool round, TFormulaExprPtr arg, int pos)
        : TUnaryBase(TFormulaType::Integer, std::move(arg), pos), FRound(round) {}
    int64_t Int(TFormulaContext &ctx) const override
    {
        const double value = E->Real(ctx);
        // Both branches hand over a whole number, so ToInteger tests the rounded value: Round(2.5)
        // is 2, and Trunc(-2.7) is -2.
        return ToInteger(ctx, Pos, FRound ? RoundHalfEven(value) : std::trunc(value));
    }
private:
    bool FRound;
};

class TIntegerAbs final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    int64_t Int(TFormulaContext &ctx) const override
    {
        const int64_t a = E->Int(ctx);
        // Without this test, the negation below would overflow for the lowest value.
        if (a == INT64_MIN)
            ctx.Fail(Pos, IntegerOverflow);
        return a < 0 ? -a : a;
    }
};

class TIntegerSqr final : public TUnaryBase {
public:
    using TUnaryBase::TUnaryBase;
    int64_t Int(TFormulaContext &ctx) const override
    {
        const int64_t a = E->Int(ctx);
        int64_t result = 0;
        // The largest operand that fits is 3037000499; the square of 3037000500 already exceeds
        // 2^63 - 1.
        if (__builtin_mul_overflow(a, a, &result))
            ctx.Fail(Pos, IntegerOverflow);
        return result;
    }
};

class TRealPower final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    double Real(TFormulaContext &ctx) const override
    {
        const double base = L->Real(ctx);
        const double exponent = R->Real(ctx);
        // std::pow would return infinity here, and the user would read of an overflow instead of a
        // division by zero. A negative base with a fractional exponent gives NaN and is left to
        // Checked.
        if (base == 0.0 && exponent < 0.0)
            ctx.Fail(Pos, DivisionByZero);
        return Checked(ctx, Pos, std::pow(base, exponent));
    }
};

template <bool IsMax>
class TRealMinMax final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    double Real(TFormulaContext &ctx) const override
    {
        const double a = L->Real(ctx);
        const double b = R->Real(ctx);
        // The result is one of the two operands and not a new value, so it needs no check of its
        // own.
        return IsMax ? (a > b ? a : b) : (a < b ? a : b);
    }
};

template <bool IsMax>
class TIntegerMinMax final : public TBinaryBase {
public:
    using TBinaryBase::TBinaryBase;
    int64_t Int(TFormulaContext &ctx) const override
    {
        const int64_t a = L->Int(ctx);
        const int64_t b = R->Int(ctx);
        // Stays in Int64, so large values keep digits that a detour through double would lose.
        return IsMax ? std::max(a, b) : std::min(a, b);
    }
};

// The std functions are overloaded; these wrappers give each one a plain double(double) address to
// pass to TRealFunction.
double PascalInt(double x) { return std::trunc(x); }
// The fraction keeps the sign of the argument: Frac(-2.75) is -0.75.
double PascalFrac(double x) { return x - std::trunc(x); }
double PascalSqr(double x) { return x * x; }
double PascalAbs(double x) { return std::fabs(x); }
double PascalSqrt(double x) { return std::sqrt(x); }
double PascalExp(double x) { return std::exp(x); }
double PascalLn(double x) { return std::log(x); }

// Marked noreturn so that MakeBinary can end with this call instead of a return. The texts go in
// through a single arg call, which does not search inserted text for further markers.
[[noreturn]] void IncompatibleTypes(TFormulaOp op, TFormulaType a, TFormulaType b, int pos)
{
    throw TFormulaSyntaxError{pos, QStringLiteral("tipos incompatíveis no operador '%1': %2 e %3")
                                       .arg(FormulaOpText(op), FormulaTypeName(a), FormulaTypeName(b))};
}

// ---------------------------------------------------------------------------------------------
// Statements

template <TFormulaType T>
class TAssignment final : public TFormulaStmt {
public:
    // The depth is not tested against the limit here; MakeAssignment does that before it creates
    // the node.
    TAssignment(int slot, TFormulaExprPtr value)
        : TFormulaStmt(value->Depth + 1), FSlot(slot), FValue(std::move(value)) {}
    void Exec(TFormulaContext &ctx) const override
    {
        // The slot is written after the expression has been evaluated, so a failure leaves the
        // variable with its previous value, and x := x + 1 reads the old x.
        TFormulaSlot &slot = ctx.Slots[FSlot];
        if constexpr (T == TFormulaType::Real)
            slot.Real = FValue->Real(ctx);
        else if constexpr (T == TFormulaType::Integer)
            slot.Int = FValue->Int(ctx);
        else if constexpr (T == TFormulaType::Boolean)
            slot.Bool = FValue->Bool(ctx);
        else
            slot.Str = FValue->Str(ctx);
    }
    // Real assignments become flat when the value is a single leaf or a run of leaves: y := a * 2
    // + b qualifies, while y := a + b * c does not, because b * c is a run nested inside another.
    void Flatten(TFormulaFlatProgram &program) const override
    {
        if constexpr (T == TFormulaType::Real) {
            TFormulaFlatProgram::TLeaf first{};
            std::vector<TFormulaFlatProgram::TStep> steps;
            const auto *run = dynamic_cast<const TRealArithmetic *>(FValue.get());
            if (run && run->FlatSteps(program, first, steps)) {
                program.AddAssignment(FSlot, first, steps);
                return;
            }
            // A run that was refused above cannot be a leaf either, so the second attempt is for
            // values that are no run. The steps are still empty here, which yields just a load and
            // a store.
            if (!run) {
                if (const auto leaf = FlatLeaf(*FValue, program)) {
                    program.AddAssignment(FSlot, *leaf, steps);
                    return;
                }
            }
        }
        // Adds the address of this node, so the tree must not be destroyed or moved while the
        // program is in use.
        program.AddTree(*this);
    }
private:
    int FSlot;
    TFormulaExprPtr FValue;
};

class TIf final : public TFormulaStmt {
public:
    TIf(TFormulaExprPtr condition, TFormulaStmtPtr thenPart, TFormulaStmtPtr elsePart, int depth)
        : TFormulaStmt(depth), FCondition(std::move(condition)), FThen(std::move(thenPart)),
          FElse(std::move(elsePart)) {}
    void Exec(TFormulaContext &ctx) const override
    {
        // Either part may be null, which stands for an empty statement.
        if (FCondition->Bool(ctx)) {
            if (FThen)
                FThen->Exec(ctx);
        } else if (FElse) {
            FElse->Exec(ctx);
        }
    }
    // "if x > 0 then y := 1 else y := 2" becomes 0 LoadLeft x, 1 Gt 0, 2 Load 1, 3 Store y, 4
    // Jump, 5 Load 2, 6 Store y. A false comparison goes from 1 to 5, and the jump at 4 goes to 7,
    // past the else part.
    void Flatten(TFormulaFlatProgram &program) const override
    {
        const int unless = FCondition->FlattenCondition(program);
        // Without a flat condition the whole statement runs as a tree, including branches that
        // could have been flattened.
        if (unless < 0) {
            program.AddTree(*this);
            return;
        }
        if (FThen)
            FThen->Flatten(program);
        if (FElse) {
            // The jump must be added before the target of the condition is set. Otherwise a false
            // condition would land on the jump and skip the else part.
            const int overElse = program.AddJump();
            program.SetTarget(unless);
            FElse->Flatten(program);
            program.SetTarget(overElse);
        } else {
            program.SetTarget(unless);
        }
    }
private:
    TFormulaExprPtr FCondition;
    TFormulaStmtPtr FThen, FElse;
};

// The vector may be empty, and then nothing runs and nothing is added to the list. Its elements
// must not be null, since they are used without a test.
class TBlock final : public TFormulaStmt {
public:
    TBlock(std::vector<TFormulaStmtPtr> statements, int depth)
        : TFormulaStmt(depth), FStatements(std::move(statements)) {}
    void Exec(TFormulaContext &ctx) const override
    {
        for (const auto &statement : FStatements)
            statement->Exec(ctx);
    }
    void Flatten(TFormulaFlatProgram &program) const override
    {
        for (const auto &statement : FStatements)
            statement->Flatten(program);
    }
private:
    std::vector<TFormulaStmtPtr> FStatements;
};

// Evaluates the call through the getter of its own type and drops the value. The evaluation still
// matters, because it can fail like any other.
class TCallStatement final : public TFormulaStmt {
public:
    explicit TCallStatement(TFormulaExprPtr call) : TFormulaStmt(call->Depth + 1), FCall(std::move(call)) {}
    void Exec(TFormulaContext &ctx) const override
    {
        switch (FCall->Type) {
        case TFormulaType::Real: FCall->Real(ctx); break;
        case TFormulaType::Integer: FCall->Int(ctx); break;
        case TFormulaType::Boolean: FCall->Bool(ctx); break;
        case TFormulaType::String: FCall->Str(ctx); break;
        }
    }
private:
    TFormulaExprPtr FCall;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Factories

TFormulaExprPtr MakeIntegerLiteral(int64_t value, int pos) { return std::make_unique<TIntegerLiteral>(value, pos); }
TFormulaExprPtr MakeRealLiteral(double value, int pos) { return std::make_unique<TRealLiteral>(value, pos); }
TFormulaExprPtr MakeBooleanLiteral(bool value, int pos) { return std::make_unique<TBooleanLiteral>(value, pos); }
TFormulaExprPtr MakeStringLiteral(const QString &value, int pos) { return std::make_unique<TStringLiteral>(value, pos); }

TFormulaExprPtr MakeVariable(int slot, TFormulaType type, int pos)
{
    return std::make_unique<TVariable>(slot, type, pos);
}

TFormulaExprPtr MakeInputCall(int function, const QString &upperName, int pos)
{
    return std::make_unique<TInputCall>(function, upperName, pos);
}

// Not inverts a Boolean but works bit by bit on an Integer. Any numeric operator other than Not
// and Plus is treated as a negation.
TFormulaExprPtr MakeUnary(TFormulaOp op, TFormulaExprPtr operand, int pos)
{
    const TFormulaType type = operand->Type;
    if (op == TFormulaOp::Not) {
        if (type == TFormulaType::Boolean)
            return std::make_unique<TBooleanNot>(type, std::move(operand), pos);
        if (type == TFormulaType::Integer)
            return std::make_unique<TIntegerNot>(type, std::move(operand), pos);
    } else if (IsNumeric(type)) {
        // A plus sign changes nothing, so no node is made and the operand keeps its own position
        // and depth.
        if (op == TFormulaOp::Plus)
            return operand;
        if (type == TFormulaType::Integer)
            return std::make_unique<TIntegerNegate>(type, std::move(operand), pos);
        return std::make_unique<TRealNegate>(type, std::move(operand), pos);
    }
    throw TFormulaSyntaxError{pos, QStringLiteral("tipo incompatível no operador '%1': %2")
                                       .arg(FormulaOpText(op), FormulaTypeName(type))};
}

TFormulaExprPtr MakeBinary(TFormulaOp op, TFormulaExprPtr left, TFormulaExprPtr right, int pos)
{
    using O = TFormulaOp;
    // The types are noted before the operands are moved, because the error at the end still needs
    // them.
    const TFormulaType a = left->Type;
    const TFormulaType b = right->Type;
    const bool integers = a == TFormulaType::Integer && b == TFormulaType::Integer;
    const bool numbers = IsNumeric(a) && IsNumeric(b);
    const bool same = a == b;
    auto l = std::move(left);
    auto r = std::move(right);

    switch (op) {
    // Plus joins two strings, while a string with a number matches no case below and ends as
    // incompatible types. Minus and times share the numeric part but not the concatenation.
    case TFormulaOp::Add:
        if (same && a == TFormulaType::String)
            return std::make_unique<TConcat>(TFormulaType::String, std::move(l), std::move(r), pos);
        [[fallthrough]];
    case TFormulaOp::Sub:
    case TFormulaOp::Mul:
        if (integers)
            return MakeNodeFor<TIntegerBinary, O::Add, O::Sub, O::Mul>(op, a, std::move(l), std::move(r), pos);
        [[fallthrough]];
    // Placed after the integer test so that '/' skips it: 7 / 2 gives 3.5 even though both
    // operands are Integer, while 7 div 2 gives 3.
    case TFormulaOp::Divide:
        if (numbers)
            return MakeRealArithmetic(op, std::move(l), std::move(r), pos);
        break;
    case TFormulaOp::IntDiv:
    case TFormulaOp::Mod:
        if (integers)
            return MakeNodeFor<TIntegerBinary, O::IntDiv, O::Mod>(op, a, std::move(l), std::move(r), pos);
        // At least one operand is Real here, so the message can point to the remedies instead of
        // just naming the types.
        if (numbers)
            throw TFormulaSyntaxError{pos, QStringLiteral("o operador '%1' exige operandos inteiros "
                                                          "(use '/' para a divisão real, ou Trunc/Round)")
                                               .arg(FormulaOpText(op))};
        break;
    case TFormulaOp::And:
    case TFormulaOp::Or:
    case TFormulaOp::Xor:
        if (same && a == TFormulaType::Boolean)
            return MakeNodeFor<TBooleanBinary, O::And, O::Or, O::Xor>(op, a, std::move(l), std::move(r), pos);
        if (integers)
            return MakeNodeFor<TIntegerBinary, O::And, O::Or, O::Xor>(op, a, std::move(l), std::move(r), pos);
        break;
    case TFormulaOp::Eq:
    case TFormulaOp::Ne:
    case TFormulaOp::Lt:
    case TFormulaOp::Le:
    case TFormulaOp::Gt:
    case TFormulaOp::Ge:
        // Two integers are compared as Int64. As doubles, 2^53 and 2^53 + 1 would count as equal.
        if (integers)
            return MakeComparison<TFormulaType::Integer>(op, std::move(l), std::move(r), pos);
        if (numbers)
            return MakeComparison<TFormulaType::Real>(op, AsReal(std::move(l)), AsReal(std::move(r)), pos);
        if (same && a == TFormulaType::String)
            return MakeComparison<TFormulaType::String>(op, std::move(l), std::move(r), pos);
        if (same && a == TFormulaType::Boolean)
            return MakeComparison<TFormulaType::Boolean>(op, std::move(l), std::move(r), pos);
        break;
    default:
        break;
    }
    // Reached by the cases that found no fitting types, and these have moved neither operand into
    // a node.
    IncompatibleTypes(op, a, b, pos);
}

// The checks run in a fixed order, count, types, then depth, so the code after them can take
// args[0] as present and numeric, and args[1] too for the functions of two arguments.
TFormulaExprPtr MakeBuiltinCall(TFormulaBuiltin builtin, const QString &name, std::vector<TFormulaExprPtr> args,
                                int pos)
{
    const bool twoArgs = builtin == TFormulaBuiltin::Power || builtin == TFormulaBuiltin::Min ||
                         builtin == TFormulaBuiltin::Max;
    const size_t expected = twoArgs ? 2 : 1;
    if (args.size() != expected)
        throw TFormulaSyntaxError{pos, QStringLiteral("'%1' exige %2 parâmetro(s), foram passados %3")
                                           .arg(name).arg(expected).arg(args.size())};
    for (const auto &arg : args)
        if (!IsNumeric(arg->Type))
            throw TFormulaSyntaxError{arg->Pos, QStringLiteral("'%1' exige parâmetros numéricos, não %2")
                                                    .arg(name, FormulaTypeName(arg->Type))};
    // Called for its check alone; the returned height is not needed, since the nodes count their
    // own.
    HeightOf(pos, args);

    const bool integerArg = args[0]->Type == TFormulaType::Integer;
    const auto integer = TFormulaType::Integer;
    const auto real = TFormulaType::Real;
    switch (builtin) {
    case TFormulaBuiltin::Abs:
        if (integerArg)
            return std::make_unique<TIntegerAbs>(integer, std::move(args[0]), pos);
        // The argument is numeric and not Integer, hence already Real, so AsReal would have
        // nothing to do.
        return std::make_unique<TRealFunction>(&PascalAbs, std::move(args[0]), pos);
    case TFormulaBuiltin::Sqr:
        if (integerArg)
            return std::make_unique<TIntegerSqr>(integer, std::move(args[0]), pos);
        return std::make_unique<TRealFunction>(&PascalSqr, std::move(args[0]), pos);
    case TFormulaBuiltin::Round:
    case TFormulaBuiltin::Trunc:
        // An integer is its own rounding. A TRealToInteger on it would ask an Integer node for its
        // Real value and get a logic_error.
        if (integerArg)
            return std::move(args[0]);
        return std::make_unique<TRealToInteger>(builtin == TFormulaBuiltin::Round, std::move(args[0]), pos);
    case TFormulaBuiltin::Sqrt: return std::make_unique<TRealFunction>(&PascalSqrt, AsReal(std::move(args[0])), pos);
    case TFormulaBuiltin::Int: return std::make_unique<TRealFunction>(&PascalInt, AsReal(std::move(args[0])), pos);
    case TFormulaBuiltin::Frac: return std::make_unique<TRealFunction>(&PascalFrac, AsReal(std::move(args[0])), pos);
    case TFormulaBuiltin::Exp: return std::make_unique<TRealFunction>(&PascalExp, AsReal(std::move(args[0])), pos);
    case TFormulaBuiltin::Ln: return std::make_unique<TRealFunction>(&PascalLn, AsReal(std::move(args[0])), pos);
    case TFormulaBuiltin::Power:
        return std::make_unique<TRealPower>(real, AsReal(std::move(args[0])), AsReal(std::move(args[1])), pos);
    case TFormulaBuiltin::Min:
    case TFormulaBuiltin::Max: {
        const bool isMax = builtin == TFormulaBuiltin::Max;
        // Two integers give an Integer, and any Real makes the result Real: Min(2, 3) is Integer
        // 2, but Min(2, 3.5) is Real 2.0.
        if (integerArg && args[1]->Type == TFormulaType::Integer) {
            if (isMax)
                return std::make_unique<TIntegerMinMax<true>>(integer, std::move(args[0]), std::move(args[1]), pos);
            return std::make_unique<TIntegerMinMax<false>>(integer, std::move(args[0]), std::move(args[1]), pos);
        }
        if (isMax)
            return std::make_unique<TRealMinMax<true>>(real, AsReal(std::move(args[0])), AsReal(std::move(args[1])), pos);
        return std::make_unique<TRealMinMax<false>>(real, AsReal(std::move(args[0])), AsReal(std::move(args[1])), pos);
    }
    }
    throw std::logic_error("unknown formula built-in");
}

// The target supplies only the type to check and the name for the message; the statement keeps the
// slot index.
TFormulaStmtPtr MakeAssignment(int slot, const TFormulaSlot &target, TFormulaExprPtr value, int pos)
{
    // The TAssignment constructor adds a level without testing it, so the limit is enforced here.
    HeightOf(pos, {value->Depth});
    switch (target.Type) {
    case TFormulaType::Real:
        // An Integer widens to Real, but nothing narrows: a Real value for an Integer variable is
        // refused below.
        if (IsNumeric(value->Type))
            return std::make_unique<TAssignment<TFormulaType::Real>>(slot, AsReal(std::move(value)));
        break;
    case TFormulaType::Integer:
        if (value->Type == TFormulaType::Integer)
            return std::make_unique<TAssignment<TFormulaType::Integer>>(slot, std::move(value));
        break;
    case TFormulaType::Boolean:
        if (value->Type == TFormulaType::Boolean)
            return std::make_unique<TAssignment<TFormulaType::Boolean>>(slot, std::move(value));
        break;
    case TFormulaType::String:
        if (value->Type == TFormulaType::String)
            return std::make_unique<TAssignment<TFormulaType::String>>(slot, std::move(value));
        break;
    }
    // The value is moved only on the paths that return, so its type can still be read here.
    throw TFormulaSyntaxError{pos, QStringLiteral("tipos incompatíveis: '%1' é %2 e a expressão é %3")
                                       .arg(target.Name, FormulaTypeName(target.Type),
                                            FormulaTypeName(value->Type))};
}

TFormulaStmtPtr MakeIf(TFormulaExprPtr condition, TFormulaStmtPtr thenPart, TFormulaStmtPtr elsePart, int pos)
{
    if (condition->Type != TFormulaType::Boolean)
        throw TFormulaSyntaxError{condition->Pos, QStringLiteral("a condição do 'if' deve ser Boolean, não %1")
                                                      .arg(FormulaTypeName(condition->Type))};
    // Computed in a statement of its own, because the arguments of the call below may be evaluated
    // in any order and could be moved before their depths were read. A missing part counts as 0.
    const int depth = HeightOf(pos, {condition->Depth, thenPart ? thenPart->Depth : 0,
                                     elsePart ? elsePart->Depth : 0});
    return std::make_unique<TIf>(std::move(condition), std::move(thenPart), std::move(elsePart), depth);
}

TFormulaStmtPtr MakeBlock(std::vector<TFormulaStmtPtr> statements, int pos)
{
    // Leaving out the extra block also saves a nesting level, so stacked begin and end pairs
    // around one statement do not use up the limit.
    if (statements.size() == 1) // begin X end is X
        return std::move(statements.front());
    int depth = 0;
    for (const auto &statement : statements)
        depth = std::max(depth, statement->Depth);
    return std::make_unique<TBlock>(std::move(statements), HeightOf(pos, {depth}));
}

TFormulaStmtPtr MakeCallStatement(TFormulaExprPtr call) { return std::make_unique<TCallStatement>(std::move(call)); }

// ---------------------------------------------------------------------------------------------
// List of operations

namespace {

// Where a slot's Real lies inside the slot.
const uint32_t RealInSlot = [] {
    // Measured on a real object, which does not depend on offsetof being supported for this type.
    const TFormulaSlot probe;
    return uint32_t(reinterpret_cast<const char *>(&probe.Real) - reinterpret_cast<const char *>(&probe));
}();

} // namespace

// Gives the operation's group, from which LeafOp picks the variant for a constant, variable or
// input. Operators for integers and Booleans have no flat operation, so asking for one is an error
// in the caller.
TFormulaFlatProgram::TOp TFormulaFlatProgram::OpOf(TFormulaOp op)
{
    switch (op) {
    case TFormulaOp::Add: return Add;
    case TFormulaOp::Sub: return Sub;
    case TFormulaOp::Mul: return Mul;
    case TFormulaOp::Divide: return Divide;
    case TFormulaOp::Eq: return Eq;
    case TFormulaOp::Ne: return Ne;
    case TFormulaOp::Lt: return Lt;
    case TFormulaOp::Le: return Le;
    case TFormulaOp::Gt: return Gt;
    case TFormulaOp::Ge: return Ge;
    default: throw std::logic_error("formula operator without flat operation");
    }
}

// Hands out a byte offset and not a pointer, because the vector may move while it grows. The third
// constant gets offset 16. Equal constants are not merged.
TFormulaFlatProgram::TLeaf TFormulaFlatProgram::Constant(double value)
{
    FConstants.push_back(value);
    return {TBase::Constant, uint32_t((FConstants.size() - 1) * sizeof(double))};
}

// The offset of the slot's Real, counted from the start of the slots. With slots of 40 bytes and
// Real at byte 8, slot 2 would give 88. Two slots never share an offset, which lets Finish use it
// to identify a variable.
TFormulaFlatProgram::TLeaf TFormulaFlatProgram::Variable(int slot)
{
    return {TBase::Variable, uint32_t(slot * sizeof(TFormulaSlot)) + RealInSlot};
}

// Input 3 gets offset 24, and FlatLeafValue divides by the size of a double to get the index back.
TFormulaFlatProgram::TLeaf TFormulaFlatProgram::Input(int function)
{
    return {TBase::Input, uint32_t(function * sizeof(double))};
}

// Emits a load, one operation per step and a store: y := a * 2 + b becomes Load a, Mul 2, Add b,
// Store y. FPos must grow together with FCode, since a failing operation finds its position under
// its own index. Loads and stores report no position and get 0.
void TFormulaFlatProgram::AddAssignment(int slot, TLeaf first, const std::vector<TStep> &steps)
{
    const auto begin = uint32_t(FCode.size());
    FCode.push_back({LeafOp(Load, first.Base), first.Offset, 0});
    FPos.push_back(0);
    for (const TStep &step : steps) {
        FCode.push_back({LeafOp(OpOf(step.Op), step.Operand.Base), step.Operand.Offset, 0});
        FPos.push_back(step.Pos);
    }
    // The store remembers where its assignment starts, so that a run can go back and repeat just
    // that assignment.
    FCode.push_back({Store, Variable(slot).Offset, begin});
    FPos.push_back(0);
}

// Jumps when the comparison is false. The left operand goes to a register of its own, so the
// running value survives a condition and Finish can still reuse it afterwards.
int TFormulaFlatProgram::AddJumpUnless(TFormulaOp comparison, TLeaf left, TLeaf right)
{
    FCode.push_back({LeafOp(LoadLeft, left.Base), left.Offset, 0});
    FCode.push_back({LeafOp(OpOf(comparison), right.Base), right.Offset, 0});
    FPos.insert(FPos.end(), 2, 0);
    // The index of the comparison and not of the load, because the comparison is the operation
    // that carries the jump target.
    return int(FCode.size()) - 1;
}

int TFormulaFlatProgram::AddJump()
{
    FCode.push_back({Jump, 0, 0});
    FPos.push_back(0);
    return int(FCode.size()) - 1;
}

// Stores a pointer and takes no ownership.
void TFormulaFlatProgram::AddTree(const TFormulaStmt &tree)
{
    FCode.push_back({Tree, uint32_t(FTrees.size()), 0});
    FPos.push_back(0);
    FTrees.push_back(&tree);
}

// Closes the list and removes loads of a variable whose value is already at hand. In a := x * 2; b
// := a + 1 the running value after Store a is a itself, so the Load a that follows can go. It
// first marks such loads as Reuse, then drops them and renumbers what refers to operations.
void TFormulaFlatProgram::Finish()
{
    // A jump over the last statement needs an operation to land on, so End must be there before
    // the targets are followed.
    FCode.push_back({End, 0, 0});
    FPos.push_back(0);

    // Jumps only go forward, so every path into an operation is known when the pass reaches it.
    constexpr uint32_t None = UINT32_MAX; // the running value is no variable's
    // For each operation, which variable the running value matches when a jump arrives there;
    // empty when no jump does.
    std::vector<std::optional<uint32_t>> jumpedWith(FCode.size());
    // Several jumps may share a target. Their knowledge survives only if they agree; otherwise the
    // value counts as unknown.
    const auto reach = [&](uint32_t target, uint32_t held) {
        auto &incoming = jumpedWith[target];
        incoming = !incoming || *incoming == held ? held : None;
    };
    uint32_t held = None;
    bool fallsThrough = true;
    for (size_t pc = 0; pc < FCode.size(); ++pc) {
        TCode &c = FCode[pc];
        // When the previous operation can also run on into this one, both ways in must hold the
        // same variable. After an unconditional jump just the incoming jumps count.
        if (const auto &incoming = jumpedWith[pc])
            held = !fallsThrough || held == *incoming ? *incoming : None;
        else if (!fallsThrough)
            held = None;
        fallsThrough = true;
        // These tests rely on the order of TOp: loads and arithmetic come before LoadLeft, the
        // comparisons lie from Eq up to Reuse. LoadLeft and the comparisons leave the running
        // value alone, so held stays as it is for them.
        if (c.Op < LoadLeft) {
            if (c.Op == LeafOp(Load, TBase::Variable))
                c.Op = held == c.Arg ? Reuse : c.Op;
            // A load makes the running value equal to its variable, and arithmetic breaks that
            // link.
            held = c.Op == LeafOp(Load, TBase::Variable) || c.Op == Reuse ? c.Arg : None;
        } else if (c.Op >= Eq && c.Op < Reuse) {
            reach(c.Extra, held);
        } else if (c.Op == Store) {
            // The value just written stays in the register, so it now matches the target variable.
            held = c.Arg;
        } else if (c.Op == Jump) {
            reach(c.Extra, held);
            fallsThrough = false;
        } else if (c.Op == Tree) {
            held = None; // a statement run as its tree may change any variable
        }
    }

    // The reuses leave the list: a jump to one lands on the operation after it, and an assignment
    // that started with one, when it runs again checked, starts from the variable's value.
    std::vector<uint32_t> index(FCode.size());
    std::vector<TCode> kept;
    std::vector<int> keptPos;
    for (size_t pc = 0; pc < FCode.size(); ++pc) {
        // A dropped operation gets the index of the next one kept. If operation 3 of 0 to 5 is
        // dropped, the new indexes are 0, 1, 2, 3, 3, 4.
        index[pc] = uint32_t(kept.size());
        if (FCode[pc].Op != Reuse) {
            kept.push_back(FCode[pc]);
            keptPos.push_back(FPos[pc]);
        }
    }
    FReload.assign(kept.size(), None);
    for (size_t pc = 0; pc < kept.size(); ++pc) {
        TCode &c = kept[pc];
        // Extra still counts in the old list here, so this must come before the renumbering below.
        if (c.Op == Store && FCode[c.Extra].Op == Reuse)
            FReload[pc] = FCode[c.Extra].Arg;
        // A store is included because its Extra is also an index, that of the assignment's start.
        if ((c.Op >= Eq && c.Op < Reuse) || c.Op == Jump || c.Op == Store)
            c.Extra = index[c.Extra];
    }
    FCode = std::move(kept);
    FPos = std::move(keptPos);
}

namespace {

template <TFormulaFlatProgram::TBase Base, bool CheckEach>
inline double FlatLeafValue(TFormulaContext &ctx, const char *const (&bases)[3], uint32_t offset)
{
    // The checked run asks the context for an input by its index; the unchecked run reads the
    // number straight from the array of inputs.
    if constexpr (CheckEach && Base == TFormulaFlatProgram::TBase::Input)
        return ctx.Input(int(offset / sizeof(double)));
    else
        return *reinterpret_cast<const double *>(bases[int(Base)] + offset);
}

} // namespace

// Each operation jumps straight to the next one's code (computed goto): a run of a short formula
// costs little more than its arithmetic.
template <bool CheckEach>
void TFormulaFlatProgram::run(TFormulaContext &ctx, size_t from, bool oneAssignment, double value) const
{
#define TARVIK_FLAT_THREE(Name) &&Name##C, &&Name##V, &&Name##I
    // An operation's number is its index in this table, so the order must be that of TOp, with
    // constant, variable and input in the order of TBase.
    static const void *const handlers[] = {
        TARVIK_FLAT_THREE(Load), TARVIK_FLAT_THREE(Add), TARVIK_FLAT_THREE(Sub),      TARVIK_FLAT_THREE(Mul),
        TARVIK_FLAT_THREE(Div),  TARVIK_FLAT_THREE(LoadLeft), TARVIK_FLAT_THREE(Eq), TARVIK_FLAT_THREE(Ne),
        TARVIK_FLAT_THREE(Lt),   TARVIK_FLAT_THREE(Le),  TARVIK_FLAT_THREE(Gt),       TARVIK_FLAT_THREE(Ge),
        &&ReuseOp,               &&StoreOp,              &&JumpOp,                    &&TreeOp,
        &&EndOp};
#undef TARVIK_FLAT_THREE
    // Catches a missing or extra entry, but not two entries in the wrong order.
    static_assert(std::size(handlers) == End + 1);
    // Taken once per run, so neither the slots nor the inputs may move in memory until it ends.
    const char *const bases[3] = {reinterpret_cast<const char *>(FConstants.data()),
                                  reinterpret_cast<const char *>(ctx.Slots), reinterpret_cast<const char *>(ctx.Inputs)};
    char *const slotBytes = reinterpret_cast<char *>(ctx.Slots);
    const TCode *const code = FCode.data();
    const TCode *c = code + from;
    // A full run starts with the formula's own variables cleared. Repeating one assignment must
    // not do that, as earlier statements have already put their results there.
    if (!oneAssignment)
        for (int slot = FOwnSlotsBegin; slot < FOwnSlotsEnd; ++slot)
            ctx.Slots[slot].Clear();
    double left = 0.0;
    // Without CheckEach the test is left to the store. That is enough for overflow and division by
    // zero, because a running value that is infinite or NaN cannot become finite again through + -
    // * / with finite operands.
    const auto checked = [&](double result) {
        if constexpr (CheckEach)
            return Checked(ctx, FPos[c - code], result);
        else
            return result;
    };
// Steps to the next operation before it jumps, which is why code that sets c to a target subtracts
// 1.
#define TARVIK_FLAT_NEXT goto *handlers[(++c)->Op]
// Writes three copies of an operation, one per kind of operand, so that where to read from is
// settled by the label and not tested in the run.
#define TARVIK_FLAT_LEAF_OPS(Name, Body)                                                                            \
    Name##C : {                                                                                                     \
        const double operand = FlatLeafValue<TBase::Constant, CheckEach>(ctx, bases, c->Arg);                         \
        Body;                                                                                                       \
        TARVIK_FLAT_NEXT;                                                                                           \
    }                                                                                                               \
    Name##V : {                                                                                                     \
        const double operand = FlatLeafValue<TBase::Variable, CheckEach>(ctx, bases, c->Arg);                         \
        Body;                                                                                                       \
        TARVIK_FLAT_NEXT;                                                                                           \
    }                                                                                                               \
    Name##I : {                                                                                                     \
        const double operand = FlatLeafValue<TBase::Input, CheckEach>(ctx, bases, c->Arg);                            \
        Body;                                                                                                       \
        TARVIK_FLAT_NEXT;                                                                                           \
    }
// Negating the comparison, rather than using the opposite operator, treats NaN as the tree does: x
// < NaN is false, so the then part is skipped.
#define TARVIK_FLAT_JUMP_UNLESS(Operator)                                                                           \
    if (!(left Operator operand))                                                                                   \
        c = code + c->Extra - 1
    goto *handlers[c->Op];
    TARVIK_FLAT_LEAF_OPS(Load, value = operand)
    TARVIK_FLAT_LEAF_OPS(Add, value = checked(value + operand))
    TARVIK_FLAT_LEAF_OPS(Sub, value = checked(value - operand))
    TARVIK_FLAT_LEAF_OPS(Mul, value = checked(value * operand))
    TARVIK_FLAT_LEAF_OPS(Div, if constexpr (CheckEach) {
        // The unchecked run has no such test. There the division yields infinity or NaN, and the
        // store sends the assignment back through this code.
        if (operand == 0.0)
            ctx.Fail(FPos[c - code], DivisionByZero);
    } value = checked(value / operand))
    TARVIK_FLAT_LEAF_OPS(LoadLeft, left = operand)
    TARVIK_FLAT_LEAF_OPS(Eq, TARVIK_FLAT_JUMP_UNLESS(==))
    TARVIK_FLAT_LEAF_OPS(Ne, TARVIK_FLAT_JUMP_UNLESS(!=))
    TARVIK_FLAT_LEAF_OPS(Lt, TARVIK_FLAT_JUMP_UNLESS(<))
    TARVIK_FLAT_LEAF_OPS(Le, TARVIK_FLAT_JUMP_UNLESS(<=))
    TARVIK_FLAT_LEAF_OPS(Gt, TARVIK_FLAT_JUMP_UNLESS(>))
    TARVIK_FLAT_LEAF_OPS(Ge, TARVIK_FLAT_JUMP_UNLESS(>=))
#undef TARVIK_FLAT_JUMP_UNLESS
#undef TARVIK_FLAT_LEAF_OPS
ReuseOp: // never in a finished list
    value = *reinterpret_cast<const double *>(slotBytes + c->Arg);
    TARVIK_FLAT_NEXT;
StoreOp:
    if constexpr (CheckEach) {
        *reinterpret_cast<double *>(slotBytes + c->Arg) = value;
        // Ends the nested call that repeats one assignment; a full checked run carries on.
        if (oneAssignment)
            return;
    } else if (std::isfinite(value)) [[likely]] {
        *reinterpret_cast<double *>(slotBytes + c->Arg) = value;
    } else {
        // The slot has not been overwritten yet, so a repeat of x := x / y still sees the old x.
        // For y = 0 the division gives infinity or NaN, the assignment starts again, and the
        // checked division fails at the position of the '/'.
        const uint32_t reload = FReload[c - code];
        // The repeat either throws or stores a result. If the assignment's load was dropped, it
        // starts at the first step and needs the variable's value handed over. A checked run never
        // repeats, so this nests one level deep.
        run<true>(ctx, c->Extra, true,
                  reload == UINT32_MAX ? 0.0 : *reinterpret_cast<const double *>(slotBytes + reload));
        // The next assignment may have lost its load because the running value was known to match
        // this variable, so the register must follow what the repeat stored.
        value = *reinterpret_cast<const double *>(slotBytes + c->Arg);
    }
    TARVIK_FLAT_NEXT;
JumpOp:
    c = code + c->Extra - 1;
    TARVIK_FLAT_NEXT;
TreeOp:
    // Stores write to the slots at once, so the tree sees up-to-date variables, and its own
    // assignments are there for the operations that follow.
    FTrees[c->Arg]->Exec(ctx);
    TARVIK_FLAT_NEXT;
#undef TARVIK_FLAT_NEXT
EndOp:
    return;
}

// Conditions read inputs straight from the array and are not repeated, so the inputs they compare
// must already be in ctx.Inputs.
void TFormulaFlatProgram::Run(TFormulaContext &ctx) const { run<false>(ctx, 0, false, 0.0); }

// Fetches inputs through ctx.Input and checks each arithmetic step as it goes, so a failure is
// raised at once and no assignment is repeated.
void TFormulaFlatProgram::RunResolving(TFormulaContext &ctx) const { run<true>(ctx, 0, false, 0.0); }

// The formula's own variables are the slots from firstOwnSlot up to, but not including, slotCount.
// Slots before them keep what the caller put there.
TFormulaFlatProgram FlattenFormula(const TFormulaStmt &body, int firstOwnSlot, int slotCount)
{
    TFormulaFlatProgram program;
    program.FOwnSlotsBegin = firstOwnSlot;
    program.FOwnSlotsEnd = slotCount;
    body.Flatten(program);
    // Must come last and only once: it settles the indexes, so operations added later would follow
    // the End and never be reached.
    program.Finish();
    return program;
}
