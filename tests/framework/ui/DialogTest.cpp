#include "Tarvik.Utils.Dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Presses a key on the modal box that the next call shows, from inside its event loop.
void PressOnNextModalBox(Qt::Key key)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, key] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            QTest::keyClick(box, key);
            timer->deleteLater();
        }
    });
    timer->start(5);
}

} // namespace

TEST(DialogUtils, MessageBoxesByKind)
{
    struct Case {
        TMsgDlgType kind;
        const char *caption;
        QMessageBox::Icon icon;
    } cases[] = {
        {mtWarning, "Atenção", QMessageBox::Warning},
        {mtError, "Erro", QMessageBox::Critical},
        {mtInformation, "Informação", QMessageBox::Information},
    };
    for (const Case &c : cases) {
        auto box = TDialogUtils::CreateMessageBox(QStringLiteral("Registro gravado."), c.kind);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), "Registro gravado.");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    }
    EXPECT_FALSE(TDialogUtils::CreateMessageBox(QStringLiteral("x"), mtConfirmation));
    EXPECT_FALSE(TDialogUtils::CreateMessageBox(QStringLiteral("x"), mtCustom));
    TDialogUtils::ShowMessage(QStringLiteral("x"), mtConfirmation); // returns at once

    PressOnNextModalBox(Qt::Key_Return);
    TDialogUtils::ShowMessage(QStringLiteral("Registro gravado."), mtInformation);
}

TEST(DialogUtils, ConfirmationDefaultButtonAnswersEnter)
{
    auto box = TDialogUtils::CreateConfirmationBox(QStringLiteral("Excluir"), QStringLiteral("Confirma a exclusão?"), bNo);
    EXPECT_EQ(box->windowTitle(), "Excluir");
    EXPECT_EQ(box->text(), "Confirma a exclusão?");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));

    struct Case {
        TDialogButton selected;
        Qt::Key key;
        bool answer;
    } cases[] = {
        {bNo, Qt::Key_Return, false},
        {bYes, Qt::Key_Return, true},
        {bYes, Qt::Key_Escape, false},
    };
    for (const Case &c : cases) {
        PressOnNextModalBox(c.key);
        EXPECT_EQ(TDialogUtils::Confirmation(QStringLiteral("Excluir"), QStringLiteral("Confirma?"), c.selected), c.answer);
    }
}
