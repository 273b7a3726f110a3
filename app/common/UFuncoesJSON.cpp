#include "UFuncoesJSON.h"

#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QVariant>

#include <limits>
#include <utility>
#include <vector>

namespace {

const QString DateTimePattern = QStringLiteral("yyyy-mm-dd HH:nn:ss");

// A date, date-time or time as "yyyy-mm-dd HH:nn:ss" (a time alone on the zero day of the
// date-time count); null when it holds none.
template <typename T> QJsonValue dateTimeText(const T &value)
{
    if (!value.isValid())
        return QJsonValue::Null;
    return Tarvik::FormatDateTime(DateTimePattern, value);
}

// A value by its kind: texts as strings, integers, booleans, dates and date-times as
// "yyyy-mm-dd HH:nn:ss", real numbers with at most four decimals, anything else (blobs) null.
QJsonValue valueToJson(const QVariant &value)
{
    if (value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        if (value.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return QJsonValue::Null;
        return value.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double:
        return Tarvik::TMoney::Round(value.toDouble(), 4);
    case QMetaType::QDate:
        return dateTimeText(value.toDate());
    case QMetaType::QDateTime:
        return dateTimeText(value.toDateTime());
    case QMetaType::QTime:
        return dateTimeText(value.toTime());
    default:
        return QJsonValue::Null;
    }
}

using TMembers = std::vector<std::pair<QString, QJsonValue>>;

// Compact JSON text of one scalar value.
QString scalarText(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Compact JSON object text with the members in the order given (QJsonObject would sort them).
QString objectText(const TMembers &members)
{
    QStringList parts;
    for (const auto &[name, value] : members)
        parts << scalarText(name) + QLatin1Char(':') + scalarText(value);
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString arrayText(const QStringList &items) { return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']'); }

TMembers propertiesOf(const QObject &obj)
{
    TMembers members;
    const QMetaObject *meta = obj.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (qstrcmp(property.name(), "objectName") == 0 || !property.isReadable())
            continue;
        members.emplace_back(QString::fromLatin1(property.name()), valueToJson(property.read(&obj)));
    }
    return members;
}

} // namespace

QString TFuncoesSO::DatasetToJSON(Tarvik::TDataSet &Dataset)
{
    QStringList records;
    if (!Dataset.IsEmpty()) {
        const QStringList names = Dataset.FieldNames();
        for (Dataset.First(); !Dataset.Eof(); Dataset.Next()) {
            TMembers record;
            for (int i = 0; i < names.size(); ++i)
                record.emplace_back(names[i], valueToJson(Dataset.CurrentValue(i)));
            records << objectText(record);
        }
    }
    return arrayText(records);
}

QString TFuncoesSO::ListToJSON(const QString &classname, const QList<const QObject *> &lista)
{
    QStringList items;
    for (const QObject *obj : lista)
        items << ObjectToJSON(obj);
    return arrayText(items);
}

QString TFuncoesSO::ObjectToJSON(const QObject *obj)
{
    return obj ? objectText(propertiesOf(*obj)) : QStringLiteral("null");
}
