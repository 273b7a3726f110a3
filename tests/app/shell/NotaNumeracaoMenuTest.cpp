// The main menu's "Tabelas Internas" -> "Numeração de Notas" on a copy of the shared fixture, with
// the shell's real access control: enabled once the taxpayer area registers its forms, the full
// registry for a system user ("#" login), the list in search-only mode for an ordinary user.

#include "ShellMenuTest.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestFormManagerWindow.h"
#include "TestPictures.h"

#include "DataService.Interfaces.h"
#include "Entidades.Klv.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFCadTINotaNumeracao.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "uAccessControl.h"
#include "uConnectionManager.h"
#include "uShellRegistrar.h"
#include "uUserManager.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class NotaNumeracaoMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1000, 640);
    }

    // The item clicked as the menu bar does; the registry form it opened, its listing read.
    TFCadTINotaNumeracao *Clicar(TMenuPrincipal &menu)
    {
        TFCadTINotaNumeracao *form = AbrirPeloMenu<TFCadTINotaNumeracao>(menu, QStringLiteral("NumeraodeNotas1"));
        EXPECT_TRUE(form);
        if (form) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        }
        return form;
    }
};

} // namespace

TEST_F(NotaNumeracaoMenuTest, TheItemOpensTheFullRegistryForASystemUserAndTheSearchForOthers)
{
    {
        TMenuPrincipal antes;
        EXPECT_EQ(TMenuPrincipal::Item(QStringLiteral("NumeraodeNotas1"))->Caption, QStringLiteral("Numeração de Notas"));
        EXPECT_EQ(TMenuPrincipal::Item(QStringLiteral("NumeraodeNotas1"))->Pai, QStringLiteral("abelasInternas1"));
    }
    RegisterTaxpayerForms();
    TMenuPrincipal menu;
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("NumeraodeNotas1")));

    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFCadTINotaNumeracao *form = Clicar(menu);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Modo(), ModoPadraoCadastro);
    EXPECT_EQ(form->grid->Model()->rowCount(), 3);
    EXPECT_TRUE(form->btNovo->isVisible());
    EXPECT_TRUE(form->btEditar->isVisible());
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("menu_numeracao_notas_sistema.png"))));
    Area->closeAllSubWindows();
    QCoreApplication::processEvents();
    ASSERT_TRUE(Area->subWindowList().isEmpty());

    // The fixture's cashier, an ordinary user.
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    form = Clicar(menu);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->Modo().testFlag(modoSomenteBusca));
    EXPECT_FALSE(form->btNovo->isVisible());
    EXPECT_EQ(form->grid->Model()->rowCount(), 3);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("menu_numeracao_notas_busca.png"))));
}
