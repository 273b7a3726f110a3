// The desktop program. Until the shell's start-up and login are in place it opens (creating on
// first run) the local database with the embedded engine and shows the main window.
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Utils.Helpers.h"
#include "UMigrationRegistrar.h"
#include "uProcessSettings.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    RegisterShellClasses();
    RegisterKlvMigrations();
    Tarvik::TContainerManager::RegisterType<Tarvik::IXDataConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    Tarvik::TContainerManager::RegisterType<Tarvik::IUIConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    Tarvik::TContainerManager::RegisterType<Tarvik::IApplicationConfig>(Tarvik::TRegistrationLifetimeType::rmSingleton);
    ApplyProcessSettings();
    const QString dataFolder = Tarvik::TUtilsHelper::InstallFilePath(QStringLiteral("dados"));
    QDir().mkpath(dataFolder);
    const QString databasePath = QDir(dataFolder).filePath(QStringLiteral("klv.fdb"));

    Tarvik::TSqlConnection connection;
    try {
        if (!QFileInfo::exists(databasePath)) {
            Tarvik::TFirebirdDatabaseSpec spec;
            spec.Database = databasePath;
            Tarvik::TFirebirdApi::CreateDatabase(spec);
        }
        connection.SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
        connection.SetParam(QStringLiteral("Database"), databasePath);
        connection.SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
        connection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
        connection.Open();
    } catch (const std::exception &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Erro"), QString::fromUtf8(e.what()));
        return 1;
    }

    QMainWindow window;
    window.setObjectName(QStringLiteral("FPrincipal"));
    window.setWindowTitle(QStringLiteral("Tributos Municipais"));
    auto *area = new QMdiArea(&window);
    area->setViewMode(QMdiArea::TabbedView);
    window.setCentralWidget(area);
    window.statusBar()->addWidget(new QLabel(databasePath));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
