#pragma once
// A double read as the decimal number it stands for (15 significant digits, what a double
// holds reliably), so that rounding, truncation and display work on decimal digits and never
// on binary noise: 1.15 is 1.15, and 1.15 * 100 is 115, not 114.99999999999999.

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace Tarvik {

enum class TRoundMode {
    HalfEven,         // ties to the even digit (the processor's nearest mode)
    HalfAwayFromZero, // ties away from zero (how numbers are rounded for display)
    TowardZero        // truncation
};

class TDecimal {
public:
    static constexpr int SignificantDigits = 15;

    TDecimal() = default;
    static TDecimal FromDouble(double value);

    double ToDouble() const;
    bool IsZero() const { return FDigits.empty(); }
    bool Negative() const { return FNegative; }

    // The value rounded to `places` decimals (negative places round to tens, hundreds ...).
    TDecimal Rounded(int places, TRoundMode mode) const;

    // The value x 10^places as a whole number, digits below that dropped (round first);
    // nothing when it would pass 18 digits.
    std::optional<int64_t> ScaledInteger(int places) const;

    // Digits of the integer part without leading zeros (empty for a value below 1).
    QString IntegerDigits() const;
    // Exactly `count` digits of the fractional part, zeros where the value has none.
    QString FractionDigits(int count) const;
    // The significant digits (empty for zero) and where the point goes: 0.Digits x 10^PointPos.
    QString Digits() const;
    int PointPos() const { return FPointPos; }

private:
    bool FNegative = false;
    // Significant digits, no leading or trailing zeros; the value is 0.FDigits x 10^FPointPos.
    std::string FDigits;
    int FPointPos = 0;
};

} // namespace Tarvik
