#pragma once
// Writes each event as a LOG_GERAL row, in a transaction of its own on the calling thread's
// connection, stamped with the server's clock, the versions and the workstation. With that
// connection closed the event goes to standard error instead.

#include "Log.Manager.Interfaces.h"

class TLogManager : public ILogManager {
public:
    void LogSync(bool _Erro, const QString &_Tipo, const QString &_Historico) override;
    void LogSync(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico) override;
    void Log(bool _Erro, const QString &_Tipo, const QString &_Historico) override;
    void Log(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico) override;

private:
    void InternalLog(bool _Erro, const QString &_Tipo, const QString &_SubTipo, const QString &_Historico, bool _Sync);
};
