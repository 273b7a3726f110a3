#pragma once
// The protocol module of a tenant: https /{slug}/protocolo over model "Protocolo"; it creates
// schemas administracao and protocolo and brings the model's tables up to date.

#include "Modulos.Tenant.h"

namespace Protocolo {

class TProtocoloModule : public TTenantModule {
public:
    // The classes of the model must be registered first (RegisterProductModules).
    TProtocoloModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                     const Tarvik::TTkLogAppenderList &ALogAppenders);
};

} // namespace Protocolo
