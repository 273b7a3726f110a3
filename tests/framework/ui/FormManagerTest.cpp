#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "TestFormManagerWindow.h"
#include "TestPictures.h"

#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;

class FormManagerTest : public TFormManagerWindowTest {};

TEST_F(FormManagerTest, RefusedCloseKeepsTheFormAndClosingTellsEachObserverOnce)
{
    TFormManager &manager = *TFormManager::GetInstance();
    QStringList ouvido;
    const int antes = manager.Eventos().OnAfterClose.Attach(
        [&](const TAfterCloseArgs &AArgs) { ouvido << "observador " + AArgs.Form->windowTitle(); });
    TFormEntry entry;
    entry.Titulo = QStringLiteral("Recusa");
    entry.BeforeShowProc = [&](const TBeforeShowArgs &) { ouvido << "antes"; };
    entry.AfterCloseProc = [&](const TAfterCloseArgs &) { ouvido << "entrada"; };
    auto *form = static_cast<TFTrabalhoTeste *>(manager.ShowMDIChild(QStringLiteral("TFTrabalhoTeste"), entry));
    EXPECT_EQ(form->windowTitle(), "Recusa");
    EXPECT_TRUE(manager.IsAttached(form));

    form->Recusar = true;
    form->parentWidget()->close();
    EXPECT_TRUE(manager.IsAttached(form));
    EXPECT_TRUE(form->isVisible());

    form->Recusar = false;
    QPointer<QWidget> vigia(form);
    form->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ouvido, QStringList({"antes", "entrada", "observador Recusa"}));
    EXPECT_TRUE(vigia.isNull());
    manager.Eventos().OnAfterClose.Detach(antes);

    // Opening the same class twice gives two forms; an adopted form keeps its caption.
    QWidget *x = Abrir("X");
    QWidget *y = Abrir("X");
    EXPECT_NE(x, y);
    EXPECT_TRUE(manager.IsAttached(x) && manager.IsAttached(y));
    auto *adotado = new QWidget;
    adotado->setWindowTitle(QStringLiteral("Adotado"));
    Area->addSubWindow(adotado)->show();
    EXPECT_FALSE(manager.IsAttached(adotado));
    manager.RegisterForm(adotado);
    EXPECT_TRUE(manager.IsAttached(adotado));
    EXPECT_THROW(manager.ShowMDIChild(QStringLiteral("TFNaoExiste")), ETarvikCoreException);
}

// A form closing while in front gives the front back to the tab it was opened from, not to the
// first tab; a tab closed behind the others moves nothing.
TEST_F(FormManagerTest, ClosingATabBringsBackTheTabThatOpenedIt)
{
    Janela.resize(800, 400);
    QWidget *alvaras = Abrir(QStringLiteral("Alvarás"));
    QWidget *habites = Abrir(QStringLiteral("Habite-se"));
    QWidget *outro = Abrir(QStringLiteral("Outro"));
    auto *abas = Area->findChild<QTabBar *>();
    ASSERT_NE(abas, nullptr);
    ASSERT_EQ(abas->count(), 3);
    // The clerk goes back to the Habite-se list and opens a permit from it.
    QTest::mouseClick(abas, Qt::LeftButton, {}, abas->tabRect(1).center());
    ASSERT_EQ(Area->activeSubWindow()->widget(), habites);
    QWidget *habite = Abrir(QStringLiteral("Habite-se 12"));
    ASSERT_EQ(Area->activeSubWindow()->widget(), habite);

    // Closing a tab behind: the permit stays in front.
    outro->parentWidget()->close();
    QTest::qWait(20);
    EXPECT_EQ(Area->activeSubWindow()->widget(), habite);

    // The permit closes its tab (its print options cancelled): the Habite-se list comes back.
    habite->parentWidget()->close();
    QTest::qWaitFor([&] { return abas->count() == 2; }, 2000);
    QTest::qWait(20);
    ASSERT_NE(Area->activeSubWindow(), nullptr);
    EXPECT_EQ(Area->activeSubWindow()->widget(), habites);
    EXPECT_EQ(abas->currentIndex(), 1);
    EXPECT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("aba-apos-fechar.png"))));

    // Its opener gone, a tab closing leaves the area's own choice.
    QWidget *novo = Abrir(QStringLiteral("Novo"));
    habites->parentWidget()->close();
    QTest::qWait(20);
    novo->parentWidget()->close();
    QTest::qWaitFor([&] { return abas->count() == 1; }, 2000);
    EXPECT_EQ(Area->activeSubWindow()->widget(), alvaras);
}
