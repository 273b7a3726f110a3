#pragma once
// Digit fields and check digits over fixed character buffers (char arrays on the stack, or a
// QString's own UTF-16 storage): what bar codes and typeable lines are made of, computed in place
// without allocating. The check-digit routines take ASCII digits only; callers look for anything
// else first (LastNonDigit) and refuse it in their own words.

#include <cstddef>
#include <cstdint>

namespace Tarvik::DigitFields {

// Index of the rightmost character that is not an ASCII digit, -1 when there is none.
template <class Char>
std::ptrdiff_t LastNonDigit(const Char *text, std::ptrdiff_t size)
{
    for (std::ptrdiff_t i = size - 1; i >= 0; --i)
        if (text[i] < Char('0') || text[i] > Char('9'))
            return i;
    return -1;
}

template <class Char>
bool AllDigits(const Char *text, std::ptrdiff_t size)
{
    return LastNonDigit(text, size) < 0;
}

// Modulo 10 with weights 2, 1, 2, 1 ... from the right, summing the digits of each product;
// the check digit 0 to 9.
template <class Char>
int Modulo10(const Char *digits, std::ptrdiff_t size)
{
    // The digit sum of 2 x d for d = 0 .. 9.
    static constexpr int Doubled[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    int sum = 0;
    std::ptrdiff_t i = size - 1;
    for (; i > 0; i -= 2)
        sum += Doubled[digits[i] - Char('0')] + (digits[i - 1] - Char('0'));
    if (i == 0)
        sum += Doubled[digits[0] - Char('0')];
    const int rest = sum % 10;
    return rest == 0 ? 0 : 10 - rest;
}

// Weighted sum for modulo 11. Weights from the right: base 2 -> 9, 8 ... 2, again from 9; any
// other base b -> 2, 3 ... b, again from 2.
template <class Char>
int Modulo11Sum(const Char *digits, std::ptrdiff_t size, int base)
{
    int sum = 0;
    if (base == 2) {
        int weight = 9;
        for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
            sum += (digits[i] - Char('0')) * weight;
            weight = weight == 2 ? 9 : weight - 1;
        }
        return sum;
    }
    int weight = 2;
    for (std::ptrdiff_t i = size - 1; i >= 0; --i) {
        sum += (digits[i] - Char('0')) * weight;
        weight = weight >= base ? 2 : weight + 1;
    }
    return sum;
}

// value as exactly width digits, zeros on the left; the value must fit (value < 10^width).
template <class Char>
void WriteZeroPadded(Char *out, int width, uint64_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = Char('0' + value % 10);
        value /= 10;
    }
}

// Copies size characters (ASCII) from one buffer to another of any character type.
template <class To, class From>
void CopyChars(To *out, const From *text, std::ptrdiff_t size)
{
    for (std::ptrdiff_t i = 0; i < size; ++i)
        out[i] = To(text[i]);
}

} // namespace Tarvik::DigitFields
