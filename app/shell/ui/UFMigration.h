#pragma once
// The database update wizard the login opens on the database's own machine when the schema is
// older than the program: after the user confirms that no other computer runs the system, a backup
// of the database, the migration engine up to the program's version and, only when the migration
// fails, every user disconnected and that backup restored. It ends on a success page, whose Finish
// asks for the program's restart, or on an error page.
//
// The run goes on a thread of its own (the migration over a connection of its own), so the page
// keeps painting; each notice is handed to the main thread and handled there while the run waits,
// so the error of a failed migration is alive while it is handled and the restore's notices come
// after the migration's own. The main connection stays closed during the run. The event log rows
// wait until the run has ended (a restore would take rows written before it) and are then written
// to the database that is there, or to the data folder's log file when none takes them.

#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.Generator.h"
#include "Migration.Reflection.h"
#include "Tarvik.Persistence.Connection.h"
#include "UBackupRestore.h"
#include "ULogPendente.h"

#include <QPointer>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWizard>
#include <QWizardPage>

#include <atomic>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

// The run of the wizard: backup, migration, restore after a failed migration, one after the other
// on this thread (the backup and the restore on their own threads, waited for).
class TProcesso : public QThread {
public:
    explicit TProcesso(int32_t _TargetVersion, const TReflection &ARegistry = TReflection::Global());
    ~TProcesso() override;

    // Valid while their own notices are handled.
    TBackupThread *Backup() const { return FBackup; }
    TRestoreThread *Restore() const { return FRestore; }
    // The archive of the backup, once the backup succeeded.
    QString BackupFile() const { return FBackupFile; }
    // The operating system's id of the run's thread, known once it ran; 0 before.
    qint64 ThreadID() const { return FThreadID; }

    // Each sets its callback only when none is set yet.
    void setNotifyBackup(TBackupRestoreNotify _Proc);
    void setNotifyRestore(TBackupRestoreNotify _Proc);
    void setNotifyMigration(TProcNotify _Proc);

protected:
    void run() override;

private:
    // The migration over a connection of this thread's own; false when it failed. Before it
    // answers false every other attachment is ended and its own connection closed.
    bool migrar();
    void BackupNotifyInterceptor(TBackupRestoreMessage AKind, const QString &AText);
    void MigrateNotifyInterceptor(const IMigrateMessagePtr &AMessage);
    void RestoreNotifyInterceptor(TBackupRestoreMessage AKind, const QString &AText);

    const TReflection &FRegistry;
    // Both free themselves once their run ended; a run never started is freed here.
    QPointer<TBackupThread> FBackup;
    bool FBackupIniciado = false;
    bool FBackupOk = false;
    QString FBackupFile;
    QPointer<TRestoreThread> FRestore;
    bool FRestoreIniciado = false;
    // The end of the backup's or the restore's run, told by its last notice.
    QSemaphore FFimEtapa;
    // Made on the main thread, opened by the run.
    std::unique_ptr<Tarvik::TSqlConnection> FConexao;
    int32_t FTargetVersion;
    TBackupRestoreNotify FNotifyBackup;
    TBackupRestoreNotify FNotifyRestore;
    TProcNotify FNotifyMigration;
    std::atomic<qint64> FThreadID{0};
};

class TFMigration : public QWizard {
    Q_OBJECT
public:
    enum TPagina { PaginaBemVindo, PaginaTudoPronto, PaginaProcesso, PaginaSucesso, PaginaErro };

    // ARegistry: the migrations the run chooses from (the program's own by default); it must
    // outlive the wizard.
    explicit TFMigration(QWidget *AParent = nullptr, const TReflection &ARegistry = TReflection::Global());
    ~TFMigration() override;

    int CurrentVersion = 0;
    int TargetVersion = 0;

    // The separator line of the log: 56 "=".
    static QString Separador();
    // The summary with both versions put in.
    static QString Resumo(int ACurrentVersion, int ATargetVersion);

    // The lines of the process page's log.
    QStringList LinhasLog() const { return FLinhas; }
    // The error the error page shows.
    QString TextoErro() const { return FErro; }
    // True while the backup, the migration or the restore runs.
    bool EmExecucao() const { return FEmExecucao; }

    int nextId() const override;
    // Closing is refused while a run goes.
    void done(int AResultado) override;

protected:
    void initializePage(int AId) override;
    void setVisible(bool AVisivel) override;

private:
    void criarPaginas();
    void PaginaProcessoEnterPage();
    void PaginaErroEnterPage();
    void PaginaSucessoFinishButtonClick();
    void OnBackupNotify(TBackupRestoreMessage AKind, const QString &AText);
    void OnRestoreNotify(TBackupRestoreMessage AKind, const QString &AText);
    void OnMigrateNotify(const IMigrateMessagePtr &AMessage);
    // Once the run's thread ended: the queued log rows written, then the success or the error page.
    void terminar();
    void adicionar(const QStringList &ALinhas);
    void substituirUltima(const QString &ALinha);
    void registrar(bool AErro, const QString &AHistorico);
    void verLog(QPlainTextEdit *AMemo);
    void atualizarBotoes();

    const TReflection &FRegistry;
    std::unique_ptr<TProcesso> FProcesso;
    QString FErro;
    QStringList FLinhas;
    TLogPendente FLogPendente;
    bool FEmExecucao = false;
    bool FTerminou = false;
    bool FSucesso = false;
    bool FMostrado = false;

    QLabel *lb_resumo = nullptr;
    QCheckBox *ckConfirmar = nullptr;
    QLabel *lb_status = nullptr;
    QPlainTextEdit *memo_log = nullptr;
    QLabel *lb_ver_log = nullptr;
    QPlainTextEdit *memo_sucesso = nullptr;
    QPlainTextEdit *memo_erro = nullptr;
    QLabel *Label3 = nullptr;
    QPlainTextEdit *memo_erro_log = nullptr;
};
