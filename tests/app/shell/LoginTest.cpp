/*
 * Drives the start-up check and the login against a test database, first through the logic object
 * TLogin and then through the window TFLogin built over it. The check runs in the background and
 * reports with a signal, so a test prepares settings, version and users first, starts the check,
 * waits for it and only then reads the page or the error text. What the check finds decides the
 * page: first access, login or error, or the update wizard for an older database. A check can
 * outlive its window, which is why the fixture waits for running checks before the base class
 * tears down.
 */
#include "SecurityTestSupport.h"
#include "KlvFixture.h"
#include "TestHelpers.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "UFLogin.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gmock/gmock.h>

using namespace Tarvik;

namespace {

// Waits for the start-up check that is running to report.
void waitForCheck(TLogin &login)
{
    // The spy is connected after the check has started, which works because the result comes
    // through the event loop and not from inside VerificarConfiguracoes. Run no events between the
    // start and this call, or the signal can pass unseen and the wait lasts its full 20 seconds.
    // The ASSERT leaves only this helper; the calling test goes on.
    QSignalSpy spy(&login, &TLogin::VerificacaoConcluida);
    ASSERT_TRUE(spy.wait(20000));
}

// What reaches the application's exception handler.
class HandlerRecorder {
public:
    HandlerRecorder()
    {
        // The handler holds a pointer to this object, so the recorder must stay alive as long as
        // it is installed. It catches only Exception; another type thrown by the program would
        // leave the handler again.
        FPrevious = SetExceptionHandler([this](std::exception_ptr AException) {
            try {
                std::rethrow_exception(AException);
            } catch (const Exception &e) {
                Messages << e.Message();
            }
        });
    }
    // Puts the former handler back, so nothing calls into the recorder after it is gone.
    ~HandlerRecorder() { SetExceptionHandler(FPrevious); }
    QStringList Messages;

private:
    TExceptionHandler FPrevious;
};

} // namespace

class LoginTest : public SecurityDatabaseTest {
protected:
    void TearDown() override
    {
        // A check still running may be using the database, so the count must fall to zero before
        // the base class tears down. The events run next deliver results that are still queued.
        EXPECT_TRUE(QTest::qWaitFor([] { return TLogin::VerificacoesEmAndamento() == 0; }, 20000));
        QCoreApplication::processEvents();
        SecurityDatabaseTest::TearDown();
    }
    template <class W> W *Child(QWidget &form, const char *name)
    {
        // A missing widget is reported by name as a non-fatal failure, and the null pointer is
        // still returned to the caller.
        W *widget = form.findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString Page(TFLogin &form) { return Child<QStackedWidget>(form, "notebook")->currentWidget()->objectName(); }
    void SetHost(const QString &host, int port)
    {
        // The settings are saved to the file first and then loaded by the data module, so the next
        // check connects with the new host and port.
        TArquivoINI ini;
        ini.HostName = host;
        ini.Port = port;
        ini.salvar();
        dmConnection().CarregarConfiguracoes();
    }
};

TEST_F(LoginTest, CheckShowsTheFirstAccessPageOnAnEmptyUserTableAndTheLoginPageOtherwise)
{
    TLogin login;
    login.VerificarConfiguracoes();
    // Still the waiting page straight after the call: the check does not block its caller.
    EXPECT_EQ(login.Pagina(), TLogin::TPagina::Aguarde);
    waitForCheck(login);
    EXPECT_EQ(login.Pagina(), TLogin::TPagina::CadastroUsuario);
    EXPECT_EQ(login.Status(), "Inicializando o sistema...\rVerificando conexão com o banco de dados...");

    // The same object is checked again; only the new user row turns the first-access page into the
    // login page.
    InsertGrupo("CAIXA");
    InsertUsuario("JOAO", "segredo", "CAIXA");
    login.VerificarConfiguracoes();
    waitForCheck(login);
    EXPECT_EQ(login.Pagina(), TLogin::TPagina::Login);
}

TEST_F(LoginTest, UnreachableServerShowsTheErrorPageUntilTheSettingsAreRight)
{
    // Port 1 of this machine plays the server that cannot be reached.
    SetHost("LOCALHOST", 1);
    TLogin login;
    login.VerificarConfiguracoes();
    waitForCheck(login);
    EXPECT_EQ(login.Pagina(), TLogin::TPagina::Erro);
    EXPECT_THAT(login.Erro().toStdString(), ::testing::StartsWith("Descrição do erro:\rFalha ao conectar ao banco de dados"));

    // A superseded check does not touch the page; the last one decides.
    SetHost("localhost", TArquivoINI::DefaultPort);
    // Two starts without a wait between them: the second replaces the first. With the failed check
    // above that makes three, the number expected of Verificacao.
    login.VerificarConfiguracoes();
    login.VerificarConfiguracoes();
    waitForCheck(login);
    EXPECT_EQ(login.Verificacao(), 3);
    EXPECT_EQ(login.Pagina(), TLogin::TPagina::CadastroUsuario);
    // Only the heading is left, so a check that succeeds also clears the text of the earlier
    // failure.
    EXPECT_EQ(login.Erro(), "Descrição do erro:");
}

// The check's messages for what the user can act on, in Portuguese, never the engine's texts.
TEST_F(LoginTest, CheckNamesAnOlderDatabaseWithoutUsersAMissingFileAndAFileInUse)
{
    // The text under "Descrição do erro:" of a check that must end on page "erro".
    const auto erroDaVerificacao = [] {
        // A fresh object for each case, so the page and the text cannot come from an earlier
        // check.
        TLogin login;
        login.VerificarConfiguracoes();
        waitForCheck(login);
        EXPECT_EQ(login.Pagina(), TLogin::TPagina::Erro);
        return login.Erro();
    };
    // Read before the settings change below, because the message must quote the path of the
    // database that was checked.
    const QString banco = dmConnection().Connection().Param(QStringLiteral("Database"));
    const struct {
        int versao;
        bool atualizando;
        const char *estado;
    } antigos[] = {{54, true, "na versão 54, com uma atualização interrompida"}};
    // The version and the flag of an interrupted update are written to the database, and the
    // message must name both: version 54 found, 55 wanted, with the path in quotes.
    for (const auto &c : antigos) {
        SCOPED_TRACE(c.estado);
        SetVersion(c.versao, c.atualizando);
        EXPECT_EQ(erroDaVerificacao(),
                  QStringLiteral("Descrição do erro:\rO banco de dados \"%1\" está %2, e esta versão do sistema usa a "
                                 "versão 55.\rEle não é um banco novo: precisa ser atualizado antes do primeiro acesso. "
                                 "Entre em contato com o suporte técnico da Tarvik Informática.")
                      .arg(banco, QString::fromUtf8(c.estado)));
    }
    SetVersion(55);

    // A file that config.ini names but that is not there: the check says so before the engine.
    const QString outra = Home.FilePath(QStringLiteral("outra/"));
    TArquivoINI ini;
    // The folder text ends with a slash and the expected message appends klv.fdb directly to it.
    // The directory is created only after this check, so the file is truly absent here.
    ini.Folder = outra;
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
    EXPECT_EQ(erroDaVerificacao(), QStringLiteral("Descrição do erro:\rArquivo de banco de dados não localizado!\rEntre em "
                                                  "contato com o suporte técnico da Tarvik Informática.\rDescrição do "
                                                  "erro: Arquivo \"%1klv.fdb\" não localizado.")
                                       .arg(outra));

    // The same file held by another program of this computer (its own engine instance).
    QDir().mkpath(outra);
    CopyKlvFixture(outra + QStringLiteral("klv.fdb"));
    QTemporaryDir travas;
    QProcess outro;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // A lock directory of its own keeps the second program from sharing lock files with the engine
    // of this process. The two then act as separate instances that compete for the same database
    // file.
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), travas.path());
    outro.setProcessEnvironment(ambiente);
    outro.setProcessChannelMode(QProcess::MergedChannels);
    outro.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                            outra + QStringLiteral("klv.fdb")});
    ASSERT_TRUE(outro.waitForStarted());
    // The output of this query proves that the file is open; a started process alone would not.
    // The wait also ends if the program stops, and its merged output then appears in the failure
    // message.
    outro.write("SELECT 'ABERTO' FROM RDB$DATABASE;\n");
    QByteArray saida;
    QTest::qWaitFor([&] {
        saida += outro.readAll();
        return saida.contains("ABERTO") || outro.state() != QProcess::Running;
    }, 20000);
    ASSERT_TRUE(saida.contains("ABERTO")) << saida.toStdString();
    EXPECT_EQ(erroDaVerificacao(), QStringLiteral("Descrição do erro:\rO sistema já está aberto neste computador, com o "
                                                  "mesmo banco de dados.\rUse a janela que já está aberta ou feche-a "
                                                  "antes de abrir o sistema novamente."));
    // Closing its input ends isql. This comes after the check, since the file must stay held while
    // the check runs.
    outro.closeWriteChannel();
    EXPECT_TRUE(outro.waitForFinished(10000));
}

TEST_F(LoginTest, FirstAccessRefusesBadInputThenMakesTheAdministratorAndLogsIn)
{
    TLogin login;
    // Each row breaks one rule. The first has good passwords but a blank user. In the second the
    // password " \t" and the empty confirmation are both blank, and the blank password is
    // reported. The third differs only in the confirmation and is the one case that asks for the
    // password fields to be cleared.
    const struct {
        const char *usuario, *senha, *confirmacao, *aviso, *foco;
        bool limpar;
    } refusals[] = {
        {"  ", "segredo", "segredo", "Preencha o Usuário!", "edNovoUsuario", false},
        {"ADMIN", " \t", "", "A senha não pode ser em branco!", "edNovaSenha", false},
        {"ADMIN", "segredo", "segredo2", "A confirmação da nova senha está incorreta!", "edNovaSenha", true},
    };
    for (const auto &r : refusals) {
        const TLogin::TRecusa recusa = login.DefinirPrimeiroAcesso(r.usuario, r.senha, r.confirmacao);
        EXPECT_EQ(recusa.Aviso, QString::fromUtf8(r.aviso));
        EXPECT_EQ(recusa.CampoFoco, r.foco);
        EXPECT_EQ(recusa.LimparSenhas, r.limpar);
    }
    // A refusal writes nothing, so the table is still empty and the next call is still a first
    // access.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS").toInt(), 0);

    // Blanks around the passwords do not count.
    EXPECT_TRUE(login.DefinirPrimeiroAcesso(" ADMIN ", " segredo", "segredo ").Aviso.isEmpty());
    EXPECT_TRUE(login.Logou());
    // One call creates the group ADMIN, puts the new user in it, logs him in and records the
    // login.
    EXPECT_EQ(Strings("SELECT GRUPO FROM TB_ACESSO_GRUPOS"), QStringList({"ADMIN"}));
    EXPECT_EQ(Strings("SELECT USUARIO || '|' || GRUPOS FROM TB_ACESSO_USUARIOS"), QStringList({"ADMIN|ADMIN"}));
    EXPECT_EQ(CountLog("LOGIN", "OK"), 1);
}

// An older database of this machine without users goes to the update wizard, never to the
// first-access page, and the login window then closes.
TEST_F(LoginTest, AnOlderDatabaseWithoutUsersOpensTheUpdateWizard)
{
    SetVersion(47);
    TLogin login;
    QSignalSpy atualizar(&login, &TLogin::AtualizacaoNecessaria);
    login.VerificarConfiguracoes();
    waitForCheck(login);
    // The signal carries the version found and the version wanted, 47 and 55, in that order.
    ASSERT_EQ(atualizar.size(), 1);
    EXPECT_EQ(atualizar[0][0].toInt(), 47);
    EXPECT_EQ(atualizar[0][1].toInt(), 55);
    EXPECT_NE(login.Pagina(), TLogin::TPagina::CadastroUsuario);

    TFLogin form;
    form.show();
    waitForCheck(form.Logica());
    // Two checks ran in this test but one wizard is recorded: the logic object alone only emits
    // the signal, and the window's side opens the wizard.
    EXPECT_EQ(Wizards, (std::vector<std::pair<int, int>>{{47, 55}}));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_NE(Page(form), "cadastro_usuario");
}

TEST_F(LoginTest, WindowPagesWrongPasswordAndOlderDatabase)
{
    InsertGrupo("CAIXA");
    InsertUsuario("JOAO", "segredo", "CAIXA");
    TFLogin form;
    form.show();
    EXPECT_EQ(form.size(), QSize(556, 381));
    EXPECT_EQ(Page(form), "aguarde");
    // The pictures go to the temporary directory for a person to look at; no assertion reads them.
    form.grab().save(QDir::temp().filePath("FLogin-aguarde.png"));
    waitForCheck(form.Logica());
    EXPECT_EQ(Page(form), "login");
    auto *usuario = Child<QLineEdit>(form, "edUsuario");
    auto *senha = Child<QLineEdit>(form, "edSenha");
    EXPECT_EQ(usuario->maxLength(), 20);
    EXPECT_EQ(senha->maxLength(), 40);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLabel>(form, "lb_versao")->text(), "Versão 1.34.0");
    EXPECT_THAT(Child<QLabel>(form, "lb_build")->text().toStdString(), ::testing::StartsWith("build "));

    // Installed before the login attempt, because a wrong password arrives as an exception at the
    // application's handler and not as a message box.
    HandlerRecorder handler;
    // Typed in lower case and turned into capitals by the field, so it matches the stored user
    // JOAO.
    QTest::keyClicks(usuario, "joao");
    EXPECT_EQ(usuario->text(), "JOAO");
    // Return in the user field only moves on to the password; Return in the password field
    // submits.
    QTest::keyClick(usuario, Qt::Key_Return);
    EXPECT_TRUE(senha->hasFocus());
    QTest::keyClicks(senha, "errada");
    form.grab().save(QDir::temp().filePath("FLogin-login.png"));
    QTest::keyClick(senha, Qt::Key_Return);
    EXPECT_EQ(handler.Messages, QStringList({"Usuário: JOAO. Usuário/senha inválido!"}));
    // A refused login leaves the window ready for another try: same page, the user name kept, the
    // focus back on it and the button enabled.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Logou());
    EXPECT_EQ(Page(form), "login");
    EXPECT_EQ(usuario->text(), "JOAO");
    EXPECT_TRUE(usuario->hasFocus());
    EXPECT_TRUE(Child<QPushButton>(form, "btEntrar")->isEnabled());

    // At version 51 the login ends false and the window closes.
    SetVersion(51);
    TScriptedUserInteraction ui;
    // Answers no to the question that the login asks for the older database. The password is now
    // the right one and JOAO is still in the user field, so the version alone stops this login.
    ui.AnswerQuestion(false);
    senha->setText("segredo");
    QTest::mouseClick(Child<QPushButton>(form, "btEntrar"), Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Logou());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(LoginTest, FirstAccessPageLogsTheNewAdministratorIn)
{
    TFLogin form;
    form.show();
    waitForCheck(form.Logica());
    ASSERT_EQ(Page(form), "cadastro_usuario");
    TScriptedUserInteraction ui;
    QTest::keyClicks(Child<QLineEdit>(form, "edNovoUsuario"), "admin");
    QTest::keyClick(Child<QLineEdit>(form, "edNovoUsuario"), Qt::Key_Return);
    QTest::keyClicks(Child<QLineEdit>(form, "edNovaSenha"), "segredo");
    QTest::keyClick(Child<QLineEdit>(form, "edNovaSenha"), Qt::Key_Return);
    // The confirmation differs from the password, so the third Return is refused with a message
    // from the scripted interaction, and the focus goes back to the password.
    QTest::keyClicks(Child<QLineEdit>(form, "edConfirmacaoNovaSenha"), "outra");
    QTest::keyClick(Child<QLineEdit>(form, "edConfirmacaoNovaSenha"), Qt::Key_Return);
    EXPECT_EQ(ui.Messages(), QStringList({"A confirmação da nova senha está incorreta!"}));
    EXPECT_TRUE(Child<QLineEdit>(form, "edNovaSenha")->text().isEmpty());
    EXPECT_TRUE(Child<QLineEdit>(form, "edNovaSenha")->hasFocus());
    form.grab().save(QDir::temp().filePath("FLogin-cadastro.png"));

    // Both fields are typed again without being emptied here. Had "outra" stayed in the
    // confirmation, it would now read "outrasegredo" and the login would be refused.
    QTest::keyClicks(Child<QLineEdit>(form, "edNovaSenha"), "segredo");
    QTest::keyClicks(Child<QLineEdit>(form, "edConfirmacaoNovaSenha"), "segredo");
    QTest::keyClick(Child<QLineEdit>(form, "edConfirmacaoNovaSenha"), Qt::Key_Return);
    EXPECT_TRUE(form.Logou());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(CountLog("LOGIN", "OK"), 1);
    // The name typed as "admin" is stored and logged in as ADMIN.
    EXPECT_EQ(GlobalConfig().UsuarioLogado()->getUsuario(), "ADMIN");
}

TEST_F(LoginTest, EscapeDuringTheCheckClosesTheWindowAndTheLateResultIsDropped)
{
    // Made on the heap so that the test can destroy the window while its check is still running.
    auto *form = new TFLogin;
    form->show();
    // Sent before any wait, so the window closes while the check has not yet reported.
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->Logou());
    delete form; // the check's result arrives after the window is gone
    // Waits until the late result has come in and its events have run; a result that still reached
    // for the deleted window would do so here.
    EXPECT_TRUE(QTest::qWaitFor([] { return TLogin::VerificacoesEmAndamento() == 0; }, 20000));
    QCoreApplication::processEvents();
}
