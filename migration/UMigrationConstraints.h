#pragma once
// Constraints of the desktop database found by what they are rather than by their name. Older
// databases carry names the engine gave (INTEG_nn), and those differ from one database to
// another, so a migration that must drop such a constraint looks for it by table, columns and
// kind when the name it expects is absent.

#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QStringList>

class TExecute;

enum class TConstraintKind { PrimaryKey, ForeignKey, Unique, Check };

// The name of the table's constraint of that kind whose columns are exactly AColumns (in any
// order; for a check, the columns its condition reads), or the empty text when there is none.
// Column and table names are compared as the catalogue keeps them (unquoted names in capitals).
// When several match, the first by name.
QString FindConstraint(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QStringList &AColumns,
                       TConstraintKind AKind);

// True when the table has a constraint of that kind with that name.
bool ConstraintExists(const Tarvik::IDBConnectionPtr &AConnection, const QString &AName, const QString &ATable,
                      TConstraintKind AKind);

// Drops the constraint AName of that kind when the table has it; otherwise the one FindConstraint
// finds over AColumns, if any. Answers the name dropped, or the empty text when there was none.
QString DropConstraintByNameOrShape(TExecute &AExecute, const QString &AName, const QString &ATable,
                                    const QStringList &AColumns, TConstraintKind AKind);
