#pragma once
// The data-access vocabulary of the system: IDAO<> over any entity class, IDAO<T> over one, and
// IDataService<T>, the base of every business service interface.
//
// Entities are held by std::shared_ptr and belong to the object manager of the data-access object
// that loaded them. An entity class is named by its type (typeid(TCidade)). Criteria are values
// owned by the caller.

#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.Transaction.h"

#include <QUuid>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <typeindex>
#include <vector>

namespace Tarvik {

class TObjectManager;

template <class T = TEntity> class IDAO;

// Over any mapped entity class.
template <> class IDAO<TEntity> {
    TARVIK_INTERFACE(IDAO, void, QStringLiteral("Tarvik.Persistence.Interfaces.IDAO"))
public:
    virtual ~IDAO() = default;

    // The object manager every operation goes to; it stays the DAO's.
    virtual TObjectManager &Manager() = 0;
    virtual IDBConnectionPtr Connection() = 0;
    // The transaction stack: StartTransaction, the work, Commit; on an exception Rollback and
    // raise again. Only the level that began the database transaction of the connection ends it.
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // A transaction outside the stack, ended by the caller.
    virtual IDBTransactionPtr BeginTransaction() = 0;
    // Loads the entity's lazy associations and lists (through single associations, recursively).
    virtual void LoadProxies(TEntity &Entity, bool Recursive) = 0;
    // Null when no row has the key. An id is an integer, a text or a date, as the entity's key.
    virtual std::shared_ptr<TEntity> Find(std::type_index Clazz, const QVariant &Id) = 0;
    virtual std::shared_ptr<TEntity> Find(std::type_index Clazz, const QUuid &Id) = 0;
    virtual std::vector<std::shared_ptr<TEntity>> FindAll(std::type_index Clazz) = 0;
    virtual bool Exists(std::type_index Clazz, const QVariant &Id) = 0;
    virtual bool Exists(std::type_index Clazz, const QUuid &Id) = 0;
    virtual TCriteria<> CreateCriteria(std::type_index Clazz) = 0;
    // Selects COUNT(*) instead of entities.
    virtual TCriteria<> CreateCountCriteria(std::type_index Clazz) = 0;
    virtual int32_t CountAll(std::type_index Clazz) = 0;
    // Counts what the criteria selects; the criteria itself is left as it was.
    virtual int32_t Count(const TCriteriaBase &Criteria) = 0;
    virtual void Save(const std::shared_ptr<TEntity> &Entity) = 0;
    virtual void Update(const std::shared_ptr<TEntity> &Entity) = 0;
    virtual void Refresh(TEntity &Entity) = 0;
    virtual void Remove(TEntity &Entity) = 0;
    // The instance the manager holds afterwards.
    virtual std::shared_ptr<TEntity> Merge(const TEntity &Entity) = 0;
    virtual std::shared_ptr<TEntity> Replicate(const TEntity &Entity) = 0;
    virtual void Evict(TEntity &Entity) = 0;
    virtual void Flush() = 0;
};

// The name of an entity class in messages: "TCidade".
template <class T> QString EntityClassName()
{
    constexpr std::string_view name = Internal::TypeName<T>();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

// Over the entity class T.
template <class T> class IDAO : public virtual IDAO<TEntity> {
    TARVIK_INTERFACE(IDAO, IDAO<TEntity>,
                     QStringLiteral("Tarvik.Persistence.Interfaces.IDAO<%1>").arg(EntityClassName<T>()))
public:
    using IDAO<TEntity>::Find;
    using IDAO<TEntity>::FindAll;
    using IDAO<TEntity>::Exists;
    using IDAO<TEntity>::CreateCriteria;
    using IDAO<TEntity>::CreateCountCriteria;
    using IDAO<TEntity>::CountAll;
    using IDAO<TEntity>::Merge;
    using IDAO<TEntity>::Replicate;

    virtual std::shared_ptr<T> Find(const QVariant &Id) = 0;
    virtual std::shared_ptr<T> Find(const QUuid &Id) = 0;
    virtual std::vector<std::shared_ptr<T>> FindAll() = 0;
    virtual bool Exists(const QVariant &Id) = 0;
    virtual bool Exists(const QUuid &Id) = 0;
    virtual TCriteria<T> CreateCriteria() = 0;
    virtual TCriteria<T> CreateCountCriteria() = 0;
    virtual int32_t CountAll() = 0;
    virtual std::shared_ptr<T> Merge(const T &Entity) = 0;
    virtual std::shared_ptr<T> Replicate(const T &Entity) = 0;
};

// The base of the business service interfaces: the whole data-access vocabulary of T.
template <class T> class IDataService : public virtual IDAO<T> {
    TARVIK_INTERFACE(IDataService, IDAO<T>,
                     QStringLiteral("Tarvik.Persistence.Interfaces.IDataService<%1>").arg(EntityClassName<T>()))
};

// The identities shared by every IDAO<T> and by every IDataService<T>, whatever T: the start-up
// sweep finds the typed data-access classes and the data services by them.
struct TTypedDAOIdentity {};
struct TDataServiceIdentity {};

template <class T> struct TInterfaceFamily<IDAO<T>> {
    using Type = TTypedDAOIdentity;
};
template <> struct TInterfaceFamily<IDAO<TEntity>> {
    using Type = void;
};
template <class T> struct TInterfaceFamily<IDataService<T>> {
    using Type = TDataServiceIdentity;
};

} // namespace Tarvik
