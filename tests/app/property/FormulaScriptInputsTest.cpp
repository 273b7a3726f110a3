/*
 * Checks that a compiled formula run on a vector of input values ends as it does when a resolver
 * callback supplies them. A script is given a host variable R and its input functions, is
 * compiled, and is then run; Outcome turns a run into one string, the value of R or the error
 * text, so that successes and failures compare alike. The vector is read in the order in which the
 * functions were declared. R outlives a run, so the tests that run a script twice put it back to 0
 * in between.
 */
#include "uFormulaScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// What a run leaves: the result, or the error's message.
QString Outcome(TFormulaScript &script, const std::function<void()> &run)
{
    try {
        run();
        // Seventeen significant digits tell two different finite doubles apart, so equal strings
        // mean equal results down to the last bit. Comparing text also lets two NaN results match,
        // which comparing the doubles would not.
        return QString::number(script.Variable(QStringLiteral("R")).toDouble(), 'g', 17);
    } catch (const EFormulaRuntimeError &error) {
        // The message includes the line and column, so two runs that fail with the same kind of
        // error at different operators still differ.
        return error.Message();
    }
}

} // namespace

// Inputs handed over in memory run exactly as a resolver answering the same values: every result
// and every error, at the step where the resolver's run fails.
TEST(FormulaScriptInputs, InMemoryInputsRunAsAResolverAnsweringThem)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct TCase {
        const char *Formula;
        std::vector<double> Inputs; // A, B, C, D
    };
    // No expected result is listed because only the agreement of the two runs is tested. In the
    // fifth case 1 * 2 / 0 must fail at the division, before D = 1e300 is used. In the bracketed
    // case B + C is 2e308, above the largest double (about 1.8e308), so the sum overflows before A
    // is applied.
    const TCase cases[] = {
        {"R := A * B * C * D;", {1.5, 2.25, 3.0, 0.1}},
        {"R := A + B - C / D;", {1.0, 2.0, 3.0, 7.0}},
        {"R := A / B;", {1.0, 0.0, 0, 0}},
        {"R := A * B / C * D;", {1e200, 1e200, 0.0, 1.0}}, // the overflow comes before the division
        {"R := A * B / C * D;", {1.0, 2.0, 0.0, 1e300}},
        {"R := A - B;", {inf, 1.0, 0, 0}},
        {"R := A * B;", {0.0, inf, 0, 0}},
        {"R := A / B;", {1.0, inf, 0, 0}},   // a finite result from an infinite input
        {"R := A + B;", {nan, 1.0, 0, 0}},
        {"R := 2 * A * 0.5 + B;", {3.0, 4.0, 0, 0}},
        {"R := A * (B + C) * D;", {2.0, 1e308, 1e308, 1.0}},
        {"var x: real; begin x := A * B; if C > 1.3 then x := x * 0.9; R := x * D / 100; end.", {2.0, 3.0, 1.4, 5.0}},
        {"var x: real; begin x := A * B; if C > 1.3 then x := x / D; R := x; end.", {2.0, 3.0, 1.4, 0.0}},
        {"R := Max(A, B) * Sqrt(C) - D;", {1.0, 2.0, -1.0, 0.0}},
    };
    for (const TCase &c : cases) {
        TFormulaScript script;
        script.AddVariable(QStringLiteral("R"));
        for (const char *name : {"A", "B", "C", "D"})
            script.AddFunction(QStringLiteral("function %1: real;").arg(QLatin1String(name)));
        ASSERT_TRUE(script.Compile(QString::fromUtf8(c.Formula))) << c.Formula << script.ErrorMsg().toStdString();

        // The functions are declared in the order A, B, C, D, so the index passed to the resolver
        // is also the position in Inputs.
        const QString resolved = Outcome(script, [&] {
            script.Execute([&](int index, const QString &) { return c.Inputs[index]; });
        });
        // Without this reset, a second run that stored nothing in R would still show the first
        // run's result and pass.
        script.SetVariable(QStringLiteral("R"), 0.0);
        const QString inMemory = Outcome(script, [&] { script.ExecuteWithInputs(c.Inputs); });
        EXPECT_EQ(inMemory, resolved) << c.Formula;
    }
}

TEST(FormulaScriptInputs, FewerValuesThanInputFunctionsAreRefused)
{
    TFormulaScript script;
    script.AddVariable(QStringLiteral("R"));
    script.AddFunction(QStringLiteral("function A: real;"));
    script.AddFunction(QStringLiteral("function B: real;"));
    // The formula calls A alone, yet one value is not enough: the count is checked against the
    // declared functions, not against those the formula uses.
    ASSERT_TRUE(script.Compile(QStringLiteral("R := A;")));
    const std::vector<double> one = {1.0};
    try {
        script.ExecuteWithInputs(one);
        FAIL() << "no exception";
    } catch (const EFormulaRuntimeError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("A fórmula tem 2 funções de entrada e recebeu 1 valores."));
    }
}

// A variable read right after it was stored, on every path or on some, and a failure after such a
// read: the value read is the variable's, whichever way the run came.
TEST(FormulaScriptInputs, AVariableReadAfterItsAssignmentHasItsValueOnEveryPath)
{
    struct TCase {
        const char *Formula;
        std::vector<double> Inputs; // A, B, C, D
        const char *Outcome;
    };
    // Each pair of similar formulas drives the same text down both branches. With A * B = 6, C = 2
    // gives 6 * 4 + 1 = 25 and C = 0 gives 6 / 4 + 1 = 2.5. The two failing cases expect the
    // position of the operator: column 35 is the '/' and column 39 is the second '*', where 1e200
    // * 1e200 overflows.
    const TCase cases[] = {
        {"var x, y: real; begin x := A; y := B; if C > 1 then x := D; R := x; end.", {2.0, 3.0, 0.0, 5.0}, "2"},
        {"var x, y: real; begin x := A; y := B; if C > 1 then x := D; R := x; end.", {2.0, 3.0, 2.0, 5.0}, "5"},
        {"var x, y: real; begin x := A; if C > 1 then y := B else x := D; R := x * 1; end.", {2.0, 3.0, 2.0, 5.0}, "2"},
        {"var x, y: real; begin x := A; if C > 1 then y := B else x := D; R := x * 1; end.", {2.0, 3.0, 0.0, 5.0}, "5"},
        {"var x: real; begin x := A * B; if C > 1 then x := x * D else x := x / D; R := x + 1; end.", {2.0, 3.0, 2.0, 4.0}, "25"},
        {"var x: real; begin x := A * B; if C > 1 then x := x * D else x := x / D; R := x + 1; end.", {2.0, 3.0, 0.0, 4.0}, "2.5"},
        {"var x: real; begin x := A; if (C > 1) and (D > 1) then x := 5; R := x * 2; end.", {2.0, 3.0, 2.0, 4.0}, "10"},
        {"var x: real; begin x := A; if C > 1 then R := 7; R := x * 2; end.", {2.0, 3.0, 2.0, 4.0}, "4"},
        {"var x: real; begin x := A; R := x / B; end.", {2.0, 0.0, 0.0, 0.0}, "Divisão por zero (linha 1, coluna 35)."},
        {"var x: real; begin x := A * B; x := x * C; R := x; end.", {1e200, 1.0, 1e200, 0.0},
         "Estouro de ponto flutuante (linha 1, coluna 39)."},
    };
    for (const TCase &c : cases) {
        TFormulaScript script;
        script.AddVariable(QStringLiteral("R"));
        for (const char *name : {"A", "B", "C", "D"})
            script.AddFunction(QStringLiteral("function %1: real;").arg(QLatin1String(name)));
        ASSERT_TRUE(script.Compile(QString::fromUtf8(c.Formula))) << c.Formula << script.ErrorMsg().toStdString();
        // Here the outcome is fixed as text, so a mistake shared by both ways of running would
        // show, which a comparison of one with the other cannot reveal.
        EXPECT_EQ(Outcome(script, [&] { script.ExecuteWithInputs(c.Inputs); }), QString::fromUtf8(c.Outcome))
            << c.Formula;
        // Clears the result of the in-memory run, so the resolver's run has to produce the value
        // itself.
        script.SetVariable(QStringLiteral("R"), 0.0);
        EXPECT_EQ(Outcome(script, [&] { script.Execute([&](int index, const QString &) { return c.Inputs[index]; }); }),
                  QString::fromUtf8(c.Outcome))
            << c.Formula;
    }
}
