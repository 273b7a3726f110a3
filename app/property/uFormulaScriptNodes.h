#pragma once
// Inside of the formula interpreter: value types, variable storage, the text being compiled
// and the tree of typed nodes that a compiled formula runs. Every expression node has one
// static type, fixed by the parser, and answers only the getter of that type, so running a
// formula needs no type tests and no allocation for numbers.

#include "uFormulaScript.h"

#include <QString>
#include <QVariant>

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
    const TFormulaResolver *Resolver;
    const TFormulaSource *Source;

    [[noreturn]] void Fail(int pos, const QString &message) const;
};

class TFormulaExpr {
public:
    TFormulaExpr(TFormulaType type, int pos, int depth) : Type(type), Pos(pos), Depth(depth) {}
    virtual ~TFormulaExpr() = default;
    virtual double Real(TFormulaContext &ctx) const;
    virtual int64_t Int(TFormulaContext &ctx) const;
    virtual bool Bool(TFormulaContext &ctx) const;
    virtual QString Str(TFormulaContext &ctx) const;

    const TFormulaType Type;
    const int Pos;
    int Depth; // height of the tree under this node, bounded by MaxNesting
};
using TFormulaExprPtr = std::unique_ptr<TFormulaExpr>;

class TFormulaStmt {
public:
    explicit TFormulaStmt(int depth) : Depth(depth) {}
    virtual ~TFormulaStmt() = default;
    virtual void Exec(TFormulaContext &ctx) const = 0;
    const int Depth;
};
using TFormulaStmtPtr = std::unique_ptr<TFormulaStmt>;

enum class TFormulaOp {
    Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor,
    Eq, Ne, Lt, Le, Gt, Ge,
    Neg, Plus, Not
};
QString FormulaOpText(TFormulaOp op);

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

// A compiled formula: its source and its statements.
struct TFormulaProgram {
    TFormulaSource Source;
    TFormulaStmtPtr Body;
};
