#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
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

namespace {

// A work form whose close can be refused.
class TFTrabalhoTeste : public QWidget {
public:
    using QWidget::QWidget;
    bool Recusar = false;

protected:
    void closeEvent(QCloseEvent *AEvent) override
    {
        if (Recusar)
            AEvent->ignore();
    }
};

} // namespace

class MainMenuControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormManager::RegisterFormClass(QStringLiteral("TFTrabalhoTeste"), [](QWidget *AOwner) {
            auto *form = new TFTrabalhoTeste(AOwner);
            form->setWindowTitle(QStringLiteral("Trabalho"));
            return form;
        });
        Area = new QMdiArea(&Janela);
        Area->setViewMode(QMdiArea::TabbedView);
        Janela.setCentralWidget(Area);
        Menu = Janela.menuBar()->addMenu(QStringLiteral("Janela"));
        Menu->addAction(QStringLiteral("Fechar todas"));
        Menu->addSeparator();
        TFormManager::GetInstance()->SetMdiArea(Area);
        Janela.show();
    }
    void TearDown() override
    {
        for (QWidget *form : TFormManager::GetInstance()->Forms())
            form->close();
        TFormManager::GetInstance()->SetMdiArea(nullptr);
    }
    QWidget *Abrir(const QString &titulo)
    {
        TFormEntry entry;
        entry.Titulo = titulo;
        return TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFTrabalhoTeste"), entry);
    }
    QStringList Entradas() const
    {
        QStringList texts;
        for (QAction *item : Menu->actions())
            if (item->data().toInt() >= TMainMenuController::PrimeiraTag)
                texts << (item->isChecked() ? QStringLiteral("* ") : QString()) + item->text();
        return texts;
    }

    QMainWindow Janela;
    QMdiArea *Area = nullptr;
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
    Abrir("C");
    EXPECT_EQ(Entradas(), QStringList({"2. Trabalho", "* 2. Trabalho"}));

    // A click brings its form to front.
    Menu->actions()[2]->trigger();
    EXPECT_EQ(Area->activeSubWindow()->widget(), b);

    TMainMenuController::FecharTodas(Area);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Entradas().isEmpty());
    EXPECT_FALSE(Menu->menuAction()->isVisible());
    Janela.grab().save(QDir::temp().filePath("FPrincipal-janela.png"));
}

