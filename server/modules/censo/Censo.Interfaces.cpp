/*
 * Publishes TFuncionario through the generic REST service under model Censo, granting List and Get
 * only, so the contract offers no writing.
 */
#include "Censo.Interfaces.h"

#include "Censo.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

using namespace Tarvik;

namespace Censo {

void RegisterCensoContracts()
{
    TTarvikXDataReflection::RegisterContract<TFuncionario, TAbstractRestDataService<TFuncionario>>(
        QStringLiteral("IFuncionarioService"), QStringLiteral("Censo"),
        EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get));
}

} // namespace Censo
