/*
 * Fixes the module kind to Legislacao and leaves the rest of the construction to TTenantModule,
 * handing the pool over.
 */
#include "Legislacao.RestModule.h"

namespace Legislacao {

TLegislacaoModule::TLegislacaoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                                     const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Legislacao, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Legislacao
