#pragma once
// The legislation module of a tenant: https /{slug}/ligislacao over model "Legislacao"; it creates
// schema legislacao and brings the model's tables up to date.

#include "Modulos.Tenant.h"

namespace Legislacao {

class TLegislacaoModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TLegislacaoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                      const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Legislacao
