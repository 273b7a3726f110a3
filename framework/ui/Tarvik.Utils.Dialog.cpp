#include "Tarvik.Utils.Dialog.h"

#include <QApplication>

namespace Tarvik {

std::unique_ptr<QMessageBox> TDialogUtils::CreateMessageBox(const QString &AMessage, TMsgDlgType AMsgDlgType)
{
    QMessageBox::Icon icon;
    QString caption;
    switch (AMsgDlgType) {
    case mtWarning:
        icon = QMessageBox::Warning;
        caption = QStringLiteral("Atenção");
        break;
    case mtError:
        icon = QMessageBox::Critical;
        caption = QStringLiteral("Erro");
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        caption = QStringLiteral("Informação");
        break;
    default:
        return nullptr;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, AMessage, QMessageBox::Ok, QApplication::activeWindow());
    box->setDefaultButton(QMessageBox::Ok);
    return box;
}

std::unique_ptr<QMessageBox> TDialogUtils::CreateConfirmationBox(const QString &ATitle, const QString &AMessage,
                                                                 TDialogButton ASelectedButton)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, ATitle, AMessage,
                                             QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box->setDefaultButton(ASelectedButton == bYes ? QMessageBox::Yes : QMessageBox::No);
    return box;
}

void TDialogUtils::ShowMessage(const QString &AMessage, TMsgDlgType AMsgDlgType)
{
    if (auto box = CreateMessageBox(AMessage, AMsgDlgType))
        box->exec();
}

bool TDialogUtils::Confirmation(const QString &ATitle, const QString &AMessage, TDialogButton ASelectedButton)
{
    return CreateConfirmationBox(ATitle, AMessage, ASelectedButton)->exec() == QMessageBox::Yes;
}

} // namespace Tarvik
