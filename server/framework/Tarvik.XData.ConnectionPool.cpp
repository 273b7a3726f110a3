#include "Tarvik.XData.ConnectionPool.h"

#include "Tarvik.Persistence.PreparedStatements.h"
#include "Tarvik.Persistence.Utils.h"

#include <QThread>

#include <atomic>
#include <chrono>
#include <unordered_map>

namespace Tarvik {

namespace {

std::atomic<quint64> nextPoolId{1};

// A thread's clone of one pool's template, and how many of its handles are out.
struct TThreadConnection {
    std::shared_ptr<TStatementKeepingConnectionAdapter> Adapter;
    int Handles = 0;
};

} // namespace

// The clones of the calling thread, by pool; closed when the thread ends.
struct TThreadConnections {
    std::unordered_map<quint64, TThreadConnection> ByPool;
};

namespace {

// A plain pointer, readable even after the thread's destructors ran (a pool released late, by a
// static owner at exit, then finds nothing to close).
thread_local TThreadConnections *threadConnections = nullptr;

void releaseThreadConnections()
{
    delete threadConnections;
    threadConnections = nullptr;
}

struct TThreadConnectionsOwner {
    ~TThreadConnectionsOwner() { releaseThreadConnections(); }
};

thread_local TThreadConnectionsOwner threadConnectionsOwner;

TThreadConnections &connectionsOfThread()
{
    if (!threadConnections) {
        (void)&threadConnectionsOwner;
        threadConnections = new TThreadConnections;
        // A Qt thread is waited for before its thread-local objects are destroyed: closing the
        // clones when it finishes keeps them from being closed while the process tears QtSql
        // down.
        QObject::connect(QThread::currentThread(), &QThread::finished, &releaseThreadConnections);
    }
    return *threadConnections;
}

} // namespace

std::shared_ptr<TDBConnectionPool> TDBConnectionPool::Create(const TSqlConnection &ATemplate, int ASize, int AWaitMs)
{
    return std::make_shared<TDBConnectionPool>(PrivateTag{}, ATemplate, ASize, AWaitMs);
}

TDBConnectionPool::TDBConnectionPool(PrivateTag, const TSqlConnection &ATemplate, int ASize, int AWaitMs)
    : FTemplate(TPersistenceUtils::CloneConnection(ATemplate)), FId(nextPoolId++), FSize(std::max(1, ASize)),
      FWaitMs(AWaitMs)
{
}

TDBConnectionPool::~TDBConnectionPool()
{
    // Clones of other threads close when their threads end; this thread's can go now.
    if (threadConnections)
        threadConnections->ByPool.erase(FId);
}

int TDBConnectionPool::InUse() const
{
    std::lock_guard lock(FMutex);
    return FInUse;
}

IDBConnectionPtr TDBConnectionPool::GetConnection()
{
    TThreadConnection &mine = connectionsOfThread().ByPool[FId];
    if (mine.Handles == 0) {
        std::unique_lock lock(FMutex);
        if (!FFree.wait_for(lock, std::chrono::milliseconds(FWaitMs), [this] { return FInUse < FSize; }))
            throw EConnectionPoolTimeout(QStringLiteral("Nenhuma conexão livre com o banco de dados."));
        ++FInUse;
    }
    try {
        if (!mine.Adapter)
            mine.Adapter = std::make_shared<TStatementKeepingConnectionAdapter>(TPersistenceUtils::CloneConnection(*FTemplate));
    } catch (...) {
        if (mine.Handles == 0)
            release();
        throw;
    }
    ++mine.Handles;
    // The handle shares the thread's adapter; its release gives the place back after the last one.
    std::weak_ptr<TDBConnectionPool> pool = weak_from_this();
    const quint64 id = FId;
    std::shared_ptr<TStatementKeepingConnectionAdapter> adapter = mine.Adapter;
    return IDBConnectionPtr(adapter.get(), [pool, id, adapter](IDBConnection *) mutable {
        if (!threadConnections)
            return;
        auto found = threadConnections->ByPool.find(id);
        if (found != threadConnections->ByPool.end() && --found->second.Handles == 0) {
            // A transaction left open by the work that held it must not reach the next user.
            try {
                if (adapter->InTransaction())
                    adapter->Rollback();
            } catch (...) {
            }
            if (auto owner = pool.lock())
                owner->release();
        }
        adapter.reset();
    });
}

void TDBConnectionPool::release()
{
    {
        std::lock_guard lock(FMutex);
        --FInUse;
    }
    FFree.notify_one();
}

} // namespace Tarvik
