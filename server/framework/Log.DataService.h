#pragma once
// The data service of the central log table with the three dashboard queries, run on the
// connection of the request (or job) that asks.

#include "Log.Entidades.DTO.h"
#include "Log.Entidades.h"
#include "Tarvik.Persistence.DAO.h"

#include <vector>

namespace Tarvik {

class ILogGeralSyncDataService : public virtual IDataService<TLogGeralSync> {
    TARVIK_INTERFACE(ILogGeralSyncDataService, IDataService<TLogGeralSync>, QStringLiteral("Log.DataService.ILogGeralSyncDataService"))
public:
    // Error and non-error counts per product.
    virtual std::vector<TLogResumoSyncDTO> getDadosResumo() = 0;
    // The same for today, since yesterday, the last week and the last month.
    virtual std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() = 0;
    // Records per product and day, from qtdDias days ago to today.
    virtual std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogsLine(int32_t qtdDias) = 0;
};

class TLogGeralSyncDataService : public TGenericDataService<TLogGeralSync>, public virtual ILogGeralSyncDataService {
public:
    using TGenericDataService<TLogGeralSync>::TGenericDataService;

    std::vector<TLogResumoSyncDTO> getDadosResumo() override;
    std::vector<TLogResumoLogDataSyncDTO> getResumoLogData() override;
    std::vector<TLogGraficoLogsLineSyncDTO> getGraficosLogsLine(int32_t qtdDias) override;

    // The chart's SQL text for a number of days.
    static QString GraficosLogsLineSql(int32_t qtdDias);
};

} // namespace Tarvik
