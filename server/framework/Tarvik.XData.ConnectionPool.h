#pragma once
// The connection pool of the REST modules. A QtSql connection belongs to the thread that opened
// it, so each thread that asks gets its own clone of the template, kept for the thread's life
// with the statements prepared on it; a counting semaphore bounds how many are in use at once,
// and handing one out takes no round trip to the database. A thread that already holds one of
// the pool's connections gets the same one again without taking a second place.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Transaction.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace Tarvik {

// No connection became free in time; answered 503 by the modules.
TARVIK_EXCEPTION(EConnectionPoolTimeout, Exception)

class TDBConnectionPool : public IDBConnectionPool, public std::enable_shared_from_this<TDBConnectionPool> {
    struct PrivateTag {};

public:
    // The template's parameters are copied; the template itself is never opened here.
    static std::shared_ptr<TDBConnectionPool> Create(const TSqlConnection &ATemplate, int ASize, int AWaitMs);
    TDBConnectionPool(PrivateTag, const TSqlConnection &ATemplate, int ASize, int AWaitMs);
    ~TDBConnectionPool() override;

    // Raises EConnectionPoolTimeout when every place stays taken for the wait.
    IDBConnectionPtr GetConnection() override;
    int Size() const { return FSize; }
    int InUse() const;

private:
    friend struct TThreadConnections;
    void release();

    std::unique_ptr<TSqlConnection> FTemplate;
    const quint64 FId;
    const int FSize;
    const int FWaitMs;
    mutable std::mutex FMutex;
    std::condition_variable FFree;
    int FInUse = 0;
};

using TDBConnectionPoolPtr = std::shared_ptr<TDBConnectionPool>;

} // namespace Tarvik
