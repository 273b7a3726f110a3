#pragma once
// The audit writer of builds without the REST back end: logs each change as one Info event of a
// logger named "AuditDataLogger" (slug, appenders and queue flag as given), whose text names the
// action, the table and the key, and whose data holds the record, the changed columns in "Dados"
// as JSON.

#include "Tarvik.Audit.Interfaces.h"
#include "Tarvik.Logging.h"

namespace Tarvik {

class TEntityDescriptor;

// The audit data of a change: a JSON array with one object per column, {"Column", "Old" (when the
// old value is not null), "New"}; the new state's columns first, then those only the old state
// has; "ARQUIVO_XML" and "CONTEUDO" left out; for an update only the columns whose value changed.
// The values of the descriptor's secret columns are written "***".
QString AuditData(TCommandType ACommandType, const QVariantMap *ANewState, const QVariantMap *AOldState,
                  const TEntityDescriptor *ADescriptor = nullptr);
// The text of a key or column value: an array's items joined by "|", null and no value empty.
QString AuditValueText(const QVariant &AValue);
// "INCLUSÃO", "ALTERAÇÃO", "EXCLUSÃO", "INCLUSÃO NA LISTA", "EXCLUSÃO DA LISTA".
QString AuditActionWord(TCommandType ACommandType);
// 1 to 5 in the order of TCommandType.
int AuditActionCode(TCommandType ACommandType);

class TDefaultAuditDataLogger : public IAuditDataLogger {
public:
    TDefaultAuditDataLogger(const QString &ASlug, const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging);

    void DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem, const QVariantMap *ANewState,
               const QVariantMap *AOldState, const TMappingExplorer &AMappingExplorer,
               const IDBConnectionPtr &AConnection) override;

    const ITkLoggerPtr &Logger() const { return FLogger; }

private:
    ITkLoggerPtr FLogger;
};

// Enters the default writer in the class registry as the implementation of IAuditDataLogger.
void RegisterDefaultAuditDataLogger();

} // namespace Tarvik
