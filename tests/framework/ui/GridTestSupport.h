#pragma once
// A Firebird test database with a small bank table, and the container's per-thread connection
// factory over it: the main thread gets the database's main connection, any other thread a
// connection of its own. Threads that asked are recorded.
//
// As the program's connection manager does, a worker's connection sits in a QThreadStorage, so
// it is closed before QThread::wait() returns (thread_local data would outlive the wait and close
// the connection while the test, or the process, is already tearing down).

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "uCxGridManager.h"
#include "TestDatabase.h"
#include "TestHelpers.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <QThreadStorage>

#include <memory>
#include <mutex>
#include <optional>
#include <set>

// A column's value list, waited for (it is read off the calling thread for a listing by SQL).
inline QList<Tarvik::TValueListEntry> ValueListOf(Tarvik::TListingView &view, int column)
{
    auto list = std::make_shared<std::optional<QList<Tarvik::TValueListEntry>>>();
    view.RequestValueList(column, [list](const QList<Tarvik::TValueListEntry> &entries) { *list = entries; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return list->has_value(); }, 10000)) << "no value list";
    return list->value_or(QList<Tarvik::TValueListEntry>());
}

// Waits until the view's manager has no totals, value lists or groups on the way.
inline bool WaitForManager(Tarvik::TListingView &view)
{
    return QTest::qWaitFor(
        [&] {
            const Tarvik::TViewManager *manager = Tarvik::TcxGridManager::GetInstance().ViewManager(&view);
            return !manager || !manager->Busy();
        },
        10000);
}

struct TConnectionRequests {
    std::mutex Lock;
    std::set<QThread *> Threads;
    bool MainThreadAsked()
    {
        std::lock_guard lock(Lock);
        return Threads.count(QCoreApplication::instance()->thread()) > 0;
    }
    size_t WorkerThreads()
    {
        std::lock_guard lock(Lock);
        return Threads.size() - (Threads.count(QCoreApplication::instance()->thread()) ? 1 : 0);
    }
};

// The calling worker thread's own connection to the database, made on first use.
inline Tarvik::IDBConnectionPtr WorkerConnection(const TTestFirebirdDatabase &db)
{
    static QThreadStorage<Tarvik::TSqlConnection *> connections;
    if (!connections.hasLocalData())
        connections.setLocalData(db.NewSqlConnection().release());
    return std::make_shared<Tarvik::TFireDacConnectionAdapter>(connections.localData()); // not owning
}

class GridDbTest : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        Db->Exec(QStringLiteral("CREATE TABLE TC_BANCO (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                                "VALOR NUMERIC(15,2), DATA DATE, MOMENTO TIMESTAMP, QTD INTEGER)"));
        Requests = std::make_shared<TConnectionRequests>();
        TTestFirebirdDatabase *db = Db.get();
        auto main = Db->Connection();
        auto requests = Requests;
        Tarvik::GlobalContainer().RegisterFactory<Tarvik::IDBConnection>(
            [db, main, requests]() -> Tarvik::IDBConnectionPtr {
                {
                    std::lock_guard lock(requests->Lock);
                    requests->Threads.insert(QThread::currentThread());
                }
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    return main;
                return WorkerConnection(*db);
            },
            Tarvik::TLifetime::PerThread);
    }

    // Rows (ID, NOME, VALOR, DATA) inserted with bound values.
    void Insert(int id, const QString &nome, const QVariant &valor, const QDate &data = QDate(),
                const QDateTime &momento = QDateTime(), const QVariant &qtd = QVariant())
    {
        auto query = Tarvik::TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral("INSERT INTO TC_BANCO (ID, NOME, VALOR, DATA, MOMENTO, QTD) "
                                       "VALUES (:ID, :NOME, :VALOR, :DATA, :MOMENTO, :QTD)");
        query->setParamValue(QStringLiteral("ID"), id);
        query->setParamValue(QStringLiteral("NOME"), nome);
        query->setParamValue(QStringLiteral("VALOR"), valor);
        query->setParamValue(QStringLiteral("DATA"), data.isValid() ? QVariant(data) : QVariant());
        query->setParamValue(QStringLiteral("MOMENTO"), momento.isValid() ? QVariant(momento) : QVariant());
        query->setParamValue(QStringLiteral("QTD"), qtd);
        query->ExecSQL();
    }

    // count rows made by the server: ID 1..count, NOME "NOME 000001", VALOR = ID, DATA over 2024.
    void Generate(int count)
    {
        Db->Exec(QStringLiteral("SET TERM ^ ;\n"
                                "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN "
                                "WHILE (I <= %1) DO BEGIN "
                                "INSERT INTO TC_BANCO (ID, NOME, VALOR, DATA, QTD) VALUES (:I, 'NOME ' || LPAD(:I, 6, '0'), :I, "
                                "DATEADD(MOD(:I, 366) DAY TO DATE '2024-01-01'), MOD(:I, 7)); I = I + 1; END END^\n"
                                "SET TERM ; ^")
                     .arg(count));
    }

    std::shared_ptr<TConnectionRequests> Requests;
};
