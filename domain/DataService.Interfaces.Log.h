#pragma once
// The service of the event log.
// How the business service interfaces work: DataService.Interfaces.h.

#include "Entidades.Log.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

class ILogService : public virtual Tarvik::IDataService<TLogGeralSync> {
    TARVIK_INTERFACE(ILogService, Tarvik::IDataService<TLogGeralSync>, QStringLiteral("DataService.Interfaces.ILogService"))
public:
    // The latest "BACKUP"/"OK" event is less than 24 hours older than the server's clock.
    virtual bool PossuiBackupNasUltimas24horas() = 0;
    // The latest "BACKUP"/"OK" event, or null.
    virtual std::shared_ptr<TLogGeralSync> UltimoBackup() = 0;
};
