#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "TestFormManagerWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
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
