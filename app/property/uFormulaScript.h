#pragma once
// The interpreter of the IPTU formulas: a small Pascal dialect (var declarations, begin/end
// blocks, assignments, if/then/else, Pascal's arithmetic, comparisons and boolean operators,
// comments in the three Pascal forms, names in any letter case). The host declares its
// variables and input functions, compiles a formula once and runs it per property; input
// functions are answered by a resolver callback. A formula reaches nothing outside its own
// variables and the resolver.
//
// Types follow Pascal: Integer (64 bits), Real, Boolean and String. Integer operands widen to
// Real; "/" always gives a Real, "div" and "mod" take Integers only; and/or/xor/not are logical
// on Booleans (and/or stop early) and bitwise on Integers. Mismatched types are compile errors.
// Built-ins: Abs, Sqr, Sqrt, Round (halves to even), Trunc, Int, Frac, Power, Min, Max, Exp, Ln.
// Division by zero, overflow and invalid real operations raise EFormulaRuntimeError.

#include "Tarvik.Exceptions.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <span>
#include <vector>

// Errors of the formula interpreter.
class EFormulaError : public Tarvik::Exception {
public:
    using Tarvik::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EFormulaError"); }
};
// Misuse of the host interface (a malformed function declaration, a name declared twice).
TARVIK_EXCEPTION(EFormulaDeclarationError, EFormulaError)
// An error while running a formula: division by zero, overflow, a formula that did not compile.
TARVIK_EXCEPTION(EFormulaRuntimeError, EFormulaError)

// Answers a call of an input function: its index (the order of AddFunction, from 0) and its
// name in upper case. Whatever the resolver throws reaches the caller of Execute unchanged.
using TFormulaResolver = std::function<double(int index, const QString &upperName)>;

// A named item of the script and its current value.
struct TFormulaItem {
    QString Name;
    QVariant Value;
};

struct TFormulaProgram;
struct TFormulaSlot;
struct TFormulaFunction;

class TFormulaScript {
public:
    // Deepest nesting of blocks, statements and expressions a formula may have.
    static constexpr int MaxNesting = 200;

    TFormulaScript();
    ~TFormulaScript();
    TFormulaScript(const TFormulaScript &) = delete;
    TFormulaScript &operator=(const TFormulaScript &) = delete;

    // Declares a host variable, e.g. the result variable ("real", 0.0). Host variables keep
    // their value between runs. A declaration drops the compiled formula.
    void AddVariable(const QString &name, const QString &typeName = QStringLiteral("real"),
                     const QVariant &initialValue = 0.0);
    // Declares an input function from a text such as "function Area_Terreno: real;" and
    // returns its index. A declaration drops the compiled formula.
    int AddFunction(const QString &declaration);

    // The program that a formula text stands for: "begin end." for an empty text, the text
    // itself when it contains "end." in any letter case, otherwise the text inside begin/end.
    static QString ProgramText(const QString &formula);

    // Compiles a formula text (after the rule of ProgramText). On failure ErrorMsg tells where
    // ("Linha 2, coluna 7: ...") and what went wrong.
    bool Compile(const QString &formula);
    bool IsCompiled() const;
    QString ErrorMsg() const { return FErrorMsg; }
    int ErrorLine() const { return FErrorLine; }
    int ErrorColumn() const { return FErrorColumn; }

    // Runs the compiled formula. Variables the formula declares start from zero on every run.
    void Execute(const TFormulaResolver &resolver);
    // Runs it with the input functions' values at hand, input i at inputs[i] (one for each
    // AddFunction), as a resolver answering them would: for a host that has its inputs in memory
    // and reads them without a call each.
    void ExecuteWithInputs(std::span<const double> inputs);

    // The value of a host or formula variable (case-insensitive); null when there is none.
    QVariant Variable(const QString &name) const;
    // Sets a host variable between runs (a result variable back to its start, for instance);
    // EFormulaDeclarationError for an unknown name or a value not of the variable's type.
    void SetVariable(const QString &name, const QVariant &value);
    // The index of a host variable, for a host that reads or sets a real one around every run
    // without looking its name up each time; -1 when there is none.
    int HostVariableIndex(const QString &name) const;
    // The value of the real host variable of that index; SetRealVariable refuses as SetVariable.
    double RealVariable(int index) const;
    void SetRealVariable(int index, double value);
    // Every input function, host variable and formula variable with its value, in ascending
    // case-insensitive order of name. Reading an input function asks the resolver.
    QList<TFormulaItem> Items(const TFormulaResolver &resolver) const;

private:
    void requireNotRunning() const;
    void dropProgram();
    // Refuses a script without a program or already running; clears the formula's variables.
    void startRun();
    [[noreturn]] void refuseRun() const;
    [[noreturn]] void refuseInputs(size_t given) const;
    void requireNewName(const QString &name) const;
    int findSlot(const QString &name) const;
    TFormulaSlot &realHostSlot(int index);

    std::vector<TFormulaSlot> FSlots;          // host variables first, then the formula's own
    std::vector<TFormulaFunction> FFunctions;
    int FHostSlotCount = 0;
    std::unique_ptr<TFormulaProgram> FProgram;
    QString FErrorMsg;
    int FErrorLine = 0;
    int FErrorColumn = 0;
    bool FRunning = false;
};
