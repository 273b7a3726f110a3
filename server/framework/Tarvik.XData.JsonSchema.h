#pragma once
// The JSON Schema (draft 2020-12) of a mapped entity class, written from its mapping: "title" the
// class name, "type" "object", "properties" by member name (JSON type, "maxLength" of texts,
// "format" of dates and times, null allowed where the member may hold none; a reference as an
// object with its key member, an owned list as an array of such objects), "required" the not-null
// members. Secret members are left out. Members always come in the same order.

#include "Tarvik.Persistence.Explorer.h"

#include <QString>

#include <typeindex>

namespace Tarvik {

class TJsonSchemaUtils {
public:
    // Over the process-wide mapping of the model.
    static QString GetStrSchema(std::type_index AType, const QString &AModel);
    // Raises when the mapping does not map the class.
    static QString GetStrSchema(std::type_index AType, const TMappingExplorer &AMapping);
};

} // namespace Tarvik
