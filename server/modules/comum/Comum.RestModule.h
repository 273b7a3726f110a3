#pragma once
// The common registry's module of a tenant: https /{slug}/comum over model "Comum", schema comum
// brought up to date, the reference tables loaded from the initial-load files, the entity sets
// open for reading only. It runs before the modules whose models reach schema comum, though they
// no longer depend on it.

#include "Modulos.Tenant.h"

namespace Comum {

class TComumModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TComumModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                 const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Comum
