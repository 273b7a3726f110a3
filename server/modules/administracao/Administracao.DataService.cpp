/*
 * Tells whether a grade is already taken by counting the levels that pass the filter, which
 * callers can also add to criteria of their own.
 */
#include "Administracao.DataService.h"

#include "Tarvik.Persistence.Criteria.h"

using namespace Tarvik;

namespace Administracao {

void TNivelDataService::FiltrarPorGrau(TCriteria<TNivel> &ACriteria, int32_t Grau)
{
    ACriteria.Add(TExpression::Eq<&TNivel::GrauNivel>(Grau));
}

bool TNivelDataService::ExisteGrau(int32_t Grau)
{
    TCriteria<TNivel> criteria = CreateCriteria();
    FiltrarPorGrau(criteria, Grau);
    return Count(criteria) > 0;
}

} // namespace Administracao
