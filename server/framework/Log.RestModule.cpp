#include "Log.RestModule.h"

#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Settings.h"

namespace Tarvik {

TLogGlobalModule::TLogGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("LogGlobal"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("log")),
                               AConnectionPool, QStringLiteral("Log"), ALogAppenders)
{
    // The log records are kept by their own store, not by the model's mapping.
    TLogStore::UpdateSchema(GetConnectionPool()->GetConnection());
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
}

} // namespace Tarvik
