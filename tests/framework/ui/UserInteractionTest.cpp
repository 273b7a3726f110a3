#include "Tarvik.UI.CrashDialog.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.Interaction.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QInputDialog>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

TEST(ScriptedUserInteraction, RecordsBoxesAndAnswersQuestionsFromTheScriptThenByDefaultButton)
{
    // Constructing this object is enough to make UserInteraction() return it, so the calls below
    // open no real box.
    TScriptedUserInteraction ui;
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Registro gravado."));
    Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("Prazo vencido."));
    Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("Falhou."));
    // The confirmation and custom kinds leave no record, so five calls give three entries.
    Tarvik::UserInteraction().ShowMessage(mtConfirmation, QStringLiteral("nada"));
    Tarvik::UserInteraction().ShowMessage(mtCustom, QStringLiteral("nada"));

    const auto messages = ui.Shown(TKind::Message);
    ASSERT_EQ(messages.size(), 3u);
    // The caller passes just a kind and a text; the title of each box is derived from the kind.
    struct Expected {
        TMsgDlgType kind;
        const char *title;
        const char *text;
    } expected[] = {{mtInformation, "Informação", "Registro gravado."},
                    {mtWarning, "Atenção", "Prazo vencido."},
                    {mtError, "Erro", "Falhou."}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].MessageKind, expected[i].kind);
        EXPECT_EQ(messages[i].Title, QString::fromUtf8(expected[i].title));
        EXPECT_EQ(messages[i].Text, QString::fromUtf8(expected[i].text));
    }

    // Answers are used in the order they were queued. Both are the opposite of the default button
    // in the matching question below, which proves that the script wins over the default.
    ui.AnswerQuestion(true);
    ui.AnswerQuestion(false);
    EXPECT_TRUE(Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Excluir?"), bNo));
    EXPECT_FALSE(Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Gravar?"), bYes));
    // The script is used up: the default button answers.
    EXPECT_TRUE(Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Gravar?"), bYes));
    EXPECT_FALSE(Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Sair?"), bNo));
    const auto questions = ui.Shown(TKind::Question);
    ASSERT_EQ(questions.size(), 4u);
    EXPECT_EQ(questions[0].Default, bNo);
    EXPECT_EQ(questions[0].Title, "Confirmação");
    EXPECT_EQ(questions[0].Text, "Excluir?");
    // A question is recorded with the answer it got, "S" for yes and "N" for no, whether that came
    // from the script or from the default button.
    EXPECT_EQ(questions[0].Answer, "S");
    EXPECT_EQ(questions[3].Answer, "N");
}

TEST(ScriptedUserInteraction, FileDialogsDesktopAndCrashFollowTheScriptAndTheOldOneComesBack)
{
    // Remembered to check at the end that the global interaction is handed back.
    IUserInteraction *before = &UserInteraction();
    {
        TScriptedUserInteraction ui;
        EXPECT_EQ(&UserInteraction(), &ui);
        {
            // Scripted interactions nest like a stack: the newest is active, and its destruction
            // brings back the one it replaced. They must therefore be destroyed in reverse order
            // of creation, which block scope ensures.
            TScriptedUserInteraction inner;
            EXPECT_EQ(&UserInteraction(), &inner);
        }
        EXPECT_EQ(&UserInteraction(), &ui);

        ui.AnswerFile(QStringLiteral("/tmp/a.xlsx"));
        TFileDialogRequest request{QStringLiteral("Salvar"), QStringLiteral("Contribuintes.xlsx"),
                                   QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx")};
        EXPECT_EQ(UserInteraction().SaveFileName(request), "/tmp/a.xlsx");
        EXPECT_EQ(UserInteraction().OpenFileName(request), ""); // nothing scripted: cancelled
        EXPECT_EQ(UserInteraction().ExistingDirectory(QStringLiteral("Pasta"), QStringLiteral("/tmp")), "");
        const auto saves = ui.Shown(TKind::SaveFile);
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_EQ(saves[0].Text, "Contribuintes.xlsx");
        // The recorded arguments are the filter, the default extension and "confirma", the mark of
        // a request that was answered with a file name rather than cancelled.
        EXPECT_EQ(saves[0].Arguments, QStringList({"Excel (*.xlsx)", "xlsx", "confirma"}));

        EXPECT_TRUE(UserInteraction().OpenUrl(QUrl(QStringLiteral("https://exemplo.gov.br/"))));
        EXPECT_TRUE(UserInteraction().StartProcess(QStringLiteral("prog"), {QStringLiteral("-x")}));
        // Desktop calls succeed until this is switched off; from here on OpenUrl reports failure,
        // though the call is still recorded.
        ui.SetDesktopResult(false);
        EXPECT_FALSE(UserInteraction().OpenUrl(QUrl(QStringLiteral("file:///tmp/a.xlsx"))));
        EXPECT_EQ(UserInteraction().TerminateProcesses(QStringLiteral("atualizador")), 0);

        // One crash answer is queued, so the first crash gives Restart and the second falls back
        // to Continue.
        ui.AnswerCrash(TCrashChoice::Restart);
        TCrashReport report;
        report.Message = QStringLiteral("divisão por zero");
        EXPECT_EQ(UserInteraction().ShowCrash(report), TCrashChoice::Restart);
        EXPECT_EQ(UserInteraction().ShowCrash(report), TCrashChoice::Continue);

        bool ran = false;
        // The action has run by the time the call returns, so ran can be checked directly.
        UserInteraction().RunWithNotice(QStringLiteral("Informação"), QStringLiteral("Aguarde"), [&] { ran = true; });
        EXPECT_TRUE(ran);

        std::vector<TKind> kinds;
        for (const auto &s : ui.Shown())
            kinds.push_back(s.Kind);
        // Without a kind, Shown lists the calls in the order they were made, including cancelled
        // dialogs and the failed OpenUrl.
        EXPECT_EQ(kinds, (std::vector<TKind>{TKind::SaveFile, TKind::OpenFile, TKind::Directory, TKind::OpenUrl,
                                             TKind::StartProcess, TKind::OpenUrl, TKind::TerminateProcesses,
                                             TKind::Crash, TKind::Crash, TKind::Notice}));
        EXPECT_EQ(ui.Shown(TKind::Crash).at(0).Text, "divisão por zero");
        EXPECT_EQ(ui.Shown(TKind::StartProcess).at(0).Arguments, QStringList({"-x"}));
    }
    EXPECT_EQ(&UserInteraction(), before);
}

namespace {

// Answers every modal box that appears with a key, noting on which thread it lives.
struct TModalAnswerer {
    Qt::Key Key;
    std::vector<QThread *> Threads;
    QTimer Timer;
    explicit TModalAnswerer(Qt::Key key) : Key(key)
    {
        // A modal box runs its own event loop, in which this timer keeps firing. That lets it
        // press the key while the code that opened the box is still blocked.
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                Threads.push_back(box->thread());
                QTest::keyClick(box, Key);
            }
        });
        Timer.start(5);
    }
};

} // namespace

TEST(QtUserInteraction, BoxesAskedFromAWorkerShowOnTheGuiThread)
{
    // Return presses the default button, so a question with bYes answers true and one with bNo
    // answers false.
    TModalAnswerer answerer(Qt::Key_Return);
    std::atomic<int> done{0};
    // Each slot starts with the opposite of the expected answer, so a question that was not
    // answered makes the test fail.
    bool answers[2] = {false, true};
    std::thread worker([&] {
        Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("De um processo em segundo plano."));
        answers[0] = Tarvik::UserInteraction().Question(
            QStringLiteral("Confirmação"), QStringLiteral("Continuar?"), bYes);
        answers[1] = Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), QStringLiteral("Excluir?"), bNo);
        // Set last, after both answers are written, to tell the waiting loop that the worker has
        // finished with its boxes.
        done = 1;
    });
    QDeadlineTimer deadline(20000);
    // The boxes appear on this thread, so it has to keep processing events while the worker waits
    // for them. Joining the worker right away would block both threads.
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(answers[0]);
    EXPECT_FALSE(answers[1]);
    // One message and two questions make three boxes, each closed by a single key press.
    ASSERT_EQ(answerer.Threads.size(), 3u);
    for (QThread *t : answerer.Threads)
        EXPECT_EQ(t, qApp->thread());
}

TEST(QtUserInteraction, TheInputBoxTakesNoMoreThanItsLimitAndCancelGivesNothing)
{
    bool cancelar = false;
    QString rotulo;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The active modal widget may be absent or of another type; the cast then gives null and
        // the next tick tries again.
        auto *box = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!box)
            return;
        rotulo = box->labelText();
        if (cancelar) {
            box->reject();
            return;
        }
        auto *editor = box->findChild<QLineEdit *>();
        if (!editor)
            return;
        // Moves the cursor behind the initial text without selecting it, so the typed characters
        // are added to "ab" instead of replacing it.
        editor->end(false);
        QTest::keyClicks(editor, QString(30, QLatin1Char('m')));
        box->accept();
    });
    timer.start(5);
    TQtUserInteraction ui;
    const std::optional<QString> texto = ui.InputText(QStringLiteral("Cancelamento"), QStringLiteral("Motivo: "), QStringLiteral("ab"), 20);
    ASSERT_TRUE(texto.has_value());
    // The limit of 20 counts the initial text too: 2 characters of "ab" leave room for 18 of the
    // 30 typed.
    EXPECT_EQ(*texto, QStringLiteral("ab") + QString(18, QLatin1Char('m')));
    EXPECT_EQ(rotulo, QStringLiteral("Motivo: "));
    // The timer's lambda reads this flag by reference, so from here on it rejects the box.
    // Cancelling gives an empty optional, which a caller can tell apart from an empty text.
    cancelar = true;
    EXPECT_FALSE(ui.InputText(QStringLiteral("Cancelamento"), QStringLiteral("Motivo: "), QString(), 20).has_value());
}

TEST(ScriptedUserInteraction, InputBoxesAnswerFromTheScriptCutToTheirLimit)
{
    TScriptedUserInteraction ui;
    // The outer spaces must survive: the text comes back untrimmed, and the limit of 0 used to
    // fetch it means no limit.
    ui.AnswerText(QStringLiteral("  um motivo qualquer  "));
    // An empty optional in the script stands for the user cancelling, and it takes up one place in
    // the queue like any text.
    ui.AnswerText(std::nullopt);
    ui.AnswerText(QString(10, QLatin1Char('x')));
    EXPECT_EQ(UserInteraction().InputText(QStringLiteral("T"), QStringLiteral("P"), QString(), 0),
              std::optional<QString>(QStringLiteral("  um motivo qualquer  ")));
    EXPECT_FALSE(UserInteraction().InputText(QStringLiteral("T"), QStringLiteral("P"), QString(), 0).has_value());
    EXPECT_EQ(UserInteraction().InputText(QStringLiteral("T"), QStringLiteral("P"), QString(), 4)->size(), 4);
    // The script is used up: the box is cancelled.
    EXPECT_FALSE(UserInteraction().InputText(QStringLiteral("T"), QStringLiteral("P"), QString(), 4).has_value());
    const auto caixas = ui.Shown(TKind::Text);
    ASSERT_EQ(caixas.size(), 4u);
    EXPECT_EQ(caixas[2].MaxLength, 4);
    // The record keeps the answer after cutting: ten "x" with a limit of 4 are stored as "xxxx".
    EXPECT_EQ(caixas[2].Answer, QStringLiteral("xxxx"));
}

TEST(QtUserInteraction, TerminatesOnlyTheNamedProcessesOfThisUser)
{
    // A copy of sleep under a name no other process has, so nothing else on the machine is hit.
    QTemporaryDir dir;
    const QString name = QStringLiteral("tarvik_sleep_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const QString exe = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), exe));
    TQtUserInteraction real;
    ASSERT_TRUE(real.StartProcess(exe, {QStringLiteral("30")}));
    ASSERT_TRUE(real.StartProcess(exe, {QStringLiteral("30")}));

    // Wait until both run (startDetached returns before the child has exec'd).
    auto countRunning = [&] {
        int n = 0;
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == exe)
                ++n;
        return n;
    };
    QDeadlineTimer started(5000);
    // Polls for up to 5 seconds; the assertion after the loop decides, so a timeout shows up as a
    // wrong count.
    while (countRunning() < 2 && !started.hasExpired())
        QThread::msleep(10);
    ASSERT_EQ(countRunning(), 2);

    // The real name is contained at the end of this one, so a match on part of a name would end
    // the processes too early. The 0 shows that the whole name has to match.
    EXPECT_EQ(real.TerminateProcesses(QStringLiteral("no_such_program_") + name), 0);
    EXPECT_EQ(real.TerminateProcesses(name.toUpper()), 2); // by file name, ignoring case
    QDeadlineTimer ended(5000);
    // The call returns the number of processes it ended, but they may take a moment to vanish from
    // /proc, hence the second wait.
    while (countRunning() > 0 && !ended.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(countRunning(), 0);

    ASSERT_TRUE(real.StartProcess(exe, {QStringLiteral("30")}));
    QDeadlineTimer again(5000);
    // The new process has to be running from the copied file before it can be found by that path;
    // ending it too soon would give 0.
    while (countRunning() < 1 && !again.hasExpired())
        QThread::msleep(10);
    EXPECT_EQ(real.TerminateProcesses(exe), 1); // by full path
    // An empty name matches nothing, rather than everything.
    EXPECT_EQ(real.TerminateProcesses(QString()), 0);
}

TEST(QtUserInteraction, StartsAProgramWithItsArgumentsAsGiven)
{
    QTemporaryDir dir;
    // An argument with a space and a semicolon reaches the program as one argument: no shell.
    const QString target = dir.filePath(QStringLiteral("a b;c"));
    TQtUserInteraction real;
    // touch creates a file named exactly as its argument. Had the argument been split at the space
    // or the semicolon, the expected file would not appear and the wait would run out.
    ASSERT_TRUE(real.StartProcess(QStringLiteral("/usr/bin/touch"), {target}));
    QDeadlineTimer deadline(5000);
    while (!QFile::exists(target) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(target));
    // An empty program name and an empty URL are reported as failures through the return value.
    EXPECT_FALSE(real.StartProcess(QString(), {}));
    EXPECT_FALSE(real.OpenUrl(QUrl()));
}

TEST(CrashDialog, ButtonsGiveTheChoiceAndTheReportShowsOnDemand)
{
    TCrashReport report;
    report.Texts.Title = QStringLiteral("Sistema de Tributos");
    report.Message = QStringLiteral("divisão por zero");
    report.Details = QStringLiteral("Classe: std::runtime_error");
    report.Report = QStringLiteral("relatório completo");
    struct Case {
        const char *button;
        TCrashChoice choice;
    } cases[] = {{"btnContinuar", TCrashChoice::Continue},
                 {"btnReiniciar", TCrashChoice::Restart},
                 {"btnFechar", TCrashChoice::Close}};
    // A new dialog is made for each case, because pressing one of the three buttons ends it.
    for (const Case &c : cases) {
        TCrashDialog dialog(report);
        EXPECT_EQ(dialog.windowTitle(), "Sistema de Tributos");
        auto *text = dialog.findChild<QPlainTextEdit *>(QStringLiteral("memRelatorio"));
        ASSERT_TRUE(text);
        // isHidden() is used because the dialog itself is not shown here: isVisible() would be
        // false for any child and prove nothing.
        EXPECT_TRUE(text->isHidden());
        dialog.findChild<QPushButton *>(QStringLiteral("btnDetalhes"))->click();
        EXPECT_EQ(text->toPlainText(), "Classe: std::runtime_error");
        // Both buttons write to the same text field, so the full report replaces the details shown
        // just before.
        dialog.findChild<QPushButton *>(QStringLiteral("btnRelatorio"))->click();
        EXPECT_EQ(text->toPlainText(), "relatório completo");
        dialog.findChild<QPushButton *>(QString::fromUtf8(c.button))->click();
        EXPECT_EQ(dialog.Choice(), c.choice);
        // All three buttons end the dialog as accepted, so the result code does not tell them
        // apart; a caller has to read Choice().
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    TCrashDialog dialog(report);
    // The ampersand marks the keyboard shortcut letter and is part of the text that the button
    // returns.
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnDetalhes"))->text(), "&Detalhes");
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnRelatorio"))->text(), "mostrar relatório de erro");
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnContinuar"))->text(), "continuar");
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnReiniciar"))->text(), "reiniciar");
    EXPECT_EQ(dialog.findChild<QPushButton *>(QStringLiteral("btnFechar"))->text(), "fechar");
}
