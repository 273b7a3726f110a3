/*
 * Updates the database through a wizard, with a backup first and a restore if the migration fails.
 * TProcesso is the thread that runs the stages one after another: it starts the backup and restore
 * threads and waits on a semaphore that their final notification releases, while the migration
 * runs in its own body. TFMigration turns the notifications into progress lines, error text and
 * pending log rows. Entering the process page starts the run; when the thread ends, terminar
 * reconnects, writes the log and moves to the success or error page. FSucesso chooses between
 * those pages, and FEmExecucao keeps the wizard from closing in the meantime.
 */
#include "UFMigration.h"

#include "Log.Manager.Interfaces.h"
#include "Migration.GeneratorFactory.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.UI.Interaction.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uReinicio.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

#include <unistd.h>

namespace {

// The type given to each log row this wizard records.
const QString tipoLog = QStringLiteral("MIGRATE");

// A page whose completeness the wizard decides.
class TPaginaMigracao : public QWizardPage {
public:
    // An empty function makes the page complete from the start, which suits the pages that only
    // inform.
    explicit TPaginaMigracao(std::function<bool()> ACompleta) : FCompleta(std::move(ACompleta)) {}
    bool isComplete() const override { return FCompleta ? FCompleta() : true; }
    // QWizard asks isComplete again only when completeChanged is emitted, so whatever alters the
    // condition has to call this.
    void mudou() { emit completeChanged(); }

private:
    std::function<bool()> FCompleta;
};

QLabel *rotulo(const char *ANome, const QString &ATexto, QWidget *APai)
{
    auto *label = new QLabel(ATexto, APai);
    label->setObjectName(QString::fromLatin1(ANome));
    label->setWordWrap(true);
    return label;
}

QLabel *rotuloGrande(const char *ANome, const QString &ATexto, QWidget *APai, bool ACentro)
{
    QLabel *label = rotulo(ANome, ATexto, APai);
    QFont fonte(QStringLiteral("Arial"));
    fonte.setPointSize(14);
    label->setFont(fonte);
    if (ACentro)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

QPlainTextEdit *memo(const char *ANome, QWidget *APai)
{
    auto *edit = new QPlainTextEdit(APai);
    edit->setObjectName(QString::fromLatin1(ANome));
    edit->setReadOnly(true);
    return edit;
}

QLabel *linkVerLog(const char *ANome, QWidget *APai)
{
    // The target is a dummy: by default QLabel does not open links itself but emits linkActivated,
    // which the pages connect to verLog.
    QLabel *link = rotulo(ANome, QStringLiteral("<a href=\"#\" style=\"color: blue; text-decoration: none;\">Ver log...</a>"), APai);
    link->setTextFormat(Qt::RichText);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TProcesso::TProcesso(int32_t _TargetVersion, const TReflection &ARegistry)
    : FRegistry(ARegistry), FTargetVersion(_TargetVersion)
{
    // The migration's own connection: the database of the main one, opened by the run's thread.
    FConexao = Tarvik::TPersistenceUtils::CloneConnection(dmConnection().Connection());

    // The backup is given the same parameters as the configured connection, so it works on the
    // database that is about to be migrated.
    const Tarvik::RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
    FBackup = new TBackupThread;
    FBackup->setHost(parametros.Hostname);
    FBackup->setPort(parametros.Port);
    FBackup->setDatabase(parametros.Database);
    FBackup->setUser(parametros.User);
    FBackup->setPassword(parametros.Password);
    // The interceptors stand between the worker threads and the wizard: they pass each message on
    // and also tell run() when a stage has ended.
    FBackup->setNotifyProc([this](TBackupRestoreMessage AKind, const QString &AText) { BackupNotifyInterceptor(AKind, AText); });

    FRestore = new TRestoreThread;
    // Taken from the backup object, so the restore always aims at the same server and database
    // that were backed up.
    FRestore->setHost(FBackup->Host());
    FRestore->setDatabase(FBackup->Database());
    FRestore->setUser(FBackup->User());
    FRestore->setPassword(FBackup->Password());
    FRestore->setPort(FBackup->Port());
    FRestore->setNotifyProc([this](TBackupRestoreMessage AKind, const QString &AText) { RestoreNotifyInterceptor(AKind, AText); });
}

TProcesso::~TProcesso()
{
    // run() uses the members and the two helper threads, so nothing may be torn down until it has
    // returned.
    wait();
    // A thread that never ran would never free itself; one that ran is left to itself.
    if (FRestore && !FRestoreIniciado)
        delete FRestore.data();
    if (FBackup && !FBackupIniciado)
        delete FBackup.data();
}

// The first procedure set is kept and later calls are ignored; the two setters below behave the
// same way.
void TProcesso::setNotifyBackup(TBackupRestoreNotify _Proc)
{
    if (!FNotifyBackup)
        FNotifyBackup = std::move(_Proc);
}

void TProcesso::setNotifyRestore(TBackupRestoreNotify _Proc)
{
    if (!FNotifyRestore)
        FNotifyRestore = std::move(_Proc);
}

void TProcesso::setNotifyMigration(TProcNotify _Proc)
{
    if (!FNotifyMigration)
        FNotifyMigration = std::move(_Proc);
}

void TProcesso::run()
{
    // The Linux thread id, kept so the wizard can put it in the log rows.
    FThreadID = static_cast<qint64>(::gettid());
    // Set before start() because it passes ownership: from here on the destructor no longer
    // deletes the backup thread.
    FBackupIniciado = true;
    FBackup->start();
    FFimEtapa.acquire(); // its brFinish or brError was handled
    // A failed backup ends the run before anything is migrated, and a successful migration ends it
    // too. Only a good backup followed by a failed migration goes on to the restore.
    if (!FBackupOk || migrar())
        return;
    // The path was stored by BackupNotifyInterceptor before it released the semaphore, so it is
    // set by now.
    FRestore->setBackupFile(FBackupFile);
    FRestoreIniciado = true;
    FRestore->start();
    // Waiting here means the finished signal of this thread comes only after the restore has
    // ended, well or badly.
    FFimEtapa.acquire();
}

// Runs the migration on this thread and returns true only if no message carried an error. Failures
// reach the caller through the notifications, not as exceptions.
bool TProcesso::migrar()
{
    bool falhou = false;
    // Once an error has been seen, falhou stays true whatever follows. The inner lambda holds
    // references to locals, so the GUI call has to be over before avisar returns.
    const auto avisar = [this, &falhou](const IMigrateMessagePtr &AMessage) {
        falhou = falhou || AMessage->getError() != nullptr;
        Tarvik::TQtUserInteraction::RunOnGuiThread([&] { MigrateNotifyInterceptor(AMessage); });
    };
    // Ownership moves out of the member, so this method can run once per object. Being declared
    // outside the try block, the connection outlives the adapter and the engine, which work
    // through a plain pointer to it.
    const std::unique_ptr<Tarvik::TSqlConnection> conexao = std::move(FConexao);
    try {
        conexao->Open();
        const Tarvik::IDBConnectionPtr adaptador = std::make_shared<Tarvik::TFireDacConnectionAdapter>(conexao.get());
        // The generator is the one for Firebird 2.5, so the scripts it produces follow that
        // dialect.
        TExecute execute(adaptador, TGeneratorFactory::GetGenerator(std::make_shared<TConfigure>(TDefine::dbFirebird_2_5), adaptador));
        TEngine engine(&execute, FRegistry);
        engine.setNotification(avisar);
        try {
            engine.Migrate(FTargetVersion);
        } catch (...) {
            // Only the clearing of the updating flag after a failure leaves the engine: a failure too.
            avisar(std::make_shared<TMessageError>(-1, std::current_exception()));
        }
        // Detached so that nothing after this point can report through the engine into avisar.
        engine.setNotification({});
        if (falhou) {
            // The restore needs the database to itself: every other workstation's attachment ends.
            try {
                // In Firebird, deleting a row of MON$ATTACHMENTS closes that attachment. The
                // current one is left out because it is running the statement; it is closed below.
                execute.ExecuteScript(
                    QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            } catch (...) {
                // The restore reports what is left open.
            }
        }
    } catch (...) {
        // Reached, for instance, when the connection does not open. If an error was already
        // reported, a second one would only overwrite its description in the wizard.
        if (!falhou)
            avisar(std::make_shared<TMessageError>(-1, std::current_exception()));
    }
    // Closed before returning, because run() may start the restore straight away and this
    // attachment would be in its way.
    conexao->Close();
    return !falhou;
}

void TProcesso::BackupNotifyInterceptor(TBackupRestoreMessage AKind, const QString &AText)
{
    // Recorded before the listener is called, so both the listener and run() find the finished
    // path.
    if (AKind == brFinish)
        FBackupFile = FBackup->BackupFilePath() + FBackup->BackupFileName();
    if (FNotifyBackup)
        FNotifyBackup(AKind, AText);
    // Start and log messages do not end the stage. The result is stored before the release, since
    // run() reads FBackupOk as soon as it wakes.
    if (AKind == brFinish || AKind == brError) {
        FBackupOk = AKind == brFinish;
        FFimEtapa.release();
    }
}

void TProcesso::MigrateNotifyInterceptor(const IMigrateMessagePtr &AMessage)
{
    if (FNotifyMigration)
        FNotifyMigration(AMessage);
}

void TProcesso::RestoreNotifyInterceptor(TBackupRestoreMessage AKind, const QString &AText)
{
    if (FNotifyRestore)
        FNotifyRestore(AKind, AText);
    // An error releases the semaphore as well; otherwise run() would wait for ever after a failed
    // restore.
    if (AKind == brFinish || AKind == brError)
        FFimEtapa.release();
}

// ---------------------------------------------------------------------------------------------

TFMigration::TFMigration(QWidget *AParent, const TReflection &ARegistry) : QWizard(AParent), FRegistry(ARegistry)
{
    setObjectName(QStringLiteral("FMigration"));
    setWindowTitle(QStringLiteral("Atualização da base de dados do sistema"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setWizardStyle(QWizard::ModernStyle);
    setOptions(QWizard::NoDefaultButton);
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(8);
    setFont(fonte);
    setButtonText(QWizard::BackButton, QStringLiteral("<< &Voltar"));
    setButtonText(QWizard::NextButton, QStringLiteral("&Avançar >>"));
    // Commit pages show the Commit button in place of Next, so it gets the same caption and the
    // user sees no difference.
    setButtonText(QWizard::CommitButton, QStringLiteral("&Avançar >>"));
    setButtonText(QWizard::FinishButton, QStringLiteral("&Finalizar"));
    setButtonText(QWizard::CancelButton, QStringLiteral("Cancelar"));
    criarPaginas();
    setFixedSize(593, 383);
    // QWizard rearranges its buttons on a page change, so the wizard's own rules are applied again
    // each time.
    connect(this, &QWizard::currentIdChanged, this, [this] { atualizarBotoes(); });
}

TFMigration::~TFMigration() = default;

QString TFMigration::Separador() { return QString(56, QLatin1Char('=')); }

QString TFMigration::Resumo(int ACurrentVersion, int ATargetVersion)
{
    QString resumo =
        QStringLiteral("1. Antes de realizar a atualização, um backup da base de dados será feito para garantir a "
                       "integridade dos dados em caso de falhas nesse processo;\n\n"
                       "2. A base de dados se encontra na versão @current_version e será atualizada para a versão "
                       "@target_version;\n\n"
                       "3. Caso haja alguma falha no processo, o estado inicial da base de dados será restaurado;\n\n"
                       "4. Após a conclusão do processo, o sistema deverá ser reiniciado.");
    // The markers are replaced by the two numbers, so versions 5 and 8 read "versão 5" and "versão
    // 8".
    resumo.replace(QStringLiteral("@current_version"), QString::number(ACurrentVersion));
    resumo.replace(QStringLiteral("@target_version"), QString::number(ATargetVersion));
    return resumo;
}

void TFMigration::criarPaginas()
{
    // Welcome.
    auto *bemVindo = new TPaginaMigracao({});
    bemVindo->setObjectName(QStringLiteral("PaginaBemVindo"));
    bemVindo->setTitle(QStringLiteral("Assistente de Atualização do Banco de Dados"));
    {
        auto *layout = new QVBoxLayout(bemVindo);
        layout->addWidget(rotulo("Label1",
                                 QStringLiteral("Esse assistente irá realizar a atualização da base de dados. Abaixo, um "
                                                "resumo do processo que será realizado:"),
                                 bemVindo));
        lb_resumo = rotulo("lb_resumo", QString(), bemVindo);
        layout->addWidget(lb_resumo);
        layout->addStretch();
        layout->addWidget(rotulo("Label2", QStringLiteral("Para continuar, clique em 'Avançar'."), bemVindo));
    }
    setPage(PaginaBemVindo, bemVindo);

    // Confirmation: Next only while the box is ticked.
    auto *tudoPronto = new TPaginaMigracao([this] { return ckConfirmar && ckConfirmar->isChecked(); });
    tudoPronto->setObjectName(QStringLiteral("PaginaTudoPronto"));
    // A commit page cannot be returned to, so once the process page is open the confirmation
    // cannot be undone.
    tudoPronto->setCommitPage(true);
    {
        auto *layout = new QVBoxLayout(tudoPronto);
        layout->addStretch();
        layout->addWidget(rotuloGrande("Label8",
                                       QStringLiteral("Para prosseguir, certifique-se de que o sistema KLV27R não esteja "
                                                      "sendo executado em outros computadores."),
                                       tudoPronto, true));
        ckConfirmar = new QCheckBox(QStringLiteral("Sim, certifiquei-me disso"), tudoPronto);
        ckConfirmar->setObjectName(QStringLiteral("ckConfirmar"));
        layout->addWidget(ckConfirmar, 0, Qt::AlignHCenter);
        layout->addStretch();
        // Without this the Next button would keep its old state when the box is ticked or cleared.
        connect(ckConfirmar, &QCheckBox::toggled, tudoPronto, [tudoPronto] { tudoPronto->mudou(); });
    }
    setPage(PaginaTudoPronto, tudoPronto);

    // Process: no way on until the run ended.
    auto *processo = new TPaginaMigracao([this] { return FTerminou; });
    processo->setObjectName(QStringLiteral("PaginaProcesso"));
    processo->setTitle(QStringLiteral("Migrando Banco de Dados..."));
    processo->setSubTitle(QStringLiteral("Aguarde enquanto o sistema realiza a migração da base de dados..."));
    // Also a commit page, so the result pages offer no way back to a run that has ended.
    processo->setCommitPage(true);
    {
        auto *layout = new QVBoxLayout(processo);
        auto *linha = new QHBoxLayout;
        QLabel *status = rotulo("Label6", QStringLiteral("Status:"), processo);
        QFont negrito = status->font();
        negrito.setBold(true);
        status->setFont(negrito);
        status->setWordWrap(false);
        linha->addWidget(status);
        lb_status = rotulo("lb_status", QString(), processo);
        QFont grande = lb_status->font();
        grande.setPointSize(12);
        lb_status->setFont(grande);
        linha->addWidget(lb_status, 1);
        layout->addLayout(linha);
        memo_log = memo("memo_log", processo);
        // The log can be read but takes no keyboard focus while the run is going on.
        memo_log->setFocusPolicy(Qt::NoFocus);
        memo_log->setMinimumHeight(150);
        layout->addWidget(memo_log, 1);
    }
    setPage(PaginaProcesso, processo);

    // Success.
    auto *sucesso = new TPaginaMigracao({});
    sucesso->setObjectName(QStringLiteral("PaginaSucesso"));
    sucesso->setTitle(QStringLiteral("Base de Dados Atualizada!"));
    sucesso->setSubTitle(QStringLiteral("O processo de atualização de base de dados foi completado com sucesso."));
    // A final page offers Finish; nextId also returns -1 for it, as it does for the error page.
    sucesso->setFinalPage(true);
    {
        auto *layout = new QVBoxLayout(sucesso);
        layout->addWidget(rotuloGrande("lb_mensagem_sucesso", QStringLiteral("A migração foi realizada com sucesso."),
                                       sucesso, true));
        lb_ver_log = linkVerLog("lb_ver_log", sucesso);
        layout->addWidget(lb_ver_log);
        memo_sucesso = memo("memo_sucesso", sucesso);
        // Hidden until the log link is clicked, when verLog shows and fills it.
        memo_sucesso->hide();
        layout->addWidget(memo_sucesso, 1);
        layout->addStretch();
        connect(lb_ver_log, &QLabel::linkActivated, this, [this] { verLog(memo_sucesso); });
    }
    setPage(PaginaSucesso, sucesso);

    // Error.
    auto *erro = new TPaginaMigracao({});
    erro->setObjectName(QStringLiteral("PaginaErro"));
    erro->setTitle(QStringLiteral("Atualização da base de dados falhou!"));
    erro->setSubTitle(QStringLiteral("O processo de atualização da base de dados apresentou erros e não foi completada "
                                     "com sucesso."));
    erro->setFinalPage(true);
    {
        auto *layout = new QVBoxLayout(erro);
        layout->addWidget(rotuloGrande("lb_erro", QStringLiteral("A atualização não foi completada."), erro, false));
        layout->addWidget(rotulo("Label11", QStringLiteral("Descrição do erro:"), erro));
        memo_erro = memo("memo_erro", erro);
        memo_erro->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(memo_erro, 1);
        Label3 = linkVerLog("Label3", erro);
        layout->addWidget(Label3);
        memo_erro_log = memo("memo_erro_log", erro);
        memo_erro_log->hide();
        layout->addWidget(memo_erro_log, 1);
        connect(Label3, &QLabel::linkActivated, this, [this] { verLog(memo_erro_log); });
    }
    setPage(PaginaErro, erro);
    setStartId(PaginaBemVindo);
}

void TFMigration::setVisible(bool AVisivel)
{
    // Only the first showing writes the summary and centres the window. CurrentVersion and
    // TargetVersion therefore have to be set before the wizard is shown, because later changes
    // would not appear in the text.
    if (AVisivel && !FMostrado) {
        FMostrado = true;
        lb_resumo->setText(Resumo(CurrentVersion, TargetVersion));
        if (const QScreen *tela = screen())
            move(tela->availableGeometry().center() - rect().center());
    }
    QWizard::setVisible(AVisivel);
}

int TFMigration::nextId() const
{
    switch (currentId()) {
    case PaginaBemVindo:
        return PaginaTudoPronto;
    case PaginaTudoPronto:
        return PaginaProcesso;
    case PaginaProcesso:
        // FSucesso is settled only once terminar has run, and that is what moves the wizard on
        // from this page.
        return FSucesso ? PaginaSucesso : PaginaErro;
    default:
        return -1;
    }
}

void TFMigration::done(int AResultado)
{
    // Cancel, Escape and the window's close button all arrive here, so ignoring the call keeps the
    // wizard open while the database is being changed.
    if (FEmExecucao)
        return;
    // A restart is asked for only from the success page; finishing on the error page just closes
    // the wizard.
    if (AResultado == QDialog::Accepted && currentId() == PaginaSucesso)
        PaginaSucessoFinishButtonClick();
    QWizard::done(AResultado);
}

void TFMigration::initializePage(int AId)
{
    QWizard::initializePage(AId);
    // Entering the process page is what starts the run, so going forward to it is the point of no
    // return.
    if (AId == PaginaProcesso)
        PaginaProcessoEnterPage();
    else if (AId == PaginaErro)
        PaginaErroEnterPage();
}

void TFMigration::atualizarBotoes()
{
    const int id = currentId();
    const bool fim = id == PaginaSucesso || id == PaginaErro;
    // The run cannot be left halfway; at the end only Finish is left.
    button(QWizard::CancelButton)->setEnabled(id != PaginaProcesso && !fim);
    // Back stays in its place but disabled, which keeps the button row the same on the result
    // pages.
    if (fim) {
        button(QWizard::BackButton)->setVisible(true);
        button(QWizard::BackButton)->setEnabled(false);
    }
}

void TFMigration::PaginaProcessoEnterPage()
{
    // Built on the GUI thread, so the connection is cloned and the parameters are read here; only
    // run() works on the other thread.
    FProcesso = std::make_unique<TProcesso>(TargetVersion, FRegistry);
    FProcesso->setNotifyBackup([this](TBackupRestoreMessage AKind, const QString &AText) { OnBackupNotify(AKind, AText); });
    FProcesso->setNotifyRestore([this](TBackupRestoreMessage AKind, const QString &AText) { OnRestoreNotify(AKind, AText); });
    FProcesso->setNotifyMigration([this](const IMigrateMessagePtr &AMessage) { OnMigrateNotify(AMessage); });
    // Queued so that terminar runs in the GUI thread's event loop, where it may touch the widgets
    // and change the page.
    connect(FProcesso.get(), &QThread::finished, this, &TFMigration::terminar, Qt::QueuedConnection);
    lb_status->clear();
    // The three flags are reset before the thread starts: closing is blocked, the page counts as
    // incomplete, and the result is a failure until the finish message arrives.
    FEmExecucao = true;
    FTerminou = false;
    FSucesso = false;
    // The run migrates over its own connection; the main one would hold what the migration changes.
    try {
        TDatabaseUtils::Desconectar(false);
    } catch (...) {
    }
    // Started last, when the notifications are connected and the main connection has been asked to
    // close.
    FProcesso->start();
}

void TFMigration::PaginaErroEnterPage()
{
    // This page is entered from terminar, so FErro already includes any note about the log file.
    memo_erro->clear();
    memo_erro->appendPlainText(FErro);
}

void TFMigration::PaginaSucessoFinishButtonClick()
{
    // Destroying the process object waits for its thread, so nothing of the run is left when the
    // restart is requested.
    FProcesso.reset();
    // The new copy starts once this one has closed the database (the program's last act).
    TReinicio::Pedir();
}

void TFMigration::terminar()
{
    // The database that is there now (migrated, restored, or as the failure left it) takes the
    // run's rows; when none does, the data folder's log file does, and the error page says so.
    try {
        // A failed reconnection does not stop the ending: it goes to the error output, and the log
        // rows still have the file as a fallback.
        TDatabaseUtils::Reconectar();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // An empty result means no file had to be written.
    const QString arquivo = FLogPendente.Gravar();
    if (!arquivo.isEmpty()) {
        // Put on a new line after an existing error, so the migration's own message is kept.
        FErro += (FErro.isEmpty() ? QString() : QStringLiteral("\n")) + TLogPendente::MensagemLogEmArquivo(arquivo);
        // Even a migration that worked goes to the error page in this case, because that is where
        // the location of the log file is shown.
        FSucesso = false;
    }
    // Cleared before next() is called, so the page counts as complete and the wizard can be closed
    // again on the result page.
    FEmExecucao = false;
    FTerminou = true;
    if (currentId() == PaginaProcesso)
        next();
}

void TFMigration::adicionar(const QStringList &ALinhas)
{
    // FLinhas is the lasting copy of the log; the memo only displays it, and the result pages read
    // their text from FLinhas.
    FLinhas << ALinhas;
    for (const QString &linha : ALinhas)
        memo_log->appendPlainText(linha);
}

// Turns the pending "Processando" line into its finished form. It acts on the last line whatever
// it is, so that line must still be the latest one added. The memo is rewritten in full from
// FLinhas.
void TFMigration::substituirUltima(const QString &ALinha)
{
    if (FLinhas.isEmpty())
        FLinhas << ALinha;
    else
        FLinhas.last() = ALinha;
    memo_log->setPlainText(FLinhas.join(QLatin1Char('\n')));
}

// Rows are only collected here, since the main connection is closed during the run; terminar
// writes them out at the end. The thread id is 0 when there is no process object.
void TFMigration::registrar(bool AErro, const QString &AHistorico)
{
    FLogPendente.Adicionar(AErro, tipoLog, QStringLiteral("ThreadID: ") + QString::number(FProcesso ? FProcesso->ThreadID() : 0),
                           AHistorico);
}

void TFMigration::verLog(QPlainTextEdit *AMemo)
{
    // Copies the lines gathered from every stage that ran, whether backup, migration or restore.
    AMemo->show();
    for (const QString &linha : FLinhas)
        AMemo->appendPlainText(linha);
}

void TFMigration::OnBackupNotify(TBackupRestoreMessage AKind, const QString &AText)
{
    switch (AKind) {
    case brStart:
        adicionar({Separador(), QStringLiteral("BACKUP: Iniciando Backup dos Dados."),
                   QStringLiteral("BACKUP: Processando.......")});
        registrar(false, QStringLiteral("Backup Iniciado."));
        break;
    case brFinish:
        // Replaces the last of the three lines added at the start, so the log shows one line for
        // the stage instead of two.
        substituirUltima(QStringLiteral("BACKUP: Processando.... OK!"));
        registrar(false, QStringLiteral("Backup Finalizado com sucesso. Salvo em: ") + FProcesso->Backup()->BackupFilePath() +
                             FProcesso->Backup()->BackupFileName());
        break;
    case brError:
        // FSucesso is still false at this point and run() stops after a failed backup, so the
        // wizard ends on the error page with this text.
        FErro = AText;
        registrar(true, QStringLiteral("Erro ao fazer o backup: ") + AText);
        break;
    case brLog:
        break;
    }
}

void TFMigration::OnMigrateNotify(const IMigrateMessagePtr &AMessage)
{
    QWizardPage *processo = page(PaginaProcesso);
    // The error is tested before the message type, so any message that carries one is treated as a
    // failure. Its class name goes in front of the text in FErro.
    if (const Tarvik::Exception *erro = AMessage->getError()) {
        lb_status->setText(QStringLiteral("Erro ao Migrar base de dados"));
        adicionar({QStringLiteral("MIGRATE: ") + AMessage->getMessage(), QStringLiteral("MIGRATE: Migração abortada!")});
        FErro = erro->ClassName() + QStringLiteral(": ") + erro->Message();
        registrar(true, QStringLiteral("Erro ao fazer a migração: ") + FErro);
    } else if (dynamic_cast<const TMessageStart *>(AMessage.get())) {
        lb_status->setText(QStringLiteral("Migração Iniciada"));
        adicionar({QString(), Separador(), QStringLiteral("MIGRATE: Iniciando a migração da base de dados."),
                   QStringLiteral("MIGRATE: Processando.......")});
        processo->setTitle(QStringLiteral("Migrando banco de dados..."));
        processo->setSubTitle(QStringLiteral("Aguarde enquanto o sistema realiza a migração da base de dados..."));
        registrar(false, QStringLiteral("Migração Iniciada. Versão %1 para %2.").arg(CurrentVersion).arg(TargetVersion));
    } else if (dynamic_cast<const TMessageFinish *>(AMessage.get())) {
        lb_status->setText(QStringLiteral("MIGRATE: Migração Concluída!"));
        adicionar({QStringLiteral("MIGRATE: Migração Concluída!")});
        registrar(false, QStringLiteral("Migração Finalizada com sucesso."));
        // The only place where the result becomes a success; without a finish message the wizard
        // goes to the error page.
        FSucesso = true;
    } else {
        // Any other message is progress from a single migration, shown with its version number.
        lb_status->setText(AMessage->getMessage());
        adicionar({QStringLiteral("MIGRATE ") + QString::number(AMessage->getVersion()) + QStringLiteral(": ") +
                   AMessage->getMessage()});
        registrar(false, QStringLiteral("Log: ") + AMessage->getMessage());
    }
}

void TFMigration::OnRestoreNotify(TBackupRestoreMessage AKind, const QString &AText)
{
    QWizardPage *processo = page(PaginaProcesso);
    switch (AKind) {
    case brStart:
        try {
            // The main connection is closed again because the restore needs the database free; if
            // that fails, the restore is still attempted.
            TDatabaseUtils::Desconectar(false);
        } catch (...) {
        }
        adicionar({QString(), Separador(), QStringLiteral("RESTORE: Iniciando a restauração dos dados."),
                   QStringLiteral("RESTORE: Processando.......")});
        processo->setTitle(QStringLiteral("Realizando Restauração de Dados..."));
        processo->setSubTitle(QStringLiteral("Aguarde enquanto o sistema restaura a base de dados..."));
        registrar(false, QStringLiteral("Restore Iniciado. Arquivo de backup: ") + FProcesso->Restore()->BackupFile());
        break;
    case brFinish:
        // Neither FSucesso nor FErro changes here: the database is back as it was, but the update
        // failed, and the error page still shows the migration's error.
        substituirUltima(QStringLiteral("RESTORE: Processando.... OK!"));
        adicionar({QStringLiteral("RESTORE: Banco de dados restaurado!")});
        registrar(false, QStringLiteral("Restore Finalizado com sucesso."));
        break;
    case brError:
        lb_status->setText(AText);
        adicionar({QStringLiteral("RESTORE: ") + AText});
        registrar(true, QStringLiteral("Erro ao fazer o restore: ") + AText);
        // The user must know the database was not brought back, and where its backup is.
        FErro = QStringLiteral("Erro ao fazer o restore: ") + AText + QStringLiteral("\nO backup da base de dados está em: ") +
                FProcesso->BackupFile();
        break;
    case brLog:
        break;
    }
}
