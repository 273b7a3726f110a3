// A new desktop database is made by the baseline and every registered migration; a failure leaves
// no file behind, and an existing file is never touched.

#include "KlvDatabase.h"

#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "UMigrationSupport.h"

#include "Tarvik.Persistence.Firebird.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

class TMigration_Falha : public TMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(900); }
    void Up() override { throw Tarvik::Exception(QStringLiteral("falha provocada")); }
    void Down() override {}
};

Tarvik::TFirebirdDatabaseSpec SpecAt(const QTemporaryDir &ADir)
{
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = QDir(ADir.path()).filePath(QStringLiteral("novo.fdb"));
    return spec;
}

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
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(&connection);
        for (const QVariantList &row : QueryRows(adapter, QStringLiteral("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION")))
            rows << row[0].toString() + QLatin1Char('|') + row[1].toString();
    }
    connection.Close();
    return rows;
}

} // namespace

TEST(NewDatabaseTest, AMissingFileBecomesADatabaseAtVersionFiftyTwo)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    int logged = 0;
    ASSERT_TRUE(CreateKlvDatabaseIfMissing(spec, [&logged](const IMigrateMessagePtr &AMessage) {
        if (dynamic_cast<const TMessageLog *>(AMessage.get()))
            ++logged;
    }));
    EXPECT_EQ(VersionRow(spec.Database), QStringList{QStringLiteral("52|0")});
    EXPECT_GT(logged, 0);
}

TEST(NewDatabaseTest, AFailingMigrationLeavesNoFileAndRaisesItsCause)
{
    QTemporaryDir dir;
    const Tarvik::TFirebirdDatabaseSpec spec = SpecAt(dir);
    TReflection registry;
    RegisterKlvMigrations(registry);
    ASSERT_TRUE(registry.RegisterMigration<TMigration_Falha>(QStringLiteral("NewDatabaseTest.TMigration_Falha")));
    try {
        CreateKlvDatabase(spec, {}, registry);
        ADD_FAILURE() << "no error";
    } catch (const Tarvik::Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("falha provocada"))) << e.what();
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
    const QByteArray before = [&] {
        QFile file(spec.Database);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_FALSE(CreateKlvDatabaseIfMissing(spec));
    QFile file(spec.Database);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}
