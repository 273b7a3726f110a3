/*
 * Rounds floating-point values to a column's scale through TMoney::Round and hands whatever is not
 * floating point back as it came.
 */
#include "Tarvik.Persistence.Numeric.h"

#include "Tarvik.Utils.Money.h"

namespace Tarvik {

QVariant ScaledDecimal(const QVariant &value, int scale)
{
    if (scale <= 0 || value.isNull())
        return value;
    const int type = value.typeId();
    if (type != QMetaType::Double && type != QMetaType::Float)
        return value;
    return QVariant(TMoney::Round(value.toDouble(), scale));
}

} // namespace Tarvik
