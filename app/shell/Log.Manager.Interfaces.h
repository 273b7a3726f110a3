#pragma once
// The event log of the desktop: one LOG_GERAL row per event.

#include "Tarvik.Core.ClassRegistry.h"

#include <QString>

class ILogManager {
    TARVIK_INTERFACE(ILogManager, void, QStringLiteral("Log.Manager.Interfaces.ILogManager"))
public:
    virtual ~ILogManager() = default;
    // A row marked for the upload (SYNC_ATIVADO "S"); the three-argument form has no subtype.
    virtual void LogSync(bool _Erro, const QString &_Tipo, const QString &_Historico) = 0;
    virtual void LogSync(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico) = 0;
    // A row not marked for the upload (SYNC_ATIVADO "N").
    virtual void Log(bool _Erro, const QString &_Tipo, const QString &_Historico) = 0;
    virtual void Log(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico) = 0;
};
