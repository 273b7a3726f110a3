#pragma once
// Whether changes of an entity class are audited: every class is, unless its own mapping declares
// it NotAudited.

#include <typeindex>

namespace Tarvik {

class TAuditReflection {
public:
    static bool isAuditClass(std::type_index AClass);
};

} // namespace Tarvik
