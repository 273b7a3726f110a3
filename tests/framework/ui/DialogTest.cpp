/*
 * Checks the message and question boxes in two ways: by inspecting boxes that are created but not
 * shown, and by running real modal calls answered with a simulated key. A modal call blocks until
 * its box closes, so PressOnNextModalBox must be armed before each one.
 */
#include "Tarvik.UI.Interaction.h"

#include <QMessageBox>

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
    // The box does not exist yet when this is called, so a timer looks for it every 5 ms from
    // within the box's own event loop. Once a box is found, the key is sent and the timer removes
    // itself, using deleteLater because it is still inside its own signal. If no box appears, it
    // keeps waiting and would press the key on a later one.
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

TEST(MessageBoxes, CaptionAndIconByKind)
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
        EXPECT_EQ(IUserInteraction::Caption(c.kind), QString::fromUtf8(c.caption));
        auto box = TQtUserInteraction::CreateMessageBox(c.kind, IUserInteraction::Caption(c.kind),
                                                        QStringLiteral("Registro gravado."));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(box->icon(), c.icon);
        EXPECT_EQ(box->text(), "Registro gravado.");
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    }
    // Confirmations and custom messages have no plain message box: creation gives a null pointer,
    // which is why the ShowMessage below needs no key press.
    EXPECT_TRUE(IUserInteraction::Caption(mtConfirmation).isEmpty());
    EXPECT_FALSE(TQtUserInteraction::CreateMessageBox(mtConfirmation, QString(), QStringLiteral("x")));
    EXPECT_FALSE(TQtUserInteraction::CreateMessageBox(mtCustom, QString(), QStringLiteral("x")));
    Tarvik::UserInteraction().ShowMessage(mtConfirmation, QStringLiteral("x")); // returns at once

    PressOnNextModalBox(Qt::Key_Return);
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Registro gravado."));
}

TEST(MessageBoxes, QuestionDefaultButtonAnswersEnter)
{
    auto box = TQtUserInteraction::CreateQuestionBox(QStringLiteral("Excluir"), QStringLiteral("Confirma a exclusão?"), bNo);
    EXPECT_EQ(box->windowTitle(), "Excluir");
    EXPECT_EQ(box->text(), "Confirma a exclusão?");
    EXPECT_EQ(box->icon(), QMessageBox::Question);
    EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));

    // Return presses whichever button was preselected, so the same key gives false with bNo and
    // true with bYes. Escape answers no even when Yes is preselected.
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
        EXPECT_EQ(Tarvik::UserInteraction().Question(
            QStringLiteral("Excluir"), QStringLiteral("Confirma?"), c.selected), c.answer);
    }
}
