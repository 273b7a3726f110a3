#pragma once
// The materials module of a tenant: https /{slug}/pux over model "Pux"; it creates the schemas of
// the purchasing family, brings the model's tables up to date and runs the materials'
// initial-load file.

#include "Modulos.Tenant.h"

namespace Pux {

class TPuxModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TPuxModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool, const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Pux
