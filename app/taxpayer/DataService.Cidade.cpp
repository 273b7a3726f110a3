#include "DataService.Cidade.h"

using namespace Tarvik;

std::shared_ptr<TCidade> TCidadeService::GetCidadeByIbge(const QString &ACodigoIbge)
{
    std::shared_ptr<TCidade> cidade =
        CreateCriteria().Add(TExpression::Eq(QStringLiteral("Codigo"), ACodigoIbge)).UniqueResult();
    // Firebird compares texts ignoring trailing blanks; a code typed with them is not the city's.
    if (cidade && cidade->Codigo != ACodigoIbge)
        return nullptr;
    return cidade;
}
