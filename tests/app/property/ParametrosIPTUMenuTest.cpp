// "Parâmetros Imóvel / IPTU" from the main menu on a copy of the shared fixture, with the shell's
// real access control: the item is available once the property forms are registered and opens
// the parameters window as a tab showing the fixture's year.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UFParametrosImovelIPTU.h"
#include "uCollectionRegistrar.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"

#include <QApplication>
#include <QComboBox>
#include <QMdiSubWindow>

using namespace Tarvik;

namespace {

class ParametrosIPTUMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        RegisterCollectionClasses();
        RegisterPropertyClasses();
        Janela.resize(1100, 700);
    }
};

} // namespace

TEST_F(ParametrosIPTUMenuTest, TheItemOpensTheWindowOnTheNewestYear)
{
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    {
        TMenuPrincipal antes;
        antes.AplicarPermissoesMenu();
        EXPECT_FALSE(antes.Disponivel(QStringLiteral("MenuParametrosIPTU")));
    }
    RegisterPropertyForms();
    TMenuPrincipal menu;
    menu.AplicarPermissoesMenu();
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuParametrosIPTU")));
    auto *form = AbrirPeloMenu<TFParametrosImovelIPTU>(menu, QStringLiteral("MenuParametrosIPTU"));
    ASSERT_TRUE(form) << qPrintable(Ui.Messages().join(" | "));
    ASSERT_EQ(Area->subWindowList().size(), 1);
    EXPECT_EQ(Area->subWindowList().first()->windowTitle(), QStringLiteral("Parâmetros do Imóvel / IPTU"));
    EXPECT_EQ(form->cb_data_exercicio->currentText(), QStringLiteral("01.01.2024"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("menu_parametros_iptu.png"))));

    // Esc closes the tab after the closing question ("Sim").
    Ui.AnswerQuestion(true);
    QWidget *foco = QApplication::focusWidget();
    QTest::keyClick(foco && form->isAncestorOf(foco) ? foco : form, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Area->subWindowList().isEmpty());
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Cancelar a edição de dados do exercício 01.01.2024?"));
}
