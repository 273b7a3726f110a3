/*
 * Maps TFuncionario to TB_FUNCIONARIO in model Censo, naming no schema, and puts the class in the
 * entity catalog.
 */
#include "Censo.Entidades.h"

using namespace Tarvik;

namespace Censo {

void TFuncionario::Map(TEntityMap<TFuncionario> &m)
{
    m.Table(QStringLiteral("TB_FUNCIONARIO")).Model(QStringLiteral("Censo"));
    m.Key<&TFuncionario::Id>(QStringLiteral("ID")).Length(36).Guid();
    m.Column<&TFuncionario::Matricula>(QStringLiteral("MATRICULA")).Required();
}

void RegisterCensoEntities()
{
    TEntityCatalog::Register<TFuncionario>();
}

} // namespace Censo
