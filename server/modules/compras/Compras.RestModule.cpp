/*
 * Hands the tenant's slug, connection pool and log appenders to the base module under the
 * identifier TenantModules::Compras.
 */
#include "Compras.RestModule.h"

namespace Compras {

TComprasModule::TComprasModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                               const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Compras, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Compras
