#pragma once
// The central log service's contract: the generic operations over TLogGeralSync (List and Get
// only) and the upload and dashboard operations, served at /logservice/XLogService/...

#include "Log.Entidades.DTO.h"
#include "Tarvik.XData.Interfaces.h"

#include <vector>

namespace Tarvik {

class IXLogService : public virtual IRestDataService {
public:
    // Stores the upload; true when stored.
    virtual bool Log(const TLogGeralSyncDTO &ALog) = 0;
    virtual std::vector<TLogResumoSyncDTO> getResumoLogs() = 0;
    virtual std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() = 0;
    virtual std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogLine(int32_t qtdDias) = 0;
};

} // namespace Tarvik
