#include "KlvFixture.h"

#include "TestDatabaseCache.h"

#include "UMigrationNewDatabase.h"
#include "UMigrationPermissions.h"
#include "UMigrationSupport.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QThread>
#include <QThreadStorage>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

QString DataScript()
{
    QFile file(QStringLiteral(TARVIK_SUPPORT_SOURCE_DIR "/KlvFixtureData.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("KlvFixtureData.sql not found");
    return QString::fromUtf8(file.readAll());
}

void UseFixtureSalt()
{
    Tarvik::TCoreSettings settings = Tarvik::CoreSettings();
    settings.PrivateSalt = KlvFixtureSalt();
    Tarvik::SetCoreSettings(settings);
}

// The access-control rows the script leaves unhashed get their hashes, as the program writes them.
void HashAccessRows(const Tarvik::IDBConnectionPtr &AConnection)
{
    TPermissionRows rows(AConnection, [](const QString &) {});
    rows.RehashGroups();
    rows.RehashUsers();
    RunInTransaction(AConnection, [&] {
        for (const QVariantList &row : QueryRows(AConnection, QStringLiteral("SELECT GRUPO, ITEM FROM TB_ACESSO_PERMISSOES")))
            rows.GrantById(row[0].toString(), row[1].toString());
    });
}

void BuildFixture(const QString &APath)
{
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = APath;
    CreateKlvDatabase(spec);
    SetAsyncWrites(APath);
    auto connection = OpenFirebirdFile(APath);
    {
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(connection.get());
        for (const QString &command : Tarvik::SplitSqlScript(DataScript())) {
            try {
                Tarvik::TFireDacQuery::ExecuteRaw(*connection, command);
            } catch (const std::exception &e) {
                throw std::runtime_error(std::string(e.what()) + "\nin: " + command.toStdString());
            }
        }
        UseFixtureSalt();
        HashAccessRows(adapter);
    }
    connection->Close();
}

// Rebuilt when the migrations (their library), the data or the salt change.
QByteArray FixtureKey()
{
    const QFileInfo library(QStringLiteral(TARVIK_MIGRATION_LIBRARY));
    QCryptographicHash key(QCryptographicHash::Md5);
    key.addData(QByteArray::number(library.size()));
    key.addData(QByteArray::number(library.lastModified().toMSecsSinceEpoch()));
    key.addData(DataScript().toUtf8());
    key.addData(KlvFixtureSalt().toUtf8());
    return key.result();
}

} // namespace

QString KlvFixtureSalt() { return QStringLiteral("TestSalt-0123456"); }

QString KlvFixturePath()
{
    static const QString path = CachedDatabaseFile(
        QDir(DatabaseCacheFolder(QStringLiteral("tarvik-klv-fixture"), FixtureKey())).filePath(QStringLiteral("klv.fdb")),
        BuildFixture);
    return path;
}

void CopyKlvFixture(const QString &ATarget) { CopyDatabaseFile(KlvFixturePath(), ATarget); }

void KlvFixtureTest::SetUp()
{
    UseFixtureSalt();
    FDir = std::make_unique<QTemporaryDir>();
    FPath = QDir(FDir->path()).filePath(QStringLiteral("klv.fdb"));
    CopyKlvFixture(FPath);
    FConnection = OpenFirebirdFile(FPath);
    FAdapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(FConnection.get());
}

void KlvFixtureTest::TearDown()
{
    FAdapter.reset();
    if (FConnection)
        FConnection->Close();
    FConnection.reset();
    FDir.reset();
}

QVariant KlvFixtureTest::Value(const QString &ASql) { return QueryScalar(FAdapter, ASql); }

void KlvFixtureTest::DropForeignKeys(const QString &ATable, const QString &AColumn)
{
    const auto chaves = QueryRows(FAdapter,
                                  QStringLiteral("select trim(rc.rdb$constraint_name) from rdb$relation_constraints rc "
                                                 "join rdb$index_segments s on (s.rdb$index_name = rc.rdb$index_name) "
                                                 "where rc.rdb$relation_name = :tabela and rc.rdb$constraint_type = 'FOREIGN KEY' "
                                                 "and s.rdb$field_name = :coluna"),
                                  {{QStringLiteral("tabela"), ATable.toUpper()}, {QStringLiteral("coluna"), AColumn.toUpper()}});
    ASSERT_FALSE(chaves.empty()) << ATable.toStdString() << "." << AColumn.toStdString();
    for (const auto &chave : chaves)
        Tarvik::TFireDacQuery::ExecuteRaw(*FConnection, QStringLiteral("alter table %1 drop constraint %2")
                                                            .arg(ATable, chave[0].toString()));
}

void KlvFixtureTest::RegisterThreadConnections()
{
    const QString path = Path();
    auto main = Connection();
    Tarvik::GlobalContainer().RegisterFactory<Tarvik::IDBConnection>(
        [path, main]() -> Tarvik::IDBConnectionPtr {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return main;
            static QThreadStorage<Tarvik::TSqlConnection *> connections;
            if (!connections.hasLocalData())
                connections.setLocalData(OpenFirebirdFile(path).release());
            return std::make_shared<Tarvik::TFireDacConnectionAdapter>(connections.localData());
        },
        Tarvik::TLifetime::PerThread);
}
