/*
 * Publishes the reference classes for reading: a template fills in a contract record for an entity
 * type and passes it to the registry, with no service class named.
 */
#include "Comum.Interfaces.h"

#include "Comum.Entidades.h"
#include "Tarvik.XData.Reflection.h"

using namespace Tarvik;

namespace Comum {

namespace {

template <class E> void registerContract(const QString &name)
{
    TRestDataContract contract;
    contract.Name = name;
    contract.EntityClass = typeid(E);
    constexpr std::string_view entity = Internal::TypeName<E>();
    // A string_view need not end in a zero byte, so its length is passed too. The namespace is put
    // in front by hand because the contract wants the qualified name.
    contract.EntityClassName = QStringLiteral("Comum.") + QString::fromUtf8(entity.data(), qsizetype(entity.size()));
    contract.Permissions = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    TTarvikXDataReflection::RegisterContract(std::move(contract));
}

} // namespace

void RegisterComumContracts()
{
    registerContract<TCidade>(QStringLiteral("ICidadeService"));
    registerContract<TBanco>(QStringLiteral("IBancoService"));
    registerContract<TCnae>(QStringLiteral("ICnaeService"));
    registerContract<TTipoPoder>(QStringLiteral("ITipoPoderService"));
    registerContract<TTipoContaBancaria>(QStringLiteral("ITipoContaBancariaService"));
    registerContract<TPorteEmpresa>(QStringLiteral("IPorteEmpresaService"));
    registerContract<TTipoAdministracao>(QStringLiteral("ITipoAdministracaoService"));
}

} // namespace Comum
