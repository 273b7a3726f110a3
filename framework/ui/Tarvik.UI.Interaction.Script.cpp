/*
 * Plays the user from queues filled beforehand. A dialog that needs a reply takes the front entry
 * of its queue or falls back to a default, then appends what was asked to FShown through record();
 * Shown() hands out copies of that list. One non-recursive mutex guards queues, fixed results and
 * list, so a method lets go of it before calling another that locks.
 */
#include "Tarvik.UI.Interaction.Script.h"

namespace Tarvik {

// Calls through UserInteraction() reach this object as soon as it is constructed. When several are
// alive they must end in reverse order, since each puts back the one it found.
TScriptedUserInteraction::TScriptedUserInteraction()
{
    // Not owned by the slot: the object lives on its creator's stack.
    FPrevious = SetUserInteraction(IUserInteractionPtr(this, [](IUserInteraction *) {}));
}

TScriptedUserInteraction::~TScriptedUserInteraction() { SetUserInteraction(std::move(FPrevious)); }

void TScriptedUserInteraction::AnswerQuestion(bool AYes)
{
    std::lock_guard lock(FMutex);
    FQuestions.push_back(AYes);
}

void TScriptedUserInteraction::AnswerFile(const QString &APath)
{
    std::lock_guard lock(FMutex);
    FFiles.push_back(APath);
}

void TScriptedUserInteraction::AnswerCrash(TCrashChoice AChoice)
{
    std::lock_guard lock(FMutex);
    FCrashes.push_back(AChoice);
}

void TScriptedUserInteraction::SetDesktopResult(bool AResult)
{
    std::lock_guard lock(FMutex);
    FDesktopResult = AResult;
}

void TScriptedUserInteraction::SetTerminatedCount(int ACount)
{
    std::lock_guard lock(FMutex);
    FTerminated = ACount;
}

std::vector<TScriptedUserInteraction::TShown> TScriptedUserInteraction::Shown() const
{
    std::lock_guard lock(FMutex);
    return FShown;
}

// Takes no lock itself: Shown() locks and returns a copy, and the matches are moved out of that
// copy, so FShown stays whole.
std::vector<TScriptedUserInteraction::TShown> TScriptedUserInteraction::Shown(TKind AKind) const
{
    std::vector<TShown> result;
    for (TShown &s : Shown())
        if (s.Kind == AKind)
            result.push_back(std::move(s));
    return result;
}

QStringList TScriptedUserInteraction::Messages() const
{
    QStringList texts;
    for (const TShown &s : Shown(TKind::Message))
        texts << s.Text;
    return texts;
}

// Empties the record only; queued answers and the fixed results stay for later calls.
void TScriptedUserInteraction::Clear()
{
    std::lock_guard lock(FMutex);
    FShown.clear();
}

void TScriptedUserInteraction::record(TShown AShown)
{
    std::lock_guard lock(FMutex);
    FShown.push_back(std::move(AShown));
}

void TScriptedUserInteraction::ShowMessage(TMsgDlgType AKind, const QString &ATitle, const QString &AText)
{
    if (AKind != mtWarning && AKind != mtError && AKind != mtInformation)
        return; // as the real one: these kinds show nothing
    TShown s;
    s.Kind = TKind::Message;
    s.MessageKind = AKind;
    s.Title = ATitle;
    s.Text = AText;
    record(std::move(s));
}

// The queue wins over ADefault: after AnswerQuestion(false), a question with bYes returns false
// and records "N"; the next one, with the queue empty again, returns true and records "S".
bool TScriptedUserInteraction::Question(const QString &ATitle, const QString &AText, TDialogButton ADefault)
{
    bool yes = ADefault == bYes;
    {
        std::lock_guard lock(FMutex);
        if (!FQuestions.empty()) {
            yes = FQuestions.front();
            FQuestions.pop_front();
        }
    }
    TShown s;
    s.Kind = TKind::Question;
    s.Default = ADefault;
    s.Title = ATitle;
    s.Text = AText;
    s.Answer = yes ? QStringLiteral("S") : QStringLiteral("N");
    record(std::move(s));
    return yes;
}

// A queued nullopt is an entry of its own: it cancels one box and leaves the later texts for the
// boxes after it.
void TScriptedUserInteraction::AnswerText(const std::optional<QString> &AText)
{
    std::lock_guard lock(FMutex);
    FTexts.push_back(AText);
}

std::optional<QString> TScriptedUserInteraction::InputText(const QString &ATitle, const QString &APrompt,
                                                           const QString &ADefault, int AMaxLength)
{
    std::optional<QString> answer;
    {
        std::lock_guard lock(FMutex);
        if (!FTexts.empty()) {
            answer = FTexts.front();
            FTexts.pop_front();
        }
    }
    // With AMaxLength 4 a scripted "abcdef" becomes "abcd"; 0 leaves it whole.
    if (answer && AMaxLength > 0)
        answer = answer->left(AMaxLength);
    TShown s;
    s.Kind = TKind::Text;
    s.Title = ATitle;
    s.Text = APrompt;
    s.Arguments = QStringList{ADefault};
    // A cancelled box and an accepted empty text look alike in the record; only the returned
    // optional tells them apart.
    s.Answer = answer.value_or(QString());
    s.MaxLength = AMaxLength;
    record(std::move(s));
    return answer;
}

// Save, open and folder dialogs draw on the one FFiles queue, so answers must be queued in the
// order the dialogs will open, whatever their kind.
QString TScriptedUserInteraction::fileAnswer(TKind AKind, const QString &ACaption, const QString &AText,
                                             const QStringList &AExtra)
{
    QString answer;
    {
        std::lock_guard lock(FMutex);
        if (!FFiles.empty()) {
            answer = FFiles.front();
            FFiles.pop_front();
        }
    }
    TShown s;
    s.Kind = AKind;
    s.Title = ACaption;
    s.Text = AText;
    s.Arguments = AExtra;
    s.Answer = answer;
    record(std::move(s));
    return answer;
}

QString TScriptedUserInteraction::SaveFileName(const TFileDialogRequest &ARequest)
{
    return fileAnswer(TKind::SaveFile, ARequest.Caption, ARequest.FileName,
                      {ARequest.Filter, ARequest.DefaultSuffix,
                       ARequest.ConfirmOverwrite ? QStringLiteral("confirma") : QString()});
}

QString TScriptedUserInteraction::OpenFileName(const TFileDialogRequest &ARequest)
{
    return fileAnswer(TKind::OpenFile, ARequest.Caption, ARequest.FileName, {ARequest.Filter, ARequest.DefaultSuffix});
}

QString TScriptedUserInteraction::ExistingDirectory(const QString &ACaption, const QString &AStartDirectory)
{
    return fileAnswer(TKind::Directory, ACaption, AStartDirectory, {});
}

// The call is recorded before the result is read, so a scripted failure appears in Shown() too.
bool TScriptedUserInteraction::OpenUrl(const QUrl &AUrl)
{
    TShown s;
    s.Kind = TKind::OpenUrl;
    s.Text = AUrl.toString();
    record(std::move(s));
    std::lock_guard lock(FMutex);
    return FDesktopResult;
}

bool TScriptedUserInteraction::StartProcess(const QString &AProgram, const QStringList &AArguments,
                                            const QString &AWorkingDirectory)
{
    TShown s;
    s.Kind = TKind::StartProcess;
    s.Title = AWorkingDirectory;
    s.Text = AProgram;
    s.Arguments = AArguments;
    record(std::move(s));
    std::lock_guard lock(FMutex);
    return FDesktopResult;
}

int TScriptedUserInteraction::TerminateProcesses(const QString &AExeFileName)
{
    TShown s;
    s.Kind = TKind::TerminateProcesses;
    s.Text = AExeFileName;
    record(std::move(s));
    std::lock_guard lock(FMutex);
    return FTerminated;
}

// The returned choice is not stored in the record: Answer stays empty, and Crash keeps the whole
// report.
TCrashChoice TScriptedUserInteraction::ShowCrash(const TCrashReport &AReport)
{
    TCrashChoice choice = TCrashChoice::Continue;
    {
        std::lock_guard lock(FMutex);
        if (!FCrashes.empty()) {
            choice = FCrashes.front();
            FCrashes.pop_front();
        }
    }
    TShown s;
    s.Kind = TKind::Crash;
    s.Title = AReport.Texts.Title;
    s.Text = AReport.Message;
    s.Crash = AReport;
    record(std::move(s));
    return choice;
}

// Recorded before AWork runs, so anything the work shows comes after the notice in Shown(). The
// mutex is free by then, so the work may call this object again.
void TScriptedUserInteraction::RunWithNotice(const QString &ATitle, const QString &AText,
                                             const std::function<void()> &AWork)
{
    TShown s;
    s.Kind = TKind::Notice;
    s.Title = ATitle;
    s.Text = AText;
    record(std::move(s));
    AWork();
}

} // namespace Tarvik
