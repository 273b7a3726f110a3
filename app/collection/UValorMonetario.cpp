#include "UValorMonetario.h"

#include <QLocale>

#include <bit>
#include <charconv>
#include <cmath>

namespace ValorMonetario {

namespace {

constexpr int DigitosSignificativos = 15;
constexpr int64_t MenorMantissa = 100000000000000LL;    // 10^14
constexpr int64_t MantissaExcedida = 1000000000000000LL; // 10^15
constexpr int64_t Potencias10[19] = {1LL,
                                     10LL,
                                     100LL,
                                     1000LL,
                                     10000LL,
                                     100000LL,
                                     1000000LL,
                                     10000000LL,
                                     100000000LL,
                                     1000000000LL,
                                     10000000000LL,
                                     100000000000LL,
                                     1000000000000LL,
                                     10000000000000LL,
                                     100000000000000LL,
                                     1000000000000000LL,
                                     10000000000000000LL,
                                     100000000000000000LL,
                                     1000000000000000000LL};
// The powers of ten a double holds exactly.
constexpr double Potencias10Exatas[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A positive value as mantissa x 10^(expoente - 14), the mantissa its first 15 significant digits
// correctly rounded (halves to even), 10^14 <= mantissa < 10^15.
struct TQuinzeDigitos {
    int64_t Mantissa;
    int Expoente;
};

// valor x 10^s is exact in a double for 0 <= s <= 22, and fma gives the product's rounding error
// exactly, so the nearest whole number of the exact product is decided without printing it.
bool QuinzeDigitosPorProduto(double valor, TQuinzeDigitos &digitos)
{
    // The decimal exponent from the binary one: floor(binary x log10 2), at most one below.
    const int binario = int((std::bit_cast<uint64_t>(valor) >> 52) & 0x7ff) - 1023;
    int expoente = (binario * 1233) >> 12;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        const int s = DigitosSignificativos - 1 - expoente;
        if (s < 0 || s > 22)
            return false;
        const double produto = valor * Potencias10Exatas[s];
        if (produto < double(MenorMantissa)) {
            --expoente;
            continue;
        }
        if (produto >= double(MantissaExcedida)) {
            ++expoente;
            continue;
        }
        // The product's fraction is a multiple of its unit in the last place, and the error is
        // less than half that unit: only a fraction of exactly one half needs the error's sign.
        int64_t mantissa = int64_t(produto); // positive: truncated is the floor
        const double fracao = produto - double(mantissa);
        if (fracao > 0.5)
            ++mantissa;
        else if (fracao == 0.5) {
            const double erro = std::fma(valor, Potencias10Exatas[s], -produto);
            if (erro > 0.0 || (erro == 0.0 && mantissa % 2 == 1))
                ++mantissa;
        }
        if (mantissa == MantissaExcedida) {
            mantissa = MenorMantissa;
            ++expoente;
        }
        digitos = {mantissa, expoente};
        return true;
    }
    return false;
}

// The same digits as printed in scientific notation: "d.dddddddddddddde+XX".
TQuinzeDigitos QuinzeDigitosPorTexto(double valor)
{
    char texto[32];
    const char *fim =
        std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::scientific, DigitosSignificativos - 1)
            .ptr;
    int64_t mantissa = texto[0] - '0';
    for (int i = 2; i <= DigitosSignificativos; ++i)
        mantissa = mantissa * 10 + (texto[i] - '0');
    const char *sinal = texto + DigitosSignificativos + 2; // after the 'e'
    int expoente = 0;
    std::from_chars(sinal + 1, fim, expoente);
    return {mantissa, *sinal == '-' ? -expoente : expoente};
}

} // namespace

std::optional<int64_t> ArredondarEscalado(double valor, int casas)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    if (valor == 0.0)
        return 0;
    const double absoluto = std::fabs(valor);
    TQuinzeDigitos digitos;
    if (!QuinzeDigitosPorProduto(absoluto, digitos))
        digitos = QuinzeDigitosPorTexto(absoluto);

    // The scaled value is mantissa x 10^deslocamento.
    const int deslocamento = digitos.Expoente - (DigitosSignificativos - 1) + casas;
    int64_t escalado = 0;
    if (deslocamento >= 0) {
        if (DigitosSignificativos + deslocamento > 18)
            return std::nullopt;
        escalado = digitos.Mantissa * Potencias10[deslocamento];
    } else if (-deslocamento <= DigitosSignificativos) {
        // Both below 2^53, so the quotient in doubles is at most one off; the remainder tells.
        const int64_t divisor = Potencias10[-deslocamento];
        escalado = int64_t(double(digitos.Mantissa) / double(divisor));
        int64_t resto = digitos.Mantissa - escalado * divisor;
        if (resto < 0) {
            --escalado;
            resto += divisor;
        } else if (resto >= divisor) {
            ++escalado;
            resto -= divisor;
        }
        if (resto >= divisor / 2) // half of the last place kept, away from zero
            ++escalado;
    }
    return valor < 0 ? -escalado : escalado;
}

QString FormatarCentavos(int64_t centavos)
{
    const QLocale brasil(QLocale::Portuguese, QLocale::Brazil);
    const int64_t absoluto = centavos < 0 ? -centavos : centavos;
    return QStringLiteral("%1%2,%3")
        .arg(centavos < 0 ? QStringLiteral("-") : QString())
        .arg(brasil.toString(static_cast<qlonglong>(absoluto / 100)))
        .arg(static_cast<int>(absoluto % 100), 2, 10, QLatin1Char('0'));
}

} // namespace ValorMonetario
