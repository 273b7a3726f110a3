// The backup and restore wizard driven page by page on a copy of the desktop database: a whole
// backup, the restore list's choice of archives, a whole restore that brings a changed row back,
// a restore whose archive fails, the refusals to close or open, and the main window's restart.
// Each page is also saved as a picture (in the temporary folder's "tarvik-assistente-backup").

#include "SecurityTestSupport.h"

#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UArquivoINI.h"
#include "UFBackupRestore.h"
#include "UFPrincipal.h"
#include "UMenuPrincipalWidgets.h"
#include "uGlobalConfig.h"
#include "uReinicio.h"

#include <zip.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFileSystemModel>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// Waits inside an event loop, so timers, windows and thread notices go on being handled. The
// condition is tried once before the loop, then every 20 ms, and once more for the answer, so it
// must bear being called repeatedly. After the time limit the answer is false unless the condition
// holds by then.
bool assistenteEsperar(const std::function<bool()> &ACondicao, int AMilissegundos = 300000)
{
    QEventLoop laco;
    QTimer verificar;
    QObject::connect(&verificar, &QTimer::timeout, &laco, [&] {
        if (ACondicao())
            laco.quit();
    });
    QTimer::singleShot(AMilissegundos, &laco, &QEventLoop::quit);
    verificar.start(20);
    if (!ACondicao())
        laco.exec();
    return ACondicao();
}

// An archive of the given entries (name, contents).
void assistenteZip(const QString &AZip, const std::vector<std::pair<QString, QByteArray>> &AEntradas)
{
    int erro = 0;
    zip_t *zip = zip_open(QFile::encodeName(AZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &erro);
    ASSERT_NE(zip, nullptr);
    std::vector<QByteArray> dados;
    // Room for all entries up front. The archive only points to these bytes until zip_close reads
    // them, so they have to outlive the loop.
    dados.reserve(AEntradas.size());
    for (const auto &[nome, conteudo] : AEntradas) {
        dados.push_back(conteudo);
        zip_source_t *fonte =
            zip_source_buffer(zip, dados.back().constData(), static_cast<zip_uint64_t>(dados.back().size()), 0);
        // A fatal check leaves only this helper; the test that called it goes on and fails later
        // on the missing archive.
        ASSERT_GE(zip_file_add(zip, nome.toUtf8().constData(), fonte, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

void assistenteFoto(QWidget *AJanela, const QString &ANome)
{
    const QString pasta = QDir::temp().filePath(QStringLiteral("tarvik-assistente-backup"));
    QDir().mkpath(pasta);
    // Lets pending layout and paint events run before the window is grabbed. This may also deliver
    // notices of a running backup or restore, so checks on a process page belong before its
    // picture.
    QApplication::processEvents();
    AJanela->grab().save(pasta + QLatin1Char('/') + ANome + QStringLiteral(".png"));
}

// The text of the first column, row by row in the order shown, so that both the choice of the
// archives and their sorting can be compared at once.
QStringList assistenteLinhas(QTableView *AView)
{
    QStringList linhas;
    for (int linha = 0; linha < AView->model()->rowCount(); ++linha)
        linhas << AView->model()->index(linha, 0).data().toString();
    return linhas;
}

// The main window with its menu gating left as designed.
class TFPrincipalAssistenteTeste : public TFPrincipal {
protected:
    // Left empty so that the user's permissions do not switch menu items off; the tests are about
    // what the items do.
    void AplicarPermissoesMenu() override {}
};

// The restore dialog as the main window opens it: reports a successful restore, or not.
bool assistenteRestauracaoSucesso = false;
// Takes the wizard's place in the main window's test. It never appears and always answers
// Accepted, so the property alone decides whether the main window sees a success.
class TFRestauracaoAssistenteTeste : public QDialog {
public:
    using QDialog::QDialog;
    int exec() override
    {
        // The same property that the real wizard sets; a test below reads it from the wizard under
        // this exact name.
        setProperty("FRestoreSucess", assistenteRestauracaoSucesso);
        return Accepted;
    }
};

} // namespace

// Drives one wizard at a time, held in Assistente, by its page ids and the object names of its
// controls. Messages go to the scripted interaction, so no box blocks a test, and the log rows and
// preferences are read back from where the program keeps them.
class BackupRestoreWizardTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        // The database and its services have to be there before the rows and the login below.
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        // The login gives the session its user, ADMIN, under whose name the tests read the
        // preferences back.
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        // Records messages, questions and started processes instead of showing or running them.
        UI = std::make_unique<TScriptedUserInteraction>();
        TFormManager::RegisterFormClass<TFBackupRestore>(QStringLiteral("TFBackupRestore"));
    }
    void TearDown() override
    {
        // A run still going would send notices to a wizard that no longer exists, so the test
        // waits, up to five minutes, until neither kind of run is marked as active.
        assistenteEsperar([] { return !GlobalConfig().BackupThread() && !GlobalConfig().RestoreThread(); });
        // The windows go first and the scripted interaction after them, so that a message sent
        // while a window closes still has a receiver; the database goes last.
        Assistente.reset();
        Janela.reset();
        UI.reset();
        SecurityDatabaseTest::TearDown();
    }
    // Replaces an earlier wizard, so pointers to its controls are void after this call. The mode
    // is set before show(), because showing a wizard enters its first page, and that page depends
    // on the mode.
    TFBackupRestore *Abrir(bool ABackup)
    {
        Assistente = std::make_unique<TFBackupRestore>();
        Assistente->FIsBackup = ABackup;
        Assistente->show();
        return Assistente.get();
    }
    // Finds a control by type and object name. A wrong name or type is reported with the name,
    // which tells which control was meant.
    template <class T> T *Filho(const char *ANome) const
    {
        T *filho = Assistente->findChild<T *>(QString::fromLatin1(ANome));
        EXPECT_NE(filho, nullptr) << ANome;
        return filho;
    }
    // The wizard's next() gives no answer, so the page id before and after is compared: false
    // means that the page refused to be left.
    bool Avancar()
    {
        const int antes = Assistente->currentId();
        Assistente->next();
        return Assistente->currentId() != antes;
    }
    bool NextHabilitado() const { return Assistente->button(QWizard::NextButton)->isEnabled(); }
    // A hidden button counts as unavailable, even if it is still enabled.
    bool BackHabilitado() const
    {
        QAbstractButton *voltar = Assistente->button(QWizard::BackButton);
        return voltar->isVisible() && voltar->isEnabled();
    }
    QString Titulo() const { return Assistente->currentPage()->title(); }
    QString Subtitulo() const { return Assistente->currentPage()->subTitle(); }
    // Selects the folder by its path through the tree's file system model, as a click on it would.
    // The tree must be enabled by the custom option first for a user to reach it.
    void EscolherPasta(const char *AArvore, const QString &APasta)
    {
        auto *arvore = Filho<QTreeView>(AArvore);
        auto *modelo = static_cast<QFileSystemModel *>(arvore->model());
        arvore->setCurrentIndex(modelo->index(APasta));
    }
    // Ends on either result page, so a failed run does not wait for the time limit. The caller
    // still has to check which of the two was reached.
    bool EsperarResultado()
    {
        return assistenteEsperar([this] {
            const int id = Assistente->currentId();
            return id == TFBackupRestore::PaginaSucesso || id == TFBackupRestore::PaginaErro;
        });
    }
    // Answers the rows of one type in the order they were written, each as "subtype|text", for
    // example "OK|ThreadID: 7; ...".
    QStringList Log(const QString &ATipo)
    {
        return Strings(QStringLiteral("SELECT SUBTIPO || '|' || HISTORICO FROM LOG_GERAL WHERE TIPO = :T ORDER BY ID"),
                       {{"T", ATipo}});
    }
    // The value the restore tests change after a backup, to see whether the earlier rows came back
    // or the current ones stayed.
    QString Email()
    {
        return Value(QStringLiteral("SELECT EMAIL FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ADMIN'")).toString();
    }
    // A backup of the database into APasta by the backup run itself: the archive's path.
    QString BackupEm(const QString &APasta)
    {
        auto *backup = new TBackupThread;
        // The same connection data the program uses, so the archive holds the very database that
        // the wizard later restores.
        const RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
        backup->setHost(parametros.Hostname);
        backup->setDatabase(parametros.Database);
        backup->setUser(parametros.User);
        backup->setPassword(parametros.Password);
        backup->setPort(parametros.Port);
        backup->setBackupFilePath(APasta);
        QString arquivo;
        bool fim = false;
        // The handler refers to locals of this method, which is why the method waits below until a
        // finish or an error has arrived. The path is read in the finish notice, while the thread
        // still exists.
        backup->setNotifyProc([&](TBackupRestoreMessage AMensagem, const QString &ATexto) {
            if (AMensagem == brFinish)
                arquivo = backup->BackupFilePath() + backup->BackupFileName();
            if (AMensagem == brError)
                ADD_FAILURE() << ATexto.toStdString();
            if (AMensagem == brFinish || AMensagem == brError)
                fim = true;
        });
        backup->start();
        EXPECT_TRUE(assistenteEsperar([&] { return fim; }));
        return arquivo;
    }
    // Creates the folder in the test's install folder. The closing slash matters: the wizard
    // stores and shows chosen folders with it, and the tests compare the texts exactly.
    QString Pasta(const QString &ANome)
    {
        const QString pasta = Home.FilePath(ANome) + QLatin1Char('/');
        QDir().mkpath(pasta);
        return pasta;
    }
    // A restore wizard on APasta's backups at the confirmation page, ticked.
    void AteConfirmacao(const QString &APasta)
    {
        // Three steps forward: welcome, folder, list, confirmation. On the list nothing is
        // selected here, so the first row, the newest archive, is the one restored.
        Abrir(false);
        ASSERT_TRUE(Avancar());
        Filho<QRadioButton>("rb_restore_local_personalizado")->setChecked(true);
        EscolherPasta("restore_diretorio", APasta);
        ASSERT_TRUE(Avancar());
        ASSERT_TRUE(Avancar());
        ASSERT_EQ(Assistente->currentId(), TFBackupRestore::PaginaRestoreTudoPronto);
        Filho<QCheckBox>("ckConfirmar")->setChecked(true);
    }

    // Another attachment of the database, as another workstation's would be.
    QSqlDatabase OutraConexao()
    {
        // The connection is registered under its own name and stays open there even if the caller
        // drops the returned handle, so it can be found again later by that name.
        QSqlDatabase outra = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("assistente-outra"));
        outra.setDatabaseName(DatabasePath());
        outra.setUserName(QStringLiteral("SYSDBA"));
        EXPECT_TRUE(outra.open()) << outra.lastError().text().toStdString();
        return outra;
    }
    void FecharOutraConexao()
    {
        // The false keeps the lookup from opening the connection again. The handle is gone at the
        // end of the statement, so the removal finds no copy still in use.
        QSqlDatabase::database(QStringLiteral("assistente-outra"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("assistente-outra"));
    }

    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFBackupRestore> Assistente;
    std::unique_ptr<TFPrincipal> Janela;
};

TEST_F(BackupRestoreWizardTest, AWholeBackupIntoAFolderOfTheUsersChoice)
{
    const QString destino = Pasta(QStringLiteral("pendrive"));
    Abrir(true);
    // Title and first page show that the mode set before opening was taken over.
    EXPECT_EQ(Assistente->windowTitle(), QStringLiteral("Assistente de Backup"));
    EXPECT_EQ(Assistente->currentId(), TFBackupRestore::PaginaBackupBemVindo);
    EXPECT_EQ(Titulo(), QStringLiteral("Bem vindo ao Assistente de Backup"));
    EXPECT_TRUE(Filho<QLabel>("lb_backup_bem_vindo")->text().contains(QStringLiteral("acidental dos dadods, você")));
    EXPECT_EQ(Assistente->button(QWizard::NextButton)->text(), QStringLiteral("&Avançar >>"));
    EXPECT_EQ(Assistente->button(QWizard::CancelButton)->text(), QStringLiteral("Cancelar"));
    assistenteFoto(Assistente.get(), QStringLiteral("01-backup-bem-vindo"));

    // Destination: the default folder first, the tree only with the custom option.
    ASSERT_TRUE(Avancar());
    auto *padrao = Filho<QRadioButton>("rb_backup_local_pasta_padrao");
    auto *personalizado = Filho<QRadioButton>("rb_backup_local_personalizado");
    auto *arvore = Filho<QTreeView>("backup_diretorio");
    EXPECT_TRUE(padrao->isChecked());
    EXPECT_FALSE(arvore->isEnabled());
    personalizado->setChecked(true);
    EXPECT_TRUE(arvore->isEnabled());
    EscolherPasta("backup_diretorio", destino);
    assistenteFoto(Assistente.get(), QStringLiteral("02-backup-destino"));
    ASSERT_TRUE(Avancar());
    // The choice is stored as soon as the destination page is left, before the backup has even
    // started.
    EXPECT_EQ(TArquivoINI_Preferencias(QStringLiteral("ADMIN")).PathUltimoBackup, destino);

    // Summary.
    const RDBConnectionParams parametros = GlobalConfig().DBConnectionParams();
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_backup_resumo")->toPlainText(),
              QStringLiteral("Operação: Realizar Cópia de Segurança do Banco de Dados\n\nBanco de Dados: ") +
                  parametros.Hostname + ":" + parametros.Database + QStringLiteral("\n\nLocalização do Backup: ") + destino);
    assistenteFoto(Assistente.get(), QStringLiteral("03-backup-resumo"));

    // The run: no way back or forward, no closing until it ends.
    ASSERT_TRUE(Avancar());
    EXPECT_EQ(Assistente->currentId(), TFBackupRestore::PaginaBackupProcesso);
    // During the run the buttons are locked; the wizard moves on by itself when the run ends.
    EXPECT_FALSE(NextHabilitado());
    EXPECT_FALSE(BackHabilitado());
    EXPECT_NE(GlobalConfig().BackupThread(), nullptr);
    // Cancelling is refused while the backup runs: the wizard stays visible, and the message is
    // the only one recorded so far.
    Assistente->reject();
    EXPECT_TRUE(Assistente->isVisible());
    EXPECT_EQ(UI->Messages(), QStringList{TFBackupRestore::MsgBackupEmAndamento});
    assistenteFoto(Assistente.get(), QStringLiteral("04-backup-processo"));
    ASSERT_TRUE(EsperarResultado());
    assistenteFoto(Assistente.get(), QStringLiteral("05-backup-sucesso"));

    // If the wizard ended on the error page, the failure prints the text shown there.
    ASSERT_EQ(Assistente->currentId(), TFBackupRestore::PaginaSucesso) << Filho<QPlainTextEdit>("memo_erro")->toPlainText().toStdString();
    EXPECT_EQ(Titulo(), QStringLiteral("Backup finalizado com sucesso!"));
    EXPECT_EQ(Subtitulo(), QStringLiteral("O processo de backup foi finalizado com sucesso."));
    EXPECT_EQ(Filho<QLabel>("lb_mensagem_sucesso")->text(), QStringLiteral("Cópia de Segurança gerada com sucesso."));
    EXPECT_FALSE(BackHabilitado());
    EXPECT_FALSE(Assistente->button(QWizard::CancelButton)->isVisible());
    // The mark of a running backup must be cleared at the end, or the next wizard would refuse to
    // open.
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    EXPECT_FALSE(Filho<QPlainTextEdit>("memo_backup_log")->toPlainText().isEmpty());

    // One archive in the chosen folder, the run's two rows, and it counts as the last backup.
    const QStringList arquivos = QDir(destino).entryList({QStringLiteral("*.zip")}, QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos[0].startsWith(QStringLiteral("BACKUP_KLV_")));
    const QStringList linhas = Log(QStringLiteral("BACKUP"));
    ASSERT_EQ(linhas.size(), 2) << linhas.join('\n').toStdString();
    // The thread's id has to be a number from 1 up. It is captured here and put into the second
    // row's expected text, which shows that both rows belong to the same run.
    const QRegularExpression inicio(QStringLiteral("^INICIO\\|ThreadID: ([1-9][0-9]*); Backup Iniciado\\.$"));
    const QRegularExpressionMatch id = inicio.match(linhas[0]);
    ASSERT_TRUE(id.hasMatch()) << linhas[0].toStdString();
    const QString ok = QStringLiteral("ThreadID: ") + id.captured(1) +
                       QStringLiteral("; Backup Finalizado com sucesso. Salvo em: ") + destino + arquivos[0];
    EXPECT_EQ(linhas[1], QStringLiteral("OK|") + ok);
    // The log service must find this run's success row, text included, as the most recent backup.
    const auto ultimo = GlobalContainer().Resolve<ILogService>()->UltimoBackup();
    ASSERT_TRUE(ultimo);
    EXPECT_EQ(ultimo->Historico, ok);

    // Finish closes; the next wizard starts on the folder chosen last.
    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
    Abrir(true);
    ASSERT_TRUE(Avancar());
    EXPECT_TRUE(Filho<QRadioButton>("rb_backup_local_personalizado")->isChecked());
    auto *novaArvore = Filho<QTreeView>("backup_diretorio");
    EXPECT_TRUE(novaArvore->isEnabled());
    // The model gives the path without a closing slash, so one is added before it is compared with
    // the stored form.
    EXPECT_EQ(static_cast<QFileSystemModel *>(novaArvore->model())->filePath(novaArvore->currentIndex()) + "/", destino);
    // The default option stores the install folder's "backup/".
    Filho<QRadioButton>("rb_backup_local_pasta_padrao")->setChecked(true);
    EXPECT_FALSE(novaArvore->isEnabled());
    ASSERT_TRUE(Avancar());
    EXPECT_EQ(TArquivoINI_Preferencias(QStringLiteral("ADMIN")).PathUltimoBackup, Home.Folder() + "backup/");
    // Before a run has started, cancelling closes the wizard at once and without a message.
    Assistente->reject();
    EXPECT_FALSE(Assistente->isVisible());

    // A folder chosen last that is gone: the default option.
    {
        // Written and saved within its own block, so the object is gone before the next wizard
        // reads the stored folder.
        TArquivoINI_Preferencias preferencias(QStringLiteral("ADMIN"));
        preferencias.PathUltimoBackup = Home.FilePath(QStringLiteral("sumiu")) + "/";
        preferencias.salvar();
    }
    Abrir(true);
    ASSERT_TRUE(Avancar());
    EXPECT_TRUE(Filho<QRadioButton>("rb_backup_local_pasta_padrao")->isChecked());
    EXPECT_FALSE(Filho<QTreeView>("backup_diretorio")->isEnabled());
}

TEST_F(BackupRestoreWizardTest, TheRestoreListsOnlyArchivesOfOneBackupEntry)
{
    const QString fbk = QStringLiteral("conteudo");
    const QString validos = Pasta(QStringLiteral("validos"));
    const QString invalidos = Pasta(QStringLiteral("invalidos"));
    // Both folders get the same two unsuitable archives, one with two backup entries and one whose
    // entry has another name. Only the first folder gets good ones as well, so the difference
    // comes from those alone.
    for (const QString &pasta : {validos, invalidos}) {
        assistenteZip(pasta + "duas.zip", {{"BACKUP_KLV_1.fbk", fbk.toUtf8()}, {"BACKUP_KLV_2.fbk", fbk.toUtf8()}});
        assistenteZip(pasta + "dados.zip", {{"dados.fbk", fbk.toUtf8()}});
    }
    assistenteZip(validos + "antigo.zip", {{"backup_klv_2026-01-01.FBK", fbk.toUtf8()}});
    // The newer archive is written again until the file system tells it newer, whatever its
    // clock's resolution.
    const QString novo = validos + "BACKUP_KLV_2026-12-17_05-00-00.fbk.zip";
    // Answers whether the new file's date is strictly later than the old one's. The file is
    // removed first, so that it is created afresh and gets a new date.
    const auto escreverNovo = [&] {
        QFile::remove(novo);
        assistenteZip(novo, {{"BACKUP_KLV_2026-12-17_05-00-00.fbk", fbk.toUtf8()}});
        return TBackupsDisponiveis::DataCriacao(novo) > TBackupsDisponiveis::DataCriacao(validos + "antigo.zip");
    };
    // With equal dates the order of the list would not be settled; a short pause between tries
    // lets the clock move on.
    while (!escreverNovo())
        QThread::msleep(10);
    // A file that is an archive by its ending only: it must be passed over without stopping the
    // search.
    QFile texto(validos + "texto.zip");
    ASSERT_TRUE(texto.open(QIODevice::WriteOnly));
    texto.write("não é zip");
    texto.close();

    // One good archive among unsuitable ones is enough, while a folder that does not exist answers
    // false just like one without backups.
    EXPECT_TRUE(TBackupsDisponiveis::ExisteBackup(validos));
    EXPECT_FALSE(TBackupsDisponiveis::ExisteBackup(invalidos));
    EXPECT_FALSE(TBackupsDisponiveis::ExisteBackup(Home.FilePath(QStringLiteral("nao-existe"))));
    // The folder is given without its closing slash here, so both spellings have to work.
    EXPECT_TRUE(TBackupsDisponiveis::BackupValido(validos.chopped(1), QStringLiteral("antigo.zip")));

    Abrir(false);
    EXPECT_EQ(Assistente->windowTitle(), QStringLiteral("Assistente de Restauração de Backup"));
    EXPECT_EQ(Titulo(), QStringLiteral("Bem vindo ao Assistente de Restauração de Dados"));
    assistenteFoto(Assistente.get(), QStringLiteral("06-restore-bem-vindo"));
    ASSERT_TRUE(Avancar());
    EXPECT_EQ(Titulo(), QStringLiteral("Procurar Backup para Restaurar"));
    EXPECT_TRUE(Filho<QRadioButton>("rb_restore_local_padrao")->isChecked());
    EXPECT_FALSE(Filho<QTreeView>("restore_diretorio")->isEnabled());

    // The default folder holds nothing yet; then a folder of invalid archives: the box, same page.
    EXPECT_FALSE(Avancar());
    Filho<QRadioButton>("rb_restore_local_personalizado")->setChecked(true);
    EXPECT_TRUE(Filho<QTreeView>("restore_diretorio")->isEnabled());
    EscolherPasta("restore_diretorio", invalidos);
    EXPECT_FALSE(Avancar());
    EXPECT_EQ(Assistente->currentId(), TFBackupRestore::PaginaRestoreLocal);
    // One message for each refused step: first for the default folder, then for the folder of
    // unsuitable archives.
    EXPECT_EQ(UI->Messages(), QStringList({TFBackupRestore::MsgSemBackup, TFBackupRestore::MsgSemBackup}));
    assistenteFoto(Assistente.get(), QStringLiteral("07-restore-local"));

    // The valid ones, newest first, the full path hidden.
    EscolherPasta("restore_diretorio", validos);
    ASSERT_TRUE(Avancar());
    auto *view = Filho<QTableView>("view");
    // Of the five files only these two remain; the lower-case entry name in "antigo.zip" is
    // accepted too.
    EXPECT_EQ(assistenteLinhas(view),
              QStringList({"BACKUP_KLV_2026-12-17_05-00-00.fbk.zip", "antigo.zip"}));
    EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("NOME DO ARQUIVO"));
    EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("DATA/HORA DE CRIAÇÃO"));
    EXPECT_TRUE(view->isColumnHidden(2));
    // The newest archive is selected from the start, so a user can go on without a click.
    EXPECT_EQ(view->currentIndex().row(), 0);
    // The hidden column still holds the full path in the model, which tells which file a row
    // stands for.
    EXPECT_EQ(view->model()->index(0, 2).data().toString(), validos + "BACKUP_KLV_2026-12-17_05-00-00.fbk.zip");
    assistenteFoto(Assistente.get(), QStringLiteral("08-restore-lista"));

    // Confirmation: Next exactly while the box is ticked.
    ASSERT_TRUE(Avancar());
    EXPECT_EQ(Titulo(), QStringLiteral("Tudo Pronto"));
    auto *confirmar = Filho<QCheckBox>("ckConfirmar");
    EXPECT_EQ(confirmar->text(), QStringLiteral("Concordo com os termos e desejo iniciar a restauração agora."));
    EXPECT_FALSE(confirmar->isChecked());
    EXPECT_FALSE(NextHabilitado());
    confirmar->setChecked(true);
    EXPECT_TRUE(NextHabilitado());
    assistenteFoto(Assistente.get(), QStringLiteral("09-restore-confirmacao"));
    // Taking the tick away has to lock the button again, so the state follows the box in both
    // directions.
    confirmar->setChecked(false);
    EXPECT_FALSE(NextHabilitado());
    // Back to the list and forward again: unticked again.
    Assistente->back();
    ASSERT_TRUE(Avancar());
    EXPECT_FALSE(Filho<QCheckBox>("ckConfirmar")->isChecked());
    EXPECT_FALSE(NextHabilitado());
}

TEST_F(BackupRestoreWizardTest, AWholeRestoreBringsTheEarlierRowsBackAndKeepsASafetyBackup)
{
    const QString pasta = Pasta(QStringLiteral("copias"));
    // Read before the backup, as the value that must be back after the restore.
    const QString antes = Email();
    const QString arquivo = BackupEm(pasta);
    ASSERT_FALSE(arquivo.isEmpty());
    // Changed only after the backup was made: the restore has to undo exactly this.
    Exec(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET EMAIL = 'depois@exemplo.gov.br' WHERE USUARIO = 'ADMIN'"));
    ASSERT_EQ(Email(), QStringLiteral("depois@exemplo.gov.br"));

    // Another attachment is named on the confirmation page and ended once the run starts.
    { OutraConexao(); }
    // The other connection was opened before this step, since the confirmation page names the
    // attachments it finds.
    AteConfirmacao(pasta);
    auto *conexoes = Filho<QLabel>("lb_outras_conexoes");
    EXPECT_FALSE(conexoes->isHidden());
    EXPECT_TRUE(conexoes->text().startsWith(QStringLiteral("As conexões abaixo serão encerradas ao iniciar a restauração:\n• SYSDBA")))
        << conexoes->text().toStdString();
    assistenteFoto(Assistente.get(), QStringLiteral("09b-restore-confirmacao-conexoes"));
    ASSERT_TRUE(Avancar());
    EXPECT_EQ(Assistente->currentId(), TFBackupRestore::PaginaRestoreProcesso);
    EXPECT_FALSE(NextHabilitado());
    EXPECT_FALSE(BackHabilitado());
    // Closing the window is refused just like cancelling: the restore goes on and the wizard stays
    // visible.
    Assistente->close();
    EXPECT_TRUE(Assistente->isVisible());
    EXPECT_EQ(UI->Messages(), QStringList{TFBackupRestore::MsgRestoreEmAndamento});
    assistenteFoto(Assistente.get(), QStringLiteral("10-restore-processo"));
    ASSERT_TRUE(EsperarResultado());
    assistenteFoto(Assistente.get(), QStringLiteral("11-restore-sucesso"));

    ASSERT_EQ(Assistente->currentId(), TFBackupRestore::PaginaSucesso)
        << Filho<QPlainTextEdit>("memo_erro")->toPlainText().toStdString();
    EXPECT_EQ(Titulo(), QStringLiteral("Restauração finalizada com sucesso!"));
    EXPECT_EQ(Subtitulo(), QStringLiteral("O processo de restauração de dados foi finalizado com sucesso."));
    EXPECT_EQ(Filho<QLabel>("lb_mensagem_sucesso")->text(), QStringLiteral("Restauração realizada com sucesso."));
    // The main window learns the outcome from this property after the wizard has closed.
    EXPECT_TRUE(Assistente->property("FRestoreSucess").toBool());
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    EXPECT_EQ(GlobalConfig().RestoreThread(), nullptr);

    // The earlier value is back; the other attachment was ended.
    EXPECT_EQ(Email(), antes);
    {
        // Looked up without opening it again, so the failing query shows that the old attachment
        // was ended. The block lets the query go before the connection is removed.
        QSqlQuery consulta(QSqlDatabase::database(QStringLiteral("assistente-outra"), false));
        EXPECT_FALSE(consulta.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
    }
    FecharOutraConexao();

    // The safety backup lies beside the chosen archive and is listed there.
    const std::vector<TBackupDisponivel> backups = TBackupsDisponiveis::Listar(pasta);
    ASSERT_EQ(backups.size(), 2u);
    // Both archives may carry nearly the same time, so the safety backup is found as the one that
    // is not the chosen file, not by its place in the list.
    const QString seguranca = backups[0].nome_completo == arquivo ? backups[1].nome : backups[0].nome;
    // The optional "_1" kind of ending allows for a name that was already taken in the folder.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BACKUP_KLV_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d(_\\d+)?\\.fbk\\.zip$"))
                    .match(seguranca)
                    .hasMatch())
        << seguranca.toStdString();

    // The trail lands in the restored database; none of it counts as a backup.
    const QStringList linhas = Log(QStringLiteral("RESTORE"));
    ASSERT_EQ(linhas.size(), 4) << linhas.join('\n').toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^BACKUP\\|ThreadID: [1-9]\\d*; Backup Iniciado\\.$")).match(linhas[0]).hasMatch());
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("BACKUP|ThreadID: ")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral("; Backup Finalizado com sucesso. Salvo em: ") + pasta + seguranca))
        << linhas[1].toStdString();
    EXPECT_TRUE(linhas[2].endsWith(QStringLiteral("; Restore Iniciado. Arquivo de backup: ") + arquivo)) << linhas[2].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^OK\\|ThreadID: [1-9]\\d*; Restore Finalizado com sucesso\\.$")).match(linhas[3]).hasMatch())
        << linhas[3].toStdString();
    // The safety backup was logged under RESTORE, and the helper that made the first archive
    // writes no row, so no last backup is found.
    EXPECT_FALSE(GlobalContainer().Resolve<ILogService>()->UltimoBackup());

    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
}

TEST_F(BackupRestoreWizardTest, AFailingArchiveShowsTheErrorAndTheDatabaseKeepsItsRows)
{
    const QString pasta = Pasta(QStringLiteral("estragado"));
    // The entry's name is right, so the archive is listed and can be chosen; only its contents are
    // no backup, which shows once the restore runs.
    assistenteZip(pasta + "BACKUP_KLV_2026-12-01_10-00-00.fbk.zip",
                  {{"BACKUP_KLV_2026-12-01_10-00-00.fbk", QByteArray("isto não é um backup do banco", 30)}});
    // A change made before the attempt, which must still be there afterwards.
    Exec(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET EMAIL = 'mantido@exemplo.gov.br' WHERE USUARIO = 'ADMIN'"));

    AteConfirmacao(pasta);
    ASSERT_TRUE(Avancar());
    ASSERT_TRUE(EsperarResultado());
    assistenteFoto(Assistente.get(), QStringLiteral("12-restore-erro"));
    ASSERT_EQ(Assistente->currentId(), TFBackupRestore::PaginaErro);
    EXPECT_EQ(Titulo(), QStringLiteral("Erro ao efetuar a restauração de dados!"));
    EXPECT_EQ(Subtitulo(), QStringLiteral("O processo de restauração não foi finalizado por causa de um erro."));
    EXPECT_EQ(Filho<QLabel>("lb_erro")->text(), QStringLiteral("A Restauração não foi realizada."));
    const QString erro = Filho<QPlainTextEdit>("memo_erro")->toPlainText();
    EXPECT_FALSE(erro.isEmpty());
    // The main window must not restart the program after a failure, so the property stays false.
    EXPECT_FALSE(Assistente->property("FRestoreSucess").toBool());
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    EXPECT_EQ(GlobalConfig().RestoreThread(), nullptr);

    // The database as it was, connected again, with one error row of the run.
    EXPECT_EQ(Email(), QStringLiteral("mantido@exemplo.gov.br"));
    const QStringList linhas = Log(QStringLiteral("RESTORE"));
    // The safety backup's rows may stand in the log as well, so only the error rows are counted.
    ASSERT_EQ(linhas.filter(QRegularExpression(QStringLiteral("^ERRO\\|"))).size(), 1) << linhas.join('\n').toStdString();
    // The log's last row carries the same text as the error page, so the user and the log tell the
    // same cause.
    EXPECT_TRUE(linhas.last().contains(QStringLiteral("; Erro ao fazer o restore: ") + erro)) << linhas.last().toStdString();

    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
}

TEST_F(BackupRestoreWizardTest, TheWizardDoesNotOpenWhileAnotherBackupRuns)
{
    // Never started: its address alone serves as the mark that some backup is running.
    QThread outro;
    GlobalConfig().SetBackupThread(&outro);
    TFBackupRestore assistente;
    // The call returns at once with the message and does not wait for the user.
    EXPECT_EQ(assistente.exec(), QDialog::Rejected);
    EXPECT_EQ(UI->Messages(), QStringList{TFBackupRestore::MsgBackupAutomaticoEmAndamento});
    // The other run's mark is left to it.
    EXPECT_EQ(GlobalConfig().BackupThread(), &outro);
    // Taken back before the thread object goes out of scope. Otherwise the mark would point to a
    // dead object, and the clean-up would wait its full five minutes for it to clear.
    GlobalConfig().SetBackupThread(nullptr);
}

TEST_F(BackupRestoreWizardTest, TheMainWindowRestartsAfterASuccessfulRestoreOnly)
{
    // Replaces the real wizard registered in SetUp, so the main window gets the dialog whose
    // outcome the test sets.
    TFormManager::RegisterFormClass(QStringLiteral("TFBackupRestore"),
                                    [](QWidget *AOwner) { return new TFRestauracaoAssistenteTeste(AOwner); });
    Janela = std::make_unique<TFPrincipalAssistenteTeste>();
    // No automatic backup in the way: one is recent.
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"), QStringLiteral("feito"));
    Janela->show();

    // An open tab refuses.
    QMdiSubWindow *aba = Janela->AreaMDI()->addSubWindow(new QWidget);
    aba->show();
    // Set to a success on purpose: if the open tab did not stop the call, the window would close
    // and the checks below would fail.
    assistenteRestauracaoSucesso = true;
    Janela->RestaurarBackup();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Feche todas as abas para poder realizar a restauração dos dados!")});
    EXPECT_TRUE(Janela->isVisible());
    aba->close();
    delete aba;
    // Starts the record of messages anew, so the comparison after the successful restore sees only
    // its own notice.
    UI->Clear();

    // A restore that did not succeed leaves the window as it was.
    TReinicio::Cancelar();
    assistenteRestauracaoSucesso = false;
    Janela->RestaurarBackup();
    EXPECT_TRUE(Janela->isVisible());
    // The dialog answered Accepted here as well, so the restart hangs on the property and not on
    // the dialog's result.
    EXPECT_FALSE(TReinicio::Pedido());

    // A successful one: the notice, no question, the window closes and the restart is asked for;
    // the new copy starts only once this program has ended (it still holds the database here).
    assistenteRestauracaoSucesso = true;
    Janela->RestaurarBackup();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Após a restauração dos dados, é necessário reiniciar o sistema.")});
    // The user is told of the restart but not asked, so there is no way to go on working with the
    // old session.
    EXPECT_TRUE(UI->Shown(TKind::Question).empty());
    EXPECT_FALSE(Janela->isVisible());
    EXPECT_TRUE(UI->Shown(TKind::StartProcess).empty());
    EXPECT_TRUE(TReinicio::Pedido());
    // The program's last act starts the copy, which waits for this process.
    EXPECT_TRUE(TReinicio::IniciarNovaCopia());
    const auto inicios = UI->Shown(TKind::StartProcess);
    ASSERT_EQ(inicios.size(), 1u);
    EXPECT_EQ(inicios[0].Text, QCoreApplication::applicationFilePath());
    // The last argument names the process to wait for: for process id 4711 it is
    // "--aguardar-processo=4711".
    EXPECT_EQ(inicios[0].Arguments.value(inicios[0].Arguments.size() - 1),
              QStringLiteral("--aguardar-processo=%1").arg(QCoreApplication::applicationPid()));
    // Starting the copy uses the request up, so it cannot start a second one.
    EXPECT_FALSE(TReinicio::Pedido());
}

TEST_F(BackupRestoreWizardTest, TheMenuItemsOpenTheWizardInTheirMode)
{
    Janela = std::make_unique<TFPrincipalAssistenteTeste>();
    // A recent backup in the log keeps the automatic backup from starting when the window is
    // shown.
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"), QStringLiteral("feito"));
    Janela->show();
    // Brings the items' state up to date before they are checked and triggered.
    Janela->MenuWidgets()->AtualizarDisponibilidade();
    for (const char *item : {"MenuBackupDados", "MenuRestoreDados"}) {
        QAction *acao = Janela->MenuWidgets()->Acao(QString::fromLatin1(item));
        ASSERT_NE(acao, nullptr) << item;
        EXPECT_TRUE(acao->isEnabled()) << item;
        QString titulo;
        // No page has the id -1 in a wizard that is open, so an unchanged value means that the
        // wizard was not found.
        int pagina = -1;
        // trigger() does not return while the wizard is open, so the look at it is queued first
        // and runs in the wizard's own event loop. The locals it refers to are still alive then.
        QTimer::singleShot(0, [&] {
            auto *assistente = qobject_cast<TFBackupRestore *>(QApplication::activeModalWidget());
            // If another window or none is active, nothing is recorded, and the comparisons of
            // title and page below fail.
            if (!assistente)
                return;
            titulo = assistente->windowTitle();
            pagina = assistente->currentId();
            // Closes the wizard, which lets trigger() return.
            assistente->reject();
        });
        acao->trigger();
        // Wrapped in a QByteArray so that the texts are compared and not their addresses.
        if (QByteArray(item) == "MenuBackupDados") {
            EXPECT_EQ(titulo, QStringLiteral("Assistente de Backup"));
            EXPECT_EQ(pagina, TFBackupRestore::PaginaBackupBemVindo);
        } else {
            EXPECT_EQ(titulo, QStringLiteral("Assistente de Restauração de Backup"));
            EXPECT_EQ(pagina, TFBackupRestore::PaginaRestoreBemVindo);
        }
    }
    // A cancelled restore neither restarts nor closes the window.
    EXPECT_TRUE(Janela->isVisible());
    EXPECT_TRUE(UI->Shown(TKind::StartProcess).empty());
}
