#include "UValorMonetario.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace ValorMonetario {

namespace {

constexpr int DigitosSignificativos = 15;

int64_t PotenciaDez(int expoente)
{
    int64_t resultado = 1;
    for (int i = 0; i < expoente; ++i)
        resultado *= 10;
    return resultado;
}

} // namespace

std::optional<int64_t> ArredondarEscalado(double valor, int casas)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    if (valor == 0)
        return 0;

    // d.dddddddddddddde+XX: the 15 significant digits become the integer mantissa.
    char texto[64];
    char *const fim = std::to_chars(texto, texto + sizeof texto - 1, std::fabs(valor),
                                    std::chars_format::scientific, DigitosSignificativos - 1)
                          .ptr;
    *fim = '\0';
    int64_t mantissa = 0;
    const char *p = texto;
    for (; p != fim && *p != 'e'; ++p)
        if (*p != '.')
            mantissa = mantissa * 10 + (*p - '0');
    const int expoente = std::atoi(p + 1);

    // valor x 10^casas = mantissa x 10^deslocamento
    const int deslocamento = expoente - (DigitosSignificativos - 1) + casas;
    int64_t resultado;
    if (deslocamento >= 0) {
        if (deslocamento > 3) // 15 + 4 digits would leave the int64 range
            return std::nullopt;
        resultado = mantissa * PotenciaDez(deslocamento);
    } else if (-deslocamento > DigitosSignificativos) {
        resultado = 0;
    } else {
        const int64_t divisor = PotenciaDez(-deslocamento);
        resultado = mantissa / divisor;
        if ((mantissa % divisor) * 2 >= divisor)
            ++resultado;
    }
    return valor < 0 ? -resultado : resultado;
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
