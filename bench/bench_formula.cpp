// A compiled default IPTU formula run per property, beside the same arithmetic in C++.
// Each iteration takes the next of 64 property records, so the inputs change every run.

#include "uFormulaScript.h"

#include <benchmark/benchmark.h>

#include <QStringList>

#include <array>

namespace {

constexpr int PropertyCount = 64;
constexpr int Runs = 1000000;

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

// Input function i of the script reads input i of the property.
void FormulaScript(benchmark::State &state, const QString &variable, const QString &formula,
                   const QStringList &functions)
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
    int p = 0;
    for (auto _ : state) {
        property = &properties[p++ & (PropertyCount - 1)];
        script.Execute(resolver);
    }
    benchmark::DoNotOptimize(script.Variable(variable));
}

// What the interpreter computes, written in C++ over the same inputs.
template <class Arithmetic>
void NativeCode(benchmark::State &state, Arithmetic arithmetic)
{
    const auto properties = Properties();
    int p = 0;
    for (auto _ : state) {
        const TProperty &property = properties[p++ & (PropertyCount - 1)];
        double result = arithmetic(property);
        benchmark::DoNotOptimize(result);
    }
}

const QString VvtFormula = QStringLiteral(
    "VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * "
    "PEDOLOGIA;\r\n");

void BM_DefaultVvtFormula_Interpreted(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvt"), VvtFormula, LandValueInputs());
}

void BM_DefaultVvtFormula_Cpp(benchmark::State &state)
{
    NativeCode(state, [](const TProperty &in) {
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

void BM_EditedVvtFormula_Interpreted(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvt"), EditedVvtFormula, LandValueInputs());
}

void BM_EditedVvtFormula_Cpp(benchmark::State &state)
{
    NativeCode(state, [](const TProperty &in) {
        double base = in[AreaTerreno] * in[FracaoIdeal] * in[ValorM2Terreno];
        if (in[FatorLocalizacao] > 1.3)
            base = base * 0.9;
        return base * in[FatorLocalizacao] * in[Topografia] * in[Situacao] * in[Pedologia] / 100;
    });
}

// The property value: two inputs (vvt and vve) added.
void BM_DefaultVviFormula_Interpreted(benchmark::State &state)
{
    FormulaScript(state, QStringLiteral("vvi"), QStringLiteral("VVI := VVT + VVE;\r\n"), {"vvt", "vve"});
}

void BM_DefaultVviFormula_Cpp(benchmark::State &state)
{
    NativeCode(state, [](const TProperty &in) { return in[AreaTerreno] + in[FracaoIdeal]; });
}

} // namespace

BENCHMARK(BM_DefaultVvtFormula_Interpreted)->Iterations(Runs);
BENCHMARK(BM_DefaultVvtFormula_Cpp)->Iterations(Runs);
BENCHMARK(BM_EditedVvtFormula_Interpreted)->Iterations(Runs);
BENCHMARK(BM_EditedVvtFormula_Cpp)->Iterations(Runs);
BENCHMARK(BM_DefaultVviFormula_Interpreted)->Iterations(Runs);
BENCHMARK(BM_DefaultVviFormula_Cpp)->Iterations(Runs);

BENCHMARK_MAIN();
