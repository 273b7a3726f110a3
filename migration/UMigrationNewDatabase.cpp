#include "UMigrationNewDatabase.h"

#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "UMigrationBaseline.h"
#include "UMigrationRegistrar.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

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

// The baseline and the migrations on an open connection; raises the run's error.
void BuildSchema(Tarvik::TSqlConnection &AConnection, const TProcNotify &AProgress, TReflection &ARegistry)
{
    auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(&AConnection);
    const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
    TExecute execute(adapter, TGeneratorFactory::GetGenerator(configure, adapter));
    TBaseline::Create(execute);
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
}

void RemoveHalfMade(const Tarvik::TFirebirdDatabaseSpec &ASpec)
{
    try {
        Tarvik::TFirebirdApi::DropDatabase(ASpec);
    } catch (const std::exception &) {
        // The engine could not open it (it may never have been made): the file goes by hand.
    }
    if (ASpec.Host.isEmpty() || ASpec.Host == QLatin1String("localhost") || ASpec.Host == QLatin1String("127.0.0.1"))
        QFile::remove(ASpec.Database);
}

} // namespace

void CreateKlvDatabase(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress, TReflection &ARegistry)
{
    Tarvik::TFirebirdApi::CreateDatabase(ASpec);
    try {
        // A half-made file is thrown away, so its commits need not wait for the disk; the
        // finished database does.
        Tarvik::TFirebirdApi::SetForcedWrites(ASpec, false);
        std::unique_ptr<Tarvik::TSqlConnection> connection = NewConnection(ASpec);
        connection->Open();
        BuildSchema(*connection, AProgress, ARegistry);
        connection->Close();
        connection.reset();
        Tarvik::TFirebirdApi::SetForcedWrites(ASpec, true);
    } catch (const std::exception &e) {
        const QString cause = QString::fromUtf8(e.what());
        RemoveHalfMade(ASpec);
        throw Tarvik::Exception(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(ASpec.Database, cause));
    } catch (...) {
        RemoveHalfMade(ASpec);
        throw Tarvik::Exception(
            QStringLiteral("Não foi possível criar o banco de dados \"%1\": erro desconhecido.").arg(ASpec.Database));
    }
}

bool CreateKlvDatabaseIfMissing(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress,
                                TReflection &ARegistry)
{
    if (QFileInfo::exists(ASpec.Database))
        return false;
    CreateKlvDatabase(ASpec, AProgress, ARegistry);
    return true;
}
