// Statements run as they stand on Firebird: a commit the engine refuses (where it checks DDL)
// is reported and leaves no transaction open behind it.

#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"

using namespace Tarvik;

namespace {

class RawStatementsOnFirebird : public FirebirdTest {
protected:
    // Reads the first column of the first row without looking for an end of data, so the statement
    // must return a row, as COUNT(*) does even on an empty table.
    int scalar(const QString &sql)
    {
        IQueryPtr q = TFireDacQuery::New(Connection());
        q->SQL() << sql;
        q->Open();
        return q->Fields()[0].AsInteger();
    }
    // Counts the transactions of this attachment alone. The counting query needs a transaction
    // itself, so callers compare the number with an earlier reading instead of expecting zero.
    int openTransactions()
    {
        return scalar("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    }
};

} // namespace

TEST_F(RawStatementsOnFirebird, DdlRefusedAtCommitIsRaisedAndRolledBack)
{
    // Rows 1 and 2 share 'a', which breaks a unique constraint on U, and row 3 holds NULL, which
    // breaks NOT NULL. Each statement below has its own reason to be refused.
    Db->Exec("CREATE TABLE T (ID INTEGER, U VARCHAR(5));"
             "INSERT INTO T VALUES (1, 'a'); INSERT INTO T VALUES (2, 'a'); INSERT INTO T VALUES (3, NULL)");
    const int before = openTransactions();

    const char *refused[] = {"ALTER TABLE T ADD CONSTRAINT UQ_T_U UNIQUE (U)", "ALTER TABLE T ALTER U SET NOT NULL"};
    for (const char *sql : refused) {
        SCOPED_TRACE(sql);
        try {
            TFireDacQuery::ExecuteRaw(Db->SqlConnection(), sql);
            ADD_FAILURE() << "no error raised";
        } catch (const ESqlError &e) {
            EXPECT_FALSE(e.Message().isEmpty());
            EXPECT_EQ(e.Sql, sql);
        }
        // Checked after each statement, so a transaction left open by the first one is not blamed
        // on the second.
        EXPECT_EQ(openTransactions(), before);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_T_U'"), 0);

    // Another attachment changes the table at once: nothing holds it.
    auto other = Db->NewSqlConnection();
    TFireDacQuery::ExecuteRaw(*other, "ALTER TABLE T ADD X INTEGER");
    // ID and U from the start plus the new X make 3.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T'"), 3);
}

TEST_F(RawStatementsOnFirebird, RowsReturningStatementsAndCallerTransactionsKeepWorking)
{
    Db->Exec("CREATE TABLE T (ID INTEGER)");
    TFireDacQuery::ExecuteRaw(Db->SqlConnection(), "SELECT ID FROM T");
    // The text 'x' cannot become an INTEGER, so this error comes from running the statement, not
    // from a commit.
    EXPECT_THROW(TFireDacQuery::ExecuteRaw(Db->SqlConnection(), "INSERT INTO T VALUES ('x')"), ESqlError);

    Db->SqlConnection().StartTransaction();
    // Within the caller's transaction the raw statement must not commit by itself; otherwise the
    // rollback below would find nothing to undo and the count would be 1.
    TFireDacQuery::ExecuteRaw(Db->SqlConnection(), "INSERT INTO T VALUES (1)");
    Db->SqlConnection().Rollback();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), 0);
    TFireDacQuery::ExecuteRaw(Db->SqlConnection(), "INSERT INTO T VALUES (2)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM T"), 1);
}

TEST_F(RawStatementsOnFirebird, ACommitRefusedOnClosingIsReported)
{
    Db->Exec("CREATE TABLE T (ID INTEGER, U VARCHAR(5)); INSERT INTO T VALUES (1, NULL)");
    auto connection = Db->NewSqlConnection();
    connection->CommitOnDisconnect = true;
    connection->StartTransaction();
    // Raises nothing yet although row 1 holds NULL in U: inside an open transaction the check
    // waits for the commit, which Close makes because CommitOnDisconnect is set.
    TFireDacQuery::ExecuteRaw(*connection, "ALTER TABLE T ALTER U SET NOT NULL");
    EXPECT_THROW(connection->Close(), ETarvikPersistenceException);
    EXPECT_FALSE(connection->Connected());
    EXPECT_FALSE(connection->InTransaction());
    // A flag of 1 would mean that NOT NULL had been stored in spite of the refused commit; a null
    // flag reads as 0.
    EXPECT_EQ(scalar("SELECT RDB$NULL_FLAG FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'T' AND "
                     "RDB$FIELD_NAME = 'U'"),
              0);
}
