// The main menu's "Tipo de Alvará" on a copy of the shared fixture with the shell's real access
// control: turned on once the permits area registers its forms, it opens the permit-type registry.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UFCadTipoAlvara.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class TipoAlvaraMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1000, 640);
    }
};

} // namespace

TEST_F(TipoAlvaraMenuTest, TheItemOpensThePermitTypeRegistry)
{
    RegisterPermitsForms();
    TMenuPrincipal menu;
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuTipoAlvara")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFCadTipoAlvara *form = AbrirPeloMenu<TFCadTipoAlvara>(menu, QStringLiteral("MenuTipoAlvara"));
    ASSERT_TRUE(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
    EXPECT_EQ(form->PermissaoRadical(), QStringLiteral("TAB_TP_ALV"));
    EXPECT_EQ(form->grid->Model()->rowCount(), 1);
    QTest::qWait(50);
    EXPECT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("tipo-alvara-menu.png"))));
}
