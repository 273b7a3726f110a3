#include "Tarvik.Persistence.Id.SmartGuid36.h"

#include "Tarvik.Utils.Helpers.h"

#include <QUuid>

namespace Tarvik {

namespace {

constexpr qint64 MillisecondsPerDay = 86'400'000;

// Milliseconds counted as (days since 1 January of year 1, plus one) days plus the time of day.
quint64 millisecondCount(const QDateTime &localNow)
{
    const qint64 days = localNow.date().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    return static_cast<quint64>(days * MillisecondsPerDay + localNow.time().msecsSinceStartOfDay());
}

} // namespace

QVariant TSmartGuid36Generator::GenerateId() const
{
    return NewKey(QDateTime::currentDateTime());
}

QString TSmartGuid36Generator::NewKey(const QDateTime &ALocalNow)
{
    const quint64 count = millisecondCount(ALocalNow) & 0xFFFF'FFFF'FFFFull;
    QUuid guid = QUuid::createUuid();
    guid.data1 = static_cast<uint>(count >> 16);
    guid.data2 = static_cast<ushort>(count & 0xFFFF);
    return TUtilsHelper::GuidToString(guid);
}

} // namespace Tarvik
