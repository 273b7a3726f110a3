// The main menu's "Tabela de Naturezas de ITBI" and "Tabela de Cartórios" on a copy of the shared
// fixture with the shell's real access control: turned on once the permits area registers its
// forms, each opens its registry with its permission prefix.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UFCadCartorios.h"
#include "UFCadNaturezaITBI.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class ItbiTabelasMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1000, 640);
    }
};

} // namespace

TEST_F(ItbiTabelasMenuTest, TheItemsOpenTheNatureAndRegistryOfficeTables)
{
    RegisterPermitsForms();
    TMenuPrincipal menu;
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuNaturezaITBI")));
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuTabelaCartorios")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));

    TFCadNaturezaITBI *naturezas = AbrirPeloMenu<TFCadNaturezaITBI>(menu, QStringLiteral("MenuNaturezaITBI"));
    ASSERT_TRUE(naturezas);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !naturezas->Logica().Carregando() && naturezas->Logica().ListaAberta(); }, 10000));
    EXPECT_EQ(naturezas->PermissaoRadical(), QStringLiteral("TAB_NAT_ITBI"));
    EXPECT_GT(naturezas->grid->Model()->rowCount(), 0);
    QTest::qWait(50);
    EXPECT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("natureza-itbi-menu.png"))));

    TFCadCartorios *cartorios = AbrirPeloMenu<TFCadCartorios>(menu, QStringLiteral("MenuTabelaCartorios"));
    ASSERT_TRUE(cartorios);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !cartorios->Logica().Carregando() && cartorios->Logica().ListaAberta(); }, 10000));
    EXPECT_EQ(cartorios->PermissaoRadical(), QStringLiteral("TAB_CART"));
    QTest::qWait(50);
    EXPECT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("cartorio-menu.png"))));
}
