#pragma once
// The audit writer of the REST back end: each audited change becomes one TAuditDataLog record
// (table, key, kind, the changed columns as JSON, who did it according to the caller's token),
// logged at Info by its own logger "AuditDataLogger" with the module's appenders.

#include "Tarvik.Audit.DataLogger.h"

namespace Tarvik {

class TAuditDataLogger : public TDefaultAuditDataLogger {
public:
    using TDefaultAuditDataLogger::TDefaultAuditDataLogger;

    // The user is "nome (id)" from the token, else "(anônimo)"; a support user's company is left
    // empty. Every change is logged, also one whose data equals the previous change's.
    void DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
               const QVariantMap *AOldState, const TMappingExplorer &AMappingExplorer,
               const IDBConnectionPtr &AConnection) override;
};

// Enters TAuditDataLogger in the class registry as the implementation of IAuditDataLogger.
void RegisterAuditDataLogger();

} // namespace Tarvik
