/*
 * Passes messages and yes/no questions to the process's UserInteraction() object, and builds the
 * matching message boxes without showing them. Caption decides for ShowMessage which kinds are
 * shown at all, while CreateMessageBox makes the same choice in its own switch, so a new kind has
 * to be added to both.
 */
#include "Tarvik.Utils.Dialog.h"

#include <QApplication>

namespace Tarvik {

std::unique_ptr<QMessageBox> TDialogUtils::CreateMessageBox(const QString &AMessage, TMsgDlgType AMsgDlgType)
{
    QMessageBox::Icon icon;
    switch (AMsgDlgType) {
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
        // The caller must check for null before using the box.
        return nullptr;
    }
    auto box = std::make_unique<QMessageBox>(icon, Caption(AMsgDlgType), AMessage, QMessageBox::Ok,
                                             QApplication::activeWindow());
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> TDialogUtils::CreateConfirmationBox(const QString &ATitle, const QString &AMessage,
                                                                 TDialogButton ASelectedButton)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, ATitle, AMessage,
                                             QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    // A value other than bYes makes No the default, so Enter then declines.
    box->setDefaultButton(ASelectedButton == bYes ? QMessageBox::Yes : QMessageBox::No);
    return box;
}

QString TDialogUtils::Caption(TMsgDlgType AMsgDlgType)
{
    switch (AMsgDlgType) {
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

void TDialogUtils::ShowMessage(const QString &AMessage, TMsgDlgType AMsgDlgType)
{
    // The empty caption doubles as the sign that this kind shows nothing, so such a message is
    // dropped silently.
    if (!Caption(AMsgDlgType).isEmpty())
        UserInteraction().ShowMessage(AMsgDlgType, Caption(AMsgDlgType), AMessage);
}

bool TDialogUtils::Confirmation(const QString &ATitle, const QString &AMessage, TDialogButton ASelectedButton)
{
    return UserInteraction().Question(ATitle, AMessage, ASelectedButton);
}

} // namespace Tarvik
