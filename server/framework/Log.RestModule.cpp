#include "Log.RestModule.h"

#include "Log.RestService.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

namespace Tarvik {

TLogGlobalModule::TLogGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("LogGlobal"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("log")),
                               AConnectionPool, QStringLiteral("Log"), ALogAppenders)
{
    SetAllEntitySetPermissions({});
    // The log records are kept by their own store, not by the model's mapping.
    TLogStore::UpdateSchema(GetConnectionPool()->GetConnection());
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
}

TLogServiceGlobalModule::TLogServiceGlobalModule(bool AUsarSSL, IDBConnectionPoolPtr AConnectionPool,
                                                 const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), AUsarSSL ? QStringLiteral("LogServiceGlobal-SSL") : QStringLiteral("LogServiceGlobal"),
                               ServerSettings().BaseUrl(AUsarSSL ? QStringLiteral("https") : QStringLiteral("http"),
                                                        QStringLiteral("logservice")),
                               AConnectionPool, QStringLiteral("LogService"), ALogAppenders)
{
    // Nobody else creates the central log table; everything here leaves what exists alone.
    CreateSchemaIfNotExists(QStringLiteral("log"));
    UpdateDatabase();
    const IDBConnectionPtr connection = GetConnectionPool()->GetConnection();
    if (!connection->IsConnected())
        connection->Connect();
    TFireDacQuery::ExecuteRaw(RequireFireDacAdapter(connection).Connection(),
                              QStringLiteral("CREATE EXTENSION IF NOT EXISTS tablefunc"));

    SetAllEntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    SetEntitySetGuard(&TLogGeralSyncService::RequireSupportUser);
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
}

TLogModule::TLogModule(const QString &ASlug, IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(ASlug, QStringLiteral("Log"),
                               ServerSettings().BaseUrl(QStringLiteral("https"), ASlug + QStringLiteral("/log")),
                               AConnectionPool, QStringLiteral("Log"), ALogAppenders)
{
    CreateSchemaIfNotExists(QStringLiteral("log"));
    TLogStore::UpdateSchema(GetConnectionPool()->GetConnection());
    SetAllEntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
    UseRejectExpiredJwt();
    UseUsuarioCredenciadoNaEmpresa(ASlug);
}

} // namespace Tarvik
