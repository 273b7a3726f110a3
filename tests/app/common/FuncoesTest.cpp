/*
 * Pins the results of the general helpers: check digits and document numbers, digit texts, money,
 * dates, ages, edit fields, regular expressions, state names and version comparison. Most tests
 * run a table of inputs through one static function and print the failing input. Several pairs of
 * functions look alike but treat bad input differently, one returning false and the other raising
 * EConvertError, and the tables keep those differences fixed. The connection test changes state
 * held by TFuncoes itself and has to put it back.
 */
#include "TestHelpers.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Format.h"
#include "UFuncoes.h"
#include "UFuncoesRelatorios.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

struct TValidity {
    const char *text;
    bool valid;
};

} // namespace

TEST(Funcoes, CheckDigits)
{
    // Weights alternate 2, 1 from the right and the digits of each product are added. For 261533
    // that is 6+3+1+1+3+2 = 16, and 20 - 16 gives 4. A sum that is already a multiple of ten gives
    // 0, as does the empty text.
    const std::pair<const char *, const char *> modulo10[] = {
        {"0", "0"}, {"1", "8"}, {"261533", "4"}, {"01230067896", "3"}, {"", "0"},
    };
    for (const auto &[code, digit] : modulo10)
        EXPECT_EQ(TFuncoes::DigitoModulo10(code), digit) << code;

    // Weights run 2 to 9 from the right and then start again. For 123456789 the sum is 202, which
    // leaves 4 when divided by 11, and 11 - 4 gives 7.
    const std::pair<const char *, const char *> modulo11[] = {
        {"2", "7"},          // 11 - 4
        {"123456789", "7"},  // weights wrap from 9 back to 2
        {"0", "0"},          // remainder 0 -> 11 -> 0
        {"6", "0"},          // remainder 1 -> 10 -> 0
        {"01230067896", "0"},
    };
    for (const auto &[code, digit] : modulo11)
        EXPECT_EQ(TFuncoes::DigitoModulo11(code), digit) << code;

    // Any character that is not a digit raises an error, a space included.
    EXPECT_THROW(TFuncoes::DigitoModulo10("12a"), Tarvik::EConvertError);
    EXPECT_THROW(TFuncoes::DigitoModulo11("1 2"), Tarvik::EConvertError);
}

TEST(Funcoes, CnpjValidation)
{
    const TValidity cases[] = {
        {"11222333000181", true},  {"11444777000161", true},   {"12345678000195", true},
        {"11222333000182", false}, {"11222333000191", false},  {"1122233300018", false},
        {"112223330001811", false}, {"11.222.333/0001-81", false}, {"11111111111111", false},
        {"00000000000000", true}, // equal digits pass when their check digits compute
        {"", false},
    };
    for (const TValidity &c : cases) {
        EXPECT_EQ(TValidacao::ValidaCNPJ(c.text), c.valid) << c.text;
        EXPECT_EQ(TFuncoes::ValidaCNPJ(c.text), c.valid) << c.text;
    }
    // A letter: false for one, the conversion error for the other.
    EXPECT_FALSE(TValidacao::ValidaCNPJ("1122233300018A"));
    EXPECT_THROW(TFuncoes::ValidaCNPJ("1122233300018A"), Tarvik::EConvertError);
}

TEST(Funcoes, CpfValidation)
{
    // 111.111.111-11 has check digits that compute, so it is false only because repeated digits
    // are refused. This differs from the CNPJ rule, where fourteen zeros pass.
    const TValidity asGiven[] = {
        {"52998224725", true},     {"11144477735", true},  {"12345678909", true},
        {"529982247250", true},    // only the first eleven characters are examined
        {"52998224726", false},    {"52998224715", false}, {"11111111111", false},
        {"00000000000", false},    {"529.982.247-25", false}, {"5299822472", false},
        {"5299822472A", false},    {"", false},
    };
    for (const TValidity &c : asGiven)
        EXPECT_EQ(TValidacao::ValidaCPF(c.text), c.valid) << c.text;

    // This function keeps only the digits before it validates, so the punctuated form passes here
    // and fails in TValidacao. Text with no digits is false, not an error.
    const TValidity onDigits[] = {
        {"529.982.247-25", true}, {"52998224725", true}, {"111.111.111-11", false},
        {"abc", false},           {"529.982.247-26", false},
    };
    for (const TValidity &c : onDigits)
        EXPECT_EQ(TFuncoes::ValidaCPF(c.text), c.valid) << c.text;
}

TEST(Funcoes, NitPisValidation)
{
    const TValidity cases[] = {
        {"17033259504", true},  {"12056412545", true},  {"12345678900", true},
        {"12056412547", false}, {"1205641254", false},  {"11111111111", false},
    };
    for (const TValidity &c : cases)
        EXPECT_EQ(TFuncoes::ValidaNITPIS(c.text), c.valid) << c.text;
    // Eleven characters with a letter raise an error, while a text of the wrong length just
    // returns false.
    EXPECT_THROW(TFuncoes::ValidaNITPIS("1205641254X"), Tarvik::EConvertError);
}

TEST(Funcoes, DigitTexts)
{
    EXPECT_EQ(TFuncoes::getSomenteNumeros("CEP 64.000-123"), "64000123");
    // Empty text counts as digits only, so a caller that needs a number must test for emptiness as
    // well.
    EXPECT_TRUE(TFuncoes::temSomenteNumeros(""));
    EXPECT_TRUE(TFuncoes::temSomenteNumeros("0123"));
    EXPECT_FALSE(TFuncoes::temSomenteNumeros("12a"));
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero("0123"), "123");
    // One leading zero is removed, not all of them.
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero("00"), "0");
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero("10"), "10");
    EXPECT_EQ(TFuncoes::RetiraPrimeiroZero(""), "");
}

TEST(Funcoes, MoneySteps)
{
    EXPECT_EQ(TFuncoes::TruncarValor(2.999, 2), 2.99);
    // Truncation goes toward zero, so a negative value does not move down to -3.
    EXPECT_EQ(TFuncoes::TruncarValor(-2.999, 2), -2.99);
    // 1.15 * 100 is slightly below 115 in binary, and a bare truncation would give 114.
    EXPECT_EQ(TFuncoes::TruncarValor(1.15 * 100, 0), 115);
    // Ties go to the even digit: 0.125 becomes 0.12 and 2.675 becomes 2.68. The latter is stored
    // slightly below the tie, so it must be treated as the decimal number it was written as.
    EXPECT_EQ(TFuncoes::ArredondarValor(0.125, 2), 0.12);
    EXPECT_EQ(TFuncoes::ArredondarValor(2.675, 2), 2.68);
}

TEST(Funcoes, DateFromString)
{
    // The position of the year decides the order of the parts; slash, dash and dot are all
    // accepted, with or without spaces around them.
    const std::pair<const char *, QDate> cases[] = {
        {"05/03/2024", QDate(2024, 3, 5)}, {"2024-03-05", QDate(2024, 3, 5)},
        {"05.03.2024", QDate(2024, 3, 5)}, {"5 / 3 / 2024", QDate(2024, 3, 5)},
        {"2024.3.5", QDate(2024, 3, 5)},   {"29-02-2024", QDate(2024, 2, 29)},
    };
    for (const auto &[text, date] : cases)
        EXPECT_EQ(TFuncoes::DateFromString(text), date) << text;

    // Text that does not split into three numbers gives the fixed message. Three numbers that form
    // no valid date, or a two-digit year, raise EConvertError further down.
    for (const char *bad : {"05/03", "aa/03/2024", "05/03/2024/1", "", "05//2024"})
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { TFuncoes::DateFromString(bad); }),
                  "Data inválida em TFuncoes.DateFromString()!")
            << bad;
    EXPECT_THROW(TFuncoes::DateFromString("05/03/24"), Tarvik::EConvertError);
    EXPECT_THROW(TFuncoes::DateFromString("31/02/2024"), Tarvik::EConvertError);
}

TEST(Funcoes, DaysBetween)
{
    // 31 days of January plus 29 of February in a leap year give 60. The order of the arguments
    // does not matter.
    EXPECT_EQ(TFuncoesData::DiasEntre(QDate(2024, 1, 1), QDate(2024, 3, 1)), 60);
    EXPECT_EQ(TFuncoesData::DiasEntre(QDate(2024, 3, 1), QDate(2024, 1, 1)), 60);
    EXPECT_EQ(TFuncoes::QtdDiasEntre(QDate(2024, 3, 1), QDate(2024, 3, 1)), 0);
    // Whole days only: 29 days and 14 hours count 29.
    const QDateTime emissao(QDate(2024, 1, 1), QTime(10, 0));
    EXPECT_EQ(TFuncoes::QtdDiasEntre(emissao, QDateTime(QDate(2024, 1, 31), QTime(0, 0))), 29);
    EXPECT_EQ(TFuncoesData::DiasEntre(QDateTime(QDate(2024, 1, 31), QTime(0, 0)), emissao), 29);
    EXPECT_EQ(TFuncoesData::DiasEntre(emissao, QDateTime(QDate(2024, 1, 2), QTime(10, 0))), 1);
}

TEST(Funcoes, CalcularIdade)
{
    const QDate hoje(2024, 3, 10);
    // Only whole years are reported, with a trailing space that belongs to the result. Below one
    // year, for a birth after the reference date and for unreadable text the result is empty.
    const std::pair<const char *, const char *> cases[] = {
        {"10/03/1990", "34 anos "}, {"11/03/1990", "33 anos "}, {"10/03/2023", "1 ano "},
        {"10/04/2023", ""},         // eleven months
        {"11/03/2024", ""},         // after today
        {"abc", ""},
        {"31/03/2000", "23 anos "},
    };
    for (const auto &[birth, age] : cases)
        EXPECT_EQ(TFuncoes::CalcularIdade(birth, hoje), age) << birth;
    // A day before the birthday in January borrows the month from the previous year.
    EXPECT_EQ(TFuncoes::CalcularIdade("10/01/2000", QDate(2024, 1, 5)), "23 anos ");

    // Without a second argument the age is taken at today's date, so the birth date is derived
    // from the clock as well.
    const QString thirtyYearsAgo = Tarvik::FormatDateTime("dd/mm/yyyy", QDate::currentDate().addYears(-30));
    EXPECT_EQ(TFuncoes::CalcularIdade(thirtyYearsAgo), "30 anos ");
}

TEST(Funcoes, EditHelpers)
{
    QLineEdit edit;
    edit.setText("12345678000195");
    TDigitador::CNPJ(&edit);
    EXPECT_EQ(edit.text(), "12.345.678/0001-95");
    // The cursor ends after the 18 formatted characters, so typing can go on at the end.
    EXPECT_EQ(edit.cursorPosition(), 18);

    QLineEdit data;
    data.setInputMask("99/99/9999;_");
    // An unfilled mask holds just its separators: the check returns false for it, but the
    // conversion raises.
    EXPECT_FALSE(TFuncoes::dataValidaMaskEdit(&data));
    EXPECT_THROW(TFuncoes::dataMaskEdit(&data), Tarvik::EConvertError);
    data.setText("05032024");
    EXPECT_TRUE(TFuncoes::dataValidaMaskEdit(&data));
    EXPECT_EQ(TFuncoes::dataMaskEdit(&data), QDate(2024, 3, 5));
}

TEST(Funcoes, RegularExpression)
{
    EXPECT_TRUE(TExpressaoRegular::match("^(01|02)$", "02"));
    EXPECT_FALSE(TExpressaoRegular::match("^(01|02)$", "03"));
    // The pattern may match anywhere in the text unless it is anchored; an invalid pattern gives
    // false instead of an error.
    EXPECT_TRUE(TExpressaoRegular::match("\\d{3}", "ab123"));
    EXPECT_FALSE(TExpressaoRegular::match("(", "("));
}

TEST(Funcoes, ConnectionComesFromTheInstalledProvider)
{
    // Holds only while no provider is installed, so a test that installs one must remove it.
    EXPECT_THROW(TFuncoes::Connection(), Tarvik::ETarvikCoreException);
    int calls = 0;
    TFuncoes::SetConnectionProvider([&calls]() -> Tarvik::IDBConnectionPtr {
        ++calls;
        return nullptr;
    });
    // The provider is asked when a connection is requested, and a null result from it is passed on
    // without an error.
    TFuncoes::Connection();
    EXPECT_EQ(calls, 1);
    // The lambda refers to the local variable calls, so it must not stay installed after this test
    // returns.
    TFuncoes::SetConnectionProvider(nullptr);
    EXPECT_THROW(TFuncoes::Connection(), Tarvik::ETarvikCoreException);
}

TEST(FuncoesRelatorios, StateNamesAndPrepositions)
{
    // The preposition follows usage and cannot be derived from the name, so each of the 27 codes
    // is listed with its own.
    const char *table[][3] = {
        {"AC", "ACRE", "DO"},           {"AL", "ALAGOAS", "DE"},
        {"AM", "AMAZONAS", "DO"},       {"AP", "AMAPÁ", "DO"},
        {"BA", "BAHIA", "DA"},          {"CE", "CEARÁ", "DO"},
        {"DF", "DISTRITO FEDERAL", "DO"}, {"ES", "ESPÍRITO SANTO", "DO"},
        {"GO", "GOIÁS", "DE"},          {"MA", "MARANHÃO", "DO"},
        {"MG", "MINAS GERAIS", "DE"},   {"MS", "MATO GROSSO DO SUL", "DO"},
        {"MT", "MATO GROSSO", "DO"},    {"PA", "PARÁ", "DO"},
        {"PB", "PARAÍBA", "DA"},        {"PE", "PERNAMBUCO", "DE"},
        {"PI", "PIAUÍ", "DO"},          {"PR", "PARANÁ", "DO"},
        {"RJ", "RIO DE JANEIRO", "DO"}, {"RN", "RIO GRANDE DO NORTE", "DO"},
        {"RO", "RONDÔNIA", "DE"},       {"RR", "RORAIMA", "DE"},
        {"RS", "RIO GRANDE DO SUL", "DO"}, {"SC", "SANTA CATARINA", "DE"},
        {"SE", "SERGIPE", "DO"},        {"SP", "SÃO PAULO", "DE"},
        {"TO", "TOCANTINS", "DO"},
    };
    using UFuncoesRelatorios::TFuncoesRelatorios;
    for (const auto &row : table) {
        EXPECT_EQ(TFuncoesRelatorios::getNomeEstado(row[0]), QString::fromUtf8(row[1])) << row[0];
        EXPECT_EQ(TFuncoesRelatorios::getPreposicaoEstado(row[0]), QString::fromUtf8(row[2])) << row[0];
    }
    // Codes are matched ignoring case, and an unknown or empty code gives empty text.
    EXPECT_EQ(TFuncoesRelatorios::getNomeEstado("pi"), "PIAUÍ");
    EXPECT_EQ(TFuncoesRelatorios::getPreposicaoEstado("Ba"), "DA");
    EXPECT_EQ(TFuncoesRelatorios::getPreposicaoEstado("XX"), "");
    EXPECT_EQ(TFuncoesRelatorios::getNomeEstado(""), "");
}

TEST(FuncoesVersao, IsNewVersionComparesPartsAsIntegers)
{
    // Each entry is compared with the running version, 1.34.0, so the table must change along with
    // it. 1.4.0 is older because 4 is less than 34, though as text it would sort later. Missing
    // parts count as 0, a fourth part is ignored and spaces are tolerated.
    const struct {
        const char *version;
        bool newer;
    } cases[] = {
        {"1.34.1", true}, {"1.35.0", true},  {"2.0.0", true},  {"1.34.0", false}, {"1.33.9", false},
        {"0.99.99", false}, {"1.4.0", false}, {"1.34.0.1", false}, {" 1. 35.0", true},
        {"1.35", true},     {"2", true},      {"1.34", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFuncoesVersao::IsNewVersion(QString::fromUtf8(c.version)), c.newer) << c.version;
    EXPECT_THROW(TFuncoesVersao::IsNewVersion(QStringLiteral("1.x.0")), Tarvik::EConvertError);
    EXPECT_THROW(TFuncoesVersao::IsNewVersion(QString()), Tarvik::EConvertError);
    EXPECT_EQ(TFuncoesVersao::VersaoSistema(), QStringLiteral("1.34.0"));
    EXPECT_EQ(TFuncoesVersao::getBuildNumber(), 0);
}
