#pragma once
// The REST contracts of the tax model served by the Klv module: revenue codes and collection
// agreements, both over the generic data operations. Only List and Get are granted; the
// other four answer 403.

namespace Klv {

// Registers IReceitaService (TReceitaService) and IConvenioService (TConvenioService) with
// model "Klv".
void RegisterKlvContracts();

} // namespace Klv
