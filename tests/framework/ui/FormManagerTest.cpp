#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.FormManager.h"

#include <QCloseEvent>
#include <QDir>
#include <QPointer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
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

class FormManagerTest : public ::testing::Test {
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

    QMainWindow Janela;
    QMdiArea *Area = nullptr;
};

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
