#include "Tarvik.Utils.Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace Tarvik {

namespace {

// "1500" becomes "15"; a text of zeros only becomes empty, the form of zero.
void trimTrailingZeros(std::string &digits)
{
    const auto last = digits.find_last_not_of('0');
    digits.erase(last == std::string::npos ? 0 : last + 1);
}

// Adds one unit to the last digit; true when the carry made the number one digit longer.
bool incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return false;
        }
        *it = '0';
    }
    // Reached when every digit was 9 ("99" becomes "100") or there was none ("" becomes "1"). The
    // caller must then move the point by one.
    digits.insert(digits.begin(), '1');
    return true;
}

} // namespace

// Non-finite values read as zero; callers that may see them test for them first.
TDecimal TDecimal::FromDouble(double value)
{
    TDecimal result;
    if (!std::isfinite(value) || value == 0.0)
        return result;
    result.FNegative = value < 0;

    // "d.dddddddddddddde+XX": 15 significant digits, correctly rounded.
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                       std::chars_format::scientific, SignificantDigits - 1);
    const std::string text(buffer, written.ptr);
    const auto e = text.find('e');
    std::string digits = text.substr(0, e);
    if (digits.size() > 1)
        digits.erase(1, 1); // the point after the first digit
    const int exponent = std::atoi(text.c_str() + e + 1);

    trimTrailingZeros(digits);
    result.FDigits = digits;
    // Scientific form has one digit before the point, the stored form none: 1.15 gives "115" with
    // exponent 0, so the point position is 1 (0.115 x 10).
    result.FPointPos = exponent + 1;
    return result;
}

double TDecimal::ToDouble() const
{
    if (FDigits.empty())
        return 0.0;
    // from_chars ignores the locale, so the point is read as a decimal point under any regional
    // setting.
    const std::string text = "0." + FDigits + "e" + std::to_string(FPointPos);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return FNegative ? -value : value;
}

TDecimal TDecimal::Rounded(int places, TRoundMode mode) const
{
    // For 2.345 to 2 places: digits "2345", point position 1, so 3 digits stay and '5' is the
    // first dropped. It is an exact tie: HalfEven gives 2.34, HalfAwayFromZero 2.35.
    const int keep = FPointPos + places; // digits that stay
    if (keep >= static_cast<int>(FDigits.size()))
        return *this;

    TDecimal result;
    if (keep < 0)
        return result; // every digit lies below half a unit of the last place kept

    result.FNegative = FNegative;
    result.FPointPos = FPointPos;
    std::string kept = FDigits.substr(0, keep);
    const char firstDropped = FDigits[keep];
    const bool moreDropped = FDigits.size() > static_cast<size_t>(keep) + 1; // trailing zeros are trimmed

    bool up = false;
    switch (mode) {
    case TRoundMode::TowardZero:
        break;
    case TRoundMode::HalfAwayFromZero:
        up = firstDropped >= '5';
        break;
    // A tie with no kept digit, such as 0.5 to 0 places, counts as next to an even zero and goes
    // down.
    case TRoundMode::HalfEven:
        if (firstDropped > '5' || (firstDropped == '5' && moreDropped))
            up = true;
        else if (firstDropped == '5')
            up = !kept.empty() && ((kept.back() - '0') % 2 == 1);
        break;
    }
    // 9.99 to 1 place: "99" becomes "100" and the point position goes from 1 to 2, which after
    // trimming is 0.1 x 10^2 = 10.
    if (up && incrementDigits(kept))
        ++result.FPointPos;

    trimTrailingZeros(kept);
    // A fresh value drops the sign and the point position, so -0.3 to 0 places is plain zero, not
    // negative zero.
    if (kept.empty())
        return TDecimal();
    result.FDigits = kept;
    return result;
}

std::optional<int64_t> TDecimal::ScaledInteger(int places) const
{
    const int length = FPointPos + places; // digits of the scaled whole number
    if (FDigits.empty() || length <= 0)
        return 0;
    // Any 18-digit number fits in int64_t, so the loop below cannot overflow.
    if (length > 18)
        return std::nullopt;
    // Missing digits count as zeros: 1.5 with 2 places has length 3 and gives 150.
    int64_t result = 0;
    for (int i = 0; i < length; ++i)
        result = result * 10 + (i < static_cast<int>(FDigits.size()) ? FDigits[i] - '0' : 0);
    return FNegative ? -result : result;
}

QString TDecimal::IntegerDigits() const
{
    if (FPointPos <= 0 || FDigits.empty())
        return {};
    std::string digits = FDigits.substr(0, FPointPos);
    // Restores trimmed zeros: 1500 is held as "15" with point position 4, so two are added.
    digits.append(FPointPos - digits.size(), '0');
    return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
}

QString TDecimal::Digits() const
{
    return QString::fromLatin1(FDigits.data(), static_cast<qsizetype>(FDigits.size()));
}

QString TDecimal::FractionDigits(int count) const
{
    QString digits(count, QLatin1Char('0'));
    for (int i = 0; i < count; ++i) {
        // Negative for zeros right after the point: 0.05 is "5" with point position -1, so two
        // places give "05". Digits past count are cut, not rounded.
        const int index = FPointPos + i;
        if (index >= 0 && index < static_cast<int>(FDigits.size()))
            digits[i] = QLatin1Char(FDigits[index]);
    }
    return digits;
}

} // namespace Tarvik
