#pragma once
// The process-wide object through which the desktop reaches the configuration, the calling
// thread's database connection and schema objects, the municipality's parameters with their
// images, and the marks of a running backup or restore.
//
// Nothing here serves two threads: the connection, the schema objects and the data-access
// objects are the calling thread's own, the images are new copies at each read, and the busy
// marks belong to the main thread.

#include "Migration.Execute.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"

#include <QImage>
#include <QPointer>
#include <QThread>

class TEngine;
struct TParametro;
class ILogManager;

class TGlobalConfig : public Tarvik::IGlobalConfig {
public:
    std::shared_ptr<Tarvik::IApplicationConfig> ApplicationConfig() override;
    std::shared_ptr<Tarvik::IXDataConfig> XDataConfig() override;
    std::shared_ptr<Tarvik::IUIConfig> UIConfig() override;
    Tarvik::IDBConnectionPtr DBConnection() override;
    Tarvik::RDBConnectionParams DBConnectionParams() override;

    // A new untyped data-access object on the calling thread's connection.
    std::shared_ptr<Tarvik::IDAO<>> GenericDAO();
    // A new data-access object for T; by default owning what it loads, on the calling thread's
    // connection.
    template <class T>
    std::shared_ptr<Tarvik::IDAO<T>> GenericDAO(bool AOwnsObjects = true, Tarvik::IDBConnectionPtr AConnection = nullptr)
    {
        return std::make_shared<Tarvik::TGenericDAO<T>>(AOwnsObjects, AConnection ? AConnection : DBConnection());
    }

    // The event log (the container's one log manager).
    std::shared_ptr<ILogManager> LogManager();
    // The container's access control, and through it the logged user.
    std::shared_ptr<Tarvik::IAccessControl> AccessControl();
    Tarvik::IUserPtr UsuarioLogado();

    // The calling thread's schema executor and migration engine, made on its first use over the
    // thread's connection (the generator follows the engine's version), and made again when that
    // connection has since been set to another database (which ends the earlier ones).
    TExecute &Execute();
    TEngine &Engine();

    // The municipality's parameters row, read from the database at each call; null without one.
    std::shared_ptr<TParametro> Parametros();
    // The images of the parameters row, read at each call; a null image when the column is empty
    // or there is no parameters row. A column that holds no readable image raises.
    QImage Logomarca1();
    QImage Logomarca2();
    QImage AssinaturaNotaImg();

    // The running backup, and the running or prepared restore; main thread only.
    QThread *BackupThread() const;
    void SetBackupThread(QThread *AThread);
    QThread *RestoreThread() const;
    void SetRestoreThread(QThread *AThread);

private:
    QImage image(const QString &AColumn);

    QPointer<QThread> FBackupThread;
    QPointer<QThread> FRestoreThread;
};

// The single instance, made on first use.
TGlobalConfig &GlobalConfig();

// Shortcuts of the global configuration.
Tarvik::IDBConnectionPtr DBConnection();
std::shared_ptr<TParametro> Parametros();
