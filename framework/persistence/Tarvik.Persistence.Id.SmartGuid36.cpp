#include "Tarvik.Persistence.Id.SmartGuid36.h"

#include <QUuid>

namespace Tarvik {

QString TSmartGuid36Generator::NewId() { return NewId(QDateTime::currentDateTime()); }

QString TSmartGuid36Generator::NewId(const QDateTime &localNow)
{
    // Milliseconds counted from 1 January of year 1 (that day counting as day one).
    const qint64 days = QDate(1, 1, 1).daysTo(localNow.date()) + 1;
    const quint64 stamp = quint64(days) * 86400000ULL + quint64(localNow.time().msecsSinceStartOfDay());
    QUuid uuid = QUuid::createUuid();
    // The text shows data1 then data2 first: they take bits 47..16 and 15..0 of the stamp.
    uuid.data1 = uint(stamp >> 16);
    uuid.data2 = ushort(stamp & 0xFFFF);
    return uuid.toString(QUuid::WithoutBraces).toLower();
}

} // namespace Tarvik
