#pragma once
// Storage of the server's log records in the PostgreSQL schema "log": the table log.log with the
// fields every record has, and one table per record class whose key LOG_ID is the log row's ID.
// A record is written as both rows in one transaction and read back as one record. Values go as
// bound parameters or as COPY data, never spliced into the SQL; texts lose their NUL characters,
// which PostgreSQL cannot hold.

#include "Log.Entidades.h"
#include "Tarvik.Persistence.Connection.h"

#include <memory>
#include <vector>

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
    // The records of one class, newest first, a page of at most ATop from ASkip on.
    static std::vector<std::unique_ptr<TLog>> List(const IDBConnectionPtr &AConnection, const TLogTable &ATable, int ATop,
                                                   int ASkip);
    // A text as it can be bound into PostgreSQL: without NUL characters.
    static QString Storable(const QString &AText);
};

// Writes many records in one transaction: one COPY into log.log and one into each record table
// that the batch touches, on the driver's own libpq connection. Used from one thread.
class TLogBatchWriter {
public:
    explicit TLogBatchWriter(IDBConnectionPtr AConnection);
    TLogBatchWriter(const TLogBatchWriter &) = delete;
    TLogBatchWriter &operator=(const TLogBatchWriter &) = delete;

    // Stores every record or none; answers the new keys in the records' order.
    QStringList Write(const std::vector<const TLog *> &ARecords);
    // True while the database answers on this writer's connection.
    bool Reachable();

private:
    IDBConnectionPtr FConnection;
};

} // namespace Tarvik
