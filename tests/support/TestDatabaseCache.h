#pragma once
// Firebird databases that tests build once per test run and share through a folder on disk.
// CTest runs every test case in a process of its own, many at once: a database is built under a
// temporary name and renamed into place while a lock file keeps the other processes waiting, so
// none of them sees half of one and it is built once. Tests copy it before they use it.

#include "Tarvik.Persistence.Connection.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The folder of cached databases of one kind under one key (whatever the databases are built
// from: a program, migrations, data); folders of the kind left more than a day ago are removed.
QString DatabaseCacheFolder(const QString &AKind, const QByteArray &AKey);

// APath, built by ABuild (into the temporary path it is given) when it does not exist yet.
QString CachedDatabaseFile(const QString &APath, const std::function<void(const QString &)> &ABuild);

// A copy of the file at ATarget that the owner can write.
void CopyDatabaseFile(const QString &ASource, const QString &ATarget);

// Test databases need no flush to disk at every commit (the flag lives in the database header,
// so every copy inherits it).
void SetAsyncWrites(const QString &APath);

// A connection to a Firebird file through the embedded engine (SYSDBA, UTF8), not yet open.
std::unique_ptr<Tarvik::TSqlConnection> FirebirdFileConnection(const QString &APath);
// The same, open.
std::unique_ptr<Tarvik::TSqlConnection> OpenFirebirdFile(const QString &APath);
