#pragma once
// The data-access objects: TGenericDAO<> over any entity class, TGenericDAO<T> over one, and
// TGenericDataService<T>, the base class of every data service.
//
// A DAO wraps one object manager: its own, built on a connection (by default the calling thread's
// connection from the container), or one it is given. Its transaction stack nests on the
// connection: only the level that began the database transaction commits or rolls it back, so
// every DAO and data service that a thread creates without naming a connection shares that
// thread's connection and its one database transaction.
//
// A DAO and its manager are used only by the thread that created them.

#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.Reflection.h"

#include <functional>
#include <stack>

namespace Tarvik {

// Where a DAO built without a manager or connection looks first: the object manager of the
// background job, then that of the REST request, running on the calling thread. The REST back end
// installs both lookups at start-up; the desktop installs none, so its DAOs build their own.
using TContextManagerLookup = std::function<TObjectManager *()>;
void SetJobContextManagerLookup(TContextManagerLookup lookup);
void SetRequestContextManagerLookup(TContextManagerLookup lookup);
// The calling thread's context manager, or nullptr.
TObjectManager *CurrentContextManager();

template <class T = TEntity> class TGenericDAO;

template <> class TGenericDAO<TEntity> : public virtual IDAO<TEntity> {
public:
    // The manager of the job or request running on the thread, else a new one of its own on the
    // thread's connection that owns what it loads.
    TGenericDAO();
    // A new manager of its own on the thread's connection, with the default mapping.
    explicit TGenericDAO(bool AOwnsObjects);
    TGenericDAO(bool AOwnsObjects, IDBConnectionPtr AConnection,
                std::shared_ptr<TMappingExplorer> AExplorer = nullptr);
    // A connection taken from the pool, given back when the DAO goes.
    TGenericDAO(bool AOwnsObjects, IDBConnectionPoolPtr AConnectionPool,
                std::shared_ptr<TMappingExplorer> AExplorer = nullptr);
    // The given manager, which stays the caller's (as TGenericDAO(AOwnsObjects) when null).
    TGenericDAO(bool AOwnsObjects, TObjectManager *AManager);
    // Rolls back a database transaction that one of its own levels began and left open.
    ~TGenericDAO() override;
    TGenericDAO(const TGenericDAO &) = delete;
    TGenericDAO &operator=(const TGenericDAO &) = delete;

    TObjectManager &Manager() override { return *FManager; }
    IDBConnectionPtr Connection() override { return FManager->Connection(); }
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    IDBTransactionPtr BeginTransaction() override;
    void LoadProxies(TEntity &Entity, bool Recursive) override;
    // A multitenant class is looked up within the current tenant only.
    std::shared_ptr<TEntity> Find(std::type_index Clazz, const QVariant &Id) override;
    std::shared_ptr<TEntity> Find(std::type_index Clazz, const QUuid &Id) override;
    std::vector<std::shared_ptr<TEntity>> FindAll(std::type_index Clazz) override;
    bool Exists(std::type_index Clazz, const QVariant &Id) override;
    bool Exists(std::type_index Clazz, const QUuid &Id) override;
    TCriteria<> CreateCriteria(std::type_index Clazz) override;
    TCriteria<> CreateCountCriteria(std::type_index Clazz) override;
    int32_t CountAll(std::type_index Clazz) override;
    int32_t Count(const TCriteriaBase &Criteria) override;
    void Save(const std::shared_ptr<TEntity> &Entity) override;
    void Update(const std::shared_ptr<TEntity> &Entity) override;
    void Refresh(TEntity &Entity) override;
    void Remove(TEntity &Entity) override;
    std::shared_ptr<TEntity> Merge(const TEntity &Entity) override;
    std::shared_ptr<TEntity> Replicate(const TEntity &Entity) override;
    void Evict(TEntity &Entity) override;
    void Flush() override;

    // The text of a GUID key as the layer saves it: 36 characters, lower-case, no braces.
    static QString GuidId(const QUuid &Id);

protected:
    // Adds the tenant conditions of a multitenant class to a new criteria.
    template <class C> C &RestrictToTenant(std::type_index Clazz, C &criteria);
    const TEntityDescriptor &DescriptorOf(std::type_index Clazz) const;

private:
    void InternalCreate(bool AOwnsObjects, IDBConnectionPtr AConnection, TObjectManager *AManager,
                        std::shared_ptr<TMappingExplorer> AExplorer);
    void loadProxies(TEntity &entity, bool recursive, std::vector<const TEntity *> &visited);

    IDBConnectionPoolPtr FConnectionPool;
    IDBConnectionPtr FConnection;
    std::unique_ptr<TObjectManager> FOwnedManager;
    TObjectManager *FManager = nullptr;
    std::stack<IDBTransactionPtr> FTransactionStack;
};

template <class C> C &TGenericDAO<TEntity>::RestrictToTenant(std::type_index Clazz, C &criteria)
{
    if (TPersistenceReflection::IsMultitenantClass(Clazz))
        TPersistenceReflection::MultitenantSetCriteria(Clazz, criteria);
    return criteria;
}

// Over the entity class T: the untyped operations, plus typed ones that supply T.
template <class T> class TGenericDAO : public TGenericDAO<TEntity>, public virtual IDAO<T> {
public:
    using TGenericDAO<TEntity>::TGenericDAO;
    using TGenericDAO<TEntity>::Find;
    using TGenericDAO<TEntity>::FindAll;
    using TGenericDAO<TEntity>::Exists;
    using TGenericDAO<TEntity>::CreateCriteria;
    using TGenericDAO<TEntity>::CreateCountCriteria;
    using TGenericDAO<TEntity>::CountAll;
    using TGenericDAO<TEntity>::Merge;
    using TGenericDAO<TEntity>::Replicate;

    std::shared_ptr<T> Find(const QVariant &Id) override { return std::static_pointer_cast<T>(Find(typeid(T), Id)); }
    std::shared_ptr<T> Find(const QUuid &Id) override { return Find(QVariant(GuidId(Id))); }
    std::vector<std::shared_ptr<T>> FindAll() override { return CreateCriteria().List(); }
    bool Exists(const QVariant &Id) override { return Exists(typeid(T), Id); }
    bool Exists(const QUuid &Id) override { return Exists(typeid(T), Id); }
    TCriteria<T> CreateCriteria() override
    {
        TCriteria<T> criteria(Manager(), DescriptorOf(typeid(T)));
        return RestrictToTenant(typeid(T), criteria);
    }
    TCriteria<T> CreateCountCriteria() override
    {
        TCriteria<T> criteria = CreateCriteria();
        criteria.Select(TProjection::Count());
        return criteria;
    }
    int32_t CountAll() override { return CountAll(typeid(T)); }
    std::shared_ptr<T> Merge(const T &Entity) override
    {
        return std::static_pointer_cast<T>(TGenericDAO<TEntity>::Merge(static_cast<const TEntity &>(Entity)));
    }
    std::shared_ptr<T> Replicate(const T &Entity) override
    {
        return std::static_pointer_cast<T>(TGenericDAO<TEntity>::Replicate(static_cast<const TEntity &>(Entity)));
    }
};

// The base class of the data services: every data operation goes to its data-access object of
// interface I (IDAO<T> or an interface derived from it), which it obtains when it is built. Its
// transaction stack is that object's.
//
//     class TCidadeService : public TGenericDataService<TCidade>, public ICidadeService { ... };
template <class T, class I = IDAO<T>> class TGenericDataService : public virtual IDataService<T> {
public:
    // Without a data-access object: a new TGenericDAO<T> (I = IDAO<T>), else the container's
    // instance of I, registered first when the container has none.
    explicit TGenericDataService(std::shared_ptr<I> ADAO = nullptr);

    TObjectManager &Manager() override { return FDAO->Manager(); }
    IDBConnectionPtr Connection() override { return FDAO->Connection(); }
    void StartTransaction() override { FDAO->StartTransaction(); }
    void Commit() override { FDAO->Commit(); }
    void Rollback() override { FDAO->Rollback(); }
    IDBTransactionPtr BeginTransaction() override { return FDAO->BeginTransaction(); }
    void LoadProxies(TEntity &Entity, bool Recursive) override { FDAO->LoadProxies(Entity, Recursive); }
    std::shared_ptr<TEntity> Find(std::type_index Clazz, const QVariant &Id) override { return FDAO->Find(Clazz, Id); }
    std::shared_ptr<TEntity> Find(std::type_index Clazz, const QUuid &Id) override { return FDAO->Find(Clazz, Id); }
    std::vector<std::shared_ptr<TEntity>> FindAll(std::type_index Clazz) override { return FDAO->FindAll(Clazz); }
    bool Exists(std::type_index Clazz, const QVariant &Id) override { return FDAO->Exists(Clazz, Id); }
    bool Exists(std::type_index Clazz, const QUuid &Id) override { return FDAO->Exists(Clazz, Id); }
    TCriteria<> CreateCriteria(std::type_index Clazz) override { return FDAO->CreateCriteria(Clazz); }
    TCriteria<> CreateCountCriteria(std::type_index Clazz) override { return FDAO->CreateCountCriteria(Clazz); }
    int32_t CountAll(std::type_index Clazz) override { return FDAO->CountAll(Clazz); }
    int32_t Count(const TCriteriaBase &Criteria) override { return FDAO->Count(Criteria); }
    void Save(const std::shared_ptr<TEntity> &Entity) override { FDAO->Save(Entity); }
    void Update(const std::shared_ptr<TEntity> &Entity) override { FDAO->Update(Entity); }
    void Refresh(TEntity &Entity) override { FDAO->Refresh(Entity); }
    void Remove(TEntity &Entity) override { FDAO->Remove(Entity); }
    std::shared_ptr<TEntity> Merge(const TEntity &Entity) override { return FDAO->Merge(Entity); }
    std::shared_ptr<TEntity> Replicate(const TEntity &Entity) override { return FDAO->Replicate(Entity); }
    void Evict(TEntity &Entity) override { FDAO->Evict(Entity); }
    void Flush() override { FDAO->Flush(); }

    std::shared_ptr<T> Find(const QVariant &Id) override { return FDAO->Find(Id); }
    std::shared_ptr<T> Find(const QUuid &Id) override { return FDAO->Find(Id); }
    std::vector<std::shared_ptr<T>> FindAll() override { return FDAO->FindAll(); }
    bool Exists(const QVariant &Id) override { return FDAO->Exists(Id); }
    bool Exists(const QUuid &Id) override { return FDAO->Exists(Id); }
    TCriteria<T> CreateCriteria() override { return FDAO->CreateCriteria(); }
    TCriteria<T> CreateCountCriteria() override { return FDAO->CreateCountCriteria(); }
    int32_t CountAll() override { return FDAO->CountAll(); }
    // Straight to the data-access object, also when a subclass overrides the untyped Merge.
    std::shared_ptr<T> Merge(const T &Entity) override { return FDAO->Merge(Entity); }
    std::shared_ptr<T> Replicate(const T &Entity) override { return FDAO->Replicate(Entity); }

protected:
    I &DAO() const { return *FDAO; }

private:
    std::shared_ptr<I> FDAO;
};

template <class T, class I> TGenericDataService<T, I>::TGenericDataService(std::shared_ptr<I> ADAO)
{
    static_assert(std::is_base_of_v<IDAO<T>, I>, "the data-access interface of a data service extends IDAO<T>");
    if (ADAO) {
        FDAO = std::move(ADAO);
    } else if constexpr (std::is_same_v<I, IDAO<T>>) {
        FDAO = std::make_shared<TGenericDAO<T>>();
    } else {
        if (!GlobalContainer().HasRegistration<I>())
            TContainerManager::RegisterType<I>(TRegistrationLifetimeType::rmDefault);
        FDAO = GlobalContainer().Resolve<I>();
    }
}

// Registers in the container, with a new instance per resolution, every registered class that
// implements some IDAO<T> or some IDataService<T>, in registration order; each then serves every
// interface it implements.
void RegisterDataAccessClasses();

// Writes each executed SQL command, with its parameters, to the debug output (standard error).
class TListener {
public:
    virtual ~TListener() = default;
    void CommandExecuting(const QString &ASql, const QVariantList &AParams);
    // The command as one text: the SQL, then one line per parameter.
    static QString FormatCommand(const QString &ASql, const QVariantList &AParams);

protected:
    virtual void WriteText(const QString &AText);
};

} // namespace Tarvik
