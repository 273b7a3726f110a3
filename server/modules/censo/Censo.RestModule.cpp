/*
 * Passes the Censo constants, slug, pool and log appenders to TTenantModule, which does the
 * set-up.
 */
#include "Censo.RestModule.h"

namespace Censo {

TCensoModule::TCensoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                           const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Censo, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Censo
