#pragma once
// The automatic backup: a backup run into the working folder with the current connection, marked
// as the running backup of the global configuration. Lives beside the backup thread.

#include "UBackupRestore.h"

class TFuncoesBackup {
public:
    // Starts a TBackupThread into "backup/" of the install folder with the main connection's host,
    // database, user, password and port, AProcNotify as its notification procedure, stored as
    // TGlobalConfig's BackupThread (the mark the handler clears at the end). Main thread only.
    static TBackupThread *IniciarBackupAutomatico(const TBackupRestoreNotify &AProcNotify);
};
