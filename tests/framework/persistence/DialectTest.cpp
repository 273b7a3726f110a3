/*
 * Checks which SQL dialect a connection ends up with and the SQL fragments that dialect produces.
 * The path starts at the DriverID parameter: a lookup turns it into a shared dialect object, or
 * into nothing for an unknown id, and the connection exposes that object and its name. The later
 * tests skip the connection, take the two dialects directly and compare exact text for column
 * types, paging, sequences, LIKE and server versions. No database is opened, so a wrong character
 * in generated SQL shows up here without a server.
 */
#include "TestHelpers.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Mapping.h"

#include <gtest/gtest.h>

using namespace Tarvik;

TEST(Dialect, ChosenFromTheDriverId)
{
    const struct {
        QString DriverId;
        const TDialect *Expected;
    } cases[] = {
        {"", &TDialect::Of(TSqlDialect::Firebird)},   {"FB", &TDialect::Of(TSqlDialect::Firebird)},
        {"fb", &TDialect::Of(TSqlDialect::Firebird)}, {"PG", &TDialect::Of(TSqlDialect::PostgreSQL)},
        {"pg", &TDialect::Of(TSqlDialect::PostgreSQL)}, {"SQL-X", nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TDialect::ForDriverId(c.DriverId), c.Expected) << c.DriverId.toStdString();
        TSqlConnection connection;
        connection.SetParam("DriverID", c.DriverId);
        if (c.Expected) {
            // Compares addresses, not contents: a dialect is one shared object, so the connection
            // and both lookups must lead to the same instance.
            EXPECT_EQ(&connection.Dialect(), c.Expected);
            EXPECT_EQ(connection.SqlDialect(), c.Expected->Name());
            EXPECT_EQ(&TDialect::Named(connection.SqlDialect()), c.Expected);
        } else {
            // The name of an unknown driver is still readable, because error messages quote it;
            // asking for the dialect object is what throws.
            EXPECT_EQ(connection.SqlDialect(), "SQL-X");
            EXPECT_EQ(messageOf<ESqlDialectNotSupported>([&] { connection.Dialect(); }),
                      "Dialeto SQL não suportado: \"SQL-X\".");
        }
    }
    // A connection changes dialect with its DriverID.
    TSqlConnection connection;
    // No DriverID has been set yet, which counts the same as an empty one and gives Firebird.
    EXPECT_EQ(connection.Dialect().Kind(), TSqlDialect::Firebird);
    connection.SetParam("DriverID", "PG");
    EXPECT_EQ(connection.Dialect().Kind(), TSqlDialect::PostgreSQL);
}

TEST(Dialect, UnknownDriverIsRefusedOnOpen)
{
    // Not opened as Firebird by default: nothing of the definition is sent anywhere.
    TSqlConnection connection;
    connection.SetParam("DriverID", "SQL-X");
    EXPECT_EQ(messageOf<ETarvikPersistenceException>([&] { connection.Open(); }),
              "Driver de banco de dados indisponível para \"SQL-X\".");
    EXPECT_FALSE(connection.Connected());
}

TEST(Dialect, ColumnTypesOfTheMapping)
{
    const TDialect &fb = TDialect::Of(TSqlDialect::Firebird);
    const TDialect &pg = TDialect::Of(TSqlDialect::PostgreSQL);
    const struct {
        TFieldType Type;
        QString Firebird, PostgreSQL;
    } cases[] = {
        {TFieldType::Integer, "INTEGER", "INTEGER"},
        {TFieldType::BigInt, "BIGINT", "BIGINT"},
        {TFieldType::Float, "DOUBLE PRECISION", "DOUBLE PRECISION"},
        {TFieldType::Numeric, "NUMERIC(15,2)", "NUMERIC(15,2)"},
        {TFieldType::String, "VARCHAR(40)", "VARCHAR(40)"},
        {TFieldType::Memo, "BLOB SUB_TYPE TEXT", "TEXT"},
        {TFieldType::Date, "DATE", "DATE"},
        {TFieldType::DateTime, "TIMESTAMP", "TIMESTAMP"},
        {TFieldType::Time, "TIME", "TIME"},
        {TFieldType::Boolean, "BOOLEAN", "BOOLEAN"},
        {TFieldType::Blob, "BLOB", "BYTEA"},
    };
    for (const auto &c : cases) {
        // 40 is the length, 15 the precision and 2 the scale. They are passed for every type, but
        // just String and Numeric show them in their text.
        EXPECT_EQ(fb.ColumnType(c.Type, 40, 15, 2), c.Firebird);
        EXPECT_EQ(pg.ColumnType(c.Type, 40, 15, 2), c.PostgreSQL);
    }
}

TEST(Dialect, PagingSequencesAndLike)
{
    const TDialect &fb = TDialect::Of(TSqlDialect::Firebird);
    const TDialect &pg = TDialect::Of(TSqlDialect::PostgreSQL);
    // The bar marks where the select list would stand: Firebird pages right after SELECT,
    // PostgreSQL at the end of the statement, and the other position stays empty.
    EXPECT_EQ(fb.PagingAfterSelect(10, 20) + "|" + fb.PagingAtEnd(10, 20), "FIRST 10 SKIP 20 |");
    EXPECT_EQ(pg.PagingAfterSelect(10, 20) + "|" + pg.PagingAtEnd(10, 20), "| LIMIT 10 OFFSET 20");
    // A limit of -1 means no limit, so with nothing to skip no paging text appears. Zero is a real
    // limit, as the next check shows.
    EXPECT_EQ(fb.PagingAfterSelect(-1, 0) + pg.PagingAtEnd(-1, 0), "");
    EXPECT_EQ(fb.PagingAfterSelect(0, 0), "FIRST 0 ");
    EXPECT_EQ(fb.NextSequenceValue("S_PK"), "GEN_ID(S_PK, 1)");
    EXPECT_EQ(pg.NextSequenceValue("s_pk"), "nextval('s_pk')");
    EXPECT_EQ(fb.LikeBound(), " LIKE ?");
    // PostgreSQL treats a backslash in a pattern as an escape by default; the empty ESCAPE turns
    // that off, so both databases match alike.
    EXPECT_EQ(pg.LikeBound(), " LIKE ? ESCAPE ''");
    EXPECT_EQ(pg.VersionText("PostgreSQL 15.5 (Debian 15.5-0+deb12u1) on x86_64"), "PostgreSQL 15.5");
    EXPECT_EQ(fb.VersionText("3.0.11"), "Firebird 3.0.11");
}
