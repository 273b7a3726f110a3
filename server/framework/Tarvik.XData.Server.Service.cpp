#include "Tarvik.XData.Server.Service.h"

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

namespace Internal {

std::mutex &DataServiceRegistrationMutex()
{
    static std::mutex mutex;
    return mutex;
}

void RaiseNoContract(const QString &AClassName)
{
    throw EXDataHttpError(404, QStringLiteral("Interface da classe %1 não encontrada").arg(AClassName));
}

} // namespace Internal

TTarvikXDataService::TTarvikXDataService()
{
    const TXDataOperationContext *context = TXDataOperationContext::Current();
    if (context && context->Module().GetConnectionPool()) {
        FModel = context->Module().ModelName();
        FConnectionPool = context->Module().GetConnectionPool();
    }
}

std::shared_ptr<IDAO<>> TTarvikXDataService::GetDAO() const
{
    if (TXDataOperationContext *context = TXDataOperationContext::Current())
        return std::make_shared<TGenericDAO<>>(true, &context->GetManager());
    if (!FConnectionPool)
        throw Exception(QStringLiteral("O serviço foi criado fora de uma requisição e não tem banco de dados."));
    return std::make_shared<TGenericDAO<>>(true, FConnectionPool, TMappingExplorer::ForModel(FModel));
}

} // namespace Tarvik
