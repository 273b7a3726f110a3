/*
 * Keeps the process-wide list of registered classes and answers what a class implements, how an
 * object of it converts to another type and which constructor fits given argument types. Interface
 * queries and casts start at the class and follow Parent towards its ancestors, while constructors
 * are looked up in the class alone. The mutex guards the list, not the contents of an entry, so a
 * class's interfaces, parent and constructors must be complete before other threads read them.
 */
#include "Tarvik.Core.ClassRegistry.h"

#include <algorithm>

namespace Tarvik {

namespace {

// Each entry has its own allocation and is never removed, so references from Add and the Parent
// pointers stay valid when the vector grows.
struct TRegistry {
    std::mutex Mutex;
    std::vector<std::unique_ptr<TClassInfo>> Classes;
};

TRegistry &classRegistry()
{
    static TRegistry instance;
    return instance;
}

} // namespace

bool TClassInfo::Implements(std::type_index id) const
{
    for (const TClassInfo *info = this; info; info = info->Parent)
        for (const TInterfaceEntry &entry : info->FInterfaces)
            if (entry.Id == id)
                return true;
    return false;
}

std::vector<std::type_index> TClassInfo::ProvidedInterfaces() const
{
    std::vector<std::type_index> ids;
    for (const TClassInfo *info = this; info; info = info->Parent)
        for (const TInterfaceEntry &entry : info->FInterfaces)
            if (entry.Cast && std::find(ids.begin(), ids.end(), entry.Id) == ids.end())
                ids.push_back(entry.Id);
    return ids;
}

// The object pointer must address exactly this class, because the stored casts start from a void
// pointer. For an ancestor's interface, FToParent therefore converts the pointer first and the
// parent then continues with its own entries.
std::shared_ptr<void> TClassInfo::Cast(const std::shared_ptr<void> &object, std::type_index target) const
{
    if (target == Type)
        return object;
    for (const TInterfaceEntry &entry : FInterfaces)
        if (entry.Id == target && entry.Cast)
            return entry.Cast(object);
    if (Parent)
        return Parent->Cast(FToParent(object), target);
    return nullptr;
}

// The first entry for an identity is kept, so an interface reached again through a second chain is
// listed once.
void TClassInfo::AddInterface(std::type_index id, TPointerCast cast)
{
    for (const TInterfaceEntry &entry : FInterfaces)
        if (entry.Id == id)
            return;
    FInterfaces.push_back({id, std::move(cast)});
}

// Argument types must match exactly. The result points into FConstructors, so it is not to be kept
// across a later AddConstructor.
const std::any *TClassInfo::FindConstructor(std::type_index signature) const
{
    for (const TConstructorEntry &entry : FConstructors)
        if (entry.Signature == signature)
            return &entry.Make;
    return nullptr;
}

// Here the last entry wins, which lets a Factory without arguments replace the default constructor
// entered by Register.
void TClassInfo::AddConstructor(std::type_index signature, std::any make)
{
    for (TConstructorEntry &entry : FConstructors)
        if (entry.Signature == signature) {
            entry.Make = std::move(make);
            return;
        }
    FConstructors.push_back({signature, std::move(make)});
}

// A repeated call keeps the first name and reports added as false; Register then leaves the
// default constructor alone, so a factory that replaced it survives.
TClassInfo &TClassRegistry::Add(std::type_index type, const QString &name, bool abstract, bool &added)
{
    TRegistry &reg = classRegistry();
    std::lock_guard lock(reg.Mutex);
    for (const auto &info : reg.Classes)
        if (info->Type == type) {
            added = false;
            return *info;
        }
    auto info = std::make_unique<TClassInfo>();
    info->Name = name;
    info->Type = type;
    info->Abstract = abstract;
    reg.Classes.push_back(std::move(info));
    added = true;
    return *reg.Classes.back();
}

const TClassInfo *TClassRegistry::Find(std::type_index type)
{
    TRegistry &reg = classRegistry();
    std::lock_guard lock(reg.Mutex);
    for (const auto &info : reg.Classes)
        if (info->Type == type)
            return info.get();
    return nullptr;
}

std::vector<const TClassInfo *> TClassRegistry::All()
{
    TRegistry &reg = classRegistry();
    std::lock_guard lock(reg.Mutex);
    std::vector<const TClassInfo *> all;
    all.reserve(reg.Classes.size());
    for (const auto &info : reg.Classes)
        all.push_back(info.get());
    return all;
}

} // namespace Tarvik
