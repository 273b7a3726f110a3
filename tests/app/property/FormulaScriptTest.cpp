/*
 * Exercises the formula language through its public interface: declare variables and input
 * functions, compile a text, execute it with a resolver, then read the variables back. NewScript
 * does the declaring for tests of realistic formulas, while TInputs supplies the resolver and logs
 * the names it is asked for. The tests cover how texts are wrapped into programs, run-time errors,
 * the default formulas, Pascal semantics, declarations and compile errors. Compilation must
 * succeed before Execute, and adding a declaration afterwards makes a new compilation necessary.
 * Host variables keep their values between runs, whereas variables declared inside a formula start
 * again from zero.
 */
#include "uFormulaScript.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// The order matters: a function's place here is the index its resolver receives, so UFM_Valor has
// index 3. Reordering the list breaks the test that checks the indexes.
const char *const CommonFunctions[] = {"function Area_Terreno: real;", "function Area_Unidade: real;",
                                       "function Testada_Imovel: real;", "function UFM_Valor: real;"};

// A script with a result variable and the four input functions every IPTU formula has.
std::unique_ptr<TFormulaScript> NewScript(const QString &resultVariable = QStringLiteral("vvt"),
                                          const QStringList &moreFunctions = {})
{
    auto script = std::make_unique<TFormulaScript>();
    // The initial 0.0 is what a formula that assigns nothing leaves as its result.
    script->AddVariable(resultVariable, QStringLiteral("real"), 0.0);
    for (const char *declaration : CommonFunctions)
        script->AddFunction(QString::fromLatin1(declaration));
    // These come after the common functions, so their indexes start at 4. A name must not repeat
    // the result variable or a common function, because AddFunction throws on a name already
    // declared.
    for (const QString &name : moreFunctions)
        script->AddFunction(QStringLiteral("function %1: real;").arg(name));
    return script;
}

// Input values by upper-case name (0 when absent); records every call the formula makes.
struct TInputs {
    // The keys must be upper case whatever the spelling in the declaration or formula, since the
    // resolver is handed upper-case names and the hash lookup is case-sensitive.
    QHash<QString, double> Values;
    QStringList Calls;

    TFormulaResolver Resolver()
    {
        // The lambda holds a pointer to this object, so the TInputs must outlive each run that
        // uses it. Calls keeps growing over successive runs until a test clears it.
        return [this](int, const QString &name) {
            Calls.append(name);
            return Values.value(name);
        };
    }
};

// GoogleTest builds a new fixture for each TEST_F, so compiled formulas, host variables and logged
// calls do not leak from one test to the next. Within a test they do carry over, and several tests
// rely on that.
class FormulaScriptTest : public ::testing::Test {
protected:
    double Run(const QString &formula)
    {
        // EXPECT is used because ASSERT needs a function returning void. After a failed
        // compilation the run goes on to Execute, which throws and so ends the test.
        EXPECT_TRUE(Script->Compile(formula)) << formula.toStdString() << " -> " << Script->ErrorMsg().toStdString();
        Script->Execute(Inputs.Resolver());
        // The result was declared as 'vvt' and is read as 'VVT', so each call also depends on
        // variable names being matched without regard to case.
        return Script->Variable(QStringLiteral("VVT")).toDouble();
    }

    std::unique_ptr<TFormulaScript> Script = NewScript();
    TInputs Inputs;
};

TEST_F(FormulaScriptTest, BareStatementsAreWrappedWholeProgramsAreNot)
{
    // The choice to wrap is made on the text alone: if 'end.' occurs in it, in any mix of cases,
    // it is returned as it stands. The last of these four lines shows that an 'END.' inside a
    // comment counts too.
    EXPECT_EQ(TFormulaScript::ProgramText(QStringLiteral("VVT := 1;")), QStringLiteral("begin VVT := 1; end."));
    EXPECT_EQ(TFormulaScript::ProgramText(QStringLiteral("begin VVT := 2; end.")), QStringLiteral("begin VVT := 2; end."));
    EXPECT_EQ(TFormulaScript::ProgramText(QString()), QStringLiteral("begin end."));
    EXPECT_EQ(TFormulaScript::ProgramText(QStringLiteral("VVT := 1; { END. }")), QStringLiteral("VVT := 1; { END. }"));

    EXPECT_EQ(Run(QStringLiteral("VVT := 1;")), 1.0);
    EXPECT_EQ(Run(QStringLiteral("begin VVT := 2; end.")), 2.0);
    EXPECT_EQ(Run(QStringLiteral("Begin\r\n  vvt := 3\r\nEND.\r\n")), 3.0);
    EXPECT_EQ(Run(QStringLiteral("begin VVT := 4; end. anything after the final end. is ignored")), 4.0);
    // Host variables keep their value: the empty formula leaves the last result.
    EXPECT_EQ(Run(QString()), 4.0);

    auto fresh = NewScript();
    ASSERT_TRUE(fresh->Compile(QString()));
    // An empty resolver is accepted here because the formula calls no input function; one would be
    // needed only at the first such call.
    fresh->Execute({});
    EXPECT_EQ(fresh->Variable(QStringLiteral("vvt")), QVariant(0.0));
}

TEST_F(FormulaScriptTest, EndDotInsideACommentOrStringKeepsTheTextUnwrappedAndFails)
{
    // Each text has bare statements plus an 'end.' that is not code, in one of the three comment
    // forms or in a string. The text therefore counts as a whole program and gets no 'begin', and
    // the parser stops at the very first word.
    for (const QString &text : {QStringLiteral("VVT := 1; { fim: end. }"), QStringLiteral("VVT := 1; // END."),
                                QStringLiteral("VVT := 1; (* end. *)"), QStringLiteral("VVT := 1; X := 'end.';")}) {
        EXPECT_FALSE(Script->Compile(text)) << text.toStdString();
        EXPECT_EQ(Script->ErrorMsg(), QStringLiteral("Linha 1, coluna 1: esperado 'begin', encontrado 'VVT'"));
        EXPECT_EQ(Script->ErrorLine(), 1);
        EXPECT_EQ(Script->ErrorColumn(), 1);
        EXPECT_FALSE(Script->IsCompiled());
        // A failed compilation leaves nothing to run, so Execute throws instead of falling back on
        // an earlier formula.
        EXPECT_THROW(Script->Execute(Inputs.Resolver()), EFormulaRuntimeError);
    }
}

TEST_F(FormulaScriptTest, InputFunctionsAreAnsweredByTheResolverWithUpperCaseNames)
{
    QList<int> indexes;
    // The names are written in two different cases, and one call has empty brackets while the
    // other has none; both spellings are calls. The result is 150.5 * 2 + 10 = 311.
    ASSERT_TRUE(Script->Compile(QStringLiteral("vvt := area_terreno * 2 + Ufm_Valor();")));
    Script->Execute([&](int index, const QString &name) {
        indexes.append(index);
        Inputs.Calls.append(name);
        return name == QLatin1String("AREA_TERRENO") ? 150.5 : 10.0;
    });
    EXPECT_EQ(Inputs.Calls, QStringList({"AREA_TERRENO", "UFM_VALOR"}));
    EXPECT_EQ(indexes, QList<int>({0, 3})); // the order of declaration
    EXPECT_EQ(Script->Variable(QStringLiteral("vvt")).toDouble(), 311.0);
}

TEST_F(FormulaScriptTest, CompiledOnceRunsPerPropertyWithNewInputs)
{
    ASSERT_TRUE(Script->Compile(QStringLiteral("VVT := AREA_TERRENO * UFM_VALOR;")));
    // Compile stays outside the loop on purpose: one compiled formula must ask for its inputs
    // afresh on each Execute. For the second property that is 200 * 2.5 = 500.
    for (int property = 1; property <= 3; ++property) {
        Inputs.Values = {{"AREA_TERRENO", 100.0 * property}, {"UFM_VALOR", 2.5}};
        Script->Execute(Inputs.Resolver());
        EXPECT_EQ(Script->Variable(QStringLiteral("VVT")).toDouble(), 250.0 * property);
    }
}

TEST_F(FormulaScriptTest, ResolverErrorsReachTheCallerUnchanged)
{
    // Two statements are needed to see where the run stops: the first stores 5, and the second
    // fails while fetching its operand, before it can store anything.
    ASSERT_TRUE(Script->Compile(QStringLiteral("VVT := 5; VVT := VVT + TESTADA_IMOVEL;")));
    EXPECT_THROW(Script->Execute([](int, const QString &) -> double { throw std::runtime_error("null"); }),
                 std::runtime_error);
    EXPECT_EQ(Script->Variable(QStringLiteral("vvt")).toDouble(), 5.0); // the statements before the error ran
    // The script is usable again after the error.
    Inputs.Values = {{"TESTADA_IMOVEL", 1.0}};
    // No new compilation is needed after the error. The run begins again at the first statement,
    // so the result is 5 + 1 = 6, not a continuation from the point of failure.
    Script->Execute(Inputs.Resolver());
    EXPECT_EQ(Script->Variable(QStringLiteral("vvt")).toDouble(), 6.0);
    // Without a resolver a call fails cleanly.
    EXPECT_THROW(Script->Execute({}), EFormulaRuntimeError);
}

TEST_F(FormulaScriptTest, ResolverCannotChangeTheRunningScript)
{
    ASSERT_TRUE(Script->Compile(QStringLiteral("VVT := AREA_TERRENO;")));
    // Compile is called from inside the resolver, while Execute is still working on the compiled
    // formula. Replacing that formula in mid-run would pull it from under the running code, so the
    // attempt ends the run with an error.
    EXPECT_THROW(Script->Execute([&](int, const QString &) {
        Script->Compile(QStringLiteral("VVT := 2;"));
        return 1.0;
    }),
                 EFormulaRuntimeError);
    // The refused attempt must leave the earlier formula compiled, and the script must accept a
    // new one once the run is over.
    EXPECT_TRUE(Script->IsCompiled());
    EXPECT_EQ(Run(QStringLiteral("VVT := 3;")), 3.0);
}

TEST_F(FormulaScriptTest, RunTimeErrorsRaiseWithTheirPosition)
{
    ASSERT_TRUE(Script->Compile(QStringLiteral("VVT := 1/0;")));
    try {
        Script->Execute(Inputs.Resolver());
        FAIL() << "no exception";
    } catch (const EFormulaRuntimeError &error) {
        // Column 9 is the '/' itself: run-time errors point to the operator, not to the start of
        // the statement or the zero operand.
        EXPECT_EQ(error.Message(), QStringLiteral("Divisão por zero (linha 1, coluna 9)."));
    }

    struct TCase {
        const char *Formula;
        const char *Message;
    };
    // Inputs has no values, so AREA_TERRENO and AREA_UNIDADE are 0. Integers have 64 bits:
    // 9223372036854775807 is the largest, 4294967296 squared is 2 to the power 64, and the
    // smallest integer has no positive counterpart, so Abs and 'div -1' overflow on it. Reals fail
    // as well instead of yielding infinity or NaN: 1e308 * 10 is an overflow and Sqrt(-1) an
    // invalid operation.
    const TCase cases[] = {
        {"VVT := AREA_TERRENO / AREA_UNIDADE;", "Divisão por zero (linha 1, coluna 21)"},
        {"VVT := 0 / 0.0;", "Divisão por zero"},
        {"VVT := 1;\nVVT := 7 div Trunc(AREA_UNIDADE);", "Divisão por zero (linha 2, coluna 10)"},
        {"VVT := 7 mod Round(AREA_UNIDADE);", "Divisão por zero"},
        {"VVT := 9223372036854775807 + 1;", "Estouro de inteiro"},
        {"VVT := -9223372036854775807 - 2;", "Estouro de inteiro"},
        {"VVT := 4294967296 * 4294967296;", "Estouro de inteiro"},
        {"VVT := Abs(-9223372036854775807 - 1);", "Estouro de inteiro"},
        {"VVT := (-9223372036854775807 - 1) div -1;", "Estouro de inteiro"},
        {"VVT := Sqrt(-1);", "Operação de ponto flutuante inválida"},
        {"VVT := Ln(AREA_UNIDADE);", "Estouro de ponto flutuante"},
        {"VVT := Exp(1000);", "Estouro de ponto flutuante"},
        {"VVT := 1e308 * 10;", "Estouro de ponto flutuante"},
        {"VVT := Trunc(1e30);", "Valor fora da faixa dos inteiros"},
        {"VVT := Power(AREA_UNIDADE, -1);", "Divisão por zero"},
    };
    for (const TCase &c : cases) {
        auto script = NewScript();
        ASSERT_TRUE(script->Compile(QString::fromUtf8(c.Formula))) << c.Formula << " " << script->ErrorMsg().toStdString();
        try {
            script->Execute(Inputs.Resolver());
            ADD_FAILURE() << c.Formula << ": no exception";
        } catch (const EFormulaRuntimeError &error) {
            // Only the start is compared, so a case may leave out the position when the kind of
            // error is all it checks.
            EXPECT_TRUE(error.Message().startsWith(QString::fromUtf8(c.Message))) << c.Formula << ": " << error.what();
        }
    }
}

// Every default formula of the eight kinds, declared as the formula engine declares them.
TEST(FormulaScriptDefaults, EveryDefaultFormulaCompilesAndComputes)
{
    // One table serves all the kinds. VVT, VVE and VVI appear as inputs because a kind that builds
    // on an earlier value reads it through an input function, not through a variable of the
    // script.
    const QHash<QString, double> in = {
        {"AREA_TERRENO", 360.0},      {"AREA_UNIDADE", 120.0},       {"TESTADA_IMOVEL", 12.0},
        {"UFM_VALOR", 3.7},           {"VALOR_M2_TERRENO", 45.5},    {"FATOR_LOCALIZACAO", 1.2},
        {"TOPOGRAFIA", 0.9},          {"SITUACAO", 1.1},             {"PEDOLOGIA", 0.95},
        {"FRACAO_IDEAL", 0.5},        {"FATOR_GLEBA", 1.0},          {"VALOR_M2_EDIFICADO", 800.0},
        {"CATEGORIA", 85.0},          {"SUBTIPO", 1.05},             {"CONSERVACAO", 0.8},
        {"VVT", 10000.0},             {"VVE", 25000.0},              {"VVI", 35000.0},
        {"IPTU_ALIQUOTA", 1.5},       {"AREA_TOTAL_EDIFICACAO", 240.0}, {"TCL_ALIQUOTA", 20.0},
        {"TCC_TESTADA", 12.0},        {"TCC_ALIQUOTA", 15.0},        {"TIP_TESTADA", 11.0},
        {"TIP_ALIQUOTA", 12.0},       {"TLP_TESTADA", 10.0},         {"TLP_ALIQUOTA", 9.0},
    };
    // Reads the same table for the expected values, so a change to an input changes both sides
    // together. A misspelt name would give 0 here without a warning.
    auto v = [&](const char *name) { return in.value(QString::fromLatin1(name)); };
    struct TKind {
        QString Variable;
        QStringList Functions;
        QString Formula;
        double Expected;
    };
    // The expected values repeat each formula in C++ with the same grouping, which keeps the
    // rounding alike. For example, VVE is 120 * 800 * 0.85 * 1.05 * 0.8 = 68544, and IPTU_VALOR is
    // 35000 * 0.015 = 525. Some declared functions, such as Fator_Gleba, are not used by their
    // formula; that must not hinder compilation.
    const TKind kinds[] = {
        {"vvt",
         {"Valor_M2_Terreno", "Fator_Localizacao", "Topografia", "Situacao", "Pedologia", "Fracao_Ideal", "Fator_Gleba"},
         "VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * PEDOLOGIA;",
         (v("AREA_TERRENO") * v("FRACAO_IDEAL")) * v("VALOR_M2_TERRENO") * v("FATOR_LOCALIZACAO") * v("TOPOGRAFIA") *
             v("SITUACAO") * v("PEDOLOGIA")},
        {"vve",
         {"Valor_M2_Edificado", "Categoria", "Subtipo", "Conservacao"},
         "VVE := AREA_UNIDADE * VALOR_M2_EDIFICADO * (CATEGORIA / 100) * SUBTIPO * CONSERVACAO;",
         v("AREA_UNIDADE") * v("VALOR_M2_EDIFICADO") * (v("CATEGORIA") / 100) * v("SUBTIPO") * v("CONSERVACAO")},
        {"vvi", {"vvt", "vve"}, "VVI := VVT + VVE;", v("VVT") + v("VVE")},
        {"iptu_valor",
         {"vvi", "iptu_aliquota", "Fator_Gleba"},
         "IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);",
         v("VVI") * (v("IPTU_ALIQUOTA") / 100)},
        {"tcl_valor",
         {"Fracao_Ideal", "Area_Total_Edificacao", "tcl_aliquota"},
         "TCL_VALOR := (TCL_ALIQUOTA / 100) * UFM_VALOR * AREA_UNIDADE;",
         (v("TCL_ALIQUOTA") / 100) * v("UFM_VALOR") * v("AREA_UNIDADE")},
        {"tcc_valor",
         {"TCC_Testada", "Fracao_Ideal", "tcc_aliquota"},
         "TCC_VALOR := (TCC_ALIQUOTA / 100) * UFM_VALOR * TCC_TESTADA;",
         (v("TCC_ALIQUOTA") / 100) * v("UFM_VALOR") * v("TCC_TESTADA")},
        {"tip_valor",
         {"TIP_Testada", "Fracao_Ideal", "tip_aliquota"},
         "TIP_VALOR := (TIP_ALIQUOTA / 100) * UFM_VALOR * TIP_TESTADA;",
         (v("TIP_ALIQUOTA") / 100) * v("UFM_VALOR") * v("TIP_TESTADA")},
        {"tlp_valor",
         {"TLP_Testada", "Fracao_Ideal", "tlp_aliquota"},
         "TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;",
         (v("TLP_ALIQUOTA") / 100) * v("UFM_VALOR") * v("TLP_TESTADA")},
    };
    for (const TKind &kind : kinds) {
        // Each kind needs its own script, because a name can be declared only once: 'vvt' is the
        // result variable of the first kind but an input function of the third.
        auto script = NewScript(kind.Variable, kind.Functions);
        // Stored defaults end with CR LF.
        ASSERT_TRUE(script->Compile(kind.Formula + QStringLiteral("\r\n"))) << script->ErrorMsg().toStdString();
        TInputs inputs{in, {}};
        script->Execute(inputs.Resolver());
        // EXPECT_DOUBLE_EQ allows a difference of 4 units in the last place, so the comparison
        // does not hang on the very last bit.
        EXPECT_DOUBLE_EQ(script->Variable(kind.Variable).toDouble(), kind.Expected) << kind.Formula.toStdString();
    }
}

TEST(FormulaScriptItems, EveryNamedItemSortedWithoutRegardToCaseFunctionsAskedAgain)
{
    auto script = NewScript(QStringLiteral("vvi"), {"vvt", "vve"});
    // Parcial is declared by the formula itself, not by the host, so that the list of items is
    // seen to cover both origins.
    ASSERT_TRUE(script->Compile(QStringLiteral("var Parcial: real; begin Parcial := VVT; VVI := Parcial + VVE; end.")));
    TInputs inputs{{{"VVT", 100.0}, {"VVE", 50.5}, {"AREA_TERRENO", 7.0}}, {}};
    script->Execute(inputs.Resolver());
    EXPECT_EQ(inputs.Calls, QStringList({"VVT", "VVE"}));

    // Drops the two calls made by the run, so that what is logged next comes from Items alone.
    inputs.Calls.clear();
    const QList<TFormulaItem> items = script->Items(inputs.Resolver());
    QStringList names;
    for (const TFormulaItem &item : items)
        names.append(item.Name);
    EXPECT_EQ(names, QStringList({"Area_Terreno", "Area_Unidade", "Parcial", "Testada_Imovel", "UFM_Valor", "vve",
                                  "vvi", "vvt"}));
    // Functions are read in that order, through the resolver.
    EXPECT_EQ(inputs.Calls, QStringList({"AREA_TERRENO", "AREA_UNIDADE", "TESTADA_IMOVEL", "UFM_VALOR", "VVE", "VVT"}));
    // Area_Terreno was not used by the formula, so its 7 can only come from the resolver call made
    // by Items. Parcial (100) and vvi (100 + 50.5 = 150.5) are variables: their values are those
    // left by the last run, and the resolver is not asked for them.
    EXPECT_EQ(items[0].Value, QVariant(7.0));
    EXPECT_EQ(items[2].Value, QVariant(100.0));
    EXPECT_EQ(items[6].Value, QVariant(150.5));
    EXPECT_EQ(script->Variable(QStringLiteral("PARCIAL")), QVariant(100.0));
    EXPECT_FALSE(script->Variable(QStringLiteral("vvt")).isValid()); // a function, not a variable
    // An unknown name gives an invalid QVariant, not an exception, so a caller has to test isValid
    // to tell it from a real 0.
    EXPECT_FALSE(script->Variable(QStringLiteral("nada")).isValid());
}

// Pascal's numbers and operators: each expression is assigned to a real variable R, or, for
// a condition, turned into 1/0.
TEST(FormulaScriptSemantics, PascalArithmeticPrecedenceAndBuiltins)
{
    struct TCase {
        const char *Expression;
        double Expected;
    };
    // 'div' cuts toward zero, so -7 div 2 is -3, and 'mod' takes the sign of the left operand.
    // Round sends halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4. On integers the
    // logical words work on bits: 5 and 3 is 101 and 011, giving 1, and not 0 sets all bits,
    // giving -1. A literal too large for 64 bits becomes a real. The smallest integer mod -1 must
    // be 0, although in C++ the same operation overflows.
    const TCase cases[] = {
        {"7 / 2", 3.5},
        {"7 div 2", 3},
        {"-7 div 2", -3},
        {"7 mod 3", 1},
        {"-7 mod 3", -1},
        {"7 mod -3", 1},
        {"7 div -1", -7},
        {"(-9223372036854775807 - 1) mod -1", 0},
        {"2 + 3 * 4", 14},
        {"(2 + 3) * 4", 20},
        {"10 - 4 - 3", 3},
        {"100 / 10 / 5", 2},
        {"2 * -3", -6},
        {"- 2 * 3 + 1", -5},
        {"1.5e2 + 0.5", 150.5},
        {"$FF", 255},
        {"1E-2", 0.01},
        {"99999999999999999999", 1e20},
        {"5 and 3", 1},
        {"5 or 2", 7},
        {"5 xor 1", 4},
        {"not 0", -1},
        {"Round(2.5)", 2},
        {"Round(3.5)", 4},
        {"Round(-2.5)", -2},
        {"Round(2.6)", 3},
        {"Trunc(-2.7)", -2},
        {"Int(2.7)", 2},
        {"Frac(2.75)", 0.75},
        {"Abs(-3)", 3},
        {"Abs(-2.5)", 2.5},
        {"Sqr(3)", 9},
        {"Sqrt(16)", 4},
        {"Power(2, 10)", 1024},
        {"Min(3, 2.5)", 2.5},
        {"MAX(3, 2)", 3},
        {"Exp(0) + Ln(1)", 1},
        {"Trunc(7.9) div 2", 3},
    };
    for (const TCase &c : cases) {
        TFormulaScript script;
        script.AddVariable(QStringLiteral("R"));
        ASSERT_TRUE(script.Compile(QStringLiteral("R := %1;").arg(QString::fromLatin1(c.Expression))))
            << c.Expression << ": " << script.ErrorMsg().toStdString();
        // The expressions use only literals and built-ins, so no resolver is needed.
        script.Execute({});
        EXPECT_DOUBLE_EQ(script.Variable(QStringLiteral("r")).toDouble(), c.Expected) << c.Expression;
    }

    // 'not' binds tighter than '=', so 'not False = True' reads as (not False) = True. In a
    // string, a doubled apostrophe stands for one, #39 is that same character, and #65#$42 joins
    // decimal 65 and hexadecimal 42 into 'AB'. The sum 0.1 + 0.2 is not equal to 0.3 because reals
    // are compared exactly, without a tolerance.
    const struct {
        const char *Condition;
        bool Expected;
    } conditions[] = {
        {"1 < 2", true},
        {"2 <= 2.0", true},
        {"3 <> 3", false},
        {"not (1 > 2)", true},
        {"(1 < 2) and (2 < 1)", false},
        {"(1 < 2) or (2 < 1)", true},
        {"(1 < 2) xor (2 > 1)", false},
        {"not False = True", true},
        {"'abc' < 'abd'", true},
        {"'ab' + 'c' = 'abc'", true},
        {"'it''s' = 'it' + #39 + 's'", true},
        {"#65#$42 = 'AB'", true},
        {"0.1 + 0.2 = 0.3", false},
        {"True > False", true},
    };
    for (const auto &c : conditions) {
        TFormulaScript script;
        script.AddVariable(QStringLiteral("R"));
        // A condition cannot be assigned to the real variable R, so an 'if' turns it into 1 or 0.
        // Both branches store, which leaves no result to chance.
        ASSERT_TRUE(script.Compile(QStringLiteral("if %1 then R := 1 else R := 0;").arg(QString::fromLatin1(c.Condition))))
            << c.Condition << ": " << script.ErrorMsg().toStdString();
        script.Execute({});
        EXPECT_EQ(script.Variable(QStringLiteral("R")).toDouble(), c.Expected ? 1.0 : 0.0) << c.Condition;
    }
}

TEST_F(FormulaScriptTest, StatementsVariablesCommentsAndNamesInAnyCase)
{
    // Packs the less common layouts into one program: a 'var' section ahead of BEGIN, empty
    // statements (';;'), and a declaration in the middle of the block that later statements use.
    // Its own 'end.' keeps it from being wrapped.
    const QString formula = QStringLiteral(
        "{ Valor venal do terreno com desconto para lotes grandes }\r\n"
        "var\r\n"
        "  fator, base: Real;\r\n"
        "  faixa: Integer;\r\n"
        "  descricao: string;\r\n"
        "  grande: Boolean;\r\n"
        "BEGIN\r\n"
        "  (* fator de área *)\r\n"
        "  base := Area_Terreno * ufm_valor; // em reais\r\n"
        "  grande := AREA_TERRENO > 1000;\r\n"
        "  if grande then\r\n"
        "  begin\r\n"
        "    fator := 0.8;\r\n"
        "    faixa := 2;\r\n"
        "    descricao := 'grande';\r\n"
        "  end\r\n"
        "  else if AREA_TERRENO > 500 then fator := 0.9\r\n"
        "  else\r\n"
        "    fator := 1;\r\n"
        "  ;;\r\n"
        "  var extra: real;\r\n"
        "  extra := faixa * 10;\r\n"
        "  Vvt := base * fator + extra;\r\n"
        "end.\r\n");
    Inputs.Values = {{"AREA_TERRENO", 1200.0}, {"UFM_VALOR", 2.0}};
    // An area of 1200 takes the first branch: fator is 0.8 and faixa is 2, so the result is 2400 *
    // 0.8 + 2 * 10 = 1940.
    EXPECT_DOUBLE_EQ(Run(formula), 1200.0 * 2.0 * 0.8 + 20);
    EXPECT_EQ(Script->Variable(QStringLiteral("DESCRICAO")), QVariant(QStringLiteral("grande")));
    EXPECT_EQ(Script->Variable(QStringLiteral("faixa")), QVariant::fromValue<qint64>(2));

    // The formula's own variables start from zero on every run; the result variable does not.
    Inputs.Values = {{"AREA_TERRENO", 600.0}, {"UFM_VALOR", 2.0}};
    // Runs the same compiled formula down the second branch, which sets neither faixa nor
    // descricao nor a true grande. The result must be 1200 * 0.9 = 1080; a faixa left at 2 by the
    // run before would add 20.
    Script->Execute(Inputs.Resolver());
    EXPECT_DOUBLE_EQ(Script->Variable(QStringLiteral("vvt")).toDouble(), 600.0 * 2.0 * 0.9);
    EXPECT_EQ(Script->Variable(QStringLiteral("descricao")), QVariant(QString()));
    EXPECT_EQ(Script->Variable(QStringLiteral("grande")), QVariant(false));

    // Statements without begin/end, an inline declaration, a built-in shadowed by a variable.
    EXPECT_EQ(Run(QStringLiteral("var max: real; max := 5; VVT := max * 2;")), 10.0);
    // The last statement needs no semicolon. The condition also reads back the value that the
    // statement before it has just stored in the result variable.
    EXPECT_EQ(Run(QStringLiteral("VVT := 1;\nif VVT = 1 then VVT := 7")), 7.0);
}

TEST_F(FormulaScriptTest, AndOrStopAtTheOperandThatDecides)
{
    // AREA_UNIDADE is left out and so reads as 0, which makes the right-hand operands below
    // divisions by zero if they are ever evaluated.
    Inputs.Values = {{"AREA_TERRENO", 10.0}};
    // 10 > 0 already decides the 'or', so neither the division nor the call to AREA_UNIDADE on its
    // right may take place.
    EXPECT_EQ(Run(QStringLiteral("if (AREA_TERRENO > 0) or (AREA_UNIDADE / 0 > 1) then VVT := 1;")), 1.0);
    // 0 > 0 already decides the 'and', so the guarded division is skipped and the 'else' stores 3.
    EXPECT_EQ(Run(QStringLiteral("if (AREA_UNIDADE > 0) and (AREA_TERRENO / AREA_UNIDADE > 1) then VVT := 2 "
                                 "else VVT := 3;")),
              3.0);
    // The log spans both runs: the first asked only for AREA_TERRENO and the second only for
    // AREA_UNIDADE. An evaluated right-hand operand would add a name here even if its value did no
    // harm.
    EXPECT_EQ(Inputs.Calls, QStringList({"AREA_TERRENO", "AREA_UNIDADE"}));
}

TEST(FormulaScriptDeclarations, MalformedOrRepeatedDeclarationsAreRefused)
{
    TFormulaScript script;
    // The returned number is the function's index, counted from 0 in order of declaration; it is
    // the same index the resolver receives.
    EXPECT_EQ(script.AddFunction(QStringLiteral("function Area_Terreno: real;")), 0);
    // The keyword may be in any case, the closing semicolon may be missing, and Double is accepted
    // as a result type beside real.
    EXPECT_EQ(script.AddFunction(QStringLiteral("FUNCTION Outra : Double")), 1);
    // An input function takes no parameters and returns a real number, and one call declares
    // exactly one. The string result, the missing name, the second declaration and the empty text
    // each break one of these rules.
    for (const char *declaration : {"procedure X;", "function X(a: real): real;", "function X: string;",
                                    "function: real;", "function X: real; function Y: real;", ""})
        EXPECT_THROW(script.AddFunction(QString::fromLatin1(declaration)), EFormulaDeclarationError) << declaration;
    // Functions and variables share one set of names, compared without regard to case, so
    // AREA_TERRENO clashes with Area_Terreno in both roles.
    EXPECT_THROW(script.AddFunction(QStringLiteral("function AREA_TERRENO: real;")), EFormulaDeclarationError);
    EXPECT_THROW(script.AddVariable(QStringLiteral("area_terreno")), EFormulaDeclarationError);
    // Host names obey the rules of the language: a reserved word or a name with a space could not
    // be written in a formula as an identifier.
    EXPECT_THROW(script.AddVariable(QStringLiteral("begin")), EFormulaDeclarationError);
    EXPECT_THROW(script.AddVariable(QStringLiteral("a b")), EFormulaDeclarationError);
    EXPECT_THROW(script.AddVariable(QStringLiteral("x"), QStringLiteral("tdatetime")), EFormulaDeclarationError);
    // The initial value must fit the declared type; text that is not a number is refused at the
    // declaration and does not turn into 0.
    EXPECT_THROW(script.AddVariable(QStringLiteral("x"), QStringLiteral("real"), QStringLiteral("abc")),
                 EFormulaDeclarationError);

    // A declaration drops the compiled formula until it is compiled again.
    script.AddVariable(QStringLiteral("vvt"));
    ASSERT_TRUE(script.Compile(QStringLiteral("VVT := 1;")));
    script.AddVariable(QStringLiteral("n"), QStringLiteral("integer"), 3);
    EXPECT_FALSE(script.IsCompiled());
    // The formula is compiled again with n now known. 3 div 2 gives the integer 1, which is
    // widened to 1.0 when stored in the real variable.
    ASSERT_TRUE(script.Compile(QStringLiteral("VVT := n div 2;")));
    script.Execute({});
    EXPECT_EQ(script.Variable(QStringLiteral("vvt")), QVariant(1.0));
}

// Malformed formulas: each gives a compile error at the right place, never a crash or a hang.
TEST(FormulaScriptErrors, MalformedFormulasGiveCompileErrorsWithLineAndColumn)
{
    struct TCase {
        QString Formula;
        int Line;
        int Column;
        const char *Message; // the start of the message after "Linha L, coluna C: "
    };
    // Positions count from 1 in the text as given, without the 'begin ' put in front of bare
    // statements. An error beyond the text is placed one column after its last character, so 'VVT
    // :=' fails at column 7. In the '// nota' case the comment also swallows the closing 'end.'
    // added on the same line. An unterminated string or comment is reported where it opens, and a
    // type mismatch at the operator or ':=' concerned.
    const TCase cases[] = {
        // unbalanced begin/end
        {"begin VVT := 1; end; end.", 1, 20, "esperado '.', encontrado ';'"},
        {"begin begin VVT := 1; end.", 1, 26, "esperado ';' ou 'end', encontrado '.'"},
        {"VVT := 1; end", 1, 14, "esperado '.', encontrado fim da fórmula"},
        {"end.", 1, 1, "esperado 'begin', encontrado 'end'"},
        {"begin VVT := 1;", 1, 16, "esperado ';' ou 'end', encontrado fim da fórmula"},
        {"begin VVT := 1 end end", 1, 23, "esperado '.', encontrado fim da fórmula"},
        // a missing operand
        {"VVT := 1 + ;", 1, 12, "esperado uma expressão, encontrado ';'"},
        {"VVT := * 2;", 1, 8, "esperado uma expressão, encontrado '*'"},
        {"VVT := ;", 1, 8, "esperado uma expressão, encontrado ';'"},
        {"VVT :=", 1, 7, "esperado uma expressão, encontrado fim da fórmula"},
        {"VVT := (1 + 2;", 1, 14, "esperado ')', encontrado ';'"},
        {"VVT := Max(1);", 1, 8, "'Max' exige 2 parâmetro(s), foram passados 1"},
        {"VVT := 1\n  VVT := 2;", 2, 3, "esperado ';' ou 'end', encontrado 'VVT'"},
        // an unknown operator
        {"VVT := 1 % 2;", 1, 10, "caractere inválido: '%'"},
        {"VVT := 2 ** 3;", 1, 11, "esperado uma expressão, encontrado '*'"},
        {"VVT := 2 ^ 3;", 1, 10, "caractere inválido: '^'"},
        {"VVT := 1 == 1;", 1, 11, "esperado uma expressão, encontrado '='"},
        {"VVT = 1;", 1, 5, "esperado ':=', encontrado '='"},
        {"VVT := \"a\";", 1, 8, "caractere inválido: '\"'"},
        {"VVT := 1 < 2 < 3;", 1, 14, "comparações seguidas"},
        // an unterminated string or comment
        {"VVT := 'abc;", 1, 8, "texto entre apóstrofos não terminado"},
        {"VVT := 'abc\r\n';", 1, 8, "texto entre apóstrofos não terminado"},
        {"VVT := 1; { comentário", 1, 11, "comentário não terminado: falta '}'"},
        {"VVT := 1;\r\n(* comentário", 2, 1, "comentário não terminado: falta '*)'"},
        {"VVT := 1; // nota", 1, 18, "esperado ';' ou 'end', encontrado fim da fórmula"},
        // names, types and unsupported statements
        {"X := 1;", 1, 1, "identificador não declarado: 'X'"},
        {"VVT := AREA_TERENO;", 1, 8, "identificador não declarado: 'AREA_TERENO'"},
        {"Area_Terreno := 1;", 1, 1, "não é possível atribuir um valor a 'Area_Terreno'"},
        {"VVT := Area_Terreno(1);", 1, 8, "'Area_Terreno' não recebe parâmetros"},
        {"VVT := VVT(1);", 1, 11, "'VVT' é uma variável, não uma função"},
        {"VVT := 'a';", 1, 5, "tipos incompatíveis: 'vvt' é Real e a expressão é String"},
        {"VVT := 7.5 div 2;", 1, 12, "o operador 'div' exige operandos inteiros"},
        {"VVT := AREA_TERRENO mod 2;", 1, 21, "o operador 'mod' exige operandos inteiros"},
        {"VVT := 1 + 'a';", 1, 10, "tipos incompatíveis no operador '+': Integer e String"},
        {"VVT := -'a';", 1, 8, "tipo incompatível no operador '-': String"},
        {"if VVT then VVT := 1;", 1, 4, "a condição do 'if' deve ser Boolean, não Real"},
        {"if VVT > 1 then VVT := 1; else VVT := 2;", 1, 27, "esperado ';' ou 'end', encontrado 'else'"},
        {"var n: integer; begin n := 1.5; end.", 1, 25, "tipos incompatíveis: 'n' é Integer e a expressão é Real"},
        {"var x: real; x: real; begin end.", 1, 14, "identificador declarado duas vezes: 'x'"},
        {"var vvt: real; begin end.", 1, 5, "identificador declarado duas vezes: 'vvt'"},
        {"var d: TDateTime; begin end.", 1, 8, "tipo desconhecido: 'TDateTime'"},
        {"VVT := 1; while VVT < 2 do VVT := VVT + 1;", 1, 11, "'while' não é aceito nas fórmulas"},
        {"for i := 1 to 3 do VVT := i;", 1, 1, "'for' não é aceito nas fórmulas"},
        {"VVT := 1e999;", 1, 8, "número fora da faixa: 1e999"},
        {"VVT := $;", 1, 8, "número hexadecimal inválido"},
        {"VVT := #;", 1, 8, "código de caractere inválido"},
        {"VVT := 2 @ 3;", 1, 10, "caractere inválido: '@'"},
        {"VVT := x@y;", 1, 8, "identificador não declarado: 'x'"}, // the first error is reported
        {"VVT := 1 . 2;", 1, 10, "esperado ';' ou 'end', encontrado '.'"},
    };
    for (const TCase &c : cases) {
        auto script = NewScript();
        EXPECT_FALSE(script->Compile(c.Formula)) << c.Formula.toStdString();
        const QString prefix = QStringLiteral("Linha %1, coluna %2: ").arg(c.Line).arg(c.Column);
        // Message holds only the start of the text, so a case can stop before details it does not
        // mean to fix. On failure the real message is printed beside the formula.
        EXPECT_TRUE(script->ErrorMsg().startsWith(prefix + QString::fromUtf8(c.Message)))
            << c.Formula.toStdString() << "\n  got: " << script->ErrorMsg().toStdString();
        EXPECT_THROW(script->Execute({}), EFormulaRuntimeError);
    }
}

TEST(FormulaScriptErrors, HostileNestingIsRefusedWithoutExhaustingTheStack)
{
    // Deep enough that a parser recursing once per level without a limit would risk exhausting the
    // call stack.
    const int n = 100000;
    // Both sorts of depth are covered: real nesting, such as brackets, signs, blocks and 'if'
    // inside 'if', and flat chains of '+', '*' or 'else if', which must meet the same limit.
    // Several texts are incomplete as well, like the Abs calls that are never closed; the limit
    // has to be hit before such an error can be reported.
    const QStringList formulas = {
        QStringLiteral("VVT := %1 1 %2;").arg(QString(n, u'('), QString(n, u')')),
        QStringLiteral("VVT := %1 1;").arg(QString(n, u'-')),
        QStringLiteral("VVT := 1%1;").arg(QStringLiteral(" + 1").repeated(n)),
        QStringLiteral("VVT := 1%1;").arg(QStringLiteral(" * 1").repeated(n)),
        QStringLiteral("VVT := Abs(").repeated(1) + QStringLiteral("Abs(").repeated(n) + QStringLiteral("1"),
        QStringLiteral("begin ").repeated(n) + QStringLiteral("end ").repeated(n),
        QStringLiteral("if True then ").repeated(n) + QStringLiteral("VVT := 1;"),
        QStringLiteral("VVT := 1; if VVT = 1 then VVT := 2%1;").arg(QStringLiteral(" else if VVT = 1 then VVT := 2").repeated(n)),
    };
    for (const QString &formula : formulas) {
        auto script = NewScript();
        // The formulas run to hundreds of thousands of characters, so only the first 60 are
        // printed on failure.
        EXPECT_FALSE(script->Compile(formula)) << formula.left(60).toStdString();
        EXPECT_TRUE(script->ErrorMsg().contains(QStringLiteral("fórmula complexa demais")))
            << script->ErrorMsg().toStdString();
    }

    // Nesting within the bound still works.
    auto script = NewScript();
    // Derived from the script's own limit so that the test follows when the limit changes. A
    // quarter of it leaves room for one bracket to use up to four levels.
    const int depth = TFormulaScript::MaxNesting / 4;
    ASSERT_TRUE(script->Compile(QStringLiteral("VVT := %1 1 %2;").arg(QString(depth, u'('), QString(depth, u')'))));
    script->Execute({});
    EXPECT_EQ(script->Variable(QStringLiteral("vvt")).toDouble(), 1.0);
    // Starting from 0 and adding 1 depth times must give depth itself, so a dropped or repeated
    // term in the long chain would show in the result.
    ASSERT_TRUE(script->Compile(QStringLiteral("VVT := 0%1;").arg(QStringLiteral(" + 1").repeated(depth))));
    script->Execute({});
    EXPECT_EQ(script->Variable(QStringLiteral("vvt")).toDouble(), double(depth));
}

} // namespace
