#pragma once
// What QtSql cannot do with Firebird, through the client library's C API: create and drop
// database files. A local path (no host) uses the embedded engine.

#include <QString>

#include <cstdint>
#include <functional>
#include <QVector>

class QSqlDatabase;
class QSqlQuery;

namespace Tarvik {

struct TFirebirdDatabaseSpec {
    QString Host;      // empty, "localhost" or "127.0.0.1": the embedded engine
    int Port = 0;
    QString Database;  // file path
    QString User = QStringLiteral("SYSDBA");
    QString Password;
    int PageSize = 8192;
    QString CharacterSet = QStringLiteral("UTF8");
};

class TFirebirdApi {
public:
    // Creates the database file; raises ETarvikPersistenceException with the engine's text.
    static void CreateDatabase(const TFirebirdDatabaseSpec &spec);
    static void DropDatabase(const TFirebirdDatabaseSpec &spec);
    // Whether every commit waits for the disk (the flag lives in the database header). Needs the
    // only attachment.
    static void SetForcedWrites(const TFirebirdDatabaseSpec &spec, bool forced);
    // Runs one statement in a transaction of its own and commits it, on an open Firebird
    // connection outside any transaction of the caller. QtSql's Firebird driver ignores a failing
    // automatic commit, which is where Firebird checks DDL (NOT NULL over rows holding nulls, a
    // unique key over duplicates, an object in use), and leaves that transaction open; here such a
    // commit is rolled back and raised as ESqlError, like an error of the statement itself.
    // Returns false, having changed nothing, for a statement that returns rows.
    static bool ExecuteCommitted(QSqlDatabase &database, const QString &sql);
    // The number of decimals of each input parameter of a prepared Firebird statement (0 where
    // it is not a scaled number); empty when they cannot be told.
    static QVector<int> ParameterScales(const QSqlQuery &query);
    // The engine's messages of a status vector (an ISC_STATUS array) joined as QtSql joins them.
    static QString StatementErrorText(const intptr_t *status);
    // The "host/port:path" (or the bare path) the client library is given.
    static QString ConnectionString(const TFirebirdDatabaseSpec &spec);

    // The client library puts its own SIGINT and SIGTERM handlers in place at the first call of
    // the process into it, on whatever thread makes that call. The hook runs once, right after
    // the first such call of this layer ends (a creation, an attachment, a connection, whether it
    // succeeded or not), on that thread: a program takes its signals back there.
    static void SetClientLoadedHook(std::function<void()> AHook);
    // Called by this layer after each call into the client library that may be the first.
    static void ClientCalled();
};

} // namespace Tarvik
