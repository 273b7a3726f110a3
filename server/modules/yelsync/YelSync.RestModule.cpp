/*
 * Builds a tenant's synchronisation module by passing its module kind, slug, connection pool and
 * log appenders to TTenantModule.
 */
#include "YelSync.RestModule.h"

namespace YelSync {

TYelSyncModule::TYelSyncModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                               const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::YelSync, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace YelSync
