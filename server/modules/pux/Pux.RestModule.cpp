/*
 * Fixes the module kind to Pux and passes the tenant's slug, pool and appenders to TTenantModule.
 */
#include "Pux.RestModule.h"

namespace Pux {

TPuxModule::TPuxModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                       const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Pux, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Pux
