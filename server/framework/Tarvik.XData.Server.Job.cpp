/*
 * Runs work started by a REST operation on a pool thread, apart from the request that asked for
 * it. Create must run on the operation's thread, where it copies the request and takes the
 * module's pool, model and logger; Start queues the job, and Run does the work. While Run is
 * active, a thread-local pointer leads code on that thread to the job's context, and a locked
 * registry lets other threads read its progress by id.
 */
#include "Tarvik.XData.Server.Job.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Id.SmartGuid36.h"
#include "Tarvik.XData.Server.Module.h"

#include <QThreadPool>

#include <mutex>
#include <vector>

namespace Tarvik {

namespace {

thread_local TXDataJobOperationContext *currentJob = nullptr;

struct TJobRegistry {
    std::mutex Mutex;
    std::vector<TXDataJob *> Jobs;

    static TJobRegistry &Instance()
    {
        static TJobRegistry registry;
        return registry;
    }
};

void installJobLookup()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        // One installation serves all threads, because the lookup asks for the calling thread's
        // job each time and gives null outside a job.
        SetJobContextManagerLookup([]() -> TObjectManager * {
            TXDataJobOperationContext *context = TXDataJobOperationContext::Current();
            return context ? &context->GetManager() : nullptr;
        });
    });
}

} // namespace

THttpRequestInfo THttpRequestInfo::CopyOf(const THttpRequest &ARequest)
{
    THttpRequestInfo info;
    info.Headers = ARequest.Headers;
    info.ContentLength = ARequest.ContentLength;
    info.Method = ARequest.Method;
    // HTTP/1.1 gives 1 and 1; HTTP/2 has no minor part, and the empty text converts to 0.
    const QString version = ARequest.Protocol.section(QLatin1Char('/'), 1);
    info.MajorVersion = version.section(QLatin1Char('.'), 0, 0).toInt();
    info.MinorVersion = version.section(QLatin1Char('.'), 1, 1).toInt();
    info.RawUri = ARequest.RawUri;
    info.Protocol = ARequest.Protocol;
    info.Path = ARequest.Path;
    info.Query = ARequest.Query;
    info.RemoteIp = ARequest.RemoteIp;
    info.Content = ARequest.Content;
    info.User = ARequest.User;
    return info;
}

// ---- Context ----

TXDataJobOperationContext::TXDataJobOperationContext(std::shared_ptr<TMappingExplorer> AExplorer,
                                                     IDBConnectionPoolPtr AConnectionPool, THttpRequestInfo ARequest)
    : FExplorer(std::move(AExplorer)), FConnectionPool(std::move(AConnectionPool)), FRequest(std::move(ARequest))
{
}

TXDataJobOperationContext::~TXDataJobOperationContext()
{
    // The objects and the manager go before the connection returns to the pool.
    FManager.reset();
    FConnection.reset();
}

TXDataJobOperationContext *TXDataJobOperationContext::Current()
{
    return currentJob;
}

TObjectManager &TXDataJobOperationContext::GetManager()
{
    // The connection is taken on first use, so a job that never asks for the manager holds none.
    // Creation is not locked: call this from the job's own thread.
    if (!FManager) {
        if (!FConnectionPool)
            throw Exception(QStringLiteral("O trabalho em segundo plano não tem banco de dados."));
        FConnection = FConnectionPool->GetConnection();
        FManager = std::make_unique<TObjectManager>(FConnection, FExplorer, true);
    }
    return *FManager;
}

// ---- Job ----

QJsonObject TXDataJobProgress::ToJson() const
{
    return {{QStringLiteral("JobID"), JobID},
            {QStringLiteral("WorkCount"), double(WorkCount)},
            {QStringLiteral("WorkCountMax"), double(WorkCountMax)}};
}

std::shared_ptr<TXDataJob> TXDataJob::Create(TXDataJobProc AJobProc)
{
    const TXDataOperationContext *operation = TXDataOperationContext::Current();
    if (!operation)
        throw Exception(QStringLiteral("Um trabalho em segundo plano só pode ser criado durante uma operação REST."));
    installJobLookup();
    TTarvikXDataServerModule &module = operation->Module();
    auto context = std::make_unique<TXDataJobOperationContext>(module.Explorer(), module.GetConnectionPool(),
                                                               THttpRequestInfo::CopyOf(operation->Request()));
    // PrivateTag steers creation through here, so the job is owned by a shared_ptr, as
    // shared_from_this in Start requires.
    return std::make_shared<TXDataJob>(PrivateTag{}, std::move(AJobProc), std::move(context), module.GetLogger());
}

TXDataJob::TXDataJob(PrivateTag, TXDataJobProc AJobProc, std::unique_ptr<TXDataJobOperationContext> AContext,
                     ITkLoggerPtr ALogger)
    : FJobId(TSmartGuid36Generator::NewKey(QDateTime::currentDateTime()).toLower()), FJobProc(std::move(AJobProc)),
      FContext(std::move(AContext)), FLogger(std::move(ALogger))
{
}

std::shared_ptr<TXDataJob> TXDataJob::Start()
{
    std::shared_ptr<TXDataJob> self = shared_from_this();
    // The atomic exchange lets one call queue the job, even when several threads call Start. The
    // lambda holds a shared_ptr, so the job lives until Run ends even if the caller drops it.
    if (!FStarted.exchange(true))
        QThreadPool::globalInstance()->start([self] { self->Run(); });
    return self;
}

void TXDataJob::Run()
{
    currentJob = FContext.get();
    TJobRegistry &registry = TJobRegistry::Instance();
    {
        // The lock covers only the insertion; held during the work, it would block every progress
        // query until the job ended.
        std::lock_guard lock(registry.Mutex);
        registry.Jobs.push_back(this);
    }
    try {
        // Exceptions stop at the handlers below: one that escaped into the thread pool would end
        // the process, and the cleanup after them would not run.
        FJobProc(TXDataJobArgs{*FContext, *this});
    } catch (const std::exception &e) {
        if (FLogger)
            FLogger->Warn(QStringLiteral("Trabalho %1 terminou com erro").arg(FJobId), e);
    } catch (...) {
        if (FLogger)
            FLogger->Warn(QStringLiteral("Trabalho %1 terminou com erro").arg(FJobId));
    }
    {
        // Removal waits for any progress query in course. The registry holds raw pointers, so the
        // job must leave it before Run returns and the last owner may go.
        std::lock_guard lock(registry.Mutex);
        const auto found = std::find(registry.Jobs.begin(), registry.Jobs.end(), this);
        if (found != registry.Jobs.end())
            registry.Jobs.erase(found);
    }
    // Pool threads are reused, so a pointer left here would lead a later task to a destroyed
    // context.
    currentJob = nullptr;
    // The unit of work and its connection go now, on the job's thread.
    FContext.reset();
}

std::optional<TXDataJobProgress> TXDataJob::GetJobProgress(const QString &AJobID)
{
    TJobRegistry &registry = TJobRegistry::Instance();
    // Held through the whole read, so a job found here cannot leave the registry and be destroyed
    // meanwhile.
    std::lock_guard lock(registry.Mutex);
    for (const TXDataJob *job : registry.Jobs)
        if (job->FJobId == AJobID)
            return TXDataJobProgress{job->FJobId, job->WorkCount(), job->WorkCountMax()};
    return std::nullopt;
}

QJsonValue TJobServiceImpl::Progress(const QString &JobID)
{
    const std::optional<TXDataJobProgress> progress = TXDataJob::GetJobProgress(JobID);
    // Undefined covers an unknown id, a finished job and one still waiting in the pool's queue
    // alike.
    return progress ? QJsonValue(progress->ToJson()) : QJsonValue(QJsonValue::Undefined);
}

} // namespace Tarvik
