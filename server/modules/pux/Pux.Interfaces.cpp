/*
 * Publishes the materials contract under model "Pux" only, though the entity is also marked for
 * model "Qen".
 */
#include "Pux.Interfaces.h"

#include "Pux.RestService.h"

using namespace Tarvik;

namespace Pux {

void RegisterPuxContracts()
{
    TTarvikXDataReflection::RegisterContract<TMaterial, TMaterialService>(QStringLiteral("IMaterialService"), QStringLiteral("Pux"),
                                                                         EntitySetPermissions(EntitySetPermissionsAll()));
}

} // namespace Pux
