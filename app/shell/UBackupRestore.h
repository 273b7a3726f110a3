#pragma once
// The backup and restore runs of the desktop's Firebird database, each on a worker thread of its
// own, through the engine's backup and restore services (the embedded engine for a local database,
// the server for a remote one); never a copy of the database file.
//
// A backup leaves "BACKUP_KLV_<yyyy-mm-dd_HH-nn-ss>.fbk.zip" in the working folder "backup/" of the
// install folder: a zip holding the ".fbk" as its one Deflate entry under its bare name, and copies
// it to the chosen folder when that is another one. A restore takes such an archive back.
//
// Each notice is handed to the main thread and runs there while the worker waits, so a handler may
// read the thread's outputs; the main thread never waits on these threads. The engine's own
// progress lines (a thousand and more for a small database) go over in batches, without the
// worker waiting for them: one brLog notice carries the lines of up to LogBatchMs milliseconds,
// separated by "\n". A thread frees itself
// (deleteLater) when its run has ended: nobody touches it after its brFinish or brError handler.

#include "Tarvik.Persistence.Firebird.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

enum TBackupRestoreMessage {
    brStart = 0,  // the run started
    brFinish = 1, // the run ended successfully
    brError = 2,  // the run failed (once per run)
    brLog = 3,    // a progress line
};

using TBackupRestoreNotify = std::function<void(TBackupRestoreMessage, const QString &)>;

// What the two runs share: the connection to the engine and the hand-over of the notices.
class TBackupRestoreThread : public QThread {
public:
    QString Host() const { return FHost; }
    void setHost(const QString &AHost) { FHost = AHost; }
    QString Database() const { return FDatabase; }
    void setDatabase(const QString &ADatabase) { FDatabase = ADatabase; }
    QString User() const { return FUser; }
    void setUser(const QString &AUser) { FUser = AUser; }
    QString Password() const { return FPassword; }
    void setPassword(const QString &APassword) { FPassword = APassword; }
    // Below 1: the host alone.
    int Port() const { return FPort; }
    void setPort(int APort) { FPort = APort; }
    void setNotifyProc(TBackupRestoreNotify NotifyProc) { FNotifyProc = std::move(NotifyProc); }

    // The engine's address: the host alone for a port below 1, else "host/port".
    QString ServerAddress() const;
    // How long the engine's lines gather before they go to the main thread as one brLog notice.
    static constexpr int LogBatchMs = 100;
    // The operating system's id of the worker, known from its first notice on; 0 before.
    qint64 ThreadID() const { return FThreadID.load(); }

protected:
    TBackupRestoreThread();
    Tarvik::TFirebirdDatabaseSpec DatabaseSpec() const;
    // Runs the handler on the main thread and waits for it. A handler that raises: with
    // AHandlerErrorsEndRun the error is raised here, else it is dropped.
    void Notify(TBackupRestoreMessage AKind, const QString &AText, bool AHandlerErrorsEndRun);
    // A progress notice handed to the main thread without waiting for it: the engine's service
    // stalls while its output is not read. It runs before any later notice of the run; an error
    // of its handler is dropped.
    void NotifyWithoutWaiting(TBackupRestoreMessage AKind, const QString &AText);
    // The engine's lines of a service call, handed over in batches without waiting; the last batch
    // goes when ARun returns or raises.
    void WithBatchedLines(const std::function<void(const std::function<void(const QString &)> &)> &ARun);

private:
    QString FHost;
    QString FDatabase;
    QString FUser;
    QString FPassword;
    int FPort = 0;
    TBackupRestoreNotify FNotifyProc;
    std::atomic<qint64> FThreadID{0};
};

class TBackupThread : public TBackupRestoreThread {
public:
    TBackupThread();

    // Destination folder (empty or blanks: the working folder); afterwards the archive's folder
    // there, with its trailing separator.
    QString BackupFilePath() const { return FBackupFilePath; }
    void setBackupFilePath(const QString &APath) { FBackupFilePath = APath; }
    // Destination name (empty: the archive's own); afterwards the name it got there.
    QString BackupFileName() const { return FBackupFileName; }
    void setBackupFileName(const QString &AName) { FBackupFileName = AName; }

    // The working folder: the install folder's "backup/".
    static QString PastaTrabalho();
    // "BACKUP_KLV_" + yyyy-mm-dd_HH-nn-ss + ".fbk".
    static QString NomeBackup(const QDateTime &AMomento);
    // Writes AArquivoZip (replacing one of that name) holding AArquivo as its one Deflate entry
    // under its bare file name.
    static void Compactar(const QString &AArquivo, const QString &AArquivoZip);
    // The two folders are the same one (compared as canonical paths when they exist).
    static bool MesmaPasta(const QString &APasta1, const QString &APasta2);
    // ANome in APasta, or, when that name is taken, the first free "<base>_<n>.<extensões>".
    static QString NomeLivre(const QString &APasta, const QString &ANome);

protected:
    void run() override;

private:
    QString FBackupFilePath;
    QString FBackupFileName;
};

class TRestoreThread : public TBackupRestoreThread {
public:
    TRestoreThread();

    // Full path of the archive to restore.
    QString BackupFile() const { return FBackupFile; }
    void setBackupFile(const QString &AFile) { FBackupFile = AFile; }

    // An archive entry a restore accepts: its base name starts "backup_klv" and ends "fbk" (any
    // case).
    static bool EntradaValida(const QString &AEntrada);
    // A zip archive holding exactly one entry, and that one EntradaValida: what a restore takes.
    static bool ArquivoValido(const QString &AArquivoZip);
    // Extracts the archive's one entry, which must be EntradaValida, into APasta under its base
    // name; answers the extracted file. Anything else raises with a Portuguese text.
    static QString Descompactar(const QString &AArquivoZip, const QString &APasta);
    // The file a local restore writes first, beside the live one.
    static QString ArquivoRestauracao(const QString &ADatabase);

protected:
    void run() override;

private:
    // A local database: restored beside the live file, swapped in once the service succeeded and
    // no attachment is left. A server's: the service replaces it.
    void restaurar(const QString &AArquivoFbk);

    QString FBackupFile;
};
