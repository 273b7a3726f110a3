// The desktop program. Until the shell's login is in place it opens the database that config.ini
// names (making a local one at the current version on first run) and shows the main window.
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Utils.Helpers.h"
#include "Log.Manager.Interfaces.h"
#include "UDialogUtils.h"
#include "UExcecoesManager.h"
#include "UMensagemUsuario.h"
#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "uConnectionManager.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uProcessSettings.h"
#include "uProductSettings.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    TTarvikApplication app(argc, argv);
    RegisterShellClasses();
    RegisterKlvMigrations();
    Tarvik::TContainerManager::RegisterType<Tarvik::IXDataConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    Tarvik::TContainerManager::RegisterType<Tarvik::IUIConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    Tarvik::TContainerManager::RegisterType<Tarvik::IApplicationConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    Tarvik::TContainerManager::RegisterType<ILogManager>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    ApplyProcessSettings();
    TTratamentoExcecoes::RegisterSettings();
    // Messages of the services reach the user in the desktop's boxes.
    TMensagemUsuario::DefinirReceptor([](TTipoMensagem ATipo, const QString &ATexto) {
        TDialogUtils::ShowMessage(ATexto, ATipo == TTipoMensagem::Aviso ? mtWarning
                                          : ATipo == TTipoMensagem::Erro ? mtError
                                                                          : mtInformation);
    });
    QString databasePath;
    try {
        // config.ini (written with its defaults on first run) names the database; a local one is
        // made on first run at the current schema version, so a new user needs no server.
        RegisterConnectionServices();
        Tarvik::TSqlConnection &connection = dmConnection().Connection();
        databasePath = connection.Param(QStringLiteral("Database"));
        if (TDatabaseUtils::BancoLocal() && !QFileInfo::exists(databasePath)) {
            QDir().mkpath(QFileInfo(databasePath).absolutePath());
            Tarvik::TFirebirdDatabaseSpec spec;
            spec.Database = databasePath;
            spec.User = connection.Param(QStringLiteral("User_Name"));
            spec.Password = connection.Param(QStringLiteral("Password"));
            // Some seconds of work: the steps show in a progress window.
            QProgressDialog progress(QStringLiteral("Criando o banco de dados..."), QString(), 0,
                                     TReflection::Global().getLastVersionAvailable());
            progress.setWindowTitle(QStringLiteral("Novo banco de dados"));
            progress.setMinimumDuration(0);
            progress.show();
            CreateKlvDatabase(spec, [&progress](const IMigrateMessagePtr &AMessage) {
                if (AMessage->getVersion() >= 0 && !AMessage->getError()) {
                    progress.setValue(AMessage->getVersion());
                    progress.setLabelText(AMessage->getMessage());
                }
                QCoreApplication::processEvents();
            });
        }
        connection.Open();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        return 1;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("FPrincipal"));
    window.setWindowTitle(QStringLiteral("KLV - ") + ProductSettings().SistemaDescricao);
    auto *area = new QMdiArea(&window);
    area->setViewMode(QMdiArea::TabbedView);
    window.setCentralWidget(area);
    window.statusBar()->addWidget(new QLabel(databasePath));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
