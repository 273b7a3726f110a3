// A Firebird connection that keeps its statements: values come back as Qt's own driver gives
// them, a statement is prepared once and runs again after commits and rollbacks, statements
// outside a transaction commit on their own, and switching back gives Qt's driver again.

#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.Driver.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>

using namespace Tarvik;

namespace {

// Starts on Qt's driver with one table that has a column for each type under test; the tests
// switch the connection to kept statements themselves.
class KeptStatements : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        Db->Exec("CREATE TABLE V (ID INTEGER NOT NULL PRIMARY KEY, I INTEGER, B BIGINT, S SMALLINT, "
                 "N NUMERIC(15,2), N4 NUMERIC(9,4), D DOUBLE PRECISION, F FLOAT, C CHAR(3), T VARCHAR(20), "
                 "DT DATE, TS TIMESTAMP, TM TIME, X BLOB SUB_TYPE TEXT, Y BLOB)");
    }
    void TearDown() override
    {
        // Runs even when a test stopped at a failed ASSERT, so the connection is back on Qt's
        // driver before the base class tears down.
        SetKeepStatements(Db->SqlConnection(), false);
        FirebirdTest::TearDown();
    }

    // The rows of a select as the connection's driver gives them.
    std::vector<QVariantList> Rows(const QString &sql, const QVariantList &values = {})
    {
        // Asks for the database on every call, so the same helper reads through whichever driver
        // is installed at that moment.
        QSqlQuery query(Db->SqlConnection().Database());
        query.setForwardOnly(true);
        // EXPECT and not ASSERT, because googletest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        std::vector<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
            rows.push_back(row);
        }
        return rows;
    }
    // Binds by position, so the values must follow the column order of V and fill its 15 columns.
    // A failed ASSERT here ends this helper, not the test that called it.
    void Insert(const QVariantList &values)
    {
        QSqlQuery query(Db->SqlConnection().Database());
        ASSERT_TRUE(query.prepare("INSERT INTO V VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
            << query.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
};

// One value per column of V, in order. Several sit on an edge: 1234.565 has more decimals than
// NUMERIC(15,2), -0.00005 is half a unit of the last place of NUMERIC(9,4), "ab" is shorter than
// CHAR(3), and the bytes include a zero, which is why their length is given.
const QVariantList Values = {1,
                             -7,
                             qint64(9000000000),
                             short(12),
                             1234.565,
                             -0.00005,
                             1.5e10,
                             2.5,
                             QStringLiteral("ab"),
                             QStringLiteral("ação"),
                             QDate(2024, 2, 29),
                             QDateTime(QDate(2024, 3, 1), QTime(13, 14, 15, 160)),
                             QTime(23, 59, 58),
                             QStringLiteral("texto longo çã"),
                             QByteArray("\x00\x01\xff", 3)};

} // namespace

TEST_F(KeptStatements, ValuesAndNullsComeBackAsQtsDriverGivesThem)
{
    const QString select = QStringLiteral("SELECT * FROM V ORDER BY ID");
    // Row 2 has its key and fourteen nulls. Ordered by ID it comes second, so row 0 below is the
    // filled one and row 1 the null one.
    QVariantList nulls{2};
    for (int i = 1; i < Values.size(); ++i)
        nulls << QVariant();

    Insert(Values);
    Insert(nulls);
    const auto byQt = Rows(select);
    // The column description has to be taken before the switch, while Qt's driver still answers.
    const QSqlRecord recordByQt = [&] {
        QSqlQuery query(Db->SqlConnection().Database());
        query.exec(select);
        return query.record();
    }();

    SetKeepStatements(Db->SqlConnection(), true);
    // Proves that the driver was really replaced; otherwise the comparison below would set Qt's
    // driver against itself and pass.
    ASSERT_NE(dynamic_cast<TFirebirdDriver *>(Db->SqlConnection().Database().driver()), nullptr);
    // The rows are written again through the new driver, so binding is compared as well as
    // reading.
    Db->SqlConnection().Database().exec("DELETE FROM V");
    Insert(Values);
    Insert(nulls);
    const auto kept = Rows(select);

    ASSERT_EQ(kept.size(), 2u);
    ASSERT_EQ(byQt.size(), 2u);
    for (size_t r = 0; r < 2; ++r)
        for (int c = 0; c < byQt[r].size(); ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            // The type is checked apart from the value because QVariant can call an int and a
            // 64-bit integer equal when their numbers match. Null is checked apart for a similar
            // reason: a null must keep the type of its column.
            EXPECT_EQ(kept[r][c].metaType(), byQt[r][c].metaType());
            EXPECT_EQ(kept[r][c].isNull(), byQt[r][c].isNull());
            EXPECT_EQ(kept[r][c], byQt[r][c]);
        }
    QSqlQuery query(Db->SqlConnection().Database());
    query.exec(select);
    const QSqlRecord record = query.record();
    ASSERT_EQ(record.count(), recordByQt.count());
    for (int c = 0; c < record.count(); ++c) {
        EXPECT_EQ(record.fieldName(c), recordByQt.fieldName(c));
        EXPECT_EQ(record.field(c).metaType(), recordByQt.field(c).metaType()) << c;
        EXPECT_EQ(record.field(c).precision(), recordByQt.field(c).precision()) << c;
    }
}

TEST_F(KeptStatements, OnePrepareServesEveryTransactionAndRowCountsAndErrorsAreReported)
{
    TSqlConnection &connection = Db->SqlConnection();
    SetKeepStatements(connection, true);
    // The counters belong to the class and not to a connection, so counts from earlier statements
    // have to be cleared first.
    TFirebirdDriver::ResetPrepareCounts();
    const QString insert = QStringLiteral("INSERT INTO V (ID, T) VALUES (:id, :t)");
    // Five transactions run the same text and the third is rolled back. Rows 1, 2, 4 and 5 remain,
    // with one prepare and five executions, as the rolled back one counts too.
    for (int id = 1; id <= 5; ++id) {
        connection.StartTransaction();
        IQueryPtr query = TFireDacQuery::New(Db->Connection());
        query->SQL() << insert;
        query->setParamValue(QStringLiteral("id"), id);
        query->setParamValue(QStringLiteral("t"), QStringLiteral("linha %1").arg(id));
        query->ExecSQL();
        if (id == 3)
            connection.Rollback();
        else
            connection.Commit();
    }
    EXPECT_EQ(Rows("SELECT ID FROM V ORDER BY ID"), (std::vector<QVariantList>{{1}, {2}, {4}, {5}}));
    const auto prepares = TFirebirdDriver::PrepareCounts();
    // The counters are keyed by the text sent to the server, where the named parameters have
    // become question marks.
    EXPECT_EQ(prepares.value(QStringLiteral("INSERT INTO V (ID, T) VALUES (?, ?)")), 1) << prepares.keys().join(" | ").toStdString();
    EXPECT_EQ(TFirebirdDriver::ExecuteCounts().value(QStringLiteral("INSERT INTO V (ID, T) VALUES (?, ?)")), 5);

    QSqlQuery update(connection.Database());
    ASSERT_TRUE(update.prepare("UPDATE V SET T = 'x' WHERE ID > ?"));
    update.bindValue(0, 1);
    ASSERT_TRUE(update.exec());
    // Of rows 1, 2, 4 and 5, three have an ID above 1.
    EXPECT_EQ(update.numRowsAffected(), 3);

    // A statement outside a transaction commits on its own: another attachment sees it.
    auto other = Db->NewSqlConnection();
    QSqlQuery count(other->Database());
    ASSERT_TRUE(count.exec("SELECT COUNT(*) FROM V WHERE T = 'x'") && count.next());
    EXPECT_EQ(count.value(0).toInt(), 3);
    count.finish();

    // Row 1 was committed above, so the primary key refuses this insert. It uses the same text as
    // before, so the failure comes from a statement that has already run well several times.
    IQueryPtr duplicate = TFireDacQuery::New(Db->Connection());
    duplicate->SQL() << insert;
    duplicate->setParamValue(QStringLiteral("id"), 1);
    duplicate->setParamValue(QStringLiteral("t"), QStringLiteral("de novo"));
    EXPECT_THROW(duplicate->ExecSQL(), ESqlError);

    // Back to Qt's driver.
    SetKeepStatements(connection, false);
    EXPECT_EQ(dynamic_cast<TFirebirdDriver *>(connection.Database().driver()), nullptr);
    // Four rows: the refused insert left nothing behind, and the committed ones are visible
    // through Qt's driver.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM V").front().front().toInt(), 4);
}
