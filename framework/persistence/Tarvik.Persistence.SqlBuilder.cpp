/*
 * Writes EXECUTE PROCEDURE statements in two forms, one with its values spelled out and one with a
 * question mark for each. The spelled-out form passes every value through SqlLiteral, which picks
 * the notation from the variant's type and hands any type it does not list to QuotedSqlString. The
 * functions keep no state and touch no connection.
 */
#include "Tarvik.Persistence.SqlBuilder.h"

#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace Tarvik {

QString TSQLBuilder::SqlLiteral(const QVariant &value)
{
    // Tested before the type, because a null variant still has one: a null Int would otherwise
    // come out as 0.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // The C locale keeps a point as the decimal separator on every machine, and 17 significant
        // digits let a double be read back unchanged: 0.1 gives 0.10000000000000001.
        return QLocale::c().toString(value.toDouble(), 'g', 17);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return QLatin1Char('\'') + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    case QMetaType::QDateTime:
        // Milliseconds are left out of the literal.
        return QLatin1Char('\'') + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
               QLatin1Char('\'');
    default:
        return QuotedSqlString(value.toString());
    }
}

QString TSQLBuilder::getSqlExecuteProcedure(const QString &AProcName, const QVariantList &AParamValues)
{
    // A call without values has no parentheses: "EXECUTE PROCEDURE NAME".
    if (AParamValues.isEmpty())
        return QStringLiteral("EXECUTE PROCEDURE ") + AProcName;
    QString sql = QStringLiteral("EXECUTE PROCEDURE ") + AProcName + QLatin1Char('(');
    for (const QVariant &value : AParamValues)
        sql += SqlLiteral(value) + QStringLiteral(", ");
    // Takes off the ", " after the last value; the list is not empty here, so there is one.
    sql.chop(2);
    return sql + QLatin1Char(')');
}

QString TSQLBuilder::getSqlExecuteProcedureBound(const QString &AProcName, int AParamCount)
{
    // A procedure name cannot be a bound parameter and goes into the text itself, so anything but
    // a plain identifier raises here.
    RequireSqlIdentifier(AProcName);
    QStringList marks;
    for (int i = 0; i < AParamCount; ++i)
        marks << QStringLiteral("?");
    if (AParamCount == 0)
        return QStringLiteral("EXECUTE PROCEDURE ") + AProcName;
    return QStringLiteral("EXECUTE PROCEDURE ") + AProcName + QLatin1Char('(') +
           marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace Tarvik
