#pragma once
// The Firebird service manager through the client library's services API: backup and restore
// with their verbose lines, and the count of a database's attachments. A local host (empty,
// "localhost", "127.0.0.1") is served by the embedded engine of this process; any other by the
// server at that host (and port).

#include "Tarvik.Persistence.Firebird.h"

#include <QString>

#include <functional>

namespace Tarvik {

class TFirebirdServices {
public:
    using TLineProc = std::function<void(const QString &)>;

    // The server address as the services see it: the host alone for a port below 1, else
    // "host/port".
    static QString ServerAddress(const QString &AHost, int APort);
    // The service manager the client library attaches to: "service_mgr" for the embedded engine,
    // else "<ServerAddress>:service_mgr".
    static QString ServiceManager(const QString &AHost, int APort);

    // Backs ADatabase up into ABackupFile (a path on the machine of the engine). Each verbose line
    // goes to ALine as it comes. A failure raises ETarvikPersistenceException with the engine's
    // text (never the password).
    static void Backup(const TFirebirdDatabaseSpec &ADatabase, const QString &ABackupFile, const TLineProc &ALine = {});
    // Restores ABackupFile into ADatabase; with AReplace an existing file is overwritten, without
    // it an existing file makes the restore fail.
    static void Restore(const QString &ABackupFile, const TFirebirdDatabaseSpec &ADatabase, bool AReplace,
                        const TLineProc &ALine = {});
    // The user attachments of the database other than the one this call makes to count them.
    static int OtherAttachments(const TFirebirdDatabaseSpec &ADatabase);
};

} // namespace Tarvik
