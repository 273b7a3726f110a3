#pragma once
// Reads the event log back: the last successful backup.

#include "DataService.Interfaces.Log.h"
#include "Tarvik.Persistence.DAO.h"

class TLogService : public Tarvik::TGenericDataService<TLogGeralSync>, public ILogService {
public:
    using Tarvik::TGenericDataService<TLogGeralSync>::TGenericDataService;
    // The last "BACKUP"/"OK" event is less than 24 hours from the server's clock, either way.
    bool PossuiBackupNasUltimas24horas() override;
    // The newest "BACKUP"/"OK" event, or null.
    std::shared_ptr<TLogGeralSync> UltimoBackup() override;
};
