/*
 * Adds the agreement to the generic reads of revenue codes.
 */
#include "Klv.RestService.h"

#include "Tarvik.XData.Server.Module.h"

using namespace Tarvik;

namespace Klv {

TCriteria<> TReceitaService::List()
{
    TCriteria<> criteria = TAbstractRestDataService<TReceita>::List();
    if (TRequestHeaders::XDataExpandLevel() > 0)
        criteria.FetchEager<&TReceita::Convenio>();
    // At expand level 0 the criteria go back as the base built them, without the eager fetch.
    return criteria;
}

std::shared_ptr<TEntity> TReceitaService::Get(const QVariant &Id)
{
    std::shared_ptr<TEntity> entity = TAbstractRestDataService<TReceita>::Get(Id);
    // Called only for its effect: it loads the lazy agreement before the reply is written.
    static_cast<TReceita &>(*entity).Convenio.TargetEntity();
    // The agreement just read goes out whole (null without one).
    if (TXDataOperationContext *context = TXDataOperationContext::Current())
        context->ExpandReplyAtLeast(1);
    return entity;
}

} // namespace Klv
