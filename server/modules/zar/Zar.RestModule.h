#pragma once
// The accounting module of a tenant: https /{slug}/zar over model "Zar", schema zar (and comum,
// which the model reaches) brought up to date, the classification tables filled, the tenant
// chain in front.

#include "Modulos.Tenant.h"

namespace Zar {

// The fixed texts of the accounting module of a tenant.
extern const TTenantModuleConstants ZarModuleConstants;

class TZarModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TZarModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
               const Tarvik::TTkLogAppenderList &ALogAppenders);

private:
    // Fills the classification tables that are empty; the rows come with the accounting REST
    // services.
    void PopularTabelas();
};

} // namespace Zar
