/*
 * Maps each registration lifetime to a container lifetime and registers the class in the global
 * container.
 */
#include "Tarvik.Core.ContainerManager.h"

namespace Tarvik {

void TContainerManager::Register(const TClassInfo &AClass, TRegistrationLifetimeType ALifetime)
{
    switch (ALifetime) {
    case TRegistrationLifetimeType::rmSingleton:
        GlobalContainer().RegisterClass(AClass, TLifetime::Singleton);
        break;
    case TRegistrationLifetimeType::rmSingletonPerThread:
        GlobalContainer().RegisterClass(AClass, TLifetime::PerThread);
        break;
    case TRegistrationLifetimeType::rmDefault:
        // The extra true marks the default registration, which rmDefault alone asks for.
        GlobalContainer().RegisterClass(AClass, TLifetime::Transient, true);
        break;
    }
}

} // namespace Tarvik
