#pragma once
// The purchasing module of a tenant: https /{slug}/compras over model "Compras"; it creates the
// schemas of the purchasing family and brings the model's tables up to date.

#include "Modulos.Tenant.h"

namespace Compras {

class TComprasModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TComprasModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                   const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Compras
