/*
 * Publishes one contract for each of the model's four own classes, all over the generic service
 * with full permissions.
 */
#include "Protocolo.Interfaces.h"

#include "Protocolo.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

using namespace Tarvik;

namespace Protocolo {

namespace {

// The contracts differ only in entity and name; one that needs its own service class cannot go
// through this helper, which fixes the service to the generic one.
template <class E> void registerGeneric(const QString &name)
{
    TTarvikXDataReflection::RegisterContract<E, TAbstractRestDataService<E>>(name, QStringLiteral("Protocolo"),
                                                                            EntitySetPermissions(EntitySetPermissionsAll()));
}

} // namespace

void RegisterProtocoloContracts()
{
    registerGeneric<TNatureza>(QStringLiteral("INaturezaService"));
    registerGeneric<TSituacao>(QStringLiteral("ISituacaoService"));
    registerGeneric<TInteressado>(QStringLiteral("IInteressadoService"));
    registerGeneric<TProcesso>(QStringLiteral("IProcessoService"));
}

} // namespace Protocolo
