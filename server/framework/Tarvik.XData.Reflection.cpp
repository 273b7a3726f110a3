/*
 * Keeps the service contracts in one process-wide list behind a mutex and finds them by entity
 * class or by model. Contracts are only added, never changed or removed, so the pointers handed
 * out stay usable after the lock is released. Creating a service builds on the lookup and then
 * checks the permission.
 */
#include "Tarvik.XData.Reflection.h"

#include "Tarvik.XData.Http.h"

#include <deque>
#include <mutex>

namespace Tarvik {

namespace {

struct TContractRegistry {
    std::mutex Mutex;
    std::deque<TRestDataContract> Contracts; // addresses stay valid as it grows

    static TContractRegistry &Instance()
    {
        static TContractRegistry registry;
        return registry;
    }
};

} // namespace

QString TRestDataContract::RouteName() const
{
    return Name.startsWith(QLatin1Char('I')) ? Name.mid(1) : Name;
}

bool TRestDataContract::InModel(const QString &AModel) const
{
    return Model == AModel || OtherModels.contains(AModel);
}

void TTarvikXDataReflection::RegisterContract(TRestDataContract AContract)
{
    TContractRegistry &registry = TContractRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    // The first registration wins. Both name and class must match, so one class may have several
    // contracts under different names.
    for (const TRestDataContract &known : registry.Contracts)
        if (known.Name == AContract.Name && known.EntityClass == AContract.EntityClass)
            return; // a registrar called twice
    registry.Contracts.push_back(std::move(AContract));
}

const TRestDataContract *TTarvikXDataReflection::GetRestDataServiceInterfaceType(std::type_index AClazz)
{
    TContractRegistry &registry = TContractRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    // Remembers the first contract with only its own operations as a fallback, while the search
    // goes on for a generic one, which wins even if registered later.
    const TRestDataContract *ownOnly = nullptr;
    for (const TRestDataContract &contract : registry.Contracts) {
        if (contract.EntityClass != AClazz)
            continue;
        if (!contract.OwnOperationsOnly)
            return &contract;
        if (!ownOnly)
            ownOnly = &contract;
    }
    return ownOnly;
}

TEntitySetPermissions TTarvikXDataReflection::GetEntitySetPermissions(const TRestDataContract &AContract)
{
    // Without a mark the set is empty, so GetRestDataService answers 403.
    return AContract.Permissions ? AContract.Permissions->Permissions() : TEntitySetPermissions();
}

IRestDataServicePtr TTarvikXDataReflection::GetRestDataService(std::type_index AClazz, TEntitySetPermission AEntitySetPermission)
{
    // The lookup takes the registry's mutex itself and std::mutex is not recursive, so this method
    // must not hold it here.
    const TRestDataContract *contract = GetRestDataServiceInterfaceType(AClazz);
    if (!contract) {
        const TEntityDescriptor *descriptor = TEntityCatalog::Find(AClazz);
        throw EXDataHttpError(404, QStringLiteral("Interface da classe %1 não encontrada")
                                       .arg(descriptor ? descriptor->ClassName : QString::fromUtf8(AClazz.name())));
    }
    if (!GetEntitySetPermissions(*contract).testFlag(AEntitySetPermission))
        throw EXDataHttpError(403, QStringLiteral("Permissão negada"));
    // A contract without an implementation is a valid state answered with null, so callers must
    // test the result.
    if (contract->ImplementationName.isEmpty())
        return nullptr;
    if (!contract->Create)
        throw Exception(QStringLiteral("Construtor padrão não localizado em %1").arg(contract->ImplementationName));
    return contract->Create();
}

std::vector<const TRestDataContract *> TTarvikXDataReflection::ContractsOfModel(const QString &AModel)
{
    TContractRegistry &registry = TContractRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    std::vector<const TRestDataContract *> contracts;
    for (const TRestDataContract &contract : registry.Contracts)
        if (contract.InModel(AModel))
            contracts.push_back(&contract);
    return contracts;
}

} // namespace Tarvik
