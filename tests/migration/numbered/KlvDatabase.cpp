/*
 * Gives the migration tests real Firebird files at a chosen version. A database is built once per
 * version and kept in a cache folder; OpenAt copies it to a temporary directory and sets up
 * connection, adapter, Execute and Engine on the copy. Version 0 comes from the baseline, and any
 * other version starts from the cached version 0 and is migrated up. SetUp opens nothing, so a
 * test must call OpenAt before MigrateTo, Exec or the query helpers. Messages collects what the
 * engine reports during the test.
 */
#include "KlvDatabase.h"

#include "TestDatabaseCache.h"

#include "UMigrationBaseline.h"
#include "UMigrationRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Keyed by the test program itself, which holds the migrations and their resources.
QString CacheFolder()
{
    // Path, size and modification time stand in for the program's content, so a rebuilt program
    // gets a new folder and does not reuse databases made by older migrations.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash key(QCryptographicHash::Md5);
    key.addData(program.absoluteFilePath().toUtf8());
    key.addData(QByteArray::number(program.size()));
    key.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    return DatabaseCacheFolder(QStringLiteral("tarvik-klv-db"), key.result());
}

// Builds the database at that version into APath (a new file).
void BuildDatabase(const QString &APath, int32_t AVersion)
{
    if (AVersion == 0) {
        Tarvik::TFirebirdDatabaseSpec spec;
        spec.Database = APath;
        Tarvik::TFirebirdApi::CreateDatabase(spec);
        SetAsyncWrites(APath);
    } else {
        // This leads back into BuildDatabase at most once, because the branch for version 0 does
        // not use the cache.
        CopyDatabaseFile(CachedKlvDatabase(0), APath);
    }
    auto connection = OpenFirebirdFile(APath);
    {
        // The adapter holds a plain pointer to the connection. The inner block ends the adapter,
        // the executor and the engine before the connection is closed.
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(connection.get());
        const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
        TExecute execute(adapter, TGeneratorFactory::GetGenerator(configure, adapter));
        if (AVersion == 0) {
            TBaseline::Create(execute);
        } else {
            RegisterKlvMigrations();
            TEngine engine(&execute);
            QString error;
            // The engine's errors are picked up from its messages. They are thrown after the run
            // so that the caller of the build learns of the failure; if there are several, the
            // last one is kept.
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
    // Each version has its own file, such as v0.fdb, and the callback builds it at the path it is
    // handed.
    return CachedDatabaseFile(QDir(CacheFolder()).filePath(QStringLiteral("v%1.fdb").arg(AVersion)),
                              [AVersion](const QString &APath) { BuildDatabase(APath, AVersion); });
}

void RegisterFixtureTree(const QStringList &AKeys)
{
    // The lambda keeps its own copy of the keys, because it runs later, when the tree is asked
    // for. An empty list stands for having no tree at all.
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
    // Reads the current settings first so that only the salt changes and the rest is written back
    // as it was.
    Tarvik::TCoreSettings settings = Tarvik::CoreSettings();
    settings.PrivateSalt = QStringLiteral("sal-dos-testes-01");
    Tarvik::SetCoreSettings(settings);
    RegisterKlvMigrations();
}

void KlvDatabaseTest::TearDown() { Close(); }

// Releases in reverse order of creation: the engine points to Execute, and the adapter points to
// the connection. The directory goes last, since the database file in it is in use until the
// connection is gone. Calling this with nothing open does no harm, which OpenAt relies on.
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
    // Tests write to this copy, so the cached file keeps its state for the next one.
    FDir = std::make_unique<QTemporaryDir>();
    const QString path = QDir(FDir->path()).filePath(QStringLiteral("klv.fdb"));
    CopyDatabaseFile(source, path);
    FConnection = OpenFirebirdFile(path);
    FAdapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(FConnection.get());
    const TConfigurePtr configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
    Execute = std::make_unique<TExecute>(FAdapter, TGeneratorFactory::GetGenerator(configure, FAdapter));
    Engine = std::make_unique<TEngine>(Execute.get());
    Engine->setNotification([this](const IMigrateMessagePtr &message) {
        // Log messages are tested first and never get the "error " prefix that MigrateTo searches
        // for.
        if (dynamic_cast<const TMessageLog *>(message.get()))
            Messages << QStringLiteral("%1: %2").arg(message->getVersion()).arg(message->getMessage());
        else if (message->getError())
            Messages << QStringLiteral("error %1: %2").arg(message->getVersion()).arg(message->getMessage());
    });
}

// Runs the engine and returns the first error of this run, or an empty string. The test fails when
// an error turns up unexpectedly, and also when an expected one does not.
QString KlvDatabaseTest::MigrateTo(int32_t AVersion, bool AExpectError)
{
    // Messages keeps growing over several runs, so the search starts at the entries added by this
    // one.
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
    // Commands are sent one at a time, so a failing one leaves the earlier ones executed.
    for (const QString &command : Tarvik::SplitSqlScript(AScript))
        Tarvik::TFireDacQuery::ExecuteRaw(*FConnection, command);
}

QVariant KlvDatabaseTest::Scalar(const QString &ASql)
{
    Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(FAdapter);
    query->SQL() << ASql;
    query->Open();
    // A query without rows gives an invalid QVariant, which toInt turns into 0.
    return query->getDataset().Eof() ? QVariant() : query->Fields()[0].Value();
}

// AWhere is the bare condition without the word WHERE; when empty, all rows are counted.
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
        // A row becomes one string, for example "0|0" for two fields. The separator is not
        // escaped, so a value that contains it cannot be told from two fields.
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Inserts a row from the values a test cares about and fills the remaining NOT NULL columns
// itself. The values are SQL literals, so text must come with its own quotes.
void KlvDatabaseTest::InsertRow(const QString &ATable, const std::map<QString, QString> &AValues)
{
    std::map<QString, QString> values = AValues;
    const QStringList required = Rows(QStringLiteral(
        "SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SCALE, 0) FROM RDB$RELATION_FIELDS R "
        "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "WHERE R.RDB$RELATION_NAME = '%1' AND R.RDB$NULL_FLAG = 1").arg(ATable));
    for (const QString &row : required) {
        const QStringList field = row.split(QLatin1Char('|'));
        // A value given by the caller is kept, even for a required column.
        if (values.count(field[0]))
            continue;
        // The fillers depend only on the column type. 'N' is a single character, so it fits even
        // the shortest text column.
        switch (field[1].toInt()) {
        case 12:
            values[field[0]] = QStringLiteral("DATE '2024-01-02'");
            break;
        case 35:
            values[field[0]] = QStringLiteral("TIMESTAMP '2024-01-02 10:00:00'");
            break;
        case 14:
        case 37:
        case 261:
            values[field[0]] = QStringLiteral("'N'");
            break;
        default:
            // The filler is the same on every call, so a second row in a table with a unique key
            // needs its own key value, and a foreign key filled this way needs a parent row 1.
            values[field[0]] = QStringLiteral("1");
        }
    }
    QStringList columns, literals;
    for (const auto &[column, literal] : values) {
        columns << column;
        literals << literal;
    }
    // Passing the three texts in one arg call replaces them in a single pass, so a %1 inside a
    // literal is left alone.
    Exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(ATable, columns.join(QStringLiteral(", ")), literals.join(QStringLiteral(", "))));
}
