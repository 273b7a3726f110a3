#pragma once
// The object manager: one unit of work over one connection and one mapping explorer.
//
// It keeps one instance per (class, id) - the identity map - so finding an id twice gives the
// same object and no second query. Save inserts at once (the key from the sequence, a new GUID or
// the caller's natural key); changes to managed entities are written by Flush, compared with the
// values they were loaded or last written with. Lazy associations, lists and large objects of
// the entities it loads are read through it on first use.
//
// Entities are held by std::shared_ptr. A manager that owns its objects (the default) keeps every
// entity it manages alive for its own life; one that does not keeps none alive, so an entity
// lives as long as the caller holds it. Either way a reference the caller keeps stays valid after
// the manager is gone; only lazy members that still need the database fail then.
//
// Transactions belong to the caller (IDBConnection::StartTransaction/Commit/Rollback); a write
// made while none is open runs in a transaction of the manager's own, so a cascade that fails
// halfway leaves nothing written. When a transaction is rolled back, what it inserted is evicted
// (no longer saved: Save it again) and what it updated is written whole by the next Flush. An
// UPDATE or DELETE that finds no row raises instead of passing. Statements are prepared once per
// transaction and reused. A manager is used by the thread that created it.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.Explorer.h"

#include <QHash>

#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class QSqlQuery;

namespace Tarvik {

class TObjectManager {
public:
    // explorer: the default mapping when empty.
    explicit TObjectManager(IDBConnectionPtr connection, std::shared_ptr<TMappingExplorer> explorer = nullptr,
                            bool ownsObjects = true);
    ~TObjectManager();
    TObjectManager(const TObjectManager &) = delete;
    TObjectManager &operator=(const TObjectManager &) = delete;

    const IDBConnectionPtr &Connection() const { return FConnection; }
    TMappingExplorer &Explorer() const { return *FExplorer; }
    bool OwnsObjects() const { return FOwnsObjects; }
    TSqlDialect Dialect() const { return FDialect; }

    // The entity with that key, or null when no row has it.
    std::shared_ptr<TEntity> Find(const TEntityDescriptor &descriptor, const QVariant &id);
    template <class T> std::shared_ptr<T> Find(const QVariant &id)
    {
        return std::static_pointer_cast<T>(FindMapped(Mapped(typeid(T)), id));
    }

    TCriteria<> CreateCriteria(const TEntityDescriptor &descriptor) { return TCriteria<>(*this, descriptor); }
    template <class T> TCriteria<T> CreateCriteria() { return TCriteria<T>(*this, Mapped(typeid(T))); }

    // Inserts a new entity (and, by cascade, new associated objects and its list's children);
    // from then on the manager manages it. An associated object that cascades save and is not
    // managed here is inserted when it has no key (or no row has its key), else its state goes
    // into the managed instance of its row and only what differs is written. A non-cascading
    // association to an object without a key is refused.
    void Save(const std::shared_ptr<TEntity> &entity);
    // Takes in an entity that already has a row (loaded elsewhere, or built with its key); the
    // next Flush writes all of its columns.
    void Update(const std::shared_ptr<TEntity> &entity);
    // Copies an entity's state into the managed instance of the same key (loading it when
    // needed) and returns that instance; written by the next Flush. An entity without a key is
    // saved as a new one.
    std::shared_ptr<TEntity> Merge(const TEntity &entity);
    template <class T> std::shared_ptr<T> Merge(const T &entity)
    {
        return std::static_pointer_cast<T>(Merge(static_cast<const TEntity &>(entity)));
    }
    // Writes an entity under its own key at once: an insert when no row has the key, else an
    // update of that row; returns the managed instance.
    std::shared_ptr<TEntity> Replicate(const TEntity &entity);
    template <class T> std::shared_ptr<T> Replicate(const T &entity)
    {
        return std::static_pointer_cast<T>(Replicate(static_cast<const TEntity &>(entity)));
    }
    // Deletes a managed entity at once, its owned children first.
    void Remove(TEntity &entity);
    // Reads a managed entity's columns again; its lists are read afresh on their next use.
    void Refresh(TEntity &entity);
    // Detaches an entity: later changes are not written, and its lazy members that are not
    // loaded yet can no longer be read.
    void Evict(TEntity &entity);
    // Writes the changes of every managed entity.
    void Flush();
    // Writes the changes of one managed entity (and of what it cascades flush to).
    void Flush(TEntity &entity);
    // Evicts every managed entity.
    void Clear();
    bool IsAttached(const TEntity &entity) const;
    // Alive while the manager is; criteria hold it weakly to notice a manager that is gone.
    std::weak_ptr<const void> AliveToken() const { return FAlive; }

private:
    friend class TCriteriaBase;
    friend class TCursorBase;
    class TLoader;
    struct TIdentity {
        const TEntityDescriptor *Descriptor = nullptr;
        qint64 Number = 0;
        QString Text;
        bool operator==(const TIdentity &other) const
        {
            return Descriptor == other.Descriptor && Number == other.Number && Text == other.Text;
        }
    };
    struct TIdentityHash {
        std::size_t operator()(const TIdentity &id) const noexcept;
    };
    struct TEntry {
        const TEntityDescriptor *Descriptor = nullptr;
        TIdentity Id;
        QVariant Key;
        std::shared_ptr<TEntity> Strong; // only when the manager owns its objects
        std::weak_ptr<TEntity> Weak;
        const TEntity *Object = nullptr;
        // Values as loaded or last written, by slot; empty: every column is written at the next
        // flush. RawSnapshot: still the row as read (see SnapshotOf).
        std::vector<QVariant> Snapshot;
        bool RawSnapshot = false;
    };
    // A prepared statement in use; a cached one is released for its next use when this goes.
    class TStatement {
    public:
        TStatement(std::shared_ptr<QSqlQuery> query, QString sql, bool cached);
        TStatement(TStatement &&) = default;
        ~TStatement();
        QSqlQuery *operator->() const { return FQuery.get(); }
        QSqlQuery &Query() const { return *FQuery; }
        const QString &Sql() const { return FSql; }
        // Hands the query over (an uncached one).
        std::shared_ptr<QSqlQuery> Release() { return std::move(FQuery); }

    private:
        std::shared_ptr<QSqlQuery> FQuery;
        QString FSql;
        bool FCached;
    };

    // Identity map.
    TIdentity IdentityOf(const TEntityDescriptor &descriptor, const QVariant &key) const;
    TEntry *LiveEntry(const TIdentity &id);
    TEntry *EntryOf(const TEntity &entity) const;
    // Takes an entity in (its lazy members read through this manager) with no snapshot yet;
    // raises when another instance has its key.
    TEntry &Register(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity);
    // The identity-map entry alone.
    TEntry &Enter(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity, const QVariant &key,
                  const TIdentity &id);
    void Unregister(TEntity &entity);
    // Drops an entry from both maps.
    void Forget(TEntry &entry);
    void Attach(const TEntityDescriptor &descriptor, TEntity &entity, const QVariant &key);
    void Detach(const TEntityDescriptor &descriptor, TEntity &entity);
    std::vector<QVariant> Snapshot(const TEntityDescriptor &descriptor, const TEntity &entity) const;
    std::shared_ptr<TEntity> SharedOf(const TEntity &entity) const;
    const TEntityDescriptor &DescriptorOf(const TEntity &entity) { return Mapped(typeid(entity)); }
    // The explorer's descriptor of a class; the last one asked is remembered.
    const TEntityDescriptor &Mapped(const std::type_info &type);
    const std::vector<QVariant> &SnapshotOf(TEntry &entry) const;

    // Statements. A descriptor's own texts are cached by their address, other texts by content.
    enum class TCache { ByAddress, ByText, None };
    TStatement Prepare(const QString &sql, TCache cache);
    void Execute(QSqlQuery &query, const QString &sql);
    // Runs a select and returns its rows' values, one row after the other.
    std::vector<QVariant> FetchRows(const QString &sql, const QVariantList &params, int columns);
    static std::shared_ptr<TEntity> TargetOf(const TLazyBase &lazy);
    bool Exists(const TEntityDescriptor &descriptor, const QVariant &key);

    // Loading.
    std::shared_ptr<TEntity> FindMapped(const TEntityDescriptor &descriptor, const QVariant &id);
    // The entity of a row: the managed instance of its key (overwritten when asked), else a new one.
    std::shared_ptr<TEntity> Materialize(const TEntityDescriptor &descriptor, const QVariant *values,
                                         bool overwrite);
    // A new entity from a row whose key is not in the identity map.
    std::shared_ptr<TEntity> Adopt(const TEntityDescriptor &descriptor, std::vector<QVariant> row, const QVariant &key,
                                   const TIdentity &id);
    // Sets an entity's members from a row; refresh: the entity was read before and is read again.
    void Fill(const TEntityDescriptor &descriptor, TEntity &entity, const QVariant *values, const QVariant &key,
              bool refresh);
    void LoadList(TEntity &owner, const TListInfo &list);
    QByteArray LoadBlob(const TEntityDescriptor &descriptor, const TColumnInfo &column, const QVariant &key);
    std::vector<std::shared_ptr<TEntity>> Run(const TEntityDescriptor &descriptor, const TSqlCommand &command);

    // Writing.
    // keepKey: a sequence key already set is written as it is instead of taken from the sequence.
    void Insert(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity,
                const TListInfo *list = nullptr, const QVariant &ownerKey = QVariant(), bool keepKey = false);
    // A derived class's rows, one in each of its tables; list: a foreign column to write too.
    void InsertJoined(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity, bool fromSequence,
                      const TListInfo *list, const QVariant &ownerKey);
    // Takes in an inserted entity whose row holds values, then inserts its lists' children.
    void InsertDone(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity,
                    std::vector<QVariant> values);
    // Saves a new object or writes one that has a row; answers the instance now managed.
    std::shared_ptr<TEntity> SaveOrUpdate(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity,
                                          const TListInfo *list = nullptr, const QVariant &ownerKey = QVariant());
    void CascadeAssociations(const TEntityDescriptor &descriptor, TEntity &entity);
    void FlushEntity(const TEntityDescriptor &descriptor, TEntity &entity);
    void FlushLists(const TEntityDescriptor &descriptor, TEntity &entity);
    void RemoveEntity(const TEntityDescriptor &descriptor, TEntity &entity);
    void CopyState(const TEntityDescriptor &descriptor, const TEntity &source, TEntity &target, bool merge);
    std::shared_ptr<TEntity> Copy(const TEntityDescriptor &descriptor, const TEntity &source);
    void SetBackReference(const TListInfo &list, TEntity &child, const std::shared_ptr<TEntity> &owner);
    void RaiseCollectionEvent(bool added, const TListInfo &list, TEntity &owner, TEntity &item);
    // Runs a write in a transaction of its own when the caller has none open.
    template <class F> auto Atomically(F &&write);
    // Remembers a write made inside a database transaction, to undo its effect here on rollback.
    void Written(const std::shared_ptr<TEntity> &entity, bool inserted);
    void TransactionEnded(bool committed);

    IDBConnectionPtr FConnection;
    TSqlConnection *FSqlConnection = nullptr;
    std::shared_ptr<TMappingExplorer> FExplorer;
    bool FOwnsObjects;
    TSqlDialect FDialect;
    std::shared_ptr<TLoader> FLoader;

    std::unordered_map<TIdentity, TEntry, TIdentityHash> FEntries;
    std::unordered_map<const TEntity *, TEntry *> FByObject;
    std::size_t FRegistrations = 0;

    // Prepared statements: by the address of a descriptor's SQL text, or by the text itself.
    std::unordered_map<const QString *, std::shared_ptr<QSqlQuery>> FStatements;
    QHash<QString, std::shared_ptr<QSqlQuery>> FTextStatements;
    quint64 FStatementSerial = 0;

    const std::type_info *FLastType = nullptr;
    const TEntityDescriptor *FLastDescriptor = nullptr;

    // Entities being written, and entities a public operation is cascading from: cascades that
    // come back to one of them stop there.
    std::vector<const TEntity *> FBusy;
    std::vector<const TEntity *> FCascading;

    struct TWrite {
        std::weak_ptr<TEntity> Entity;
        bool Inserted = false;
    };
    // Writes of the open database transaction.
    std::vector<TWrite> FWrites;
    std::shared_ptr<TSqlConnection::TTransactionListener> FTransactionListener;
    std::shared_ptr<const int> FAlive = std::make_shared<const int>(0);
};

} // namespace Tarvik
