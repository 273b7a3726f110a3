#pragma once
// Names that must be spliced into SQL text (DDL, sequence names, procedure names) pass here first.

#include <QString>

namespace Tarvik {

// True for a plain identifier: a letter or underscore, then letters, digits, "_" or "$".
bool IsSqlIdentifier(const QString &name);

// True for an identifier in double quotes whose inside is letters, digits, "_" or "$" ("$config").
bool IsQuotedSqlIdentifier(const QString &name);

// The name as the database stores it: a quoted identifier without its quotes, a plain one in
// lower case (PostgreSQL folds unquoted names).
QString StoredSqlIdentifier(const QString &name);

// Raises ETarvikPersistenceException naming the bad identifier; returns the name unchanged.
const QString &RequireSqlIdentifier(const QString &name);

} // namespace Tarvik
