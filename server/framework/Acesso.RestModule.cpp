#include "Acesso.RestModule.h"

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

} // namespace Tarvik::Acesso
