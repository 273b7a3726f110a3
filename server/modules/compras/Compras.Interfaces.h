#pragma once
// The purchasing contracts, published by the Compras module: IFornecedorService (all five
// permissions), IProfissionalTecnicoService and ITipoRegularidadeFiscalService (List and Get).

namespace Compras {

void RegisterComprasContracts();

} // namespace Compras
