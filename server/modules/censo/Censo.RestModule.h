#pragma once
// The census module of a tenant: https /{slug}/censo over model "Censo"; it creates schema censo
// and brings the model's table (in the default schema) up to date.

#include "Modulos.Tenant.h"

namespace Censo {

class TCensoModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TCensoModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool, const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Censo
