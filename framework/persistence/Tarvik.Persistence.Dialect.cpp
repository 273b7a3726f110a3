#include "Tarvik.Persistence.Dialect.h"

#include "Tarvik.Persistence.Exceptions.h"

namespace Tarvik {

TSqlDialect SqlDialectFromName(const QString &name)
{
    if (name.compare(QStringLiteral("Firebird"), Qt::CaseInsensitive) == 0)
        return TSqlDialect::Firebird;
    if (name.compare(QStringLiteral("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return TSqlDialect::PostgreSQL;
    throw ESqlDialectNotSupported(QStringLiteral("Dialeto SQL não suportado: \"%1\".").arg(name));
}

QString NextSequenceValueSql(TSqlDialect dialect, const QString &sequence)
{
    if (dialect == TSqlDialect::PostgreSQL)
        return QStringLiteral("nextval('%1')").arg(sequence);
    return QStringLiteral("GEN_ID(%1, 1)").arg(sequence);
}

} // namespace Tarvik
