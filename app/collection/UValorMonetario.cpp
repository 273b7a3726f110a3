#include "UValorMonetario.h"

#include "Tarvik.Utils.Decimal.h"

#include <QLocale>
#include <cmath>

namespace ValorMonetario {

std::optional<int64_t> ArredondarEscalado(double valor, int casas)
{
    if (!std::isfinite(valor))
        return std::nullopt;
    return Tarvik::TDecimal::FromDouble(valor)
        .Rounded(casas, Tarvik::TRoundMode::HalfAwayFromZero)
        .ScaledInteger(casas);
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
