#pragma once
// A stand-in for the user and the desktop: records every box, dialog, opened address and
// process, and answers from a script. While it lives it is the process's current
// IUserInteraction; at its end the previous one is back.
//
//   TScriptedUserInteraction ui;
//   ui.AnswerQuestion(false);
//   ... code under test ...
//   EXPECT_EQ(ui.Shown().at(0).Text, "...");

#include "Tarvik.UI.Interaction.h"

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace Tarvik {

class TScriptedUserInteraction : public IUserInteraction {
public:
    enum class TKind { Message, Question, Text, SaveFile, OpenFile, Directory, OpenUrl, StartProcess, TerminateProcesses, Crash, Notice };

    // One thing shown or done, in the order it happened.
    struct TShown {
        TKind Kind = TKind::Message;
        TMsgDlgType MessageKind = mtInformation; // Message
        TDialogButton Default = bYes;            // Question
        QString Title;                           // title or caption
        QString Text;                            // message, suggested file name, address, program, process name
        QStringList Arguments;                   // StartProcess: arguments; file dialogs: filter and suffix
        std::optional<TCrashReport> Crash;       // Crash
        QString Answer;                          // what the script answered ("S"/"N" for questions)
        int MaxLength = 0;                       // Text: the box's limit
    };

    TScriptedUserInteraction();
    ~TScriptedUserInteraction() override;
    TScriptedUserInteraction(const TScriptedUserInteraction &) = delete;
    TScriptedUserInteraction &operator=(const TScriptedUserInteraction &) = delete;

    // The script, taken in order per kind. Without a scripted answer a question takes its
    // default button, a file or folder dialog is cancelled, the crash dialog continues.
    void AnswerQuestion(bool AYes);
    // For the next input box: the text typed, cut to the box's limit as a user could type it;
    // nothing cancels the box (as does a box without a scripted answer).
    void AnswerText(const std::optional<QString> &AText);
    void AnswerFile(const QString &APath); // for the next file or folder dialog ("" cancels)
    void AnswerCrash(TCrashChoice AChoice);
    // What OpenUrl and StartProcess answer (true) and how many processes TerminateProcesses ends (0).
    void SetDesktopResult(bool AResult);
    void SetTerminatedCount(int ACount);

    std::vector<TShown> Shown() const;
    std::vector<TShown> Shown(TKind AKind) const;
    // The texts of the message boxes shown so far.
    QStringList Messages() const;
    void Clear();

    using IUserInteraction::ShowMessage;
    void ShowMessage(TMsgDlgType AKind, const QString &ATitle, const QString &AText) override;
    bool Question(const QString &ATitle, const QString &AText, TDialogButton ADefault) override;
    std::optional<QString> InputText(const QString &ATitle, const QString &APrompt, const QString &ADefault,
                                     int AMaxLength) override;
    QString SaveFileName(const TFileDialogRequest &ARequest) override;
    QString OpenFileName(const TFileDialogRequest &ARequest) override;
    QString ExistingDirectory(const QString &ACaption, const QString &AStartDirectory) override;
    bool OpenUrl(const QUrl &AUrl) override;
    bool StartProcess(const QString &AProgram, const QStringList &AArguments,
                      const QString &AWorkingDirectory = {}) override;
    int TerminateProcesses(const QString &AExeFileName) override;
    TCrashChoice ShowCrash(const TCrashReport &AReport) override;
    void RunWithNotice(const QString &ATitle, const QString &AText, const std::function<void()> &AWork) override;

private:
    QString fileAnswer(TKind AKind, const QString &ACaption, const QString &AText, const QStringList &AExtra);
    void record(TShown AShown);

    mutable std::mutex FMutex;
    std::vector<TShown> FShown;
    std::deque<bool> FQuestions;
    std::deque<std::optional<QString>> FTexts;
    std::deque<QString> FFiles;
    std::deque<TCrashChoice> FCrashes;
    bool FDesktopResult = true;
    int FTerminated = 0;
    IUserInteractionPtr FPrevious;
};

} // namespace Tarvik
