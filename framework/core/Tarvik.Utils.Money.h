#pragma once
// The one place where amounts are rounded or cut to a number of decimals. Both work on the
// amount's decimal digits (Tarvik.Utils.Decimal), so no cent is lost to binary error:
// truncating 1.15 * 100 gives 115, and 2.675 rounds to 2.68.

namespace Tarvik {

class TMoney {
public:
    // Nearest value with `places` decimals; a tie goes to the even digit (0.125 -> 0.12).
    static double Round(double value, int places = 2);
    // Nearest value with `places` decimals; a tie goes away from zero (0.125 -> 0.13, -0.125 -> -0.13).
    static double RoundHalfAway(double value, int places = 2);
    // Cut toward zero to `places` decimals (2.999 -> 2.99, -2.999 -> -2.99).
    static double Truncate(double value, int places = 2);
};

} // namespace Tarvik
