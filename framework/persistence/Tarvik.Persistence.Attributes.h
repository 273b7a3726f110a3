#pragma once
// Marks an entity class can carry besides its mapping: replication tasks, tenant binding and the
// members that hold the tenant value. They are declared in the entity's Map function, in order:
//
//     void TLancamento::Map(TEntityMap<TLancamento> &m)
//     {
//         m.Table("LANCAMENTO");
//         ...
//         Multitenant(m, TMultitenantType::SingleTable, true);
//         TenantDiscriminator<TEmpresaGenerator>(m, "EmpresaId");
//         Replication(m, TReplicationProp::CargaInicial);
//     }

#include "Tarvik.Persistence.Mapping.h"
#include "Tarvik.Persistence.Multitenant.h"

#include <QFlags>
#include <QStringList>

#include <typeindex>
#include <variant>
#include <vector>

namespace Tarvik {

enum class TReplicationProp : unsigned { CargaInicial = 0x1, Truncate = 0x2 };
Q_DECLARE_FLAGS(TReplicationProps, TReplicationProp)

enum class TMultitenantType { SingleTable };

struct TReplicationAttribute {
    TReplicationProps ReplicationProps;
};

struct TMultitenantAttribute {
    TMultitenantType MultitenantType = TMultitenantType::SingleTable;
    // Whether queries on the class are restricted to the current tenant.
    bool IncludeCriteria = true;
};

struct TTenantDiscriminatorAttribute {
    QString FieldName; // the member that holds the tenant value
    TTenantGeneratorClass GeneratorClass;
};

struct TComboBoxDescriptionAttribute {
    QStringList Descriptions;
};

using TClassAttribute = std::variant<TReplicationAttribute, TMultitenantAttribute, TTenantDiscriminatorAttribute,
                                     TComboBoxDescriptionAttribute>;

// The marks of every class, kept for the life of the process.
class TClassAttributes {
public:
    static void Add(std::type_index type, TClassAttribute attribute);
    // The class's own marks, in declaration order.
    static std::vector<TClassAttribute> Of(std::type_index type);
};

template <class E> void Replication(TEntityMap<E> &, TReplicationProps AReplicationProps)
{
    TClassAttributes::Add(typeid(E), TReplicationAttribute{AReplicationProps});
}

template <class E> void Multitenant(TEntityMap<E> &, TMultitenantType AMultitenantType, bool AIncludeCriteria)
{
    TClassAttributes::Add(typeid(E), TMultitenantAttribute{AMultitenantType, AIncludeCriteria});
}

template <class Generator, class E> void TenantDiscriminator(TEntityMap<E> &, const QString &AFieldName)
{
    static_assert(std::is_base_of_v<TAbstractTenantValueGenerator, Generator>);
    TClassAttributes::Add(typeid(E), TTenantDiscriminatorAttribute{AFieldName, [] {
                                          return std::unique_ptr<TAbstractTenantValueGenerator>(
                                              std::make_unique<Generator>());
                                      }});
}

template <class E> void ComboBoxDescription(TEntityMap<E> &, const QStringList &ADescriptions)
{
    TClassAttributes::Add(typeid(E), TComboBoxDescriptionAttribute{ADescriptions});
}

} // namespace Tarvik

Q_DECLARE_OPERATORS_FOR_FLAGS(Tarvik::TReplicationProps)
