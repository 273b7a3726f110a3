/*
 * Gives each thread its own database connection and keeps a list of those handed out. The main
 * thread gets an adapter over the main connection, kept in the manager; other threads get an open
 * clone, kept in a per-thread slot that closes it when the thread ends. A connection is closed
 * only on its own thread, so DisconnectAll closes the caller's and marks the others, which are
 * closed at their thread's next GetConnection.
 */
#include "uConnectionManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Utils.h"
#include "UFuncoes.h"
#include "uDMConnection.h"

#include <QCoreApplication>
#include <QtGlobal>
#include <QThreadStorage>
#include <algorithm>
#include <set>

using namespace Tarvik;

namespace {

std::mutex liveManagersLock;
// Lets a thread that outlives a manager find out that the manager is gone before calling it.
std::set<TConnectionManager *> liveManagers;

} // namespace

// Per-thread store of the connections a thread received; its destructor runs when the thread
// ends and closes them there, the only thread allowed to.
struct TThreadConnectionSlot {
    // The manager pointer serves as a key and is dereferenced only after liveManagers confirms it.
    std::vector<std::pair<TConnectionManager *, IDBConnectionPtr>> Entries;

    ~TThreadConnectionSlot()
    {
        for (auto &[manager, connection] : Entries) {
            // An exception leaving a destructor would end the program, so it is logged and the
            // remaining entries are still handled.
            try {
                connection->Disconnect();
            } catch (const std::exception &e) {
                qWarning("%s", e.what());
            }
            // Held through release, so the manager's destructor cannot pass its own erase between
            // the check and the call. This lock is taken before FLock; the opposite order
            // elsewhere could deadlock.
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
    // QThreadStorage owns the pointer and deletes the slot when its thread ends.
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
        // Needs no lock, as only the main thread reaches this member.
        if (!FMainAdapter)
            FMainAdapter = GetNewConnectionInstance();
        return FMainAdapter;
    }
    if (IDBConnectionPtr existing = threadSlot().find(this)) {
        disconnectIfPending(existing);
        return existing;
    }
    IDBConnectionPtr connection = GetNewConnectionInstance();
    // Stored only after the connection was opened: if Connect throws, the slot stays empty and the
    // next call tries again.
    threadSlot().Entries.emplace_back(this, connection);
    return connection;
}

IDBConnectionPtr TConnectionManager::GetNewConnectionInstance()
{
    IDBConnectionPtr connection;
    if (QThread::currentThread() == FMainThread) {
        connection = std::make_shared<TFireDacConnectionAdapter>(FMainConnection);
    } else {
        // A clone, because the main connection must not be used from another thread.
        connection = std::make_shared<TFireDacConnectionAdapter>(TPersistenceUtils::CloneConnection(*FMainConnection));
        connection->Connect();
    }
    std::lock_guard guard(FLock);
    // The list holds weak references, so it does not keep a connection alive.
    FConnections.push_back({connection, QThread::currentThread()});
    return connection;
}

void TConnectionManager::DisconnectAll()
{
    std::vector<IDBConnectionPtr> own;
    {
        std::lock_guard guard(FLock);
        for (THandedOut &entry : FConnections) {
            // Called on the main thread with two workers connected, this collects the main adapter
            // and marks the two others.
            if (entry.Thread != QThread::currentThread())
                entry.DisconnectPending = !entry.Connection.expired();
            else if (IDBConnectionPtr c = entry.Connection.lock())
                own.push_back(c);
        }
    }
    std::exception_ptr failure;
    // Runs after FLock is released, so a slow disconnect does not block other threads. One failure
    // does not stop the rest; the first is rethrown at the end.
    for (const IDBConnectionPtr &c : own) {
        try {
            if (c->IsConnected())
                c->Disconnect();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TConnectionManager::disconnectIfPending(const IDBConnectionPtr &connection)
{
    {
        std::lock_guard guard(FLock);
        auto entry = std::find_if(FConnections.begin(), FConnections.end(),
                                  [&](const THandedOut &e) { return e.Connection.lock() == connection; });
        if (entry == FConnections.end() || !entry->DisconnectPending)
            return;
        // Cleared under the lock, before disconnecting, so a later DisconnectAll can mark the
        // connection again.
        entry->DisconnectPending = false;
    }
    if (connection->IsConnected())
        connection->Disconnect();
}

int TConnectionManager::ConnectionCount() const
{
    std::lock_guard guard(FLock);
    return static_cast<int>(std::count_if(FConnections.begin(), FConnections.end(),
                                          [](const THandedOut &entry) { return !entry.Connection.expired(); }));
}

void TConnectionManager::release(const IDBConnectionPtr &connection)
{
    std::lock_guard guard(FLock);
    std::erase_if(FConnections, [&](const THandedOut &entry) {
        IDBConnectionPtr c = entry.Connection.lock();
        // Expired entries are removed along the way, which keeps the list from growing as threads
        // come and go.
        return !c || c == connection;
    });
}

void RegisterConnectionServices()
{
    // Makes a repeated call harmless.
    if (GlobalContainer().HasRegistration<TConnectionManager>())
        return;
    GlobalContainer().RegisterFactory<TConnectionManager>(
        [] { return std::make_shared<TConnectionManager>(&dmConnection().Connection()); }, TLifetime::Singleton);
    // With a per-thread lifetime the factory runs on the thread that asks, which GetConnection
    // needs in order to choose the right connection.
    GlobalContainer().RegisterFactory<IDBConnection>(
        [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
    TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
}
