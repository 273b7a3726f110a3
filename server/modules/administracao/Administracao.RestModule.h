#pragma once
// The administration module of a tenant: https /{slug}/administracao over model "Administracao";
// schema administracao brought up to date and the legislation types' initial-load file run.

#include "Modulos.Tenant.h"

namespace Administracao {

class TAdministracaoModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TAdministracaoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                         const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Administracao
