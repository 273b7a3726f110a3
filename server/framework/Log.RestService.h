#pragma once
// The central log service: client programs upload their log records (Log) and the dashboards read
// three summaries; the generic List and Get read stored records and need a support user's token.

#include "Log.Entidades.h"
#include "Log.Interfaces.h"
#include "Tarvik.XData.Server.Service.h"

namespace Tarvik {

class TLogGeralSyncService : public TAbstractRestDataService<TLogGeralSync>, public IXLogService {
public:
    // 401 without a token, 403 for a caller who is not a support user; then the generic operation.
    TCriteria<> List() override;
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;

    // Stores the upload: every field but Id (the sequence gives it), NUL and the other control
    // characters but CR and LF removed from Historico and EstacaoSerialHd, the server's time
    // and the caller's address stamped.
    bool Log(const TLogGeralSyncDTO &ALog) override;
    std::vector<TLogResumoSyncDTO> getResumoLogs() override;
    std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() override;
    std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogLine(int32_t qtdDias) override;

    // The text without the control characters 0-9, 11, 12 and 14-31.
    static QString RemoveControlCharacters(const QString &AText);
    // Refuses callers that are not support users (401 anonymous, 403 others).
    static void RequireSupportUser();
};

// Registers the entity TLogGeralSync and the contract IXLogService (model "LogService").
void RegisterLogServiceClasses();

} // namespace Tarvik
