#pragma once
// A mapped member named by its member pointer (&TNaturezaItbi::Codigo): its class, its name and
// the column the entity's mapping declares for it. What the registry forms bind their editors to.

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Mapping.h"

namespace Tarvik {

template <auto M> using TMappedClassOf = typename Internal::MemberPointer<M>::Class;
template <auto M> using TMappedValueOf = typename Internal::MemberPointer<M>::Value;

template <auto M> QString MappedMemberName()
{
    constexpr std::string_view name = Internal::MemberName<M>();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// The descriptor of the member's class (registered now when start-up has not yet done it).
template <auto M> const TEntityDescriptor &MappedDescriptorOf()
{
    using E = TMappedClassOf<M>;
    if (const TEntityDescriptor *known = TEntityCatalog::Find(typeid(E)))
        return *known;
    return TEntityCatalog::Register<E>();
}

// The column the mapping declares for member M; raises naming the class and the member when the
// mapping has none (a member left out of Map, or mapped as an association or a list).
template <auto M> const TColumnInfo &MappedColumn()
{
    const TEntityDescriptor &descriptor = MappedDescriptorOf<M>();
    if (const TColumnInfo *column = descriptor.FindColumn(MappedMemberName<M>()))
        return *column;
    throw ETarvikPersistenceException(QStringLiteral("%1.%2 não é uma coluna mapeada.").arg(descriptor.ClassName, MappedMemberName<M>()));
}

// The association the mapping declares for member M (a TLazy<T>); raises naming the class and the
// member when the mapping has none.
template <auto M> const TAssociationInfo &MappedAssociation()
{
    const TEntityDescriptor &descriptor = MappedDescriptorOf<M>();
    if (const TAssociationInfo *association = descriptor.FindAssociation(MappedMemberName<M>()))
        return *association;
    throw ETarvikPersistenceException(QStringLiteral("%1.%2 não é uma associação mapeada.").arg(descriptor.ClassName, MappedMemberName<M>()));
}

// The descriptor of the class an association of member M refers to.
template <auto M> const TEntityDescriptor &MappedTargetOf()
{
    using T = typename TMappedValueOf<M>::Target;
    if (const TEntityDescriptor *known = TEntityCatalog::Find(typeid(T)))
        return *known;
    return TEntityCatalog::Register<T>();
}

} // namespace Tarvik
