#pragma once
// The list of entities that the product models' named lists derive from. It is a member of its
// owner, so it exists (empty) from the owner's construction on and is never null; the entities it
// holds belong to the object manager that loaded or saved them.

#include "Tarvik.Persistence.Entity.h"

namespace Comum {

template <class T> class TListEntidade : public Tarvik::TOwnedList<T> {};

} // namespace Comum
