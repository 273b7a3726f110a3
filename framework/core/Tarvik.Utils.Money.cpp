#include "Tarvik.Utils.Money.h"

#include "Tarvik.Utils.Decimal.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace Tarvik {

namespace {

double adjusted(double value, int places, TRoundMode mode)
{
    if (!std::isfinite(value))
        return value;
    return TDecimal::FromDouble(value).Rounded(places, mode).ToDouble();
}

} // namespace

double TMoney::Round(double value, int places) { return adjusted(value, places, TRoundMode::HalfEven); }

double TMoney::RoundHalfAway(double value, int places)
{
    return adjusted(value, places, TRoundMode::HalfAwayFromZero);
}

double TMoney::Truncate(double value, int places) { return adjusted(value, places, TRoundMode::TowardZero); }

double TMoney::Sum(const std::vector<double> &amounts, int places)
{
    // Each amount as a whole number of its last decimal place; a line of more decimals than the
    // total keeps is taken as the column would store it.
    int64_t units = 0;
    double unscaled = 0; // amounts too large for 18 digits, or not finite: added as doubles
    for (double amount : amounts) {
        const std::optional<int64_t> scaled =
            std::isfinite(amount) ? TDecimal::FromDouble(amount).Rounded(places, TRoundMode::HalfEven).ScaledInteger(places)
                                  : std::nullopt;
        if (scaled)
            units += *scaled;
        else
            unscaled += amount;
    }
    const double total = static_cast<double>(units) / std::pow(10.0, places);
    return unscaled == 0 ? total : total + unscaled;
}

double TMoney::Sum(std::initializer_list<double> amounts, int places)
{
    return Sum(std::vector<double>(amounts), places);
}

} // namespace Tarvik
