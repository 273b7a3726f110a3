// A compiled IPTU formula run per property with its inputs read from the property's record, then
// the same arithmetic written in C++ over the same records: ns_formula and ns_cpp are the time
// per property, x_cpp the one over the other, in the thread's CPU time. Each iteration takes the
// next of 64 property records, whose address the compiler cannot follow, so both read their inputs
// from memory every time. ns_resolver is the interpreter asking a resolver callback for each input
// instead, as a host whose inputs are computed on demand runs it. The three are timed in
// alternating rounds and each counts its quickest round: on a shared machine the load changes
// from one moment to the next, and so it weighs on no side alone.

#include "ThreadClock.h"
#include "uFormulaScript.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <algorithm>
#include <array>

namespace {

constexpr int PropertyCount = 64;
constexpr int Runs = 1000000;
constexpr int Rounds = 20;
constexpr int RunsPerRound = Runs / Rounds;

// The inputs of a land-value formula, in the order the script declares them.
enum TInput { AreaTerreno, FracaoIdeal, ValorM2Terreno, FatorLocalizacao, Topografia, Situacao, Pedologia, InputCount };
const char *const InputNames[InputCount] = {"Area_Terreno", "Fracao_Ideal", "Valor_M2_Terreno", "Fator_Localizacao",
                                            "Topografia",   "Situacao",     "Pedologia"};

using TProperty = std::array<double, InputCount>;

QStringList LandValueInputs()
{
    QStringList names;
    for (const char *name : InputNames)
        names.append(QString::fromLatin1(name));
    return names;
}

std::array<TProperty, PropertyCount> Properties()
{
    std::array<TProperty, PropertyCount> properties{};
    for (int p = 0; p < PropertyCount; ++p)
        for (int i = 0; i < InputCount; ++i)
            properties[p][i] = 1.0 + 0.01 * (p + 1) * (i + 1);
    return properties;
}

// The C++ arithmetic over the same properties, one round; seconds.
template <class Arithmetic>
double NativeSeconds(const std::array<TProperty, PropertyCount> &properties, Arithmetic arithmetic)
{
    const double start = ThreadSeconds();
    for (int p = 0; p < RunsPerRound; ++p) {
        const TProperty *property = &properties[p & (PropertyCount - 1)];
        benchmark::DoNotOptimize(property);
        double result = arithmetic(*property);
        benchmark::DoNotOptimize(result);
    }
    return ThreadSeconds() - start;
}

// Input function i of the script reads input i of the property.
template <class Arithmetic>
void FormulaScript(benchmark::State &state, const QString &variable, const QString &formula,
                   const QStringList &functions, Arithmetic arithmetic)
{
    const auto properties = Properties();
    TFormulaScript script;
    script.AddVariable(variable, QStringLiteral("real"), 0.0);
    for (const QString &function : functions)
        script.AddFunction(QStringLiteral("function %1: real;").arg(function));
    if (!script.Compile(formula)) {
        state.SkipWithError(script.ErrorMsg().toUtf8().constData());
        return;
    }
    const TProperty *property = &properties[0];
    const TFormulaResolver resolver = [&](int index, const QString &) { return (*property)[index]; };
    // Every way computes the same value for every property.
    for (const TProperty &each : properties) {
        property = &each;
        script.Execute(resolver);
        const double resolvedValue = script.Variable(variable).toDouble();
        script.ExecuteWithInputs(each);
        if (resolvedValue != arithmetic(each) || script.Variable(variable).toDouble() != arithmetic(each)) {
            state.SkipWithError("the C++ arithmetic does not compute the formula's value");
            return;
        }
    }
    int p = 0;
    for (auto _ : state)
        script.ExecuteWithInputs(properties[p++ & (PropertyCount - 1)]);

    double interpreted = 1e300, native = 1e300, resolved = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        double start = ThreadSeconds();
        for (int r = 0; r < RunsPerRound; ++r)
            script.ExecuteWithInputs(properties[r & (PropertyCount - 1)]);
        interpreted = std::min(interpreted, ThreadSeconds() - start);
        benchmark::DoNotOptimize(script.Variable(variable));

        native = std::min(native, NativeSeconds(properties, arithmetic));

        start = ThreadSeconds();
        for (int r = 0; r < RunsPerRound; ++r) {
            property = &properties[r & (PropertyCount - 1)];
            script.Execute(resolver);
        }
        resolved = std::min(resolved, ThreadSeconds() - start);
    }
    state.counters["ns_formula"] = interpreted * 1e9 / RunsPerRound;
    state.counters["ns_cpp"] = native * 1e9 / RunsPerRound;
    state.counters["x_cpp"] = interpreted / native;
    state.counters["ns_resolver"] = resolved * 1e9 / RunsPerRound;
}

const QString VvtFormula = QStringLiteral(
    "VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * "
    "PEDOLOGIA;\r\n");

void BM_DefaultVvtFormula(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvt"), VvtFormula, LandValueInputs(), [](const TProperty &in) {
        return (in[AreaTerreno] * in[FracaoIdeal]) * in[ValorM2Terreno] * in[FatorLocalizacao] * in[Topografia] *
               in[Situacao] * in[Pedologia];
    });
}

// The land value formula in its usual hand-edited shape: local variable, condition, division.
const QString EditedVvtFormula = QStringLiteral(
    "var base: real;\r\n"
    "begin\r\n"
    "  base := AREA_TERRENO * FRACAO_IDEAL * VALOR_M2_TERRENO;\r\n"
    "  if FATOR_LOCALIZACAO > 1.3 then base := base * 0.9;\r\n"
    "  VVT := base * FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * PEDOLOGIA / 100;\r\n"
    "end.\r\n");

void BM_EditedVvtFormula(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvt"), EditedVvtFormula, LandValueInputs(), [](const TProperty &in) {
        double base = in[AreaTerreno] * in[FracaoIdeal] * in[ValorM2Terreno];
        if (in[FatorLocalizacao] > 1.3)
            base = base * 0.9;
        return base * in[FatorLocalizacao] * in[Topografia] * in[Situacao] * in[Pedologia] / 100;
    });
}

// The property value: two inputs (vvt and vve) added.
void BM_DefaultVviFormula(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvi"), QStringLiteral("VVI := VVT + VVE;\r\n"), {"vvt", "vve"},
                  [](const TProperty &in) { return in[AreaTerreno] + in[FracaoIdeal]; });
}

} // namespace

BENCHMARK(BM_DefaultVvtFormula)->Iterations(Runs);
BENCHMARK(BM_EditedVvtFormula)->Iterations(Runs);
BENCHMARK(BM_DefaultVviFormula)->Iterations(Runs);

BENCHMARK_MAIN();
