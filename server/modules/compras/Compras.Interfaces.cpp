/*
 * Binds three entity classes to their REST contract names, service classes and permitted
 * operations. All three contracts name the same model, "Compras", which is the one the purchasing
 * module serves.
 */
#include "Compras.Interfaces.h"

#include "Compras.RestService.h"

using namespace Tarvik;

namespace Compras {

void RegisterComprasContracts()
{
    const QString model = QStringLiteral("Compras");
    // Two flags joined into one value that both read-only contracts below share, so a change here
    // alters both.
    const auto leitura = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    TTarvikXDataReflection::RegisterContract<TFornecedor, TFornecedorService>(QStringLiteral("IFornecedorService"), model,
                                                                             EntitySetPermissions(EntitySetPermissionsAll()));
    TTarvikXDataReflection::RegisterContract<TProfissionalTecnico, TProfissionalTecnicoService>(
        QStringLiteral("IProfissionalTecnicoService"), model, leitura);
    TTarvikXDataReflection::RegisterContract<TTipoRegularidadeFiscal, TTipoRegularidadeFiscalService>(
        QStringLiteral("ITipoRegularidadeFiscalService"), model, leitura);
}

} // namespace Compras
