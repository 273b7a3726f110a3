/*
 * Keeps the process-wide slot for the current interaction object and implements the Qt version
 * that answers while the slot is empty. UserInteraction() reads the slot and SetUserInteraction()
 * swaps it, both under one mutex. The Qt dialogs share a path: without widgets they return a fixed
 * fallback, otherwise a lambda passed to RunOnGuiThread() builds and runs the dialog and writes
 * the result into a local of the waiting caller. Starting and ending processes needs no GUI
 * thread.
 */
#include "Tarvik.UI.Interaction.h"

#include "Tarvik.UI.CrashDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QVBoxLayout>

#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Tarvik {

namespace {

struct TCurrent {
    std::mutex Mutex;
    IUserInteractionPtr Installed;
};

// A function-local static is built on first use, under the language's own thread guard, so the
// slot works even when it is called during the start-up of other static objects.
TCurrent &current()
{
    static TCurrent instance;
    return instance;
}

TQtUserInteraction &qtInteraction()
{
    static TQtUserInteraction instance;
    return instance;
}

// Null when no window of the program is active; the dialog then has no parent.
QWidget *dialogParent() { return QApplication::activeWindow(); }

// The processes of the current user whose executable matches, by /proc.
std::vector<pid_t> matchingProcesses(const QString &AExeFileName)
{
    std::vector<pid_t> found;
    const uid_t me = getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        // /proc also holds entries such as "sys" or "self"; only the all-number names are
        // processes.
        if (!isPid)
            continue;
        const QByteArray dir = QByteArrayLiteral("/proc/") + entry.toLatin1();
        struct stat st {};
        // The owner of the /proc directory tells whose process it is. The stat fails when the
        // process ended after the listing was read, and the entry is skipped.
        if (::stat(dir.constData(), &st) != 0 || st.st_uid != me)
            continue;
        QString exe = QFileInfo(QString::fromLatin1(dir) + QStringLiteral("/exe")).symLinkTarget();
        if (exe.isEmpty())
            continue;
        // Linux appends " (deleted)" to the link target once the running file was removed or
        // replaced: "/opt/app/tool (deleted)" must still match "/opt/app/tool".
        exe.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        // For "/opt/app/tool" both the full path and "TOOL" match; a part of the name, such as
        // "too", does not.
        if (exe.compare(AExeFileName, Qt::CaseInsensitive) == 0 ||
            QFileInfo(exe).fileName().compare(AExeFileName, Qt::CaseInsensitive) == 0)
            found.push_back(pid);
    }
    return found;
}

} // namespace

// The lock covers the lookup only, not the use. The reference shares no ownership, so an installed
// object has to stay alive until the calls made through it have returned.
IUserInteraction &UserInteraction()
{
    std::lock_guard lock(current().Mutex);
    if (current().Installed)
        return *current().Installed;
    return qtInteraction();
}

IUserInteractionPtr SetUserInteraction(IUserInteractionPtr AInteraction)
{
    std::lock_guard lock(current().Mutex);
    // Reading the old pointer and storing the new one happen under one lock, so two installers
    // cannot both receive the same predecessor.
    return std::exchange(current().Installed, std::move(AInteraction));
}

QString IUserInteraction::Caption(TMsgDlgType AKind)
{
    switch (AKind) {
    case mtWarning:
        return QStringLiteral("Atenção");
    case mtError:
        return QStringLiteral("Erro");
    case mtInformation:
        return QStringLiteral("Informação");
    default:
        return {};
    }
}

// The result is null for mtConfirmation and mtCustom, so ShowMessage turns those kinds away before
// it uses the box.
std::unique_ptr<QMessageBox> TQtUserInteraction::CreateMessageBox(TMsgDlgType AKind, const QString &ATitle,
                                                                  const QString &AText)
{
    QMessageBox::Icon icon;
    switch (AKind) {
    case mtWarning:
        icon = QMessageBox::Warning;
        break;
    case mtError:
        icon = QMessageBox::Critical;
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        break;
    default:
        return nullptr;
    }
    auto box = std::make_unique<QMessageBox>(icon, ATitle, AText, QMessageBox::Ok, dialogParent());
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> TQtUserInteraction::CreateQuestionBox(const QString &ATitle, const QString &AText,
                                                                   TDialogButton ADefault)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, ATitle, AText, QMessageBox::Yes | QMessageBox::No,
                                             dialogParent());
    box->setDefaultButton(ADefault == bYes ? QMessageBox::Yes : QMessageBox::No);
    return box;
}

// A plain QCoreApplication or QGuiApplication fails the cast, and so does a missing application
// object.
bool TQtUserInteraction::HasWidgets() { return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr; }

void TQtUserInteraction::RunOnGuiThread(const std::function<void()> &AWork)
{
    QCoreApplication *app = QCoreApplication::instance();
    // The direct call is required on the GUI thread: a blocking queued call to one's own thread
    // would wait for itself forever.
    if (!app || QThread::currentThread() == app->thread()) {
        AWork();
        return;
    }
    // The caller sleeps until the GUI thread's event loop has run AWork, so the lambdas may
    // capture locals by reference. The caller must not hold a lock the GUI thread needs meanwhile.
    QMetaObject::invokeMethod(app, AWork, Qt::BlockingQueuedConnection);
}

void TQtUserInteraction::ShowMessage(TMsgDlgType AKind, const QString &ATitle, const QString &AText)
{
    if (AKind != mtWarning && AKind != mtError && AKind != mtInformation)
        return;
    if (!HasWidgets()) {
        qWarning("%s: %s", qUtf8Printable(ATitle), qUtf8Printable(AText));
        return;
    }
    RunOnGuiThread([&] {
        auto box = CreateMessageBox(AKind, ATitle, AText);
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
    });
}

bool TQtUserInteraction::Question(const QString &ATitle, const QString &AText, TDialogButton ADefault)
{
    if (!HasWidgets())
        return ADefault == bYes;
    bool yes = false;
    RunOnGuiThread([&] {
        auto box = CreateQuestionBox(ATitle, AText, ADefault);
        box->setWindowModality(Qt::ApplicationModal);
        // Any result other than Yes, closing the box included, counts as No.
        yes = box->exec() == QMessageBox::Yes;
    });
    return yes;
}

std::optional<QString> TQtUserInteraction::InputText(const QString &ATitle, const QString &APrompt,
                                                     const QString &ADefault, int AMaxLength)
{
    if (!HasWidgets())
        return std::nullopt;
    std::optional<QString> answer;
    RunOnGuiThread([&] {
        QInputDialog box;
        box.setWindowTitle(ATitle);
        box.setLabelText(APrompt);
        box.setInputMode(QInputDialog::TextInput);
        box.setTextValue(ADefault);
        box.setWindowModality(Qt::ApplicationModal);
        // QInputDialog has no length limit of its own, so it is set on the line edit inside.
        // QLineEdit also cuts text it already holds: with limit 4 a default of "abcdef" opens as
        // "abcd".
        if (AMaxLength > 0)
            if (auto *editor = box.findChild<QLineEdit *>())
                editor->setMaxLength(AMaxLength);
        if (box.exec() == QDialog::Accepted)
            answer = box.textValue();
    });
    return answer;
}

namespace {

QString runFileDialog(const TFileDialogRequest &ARequest, QFileDialog::AcceptMode AMode)
{
    if (!TQtUserInteraction::HasWidgets())
        return {};
    QString chosen;
    TQtUserInteraction::RunOnGuiThread([&] {
        QFileDialog dialog(dialogParent(), ARequest.Caption, ARequest.FileName, ARequest.Filter);
        dialog.setAcceptMode(AMode);
        // Saving accepts a name that does not exist yet; opening insists on an existing file.
        dialog.setFileMode(AMode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(ARequest.DefaultSuffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !ARequest.ConfirmOverwrite);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    });
    return chosen;
}

} // namespace

QString TQtUserInteraction::SaveFileName(const TFileDialogRequest &ARequest)
{
    return runFileDialog(ARequest, QFileDialog::AcceptSave);
}

QString TQtUserInteraction::OpenFileName(const TFileDialogRequest &ARequest)
{
    return runFileDialog(ARequest, QFileDialog::AcceptOpen);
}

QString TQtUserInteraction::ExistingDirectory(const QString &ACaption, const QString &AStartDirectory)
{
    if (!HasWidgets())
        return {};
    QString chosen;
    RunOnGuiThread([&] { chosen = QFileDialog::getExistingDirectory(dialogParent(), ACaption, AStartDirectory); });
    return chosen;
}

bool TQtUserInteraction::OpenUrl(const QUrl &AUrl)
{
    // Opening an address needs only a QGuiApplication, so this test is wider than HasWidgets().
    if (!AUrl.isValid() || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    bool opened = false;
    RunOnGuiThread([&] { opened = QDesktopServices::openUrl(AUrl); });
    return opened;
}

bool TQtUserInteraction::StartProcess(const QString &AProgram, const QStringList &AArguments,
                                      const QString &AWorkingDirectory)
{
    if (AProgram.isEmpty())
        return false;
    return QProcess::startDetached(AProgram, AArguments, AWorkingDirectory);
}

int TQtUserInteraction::TerminateProcesses(const QString &AExeFileName)
{
    if (AExeFileName.trimmed().isEmpty())
        return 0;
    const pid_t self = getpid();
    bool includesSelf = false;
    int ended = 0;
    // With matches 100, 200 (this process) and 300, the loop kills 100 and 300 and ended becomes
    // 2; then 200 kills itself and no count is returned. A kill that fails, say because the
    // process is already gone, is not counted.
    for (pid_t pid : matchingProcesses(AExeFileName)) {
        if (pid == self) {
            includesSelf = true; // last, or the others would outlive us
            continue;
        }
        if (::kill(pid, SIGKILL) == 0)
            ++ended;
    }
    if (includesSelf)
        ::kill(self, SIGKILL);
    return ended;
}

TCrashChoice TQtUserInteraction::ShowCrash(const TCrashReport &AReport)
{
    if (!HasWidgets()) {
        qCritical("%s: %s", qUtf8Printable(AReport.Texts.Title), qUtf8Printable(AReport.Message));
        return TCrashChoice::Close;
    }
    TCrashChoice choice = TCrashChoice::Continue;
    RunOnGuiThread([&] {
        TCrashDialog dialog(AReport, dialogParent());
        dialog.exec();
        choice = dialog.Choice();
    });
    return choice;
}

void TQtUserInteraction::RunWithNotice(const QString &ATitle, const QString &AText, const std::function<void()> &AWork)
{
    // HasWidgets() comes first because it also proves that instance() is not null.
    if (!HasWidgets() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        AWork(); // a worker keeps working; a notice belongs to the GUI thread's own work
        return;
    }
    // Lives on the stack, so the notice closes when the function is left, even by an exception
    // from AWork.
    QWidget notice(dialogParent(), Qt::Dialog);
    notice.setWindowTitle(ATitle);
    notice.setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(&notice);
    layout->addWidget(new QLabel(AText, &notice));
    notice.show();
    // AWork blocks the event loop, so the notice has to be painted before it starts. Leaving out
    // user input keeps clicks and keys from starting other actions at this point.
    notice.repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    AWork();
}

} // namespace Tarvik
