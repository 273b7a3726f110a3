/*
 * Builds queries on mapped entities and runs them through an object manager. Conditions form
 * immutable trees that render themselves to SQL with a ? for a bound value, adding the values to a
 * parameter list as they go. TCriteriaBase puts conditions, projection, order, paging and an eager
 * join into one command and fetches its whole result, while a cursor executes a command once and
 * hands out its rows one at a time. Both hold a token of the manager and refuse to make entities
 * once it is gone.
 */
#include "Tarvik.Persistence.Criteria.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.ObjectManager.h"

#include <QSqlQuery>

namespace Tarvik {

// One node of a condition tree, where Type decides which fields count: Compare uses Member,
// Operator and Value, In uses Member and Values, And and Or hold two Children, Not holds one. The
// others stay empty. The functions below fill nodes by position, so the order of these fields must
// not change.
struct TCondition::Node {
    enum class Kind { Compare, Like, IsNull, IsNotNull, In, IdEq, And, Or, Not };
    Kind Type;
    QString Member;
    QString Operator;
    QVariant Value;
    QVariantList Values;
    std::vector<TCondition> Children;
};

namespace {

using Node = TCondition::Node;

// A node is const and shared, so a condition can be copied or used in several larger ones at the
// cost of a pointer, and none of them can change it.
TCondition make(Node node) { return TCondition(std::make_shared<const Node>(std::move(node))); }

TCondition compare(const QString &member, const char *op, const QVariant &value)
{
    return make({Node::Kind::Compare, member, QString::fromLatin1(op), value, {}, {}});
}

// Turns a member name into its column under the alias A, which the entity's own table has in the
// queries built here; an unmapped member raises.
QString columnOf(const TEntityDescriptor &descriptor, const QString &member)
{
    const QString column = descriptor.ColumnOfMember(member);
    if (column.isEmpty())
        throw ETarvikPersistenceException(
            QStringLiteral("Membro \"%1\" não mapeado na classe \"%2\".").arg(member, descriptor.ClassName));
    return QStringLiteral("A.") + column;
}

// False when the member is a text column shorter than the value: an equality can never hold.
bool canHold(const TEntityDescriptor &descriptor, const QString &member, const QVariant &value)
{
    // An unmapped member passes as able to hold the value; raising for it is left to columnOf.
    const TColumnInfo *column = descriptor.FindColumn(member);
    return !column || column->CanHold(value);
}

// A condition rather than an early exit, so it also works inside a larger one: Or leaves the
// decision to its other side, and Not turns it into a match for every row.
const QString NeverTrue = QStringLiteral("1 = 0");

} // namespace

TCondition TExpression::Eq(const QString &member, const QVariant &value) { return compare(member, "=", value); }
TCondition TExpression::Ne(const QString &member, const QVariant &value) { return compare(member, "<>", value); }
TCondition TExpression::Gt(const QString &member, const QVariant &value) { return compare(member, ">", value); }
TCondition TExpression::Ge(const QString &member, const QVariant &value) { return compare(member, ">=", value); }
TCondition TExpression::Lt(const QString &member, const QVariant &value) { return compare(member, "<", value); }
TCondition TExpression::Le(const QString &member, const QVariant &value) { return compare(member, "<=", value); }

TCondition TExpression::Like(const QString &member, const QString &pattern)
{
    // The pattern is bound as given: no wildcard is added or escaped here.
    return make({Node::Kind::Like, member, {}, pattern, {}, {}});
}

TCondition TExpression::IsNull(const QString &member) { return make({Node::Kind::IsNull, member, {}, {}, {}, {}}); }

TCondition TExpression::IsNotNull(const QString &member)
{
    return make({Node::Kind::IsNotNull, member, {}, {}, {}, {}});
}

TCondition TExpression::In(const QString &member, const QVariantList &values)
{
    return make({Node::Kind::In, member, {}, {}, values, {}});
}

TCondition TExpression::IdEq(const QVariant &id) { return make({Node::Kind::IdEq, {}, {}, id, {}, {}}); }

TCondition TExpression::And(const TCondition &left, const TCondition &right)
{
    return make({Node::Kind::And, {}, {}, {}, {}, {left, right}});
}

TCondition TExpression::Or(const TCondition &left, const TCondition &right)
{
    return make({Node::Kind::Or, {}, {}, {}, {}, {left, right}});
}

TCondition TExpression::Not(const TCondition &condition)
{
    return make({Node::Kind::Not, {}, {}, {}, {}, {condition}});
}

// Values are bound by position, so params must grow in the order in which the marks stand in the
// text. With members X and Y mapped to columns of the same names, And(Eq("X", 5), Gt("Y", 7))
// gives "(A.X = ? AND A.Y > ?)" and adds 5, then 7.
QString TCondition::Render(const TEntityDescriptor &descriptor, QVariantList &params, TSqlDialect dialect) const
{
    const Node &node = *FNode;
    switch (node.Type) {
    case Node::Kind::Compare:
        // A comparison with NULL is written as the null test it means.
        if (node.Value.isNull() && (node.Operator == QLatin1String("=") || node.Operator == QLatin1String("<>")))
            return columnOf(descriptor, node.Member) +
                   (node.Operator == QLatin1String("=") ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL"));
        // Only equality is cut short. A value too long for the column is still bound for "<>",
        // where it rightly differs from every text the column can hold.
        if (node.Operator == QLatin1String("=") && !canHold(descriptor, node.Member, node.Value)) {
            columnOf(descriptor, node.Member); // an unmapped member still raises
            return NeverTrue;
        }
        // A null compared with <, <=, > or >= is bound as well; SQL takes such a comparison as
        // unknown, so it matches no row.
        params << node.Value;
        return columnOf(descriptor, node.Member) + QLatin1Char(' ') + node.Operator + QStringLiteral(" ?");
    case Node::Kind::Like:
        params << node.Value;
        return columnOf(descriptor, node.Member) + TDialect::Of(dialect).LikeBound();
    case Node::Kind::IsNull:
        return columnOf(descriptor, node.Member) + QStringLiteral(" IS NULL");
    case Node::Kind::IsNotNull:
        return columnOf(descriptor, node.Member) + QStringLiteral(" IS NOT NULL");
    case Node::Kind::In: {
        // Resolved before the values are looked at, so an unmapped member raises even with an
        // empty list.
        const QString column = columnOf(descriptor, node.Member);
        QStringList marks;
        // Values the column cannot hold are left out together with their marks: three values, one
        // of them too long, give " IN (?, ?)" and two parameters.
        for (const QVariant &value : node.Values) {
            if (!canHold(descriptor, node.Member, value))
                continue;
            params << value;
            marks << QStringLiteral("?");
        }
        // SQL has no empty IN list, so one that is empty, or whose values were all left out,
        // becomes a condition that matches nothing.
        if (marks.isEmpty())
            return NeverTrue;
        return column + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    case Node::Kind::IdEq:
        if (!descriptor.Key().CanHold(node.Value))
            return NeverTrue;
        // The id passes through the key column's Normalize, whereas the other conditions bind
        // their values as given.
        params << descriptor.Key().Normalize(node.Value);
        return QStringLiteral("A.") + descriptor.Key().Name + QStringLiteral(" = ?");
    case Node::Kind::And:
    case Node::Kind::Or: {
        // Rendered in two statements on purpose: C++ does not fix the order in which the operands
        // of + are evaluated, and the right side going first would put its values ahead of the
        // left side's.
        const QString left = node.Children[0].Render(descriptor, params, dialect);
        const QString right = node.Children[1].Render(descriptor, params, dialect);
        // The parentheses are always written, so nesting keeps its grouping: Or(And(a, b), c)
        // gives "((a AND b) OR c)".
        return QLatin1Char('(') + left + (node.Type == Node::Kind::And ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) +
               right + QLatin1Char(')');
    }
    case Node::Kind::Not:
        return QStringLiteral("NOT (") + node.Children[0].Render(descriptor, params, dialect) + QLatin1Char(')');
    }
    return {};
}

TProjection TProjection::Count() { return TProjection(QStringLiteral("COUNT"), QString()); }
TProjection TProjection::Max(const QString &member) { return TProjection(QStringLiteral("MAX"), member); }
TProjection TProjection::Min(const QString &member) { return TProjection(QStringLiteral("MIN"), member); }
TProjection TProjection::Sum(const QString &member) { return TProjection(QStringLiteral("SUM"), member); }

QString TProjection::Render(const TEntityDescriptor &descriptor) const
{
    if (FMember.isEmpty())
        return FFunction + QStringLiteral("(*)");
    return FFunction + QLatin1Char('(') + columnOf(descriptor, FMember) + QLatin1Char(')');
}

TCriteriaBase::TCriteriaBase(TObjectManager &manager, const TEntityDescriptor &descriptor)
    : FManager(&manager), FManagerAlive(manager.AliveToken()), FDescriptor(&descriptor)
{
}

TObjectManager &TCriteriaBase::Manager() const
{
    // FManager is a plain pointer, so the token must be tested before it is used; a query that
    // outlives its manager raises instead of touching a destroyed object.
    if (FManagerAlive.expired())
        throw ETarvikPersistenceException(
            QStringLiteral("A consulta de %1 não pode ser executada: o gerenciador de objetos que a criou não existe mais.")
                .arg(FDescriptor->ClassName));
    return *FManager;
}

namespace {

// The association of an eager fetch and its target's descriptor (resolved by the explorer).
const TAssociationInfo &eagerAssociation(const TEntityDescriptor &descriptor, const QString &member)
{
    const TAssociationInfo *association = descriptor.FindAssociation(member);
    if (!association)
        throw ETarvikPersistenceException(
            QStringLiteral("Associação \"%1\" não mapeada na classe \"%2\".").arg(member, descriptor.ClassName));
    // Sql reads the columns and key of Target, so it has to be resolved before the association is
    // handed back.
    if (!association->Target)
        TEntityCatalog::Resolve(descriptor);
    return *association;
}

// The eager target's columns and join, its rows aliased F (the owner's are A).
const QString EagerAlias = QStringLiteral("F");

} // namespace

void TCriteriaBase::SetEagerAssociation(const QString &member)
{
    // Called for its check alone: a wrong name raises here and not only when the query runs.
    eagerAssociation(*FDescriptor, member);
    FEagerAssociation = member;
}

TSqlCommand TCriteriaBase::Sql(TSqlDialect dialect) const
{
    const TEntitySql &sql = FDescriptor->Sql(dialect);
    TSqlCommand command;
    QString &text = command.Text;
    const TDialect &paging = TDialect::Of(dialect);
    // Take and skip are given to the dialect here and again at the end, as dialects differ in
    // where paging is written.
    text = QStringLiteral("SELECT ") + paging.PagingAfterSelect(FTake, FSkip);
    // A projection answers a value and no entities, so an eager association is ignored beside it.
    if (FProjection || FEagerAssociation.isEmpty()) {
        text += (FProjection ? FProjection->Render(*FDescriptor) : sql.SelectList) + QStringLiteral(" FROM ") + sql.From;
    } else {
        const TAssociationInfo &association = eagerAssociation(*FDescriptor, FEagerAssociation);
        const TEntityDescriptor &target = *association.Target;
        // The owner's columns come first, then the target's in the order of SelectSlots;
        // ListEntities cuts its rows at that boundary.
        QStringList select{sql.SelectList};
        for (int slot : target.SelectSlots)
            select << EagerAlias + QLatin1Char('.') + target.SlotColumn(slot);
        // The target's FROM ends with its alias A.
        QString targetFrom = target.Sql(dialect).From;
        // Takes off the alias A so that F can follow: "T A" becomes "T F". Otherwise both tables
        // would be called A.
        targetFrom.chop(1);
        // A left join keeps the owners whose association is null or finds no row.
        text += select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sql.From + QStringLiteral(" LEFT JOIN ") +
                targetFrom + EagerAlias + QStringLiteral(" ON ") + EagerAlias + QLatin1Char('.') + target.Key().Name +
                QStringLiteral(" = A.") + association.Column;
    }
    // The separate conditions must all hold. An Or among them brings its own parentheses, so
    // joining with AND does not change its meaning.
    QStringList where;
    for (const TCondition &condition : FConditions)
        where << condition.Render(*FDescriptor, command.Params, dialect);
    if (!where.isEmpty())
        text += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // An aggregate without grouping yields a single row, so the orders are left out for a
    // projection.
    if (!FProjection && !FOrders.empty()) {
        QStringList order;
        for (const TOrderBy &item : FOrders)
            order << columnOf(*FDescriptor, item.Member) +
                         (item.Order == TSortOrder::Descending ? QStringLiteral(" DESC") : QString());
        text += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    text += paging.PagingAtEnd(FTake, FSkip);
    return command;
}

std::vector<std::shared_ptr<TEntity>> TCriteriaBase::ListEntities() const
{
    if (FProjection)
        throw ETarvikPersistenceException(
            QStringLiteral("Uma consulta com projeção devolve um valor (UniqueValue), não objetos."));
    TObjectManager &manager = Manager();
    if (FEagerAssociation.isEmpty())
        return manager.Run(*FDescriptor, Sql(manager.Dialect()));
    const TAssociationInfo &association = eagerAssociation(*FDescriptor, FEagerAssociation);
    // Rows are cut by the width of this descriptor's SelectSlots, which therefore has to agree
    // with the columns that Sql selected for the target.
    const TEntityDescriptor &target = manager.Explorer().Descriptor(association.TargetType);
    const TSqlCommand command = Sql(manager.Dialect());
    const int ownerWidth = int(FDescriptor->SelectSlots.size());
    const int width = ownerWidth + int(target.SelectSlots.size());
    const std::vector<QVariant> rows = manager.FetchRows(command.Text, command.Params, width);
    std::vector<std::shared_ptr<TEntity>> entities;
    entities.reserve(rows.size() / std::size_t(width));
    // All rows lie end to end in one vector. With 5 owner columns and 3 target columns the width
    // is 8, so the second row starts at index 8 and its target part at 13.
    for (std::size_t row = 0; row < rows.size(); row += std::size_t(width)) {
        std::shared_ptr<TEntity> owner = manager.Materialize(*FDescriptor, rows.data() + row, false);
        const QVariant *targetRow = rows.data() + row + ownerWidth;
        // An association that is already loaded keeps its object, and a row without a target
        // leaves it untouched.
        TLazyBase &lazy = association.Lazy(*owner);
        // The key comes first in the target's row; NULL when the join found nothing.
        if (!lazy.Loaded() && !targetRow[0].isNull())
            lazy.SetTargetEntity(manager.Materialize(target, targetRow, false));
        entities.push_back(std::move(owner));
    }
    return entities;
}

std::shared_ptr<TEntity> TCriteriaBase::UniqueEntity() const
{
    const std::vector<std::shared_ptr<TEntity>> found = ListEntities();
    if (found.empty())
        return nullptr;
    // Objects are compared by pointer, so several rows that yield the same object count as one
    // result. No row at all gives nullptr above.
    for (const std::shared_ptr<TEntity> &entity : found)
        if (entity != found.front())
            throw ETarvikPersistenceException(
                QStringLiteral("A consulta de %1 devolveu mais de um resultado.").arg(FDescriptor->ClassName));
    return found.front();
}

QVariant TCriteriaBase::UniqueValue() const
{
    if (!FProjection)
        throw ETarvikPersistenceException(QStringLiteral("UniqueValue pede uma consulta com projeção."));
    TObjectManager &manager = Manager();
    const TSqlCommand command = Sql(manager.Dialect());
    const std::vector<QVariant> values = manager.FetchRows(command.Text, command.Params, 1);
    // An aggregate over no matching rows still answers one row, 0 for COUNT and NULL for MAX. The
    // invalid value stands for a result without any row.
    return values.empty() ? QVariant() : values.front();
}

TCursorBase::TCursorBase(TObjectManager &manager, const TEntityDescriptor &descriptor, const TSqlCommand &command)
    : FManager(&manager), FManagerAlive(manager.AliveToken()), FDescriptor(&descriptor)
{
    // The cursor keeps its query open between calls, so the statement is prepared outside the
    // cache and then released to the cursor.
    TObjectManager::TStatement statement = manager.Prepare(command.Text, TObjectManager::TCache::None);
    // Positions start at 0 and follow the order in which rendering added the values.
    for (int i = 0; i < command.Params.size(); ++i)
        statement->bindValue(i, command.Params[i]);
    manager.Execute(statement.Query(), command.Text);
    FQuery = statement.Release();
}

TCursorBase::~TCursorBase() = default;
TCursorBase::TCursorBase(TCursorBase &&) noexcept = default;

// Must have returned true before FetchEntity is called, as an executed query stands before its
// first row.
bool TCursorBase::Next() { return FQuery->next(); }

std::shared_ptr<TEntity> TCursorBase::FetchEntity()
{
    // The values are read by position, so the cursor's command must select exactly these columns
    // in this order, as Sql does without a projection or an eager association.
    const std::size_t width = FDescriptor->SelectSlots.size();
    std::vector<QVariant> row(width);
    for (std::size_t i = 0; i < width; ++i)
        row[i] = FQuery->value(int(i));
    if (FManagerAlive.expired())
        throw ETarvikPersistenceException(
            QStringLiteral("O gerenciador de objetos desta consulta de %1 não existe mais.").arg(FDescriptor->ClassName));
    return FManager->Materialize(*FDescriptor, row.data(), false);
}

} // namespace Tarvik
