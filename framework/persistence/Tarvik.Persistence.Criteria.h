#pragma once
// Criteria: queries over one entity class built from conditions on member names, rendered as
// parameterised SQL for Firebird and PostgreSQL and run by the object manager.
//
//     auto cidades = manager.CreateCriteria<TCidade>()
//                        .Add(TExpression::Eq("Uf", "SP") && TExpression::Like("Descricao", "S%"))
//                        .AddOrder("Descricao")
//                        .Take(10)
//                        .List();
//
// Members can also be named by member pointers, checked by the compiler (a renamed member fails to
// build); new code uses them:
//
//     manager.CreateCriteria<TCidade>()
//         .Add(TExpression::Eq<&TCidade::Uf>("SP"))
//         .AddOrder<&TCidade::Descricao>();
//
// A criteria is a value: a copy can be given another projection (a count, a maximum) and run
// while the original still lists entities. It runs on the object manager that made it; once that
// manager is gone, running it raises.

#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

class QSqlQuery;

namespace Tarvik {

class TObjectManager;

namespace Internal {

// The name the mapping knows a member by, from its member pointer.
template <auto M> QString MemberText()
{
    static_assert(std::is_member_object_pointer_v<decltype(M)>, "a pointer to a data member");
    constexpr std::string_view name = MemberName<M>();
    static_assert(IsIdentifier(name));
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

} // namespace Internal

class TCondition {
public:
    // Renders the condition for a descriptor, appending its values to params; member names
    // that the descriptor does not map raise ETarvikPersistenceException.
    QString Render(const TEntityDescriptor &descriptor, QVariantList &params, TSqlDialect dialect) const;

    struct Node;
    explicit TCondition(std::shared_ptr<const Node> node) : FNode(std::move(node)) {}

private:
    std::shared_ptr<const Node> FNode;
};

// Builders of conditions; members by name ("Nome" or "FNome"). An association member compares
// its join column with a key value.
class TExpression {
public:
    static TCondition Eq(const QString &member, const QVariant &value);
    static TCondition Ne(const QString &member, const QVariant &value);
    static TCondition Gt(const QString &member, const QVariant &value);
    static TCondition Ge(const QString &member, const QVariant &value);
    static TCondition Lt(const QString &member, const QVariant &value);
    static TCondition Le(const QString &member, const QVariant &value);
    static TCondition Like(const QString &member, const QString &pattern);
    static TCondition IsNull(const QString &member);
    static TCondition IsNotNull(const QString &member);
    static TCondition In(const QString &member, const QVariantList &values);
    static TCondition IdEq(const QVariant &id);
    static TCondition And(const TCondition &left, const TCondition &right);
    static TCondition Or(const TCondition &left, const TCondition &right);
    static TCondition Not(const TCondition &condition);

    // The same by member pointer.
    template <auto M> static TCondition Eq(const QVariant &value) { return Eq(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Ne(const QVariant &value) { return Ne(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Gt(const QVariant &value) { return Gt(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Ge(const QVariant &value) { return Ge(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Lt(const QVariant &value) { return Lt(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Le(const QVariant &value) { return Le(Internal::MemberText<M>(), value); }
    template <auto M> static TCondition Like(const QString &pattern) { return Like(Internal::MemberText<M>(), pattern); }
    template <auto M> static TCondition IsNull() { return IsNull(Internal::MemberText<M>()); }
    template <auto M> static TCondition IsNotNull() { return IsNotNull(Internal::MemberText<M>()); }
    template <auto M> static TCondition In(const QVariantList &values) { return In(Internal::MemberText<M>(), values); }
};

inline TCondition operator&&(const TCondition &left, const TCondition &right) { return TExpression::And(left, right); }
inline TCondition operator||(const TCondition &left, const TCondition &right) { return TExpression::Or(left, right); }
inline TCondition operator!(const TCondition &condition) { return TExpression::Not(condition); }

// What a criteria selects instead of entities: one aggregate value.
class TProjection {
public:
    static TProjection Count(); // COUNT(*)
    static TProjection Max(const QString &member);
    static TProjection Min(const QString &member);
    static TProjection Sum(const QString &member);
    template <auto M> static TProjection Max() { return Max(Internal::MemberText<M>()); }
    template <auto M> static TProjection Min() { return Min(Internal::MemberText<M>()); }
    template <auto M> static TProjection Sum() { return Sum(Internal::MemberText<M>()); }

    QString Render(const TEntityDescriptor &descriptor) const;

private:
    TProjection(QString function, QString member) : FFunction(std::move(function)), FMember(std::move(member)) {}
    QString FFunction;
    QString FMember;
};

struct TSqlCommand {
    QString Text;
    QVariantList Params;
};

class TCriteriaBase {
public:
    TCriteriaBase(TObjectManager &manager, const TEntityDescriptor &descriptor);

    const TEntityDescriptor &Descriptor() const { return *FDescriptor; }
    // Raises when the manager is gone.
    TObjectManager &Manager() const;
    bool HasProjection() const { return FProjection != nullptr; }

    TSqlCommand Sql(TSqlDialect dialect) const;
    // The projected value (a criteria with a projection); null when there is no row.
    QVariant UniqueValue() const;

    // The members a reply of the criteria's entities shows, in this order; empty: every member.
    void SelectMembers(const QStringList &members) { FSelectedMembers = members; }
    const QStringList &SelectedMembers() const { return FSelectedMembers; }

    // The association whose targets the same query reads (FetchEager); empty for none.
    const QString &EagerAssociation() const { return FEagerAssociation; }

protected:
    void AddCondition(const TCondition &condition) { FConditions.push_back(condition); }
    void AddOrderBy(const QString &member, TSortOrder order) { FOrders.push_back({member, order}); }
    void SetTake(int count) { FTake = count; }
    void SetSkip(int count) { FSkip = count; }
    void SetProjection(const TProjection &projection) { FProjection = std::make_shared<TProjection>(projection); }
    // Raises when the class has no such association.
    void SetEagerAssociation(const QString &member);
    std::vector<std::shared_ptr<TEntity>> ListEntities() const;
    // The single match; null when none; raises when several rows match.
    std::shared_ptr<TEntity> UniqueEntity() const;

private:
    struct TOrderBy {
        QString Member;
        TSortOrder Order;
    };
    TObjectManager *FManager;
    std::weak_ptr<const void> FManagerAlive;
    const TEntityDescriptor *FDescriptor;
    std::vector<TCondition> FConditions;
    std::vector<TOrderBy> FOrders;
    int FTake = -1;
    int FSkip = 0;
    std::shared_ptr<const TProjection> FProjection;
    QStringList FSelectedMembers;
    QString FEagerAssociation;
};

// A forward cursor over the entities a criteria selects.
class TCursorBase {
public:
    TCursorBase(TObjectManager &manager, const TEntityDescriptor &descriptor, const TSqlCommand &command);
    ~TCursorBase();
    TCursorBase(TCursorBase &&) noexcept;
    TCursorBase(const TCursorBase &) = delete;
    TCursorBase &operator=(const TCursorBase &) = delete;

    // Moves to the next row; false after the last.
    bool Next();

protected:
    std::shared_ptr<TEntity> FetchEntity();

private:
    TObjectManager *FManager;
    std::weak_ptr<const void> FManagerAlive;
    const TEntityDescriptor *FDescriptor;
    std::shared_ptr<QSqlQuery> FQuery;
};

template <class T> class TCursor : public TCursorBase {
public:
    using TCursorBase::TCursorBase;
    // The entity of the current row.
    std::shared_ptr<T> Fetch() { return std::static_pointer_cast<T>(FetchEntity()); }
};

// A criteria over T; TCriteria<> is the untyped form over any entity class.
template <class T = TEntity> class TCriteria : public TCriteriaBase {
public:
    using TCriteriaBase::TCriteriaBase;
    // The same criteria typed otherwise (a typed one handed on as TCriteria<>, and back).
    template <class U> explicit TCriteria(const TCriteria<U> &other) : TCriteriaBase(other) {}

    TCriteria &Add(const TCondition &condition)
    {
        AddCondition(condition);
        return *this;
    }
    TCriteria &Where(const TCondition &condition) { return Add(condition); }
    TCriteria &AddOrder(const QString &member, TSortOrder order = TSortOrder::Ascending)
    {
        AddOrderBy(member, order);
        return *this;
    }
    template <auto M> TCriteria &AddOrder(TSortOrder order = TSortOrder::Ascending)
    {
        AddOrderBy(Internal::MemberText<M>(), order);
        return *this;
    }
    // At most count rows.
    TCriteria &Take(int count)
    {
        SetTake(count);
        return *this;
    }
    // Leaves out the first count rows (after the order).
    TCriteria &Skip(int count)
    {
        SetSkip(count);
        return *this;
    }
    // Reads the targets of one single association in the same query (a LEFT JOIN): each target
    // enters the manager once and its owners hold it loaded; a NULL join column gives none.
    TCriteria &FetchEager(const QString &association)
    {
        SetEagerAssociation(association);
        return *this;
    }
    template <auto M> TCriteria &FetchEager() { return FetchEager(Internal::MemberText<M>()); }
    TCriteria &Select(const TProjection &projection)
    {
        SetProjection(projection);
        return *this;
    }

    std::vector<std::shared_ptr<T>> List() const
    {
        std::vector<std::shared_ptr<T>> list;
        for (auto &entity : ListEntities())
            list.push_back(std::static_pointer_cast<T>(std::move(entity)));
        return list;
    }
    std::shared_ptr<T> UniqueResult() const { return std::static_pointer_cast<T>(UniqueEntity()); }
    TCursor<T> Open() const { return TCursor<T>(Manager(), Descriptor(), Sql(CurrentDialect())); }

private:
    TSqlDialect CurrentDialect() const;
};

// The dialect of a manager's connection (for the template above).
TSqlDialect ManagerDialect(const TObjectManager &manager);

template <class T> TSqlDialect TCriteria<T>::CurrentDialect() const { return ManagerDialect(Manager()); }

} // namespace Tarvik
