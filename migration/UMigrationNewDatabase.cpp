#include "UMigrationNewDatabase.h"

#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "UMigrationBaseline.h"
#include "UMigrationRegistrar.h"
#include "UMigrationSupport.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Script.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::unique_ptr<Tarvik::TSqlConnection> NewConnection(const Tarvik::TFirebirdDatabaseSpec &ASpec)
{
    auto connection = std::make_unique<Tarvik::TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
    connection->SetParam(QStringLiteral("Server"), ASpec.Host);
    connection->SetParam(QStringLiteral("Port"), QString::number(ASpec.Port));
    connection->SetParam(QStringLiteral("Database"), ASpec.Database);
    connection->SetParam(QStringLiteral("User_Name"), ASpec.User);
    connection->SetParam(QStringLiteral("Password"), ASpec.Password);
    connection->SetParam(QStringLiteral("CharacterSet"), ASpec.CharacterSet);
    return connection;
}

bool IsLocal(const Tarvik::TFirebirdDatabaseSpec &ASpec)
{
    return ASpec.Host.isEmpty() || ASpec.Host == QLatin1String("localhost") || ASpec.Host == QLatin1String("127.0.0.1");
}

// The baseline and the migrations on an open connection; raises the run's error. With the
// administrative group, the group stands in the baseline, so that every migration grants it
// what it grants the groups it finds.
void BuildSchema(Tarvik::TSqlConnection &AConnection, const TProcNotify &AProgress, TReflection &ARegistry,
                 bool AAdminGroup)
{
    auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(&AConnection);
    const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
    TExecute execute(adapter, TGeneratorFactory::GetGenerator(configure, adapter));
    TBaseline::Create(execute);
    // The hash is made when the migrations give the group its administrative mark.
    if (AAdminGroup)
        ExecuteSql(adapter, QStringLiteral("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES (:GRUPO, :NOME, '')"),
                   {{QStringLiteral("GRUPO"), KlvAdminGroup()}, {QStringLiteral("NOME"), KlvAdminGroupName()}});
    RegisterKlvMigrations(ARegistry);
    TEngine engine(&execute, ARegistry);
    QString error;
    engine.setNotification([&](const IMigrateMessagePtr &AMessage) {
        if (AMessage->getError())
            error = QStringLiteral("Migração %1: %2").arg(AMessage->getVersion()).arg(AMessage->getMessage());
        if (AProgress)
            AProgress(AMessage);
    });
    engine.Migrate(engine.getLastVersionAvailable());
    if (!error.isEmpty())
        throw Tarvik::Exception(error);
    const int32_t reached = engine.getCurrentVersion();
    if (reached != engine.getLastVersionAvailable())
        throw Tarvik::Exception(QStringLiteral("O banco de dados ficou na versão %1 em vez da versão %2.")
                                    .arg(reached)
                                    .arg(engine.getLastVersionAvailable()));
    if (engine.isUpdating())
        throw Tarvik::Exception(QStringLiteral("O banco de dados ficou marcado como em atualização."));
}

void RemoveHalfMade(const Tarvik::TFirebirdDatabaseSpec &ASpec)
{
    try {
        Tarvik::TFirebirdApi::DropDatabase(ASpec);
    } catch (const std::exception &) {
        // The engine could not open it (it may never have been made): the file goes by hand.
    }
    if (IsLocal(ASpec))
        QFile::remove(ASpec.Database);
}

// The file and its folder on disk, so that a finished database survives a power cut.
void SyncFolder(const QString &APath)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(APath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// Puts the finished file under its final name; never over an existing file.
void MoveIntoPlace(const QString &AFrom, const QString &ATo)
{
    const QByteArray from = QFile::encodeName(AFrom);
    const QByteArray to = QFile::encodeName(ATo);
    int result = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    // A file system without that flag: a hard link never replaces either (a temporary name left
    // behind goes at the next start).
    if (result != 0 && (errno == EINVAL || errno == ENOSYS) && ::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        result = 0;
    }
    if (result != 0)
        throw Tarvik::Exception(QStringLiteral("O arquivo \"%1\" não pôde receber o nome \"%2\": %3")
                                    .arg(AFrom, ATo, QString::fromLocal8Bit(std::strerror(errno))));
    SyncFolder(ATo);
}

// Makes the database of ASpec in place; on any failure, or a stop asked for, the half-made file
// goes.
void MakeDatabase(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress, TReflection &ARegistry,
                  bool AAdminGroup, const QString &AFinalName, const std::function<bool()> &AStopRequested)
{
    const auto stopWhenAsked = [&AStopRequested] {
        if (AStopRequested && AStopRequested())
            throw Tarvik::Exception(QStringLiteral("A criação do banco de dados foi interrompida."));
    };
    try {
        stopWhenAsked();
        Tarvik::TFirebirdApi::CreateDatabase(ASpec);
        stopWhenAsked();
        // Asked before each command of the schema's scripts and of the migrations.
        const Tarvik::TSqlScriptRunner::TStepCheck check(stopWhenAsked);
        // A half-made file is thrown away, so its commits need not wait for the disk; the
        // finished database does.
        Tarvik::TFirebirdApi::SetForcedWrites(ASpec, false);
        std::unique_ptr<Tarvik::TSqlConnection> connection = NewConnection(ASpec);
        connection->Open();
        BuildSchema(*connection, AProgress, ARegistry, AAdminGroup);
        connection->Close();
        connection.reset();
        stopWhenAsked();
        Tarvik::TFirebirdApi::SetForcedWrites(ASpec, true);
        if (ASpec.Database != AFinalName)
            MoveIntoPlace(ASpec.Database, AFinalName);
    } catch (const std::exception &e) {
        const QString cause = QString::fromUtf8(e.what());
        RemoveHalfMade(ASpec);
        throw Tarvik::Exception(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(AFinalName, cause));
    } catch (...) {
        RemoveHalfMade(ASpec);
        throw Tarvik::Exception(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": erro desconhecido.").arg(AFinalName));
    }
}

} // namespace

QString KlvAdminGroup() { return QStringLiteral("ADMIN"); }

QString KlvAdminGroupName() { return QStringLiteral("ADMINISTRADORES"); }

QString TemporaryDatabasePath(const QString &ADatabase) { return ADatabase + QStringLiteral(".criando"); }

bool RemoveLeftoverTemporaryDatabase(const QString &ADatabase)
{
    const QString leftover = TemporaryDatabasePath(ADatabase);
    return QFileInfo::exists(leftover) && QFile::remove(leftover);
}

void CreateKlvDatabase(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress, TReflection &ARegistry,
                       TNewKlvDatabase AKind, const std::function<bool()> &AStopRequested)
{
    const bool adminGroup = AKind == TNewKlvDatabase::WithAdminGroup;
    if (!IsLocal(ASpec)) {
        // A server's file is out of reach of a rename: it is made in place.
        MakeDatabase(ASpec, AProgress, ARegistry, adminGroup, ASpec.Database, AStopRequested);
        return;
    }
    if (QFileInfo::exists(ASpec.Database))
        throw Tarvik::Exception(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": o arquivo já existe.").arg(ASpec.Database));
    // Made under a temporary name and renamed only when finished: a run cut short never leaves
    // a file under the final name.
    RemoveLeftoverTemporaryDatabase(ASpec.Database);
    Tarvik::TFirebirdDatabaseSpec temporary = ASpec;
    temporary.Database = TemporaryDatabasePath(ASpec.Database);
    MakeDatabase(temporary, AProgress, ARegistry, adminGroup, ASpec.Database, AStopRequested);
}

bool CreateKlvDatabaseIfMissing(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress,
                                TReflection &ARegistry, TNewKlvDatabase AKind,
                                const std::function<bool()> &AStopRequested)
{
    if (QFileInfo::exists(ASpec.Database)) {
        if (IsLocal(ASpec))
            RemoveLeftoverTemporaryDatabase(ASpec.Database);
        return false;
    }
    CreateKlvDatabase(ASpec, AProgress, ARegistry, AKind, AStopRequested);
    return true;
}
