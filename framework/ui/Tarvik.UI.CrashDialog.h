#pragma once
// The dialog of an unexpected exception: its message, details and report on demand, and the
// choice to continue, restart or close the program.

#include "Tarvik.UI.Interaction.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace Tarvik {

class TCrashDialog : public QDialog {
public:
    explicit TCrashDialog(const TCrashReport &AReport, QWidget *AParent = nullptr);

    // The user's choice once the dialog closed (Continue when it was just closed).
    TCrashChoice Choice() const { return FChoice; }

    // "&Detalhes" shows the short details, "mostrar relatório de erro" the full report.
    void ShowDetails();
    void ShowReport();

private:
    void Choose(TCrashChoice AChoice);

    TCrashReport FReport;
    TCrashChoice FChoice = TCrashChoice::Continue;
    QPlainTextEdit *FText = nullptr;
};

} // namespace Tarvik
