/*
 * Builds a backup thread from the global connection settings, registers it there and starts it.
 */
#include "UFuncoesBackup.h"

#include "uGlobalConfig.h"

TBackupThread *TFuncoesBackup::IniciarBackupAutomatico(const TBackupRestoreNotify &AProcNotify)
{
    const Tarvik::RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
    // Never deleted here: the thread frees itself after its run, so the returned pointer expires
    // then.
    auto *backup = new TBackupThread;
    backup->setBackupFilePath(TBackupThread::PastaTrabalho());
    backup->setHost(parametros.Hostname);
    backup->setDatabase(parametros.Database);
    backup->setUser(parametros.User);
    backup->setPassword(parametros.Password);
    backup->setPort(parametros.Port);
    backup->setNotifyProc(AProcNotify);
    GlobalConfig().SetBackupThread(backup);
    backup->start();
    return backup;
}
