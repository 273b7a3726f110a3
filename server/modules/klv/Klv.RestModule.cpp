/*
 * Fixes the module kind to Klv and passes the tenant's slug, pool and appenders to TTenantModule.
 */
#include "Klv.RestModule.h"

namespace Klv {

TKlvModule::TKlvModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                       const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Klv, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Klv
