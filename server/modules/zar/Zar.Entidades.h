#pragma once
// Every class of the accounting models: "Zar" (the tenant's accounting, schema zar) and
// "ZarGlobal" (the states' charts of accounts and the revenue natures, also in schema zar).

#include "Zar.Entidade.Comum.h"
#include "Zar.Entidade.Global.h"
#include "Zar.Entidade.Interna.h"
#include "Zar.Entidade.Orcamento.Despesa.h"
#include "Zar.Entidade.Orcamento.h"
#include "Zar.Entidade.Types.h"

namespace Zar {

// Registers every class of both models in the entity catalogue.
void RegisterZarEntities();

} // namespace Zar
