#pragma once
// A QtSql driver of ours whose prepared statements outlive the transactions they ran in: the
// object manager and a pooled connection keep their statements while Generation() holds.

#include <QDateTime>
#include <QSqlDriver>
#include <QUuid>
#include <QVariant>

#include <atomic>

namespace Tarvik {

class TStatementKeepingDriver : public QSqlDriver {
public:
    using QSqlDriver::QSqlDriver;

    // Changes, unique in the process, whenever the driver opens or closes.
    virtual quint64 Generation() const = 0;

protected:
    // Above any transaction serial of a connection, which stands for kept statements elsewhere.
    static quint64 NextGeneration()
    {
        static std::atomic<quint64> last{quint64(1) << 62};
        return ++last;
    }
};

// A bound value a driver sends as NULL, as Qt's drivers judge it: a null variant, or a null text,
// byte array, date, time or id, or an invalid date and time.
inline bool IsNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString: return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate: return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime: return static_cast<const QTime *>(value.constData())->isNull();
    case QMetaType::QUuid: return static_cast<const QUuid *>(value.constData())->isNull();
    default: return false;
    }
}

} // namespace Tarvik
