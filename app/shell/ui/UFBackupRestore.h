#pragma once
// The backup and restore wizard: a backup of the database into the default folder or one of the
// user's choice, or a restore of one of the valid backups of a folder after a safety backup into
// that folder. Its runs are the threads of UBackupRestore; it keeps the busy marks of the global
// configuration while they go and cannot be closed meanwhile.
//
// The main window reads FRestoreSucess after it: a restored database needs the program started
// again.

#include "UBackupRestore.h"
#include "ULogPendente.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWizard>

#include <memory>
#include <vector>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QTreeView;
class TArquivoINI_Preferencias;

// A backup a folder holds, as the restore list shows it.
struct TBackupDisponivel {
    QString nome;          // file name
    QString nome_completo; // full path
    QDateTime timestamp;   // creation time (last change where the file system keeps none)
};

// What the wizard knows of the backups of a folder.
class TBackupsDisponiveis {
public:
    // AArquivo of APasta is a zip holding exactly one entry named "backup_klv…fbk" (any case):
    // what a restore takes.
    static bool BackupValido(const QString &APasta, const QString &AArquivo);
    // The folder exists and one of its own "*.zip" files passes BackupValido.
    static bool ExisteBackup(const QString &APasta);
    // Every valid backup of the folder, newest first.
    static std::vector<TBackupDisponivel> Listar(const QString &APasta);
    // The file's creation time, or its last change where the file system has no birth time.
    static QDateTime DataCriacao(const QString &AArquivo);
};

class TFBackupRestore : public QWizard {
    Q_OBJECT
    Q_PROPERTY(bool FIsBackup MEMBER FIsBackup)
    Q_PROPERTY(bool FRestoreSucess READ RestoreSucess)
public:
    enum TPagina {
        PaginaBackupBemVindo,
        PaginaBackupDestino,
        PaginaBackupResumo,
        PaginaBackupProcesso,
        PaginaRestoreBemVindo,
        PaginaRestoreLocal,
        PaginaRestoreSelecionarBackup,
        PaginaRestoreTudoPronto,
        PaginaRestoreProcesso,
        PaginaSucesso,
        PaginaErro,
    };

    static const QString MsgSemBackup;
    static const QString MsgBackupEmAndamento;
    static const QString MsgRestoreEmAndamento;
    static const QString MsgBackupAutomaticoEmAndamento;

    explicit TFBackupRestore(QWidget *AParent = nullptr);
    ~TFBackupRestore() override;

    bool FIsBackup = true;
    bool RestoreSucess() const { return FRestoreSucess; }
    // The folder of the default option: the install folder's "backup/".
    static QString PastaPadrao();

    // Refuses to open while a backup or a restore of another origin runs.
    int exec() override;
    // Every way of closing: refused while a run of the wizard goes.
    void done(int AResultado) override;
    int nextId() const override;
    bool validateCurrentPage() override;

protected:
    void initializePage(int AId) override;
    // The first showing: the caption and the first page of the mode, the user's preferences.
    void setVisible(bool AVisivel) override;

private:
    void criarPaginas();
    QWizardPage *novaPagina(TPagina AId, const QString &ATitulo, const QString &ASubtitulo);
    // The radio buttons of a folder page from PathUltimoBackup; the tree follows the choice.
    void escolherPasta(QRadioButton *APadrao, QRadioButton *APersonalizado, QTreeView *AArvore);
    // The folder a page points at (with a trailing "/"); empty when the tree has none selected.
    QString pastaEscolhida(QRadioButton *APadrao, QTreeView *AArvore) const;
    void CarregarTabelaBackupsDisponiveis(const QString &APasta);
    void iniciarBackup();
    void iniciarRestauracao();
    void BackupNotify(TBackupRestoreMessage AMensagem, const QString &ATexto);
    void RestoreNotify(TBackupRestoreMessage AMensagem, const QString &ATexto);
    // A log row through the log manager; while the database is closed for a restore it waits for
    // the connection to come back (rows no database takes go to the data folder's log file, and the
    // error page names it).
    void registrar(bool AErro, const QString &ATipo, const QString &ASubTipo, const QString &AHistorico);
    void reconectar();
    void mostrarResultado(bool ASucesso);
    void mostrarAviso(QLabel *AStatus, QPlainTextEdit *ALog, const QString &ATexto);
    QString threadId(TBackupRestoreThread *AThread) const;
    // The database's connection parameters of the global configuration.
    void configurar(TBackupRestoreThread *AThread) const;

    bool FRestoreSucess = false;
    bool FSucesso = false;
    bool FResultado = false;
    bool FFaseRestore = false;
    bool FDesconectado = false;
    QString FUltimoErro;
    QString FArquivoRestore;
    QPointer<TBackupThread> FBackup;
    QPointer<TRestoreThread> FRestore;
    TLogPendente FLogPendente;
    std::unique_ptr<TArquivoINI_Preferencias> FPreferencias;

    QRadioButton *rb_backup_local_pasta_padrao = nullptr;
    QRadioButton *rb_backup_local_personalizado = nullptr;
    QTreeView *backup_diretorio = nullptr;
    QPlainTextEdit *memo_backup_resumo = nullptr;
    QLabel *lb_backup_status = nullptr;
    QPlainTextEdit *memo_backup_log = nullptr;
    QRadioButton *rb_restore_local_padrao = nullptr;
    QRadioButton *rb_restore_local_personalizado = nullptr;
    QTreeView *restore_diretorio = nullptr;
    QTableView *view = nullptr;
    QStandardItemModel *cdsBackups = nullptr;
    QCheckBox *ckConfirmar = nullptr;
    QLabel *lb_outras_conexoes = nullptr;
    QLabel *lb_restore_status = nullptr;
    QPlainTextEdit *memo_restore_log = nullptr;
    QLabel *lb_mensagem_sucesso = nullptr;
    QLabel *lb_erro = nullptr;
    QPlainTextEdit *memo_erro = nullptr;
    QFileSystemModel *FPastas = nullptr;
};
