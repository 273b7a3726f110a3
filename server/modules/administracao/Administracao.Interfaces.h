#pragma once
// The administration contracts, published by the Administracao module with all five permissions:
// INivelService (TNivelService, with ExisteGrau), IUnidadeAdministrativaService,
// IResponsavelService, ITipoLegislacaoService and ILegislacaoService (the generic service).

namespace Administracao {

void RegisterAdministracaoContracts();

} // namespace Administracao
