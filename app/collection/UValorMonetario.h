#pragma once
// Decimal-safe conversions of amounts held as double (reais) into whole units of a fixed
// scale (cents, or the four decimals of the bank layouts), and the display of cents in
// messages. The double is read as the decimal it stands for, so 1.15 gives 115 cents.

#include <QString>
#include <cstdint>
#include <optional>

namespace ValorMonetario {

// valor x 10^casas rounded to the nearest whole number, an exact half away from zero,
// reading valor with 15 significant digits. std::nullopt for NaN, infinities and results
// beyond 18 digits.
std::optional<int64_t> ArredondarEscalado(double valor, int casas);

// "1.234,56" (Brazilian grouping) for 123456 cents; a leading "-" for negative amounts.
QString FormatarCentavos(int64_t centavos);

} // namespace ValorMonetario
