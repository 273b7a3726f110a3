/*
 * Fixes the module kind to Protocolo and leaves the rest of the construction to TTenantModule,
 * handing the pool over.
 */
#include "Protocolo.RestModule.h"

namespace Protocolo {

TProtocoloModule::TProtocoloModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                                   const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Protocolo, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Protocolo
