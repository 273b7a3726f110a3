#pragma once
// The payroll synchronisation's module of a tenant: https /{slug}/yelsync over model "YelSync",
// module name "YelSyncModule". It creates schema yelsync and nothing in it: the tables come from
// ProvisionModel(pool, "YelSync"), which whoever builds the module runs first.

#include "Modulos.Tenant.h"

namespace YelSync {

class TYelSyncModule : public TTenantModule {
public:
    // The classes and contracts of the model must be registered first (RegisterProductModules).
    TYelSyncModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                   const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace YelSync
