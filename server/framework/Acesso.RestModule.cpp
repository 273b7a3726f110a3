/*
 * Sets up the two server modules in their constructors: each passes its name, base URL, pool and
 * log appenders to the base class, then adds its request steps one after the other. Only the
 * second prepares the database and adds service operations of its own.
 */
#include "Acesso.RestModule.h"

#include "Acesso.RestService.h"
#include "Metadata.RestService.h"
#include "Tarvik.XData.Server.Settings.h"

namespace Tarvik::Acesso {

TLoginModule::TLoginModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("Login"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("login")),
                               std::move(AConnectionPool), QStringLiteral("Login"), ALogAppenders)
{
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    SetAllEntitySetPermissions({});
}

TAcessoModule::TAcessoModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("Acesso"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("acesso")),
                               std::move(AConnectionPool), QStringLiteral("Acesso"), ALogAppenders)
{
    UpdateDatabase();
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    // The two rejecting steps judge the token that UseJwt has read, so they have to come after it.
    UseRejectExpiredJwt();
    UseRejectAnonymousAccess();
    SetAllEntitySetPermissions({});
    // The non-const reference lets each operation be moved into the module instead of copied.
    for (TServiceOperation &operation : MinhaContaServiceOperations())
        AddServiceOperation(std::move(operation));
    for (TServiceOperation &operation : MetadataServiceOperations())
        AddServiceOperation(std::move(operation));
}

} // namespace Tarvik::Acesso
