// A new desktop database is made by the baseline and every registered migration; a failure leaves
// no file behind, and an existing file is never touched.

#include "KlvDatabase.h"

#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "UMigrationSupport.h"

#include "Tarvik.Persistence.Firebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Version 900 lies above the 55 that a finished database reports in these tests, and Up always
// throws, so a run whose registry holds this migration cannot finish.
class TMigration_Falha : public TMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(900); }
    void Up() override { throw Tarvik::Exception(QStringLiteral("falha provocada")); }
    void Down() override {}
};

// Sets only the file path and leaves every other field at its default. The path points into ADir,
// which deletes its contents when destroyed, so the caller keeps the directory alive as long as it
// uses the spec.
Tarvik::TFirebirdDatabaseSpec SpecAt(const QTemporaryDir &ADir)
{
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = QDir(ADir.path()).filePath(QStringLiteral("novo.fdb"));
    return spec;
}

// Reads the version table over a connection of its own, opened after the making has ended. Each
// row becomes "version|updating", so 55 and 0 give "55|0". All rows are returned, so comparing
// with a one-element list also catches a second row.
QStringList VersionRow(const QString &APath)
{
    Tarvik::TSqlConnection connection;
    connection.SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
    connection.SetParam(QStringLiteral("Database"), APath);
    connection.SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    connection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    connection.Open();
    QStringList rows;
    {
        // The adapter is built on a pointer to the local connection; the inner block lets go of it
        // before Close.
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(&connection);
        for (const QVariantList &row : QueryRows(adapter, QStringLiteral("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION")))
            rows << row[0].toString() + QLatin1Char('|') + row[1].toString();
    }
    connection.Close();
    return rows;
}

} // namespace

TEST(NewDatabaseTest, AMissingFileBecomesADatabaseAtVersionFiftyThreeUnderItsNameOnlyWhenFinished)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    const QString temporary = TemporaryDatabasePath(spec.Database);
    // The working file sits beside the final one with a suffix added to the whole name: novo.fdb
    // is made as novo.fdb.criando.
    EXPECT_EQ(temporary, spec.Database + QStringLiteral(".criando"));
    {
        // What a run cut short left behind goes first.
        QFile leftover(temporary);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        // The file is closed at the end of the block, so these six bytes are on disk and no handle
        // is open when the making starts.
        leftover.write("metade");
    }
    int logged = 0;
    bool finalNameSeen = false, temporarySeen = false;
    ASSERT_TRUE(CreateKlvDatabaseIfMissing(spec, [&](const IMigrateMessagePtr &AMessage) {
        if (dynamic_cast<const TMessageLog *>(AMessage.get()))
            ++logged;
        // Both flags are sampled at each message and stay true once set, so a single sighting of
        // the final name during the making is enough to fail the test.
        finalNameSeen = finalNameSeen || QFile::exists(spec.Database);
        // The six leftover bytes stay far below 1000, so only a database that has grown in their
        // place sets this flag. A new QFileInfo for each message avoids a cached size.
        temporarySeen = temporarySeen || QFileInfo(temporary).size() > 1000;
    }));
    EXPECT_EQ(VersionRow(spec.Database), QStringList{QStringLiteral("55|0")});
    EXPECT_GT(logged, 0);
    EXPECT_FALSE(finalNameSeen);
    EXPECT_TRUE(temporarySeen);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("novo.fdb")});

    // A leftover beside a finished database goes at the next start; the database stays.
    QFile(spec.Database).copy(temporary);
    // False means that nothing was made; the listing below shows that the leftover was removed all
    // the same.
    EXPECT_FALSE(CreateKlvDatabaseIfMissing(spec));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("novo.fdb")});
    // Unlike the call above, this one treats an existing file as an error. The row read afterwards
    // shows that the refusal left the database intact.
    EXPECT_THROW(CreateKlvDatabase(spec), Tarvik::Exception);
    EXPECT_EQ(VersionRow(spec.Database), QStringList{QStringLiteral("55|0")});
}

TEST(NewDatabaseTest, AProgressThatRaisesStopsTheMakingAndLeavesNoFile)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    int messages = 0;
    try {
        CreateKlvDatabase(spec, [&messages](const IMigrateMessagePtr &AMessage) {
            // The counter equals 3 just once, so messages that arrive while the failure is being
            // handled do not throw again.
            if (++messages == 3 && !AMessage->getError())
                throw Tarvik::Exception(QStringLiteral("interrompida"));
        });
        ADD_FAILURE() << "no error";
    } catch (const Tarvik::Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("interrompida"))) << e.what();
        // The error that arrives carries both the callback's own text and the path of the
        // database.
        EXPECT_TRUE(e.Message().contains(spec.Database)) << e.what();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A stop asked for is seen at the next command: before the engine's create call, within the
// schema's scripts (no migration started), within a migration (no later one reported).
TEST(NewDatabaseTest, AStopAskedForEndsTheMakingAtTheNextCommandAndLeavesNoFile)
{
    const struct {
        const char *moment;
        int askedAt;       // the ask that answers true; 0: none by count
        int32_t atVersion; // a message of this version turns the stop on; -1: none
        // -2 is the starting value of the variable below and means that no message but an error
        // arrived. 13 means that migration 13 was reported and no later one.
        int32_t lastVersion;
    } cases[] = {{"before the create call", 1, -1, -2}, {"within the schema", 10, -1, -2}, {"within migration 13", 0, 13, 13}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment);
        QTemporaryDir dir;
        const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
        int asks = 0;
        bool stop = false;
        int32_t lastVersion = -2;
        try {
            CreateKlvDatabase(
                spec,
                [&](const IMigrateMessagePtr &AMessage) {
                    // Error messages are skipped so that the version recorded here speaks of
                    // progress alone.
                    if (AMessage->getError())
                        return;
                    lastVersion = AMessage->getVersion();
                    stop = stop || lastVersion == c.atVersion;
                },
                TReflection::Global(), TNewKlvDatabase::Empty,
                [&] { return stop || ++asks == c.askedAt; });
            ADD_FAILURE() << "no error";
        } catch (const Tarvik::Exception &e) {
            EXPECT_TRUE(e.Message().endsWith(QStringLiteral("A criação do banco de dados foi interrompida."))) << e.what();
            EXPECT_TRUE(e.Message().contains(spec.Database)) << e.what();
        }
        EXPECT_EQ(lastVersion, c.lastVersion);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
}

TEST(NewDatabaseTest, AFailingMigrationLeavesNoFileAndRaisesItsCause)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    // A registry of its own keeps the failing migration out of the global one that the other tests
    // run with.
    TReflection registry;
    RegisterKlvMigrations(registry);
    ASSERT_TRUE(registry.RegisterMigration<TMigration_Falha>(QStringLiteral("NewDatabaseTest.TMigration_Falha")));
    try {
        CreateKlvDatabase(spec, {}, registry);
        ADD_FAILURE() << "no error";
    } catch (const Tarvik::Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("falha provocada"))) << e.what();
        // The text names the migration that failed as well as the cause it raised.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("Migração 900"))) << e.what();
    }
    EXPECT_FALSE(QFile::exists(spec.Database));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(NewDatabaseTest, AnExistingFileIsOpenedAsItIs)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    Tarvik::TFirebirdApi::CreateDatabase(spec); // an empty database: no version table
    // The lambda closes the file before the call under test, and the bytes it returns are the
    // reference for the comparison at the end.
    const QByteArray before = [&] {
        QFile file(spec.Database);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // The file has no version table and is still left alone: that it exists decides, not what it
    // holds.
    EXPECT_FALSE(CreateKlvDatabaseIfMissing(spec));
    QFile file(spec.Database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
