#pragma once
// What entity classes are made of: the base TEntity, the lazy single association TLazy<T>, the
// owned child list TOwnedList<T> and the lazily read large object TBlob.
//
// Entities are plain data: public members, one per column, and the mapping declared once in a
// static Map function next to them (see Tarvik.Persistence.Mapping.h). The object manager
// creates entities with std::make_shared, hands them out as std::shared_ptr and fills the lazy
// members with a loader of its own; a member read after its manager went away (or after the
// entity was evicted) that still needs the database raises ETarvikPersistenceException.

#include <QByteArray>
#include <QVariant>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Tarvik {

class TEntity {
public:
    virtual ~TEntity() = default;
};

class TEntityDescriptor;
struct TColumnInfo;
struct TListInfo;
class TObjectManager;

// Supplied by the object manager to the lazy members of the entities it loads.
class ILazyLoader {
public:
    virtual ~ILazyLoader() = default;
    virtual std::shared_ptr<TEntity> LoadTarget(const TEntityDescriptor &target, const QVariant &key) = 0;
    virtual void LoadList(TEntity &owner, const TListInfo &list) = 0;
    virtual QByteArray LoadBlob(const TEntityDescriptor &owner, const TColumnInfo &column, const QVariant &key) = 0;
};

// Raised when a lazy member must be read from a manager that is gone.
[[noreturn]] void RaiseDetachedLazyMember();

// The untyped part of TLazy<T>, which the object manager works with.
class TLazyBase {
public:
    // True once the target is known (set by code, loaded, or a NULL join column).
    bool Loaded() const { return FLoaded; }
    // The join column's value while the target is not loaded.
    const QVariant &Key() const { return FKey; }
    // Refers to the target by its key alone; it is read when first used (once the owner belongs
    // to a manager). A null key means no target.
    void SetKey(const QVariant &key);
    // Untyped access, for code that knows the association only through the mapping: the target
    // (read when first used; null for none), and a new target of the association's class.
    std::shared_ptr<TEntity> TargetEntity() const
    {
        Resolve();
        return FTarget ? FTarget : FWeakTarget.lock();
    }
    void SetTargetEntity(std::shared_ptr<TEntity> target) { Assign(std::move(target)); }

protected:
    TEntity *Resolve() const;
    void Assign(std::shared_ptr<TEntity> target);

private:
    friend class TObjectManager;
    friend class TEntityDescriptor;

    // Owning reference; a child's reference to the owner of its list is held weakly instead,
    // so that owner and children do not keep each other alive.
    mutable std::shared_ptr<TEntity> FTarget;
    mutable std::weak_ptr<TEntity> FWeakTarget;
    mutable bool FLoaded = true;
    QVariant FKey;
    std::weak_ptr<ILazyLoader> FLoader;
    const TEntityDescriptor *FTargetDescriptor = nullptr;
};

// A single association: the target entity, loaded on first read through the manager that loaded
// the owner (at most one query; none for a NULL join column). Assigning a std::shared_ptr holds
// the target; a list child's reference back to its owner is turned into a weak one by the manager
// when the child is loaded or saved with the owner, so owner and children do not keep each other
// alive.
template <class T> class TLazy : public TLazyBase {
public:
    using Target = T;

    TLazy() = default;
    TLazy(std::nullptr_t) {}
    TLazy(std::shared_ptr<T> target) { Assign(std::move(target)); }
    TLazy &operator=(std::shared_ptr<T> target)
    {
        Assign(std::move(target));
        return *this;
    }
    TLazy &operator=(std::nullptr_t)
    {
        Assign(nullptr);
        return *this;
    }

    T *Get() const { return static_cast<T *>(Resolve()); }
    T *operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
};

// The untyped part of TOwnedList<T>.
class TOwnedListBase {
public:
    TOwnedListBase() = default;
    TOwnedListBase(const TOwnedListBase &) = delete;
    TOwnedListBase &operator=(const TOwnedListBase &) = delete;

    bool Loaded() const { return FLoaded; }
    std::size_t size() const { return Items().size(); }
    bool empty() const { return Items().empty(); }
    // Takes every child out of the list; the manager deletes them when the owner is saved.
    void Clear();
    // Untyped access, for code that knows the list only through the mapping.
    const std::vector<std::shared_ptr<TEntity>> &Entities() const { return Items(); }
    void AddEntity(std::shared_ptr<TEntity> item) { AddItem(std::move(item)); }
    // For a list left out of an entity received from a client, never managed: a merge then
    // keeps the managed list as it is instead of emptying it.
    void LeaveOutOfMerge() { FLoaded = false; }

protected:
    const std::vector<std::shared_ptr<TEntity>> &Items() const;
    void AddItem(std::shared_ptr<TEntity> item);
    bool RemoveItem(const TEntity *item);

private:
    friend class TObjectManager;

    mutable std::vector<std::shared_ptr<TEntity>> FItems;
    // Children taken out of the list since the owner was last saved.
    std::vector<std::shared_ptr<TEntity>> FRemoved;
    mutable bool FLoaded = true;
    bool FRefresh = false;
    std::weak_ptr<ILazyLoader> FLoader;
    TEntity *FOwner = nullptr;
    const TListInfo *FInfo = nullptr;
};

// A list of child entities owned by their parent: created empty with the parent, read lazily for
// a parent loaded from the database, never replaced. A child taken out of the list is remembered
// until the parent is saved or flushed, when the manager deletes it (orphan removal).
template <class T> class TOwnedList : public TOwnedListBase {
public:
    using Item = T;

    class iterator {
    public:
        using Base = std::vector<std::shared_ptr<TEntity>>::const_iterator;
        explicit iterator(Base it) : FIt(it) {}
        T *operator*() const { return static_cast<T *>(FIt->get()); }
        iterator &operator++()
        {
            ++FIt;
            return *this;
        }
        bool operator==(const iterator &other) const { return FIt == other.FIt; }
        bool operator!=(const iterator &other) const { return FIt != other.FIt; }

    private:
        Base FIt;
    };

    iterator begin() const { return iterator(Items().begin()); }
    iterator end() const { return iterator(Items().end()); }
    T *operator[](std::size_t index) const { return static_cast<T *>(Items()[index].get()); }
    T *at(std::size_t index) const { return static_cast<T *>(Items().at(index).get()); }
    std::shared_ptr<T> Shared(std::size_t index) const { return std::static_pointer_cast<T>(Items().at(index)); }

    void Add(std::shared_ptr<T> item) { AddItem(std::move(item)); }
    // Takes the child out of the list; false when it is not in it.
    bool Remove(const T *item) { return RemoveItem(item); }
};

// A large object of bytes read only when first used.
class TBlob {
public:
    TBlob() = default;
    TBlob(QByteArray data) : FData(std::move(data)), FModified(true) {}
    TBlob &operator=(QByteArray data)
    {
        SetData(std::move(data));
        return *this;
    }

    const QByteArray &Data() const;
    void SetData(QByteArray data);
    bool Loaded() const { return FLoaded; }
    bool IsEmpty() const { return Data().isEmpty(); }

private:
    friend class TObjectManager;

    mutable QByteArray FData;
    mutable bool FLoaded = true;
    // Set by SetData; the manager writes the column when it is set and clears it afterwards.
    bool FModified = false;
    std::weak_ptr<ILazyLoader> FLoader;
    const TEntityDescriptor *FOwner = nullptr;
    const TColumnInfo *FColumn = nullptr;
    QVariant FKey;
};

} // namespace Tarvik
