/*
 * Ties the base tenant module to TenantModules::Comum and moves the connection pool into it.
 */
#include "Comum.RestModule.h"

namespace Comum {

TComumModule::TComumModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                           const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Comum, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Comum
