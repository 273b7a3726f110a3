#pragma once
// Everything that talks to the user or to the desktop goes through one process-wide object, the
// screens' one seam: message boxes (a refusal's text among them), yes/no questions, file and folder
// dialogs, opening a file or address, starting and ending processes, the crash dialog and the
// "please wait" notice. The program runs on the Qt implementation; tests install a
// TScriptedUserInteraction (Tarvik.UI.Interaction.Script.h), which records what was shown and
// answers from a script.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMessageBox;

namespace Tarvik {

enum TDialogButton { bYes, bNo };
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// A file dialog as the caller wants it; an empty answer means the user cancelled.
struct TFileDialogRequest {
    QString Caption;
    QString FileName;      // suggested name or starting folder
    QString Filter;        // "Excel (*.xlsx)"; several filters separated by ";;"
    QString DefaultSuffix; // without the dot; added when the user typed none
    bool ConfirmOverwrite = true;
};

// The texts of the crash dialog.
struct TCrashDialogTexts {
    QString Title;
    QString DetailsCaption = QStringLiteral("&Detalhes");
    QString ShowReportCaption = QStringLiteral("mostrar relatório de erro");
    QString ContinueCaption = QStringLiteral("continuar");
    QString RestartCaption = QStringLiteral("reiniciar");
    QString CloseCaption = QStringLiteral("fechar");
};

// What the crash dialog shows for one unexpected exception.
struct TCrashReport {
    TCrashDialogTexts Texts;
    QString Message;    // the exception's own message
    QString Details;    // short lines: class, time, thread, report file
    QString Report;     // the full report text
    QString ReportFile; // where the report was written
};

enum class TCrashChoice { Continue, Restart, Close };

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;

    // A modal box with one OK button, its icon by kind (mtWarning, mtError, mtInformation).
    virtual void ShowMessage(TMsgDlgType AKind, const QString &ATitle, const QString &AText) = 0;
    // The same box with the caption of its kind; the kinds mtConfirmation and mtCustom show nothing.
    void ShowMessage(TMsgDlgType AKind, const QString &AText)
    {
        if (!Caption(AKind).isEmpty())
            ShowMessage(AKind, Caption(AKind), AText);
    }
    // "Atenção", "Erro", "Informação"; empty for the kinds that show nothing.
    static QString Caption(TMsgDlgType AKind);
    // A modal Yes/No question with the question icon; ADefault is the default button. True on Yes.
    virtual bool Question(const QString &ATitle, const QString &AText, TDialogButton ADefault) = 0;
    // A modal input box of one line, starting with ADefault and taking at most AMaxLength
    // characters (0: no limit). The text typed, or nothing when the user cancelled.
    virtual std::optional<QString> InputText(const QString &ATitle, const QString &APrompt, const QString &ADefault,
                                             int AMaxLength) = 0;

    // File and folder dialogs: the chosen path, empty when cancelled.
    virtual QString SaveFileName(const TFileDialogRequest &ARequest) = 0;
    virtual QString OpenFileName(const TFileDialogRequest &ARequest) = 0;
    virtual QString ExistingDirectory(const QString &ACaption, const QString &AStartDirectory) = 0;

    // Opens a file or an address with the desktop's default handler; false when it could not.
    virtual bool OpenUrl(const QUrl &AUrl) = 0;
    // Starts a program with its arguments (no shell in between) and does not wait for it.
    virtual bool StartProcess(const QString &AProgram, const QStringList &AArguments,
                              const QString &AWorkingDirectory = {}) = 0;
    // Ends every process of the current user whose executable name or full path equals
    // AExeFileName, ignoring case; the number of processes ended.
    virtual int TerminateProcesses(const QString &AExeFileName) = 0;

    // The crash dialog; answers the user's choice.
    virtual TCrashChoice ShowCrash(const TCrashReport &AReport) = 0;
    // Runs AWork while a small window ATitle / AText tells the user to wait.
    virtual void RunWithNotice(const QString &ATitle, const QString &AText, const std::function<void()> &AWork) = 0;
};

using IUserInteractionPtr = std::shared_ptr<IUserInteraction>;

// The process's current object (the Qt implementation until another is installed).
IUserInteraction &UserInteraction();
// Installs AInteraction (nullptr: back to the Qt implementation); answers the one it replaces.
IUserInteractionPtr SetUserInteraction(IUserInteractionPtr AInteraction);

// The real one. Every dialog runs on the GUI thread: a call from another thread waits there
// for the GUI thread to answer. Without a QApplication (server, command line) messages go to
// standard error, questions take their default button and dialogs answer "cancelled".
class TQtUserInteraction : public IUserInteraction {
public:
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

    // True when widgets can be shown (a QApplication exists).
    static bool HasWidgets();
    // Runs AWork on the GUI thread and waits for it (at once when already there).
    static void RunOnGuiThread(const std::function<void()> &AWork);

    // The boxes ShowMessage and Question show, built and not yet shown (nullptr: a kind that shows nothing).
    static std::unique_ptr<QMessageBox> CreateMessageBox(TMsgDlgType AKind, const QString &ATitle, const QString &AText);
    static std::unique_ptr<QMessageBox> CreateQuestionBox(const QString &ATitle, const QString &AText,
                                                          TDialogButton ADefault);
};

} // namespace Tarvik
