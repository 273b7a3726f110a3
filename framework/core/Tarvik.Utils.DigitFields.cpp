/*
 * Scans and fills UTF-16 digit buffers from the right, since both the weights and the padding are
 * counted from the last digit.
 */
#include "Tarvik.Utils.DigitFields.h"

namespace Tarvik::DigitFields {

std::ptrdiff_t LastNonDigit(const char16_t *text, std::ptrdiff_t size)
{
    for (std::ptrdiff_t i = size - 1; i >= 0; --i)
        if (text[i] < u'0' || text[i] > u'9')
            return i;
    return -1;
}

int Modulo10(const char16_t *digits, std::ptrdiff_t size)
{
    // The digit sum of 2 x d for d = 0 .. 9.
    static constexpr int Doubled[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    int sum = 0;
    bool doubled = true;
    for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
        const int digit = digits[i] - u'0';
        sum += doubled ? Doubled[digit] : digit;
        doubled = !doubled;
    }
    // "79" sums to 9 (9 doubled is 18, 1 + 8) plus 7 = 16, so the check digit is 4.
    const int rest = sum % 10;
    return rest == 0 ? 0 : 10 - rest;
}

int Modulo11Sum(const char16_t *digits, std::ptrdiff_t size, int base)
{
    // "12" gives 2 x 9 + 1 x 8 = 26 with base 2, and 2 x 2 + 1 x 3 = 7 with base 9.
    const bool descending = base == 2;
    int weight = descending ? 9 : 2;
    int sum = 0;
    for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
        sum += (digits[i] - u'0') * weight;
        if (descending)
            weight = weight == 2 ? 9 : weight - 1;
        else
            weight = weight >= base ? 2 : weight + 1;
    }
    return sum;
}

void WriteZeroPadded(char16_t *out, int width, uint64_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char16_t(u'0' + value % 10);
        value /= 10;
    }
}

} // namespace Tarvik::DigitFields
