#include "uConnectionManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Utils.h"
#include "UFuncoes.h"
#include "uDMConnection.h"

#include <QCoreApplication>
#include <QThreadStorage>
#include <algorithm>
#include <set>

using namespace Tarvik;

namespace {

std::mutex liveManagersLock;
std::set<TConnectionManager *> liveManagers;

} // namespace

// Per-thread store of the connections a thread received; its destructor runs when the thread
// ends and closes them there, the only thread allowed to.
struct TThreadConnectionSlot {
    std::vector<std::pair<TConnectionManager *, IDBConnectionPtr>> Entries;

    ~TThreadConnectionSlot()
    {
        for (auto &[manager, connection] : Entries) {
            connection->Disconnect();
            std::lock_guard guard(liveManagersLock);
            if (liveManagers.count(manager))
                manager->release(connection);
        }
    }

    IDBConnectionPtr find(TConnectionManager *manager) const
    {
        for (const auto &[owner, connection] : Entries)
            if (owner == manager)
                return connection;
        return nullptr;
    }
};

namespace {
// QThreadStorage (not thread_local) so the slot is gone before QThread::wait() returns.
QThreadStorage<TThreadConnectionSlot *> threadSlots;

TThreadConnectionSlot &threadSlot()
{
    if (!threadSlots.hasLocalData())
        threadSlots.setLocalData(new TThreadConnectionSlot);
    return *threadSlots.localData();
}
} // namespace

TConnectionManager::TConnectionManager(TSqlConnection *mainConnection)
    : FMainConnection(mainConnection),
      FMainThread(QCoreApplication::instance() ? QCoreApplication::instance()->thread() : QThread::currentThread())
{
    std::lock_guard guard(liveManagersLock);
    liveManagers.insert(this);
}

TConnectionManager::~TConnectionManager()
{
    std::lock_guard guard(liveManagersLock);
    liveManagers.erase(this);
}

IDBConnectionPtr TConnectionManager::GetConnection()
{
    if (QThread::currentThread() == FMainThread) {
        if (!FMainAdapter)
            FMainAdapter = GetNewConnectionInstance();
        return FMainAdapter;
    }
    if (IDBConnectionPtr existing = threadSlot().find(this))
        return existing;
    IDBConnectionPtr connection = GetNewConnectionInstance();
    threadSlot().Entries.emplace_back(this, connection);
    return connection;
}

IDBConnectionPtr TConnectionManager::GetNewConnectionInstance()
{
    IDBConnectionPtr connection;
    if (QThread::currentThread() == FMainThread) {
        connection = std::make_shared<TFireDacConnectionAdapter>(FMainConnection);
    } else {
        connection = std::make_shared<TFireDacConnectionAdapter>(TPersistenceUtils::CloneConnection(*FMainConnection));
        connection->Connect();
    }
    std::lock_guard guard(FLock);
    FConnections.push_back(connection);
    return connection;
}

void TConnectionManager::DisconnectAll()
{
    std::vector<IDBConnectionPtr> connections;
    {
        std::lock_guard guard(FLock);
        for (const auto &weak : FConnections)
            if (IDBConnectionPtr c = weak.lock())
                connections.push_back(c);
    }
    for (const IDBConnectionPtr &c : connections)
        if (c->IsConnected())
            c->Disconnect();
}

int TConnectionManager::ConnectionCount() const
{
    std::lock_guard guard(FLock);
    return static_cast<int>(std::count_if(FConnections.begin(), FConnections.end(),
                                          [](const auto &weak) { return !weak.expired(); }));
}

void TConnectionManager::release(const IDBConnectionPtr &connection)
{
    std::lock_guard guard(FLock);
    FConnections.erase(std::remove_if(FConnections.begin(), FConnections.end(),
                                      [&](const auto &weak) {
                                          IDBConnectionPtr c = weak.lock();
                                          return !c || c == connection;
                                      }),
                       FConnections.end());
}

void RegisterConnectionServices()
{
    if (GlobalContainer().HasRegistration<TConnectionManager>())
        return;
    GlobalContainer().RegisterFactory<TConnectionManager>(
        [] { return std::make_shared<TConnectionManager>(&dmConnection().Connection()); }, TLifetime::Singleton);
    GlobalContainer().RegisterFactory<IDBConnection>(
        [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
    TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
}
