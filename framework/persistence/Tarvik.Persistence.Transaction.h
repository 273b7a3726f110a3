#pragma once
// Transactions that nest on one connection: only the first one begun on a connection acts on the
// database, the ones begun while it is open commit and roll back nothing.

#include "Tarvik.Persistence.Connection.h"

#include <memory>

namespace Tarvik {

class IDBTransaction {
public:
    virtual ~IDBTransaction() = default;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // True while this object holds a database transaction that it began and has not ended.
    virtual bool Active() const = 0;
};

using IDBTransactionPtr = std::shared_ptr<IDBTransaction>;

// Connects the connection when needed; starts a database transaction and answers an object that
// ends it, unless one is open on the connection already, in which case the answer does nothing.
IDBTransactionPtr BeginTransaction(const IDBConnectionPtr &connection);

// Connections to lend: a connection taken goes back to the pool when its last reference goes.
class IDBConnectionPool {
public:
    virtual ~IDBConnectionPool() = default;
    virtual IDBConnectionPtr GetConnection() = 0;
};

using IDBConnectionPoolPtr = std::shared_ptr<IDBConnectionPool>;

} // namespace Tarvik
