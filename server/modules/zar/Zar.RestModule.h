#pragma once
// The accounting modules: one per tenant, https /{slug}/zar over model "Zar", and one for the
// whole server, https /zar over model "ZarGlobal" (the reference models every tenant shares).
// Both make schema zar, bring their tables up to date and fill their standard tables that are
// empty before the host serves them.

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
    // Fills each of the ten classification tables that is empty, in one transaction per table,
    // so a failure leaves that table empty for the next start to fill.
    void PopularTabelas();
};

// No tenant and no accreditation: any company's valid, unexpired token reads the entity sets.
class TZarGlobalModule : public Tarvik::TTarvikXDataServerModule {
public:
    // The classes of the model must be registered first (RegisterProductModules). The 2016
    // revenue natures come from the file of the setting ReceitaModelo2016File.
    TZarGlobalModule(Tarvik::IDBConnectionPoolPtr AConnectionPool, const Tarvik::TTkLogAppenderList &ALogAppenders);

private:
    void PopularTabelas();
};

} // namespace Zar
