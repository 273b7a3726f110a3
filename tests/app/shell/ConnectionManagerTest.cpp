/*
 * Checks that TConnectionManager gives each thread its own connection and closes it on the thread
 * that uses it. The creating thread gets the connection passed to the constructor, while workers
 * get separate ones that are dropped when they end. The second test uses semaphores to fix the
 * order between a DisconnectAll on one thread and the next request on another.
 */
#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "uConnectionManager.h"

#include <QSemaphore>
#include <QThread>

using namespace Tarvik;

class ConnectionManagerTest : public FirebirdTest {};

TEST_F(ConnectionManagerTest, EachThreadItsOwnConnectionClosedAtThreadEnd)
{
    TConnectionManager manager(&Db->SqlConnection());
    IDBConnectionPtr main = manager.GetConnection();
    EXPECT_EQ(manager.GetConnection(), main);
    EXPECT_EQ(&AsFireDacAdapter(main)->Connection(), &Db->SqlConnection());

    // Held outside the threads so they can still be examined afterwards. Keeping first alive also
    // means second cannot reuse its address and spoil the comparison.
    IDBConnectionPtr first, firstAgain, second;
    bool firstConnected = false;
    int countInside = 0;
    QThread *worker1 = QThread::create([&] {
        first = manager.GetConnection();
        firstAgain = manager.GetConnection();
        firstConnected = first->IsConnected();
        // The clone really works on this thread.
        IQueryPtr q = TFireDacQuery::New(first);
        q->SQL() << "SELECT 1 FROM RDB$DATABASE";
        q->Open();
        // Counts 2 here, the main connection and this worker's, and falls back to 1 once the
        // workers have ended.
        countInside = manager.ConnectionCount();
    });
    worker1->start();
    worker1->wait();
    delete worker1;
    QThread *worker2 = QThread::create([&] { second = manager.GetConnection(); });
    worker2->start();
    worker2->wait();
    delete worker2;

    EXPECT_TRUE(firstConnected);
    EXPECT_EQ(first, firstAgain);
    EXPECT_NE(first, second);
    EXPECT_NE(first, main);
    EXPECT_EQ(countInside, 2);
    // Thread end closed them and released them from the manager.
    EXPECT_FALSE(first->IsConnected());
    EXPECT_FALSE(second->IsConnected());
    EXPECT_EQ(manager.ConnectionCount(), 1);

    // Connected first, so that finding it closed afterwards proves DisconnectAll did it.
    main->Connect();
    manager.DisconnectAll();
    EXPECT_FALSE(main->IsConnected());
}

TEST_F(ConnectionManagerTest, DisconnectAllClosesAnotherThreadsConnectionOnThatThread)
{
    TConnectionManager manager(&Db->SqlConnection());
    IDBConnectionPtr main = manager.GetConnection();
    main->Connect();
    // All start at zero, so each acquire blocks until the other side releases: connection handed
    // out, disconnect asked, result checked.
    QSemaphore handedOut, disconnectAsked, checked;
    // Each flag starts at the value that fails its expectation, so a step that never ran cannot
    // pass.
    bool connectedBefore = false, connectedAfter = true, worksAgain = false;
    QThread *worker = QThread::create([&] {
        IDBConnectionPtr connection = manager.GetConnection();
        connectedBefore = connection->IsConnected();
        handedOut.release();
        disconnectAsked.acquire();
        // Marked by the other thread, closed here at the next request.
        connectedAfter = manager.GetConnection()->IsConnected();
        // Uses the connection from before the disconnect, showing that opening a query brings it
        // back.
        IQueryPtr q = TFireDacQuery::New(connection);
        q->SQL() << "SELECT 1 FROM RDB$DATABASE";
        q->Open();
        worksAgain = q->Fields()[0].AsInteger() == 1;
        checked.release();
    });
    worker->start();
    handedOut.acquire();
    manager.DisconnectAll();
    EXPECT_FALSE(main->IsConnected()); // the caller's own, at once
    disconnectAsked.release();
    checked.acquire();
    worker->wait();
    delete worker;
    EXPECT_TRUE(connectedBefore);
    EXPECT_FALSE(connectedAfter);
    EXPECT_TRUE(worksAgain);
}
