/*
 * Turns the mapping declarations of entity classes into descriptors that hold member accessors,
 * numbered slots and ready SQL for Firebird and PostgreSQL. The map builders append columns,
 * associations and lists to a descriptor; Finish then checks the names, puts the key in slot 0,
 * numbers the slots and has the statements built. The catalogue stores finished descriptors for
 * the whole process behind one mutex. Resolve comes last, because it links associations and lists
 * to the descriptors of other classes, which must be registered by then. Values pass between
 * entities and the database as QVariant, through accessors chosen by the type of the member.
 */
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

// AddList gives this set to a new list, so removing the owner or dropping an item reaches the
// items unless the mapping calls Cascade with a smaller set.
TCascade CascadeAll()
{
    return CascadeAllButRemove() | TCascadeType::Remove | TCascadeType::RemoveOrphans;
}

namespace {

[[noreturn]] void raiseMapping(const QString &className, const QString &text)
{
    throw ETarvikPersistenceException(QStringLiteral("Mapeamento de %1: %2").arg(className, text));
}

// A declared "Codigo" answers to "codigo" and to "FCodigo". The length test comes first, so that
// only a single extra letter is accepted.
bool sameMember(const QString &declared, const QString &asked)
{
    if (declared.compare(asked, Qt::CaseInsensitive) == 0)
        return true;
    // The field name: "F" followed by the member name.
    return asked.size() == declared.size() + 1 && asked.startsWith(QLatin1Char('F'), Qt::CaseInsensitive) &&
           QStringView(asked).mid(1).compare(declared, Qt::CaseInsensitive) == 0;
}

// Two passes, so that an exact name wins over the "F" form whatever the order of declaration: with
// "One" declared before "FOne", asking for "FOne" finds the second. The pointer goes into the
// vector and is lost when the vector grows.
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

// ---- enumerations

void Internal::RaiseAbstractClass(std::string_view className)
{
    throw ETarvikPersistenceException(
        QStringLiteral("Abstract error: a classe %1 é abstrata e não pode ser criada.").arg(QString::fromUtf8(className.data(), qsizetype(className.size()))));
}

// Gives the column value of an enumeration ordinal: the ordinal itself when no codes are declared,
// otherwise the code at that position. With codes "A" and "I", ordinal 1 is stored as "I".
QVariant Internal::TEnumCodes::Store(int ordinal) const
{
    if (ordinal < 0 || ordinal >= Count)
        throw ETarvikPersistenceException(
            QStringLiteral("%1: valor %2 fora da enumeração de %3.").arg(ClassName, QString::number(ordinal), Where));
    return Codes.isEmpty() ? QVariant(ordinal) : QVariant(Codes.at(ordinal));
}

// The inverse of Store. NULL, a number out of range and an unknown code all end in the exception
// at the bottom; no default ordinal is assumed.
int Internal::TEnumCodes::Ordinal(const QVariant &stored) const
{
    if (Codes.isEmpty()) {
        bool ok = false;
        const int ordinal = stored.toInt(&ok);
        if (ok && !stored.isNull() && ordinal >= 0 && ordinal < Count)
            return ordinal;
    } else if (!stored.isNull()) {
        const QString code = stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray())
                                                                      : stored.toString();
        // A CHAR column comes back padded with blanks.
        const qsizetype index = Codes.indexOf(code.trimmed());
        // The comparison is case sensitive and made on trimmed text, so a code declared with outer
        // blanks would not be found again.
        if (index >= 0)
            return int(index);
    }
    throw ETarvikPersistenceException(QStringLiteral("%1: valor \"%2\" desconhecido na coluna %3.")
                                          .arg(ClassName, stored.isNull() ? QStringLiteral("NULL") : stored.toString(),
                                               Where));
}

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
    // The key kind belongs to the entity, not to the column: the last call among Sequence, Natural
    // and Guid decides. Finish later demands a valid generator name and an integer key for this
    // kind.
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
    // The text form has 32 digits and 4 hyphens. A length above zero also keeps Finish from
    // turning the key into a Memo column.
    Info().Length = 36;
    return *this;
}

TAssociationMap &TAssociationMap::Required()
{
    // The entry is reached by its index, not by a pointer, because associations added later may
    // reallocate the vector.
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
    // Only the name is kept here. Resolve looks it up in the item class and takes the foreign
    // column from the association found there.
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
    // Calls add up: the first member given is the main sort key and later ones break ties.
    Info().Order.append({member, order});
    return *this;
}

TListMap &TListMap::Cascade(TCascade cascade)
{
    // Replaces the default set of AddList; it does not add to it.
    Info().Cascade = cascade;
    return *this;
}

namespace {

// How each member type converts to and from a column's value.
template <class V> struct ColumnTraits;

// The common part for members that cannot hold NULL. Null() still carries the type, because the
// optional traits use it to give a typed NULL for an empty member.
template <class V> struct ScalarTraits {
    static constexpr bool Nullable = false;
    static QVariant Get(const V &value) { return QVariant::fromValue(value); }
    static QVariant Null() { return QVariant(QMetaType::fromType<V>()); }
};

template <> struct ColumnTraits<int32_t> : ScalarTraits<int32_t> {
    static constexpr TFieldType Type = TFieldType::Integer;
    // A value that cannot be converted is not reported: NULL or text that is no number leaves 0 in
    // the member.
    static void Set(int32_t &m, const QVariant &v) { m = v.toInt(); }
};
template <> struct ColumnTraits<int64_t> : ScalarTraits<int64_t> {
    static constexpr TFieldType Type = TFieldType::BigInt;
    // Where int64_t is long, fromValue would give a Long variant, which IsEmptyId does not test,
    // and a key of 0 would then count as set. Going through qlonglong gives LongLong on every
    // platform.
    static QVariant Get(const int64_t &value) { return QVariant(qlonglong(value)); }
    static QVariant Null() { return QVariant(QMetaType::fromType<qlonglong>()); }
    static void Set(int64_t &m, const QVariant &v) { m = v.toLongLong(); }
};
template <> struct ColumnTraits<double> : ScalarTraits<double> {
    static constexpr TFieldType Type = TFieldType::Float;
    static void Set(double &m, const QVariant &v) { m = v.toDouble(); }
};
template <> struct ColumnTraits<bool> : ScalarTraits<bool> {
    static constexpr TFieldType Type = TFieldType::Boolean;
    static void Set(bool &m, const QVariant &v) { m = v.toBool(); }
};
template <> struct ColumnTraits<QString> : ScalarTraits<QString> {
    static constexpr TFieldType Type = TFieldType::String;
    // A plain text member never writes NULL: an empty member is stored as ''.
    static QVariant Get(const QString &value) { return value.isNull() ? QVariant(QStringLiteral("")) : QVariant(value); }
    static void Set(QString &m, const QVariant &v)
    {
        m = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
};
template <> struct ColumnTraits<QDate> : ScalarTraits<QDate> {
    static constexpr TFieldType Type = TFieldType::Date;
    static void Set(QDate &m, const QVariant &v) { m = v.toDate(); }
};
template <> struct ColumnTraits<QDateTime> : ScalarTraits<QDateTime> {
    static constexpr TFieldType Type = TFieldType::DateTime;
    static void Set(QDateTime &m, const QVariant &v) { m = v.toDateTime(); }
};
template <> struct ColumnTraits<QTime> : ScalarTraits<QTime> {
    static constexpr TFieldType Type = TFieldType::Time;
    static void Set(QTime &m, const QVariant &v) { m = v.toTime(); }
};
template <> struct ColumnTraits<QByteArray> : ScalarTraits<QByteArray> {
    static constexpr TFieldType Type = TFieldType::Blob;
    static void Set(QByteArray &m, const QVariant &v) { m = v.toByteArray(); }
};
// Shares the column type and conversions of the plain V and adds NULL as the empty optional.
template <class V> struct ColumnTraits<std::optional<V>> {
    static constexpr TFieldType Type = ColumnTraits<V>::Type;
    static constexpr bool Nullable = true;
    static QVariant Get(const std::optional<V> &value)
    {
        return value ? ColumnTraits<V>::Get(*value) : ColumnTraits<V>::Null();
    }
    static QVariant Null() { return ColumnTraits<V>::Null(); }
    static void Set(std::optional<V> &m, const QVariant &v)
    {
        if (v.isNull()) {
            m.reset();
            return;
        }
        // Conversion goes through a plain V, so a value that is not null but cannot be converted
        // gives what V's own Set gives, such as 0 for an integer, and not an empty optional.
        V value{};
        ColumnTraits<V>::Set(value, v);
        m = std::move(value);
    }
};
template <> struct ColumnTraits<TBlob> {
    static constexpr TFieldType Type = TFieldType::Blob;
    static constexpr bool Nullable = true;
    static QVariant Get(const TBlob &value)
    {
        const QByteArray &data = value.Data();
        // Null bytes mean NULL, while an empty array that is not null is stored as an empty blob.
        // Set keeps the same distinction when reading back.
        return data.isNull() ? Null() : QVariant(data);
    }
    static QVariant Null() { return QVariant(QMetaType::fromType<QByteArray>()); }
    static void Set(TBlob &m, const QVariant &v) { m.SetData(v.isNull() ? QByteArray() : v.toByteArray()); }
};

// A double member of a decimal column goes through the decimal of its scale both ways.
QVariant scaled(const Internal::TMemberRef &member, const QVariant &value)
{
    // The scale is above 0 only after Finish has put it in the accessors of a numeric column; any
    // other value passes through unchanged.
    return member.DecimalScale() > 0 ? ScaledDecimal(value, member.DecimalScale()) : value;
}

template <class V> QVariant getColumn(const Internal::TMemberRef &member, const TEntity &entity)
{
    return scaled(member, ColumnTraits<V>::Get(member.Of<V>(entity)));
}

template <class V> void setColumn(const Internal::TMemberRef &member, TEntity &entity, const QVariant &value)
{
    ColumnTraits<V>::Set(member.Of<V>(entity), scaled(member, value));
}

// Brings a value from outside to the form the member would hold, by writing it to a temporary V
// and reading it back: for an int32_t member the text "7" becomes the integer 7. NULL stays a
// typed NULL for a nullable member; for a plain integer it becomes 0.
template <class V> QVariant normalizeColumn(const Internal::TMemberRef &member, const QVariant &value)
{
    using Traits = ColumnTraits<V>;
    if (value.isNull() && Traits::Nullable)
        return Traits::Null();
    V stored{};
    Traits::Set(stored, scaled(member, value));
    return Traits::Get(stored);
}

TBlob &blobColumn(const Internal::TMemberRef &member, TEntity &entity) { return member.Of<TBlob>(entity); }

template <class V>
constexpr Internal::TColumnAccess columnAccess{ColumnTraits<V>::Type,     ColumnTraits<V>::Nullable,
                                               &getColumn<V>,             &setColumn<V>,
                                               &normalizeColumn<V>,       nullptr};
// The one entry with a Blob accessor. AddColumn takes the presence of that accessor as the sign of
// a column that loads on demand.
template <>
constexpr Internal::TColumnAccess columnAccess<TBlob>{TFieldType::Blob,       true, &getColumn<TBlob>,
                                                      &setColumn<TBlob>,      &normalizeColumn<TBlob>,
                                                      &blobColumn};

} // namespace

// Defines the overloads that pick the access table from the type of a member, for V and for its
// optional form. A new member type needs both a ColumnTraits specialization and a line below.
// TBlob stands apart, without an optional form, because it represents NULL itself.
#define TARVIK_COLUMN_ACCESS(V) \
    const Internal::TColumnAccess &Internal::ColumnAccess(std::type_identity<V>) { return columnAccess<V>; } \
    const Internal::TColumnAccess &Internal::ColumnAccess(std::type_identity<std::optional<V>>) \
    { \
        return columnAccess<std::optional<V>>; \
    }
TARVIK_COLUMN_ACCESS(int32_t)
TARVIK_COLUMN_ACCESS(int64_t)
TARVIK_COLUMN_ACCESS(double)
TARVIK_COLUMN_ACCESS(bool)
TARVIK_COLUMN_ACCESS(QString)
TARVIK_COLUMN_ACCESS(QDate)
TARVIK_COLUMN_ACCESS(QDateTime)
TARVIK_COLUMN_ACCESS(QTime)
TARVIK_COLUMN_ACCESS(QByteArray)
#undef TARVIK_COLUMN_ACCESS
const Internal::TColumnAccess &Internal::ColumnAccess(std::type_identity<TBlob>) { return columnAccess<TBlob>; }

namespace {

QString memberText(std::string_view member) { return QString::fromUtf8(member.data(), qsizetype(member.size())); }

} // namespace

// Binds the access functions of the type to this member and appends the column. The returned
// builder knows the column by its position at this moment, so its calls belong before Finish,
// which moves the key to the front.
TColumnMap TEntityMapBase::AddColumn(std::string_view member, const QString &column,
                                     const Internal::TColumnAccess &access, Internal::TMemberRef reference)
{
    TColumnInfo info;
    info.Member = memberText(member);
    info.Name = column;
    info.Type = access.Type;
    info.Nullable = access.Nullable;
    info.Get = {access.Get, reference};
    info.Set = {access.Set, reference};
    info.Normalize = {access.Normalize, reference};
    if (access.Blob) {
        // Finish leaves lazy columns out of SelectSlots, so loading an entity does not fetch the
        // blob.
        info.Lazy = true;
        info.Blob = {access.Blob, reference};
    }
    info.TableIndex = FDescriptor.OwnTableIndex();
    FDescriptor.Columns.push_back(std::move(info));
    return TColumnMap(FDescriptor, FDescriptor.Columns.size() - 1);
}

// Adds a column whose accessors translate between ordinals and stored codes. The codes are shared
// between the member reference and the descriptor, which lets Finish fill in the table and column
// name used in their messages after the accessors are already bound.
TColumnMap TEntityMapBase::AddEnumeration(std::string_view member, const QString &column,
                                          const Internal::TColumnAccess &access, Internal::TMemberRef reference,
                                          const QStringList &codes, int count)
{
    auto enumCodes = std::make_shared<Internal::TEnumCodes>();
    enumCodes->Codes = codes;
    enumCodes->Count = count;
    enumCodes->ClassName = FDescriptor.ClassName;
    // An empty list of codes passes and means that ordinals are stored. Repeated codes are refused
    // because Ordinal takes the first match and could not tell two values apart.
    if (count <= 0 || codes.size() != QSet<QString>(codes.begin(), codes.end()).size())
        raiseMapping(FDescriptor.ClassName, QStringLiteral("a enumeração da coluna %1 não tem códigos distintos.").arg(column));
    TColumnMap map = AddColumn(member, column, access, reference.WithEnumCodes(enumCodes));
    // Without codes the column holds the ordinal, so the type given by the access table is
    // replaced by an integer.
    if (codes.isEmpty())
        FDescriptor.Columns.back().Type = TFieldType::Integer;
    FDescriptor.FEnumCodes.emplace_back(std::move(enumCodes), FDescriptor.Columns.size() - 1);
    return map;
}

// Starts a derived class from copies of the base's members and key settings, in the base's
// finished state. The base must therefore be finished already, and it must outlive this
// descriptor, which keeps a pointer to it.
void TEntityMapBase::JoinBase(const TEntityDescriptor &base, const QString &joinColumn)
{
    if (!base.InheritanceRoot && !base.IsJoined())
        raiseMapping(FDescriptor.ClassName,
                     QStringLiteral("a classe base %1 não é raiz de herança por tabelas.").arg(base.ClassName));
    // The assignments below replace these vectors, so members declared before this call would be
    // lost.
    if (FDescriptor.IsJoined() || !FDescriptor.Columns.empty() || !FDescriptor.Associations.empty() ||
        !FDescriptor.Lists.empty())
        raiseMapping(FDescriptor.ClassName, QStringLiteral("Joined deve vir antes dos membros, uma só vez."));
    FDescriptor.Base = &base;
    FDescriptor.JoinColumn = joinColumn;
    FDescriptor.Columns = base.Columns;
    FDescriptor.Associations = base.Associations;
    FDescriptor.Lists = base.Lists;
    FDescriptor.KeyKind = base.KeyKind;
    FDescriptor.Generator = base.Generator;
    // The base's finished columns already have the key in front, so the rotation in Finish changes
    // nothing here.
    FDescriptor.FDeclaredKey = 0;
    // The tables run from the root down to this class. With B derived from root A and C derived
    // from B, B holds A, B and C holds A, B, C; the root entry is made only at the first level of
    // derivation.
    if (base.IsJoined()) {
        FDescriptor.JoinedTables = base.JoinedTables;
    } else {
        TJoinedTable root;
        root.Table = base.QualifiedTable();
        root.KeyColumn = base.Key().Name;
        FDescriptor.JoinedTables.push_back(root);
    }
    FDescriptor.JoinedTables.push_back({}); // this class's own, named when finished
}

// Works on the column added last, so it must follow AddColumn directly. Only the position is noted
// here; Finish does the move.
void TEntityMapBase::MarkLastColumnAsKey()
{
    if (FDescriptor.IsJoined())
        raiseMapping(FDescriptor.ClassName, QStringLiteral("uma classe derivada usa a chave da classe base."));
    FDescriptor.Columns.back().Required = true;
    FDescriptor.FDeclaredKey = int(FDescriptor.Columns.size()) - 1;
}

TAssociationMap TEntityMapBase::AddAssociation(std::string_view member, const QString &joinColumn,
                                               std::type_index target, TMemberAccessor<TLazyBase &(TEntity &)> lazy)
{
    TAssociationInfo info;
    info.Member = memberText(member);
    info.Column = joinColumn;
    info.TableIndex = FDescriptor.OwnTableIndex();
    // Only the type is stored, not a descriptor, so classes that refer to each other can be
    // registered in any order. Resolve fills in the target.
    info.TargetType = target;
    info.Lazy = lazy;
    FDescriptor.Associations.push_back(std::move(info));
    return TAssociationMap(FDescriptor, FDescriptor.Associations.size() - 1);
}

// A list takes no slot, since its link is a column in the table of the items. The foreign column
// may stay empty when MappedBy is to supply it.
TListMap TEntityMapBase::AddList(std::string_view member, const QString &foreignColumn, std::type_index item,
                                 TMemberAccessor<TOwnedListBase &(TEntity &)> list)
{
    TListInfo info;
    info.Member = memberText(member);
    info.ItemType = item;
    info.ForeignColumn = foreignColumn;
    info.Cascade = CascadeAll();
    info.List = list;
    FDescriptor.Lists.push_back(std::move(info));
    return TListMap(FDescriptor, FDescriptor.Lists.size() - 1);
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

// Looks among columns first, then associations. An unknown member gives an empty string instead of
// an exception; Resolve tests for that to report a bad list order.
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

// Tells whether an id means "no key yet": null, integer 0, empty text or an invalid date. A row
// whose integer key really is 0 is therefore treated as having none. Values of other types count
// as set unless null.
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

// Slots number the columns first and the associations after them: with 3 columns and 2
// associations, slot 3 is the first association. The slot must lie below SlotCount(); it is not
// checked.
QString TEntityDescriptor::SlotColumn(int slot) const
{
    const int columns = int(Columns.size());
    return slot < columns ? Columns[slot].Name : Associations[slot - columns].Column;
}

// Limits only text columns with a declared length; for anything else, and for null, the answer is
// true.
bool TColumnInfo::CanHold(const QVariant &value) const
{
    if (Type != TFieldType::String || Length <= 0 || value.isNull())
        return true;
    // The database counts characters, not UTF-16 units.
    const QString text = value.toString();
    // A text never has more characters than UTF-16 units, so this settles most calls without
    // counting.
    if (text.size() <= Length)
        return true;
    qsizetype characters = 0;
    // A character outside the basic plane takes two units, of which only the high surrogate is
    // counted. One letter and one such character make 3 units but 2 characters, and fit in a
    // length of 2.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++characters;
    return characters <= Length;
}

// Reads a slot without causing anything to load: an unloaded blob gives an invalid variant and an
// unloaded association gives the key it already keeps. The const_casts are there because the
// accessors take a mutable entity.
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
    // The key is read from the target object at this moment, so a target that received its key
    // after being assigned is seen with the new key.
    return targetDescriptor->IdValue(*target);
}

// Unlike SlotValue, a column is read through its accessor even when it is a blob not yet loaded.
// Associations answer with the key of their target.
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
        // An association receives only a key, converted to the type of the target's key member, so
        // text "7" for an integer key becomes 7. Null clears the reference.
        association->Lazy(entity).SetKey(value.isNull() ? QVariant() : target->Key().Normalize(value));
        return;
    }
    throw ETarvikPersistenceException(
        QStringLiteral("Membro \"%1\" não mapeado na classe \"%2\".").arg(member, ClassName));
}

// Gives the slot values by column name. When a column and an association share one database
// column, the association's value remains, because its slot is inserted later.
QVariantMap TEntityDescriptor::ColumnValues(const TEntity &entity) const
{
    QVariantMap values;
    for (int slot = 0; slot < SlotCount(); ++slot) {
        // An unloaded blob is left out altogether, so that its absence cannot be mistaken for
        // NULL.
        if (slot < int(Columns.size()) && Columns[slot].Lazy &&
            !Columns[slot].Blob(const_cast<TEntity &>(entity)).Loaded())
            continue;
        values.insert(SlotColumn(slot), SlotValue(entity, slot));
    }
    return values;
}

// Completes a descriptor once its mapping has been declared. The order matters: the key moves
// before slots are numbered, column types settle before the lazy and joined slot lists are made,
// and the SQL comes last because it reads all of these.
void TEntityDescriptor::Finish()
{
    if (Table.isEmpty())
        raiseMapping(ClassName, QStringLiteral("tabela não declarada."));
    if (FDeclaredKey < 0)
        raiseMapping(ClassName, QStringLiteral("chave não declarada."));
    // These names are pasted into SQL text and cannot be bound as parameters, so they are checked
    // first. The catch only adds the class name to the message.
    try {
        RequireSqlIdentifier(Table);
        if (IsJoined())
            RequireSqlIdentifier(JoinColumn);
        if (!Schema.isEmpty() && !IsQuotedSqlIdentifier(Schema))
            RequireSqlIdentifier(Schema);
        for (const TColumnInfo &column : Columns)
            RequireSqlIdentifier(column.Name);
        for (const TAssociationInfo &association : Associations)
            RequireSqlIdentifier(association.Column);
        // An empty foreign column is allowed at this stage; Resolve either takes it from the back
        // reference or raises.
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

    // Moves the key to the front and keeps the order of the others: A, B, Key, C with the key at 2
    // becomes Key, A, B, C. From here on slot 0 is the key, which the loops starting at 1 rely on.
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
        // Text without a length becomes Memo, which CanHold does not limit.
        if (column.Type == TFieldType::String && column.Length == 0)
            column.Type = TFieldType::Memo;
        // A double declared with Precision(15, 2) becomes Numeric and its three accessors get
        // scale 2. Columns copied from a base are Numeric already, so they skip this and keep the
        // scale they have.
        if (column.Type == TFieldType::Float && column.Precision > 0) {
            column.Type = TFieldType::Numeric;
            if (column.Scale > 0) {
                // What is written, compared and read back is the decimal the column holds.
                const Internal::TMemberRef member = column.Get.Member().WithDecimalScale(column.Scale);
                column.Get = column.Get.WithMember(member);
                column.Set = column.Set.WithMember(member);
                column.Normalize = column.Normalize.WithMember(member);
            }
        }
        column.Slot = slot++;
        members << column.Member;
    }
    // Association slots continue after the last column. In a derived class they shift: an
    // association in slot 2 of the base moves to slot 3 once the derived class adds a column, so a
    // slot number is valid only with its own descriptor.
    for (TAssociationInfo &association : Associations) {
        association.Slot = slot++;
        members << association.Member;
    }
    for (TListInfo &list : Lists) {
        // Lists copied from a base still point to the base's descriptor, so the owner is set
        // again. The address must stay fixed from now on, which the catalogue ensures by holding
        // descriptors through unique_ptr.
        list.Owner = this;
        members << list.Member;
    }
    members.removeDuplicates();
    if (members.size() != int(Columns.size() + Associations.size() + Lists.size()))
        raiseMapping(ClassName, QStringLiteral("membro declarado mais de uma vez."));

    // Lists the slots a SELECT fetches. With a blob in slot 2 of 4 the result is 0, 1, 3, so a
    // position in a result row is an index into SelectSlots and not a slot number.
    SelectSlots.clear();
    for (int s = 0; s < SlotCount(); ++s)
        if (s >= int(Columns.size()) || !Columns[s].Lazy)
            SelectSlots.push_back(s);
    if (IsJoined()) {
        TJoinedTable &own = JoinedTables.back();
        own.Table = QualifiedTable();
        own.KeyColumn = JoinColumn;
        // The entries copied from the base carry slots in the base's numbering, so all are emptied
        // and shared out again. Slot 0 is skipped because each table has its own key column.
        for (TJoinedTable &table : JoinedTables)
            table.Slots.clear();
        for (int s = 1; s < SlotCount(); ++s)
            JoinedTables[TableIndexOfSlot(s)].Slots.push_back(s);
    }
    // The codes are matched by pointer because the recorded index may no longer hold after the key
    // was moved.
    for (auto &[codes, index] : FEnumCodes)
        for (const TColumnInfo &column : Columns)
            if (column.Enumeration() == codes.get())
                codes->Where = Table + QLatin1Char('.') + column.Name;
    BuildSql();
}

int TEntityDescriptor::TableIndexOfSlot(int slot) const
{
    const int columns = int(Columns.size());
    return slot < columns ? Columns[slot].TableIndex : Associations[slot - columns].TableIndex;
}

QString TEntityDescriptor::QualifiedClassName() const
{
    return Namespace.isEmpty() ? ClassName : Namespace + QLatin1Char('.') + ClassName;
}

// Gives the FROM text under alias A, so that callers write A.column for plain and joined classes
// alike. For a root BEM (ID, NOME) and a derived VEICULO (ID_BEM, PLACA) it is (SELECT T0.ID,
// T0.NOME, T1.PLACA FROM BEM T0 JOIN VEICULO T1 ON T1.ID_BEM = T0.ID) A.
QString TEntityDescriptor::FromWith(const QStringList &ownTableColumns) const
{
    if (!IsJoined())
        return QualifiedTable() + QStringLiteral(" A");
    // The tables joined by key in a derived table: every slot (and the extra columns) as A.<column>.
    QStringList columns{QStringLiteral("T0.") + Key().Name};
    for (int slot = 1; slot < SlotCount(); ++slot)
        columns << QStringLiteral("T%1.%2").arg(TableIndexOfSlot(slot)).arg(SlotColumn(slot));
    for (const QString &column : ownTableColumns)
        columns << QStringLiteral("T%1.%2").arg(OwnTableIndex()).arg(column);
    QString from = JoinedTables.front().Table + QStringLiteral(" T0");
    // These are inner joins: an entity is found only when all its tables hold a row with the key.
    for (std::size_t i = 1; i < JoinedTables.size(); ++i)
        from += QStringLiteral(" JOIN %1 T%2 ON T%2.%3 = T0.%4")
                    .arg(JoinedTables[i].Table)
                    .arg(i)
                    .arg(JoinedTables[i].KeyColumn, Key().Name);
    return QStringLiteral("(SELECT %1 FROM %2) A").arg(columns.join(QStringLiteral(", ")), from);
}

void TEntityDescriptor::BuildSql()
{
    const QString table = QualifiedTable();
    const QString keyColumn = OwnKeyColumn();
    for (TSqlDialect dialect : {TSqlDialect::Firebird, TSqlDialect::PostgreSQL}) {
        TEntitySql &sql = FSql[int(dialect)];
        QStringList select;
        for (int slot : SelectSlots)
            select << QStringLiteral("A.") + SlotColumn(slot);
        sql.SelectList = select.join(QStringLiteral(", "));
        sql.From = FromWith({});
        // One set of statements per joined table, from the root down; a plain class has no entries
        // here. Only the root may draw the key from the sequence. The other tables take it as
        // their first parameter, so the root row has to be inserted first.
        for (std::size_t i = 0; i < JoinedTables.size(); ++i) {
            TJoinedTable &part = JoinedTables[i];
            QStringList names{part.KeyColumn};
            QStringList values{QStringLiteral("?")};
            for (int slot : part.Slots) {
                names << SlotColumn(slot);
                values << QStringLiteral("?");
            }
            // Two arguments fill %1 and %2 and leave %3 open, so the same text serves for both
            // value lists below.
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(part.Table, names.join(QStringLiteral(", ")));
            part.InsertWithKey[int(dialect)] = insert.arg(values.join(QStringLiteral(", ")));
            if (i == 0 && KeyKind == TKeyKind::Sequence) {
                // The sequence lives in the schema of the root table, which may differ from this
                // class's own. Everything before the last dot is taken: "VENDAS.BEM" gives
                // "VENDAS", and "BEM" gives an empty schema.
                const QString schema = Base ? JoinedTables.front().Table.section(QLatin1Char('.'), 0, -2) : Schema;
                values.front() = NextSequenceValueSql(dialect, schema.isEmpty() ? Generator : schema + QLatin1Char('.') + Generator);
                part.Insert[int(dialect)] = insert.arg(values.join(QStringLiteral(", "))) + QStringLiteral(" RETURNING ") + part.KeyColumn;
            } else {
                part.Insert[int(dialect)] = part.InsertWithKey[int(dialect)];
            }
            part.Delete[int(dialect)] = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(part.Table, part.KeyColumn);
        }
        sql.FindById = QStringLiteral("SELECT %1 FROM %2 WHERE A.%3 = ?").arg(sql.SelectList, sql.From, Key().Name);

        // The single-table statements name all slots in slot order, blobs included, although
        // SELECT leaves the blobs out. For a sequence key the result is like INSERT INTO T (ID,
        // NOME) VALUES (next value, ?) RETURNING ID, so only NOME is bound.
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
        // InsertWithKey takes the key as its first parameter, one more than Insert has when the
        // key comes from a sequence.
        values.front() = QStringLiteral("?");
        sql.InsertWithKey = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        if (KeyKind == TKeyKind::Sequence)
            sql.Insert += QStringLiteral(" RETURNING ") + keyColumn;
        sql.Delete = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, keyColumn);
        // Looks only at the class's own table, so no join is needed.
        sql.Exists = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, keyColumn);
    }
}

// ---- catalogue

namespace {

// The process-wide store. Mutex guards the other three members. Descriptors owns the objects, and
// unique_ptr keeps their addresses fixed while the vector grows, so the pointers in the maps and
// those handed to callers stay valid.
struct TCatalogData {
    std::mutex Mutex;
    std::vector<std::unique_ptr<TEntityDescriptor>> Descriptors;
    std::unordered_map<std::type_index, TEntityDescriptor *> ByType;
    std::unordered_map<const TEntityDescriptor *, bool> Resolved;
};

// A local static is built at the first call, so classes can register during static initialization
// whatever the order of the source files.
TCatalogData &catalog()
{
    static TCatalogData data;
    return data;
}

// The caller must already hold the mutex. Resolve uses this and not TEntityCatalog::Find, which
// would lock the same non-recursive mutex a second time.
TEntityDescriptor *findLocked(TCatalogData &data, std::type_index type)
{
    auto it = data.ByType.find(type);
    return it == data.ByType.end() ? nullptr : it->second;
}

} // namespace

// Joins the namespace names with dots and drops the parts that compilers write for unnamed
// namespaces: "Tarvik::{anonymous}::Cadastro" gives "Tarvik.Cadastro".
QString Internal::NamespaceText(std::string_view space)
{
    QStringList parts;
    for (const QString &part : QString::fromUtf8(space.data(), qsizetype(space.size())).split(QStringLiteral("::")))
        if (!part.isEmpty() && !part.startsWith(QLatin1Char('{')) && !part.startsWith(QLatin1Char('(')))
            parts << part;
    return parts.join(QLatin1Char('.'));
}

// The new value becomes the last parameter of the statement. With column C, "INSERT INTO T (A, B)
// VALUES (?, ?) RETURNING A" becomes "INSERT INTO T (A, B, C) VALUES (?, ?, ?) RETURNING A".
QString Internal::InsertWithForeignColumn(const QString &insert, const QString &foreignColumn)
{
    // "INSERT INTO T (A, B) VALUES (x, ?)[ RETURNING K]": add the column to both lists.
    QString text = insert;
    const int columnsEnd = text.indexOf(QStringLiteral(") VALUES ("));
    text.insert(columnsEnd, QStringLiteral(", ") + foreignColumn);
    // Searched after the first insertion, which has shifted the rest of the text. Either way
    // valuesEnd is the position of the closing parenthesis.
    const int returning = text.indexOf(QStringLiteral(" RETURNING "));
    const int valuesEnd = returning < 0 ? text.size() - 1 : returning - 1;
    text.insert(valuesEnd, QStringLiteral(", ?"));
    return text;
}

const TEntityDescriptor &TEntityCatalog::Add(std::unique_ptr<TEntityDescriptor> descriptor)
{
    // Done before locking, so a faulty mapping raises without anything having been stored.
    descriptor->Finish();
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    // When two threads register the same class, the first descriptor stored wins. The other is
    // destroyed and its caller gets the stored one.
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

// Accepts "TCidade" as well as "Tarvik.TCidade" or "Tarvik::TCidade", ignoring case. Without a
// namespace, the first registered class of that name is returned, even if another namespace has
// one too.
const TEntityDescriptor *TEntityCatalog::FindByClassName(const QString &className)
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    QString name = className;
    name.replace(QStringLiteral("::"), QStringLiteral("."));
    const bool qualified = name.contains(QLatin1Char('.'));
    for (const auto &descriptor : data.Descriptors)
        if ((qualified ? descriptor->QualifiedClassName() : descriptor->ClassName).compare(name, Qt::CaseInsensitive) == 0)
            return descriptor.get();
    return nullptr;
}

// Returns a copy of the list, so callers can go through it without the lock; classes registered
// later are not in it.
std::vector<const TEntityDescriptor *> TEntityCatalog::All()
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    std::vector<const TEntityDescriptor *> all;
    for (const auto &descriptor : data.Descriptors)
        all.push_back(descriptor.get());
    return all;
}

// Links one descriptor to the classes it refers to and builds its list statements. The caller's
// const reference serves only to find the stored, mutable descriptor. It does not go on into the
// targets: their registered descriptors, finished by Add, are enough.
void TEntityCatalog::Resolve(const TEntityDescriptor &constDescriptor)
{
    TCatalogData &data = catalog();
    std::lock_guard lock(data.Mutex);
    TEntityDescriptor *descriptor = findLocked(data, constDescriptor.Type);
    // An unregistered class is passed over silently, and a second call does nothing.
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
            // The back association must target exactly this class, compared by type; otherwise the
            // list would be loaded by a column that refers to something else.
            if (!list.Back || list.Back->TargetType != descriptor->Type)
                raiseMapping(owner, QStringLiteral("a lista \"%1\" refere-se a \"%2.%3\", que não é uma associação "
                                                   "para esta classe.")
                                        .arg(list.Member, list.Item->ClassName, list.BackReference));
            // The column of the association replaces one declared on the list, so both sides use
            // the same column.
            list.ForeignColumn = list.Back->Column;
        } else if (list.ForeignColumn.isEmpty()) {
            raiseMapping(owner, QStringLiteral("a lista \"%1\" não informa a coluna estrangeira.").arg(list.Member));
        }
        QStringList order;
        for (const TListOrder &item : list.Order) {
            // The member may also be an association of the item, and the list is then sorted by
            // its key column.
            const QString column = list.Item->ColumnOfMember(item.Member);
            if (column.isEmpty())
                raiseMapping(owner, QStringLiteral("a ordem da lista \"%1\" usa o membro desconhecido \"%2\".")
                                        .arg(list.Member, item.Member));
            order << QStringLiteral("A.") + column + (item.Order == TSortOrder::Descending ? QStringLiteral(" DESC") : QString());
        }
        for (TSqlDialect dialect : {TSqlDialect::Firebird, TSqlDialect::PostgreSQL}) {
            const TEntitySql &itemSql = list.Item->Sql(dialect);
            // A derived item's foreign column is in its own table: the join shows it.
            const QString from = list.Item->IsJoined() && !list.Back ? list.Item->FromWith({list.ForeignColumn})
                                                                       : itemSql.From;
            QString load = QStringLiteral("SELECT %1 FROM %2 WHERE A.%3 = ?")
                               .arg(itemSql.SelectList, from, list.ForeignColumn);
            if (!order.isEmpty())
                load += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
            list.LoadSql[int(dialect)] = load;
            // With a back reference the foreign column is already one of the item's slots. Without
            // one the item knows nothing of it, so it is added to the INSERT and the owner's key
            // is bound last.
            list.InsertSql[int(dialect)] =
                list.Back ? itemSql.Insert : Internal::InsertWithForeignColumn(itemSql.Insert, list.ForeignColumn);
            // Detaches an item without deleting it; the single parameter is the item's key.
            list.UnlinkSql[int(dialect)] = QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %3 = ?")
                                               .arg(list.Item->QualifiedTable(), list.ForeignColumn,
                                                    list.Item->OwnKeyColumn());
        }
    }
    // Set only at the end, so that after an exception the next call goes through all the steps
    // again, for instance once the absent class is registered.
    data.Resolved[descriptor] = true;
}

} // namespace Tarvik
