#pragma once
// Digit fields and check digits over UTF-16 character buffers (a QString's own storage, or a
// fixed array on the stack): what bar codes and typeable lines are made of, computed without
// allocating. The check-digit routines take ASCII digits only; callers look for anything else
// first (LastNonDigit) and refuse it in their own words.

#include <cstddef>
#include <cstdint>

namespace Tarvik::DigitFields {

// Index of the rightmost character that is not an ASCII digit, -1 when there is none.
std::ptrdiff_t LastNonDigit(const char16_t *text, std::ptrdiff_t size);
inline bool AllDigits(const char16_t *text, std::ptrdiff_t size) { return LastNonDigit(text, size) < 0; }

// Modulo 10 with weights 2, 1, 2, 1 ... from the right, summing the digits of each product;
// the check digit 0 to 9.
int Modulo10(const char16_t *digits, std::ptrdiff_t size);

// Weighted sum for modulo 11. Weights from the right: base 2 -> 9, 8 ... 2, again from 9; any
// other base b -> 2, 3 ... b, again from 2.
int Modulo11Sum(const char16_t *digits, std::ptrdiff_t size, int base);

// value as exactly width digits, zeros on the left; the value must fit (value < 10^width).
void WriteZeroPadded(char16_t *out, int width, uint64_t value);

} // namespace Tarvik::DigitFields
