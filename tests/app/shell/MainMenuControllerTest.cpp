/*
 * Checks that the window menu follows the forms open in the MDI area. The fixture puts two fixed
 * items in the menu before forms are opened, and Entradas reads only the entries that the
 * controller adds. The test then opens, activates and closes forms and compares the numbered
 * texts, where a star marks the active form.
 */
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "TestFormManagerWindow.h"
#include "Tarvik.UI.MainMenuController.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;

class MainMenuControllerTest : public TFormManagerWindowTest {
protected:
    void PrepararJanela() override
    {
        Menu = Janela.menuBar()->addMenu(QStringLiteral("Janela"));
        Menu->addAction(QStringLiteral("Fechar todas"));
        Menu->addSeparator();
    }
    QStringList Entradas() const
    {
        QStringList texts;
        // The fixed items carry no data, which reads as 0, so they fall below PrimeiraTag and are
        // left out.
        for (QAction *item : Menu->actions())
            if (item->data().toInt() >= TMainMenuController::PrimeiraTag)
                texts << (item->isChecked() ? QStringLiteral("* ") : QString()) + item->text();
        return texts;
    }

    QMenu *Menu = nullptr;
};

TEST_F(MainMenuControllerTest, EntriesFollowTheFormsAndKeepTheirNumbers)
{
    TMainMenuController controller;
    controller.RegisterMenuJanela(Menu);
    EXPECT_FALSE(Menu->menuAction()->isVisible());

    // The entry takes the form's caption as it is before the title is put on it.
    QWidget *a = Abrir("A");
    EXPECT_TRUE(Menu->menuAction()->isVisible());
    EXPECT_TRUE(Menu->actions()[1]->isVisible());
    QWidget *b = Abrir("B");
    EXPECT_EQ(Entradas(), QStringList({"1. Trabalho", "* 2. Trabalho"}));
    Area->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(a->parentWidget()));
    EXPECT_EQ(Entradas(), QStringList({"* 1. Trabalho", "2. Trabalho"}));

    a->parentWidget()->close();
    EXPECT_EQ(Entradas(), QStringList({"* 2. Trabalho"})); // the other tab became active
    // Numbers are given at opening and never reassigned: with only "2." left, the new form is also
    // numbered 2, so two entries may share a number.
    Abrir("C");
    EXPECT_EQ(Entradas(), QStringList({"2. Trabalho", "* 2. Trabalho"}));

    // A click brings its form to front.
    Menu->actions()[2]->trigger();
    // Position 2 is the first entry after the two fixed items, and that is B's.
    EXPECT_EQ(Area->activeSubWindow()->widget(), b);

    TMainMenuController::FecharTodas(Area);
    // Lets work queued by the closing run before the menu is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Entradas().isEmpty());
    EXPECT_FALSE(Menu->menuAction()->isVisible());
    Janela.grab().save(QDir::temp().filePath("FPrincipal-janela.png"));
}

