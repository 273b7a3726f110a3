// "DIRF Anual" from the main menu on a copy of the shared fixture, with the shell's real access
// control: the item opens the form as a tab for a system user, and the cashier,
// who lacks the export key, is refused after the entries were stored, before any query.

#include "ShellMenuTest.h"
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
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UExcecoes.h"
#include "UFDirfAnual.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "uAccessControl.h"
#include "uConnectionManager.h"
#include "uDirfFormsRegistrar.h"
#include "uShellRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"
#include "uUserManager.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace Tarvik;

namespace {

// Adds the DIRF menu item to the shell fixture. The tests register the DIRF forms themselves, so
// one of them can look at the menu before that happens.
class DirfAnualMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        // Sets the size of the picture that the first test saves.
        Janela.resize(900, 600);
    }
    void RegistrarFormularios() override { RegisterTaxpayerForms(); }

    // The result is null when the form did not open, so callers check it before use.
    TFDirfAnual *Clicar(TMenuPrincipal &menu) { return AbrirPeloMenu<TFDirfAnual>(menu, QStringLiteral("MenuDirfAnual")); }
};

} // namespace

TEST_F(DirfAnualMenuTest, TheItemOpensTheFormAsATabOnceRegistered)
{
    // A system user sees every item.
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    {
        // A system user passes the permission check, so the item can be unavailable here only
        // because its form is not registered. The inner scope destroys this menu before the second
        // one is built.
        TMenuPrincipal antes;
        antes.AplicarPermissoesMenu();
        EXPECT_FALSE(antes.Disponivel(QStringLiteral("MenuDirfAnual")));
    }
    RegisterDirfForms();
    TMenuPrincipal menu;
    menu.AplicarPermissoesMenu();
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuDirfAnual")));
    TFDirfAnual *form = Clicar(menu);
    ASSERT_TRUE(form) << qPrintable(Ui.Messages().join(" | "));
    ASSERT_EQ(Area->subWindowList().size(), 1);
    EXPECT_EQ(Area->subWindowList().first()->windowTitle(), QStringLiteral("DIRF Anual"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("menu_dirf_anual.png"))));

    // "Fechar" closes the tab.
    form->bt_fechar->click();
    // Lets the pending close events run, so the tab is gone before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(Area->subWindowList().isEmpty());
}

TEST_F(DirfAnualMenuTest, AUserWithoutTheExportKeyIsRefusedAfterTheEntriesAreStored)
{
    RegisterDirfForms();
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    // Created without a parent, the form belongs to the unique_ptr. The cast gives null if the
    // name produces another class.
    std::unique_ptr<TFDirfAnual> form(
        dynamic_cast<TFDirfAnual *>(TFormManager::CreateForm(QStringLiteral("TFDirfAnual"), nullptr)));
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    // The fields are filled in so that the refusal comes from the missing key and not from an
    // empty entry.
    form->ed_tomador->setText(QStringLiteral("1"));
    form->ed_responsavel_cpf->setText(QStringLiteral("11144477735"));
    form->ed_responsavel_nome->setText(QStringLiteral("JOSÉ DA SILVA"));
    form->ed_responsavel_ddd->setText(QStringLiteral("71"));
    form->ed_responsavel_telefone->setText(QStringLiteral("32221100"));
    try {
        // The handler is called directly because Qt does not support exceptions passing through
        // its signals; this way the refusal reaches the catch below.
        form->bt_exportarClick();
        ADD_FAILURE() << "the export went on without the key";
    } catch (const EPermissionDenied &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("LAN_DIRF_EXP"))) << qPrintable(E.Message());
    }
    EXPECT_TRUE(Ui.Shown().empty());
    // The stored row shows that the entries were saved before the permission was checked.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ti_usuario_conf where usuario = 'caixa'")).toInt(), 1);
    // The refusal must leave the form ready for another attempt, with the button enabled and no
    // export marked as running.
    EXPECT_TRUE(form->bt_exportar->isEnabled());
    EXPECT_FALSE(form->Exportando());
}
