#pragma once
// The one place where amounts are rounded or cut to a number of decimals, one function per rule,
// and where amounts that have their decimals are added up. All work on the amount's decimal
// digits (Tarvik.Utils.Decimal), so no cent is lost to binary error: truncating 1.15 * 100 gives
// 115, 2.675 rounds to 2.68, and 0.1 + 0.2 adds up to 0.3.

#include <initializer_list>
#include <vector>

namespace Tarvik {

class TMoney {
public:
    // Nearest value with `places` decimals; a tie goes to the even digit (0.125 -> 0.12).
    static double Round(double value, int places = 2);
    // Nearest value with `places` decimals; a tie goes away from zero (0.125 -> 0.13, -0.125 -> -0.13).
    static double RoundHalfAway(double value, int places = 2);
    // Cut toward zero to `places` decimals (2.999 -> 2.99, -2.999 -> -2.99).
    static double Truncate(double value, int places = 2);

    // The sum of amounts that already have `places` decimals (a total of its stored lines), added
    // in whole units of the last place: no rounding of its own beyond the lines'.
    static double Sum(const std::vector<double> &amounts, int places = 2);
    static double Sum(std::initializer_list<double> amounts, int places = 2);
};

} // namespace Tarvik
