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

    void Clear()
    {
        Real = 0.0;
        Int = 0;
        Bool = false;
        Str.clear();
    }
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
    const TFormulaFunction *Functions; // the input functions, by index

    double Input(int function, const QString &upperName) const
    {
        return Inputs ? Inputs[function] : (*Resolver)(function, upperName);
    }
    double Input(int function) const { return Input(function, Functions[function].UpperName); }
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

// The compiled formula as a list of operations over one running value: load a leaf (a constant,
// real variable or input), add, subtract, multiply or divide by one, store it into a variable,
// compare it with one and jump, jump, or run a statement that has no such form as its tree.
// A real assignment of a run of leaves becomes load, steps, store; an "if" whose condition
// compares two leaves becomes a load of the left one and a compare-and-jump, the running value
// kept. Run and RunResolving run the same list:
// - Run, the inputs in memory: reading a leaf has no effect, so an assignment goes unchecked; a
//   result that is not finite stays so (a division by zero makes one), and only then does the
//   assignment run again checked, to fail as it fails.
// - RunResolving asks the resolver for each input as it is read, in the formula's order, and
//   checks every step before it reads the next input, as the tree does.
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
        int Pos;
    };

    TLeaf Constant(double value);
    static TLeaf Variable(int slot);
    static TLeaf Input(int function);

    void AddAssignment(int slot, TLeaf first, const std::vector<TStep> &steps);
    // A jump over what follows unless the comparison holds; its index, for SetTarget.
    int AddJumpUnless(TFormulaOp comparison, TLeaf left, TLeaf right);
    int AddJump();
    void AddTree(const TFormulaStmt &tree);
    // The jump goes to the next operation added.
    void SetTarget(int jump) { FCode[jump].Extra = uint32_t(FCode.size()); }
    // Ends the list; no operation is added after. A load of the variable the running value was
    // last stored into, whatever the path, leaves the list, so that the value need not make the
    // round trip through memory.
    void Finish();

    // Both start by clearing the formula's own variables.
    void Run(TFormulaContext &ctx) const;
    void RunResolving(TFormulaContext &ctx) const;

private:
    // The operations, each with a leaf of one base where it reads one (leaf-reading codes come in
    // threes: constant, variable, input).
    enum TOp : uint8_t {
        Load,
        Add = Load + 3, Sub = Add + 3, Mul = Sub + 3, Divide = Mul + 3,
        LoadLeft = Divide + 3, // the left side of a comparison, the running value kept
        Eq = LoadLeft + 3, Ne = Eq + 3, Lt = Ne + 3, Le = Lt + 3, Gt = Le + 3, Ge = Gt + 3, // jump unless
        Reuse = Ge + 3, // while finishing: a load of the variable the running value already is
        Store, Jump, Tree, End
    };
    struct TCode {
        uint8_t Op;
        uint32_t Arg;   // a leaf's offset; a store's offset of the slot's value; a tree's index
        uint32_t Extra; // a jump's target; a store's first operation
    };
    static uint8_t LeafOp(TOp op, TBase base) { return uint8_t(op + int(base)); }
    static TOp OpOf(TFormulaOp op);
    // Runs from an operation to the end, or through the next store only, from a running value;
    // checked or not.
    template <bool CheckEach>
    void run(TFormulaContext &ctx, size_t from, bool oneAssignment, double value) const;
    std::vector<TCode> FCode;
    std::vector<int> FPos; // the formula position of each operation that can fail
    // For a store, the variable its assignment started from when that load left the list.
    std::vector<uint32_t> FReload;
    std::vector<double> FConstants;
    std::vector<const TFormulaStmt *> FTrees;
    // The formula's own variables, which start from zero on every run.
    int FOwnSlotsBegin = 0, FOwnSlotsEnd = 0;

    friend TFormulaFlatProgram FlattenFormula(const TFormulaStmt &, int, int);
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

// The list of operations of a formula whose own variables are the slots from firstOwnSlot on.
TFormulaFlatProgram FlattenFormula(const TFormulaStmt &body, int firstOwnSlot, int slotCount);

// A compiled formula: its source, its statements and their list of operations.
struct TFormulaProgram {
    TFormulaSource Source;
    TFormulaStmtPtr Body;
    TFormulaFlatProgram Flat;
    // The context of a run on inputs in memory, all but the inputs set once.
    TFormulaContext InputsContext{};
};
