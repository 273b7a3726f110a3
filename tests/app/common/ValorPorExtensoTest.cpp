/*
 * Checks how numbers are spelled out in Portuguese, both as money and as plain numbers. The
 * argument's type picks the reading: a double gets currency words unless the second argument is
 * false, and an integer gets none. Amounts out of range come back as an error text in place of the
 * words, so callers receive a string either way.
 */
#include "TestHelpers.h"
#include "UFuncoes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(ValorPorExtenso, Amounts)
{
    // The pair's double member converts literals such as 1000, which selects the currency reading.
    // "de" appears only when nothing follows the millions or a higher group: "um milhão de reais",
    // but "um milhão, um reais". In binary, 1.15 * 100 falls just below 115, so cutting instead of
    // rounding would give 114 reais and 99 centavos.
    const std::pair<double, const char *> cases[] = {
        {1, "um real"},
        {2, "dois reais"},
        {100, "cem reais"},
        {101, "cento e um reais"},
        {110, "cento e dez reais"},
        {1000, "um mil reais"},
        {1000000, "um milhão de reais"},
        {0.01, "um centavo"},
        {0.10, "dez centavos"},
        {0.2, "vinte centavos"},
        {1.5, "um real e cinquenta centavos"},
        {21.21, "vinte e um reais e vinte e um centavos"},
        {0, "zero"},
        {1001, "um mil, um reais"},       // plural: only an amount of exactly one is "real"
        {1000001, "um milhão, um reais"},
        {1100, "um mil, cem reais"},
        {2000000.5, "dois milhões de reais e cinquenta centavos"},
        {1000000000, "um bilhão de reais"},
        {2000000000000, "dois trilhões de reais"},
        {1234567.89, "um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e "
                     "nove centavos"},
        {1.15 * 100, "cento e quinze reais"},
        {1.999, "dois reais"}, // cents that round to a whole real are carried
        {0.004, "zero"},
        {999999999999999,
         "novecentos e noventa e nove trilhões, novecentos e noventa e nove bilhões, novecentos e noventa e "
         "nove milhões, novecentos e noventa e nove mil, novecentos e noventa e nove reais"},
    };
    for (const auto &[value, words] : cases)
        EXPECT_EQ(TFuncoes::ValorPorExtenso(value), QString::fromUtf8(words)) << value;
}

TEST(ValorPorExtenso, ErrorTexts)
{
    EXPECT_EQ(TFuncoes::ValorPorExtenso(-0.01), "Erro: valor menor que zero.");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(-5), "Erro: valor menor que zero.");
    // 1e15 is the first whole amount refused; 999999999999999 in the table above is still spelled
    // out.
    EXPECT_EQ(TFuncoes::ValorPorExtenso(1e15), "Erro: valor superior a 999 trilhões.");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(std::numeric_limits<double>::infinity()),
              "Erro: valor superior a 999 trilhões.");
    // The cast fixes a 64-bit integer argument, showing that the integer reading has the same
    // ceiling.
    EXPECT_EQ(TFuncoes::ValorPorExtenso(int64_t(1000000000000000)), "Erro: valor superior a 999 trilhões.");
}

TEST(ValorPorExtenso, WholeNumbersHaveNoCurrencyWords)
{
    EXPECT_EQ(TFuncoes::ValorPorExtenso(2300015), "dois milhões, trezentos mil, quinze");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(1), "um");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(1000), "um mil");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(int64_t(1000000)), "um milhão");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(0), "zero");
    EXPECT_EQ(TFuncoes::ValorPorExtenso(30), "trinta");
    // Without currency the fraction is cut, not rounded: 12.75 gives twelve, not thirteen.
    EXPECT_EQ(TFuncoes::ValorPorExtenso(12.75, false), "doze");
}
