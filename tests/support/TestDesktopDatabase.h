#pragma once
// The desktop's entity mapping as the process default, and a Firebird file with its schema made
// once per test run from the mappings; each test copies the file to a place of its own.

#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace Tarvik {
class TMappingExplorer;
}

// The models "Klv", "Security" and "Log" and the two classes of no model, set as the default
// mapping of the process on first use.
std::shared_ptr<Tarvik::TMappingExplorer> DesktopMapping();

// Makes a Firebird file at path holding the desktop schema made from the mappings (empty tables,
// sequences), without a flush to disk at every commit.
void CreateDesktopDatabase(const QString &path);
// The database holding the desktop schema, made once per test run: copy it, never open it.
QString DesktopDatabaseFile();
// Copies a database holding the desktop schema to path.
void CopyDesktopDatabase(const QString &path);

// A column type of the Firebird catalogue (RDB$FIELDS) as DDL writes it: "VARCHAR(20)",
// "NUMERIC(15,2)", "BLOB SUB_TYPE TEXT".
QString FirebirdType(int type, int subType, int precision, int scale, int length);

// The columns of the tables (not views) of a Firebird database: "TABLE.COLUMN" -> type and
// "NULL" or "NOT NULL", as "VARCHAR(20) NOT NULL".
std::map<QString, QString> FirebirdColumns(const Tarvik::IDBConnectionPtr &connection);
// The sequences of a Firebird database.
QStringList FirebirdSequences(const Tarvik::IDBConnectionPtr &connection);
