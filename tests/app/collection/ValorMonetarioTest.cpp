/*
 * Checks ValorMonetario::ArredondarEscalado, which turns a double into a whole number scaled by a
 * count of decimal places, against a second route through TDecimal. A table of hand-picked values
 * fixes the expected answers and holds both routes to them, so the reference is tested too. A
 * second test then compares the two routes on generated values, for which no answers are written
 * down.
 */
#include "UValorMonetario.h"

#include "Tarvik.Utils.Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// The decimal reading the scaled rounding stands for: the value's 15 significant digits, rounded
// at the scale, an exact half away from zero.
std::optional<int64_t> PelaLeituraDecimal(double valor, int casas)
{
    // NaN and the infinities have no decimal digits to round, so they get the empty result before
    // the conversion is tried.
    if (!std::isfinite(valor))
        return std::nullopt;
    // Rounding comes before scaling: 2.675 at two places becomes 2.68 and then 268.
    return Tarvik::TDecimal::FromDouble(valor)
        .Rounded(casas, Tarvik::TRoundMode::HalfAwayFromZero)
        .ScaledInteger(casas);
}

} // namespace

TEST(ValorMonetario, ArredondarEscaladoReadsTheAmountAsItsDecimal)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct TCaso {
        double Valor;
        int Casas;
        std::optional<int64_t> Esperado;
    };
    // The double nearest 2.675 lies slightly below the half, yet 268 is expected.
    // 99999999999999.99 has sixteen digits, so its 15-digit reading is already 100000000000000,
    // which scales to 10000000000000000.
    const TCaso casos[] = {
        {1.15, 2, 115},          {2.675, 2, 268},      {-2.675, 2, -268},   {0.005, 2, 1},
        {-0.005, 2, -1},         {0.0049999, 2, 0},    {1234.5678, 4, 12345678}, {0.1 + 0.2, 2, 30},
        {999999.995, 2, 100000000}, {12.34, 0, 12},   {12.5, 0, 13},       {1e-20, 2, 0},
        {0.0, 2, 0},             {-0.0, 2, 0},         {99999999999999.99, 2, 10000000000000000},
        {1e16, 2, std::nullopt}, {inf, 2, std::nullopt}, {-inf, 2, std::nullopt},
        {std::nan(""), 2, std::nullopt},
    };
    for (const TCaso &caso : casos) {
        EXPECT_EQ(ValorMonetario::ArredondarEscalado(caso.Valor, caso.Casas), caso.Esperado)
            << caso.Valor << " " << caso.Casas;
        EXPECT_EQ(PelaLeituraDecimal(caso.Valor, caso.Casas), caso.Esperado) << caso.Valor << " " << caso.Casas;
    }
}

// Amounts of every size, values with a half in the 16th digit and values next to powers of ten give
// the same whole number as the decimal reading.
TEST(ValorMonetario, ArredondarEscaladoAgreesWithTheDecimalReadingEverywhere)
{
    std::mt19937_64 aleatorio(20261218);
    std::vector<double> valores;
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int expoente = -12; expoente <= 18; ++expoente)
        for (int i = 0; i < 2000; ++i)
            valores.push_back(mantissa(aleatorio) * std::pow(10.0, expoente));
    std::uniform_int_distribution<int64_t> centavos(0, 99999999999LL);
    for (int i = 0; i < 20000; ++i)
        valores.push_back(double(centavos(aleatorio)) / 100.0);
    // Up to 1e15 doubles are at most 0.125 apart, so each remainder is added exactly before the
    // scale is applied.
    for (int64_t n : {100000000000000LL, 123456789012345LL, 999999999999999LL, 500000000000000LL})
        for (double resto : {0.5, 0.25, 0.75, 0.125, 0.0})
            for (double escala : {1.0, 0.1, 0.01, 1e-3, 1e-7})
                valores.push_back((double(n) + resto) * escala);
    for (int expoente = -10; expoente <= 17; ++expoente) {
        const double potencia = std::pow(10.0, expoente);
        valores.push_back(potencia);
        valores.push_back(std::nextafter(potencia, 0.0));
        valores.push_back(std::nextafter(potencia, 1e300));
    }
    // Hexfloat prints a failing value exactly; neighbouring doubles would look alike in short
    // decimal form.
    for (double valor : valores)
        for (int casas = 0; casas <= 4; ++casas)
            for (double sinal : {1.0, -1.0})
                ASSERT_EQ(ValorMonetario::ArredondarEscalado(sinal * valor, casas), PelaLeituraDecimal(sinal * valor, casas))
                    << std::hexfloat << sinal * valor << " " << casas;
}
