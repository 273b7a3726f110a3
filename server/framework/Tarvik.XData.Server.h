#pragma once
// The host of the REST back end: a manager that owns the global server (the modules that serve
// every tenant alike) and the tenant servers, and the log appenders they all share.

#include "Tarvik.Logging.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Http.h"
#include "Tarvik.XData.Server.Settings.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tarvik {

// A module that could not be built, or a tenant that cannot be served beside the global modules:
// the start fails.
TARVIK_EXCEPTION(EServerModuleError, Exception)

class IXDataServer {
public:
    virtual ~IXDataServer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    virtual void AddModule(const THttpServerModulePtr &AModule) = 0;
    virtual QString ServerName() = 0;
};

using IXDataServerPtr = std::shared_ptr<IXDataServer>;

// A server: its modules' prefixes are served from Start to Stop.
class TXDataServer : public IXDataServer {
public:
    TXDataServer(const QString &AServerName, bool AUseQueue, const TTkLogAppenderList &ALogAppenders);
    ~TXDataServer() override;

    // Serves every module's prefix; when one cannot be served (port taken, bad key), the ones
    // already served are withdrawn and the error raised.
    void Start() override;
    void Stop() override;
    bool IsRunning() override { return FRunning; }
    void AddModule(const THttpServerModulePtr &AModule) override { FModules.push_back(AModule); }
    QString ServerName() override { return FServerName; }
    ITkLoggerPtr Logger() const { return FLogger; }
    const std::vector<THttpServerModulePtr> &Modules() const { return FModules; }

private:
    QString FServerName;
    ITkLoggerPtr FLogger;
    bool FUseQueue;
    std::vector<THttpServerModulePtr> FModules;
    bool FRunning = false;
};

// The global server: the host's own modules, then the registered global modules of the products
// on the pool of the global database (AGlobalConnection).
class TGlobalServer : public TXDataServer {
public:
    TGlobalServer(const IDBConnectionPtr &AAcessoGlobalConnection, const IDBConnectionPtr &ALogGlobalConnection,
                  const IDBConnectionPtr &AGlobalConnection, const TTkLogAppenderList &ALogAppenders, bool AUseQueue);

    TDBConnectionPoolPtr AcessoPool() const { return FAcessoGlobalConnectionPool; }
    TDBConnectionPoolPtr LogPool() const { return FLogGlobalConnectionPool; }

private:
    void CreateGlobalPools();
    void CreateGlobalModules();

    IDBConnectionPtr FAcessoGlobalConnection;
    IDBConnectionPtr FLogGlobalConnection;
    IDBConnectionPtr FGlobalConnection;
    TDBConnectionPoolPtr FAcessoGlobalConnectionPool;
    TDBConnectionPoolPtr FLogGlobalConnectionPool;
    TDBConnectionPoolPtr FGlobalConnectionPool;
};

class TTenantServer : public TXDataServer {
public:
    TTenantServer(const TTkLogAppenderList &ALogAppenders, bool AUseQueue);
};

// Builds one of a tenant's modules from the tenant's slug, its database pool and the appenders.
using TTenantModuleFactory =
    std::function<THttpServerModulePtr(const QString &ASlug, const IDBConnectionPoolPtr &APool, const TTkLogAppenderList &ALogAppenders)>;

// The modules every tenant server holds besides its log module, filled by registrar functions
// before the host starts, each under its URL path (the name the TenantModules setting uses).
// Tenant servers build them in registration order. Registering a name again replaces its factory.
class TTenantModuleRegistry {
public:
    static void Register(const QString &AName, TTenantModuleFactory AFactory);
    static void Unregister(const QString &AName);
    // In registration order.
    static std::vector<std::pair<QString, TTenantModuleFactory>> Factories();
};

// Builds a product's global module from the pool of the global database and the appenders.
using TGlobalModuleFactory = std::function<THttpServerModulePtr(const IDBConnectionPoolPtr &APool, const TTkLogAppenderList &ALogAppenders)>;

// The products' modules that the global server builds once, after its own, in registration order.
class TGlobalModuleRegistry {
public:
    static void Register(const QString &AName, TGlobalModuleFactory AFactory);
    static void Unregister(const QString &AName);
    static std::vector<std::pair<QString, TGlobalModuleFactory>> Factories();
};

// The slugs no tenant may take: the paths of the global modules and the names of the tenant
// modules (a product's global module is served under its name).
QStringList ReservedTenantSlugs();

class TXDataServerManager {
public:
    // The settings become the process's (ServerSettings()); the connections are templates that
    // are cloned, never opened here.
    TXDataServerManager(const TServerSettings &ASettings, const IDBConnectionPtr &AConfigGlobalConnection,
                        const IDBConnectionPtr &AAcessoGlobalConnection, const IDBConnectionPtr &ALogGlobalConnection,
                        const TTkLogAppenderList &ALogAppenders, bool AUseQueue);
    ~TXDataServerManager();
    TXDataServerManager(const TXDataServerManager &) = delete;
    TXDataServerManager &operator=(const TXDataServerManager &) = delete;

    // Builds the global server and then one tenant server per configuration record, then starts
    // them. Any failure is logged (Fatal "Erro ao iniciar os servidores: %s") and raised again,
    // with every server stopped and the tenant servers let go, so nothing is served.
    void Start();
    // Closes the listeners (requests in flight are answered), waits for the log records still
    // on their way to be stored (at most LogDrainSeconds; what is left then goes to the log
    // file), then logs "Servidores parados.".
    void Stop();
    bool IsRunning() const { return FIsRunning; }
    ITkLoggerPtr Logger() const { return FLogger; }
    IXDataServerPtr GlobalServer() const { return FGlobalServer; }
    const std::vector<IXDataServerPtr> &TenantServers() const { return FTenantServers; }

private:
    void CreateAppenders(const TTkLogAppenderList &ALogAppenders);
    void CreateGlobalServer();
    void SubscribeExplorerEvents();
    // One tenant server per configuration record. A record whose slug or password is unusable is
    // logged at Error and skipped; a slug that is the first segment of a global module's path, or
    // a module that fails (its database out of reach among others), raises EServerModuleError.
    void CreateTenantServers();
    IXDataServerPtr CreateTenantServer(const QString &ASlug, const QString &ADatabaseName, const QString &ADatabaseUser,
                                       const QString &AStoredPassword, const QByteArray &AKey);
    // The registered tenant modules that the TenantModules setting names, in registration order;
    // raises EServerModuleError for a name no registrar gave.
    std::vector<std::pair<QString, TTenantModuleFactory>> SelectedTenantModules() const;
    void DrainLogs();

    TServerSettings FSettings;
    IDBConnectionPtr FAcessoGlobalConnection;
    IDBConnectionPtr FConfigGlobalConnection;
    IDBConnectionPtr FLogGlobalConnection;
    // GlobalDatabase, or the configuration database when that setting is empty.
    IDBConnectionPtr FGlobalConnection;
    TDBConnectionPoolPtr FAppenderPool;
    std::shared_ptr<class TSaveLogInDatabaseAppender> FDatabaseAppender;
    bool FIsRunning = false;
    IXDataServerPtr FGlobalServer;
    std::vector<IXDataServerPtr> FTenantServers;
    ITkLoggerPtr FLogger;
    bool FUseQueue;
    bool FTenantServersBuilt = false;
    int FConfigSqlSubscription = 0;
};

} // namespace Tarvik
