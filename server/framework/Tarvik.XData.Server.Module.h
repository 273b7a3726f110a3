#pragma once
// The base of every REST module: one ORM model under one base URL over one connection pool, a
// named logger with its server's appenders, SQL command logging, the audit trail, the middleware
// chain (logging first) and the routing of service operations:
//
//     /{base}/{Contract}/{Operation}  GET with query parameters, else a JSON object of parameters
//
// Replies: a scalar as {"value": x}, an object as itself, a list as {"value": [...]}, no result
// as 204; errors as {"error": {"code": ..., "message": ...}} with their status.
//
// The contracts registered for the module's model (Tarvik.XData.Reflection) are served with their
// six generic operations and their own ones. The entity sets of the model are served for reading
// where the module's entity-set permissions allow it (TTarvikXDataRequestHandler):
//
//     GET /{base}/{Set}   GET /{base}/{Set}('{id}')   (Set: the class name without its "T")
//
// While a module serves a request, the thread's operation context gives the request, the
// response and a unit of work (object manager) on a pooled connection taken at first use; the
// DAOs built without a connection use it.

#include "Tarvik.Audit.Manager.h"
#include "Tarvik.Logging.h"
#include "Tarvik.Middleware.Logging.h"
#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.XData.Attributes.h"
#include "Tarvik.XData.Http.h"
#include "Tarvik.XData.Json.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QJsonValue>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarvik {

// Calls per key (a client address, an e-mail address) in fixed windows, one limiter per process,
// thread-safe. Bounded: once MaxKeys keys are held, past windows are forgotten and, if still
// full, the oldest ones.
class TClientRateLimiter {
public:
    static constexpr std::size_t MaxKeys = 100000;

    // Counts a call of the key; answers 0 when it is allowed (limit 0: no limit), else the
    // seconds until the key's window ends.
    int Take(const QString &key, int limit, qint64 windowMs);
    // Forgets every count.
    void Clear();
    static TClientRateLimiter &Instance();

private:
    struct TWindow {
        qint64 Start = 0;
        qint64 Length = 0;
        int Calls = 0;
    };
    std::mutex FMutex;
    std::map<QString, TWindow> FWindows;
};

class TTarvikXDataServerModule;
struct TServiceOperation;

// The request being served on this thread.
class TXDataOperationContext {
public:
    TXDataOperationContext(TTarvikXDataServerModule &AModule, THttpContext &AContext);
    ~TXDataOperationContext();
    TXDataOperationContext(const TXDataOperationContext &) = delete;
    TXDataOperationContext &operator=(const TXDataOperationContext &) = delete;

    // The context of the calling thread, or null outside a request.
    static TXDataOperationContext *Current();

    TTarvikXDataServerModule &Module() const { return FModule; }
    THttpRequest &Request() const { return FContext.Request; }
    THttpResponse &Response() const { return FContext.Response; }
    // The request's object manager, on a connection of the module's pool taken now on first use;
    // raises when the module has no database.
    TObjectManager &GetManager();
    bool HasManager() const { return FManager != nullptr; }
    // A service that loaded what its reply must show whole asks for at least this expand level,
    // whatever the request's header says.
    void ExpandReplyAtLeast(int level) { FReplyExpandLevel = std::max(FReplyExpandLevel, level); }
    int ReplyExpandLevelFloor() const { return FReplyExpandLevel; }

private:
    friend class TTarvikXDataServerModule;
    TTarvikXDataServerModule &FModule;
    int FReplyExpandLevel = 0;
    // The operation the request goes to, looked up once for the middlewares and the module.
    bool FRouted = false;
    bool FRouteAllowed = false;
    const TServiceOperation *FRoute = nullptr;
    THttpContext &FContext;
    TXDataOperationContext *FOuter;
    IDBConnectionPtr FConnection;
    std::unique_ptr<TObjectManager> FManager;
};

class TRequestHeaders {
public:
    // The integer in the header "XData-ExpandLevel" of the current request; 0 when absent or not
    // an integer.
    static int XDataExpandLevel();
    // The level a reply is written with: the header's, raised by ExpandReplyAtLeast.
    static int ReplyExpandLevel();
};

// Parameters of one operation call, by name.
using TOperationArgs = QJsonObject;

// What an operation answers (a QJsonValue converts); an undefined value is "no result" (204).
using TOperationProc = std::function<TJsonText(const TOperationArgs &)>;

struct TServiceOperation {
    QString Contract;  // "UtilService"
    QString Operation; // "Ping"
    bool IsGet = false;
    TOperationProc Proc;
    TRouteMarks Marks;
    // "PUT", "PATCH", "DELETE"...; empty: GET when IsGet, else POST. GET and DELETE take query
    // parameters, the others a JSON object.
    QString Method;
    // The operation reads the request's body itself (after its permission check), so it is
    // given no arguments.
    bool ReadsBody = false;
    // Limited per client address (TContractOperation::RateLimited).
    bool RateLimited = false;
    // Members that may hold a NUL (TContractOperation::CleansControlCharacters).
    QStringList CleansControlCharacters;

    QString HttpMethod() const;
};

class TTarvikXDataServerModule : public THttpServerModule {
public:
    TTarvikXDataServerModule(const QString &ASlug, const QString &AModuleName, const QString &ABaseUrl,
                             IDBConnectionPoolPtr AConnectionPool, const QString &AModelName,
                             const TTkLogAppenderList &ALogAppenders);
    ~TTarvikXDataServerModule() override;

    // Builds a module kind and runs its post-construction step ("Module %s criado.").
    template <class M, class... A> static std::shared_ptr<M> Make(A &&...args)
    {
        auto module = std::make_shared<M>(std::forward<A>(args)...);
        module->AfterConstruction();
        return module;
    }

    const QString &ModuleName() const { return FModuleName; }
    const QString &Slug() const { return FSlug; }
    const QString &ModelName() const { return FModelName; }
    IDBConnectionPoolPtr GetConnectionPool() const { return FConnectionPool; }
    ITkLoggerPtr GetLogger() const { return FLogger; }
    const std::shared_ptr<TMappingExplorer> &Explorer() const { return FExplorer; }
    // The live modules of the process, in construction order.
    static std::vector<TTarvikXDataServerModule *> Modules();

    void HandleRequest(THttpContext &context) override;
    // The marks of the operation a request goes to.
    TRouteMarks MarksOf(const THttpRequest &request) const;

    // Reply bodies.
    static void WriteValue(THttpResponse &response, const TJsonText &value);
    static void WriteError(THttpResponse &response, int status, const QString &code, const QString &message);

    // Renders the parameters of a SQL statement as the SQL log record keeps them: one line per
    // parameter, NAME = "value" (ftType) or NAME = NULL (ftType), each ending CR LF; the value of a
    // name in hidden as "***".
    static QString RenderSqlParams(const QVariantList &params, const QStringList &names = {},
                                   const QSet<QString> &hidden = {});

    // What the module's entity set of a class allows (List and Get open it for reading).
    TEntitySetPermissions EntitySetPermissionsOf(const TEntityDescriptor &descriptor) const;

protected:
    void AfterConstruction();
    void ProcessRequest(THttpContext &context) override;

    void AddServiceOperation(TServiceOperation operation);
    void UseLogging();
    void UseCors();
    // The JWT middleware with the server's secret: anonymous callers pass, expired tokens do not.
    void UseJwt();
    void UseRejectAnonymousAccess();
    void UseRejectExpiredJwt();
    void UseUsuarioCredenciadoNaEmpresa(const QString &ASlug);
    // "*": CORS preflight requests (OPTIONS with Origin and Access-Control-Request-Method) that
    // reach the module are answered 204 with the allowed origin, methods and headers.
    void SetAccessControlAllowOrigin(const QString &AOrigin) { FAccessControlAllowOrigin = AOrigin; }
    // Creates the schema when it does not exist (PostgreSQL).
    void CreateSchemaIfNotExists(const QString &ASchemaName);
    // Adds the tables, columns and sequences of the module's model that the database lacks.
    void UpdateDatabase();
    // Runs a file (relative to the working directory, "\" read as "/") as one SQL command, which
    // PostgreSQL runs as one implicit transaction; a missing file is logged and skipped. A
    // byte-order mark decides the encoding, else UTF-8 when valid, else Windows-1252.
    void ExecuteScriptFile(const QString &AFileName);
    // Gives every entity set of the model these permissions (all five after construction).
    void SetAllEntitySetPermissions(TEntitySetPermissions APermissions);
    // Runs before every read of an entity set (after the permission check): refuses callers.
    void SetEntitySetGuard(std::function<void()> AGuard) { FEntitySetGuard = std::move(AGuard); }

private:
    friend class TTarvikXDataRequestHandler;
    // The six generic operations and the own ones of every contract of the model.
    void AddContractOperations();
    const TServiceOperation *FindOperation(const THttpRequest &request, bool *methodAllowed) const;
    const TServiceOperation *LookUpOperation(const THttpRequest &request, bool *methodAllowed) const;
    void LogSqlCommand(const TSqlExecutingArgs &args);
    // The parameter names of a statement and those of them that are secret, worked out once per
    // statement text.
    struct TSqlLogShape {
        QStringList Names;
        QSet<QString> Hidden;
    };
    std::shared_ptr<const TSqlLogShape> SqlLogShape(const QString &sql, int count);
    std::shared_ptr<const TSqlLogShape> SharedSqlLogShape(const QString &sql, int count);
    void Answer(THttpContext &context, const std::function<void()> &work);

    QString FModuleName;
    QString FSlug;
    QString FModelName;
    IDBConnectionPoolPtr FConnectionPool;
    std::shared_ptr<TMappingExplorer> FExplorer;
    std::unique_ptr<TAuditManager> FAudit;
    ITkLoggerPtr FLogger;
    int FSqlSubscription = 0;
    int FInsertingSubscription = 0;
    int FUpdatingSubscription = 0;
    QString FAccessControlAllowOrigin;
    std::vector<TServiceOperation> FOperations;
    TEntitySetPermissions FEntitySetPermissions = EntitySetPermissionsAll();
    std::function<void()> FEntitySetGuard;
    std::mutex FSqlShapesMutex;
    QHash<QString, std::shared_ptr<const TSqlLogShape>> FSqlShapes;
    // Tells this module from one made later at the same address.
    const quint64 FSerial;
};

// The reply of an operation answering a criteria, as the generic List: the request's query
// options applied (at most MaxPageSize entities), the entities as {"value": [...]}, each with the
// criteria's selected members only when it selects some.
TJsonText CriteriaReply(TCriteria<> criteria);

// Serves one request to the entity sets of a module: reading within the module's entity-set
// permissions (a set not open to reading is not found), every write refused with 403 before the
// body is looked at.
class TTarvikXDataRequestHandler {
public:
    TTarvikXDataRequestHandler(TTarvikXDataServerModule &AModule, THttpContext &AHttpContext);
    // False when the path names no entity set of the module.
    bool Process();

private:
    void RetrieveEntitySet();
    void RetrieveEntity();
    void RetrievePrimitiveProperty();
    void RetrieveCollectionProperty(const TListInfo &AList);
    void RetrieveNavigationEntity(const TAssociationInfo &AAssociation);
    void RetrieveValue();
    void RetrieveStreamProperty(const TColumnInfo &AColumn);
    void CreateEntity();
    void UpdateEntity();
    void MergeEntity();
    void DeleteEntity();
    void UpsertEntity();
    // The entity of the key, for reading; 404 when the set is closed or no row has the key.
    std::shared_ptr<TEntity> FindEntity();
    void RequireReading(TEntitySetPermission APermission);

    TTarvikXDataServerModule &FModule;
    THttpContext &FContext;
    const TEntityDescriptor *FDescriptor = nullptr;
    bool FHasKey = false;
    QString FKey;
    QStringList FProperties; // the segments after the set
};

// The names of the "?" parameters of a statement the ORM writes, for the SQL log: in an INSERT
// the column each value goes to, elsewhere the column compared or assigned just before it
// ("A.NOME = ?", "SET NOME = ?", "ID IN (?, ?)"); "P<n>" (its position, from 1) where none is
// found.
QStringList SqlParameterNames(const QString &sql, int count);

// Adds what the model maps and the database lacks: schemas, tables with their keys, sequences,
// columns of tables that exist, and foreign keys (AddMissingForeignKeys). Nothing that exists is
// changed; PostgreSQL only.
void UpdateDatabaseSchema(const IDBConnectionPtr &AConnection, const TMappingExplorer &AExplorer,
                          const ITkLoggerPtr &ALogger = nullptr);
// Makes the foreign key of every association and list of the model whose tables both exist and
// that has none yet, whichever module made the tables and in whatever order. Where stored rows
// refer to rows that do not exist the key is not made: a warning names the table, the column
// and how many rows (nothing is deleted).
void AddMissingForeignKeys(const IDBConnectionPtr &AConnection, const TMappingExplorer &AExplorer,
                           const ITkLoggerPtr &ALogger = nullptr);

} // namespace Tarvik
