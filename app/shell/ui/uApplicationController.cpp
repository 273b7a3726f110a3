/*
 * Starts and ends the desktop program. Initialize registers the entities and services, applies the
 * settings, loads the translations, makes the local database if there is none, and then runs the
 * login, whose outcome is its result. The order carries meaning, since later steps use what
 * earlier ones registered or loaded. Steps that belong to other parts of the program come in
 * through the hooks of Etapas, each tested before it is called. Terminate closes the connections.
 */
#include "uApplicationController.h"

#include "Entidades.Klv.h"
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Log.Manager.Interfaces.h"
#include "Migration.Reflection.h"
#include "Tarvik.Audit.Manager.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "UAtalhos.h"
#include "UExcecoesManager.h"
#include "UFLogin.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uProcessSettings.h"
#include "uProductSettings.h"
#include "UTraducao.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <QProgressDialog>
#include <QTranslator>

using namespace Tarvik;

// With this threshold debug output is off unless a logging rule enables it, and that decides
// whether CreateDefaultExplorer listens to the SQL.
Q_LOGGING_CATEGORY(lcSql, "klv.sql", QtWarningMsg)

TApplicationController::TEtapas &TApplicationController::Etapas()
{
    // Created on the first call and shared by all callers, so hooks can be set before any
    // controller exists.
    static TEtapas etapas;
    return etapas;
}

void TApplicationController::CreateDefaultExplorer()
{
    // Once the explorer exists a further call changes nothing, which also prevents a second
    // subscription to the SQL event.
    if (FExplorer)
        return;
    RegisterKlvEntities();
    RegisterSecurityEntities();
    RegisterLogEntities();
    FExplorer = std::make_shared<TMappingExplorer>(
        QStringList{QStringLiteral("Klv"), QStringLiteral("Security"), QStringLiteral("Log"), QStringLiteral("Migration")},
        std::vector{&TEntityCatalog::Register<TUsuarioProxyLogin>(), &TEntityCatalog::Register<TParametroLogomarca>()},
        QStringLiteral("Default"));
    TMappingExplorer::SetDefault(FExplorer);
    // Tested only here: enabling the category after this point does not add the listener.
    if (lcSql().isDebugEnabled())
        FExplorer->Events().SqlExecuting.Subscribe(
            [](const TSqlExecutingArgs &AArgs) { TListener().CommandExecuting(AArgs.Sql, AArgs.Params); });
}

void TApplicationController::RegisterTypes()
{
    CreateDefaultExplorer();
    // The desktop keeps the audit trail registered only; nothing resolves it.
    if (!GlobalContainer().HasRegistration<TAuditManager>()) {
        // The factory holds its own shared pointer, so the explorer stays alive for it without
        // capturing the controller.
        const std::shared_ptr<TMappingExplorer> explorer = FExplorer;
        GlobalContainer().RegisterFactory<TAuditManager>(
            [explorer] {
                return std::make_shared<TAuditManager>(QStringLiteral("klv"), QStringLiteral("Audit"), *explorer,
                                                       TTkLogAppenderList(), false);
            },
            TLifetime::Singleton);
    }
    RegisterConnectionServices();
    TContainerManager::RegisterType<IXDataConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUIConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IAccessControl>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IPermissionTree>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUserManager>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IGroupManager>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IAuditDataLogger>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUser>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<IUserLogin>(TRegistrationLifetimeType::rmDefault);
    TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
    // The hook may be unset, in which case no lookup manager is registered here.
    if (Etapas().RegistrarGerenciadorLookup)
        Etapas().RegistrarGerenciadorLookup();
}

bool TApplicationController::Initialize()
{
    // The cast gives null both when there is no application object and when it is not a widgets
    // application; the windows opened below need the latter.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        throw ETarvikCoreException(QStringLiteral("O objeto da aplicação não foi criado."));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KLV - ") + ProductSettings().SistemaDescricao);
    RegisterTypes();
    RegisterDataAccessClasses();
    TTratamentoExcecoes::RegisterSettings();
    TAtalhos::Instalar();
    ApplyProcessSettings();
    // The boxes of the first windows (the login's questions) answer in Portuguese too.
    // Qt's own texts first (the file dialogs), then the program's file, whose texts win.
    static QPointer<QTranslator> traducaoQt;
    // Guarded static pointers let a repeated call delete the earlier translators first. If one was
    // already destroyed elsewhere its pointer is null, and deleting null does nothing.
    static QPointer<QTranslator> traducao;
    delete traducao.data();
    delete traducaoQt.data();
    traducaoQt = TTraducao::CarregarQt(qApp);
    // A missing Qt translation is only reported; the start goes on with Qt's own texts
    // untranslated.
    if (!traducaoQt)
        std::fprintf(stderr, "A tradução do Qt (qtbase_pt_BR.qm) não foi encontrada.\n");
    traducao = TTraducao::Carregar(qApp);
    if (Etapas().MostrarHostFormularios)
        Etapas().MostrarHostFormularios();
    // config.ini as it is now (a first run writes it with its defaults).
    dmConnection().CarregarConfiguracoes();
    criarBancoLocal();

    TFLogin login; // freed also when an exception leaves the modal loop
    // An end asked for before the login's loop runs would find no window to close.
    if (fimPedido())
        return false;
    // The result of exec is ignored; Logou alone decides what the caller gets.
    login.exec();
    return login.Logou();
}

void TApplicationController::criarBancoLocal()
{
    // A first run makes its database (some seconds of work) with the steps in a progress window.
    QProgressDialog progresso(QStringLiteral("Criando o banco de dados..."), QString(), 0,
                              TReflection::Global().getLastVersionAvailable());
    // The bar's range ends at the last migration version, so its position is the version reached:
    // if the last were 40, a message for version 10 would put it at a quarter. The null button
    // text in the constructor leaves the window without a cancel button.
    progresso.setWindowTitle(QStringLiteral("Novo banco de dados"));
    // Half a second of delay keeps the window from flashing up when the work ends sooner, as when
    // the database already exists.
    progresso.setMinimumDuration(500);
    const auto mostrar = [&progresso](const IMigrateMessagePtr &AMensagem) {
        // Errors and messages with a negative version do not move the bar or change its text.
        if (AMensagem->getVersion() >= 0 && !AMensagem->getError()) {
            progresso.setValue(AMensagem->getVersion());
            progresso.setLabelText(AMensagem->getMessage());
        }
        // Runs for every message, so the window repaints and a request to end can arrive while the
        // work blocks the main loop.
        QCoreApplication::processEvents();
    };
    // An end asked for meanwhile stops the making at its next command; its temporary file goes.
    TDatabaseUtils::CriarBancoLocalPadraoSeAusente(mostrar, &TApplicationController::fimPedido);
}

// Without a hook the answer is false, so nothing is interrupted.
bool TApplicationController::fimPedido() { return Etapas().FimPedido && Etapas().FimPedido(); }

// Takes the connection manager from the container, so it must be registered by the time this is
// called.
void TApplicationController::Terminate() { GlobalContainer().Resolve<TConnectionManager>()->DisconnectAll(); }

void RegisterApplicationController()
{
    // This must come first: the Find below is dereferenced without a test and relies on the class
    // being in the registry.
    TClassRegistry::Register<TApplicationController>(QStringLiteral("uApplicationController.TApplicationController"))
        .Implements<IApplicationController>();
    GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TApplicationController)), TLifetime::Singleton);
}
