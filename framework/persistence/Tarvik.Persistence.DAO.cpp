/*
 * Turns data-access calls on any entity class into work for one object manager, which is either
 * borrowed from the caller or the running job or request, or built here on a connection.
 * Construction settles that choice once, and later calls go through the chosen manager. Lookups
 * and counts by class start from a criteria that carries the tenant conditions of a multitenant
 * class, while other writes than saving pass straight to the manager. Transaction levels started
 * here sit on a stack that commit and rollback pop, and destruction rolls back what is still
 * active. The rest registers data-access classes in the container and prints SQL commands.
 */
#include "Tarvik.Persistence.DAO.h"

#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Utils.Helpers.h"

#include <QDebug>

#include <algorithm>
#include <cstdio>

namespace Tarvik {

namespace {

// One mutex guards both lookups. They are shared by the whole process, though each call may answer
// differently per thread.
struct TContextLookups {
    std::mutex Mutex;
    TContextManagerLookup Job;
    TContextManagerLookup Request;
};

TContextLookups &contextLookups()
{
    // Built on first use, which the language makes thread-safe, so it is ready whatever order
    // static objects are initialised in.
    static TContextLookups instance;
    return instance;
}

// A copy of a criteria that selects COUNT(*) instead.
class TCountCriteria : public TCriteriaBase {
public:
    explicit TCountCriteria(const TCriteriaBase &criteria) : TCriteriaBase(criteria)
    {
        // SetProjection is protected, hence the derived class. Only this copy's projection pointer
        // is replaced; the criteria it was copied from still selects what it did.
        SetProjection(TProjection::Count());
    }
};

// Takes the innermost level off the stack, before it is ended: an error while ending it leaves it
// off too.
template <class EEmpty> IDBTransactionPtr popLevel(std::stack<IDBTransactionPtr> &stack)
{
    if (stack.empty())
        throw EEmpty();
    // Copied before pop, which destroys the stack's own pointer; the caller then holds the level
    // while ending it.
    IDBTransactionPtr transaction = stack.top();
    stack.pop();
    return transaction;
}

// Expects a criteria that already has a count projection. A null value, as when there is no row,
// converts to 0.
int32_t countOf(const TCriteriaBase &criteria)
{
    return criteria.UniqueValue().toInt();
}

} // namespace

// An empty function removes the lookup, since CurrentContextManager tests for one before calling.
void SetJobContextManagerLookup(TContextManagerLookup lookup)
{
    TContextLookups &lookups = contextLookups();
    std::lock_guard lock(lookups.Mutex);
    lookups.Job = std::move(lookup);
}

void SetRequestContextManagerLookup(TContextManagerLookup lookup)
{
    TContextLookups &lookups = contextLookups();
    std::lock_guard lock(lookups.Mutex);
    lookups.Request = std::move(lookup);
}

TObjectManager *CurrentContextManager()
{
    // The functions are copied under the lock and called after it is released, so a lookup may
    // itself install another without deadlocking on the non-recursive mutex.
    TContextManagerLookup job;
    TContextManagerLookup request;
    {
        TContextLookups &lookups = contextLookups();
        std::lock_guard lock(lookups.Mutex);
        job = lookups.Job;
        request = lookups.Request;
    }
    // The job wins over the request. A job lookup that returns null falls through to the request
    // lookup, and with neither installed the result is null.
    if (job)
        if (TObjectManager *manager = job())
            return manager;
    return request ? request() : nullptr;
}

// ---- Construction ----

TGenericDAO<TEntity>::TGenericDAO()
{
    InternalCreate(true, nullptr, CurrentContextManager(), nullptr);
}

// Passes no manager, so unlike the default constructor it does not consult the context lookups.
TGenericDAO<TEntity>::TGenericDAO(bool AOwnsObjects)
{
    InternalCreate(AOwnsObjects, nullptr, nullptr, nullptr);
}

TGenericDAO<TEntity>::TGenericDAO(bool AOwnsObjects, IDBConnectionPtr AConnection,
                                  std::shared_ptr<TMappingExplorer> AExplorer)
{
    InternalCreate(AOwnsObjects, std::move(AConnection), nullptr, std::move(AExplorer));
}

TGenericDAO<TEntity>::TGenericDAO(bool AOwnsObjects, IDBConnectionPoolPtr AConnectionPool,
                                  std::shared_ptr<TMappingExplorer> AExplorer)
    : FConnectionPool(std::move(AConnectionPool))
{
    // Checked before the pool is dereferenced below. The pool is the first member declared and so
    // the last destroyed, after the manager and the connection taken from it.
    if (!FConnectionPool)
        throw EDBConnectionIsNull();
    InternalCreate(AOwnsObjects, FConnectionPool->GetConnection(), nullptr, std::move(AExplorer));
}

TGenericDAO<TEntity>::TGenericDAO(bool AOwnsObjects, TObjectManager *AManager)
{
    InternalCreate(AOwnsObjects, nullptr, AManager, nullptr);
}

void TGenericDAO<TEntity>::InternalCreate(bool AOwnsObjects, IDBConnectionPtr AConnection, TObjectManager *AManager,
                                          std::shared_ptr<TMappingExplorer> AExplorer)
{
    // A given manager makes the other arguments irrelevant: FOwnedManager stays empty, so
    // destroying the DAO leaves that manager alone.
    if (AManager) {
        FManager = AManager;
        return;
    }
    if (!AConnection) {
        // Only a desktop application may fall back to the container's connection; any other type
        // must have supplied a connection or a manager by now.
        const auto controller = GlobalContainer().Resolve<IApplicationController>();
        if (controller->GetApplicationType() != TApplicationType::atDesktopApplication)
            throw Exception(QStringLiteral("AConnection not defined in TGenericDAO.InternalCreate"));
        AConnection = GlobalContainer().Resolve<IDBConnection>();
    }
    // Keeps a reference before the next line moves the pointer away.
    FConnection = AConnection;
    FOwnedManager = std::make_unique<TObjectManager>(std::move(AConnection), std::move(AExplorer), AOwnsObjects);
    FManager = FOwnedManager.get();
}

TGenericDAO<TEntity>::~TGenericDAO()
{
    // Left open, the database transaction would keep (and later lose) the work of every DAO on
    // the connection.
    while (!FTransactionStack.empty()) {
        // Popped before the rollback, innermost level first, so the loop advances even when a
        // rollback fails.
        const IDBTransactionPtr transaction = FTransactionStack.top();
        FTransactionStack.pop();
        if (!transaction->Active())
            continue;
        qWarning("Objeto de acesso a dados descartado com a transação aberta: a transação foi desfeita.");
        // An exception leaving a destructor would terminate the program, so the failure is logged
        // and the next outer level still gets its turn.
        try {
            transaction->Rollback();
        } catch (const std::exception &e) {
            qWarning("Falha ao desfazer a transação: %s", e.what());
        }
    }
}

// ---- Transactions ----

void TGenericDAO<TEntity>::StartTransaction()
{
    // Pushed only once the transaction has begun; if beginning it throws, the stack is unchanged.
    // The qualified name reaches the free function that the member of the same name hides.
    FTransactionStack.push(Tarvik::BeginTransaction(Connection()));
}

void TGenericDAO<TEntity>::Commit()
{
    popLevel<ECommitWithoutStartTransaction>(FTransactionStack)->Commit();
}

void TGenericDAO<TEntity>::Rollback()
{
    popLevel<ERollbackWithoutStartTransaction>(FTransactionStack)->Rollback();
}

// The level is not put on the stack: the caller holds it and must end it, as Commit, Rollback and
// the destructor here do not know of it.
IDBTransactionPtr TGenericDAO<TEntity>::BeginTransaction()
{
    return Tarvik::BeginTransaction(Connection());
}

// ---- Loading ----

void TGenericDAO<TEntity>::LoadProxies(TEntity &Entity, bool Recursive)
{
    // One list serves the whole walk, so entities met on different branches are recognised too.
    std::vector<const TEntity *> visited;
    loadProxies(Entity, Recursive, visited);
}

void TGenericDAO<TEntity>::loadProxies(TEntity &entity, bool recursive, std::vector<const TEntity *> &visited)
{
    // An entity reached again through a cycle of associations is walked once.
    visited.push_back(&entity);
    const TEntityDescriptor &descriptor = FManager->Explorer().DescriptorOf(entity);
    for (const TAssociationInfo &association : descriptor.Associations) {
        // Read even when not recursive, so the direct targets are always fetched. With A pointing
        // to B and B back to A, the walk visits A, then B, finds A in visited and stops.
        const std::shared_ptr<TEntity> target = association.Lazy(entity).TargetEntity();
        if (recursive && target && std::find(visited.begin(), visited.end(), target.get()) == visited.end())
            loadProxies(*target, true, visited);
    }
    // The elements of a list are not walked themselves, even when recursive.
    for (const TListInfo &list : descriptor.Lists)
        list.List(entity).size(); // reading a list loads it
}

const TEntityDescriptor &TGenericDAO<TEntity>::DescriptorOf(std::type_index Clazz) const
{
    return FManager->Explorer().Descriptor(Clazz);
}

QString TGenericDAO<TEntity>::GuidId(const QUuid &Id)
{
    // The text the layer's GUID keys are saved with, or no saved key could ever match.
    return TUtilsHelper::GuidToString(Id);
}

// The multitenant path returns null when no row matches both the id and the tenant, and raises if
// several do.
std::shared_ptr<TEntity> TGenericDAO<TEntity>::Find(std::type_index Clazz, const QVariant &Id)
{
    // Another tenant's row is not found either.
    if (TPersistenceReflection::IsMultitenantClass(Clazz))
        return CreateCriteria(Clazz).Add(TExpression::IdEq(Id)).UniqueResult();
    return FManager->Find(DescriptorOf(Clazz), Id);
}

std::shared_ptr<TEntity> TGenericDAO<TEntity>::Find(std::type_index Clazz, const QUuid &Id)
{
    return Find(Clazz, QVariant(GuidId(Id)));
}

std::vector<std::shared_ptr<TEntity>> TGenericDAO<TEntity>::FindAll(std::type_index Clazz)
{
    return CreateCriteria(Clazz).List();
}

// Counts rows rather than loading the entity, within the current tenant for a multitenant class.
bool TGenericDAO<TEntity>::Exists(std::type_index Clazz, const QVariant &Id)
{
    return countOf(CreateCountCriteria(Clazz).Add(TExpression::IdEq(Id))) > 0;
}

bool TGenericDAO<TEntity>::Exists(std::type_index Clazz, const QUuid &Id)
{
    return Exists(Clazz, QVariant(GuidId(Id)));
}

TCriteria<> TGenericDAO<TEntity>::CreateCriteria(std::type_index Clazz)
{
    // Needs a named variable, because RestrictToTenant takes and returns a reference to it.
    TCriteria<> criteria = FManager->CreateCriteria(DescriptorOf(Clazz));
    return RestrictToTenant(Clazz, criteria);
}

TCriteria<> TGenericDAO<TEntity>::CreateCountCriteria(std::type_index Clazz)
{
    TCriteria<> criteria = CreateCriteria(Clazz);
    criteria.Select(TProjection::Count());
    return criteria;
}

int32_t TGenericDAO<TEntity>::CountAll(std::type_index Clazz)
{
    return countOf(CreateCountCriteria(Clazz));
}

// Works on a copy, so the caller can still list with the same criteria. No tenant conditions are
// added here; the count uses those the criteria already holds.
int32_t TGenericDAO<TEntity>::Count(const TCriteriaBase &Criteria)
{
    return countOf(TCountCriteria(Criteria));
}

// ---- Writing ----

void TGenericDAO<TEntity>::Save(const std::shared_ptr<TEntity> &Entity)
{
    // Tenant values must be set before the manager receives the entity. The null test comes first
    // because the class is read by dereferencing the pointer.
    if (Entity && TPersistenceReflection::IsMultitenantClass(typeid(*Entity)))
        TPersistenceReflection::MultitenantSetValues(*Entity, *this);
    FManager->Save(Entity);
}

void TGenericDAO<TEntity>::Update(const std::shared_ptr<TEntity> &Entity)
{
    FManager->Update(Entity);
}

void TGenericDAO<TEntity>::Refresh(TEntity &Entity)
{
    FManager->Refresh(Entity);
}

void TGenericDAO<TEntity>::Remove(TEntity &Entity)
{
    FManager->Remove(Entity);
}

std::shared_ptr<TEntity> TGenericDAO<TEntity>::Merge(const TEntity &Entity)
{
    return FManager->Merge(Entity);
}

std::shared_ptr<TEntity> TGenericDAO<TEntity>::Replicate(const TEntity &Entity)
{
    return FManager->Replicate(Entity);
}

void TGenericDAO<TEntity>::Evict(TEntity &Entity)
{
    // Loads direct associations and lists while the manager still holds the entity; the targets'
    // own associations are left as they are.
    LoadProxies(Entity, false);
    FManager->Evict(Entity);
}

void TGenericDAO<TEntity>::Flush()
{
    FManager->Flush();
}

// ---- Registration ----

void RegisterDataAccessClasses()
{
    // Abstract classes are skipped because they cannot be instantiated. A class matching both
    // identities is still registered once.
    for (const TClassInfo *info : TClassRegistry::All())
        if (!info->Abstract && (info->Implements(typeid(TDataServiceIdentity)) || info->Implements(typeid(TTypedDAOIdentity))))
            GlobalContainer().RegisterClass(*info, TLifetime::Transient);
}

// ---- TListener ----

QString TListener::FormatCommand(const QString &ASql, const QVariantList &AParams)
{
    QString text = ASql;
    // Numbering starts at 1: parameters 5 and null add the lines ":1 = 5" and ":2 = NULL". The
    // value is substituted last, so a "%1" inside it stays as text.
    for (int i = 0; i < AParams.size(); ++i)
        text += QStringLiteral("\n  :%1 = %2").arg(i + 1).arg(AParams[i].isNull() ? QStringLiteral("NULL") : AParams[i].toString());
    return text;
}

void TListener::CommandExecuting(const QString &ASql, const QVariantList &AParams)
{
    // A subclass redirects the output by overriding WriteText; the formatting stays the same.
    WriteText(FormatCommand(ASql, AParams));
}

void TListener::WriteText(const QString &AText)
{
    // The text is passed as an argument, not as the format, so percent signs in a LIKE pattern
    // print unchanged.
    std::fprintf(stderr, "%s\n", AText.toLocal8Bit().constData());
}

} // namespace Tarvik
