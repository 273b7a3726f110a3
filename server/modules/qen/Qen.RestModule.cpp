/*
 * Fixes the module identity to TenantModules::Qen and leaves slug, pool and appenders to
 * TTenantModule.
 */
#include "Qen.RestModule.h"

namespace Qen {

TQenModule::TQenModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                       const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Qen, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Qen
