#pragma once
// Background jobs: a REST operation starts long work on the global thread pool and answers the
// job's id at once; the progress operation finds the running job by that id. A job works on a
// copy of the request that started it and on its own unit of work, on a connection of the
// serving module's pool taken at first use; DAOs built inside the job without a connection use
// that unit of work.

#include "Tarvik.Logging.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.XData.Http.h"

#include <QJsonObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Tarvik {

// A copy of a request that outlives it: headers, body bytes, identity; not the live stream.
struct THttpRequestInfo {
    THttpHeaders Headers;
    qint64 ContentLength = 0;
    QString Method;
    int MajorVersion = 1;
    int MinorVersion = 1;
    QString RawUri;
    QString Protocol;
    QString Path;
    QString Query;
    QString RemoteIp;
    QByteArray Content;
    std::shared_ptr<const QJsonObject> User;

    static THttpRequestInfo CopyOf(const THttpRequest &ARequest);
};

class TXDataJobOperationContext {
public:
    TXDataJobOperationContext(std::shared_ptr<TMappingExplorer> AExplorer, IDBConnectionPoolPtr AConnectionPool,
                              THttpRequestInfo ARequest);
    ~TXDataJobOperationContext();

    // The context of the job running on the calling thread, or null.
    static TXDataJobOperationContext *Current();

    // Created on the first call, on a connection of the pool; the same afterwards.
    TObjectManager &GetManager();
    IDBConnectionPoolPtr GetConnectionPool() const { return FConnectionPool; }
    const THttpRequestInfo &Request() const { return FRequest; }

private:
    friend class TXDataJob;
    std::shared_ptr<TMappingExplorer> FExplorer;
    IDBConnectionPoolPtr FConnectionPool;
    THttpRequestInfo FRequest;
    IDBConnectionPtr FConnection;
    std::unique_ptr<TObjectManager> FManager;
};

class TXDataJob;

struct TXDataJobArgs {
    TXDataJobOperationContext &Context;
    TXDataJob &Job;
};

using TXDataJobProc = std::function<void(const TXDataJobArgs &)>;

struct TXDataJobProgress {
    QString JobID;
    qint64 WorkCount = 0;
    qint64 WorkCountMax = 0;
    // {"JobID", "WorkCount", "WorkCountMax"}
    QJsonObject ToJson() const;
};

class TXDataJob : public std::enable_shared_from_this<TXDataJob> {
    struct PrivateTag {};

public:
    // Only on the thread of a REST operation (its module's pool, model and request); raises
    // otherwise.
    static std::shared_ptr<TXDataJob> Create(TXDataJobProc AJobProc);
    TXDataJob(PrivateTag, TXDataJobProc AJobProc, std::unique_ptr<TXDataJobOperationContext> AContext,
              ITkLoggerPtr ALogger);

    // Queues the job once; answers the job itself.
    std::shared_ptr<TXDataJob> Start();

    const QString &JobId() const { return FJobId; }
    qint64 WorkCount() const { return FWorkCount.load(); }
    void SetWorkCount(qint64 AValue) { FWorkCount.store(AValue); }
    qint64 WorkCountMax() const { return FWorkCountMax.load(); }
    void SetWorkCountMax(qint64 AValue) { FWorkCountMax.store(AValue); }

    // The progress of the running job with that exact id, copied under the registry's lock.
    static std::optional<TXDataJobProgress> GetJobProgress(const QString &AJobID);

private:
    void Run();

    QString FJobId;
    TXDataJobProc FJobProc;
    std::unique_ptr<TXDataJobOperationContext> FContext;
    ITkLoggerPtr FLogger;
    std::atomic<qint64> FWorkCount{0};
    std::atomic<qint64> FWorkCountMax{0};
    std::atomic<bool> FStarted{false};
};

// The progress operation: {"JobID", "WorkCount", "WorkCountMax"}, or no result for a job that is
// not running.
class TJobServiceImpl {
public:
    QJsonValue Progress(const QString &JobID);
};

} // namespace Tarvik
