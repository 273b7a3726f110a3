/*
 * Answers questions about entities and their classes: ids, table and column names, member values,
 * and tenant and replication marks. Mapping data comes from descriptors, mostly those of the
 * default explorer, while the marks are read from TClassAttributes. Where a method asks
 * TEntityCatalog instead, an unknown class comes back as null and the method decides itself what
 * that means. The tenant methods share forEachTenantValue, which runs the enabled generators and
 * hands each value over to become a condition, SQL text or a member's value.
 */
#include "Tarvik.Persistence.Reflection.h"

#include "Tarvik.Persistence.SqlText.h"

namespace Tarvik {

namespace {

const TEntityDescriptor &defaultDescriptor(std::type_index type)
{
    return TMappingExplorer::Default()->Descriptor(type);
}

const TEntityDescriptor &defaultDescriptorOf(const TEntity &entity)
{
    // For a polymorphic object typeid gives the class it really has, not the class of the
    // reference, so a descendant finds its own descriptor.
    return defaultDescriptor(typeid(entity));
}

QString classNameOf(std::type_index type)
{
    // Serves the error texts, so a class the catalog does not know gets the compiler's name for
    // the type rather than a failure of its own.
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(type);
    return descriptor ? descriptor->ClassName : QString::fromUtf8(type.name());
}

bool isInteger(const QVariant &value)
{
    // Looks at the type only, so a null of an integer type passes. Bool is not in the list and
    // therefore never counts as a number either.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// A tenant value that goes into SQL or names a row must be a text or an integer.
const QVariant &requireTextOrInteger(const QVariant &value)
{
    // Stricter than GetIdValueAsString, which also takes floating-point numbers. The argument
    // comes back by reference, so the check can stand inside another call.
    if (!isText(value) && !isInteger(value))
        throw ETarvikCoreException(QStringLiteral("Multitenant error: GeneratorValue deve ser uma string ou integer."));
    return value;
}

// Whether queries of the class are restricted: the first Multitenant mark decides.
bool includesCriteria(std::type_index type)
{
    for (const TClassAttribute &attribute : TClassAttributes::Of(type))
        if (const auto *multitenant = std::get_if<TMultitenantAttribute>(&attribute))
            return multitenant->IncludeCriteria;
    // A class without the mark counts as restricted, so the criteria methods go on to its
    // discriminators and fail if it has none.
    return true;
}

// Calls f(discriminator, value) for each discriminator whose generator is enabled, with the value
// generated for the entity (null: for a query).
template <class F> void forEachTenantValue(std::type_index type, TEntity *entity, F &&f)
{
    // Throws before the first call of f when the class has no discriminator. The list is a copy
    // that lives as long as the loop, so f must not keep the reference it gets.
    for (const TTenantDiscriminatorAttribute &discriminator : TPersistenceReflection::GetTenantDiscriminators(type)) {
        const std::unique_ptr<TAbstractTenantValueGenerator> generator = discriminator.GeneratorClass();
        if (generator->IsEnabled())
            f(discriminator, generator->GenerateTenantValue(entity));
    }
}

} // namespace

// ---- Ids and mapping names ----

QVariant TPersistenceReflection::GetIdValue(const TEntity &AEntity)
{
    return defaultDescriptorOf(AEntity).IdValue(AEntity);
}

QString TPersistenceReflection::GetIdValueAsString(const QVariant &AId)
{
    // The integer 42 becomes 42 as it stands, and a text goes through QuotedSqlString. Nulls and
    // other types, such as bool or dates, end in the exception.
    if (!AId.isNull() && isNumber(AId))
        return AId.toString();
    if (!AId.isNull() && isText(AId))
        return QuotedSqlString(AId.toString());
    throw Exception(QStringLiteral("VarType not supported in \"TPersistenceReflection.GetIdValueAsString\""));
}

QString TPersistenceReflection::GetIdValueAsString(const TEntity &AEntity)
{
    return GetIdValueAsString(GetIdValue(AEntity));
}

bool TPersistenceReflection::HasIdValue(const TEntity &AEntity)
{
    return defaultDescriptorOf(AEntity).HasIdValue(AEntity);
}

bool TPersistenceReflection::HasCompositeId(std::type_index AClass)
{
    // Looks for "|" in the name of the key's column, so the answer is false for a plain column
    // name.
    return GetIdColumn(AClass).contains(QLatin1Char('|'));
}

QString TPersistenceReflection::GetIdColumn(std::type_index AClass)
{
    // Every mapped class has a key of one column.
    return defaultDescriptor(AClass).Key().Name;
}

QString TPersistenceReflection::GetIdMember(std::type_index AClass)
{
    return defaultDescriptor(AClass).Key().Member;
}

QString TPersistenceReflection::GetTable(std::type_index AClass)
{
    return defaultDescriptor(AClass).Table;
}

QString TPersistenceReflection::GetColumnByPropertyName(std::type_index AClass, const QString &AMemberName)
{
    return defaultDescriptor(AClass).ColumnOfMember(AMemberName);
}

bool TPersistenceReflection::IsNullable(const TEntity &AObject, const QString &AMemberName)
{
    const TEntityDescriptor &descriptor = defaultDescriptorOf(AObject);
    // Columns are tried before associations; an association may be null exactly when it is not
    // required.
    if (const TColumnInfo *column = descriptor.FindColumn(AMemberName))
        return column->Nullable;
    if (const TAssociationInfo *association = descriptor.FindAssociation(AMemberName))
        return !association->Required;
    // Unknown members fail as the mapping fails them.
    descriptor.MemberValue(AObject, AMemberName);
    // Reached only when the mapping accepts a name that is neither a column nor an association.
    return false;
}

// ---- Member types ----

TMemberTypeInfo TPersistenceReflection::GetMemberTypeInfo(const TEntity &AObject, const QString &AMemberName)
{
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(AObject));
    TMemberTypeInfo info;
    // An unmapped class is reported as a missing member, under the name classNameOf finds for it.
    if (!descriptor)
        throw EMemberNotFound(AMemberName, classNameOf(typeid(AObject)));
    if (const TColumnInfo *column = descriptor->FindColumn(AMemberName)) {
        // Kind is left at its default for a column; the two branches below set it.
        info.FieldType = column->Type;
        info.Nullable = column->Nullable;
    } else if (const TAssociationInfo *association = descriptor->FindAssociation(AMemberName)) {
        info.Kind = TMemberTypeInfo::TKind::Association;
        info.ClassType = association->TargetType;
        info.Nullable = !association->Required;
    } else if (const TListInfo *list = descriptor->FindList(AMemberName)) {
        info.Kind = TMemberTypeInfo::TKind::List;
        info.ClassType = list->ItemType;
    } else {
        throw EMemberNotFound(AMemberName, descriptor->ClassName);
    }
    return info;
}

QStringList TPersistenceReflection::GetPropertysByClass(const TEntity &AObject, std::type_index AClass)
{
    // A class can have several associations to the same target, so the answer is a list, in the
    // descriptor's order. The target type must match exactly, and an unmapped class gives an empty
    // list.
    QStringList names;
    if (const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(AObject)))
        for (const TAssociationInfo &association : descriptor->Associations)
            if (association.TargetType == AClass)
                names << association.Member;
    return names;
}

// ---- Member values ----

QVariant TPersistenceReflection::GetValueMember(const TEntity &AObject, const QString &AMemberName,
                                                const QString &AModelName)
{
    return TMappingExplorer::ForModel(AModelName)->Descriptor(typeid(AObject)).MemberValue(AObject, AMemberName);
}

QVariant TPersistenceReflection::GetValueMember2(const TEntity &AObject, const QString &AMemberName)
{
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(AObject));
    // Only columns and associations pass: the name of a list raises the same error as an unknown
    // one, before any value is read.
    if (!descriptor || (!descriptor->FindColumn(AMemberName) && !descriptor->FindAssociation(AMemberName)))
        throw EMemberNotFound(AMemberName, classNameOf(typeid(AObject)));
    return descriptor->MemberValue(AObject, AMemberName);
}

void TPersistenceReflection::SetValueMember(TEntity &AObject, const QString &AMemberName, const QVariant &AValue)
{
    defaultDescriptorOf(AObject).SetMemberValue(AObject, AMemberName, AValue);
}

void TPersistenceReflection::CopyFields(const TEntity &ASource, TEntity &ATarget, bool ACopyId)
{
    CopyFields(ASource, ATarget, *TMappingExplorer::Default(), ACopyId);
}

void TPersistenceReflection::CopyFields(const TEntity &ASource, TEntity &ATarget, const TMappingExplorer &AExplorer,
                                        bool ACopyId)
{
    const TEntityDescriptor &source = AExplorer.Descriptor(typeid(ASource));
    const TEntityDescriptor *target = AExplorer.Find(typeid(ATarget));
    if (!target)
        target = &AExplorer.Descriptor(typeid(ATarget));
    const QString idMember = source.Key().Member;
    for (const TColumnInfo &column : source.Columns) {
        // The id is recognised by the source's key member. With ACopyId false it is skipped, and
        // the target keeps what it had there.
        if (!ACopyId && column.Member == idMember)
            continue;
        // Members are matched by name, so the two classes may differ; what the target lacks is
        // passed over without an error.
        if (const TColumnInfo *into = target->FindColumn(column.Member))
            into->Set(ATarget, column.Get(ASource));
    }
    for (const TAssociationInfo &association : source.Associations) {
        const TAssociationInfo *into = target->FindAssociation(association.Member);
        // An association of the same name but another target class is not copied, since its entity
        // or key would belong to the wrong class.
        if (!into || into->TargetType != association.TargetType)
            continue;
        // Lazy wants a non-const entity, hence the cast; the const reference keeps the source's
        // association from being changed here.
        const TLazyBase &from = association.Lazy(const_cast<TEntity &>(ASource));
        TLazyBase &to = into->Lazy(ATarget);
        // Only an entity already loaded is passed on. Otherwise the key alone goes over, so the
        // copy does not need the entity to be fetched.
        if (from.Loaded())
            to.SetTargetEntity(from.TargetEntity());
        else
            to.SetKey(from.Key());
    }
}

// ---- Tenants and replication ----

bool TPersistenceReflection::IsMultitenantClass(std::type_index AClass)
{
    // The mark alone counts here, whatever its IncludeCriteria says.
    for (const TClassAttribute &attribute : TClassAttributes::Of(AClass))
        if (std::holds_alternative<TMultitenantAttribute>(attribute))
            return true;
    return false;
}

std::vector<TTenantDiscriminatorAttribute> TPersistenceReflection::GetTenantDiscriminators(std::type_index AClass)
{
    std::vector<TTenantDiscriminatorAttribute> discriminators;
    for (const TClassAttribute &attribute : TClassAttributes::Of(AClass))
        if (const auto *discriminator = std::get_if<TTenantDiscriminatorAttribute>(&attribute))
            discriminators.push_back(*discriminator);
    // An empty list would give criteria without any condition, and so queries over the rows of all
    // tenants; hence the exception.
    if (discriminators.empty())
        throw ETarvikCoreException(
            QStringLiteral("A classe %1, definida como Multitenant, não possui TenantDiscriminator").arg(classNameOf(AClass)));
    return discriminators;
}

std::vector<TCondition> TPersistenceReflection::MultitenantGetCriteria(std::type_index AClass)
{
    std::vector<TCondition> conditions;
    // Tested before the discriminators are read, so a class that opts out needs none for its
    // queries.
    if (!includesCriteria(AClass))
        return conditions;
    forEachTenantValue(AClass, nullptr, [&](const TTenantDiscriminatorAttribute &discriminator, const QVariant &value) {
        // The condition carries the discriminator's FieldName itself, whereas
        // MultitenantGetSqlCriteria resolves it to a column and also checks the value's type.
        conditions.push_back(TExpression::Eq(discriminator.FieldName, value));
    });
    return conditions;
}

QString TPersistenceReflection::MultitenantGetSqlCriteria(std::type_index AClass)
{
    if (!includesCriteria(AClass))
        return QString();
    QStringList conditions;
    forEachTenantValue(AClass, nullptr, [&](const TTenantDiscriminatorAttribute &discriminator, const QVariant &value) {
        const QString column = GetColumnByPropertyName(AClass, discriminator.FieldName);
        // Columns tenant_id and unit_id with the values 7 and 3 end up as "(tenant_id = 7) AND
        // (unit_id = 3)"; with every generator disabled the text is empty. Passing both arguments
        // in one call keeps a "%1" or "%2" inside a value from being replaced.
        conditions << QStringLiteral("(%1 = %2)").arg(column, GetIdValueAsString(requireTextOrInteger(value)));
    });
    return conditions.join(QLatin1String(" AND "));
}

void TPersistenceReflection::MultitenantSetValues(TEntity &AEntity, IDAO<> &ADAO)
{
    // IncludeCriteria is not consulted on this path: a class whose queries are unrestricted still
    // gets its tenant values written.
    const std::type_index type = typeid(AEntity);
    const TEntityDescriptor &descriptor = defaultDescriptor(type);
    forEachTenantValue(type, &AEntity, [&](const TTenantDiscriminatorAttribute &discriminator, const QVariant &value) {
        const QVariant current = GetValueMember(AEntity, discriminator.FieldName);
        const TAssociationInfo *association = descriptor.FindAssociation(discriminator.FieldName);
        if (!association) {
            // The types must be equal, with no conversion: a LongLong generated for a member that
            // reads as Int is refused.
            if (current.typeId() != value.typeId())
                throw ETarvikCoreException(QStringLiteral("Multitenant error: Field %1 da classe %2 não é um objeto válido.")
                                               .arg(discriminator.FieldName, descriptor.ClassName));
            SetValueMember(AEntity, discriminator.FieldName, value);
            return;
        }
        // For an association the generated value is an id: the tenant's entity is looked up
        // through ADAO and set as the target, so this path can query the database.
        association->Lazy(AEntity).SetTargetEntity(ADAO.Find(association->TargetType, requireTextOrInteger(value)));
    });
}

std::optional<TReplicationAttribute> TPersistenceReflection::GetReplicationAttribute(std::type_index AClass)
{
    std::optional<TReplicationAttribute> found;
    // The loop runs to the end, so the last of several marks wins, unlike in includesCriteria,
    // where the first decides.
    for (const TClassAttribute &attribute : TClassAttributes::Of(AClass))
        if (const auto *replication = std::get_if<TReplicationAttribute>(&attribute))
            found = *replication;
    return found;
}

std::vector<const TEntityDescriptor *> TPersistenceReflection::GetReplicationClasses(const QString &AModelName,
                                                                                     TReplicationProp AReplicationProp)
{
    // Collects the catalog's own descriptors in its order, so the caller must not delete them. A
    // class has to be in the model, carry a replication mark and have the asked flag set in it.
    std::vector<const TEntityDescriptor *> classes;
    for (const TEntityDescriptor *descriptor : TEntityCatalog::All()) {
        if (!descriptor->InModel(AModelName))
            continue;
        const auto replication = GetReplicationAttribute(descriptor->Type);
        if (replication && replication->ReplicationProps.testFlag(AReplicationProp))
            classes.push_back(descriptor);
    }
    return classes;
}

} // namespace Tarvik
