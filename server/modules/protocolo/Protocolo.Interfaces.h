#pragma once
// The protocol contracts, published by the Protocolo module with all five permissions and the
// generic service: INaturezaService, ISituacaoService, IInteressadoService and IProcessoService.

namespace Protocolo {

void RegisterProtocoloContracts();

} // namespace Protocolo
