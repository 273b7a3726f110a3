/*
 * Stores registrations by service type and hands out instances according to their lifetime.
 * Resolve looks up the registration with find, then passes instance a callback that builds the
 * object if one is needed. A class's own type and its interfaces share one registration, so a
 * singleton reached through two of them is the same object. FMutex is held for map access only,
 * not during construction, so a constructor can resolve other services.
 */
#include "Tarvik.Core.Container.h"

#include <atomic>

namespace Tarvik {

namespace {

// Shared by all containers because the per-thread instances are too; serials counted per container
// would collide there.
std::atomic<quint64> nextSerial{0};

// Per-thread instances by registration serial; released when the thread ends.
std::unordered_map<quint64, std::shared_ptr<void>> &threadInstances()
{
    thread_local std::unordered_map<quint64, std::shared_ptr<void>> instances;
    return instances;
}

} // namespace

void TContainer::RegisterClass(const TClassInfo &info, TLifetime lifetime, bool asDefault)
{
    auto registration = newRegistration(lifetime, asDefault);
    registration->Class = &info;
    add(info.Type, registration);
    for (std::type_index id : info.ProvidedInterfaces())
        add(id, registration);
}

std::shared_ptr<TContainer::TRegistration> TContainer::newRegistration(TLifetime lifetime, bool asDefault)
{
    auto registration = std::make_shared<TRegistration>();
    registration->Serial = ++nextSerial;
    registration->Lifetime = lifetime;
    registration->Default = asDefault;
    return registration;
}

void TContainer::add(std::type_index service, const std::shared_ptr<TRegistration> &registration)
{
    std::lock_guard lock(FMutex);
    auto &slot = FServices[service];
    // A default registration also replaces an earlier default: after default A, plain B leaves A
    // in place, while default C takes the slot.
    if (!slot || registration->Default || !slot->Default)
        slot = registration;
}

bool TContainer::HasRegistration(std::type_index service) const
{
    std::lock_guard lock(FMutex);
    return FServices.count(service) != 0;
}

std::shared_ptr<TContainer::TRegistration> TContainer::find(std::type_index service, TNameOf name) const
{
    std::lock_guard lock(FMutex);
    const auto it = FServices.find(service);
    if (it == FServices.end())
        throw ETarvikCoreException(QStringLiteral("O tipo %1 não está registrado no contêiner.").arg(name()));
    // The returned shared_ptr keeps the registration alive even if another one replaces it in the
    // map during the resolution.
    return it->second;
}

std::shared_ptr<void> TContainer::instance(TRegistration &registration, TNameOf name,
                                           const std::function<std::shared_ptr<void>()> &make)
{
    const auto made = [&] {
        std::shared_ptr<void> object = make();
        if (!object)
            throw ETarvikCoreException(
                QStringLiteral("O tipo %1 não pode ser construído com os argumentos informados.").arg(name()));
        return object;
    };
    switch (registration.Lifetime) {
    case TLifetime::Transient:
        return made();
    case TLifetime::Singleton: {
        // Held while the object is made, so threads asking at once get the same one. The mutex is
        // recursive because construction may come back to this registration on the same thread. If
        // making throws, Singleton stays empty and the next call tries again; once it is set,
        // later arguments are ignored.
        std::lock_guard lock(registration.Mutex);
        if (!registration.Singleton)
            registration.Singleton = made();
        return registration.Singleton;
    }
    case TLifetime::PerThread: {
        // The map belongs to the calling thread, so no lock is needed.
        auto &instances = threadInstances();
        if (const auto it = instances.find(registration.Serial); it != instances.end())
            return it->second;
        // Made before it is stored: making it may resolve other per-thread services.
        std::shared_ptr<void> object = made();
        instances.emplace(registration.Serial, object);
        return object;
    }
    }
    return nullptr;
}

TContainer &GlobalContainer()
{
    static TContainer container;
    return container;
}

} // namespace Tarvik
