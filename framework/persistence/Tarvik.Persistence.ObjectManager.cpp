/*
 * Keeps one live object for each mapped row it manages and carries changes between those objects
 * and the database. A lookup or query turns a row into an entity, enters it in the identity map
 * (FEntries by key, FByObject by address) and keeps the values read as a snapshot; a flush
 * compares the members with that snapshot and updates the columns that differ. Saving, flushing
 * and removing run inside Atomically and cascade through associations and lists, with FBusy and
 * FCascading stopping cycles. Writes made in a transaction are noted in FWrites, so that a
 * rollback can correct the map and the snapshots. Unread lazy members come back through FLoader,
 * which lasts as long as the manager.
 */
#include "Tarvik.Persistence.ObjectManager.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.Driver.h"
#include "Tarvik.Persistence.Id.SmartGuid36.h"
#include "Tarvik.Persistence.PreparedStatements.h"

#include <QSqlQuery>

#include <algorithm>
#include <optional>
#include <functional>

namespace Tarvik {

namespace {

// Equal values; a NULL equals only a NULL (a typed NULL compares equal to 0 in QVariant).
bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a == b;
}

[[noreturn]] void raiseRowGone(const TEntityDescriptor &descriptor, const QVariant &key)
{
    throw ETarvikPersistenceException(
        QStringLiteral("O registro de %1 com a chave %2 não existe mais.").arg(descriptor.ClassName, key.toString()));
}

// An UPDATE or DELETE by key that touched no row: the row was deleted by someone else or rolled
// back; passing in silence would lose the write.
void requireRowTouched(QSqlQuery &query, const TEntityDescriptor &descriptor, const QVariant &key)
{
    // Qt gives -1 when the driver cannot tell the number of rows, so just an exact 0 is taken as a
    // missing row.
    if (query.numRowsAffected() == 0)
        raiseRowGone(descriptor, key);
}

// A transaction begun for one write operation when the caller has none open; rolled back unless
// committed.
class TOwnTransaction {
public:
    // FOwn is settled before the transaction starts. A nested write finds the outer transaction
    // open and owns nothing, so the commit and the rollback stay with the outermost level or with
    // the caller.
    explicit TOwnTransaction(TSqlConnection &connection) : FConnection(connection), FOwn(!connection.InTransaction())
    {
        if (FOwn)
            connection.StartTransaction();
    }
    ~TOwnTransaction()
    {
        // After Commit FOwn is false and nothing happens here. InTransaction is asked as well
        // because the transaction may have ended in some other way meanwhile.
        if (FOwn && FConnection.InTransaction()) {
            try {
                FConnection.Rollback();
            } catch (const std::exception &) {
                // the write's own error is the one the caller gets
            }
        }
    }
    void Commit()
    {
        if (FOwn) {
            // Cleared before the commit runs, so that the destructor does not attempt a rollback
            // after it, even when Commit throws.
            FOwn = false;
            FConnection.Commit();
        }
    }

private:
    TSqlConnection &FConnection;
    bool FOwn;
};

[[noreturn]] void raiseNotManaged(const TEntityDescriptor &descriptor)
{
    throw ETarvikPersistenceException(
        QStringLiteral("O objeto de %1 não está sendo gerenciado por este gerenciador.").arg(descriptor.ClassName));
}

// Marks an entity as being worked on, so that cascades that come back to it stop there.
class TBusyGuard {
public:
    TBusyGuard(std::vector<const TEntity *> &busy, const TEntity *entity) : FBusy(busy), FEntity(entity)
    {
        // The search compares addresses. A second guard for an entity already on the list gets
        // Entered() false and removes nothing on its way out, so the mark stays until the guard
        // that set it ends.
        FEntered = std::find(busy.begin(), busy.end(), entity) == busy.end();
        if (FEntered)
            busy.push_back(entity);
    }
    ~TBusyGuard()
    {
        if (FEntered)
            FBusy.erase(std::find(FBusy.begin(), FBusy.end(), FEntity));
    }
    bool Entered() const { return FEntered; }

private:
    std::vector<const TEntity *> &FBusy;
    const TEntity *FEntity;
    bool FEntered;
};

} // namespace

// Prefers the owning pointer. The weak one is what SetBackReference sets for a child's owner, and
// the result is null when that owner is gone or no target was set.
std::shared_ptr<TEntity> TObjectManager::TargetOf(const TLazyBase &lazy)
{
    return lazy.FTarget ? lazy.FTarget : lazy.FWeakTarget.lock();
}

// The way back from lazy members to the manager. It holds the manager by plain reference, so it
// must not be used once the manager is gone; the manager's destructor drops it for that reason.
class TObjectManager::TLoader : public ILazyLoader {
public:
    explicit TLoader(TObjectManager &manager) : FManager(manager) {}
    std::shared_ptr<TEntity> LoadTarget(const TEntityDescriptor &target, const QVariant &key) override
    {
        // Going through Find gives the instance already managed for that key, so two associations
        // to one row share one object.
        return FManager.Find(target, key);
    }
    void LoadList(TEntity &owner, const TListInfo &list) override { FManager.LoadList(owner, list); }
    QByteArray LoadBlob(const TEntityDescriptor &owner, const TColumnInfo &column, const QVariant &key) override
    {
        return FManager.LoadBlob(owner, column, key);
    }

private:
    TObjectManager &FManager;
};

TObjectManager::TStatement::TStatement(std::shared_ptr<QSqlQuery> query, QString sql, bool cached)
    : FQuery(std::move(query)), FSql(std::move(sql)), FCached(cached)
{
}

TObjectManager::TStatement::~TStatement()
{
    // finish() ends the current result but keeps the statement prepared, so the next user of the
    // cached query can bind and run it again. An uncached query simply goes with its last pointer.
    if (FQuery && FCached)
        FQuery->finish();
}

// IdentityOf fills either Number or Text, and the other keeps its default. The descriptor's
// address is mixed in so that key 5 of two classes gives two identities; a collision of hashes
// costs time, not correctness.
std::size_t TObjectManager::TIdentityHash::operator()(const TIdentity &id) const noexcept
{
    return std::hash<const void *>()(id.Descriptor) ^ (std::hash<qint64>()(id.Number) * 31) ^ qHash(id.Text);
}

TObjectManager::TObjectManager(IDBConnectionPtr connection, std::shared_ptr<TMappingExplorer> explorer,
                               bool ownsObjects)
    : FConnection(std::move(connection)), FOwnsObjects(ownsObjects)
{
    // Points at the connection inside the adapter, so FConnection has to be set first and stay in
    // place for the manager's life.
    FSqlConnection = &RequireFireDacAdapter(FConnection).Connection();
    FExplorer = explorer ? std::move(explorer) : TMappingExplorer::Default();
    FDialect = FConnection->Dialect().Kind();
    FLoader = std::make_shared<TLoader>(*this);
    // The callback captures this. The destructor must therefore let go of the listener before the
    // members that TransactionEnded works on are torn down.
    FTransactionListener = FSqlConnection->OnTransactionEnd([this](bool committed) { TransactionEnded(committed); });
}

// Runs a write in the caller's open transaction or, without one, in a transaction of its own that
// is committed when the write returns. If the write throws, an own transaction is rolled back by
// the guard, while a caller's transaction stays open for the caller to decide on. Nested calls
// therefore take part in the outermost one.
template <class F> auto TObjectManager::Atomically(F &&write)
{
    TOwnTransaction transaction(*FSqlConnection);
    if constexpr (std::is_void_v<decltype(write())>) {
        write();
        transaction.Commit();
    } else {
        auto result = write();
        transaction.Commit();
        return result;
    }
}

// Outside a transaction there is no rollback to prepare for, so nothing is noted. The list is
// emptied by TransactionEnded.
void TObjectManager::Written(const std::shared_ptr<TEntity> &entity, bool inserted)
{
    if (FSqlConnection->InTransaction())
        FWrites.push_back({entity, inserted});
}

void TObjectManager::TransactionEnded(bool committed)
{
    // The list is taken over first, so the next transaction starts with an empty one on both
    // outcomes.
    std::vector<TWrite> writes;
    writes.swap(FWrites);
    if (committed)
        return;
    // The rows are as they were before the transaction: an object it inserted has no row, one it
    // updated has its old values there.
    for (const TWrite &write : writes) {
        const std::shared_ptr<TEntity> entity = write.Entity.lock();
        TEntry *entry = entity ? EntryOf(*entity) : nullptr;
        // There is no entry when the entity was removed, evicted or let go meanwhile, or was
        // unregistered by an earlier item of this loop. An entity inserted and then updated in one
        // transaction stands here twice: the first item unregisters it and the second finds
        // nothing.
        if (!entry)
            continue;
        if (write.Inserted) {
            Unregister(*entity);
        } else {
            // An empty snapshot makes the next FlushEntity treat the non-lazy columns as changed,
            // so the object's values are written again over the old ones in the row.
            entry->Snapshot.clear();
            entry->RawSnapshot = false;
        }
    }
}

TObjectManager::~TObjectManager()
{
    // Entities that outlive the manager keep working; their unread lazy members fail from now.
    FTransactionListener.reset();
    FLoader.reset();
    FStatements.clear();
    FTextStatements.clear();
}

// ---- identity map

TObjectManager::TIdentity TObjectManager::IdentityOf(const TEntityDescriptor &descriptor, const QVariant &key) const
{
    // Equal keys must give equal identities whatever type the driver delivered: an int 5 and a
    // 64-bit 5 both end as Number 5. A date counts as its Julian day, 1970-01-01 as 2440588, and a
    // date with time as milliseconds since the epoch. Callers pass the key through Normalize
    // first.
    TIdentity id;
    id.Descriptor = &descriptor;
    switch (descriptor.Key().Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt:
        id.Number = key.toLongLong();
        break;
    case TFieldType::Date:
        id.Number = key.toDate().toJulianDay();
        break;
    case TFieldType::DateTime:
        id.Number = key.toDateTime().toMSecsSinceEpoch();
        break;
    default:
        id.Text = key.toString();
        break;
    }
    return id;
}

// Drops an entry whose object has gone, so a pointer returned from here has a living object behind
// it. That can happen just where the manager does not own its objects, since Strong keeps the
// others alive.
TObjectManager::TEntry *TObjectManager::LiveEntry(const TIdentity &id)
{
    auto it = FEntries.find(id);
    if (it == FEntries.end())
        return nullptr;
    if (it->second.Weak.expired()) {
        Forget(it->second);
        return nullptr;
    }
    return &it->second;
}

TObjectManager::TEntry *TObjectManager::EntryOf(const TEntity &entity) const
{
    // The search goes by address, not by key: a second object that carries the key of a managed
    // one counts as unmanaged here.
    auto it = FByObject.find(&entity);
    if (it == FByObject.end())
        return nullptr;
    // The address may belong to a new object once a manager that does not own its objects
    // has lost the old one.
    if (it->second->Weak.lock().get() != &entity)
        return nullptr;
    return it->second;
}

std::shared_ptr<TEntity> TObjectManager::SharedOf(const TEntity &entity) const
{
    const TEntry *entry = EntryOf(entity);
    return entry ? entry->Weak.lock() : nullptr;
}

TObjectManager::TEntry &TObjectManager::Register(const TEntityDescriptor &descriptor,
                                                 const std::shared_ptr<TEntity> &entity)
{
    // The key is read from the entity, so it must be set by now; after an INSERT with a generated
    // key this means after the key was stored in the member.
    const QVariant key = descriptor.Key().Normalize(descriptor.IdValue(*entity));
    const TIdentity id = IdentityOf(descriptor, key);
    // Two objects for one row would overwrite each other's changes, so a second living one is
    // refused. Registering the same object again passes.
    if (TEntry *live = LiveEntry(id); live && live->Weak.lock() != entity)
        throw ETarvikPersistenceException(
            QStringLiteral("Já existe neste gerenciador outro objeto de %1 com a chave %2; use Merge.")
                .arg(descriptor.ClassName, key.toString()));
    // The entry returned has an empty snapshot. InsertDone puts the written values there, while
    // Update leaves it empty, so that the next flush writes the whole row.
    Attach(descriptor, *entity, key);
    return Enter(descriptor, entity, key, id);
}

TObjectManager::TEntry &TObjectManager::Enter(const TEntityDescriptor &descriptor,
                                              const std::shared_ptr<TEntity> &entity, const QVariant &key,
                                              const TIdentity &id)
{
    // Entries of entities that the caller has let go of (a manager that does not own them).
    if (!FOwnsObjects && ++FRegistrations % 1024 == 0) {
        // FByObject points into FEntries and its test reads those entries, so it has to be swept
        // before they are erased. The sweep comes with registrations 1024, 2048 and so on, which
        // spreads its cost.
        std::erase_if(FByObject, [](const auto &item) { return item.second->Weak.expired(); });
        std::erase_if(FEntries, [](const auto &item) { return item.second.Weak.expired(); });
    }
    // FByObject keeps the address of this element, so FEntries must be a map whose elements stay
    // in place when others are added or erased.
    TEntry &entry = FEntries[id];
    entry.Descriptor = &descriptor;
    entry.Id = id;
    entry.Key = key;
    // With ownership the entry keeps the object alive. Without it the entry just watches, and the
    // object lives as long as the caller or another entity holds it.
    entry.Strong = FOwnsObjects ? entity : nullptr;
    entry.Weak = entity;
    entry.Object = entity.get();
    entry.Snapshot.clear();
    entry.RawSnapshot = false;
    FByObject[entity.get()] = &entry;
    return entry;
}

void TObjectManager::Forget(TEntry &entry)
{
    auto byObject = FByObject.find(entry.Object);
    // The address may have been taken over by a newer object with an entry of its own; that
    // mapping must survive.
    if (byObject != FByObject.end() && byObject->second == &entry)
        FByObject.erase(byObject);
    // The entry is destroyed here and with it Strong, so neither the reference nor an entity held
    // by nobody else may be used afterwards.
    FEntries.erase(entry.Id);
}

void TObjectManager::Unregister(TEntity &entity)
{
    TEntry *entry = EntryOf(entity);
    if (!entry)
        return;
    // Detach comes first, because Forget destroys the entry that supplies the descriptor and may
    // release the last reference to the entity. Callers that still need the entity afterwards hold
    // a shared pointer to it, as RemoveEntity and Evict do.
    Detach(*entry->Descriptor, entity);
    Forget(*entry);
}

// Gives the lazy members what they need to read later: the loader and, by kind, the target's
// descriptor, the owning entity or the key. The members keep pointers into the descriptor, so it
// must outlive the entities.
void TObjectManager::Attach(const TEntityDescriptor &descriptor, TEntity &entity, const QVariant &key)
{
    for (const TAssociationInfo &association : descriptor.Associations) {
        TLazyBase &lazy = association.Lazy(entity);
        lazy.FLoader = FLoader;
        lazy.FTargetDescriptor = association.Target;
    }
    for (const TListInfo &list : descriptor.Lists) {
        TOwnedListBase &items = list.List(entity);
        items.FLoader = FLoader;
        items.FOwner = &entity;
        items.FInfo = &list;
    }
    for (const TColumnInfo &column : descriptor.Columns)
        if (column.Lazy) {
            TBlob &blob = column.Blob(entity);
            blob.FLoader = FLoader;
            blob.FOwner = &descriptor;
            blob.FColumn = &column;
            // LoadBlob is called with a key and no entity, so the blob carries the key of its row
            // itself.
            blob.FKey = key;
        }
}

// Cuts just the way back to the manager. What was already loaded stays in the entity and can still
// be used.
void TObjectManager::Detach(const TEntityDescriptor &descriptor, TEntity &entity)
{
    for (const TAssociationInfo &association : descriptor.Associations)
        association.Lazy(entity).FLoader.reset();
    for (const TListInfo &list : descriptor.Lists)
        list.List(entity).FLoader.reset();
    for (const TColumnInfo &column : descriptor.Columns)
        if (column.Lazy)
            column.Blob(entity).FLoader.reset();
}

// Values are indexed by slot: the columns first, then the associations, so with 5 columns slot 5
// is the first association. Lazy columns stay unset, because reading them here would fetch their
// contents; FlushEntity goes by their FModified flag instead.
std::vector<QVariant> TObjectManager::Snapshot(const TEntityDescriptor &descriptor, const TEntity &entity) const
{
    std::vector<QVariant> values(descriptor.SlotCount());
    for (int slot = 0; slot < descriptor.SlotCount(); ++slot)
        if (slot >= int(descriptor.Columns.size()) || !descriptor.Columns[slot].Lazy)
            values[slot] = descriptor.SlotValue(entity, slot);
    return values;
}

bool TObjectManager::IsAttached(const TEntity &entity) const { return EntryOf(entity) != nullptr; }

// ---- statements

TObjectManager::TStatement TObjectManager::Prepare(const QString &sql, TCache cache)
{
    // Statements kept by the connection's driver live while it stays open; others end with the
    // transaction where the dialect binds them to it.
    const auto *kept = dynamic_cast<const TStatementKeepingDriver *>(FSqlConnection->Database().driver());
    // The serial tells how long prepared statements stay valid. When the driver's generation or
    // the connection's transaction serial has moved on, both caches are emptied before anything
    // old can be reused.
    const quint64 serial = kept ? kept->Generation() : FSqlConnection->TransactionSerial();
    if (FStatementSerial != serial) {
        FStatements.clear();
        FTextStatements.clear();
        FStatementSerial = serial;
    }
    auto prepare = [&] {
        auto query = std::make_shared<QSqlQuery>(FSqlConnection->Database());
        // Results are read from first to last with next() and not revisited, so the driver need
        // not buffer rows for going back.
        query->setForwardOnly(true);
        if (!query->prepare(sql))
            RaiseQueryError(*query, sql);
        return query;
    };
    // Where a statement is bound to the transaction it was prepared in, statements are kept only
    // inside a transaction, until it ends.
    const bool keep = cache != TCache::None && (TDialect::Of(FDialect).KeepsStatementsAcrossTransactions() ||
                                                kept || FSqlConnection->InTransaction());
    if (!keep)
        return TStatement(prepare(), sql, false);
    // A pooled connection keeps its statements for the units of work that follow this one.
    if (auto *keeping = dynamic_cast<TStatementKeepingConnectionAdapter *>(FConnection.get())) {
        // The serial goes into the search, so a statement from an earlier generation is not taken
        // for a current one.
        std::shared_ptr<QSqlQuery> statement = keeping->Statements().Find(sql, serial);
        if (!statement) {
            statement = prepare();
            keeping->Statements().Keep(sql, statement);
        }
        return TStatement(std::move(statement), sql, true);
    }
    // This cache holds texts built on the fly, such as UPDATEs for varying sets of columns, and
    // would otherwise grow without limit. It is emptied when a call finds more than 256 in it. A
    // statement in use survives through the pointer in its TStatement.
    if (cache == TCache::ByText && FTextStatements.size() > 256)
        FTextStatements.clear();
    // ByAddress takes the address of the QString as the key and saves hashing the text. It is
    // meant for strings stored in descriptors; a local string must go by text, because another
    // text could later stand at the same address.
    std::shared_ptr<QSqlQuery> &slot = cache == TCache::ByAddress ? FStatements[&sql] : FTextStatements[sql];
    // If preparing throws, the slot stays empty and the next call tries again.
    if (!slot)
        slot = prepare();
    return TStatement(slot, sql, true);
}

void TObjectManager::Execute(QSqlQuery &query, const QString &sql)
{
    const TEvent<TSqlExecutingArgs> &event = FExplorer->Events().SqlExecuting;
    // The bound values are gathered only when somebody listens. Subscribers are told before the
    // statement runs.
    if (event.HasSubscribers()) {
        const QVariantList params = query.boundValues();
        event.Invoke({sql, params});
    }
    if (!query.exec())
        RaiseQueryError(query, sql);
}

// Returns the rows as one flat list: with 3 columns, column 2 of row 1 is at 1 * 3 + 2 = 5. The
// result is read to its end and the statement released before returning, so the caller can load
// further entities, even with the same SQL, while it walks the rows.
std::vector<QVariant> TObjectManager::FetchRows(const QString &sql, const QVariantList &params, int columns)
{
    TStatement statement = Prepare(sql, TCache::ByText);
    for (int i = 0; i < params.size(); ++i)
        statement->bindValue(i, params[i]);
    Execute(statement.Query(), sql);
    std::vector<QVariant> values;
    while (statement->next())
        for (int column = 0; column < columns; ++column)
            values.push_back(statement->value(column));
    return values;
}

bool TObjectManager::Exists(const TEntityDescriptor &descriptor, const QVariant &key)
{
    // A key that the column cannot hold matches no row, so the answer needs no query.
    if (!descriptor.Key().CanHold(key))
        return false;
    TStatement statement = Prepare(descriptor.Sql(FDialect).Exists, TCache::ByAddress);
    statement->bindValue(0, key);
    Execute(statement.Query(), statement.Sql());
    return statement->next() && statement->value(0).toLongLong() > 0;
}

// ---- loading

std::shared_ptr<TEntity> TObjectManager::Find(const TEntityDescriptor &descriptor, const QVariant &id)
{
    // The descriptor must be the very one this manager's explorer holds, because identities are
    // built on its address.
    if (FExplorer->Find(descriptor.Type) != &descriptor)
        FExplorer->Descriptor(descriptor.Type); // raises: not mapped here
    return FindMapped(descriptor, id);
}

// Remembers the last class asked for, which saves the lookup when one class is asked for
// repeatedly. FLastType is set after the lookup, so a lookup that raises leaves the former pair
// intact.
const TEntityDescriptor &TObjectManager::Mapped(const std::type_info &type)
{
    if (!FLastType || *FLastType != type) {
        FLastDescriptor = &FExplorer->Descriptor(type);
        FLastType = &type;
    }
    return *FLastDescriptor;
}

std::shared_ptr<TEntity> TObjectManager::FindMapped(const TEntityDescriptor &descriptor, const QVariant &id)
{
    // A null key and one the column cannot hold give the same answer as a missing row: null,
    // without a query.
    if (id.isNull() || !descriptor.Key().CanHold(id))
        return nullptr;
    const QVariant key = descriptor.Key().Normalize(id);
    const TIdentity identity = IdentityOf(descriptor, key);
    // The map is asked before the database. A managed entity comes back as it stands, unsaved
    // changes included, and no SQL runs.
    if (TEntry *entry = LiveEntry(identity))
        return entry->Weak.lock();
    const QString &sql = descriptor.Sql(FDialect).FindById;
    TStatement statement = Prepare(sql, TCache::ByAddress);
    statement->bindValue(0, key);
    Execute(statement.Query(), sql);
    if (!statement->next())
        return nullptr;
    // The row is kept in SELECT order, value i belonging to slot SelectSlots[i]; Fill and
    // SnapshotOf both count on that order.
    const std::size_t width = descriptor.SelectSlots.size();
    std::vector<QVariant> row(width);
    for (std::size_t i = 0; i < width; ++i)
        row[i] = statement->value(int(i));
    return Adopt(descriptor, std::move(row), key, identity);
}

std::shared_ptr<TEntity> TObjectManager::Materialize(const TEntityDescriptor &descriptor, const QVariant *values,
                                                     bool overwrite)
{
    // The key has to be the first column of the SELECT, since the identity is taken from
    // values[0].
    const QVariant key = descriptor.Key().Normalize(values[0]);
    const TIdentity id = IdentityOf(descriptor, key);
    const std::size_t width = descriptor.SelectSlots.size();
    if (TEntry *entry = LiveEntry(id)) {
        std::shared_ptr<TEntity> known = entry->Weak.lock();
        // Without overwrite the managed instance wins and the row just read is ignored, which
        // protects unsaved changes. With it both members and snapshot take the new values, so the
        // entity counts as unchanged afterwards.
        if (overwrite) {
            Fill(descriptor, *known, values, key, true);
            entry->Snapshot.assign(values, values + width);
            entry->RawSnapshot = true;
        }
        return known;
    }
    return Adopt(descriptor, std::vector<QVariant>(values, values + width), key, id);
}

std::shared_ptr<TEntity> TObjectManager::Adopt(const TEntityDescriptor &descriptor, std::vector<QVariant> row,
                                               const QVariant &key, const TIdentity &id)
{
    // The order matters: Fill reads the row before it is moved away, and Enter clears the
    // snapshot, so the row can be put there only after it.
    std::shared_ptr<TEntity> entity = descriptor.Create();
    Fill(descriptor, *entity, row.data(), key, false);
    TEntry &entry = Enter(descriptor, entity, key, id);
    entry.Snapshot = std::move(row);
    entry.RawSnapshot = true;
    return entity;
}

const std::vector<QVariant> &TObjectManager::SnapshotOf(TEntry &entry) const
{
    // The conversion waits until a flush or comparison needs it, so entities that are merely read
    // do not pay for it. Normalizing keeps a mere difference of type between driver and member
    // from looking like a change.
    if (entry.RawSnapshot) {
        // The row as read, in SELECT order: now in slot order, each value as its member gives it.
        const TEntityDescriptor &descriptor = *entry.Descriptor;
        const int columns = int(descriptor.Columns.size());
        std::vector<QVariant> values(descriptor.SlotCount());
        for (std::size_t i = 0; i < descriptor.SelectSlots.size(); ++i) {
            const int slot = descriptor.SelectSlots[i];
            const QVariant &raw = entry.Snapshot[i];
            // For example, with 3 columns and SelectSlots {0, 2, 3}, the second value goes to slot
            // 2 and the third to association 0, while slot 1 stays unset.
            if (slot < columns)
                values[slot] = descriptor.Columns[slot].Normalize(raw);
            else if (!raw.isNull())
                values[slot] = descriptor.Associations[slot - columns].Target->Key().Normalize(raw);
        }
        entry.Snapshot = std::move(values);
        entry.RawSnapshot = false;
    }
    return entry.Snapshot;
}

// Puts a row into the members and sets lazy parts back to unread. Values set in the entity but not
// flushed are lost, which is what Refresh wants and what a new object does not mind.
void TObjectManager::Fill(const TEntityDescriptor &descriptor, TEntity &entity, const QVariant *values,
                          const QVariant &key, bool refresh)
{
    const int columns = int(descriptor.Columns.size());
    for (std::size_t i = 0; i < descriptor.SelectSlots.size(); ++i) {
        const int slot = descriptor.SelectSlots[i];
        if (slot < columns) {
            descriptor.Columns[slot].Set(entity, values[i]);
            continue;
        }
        const TAssociationInfo &association = descriptor.Associations[slot - columns];
        TLazyBase &lazy = association.Lazy(entity);
        // The old target is let go and the join column's key alone is kept; the target is fetched
        // when it is first asked for.
        lazy.FTarget.reset();
        lazy.FWeakTarget.reset();
        lazy.FKey = values[i].isNull() ? QVariant() : association.Target->Key().Normalize(values[i]);
        // A NULL join column: no target, and nothing to read later.
        lazy.FLoaded = lazy.FKey.isNull();
    }
    for (const TColumnInfo &column : descriptor.Columns)
        if (column.Lazy) {
            TBlob &blob = column.Blob(entity);
            // The contents belong to the earlier state of the row. Clearing FModified also drops
            // contents that were set but not written.
            blob.FData = QByteArray();
            blob.FLoaded = false;
            blob.FModified = false;
        }
    for (const TListInfo &list : descriptor.Lists) {
        // FRefresh has to be worked out before FLoaded is cleared below. A list still waiting from
        // an earlier refresh keeps its mark, so its children are overwritten when it is finally
        // read.
        TOwnedListBase &items = list.List(entity);
        // A refreshed owner's children are read afresh too when the list cascades refresh.
        items.FRefresh = refresh && (items.FLoaded || items.FRefresh) && list.Cascade.testFlag(TCascadeType::Refresh);
        items.FItems.clear();
        items.FRemoved.clear();
        items.FLoaded = false;
    }
    Attach(descriptor, entity, key);
}

void TObjectManager::LoadList(TEntity &owner, const TListInfo &list)
{
    TOwnedListBase &items = list.List(owner);
    const TEntityDescriptor &item = *list.Item;
    // Back references need a shared pointer to the owner, and the entry is what supplies it. An
    // owner that is no longer managed cannot read its lists.
    const std::shared_ptr<TEntity> ownerShared = SharedOf(owner);
    if (!ownerShared)
        RaiseDetachedLazyMember();
    const QVariant ownerKey = list.Owner->Key().Normalize(list.Owner->IdValue(owner));
    const int width = int(item.SelectSlots.size());
    // The rows are fetched before the old items are cleared, so a failing query leaves the list as
    // it was.
    const std::vector<QVariant> rows = FetchRows(list.LoadSql[int(FDialect)], {ownerKey}, width);
    const bool overwrite = items.FRefresh;
    items.FItems.clear();
    for (std::size_t row = 0; row < rows.size(); row += width) {
        std::shared_ptr<TEntity> child = Materialize(item, rows.data() + row, overwrite);
        // The child's association is pointed at the owner in hand, so going from child to owner
        // needs no query.
        if (list.Back)
            SetBackReference(list, *child, ownerShared);
        items.FItems.push_back(std::move(child));
    }
    // Set last: if building a child throws, the list still counts as unread and is read again at
    // the next access.
    items.FLoaded = true;
    items.FRefresh = false;
}

// The reference is weak on purpose. The owner's list holds the child strongly, and a strong
// pointer back would form a ring that keeps both alive for good. FLoaded is set so that the target
// counts as known and is not fetched.
void TObjectManager::SetBackReference(const TListInfo &list, TEntity &child, const std::shared_ptr<TEntity> &owner)
{
    TLazyBase &lazy = list.Back->Lazy(child);
    lazy.FTarget.reset();
    lazy.FWeakTarget = owner;
    lazy.FKey = QVariant();
    lazy.FLoaded = true;
}

QByteArray TObjectManager::LoadBlob(const TEntityDescriptor &descriptor, const TColumnInfo &column, const QVariant &key)
{
    // A joined entity spreads its columns over several tables, so the contents are read from the
    // table that holds this column, under that table's own key column.
    const bool joined = descriptor.IsJoined();
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                            .arg(column.Name,
                                 joined ? descriptor.JoinedTables[column.TableIndex].Table : descriptor.QualifiedTable(),
                                 joined ? descriptor.JoinedTables[column.TableIndex].KeyColumn : descriptor.Key().Name);
    const std::vector<QVariant> rows = FetchRows(sql, {key}, 1);
    // A missing row and a NULL column both give an empty array, so the caller cannot tell them
    // apart.
    if (rows.empty() || rows.front().isNull())
        return {};
    return rows.front().toByteArray();
}

std::vector<std::shared_ptr<TEntity>> TObjectManager::Run(const TEntityDescriptor &descriptor,
                                                           const TSqlCommand &command)
{
    const int width = int(descriptor.SelectSlots.size());
    const std::vector<QVariant> rows = FetchRows(command.Text, command.Params, width);
    std::vector<std::shared_ptr<TEntity>> entities;
    // 12 values at a width of 4 reserve room for 3 entities; std::max keeps the division valid for
    // a width of 0.
    entities.reserve(rows.size() / std::max(width, 1));
    // Entities already managed are returned as they are, without taking the row's values. A row
    // that occurs twice gives the same object twice.
    for (std::size_t row = 0; row < rows.size(); row += width)
        entities.push_back(Materialize(descriptor, rows.data() + row, false));
    return entities;
}

// ---- writing

void TObjectManager::Save(const std::shared_ptr<TEntity> &entity)
{
    if (!entity)
        throw ETarvikPersistenceException(QStringLiteral("Nenhum objeto informado para salvar."));
    const TEntityDescriptor &descriptor = DescriptorOf(*entity);
    // Saving is for objects new to this manager; changes to a managed one are written by Flush.
    if (EntryOf(*entity))
        throw ETarvikPersistenceException(
            QStringLiteral("O objeto de %1 já está salvo neste gerenciador.").arg(descriptor.ClassName));
    Atomically([&] { Insert(descriptor, entity); });
}

// Goes from associations to key, event, row and finally lists. Associated objects come first
// because this row stores their keys, and owned lists last because their rows need this key. A
// cascade that returns to an entity still being inserted stops at the guard.
void TObjectManager::Insert(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity,
                            const TListInfo *list, const QVariant &ownerKey, bool keepKey)
{
    TBusyGuard busy(FBusy, entity.get());
    if (!busy.Entered())
        return;
    CascadeAssociations(descriptor, *entity);

    // keepKey marks an entity whose key was set beforehand and must be written as it is instead of
    // being generated.
    const bool fromSequence = descriptor.KeyKind == TKeyKind::Sequence && !keepKey;
    // The key is made before the Inserting event, so subscribers see it already; a key set by the
    // caller is kept.
    if (descriptor.KeyKind == TKeyKind::Guid && !descriptor.HasIdValue(*entity))
        descriptor.Key().Set(*entity, TSmartGuid36Generator().GenerateId());

    TManagerEvents &events = FExplorer->Events();
    // The values to write are read further down, after the event, so the row gets what the entity
    // holds once the subscribers have run.
    if (events.Inserting.HasSubscribers()) {
        const QVariantMap state = descriptor.ColumnValues(*entity);
        events.Inserting.Invoke({*this, descriptor, *entity, &state});
    }

    const TEntitySql &sql = descriptor.Sql(FDialect);
    // Without a back association the item has no member for its owner's key. The key is then added
    // to the INSERT as an extra column.
    const bool withForeignColumn = list && !list->Back;
    if (descriptor.IsJoined()) {
        InsertJoined(descriptor, entity, fromSequence, withForeignColumn ? list : nullptr, ownerKey);
        return;
    }
    // The first two texts are stored and can be cached by address. The third is put together here
    // as a temporary string and has to be cached by its text.
    std::optional<TStatement> statement;
    if (!withForeignColumn)
        statement.emplace(Prepare(fromSequence ? sql.Insert : sql.InsertWithKey, TCache::ByAddress));
    else if (fromSequence)
        statement.emplace(Prepare(list->InsertSql[int(FDialect)], TCache::ByAddress));
    else
        statement.emplace(
            Prepare(Internal::InsertWithForeignColumn(sql.InsertWithKey, list->ForeignColumn), TCache::ByText));
    // The values written are the new entry's snapshot.
    std::vector<QVariant> values(descriptor.SlotCount());
    int param = 0;
    // Slot 0 is the key and is left out when the database generates it. With 4 slots, 1 to 3 then
    // go to parameters 0 to 2, and the owner's key, if needed, to parameter 3.
    for (int slot = fromSequence ? 1 : 0; slot < descriptor.SlotCount(); ++slot) {
        values[slot] = descriptor.SlotValue(*entity, slot);
        (*statement)->bindValue(param++, values[slot]);
    }
    if (withForeignColumn)
        (*statement)->bindValue(param++, ownerKey);
    Execute(statement->Query(), statement->Sql());
    if (fromSequence) {
        // The generated key comes back as a result row of the INSERT itself. It is stored in the
        // entity before InsertDone registers it under that key.
        if (!(*statement)->next())
            throw ETarvikPersistenceException(
                QStringLiteral("A inclusão em %1 não devolveu a chave gerada.").arg(descriptor.Table));
        descriptor.Key().Set(*entity, (*statement)->value(0));
    }
    // Released before InsertDone, whose cascade into the lists may insert another object of the
    // same class with the same cached statement.
    statement.reset();
    InsertDone(descriptor, entity, std::move(values));
}

void TObjectManager::InsertJoined(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &shared,
                                  bool fromSequence,
                                  const TListInfo *list, const QVariant &ownerKey)
{
    // The root's row first (it takes the key), then each derived table's with the same key.
    TEntity &entity = *shared;
    std::vector<QVariant> values(descriptor.SlotCount());
    for (std::size_t i = 0; i < descriptor.JoinedTables.size(); ++i) {
        const TJoinedTable &table = descriptor.JoinedTables[i];
        // The last table is that of the entity's own class, and it alone receives the owner's
        // foreign column.
        const bool own = i + 1 == descriptor.JoinedTables.size();
        // With three tables, the root generates the key at i = 0 and tables 1 and 2 are written
        // with it.
        const bool generate = i == 0 && fromSequence;
        QString text = generate ? table.Insert[int(FDialect)] : table.InsertWithKey[int(FDialect)];
        if (own && list)
            text = Internal::InsertWithForeignColumn(text, list->ForeignColumn);
        TStatement statement = Prepare(text, TCache::ByText);
        int param = 0;
        if (!generate)
            statement->bindValue(param++, descriptor.IdValue(entity));
        // The order of binding must match the INSERT text: the key unless generated, then the
        // table's slots, then the owner's key.
        for (int slot : table.Slots) {
            values[slot] = descriptor.SlotValue(entity, slot);
            statement->bindValue(param++, values[slot]);
        }
        if (own && list)
            statement->bindValue(param++, ownerKey);
        Execute(statement.Query(), statement.Sql());
        if (generate) {
            if (!statement->next())
                throw ETarvikPersistenceException(
                    QStringLiteral("A inclusão em %1 não devolveu a chave gerada.").arg(table.Table));
            // Has to be stored before the next round, which reads it back through IdValue for the
            // derived row.
            descriptor.Key().Set(entity, statement->value(0));
        }
    }
    InsertDone(descriptor, shared, std::move(values));
}

void TObjectManager::InsertDone(const TEntityDescriptor &descriptor, const std::shared_ptr<TEntity> &entity,
                                std::vector<QVariant> values)
{
    // The contents went out with the INSERT; without this the next flush would write them once
    // more.
    for (const TColumnInfo &column : descriptor.Columns)
        if (column.Lazy)
            column.Blob(*entity).FModified = false;
    // A generated key was not among the values bound, so the snapshot's first slot is filled in
    // now.
    values[0] = descriptor.IdValue(*entity);
    TManagerEvents &events = FExplorer->Events();
    // Registration precedes the event and the lists: FlushLists takes the owner's key from the
    // entry, and a child that cascades back must find its owner managed.
    Register(descriptor, entity).Snapshot = std::move(values);
    Written(entity, true);
    if (events.Inserted.HasSubscribers()) {
        const QVariantMap state = descriptor.ColumnValues(*entity);
        events.Inserted.Invoke({*this, descriptor, *entity, &state});
    }
    FlushLists(descriptor, *entity);
}

// Returns the instance that now stands for the row. It may be another object than the one passed
// in, and callers must then put it in place of theirs.
std::shared_ptr<TEntity> TObjectManager::SaveOrUpdate(const TEntityDescriptor &descriptor,
                                                      const std::shared_ptr<TEntity> &entity, const TListInfo *list,
                                                      const QVariant &ownerKey)
{
    if (EntryOf(*entity)) {
        FlushEntity(descriptor, *entity);
        return entity;
    }
    if (!descriptor.HasIdValue(*entity)) {
        Insert(descriptor, entity, list, ownerKey);
        return entity;
    }
    // An object that carries its key: when its row exists, its state goes into the managed
    // instance of that row (only what differs is written); else it is inserted with that key.
    if (std::shared_ptr<TEntity> managed = Find(descriptor, descriptor.IdValue(*entity))) {
        CopyState(descriptor, *entity, *managed, true);
        FlushEntity(descriptor, *managed);
        return managed;
    }
    // The key is known but has no row, so keepKey is set and the INSERT uses that key even where
    // the class normally generates one.
    Insert(descriptor, entity, list, ownerKey, true);
    return entity;
}

// Sees to it that the targets of loaded associations have a key before this entity's row is
// written. A managed target is flushed when the association cascades saves. An unmanaged one is
// saved by cascade; without the cascade it passes if it has a key, since the join column needs no
// more.
void TObjectManager::CascadeAssociations(const TEntityDescriptor &descriptor, TEntity &entity)
{
    for (const TAssociationInfo &association : descriptor.Associations) {
        TLazyBase &lazy = association.Lazy(entity);
        if (!lazy.Loaded())
            continue; // referred to by its key only
        const std::shared_ptr<TEntity> target = TargetOf(lazy);
        if (!target)
            continue;
        const TEntityDescriptor &targetDescriptor = *association.Target;
        const bool cascade = association.Cascade.testFlag(TCascadeType::Save);
        if (EntryOf(*target)) {
            if (cascade)
                FlushEntity(targetDescriptor, *target);
        } else if (cascade) {
            // The saved target may be a managed instance that took over the state, so the
            // association is moved to it and does not keep the unmanaged copy.
            if (std::shared_ptr<TEntity> saved = SaveOrUpdate(targetDescriptor, target); saved != target)
                lazy.Assign(saved);
        } else if (!targetDescriptor.HasIdValue(*target)) {
            throw ETarvikPersistenceException(
                QStringLiteral("A associação \"%1\" de %2 refere-se a um objeto de %3 que ainda não foi salvo.")
                    .arg(association.Member, descriptor.ClassName, targetDescriptor.ClassName));
        }
    }
}

// Writes what differs between the members and the snapshot, then goes on to the lists, even when
// no column changed. An entity without an entry is passed over in silence, so callers may hold one
// that was removed along the way.
void TObjectManager::FlushEntity(const TEntityDescriptor &descriptor, TEntity &entity)
{
    TEntry *entry = EntryOf(entity);
    if (!entry)
        return;
    TBusyGuard busy(FBusy, &entity);
    if (!busy.Entered())
        return;
    CascadeAssociations(descriptor, entity);
    // Cascading may have flushed the owner of a list this entity was taken out of, which deleted
    // it: nothing is left to write.
    entry = EntryOf(entity);
    if (!entry)
        return;

    // The UPDATE addresses the row by the key it was read with; a changed key would silently
    // write the other columns to the old row and drop the change.
    if (const QVariant key = descriptor.IdValue(entity); !sameValue(key, entry->Key))
        throw ETarvikPersistenceException(
            QStringLiteral("A chave de %1 não pode ser alterada (de \"%2\" para \"%3\").")
                .arg(descriptor.ClassName, entry->Key.toString(), key.toString()));

    const int count = descriptor.SlotCount();
    const int columns = int(descriptor.Columns.size());
    const std::vector<QVariant> &snapshot = SnapshotOf(*entry);
    // The snapshot is empty after Update and after a rolled-back write. What the row holds is then
    // unknown, so each slot that is not lazy counts as changed.
    const bool all = snapshot.empty();
    std::vector<QVariant> current(count);
    std::vector<int> changed;
    // Starts at 1 because the key was checked above and is not updated. With a snapshot of 7, A,
    // 10 and members 7, A, 12, just slot 2 is listed and the UPDATE sets one column.
    for (int slot = 1; slot < count; ++slot) {
        if (slot < columns && descriptor.Columns[slot].Lazy) {
            TBlob &blob = descriptor.Columns[slot].Blob(entity);
            // Contents are not compared, since there is no old value to compare with. They are
            // written when set anew or, without a snapshot, when they are at hand; unread ones are
            // not fetched for this.
            if (blob.FModified || (all && blob.Loaded())) {
                current[slot] = descriptor.Columns[slot].Get(entity);
                changed.push_back(slot);
            }
            continue;
        }
        current[slot] = descriptor.SlotValue(entity, slot);
        if (all || !sameValue(current[slot], snapshot[slot]))
            changed.push_back(slot);
    }

    if (!changed.empty()) {
        TManagerEvents &events = FExplorer->Events();
        const bool announce = events.Updating.HasSubscribers() || events.Updated.HasSubscribers();
        QVariantMap oldState, newState;
        QStringList changedColumns;
        // The states are collected before anything is written, while the snapshot still holds the
        // old values. Without a snapshot the old state stays empty.
        if (announce) {
            if (!all)
                for (int slot = 0; slot < count; ++slot)
                    if (slot >= columns || !descriptor.Columns[slot].Lazy)
                        oldState.insert(descriptor.SlotColumn(slot), snapshot[slot]);
            newState = descriptor.ColumnValues(entity);
            for (int slot : changed)
                changedColumns << descriptor.SlotColumn(slot);
            events.Updating.Invoke({*this, descriptor, entity, &newState, &oldState, &changedColumns});
        }
        // One UPDATE for each table that holds a changed column (one table unless joined).
        const int tables = descriptor.IsJoined() ? int(descriptor.JoinedTables.size()) : 1;
        for (int table = 0; table < tables; ++table) {
            QStringList assignments;
            std::vector<int> tableSlots;
            for (int slot : changed)
                if (descriptor.TableIndexOfSlot(slot) == table) {
                    assignments << descriptor.SlotColumn(slot) + QStringLiteral(" = ?");
                    tableSlots.push_back(slot);
                }
            // A joined entity's table without a changed column gets no UPDATE.
            if (tableSlots.empty())
                continue;
            const bool joined = descriptor.IsJoined();
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                    .arg(joined ? descriptor.JoinedTables[table].Table : descriptor.QualifiedTable(),
                                         assignments.join(QStringLiteral(", ")),
                                         joined ? descriptor.JoinedTables[table].KeyColumn : descriptor.Key().Name);
            // The text depends on which columns changed, so it is cached by text: the same set of
            // columns reuses one statement.
            TStatement statement = Prepare(sql, TCache::ByText);
            int param = 0;
            for (int slot : tableSlots)
                statement->bindValue(param++, current[slot]);
            // param has moved past the assignments and now stands at the placeholder of the WHERE.
            // The key comes from the entry, the one the row was found under.
            statement->bindValue(param, entry->Key);
            Execute(statement.Query(), sql);
            requireRowTouched(statement.Query(), descriptor, entry->Key);
        }
        Written(SharedOf(entity), false);
        // SnapshotOf has already put the snapshot in slot order, so single slots can be replaced.
        // An empty one has no slots to replace and is taken anew as a whole.
        if (all) {
            entry->Snapshot = Snapshot(descriptor, entity);
        } else {
            for (int slot : changed)
                entry->Snapshot[slot] = current[slot];
        }
        for (const TColumnInfo &column : descriptor.Columns)
            if (column.Lazy)
                column.Blob(entity).FModified = false;
        if (announce)
            events.Updated.Invoke({*this, descriptor, entity, &newState, &oldState, &changedColumns});
    }
    FlushLists(descriptor, entity);
}

// Brings the rows of owned lists in line with the items: children are saved or flushed first, then
// those taken out are deleted or unlinked. The entity must be registered by now, because its key
// is read from the entry.
void TObjectManager::FlushLists(const TEntityDescriptor &descriptor, TEntity &entity)
{
    std::shared_ptr<TEntity> owner;
    QVariant ownerKey;
    for (const TListInfo &list : descriptor.Lists) {
        TOwnedListBase &items = list.List(entity);
        // A list that was not read cannot have been changed, and reading it just for this would
        // cost a query.
        if (!items.FLoaded)
            continue;
        if (!owner) {
            owner = SharedOf(entity);
            ownerKey = EntryOf(entity)->Key;
        }
        const TEntityDescriptor &item = *list.Item;
        // Works on a copy, because the loop replaces elements in FItems and the cascades may come
        // back to this list.
        const std::vector<std::shared_ptr<TEntity>> children = items.FItems;
        for (const std::shared_ptr<TEntity> &child : children) {
            // Set before the child is saved, so that its row can take the owner's key from the
            // association.
            if (list.Back)
                SetBackReference(list, *child, owner);
            if (EntryOf(*child)) {
                if (list.Cascade & (TCascade(TCascadeType::Save) | TCascadeType::Flush))
                    FlushEntity(item, *child);
            } else if (list.Cascade.testFlag(TCascadeType::Save)) {
                // The list and the owner's key go along for items without a back association,
                // whose INSERT needs the extra column.
                std::shared_ptr<TEntity> saved = SaveOrUpdate(item, child, &list, ownerKey);
                if (saved != child)
                    std::replace(items.FItems.begin(), items.FItems.end(), child, saved);
                RaiseCollectionEvent(true, list, entity, *saved);
            } else if (!item.HasIdValue(*child)) {
                throw ETarvikPersistenceException(
                    QStringLiteral("A lista \"%1\" de %2 contém um objeto de %3 que ainda não foi salvo.")
                        .arg(list.Member, descriptor.ClassName, item.ClassName));
            }
        }
        std::vector<std::shared_ptr<TEntity>> removed;
        // Emptied before the work starts, so a cascade that comes back to this list does not
        // handle the same children twice.
        removed.swap(items.FRemoved);
        for (const std::shared_ptr<TEntity> &child : removed) {
            TEntry *childEntry = EntryOf(*child);
            if (!childEntry)
                continue;
            // With RemoveOrphans the child's row is deleted. Otherwise a list without a back
            // association runs its unlink statement for the child's key. With a back association
            // and no RemoveOrphans nothing is written here, and just the event is raised.
            if (list.Cascade.testFlag(TCascadeType::RemoveOrphans)) {
                RemoveEntity(item, *child);
            } else if (!list.Back) {
                TStatement statement = Prepare(list.UnlinkSql[int(FDialect)], TCache::ByAddress);
                statement->bindValue(0, childEntry->Key);
                Execute(statement.Query(), statement.Sql());
                requireRowTouched(statement.Query(), item, childEntry->Key);
            }
            RaiseCollectionEvent(false, list, entity, *child);
        }
    }
}

void TObjectManager::RaiseCollectionEvent(bool added, const TListInfo &list, TEntity &owner, TEntity &item)
{
    TEvent<TCollectionEventArgs> &event =
        added ? FExplorer->Events().CollectionItemAdded : FExplorer->Events().CollectionItemRemoved;
    if (event.HasSubscribers())
        event.Invoke({*this, *list.Owner, owner, list, item});
}

// Takes an object that carries its key under management without reading or writing its row. A
// missing row shows up at the next flush, when the UPDATE touches nothing.
void TObjectManager::Update(const std::shared_ptr<TEntity> &entity)
{
    const TEntityDescriptor &descriptor = DescriptorOf(*entity);
    if (EntryOf(*entity))
        return;
    if (!descriptor.HasIdValue(*entity))
        throw ETarvikPersistenceException(
            QStringLiteral("O objeto de %1 não tem chave; use Save para incluí-lo.").arg(descriptor.ClassName));
    Register(descriptor, entity);
}

void TObjectManager::Flush()
{
    Atomically([&] {
        // Flushing may add entries and remove others, which would upset a walk over FEntries. The
        // strong pointers also keep the objects alive until their turn; one that was removed
        // meanwhile is skipped by FlushEntity.
        std::vector<std::pair<const TEntityDescriptor *, std::shared_ptr<TEntity>>> live;
        live.reserve(FEntries.size());
        for (auto &[id, entry] : FEntries)
            if (std::shared_ptr<TEntity> entity = entry.Weak.lock())
                live.emplace_back(entry.Descriptor, std::move(entity));
        for (auto &[descriptor, entity] : live)
            FlushEntity(*descriptor, *entity);
    });
}

void TObjectManager::Flush(TEntity &entity)
{
    Atomically([&] {
        const TEntry *entry = EntryOf(entity);
        if (!entry)
            raiseNotManaged(DescriptorOf(entity));
        const TEntityDescriptor &descriptor = *entry->Descriptor;
        // Uses FCascading and not FBusy: FlushEntity enters the entity in FBusy itself and would
        // return at once if it were there already.
        TBusyGuard busy(FCascading, &entity);
        if (!busy.Entered())
            return;
        FlushEntity(descriptor, entity);
        // FlushEntity follows associations that cascade Save; this loop adds those that cascade
        // Flush. The nested call joins the transaction already open.
        for (const TAssociationInfo &association : descriptor.Associations) {
            TLazyBase &lazy = association.Lazy(entity);
            if (!lazy.Loaded() || !association.Cascade.testFlag(TCascadeType::Flush))
                continue;
            if (std::shared_ptr<TEntity> target = TargetOf(lazy); target && EntryOf(*target))
                Flush(*target);
        }
    });
}

void TObjectManager::Remove(TEntity &entity)
{
    Atomically([&] {
        const TEntry *entry = EntryOf(entity);
        if (!entry)
            raiseNotManaged(DescriptorOf(entity));
        const TEntityDescriptor &descriptor = *entry->Descriptor;
        // A removed child leaves the loaded lists that hold it; else its owner's next flush would
        // insert it again.
        for (auto &[id, owner] : FEntries)
            for (const TListInfo &list : owner.Descriptor->Lists) {
                // Only lists whose item descriptor is exactly that of the removed entity are
                // searched.
                const std::shared_ptr<TEntity> object = list.Item == &descriptor ? owner.Weak.lock() : nullptr;
                if (!object || !list.List(*object).FLoaded)
                    continue;
                // Taken straight out of FItems without a note in FRemoved, since the row itself is
                // deleted below.
                std::erase_if(list.List(*object).FItems, [&](const auto &item) { return item.get() == &entity; });
            }
        RemoveEntity(descriptor, entity);
    });
}

// Deletes in the order that foreign keys demand: owned children, then the entity's own row, then
// the associated objects it referred to. An entity that is not managed is passed over, which also
// ends a cascade that meets one already removed.
void TObjectManager::RemoveEntity(const TEntityDescriptor &descriptor, TEntity &entity)
{
    TEntry *entry = EntryOf(entity);
    if (!entry)
        return;
    // Unregister may drop the manager's reference, yet the Deleted event and the cascade below
    // still use the entity. The key is taken out for the same reason, as the entry does not
    // survive either.
    const std::shared_ptr<TEntity> keep = entry->Weak.lock();
    const QVariant key = entry->Key;

    // Owned children first.
    for (const TListInfo &list : descriptor.Lists) {
        if (!list.Cascade.testFlag(TCascadeType::Remove))
            continue;
        TOwnedListBase &items = list.List(entity);
        // Goes through Items() and not the raw FItems. Children taken out but not flushed yet are
        // added, because their rows still exist and refer to this one.
        std::vector<std::shared_ptr<TEntity>> children = items.Items();
        children.insert(children.end(), items.FRemoved.begin(), items.FRemoved.end());
        for (const std::shared_ptr<TEntity> &child : children)
            RemoveEntity(*list.Item, *child);
        items.FItems.clear();
        items.FRemoved.clear();
    }
    // Collected now but removed last, because this entity's row holds their keys until it is
    // deleted.
    std::vector<std::pair<const TEntityDescriptor *, std::shared_ptr<TEntity>>> targets;
    for (const TAssociationInfo &association : descriptor.Associations) {
        TLazyBase &lazy = association.Lazy(entity);
        if (association.Cascade.testFlag(TCascadeType::Remove) && lazy.Loaded())
            if (std::shared_ptr<TEntity> target = TargetOf(lazy))
                targets.emplace_back(association.Target, std::move(target));
    }

    // The state is captured before the deletion, so the Deleted event reports the values the
    // entity had then.
    TManagerEvents &events = FExplorer->Events();
    QVariantMap state;
    if (events.Deleting.HasSubscribers() || events.Deleted.HasSubscribers())
        state = descriptor.ColumnValues(entity);
    if (events.Deleting.HasSubscribers())
        events.Deleting.Invoke({*this, descriptor, entity, nullptr, &state});
    if (descriptor.IsJoined()) {
        // The derived rows first, the root's last.
        for (auto table = descriptor.JoinedTables.rbegin(); table != descriptor.JoinedTables.rend(); ++table) {
            TStatement statement = Prepare(table->Delete[int(FDialect)], TCache::ByAddress);
            statement->bindValue(0, key);
            Execute(statement.Query(), statement.Sql());
            requireRowTouched(statement.Query(), descriptor, key);
        }
    } else {
        TStatement statement = Prepare(descriptor.Sql(FDialect).Delete, TCache::ByAddress);
        statement->bindValue(0, key);
        Execute(statement.Query(), statement.Sql());
        requireRowTouched(statement.Query(), descriptor, key);
    }
    // The entity is already unmanaged when the Deleted subscribers are called.
    Unregister(entity);
    if (events.Deleted.HasSubscribers())
        events.Deleted.Invoke({*this, descriptor, entity, nullptr, &state});
    for (auto &[targetDescriptor, target] : targets)
        RemoveEntity(*targetDescriptor, *target);
}

// Reads the row again and replaces the members, dropping unsaved changes. Associations that
// cascade Refresh follow, and FCascading ends the walk where they lead back to an entity being
// refreshed.
void TObjectManager::Refresh(TEntity &entity)
{
    TEntry *entry = EntryOf(entity);
    if (!entry)
        raiseNotManaged(DescriptorOf(entity));
    TBusyGuard busy(FCascading, &entity);
    if (!busy.Entered())
        return;
    const TEntityDescriptor &descriptor = *entry->Descriptor;
    // Gathered before Fill, which resets the associations to unread and would leave nothing to
    // cascade to.
    std::vector<std::shared_ptr<TEntity>> targets;
    for (const TAssociationInfo &association : descriptor.Associations) {
        TLazyBase &lazy = association.Lazy(entity);
        if (association.Cascade.testFlag(TCascadeType::Refresh) && lazy.Loaded())
            if (std::shared_ptr<TEntity> target = TargetOf(lazy); target && EntryOf(*target))
                targets.push_back(std::move(target));
    }
    const QVariant key = entry->Key;
    const int width = int(descriptor.SelectSlots.size());
    const std::vector<QVariant> row = FetchRows(descriptor.Sql(FDialect).FindById, {key}, width);
    // Checked before the members are touched, so an entity whose row is gone keeps its values when
    // the error is raised.
    if (row.empty())
        raiseRowGone(descriptor, key);
    Fill(descriptor, entity, row.data(), key, true);
    TEntry *refreshed = EntryOf(entity);
    // The new row becomes the snapshot, in SELECT order and hence marked raw; the entity then
    // counts as unchanged.
    refreshed->Snapshot = row;
    refreshed->RawSnapshot = true;
    for (const std::shared_ptr<TEntity> &target : targets)
        Refresh(*target);
}

// Takes the entity out of management without writing its changes. The cascade follows loaded
// associations and lists only, so evicting runs no query.
void TObjectManager::Evict(TEntity &entity)
{
    const TEntry *entry = EntryOf(entity);
    if (!entry)
        return;
    const TEntityDescriptor &descriptor = *entry->Descriptor;
    const std::shared_ptr<TEntity> keep = entry->Weak.lock();
    std::vector<std::shared_ptr<TEntity>> cascade;
    for (const TAssociationInfo &association : descriptor.Associations) {
        TLazyBase &lazy = association.Lazy(entity);
        if (association.Cascade.testFlag(TCascadeType::Evict) && lazy.Loaded())
            if (std::shared_ptr<TEntity> target = TargetOf(lazy))
                cascade.push_back(std::move(target));
    }
    for (const TListInfo &list : descriptor.Lists) {
        const TOwnedListBase &items = list.List(entity);
        if (list.Cascade.testFlag(TCascadeType::Evict) && items.FLoaded)
            cascade.insert(cascade.end(), items.FItems.begin(), items.FItems.end());
    }
    // Unregistered before the cascade goes on: when a child leads back here, EntryOf finds nothing
    // and the recursion ends.
    Unregister(entity);
    for (const std::shared_ptr<TEntity> &other : cascade)
        Evict(*other);
}

void TObjectManager::Clear()
{
    // Unregister erases from FEntries, so the living objects are collected first. Changes that
    // were not flushed are not written.
    std::vector<std::shared_ptr<TEntity>> live;
    for (auto &[id, entry] : FEntries)
        if (std::shared_ptr<TEntity> entity = entry.Weak.lock())
            live.push_back(std::move(entity));
    for (const std::shared_ptr<TEntity> &entity : live)
        Unregister(*entity);
    // Entries whose objects had already gone were not collected above and go here.
    FEntries.clear();
    FByObject.clear();
}

// ---- merge and replicate

std::shared_ptr<TEntity> TObjectManager::Merge(const TEntity &source)
{
    return Atomically([&]() -> std::shared_ptr<TEntity> {
        const TEntityDescriptor &descriptor = DescriptorOf(source);
        // A source that is itself managed here needs no merging and comes back as it is.
        if (const TEntry *entry = EntryOf(source))
            return entry->Weak.lock();
        if (!descriptor.HasIdValue(source)) {
            // The source stays unmanaged: a copy of it is inserted, and that copy is what the
            // caller gets.
            std::shared_ptr<TEntity> copy = Copy(descriptor, source);
            Insert(descriptor, copy);
            return copy;
        }
        std::shared_ptr<TEntity> managed = Find(descriptor, descriptor.IdValue(source));
        if (!managed)
            throw ETarvikPersistenceException(QStringLiteral("Objeto de %1 com a chave %2 não encontrado.")
                                                  .arg(descriptor.ClassName, descriptor.IdValue(source).toString()));
        // Sets members only. The managed instance's own columns are written at the next flush,
        // where the comparison with its snapshot picks out what differs.
        CopyState(descriptor, source, *managed, true);
        return managed;
    });
}

// Differs from Merge in two ways: the state is written at once, and a source whose key has no row
// is inserted under that key instead of being refused.
std::shared_ptr<TEntity> TObjectManager::Replicate(const TEntity &source)
{
    return Atomically([&]() -> std::shared_ptr<TEntity> {
        const TEntityDescriptor &descriptor = DescriptorOf(source);
        if (const TEntry *entry = EntryOf(source)) {
            std::shared_ptr<TEntity> managed = entry->Weak.lock();
            FlushEntity(descriptor, *managed);
            return managed;
        }
        if (!descriptor.HasIdValue(source))
            return Merge(source);
        if (std::shared_ptr<TEntity> existing = Find(descriptor, descriptor.IdValue(source))) {
            CopyState(descriptor, source, *existing, true);
            FlushEntity(descriptor, *existing);
            return existing;
        }
        std::shared_ptr<TEntity> copy = Copy(descriptor, source);
        Insert(descriptor, copy, nullptr, QVariant(), true);
        return copy;
    });
}

std::shared_ptr<TEntity> TObjectManager::Copy(const TEntityDescriptor &descriptor, const TEntity &source)
{
    std::shared_ptr<TEntity> copy = descriptor.Create();
    // With merge off the key is copied too, and loaded lists are copied whatever their cascade.
    CopyState(descriptor, source, *copy, false);
    return copy;
}

// Carries the state of a source over to a target, either a managed instance (merge) or a fresh
// copy. What the source has not loaded does not overwrite the target's contents or lists, and
// associated objects are replaced by their managed instances where there are any.
void TObjectManager::CopyState(const TEntityDescriptor &descriptor, const TEntity &source, TEntity &target, bool merge)
{
    // The member accessors take a non-const entity; the source itself is only read.
    TEntity &from = const_cast<TEntity &>(source);
    for (const TColumnInfo &column : descriptor.Columns) {
        // A managed target keeps its key, which FlushEntity would otherwise refuse as altered.
        if (&column == &descriptor.Key() && merge)
            continue;
        if (column.Lazy) {
            const TBlob &blob = column.Blob(from);
            if (blob.Loaded())
                column.Blob(target).SetData(blob.FData);
            continue;
        }
        column.Set(target, column.Get(source));
    }
    for (const TAssociationInfo &association : descriptor.Associations) {
        const TLazyBase &lazy = association.Lazy(from);
        TLazyBase &into = association.Lazy(target);
        const TEntityDescriptor &targetDescriptor = *association.Target;
        // Refers to the target by key alone and gives the association this manager's loader, so
        // that it can be read here later.
        auto referToKey = [&](const QVariant &key) {
            into.SetKey(key);
            into.FLoader = FLoader;
            into.FTargetDescriptor = &targetDescriptor;
        };
        if (!lazy.Loaded()) {
            referToKey(lazy.Key());
            continue;
        }
        const std::shared_ptr<TEntity> object = TargetOf(lazy);
        // The cases go from the surest to the weakest: no object, a managed instance, a merge by
        // cascade, a reference by key, and last the object itself. A loaded but empty association
        // clears the target's.
        if (!object)
            into.Assign(nullptr);
        else if (const TEntry *entry = EntryOf(*object))
            into.Assign(entry->Weak.lock());
        else if (merge && association.Cascade.testFlag(TCascadeType::Merge))
            into.Assign(Merge(*object));
        else if (targetDescriptor.HasIdValue(*object))
            referToKey(targetDescriptor.Key().Normalize(targetDescriptor.IdValue(*object)));
        else
            into.Assign(object); // a new object: saved by cascade, or refused when saved
    }
    for (const TListInfo &list : descriptor.Lists) {
        const TOwnedListBase &from_list = list.List(from);
        // An unread source list says nothing about its children, so the target's list is left
        // alone. The same goes for a merge into a list that does not cascade it.
        if (!from_list.FLoaded || (merge && !list.Cascade.testFlag(TCascadeType::Merge)))
            continue;
        const TEntityDescriptor &item = *list.Item;
        std::vector<std::shared_ptr<TEntity>> children;
        // A managed child is used as it is, a child with a known row is merged into that row's
        // instance, and any other becomes a copy, which the next flush can save by cascade.
        for (const std::shared_ptr<TEntity> &child : from_list.FItems) {
            if (const TEntry *entry = EntryOf(*child)) {
                children.push_back(entry->Weak.lock());
                continue;
            }
            if (merge && item.HasIdValue(*child))
                if (std::shared_ptr<TEntity> found = Find(item, item.IdValue(*child))) {
                    CopyState(item, *child, *found, true);
                    children.push_back(std::move(found));
                    continue;
                }
            children.push_back(Copy(item, *child));
        }
        // Merged children refer back to the managed owner, whatever the sent ones said.
        if (const std::shared_ptr<TEntity> owner = list.Back ? SharedOf(target) : nullptr)
            for (const std::shared_ptr<TEntity> &child : children)
                SetBackReference(list, *child, owner);
        TOwnedListBase &into = list.List(target);
        // The target's present children are needed for the comparison below. If it holds A and B
        // and the source lists B and C, then A goes to FRemoved and the items become B and C.
        into.Items();
        for (const std::shared_ptr<TEntity> &old : into.FItems)
            if (std::find(children.begin(), children.end(), old) == children.end())
                into.FRemoved.push_back(old);
        // A child taken out earlier and listed again is kept, not deleted as an orphan.
        std::erase_if(into.FRemoved, [&](const std::shared_ptr<TEntity> &old) {
            return std::find(children.begin(), children.end(), old) != children.end();
        });
        into.FItems = std::move(children);
    }
}

TSqlDialect ManagerDialect(const TObjectManager &manager) { return manager.Dialect(); }

} // namespace Tarvik
