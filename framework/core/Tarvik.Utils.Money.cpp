#include "Tarvik.Utils.Money.h"

#include "Tarvik.Utils.Decimal.h"

#include <cmath>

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

} // namespace Tarvik
