/*
 * Checks names against fixed patterns before they are spliced into SQL text, and works out the
 * form in which the database stores them.
 */
#include "Tarvik.Persistence.SqlIdentifier.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <QRegularExpression>

namespace Tarvik {

bool IsSqlIdentifier(const QString &name)
{
    // \z matches at the very end only, whereas $ would let a trailing line break through.
    static const QRegularExpression pattern(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_$]*\\z"));
    return pattern.match(name).hasMatch();
}

bool IsQuotedSqlIdentifier(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A\"[A-Za-z0-9_$]+\"\\z"));
    return pattern.match(name).hasMatch();
}

QString StoredSqlIdentifier(const QString &name)
{
    // "$config" in quotes gives $config with its case kept, while Clientes gives clientes.
    return IsQuotedSqlIdentifier(name) ? name.mid(1, name.size() - 2) : name.toLower();
}

const QString &RequireSqlIdentifier(const QString &name)
{
    if (!IsSqlIdentifier(name))
        throw ETarvikPersistenceException(QStringLiteral("Identificador SQL inválido: \"%1\".").arg(name));
    return name;
}

} // namespace Tarvik
