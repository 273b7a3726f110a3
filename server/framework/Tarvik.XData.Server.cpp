/*
 * Builds, starts and stops the servers of the back end. The manager publishes the settings, sets
 * up logging, builds one global server and then a server per tenant, and only then opens
 * listeners. Products contribute modules through two process-wide registries, which are read while
 * servers are being built, so a factory registered later has no effect on a server that already
 * exists. Stopping runs tenants first, then the global server, and drains the logs last, when the
 * listeners have been withdrawn.
 */
#include "Tarvik.XData.Server.h"

#include "Acesso.LoginService.h"
#include "Acesso.RestModule.h"
#include "Acesso.RestService.h"
#include "Acesso.TentativasLogin.h"
#include "Config.DataService.h"
#include "Config.Tenants.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Module.h"
#include "Log.RestModule.h"
#include "Log.RestService.h"
#include "Util.RestModule.h"
#include "uAuditDataLogger.h"
#include "Tarvik.Persistence.Utils.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <malloc.h>

#include <mutex>

namespace Tarvik {

namespace {

// Reads the process-wide settings at each start of a server, so they must be published with
// SetServerSettings beforehand; the manager's constructor does that.
THttpListenerConfig listenerConfig()
{
    const TServerSettings settings = ServerSettings();
    THttpListenerConfig config;
    config.Address = settings.Address;
    config.CertificateFile = settings.CertificateFile;
    config.PrivateKeyFile = settings.PrivateKeyFile;
    config.Workers = settings.Workers;
    config.MaxBodyBytes = settings.MaxBodyBytes;
    return config;
}

// Each call makes a separate pool with its own PoolSize limit, even over the same template. Size
// and wait come from the process-wide settings, not from a manager's own copy.
TDBConnectionPoolPtr poolOver(const IDBConnectionPtr &ATemplate)
{
    const TServerSettings settings = ServerSettings();
    return TDBConnectionPool::Create(RequireFireDacAdapter(ATemplate).Connection(), settings.PoolSize,
                                     settings.PoolWaitMs);
}

// A module's failure as the start reports it: which module, for which tenant, and why, never with
// the tenant's database password.
[[noreturn]] void raiseModuleFailure(const QString &AModuleName, const QString &ASlug, const std::exception &AError,
                                     const QString &APassword = {})
{
    QString reason = QString::fromUtf8(AError.what());
    // The check for an empty password matters: replacing an empty string would insert "***" around
    // every character of the message.
    if (!APassword.isEmpty())
        reason.replace(APassword, QStringLiteral("***"));
    if (ASlug.isEmpty())
        throw EServerModuleError(QStringLiteral("módulo %1: %2").arg(AModuleName, reason));
    // The arguments are substituted in one pass, so a "%1" inside the error text stays as it is;
    // chained arg() calls would replace it.
    throw EServerModuleError(QStringLiteral("módulo %1 da empresa \"%2\": %3").arg(AModuleName, ASlug, reason));
}

// The first segment of a module's path, as the router compares it (without regard to case).
QString firstPathSegment(const THttpServerModule &AModule)
{
    // The leading slash makes section 0 empty, so section 1 is the first name: "/Util/v1" gives
    // "util", and "/" gives an empty string.
    return AModule.Url().Path.section(QLatin1Char('/'), 1, 1).toLower();
}

// Every request allocates and frees some hundred kilobytes on its worker's heap: left to the
// defaults, the C library hands the freed top of the heap back to the system after each request
// and takes it again, page faults included, for the next one. A serving process keeps it.
void keepFreedHeap()
{
    static std::once_flag kept;
    // mallopt acts on the whole process, while every server passes through here on its start; once
    // is enough.
    std::call_once(kept, [] {
        mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TOP_PAD, 4 * 1024 * 1024);
        // Blocks below 4 MiB normally come from the heap and so profit from the two settings
        // above; larger ones are mapped and returned one by one. Fixing the threshold also
        // switches off glibc's own adjustment of it.
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    });
}

} // namespace

// ---- TXDataServer ----

TXDataServer::TXDataServer(const QString &AServerName, bool AUseQueue, const TTkLogAppenderList &ALogAppenders)
    : FServerName(AServerName), FUseQueue(AUseQueue)
{
    FLogger = TTkLogger::Create(QString(), FServerName, FUseQueue);
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        FLogger->AddAppender(appender);
    FLogger->Debug(QStringLiteral("Servidor %1 criado.").arg(FServerName));
}

TXDataServer::~TXDataServer()
{
    // An exception leaving a destructor would end the process, so a failing Stop is swallowed. A
    // server that was already stopped is left alone and does not log a second stop.
    if (FRunning) {
        try {
            Stop();
        } catch (...) {
        }
    }
}

void TXDataServer::Start()
{
    // Starting a running server adds no listener again; it only repeats the log line.
    if (!FRunning) {
        keepFreedHeap();
        const THttpListenerConfig config = listenerConfig();
        std::vector<THttpServerModulePtr> served;
        try {
            for (const THttpServerModulePtr &module : FModules) {
                THttpListeners::Add(module, config);
                // Recorded only after Add has succeeded, so the rollback withdraws exactly the
                // modules this call put in service. If the third of five fails, the first two are
                // removed and FRunning stays false.
                served.push_back(module);
            }
        } catch (...) {
            for (const THttpServerModulePtr &module : served)
                THttpListeners::Remove(*module);
            throw;
        }
        FRunning = true;
    }
    FLogger->Info(QStringLiteral("Servidor %1 iniciado.").arg(FServerName));
}

void TXDataServer::Stop()
{
    // Runs through all modules whether or not the server is running; callers that care check
    // IsRunning first. FRunning is cleared only after the last removal.
    for (const THttpServerModulePtr &module : FModules)
        THttpListeners::Remove(*module);
    FRunning = false;
    FLogger->Info(QStringLiteral("Servidor %1 parado.").arg(FServerName));
}

// ---- TGlobalServer ----

TGlobalServer::TGlobalServer(const IDBConnectionPtr &AAcessoGlobalConnection, const IDBConnectionPtr &ALogGlobalConnection,
                             const IDBConnectionPtr &AGlobalConnection, const TTkLogAppenderList &ALogAppenders, bool AUseQueue)
    : TXDataServer(QStringLiteral("GlobalServer"), AUseQueue, ALogAppenders),
      FAcessoGlobalConnection(AAcessoGlobalConnection), FLogGlobalConnection(ALogGlobalConnection),
      FGlobalConnection(AGlobalConnection)
{
    // The pools come first because the modules receive them in their constructors. A failure in
    // either step leaves the constructor, so no half-built server reaches the manager.
    CreateGlobalPools();
    CreateGlobalModules();
}

void TGlobalServer::CreateGlobalPools()
{
    FAcessoGlobalConnectionPool = poolOver(FAcessoGlobalConnection);
    Logger()->Debug(QStringLiteral("FAcessoGlobalConnectionPool criado."));
    FLogGlobalConnectionPool = poolOver(FLogGlobalConnection);
    Logger()->Debug(QStringLiteral("FLogGlobalConnectionPool criado."));
}

void TGlobalServer::CreateGlobalModules()
{
    const TTkLogAppenderList appenders = Logger()->Appenders();
    RegisterLogServiceClasses();
    Acesso::RegisterLoginService();
    Acesso::RegisterAcessoServices();
    AddModule(TTarvikXDataServerModule::Make<TLogGlobalModule>(FLogGlobalConnectionPool, appenders));
    AddModule(TTarvikXDataServerModule::Make<Acesso::TLoginModule>(FAcessoGlobalConnectionPool, appenders));
    AddModule(TTarvikXDataServerModule::Make<Acesso::TAcessoModule>(FAcessoGlobalConnectionPool, appenders));
    AddModule(TTarvikXDataServerModule::Make<TUtilModule>(appenders));
    AddModule(TTarvikXDataServerModule::Make<TLogServiceGlobalModule>(true, FLogGlobalConnectionPool, appenders));
    AddModule(TTarvikXDataServerModule::Make<TLogServiceGlobalModule>(false, FLogGlobalConnectionPool, appenders));
    const auto products = TGlobalModuleRegistry::Factories();
    // Without product modules the global database gets no pool, so FGlobalConnectionPool stays
    // null.
    if (products.empty())
        return;
    FGlobalConnectionPool = poolOver(FGlobalConnection);
    // Works on the copy that Factories() returned, so the registry's mutex is not held while a
    // factory runs.
    for (const auto &[name, factory] : products) {
        THttpServerModulePtr module;
        try {
            module = factory(FGlobalConnectionPool, appenders);
        } catch (const std::exception &e) {
            raiseModuleFailure(name, QString(), e);
        }
        // A null module would otherwise go into the list and be dereferenced later, when its path
        // is read or its listener removed.
        if (!module)
            throw EServerModuleError(QStringLiteral("módulo %1: não foi criado.").arg(name));
        AddModule(module);
    }
}

// ---- TTenantServer ----

TTenantServer::TTenantServer(const TTkLogAppenderList &ALogAppenders, bool AUseQueue)
    : TXDataServer(QStringLiteral("TenantServer"), AUseQueue, ALogAppenders)
{
}

// ---- TTenantModuleRegistry ----

namespace {
// Guards both registries, the tenant modules and the global ones below. It is not recursive, so
// code holding it must not call a method of either registry.
std::mutex tenantModulesMutex;
// Held inside a function so that the list exists at the first call, even one made during static
// initialisation. Callers must hold tenantModulesMutex while they use the reference.
std::vector<std::pair<QString, TTenantModuleFactory>> &tenantModules()
{
    static std::vector<std::pair<QString, TTenantModuleFactory>> factories;
    return factories;
}
} // namespace

void TTenantModuleRegistry::Register(const QString &AName, TTenantModuleFactory AFactory)
{
    std::lock_guard lock(tenantModulesMutex);
    // Names are compared with regard to case here, though SelectedTenantModules ignores it:
    // "Vendas" and "vendas" are two entries, and a setting naming "vendas" selects both. A
    // replaced entry keeps its place in the order.
    for (auto &entry : tenantModules())
        if (entry.first == AName) {
            entry.second = std::move(AFactory);
            return;
        }
    tenantModules().emplace_back(AName, std::move(AFactory));
}

void TTenantModuleRegistry::Unregister(const QString &AName)
{
    std::lock_guard lock(tenantModulesMutex);
    auto &factories = tenantModules();
    factories.erase(std::remove_if(factories.begin(), factories.end(), [&](const auto &entry) { return entry.first == AName; }),
                    factories.end());
}

std::vector<std::pair<QString, TTenantModuleFactory>> TTenantModuleRegistry::Factories()
{
    std::lock_guard lock(tenantModulesMutex);
    // The copy is made before the lock is released, so callers can walk it and run factories while
    // others register.
    return tenantModules();
}

// ---- TGlobalModuleRegistry ----

namespace {
// Same arrangement as tenantModules(), under the same mutex.
std::vector<std::pair<QString, TGlobalModuleFactory>> &globalModules()
{
    static std::vector<std::pair<QString, TGlobalModuleFactory>> factories;
    return factories;
}
} // namespace

QStringList ReservedTenantSlugs()
{
    QStringList slugs{QStringLiteral("log"), QStringLiteral("logservice"), QStringLiteral("login"), QStringLiteral("acesso"),
                      QStringLiteral("util")};
    for (const auto &[name, factory] : TTenantModuleRegistry::Factories())
        if (!slugs.contains(name.toLower()))
            slugs << name.toLower();
    return slugs;
}

void TGlobalModuleRegistry::Register(const QString &AName, TGlobalModuleFactory AFactory)
{
    std::lock_guard lock(tenantModulesMutex);
    for (auto &entry : globalModules())
        if (entry.first == AName) {
            entry.second = std::move(AFactory);
            return;
        }
    globalModules().emplace_back(AName, std::move(AFactory));
}

void TGlobalModuleRegistry::Unregister(const QString &AName)
{
    std::lock_guard lock(tenantModulesMutex);
    auto &factories = globalModules();
    factories.erase(std::remove_if(factories.begin(), factories.end(), [&](const auto &entry) { return entry.first == AName; }),
                    factories.end());
}

std::vector<std::pair<QString, TGlobalModuleFactory>> TGlobalModuleRegistry::Factories()
{
    std::lock_guard lock(tenantModulesMutex);
    return globalModules();
}

// ---- TXDataServerManager ----

TXDataServerManager::TXDataServerManager(const TServerSettings &ASettings, const IDBConnectionPtr &AConfigGlobalConnection,
                                         const IDBConnectionPtr &AAcessoGlobalConnection,
                                         const IDBConnectionPtr &ALogGlobalConnection,
                                         const TTkLogAppenderList &ALogAppenders, bool AUseQueue)
    : FSettings(ASettings), FAcessoGlobalConnection(AAcessoGlobalConnection),
      FConfigGlobalConnection(AConfigGlobalConnection), FLogGlobalConnection(ALogGlobalConnection), FUseQueue(AUseQueue)
{
    // With no GlobalDatabase set, the configuration template itself is shared, not a copy of it;
    // otherwise the URL is parsed here, and a parsing error leaves the constructor.
    FGlobalConnection = FSettings.GlobalDatabase.isEmpty()
                            ? FConfigGlobalConnection
                            : std::make_shared<TFireDacConnectionAdapter>(
                                  TServerSettings::ConnectionFromUrl(QStringLiteral("GlobalDatabase"), FSettings.GlobalDatabase));
    // Must come before CreateAppenders, whose poolOver call reads the pool size and wait from the
    // process-wide settings.
    SetServerSettings(FSettings);
    // Read, changed and written back, so that the other core settings keep their values.
    TCoreSettings core = CoreSettings();
    core.EventLogSocket = FSettings.EventLogSocket;
    SetCoreSettings(core);

    FLogger = TTkLogger::Create(QString(), QStringLiteral("ServerManager"), FUseQueue);
    // Needs FLogger to exist. The order gives the database appender first, then the event log,
    // then the caller's own.
    CreateAppenders(ALogAppenders);
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

TXDataServerManager::~TXDataServerManager()
{
    if (FIsRunning) {
        try {
            Stop();
        } catch (...) {
        }
    }
    // The event belongs to the process-wide explorer and would keep the handler, and with it the
    // logger, beyond this manager. Zero means that no subscription was made.
    if (FConfigSqlSubscription != 0)
        Config::ConfigExplorer()->Events().SqlExecuting.Unsubscribe(FConfigSqlSubscription);
    // Tenant servers go before the global one, as they stop before it.
    FTenantServers.clear();
    FGlobalServer.reset();
}

void TXDataServerManager::CreateAppenders(const TTkLogAppenderList &ALogAppenders)
{
    // A pool apart from the one the global log modules use, so log writers and requests do not
    // compete for the same connections.
    FAppenderPool = poolOver(FLogGlobalConnection);
    TSaveLogInDatabaseAppender::TOptions options;
    // The lower bound of 1 is applied before the conversion to an unsigned type: a setting of -1
    // would otherwise become an enormous queue limit.
    options.MaxQueued = std::size_t(std::max(1, FSettings.LogQueueRecords));
    // Each writer holds one of the pool's connections.
    options.MaxWriters = std::min(options.MaxWriters, std::size_t(std::max(1, FSettings.PoolSize)));
    FDatabaseAppender = std::make_shared<TSaveLogInDatabaseAppender>(FAppenderPool, options);
    // Records the database cannot take go to the JSON-lines file when there is one.
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        if (auto file = std::dynamic_pointer_cast<TJsonLinesFileLogAppender>(appender))
            FDatabaseAppender->SetOverflow([file](const TLogEvent &event) { file->Send(event); });
    FLogger->AddAppender(FDatabaseAppender);
    FLogger->AddAppender(std::make_shared<TTkEventLogJsonAppender>());
}

void TXDataServerManager::CreateGlobalServer()
{
    // Comes before the lookup by type below, whose result is dereferenced at once.
    RegisterAuditDataLogger();
    // Every audited change of every module is written by the back end's audit writer, a new one
    // per change.
    GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAuditDataLogger)), TLifetime::Transient, true);
    // Subscribed before the schema work, so that later statements of the configuration explorer
    // find the handler in place.
    SubscribeExplorerEvents();
    {
        // No module builds these; the login reads them on the access-control database.
        const TDBConnectionPoolPtr pool =
            TDBConnectionPool::Create(RequireFireDacAdapter(FAcessoGlobalConnection).Connection(), 1, FSettings.PoolWaitMs);
        const IDBConnectionPtr acesso = pool->GetConnection();
        Config::CreateConfigSchema(acesso);
        Acesso::TTentativasLogin::CreateSchema(acesso);
    }
    // Built whole or not at all: what a failed construction made goes with it.
    FGlobalServer = std::make_shared<TGlobalServer>(FAcessoGlobalConnection, FLogGlobalConnection, FGlobalConnection,
                                                    FLogger->Appenders(), FUseQueue);
}

void TXDataServerManager::SubscribeExplorerEvents()
{
    // CreateGlobalServer runs again when an earlier attempt failed after this point; a second
    // subscription would log each statement twice.
    if (FConfigSqlSubscription != 0)
        return;
    // The tenant configuration is read outside any module: its statements go to the host's log,
    // the database password as "***".
    FConfigSqlSubscription = Config::ConfigExplorer()->Events().SqlExecuting.Subscribe([logger = FLogger](const TSqlExecutingArgs &args) {
        const QStringList names = SqlParameterNames(args.Sql, int(args.Params.size()));
        QSet<QString> hidden;
        // A column marked secret is hidden when the statement mentions its table. Matching is by
        // name in upper case, so a parameter of the same name that belongs to another table in
        // that statement is masked too. The set is rebuilt for each statement.
        for (const TEntityDescriptor *descriptor : Config::ConfigExplorer()->Descriptors())
            for (const TColumnInfo &column : descriptor->Columns)
                if (column.Secret && args.Sql.contains(descriptor->QualifiedTable(), Qt::CaseInsensitive))
                    hidden.insert(column.Name.toUpper());
        LogRecord(*logger, TLogLevel::Debug,
                  std::make_unique<TSQLLog>(logger->GetSlug(), logger->GetLoggerName(), args.Sql,
                                            TTarvikXDataServerModule::RenderSqlParams(args.Params, names, hidden)));
    });
}

void TXDataServerManager::CreateTenantServers()
{
    const TDBConnectionPoolPtr configPool =
        TDBConnectionPool::Create(RequireFireDacAdapter(FConfigGlobalConnection).Connection(), 1, FSettings.PoolWaitMs);
    const IDBConnectionPtr configConnection = configPool->GetConnection();
    Config::CreateConfigSchema(configConnection);
    struct TRecord {
        QString Slug, DatabaseName, DatabaseUser, DatabasePassword;
    };
    // Plain copies of the needed fields, so the data service and its entities can go before the
    // servers are built.
    std::vector<TRecord> records;
    {
        Config::TEmpresaLicenciadaConfigDataService configuracoes(configConnection);
        for (const auto &config : configuracoes.FindAll())
            records.push_back({config->Slug, config->DatabaseName, config->DatabaseUser, config->DatabasePassword});
    }
    // Leaves before the key is asked for, so an installation without tenants starts without one.
    if (records.empty())
        return;
    // The router takes the longest prefix: a tenant named as a global path would have its
    // requests split between its own modules and the global one.
    QStringList globalPaths;
    // The cast relies on CreateGlobalServer being the only place that sets FGlobalServer. It must
    // have run by now, as the global paths are taken from its modules.
    for (const THttpServerModulePtr &module : std::static_pointer_cast<TGlobalServer>(FGlobalServer)->Modules())
        if (const QString segment = firstPathSegment(*module); !segment.isEmpty() && !globalPaths.contains(segment))
            globalPaths << segment;
    // All records are checked before a server is built. With a global module at "/util/v1", a
    // tenant "Util" is compared as "util" and fails the whole start.
    for (const TRecord &record : records)
        if (globalPaths.contains(record.Slug.toLower()))
            throw EServerModuleError(QStringLiteral("a empresa \"%1\" não pode ser servida: seu slug coincide com o caminho global \"/%2\".")
                                         .arg(record.Slug, record.Slug.toLower()));
    QByteArray key;
    try {
        key = Config::TenantPasswordKey(FSettings.TenantPasswordKey);
    } catch (const std::exception &e) {
        // An unusable key concerns every tenant alike, so it is logged once and none is built; the
        // error goes no further and the global server can still start.
        FLogger->Error(QStringLiteral("Servidores das empresas não criados: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    for (const TRecord &record : records) {
        try {
            FTenantServers.push_back(
                CreateTenantServer(record.Slug, record.DatabaseName, record.DatabaseUser, record.DatabasePassword, key));
        } catch (const EServerModuleError &) {
            throw;
        } catch (const std::exception &e) {
            FLogger->Error(QStringLiteral("Servidor da empresa \"%1\" não criado: %2").arg(record.Slug, QString::fromUtf8(e.what())));
        }
    }
}

IXDataServerPtr TXDataServerManager::CreateTenantServer(const QString &ASlug, const QString &ADatabaseName,
                                                        const QString &ADatabaseUser, const QString &AStoredPassword,
                                                        const QByteArray &AKey)
{
    // This error and a failed decryption are not EServerModuleError, so the caller skips this
    // tenant and continues with the others.
    if (!Config::IsValidTenantSlug(ASlug))
        throw Config::ETenantConfigError(QStringLiteral("slug inválido."));
    const QString password = Config::DecryptDatabasePassword(AStoredPassword, AKey);
    // The tenant's database lives on the access-control database's server.
    std::unique_ptr<TSqlConnection> connection =
        TPersistenceUtils::CloneConnection(RequireFireDacAdapter(FAcessoGlobalConnection).Connection());
    connection->SetParam(QStringLiteral("Database"), ADatabaseName);
    connection->SetParam(QStringLiteral("User_Name"), ADatabaseUser);
    connection->SetParam(QStringLiteral("Password"), password);
    const TDBConnectionPoolPtr pool = TDBConnectionPool::Create(*connection, FSettings.PoolSize, FSettings.PoolWaitMs);
    auto server = std::make_shared<TTenantServer>(FLogger->Appenders(), FUseQueue);
    const TTkLogAppenderList appenders = server->Logger()->Appenders();
    // The log module is the first to reach the tenant's database: one out of reach fails the start
    // here, before any product module.
    try {
        server->AddModule(TTarvikXDataServerModule::Make<TLogModule>(ASlug, pool, appenders));
    } catch (const std::exception &e) {
        // The password is handed over only to be masked, since a driver's message may quote the
        // connection parameters.
        raiseModuleFailure(QStringLiteral("log"), ASlug, e, password);
    }
    // Runs once per tenant, giving each its own module instances; the factories themselves are
    // shared, and the tenant's modules share one pool.
    for (const auto &[name, factory] : SelectedTenantModules()) {
        THttpServerModulePtr module;
        try {
            module = factory(ASlug, pool, appenders);
        } catch (const std::exception &e) {
            raiseModuleFailure(name, ASlug, e, password);
        }
        if (!module)
            throw EServerModuleError(QStringLiteral("módulo %1 da empresa \"%2\": não foi criado.").arg(name, ASlug));
        server->AddModule(module);
    }
    return server;
}

std::vector<std::pair<QString, TTenantModuleFactory>> TXDataServerManager::SelectedTenantModules() const
{
    const auto registered = TTenantModuleRegistry::Factories();
    const QStringList wanted = FSettings.TenantModuleList();
    // Only a list holding nothing but "*" means all modules. In "*,vendas" the star counts as a
    // name, and the search below rejects it unless a module is registered so.
    if (wanted == QStringList{QStringLiteral("*")})
        return registered;
    // Just the registered side is lowered, so the names from TenantModuleList() must already be in
    // lower case to match.
    for (const QString &name : wanted)
        if (std::none_of(registered.begin(), registered.end(), [&](const auto &entry) { return entry.first.toLower() == name; }))
            throw EServerModuleError(QStringLiteral("A configuração TenantModules nomeia um módulo que este servidor não tem: %1.").arg(name));
    std::vector<std::pair<QString, TTenantModuleFactory>> selected;
    // Walking the registered list rather than the wanted one keeps registration order: with a, b
    // and c registered, "c,a" yields a, then c. An empty setting yields nothing, leaving tenants
    // with their log module alone.
    for (const auto &entry : registered)
        if (wanted.contains(entry.first.toLower()))
            selected.push_back(entry);
    return selected;
}

void TXDataServerManager::Start()
{
    FLogger->Info(QStringLiteral("Iniciando servidores..."));
    try {
        FSettings.Validate();
        // Called for its exception alone: a misspelt module name stops the start before a database
        // is touched or a server built.
        SelectedTenantModules();
        TLogStore::UpdateSchema(FAppenderPool->GetConnection());
        // Servers survive a Stop, so a later Start reuses them with their pools instead of
        // building them again. A global server that failed to build left the pointer null and is
        // tried afresh.
        if (!FGlobalServer)
            CreateGlobalServer();
        // Every server is built before any is served: a tenant that fails leaves nothing open.
        if (!FTenantServersBuilt) {
            CreateTenantServers();
            FTenantServersBuilt = true;
        }
        FGlobalServer->Start();
        for (const IXDataServerPtr &server : FTenantServers)
            server->Start();
    } catch (const std::exception &e) {
        FIsRunning = false;
        // The loop that starts servers may have stopped halfway, so only those that report running
        // are stopped, tenants before the global one.
        for (const IXDataServerPtr &server : FTenantServers)
            if (server->IsRunning())
                server->Stop();
        if (FGlobalServer && FGlobalServer->IsRunning())
            FGlobalServer->Stop();
        // Drops a partly built list, so the next Start does not append the same tenants again. A
        // complete list is kept for that next attempt.
        if (!FTenantServersBuilt)
            FTenantServers.clear();
        FLogger->Fatal(QStringLiteral("Erro ao iniciar os servidores: %1").arg(QString::fromUtf8(e.what())));
        // Rethrows the original exception with its type intact, so callers can tell a module
        // failure from other errors.
        throw;
    }
    FLogger->Info(QStringLiteral("Servidores iniciados."));
    FIsRunning = true;
}

void TXDataServerManager::Stop()
{
    FLogger->Info(QStringLiteral("Parando servidores..."));
    for (const IXDataServerPtr &server : FTenantServers)
        server->Stop();
    if (FGlobalServer)
        FGlobalServer->Stop();
    // Comes after the servers have stopped, so that the records they wrote while stopping are
    // drained too.
    DrainLogs();
    FIsRunning = false;
    FLogger->Info(QStringLiteral("Servidores parados."));
}

void TXDataServerManager::DrainLogs()
{
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 waitMs = qint64(FSettings.LogDrainSeconds) * 1000;
    // One budget covers all three stages. With LogDrainSeconds at 5, a queue that takes 2000 ms
    // leaves 3000 ms for the rest. The floor of 0 is essential: waitForDone treats a negative time
    // as no limit.
    auto left = [&] { return int(std::max<qint64>(0, waitMs - elapsed.elapsed())); };
    // The events on their way to the appenders, then the records waiting for the database.
    if (FUseQueue)
        while (TTkLogger::ProcessQueue().Count() > 0 && left() > 0)
            QThread::msleep(5);
    // This is the application's shared pool, so unrelated tasks running on it also use up the
    // time.
    QThreadPool::globalInstance()->waitForDone(left());
    const std::size_t waiting = FDatabaseAppender->Drain(left());
    if (waiting > 0) {
        // Called only when records remain after the wait. The count in the warning was taken
        // before this call, and the warning itself is logged after it.
        FDatabaseAppender->Abandon();
        FLogger->Warn(QStringLiteral("%1 registros de log não foram gravados no banco de dados em %2 s; foram para o arquivo de log.")
                          .arg(waiting)
                          .arg(FSettings.LogDrainSeconds));
    }
}

} // namespace Tarvik
