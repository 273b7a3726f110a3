#pragma once
// The audit trail's vocabulary: the kinds of change, and the writer that turns one audited change
// into a stored record.

#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Entity.h"

#include <QVariantMap>

namespace Tarvik {

class TMappingExplorer;

enum class TCommandType { ctInsert, ctUpdate, ctDelete, ctIncludeInList, ctRemoveFromList };

class IAuditDataLogger {
    TARVIK_INTERFACE(IAuditDataLogger, void, QStringLiteral("Tarvik.Audit.Interfaces.IAuditDataLogger"))
public:
    virtual ~IAuditDataLogger() = default;
    // One change: the entity (for the list commands the owner, with the added or removed item),
    // its column values after and before (null where the command has none), the mapping and the
    // connection of the change. The maps are read during the call only.
    virtual void DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
                       const QVariantMap *AOldState, const TMappingExplorer &AMappingExplorer,
                       const IDBConnectionPtr &AConnection) = 0;
};

} // namespace Tarvik
