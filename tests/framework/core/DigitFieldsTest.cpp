/*
 * Checks the digit-field helpers: padded writing, the search for the last non-digit, and the
 * modulo 10 and 11 arithmetic. Fixed tables pin hand-computed results first. The last test then
 * recomputes both sums with a plain loop for each prefix of a long number, so the char and
 * char16_t versions must agree with the same rule at every length.
 */
#include "Tarvik.Utils.DigitFields.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

using namespace Tarvik::DigitFields;

namespace {

std::u16string Zeros(int width, uint64_t value)
{
    // Prefilled with a non-digit, so a position that WriteZeroPadded leaves untouched shows up in
    // the comparison.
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

    // The index counts from the left but names the rightmost offender: "a2b4" gives 2, not 0.
    // Empty text gives -1 and so counts as all digits.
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
    // For "8" the doubled product 16 contributes 1 + 6 = 7, so the digit is 10 - 7 = 3. A sum
    // ending in 0 gives 0, not 10.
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

TEST(DigitFields, CharBuffersOfEveryLengthAgainstThePlainRule)
{
    char campo[11];
    WriteZeroPadded(campo, 11, 15000);
    EXPECT_EQ(std::string(campo, 11), "00000015000");
    EXPECT_EQ(LastNonDigit("12a4", 4), 2);

    // Weights 2, 1, 2 ... from the right, a product's digits added; 2 ... 9 from the right.
    const char digitos[] = "8160000001500001232025031000456700000000000979";
    // One less than the array size, to leave out the terminating NUL.
    std::u16string largos(std::size(digitos) - 1, u' ');
    CopyChars(largos.data(), digitos, std::ptrdiff_t(largos.size()));
    for (std::ptrdiff_t tamanho = 0; tamanho <= std::ptrdiff_t(largos.size()); ++tamanho) {
        int soma10 = 0;
        int soma11 = 0;
        for (std::ptrdiff_t i = 0; i < tamanho; ++i) {
            const int d = digitos[tamanho - 1 - i] - '0';
            const int produto = d * (i % 2 == 0 ? 2 : 1);
            soma10 += produto / 10 + produto % 10;
            // The remainder restarts the weights after eight digits: i = 7 weighs 9 and i = 8
            // weighs 2 again.
            soma11 += d * (2 + int(i % 8));
        }
        EXPECT_EQ(Modulo10(digitos, tamanho), (10 - soma10 % 10) % 10) << tamanho;
        EXPECT_EQ(Modulo10(largos.data(), tamanho), (10 - soma10 % 10) % 10) << tamanho;
        EXPECT_EQ(Modulo11Sum(digitos, tamanho, 9), soma11) << tamanho;
        EXPECT_EQ(Modulo11Sum(largos.data(), tamanho, 9), soma11) << tamanho;
    }
}
