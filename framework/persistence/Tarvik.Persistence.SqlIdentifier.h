#pragma once
// Names that must be spliced into SQL text (DDL, sequence names, procedure names) pass here first.

#include <QString>

namespace Tarvik {

// True for a plain identifier: a letter or underscore, then letters, digits, "_" or "$".
bool IsSqlIdentifier(const QString &name);

// Raises ETarvikPersistenceException naming the bad identifier; returns the name unchanged.
const QString &RequireSqlIdentifier(const QString &name);

} // namespace Tarvik
