#pragma once
// The bidding and contracts contracts, published by the Qen module with all five permissions:
// IModalidadeService (TModalidadeService) and 27 served by the generic REST data service.

namespace Qen {

void RegisterQenContracts();

} // namespace Qen
