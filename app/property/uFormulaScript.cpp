/*
 * Holds the variables and input functions declared by a host, compiles a formula against them and
 * runs it as often as wanted. FSlots carries the host's variables first and the formula's own
 * behind them, with FHostSlotCount as the border. A compiled program points straight into FSlots
 * and FFunctions, so declaring or compiling drops it before either may change size. The order is
 * declare, compile, run, then read the variables.
 */
#include "uFormulaScript.h"

#include "uFormulaScriptNodes.h"
#include "uFormulaScriptParser.h"

#include <algorithm>

namespace {

// Stands in for a missing resolver: a formula run without one may not call input functions.
double NoResolver(int, const QString &name)
{
    throw EFormulaRuntimeError(QStringLiteral("Nenhum valor fornecido para '%1'.").arg(name));
}
// Contexts keep the address of a resolver, so the fallback has to be a lasting object and not a
// temporary.
const TFormulaResolver MissingResolver = &NoResolver;

} // namespace

TFormulaScript::TFormulaScript() = default;
TFormulaScript::~TFormulaScript() = default;

// Variables and functions share one set of names, compared without regard to case: after a
// variable Area, a function AREA is refused. Both callers drop the program first, so names
// declared by the previous formula are free again.
void TFormulaScript::requireNewName(const QString &name) const
{
    if (!IsFormulaName(name))
        throw EFormulaDeclarationError(QStringLiteral("Nome inválido para a fórmula: '%1'").arg(name));
    const bool taken =
        findSlot(name) >= 0 || std::any_of(FFunctions.begin(), FFunctions.end(), [&](const TFormulaFunction &f) {
            return f.Name.compare(name, Qt::CaseInsensitive) == 0;
        });
    if (taken)
        throw EFormulaDeclarationError(QStringLiteral("Nome declarado duas vezes na fórmula: '%1'").arg(name));
}

void TFormulaScript::requireNotRunning() const
{
    // A resolver must not change the script it is answering for.
    if (FRunning)
        throw EFormulaRuntimeError(QStringLiteral("A fórmula não pode ser alterada durante a sua execução."));
}

void TFormulaScript::dropProgram()
{
    // Must come first: a refused call then leaves the running program and its slots untouched.
    requireNotRunning();
    FProgram.reset();
    FSlots.resize(FHostSlotCount);
}

void TFormulaScript::AddVariable(const QString &name, const QString &typeName, const QVariant &initialValue)
{
    dropProgram();
    requireNewName(name);
    const auto type = FormulaTypeFromName(typeName.toUpper());
    if (!type)
        throw EFormulaDeclarationError(QStringLiteral("Tipo desconhecido na fórmula: '%1'").arg(typeName));
    // Filled and checked as a local, so a refused declaration adds no slot, although the previous
    // program is already gone. The count must rise together with the push, or the next dropProgram
    // would cut the new variable off.
    TFormulaSlot slot;
    slot.Name = name;
    slot.Type = *type;
    if (!slot.Assign(initialValue))
        throw EFormulaDeclarationError(
            QStringLiteral("Valor inicial de '%1' não é do tipo %2").arg(name, FormulaTypeName(*type)));
    FSlots.push_back(std::move(slot));
    ++FHostSlotCount;
}

int TFormulaScript::AddFunction(const QString &declaration)
{
    dropProgram();
    QString name;
    try {
        name = ParseFunctionDeclaration(declaration);
    } catch (const TFormulaSyntaxError &error) {
        // Turns the parser's internal error into the exception type that the host interface
        // promises.
        throw EFormulaDeclarationError(error.Message);
    }
    requireNewName(name);
    // Functions are only appended, so an index handed out earlier stays valid. The upper-case name
    // is stored once for the resolver calls.
    FFunctions.push_back({name, name.toUpper()});
    return int(FFunctions.size()) - 1;
}

QString TFormulaScript::ProgramText(const QString &formula) { return TFormulaSource::FromFormula(formula).Program; }

bool TFormulaScript::Compile(const QString &formula)
{
    dropProgram();
    FErrorMsg.clear();
    FErrorLine = FErrorColumn = 0;
    // Kept local until everything has succeeded, so a failure on the way leaves FProgram empty.
    auto program = std::make_unique<TFormulaProgram>();
    program->Source = TFormulaSource::FromFormula(formula);
    try {
        program->Body = ParseFormulaProgram(program->Source, FSlots, FFunctions);
    } catch (const TFormulaSyntaxError &error) {
        // The parser may have added variables before it met the error; they go, and only the
        // host's remain.
        FSlots.resize(FHostSlotCount);
        std::tie(FErrorLine, FErrorColumn) = program->Source.LineColumn(error.Pos);
        FErrorMsg = QStringLiteral("Linha %1, coluna %2: %3").arg(FErrorLine).arg(FErrorColumn).arg(error.Message);
        return false;
    }
    // The two counts bound the formula's own slots: with 3 host variables and 2 declared in the
    // formula they are 3 and 5, meaning slots 3 and 4.
    program->Flat = FlattenFormula(*program->Body, FHostSlotCount, int(FSlots.size()));
    // The slots stay where they are while the program lives: declarations drop it first.
    program->InputsContext = {FSlots.data(), &MissingResolver, nullptr, &program->Source, FFunctions.data()};
    // Moving the pointer leaves the program at its address, so the context's pointer to Source
    // stays valid.
    FProgram = std::move(program);
    return true;
}

bool TFormulaScript::IsCompiled() const { return FProgram != nullptr; }

// The program itself clears the formula's variables as it starts.
inline void TFormulaScript::startRun()
{
    if (!FProgram || FRunning) [[unlikely]]
        refuseRun();
}

void TFormulaScript::Execute(const TFormulaResolver &resolver)
{
    // Has to precede the flag guard: if a resolver calls Execute again, the refusal must not run a
    // guard that clears the outer run's flag.
    startRun();
    // An empty resolver is swapped for the fallback, which names the function that was asked for
    // instead of failing with std::bad_function_call.
    TFormulaContext ctx{FSlots.data(), resolver ? &resolver : &MissingResolver, nullptr, &FProgram->Source,
                        FFunctions.data()};
    // Clears the flag on leaving the scope, also when the resolver or the formula throws;
    // otherwise the script would refuse every later run and change.
    struct TRunningFlag {
        bool &Flag;
        ~TRunningFlag() { Flag = false; }
    } runningFlag{FRunning};
    FRunning = true;
    FProgram->Flat.RunResolving(ctx);
}

void TFormulaScript::ExecuteWithInputs(std::span<const double> inputs)
{
    // Surplus values are accepted: with 3 functions, 2 values are refused and 4 pass. The check is
    // what allows the run to read inputs by index from a bare pointer.
    if (inputs.size() < FFunctions.size()) [[unlikely]]
        refuseInputs(inputs.size());
    startRun();
    // No code of the host runs meanwhile, so nothing can reach the script during the run.
    FProgram->InputsContext.Inputs = inputs.data();
    FProgram->Flat.Run(FProgram->InputsContext);
}

void TFormulaScript::refuseInputs(size_t given) const
{
    throw EFormulaRuntimeError(QStringLiteral("A fórmula tem %1 funções de entrada e recebeu %2 valores.")
                                   .arg(FFunctions.size())
                                   .arg(given));
}

void TFormulaScript::refuseRun() const
{
    // A stored message means the last compile failed; an empty one means that none was tried or
    // that a declaration dropped the program.
    if (!FProgram)
        throw EFormulaRuntimeError(FErrorMsg.isEmpty()
                                       ? QStringLiteral("A fórmula não foi compilada.")
                                       : QStringLiteral("A fórmula não compila: %1").arg(FErrorMsg));
    throw EFormulaRuntimeError(QStringLiteral("A fórmula já está em execução."));
}

int TFormulaScript::findSlot(const QString &name) const
{
    for (size_t i = 0; i < FSlots.size(); ++i)
        if (FSlots[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QVariant TFormulaScript::Variable(const QString &name) const
{
    const int slot = findSlot(name);
    return slot < 0 ? QVariant() : FSlots[slot].Value();
}

void TFormulaScript::SetVariable(const QString &name, const QVariant &value)
{
    requireNotRunning();
    const int slot = findSlot(name);
    // Slots from FHostSlotCount on belong to the formula and are refused like unknown names.
    if (slot < 0 || slot >= FHostSlotCount)
        throw EFormulaDeclarationError(QStringLiteral("Variável não declarada na fórmula: '%1'").arg(name));
    // Assigning to a copy keeps the old value when the new one does not fit the type. The slot is
    // then overwritten in place, so the compiled program remains usable.
    TFormulaSlot changed = FSlots[slot];
    if (!changed.Assign(value))
        throw EFormulaDeclarationError(
            QStringLiteral("Valor de '%1' não é do tipo %2").arg(name, FormulaTypeName(changed.Type)));
    FSlots[slot] = std::move(changed);
}

int TFormulaScript::HostVariableIndex(const QString &name) const
{
    const int slot = findSlot(name);
    // An unknown name gives -1 through the first branch, since -1 is below the count; a formula's
    // own variable gives -1 through the second.
    return slot < FHostSlotCount ? slot : -1;
}

TFormulaSlot &TFormulaScript::realHostSlot(int index)
{
    if (index < 0 || index >= FHostSlotCount || FSlots[index].Type != TFormulaType::Real)
        throw EFormulaDeclarationError(QStringLiteral("Variável real não declarada na fórmula: %1").arg(index));
    return FSlots[index];
}

double TFormulaScript::RealVariable(int index) const
{
    // The cast only reuses the checks of realHostSlot; nothing is modified through it.
    return const_cast<TFormulaScript *>(this)->realHostSlot(index).Real;
}

void TFormulaScript::SetRealVariable(int index, double value)
{
    requireNotRunning();
    realHostSlot(index).Real = value;
}

QList<TFormulaItem> TFormulaScript::Items(const TFormulaResolver &resolver) const
{
    // Slots first, then functions; sorted by name before any function is asked for its value.
    std::vector<int> order(FSlots.size() + FFunctions.size());
    for (int i = 0; i < int(order.size()); ++i)
        order[i] = i;
    auto nameOf = [&](int i) -> const QString & {
        return i < int(FSlots.size()) ? FSlots[i].Name : FFunctions[i - FSlots.size()].Name;
    };
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return nameOf(a).compare(nameOf(b), Qt::CaseInsensitive) < 0; });
    QList<TFormulaItem> items;
    for (int i : order) {
        if (i < int(FSlots.size())) {
            items.append({FSlots[i].Name, FSlots[i].Value()});
        } else {
            const TFormulaFunction &function = FFunctions[i - FSlots.size()];
            // Places after the slots are functions: with 4 slots, place 6 is function 2. Without a
            // resolver the function is still listed, with a null value.
            const int index = i - int(FSlots.size());
            items.append({function.Name, resolver ? QVariant(resolver(index, function.UpperName)) : QVariant()});
        }
    }
    return items;
}
