/*
 * Keeps the marks of entity classes in one process-wide table behind a mutex, where Add appends to
 * a class's list and Of reads it.
 */
#include "Tarvik.Persistence.Attributes.h"

#include <mutex>
#include <unordered_map>

namespace Tarvik {

namespace {

struct TAttributeRegistry {
    std::mutex Mutex;
    std::unordered_map<std::type_index, std::vector<TClassAttribute>> Attributes;
};

TAttributeRegistry &attributeRegistry()
{
    // Built on first use, so marks can be added even during static initialisation.
    static TAttributeRegistry instance;
    return instance;
}

} // namespace

void TClassAttributes::Add(std::type_index type, TClassAttribute attribute)
{
    TAttributeRegistry &reg = attributeRegistry();
    std::lock_guard lock(reg.Mutex);
    reg.Attributes[type].push_back(std::move(attribute));
}

std::vector<TClassAttribute> TClassAttributes::Of(std::type_index type)
{
    TAttributeRegistry &reg = attributeRegistry();
    std::lock_guard lock(reg.Mutex);
    const auto it = reg.Attributes.find(type);
    // Copied while the lock is held, so a caller can walk its list while other threads add marks.
    return it == reg.Attributes.end() ? std::vector<TClassAttribute>() : it->second;
}

} // namespace Tarvik
