#pragma once
// Entities and their mapping reached by name at run time: ids, tables and columns, member types
// and values, copying mapped values between entities, and the tenant and replication marks.
//
// Unless told otherwise an operation reads the process-wide default mapping. Nothing is kept
// between calls; any thread may call.

#include "Tarvik.Persistence.Attributes.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.Interfaces.h"

#include <optional>

namespace Tarvik {

class EMemberNotFound : public ETarvikCoreException {
public:
    EMemberNotFound(const QString &AMemberName, const QString &AClassName)
        : ETarvikCoreException(QStringLiteral("Member name \"%1\" not found in class \"%2\"").arg(AMemberName, AClassName))
    {
    }
    QString ClassName() const override { return QStringLiteral("EMemberNotFound"); }
};

// What a member holds: a column of a field type, a single association or a list of a class.
struct TMemberTypeInfo {
    enum class TKind { Column, Association, List };
    TKind Kind = TKind::Column;
    TFieldType FieldType = TFieldType::Integer; // columns; an optional member gives its value type
    bool Nullable = false;
    std::type_index ClassType = typeid(void); // associations and lists: the target class
};

class TPersistenceReflection {
public:
    // ---- Ids and mapping names ----
    static QVariant GetIdValue(const TEntity &AEntity);
    // The id as an SQL literal, for texts shown to the user: a number as it is, a text in single
    // quotes with inner quotes doubled; anything else raises.
    static QString GetIdValueAsString(const QVariant &AId);
    static QString GetIdValueAsString(const TEntity &AEntity);
    static bool HasIdValue(const TEntity &AEntity);
    static bool HasCompositeId(std::type_index AClass);
    // The id columns joined by "|".
    static QString GetIdColumn(std::type_index AClass);
    static QString GetIdMember(std::type_index AClass);
    static QString GetTable(std::type_index AClass);
    // The column of a member (the join column of an association); empty when it has none.
    static QString GetColumnByPropertyName(std::type_index AClass, const QString &AMemberName);
    static bool IsNullable(const TEntity &AObject, const QString &AMemberName);

    // ---- Member types (EMemberNotFound for a name the class does not have) ----
    static TMemberTypeInfo GetMemberTypeInfo(const TEntity &AObject, const QString &AMemberName);
    // The object's associations whose class is exactly AClass, in mapping order.
    static QStringList GetPropertysByClass(const TEntity &AObject, std::type_index AClass);

    // ---- Member values ----
    // Through the mapping of the named model ("Default": the default mapping); a member without a
    // value reads as a null variant; an association gives its target's key.
    static QVariant GetValueMember(const TEntity &AObject, const QString &AMemberName,
                                   const QString &AModelName = QStringLiteral("Default"));
    static QVariant GetValueProperty(const TEntity &AObject, const QString &AMemberName)
    {
        return GetValueMember(AObject, AMemberName);
    }
    // The same for any registered entity class, mapped or not; EMemberNotFound for an unknown name.
    static QVariant GetValueMember2(const TEntity &AObject, const QString &AMemberName);
    // Writes a value, converted to the member's type; a null value leaves an optional member
    // without a value.
    static void SetValueMember(TEntity &AObject, const QString &AMemberName, const QVariant &AValue);
    static void SetValueProperty(TEntity &AObject, const QString &AMemberName, const QVariant &AValue)
    {
        SetValueMember(AObject, AMemberName, AValue);
    }
    // Copies every member that both classes map from source to target; the source's id member
    // only when ACopyId. Associations are copied as they are (a target not read stays unread).
    static void CopyFields(const TEntity &ASource, TEntity &ATarget, bool ACopyId);
    static void CopyFields(const TEntity &ASource, TEntity &ATarget, const TMappingExplorer &AExplorer, bool ACopyId);

    // ---- Tenants and replication ----
    // True when the class itself is marked Multitenant.
    static bool IsMultitenantClass(std::type_index AClass);
    // The class's discriminators in declaration order; raises when it has none.
    static std::vector<TTenantDiscriminatorAttribute> GetTenantDiscriminators(std::type_index AClass);
    // The conditions that restrict a query of the class to the current tenant.
    static std::vector<TCondition> MultitenantGetCriteria(std::type_index AClass);
    template <class C> static void MultitenantSetCriteria(std::type_index AClass, C &ACriteria)
    {
        for (const TCondition &condition : MultitenantGetCriteria(AClass))
            ACriteria.Add(condition);
    }
    // The same restriction as SQL text: "(C = 7) AND (D = 'x')".
    static QString MultitenantGetSqlCriteria(std::type_index AClass);
    // Writes the tenant values into the entity's discriminator members; an association member is
    // set to the row with the tenant value as key, found through ADAO.
    static void MultitenantSetValues(TEntity &AEntity, IDAO<> &ADAO);
    // The class's Replication mark (the last when several).
    static std::optional<TReplicationAttribute> GetReplicationAttribute(std::type_index AClass);
    // The classes of the model whose Replication mark holds the property, in catalogue order.
    static std::vector<const TEntityDescriptor *> GetReplicationClasses(const QString &AModelName,
                                                                        TReplicationProp AReplicationProp);
};

} // namespace Tarvik
