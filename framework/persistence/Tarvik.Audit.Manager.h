#pragma once
// The audit trail: follows the change events of one mapping explorer (every object manager that
// works with it) and hands each change of an audited class, with its column values, to the audit
// writer that the container gives (IAuditDataLogger, made from the slug, the appenders of the
// manager's logger and the queue flag).
//
// Handlers run inside the ORM operation that raised the event, on its thread; an error of the
// writer reaches that operation's caller.

#include "Tarvik.Audit.Interfaces.h"
#include "Tarvik.Logging.h"
#include "Tarvik.Persistence.Explorer.h"

#include <array>

namespace Tarvik {

class TAuditManager {
public:
    // Subscribes to the explorer's events (the explorer must outlive the manager) and creates the
    // manager's logger, named AAuditManagerName, with the appenders.
    TAuditManager(const QString &ASlug, const QString &AAuditManagerName, TMappingExplorer &AExplorer,
                  const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging);
    // Unsubscribes: later changes reach no handler of it.
    ~TAuditManager();
    TAuditManager(const TAuditManager &) = delete;
    TAuditManager &operator=(const TAuditManager &) = delete;

    const QString &Name() const { return FName; }

private:
    void SubscribeExplorerEvents();
    void UnsubscribeExplorerEvents();
    void DoEntityInserted(const TEntityEventArgs &args);
    void DoEntityUpdated(const TEntityEventArgs &args);
    void DoEntityDeleted(const TEntityEventArgs &args);
    void DoCollectionItemAdded(const TCollectionEventArgs &args);
    void DoCollectionItemRemoved(const TCollectionEventArgs &args);
    void LogAuditData(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
                      const QVariantMap *AOldState, TObjectManager &AManager);

    const QString FName;
    const QString FSlug;
    const bool FUseQueueOnLogging;
    TMappingExplorer &FExplorer;
    ITkLoggerPtr FLogger;
    std::array<int, 5> FSubscriptions{};
};

} // namespace Tarvik
