#pragma once

#include <QString>
#include <QVariantList>

namespace Tarvik {

class TSQLBuilder {
public:
    // "EXECUTE PROCEDURE NAME(v1, v2)" with the values as SQL literals: integers in decimal,
    // texts single-quoted with inner quotes doubled. For showing and logging; execution binds.
    static QString getSqlExecuteProcedure(const QString &AProcName, const QVariantList &AParamValues);
    // The same call with "?" in place of each value, for binding.
    static QString getSqlExecuteProcedureBound(const QString &AProcName, int AParamCount);
    // A value written as an SQL literal.
    static QString SqlLiteral(const QVariant &value);
};

} // namespace Tarvik
