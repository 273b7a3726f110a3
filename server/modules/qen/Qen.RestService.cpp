/*
 * Forwards both overrides unchanged to the generic data service, so listing and lookup keep its
 * behaviour.
 */
#include "Qen.RestService.h"

using namespace Tarvik;

namespace Qen {

TCriteria<> TModalidadeService::List()
{
    return TAbstractRestDataService<TModalidade>::List();
}

std::shared_ptr<TEntity> TModalidadeService::Get(const QVariant &Id)
{
    return TAbstractRestDataService<TModalidade>::Get(Id);
}

} // namespace Qen
