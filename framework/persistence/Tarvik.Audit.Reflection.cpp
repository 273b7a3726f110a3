/*
 * Decides by class whether changes are audited; a class without a catalogue entry counts as
 * audited.
 */
#include "Tarvik.Audit.Reflection.h"

#include "Tarvik.Persistence.Mapping.h"

namespace Tarvik {

bool TAuditReflection::isAuditClass(std::type_index AClass)
{
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(AClass);
    return !descriptor || descriptor->Audited;
}

} // namespace Tarvik
