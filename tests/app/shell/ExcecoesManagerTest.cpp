/*
 * Checks how the central exception handler turns an exception into a message box or crash dialog,
 * a row in LOG_GERAL, a report file and possibly the end of the program. The fixture tests hand
 * exceptions to OnMadExcept or let ExecutarProtegido catch them, then read back the scripted user
 * interaction and the last log row. Configuration, shutdown hook and terminating flag belong to
 * the process and not to a test, so TearDown puts them back. The tests without the fixture cover
 * the report's file name, the guard for lower layers, fatal signals in a child process and the
 * dialog itself.
 */
#include "ShellTestSupport.h"

#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.UI.CrashDialog.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UExcecoes.h"
#include "UExcecoesManager.h"
#include "uProductSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <thread>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// A type of no hierarchy of ours.
struct TErroEstranho {
    // A number and no text, so the handler finds no message in it and has to use its general one.
    int Codigo;
};

} // namespace

class ExcecoesManagerTest : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
        Value(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); // the program's connection is open when it logs
        FConfiguracaoAnterior = TTratamentoExcecoes::Configuracao();
        // The default is taken after the base SetUp because its report path is expected inside
        // this test's Home folder. The previous configuration is saved first, for TearDown.
        TTratamentoExcecoes::DefinirConfiguracao(TTratamentoExcecoes::ConfiguracaoPadrao());
        // Records the exit code where the program would end, so a test can check the code and
        // carry on.
        FEncerramentoAnterior = TTratamentoExcecoes::DefinirEncerramento([this](int codigo) { Encerramentos << codigo; });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be replaced before the object is destroyed.
        TTratamentoExcecoes::DefinirEncerramento(FEncerramentoAnterior);
        TTratamentoExcecoes::DefinirConfiguracao(FConfiguracaoAnterior);
        // Cleared for each test, since the termination test sets the flag and leaves it set;
        // otherwise later exceptions would be ignored silently.
        TTratamentoExcecoes::DefinirTerminando(false);
        ShellDatabaseTest::TearDown();
    }
    int Rows() { return Value(QStringLiteral("SELECT COUNT(*) FROM LOG_GERAL")).toInt(); }
    // columns is pasted into the statement, so callers may pass an expression as well as a name.
    // When columns are joined with ||, a single NULL makes the whole result NULL. The newest row
    // is the one with the highest ID.
    QString LastRow(const QString &columns)
    {
        return Value(QStringLiteral("SELECT FIRST 1 ") + columns + QStringLiteral(" FROM LOG_GERAL ORDER BY ID DESC")).toString();
    }
    // The exception is stored under the type E of the argument, so callers must pass the concrete
    // class; through a base type the derived part would be cut off and the handler would see the
    // wrong class.
    template <class E> static std::exception_ptr Ptr(E e) { return std::make_exception_ptr(std::move(e)); }

    // Answers for the user and records what was shown. When no crash answer is queued, the program
    // simply continues, as the empty Encerramentos in the slot test shows.
    TScriptedUserInteraction Ui;
    QList<int> Encerramentos;

private:
    TConfiguracaoRelatorioErro FConfiguracaoAnterior;
    TTratamentoExcecoes::TEncerramento FEncerramentoAnterior;
};

TEST_F(ExcecoesManagerTest, ExpectedExceptionsBecomeBoxesAndLogRowsByTheirClass)
{
    // Taken from an equal exception, so the wording of the permission message is not repeated
    // here.
    const QString negada = EPermissionDenied(QStringLiteral("ACE_USU_INS"), QStringLiteral("Usuários")).Message();
    // The class decides both box and row. A refused permission or wrong password is logged with
    // ERRO = N, a tampered user record with S. Connection and business errors show a box but leave
    // no row, and a blocked deletion or invalid input is shown as information instead of an error.
    struct Case {
        std::exception_ptr excecao;
        TMsgDlgType box;
        QString text;
        QString row; // TIPO|SUBTIPO|ERRO|HISTORICO, empty: no row
    } cases[] = {
        {Ptr(EPermissionDenied(QStringLiteral("ACE_USU_INS"), QStringLiteral("Usuários"))), mtError, negada,
         QStringLiteral("PERMISSAO|NEGADA|N|") + negada},
        {Ptr(EInvalidUserOrPassword(QStringLiteral("JOAO"))), mtError, QStringLiteral("Usuário: JOAO. Usuário/senha inválido!"),
         QStringLiteral("LOGIN|USUARIO/SENHA|N|Usuário: JOAO. Usuário/senha inválido!")},
        {Ptr(EInvalidUserHash(QStringLiteral("JOAO"), QStringLiteral("Registro adulterado."))), mtError,
         QStringLiteral("Usuário: JOAO. Registro adulterado."), QStringLiteral("LOGIN|HASH|S|Usuário: JOAO. Registro adulterado.")},
        {Ptr(EConnection(QStringLiteral("Não foi possível conectar ao banco de dados."))), mtError,
         QStringLiteral("Não foi possível conectar ao banco de dados."), QString()},
        {Ptr(EBusinessException(QStringLiteral("Informe o exercício."))), mtError, QStringLiteral("Informe o exercício."), QString()},
        {Ptr(ERestrictionInDeleteOperation(QStringLiteral("TB_BAIRRO"), 7, {}, QStringLiteral("Há logradouros neste bairro."))),
         mtInformation, QStringLiteral("Há logradouros neste bairro."), QString()},
        {Ptr(EcxEditValidationError(QStringLiteral("Data inválida."))), mtInformation, QStringLiteral("Data inválida."), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Ui.Clear();
        // Rows of earlier cases stay in the table, so each case compares with its own starting
        // count.
        const int before = Rows();
        TTratamentoExcecoes::OnMadExcept(c.excecao);
        const auto shown = Ui.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].Kind, TKind::Message);
        EXPECT_EQ(shown[0].MessageKind, c.box);
        EXPECT_EQ(shown[0].Text, c.text);
        if (c.row.isEmpty()) {
            EXPECT_EQ(Rows(), before);
        } else {
            EXPECT_EQ(Rows(), before + 1);
            EXPECT_EQ(LastRow(QStringLiteral("TIPO || '|' || SUBTIPO || '|' || ERRO || '|' || HISTORICO")), c.row);
        }
    }
}

TEST_F(ExcecoesManagerTest, UnexpectedErrorInASlotLogsWritesTheReportAndShowsTheCrashDialog)
{
    // The default report file is the application name plus ".error.txt" in the installation
    // folder.
    const QString arquivo = Home.FilePath(QCoreApplication::applicationName() + QStringLiteral(".error.txt"));
    EXPECT_EQ(TTratamentoExcecoes::Configuracao().ArquivoRelatorio, arquivo);
    EXPECT_EQ(TTratamentoExcecoes::Configuracao().Textos.Title, ProductSettings().SistemaDescricao);

    // A slot throws while an event is dispatched; the event loop's guard hands it over.
    QPushButton botao(QStringLiteral("Calcular"));
    QObject::connect(&botao, &QPushButton::clicked, [] { throw std::runtime_error("divisão por zero"); });
    // mouseClick delivers the event at once, so the slot throws on this same call stack and the
    // exception unwinds into ExecutarProtegido. A posted event would run later, outside the guard.
    TTratamentoExcecoes::ExecutarProtegido([&] { QTest::mouseClick(&botao, Qt::LeftButton); });

    // An unexpected exception has no log type of its own: the class name goes to TIPO, the message
    // to SUBTIPO, and ERRO is S. HISTORICO then holds the report text.
    EXPECT_EQ(LastRow(QStringLiteral("TIPO || '|' || SUBTIPO || '|' || ERRO")), QStringLiteral("std::runtime_error|divisão por zero|S"));
    const QString historico = LastRow(QStringLiteral("HISTORICO"));
    EXPECT_TRUE(historico.startsWith(QStringLiteral("==== Relatório de erro ===="))) << historico.toStdString();

    const auto shown = Ui.Shown();
    // Order counts: first the notice asking the user to wait, then the crash dialog. The size is
    // asserted because the lines below index both.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].Kind, TKind::Notice);
    EXPECT_EQ(shown[0].Title, "Informação");
    EXPECT_EQ(shown[0].Text, "Por favor, aguarde um momento...");
    EXPECT_EQ(shown[1].Kind, TKind::Crash);
    EXPECT_EQ(shown[1].Text, "divisão por zero");
    EXPECT_EQ(shown[1].Title, ProductSettings().SistemaDescricao);
    EXPECT_EQ(shown[1].Crash->ReportFile, arquivo);
    EXPECT_TRUE(Encerramentos.isEmpty()); // "continuar"

    QFile file(arquivo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    for (const char *line : {"Classe: std::runtime_error", "Mensagem: divisão por zero", "Versão: 1.34.0, build 0",
                             "Thread: principal", "Pilha de chamadas:"})
        EXPECT_TRUE(report.contains(QString::fromUtf8(line))) << line;
    // The call stack names the functions it passed, down to the test that clicked.
    EXPECT_TRUE(report.contains(QStringLiteral("ExcecoesManagerTest_UnexpectedErrorInASlot"))) << report.toStdString();
    // No connection settings and no password reach the report.
    for (const char *secret : {"quillfern", "masterkey", "SYSDBA", "Password", "klv.fdb"})
        EXPECT_FALSE(report.contains(QString::fromUtf8(secret), Qt::CaseInsensitive)) << secret;
}

TEST_F(ExcecoesManagerTest, CrashChoicesRestartOrCloseTheProgram)
{
    // Answers are used in the order they were queued: the first crash restarts the program with
    // code 0, the second closes it with code 1.
    Ui.AnswerCrash(TCrashChoice::Restart);
    Ui.AnswerCrash(TCrashChoice::Close);
    TTratamentoExcecoes::OnMadExcept(Ptr(std::logic_error("primeiro")));
    TTratamentoExcecoes::OnMadExcept(Ptr(std::logic_error("segundo")));
    EXPECT_EQ(Encerramentos, QList<int>({0, 1}));
    // Two crashes but one started process, since only the restart launches the program again.
    const auto started = Ui.Shown(TKind::StartProcess);
    ASSERT_EQ(started.size(), 1u);
    // The program path is recorded in Text, which is why the arguments compared next begin after
    // element 0.
    EXPECT_EQ(started[0].Text, QCoreApplication::applicationFilePath());
    // Its own arguments, and the wait for this process, whose database lock it must not meet.
    EXPECT_EQ(started[0].Arguments, QCoreApplication::arguments().mid(1)
                                        << QStringLiteral("--aguardar-processo=%1").arg(QCoreApplication::applicationPid()));
}

TEST_F(ExcecoesManagerTest, OtherTypesWorkersAndTermination)
{
    // The struct and the int carry no text and get the general message, while the program's own
    // exception keeps its message. The class name is the full C++ one, so moving TErroEstranho out
    // of the unnamed namespace would change the expected text.
    struct Case {
        std::exception_ptr excecao;
        const char *classe;
        const char *mensagem;
    } cases[] = {
        {Ptr(TErroEstranho{3}), "(anonymous namespace)::TErroEstranho", "Ocorreu um erro no sistema."},
        {Ptr(42), "int", "Ocorreu um erro no sistema."},
        {Ptr(ETarvikCoreException(QStringLiteral("Classe não registrada."))), "ETarvikCoreException", "Classe não registrada."},
    };
    for (const Case &c : cases) {
        Ui.Clear();
        EXPECT_EQ(TTratamentoExcecoes::NomeClasse(c.excecao), QString::fromUtf8(c.classe));
        TTratamentoExcecoes::OnMadExcept(c.excecao);
        EXPECT_EQ(LastRow(QStringLiteral("TIPO")), QString::fromUtf8(c.classe));
        ASSERT_EQ(Ui.Shown(TKind::Crash).size(), 1u);
        EXPECT_EQ(Ui.Shown(TKind::Crash)[0].Text, QString::fromUtf8(c.mensagem));
    }

    // A worker's exception reaches the handler on the worker's own connection and the box is shown.
    Ui.Clear();
    // The guard has to be inside the thread function: an exception that leaves a std::thread ends
    // the process.
    std::thread worker([] {
        TTratamentoExcecoes::ExecutarProtegido([] { throw EPermissionDenied(QStringLiteral("UTI_DADOS_BAK"), QStringLiteral("Backup")); });
    });
    // Joined before Ui is read, so the worker has finished writing to it.
    worker.join();
    EXPECT_EQ(Ui.Messages().size(), 1);
    EXPECT_TRUE(Ui.Messages().value(0).startsWith(QStringLiteral("Você não tem permissão")));

    // The subtype keeps the first 100 characters of the message.
    TTratamentoExcecoes::OnMadExcept(Ptr(std::runtime_error(std::string(150, 'x'))));
    // 150 characters go in and 100 are stored. SUBTIPO is a VARCHAR(100), so the full text would
    // not fit and the row could not be written.
    EXPECT_EQ(LastRow(QStringLiteral("CHAR_LENGTH(SUBTIPO)")), QStringLiteral("100"));

    // While the application terminates nothing is shown or logged.
    Ui.Clear();
    const int before = Rows();
    // One unexpected and one expected exception follow, because they normally take different
    // routes, crash dialog and message box, and both must stay silent.
    TTratamentoExcecoes::DefinirTerminando(true);
    TTratamentoExcecoes::OnMadExcept(Ptr(std::runtime_error("tarde demais")));
    TTratamentoExcecoes::OnMadExcept(Ptr(EPermissionDenied(QStringLiteral("A"), QStringLiteral("B"))));
    EXPECT_TRUE(Ui.Shown().empty());
    EXPECT_EQ(Rows(), before);
}

TEST(ExcecoesManager, ReportFileIsTheExecutableNameWithItsExtensionReplaced)
{
    // An empty folder puts the report beside the executable; otherwise the folder given wins, with
    // or without a trailing slash. The extension is replaced if there is one and the suffix is
    // just appended if not: tarvik with /srv/klv/ gives /srv/klv/tarvik.error.txt.
    struct Case {
        const char *executavel;
        const char *pasta;
        const char *arquivo;
    } cases[] = {
        {"C:/Sistemas/KLV27R.exe", "", "C:/Sistemas/KLV27R.error.txt"},
        {"/opt/klv/KLV27R.exe", "/opt/klv", "/opt/klv/KLV27R.error.txt"},
        {"/opt/klv/bin/tarvik", "/srv/klv/", "/srv/klv/tarvik.error.txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TTratamentoExcecoes::NomeArquivoRelatorio(QString::fromUtf8(c.executavel), QString::fromUtf8(c.pasta)),
                  QString::fromUtf8(c.arquivo));
}

TEST(ExcecoesManager, LowerLayersReachTheInstalledHandler)
{
    std::vector<QString> seen;
    // The handler gets the exception itself, not a text, so Mensagem can extract the message as it
    // would for the real handler. The previous handler is kept for putting back.
    const auto previous = SetExceptionHandler([&](std::exception_ptr e) { seen.push_back(TTratamentoExcecoes::Mensagem(e)); });
    RunGuarded([] { throw std::runtime_error("no processo em segundo plano"); });
    // Work that does not throw must not reach the handler, so the count below stays at 1.
    RunGuarded([] {});
    // Put back before the assertion, which may leave the test early. The handler refers to the
    // local seen and must not outlive it.
    SetExceptionHandler(previous);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "no processo em segundo plano");
}

namespace {
// Runs in the child process of the death test. The core size limit is set to 0 so that the
// deliberate crashes leave no core files, and the hooks are installed before the signal is raised.
// If the signal did not end the process, this function would return and the test would fail.
void sinalComGanchos(int sinal)
{
    const rlimit semCore{0, 0};
    setrlimit(RLIMIT_CORE, &semCore);
    TTratamentoExcecoes::RegisterSettings();
    raise(sinal);
}
} // namespace

// In a child process: the hooks installed, then a fatal signal. The short report reaches
// standard error and the report file, and the signal still ends the process.
TEST(ExcecoesManagerDeathTest, FatalSignalsWriteAShortReport)
{
    // Made once before the loop, so the three children write into the same folder and the parent
    // can read the file afterwards.
    TInstallFolderGuard home;
    struct Case {
        int sinal;
        const char *texto;
    } cases[] = {{SIGSEGV, "Sinal: SIGSEGV"}, {SIGFPE, "Sinal: SIGFPE"}, {SIGABRT, "Sinal: SIGABRT"}};
    for (const Case &c : cases) {
        // Two conditions at once: the child must die from the very signal that was raised, so the
        // hook may not swallow it, and its standard error must contain the expected text.
        EXPECT_EXIT(sinalComGanchos(c.sinal), testing::KilledBySignal(c.sinal), c.texto);
    }
    QFile file(home.FilePath(QCoreApplication::applicationName() + QStringLiteral(".error.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray report = file.readAll();
    // One heading per child. A count of 3 means that each report is appended to the file and does
    // not replace the one before.
    EXPECT_EQ(report.count("==== Erro fatal ===="), 3);
    EXPECT_TRUE(report.contains("Sinal: SIGFPE (erro aritmético)"));
    EXPECT_TRUE(report.contains("1.34.0, build 0"));
    EXPECT_TRUE(report.contains("Pilha de chamadas:"));
}

// The crash dialog as the user sees it, with the report open.
TEST(ExcecoesManager, CrashDialogRendersWithItsTexts)
{
    // Filled by hand and given straight to the dialog, so neither the handler nor a database takes
    // part. The report text still comes from MontarRelatorio.
    TCrashReport report;
    report.Texts.Title = ProductSettings().SistemaDescricao;
    report.Message = QStringLiteral("divisão por zero");
    report.Details = QStringLiteral("Classe: std::runtime_error\nData/hora: 16/12/2026 10:00:00\nThread: principal (id 4242)\n"
                                    "Relatório: /opt/klv/tarvik.error.txt");
    report.Report = TTratamentoExcecoes::MontarRelatorio(QStringLiteral("std::runtime_error"), report.Message);
    TCrashDialog dialog(report);
    dialog.show();
    // Pictures are saved only when this environment variable names a folder; without it the test
    // just checks that the report opens.
    const QString dir = qEnvironmentVariable("TARVIK_RENDER_DIR");
    if (!dir.isEmpty())
        dialog.grab().save(dir + QStringLiteral("/crash-dialog.png"));
    dialog.ShowReport();
    // Lets pending layout and paint events run, so that the second picture shows the opened
    // report.
    QCoreApplication::processEvents();
    // The report field is found by its object name, so renaming memRelatorio in the dialog would
    // make findChild return null here.
    EXPECT_FALSE(dialog.findChild<QPlainTextEdit *>(QStringLiteral("memRelatorio"))->isHidden());
    if (!dir.isEmpty())
        dialog.grab().save(dir + QStringLiteral("/crash-dialog-report.png"));
}
