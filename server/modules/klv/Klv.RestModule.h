#pragma once
// The tax model's module of a tenant: https /{slug}/klv over model "Klv", schema klv created and
// nothing else: the tables are provisioned apart (ProvisionModel(pool, "Klv")). Its entity sets
// are open for reading; its contracts are the revenue-code and agreement services.

#include "Modulos.Tenant.h"

namespace Klv {

class TKlvModule : public TTenantModule {
public:
    // The classes and contracts of the model must be registered first (RegisterProductModules).
    TKlvModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
               const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Klv
