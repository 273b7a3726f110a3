#pragma once
// The census contract IFuncionarioService (the generic service, List and Get), published by the
// Censo module.

namespace Censo {

void RegisterCensoContracts();

} // namespace Censo
