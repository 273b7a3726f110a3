/*
 * Checks the layer that answers which tables depend on a table and how many rows refer to a given
 * record. TDatabaseMetadata is given a counting builder with a fixed list of foreign keys, while
 * the row counts come from real Firebird tables. The tests and the metadata share that builder, so
 * a test can change its answers or make it fail, then read from its call counters what was cached.
 * The last tests leave out the builder, so the connection's dialect decides: Firebird reports
 * nothing and PostgreSQL is refused.
 */
#include "TestDatabase.h"
#include "TestPostgres.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Metadata.h"

#include <QLocale>

using namespace Tarvik;

namespace {

// A builder over fixed foreign keys that counts the dependent rows in the real tables.
class TCountingBuilder : public IDatabaseMetadataBuilder {
public:
    explicit TCountingBuilder(IDBConnectionPtr connection) : FConnection(std::move(connection)) {}

    // The keys reported as details, and also the ones whose rows are counted. ReportDetails hides
    // them from the first use but not from the second.
    QList<RForeignKeyConstraint> Details;
    bool ReportDetails = true;
    int MasterCalls = 0;
    int DetailCalls = 0;
    // How many of the next calls to GetDetailTables throw before one succeeds.
    int FailuresLeft = 0;

    QList<RForeignKeyConstraint> GetMasterTables(const QString &) override
    {
        ++MasterCalls;
        return {};
    }
    QList<RForeignKeyConstraint> GetDetailTables(const QString &) override
    {
        // Counted before the throw, so failed calls show up in DetailCalls too.
        ++DetailCalls;
        if (FailuresLeft > 0) {
            --FailuresLeft;
            throw ETarvikPersistenceException(QStringLiteral("catálogo indisponível"));
        }
        return ReportDetails ? Details : QList<RForeignKeyConstraint>();
    }
    // Ignores the table name and the flag and returns zero counts as well, which leaves dropping
    // them to the metadata class.
    QList<RNumberOfDependenteRecords> GetNumberOfDependenteRecords(const QString &, const QVariant &AId,
                                                                   bool) override
    {
        QList<RNumberOfDependenteRecords> result;
        for (const RForeignKeyConstraint &key : Details) {
            IQueryPtr q = TFireDacQuery::New(FConnection);
            // Names cannot be bound as parameters, so they are put into the text; the id is bound.
            q->SQL() << QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID").arg(key.Fk.Table, key.Fk.Column);
            q->setParamValue("ID", AId);
            q->Open();
            result.append({key.Fk, q->Fields()[0].AsInteger()});
        }
        return result;
    }

private:
    IDBConnectionPtr FConnection;
};

// The number format the application sets at start-up, for the length of a test.
class TBrazilianNumbers {
public:
    TBrazilianNumbers() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    ~TBrazilianNumbers() { QLocale::setDefault(FPrevious); }

private:
    // Default-constructed before the constructor body runs, so it holds the locale that was in
    // force until then, and the destructor can put it back.
    QLocale FPrevious;
};

} // namespace

class MetadataOnFirebird : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        // The block has semicolons inside it, so SET TERM makes ^ the terminator around it. It
        // inserts ids 0 to 1233, all pointing at property 7: 1,234 rows, enough to need a
        // thousands separator. TB_ITBI stays empty to provide a zero count.
        Db->Exec("CREATE TABLE TB_IMOVEL (ID INTEGER NOT NULL PRIMARY KEY);"
                 "CREATE TABLE TB_DAM (ID INTEGER NOT NULL PRIMARY KEY, ID_IMOVEL INTEGER);"
                 "CREATE TABLE TB_ITBI (ID INTEGER NOT NULL PRIMARY KEY, ID_IMOVEL INTEGER);"
                 "INSERT INTO TB_IMOVEL (ID) VALUES (7);"
                 "SET TERM ^ ;"
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN"
                 "  WHILE (I < 1234) DO BEGIN INSERT INTO TB_DAM (ID, ID_IMOVEL) VALUES (:I, 7); I = I + 1; END"
                 " END^"
                 "SET TERM ; ^");
        Builder = std::make_shared<TCountingBuilder>(Connection());
        Builder->Details = {{{"TB_IMOVEL", "ID"}, {"TB_DAM", "ID_IMOVEL"}, false},
                            {{"TB_IMOVEL", "ID"}, {"TB_ITBI", "ID_IMOVEL"}, false}};
    }
    std::shared_ptr<TCountingBuilder> Builder;
};

TEST_F(MetadataOnFirebird, DependentRowTextWithThousandsSeparator)
{
    TBrazilianNumbers numbers;
    TDatabaseMetadata metadata(Connection(), Builder);
    // TB_ITBI has no rows yet and is left out of the text. The last argument adds the column name,
    // and a carriage return ends each entry.
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 7, false), "TB_DAM   (1.234)\r");
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 7, true), "TB_DAM (ID_IMOVEL)   (1.234)\r");

    Db->Exec("INSERT INTO TB_ITBI (ID, ID_IMOVEL) VALUES (1, 7)");
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 7, false), "TB_DAM   (1.234)\rTB_ITBI   (1)\r");
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 8, true), "");
}

TEST_F(MetadataOnFirebird, ZeroCountsOnlyWhenAskedFor)
{
    TDatabaseMetadata metadata(Connection(), Builder);
    const auto all = metadata.NumberOfDependenteRecords("TB_IMOVEL", 7, false, false);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].DetailTable.Table, "TB_DAM");
    EXPECT_EQ(all[0].RecordCount, 1234);
    EXPECT_EQ(all[1].DetailTable.Table, "TB_ITBI");
    EXPECT_EQ(all[1].RecordCount, 0);

    // The third argument drops the tables with a count of zero, so TB_ITBI disappears and TB_DAM
    // stays.
    const auto nonZero = metadata.NumberOfDependenteRecords("TB_IMOVEL", 7, true, false);
    ASSERT_EQ(nonZero.size(), 1);
    EXPECT_EQ(nonZero[0].DetailTable.Column, "ID_IMOVEL");

    EXPECT_TRUE(metadata.HasDetailTables("TB_IMOVEL"));
    const auto details = metadata.DetailTables("TB_IMOVEL");
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details[1].Table, "TB_ITBI");
    EXPECT_TRUE(metadata.MasterTables("TB_IMOVEL").isEmpty());
}

TEST_F(MetadataOnFirebird, CountsWithoutDetailTablesGiveNothing)
{
    // The builder would still count 1,234 rows if asked, so an empty result shows that the
    // reported detail tables are what decides.
    Builder->ReportDetails = false;
    TDatabaseMetadata metadata(Connection(), Builder);
    EXPECT_TRUE(metadata.NumberOfDependenteRecords("TB_IMOVEL", 7, false, false).isEmpty());
    EXPECT_EQ(metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 7, true), "");
}

TEST_F(MetadataOnFirebird, CacheKeyedByExactNameAndFailuresNotCached)
{
    // The first lookup throws and must leave nothing in the cache; the second asks the builder
    // again and succeeds, which makes two calls.
    Builder->FailuresLeft = 1;
    TDatabaseMetadata metadata(Connection(), Builder);
    EXPECT_THROW(metadata.HasDetailTables("TB_IMOVEL"), ETarvikPersistenceException);
    EXPECT_TRUE(metadata.HasDetailTables("TB_IMOVEL"));
    EXPECT_EQ(Builder->DetailCalls, 2);

    metadata.DetailTables("TB_IMOVEL");
    metadata.MasterTables("TB_IMOVEL");
    metadata.NumberOfDependenteRecordsText("TB_IMOVEL", 7, false);
    EXPECT_EQ(Builder->DetailCalls, 2);
    // Masters and details are loaded together, so the failed attempt and the good one each asked
    // for the masters once. The three lookups just above added no call.
    EXPECT_EQ(Builder->MasterCalls, 2);

    // The same name in lower case is another key to the cache and costs a new load.
    metadata.HasDetailTables("tb_imovel");
    EXPECT_EQ(Builder->DetailCalls, 3);
}

TEST_F(MetadataOnFirebird, FirebirdBuilderReportsNothing)
{
    TDatabaseMetadata metadata(Connection());
    for (const QString table : {"TB_IMOVEL", "TB_DAM", ""}) {
        EXPECT_FALSE(metadata.HasDetailTables(table));
        EXPECT_TRUE(metadata.MasterTables(table).isEmpty());
        EXPECT_TRUE(metadata.DetailTables(table).isEmpty());
        EXPECT_TRUE(metadata.NumberOfDependenteRecords(table, 7, false, true).isEmpty());
        EXPECT_EQ(metadata.NumberOfDependenteRecordsText(table, 7, true), "");
    }
}

class MetadataOnPostgres : public PostgresTest {};

TEST_F(MetadataOnPostgres, OtherDialectIsRefused)
{
    try {
        // The refusal comes from the constructor, so FAIL is reached only when an object could be
        // built for this dialect.
        TDatabaseMetadata metadata(Connection());
        FAIL() << "no exception";
    } catch (const ESqlDialectNotSupported &e) {
        EXPECT_EQ(e.Message(), "Não existe classe que implementeSql Dialect \"PostgreSQL\" not supported");
    }
}
