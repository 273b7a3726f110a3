// Background jobs: ids, the registry of running jobs, their unit of work and their caller.

#include "ServerTestSupport.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.Job.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Tarvik;

namespace {

// Runs background jobs against a PostgreSQL database and checks their progress, their unit of
// work, the caller they see and what remains after them. The fixture builds the pool first and the
// module over it. NewJob creates each job inside an operation context that ends before the job
// starts, so whatever the job reads of the request must come from its own context. Job procedures
// run on another thread and write to the test's locals by reference, so a test must let the job
// end before it reads those results or returns.
class TJobModule : public TTarvikXDataServerModule {
public:
    explicit TJobModule(IDBConnectionPoolPtr pool)
        : TTarvikXDataServerModule(QString(), QStringLiteral("Jobs"), QStringLiteral("http://+:1/jobs"), pool,
                                   QStringLiteral("RestTest"), {})
    {
        if (pool)
            UpdateDatabase();
    }
};

// Lets a test hold a job inside its procedure.
struct TGate {
    std::mutex Mutex;
    std::condition_variable Changed;
    // Both flags are guarded by Mutex and are only ever set, so one gate serves one pass. Because
    // the waits test a flag, it does not matter whether the job or the test arrives first.
    bool Entered = false;
    bool Open = false;

    void EnterAndWait()
    {
        std::unique_lock lock(Mutex);
        Entered = true;
        Changed.notify_all();
        // Waiting gives up Mutex, which lets WaitEntered and Release take it while the job is held
        // here.
        Changed.wait(lock, [this] { return Open; });
    }
    void WaitEntered()
    {
        std::unique_lock lock(Mutex);
        Changed.wait(lock, [this] { return Entered; });
    }
    void Release()
    {
        std::lock_guard lock(Mutex);
        Open = true;
        Changed.notify_all();
    }
};

class JobTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        TEntityCatalog::Register<TRestTestItem>();
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        Module = std::make_unique<TJobModule>(Pool);
    }
    void TearDown() override
    {
        flushLogs();
        // Pool goes after the module that was built over it, and both go before the base fixture's
        // own tear-down.
        Module.reset();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // Creates a job as a request of the module would.
    std::shared_ptr<TXDataJob> NewJob(TXDataJobProc proc, std::shared_ptr<const QJsonObject> user = nullptr)
    {
        THttpRequest request;
        request.Method = QStringLiteral("POST");
        request.Content = "{\"a\":1}";
        request.User = std::move(user);
        THttpResponse response;
        THttpContext context{request, response};
        // TXDataJob::Create needs a current operation context and throws without one. This one
        // lives only until the return, as do request and response.
        TXDataOperationContext operation(*Module, context);
        return TXDataJob::Create(std::move(proc));
    }

    TDBConnectionPoolPtr Pool;
    std::unique_ptr<TJobModule> Module;
};

} // namespace

TEST_F(JobTest, ProgressExistsOnlyWhileTheJobRuns)
{
    TGate gate;
    auto job = NewJob([&](const TXDataJobArgs &args) {
        // Both counts are set before the gate, so once WaitEntered returns the test can rely on
        // reading 3 and 5.
        args.Job.SetWorkCountMax(5);
        args.Job.SetWorkCount(3);
        gate.EnterAndWait();
    });
    const QString id = job->JobId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                    .match(id)
                    .hasMatch())
        << qPrintable(id);
    TJobServiceImpl service;
    EXPECT_TRUE(service.Progress(id).isUndefined()); // not started

    EXPECT_EQ(job->Start(), job);
    EXPECT_EQ(job->Start(), job); // one task only
    gate.WaitEntered();
    // QJsonObject keeps its keys sorted, which makes this exact text stable.
    EXPECT_EQ(QJsonDocument(service.Progress(id).toObject()).toJson(QJsonDocument::Compact),
              QByteArray("{\"JobID\":\"") + id.toUtf8() + "\",\"WorkCount\":3,\"WorkCountMax\":5}");
    EXPECT_TRUE(service.Progress(id.toUpper()).isUndefined());
    gate.Release();
    job.reset();
    // The job ends on its own thread some time after Release, hence polling instead of a single
    // check.
    ASSERT_TRUE(WaitFor([&] { return service.Progress(id).isUndefined(); }));
}

TEST_F(JobTest, AFailingJobLeavesNothingBehind)
{
    std::atomic<bool> ran{false};
    auto failing = NewJob([&](const TXDataJobArgs &) {
        ran = true;
        throw std::runtime_error("falhou");
    });
    const QString id = failing->JobId();
    failing->Start();
    failing.reset();
    flushLogs();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(TXDataJob::GetJobProgress(id));
    EXPECT_EQ(Pool->InUse(), 0);
    // The pool thread that ran it carries no job context afterwards.
    std::atomic<bool> clean{false};
    // The flag starts false, so the check below also fails if this probe has not run.
    QThreadPool::globalInstance()->start([&] { clean = TXDataJobOperationContext::Current() == nullptr; });
    flushLogs();
    EXPECT_TRUE(clean);
}

TEST_F(JobTest, DaosShareTheJobsUnitOfWorkAndReadersSeeTheStartingCaller)
{
    std::atomic<bool> shared{false};
    QString caller;
    QByteArray body;
    auto job = NewJob(
        [&](const TXDataJobArgs &args) {
            TGenericDAO<TRestTestItem> first;
            TGenericDAO<TRestTestItem> second;
            // Neither DAO is given a manager: equal addresses prove that both found the job's own
            // one.
            shared = &first.Manager() == &second.Manager() && &first.Manager() == &args.Context.GetManager();
            auto item = std::make_shared<TRestTestItem>();
            item->Nome = QStringLiteral("do trabalho");
            first.Save(item);
            caller = TUserClaimOperation::GetUsuarioId();
            body = args.Context.Request().Content;
        },
        std::make_shared<const QJsonObject>(QJsonDocument::fromJson("{\"usuario\":{\"id\":\"u7\"}}").object()));
    job->Start();
    job.reset();
    flushLogs();
    EXPECT_TRUE(shared);
    EXPECT_EQ(caller, QStringLiteral("u7"));
    EXPECT_EQ(body, QByteArray("{\"a\":1}"));
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT nome FROM resttest.rest_item")), QStringList{QStringLiteral("do trabalho")});
    EXPECT_EQ(Pool->InUse(), 0);

    // Starting from a text other than the expected one shows that the second job really wrote its
    // empty id, with nothing left of u7.
    QString anonymous = QStringLiteral("x");
    auto second = NewJob([&](const TXDataJobArgs &args) {
        anonymous = TUserClaimOperation::GetUsuarioId();
        EXPECT_FALSE(args.Context.Request().User);
    });
    second->Start();
    second.reset();
    flushLogs();
    EXPECT_EQ(anonymous, QString());
}

TEST(JobOutsideARequest, IsRefused)
{
    EXPECT_THROW(TXDataJob::Create([](const TXDataJobArgs &) {}), Exception);
}
