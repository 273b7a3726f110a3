#pragma once
// A test of menu items against the shell's real access control over the fixture's users (nobody
// logged in): a form manager window on the shared fixture with the shell's and the taxpayer
// area's services. Header only: it compiles in the test programs that link app/shell.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestFormManagerWindow.h"

#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "uAccessControl.h"
#include "uConnectionManager.h"
#include "uProductSettings.h"
#include "uShellRegistrar.h"
#include "uTaxpayerRegistrar.h"
#include "uUserManager.h"

#include <QCoreApplication>

class TShellMenuTestControlador : public Tarvik::IApplicationController {
public:
    bool Initialize() override { return true; }
    Tarvik::TApplicationType GetApplicationType() override { return Tarvik::TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class TShellMenuTest : public TFormManagerWindowTestOf<KlvFixtureTest> {
protected:
    void SetUp() override
    {
        using namespace Tarvik;
        TFormManagerWindowTestOf<KlvFixtureTest>::SetUp();
        // The main window's connectivity monitor would probe public hosts: the tests stay local.
        TProductSettings produto = ProductSettings();
        produto.MonitorInternetAtivo = false;
        SetProductSettings(produto);
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TShellMenuTestControlador>(); }, TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        RegisterShellClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegistrarFormularios();
        // The shell's access control over the fixture's users, nobody logged in.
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
    }
    void TearDown() override
    {
        using namespace Tarvik;
        TUserManager::DefinirTelas({});
        TFormManagerWindowTestOf<KlvFixtureTest>::TearDown();
        // The shell's own connection services again, for the tests that run after these in-process.
        if (GlobalContainer().HasRegistration<TConnectionManager>()) {
            GlobalContainer().RegisterFactory<IDBConnection>(
                [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
            TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        } else {
            TFuncoes::SetConnectionProvider(nullptr);
        }
    }

    // The forms the test's menu items open, registered with the form manager.
    virtual void RegistrarFormularios() {}

    std::shared_ptr<Tarvik::IUserManager> Usuarios()
    {
        return Tarvik::GlobalContainer().Resolve<Tarvik::IAccessControl>()->UserManager();
    }

    // The item clicked as the menu bar does; the last open form of the class, if it opened one.
    template <class TForm>
    TForm *AbrirPeloMenu(TMenuPrincipal &menu, const QString &item)
    {
        menu.AplicarPermissoesMenu();
        menu.ExecutarItemMenu(item);
        QCoreApplication::processEvents();
        TForm *form = nullptr;
        for (QWidget *aberto : Tarvik::TFormManager::GetInstance()->Forms())
            if (auto *f = qobject_cast<TForm *>(aberto))
                form = f;
        return form;
    }

    Tarvik::TScriptedUserInteraction Ui;
};
