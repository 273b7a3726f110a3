#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestProcessoFilho.h"

#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Messages.h"
#include "Migration.Reflection.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "TestPaths.h"
#include "UFLogin.h"
#include "UMenuPrincipal.h"
#include "UTraducao.h"
#include "UMigrationBaseline.h"
#include "UMigrationSupport.h"
#include "uAccessControl.h"
#include "uApplicationController.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uPermissoes.h"
#include "uPrograma.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QAction>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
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

// Every row of a query on a database file, each as its columns joined by "|".
QStringList linhas(const QString &arquivo, const QString &sql)
{
    const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(arquivo);
    QStringList resultado;
    {
        const auto adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        for (const QVariantList &linha : QueryRows(adaptador, sql)) {
            QStringList colunas;
            for (const QVariant &coluna : linha)
                colunas << coluna.toString();
            resultado << colunas.join(QLatin1Char('|'));
        }
    }
    conexao->Close();
    return resultado;
}

// A database that lived through the migrations with the group "ADMIN": the group joins it at
// version 3, as on a database of the time, and the rest of the migrations run over it.
void criarBancoMigradoComGrupoAdmin(const QString &arquivo)
{
    TFirebirdDatabaseSpec spec;
    spec.Database = arquivo;
    TFirebirdApi::CreateDatabase(spec);
    TFirebirdApi::SetForcedWrites(spec, false); // a throw-away file: its commits need not wait for the disk
    const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(arquivo);
    {
        const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        TExecute execute(adaptador, TGeneratorFactory::GetGenerator(std::make_shared<TConfigure>(TDefine::dbFirebird_2_5), adaptador));
        TBaseline::Create(execute);
        TEngine engine(&execute);
        engine.Migrate(3);
        ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES ('ADMIN', 'ADMINISTRADORES', '-')"));
        engine.Migrate(engine.getLastVersionAvailable());
        EXPECT_EQ(engine.getCurrentVersion(), engine.getLastVersionAvailable());
    }
    conexao->Close();
}

// The menu items the user cannot see: an item counts as seen when it and every parent show.
bool visivelNaCadeia(QWidget *principal, const QString &item)
{
    for (const TMenuItemDef *def = TMenuPrincipal::Item(item); def; def = TMenuPrincipal::Item(def->Pai)) {
        const QAction *acao = principal->findChild<QAction *>(def->Nome);
        if (!acao || !acao->isVisible())
            return false;
    }
    return true;
}

// Items of the menu the administrator must see: every item with a key whose target exists
// (enabled), outside the system users' hidden menu, plus the reports, the whole access control
// and the event log.
QStringList menusOcultos(QWidget *principal)
{
    QStringList ocultos;
    const auto doSistema = [](const TMenuItemDef &AItem) {
        for (const TMenuItemDef *def = &AItem; def; def = TMenuPrincipal::Item(def->Pai))
            if (def->Tag == -1)
                return true;
        return false;
    };
    for (const TMenuItemDef &item : MenuPrincipalItens()) {
        if (item.Separador() || doSistema(item))
            continue;
        const QAction *acao = principal->findChild<QAction *>(item.Nome);
        const bool exigido = (!item.Chave.isEmpty() && acao && acao->isEnabled()) || item.Nome == "MenuRelatorios"
                             || item.Pai == "MenuControleAcesso" || item.Nome == "MenuLogEventos";
        if (exigido && !visivelNaCadeia(principal, item.Nome))
            ocultos << item.Nome;
    }
    return ocultos;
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

    // A first start as its user plays it: the first user "ADMIN" defined, the main window looked
    // at (the menu items the user cannot see) and closed, the close question answered "Yes".
    struct TPrimeiroAcesso {
        int Codigo = -1;
        bool CadastroVisto = false;
        bool PrincipalVista = false;
        bool Fechando = false;
        QStringList Perguntas; // the questions' texts
        QStringList Botoes;    // their "Yes|No" buttons' texts
        QStringList MenusOcultos;
    };
    TPrimeiroAcesso ExecutarPrimeiroAcesso()
    {
        TPrimeiroAcesso acesso;
        acesso.Codigo = Executar([&] {
            if (QWidget *login = janelaVisivel("FLogin"); login && pagina(login) == "cadastro_usuario" && !acesso.CadastroVisto) {
                acesso.CadastroVisto = true;
                login->grab().save(QDir::temp().filePath("KLV27R-primeiro-acesso.png"));
                digitar(login, "edNovoUsuario", "ADMIN");
                digitar(login, "edNovaSenha", "segredo");
                digitar(login, "edConfirmacaoNovaSenha", "segredo");
                clicar(login, "btAcessarSistemaPrimeiraVez");
            } else if (auto *pergunta = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                       pergunta && pergunta->button(QMessageBox::Yes)) {
                acesso.Perguntas << pergunta->text();
                acesso.Botoes << pergunta->button(QMessageBox::Yes)->text() + "|"
                                     + (pergunta->button(QMessageBox::No) ? pergunta->button(QMessageBox::No)->text() : QString());
                pergunta->button(QMessageBox::Yes)->click();
            } else if (QWidget *principal = janelaVisivel("FPrincipal"); principal && !acesso.Fechando) {
                // The first start's automatic backup runs to its end before the window closes.
                if (acesso.PrincipalVista) {
                    if (!GlobalConfig().BackupThread()) {
                        acesso.Fechando = true;
                        QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
                    }
                    return;
                }
                acesso.PrincipalVista = true;
                EXPECT_EQ(principal->windowTitle(), "KLV27R - Tributos Municipais");
                acesso.MenusOcultos = menusOcultos(principal);
                principal->grab().save(QDir::temp().filePath("KLV27R-principal-primeiro-acesso.png"));
                for (const char *nome : {"abelas1", "Balanos1", "MenuRelatorios", "MenuControleAcesso"})
                    if (const QAction *acao = principal->findChild<QAction *>(QString::fromLatin1(nome)); acao && acao->menu()) {
                        acao->menu()->adjustSize();
                        acao->menu()->grab().save(QDir::temp().filePath(QStringLiteral("KLV27R-menu-%1.png").arg(nome)));
                    }
                // Closed from the event loop (above), so that this driver answers the question it asks.
            }
        });
        return acesso;
    }

    QTemporaryDir Home;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

TEST_F(ProgramaTest, FirstStartMakesTheDatabaseDefinesTheFirstUserAndOpensTheMainWindow)
{
    const TPrimeiroAcesso acesso = ExecutarPrimeiroAcesso();
    EXPECT_EQ(acesso.Codigo, 0);
    EXPECT_TRUE(acesso.CadastroVisto);
    EXPECT_TRUE(acesso.PrincipalVista);
    EXPECT_EQ(acesso.Perguntas, QStringList({"Deseja fechar o sistema?"}));
    // The install folder (a fresh one) has no translation: the one beside the executable holds.
    EXPECT_EQ(acesso.Botoes, QStringList({"&Sim|&Não"}));
    // The first user is an administrator: every menu item it needs shows.
    EXPECT_EQ(acesso.MenusOcultos, QStringList());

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

    // The group's rows are those of a database that lived through the migrations with the group,
    // key for key, and every hash verifies.
    const QString itens = "SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'ADMIN' ORDER BY ITEM";
    const QString referencia = Arquivo("referencia.fdb");
    criarBancoMigradoComGrupoAdmin(referencia);
    const QStringList chaves = linhas(banco, itens);
    EXPECT_GT(chaves.size(), 100);
    // Each key once, and each one the catalogue's.
    EXPECT_EQ(QSet<QString>(chaves.begin(), chaves.end()).size(), chaves.size());
    const QStringList catalogo = TPermissionTree().GetPermissionNames();
    for (const QString &chave : chaves)
        EXPECT_TRUE(catalogo.contains(chave)) << chave.toStdString();
    EXPECT_EQ(chaves, linhas(referencia, itens));
    for (const char *chave : {"REL", "ACE_USU", "ACE_GRU", "ACE_PER", "ACE_LOG", "LAN_DAM_VENC"})
        EXPECT_TRUE(chaves.contains(QString::fromLatin1(chave))) << chave;
    QStringList falsos;
    for (const QString &linha : linhas(banco, "SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES")) {
        const QStringList c = linha.split(QLatin1Char('|'));
        if (TSecurityHash::CalcularHashPermissao(c[0].toInt(), c[1], c[2]) != c[3])
            falsos << c[2];
    }
    EXPECT_EQ(falsos, QStringList());
    EXPECT_EQ(linhas(banco, "SELECT GRUPO, NOME, ADMINISTRATIVO, HASH FROM TB_ACESSO_GRUPOS"),
              QStringList{"ADMIN|ADMINISTRADORES|S|" + TSecurityHash::CalcularHashGrupo("ADMIN", "ADMINISTRADORES", "S")});
}

// Run only as the child of the test below: makes the first database as the program's start does
// and kills itself (SIGKILL) at the moment KLV_TESTE_MORRER_EM names: "criado" (the engine's
// create call just returned: an empty file), "inicio" (the schema made, the migrations starting),
// a version (its first message), or "fim" (the migrations done, the file not yet under its name).
TEST(ProgramaCriacaoFilhoTest, MakesTheFirstDatabaseAndDiesWhereAsked)
{
    const QByteArray momento = qgetenv("KLV_TESTE_MORRER_EM");
    if (momento.isEmpty())
        GTEST_SKIP() << "only as a child process";
    RegistrarClassesDoPrograma();
    std::dynamic_pointer_cast<TApplicationController>(GlobalContainer().Resolve<IApplicationController>())->RegisterTypes();
    dmConnection().CarregarConfiguracoes();
    if (momento == "criado")
        TFirebirdApi::SetClientLoadedHook([] { ::raise(SIGKILL); });
    TDatabaseUtils::CriarBancoLocalPadraoSeAusente([&momento](const IMigrateMessagePtr &AMensagem) {
        const bool agora = momento == "inicio" ? dynamic_cast<const TMessageStart *>(AMensagem.get()) != nullptr
                           : momento == "fim"  ? dynamic_cast<const TMessageFinish *>(AMensagem.get()) != nullptr
                                               : AMensagem->getVersion() == momento.toInt();
        if (agora)
            ::raise(SIGKILL);
    });
    ADD_FAILURE() << "o momento pedido não chegou";
}

TEST_F(ProgramaTest, AFirstStartKilledAtAnyMomentLeavesNothingTheNextStartTrusts)
{
    for (const char *momento : {"criado", "inicio", "4", "13", "fim"}) {
        SCOPED_TRACE(momento);
        const TResultadoFilho filho = ExecutarTesteFilho(
            QStringLiteral("ProgramaCriacaoFilhoTest.*"),
            {{QStringLiteral("TARVIK_HOME"), Home.path()}, {QStringLiteral("KLV_TESTE_MORRER_EM"), QString::fromLatin1(momento)}});
        ASSERT_TRUE(filho.Terminou);
        // Killed: neither passed nor failed.
        EXPECT_FALSE(filho.Saida.contains("[  PASSED  ]") || filho.Saida.contains("[  FAILED  ]")) << filho.Saida.toStdString();
        EXPECT_FALSE(QFile::exists(Arquivo("dados/klv.fdb")));
        EXPECT_TRUE(QFile::exists(Arquivo("dados/klv.fdb.criando")));
    }
    // The next start removes what was left and makes the database; the first user is defined.
    const TPrimeiroAcesso acesso = ExecutarPrimeiroAcesso();
    EXPECT_EQ(acesso.Codigo, 0);
    EXPECT_TRUE(acesso.CadastroVisto);
    EXPECT_TRUE(acesso.PrincipalVista);
    EXPECT_EQ(linhas(Arquivo("dados/klv.fdb"), "SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"55|0"});
    EXPECT_EQ(QDir(Arquivo("dados")).entryList(QDir::Files), QStringList{"klv.fdb"});
    EXPECT_EQ(valor(Arquivo("dados/klv.fdb"), "SELECT LIST(USUARIO) FROM TB_ACESSO_USUARIOS").toString(), "ADMIN");
}

// The install folder's translation holds when it has one; else the one beside the executable.
TEST_F(ProgramaTest, TheTranslationOfTheInstallFolderComesBeforeTheOneBesideTheExecutable)
{
    const QString aoLado = QDir(QCoreApplication::applicationDirPath()).filePath("ptbr.ini");
    ASSERT_TRUE(QFile::exists(aoLado));
    const struct {
        const char *caso;
        bool naInstalacao;
        QString arquivo;
        QString sim;
    } casos[] = {{"sem arquivo na instalação", false, aoLado, "&Sim"},
                 {"com arquivo na instalação", true, Arquivo("ptbr.ini"), "&Claro"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        if (c.naInstalacao) {
            QFile arquivo(Arquivo("ptbr.ini"));
            ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
            arquivo.write("[QPlatformTheme]\n&Yes=&Claro\n");
        }
        EXPECT_EQ(TTraducao::Arquivo(), c.arquivo);
        QObject dono;
        ASSERT_NE(TTraducao::Carregar(&dono), nullptr);
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), c.sim);
    }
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

// The real program, ended by SIGTERM at several moments of the making of its first database
// (the engine just loaded, the file made, the schema and the migrations, the file put in place):
// each run ends within a few seconds with exit code 0, leaving no database under its name (or a
// finished one, when the making had ended) and no temporary file; the next start makes the
// database and reaches the first user's page.
TEST_F(ProgramaTest, TermWhileTheFirstDatabaseIsMadeEndsInOrderAndTheNextStartMakesIt)
{
    const QString banco = Arquivo("dados/klv.fdb");
    // The moments, told by the files rather than by the clock: the temporary file grows to about
    // 6 MB while the schema and the migrations are made, then takes the database's name. A size
    // not reached before the end counts as the end.
    const auto criandoCom = [&banco](qint64 ABytes) {
        return [&banco, ABytes] {
            const QFileInfo criando(banco + ".criando");
            return QFile::exists(banco) || (criando.exists() && criando.size() >= ABytes);
        };
    };
    const struct {
        const char *Nome;
        std::function<bool()> Chegou;
    } momentos[] = {{"motor carregado", [] { return true; }},
                    {"arquivo criado", criandoCom(0)},
                    {"2 MB", criandoCom(2000000)},
                    {"3,5 MB", criandoCom(3500000)},
                    {"5 MB", criandoCom(5000000)},
                    {"5,8 MB", criandoCom(5800000)},
                    {"no lugar", [&banco] { return QFile::exists(banco); }}};
    int travas = 0;
    for (const auto &momento : momentos) {
        SCOPED_TRACE(momento.Nome);
        // An engine of its own: its lock files tell when the engine has loaded.
        const QString lock = Arquivo(QStringLiteral("lock%1").arg(++travas));
        QDir().mkpath(lock);
        QProcess programa;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("TARVIK_HOME", Home.path());
        ambiente.insert("FIREBIRD_LOCK", lock);
        ambiente.insert("QT_QPA_PLATFORM", "offscreen");
        programa.setProcessEnvironment(ambiente);
        programa.start(TestPath("KLV27R"));
        ASSERT_TRUE(programa.waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QDir(lock).entryList(QDir::Files).isEmpty(); }, 30000));
        ASSERT_TRUE(QTest::qWaitFor(momento.Chegou, 60000));
        QElapsedTimer tempo;
        tempo.start();
        ::kill(pid_t(programa.processId()), SIGTERM);
        const bool terminou = programa.waitForFinished(10000);
        const qint64 demora = tempo.elapsed();
        if (!terminou) {
            programa.kill();
            programa.waitForFinished();
        }
        ASSERT_TRUE(terminou) << "sem resposta ao sinal; saída: " << programa.readAllStandardError().toStdString();
        std::printf("SIGTERM com %s: fim em %lld ms\n", momento.Nome, static_cast<long long>(demora));
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programa.exitCode(), 0) << programa.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(banco + ".criando"));
        if (&momento == &momentos[0])
            EXPECT_FALSE(QFile::exists(banco)); // the making had only begun
        if (QFile::exists(banco)) {
            EXPECT_EQ(linhas(banco, "SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"55|0"});
            QFile::remove(banco);
        }
    }
    const TPrimeiroAcesso acesso = ExecutarPrimeiroAcesso();
    EXPECT_EQ(acesso.Codigo, 0);
    EXPECT_TRUE(acesso.CadastroVisto);
    EXPECT_TRUE(acesso.PrincipalVista);
    EXPECT_EQ(linhas(banco, "SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"55|0"});
    EXPECT_EQ(QDir(Arquivo("dados")).entryList(QDir::Files), QStringList{"klv.fdb"});
}
