#include "KlvDatabase.h"

#include "UMigrationBaseline.h"
#include "UMigrationRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <ibase.h>

#include <cstdio>

namespace {

std::unique_ptr<Tarvik::TSqlConnection> OpenFile(const QString &APath)
{
    auto connection = std::make_unique<Tarvik::TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
    connection->SetParam(QStringLiteral("Server"), QString());
    connection->SetParam(QStringLiteral("Port"), QStringLiteral("0"));
    connection->SetParam(QStringLiteral("Database"), APath);
    connection->SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    connection->SetParam(QStringLiteral("Password"), QString());
    connection->SetParam(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    connection->SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    connection->Open();
    return connection;
}

QString CacheFolder()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash key(QCryptographicHash::Md5);
    key.addData(program.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(program.size()));
    key.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    const QDir root(QDir(QDir::tempPath()).filePath(QStringLiteral("tarvik-klv-db")));
    const QString name = QString::fromLatin1(key.result().toHex().left(16));
    if (!root.exists(name)) {
        // Databases of programs built more than a day ago are not wanted any more.
        for (const QFileInfo &old : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
                QDir(old.absoluteFilePath()).removeRecursively();
    }
    root.mkpath(name);
    return root.filePath(name);
}

// Test databases need no flush to disk at every commit: the cache and its copies write
// asynchronously (the flag lives in the database header, so every copy inherits it).
void SetAsyncWrites(const QString &APath)
{
    const QByteArray path = QFile::encodeName(APath);
    const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A', isc_dpb_force_write, 1, 0};
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, path.constData(), &db, sizeof(dpb), dpb))
        throw std::runtime_error("cannot set asynchronous writes on the test database");
    isc_detach_database(status, &db);
}

// Builds the database at that version into APath (a new file).
void BuildDatabase(const QString &APath, int32_t AVersion)
{
    if (AVersion == 0) {
        Tarvik::TFirebirdDatabaseSpec spec;
        spec.Database = APath;
        Tarvik::TFirebirdApi::CreateDatabase(spec);
        SetAsyncWrites(APath);
    } else if (!QFile::copy(CachedKlvDatabase(0), APath)) {
        throw std::runtime_error("cannot copy the version-0 database");
    }
    QFile(APath).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto connection = OpenFile(APath);
    {
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(connection.get());
        const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
        TExecute execute(adapter, TGeneratorFactory::GetGenerator(configure, adapter));
        if (AVersion == 0) {
            TBaseline::Create(execute);
        } else {
            RegisterKlvMigrations();
            TEngine engine(&execute);
            QString error;
            engine.setNotification([&](const IMigrateMessagePtr &message) {
                if (message->getError())
                    error = message->getMessage();
            });
            engine.Migrate(AVersion);
            if (!error.isEmpty())
                throw std::runtime_error(error.toStdString());
        }
    }
    connection->Close();
}

} // namespace

QString CachedKlvDatabase(int32_t AVersion)
{
    const QString path = QDir(CacheFolder()).filePath(QStringLiteral("v%1.fdb").arg(AVersion));
    if (QFileInfo::exists(path))
        return path;
    // One process builds a version while the others wait for it; a builder that died leaves a
    // stale lock, which the next one takes over.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10 * 60 * 1000);
    lock.lock();
    if (QFileInfo::exists(path))
        return path;
    const QString building =
        path + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    try {
        BuildDatabase(building, AVersion);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // Atomic: a concurrent builder's file is replaced by an equal one.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(building);
        if (!QFileInfo::exists(path))
            throw std::runtime_error("cannot store the built database");
    }
    return path;
}

void RegisterFixtureTree(const QStringList &AKeys)
{
    Tarvik::GlobalContainer().RegisterFactory<Tarvik::IPermissionTree>(
        [AKeys]() -> std::shared_ptr<Tarvik::IPermissionTree> {
            if (AKeys.isEmpty())
                return nullptr;
            return std::make_shared<TFixturePermissionTree>(AKeys);
        },
        Tarvik::TLifetime::Transient);
}

void KlvDatabaseTest::SetUp()
{
    Tarvik::TCoreSettings settings = Tarvik::CoreSettings();
    settings.PrivateSalt = QStringLiteral("sal-dos-testes-01");
    Tarvik::SetCoreSettings(settings);
    RegisterKlvMigrations();
}

void KlvDatabaseTest::TearDown() { Close(); }

void KlvDatabaseTest::Close()
{
    Engine.reset();
    Execute.reset();
    FAdapter.reset();
    FConnection.reset();
    FDir.reset();
}

void KlvDatabaseTest::OpenAt(int32_t AVersion)
{
    Close();
    const QString source = CachedKlvDatabase(AVersion);
    FDir = std::make_unique<QTemporaryDir>();
    const QString path = QDir(FDir->path()).filePath(QStringLiteral("klv.fdb"));
    ASSERT_TRUE(QFile::copy(source, path));
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    FConnection = OpenFile(path);
    FAdapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(FConnection.get());
    const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
    Execute = std::make_unique<TExecute>(FAdapter, TGeneratorFactory::GetGenerator(configure, FAdapter));
    Engine = std::make_unique<TEngine>(Execute.get());
    Engine->setNotification([this](const IMigrateMessagePtr &message) {
        if (dynamic_cast<const TMessageLog *>(message.get()))
            Messages << QStringLiteral("%1: %2").arg(message->getVersion()).arg(message->getMessage());
        else if (message->getError())
            Messages << QStringLiteral("error %1: %2").arg(message->getVersion()).arg(message->getMessage());
    });
}

QString KlvDatabaseTest::MigrateTo(int32_t AVersion, bool AExpectError)
{
    const int before = Messages.size();
    Engine->Migrate(AVersion);
    for (int i = before; i < Messages.size(); ++i)
        if (Messages[i].startsWith(QStringLiteral("error "))) {
            if (!AExpectError)
                ADD_FAILURE() << Messages[i].toStdString();
            return Messages[i];
        }
    if (AExpectError)
        ADD_FAILURE() << "the run reported no error";
    return QString();
}

void KlvDatabaseTest::Exec(const QString &AScript)
{
    for (const QString &command : Tarvik::SplitSqlScript(AScript))
        Tarvik::TFireDacQuery::ExecuteRaw(*FConnection, command);
}

QVariant KlvDatabaseTest::Scalar(const QString &ASql)
{
    Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(FAdapter);
    query->SQL() << ASql;
    query->Open();
    return query->getDataset().Eof() ? QVariant() : query->Fields()[0].Value();
}

int KlvDatabaseTest::Count(const QString &ATable, const QString &AWhere)
{
    return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + ATable +
                  (AWhere.isEmpty() ? QString() : QStringLiteral(" WHERE ") + AWhere))
        .toInt();
}

QStringList KlvDatabaseTest::Rows(const QString &ASql)
{
    Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(FAdapter);
    query->SQL() << ASql;
    query->Open();
    QStringList rows;
    for (Tarvik::TDataSet &data = query->getDataset(); !data.Eof(); data.Next()) {
        QStringList fields;
        for (int i = 0; i < query->Fields().Count(); ++i)
            fields << query->Fields()[i].AsString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}
