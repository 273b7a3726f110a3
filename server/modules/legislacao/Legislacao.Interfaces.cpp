/*
 * Publishes a contract over the generic service for TLegislacao alone; TTipoLegislacao is mapped
 * in the same model but gets none here.
 */
#include "Legislacao.Interfaces.h"

#include "Legislacao.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

using namespace Tarvik;

namespace Legislacao {

void RegisterLegislacaoContracts()
{
    TTarvikXDataReflection::RegisterContract<TLegislacao, TAbstractRestDataService<TLegislacao>>(
        QStringLiteral("ILegislacaoService"), QStringLiteral("Legislacao"), EntitySetPermissions(EntitySetPermissionsAll()));
}

} // namespace Legislacao
