#pragma once
// Entity mapping: what each entity class declares once, and the descriptors that the object
// manager, the criteria, the schema creator and reflection read.
//
// An entity is a struct derived from TEntity with public members and a static Map function:
//
//     struct TBairro : Tarvik::TEntity {
//         int32_t IdBairro = 0;
//         QString Descricao;
//         Tarvik::TLazy<TCidade> Cidade;
//         static void Map(Tarvik::TEntityMap<TBairro> &m);
//     };
//
//     void TBairro::Map(TEntityMap<TBairro> &m)
//     {
//         m.Table("TB_BAIRRO").Model("Klv");
//         m.Key<&TBairro::IdBairro>("ID_BAIRRO").Sequence("TB_BAIRRO_PK");
//         m.Column<&TBairro::Descricao>("DESCRICAO").Length(100).Required();
//         m.Association<&TBairro::Cidade>("ID_CIDADE").Required().Cascade(TCascadeType::Save);
//     }
//
// and is registered by its module's registrar with TEntityCatalog::Register<TBairro>().
// Member names come from the member pointers; the mapping also answers to the field name
// ("FDescricao" for "Descricao").
//
// Member types and their columns: int32_t INTEGER, int64_t BIGINT, double NUMERIC(p,s) with
// Precision(p, s) (else DOUBLE PRECISION), bool BOOLEAN, QString VARCHAR(n) with Length(n) (else
// a long text), QDate DATE, QDateTime TIMESTAMP, QTime TIME, QByteArray a large object, TBlob a
// large object read when first used; std::optional<T> of these allows NULL. TLazy<T> is a single
// association (Association), TOwnedList<T> (or a list class derived from it) a list of children (List), a plain integer that
// holds another row's key is an ordinary Column. Keys: Sequence("GEN"), Guid(), or a natural key
// (the default). Lists own their children (cascade everything, orphans removed) unless Cascade
// says otherwise:
//
//     m.List<&TAlvara::Cnaes>().MappedBy<&TAlvaraCnae::Alvara>();          // back reference
//     m.List<&TContribuinte::Historico>("CONTRIBUINTE_ID").Required()      // no back reference
//         .OrderBy("Id", TSortOrder::Descending);
//
// Class marks: Unique({"COL_A", "COL_B"}), UniqueIgnoringCase("COL"), NotAudited(), Model() once per model (none: a class
// of no model), Schema("x") for PostgreSQL. Construction defaults are member initialisers.
//
// A member of an enum class is stored as a code or as its ordinal:
//
//     m.Enumeration<&TPessoa::Tipo>("TIPO", {"F", "J"}).Length(1).Required();
//     m.OrdinalEnumeration<&TConta::Natureza>("NATUREZA", 2);
//
// Joined tables: a root marked InheritanceRoot(); a derived class names its own table and the
// column of it that holds the base row's key, before its own members, and declares no key:
//
//     m.Table("TB_PESSOA_ENDERECO").Schema("comum").Model("Comum");
//     m.Joined<TEndereco>("ENDERECO_ID");
//
// Its rows are one in each table under the root's key, read in one query over the join.

#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Entity.h"

#include <QDate>
#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace Tarvik {

enum class TFieldType { Integer, BigInt, Float, Numeric, String, Memo, Date, DateTime, Time, Boolean, Blob };

enum class TSortOrder { Ascending, Descending };

enum class TKeyKind {
    Sequence, // next value of a database sequence (generator) at the first save
    Natural,  // set by the caller before the first save
    Guid      // 36-character text from TSmartGuid36Generator at the first save
};

// Which operations on an owner also apply to the target of an association or to the children of
// a list.
enum class TCascadeType : unsigned {
    Save = 0x01,
    Merge = 0x02,
    Remove = 0x04,
    RemoveOrphans = 0x08,
    Refresh = 0x10,
    Evict = 0x20,
    Flush = 0x40,
};
Q_DECLARE_FLAGS(TCascade, TCascadeType)

// save, merge, refresh, evict and flush.
TCascade CascadeAllButRemove();
// Everything: what an owned list does unless declared otherwise.
TCascade CascadeAll();

namespace Internal {

struct TEnumCodes;

// A pointer to a data member of an entity class without its member type: the mapping keeps it as
// `V TEntity::*` in these bytes, and only the accessors made for that V read it back, so one set
// of accessors serves every member of that type.
class TMemberRef {
public:
    TMemberRef() = default;
    template <class V> explicit TMemberRef(V TEntity::*member)
    {
        static_assert(sizeof member == sizeof FBytes);
        std::memcpy(FBytes, &member, sizeof member);
    }
    template <class V> V &Of(TEntity &entity) const { return entity.*pointer<V>(); }
    template <class V> const V &Of(const TEntity &entity) const { return entity.*pointer<V>(); }
    // A decimal column (Precision with a scale): what is written, compared and read back is the
    // decimal the column holds.
    int DecimalScale() const { return FDecimalScale; }
    // An enumeration column: the codes its values are stored as (see TEnumCodes).
    const TEnumCodes *EnumCodes() const { return FEnumCodes.get(); }
    TMemberRef WithEnumCodes(std::shared_ptr<TEnumCodes> codes) const
    {
        TMemberRef coded = *this;
        coded.FEnumCodes = std::move(codes);
        return coded;
    }
    TMemberRef WithDecimalScale(int scale) const
    {
        TMemberRef scaled = *this;
        scaled.FDecimalScale = scale;
        return scaled;
    }

private:
    template <class V> V TEntity::*pointer() const
    {
        V TEntity::*member;
        std::memcpy(&member, FBytes, sizeof member);
        return member;
    }
    alignas(int TEntity::*) unsigned char FBytes[sizeof(int TEntity::*)] = {};
    int FDecimalScale = 0;
    std::shared_ptr<TEnumCodes> FEnumCodes;
};

// How the values of an enum class are stored: Codes[i] for the value of ordinal i, or the ordinal
// itself (Codes empty, Count values). Where names the column in messages ("TB_PESSOA.TIPO").
struct TEnumCodes {
    QStringList Codes;
    int Count = 0;
    QString ClassName;
    QString Where;
    QVariant Store(int ordinal) const;
    // The NULL of the column's kind (an optional member without a value).
    QVariant Null() const { return Codes.isEmpty() ? QVariant(QMetaType::fromType<int>()) : QVariant(QMetaType::fromType<QString>()); }
    // Raises ETarvikPersistenceException naming the class, the column and the value when no value
    // of the enumeration is stored as it.
    int Ordinal(const QVariant &stored) const;
};

} // namespace Internal

// One accessor of a mapped member, called as a function: column.Get(entity),
// column.Set(entity, value), association.Lazy(entity). A plain function of the member's type and
// the member it reaches.
template <class Signature> class TMemberAccessor;
template <class R, class... A> class TMemberAccessor<R(A...)> {
public:
    using TFunction = R (*)(const Internal::TMemberRef &, A...);
    TMemberAccessor() = default;
    TMemberAccessor(TFunction function, Internal::TMemberRef member) : FFunction(function), FMember(member) {}
    R operator()(A... arguments) const { return FFunction(FMember, std::forward<A>(arguments)...); }
    explicit operator bool() const { return FFunction != nullptr; }
    const Internal::TMemberRef &Member() const { return FMember; }
    TMemberAccessor WithMember(const Internal::TMemberRef &member) const { return {FFunction, member}; }

private:
    TFunction FFunction = nullptr;
    Internal::TMemberRef FMember;
};

struct TColumnInfo {
    QString Member;
    QString Name;
    TFieldType Type = TFieldType::Integer;
    int Length = 0;
    int Precision = 0;
    int Scale = 0;
    bool Required = false;
    bool Nullable = false; // the member can hold no value (std::optional, TBlob)
    bool Lazy = false;     // TBlob: not in the SELECT, read when first used
    bool Secret = false;   // a password or secret code: never serialised, never taken from a client
    int Slot = 0;          // index in the descriptor's value slots
    // Joined tables: which of the class's tables holds the column (0: the root's).
    int TableIndex = 0;
    // An enum class member: the codes it is stored as; null for other members.
    const Internal::TEnumCodes *Enumeration() const { return Get.Member().EnumCodes(); }
    TMemberAccessor<QVariant(const TEntity &)> Get;
    TMemberAccessor<void(TEntity &, const QVariant &)> Set;
    // A database value as the member would give it back once set from it (its type; NULL as a
    // NULL for an optional member, as the empty value for a plain one).
    TMemberAccessor<QVariant(const QVariant &)> Normalize;
    TMemberAccessor<TBlob &(TEntity &)> Blob; // lazy columns only

    // False for a text longer than the column: no row can hold it, so a lookup by it matches
    // nothing (and must not reach the database, which refuses it as a truncation).
    bool CanHold(const QVariant &value) const;
};

struct TAssociationInfo {
    QString Member;
    QString Column; // join column of the owner's table, holding the target's key
    bool Required = false;
    TCascade Cascade;
    std::type_index TargetType = typeid(void);
    const class TEntityDescriptor *Target = nullptr; // resolved when an explorer is built
    int Slot = 0;
    int TableIndex = 0; // joined tables: the table that holds the join column
    TMemberAccessor<TLazyBase &(TEntity &)> Lazy;
};

struct TListOrder {
    QString Member;
    TSortOrder Order = TSortOrder::Ascending;
};

struct TListInfo {
    QString Member;
    std::type_index ItemType = typeid(void);
    const class TEntityDescriptor *Owner = nullptr;
    const class TEntityDescriptor *Item = nullptr; // resolved when an explorer is built
    // The child's association that refers back to the owner, when there is one; its join column
    // is the foreign column.
    QString BackReference;
    const TAssociationInfo *Back = nullptr;
    // The foreign column in the child's table (taken from the back reference when there is one).
    QString ForeignColumn;
    bool Required = false;
    TCascade Cascade;
    QList<TListOrder> Order;
    TMemberAccessor<TOwnedListBase &(TEntity &)> List;

    // Per dialect: the children of one owner; a child's insert with the foreign column; the
    // foreign column cleared (a child taken out of a list that does not remove orphans).
    QString LoadSql[2];
    QString InsertSql[2];
    QString UnlinkSql[2];
};

// SQL texts of one entity for one dialect, built once. A class of joined tables inserts and
// deletes through its JoinedTables instead of Insert, InsertWithKey and Delete.
struct TEntitySql {
    QString SelectList; // "A.ID, A.NOME, ..." in SelectSlots order
    QString From;       // "TB_X A"
    QString FindById;
    QString Insert;        // sequence keys: the key from the sequence, "... RETURNING <key>"
    QString InsertWithKey; // the key as the first parameter (any key kind)
    QString Delete;
    QString Exists; // SELECT COUNT(*) ... WHERE <key> = ?
};

// One table of a class mapped to joined tables (root first): its rows share the root's key, held
// in KeyColumn; Slots are the value slots it stores besides the key.
struct TJoinedTable {
    QString Table; // qualified
    QString KeyColumn;
    std::vector<int> Slots;
    QString Insert[2];        // root with a sequence key: the key from the sequence, RETURNING it
    QString InsertWithKey[2]; // the key as the first parameter
    QString Delete[2];
};

class TEntityDescriptor {
public:
    QString ClassName;
    QString Table;
    QString Schema; // PostgreSQL schema, empty for none
    QStringList Models;
    bool Audited = true;
    TKeyKind KeyKind = TKeyKind::Natural;
    QString Generator;
    std::vector<TColumnInfo> Columns; // the key first
    std::vector<TAssociationInfo> Associations;
    std::vector<TListInfo> Lists;
    std::vector<QStringList> UniqueKeys; // column names
    // Text columns unique without regard to case (a unique index on lower(column)).
    QStringList UniqueIgnoringCase;
    std::type_index Type = typeid(void);
    // The C++ namespace of the class ("Comum"), empty for none: classes of the same name in two
    // products differ by it.
    QString Namespace;
    std::function<std::shared_ptr<TEntity>()> Create;

    // Joined tables. A root may be extended by classes of its own table each (InheritanceRoot);
    // a derived class (Joined) has the base's members and one more table, whose key column
    // JoinColumn holds the base row's key.
    bool InheritanceRoot = false;
    const TEntityDescriptor *Base = nullptr;
    QString JoinColumn;
    // Root first, this class's own table last; empty for a class of one table.
    std::vector<TJoinedTable> JoinedTables;
    bool IsJoined() const { return Base != nullptr; }
    // The key column of this class's own table.
    QString OwnKeyColumn() const { return IsJoined() ? JoinColumn : Key().Name; }
    int OwnTableIndex() const { return IsJoined() ? int(JoinedTables.size()) - 1 : 0; }
    // The table of a value slot.
    int TableIndexOfSlot(int slot) const;
    // "Comum.TCidade", or the class name alone.
    QString QualifiedClassName() const;
    // What a SELECT reads from (aliased A): the table, or the join of the class's tables with the
    // extra columns of the own table named (a list's foreign column).
    QString FromWith(const QStringList &ownTableColumns) const;

    // Value slots: one per column (in Columns order), then one per association (its join key).
    int SlotCount() const { return int(Columns.size() + Associations.size()); }
    // The slots that the SELECT reads, in order (every slot but the lazy columns).
    std::vector<int> SelectSlots;

    const TColumnInfo &Key() const { return Columns.front(); }
    // "SCHEMA.TABLE" or "TABLE".
    QString QualifiedTable() const;
    const TEntitySql &Sql(TSqlDialect dialect) const { return FSql[int(dialect)]; }
    bool InModel(const QString &model) const;

    // Members by name ("Nome", or the field name "FNome"); nullptr when there is none.
    const TColumnInfo *FindColumn(const QString &member) const;
    const TAssociationInfo *FindAssociation(const QString &member) const;
    const TListInfo *FindList(const QString &member) const;
    // The column of a column member or the join column of an association; empty when none.
    QString ColumnOfMember(const QString &member) const;

    QVariant IdValue(const TEntity &entity) const;
    bool HasIdValue(const TEntity &entity) const;
    static bool IsEmptyId(const QVariant &id);
    // The value of a slot: a column's value, or an association's join key (without loading it).
    QVariant SlotValue(const TEntity &entity, int slot) const;
    QString SlotColumn(int slot) const;

    // Member values by name. An association gives its target's key; a list is not a value.
    // Unknown members raise ETarvikPersistenceException.
    QVariant MemberValue(const TEntity &entity, const QString &member) const;
    void SetMemberValue(TEntity &entity, const QString &member, const QVariant &value) const;
    // Column name -> value of every column and join column (lazy columns not yet read are left
    // out): the state maps of the manager's events.
    QVariantMap ColumnValues(const TEntity &entity) const;

private:
    friend class TEntityCatalog;
    friend class TEntityMapBase;
    void Finish();
    void BuildSql();
    TEntitySql FSql[2];
    int FDeclaredKey = -1;
    // Codes of this class's enumeration columns, told their column when the class is finished.
    std::vector<std::pair<std::shared_ptr<Internal::TEnumCodes>, std::size_t>> FEnumCodes;
};

namespace Internal {

// Member and type names from the compiler's signature of a template; "TCidade::Codigo" for
// &TCidade::Codigo, "TCidade" for TCidade.
constexpr std::string_view LastName(std::string_view qualified)
{
    const auto pos = qualified.rfind("::");
    return pos == std::string_view::npos ? qualified : qualified.substr(pos + 2);
}

constexpr std::string_view TemplateArgument(std::string_view signature, std::string_view marker)
{
    const auto start = signature.find(marker);
    if (start == std::string_view::npos)
        return {};
    const auto from = start + marker.size();
    const auto end = signature.find_first_of(";]", from);
    return signature.substr(from, end - from);
}

template <auto M> constexpr std::string_view MemberName()
{
    return LastName(TemplateArgument(__PRETTY_FUNCTION__, "M = &"));
}

template <class T> constexpr std::string_view TypeName()
{
    return LastName(TemplateArgument(__PRETTY_FUNCTION__, "T = "));
}

// "Comum" for Comum::TCidade, empty for a class of the global namespace.
template <class T> constexpr std::string_view NamespaceName()
{
    const std::string_view qualified = TemplateArgument(__PRETTY_FUNCTION__, "T = ");
    const auto pos = qualified.rfind("::");
    return pos == std::string_view::npos ? std::string_view() : qualified.substr(0, pos);
}

// "Comum.Cadastro" for "Comum::Cadastro"; anonymous namespaces left out.
QString NamespaceText(std::string_view space);

// Accessors of an enum class member (stored through its TEnumCodes).
struct TColumnAccess;
template <class V> struct EnumOf;
// An abstract class's object is never made: only those of its derived classes.
[[noreturn]] void RaiseAbstractClass(std::string_view className);
template <class E> const TColumnAccess &EnumColumnAccess();

constexpr bool IsIdentifier(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !(name[0] >= '0' && name[0] <= '9');
}

// An insert text with one more column (and parameter) at the end.
QString InsertWithForeignColumn(const QString &insert, const QString &column);

template <auto M> struct MemberPointer;
template <class C, class V, V C::*P> struct MemberPointer<P> {
    using Class = C;
    using Value = V;
};

template <class V> struct IsLazy : std::false_type {};
template <class T> struct IsLazy<TLazy<T>> : std::true_type {};
// A TOwnedList<T>, or a named list class derived from one (its own queries added).
template <class V> struct IsOwnedList : std::is_base_of<TOwnedListBase, V> {};

// A TLazy<T> as its TLazyBase, a list as its TOwnedListBase.
template <class V, class Base> Base &MemberAsBase(const TMemberRef &member, TEntity &entity)
{
    return member.Of<V>(entity);
}

// What a column of one member type is, and its accessors: one table for each type, whatever the
// number of columns of that type.
struct TColumnAccess {
    TFieldType Type;
    bool Nullable;
    TMemberAccessor<QVariant(const TEntity &)>::TFunction Get;
    TMemberAccessor<void(TEntity &, const QVariant &)>::TFunction Set;
    TMemberAccessor<QVariant(const QVariant &)>::TFunction Normalize;
    TMemberAccessor<TBlob &(TEntity &)>::TFunction Blob; // TBlob (a lazy column) only
};
// The member types a column can have (see the top of this file); any other does not compile.
const TColumnAccess &ColumnAccess(std::type_identity<int32_t>);
const TColumnAccess &ColumnAccess(std::type_identity<int64_t>);
const TColumnAccess &ColumnAccess(std::type_identity<double>);
const TColumnAccess &ColumnAccess(std::type_identity<bool>);
const TColumnAccess &ColumnAccess(std::type_identity<QString>);
const TColumnAccess &ColumnAccess(std::type_identity<QDate>);
const TColumnAccess &ColumnAccess(std::type_identity<QDateTime>);
const TColumnAccess &ColumnAccess(std::type_identity<QTime>);
const TColumnAccess &ColumnAccess(std::type_identity<QByteArray>);
const TColumnAccess &ColumnAccess(std::type_identity<TBlob>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<int32_t>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<int64_t>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<double>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<bool>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<QString>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<QDate>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<QDateTime>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<QTime>>);
const TColumnAccess &ColumnAccess(std::type_identity<std::optional<QByteArray>>);

// Member M of entity class E (or of a base of E) as a member of TEntity.
template <class E, auto M> TMemberRef MemberRefOf()
{
    using Value = typename MemberPointer<M>::Value;
    return TMemberRef(static_cast<Value TEntity::*>(static_cast<Value E::*>(M)));
}

} // namespace Internal

// Chained settings of one column.
class TColumnMap {
public:
    TColumnMap(TEntityDescriptor &descriptor, std::size_t index) : FDescriptor(descriptor), FIndex(index) {}
    TColumnMap &Length(int length);
    TColumnMap &Precision(int precision, int scale);
    TColumnMap &Required();
    // A password, secret code or token: never written to clients, never read from them.
    TColumnMap &Secret();
    // Key kinds (keys only).
    TColumnMap &Sequence(const QString &generator);
    TColumnMap &Natural();
    TColumnMap &Guid();

private:
    TColumnInfo &Info() { return FDescriptor.Columns[FIndex]; }
    TEntityDescriptor &FDescriptor;
    std::size_t FIndex;
};

class TAssociationMap {
public:
    TAssociationMap(TEntityDescriptor &descriptor, std::size_t index) : FDescriptor(descriptor), FIndex(index) {}
    TAssociationMap &Required();
    TAssociationMap &Cascade(TCascade cascade);

private:
    TEntityDescriptor &FDescriptor;
    std::size_t FIndex;
};

class TListMap {
public:
    TListMap(TEntityDescriptor &descriptor, std::size_t index) : FDescriptor(descriptor), FIndex(index) {}
    // The child's association that refers back to the owner; its join column is the list's
    // foreign column.
    template <auto M> TListMap &MappedBy()
    {
        static_assert(Internal::IsIdentifier(Internal::MemberName<M>()));
        const auto name = Internal::MemberName<M>();
        return MappedBy(QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    TListMap &MappedBy(const QString &member);
    // The foreign column is NOT NULL (lists without a back reference).
    TListMap &Required();
    TListMap &OrderBy(const QString &member, TSortOrder order = TSortOrder::Ascending);
    TListMap &Cascade(TCascade cascade);

private:
    TListInfo &Info() { return FDescriptor.Lists[FIndex]; }
    TEntityDescriptor &FDescriptor;
    std::size_t FIndex;
};

// What every entity's map does, whatever its class: the per-class map only names the member.
class TEntityMapBase {
protected:
    explicit TEntityMapBase(TEntityDescriptor &descriptor) : FDescriptor(descriptor) {}
    TColumnMap AddColumn(std::string_view member, const QString &column, const Internal::TColumnAccess &access,
                         Internal::TMemberRef reference);
    TColumnMap AddEnumeration(std::string_view member, const QString &column, const Internal::TColumnAccess &access,
                              Internal::TMemberRef reference, const QStringList &codes, int count);
    // Takes in the base's members and tables (the base is registered and finished).
    void JoinBase(const TEntityDescriptor &base, const QString &joinColumn);
    void MarkLastColumnAsKey();
    TAssociationMap AddAssociation(std::string_view member, const QString &joinColumn, std::type_index target,
                                   TMemberAccessor<TLazyBase &(TEntity &)> lazy);
    TListMap AddList(std::string_view member, const QString &foreignColumn, std::type_index item,
                     TMemberAccessor<TOwnedListBase &(TEntity &)> list);

    TEntityDescriptor &FDescriptor;
};

template <class E> class TEntityMap : private TEntityMapBase {
public:
    explicit TEntityMap(TEntityDescriptor &descriptor) : TEntityMapBase(descriptor) {}

    TEntityMap &Table(const QString &name)
    {
        FDescriptor.Table = name;
        return *this;
    }
    TEntityMap &Schema(const QString &schema)
    {
        FDescriptor.Schema = schema;
        return *this;
    }
    TEntityMap &Model(const QString &model)
    {
        FDescriptor.Models << model;
        return *this;
    }
    // Excluded from the audit trail.
    TEntityMap &NotAudited()
    {
        FDescriptor.Audited = false;
        return *this;
    }
    TEntityMap &Unique(const QStringList &columns)
    {
        FDescriptor.UniqueKeys.push_back(columns);
        return *this;
    }
    // Values that differ only in case count as equal (created by the REST modules' schema update).
    TEntityMap &UniqueIgnoringCase(const QString &column)
    {
        FDescriptor.UniqueIgnoringCase << column;
        return *this;
    }

    // The root of classes mapped to joined tables (Joined in each derived class).
    TEntityMap &InheritanceRoot()
    {
        FDescriptor.InheritanceRoot = true;
        return *this;
    }
    // A class derived from B, an inheritance root (or itself derived): its own table (Table)
    // holds its own members and, in joinColumn, the key of the base's row. Declares no key.
    template <class B> TEntityMap &Joined(const QString &joinColumn);

    // A member of an enum class stored as codes: codes[i] for the value of ordinal i (letters or
    // short texts, a text column of Length).
    template <auto M> TColumnMap Enumeration(const QString &column, const QStringList &codes)
    {
        return AddEnum<M>(column, codes, int(codes.size()));
    }
    // A member of an enum class stored as its ordinal (0 .. count - 1), an integer column.
    template <auto M> TColumnMap OrdinalEnumeration(const QString &column, int count)
    {
        return AddEnum<M>(column, {}, count);
    }

    template <auto M> TColumnMap Key(const QString &column)
    {
        TColumnMap map = Column<M>(column);
        MarkLastColumnAsKey();
        return map;
    }

    template <auto M> TColumnMap Column(const QString &column)
    {
        using Member = Internal::MemberPointer<M>;
        using Value = typename Member::Value;
        static_assert(std::is_base_of_v<typename Member::Class, E>, "member of another class");
        static_assert(!Internal::IsLazy<Value>::value, "a TLazy member is declared with Association");
        static_assert(!Internal::IsOwnedList<Value>::value, "a TOwnedList member is declared with List");
        constexpr std::string_view name = Internal::MemberName<M>();
        static_assert(Internal::IsIdentifier(name));
        return AddColumn(name, column, Internal::ColumnAccess(std::type_identity<Value>()), Internal::MemberRefOf<E, M>());
    }

private:
    template <auto M> TColumnMap AddEnum(const QString &column, const QStringList &codes, int count)
    {
        using Member = Internal::MemberPointer<M>;
        using Value = typename Member::Value;
        static_assert(std::is_base_of_v<typename Member::Class, E>, "member of another class");
        static_assert(std::is_enum_v<typename Internal::EnumOf<Value>::Type>,
                      "an enumeration member is an enum class or a std::optional of one");
        constexpr std::string_view name = Internal::MemberName<M>();
        static_assert(Internal::IsIdentifier(name));
        return AddEnumeration(name, column, Internal::EnumColumnAccess<Value>(), Internal::MemberRefOf<E, M>(), codes,
                              count);
    }

public:
    template <auto M> TAssociationMap Association(const QString &joinColumn)
    {
        using Member = Internal::MemberPointer<M>;
        using Value = typename Member::Value;
        static_assert(std::is_base_of_v<typename Member::Class, E>, "member of another class");
        static_assert(Internal::IsLazy<Value>::value, "an association member is a TLazy<T>");
        constexpr std::string_view name = Internal::MemberName<M>();
        static_assert(Internal::IsIdentifier(name));
        return AddAssociation(name, joinColumn, typeid(typename Value::Target),
                              {&Internal::MemberAsBase<Value, TLazyBase>, Internal::MemberRefOf<E, M>()});
    }

    // A list of owned children. Without MappedBy, foreignColumn names the column of the child's
    // table that holds the owner's key (the child has no member for it).
    template <auto M> TListMap List(const QString &foreignColumn = QString())
    {
        using Member = Internal::MemberPointer<M>;
        using Value = typename Member::Value;
        static_assert(std::is_base_of_v<typename Member::Class, E>, "member of another class");
        static_assert(Internal::IsOwnedList<Value>::value, "a list member is a TOwnedList<T>");
        constexpr std::string_view name = Internal::MemberName<M>();
        static_assert(Internal::IsIdentifier(name));
        return AddList(name, foreignColumn, typeid(typename Value::Item),
                       {&Internal::MemberAsBase<Value, TOwnedListBase>, Internal::MemberRefOf<E, M>()});
    }
};

// Every registered entity class, one descriptor each, for the life of the process. Registration
// happens at start-up through each module's registrar; lookups may come from any thread.
class TEntityCatalog {
public:
    template <class E> static const TEntityDescriptor &Register()
    {
        static_assert(std::is_base_of_v<TEntity, E>, "an entity derives from Tarvik::TEntity");
        if (const TEntityDescriptor *known = Find(typeid(E)))
            return *known;
        auto descriptor = std::make_unique<TEntityDescriptor>();
        descriptor->Type = typeid(E);
        constexpr std::string_view name = Internal::TypeName<E>();
        descriptor->ClassName = QString::fromUtf8(name.data(), qsizetype(name.size()));
        constexpr std::string_view space = Internal::NamespaceName<E>();
        descriptor->Namespace = Internal::NamespaceText(space);
        if constexpr (std::is_abstract_v<E>)
            descriptor->Create = [] () -> std::shared_ptr<TEntity> { Internal::RaiseAbstractClass(Internal::TypeName<E>()); };
        else
            descriptor->Create = [] { return std::static_pointer_cast<TEntity>(std::make_shared<E>()); };
        TEntityMap<E> map(*descriptor);
        E::Map(map);
        return Add(std::move(descriptor));
    }

    static const TEntityDescriptor *Find(std::type_index type);
    // By class name; a qualified name ("Comum.TCidade") tells classes of the same name apart.
    static const TEntityDescriptor *FindByClassName(const QString &className);
    static std::vector<const TEntityDescriptor *> All();
    // Links associations and lists to their targets' descriptors; raises when a target class is
    // not registered.
    static void Resolve(const TEntityDescriptor &descriptor);

private:
    static const TEntityDescriptor &Add(std::unique_ptr<TEntityDescriptor> descriptor);
};

template <class E> template <class B> TEntityMap<E> &TEntityMap<E>::Joined(const QString &joinColumn)
{
    static_assert(std::is_base_of_v<B, E> && !std::is_same_v<B, E>, "Joined names a base class");
    JoinBase(TEntityCatalog::Register<B>(), joinColumn);
    return *this;
}

namespace Internal {

// An enumeration member is E, or std::optional<E> where the column admits NULL.
template <class V> struct EnumOf {
    using Type = V;
    static constexpr bool Optional = false;
};
template <class V> struct EnumOf<std::optional<V>> {
    using Type = V;
    static constexpr bool Optional = true;
};

template <class V> QVariant getEnum(const TMemberRef &member, const TEntity &entity)
{
    const V &value = member.Of<V>(entity);
    if constexpr (EnumOf<V>::Optional)
        return value ? member.EnumCodes()->Store(int(*value)) : member.EnumCodes()->Null();
    else
        return member.EnumCodes()->Store(int(value));
}
template <class V> void setEnum(const TMemberRef &member, TEntity &entity, const QVariant &value)
{
    using Enum = typename EnumOf<V>::Type;
    if constexpr (EnumOf<V>::Optional) {
        if (value.isNull()) {
            member.Of<V>(entity).reset();
            return;
        }
    }
    member.Of<V>(entity) = Enum(member.EnumCodes()->Ordinal(value));
}
template <class V> QVariant normalizeEnum(const TMemberRef &member, const QVariant &value)
{
    if (EnumOf<V>::Optional && value.isNull())
        return member.EnumCodes()->Null();
    return member.EnumCodes()->Store(member.EnumCodes()->Ordinal(value));
}
template <class V> const TColumnAccess &EnumColumnAccess()
{
    static const TColumnAccess access{TFieldType::String, EnumOf<V>::Optional, &getEnum<V>, &setEnum<V>, &normalizeEnum<V>,
                                      nullptr};
    return access;
}

} // namespace Internal

} // namespace Tarvik

Q_DECLARE_OPERATORS_FOR_FLAGS(Tarvik::TCascade)
