#pragma once
// A scaled NUMERIC column holds a decimal. A double goes in as TMoney::Round gives it at the
// column's scale (the one rounding rule, whatever the database or driver would do with a tie or
// a negative amount), and comes out as the double nearest to the stored decimal (1.15, never
// 1.1500000000000001).

#include <QVariant>

namespace Tarvik {

// A double (or float) value rounded to `scale` decimals; any other value, a NULL, or a scale of
// 0 or less comes back unchanged.
QVariant ScaledDecimal(const QVariant &value, int scale);

} // namespace Tarvik
