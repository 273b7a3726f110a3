#pragma once
// The legislation contract ILegislacaoService (the generic service, all five permissions),
// published by the Legislacao module.

namespace Legislacao {

void RegisterLegislacaoContracts();

} // namespace Legislacao
