#include "Tarvik.Persistence.Transaction.h"

#include "Tarvik.Persistence.Exceptions.h"

namespace Tarvik {

namespace {

// Ends the database transaction it began; once ended, it does nothing more.
class TDatabaseTransaction : public IDBTransaction {
public:
    explicit TDatabaseTransaction(IDBConnectionPtr connection) : FConnection(std::move(connection)) {}

    void Commit() override
    {
        if (!FActive)
            return;
        FActive = false;
        FConnection->Commit();
    }
    void Rollback() override
    {
        if (!FActive)
            return;
        FActive = false;
        FConnection->Rollback();
    }
    bool Active() const override { return FActive && FConnection->InTransaction(); }

private:
    IDBConnectionPtr FConnection;
    bool FActive = true;
};

// Begun inside a transaction of another: its end is the outer one's business.
class TNestedTransaction : public IDBTransaction {
public:
    void Commit() override {}
    void Rollback() override {}
    bool Active() const override { return false; }
};

} // namespace

IDBTransactionPtr BeginTransaction(const IDBConnectionPtr &connection)
{
    if (!connection)
        throw EDBConnectionIsNull();
    if (!connection->IsConnected())
        connection->Connect();
    if (connection->InTransaction())
        return std::make_shared<TNestedTransaction>();
    connection->StartTransaction();
    return std::make_shared<TDatabaseTransaction>(connection);
}

} // namespace Tarvik
