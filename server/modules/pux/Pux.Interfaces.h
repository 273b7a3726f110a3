#pragma once
// The materials contract, IMaterialService: the generic CRUD operations over TMaterial, all five
// permissions, published by the Pux module.

namespace Pux {

void RegisterPuxContracts();

} // namespace Pux
