// PostgreSQL connections over our driver: what it writes and reads is what Qt's own driver writes
// and reads, in every type, with the session in another zone than the program too; its errors
// read the same; a statement is prepared once per connection, values never in its text, and runs
// again after commits, rollbacks and a change of the table it reads.

#include "TestPostgres.h"

#include "Tarvik.Persistence.Postgres.Driver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include <cstdlib>
#include <ctime>

using namespace Tarvik;

namespace {

// The program's local zone for the length of a test.
class TLocalZone {
public:
    // The initialisers read the old zone before the body overwrites it. FHad is kept apart from
    // FOld because an empty TZ is not the same as an unset one, and the destructor must restore
    // whichever it was.
    explicit TLocalZone(const char *zone) : FOld(qgetenv("TZ")), FHad(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone; tzset makes it read TZ again, here and after the restore.
        tzset();
    }
    ~TLocalZone()
    {
        if (FHad)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray FOld;
    bool FHad;
};

// Holds two connections to the same database, one through Qt's QPSQL driver and one through ours,
// so a test can run the same statement on both and compare the outcomes.
class PostgresDriver : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // The column order is a contract: values(), nulls() and Insert fill the table by position,
        // and the tests address columns by index. by_qt records which driver wrote a row.
        Pg->Exec("CREATE TABLE v (id INTEGER PRIMARY KEY, by_qt BOOLEAN, s SMALLINT, i INTEGER, b BIGINT, "
                 "n NUMERIC(15,2), n4 NUMERIC(9,4), d DOUBLE PRECISION, l BOOLEAN, c CHAR(3), t VARCHAR(40), "
                 "x TEXT, dt DATE, tm TIME, ts TIMESTAMP, tz TIMESTAMPTZ, y BYTEA)");
        const std::unique_ptr<TSqlConnection> definition = Pg->NewSqlConnection();
        // QSqlDatabase connection names are global to the process, and adding a name twice
        // replaces the earlier connection, so each test gets a unique one.
        FQtName = QStringLiteral("qt_") + QUuid::createUuid().toString(QUuid::Id128);
        QSqlDatabase qt = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FQtName);
        qt.setHostName(QStringLiteral("127.0.0.1"));
        qt.setPort(TTestPostgresDatabase::ServerPort());
        qt.setDatabaseName(definition->Param(QStringLiteral("Database")));
        qt.setUserName(QStringLiteral("postgres"));
        ASSERT_TRUE(qt.open()) << qt.lastError().text().toStdString();
        // Makes sure the second connection really runs on TPostgresDriver; otherwise the
        // comparisons could pass by setting Qt's driver against itself.
        ASSERT_NE(dynamic_cast<TPostgresDriver *>(Ours().driver()), nullptr);
    }
    void TearDown() override
    {
        // The false argument fetches the handle without reopening the connection. The temporary
        // handle is gone by the end of the statement, as removeDatabase requires that no handle is
        // still in use.
        QSqlDatabase::database(FQtName, false).close();
        QSqlDatabase::removeDatabase(FQtName);
        PostgresTest::TearDown();
    }

    QSqlDatabase Qt() { return QSqlDatabase::database(FQtName); }
    QSqlDatabase &Ours() { return Pg->SqlConnection().Database(); }

    // Values are bound by position from 0. A failed ASSERT leaves only this function, not the
    // calling test, which goes on with the query as it is.
    static void Run(QSqlQuery &query, const QString &sql, const QVariantList &values)
    {
        ASSERT_TRUE(query.prepare(sql)) << query.lastError().text().toStdString();
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
    }
    // Copies the whole result into memory, so that results of both drivers can be compared after
    // their queries are gone.
    static std::vector<QVariantList> Rows(QSqlDatabase database, const QString &sql)
    {
        QSqlQuery query(database);
        query.setForwardOnly(true);
        Run(query, sql, {});
        std::vector<QVariantList> rows;
        while (query.next()) {
            QVariantList row;
            for (int c = 0; c < query.record().count(); ++c)
                row << query.value(c);
            rows.push_back(row);
        }
        return rows;
    }

    QString FQtName;
};

// One row of every type, then one of nulls.
QVariantList values(int id, bool byQt)
{
    // One value per column of v, in table order. 1234.565 and -0.00005 have one decimal more than
    // their columns hold, so the server's rounding has to come out alike for both drivers. "ab" is
    // shorter than its CHAR(3), the text holds quotes, a backslash and a question mark that is no
    // placeholder, and the bytes need an explicit length of 5 because the first one is zero.
    return {id,
            byQt,
            short(-12),
            -7,
            qint64(9000000000123),
            1234.565,
            -0.00005,
            1.5e10 / 3,
            true,
            QStringLiteral("ab"),
            QStringLiteral("ação 'aspas' \\ barra ?"),
            QStringLiteral("texto longo çã\ncom linhas"),
            QDate(2024, 2, 29),
            QTime(23, 59, 58, 120),
            QDateTime(QDate(2024, 3, 1), QTime(13, 14, 15, 160)),
            QDateTime(QDate(2024, 7, 1), QTime(0, 30, 0, 5)),
            QByteArray("\x00\x01\xff\\'", 5)};
}

QVariantList nulls(int id, bool byQt)
{
    QVariantList row{id, byQt};
    const QVariantList typed = values(id, byQt);
    // Starts after id and by_qt, which keep their values. Each other entry is a null that still
    // carries the type of its counterpart in values(), so typed nulls are bound.
    for (int i = 2; i < typed.size(); ++i)
        row << QVariant(typed[i].metaType());
    return row;
}

const QString Insert = QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

} // namespace

TEST_F(PostgresDriver, WritesAndReadsEveryTypeAsQtsDriverInAnySessionZone)
{
    // The program's zone stays fixed while the session zone changes: the first round has both
    // equal, the other two have them apart.
    const TLocalZone local("America/Sao_Paulo");
    for (const char *sessionZone : {"America/Sao_Paulo", "UTC", "Asia/Tokyo"}) {
        SCOPED_TRACE(sessionZone);
        // The session zone belongs to a connection, so it must be set on both.
        for (QSqlDatabase database : {Qt(), Ours()}) {
            QSqlQuery query(database);
            ASSERT_TRUE(query.exec(QStringLiteral("SET TIME ZONE '%1'").arg(QLatin1String(sessionZone))));
        }
        QSqlQuery(Ours()).exec(QStringLiteral("DELETE FROM v"));
        for (const bool byQt : {true, false}) {
            QSqlQuery query(byQt ? Qt() : Ours());
            // Qt's driver writes ids 1 and 3, ours 2 and 4: first the values, then the nulls. The
            // join on id + 1 below therefore pairs 1 with 2 and 3 with 4.
            Run(query, Insert, values(byQt ? 1 : 2, byQt));
            Run(query, Insert, nulls(byQt ? 3 : 4, byQt));
        }
        // Stored alike: the server's own text of each column, compared side by side.
        const auto stored = Rows(Ours(), QStringLiteral("SELECT a.s::text, a.i::text, a.b::text, a.n::text, a.n4::text, "
                                                        "a.d::text, a.l::text, a.c, a.t, a.x, a.dt::text, a.tm::text, "
                                                        "a.ts::text, a.tz::text, encode(a.y, 'hex'), b.s::text, b.i::text, "
                                                        "b.b::text, b.n::text, b.n4::text, b.d::text, b.l::text, b.c, b.t, "
                                                        "b.x, b.dt::text, b.tm::text, b.ts::text, b.tz::text, "
                                                        "encode(b.y, 'hex') FROM v a JOIN v b ON b.id = a.id + 1 "
                                                        "WHERE a.by_qt ORDER BY a.id"));
        ASSERT_EQ(stored.size(), 2u);
        for (const QVariantList &row : stored)
            for (int c = 0; c < 15; ++c)
                EXPECT_EQ(row[c + 15], row[c]) << "column " << c;

        // Read alike, type, null and value.
        const QString select = QStringLiteral("SELECT * FROM v ORDER BY id");
        const auto byQt = Rows(Qt(), select);
        const auto byUs = Rows(Ours(), select);
        ASSERT_EQ(byQt.size(), 4u);
        ASSERT_EQ(byUs.size(), 4u);
        for (size_t r = 0; r < byQt.size(); ++r)
            for (int c = 0; c < byQt[r].size(); ++c) {
                SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
                // Type and null state are checked apart from the value, because QVariant can find
                // numbers of different types equal.
                EXPECT_EQ(byUs[r][c].metaType(), byQt[r][c].metaType());
                EXPECT_EQ(byUs[r][c].isNull(), byQt[r][c].isNull());
                EXPECT_EQ(byUs[r][c], byQt[r][c]);
            }
        // What was written comes back: texts, dates, times, bytes, the instant of a timestamptz
        // and, read in the zone it was written in, the wall clock of a timestamp.
        const QVariantList written = values(2, false);
        // Row 1 is id 2, our row of values. Left out are the numerics at 5 and 6, which the server
        // rounds, and the CHAR(3) at 9, which it pads; 14 is the timestamp, checked below.
        for (const int c : {10, 11, 12, 13, 15, 16})
            EXPECT_EQ(byUs[1][c], written[c]) << "column " << c;
        if (qstrcmp(sessionZone, "America/Sao_Paulo") == 0)
            EXPECT_EQ(byUs[1][14], written[14]);
    }
    QSqlQuery query(Ours());
    Run(query, QStringLiteral("SELECT * FROM v"), {});
    QSqlQuery byQt(Qt());
    Run(byQt, QStringLiteral("SELECT * FROM v"), {});
    const QSqlRecord record = query.record(), recordByQt = byQt.record();
    ASSERT_EQ(record.count(), recordByQt.count());
    for (int c = 0; c < record.count(); ++c) {
        EXPECT_EQ(record.fieldName(c), recordByQt.fieldName(c));
        EXPECT_EQ(record.field(c).metaType(), recordByQt.field(c).metaType()) << c;
        EXPECT_EQ(record.field(c).length(), recordByQt.field(c).length()) << c;
        EXPECT_EQ(record.field(c).precision(), recordByQt.field(c).precision()) << c;
    }
}

TEST_F(PostgresDriver, RefusalsReadAsQtsDriverWordsThem)
{
    // Seeds id 1, so the INSERT below breaks the primary key and the UPDATE has a row to work on.
    QSqlQuery(Ours()).exec(QStringLiteral("INSERT INTO v (id) VALUES (1)"));
    for (const QString &sql : {QStringLiteral("INSERT INTO v (id, t) VALUES (?, ?)"),
                               QStringLiteral("UPDATE v SET s = ? WHERE id = ?")}) {
        // 70000 does not fit the SMALLINT column s, whose largest value is 32767.
        const QVariantList args = sql.startsWith(u'I') ? QVariantList{1, QStringLiteral("x")} : QVariantList{70000, 1};
        QSqlQuery byQt(Qt()), byUs(Ours());
        for (QSqlQuery *query : {&byQt, &byUs}) {
            ASSERT_TRUE(query->prepare(sql));
            for (int i = 0; i < args.size(); ++i)
                query->bindValue(i, args[i]);
            EXPECT_FALSE(query->exec());
        }
        // The native code is the SQLSTATE: 23505 for the duplicate key, 22003 for the number out
        // of range.
        EXPECT_EQ(byUs.lastError().nativeErrorCode(), byQt.lastError().nativeErrorCode()) << sql.toStdString();
        // The server words a parameter out of its column's range otherwise than a literal.
        if (sql.startsWith(u'I'))
            EXPECT_EQ(byUs.lastError().databaseText(), byQt.lastError().databaseText());
        else
            EXPECT_TRUE(byUs.lastError().databaseText().endsWith(QStringLiteral("(22003)")));
        EXPECT_EQ(byUs.lastError().driverText(), byQt.lastError().driverText());
        EXPECT_EQ(byUs.lastError().type(), byQt.lastError().type());
    }
    // A commit of a failed transaction is refused, as by Qt's driver.
    ASSERT_TRUE(Ours().transaction());
    EXPECT_FALSE(QSqlQuery(Ours()).exec(QStringLiteral("SELECT 1/0")));
    // PostgreSQL answers COMMIT in a failed transaction with a rollback and not with an error, so
    // the driver itself has to notice that nothing was committed.
    EXPECT_FALSE(Ours().commit());
    EXPECT_EQ(Ours().lastError().type(), QSqlError::TransactionError);
    QSqlQuery bad(Ours());
    EXPECT_FALSE(bad.prepare(QStringLiteral("SELECT nada FROM v")));
    // 42703 is the SQLSTATE for an undefined column. It already arrives from prepare, since the
    // server parses the statement there.
    EXPECT_EQ(bad.lastError().nativeErrorCode(), QStringLiteral("42703"));
}

TEST_F(PostgresDriver, AStatementIsPreparedOncePerConnectionWithItsValuesApart)
{
    // The counts are static, shared by all connections, so what earlier tests prepared must be
    // cleared first.
    TPostgresDriver::ResetPrepareCounts();
    const QString insert = QStringLiteral("INSERT INTO v (id, t) VALUES (?, ?)");
    TSqlConnection &connection = Pg->SqlConnection();
    for (int id = 1; id <= 6; ++id) {
        connection.StartTransaction();
        // A new query object each round: the reuse has to come from the connection and not from
        // the object.
        QSqlQuery query(connection.Database());
        Run(query, insert, {id, QStringLiteral("linha '%1'").arg(id)});
        if (id == 3)
            connection.Rollback();
        else
            connection.Commit();
    }
    // Prepared statements survive a rollback on the server, so one preparation serves all six
    // rounds. The row of id 3 was rolled back, which leaves 5 of 6.
    EXPECT_EQ(TPostgresDriver::PrepareCounts().value(insert), 1);
    const auto rows = Rows(Ours(), QStringLiteral("SELECT count(*) FROM v"));
    EXPECT_EQ(rows[0][0].toInt(), 5);
    // The server holds the text with its parameters; no value was ever written into it.
    const auto kept = Rows(Ours(), QStringLiteral("SELECT statement FROM pg_prepared_statements WHERE statement LIKE 'INSERT%'"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0].toString(), QStringLiteral("INSERT INTO v (id, t) VALUES ($1, $2)"));

    // A table read with * changes its columns: the statement is prepared again.
    const QString all = QStringLiteral("SELECT * FROM v WHERE id = ?");
    QSqlQuery query(Ours());
    Run(query, all, {1});
    const int columns = query.record().count();
    // PostgreSQL refuses to run a prepared statement whose result columns have changed. The next
    // Run must still succeed and show the new last column, filled with 5 by its default in the
    // existing row.
    QSqlQuery(Ours()).exec(QStringLiteral("ALTER TABLE v ADD COLUMN extra INTEGER DEFAULT 5"));
    Run(query, all, {1});
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.record().count(), columns + 1);
    EXPECT_EQ(query.value(columns).toInt(), 5);
    // Closing forgets them all.
    connection.Close();
    connection.Open();
    // Prepared statements live as long as their server session, so the reopened connection starts
    // with none. The LIKE pattern keeps this SELECT itself out of the result.
    EXPECT_TRUE(Rows(Ours(), QStringLiteral("SELECT name FROM pg_prepared_statements WHERE statement LIKE 'INSERT%'")).empty());
}
