#pragma once
// The REST contracts over the common registry's reference classes: List and Get allowed, no
// implementation and no model, so no module serves them.

namespace Comum {

// Registers ICidadeService, IBancoService, ICnaeService, ITipoPoderService,
// ITipoContaBancariaService, IPorteEmpresaService and ITipoAdministracaoService.
void RegisterComumContracts();

} // namespace Comum
