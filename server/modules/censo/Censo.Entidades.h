#pragma once
// The census model: employees by registration number. Its table lives in the connection's default
// schema, not in the schema "censo" that the census module creates.

#include "Tarvik.Persistence.Mapping.h"

#include <QString>

namespace Censo {

struct TFuncionario : Tarvik::TEntity {
    QString Id;
    QString Matricula;
    static void Map(Tarvik::TEntityMap<TFuncionario> &m);
};

void RegisterCensoEntities();

} // namespace Censo
