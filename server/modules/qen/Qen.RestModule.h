#pragma once
// The bidding and contracts module of a tenant: https /{slug}/qen over model "Qen"; it creates the
// schemas of the purchasing family, brings the model's tables up to date and runs the bidding
// initial-load files.

#include "Modulos.Tenant.h"

namespace Qen {

class TQenModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TQenModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool, const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Qen
