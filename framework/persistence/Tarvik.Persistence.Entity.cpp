/*
 * Reads the lazy members of entities on first use and tracks changes to them. Each read checks
 * FLoaded, locks the weak FLoader and raises if the loader is gone; a member already loaded needs
 * no loader. List changes load the list first and keep removed children in FRemoved.
 */
#include "Tarvik.Persistence.Entity.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <algorithm>

namespace Tarvik {

void RaiseDetachedLazyMember()
{
    throw ETarvikPersistenceException(QStringLiteral(
        "A associação não pode ser carregada: o objeto não está ligado a um gerenciador de objetos."));
}

TEntity *TLazyBase::Resolve() const
{
    if (!FLoaded) {
        const std::shared_ptr<ILazyLoader> loader = FLoader.lock();
        if (!loader)
            RaiseDetachedLazyMember();
        FTarget = loader->LoadTarget(*FTargetDescriptor, FKey);
        FWeakTarget.reset();
        // Set only after LoadTarget returns, so a load that raised is tried again on the next
        // read.
        FLoaded = true;
    }
    if (FTarget)
        return FTarget.get();
    return FWeakTarget.lock().get();
}

void TLazyBase::SetKey(const QVariant &key)
{
    FTarget.reset();
    FWeakTarget.reset();
    FKey = key;
    // A null key counts as loaded, so Resolve returns null without a query.
    FLoaded = key.isNull();
}

void TLazyBase::Assign(std::shared_ptr<TEntity> target)
{
    FTarget = std::move(target);
    FWeakTarget.reset();
    FLoaded = true;
    FKey = QVariant();
    FLoader.reset();
}

const std::vector<std::shared_ptr<TEntity>> &TOwnedListBase::Items() const
{
    if (!FLoaded) {
        const std::shared_ptr<ILazyLoader> loader = FLoader.lock();
        if (!loader)
            RaiseDetachedLazyMember();
        // LoadList returns nothing; filling FItems is left to the loader.
        loader->LoadList(*FOwner, *FInfo);
    }
    return FItems;
}

void TOwnedListBase::AddItem(std::shared_ptr<TEntity> item)
{
    Items();
    // Adding a removed child back takes it off the removal list, so it is no longer due for
    // deletion.
    auto removed = std::find(FRemoved.begin(), FRemoved.end(), item);
    if (removed != FRemoved.end())
        FRemoved.erase(removed);
    if (std::find(FItems.begin(), FItems.end(), item) == FItems.end())
        FItems.push_back(std::move(item));
}

bool TOwnedListBase::RemoveItem(const TEntity *item)
{
    Items();
    auto it = std::find_if(FItems.begin(), FItems.end(), [item](const auto &p) { return p.get() == item; });
    if (it == FItems.end())
        return false;
    // Moved out before the erase, which would otherwise drop this reference to the child.
    FRemoved.push_back(std::move(*it));
    FItems.erase(it);
    return true;
}

void TOwnedListBase::Clear()
{
    Items();
    for (auto &item : FItems)
        FRemoved.push_back(std::move(item));
    FItems.clear();
}

const QByteArray &TBlob::Data() const
{
    if (!FLoaded) {
        const std::shared_ptr<ILazyLoader> loader = FLoader.lock();
        if (!loader)
            RaiseDetachedLazyMember();
        FData = loader->LoadBlob(*FOwner, *FColumn, FKey);
        FLoaded = true;
    }
    return FData;
}

void TBlob::SetData(QByteArray data)
{
    FData = std::move(data);
    // Marking it loaded keeps a later Data() from overwriting the new bytes with the stored ones.
    FLoaded = true;
    FModified = true;
}

} // namespace Tarvik
