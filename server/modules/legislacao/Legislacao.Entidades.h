#pragma once
// The legislation model (schema "legislacao"): pieces of legislation and kinds of legislation.
// Distinct from the administration model's classes of the same names, which map other tables.

#include "Tarvik.Persistence.Mapping.h"

#include <QString>

namespace Legislacao {

struct TLegislacao : Tarvik::TEntity {
    QString Id;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TLegislacao> &m);
};

struct TTipoLegislacao : Tarvik::TEntity {
    QString Id;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TTipoLegislacao> &m);
};

void RegisterLegislacaoEntities();

} // namespace Legislacao
