/*
 * Checks the text-level SQL helpers without a database: finding named parameters, splitting
 * scripts into commands, and recognising plain and quoted identifiers.
 */
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.SqlText.h"

#include <gtest/gtest.h>

using namespace Tarvik;

TEST(SqlText, ParametersInOrderOfFirstAppearance)
{
    // Names ignore case, so :a is the second use of :A and Occurrences, which indexes Names, reads
    // 0, 1, 0. Colons inside strings, comments and the :: cast are left untouched.
    const TParsedSql p = ParseSqlParameters(
        "select * from t where a = :A and b = :B or a2 = :a and s = ':X' /* :Y */ and c::int = 1 -- :Z\n");
    EXPECT_EQ(p.Names, QStringList({"A", "B"}));
    EXPECT_EQ(p.Occurrences, QList<int>({0, 1, 0}));
    EXPECT_EQ(p.Positional,
              "select * from t where a = ? and b = ? or a2 = ? and s = ':X' /* :Y */ and c::int = 1 -- :Z\n");
}

TEST(SqlText, ScriptSplitHonoursSetTerm)
{
    // SET TERM switches the terminator to ^, so the semicolons in the procedure body do not split
    // it. The SET TERM lines themselves and comments outside commands are not returned.
    const QString script = "CREATE TABLE T (A INTEGER);\n"
                           "-- a comment; with a semicolon\n"
                           "SET TERM ^ ;\n"
                           "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES (1);\nEND^\n"
                           "SET TERM ; ^\n"
                           "INSERT INTO T VALUES (';');\n"
                           "/* trailing comment */";
    const QStringList commands = SplitSqlScript(script);
    ASSERT_EQ(commands.size(), 3);
    EXPECT_EQ(commands[0], "CREATE TABLE T (A INTEGER)");
    EXPECT_EQ(commands[1], "CREATE PROCEDURE P AS\nBEGIN\n  INSERT INTO T VALUES (1);\nEND");
    EXPECT_EQ(commands[2], "INSERT INTO T VALUES (';')");
    EXPECT_TRUE(SplitSqlScript("  \n -- nothing\n").isEmpty());
}

TEST(SqlText, IdentifierCheck)
{
    for (const char *good : {"TB_DAM", "_x", "LOG_GERAL_PK", "a$1"})
        EXPECT_TRUE(IsSqlIdentifier(good)) << good;
    for (const char *bad : {"", "1A", "A B", "A;DROP", "A\n", "\"A\"", "A-B"})
        EXPECT_FALSE(IsSqlIdentifier(bad)) << bad;
}

TEST(SqlText, QuotedIdentifierCheckAndStoredName)
{
    for (const char *good : {"\"$config\"", "\"Acesso\"", "\"1a\""})
        EXPECT_TRUE(IsQuotedSqlIdentifier(good)) << good;
    // Both quotes are required, with something between them, and no space, semicolon or further
    // quote inside.
    for (const char *bad : {"$config", "\"\"", "\"a\"b\"", "\"a b\"", "\"a;\"", "\"a", "a\""})
        EXPECT_FALSE(IsQuotedSqlIdentifier(bad)) << bad;
    // Quotes are dropped and the case kept; an unquoted name is folded to lower case.
    EXPECT_EQ(StoredSqlIdentifier(QStringLiteral("\"$Config\"")), QStringLiteral("$Config"));
    EXPECT_EQ(StoredSqlIdentifier(QStringLiteral("ACESSO")), QStringLiteral("acesso"));
}
