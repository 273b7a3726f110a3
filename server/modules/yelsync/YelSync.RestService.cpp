#include "YelSync.RestService.h"

using namespace Tarvik;

namespace YelSync {

TCriteria<> TYelSyncFuncionarioService::List()
{
    return TYelSyncRestDataService<TYelSyncFuncionario>::List();
}

std::shared_ptr<TEntity> TYelSyncFuncionarioService::Get(const QVariant &Id)
{
    std::shared_ptr<TEntity> entity = TYelSyncRestDataService<TYelSyncFuncionario>::Get(Id);
    if (auto *funcionario = dynamic_cast<TYelSyncFuncionario *>(entity.get())) {
        // Reading a lazy list loads it.
        funcionario->Dependentes.size();
        funcionario->Parcelamentos.size();
        funcionario->Financeiros.size();
    }
    return entity;
}

} // namespace YelSync
