/*
 * Turns the change events of a mapping explorer into calls on an audit writer. The constructor
 * subscribes five handlers; each first drops a class that is not audited, then settles which
 * column values go along as the old and the new state, and ends in LogAuditData, which resolves a
 * writer and calls it. An update brings both states in its event, while the other handlers read a
 * single state from the entity or the list item. The subscription ids are kept by position, so
 * subscribing and unsubscribing depend on the same order.
 */
#include "Tarvik.Audit.Manager.h"

#include "Tarvik.Audit.Reflection.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.ObjectManager.h"

namespace Tarvik {

namespace {

// The column values of an entity as its manager's mapping reports them.
QVariantMap stateOf(TObjectManager &manager, const TEntity &entity)
{
    return manager.Explorer().DescriptorOf(entity).ColumnValues(entity);
}

} // namespace

TAuditManager::TAuditManager(const QString &ASlug, const QString &AAuditManagerName, TMappingExplorer &AExplorer,
                             const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging)
    : FName(AAuditManagerName), FSlug(ASlug), FUseQueueOnLogging(AUseQueueOnLogging), FExplorer(AExplorer)
{
    SubscribeExplorerEvents();
    FLogger = TTkLogger::Create(FSlug, FName, FUseQueueOnLogging);
    // These appenders come back out of the logger in LogAuditData, which hands them to each writer
    // it resolves.
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

TAuditManager::~TAuditManager()
{
    // The handlers capture this, so they must be detached before the members they use are
    // destroyed.
    UnsubscribeExplorerEvents();
}

void TAuditManager::SubscribeExplorerEvents()
{
    TManagerEvents &events = FExplorer.Events();
    // A braced list is evaluated from left to right, so slot 0 holds the id of Inserted and slot 4
    // that of CollectionItemRemoved. UnsubscribeExplorerEvents gives each id back by that
    // position; a new event must be added at the same place in both methods.
    FSubscriptions = {
        events.Inserted.Subscribe([this](const TEntityEventArgs &args) { DoEntityInserted(args); }),
        events.Updated.Subscribe([this](const TEntityEventArgs &args) { DoEntityUpdated(args); }),
        events.Deleted.Subscribe([this](const TEntityEventArgs &args) { DoEntityDeleted(args); }),
        events.CollectionItemAdded.Subscribe([this](const TCollectionEventArgs &args) { DoCollectionItemAdded(args); }),
        events.CollectionItemRemoved.Subscribe(
            [this](const TCollectionEventArgs &args) { DoCollectionItemRemoved(args); }),
    };
}

void TAuditManager::UnsubscribeExplorerEvents()
{
    TManagerEvents &events = FExplorer.Events();
    events.Inserted.Unsubscribe(FSubscriptions[0]);
    events.Updated.Unsubscribe(FSubscriptions[1]);
    events.Deleted.Unsubscribe(FSubscriptions[2]);
    events.CollectionItemAdded.Unsubscribe(FSubscriptions[3]);
    events.CollectionItemRemoved.Unsubscribe(FSubscriptions[4]);
}

void TAuditManager::DoEntityInserted(const TEntityEventArgs &args)
{
    // Tested before anything else, so a class that is not audited costs no reading of its column
    // values.
    if (!TAuditReflection::isAuditClass(typeid(args.Entity)))
        return;
    const QVariantMap newState = stateOf(args.Manager, args.Entity);
    LogAuditData(TCommandType::ctInsert, args.Entity, nullptr, &newState, nullptr, args.Manager);
}

void TAuditManager::DoEntityUpdated(const TEntityEventArgs &args)
{
    if (!TAuditReflection::isAuditClass(typeid(args.Entity)))
        return;
    // Both states come from the event, since the entity itself could only supply its present
    // values.
    LogAuditData(TCommandType::ctUpdate, args.Entity, nullptr, args.NewState, args.OldState, args.Manager);
}

void TAuditManager::DoEntityDeleted(const TEntityEventArgs &args)
{
    if (!TAuditReflection::isAuditClass(typeid(args.Entity)))
        return;
    // A deletion has no new state: the values the entity holds at this moment are passed as the
    // old one.
    const QVariantMap oldState = stateOf(args.Manager, args.Entity);
    LogAuditData(TCommandType::ctDelete, args.Entity, nullptr, nullptr, &oldState, args.Manager);
}

// For list changes the owner's class decides, not the item's.
void TAuditManager::DoCollectionItemAdded(const TCollectionEventArgs &args)
{
    if (!TAuditReflection::isAuditClass(typeid(args.Owner)))
        return;
    // The state is that of the added item, while the entity handed on is the owner, so the writer
    // gets owner, item and the item's columns together.
    const QVariantMap newState = stateOf(args.Manager, args.Item);
    LogAuditData(TCommandType::ctIncludeInList, args.Owner, &args.Item, &newState, nullptr, args.Manager);
}

void TAuditManager::DoCollectionItemRemoved(const TCollectionEventArgs &args)
{
    if (!TAuditReflection::isAuditClass(typeid(args.Owner)))
        return;
    const QVariantMap oldState = stateOf(args.Manager, args.Item);
    LogAuditData(TCommandType::ctRemoveFromList, args.Owner, &args.Item, nullptr, &oldState, args.Manager);
}

void TAuditManager::LogAuditData(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem,
                                 const QVariantMap *ANewState, const QVariantMap *AOldState, TObjectManager &AManager)
{
    // A writer is resolved for every change.
    const auto writer = GlobalContainer().Resolve<IAuditDataLogger>(FSlug, FLogger->Appenders(), FUseQueueOnLogging);
    // The writer is called before the handler returns, which keeps the pointers valid: the states
    // are locals of the handler or belong to its event.
    writer->DoLog(ACommandType, AEntity, AItem, ANewState, AOldState, AManager.Explorer(), AManager.Connection());
}

} // namespace Tarvik
