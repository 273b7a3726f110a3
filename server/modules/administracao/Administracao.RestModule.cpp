/*
 * Builds a tenant's administration module by handing the Administracao constants to TTenantModule,
 * whose constructor does the set-up.
 */
#include "Administracao.RestModule.h"

namespace Administracao {

TAdministracaoModule::TAdministracaoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                                           const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(TenantModules::Administracao, ASlug, std::move(AConnectionPool), ALogAppenders)
{
}

} // namespace Administracao
