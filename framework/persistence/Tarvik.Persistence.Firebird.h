#pragma once
// What QtSql cannot do with Firebird, through the client library's C API: create and drop
// database files. A local path (no host) uses the embedded engine.

#include <QString>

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
    // The "host/port:path" (or the bare path) the client library is given.
    static QString ConnectionString(const TFirebirdDatabaseSpec &spec);
};

} // namespace Tarvik
