#pragma once
// The framework's message and confirmation boxes, shown through the process's
// IUserInteraction (so tests answer them from a script).

#include "Tarvik.UI.Interaction.h"

#include <QMessageBox>
#include <QString>

#include <memory>

namespace Tarvik {

class TDialogUtils {
public:
    // A modal box with one OK button: "Atenção", "Erro" or "Informação" by kind; the kinds
    // mtConfirmation and mtCustom show nothing.
    static void ShowMessage(const QString &AMessage, TMsgDlgType AMsgDlgType);
    // A modal Yes/No question; ASelectedButton is the default button. True when Yes is chosen.
    static bool Confirmation(const QString &ATitle, const QString &AMessage, TDialogButton ASelectedButton);

    // "Atenção", "Erro", "Informação"; empty for the kinds that show nothing.
    static QString Caption(TMsgDlgType AMsgDlgType);

    // The boxes the two operations show, built and not yet shown (nullptr: nothing to show).
    static std::unique_ptr<QMessageBox> CreateMessageBox(const QString &AMessage, TMsgDlgType AMsgDlgType);
    static std::unique_ptr<QMessageBox> CreateConfirmationBox(const QString &ATitle, const QString &AMessage,
                                                              TDialogButton ASelectedButton);
};

} // namespace Tarvik
