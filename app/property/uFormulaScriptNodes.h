#pragma once
// Inside of the formula interpreter: value types, variable storage, the text being compiled
// and the tree of typed nodes that a compiled formula runs. Every expression node has one
// static type, fixed by the parser, and answers only the getter of that type, so running a
// formula needs no type tests and no allocation for numbers.

#include "uFormulaScript.h"

#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

enum class TFormulaType : uint8_t { Integer, Real, Boolean, String };

QString FormulaTypeName(TFormulaType type);
// Pascal type names (real, double, integer, int64, boolean, string, ...) in upper case.
std::optional<TFormulaType> FormulaTypeFromName(const QString &upperName);

struct TFormulaSlot {
    QString Name;   // as declared
    TFormulaType Type = TFormulaType::Real;
    double Real = 0.0;
    int64_t Int = 0;
    bool Bool = false;
    QString Str;

    void Clear();
    QVariant Value() const;
    // Stores a host value; false when it does not suit the slot's type.
    bool Assign(const QVariant &value);
};

struct TFormulaFunction {
    QString Name;      // as declared
    QString UpperName; // what the resolver receives
};

// The formula as written and the program compiled from it (the formula, or the formula
// wrapped in begin/end), so that positions in the program are reported in the formula.
struct TFormulaSource {
    QString Formula;
    QString Program;
    int Prefix = 0; // characters put in front of the formula by the wrapping

    static TFormulaSource FromFormula(const QString &formula);
    // Whether a program position lies in the text added after the formula.
    bool IsAdded(int programPos) const;
    std::pair<int, int> LineColumn(int programPos) const;
};

// A compile error at a program position; the parser throws it, Compile reports it.
struct TFormulaSyntaxError {
    int Pos;
    QString Message;
};

struct TFormulaContext {
    TFormulaSlot *Slots;
    const TFormulaResolver *Resolver; // asked for the inputs when there are no Inputs
    const double *Inputs;             // the value of every input function, by index
    const TFormulaSource *Source;

    double Input(int function, const QString &upperName) const
    {
        return Inputs ? Inputs[function] : (*Resolver)(function, upperName);
    }
    [[noreturn]] void Fail(int pos, const QString &message) const;
};

class TFormulaFlatProgram;

class TFormulaExpr {
public:
    TFormulaExpr(TFormulaType type, int pos, int depth) : Type(type), Pos(pos), Depth(depth) {}
    virtual ~TFormulaExpr() = default;
    virtual double Real(TFormulaContext &ctx) const;
    virtual int64_t Int(TFormulaContext &ctx) const;
    virtual bool Bool(TFormulaContext &ctx) const;
    virtual QString Str(TFormulaContext &ctx) const;
    // A condition that is a comparison of two leaves adds its jump (AddJumpUnless) and gives
    // its index; -1 otherwise.
    virtual int FlattenCondition(TFormulaFlatProgram &program) const { return -1; }

    const TFormulaType Type;
    const int Pos;
    int Depth; // height of the tree under this node, bounded by MaxNesting
};
using TFormulaExprPtr = std::unique_ptr<TFormulaExpr>;

enum class TFormulaOp {
    Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor,
    Eq, Ne, Lt, Le, Gt, Ge,
    Neg, Plus, Not
};
QString FormulaOpText(TFormulaOp op);

class TFormulaStmt;

// The compiled formula as a list of operations, run when the inputs are in memory: a real
// assignment of a run of constants, variables and inputs is computed in place, a comparison of
// two of them jumps, and any other statement runs as its tree. Reading those leaves has no
// effect, so a run goes unchecked: a result that is not finite stays so (a division by zero
// makes one), and only then does the assignment run again as its tree, to fail as it fails.
class TFormulaFlatProgram {
public:
    // Where a leaf lies: a byte offset from the first constant, variable slot or input.
    enum class TBase : uint8_t { Constant, Variable, Input };
    struct TLeaf {
        TBase Base;
        uint32_t Offset;
    };
    struct TStep {
        TFormulaOp Op; // Add, Sub, Mul or Divide
        TLeaf Operand;
    };

    TLeaf Constant(double value);
    static TLeaf Variable(int slot);
    static TLeaf Input(int function);

    void AddAssignment(int slot, TLeaf first, const std::vector<TStep> &steps, const TFormulaStmt &tree);
    // A jump over what follows unless the comparison holds; its index, for SetTarget.
    int AddJumpUnless(TFormulaOp comparison, TLeaf left, TLeaf right);
    int AddJump();
    void AddTree(const TFormulaStmt &tree);
    // The jump goes to the next operation added.
    void SetTarget(int jump) { FOps[jump].Target = uint32_t(FOps.size()); }

    void Run(TFormulaContext &ctx) const;

private:
    static bool Holds(TFormulaOp comparison, double a, double b)
    {
        switch (comparison) {
        case TFormulaOp::Eq: return a == b;
        case TFormulaOp::Ne: return a != b;
        case TFormulaOp::Lt: return a < b;
        case TFormulaOp::Le: return a <= b;
        case TFormulaOp::Gt: return a > b;
        default: return a >= b;
        }
    }
    enum class TKind : uint8_t { Assign, JumpUnless, Jump, Tree };
    // A step as it runs: its operator and its operand's base in one code, so that one jump
    // chooses both.
    struct TRunStep {
        uint8_t Code;
        uint32_t Offset;
    };
    static constexpr uint8_t Code(int arithmetic, TBase base) { return uint8_t(arithmetic * 3 + int(base)); }
    static uint8_t Code(TFormulaOp op, TBase base);
    template <TBase Base>
    static double At(const char *const (&bases)[3], uint32_t offset)
    {
        return *reinterpret_cast<const double *>(bases[int(Base)] + offset);
    }
    struct TOp {
        TKind Kind;
        TFormulaOp Comparison;
        uint32_t Slot;
        TLeaf First, Second;
        uint32_t StepsBegin, StepsEnd;
        uint32_t Target;
        const TFormulaStmt *Tree;
    };
    std::vector<TOp> FOps;
    std::vector<TRunStep> FSteps;
    std::vector<double> FConstants;
};

class TFormulaStmt {
public:
    explicit TFormulaStmt(int depth) : Depth(depth) {}
    virtual ~TFormulaStmt() = default;
    virtual void Exec(TFormulaContext &ctx) const = 0;
    // Adds the statement to the list of operations.
    virtual void Flatten(TFormulaFlatProgram &program) const { program.AddTree(*this); }
    const int Depth;
};
using TFormulaStmtPtr = std::unique_ptr<TFormulaStmt>;

enum class TFormulaBuiltin { Abs, Sqr, Sqrt, Round, Trunc, Int, Frac, Power, Min, Max, Exp, Ln };
std::optional<TFormulaBuiltin> FormulaBuiltinFromName(const QString &upperName);

// Node factories. They apply Pascal's typing rules (Integer widens to Real) and throw
// TFormulaSyntaxError at the operator's position when the operand types do not fit.
TFormulaExprPtr MakeIntegerLiteral(int64_t value, int pos);
TFormulaExprPtr MakeRealLiteral(double value, int pos);
TFormulaExprPtr MakeBooleanLiteral(bool value, int pos);
TFormulaExprPtr MakeStringLiteral(const QString &value, int pos);
TFormulaExprPtr MakeVariable(int slot, TFormulaType type, int pos);
TFormulaExprPtr MakeInputCall(int function, const QString &upperName, int pos);
TFormulaExprPtr MakeUnary(TFormulaOp op, TFormulaExprPtr operand, int pos);
TFormulaExprPtr MakeBinary(TFormulaOp op, TFormulaExprPtr left, TFormulaExprPtr right, int pos);
TFormulaExprPtr MakeBuiltinCall(TFormulaBuiltin builtin, const QString &name,
                                std::vector<TFormulaExprPtr> args, int pos);

TFormulaStmtPtr MakeAssignment(int slot, const TFormulaSlot &target, TFormulaExprPtr value, int pos);
TFormulaStmtPtr MakeIf(TFormulaExprPtr condition, TFormulaStmtPtr thenPart, TFormulaStmtPtr elsePart,
                       int pos);
TFormulaStmtPtr MakeBlock(std::vector<TFormulaStmtPtr> statements, int pos);
TFormulaStmtPtr MakeCallStatement(TFormulaExprPtr call);

TFormulaFlatProgram FlattenFormula(const TFormulaStmt &body);

// Inline: a run of a short formula costs little more than its arithmetic.
[[gnu::always_inline]] inline void TFormulaFlatProgram::Run(TFormulaContext &ctx) const
{
    const char *const bases[3] = {reinterpret_cast<const char *>(FConstants.data()),
                                  reinterpret_cast<const char *>(ctx.Slots), reinterpret_cast<const char *>(ctx.Inputs)};
    const auto value = [&bases](TLeaf leaf) {
        return *reinterpret_cast<const double *>(bases[int(leaf.Base)] + leaf.Offset);
    };
    const TRunStep *const steps = FSteps.data();
    constexpr TBase C = TBase::Constant, V = TBase::Variable, I = TBase::Input;
    for (size_t next = 0, end = FOps.size(); next < end;) {
        const TOp &op = FOps[next++];
        switch (op.Kind) {
        case TKind::Assign: {
            double result = value(op.First);
            for (uint32_t s = op.StepsBegin; s < op.StepsEnd; ++s) {
                const uint32_t at = steps[s].Offset;
                switch (steps[s].Code) {
                case Code(0, C): result += At<C>(bases, at); break;
                case Code(0, V): result += At<V>(bases, at); break;
                case Code(0, I): result += At<I>(bases, at); break;
                case Code(1, C): result -= At<C>(bases, at); break;
                case Code(1, V): result -= At<V>(bases, at); break;
                case Code(1, I): result -= At<I>(bases, at); break;
                case Code(2, C): result *= At<C>(bases, at); break;
                case Code(2, V): result *= At<V>(bases, at); break;
                case Code(2, I): result *= At<I>(bases, at); break;
                case Code(3, C): result /= At<C>(bases, at); break;
                case Code(3, V): result /= At<V>(bases, at); break;
                default: result /= At<I>(bases, at); break;
                }
            }
            if (std::isfinite(result)) [[likely]]
                ctx.Slots[op.Slot].Real = result;
            else
                op.Tree->Exec(ctx);
            break;
        }
        case TKind::JumpUnless:
            if (!Holds(op.Comparison, value(op.First), value(op.Second)))
                next = op.Target;
            break;
        case TKind::Jump: next = op.Target; break;
        case TKind::Tree: op.Tree->Exec(ctx); break;
        }
    }
}

// A compiled formula: its source, its statements and their list of operations.
struct TFormulaProgram {
    TFormulaSource Source;
    TFormulaStmtPtr Body;
    TFormulaFlatProgram Flat;
};
