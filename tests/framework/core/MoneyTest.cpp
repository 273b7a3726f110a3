/*
 * Checks money arithmetic on doubles as if they were the decimal numbers people wrote. TDecimal
 * turns a double into decimal digits and drops the binary noise in its last places; the TMoney
 * cases expect results that match those digits, not the raw binary value. The tables compare with
 * exact equality, so a result must be the very double nearest to the expected decimal.
 */
#include "Tarvik.Utils.Decimal.h"
#include "Tarvik.Utils.Money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Tarvik;

namespace {

struct TCase {
    // A negative count of places works left of the point: 57 with -1 truncates to 50.
    double value;
    int places;
    double expected;
};

} // namespace

TEST(Money, TruncateCutsDecimalDigitsTowardZero)
{
    // Noise is removed before cutting. Cutting the binary value of 1.15 * 100 directly would give
    // 114 instead of 115.
    const TCase cases[] = {
        {2.999, 2, 2.99},
        {-2.999, 2, -2.99},
        {1.15 * 100, 0, 115},  // 114.99999999999999 in binary
        {4.35 * 100, 0, 435},  // 434.99999999999994
        {1.15, 2, 1.15},
        {0.1 + 0.2, 2, 0.3},
        {0.7 * 3, 1, 2.1},     // 2.0999999999999996
        {123456789.129, 2, 123456789.12},
        {0.009, 2, 0},
        {-0.009, 2, 0},
        {57, -1, 50},
        {12.5, 0, 12},
        {1e-20, 2, 0},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TMoney::Truncate(c.value, c.places), c.expected) << c.value << " to " << c.places;
}

TEST(Money, RoundGoesToNearestWithTiesToEven)
{
    // A tie goes to the even neighbour: 0.125 gives 0.12 and 0.135 gives 0.14. Anything past the
    // tie rounds up, so 0.1250001 gives 0.13.
    const TCase cases[] = {
        {2.675, 2, 2.68},      // 2.67499999999999982 in binary: the decimal tie goes to 8
        {0.125, 2, 0.12},
        {0.135, 2, 0.14},
        {1.005, 2, 1.00},
        {0.285, 2, 0.28},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {-2.5, 0, -2},
        {-0.125, 2, -0.12},
        {9.995, 2, 10},
        {999.995, 2, 1000},
        {0.126, 2, 0.13},
        {0.1250001, 2, 0.13},
        {1234.5678, 2, 1234.57},
        {10.123456, 4, 10.1235},
        {0.004, 2, 0},
        {1.15 * 3, 2, 3.45},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TMoney::Round(c.value, c.places), c.expected) << c.value << " to " << c.places;
}

TEST(Money, RoundHalfAwayGoesToNearestWithTiesAwayFromZero)
{
    // Differs from Round only at ties: 0.125 gives 0.13 here and 0.12 there, and negative ties
    // move down, -2.5 to -3.
    const TCase cases[] = {
        {0.125, 2, 0.13},
        {-0.125, 2, -0.13},
        {10.125, 2, 10.13},
        {2.675, 2, 2.68},  // the decimal tie of 2.67499999999999982
        {1.005, 2, 1.01},
        {2.5, 0, 3},
        {-2.5, 0, -3},
        {0.124, 2, 0.12},
        {999.995, 2, 1000},
        {1.15 * 3, 2, 3.45},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TMoney::RoundHalfAway(c.value, c.places), c.expected) << c.value << " to " << c.places;
}

// Amounts are rounded before they are added, ties to even: each 0.005 becomes 0, so three give 0,
// whereas rounding their sum 0.015 would give 0.02.
TEST(Money, SumAddsAmountsInWholeCents)
{
    EXPECT_EQ(TMoney::Sum({0.1, 0.2}), 0.3);
    // Adding 0.01 a thousand times as doubles drifts away from 10; whole cents do not.
    EXPECT_EQ(TMoney::Sum(std::vector<double>(1000, 0.01)), 10);
    EXPECT_EQ(TMoney::Sum({199.99, 30, 49.99}), 279.98);
    EXPECT_EQ(TMoney::Sum({100.10, -60.00}), 40.1);
    EXPECT_EQ(TMoney::Sum({}), 0);
    // A line of more decimals than the total keeps counts as its column would store it.
    EXPECT_EQ(TMoney::Sum({0.005, 0.005, 0.005}), 0);
    EXPECT_EQ(TMoney::Sum({1.2345, 1}, 4), 2.2345);
}

TEST(Money, NonFiniteValuesPassThrough)
{
    EXPECT_TRUE(std::isnan(TMoney::Round(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(TMoney::Truncate(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(Decimal, ReadsTheDecimalNumberADoubleStandsFor)
{
    const TDecimal d = TDecimal::FromDouble(1234.5);
    EXPECT_EQ(d.IntegerDigits(), "1234");
    EXPECT_EQ(d.FractionDigits(3), "500");
    EXPECT_FALSE(d.Negative());

    const TDecimal small = TDecimal::FromDouble(-0.00012);
    EXPECT_TRUE(small.Negative());
    EXPECT_EQ(small.IntegerDigits(), "");
    EXPECT_EQ(small.FractionDigits(5), "00012");
    EXPECT_EQ(small.Digits(), "12");
    // The stored digits are just "12"; -3 puts the point three places to their left, 0.00012.
    // FractionDigits supplies the missing zeros.
    EXPECT_EQ(small.PointPos(), -3);

    EXPECT_EQ(TDecimal::FromDouble(1e20).IntegerDigits(), "100000000000000000000");
    EXPECT_TRUE(TDecimal::FromDouble(0.0).IsZero());
    EXPECT_EQ(TDecimal::FromDouble(0.1 + 0.2).Digits(), "3");
    // The carry runs through both nines and adds a digit.
    EXPECT_EQ(TDecimal::FromDouble(99.5).Rounded(0, TRoundMode::HalfAwayFromZero).IntegerDigits(), "100");
    EXPECT_EQ(TDecimal::FromDouble(-99.5).Rounded(0, TRoundMode::HalfAwayFromZero).ToDouble(), -100);
}

TEST(Decimal, ScaledWholeNumbers)
{
    EXPECT_EQ(TDecimal::FromDouble(1.15).ScaledInteger(2), 115);
    EXPECT_EQ(TDecimal::FromDouble(-2.5).ScaledInteger(4), -25000);
    EXPECT_EQ(TDecimal::FromDouble(0.004).ScaledInteger(2), 0);
    EXPECT_EQ(TDecimal::FromDouble(0).ScaledInteger(2), 0);
    EXPECT_EQ(TDecimal::FromDouble(9999999999999.99).ScaledInteger(4), 99999999999999900);
    EXPECT_EQ(TDecimal::FromDouble(99999999999999.9).ScaledInteger(4), 999999999999999000); // 18 digits
    // 1e15 times 10^4 is 1e19, beyond the signed 64-bit range, so there is no value instead of an
    // overflow.
    EXPECT_EQ(TDecimal::FromDouble(1e15).ScaledInteger(4), std::nullopt); // 20 digits
}
