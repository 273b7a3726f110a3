#pragma once
// TMaterialService: the generic REST data service over TMaterial, nothing added.

#include "Pux.Entidades.h"
#include "Tarvik.XData.Server.Service.h"

namespace Pux {

class TMaterialService : public Tarvik::TAbstractRestDataService<TMaterial> {};

} // namespace Pux
