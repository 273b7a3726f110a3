// "DIRF Anual" from the main menu on a copy of the shared fixture, with the shell's real access
// control: the item opens the form as a tab for a system user, and the cashier,
// who lacks the export key, is refused after the entries were stored, before any query.

#include "KlvFixture.h"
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
#include "uDirfRegistrar.h"
#include "uShellRegistrar.h"
#include "uTaxpayerRegistrar.h"
#include "uUserManager.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace Tarvik;

namespace {

class TDirfMenuControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class DirfAnualMenuTest : public TFormManagerWindowTestOf<KlvFixtureTest> {
protected:
    void SetUp() override
    {
        TFormManagerWindowTestOf<KlvFixtureTest>::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TDirfMenuControlador>(); }, TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        RegisterShellClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IAccessControl>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IPermissionTree>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IUserManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IGroupManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IUser>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IUserLogin>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IUsuarioService>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IGrupoService>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TUserManager)), TLifetime::Singleton);
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAccessControl)), TLifetime::Singleton);
        TUserManager::DefinirTelas(TTelasLogin{[](int32_t, int32_t) {}, [] {}, [](const IUserPtr &) { return false; }});
        Janela.resize(900, 600);
    }
    void TearDown() override
    {
        TUserManager::DefinirTelas({});
        TFormManagerWindowTestOf<KlvFixtureTest>::TearDown();
        if (GlobalContainer().HasRegistration<TConnectionManager>()) {
            GlobalContainer().RegisterFactory<IDBConnection>(
                [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
            TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        } else {
            TFuncoes::SetConnectionProvider(nullptr);
        }
    }

    std::shared_ptr<IUserManager> Usuarios() { return GlobalContainer().Resolve<IAccessControl>()->UserManager(); }
    TFDirfAnual *Clicar(TMenuPrincipal &menu)
    {
        menu.AplicarPermissoesMenu();
        menu.ExecutarItemMenu(QStringLiteral("MenuDirfAnual"));
        QCoreApplication::processEvents();
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *form = qobject_cast<TFDirfAnual *>(aberto))
                return form;
        return nullptr;
    }

    TScriptedUserInteraction Ui;
};

} // namespace

TEST_F(DirfAnualMenuTest, TheItemOpensTheFormAsATabOnceRegistered)
{
    // A system user sees every item.
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    {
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
    QCoreApplication::processEvents();
    EXPECT_TRUE(Area->subWindowList().isEmpty());
}

TEST_F(DirfAnualMenuTest, AUserWithoutTheExportKeyIsRefusedAfterTheEntriesAreStored)
{
    RegisterDirfForms();
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    std::unique_ptr<TFDirfAnual> form(
        dynamic_cast<TFDirfAnual *>(TFormManager::CreateForm(QStringLiteral("TFDirfAnual"), nullptr)));
    ASSERT_TRUE(form);
    form->show();
    QCoreApplication::processEvents();
    form->ed_tomador->setText(QStringLiteral("1"));
    form->ed_responsavel_cpf->setText(QStringLiteral("11144477735"));
    form->ed_responsavel_nome->setText(QStringLiteral("JOSÉ DA SILVA"));
    form->ed_responsavel_ddd->setText(QStringLiteral("71"));
    form->ed_responsavel_telefone->setText(QStringLiteral("32221100"));
    try {
        form->bt_exportarClick();
        ADD_FAILURE() << "the export went on without the key";
    } catch (const EPermissionDenied &E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("LAN_DIRF_EXP"))) << qPrintable(E.Message());
    }
    EXPECT_TRUE(Ui.Shown().empty());
    EXPECT_EQ(Value(QStringLiteral("select count(*) from ti_usuario_conf where usuario = 'caixa'")).toInt(), 1);
    EXPECT_TRUE(form->bt_exportar->isEnabled());
    EXPECT_FALSE(form->Exportando());
}
