/*
 * Gives access to the program's services through the container and keeps, for each thread that
 * asks, a schema executor with the migration engine built on it. Execute compares the thread's
 * current connection with the one its objects were made for and rebuilds them when they differ;
 * Engine goes through Execute first. Parameters and images are read again at each call, and the
 * backup and restore marks are reachable only past a main-thread check.
 */
#include "uGlobalConfig.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Log.Manager.Interfaces.h"
#include "Migration.Engine.h"
#include "Migration.GeneratorFactory.h"
#include "Tarvik.Core.Container.h"

#include <QCoreApplication>
#include <QThreadStorage>

using namespace Tarvik;

namespace {

// The schema objects of one thread, and the database they were made for.
struct TThreadSchema {
    QString Banco;
    // Declared before Engine, which holds a pointer to it: members are destroyed in reverse order,
    // so the engine goes first.
    std::unique_ptr<TExecute> Execute;
    std::unique_ptr<TEngine> Engine;
};

// The database a connection reaches: its object, server, port and file.
QString bancoDe(const IDBConnectionPtr &AConnection)
{
    const RDBConnectionParams params = TPersistenceUtils::GetDBConnectionParams(AConnection);
    // The object's address is part of the key, so a new connection object counts as a change even
    // with the same server and file; the user name is not. The last three values go in through one
    // arg call, so a "%3" inside a host or path is not replaced again.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(quintptr(AConnection.get()))
        .arg(params.Hostname, QString::number(params.Port), params.Database);
}

// QThreadStorage owns the pointers and deletes a thread's entry when that thread ends.
QThreadStorage<TThreadSchema *> threadSchemas;

TThreadSchema &threadSchema()
{
    if (!threadSchemas.hasLocalData())
        threadSchemas.setLocalData(new TThreadSchema);
    return *threadSchemas.localData();
}

void requireMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // Without an application object there is no main thread to compare with, and the call passes.
    if (application && QThread::currentThread() != application->thread())
        throw ETarvikCoreException(QStringLiteral("As marcas de backup e restauração pertencem à thread principal."));
}

} // namespace

std::shared_ptr<IApplicationConfig> TGlobalConfig::ApplicationConfig() { return GlobalContainer().Resolve<IApplicationConfig>(); }

std::shared_ptr<IXDataConfig> TGlobalConfig::XDataConfig() { return GlobalContainer().Resolve<IXDataConfig>(); }

std::shared_ptr<IUIConfig> TGlobalConfig::UIConfig() { return GlobalContainer().Resolve<IUIConfig>(); }

IDBConnectionPtr TGlobalConfig::DBConnection() { return GlobalContainer().Resolve<IDBConnection>(); }

RDBConnectionParams TGlobalConfig::DBConnectionParams() { return TPersistenceUtils::GetDBConnectionParams(DBConnection()); }

std::shared_ptr<ILogManager> TGlobalConfig::LogManager() { return GlobalContainer().Resolve<ILogManager>(); }

std::shared_ptr<IAccessControl> TGlobalConfig::AccessControl() { return GlobalContainer().Resolve<IAccessControl>(); }

IUserPtr TGlobalConfig::UsuarioLogado() { return AccessControl()->UsuarioLogado(); }

std::shared_ptr<IDAO<>> TGlobalConfig::GenericDAO() { return std::make_shared<TGenericDAO<>>(true, DBConnection()); }

TExecute &TGlobalConfig::Execute()
{
    TThreadSchema &schema = threadSchema();
    const IDBConnectionPtr connection = DBConnection();
    // Made again when the thread's connection now reaches another database (the settings
    // changed): the engine makes the version table of the database it is made for.
    const QString banco = bancoDe(connection);
    if (!schema.Execute || schema.Banco != banco) {
        // The engine goes before the executor it points to. References returned earlier by Execute
        // or Engine on this thread are dead from here on, so callers should not keep them across a
        // change of settings.
        schema.Engine.reset();
        schema.Execute.reset();
        auto configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
        schema.Execute = std::make_unique<TExecute>(connection, TGeneratorFactory::GetGenerator(configure, connection));
        // Set last: if making the executor raises, Execute stays null and the next call tries
        // again.
        schema.Banco = banco;
    }
    return *schema.Execute;
}

TEngine &TGlobalConfig::Engine()
{
    // Must come before the test below, since it may drop an engine made for the earlier database.
    TExecute &execute = Execute();
    TThreadSchema &schema = threadSchema();
    if (!schema.Engine)
        schema.Engine = std::make_unique<TEngine>(&execute);
    return *schema.Engine;
}

std::shared_ptr<TParametro> TGlobalConfig::Parametros()
{
    // A new service per call: a data service works on the connection of the thread that made it.
    return GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
}

QImage TGlobalConfig::image(const QString &AColumn)
{
    const std::shared_ptr<TParametro> parametros = Parametros();
    if (!parametros)
        return QImage();
    const auto dao = GenericDAO<TParametroLogomarca>(); // loads the blobs, so it outlives the reads
    const auto row = dao->Find(QVariant(parametros->Id));
    if (!row)
        return QImage();
    // Any name other than the two logos selects the signature image, so a misspelt column would
    // not be noticed here.
    const TBlob &blob = AColumn == QLatin1String("LOGOMARCA1")   ? row->Logomarca1
                        : AColumn == QLatin1String("LOGOMARCA2") ? row->Logomarca2
                                                                 : row->AssinaturaNotaImg;
    // Tested before decoding, because fromData also gives a null picture for no bytes, and that
    // would raise as unreadable.
    if (blob.IsEmpty())
        return QImage();
    QImage picture = QImage::fromData(blob.Data());
    if (picture.isNull())
        throw EBusinessException(
            QStringLiteral("A imagem gravada em %1 dos parâmetros não pôde ser lida.").arg(AColumn));
    return picture;
}

QImage TGlobalConfig::Logomarca1() { return image(QStringLiteral("LOGOMARCA1")); }

QImage TGlobalConfig::Logomarca2() { return image(QStringLiteral("LOGOMARCA2")); }

QImage TGlobalConfig::AssinaturaNotaImg() { return image(QStringLiteral("ASSINATURA_NOTA_IMG")); }

QThread *TGlobalConfig::BackupThread() const
{
    requireMainThread();
    // The QPointer turns null once the thread object is deleted. A thread that has finished but
    // still exists keeps its mark until it is cleared.
    return FBackupThread;
}

void TGlobalConfig::SetBackupThread(QThread *AThread)
{
    requireMainThread();
    FBackupThread = AThread;
}

QThread *TGlobalConfig::RestoreThread() const
{
    requireMainThread();
    return FRestoreThread;
}

void TGlobalConfig::SetRestoreThread(QThread *AThread)
{
    requireMainThread();
    FRestoreThread = AThread;
}

TGlobalConfig &GlobalConfig()
{
    // Never deleted, so it can still be used while other static objects are being destroyed.
    static TGlobalConfig *const instance = new TGlobalConfig; // lives until the process ends
    return *instance;
}

IDBConnectionPtr DBConnection() { return GlobalConfig().DBConnection(); }

std::shared_ptr<TParametro> Parametros() { return GlobalConfig().Parametros(); }
