/*
 * Publishes the module's two contracts, both read-only, filling in a contract record from each
 * pair of entity and service types.
 */
#include "Klv.Interfaces.h"

#include "Klv.Entidades.h"
#include "Klv.RestService.h"
#include "Tarvik.XData.Reflection.h"

using namespace Tarvik;

namespace Klv {

namespace {

template <class E, class S> void registerContract(const QString &name)
{
    TRestDataContract contract;
    contract.Name = name;
    contract.Model = QStringLiteral("Klv");
    contract.EntityClass = typeid(E);
    // TypeName yields a view, which need not end in a zero byte, so its size goes along in the
    // conversion.
    constexpr std::string_view entity = Internal::TypeName<E>();
    contract.EntityClassName = QStringLiteral("Klv.") + QString::fromUtf8(entity.data(), qsizetype(entity.size()));
    contract.Permissions = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    constexpr std::string_view implementation = Internal::TypeName<S>();
    contract.ImplementationName = QString::fromUtf8(implementation.data(), qsizetype(implementation.size()));
    // Every call of the factory makes a new service object, so nothing kept in a service's fields
    // lasts from one to the next.
    contract.Create = [] { return IRestDataServicePtr(std::make_shared<S>()); };
    TTarvikXDataReflection::RegisterContract(std::move(contract));
}

} // namespace

void RegisterKlvContracts()
{
    registerContract<TReceita, TReceitaService>(QStringLiteral("IReceitaService"));
    registerContract<TConvenio, TConvenioService>(QStringLiteral("IConvenioService"));
}

} // namespace Klv
