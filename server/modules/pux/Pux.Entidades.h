#pragma once
// The materials catalogue (schema "pux"): a material with its code, description, complement and
// unit of measure. The bidding model maps the same class.

#include "Tarvik.Persistence.Mapping.h"

#include <QString>

#include <optional>

namespace Pux {

struct TMaterial : Tarvik::TEntity {
    QString Id;
    // Not unique: two materials may share a code.
    int32_t Codigo = 0;
    QString Descricao;
    std::optional<QString> Complemento;
    std::optional<QString> Und;
    static void Map(Tarvik::TEntityMap<TMaterial> &m);
};

void RegisterPuxEntities();

} // namespace Pux
