/*
 * Serves the purchasing entities through the generic data service, with a support-user gate before
 * two of the reads by key.
 */
#include "Compras.RestService.h"

#include "Tarvik.XData.Http.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

using namespace Tarvik;

namespace Compras {

namespace {

// Throws instead of returning a flag, so a Get that calls it first stops there and a refused
// caller cannot tell whether the key exists.
void requireSupportUser()
{
    if (!TUserClaimOperation::IsSuporte())
        throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

} // namespace

TCriteria<> TProfissionalTecnicoService::List()
{
    return TAbstractRestDataService<TProfissionalTecnico>::List();
}

std::shared_ptr<TEntity> TProfissionalTecnicoService::Get(const QVariant &Id)
{
    requireSupportUser();
    return TAbstractRestDataService<TProfissionalTecnico>::Get(Id);
}

std::shared_ptr<TEntity> TProfissionalTecnicoService::Put(const std::shared_ptr<TEntity> &Entity)
{
    // The contract grants List and Get, so Modify is checked before the entity reaches the base
    // class.
    CheckPermission(TEntitySetPermission::Modify);
    return TAbstractRestDataService<TProfissionalTecnico>::Put(Entity);
}

TCriteria<> TTipoRegularidadeFiscalService::List()
{
    return TAbstractRestDataService<TTipoRegularidadeFiscal>::List();
}

std::shared_ptr<TEntity> TTipoRegularidadeFiscalService::Get(const QVariant &Id)
{
    requireSupportUser();
    return TAbstractRestDataService<TTipoRegularidadeFiscal>::Get(Id);
}

} // namespace Compras
