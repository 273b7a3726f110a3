#include "Tarvik.Utils.DigitFields.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tarvik::DigitFields;

namespace {

std::u16string Zeros(int width, uint64_t value)
{
    std::u16string out(width, u'?');
    WriteZeroPadded(out.data(), width, value);
    return out;
}

} // namespace

TEST(DigitFields, ZeroPaddedFieldsAndTheRightmostNonDigit)
{
    EXPECT_EQ(Zeros(6, 4567), u"004567");
    EXPECT_EQ(Zeros(11, 99999999999ULL), u"99999999999");
    EXPECT_EQ(Zeros(4, 0), u"0000");
    EXPECT_EQ(Zeros(1, 7), u"7");

    const std::pair<std::u16string, std::ptrdiff_t> textos[] = {
        {u"", -1}, {u"0123456789", -1}, {u"12a4", 2}, {u"a2b4", 2}, {u" 12", 0}, {u"12\u0661", 2}, // Arabic-Indic one
    };
    for (const auto &[texto, indice] : textos) {
        EXPECT_EQ(LastNonDigit(texto.data(), std::ptrdiff_t(texto.size())), indice);
        EXPECT_EQ(AllDigits(texto.data(), std::ptrdiff_t(texto.size())), indice < 0);
    }
}

TEST(DigitFields, Modulo10AndTheWeightedSumsOfModulo11)
{
    const std::pair<std::u16string, int> modulo10[] = {
        {u"", 0}, {u"0", 0}, {u"1", 8}, {u"8", 3}, {u"001900000", 9}, {u"0019373700", 4},
    };
    for (const auto &[digitos, digito] : modulo10)
        EXPECT_EQ(Modulo10(digitos.data(), std::ptrdiff_t(digitos.size())), digito);

    struct Caso {
        std::u16string digitos;
        int base;
        int soma;
    };
    const Caso casos[] = {
        {u"", 9, 0},
        {u"111111111", 9, 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 2}, // weights 2..9, again from 2
        {u"1111111", 7, 2 + 3 + 4 + 5 + 6 + 7 + 2},
        {u"1111111111", 2, 9 + 8 + 7 + 6 + 5 + 4 + 3 + 2 + 9 + 8}, // base 2: 9 down to 2
        {u"12345678901", 2, 252},
    };
    for (const Caso &caso : casos)
        EXPECT_EQ(Modulo11Sum(caso.digitos.data(), std::ptrdiff_t(caso.digitos.size()), caso.base), caso.soma)
            << caso.base;
}
