#include "Tarvik.Persistence.Mapping.h"

#include "Tarvik.Persistence.Numeric.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace Tarvik {

TCascade CascadeAllButRemove()
{
    return TCascade(TCascadeType::Save) | TCascadeType::Merge | TCascadeType::Refresh | TCascadeType::Evict |
           TCascadeType::Flush;
}

TCascade CascadeAll()
{
    return CascadeAllButRemove() | TCascadeType::Remove | TCascadeType::RemoveOrphans;
}

namespace {

[[noreturn]] void raiseMapping(const QString &className, const QString &text)
{
    throw ETarvikPersistenceException(QStringLiteral("Mapeamento de %1: %2").arg(className, text));
}

bool sameMember(const QString &declared, const QString &asked)
{
    if (declared.compare(asked, Qt::CaseInsensitive) == 0)
        return true;
    // The field name: "F" followed by the member name.
    return asked.size() == declared.size() + 1 && asked.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) &&
           QStringView(asked).mid(1).compare(declared, Qt::CaseInsensitive) == 0;
}

template <class Info> const Info *findMember(const std::vector<Info> &items, const QString &member)
{
    for (const Info &item : items)
        if (item.Member.compare(member, Qt::CaseInsensitive) == 0)
            return &item;
    for (const Info &item : items)
        if (sameMember(item.Member, member))
            return &item;
    return nullptr;
}

} // namespace

// ---- builders

TColumnMap &TColumnMap::Length(int length)
{
    Info().Length = length;
    return *this;
}

TColumnMap &TColumnMap::Precision(int precision, int scale)
{
    Info().Precision = precision;
    Info().Scale = scale;
    return *this;
}

TColumnMap &TColumnMap::Required()
{
    Info().Required = true;
    return *this;
}

TColumnMap &TColumnMap::Secret()
{
    Info().Secret = true;
    return *this;
}

TColumnMap &TColumnMap::Sequence(const QString &generator)
{
    FDescriptor.KeyKind = TKeyKind::Sequence;
    FDescriptor.Generator = generator;
    return *this;
}

TColumnMap &TColumnMap::Natural()
{
    FDescriptor.KeyKind = TKeyKind::Natural;
    return *this;
}

TColumnMap &TColumnMap::Guid()
{
    FDescriptor.KeyKind = TKeyKind::Guid;
    Info().Length = 36;
    return *this;
}

TAssociationMap &TAssociationMap::Required()
{
    FDescriptor.Associations[FIndex].Required = true;
    return *this;
}

TAssociationMap &TAssociationMap::Cascade(TCascade cascade)
{
    FDescriptor.Associations[FIndex].Cascade = cascade;
    return *this;
}

TListMap &TListMap::MappedBy(const QString &member)
{
    Info().BackReference = member;
    return *this;
}

TListMap &TListMap::Required()
{
    Info().Required = true;
    return *this;
}

TListMap &TListMap::OrderBy(const QString &member, TSortOrder order)
{
    Info().Order.append({member, order});
    return *this;
}

TListMap &TListMap::Cascade(TCascade cascade)
{
    Info().Cascade = cascade;
    return *this;
}

// ---- descriptor

QString TEntityDescriptor::QualifiedTable() const
{
    return Schema.isEmpty() ? Table : Schema + QLatin1Char('.') + Table;
}

bool TEntityDescriptor::InModel(const QString &model) const
{
    return Models.contains(model, Qt::CaseInsensitive);
}

const TColumnInfo *TEntityDescriptor::FindColumn(const QString &member) const { return findMember(Columns, member); }

const TAssociationInfo *TEntityDescriptor::FindAssociation(const QString &member) const
{
    return findMember(Associations, member);
}

const TListInfo *TEntityDescriptor::FindList(const QString &member) const { return findMember(Lists, member); }

QString TEntityDescriptor::ColumnOfMember(const QString &member) const
{
    if (const TColumnInfo *column = FindColumn(member))
        return column->Name;
    if (const TAssociationInfo *association = FindAssociation(member))
        return association->Column;
    return {};
}

QVariant TEntityDescriptor::IdValue(const TEntity &entity) const { return Key().Get(entity); }

bool TEntityDescriptor::HasIdValue(const TEntity &entity) const { return !IsEmptyId(IdValue(entity)); }

bool TEntityDescriptor::IsEmptyId(const QVariant &id)
{
    if (id.isNull())
        return true;
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return id.toLongLong() == 0;
    case QMetaType::QString:
        return id.toString().isEmpty();
    case QMetaType::QDate:
        return !id.toDate().isValid();
    default:
        return false;
    }
}

QString TEntityDescriptor::SlotColumn(int slot) const
{
    const int columns = int(Columns.size());
    return slot < columns ? Columns[slot].Name : Associations[slot - columns].Column;
}

bool TColumnInfo::CanHold(const QVariant &value) const
{
    if (Type != TFieldType::String || Length <= 0 || value.isNull())
        return true;
    return value.toString().size() <= Length;
}

QVariant TEntityDescriptor::SlotValue(const TEntity &entity, int slot) const
{
    const int columns = int(Columns.size());
    if (slot < columns) {
        const TColumnInfo &column = Columns[slot];
        if (column.Lazy && !column.Blob(const_cast<TEntity &>(entity)).Loaded())
            return QVariant();
        return column.Get(entity);
    }
    const TAssociationInfo &association = Associations[slot - columns];
    TLazyBase &lazy = association.Lazy(const_cast<TEntity &>(entity));
    if (!lazy.Loaded())
        return lazy.Key();
    const TEntity *target = lazy.Resolve();
    if (!target)
        return QVariant();
    const TEntityDescriptor *targetDescriptor =
        association.Target ? association.Target : TEntityCatalog::Find(association.TargetType);
    return targetDescriptor->IdValue(*target);
}

QVariant TEntityDescriptor::MemberValue(const TEntity &entity, const QString &member) const
{
    if (const TColumnInfo *column = FindColumn(member))
        return column->Get(entity);
    if (const TAssociationInfo *association = FindAssociation(member))
        return SlotValue(entity, association->Slot);
    throw ETarvikPersistenceException(
        QStringLiteral("Membro \"%1\" não mapeado na classe \"%2\".").arg(member, ClassName));
}

void TEntityDescriptor::SetMemberValue(TEntity &entity, const QString &member, const QVariant &value) const
{
    if (const TColumnInfo *column = FindColumn(member)) {
        column->Set(entity, value);
        return;
    }
    if (const TAssociationInfo *association = FindAssociation(member)) {
        const TEntityDescriptor *target =
            association->Target ? association->Target : TEntityCatalog::Find(association->TargetType);
        association->Lazy(entity).SetKey(value.isNull() ? QVariant() : target->Key().Normalize(value));
        return;
    }
    throw ETarvikPersistenceException(
        QStringLiteral("Membro \"%1\" não mapeado na classe \"%2\".").arg(member, ClassName));
}

QVariantMap TEntityDescriptor::ColumnValues(const TEntity &entity) const
{
    QVariantMap values;
    for (int slot = 0; slot < SlotCount(); ++slot) {
        if (slot < int(Columns.size()) && Columns[slot].Lazy &&
            !Columns[slot].Blob(const_cast<TEntity &>(entity)).Loaded())
            continue;
        values.insert(SlotColumn(slot), SlotValue(entity, slot));
    }
    return values;
}

void TEntityDescriptor::Finish()
{
    if (Table.isEmpty())
        raiseMapping(ClassName, QStringLiteral("tabela não declarada."));
    if (FDeclaredKey < 0)
        raiseMapping(ClassName, QStringLiteral("chave não declarada."));
    try {
        RequireSqlIdentifier(Table);
        if (!Schema.isEmpty())
            RequireSqlIdentifier(Schema);
        for (const TColumnInfo &column : Columns)
            RequireSqlIdentifier(column.Name);
        for (const TAssociationInfo &association : Associations)
            RequireSqlIdentifier(association.Column);
        for (const TListInfo &list : Lists)
            if (!list.ForeignColumn.isEmpty())
                RequireSqlIdentifier(list.ForeignColumn);
        for (const QStringList &unique : UniqueKeys)
            for (const QString &column : unique)
                RequireSqlIdentifier(column);
        if (KeyKind == TKeyKind::Sequence)
            RequireSqlIdentifier(Generator);
    } catch (const ETarvikPersistenceException &e) {
        raiseMapping(ClassName, e.Message());
    }

    std::rotate(Columns.begin(), Columns.begin() + FDeclaredKey, Columns.begin() + FDeclaredKey + 1);
    const TColumnInfo &key = Columns.front();
    if (KeyKind == TKeyKind::Sequence && key.Type != TFieldType::Integer && key.Type != TFieldType::BigInt)
        raiseMapping(ClassName, QStringLiteral("chave de sequência deve ser inteira."));
    if (KeyKind == TKeyKind::Guid && key.Type != TFieldType::String)
        raiseMapping(ClassName, QStringLiteral("chave GUID deve ser texto."));
    if (key.Nullable || key.Lazy)
        raiseMapping(ClassName, QStringLiteral("a chave não pode ser opcional."));

    QStringList members;
    int slot = 0;
    for (TColumnInfo &column : Columns) {
        if (column.Type == TFieldType::String && column.Length == 0)
            column.Type = TFieldType::Memo;
        if (column.Type == TFieldType::Float && column.Precision > 0) {
            column.Type = TFieldType::Numeric;
            if (column.Scale > 0) {
                // What is written, compared and read back is the decimal the column holds.
                const int scale = column.Scale;
                column.Get = [scale, get = std::move(column.Get)](const TEntity &entity) {
                    return ScaledDecimal(get(entity), scale);
                };
                column.Set = [scale, set = std::move(column.Set)](TEntity &entity, const QVariant &value) {
                    set(entity, ScaledDecimal(value, scale));
                };
                column.Normalize = [scale, normalize = std::move(column.Normalize)](const QVariant &value) {
                    return normalize(ScaledDecimal(value, scale));
                };
            }
        }
        column.Slot = slot++;
        members << column.Member;
    }
    for (TAssociationInfo &association : Associations) {
        association.Slot = slot++;
        members << association.Member;
    }
    for (TListInfo &list : Lists) {
        list.Owner = this;
        members << list.Member;
    }
    members.removeDuplicates();
    if (members.size() != int(Columns.size() + Associations.size() + Lists.size()))
        raiseMapping(ClassName, QStringLiteral("membro declarado mais de uma vez."));

    SelectSlots.clear();
    for (int s = 0; s < SlotCount(); ++s)
        if (s >= int(Columns.size()) || !Columns[s].Lazy)
            SelectSlots.push_back(s);
    BuildSql();
}

void TEntityDescriptor::BuildSql()
{
    const QString table = QualifiedTable();
    const QString &keyColumn = Key().Name;
    for (TSqlDialect dialect : {TSqlDialect::Firebird, TSqlDialect::PostgreSQL}) {
        TEntitySql &sql = FSql[int(dialect)];
        QStringList select;
        for (int slot : SelectSlots)
            select << QStringLiteral("A.") + SlotColumn(slot);
        sql.SelectList = select.join(QStringLiteral(", "));
        sql.From = table + QStringLiteral(" A");
        sql.FindById = QStringLiteral("SELECT %1 FROM %2 WHERE A.%3 = ?").arg(sql.SelectList, sql.From, keyColumn);

        QStringList columns{keyColumn};
        QStringList values;
        if (KeyKind == TKeyKind::Sequence)
            values << NextSequenceValueSql(dialect, Schema.isEmpty() ? Generator : Schema + QLatin1Char('.') + Generator);
        else
            values << QStringLiteral("?");
        for (int s = 1; s < SlotCount(); ++s) {
            columns << SlotColumn(s);
            values << QStringLiteral("?");
        }
        sql.Insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        values.front() = QStringLiteral("?");
        sql.InsertWithKey = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        if (KeyKind == TKeyKind::Sequence)
            sql.Insert += QStringLiteral(" RETURNING ") + keyColumn;
        sql.Delete = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyColumn);
        sql.Exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, keyColumn);
    }
}

// ---- catalogue

namespace {

struct TCatalogData {
    std::mutex Mutex;
    std::vector<std::unique_ptr<TEntityDescriptor>> Descriptors;
    std::unordered_map<std::type_index, TEntityDescriptor *> ByType;
    std::unordered_map<const TEntityDescriptor *, bool> Resolved;
};

TCatalogData &catalog()
{
    static TCatalogData data;
    return data;
}

TEntityDescriptor *findLocked(TCatalogData &data, std::type_index type)
{
    auto it = data.ByType.find(type);
    return it == data.ByType.end() ? nullptr : it->second;
}

} // namespace

QString Internal::InsertWithForeignColumn(const QString &insert, const QString &foreignColumn)
{
    // "INSERT INTO T (A, B) VALUES (x, ?)[ RETURNING K]": add the column to both lists.
    QString text = insert;
    const int columnsEnd = text.indexOf(QStringLiteral(") VALUES ("));
    text.insert(columnsEnd, QStringLiteral(", ") + foreignColumn);
    const int returning = text.indexOf(QStringLiteral(" RETURNING "));
    const int valuesEnd = returning < 0 ? text.size() - 1 : returning - 1;
    text.insert(valuesEnd, QStringLiteral(", ?"));
    return text;
}

const TEntityDescriptor &TEntityCatalog::Add(std::unique_ptr<TEntityDescriptor> descriptor)
{
    descriptor->Finish();
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    if (TEntityDescriptor *known = findLocked(data, descriptor->Type))
        return *known;
    TEntityDescriptor *stored = descriptor.get();
    data.ByType.emplace(stored->Type, stored);
    data.Descriptors.push_back(std::move(descriptor));
    return *stored;
}

const TEntityDescriptor *TEntityCatalog::Find(std::type_index type)
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    return findLocked(data, type);
}

const TEntityDescriptor *TEntityCatalog::FindByClassName(const QString &className)
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    for (const auto &descriptor : data.Descriptors)
        if (descriptor->ClassName.compare(className, Qt::CaseInsensitive) == 0)
            return descriptor.get();
    return nullptr;
}

std::vector<const TEntityDescriptor *> TEntityCatalog::All()
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    std::vector<const TEntityDescriptor *> all;
    for (const auto &descriptor : data.Descriptors)
        all.push_back(descriptor.get());
    return all;
}

void TEntityCatalog::Resolve(const TEntityDescriptor &constDescriptor)
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    TEntityDescriptor *descriptor = findLocked(data, constDescriptor.Type);
    if (!descriptor || data.Resolved[descriptor])
        return;
    const QString &owner = descriptor->ClassName;
    for (TAssociationInfo &association : descriptor->Associations) {
        association.Target = findLocked(data, association.TargetType);
        if (!association.Target)
            raiseMapping(owner, QStringLiteral("a classe de destino da associação \"%1\" não está registrada.")
                                    .arg(association.Member));
    }
    for (TListInfo &list : descriptor->Lists) {
        list.Item = findLocked(data, list.ItemType);
        if (!list.Item)
            raiseMapping(owner,
                         QStringLiteral("a classe dos itens da lista \"%1\" não está registrada.").arg(list.Member));
        if (!list.BackReference.isEmpty()) {
            list.Back = list.Item->FindAssociation(list.BackReference);
            if (!list.Back || list.Back->TargetType != descriptor->Type)
                raiseMapping(owner, QStringLiteral("a lista \"%1\" refere-se a \"%2.%3\", que não é uma associação "
                                                   "para esta classe.")
                                        .arg(list.Member, list.Item->ClassName, list.BackReference));
            list.ForeignColumn = list.Back->Column;
        } else if (list.ForeignColumn.isEmpty()) {
            raiseMapping(owner, QStringLiteral("a lista \"%1\" não informa a coluna estrangeira.").arg(list.Member));
        }
        QStringList order;
        for (const TListOrder &item : list.Order) {
            const QString column = list.Item->ColumnOfMember(item.Member);
            if (column.isEmpty())
                raiseMapping(owner, QStringLiteral("a ordem da lista \"%1\" usa o membro desconhecido \"%2\".")
                                        .arg(list.Member, item.Member));
            order << QStringLiteral("A.") + column + (item.Order == TSortOrder::Descending ? QStringLiteral(" DESC") : QString());
        }
        for (TSqlDialect dialect : {TSqlDialect::Firebird, TSqlDialect::PostgreSQL}) {
            const TEntitySql &itemSql = list.Item->Sql(dialect);
            QString load = QStringLiteral("SELECT %1 FROM %2 WHERE A.%3 = ?")
                               .arg(itemSql.SelectList, itemSql.From, list.ForeignColumn);
            if (!order.isEmpty())
                load += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
            list.LoadSql[int(dialect)] = load;
            list.InsertSql[int(dialect)] =
                list.Back ? itemSql.Insert : Internal::InsertWithForeignColumn(itemSql.Insert, list.ForeignColumn);
            list.UnlinkSql[int(dialect)] = QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = ?")
                                               .arg(list.Item->QualifiedTable(), list.ForeignColumn,
                                                    list.Item->Key().Name);
        }
    }
    data.Resolved[descriptor] = true;
}

} // namespace Tarvik
