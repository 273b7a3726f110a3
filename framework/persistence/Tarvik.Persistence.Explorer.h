#pragma once
// A mapping explorer: the set of entity classes that object managers work with (built from model
// names and single classes), with the events that every manager on it raises. The application
// builds one at start-up and makes it the default; the audit trail subscribes to its events.

#include "Tarvik.Persistence.Mapping.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tarvik {

class TObjectManager;

// An event with any number of handlers; handlers may be added and removed from any thread, and
// are called on the thread that raises the event.
template <class Args> class TEvent {
public:
    using Handler = std::function<void(const Args &)>;

    int Subscribe(Handler handler)
    {
        std::lock_guard lock(FMutex);
        auto handlers = std::make_shared<Handlers>(FHandlers ? *FHandlers : Handlers());
        handlers->emplace_back(++FNextId, std::move(handler));
        FHandlers = std::move(handlers);
        FCount = int(FHandlers->size());
        return FNextId;
    }

    void Unsubscribe(int id)
    {
        std::lock_guard lock(FMutex);
        if (!FHandlers)
            return;
        auto handlers = std::make_shared<Handlers>(*FHandlers);
        std::erase_if(*handlers, [id](const auto &entry) { return entry.first == id; });
        FHandlers = std::move(handlers);
        FCount = int(FHandlers->size());
    }

    bool HasSubscribers() const { return FCount > 0; }

    void Invoke(const Args &args) const
    {
        std::shared_ptr<const Handlers> handlers;
        {
            std::lock_guard lock(FMutex);
            handlers = FHandlers;
        }
        if (handlers)
            for (const auto &entry : *handlers)
                entry.second(args);
    }

private:
    using Handlers = std::vector<std::pair<int, Handler>>;
    mutable std::mutex FMutex;
    std::shared_ptr<const Handlers> FHandlers;
    int FNextId = 0;
    std::atomic<int> FCount{0};
};

// Insert, update and delete. The states map column names to values: the new state on insert and
// update, the old state (as loaded or last written) on update and delete.
struct TEntityEventArgs {
    TObjectManager &Manager;
    const TEntityDescriptor &Descriptor;
    TEntity &Entity;
    const QVariantMap *NewState = nullptr;
    const QVariantMap *OldState = nullptr;
    // Update only: the columns that changed.
    const QStringList *ChangedColumns = nullptr;
};

// A child added to (inserted through) or removed from (deleted or unlinked from) an owner's list.
struct TCollectionEventArgs {
    TObjectManager &Manager;
    const TEntityDescriptor &Descriptor; // the owner's
    TEntity &Owner;
    const TListInfo &List;
    TEntity &Item;
};

struct TSqlExecutingArgs {
    const QString &Sql;
    const QVariantList &Params;
};

struct TManagerEvents {
    TEvent<TEntityEventArgs> Inserting;
    TEvent<TEntityEventArgs> Inserted;
    TEvent<TEntityEventArgs> Updating;
    TEvent<TEntityEventArgs> Updated;
    TEvent<TEntityEventArgs> Deleting;
    TEvent<TEntityEventArgs> Deleted;
    TEvent<TCollectionEventArgs> CollectionItemAdded;
    TEvent<TCollectionEventArgs> CollectionItemRemoved;
    TEvent<TSqlExecutingArgs> SqlExecuting;
};

class TMappingExplorer {
public:
    // The registered classes of the given models, plus single classes (those of no model).
    // Raises when a class it takes refers to a class that is not in it.
    explicit TMappingExplorer(const QStringList &models,
                              const std::vector<const TEntityDescriptor *> &classes = {}, const QString &name = {});
    // Exactly the given classes.
    explicit TMappingExplorer(const std::vector<const TEntityDescriptor *> &classes, const QString &name);

    // The process-wide default, set once at start-up; raises while none is set.
    static std::shared_ptr<TMappingExplorer> Default();
    static void SetDefault(std::shared_ptr<TMappingExplorer> explorer);
    // "Default" gives the default explorer; another model name an explorer of that model alone
    // (built on first request).
    static std::shared_ptr<TMappingExplorer> ForModel(const QString &model);
    // From now on the model is exactly these classes, whatever else carries its name: two sets
    // of classes of one model name (a desktop model and its server twin) linked into one process
    // stay apart. Registered at start-up, before any explorer of the model is built.
    static void RegisterModelClasses(const QString &model, std::vector<const TEntityDescriptor *> classes);

    const QString &Name() const { return FName; }
    const std::vector<const TEntityDescriptor *> &Descriptors() const { return FDescriptors; }

    const TEntityDescriptor *Find(std::type_index type) const;
    // Raises "Classe X não mapeada no explorer Y" when the class is not in this explorer.
    const TEntityDescriptor &Descriptor(std::type_index type) const;
    template <class E> const TEntityDescriptor &Descriptor() const { return Descriptor(typeid(E)); }
    const TEntityDescriptor &DescriptorOf(const TEntity &entity) const { return Descriptor(typeid(entity)); }
    const TEntityDescriptor *FindByClassName(const QString &className) const;
    std::vector<const TEntityDescriptor *> FindByTable(const QString &table) const;

    TManagerEvents &Events() const { return FEvents; }

private:
    void Build(const std::vector<const TEntityDescriptor *> &classes);

    QString FName;
    std::vector<const TEntityDescriptor *> FDescriptors;
    std::unordered_map<std::type_index, const TEntityDescriptor *> FByType;
    mutable TManagerEvents FEvents;
};

} // namespace Tarvik
