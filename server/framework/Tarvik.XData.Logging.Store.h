#pragma once
// Storage of the server's log records in the PostgreSQL schema "log": the table log.log with the
// fields every record has, and one table per record class whose key LOG_ID is the log row's ID.
// A record is written as both rows in one transaction and read back as one record.

#include "Log.Entidades.h"
#include "Tarvik.Persistence.Connection.h"

#include <memory>

namespace Tarvik {

class TLogStore {
public:
    // Creates the schema and the tables that are missing; touches nothing that exists.
    static void UpdateSchema(const IDBConnectionPtr &AConnection);
    // Gives the record its new key and inserts its two rows; on failure nothing is stored and
    // the record keeps an empty key.
    static void Save(const IDBConnectionPtr &AConnection, TLog &ARecord);
    // The stored record with that key, or null.
    static std::unique_ptr<TLog> Load(const IDBConnectionPtr &AConnection, const QString &AId);
};

} // namespace Tarvik
