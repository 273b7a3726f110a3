#pragma once
// Binds an interface in the process-wide container to the one registered class that implements it.

#include "Tarvik.Core.Container.h"
#include "Tarvik.Utils.Reflection.h"

namespace Tarvik {

enum class TRegistrationLifetimeType { rmSingleton, rmSingletonPerThread, rmDefault };

class TContainerManager {
public:
    // Checks that exactly one class implements I (also when I is registered already); unless I is
    // registered, registers that class with the lifetime: one instance for the process, one per
    // thread, or (rmDefault) a new one per resolution as the default registration of every
    // interface the class provides.
    template <class I> static void RegisterType(TRegistrationLifetimeType ALifetime)
    {
        TReflectionUtils::CheckIsInterface<I>();
        TReflectionUtils::CheckSingleImplementation<I>();
        if (GlobalContainer().HasRegistration<I>())
            return;
        Register(TReflectionUtils::GetImplementationType<I>(), ALifetime);
    }

    static void Register(const TClassInfo &AClass, TRegistrationLifetimeType ALifetime);
};

} // namespace Tarvik
