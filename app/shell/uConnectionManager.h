#pragma once
// Hands every thread its own database connection: the main thread gets an adapter over the
// main connection (not owned, opened on first use); any other thread a clone of it, connected
// at once and closed when that thread ends. DisconnectAll reaches every connection handed out,
// each on its own thread as QtSql requires: the caller's at once, another thread's at that
// thread's next request or end.

#include "Tarvik.Persistence.Connection.h"

#include <QThread>

#include <memory>
#include <mutex>
#include <vector>

class TConnectionManager {
public:
    // The thread that constructs the manager (the GUI thread in the program) is the main thread.
    explicit TConnectionManager(Tarvik::TSqlConnection *mainConnection);
    ~TConnectionManager();
    TConnectionManager(const TConnectionManager &) = delete;
    TConnectionManager &operator=(const TConnectionManager &) = delete;

    // The calling thread's connection, made on its first request.
    Tarvik::IDBConnectionPtr GetConnection();
    // A new connection for the calling thread (what GetConnection makes on a first request).
    Tarvik::IDBConnectionPtr GetNewConnectionInstance();
    // Disconnects the calling thread's connections now and marks those of other threads for
    // disconnecting on their own thread. A connection whose commit on closing fails is still
    // closed (its work rolled back); the first such failure is raised at the end.
    void DisconnectAll();
    // Connections handed out and not yet released by the end of their thread.
    int ConnectionCount() const;

private:
    friend struct TThreadConnectionSlot;
    void release(const Tarvik::IDBConnectionPtr &connection);

    Tarvik::TSqlConnection *FMainConnection;
    QThread *FMainThread;
    Tarvik::IDBConnectionPtr FMainAdapter;
    struct THandedOut {
        std::weak_ptr<Tarvik::IDBConnection> Connection;
        QThread *Thread = nullptr;
        bool DisconnectPending = false;
    };
    // Disconnects the calling thread's connection when DisconnectAll marked it.
    void disconnectIfPending(const Tarvik::IDBConnectionPtr &connection);

    mutable std::mutex FLock;
    std::vector<THandedOut> FConnections;
};

// Enters the connection services in the container: the manager (one for the process, over the
// connection module's connection) and IDBConnection, one per thread, from the manager; the
// general functions get their connection there too. Called by
// the start-up before any thread asks for a connection; a second call changes nothing.
void RegisterConnectionServices();
