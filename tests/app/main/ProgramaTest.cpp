#include "KlvFixture.h"
#include "TestDatabaseCache.h"

#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Reflection.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "TestPaths.h"
#include "UFLogin.h"
#include "uAccessControl.h"
#include "uApplicationController.h"
#include "uDMConnection.h"
#include "uPrograma.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>

using namespace Tarvik;

namespace {

// A second class serving IAccessControl: the start-up must refuse it.
class TAccessControlDuplicado : public TAccessControl {};

QWidget *janelaVisivel(const char *nome)
{
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->objectName() == QLatin1String(nome))
            return janela;
    return nullptr;
}

QString pagina(QWidget *login) { return login->findChild<QStackedWidget *>(QStringLiteral("notebook"))->currentWidget()->objectName(); }

void digitar(QWidget *janela, const char *editor, const QString &texto)
{
    janela->findChild<QLineEdit *>(QString::fromLatin1(editor))->setText(texto);
}

void clicar(QWidget *janela, const char *botao)
{
    QTest::mouseClick(janela->findChild<QPushButton *>(QString::fromLatin1(botao)), Qt::LeftButton);
}

// The first value of a query on a database file, through a connection of its own.
QVariant valor(const QString &arquivo, const QString &sql)
{
    const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(arquivo);
    QVariant resultado;
    {
        const auto adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        IQueryPtr consulta = TFireDacQuery::New(adaptador);
        consulta->SQL() << sql;
        consulta->Open();
        resultado = consulta->getDataset().Eof() ? QVariant() : consulta->Fields()[0].Value();
    }
    conexao->Close();
    return resultado;
}

// The schema version of a database file; ANova, when given, is written first.
int versao(const QString &arquivo, std::optional<int> ANova = std::nullopt)
{
    const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(arquivo);
    int resultado = -1;
    {
        const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        TExecute execute(adaptador, TGeneratorFactory::GetGenerator(std::make_shared<TConfigure>(TDefine::dbFirebird_2_5), adaptador));
        if (ANova)
            execute.updateCurrentVersion(*ANova);
        resultado = TEngine(&execute).getCurrentVersion();
    }
    conexao->Close();
    return resultado;
}

} // namespace

class ProgramaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        FHomeAnterior = qgetenv("TARVIK_HOME");
        qputenv("TARVIK_HOME", Home.path().toUtf8());
        FConfiguracaoAnterior = CoreSettings();
        TCoreSettings configuracao = FConfiguracaoAnterior;
        configuracao.PasswordIterations = 1000;
        SetCoreSettings(configuracao);
    }
    void TearDown() override
    {
        SetCoreSettings(FConfiguracaoAnterior);
        qputenv("TARVIK_HOME", FHomeAnterior);
        TApplicationController::Etapas() = {};
    }

    QString Arquivo(const QString &nome) const { return QDir(Home.path()).filePath(nome); }

    // Runs the program in this process; AConduzir plays the user every 50 ms until it ends.
    int Executar(const std::function<void()> &AConduzir)
    {
        QTimer usuario;
        QElapsedTimer tempo;
        tempo.start();
        QObject::connect(&usuario, &QTimer::timeout, [&] {
            if (tempo.elapsed() > 60000) { // never hang the run: give up and close everything
                QWidget *login = janelaVisivel("FLogin");
                ADD_FAILURE() << "o programa não terminou; login: "
                              << (login ? pagina(login).toStdString() + " / "
                                              + login->findChild<QLabel *>(QStringLiteral("lb_erro"))->text().toStdString()
                                        : std::string("-"));
                QApplication::closeAllWindows();
                QCoreApplication::exit(1);
                return;
            }
            AConduzir();
        });
        usuario.start(50);
        return ExecutarPrograma();
    }

    QTemporaryDir Home;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

TEST_F(ProgramaTest, FirstStartMakesTheDatabaseDefinesTheFirstUserAndOpensTheMainWindow)
{
    bool cadastroVisto = false, principalVista = false;
    QStringList perguntas;
    const int codigo = Executar([&] {
        if (QWidget *login = janelaVisivel("FLogin"); login && pagina(login) == "cadastro_usuario" && !cadastroVisto) {
            cadastroVisto = true;
            login->grab().save(QDir::temp().filePath("KLV27R-primeiro-acesso.png"));
            digitar(login, "edNovoUsuario", "ADMIN");
            digitar(login, "edNovaSenha", "segredo");
            digitar(login, "edConfirmacaoNovaSenha", "segredo");
            clicar(login, "btAcessarSistemaPrimeiraVez");
        } else if (auto *pergunta = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                   pergunta && pergunta->button(QMessageBox::Yes)) {
            perguntas << pergunta->text();
            pergunta->button(QMessageBox::Yes)->click();
        } else if (QWidget *principal = janelaVisivel("FPrincipal"); principal && !principalVista) {
            principalVista = true;
            EXPECT_EQ(principal->windowTitle(), "KLV27R - Tributos Municipais");
            // Closed from the event loop, so that this driver answers the question it asks.
            QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
        }
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(cadastroVisto);
    EXPECT_TRUE(principalVista);
    EXPECT_EQ(perguntas, QStringList({"Deseja fechar o sistema?"}));

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(Arquivo("config.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const QString banco = Arquivo("dados/klv.fdb");
    ASSERT_TRUE(QFile::exists(banco));
    // The program closed every connection: the file opens from here.
    EXPECT_FALSE(dmConnection().Connection().Connected());
    EXPECT_EQ(versao(banco), TReflection::Global().getLastVersionAvailable());
    EXPECT_EQ(valor(banco, "SELECT LIST(GRUPO) FROM TB_ACESSO_GRUPOS").toString(), "ADMIN");
    EXPECT_EQ(valor(banco, "SELECT LIST(USUARIO || '|' || GRUPOS) FROM TB_ACESSO_USUARIOS").toString(), "ADMIN|ADMIN");
    EXPECT_EQ(valor(banco, "SELECT COUNT(*) FROM LOG_GERAL WHERE TIPO = 'LOGIN' AND SUBTIPO = 'OK'").toInt(), 1);
}

TEST_F(ProgramaTest, OlderDatabaseEndsWithoutMainWindowAndEveryConnectionClosed)
{
    QDir().mkpath(Arquivo("dados"));
    CopyKlvFixture(Arquivo("dados/klv.fdb"));
    ASSERT_EQ(versao(Arquivo("dados/klv.fdb"), 51), 51);
    TCoreSettings configuracao = CoreSettings();
    configuracao.PrivateSalt = KlvFixtureSalt();
    SetCoreSettings(configuracao);
    TScriptedUserInteraction interacao;
    interacao.AnswerQuestion(false); // no migration now

    bool loginVisto = false, principalVista = false;
    const int codigo = Executar([&] {
        if (QWidget *login = janelaVisivel("FLogin"); login && pagina(login) == "login" && !loginVisto) {
            loginVisto = true;
            digitar(login, "edUsuario", "caixa"); // the fixture's user, named in lower case
            digitar(login, "edSenha", "caixa123");
            clicar(login, "btEntrar");
        } else if (QWidget *principal = janelaVisivel("FPrincipal")) {
            principalVista = true;
            principal->close();
        }
    });
    EXPECT_EQ(codigo, 0);
    EXPECT_TRUE(loginVisto);
    EXPECT_FALSE(principalVista);
    EXPECT_FALSE(dmConnection().Connection().Connected());
    EXPECT_EQ(versao(Arquivo("dados/klv.fdb")), 51);
}

TEST(ProgramaDeathTest, TwoImplementationsOfAnInterfaceStopTheStartUpBeforeTheLogin)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir home;
    qputenv("TARVIK_HOME", home.path().toUtf8());
    EXPECT_EXIT(
        {
            RegisterShellClasses();
            TClassRegistry::Register<TAccessControlDuplicado>(QStringLiteral("ProgramaTest.TAccessControlDuplicado"))
                .Inherits<TAccessControl>();
            // The message shows in a plain box (closed here); a login window must never show.
            QTimer usuario;
            QObject::connect(&usuario, &QTimer::timeout, [] {
                if (janelaVisivel("FLogin"))
                    std::_Exit(5);
                if (auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    caixa->close();
            });
            usuario.start(20);
            std::exit(ExecutarPrograma() == 1 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0),
        "Foram encontradas 2 classes que implementam a interface Tarvik.Security.Interfaces.IAccessControl: \r"
        "- uAccessControl.TAccessControl\r- ProgramaTest.TAccessControlDuplicado");
}

// The real program, ended by a signal while its login window waits: it closes in order and
// leaves a database that opens cleanly.
TEST(ProgramaSinalTest, TermAndIntEndTheRunningProgramInOrder)
{
    for (const int sinal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sinal);
        QTemporaryDir home;
        const QDir pasta(home.path());
        QDir().mkpath(pasta.filePath("dados"));
        QDir().mkpath(pasta.filePath("lock"));
        CopyKlvFixture(pasta.filePath("dados/klv.fdb"));

        QProcess programa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("TARVIK_HOME", home.path());
        ambiente.insert("FIREBIRD_LOCK", pasta.filePath("lock")); // an engine of its own
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        programa.setProcessEnvironment(ambiente);
        programa.start(TestPath("KLV27R"));
        ASSERT_TRUE(programa.waitForStarted());
        // The login's check has the engine loaded (its lock files appear) and the window open.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(pasta.filePath("lock")).entryList(QDir::Files).isEmpty(); }, 30000));
        ::kill(pid_t(programa.processId()), sinal);
        const bool terminou = programa.waitForFinished(10000);
        if (!terminou) {
            programa.kill();
            programa.waitForFinished();
        }
        ASSERT_TRUE(terminou) << programa.readAllStandardError().toStdString();
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
        EXPECT_EQ(valor(pasta.filePath("dados/klv.fdb"), "SELECT COUNT(*) FROM TB_ACESSO_USUARIOS").toInt(), 2);
    }
}
