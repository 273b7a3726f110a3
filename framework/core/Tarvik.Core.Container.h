#pragma once
// The process-wide dependency-injection container: services registered by type (an interface or
// a class) and resolved by type, optionally with construction arguments.
//
// A registration is either a class of the class registry, which then serves its own type and every
// interface it implements, or a factory for one service type. Its lifetime says how instances are
// kept: a new one at every resolution, one for the process, or one per thread (released when the
// thread ends). A later registration of a type replaces the earlier one, except that a default
// registration is not replaced by one that is not.
//
// Registration happens at start-up; resolution may come from any thread.

#include "Tarvik.Core.ClassRegistry.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

namespace Tarvik {

enum class TLifetime { Transient, Singleton, PerThread };

class TContainer {
public:
    TContainer() = default;
    TContainer(const TContainer &) = delete;
    TContainer &operator=(const TContainer &) = delete;

    // The class under its own type and every interface it provides; asDefault marks the
    // registration as the default one of each of them.
    void RegisterClass(const TClassInfo &info, TLifetime lifetime, bool asDefault = false);

    // A factory for the service type S; make(args...) answers a std::shared_ptr<S>.
    template <class S, class... Args, class F> void RegisterFactory(F make, TLifetime lifetime)
    {
        std::function<std::shared_ptr<void>(Args...)> erased = [make = std::move(make)](Args... args) {
            return std::shared_ptr<void>(std::shared_ptr<S>(make(std::move(args)...)));
        };
        auto registration = newRegistration(lifetime, false);
        registration->Factories.push_back({typeid(std::tuple<Args...>), std::move(erased)});
        registration->Service = typeid(S);
        add(typeid(S), registration);
    }

    bool HasRegistration(std::type_index service) const;
    template <class S> bool HasRegistration() const { return HasRegistration(typeid(S)); }

    // The instance of S, made from arguments of exactly these types when one must be made.
    // Raises ETarvikCoreException when S is not registered or cannot be made from them.
    template <class S, class... Args> std::shared_ptr<S> Resolve(Args &&...args)
    {
        const std::shared_ptr<TRegistration> registration = find(typeid(S), &QualifiedTypeName<S>);
        const std::shared_ptr<void> object = instance(*registration, &QualifiedTypeName<S>, [&]() -> std::shared_ptr<void> {
            if (registration->Class)
                return registration->Class->Create(std::forward<Args>(args)...);
            using Make = std::function<std::shared_ptr<void>(std::decay_t<Args>...)>;
            for (const auto &factory : registration->Factories)
                if (factory.Signature == typeid(std::tuple<std::decay_t<Args>...>))
                    return std::any_cast<const Make &>(factory.Make)(std::forward<Args>(args)...);
            return nullptr;
        });
        if (registration->Class)
            return std::static_pointer_cast<S>(registration->Class->Cast(object, typeid(S)));
        return std::static_pointer_cast<S>(object);
    }

private:
    struct TFactory {
        std::type_index Signature;
        std::any Make;
    };
    struct TRegistration {
        quint64 Serial = 0;
        TLifetime Lifetime = TLifetime::Transient;
        bool Default = false;
        const TClassInfo *Class = nullptr; // a class registration; else a factory of Service
        std::type_index Service = typeid(void);
        std::vector<TFactory> Factories;
        std::recursive_mutex Mutex;
        std::shared_ptr<void> Singleton;
    };

    std::shared_ptr<TRegistration> newRegistration(TLifetime lifetime, bool asDefault);
    void add(std::type_index service, const std::shared_ptr<TRegistration> &registration);
    // name: the service's name for error messages.
    using TNameOf = QString (*)();
    std::shared_ptr<TRegistration> find(std::type_index service, TNameOf name) const;
    // The registration's instance for its lifetime, made with make when there is none yet.
    static std::shared_ptr<void> instance(TRegistration &registration, TNameOf name,
                                          const std::function<std::shared_ptr<void>()> &make);

    mutable std::mutex FMutex;
    std::unordered_map<std::type_index, std::shared_ptr<TRegistration>> FServices;
    quint64 FSerial = 0;
};

// The container of the process.
TContainer &GlobalContainer();

} // namespace Tarvik
