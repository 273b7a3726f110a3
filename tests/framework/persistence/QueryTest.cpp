/*
 * Exercises the query wrapper, the persistence utilities and the script runner, mostly on a
 * Firebird database and partly on connections that are never opened. The wrapper tests follow a
 * query from SQL text through parameters to execution and the reading of rows. The script tests
 * show how the handling of errors depends on who owns the transaction, and they count rows from a
 * second connection, because that one sees only what was committed.
 */
#include "TestDatabase.h"
#include "TestHelpers.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Script.h"
#include "Tarvik.Persistence.SqlBuilder.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

namespace {

// A connection of another kind than the adapter.
class TOtherConnection : public IDBConnection {
public:
    // The methods do nothing, since only the type matters: the wrapper has to reject a connection
    // that is valid but not its own adapter.
    void Connect() override {}
    void Disconnect() override {}
    bool IsConnected() override { return false; }
    QString SqlDialect() override { return QStringLiteral("Other"); }
    void StartTransaction() override {}
    void Commit() override {}
    void Rollback() override {}
    bool InTransaction() override { return false; }
};

} // namespace

TEST(QueryWrapper, RefusesMissingOrForeignConnection)
{
    EXPECT_EQ(messageOf<EDBConnectionIsNull>([] { TFireDacQuery::New(nullptr); }), "IDBConnection is null");
    EXPECT_EQ(messageOf<ETarvikPersistenceException>(
                  [] { TFireDacQuery::New(std::make_shared<TOtherConnection>()); }),
              "A conexão atribuída não é do tipo \"TFireDacConnectionAdapter\".");
}

TEST(QueryWrapper, ProcedureCallTexts)
{
    // Values become literals in the text, with inner quotes doubled: O'Neil turns into 'O''Neil'.
    // With no values the parentheses are left out as well.
    EXPECT_EQ(TSQLBuilder::getSqlExecuteProcedure("IPTU_LOTE_PROCESSA", {57}),
              "EXECUTE PROCEDURE IPTU_LOTE_PROCESSA(57)");
    EXPECT_EQ(TSQLBuilder::getSqlExecuteProcedure("P", {1, QStringLiteral("O'Neil")}),
              "EXECUTE PROCEDURE P(1, 'O''Neil')");
    EXPECT_EQ(TSQLBuilder::getSqlExecuteProcedure("P", {}), "EXECUTE PROCEDURE P");
}

class QueryOnFirebird : public FirebirdTest {};

TEST_F(QueryOnFirebird, ParametersNamesValuesAndRows)
{
    Db->Exec("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(40), VALOR NUMERIC(15,2), DT DATE)");
    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << "INSERT INTO T (ID, NOME, VALOR, DT) VALUES (:ID, :NOME, :VALOR, :DT)";
    // The parameters come from the SQL text in order of appearance, named without the colon.
    EXPECT_EQ(q->ParamCount(), 4);
    EXPECT_EQ(q->getParamName(0), "ID");
    EXPECT_EQ(q->getParamName(3), "DT");
    for (int i = 1; i <= 120; ++i) {
        q->setParamValue("ID", i);
        // Index 1 is NOME, since positions start at 0; names and positions reach the same
        // parameters.
        q->setParamValue(1, QStringLiteral("Nome '%1' ação").arg(i));
        q->setParamValue("VALOR", 1.15 * i);
        q->setParamValue("DT", QDate(2024, 3, 5));
        q->ExecSQL();
    }
    // The name is matched regardless of case, and the value of the last execution remains after
    // ExecSQL.
    EXPECT_EQ(q->getParamValue("nome").toString(), "Nome '120' ação");

    IQueryPtr s = TFireDacQuery::New(Connection());
    s->SQL() << "SELECT ID, NOME, VALOR, DT FROM T WHERE ID >= :A ORDER BY ID";
    s->setParamValue("A", 1);
    s->Open();
    EXPECT_TRUE(s->Active());
    EXPECT_EQ(s->RecordCount(), TDataSet::RowsetSize); // visible mode: rows fetched so far
    EXPECT_EQ(s->Fields().FieldByName("nome").AsString(), "Nome '1' ação");
    EXPECT_DOUBLE_EQ(s->Fields().FieldByName("VALOR").AsFloat(), 1.15);
    EXPECT_EQ(s->Fields()[3].AsDate(), QDate(2024, 3, 5));
    int rows = 0;
    // The loop fetches the remaining rowsets, so RecordCount grows to the full 120 once the end is
    // reached.
    for (TDataSet &ds = s->getDataset(); !ds.Eof(); ds.Next())
        ++rows;
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(s->RecordCount(), 120);

    // The second argument selects total mode, where RecordCount gives all 120 rows right after
    // Open, before they are read.
    IQueryPtr total = TFireDacQuery::New(Connection(), true);
    EXPECT_TRUE(total->RecordCountModeTotal());
    total->SQL() << "SELECT ID FROM T";
    total->Open();
    EXPECT_EQ(total->RecordCount(), 120);
}

TEST_F(QueryOnFirebird, ExecSqlWithTextReplacesAndCloses)
{
    Db->Exec("CREATE TABLE T (ID INTEGER)");
    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << "SELECT ID FROM T";
    q->Open();
    // Passing a text replaces the SELECT held by the query and closes its open result before the
    // insert counts as done.
    q->ExecSQL("INSERT INTO T VALUES (7)");
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(q->SQL(), QStringList{"INSERT INTO T VALUES (7)"});
    EXPECT_THROW(q->ExecSQL("INSERT INTO NO_SUCH_TABLE VALUES (1)"), ESqlError);
}

TEST_F(QueryOnFirebird, ExecuteProcedureBindsItsValues)
{
    // The procedure body contains semicolons, so the terminator is switched to ^ around it;
    // otherwise the script would be cut inside the body.
    Db->Exec("CREATE TABLE T (ID INTEGER, NOME VARCHAR(20));\n"
             "SET TERM ^ ;\n"
             "CREATE PROCEDURE P_INS (AID INTEGER, ANOME VARCHAR(20)) AS BEGIN INSERT INTO T VALUES (:AID, :ANOME); END^\n"
             "SET TERM ; ^");
    IQueryPtr q = TFireDacQuery::New(Connection());
    q->ExecuteProcedure("P_INS", {5, QStringLiteral("D'Ávila")});
    // SQL() shows the call with its values as literals; the SELECT below confirms that a single
    // quote was stored.
    EXPECT_EQ(q->SQL().join(""), "EXECUTE PROCEDURE P_INS(5, 'D''Ávila')");
    q->SQL() = QStringList{"SELECT NOME FROM T WHERE ID = 5"};
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsString(), "D'Ávila");
    // The procedure name is part of the SQL text, so one that is not a plain identifier is refused
    // with an exception.
    EXPECT_THROW(q->ExecuteProcedure("P_INS; DROP TABLE T", {1}), ETarvikPersistenceException);
}

TEST_F(QueryOnFirebird, SequencesServerClockAndVersion)
{
    Db->Exec("CREATE SEQUENCE S");
    // The last argument tells whether the sequence advances. With false the same number is read
    // twice; with true it moves by one, and after being set to 10 it gives 11.
    const int first = TPersistenceUtils::SequenceValue(Connection(), "S", false);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(Connection(), "S", false), first);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(Connection(), "S", true), first + 1);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(Connection(), "S", true), first + 2);
    TPersistenceUtils::SetSequenceValue(Connection(), "S", 10);
    EXPECT_EQ(TPersistenceUtils::SequenceValue(Connection(), "S", true), 11);
    EXPECT_THROW(TPersistenceUtils::SequenceValue(Connection(), "S, 1) from RDB$DATABASE; --", true),
                 ETarvikPersistenceException);

    IQueryPtr q = TFireDacQuery::New(Connection());
    EXPECT_TRUE(TPersistenceUtils::getVersaoBanco(q).startsWith("Firebird 3."));
    EXPECT_TRUE(TPersistenceUtils::getData(q).isValid());
    EXPECT_TRUE(TPersistenceUtils::getDataHora(q).isValid());
}

TEST(PersistenceUtils, ConnectionParametersAndClone)
{
    auto c = std::make_unique<TSqlConnection>();
    c->SetParam("DriverID", "PG");
    c->SetParam("Server", "db.local");
    c->SetParam("Database", "klv");
    c->SetParam("User_Name", "u");
    c->SetParam("Password", "p");
    c->SetParam("ApplicationName", "app");
    c->LoginPrompt = true;
    auto pgClone = TPersistenceUtils::CloneConnection(*c);
    EXPECT_EQ(pgClone->Param("ApplicationName"), "app");
    EXPECT_TRUE(pgClone->LoginPrompt);
    // The clone takes over ApplicationName under PG but not under FB, with the source parameters
    // otherwise unchanged.
    c->SetParam("DriverID", "FB");
    EXPECT_FALSE(TPersistenceUtils::CloneConnection(*c)->HasParam("ApplicationName"));

    // The adapter takes ownership and c is null from here on, so later changes go through the
    // adapter.
    IDBConnectionPtr adapter = std::make_shared<TFireDacConnectionAdapter>(std::move(c));
    const RDBConnectionParams params = TPersistenceUtils::GetDBConnectionParams(adapter);
    EXPECT_EQ(params.Hostname, "db.local");
    EXPECT_EQ(params.Port, 0);
    EXPECT_EQ(params.Password, "p");
    EXPECT_EQ(messageOf<Exception>([&] { TPersistenceUtils::GetDBConnectionParams(std::make_shared<TOtherConnection>()); }),
              "TPersistenceUtils.getConnectionParams");
    EXPECT_THROW(TPersistenceUtils::getPathBanco(adapter), Exception); // empty port
    TPersistenceUtils::SetDBConnectionParams(adapter, {"h", "/d.fdb", "u2", "p2", 3050});
    static_cast<TFireDacConnectionAdapter &>(*adapter).Connection().SetParam("Port", "3050");
    // The path is put together as host/port:database, which is why the port was needed above.
    EXPECT_EQ(TPersistenceUtils::getPathBanco(adapter), "h/3050:/d.fdb");
}

TEST(PersistenceUtils, DateOfUnknownDialectIsZeroWithoutDatabase)
{
    auto c = std::make_unique<TSqlConnection>();
    c->SetParam("DriverID", "SQL-X");
    IQueryPtr q = TFireDacQuery::New(std::make_shared<TFireDacConnectionAdapter>(std::move(c)));
    // The connection has no server or database set, so these answers cannot come from a query: for
    // a driver it does not know, the utility returns an invalid date.
    EXPECT_FALSE(TPersistenceUtils::getData(q).isValid());
    EXPECT_FALSE(TPersistenceUtils::getDataHora(q).isValid());
    EXPECT_EQ(TPersistenceUtils::getVersaoBanco(q), "");
}

class ScriptOnFirebird : public FirebirdTest {};

TEST_F(ScriptOnFirebird, CreatesProcedureAcrossTerminatorChange)
{
    TSqlScriptRunner::Execute(Db->SqlConnection(),
                              "CREATE TABLE T (ID INTEGER);\n"
                              "SET TERM ^ ;\n"
                              "CREATE PROCEDURE DOBRO (X INTEGER) RETURNS (Y INTEGER) AS\n"
                              "BEGIN\n  Y = X * 2;\n  SUSPEND;\nEND^\n"
                              "SET TERM ; ^\n");
    IQueryPtr q = TFireDacQuery::New(Connection());
    // SUSPEND hands out a row, which makes the procedure selectable like a table; 21 * 2 gives 42.
    q->SQL() << "SELECT Y FROM DOBRO(:X)";
    q->setParamValue("X", 21);
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 42);
}

TEST_F(ScriptOnFirebird, FailingCommandDoesNotStopTheRest)
{
    Db->Exec("CREATE TABLE T (ID INTEGER)");
    // Run reports failures in its result instead of throwing: both commands are counted, and the
    // second insert happens despite the first one failing.
    const TScriptResult result =
        TSqlScriptRunner::Run(Db->SqlConnection(), "INSERT INTO NO_SUCH VALUES (1);\nINSERT INTO T VALUES (2);");
    EXPECT_EQ(result.CommandCount, 2);
    EXPECT_EQ(result.ErrorCount, 1);
    EXPECT_TRUE(result.LastError().contains("NO_SUCH")) << result.LastError().toStdString();
    // Execute also carries on to the end outside a transaction and throws only afterwards, so the
    // value 3 is stored as well.
    EXPECT_THROW(TSqlScriptRunner::Execute(Db->SqlConnection(), "INSERT INTO NO_SUCH VALUES (1);\nINSERT INTO T VALUES (3);"),
                 ESqlError);

    // Both inserts into T were committed: another attachment sees them.
    auto other = Db->NewSqlConnection();
    // The adapter gets a bare pointer and ownership stays with other, which is declared before the
    // query and so is destroyed after it.
    IQueryPtr q = TFireDacQuery::New(std::make_shared<TFireDacConnectionAdapter>(other.get()));
    q->SQL() << "SELECT COUNT(*) FROM T";
    q->Open();
    EXPECT_EQ(q->Fields()[0].AsInteger(), 2);
    q->Close();
}

TEST_F(ScriptOnFirebird, InsideTheCallersTransactionTheCallerDecides)
{
    Db->Exec("CREATE TABLE T (ID INTEGER)");
    auto other = Db->NewSqlConnection();
    IQueryPtr count = TFireDacQuery::New(std::make_shared<TFireDacConnectionAdapter>(other.get()));
    count->SQL() << "SELECT COUNT(*) FROM T";

    TSqlConnection &connection = Db->SqlConnection();
    connection.StartTransaction();
    TFireDacQuery::ExecuteRaw(connection, "INSERT INTO T VALUES (1)");
    // Inside an open transaction the script stops at its first error, so the insert of 4 never
    // runs, unlike in the test above.
    EXPECT_THROW(TSqlScriptRunner::Execute(connection, "INSERT INTO T VALUES (2);\nINSERT INTO NO_SUCH VALUES (3);\n"
                                                       "INSERT INTO T VALUES (4);"),
                 ESqlError);
    // Stopped at the failure, nothing committed, the transaction still the caller's.
    ASSERT_TRUE(connection.InTransaction());
    // The second connection cannot see rows 1 and 2, which are not committed. The count is closed
    // and opened again for each check so that it is taken afresh.
    count->Open();
    EXPECT_EQ(count->Fields()[0].AsInteger(), 0);
    count->Close();
    connection.Rollback();
    count->Open();
    EXPECT_EQ(count->Fields()[0].AsInteger(), 0);
    count->Close();

    // Committed by the caller, every command that ran is kept.
    connection.StartTransaction();
    // The last command needs no closing semicolon. Both rows become visible to the other
    // connection only with the caller's commit.
    const TScriptResult result = TSqlScriptRunner::Run(connection, "INSERT INTO T VALUES (5); INSERT INTO T VALUES (6)");
    EXPECT_EQ(result.ErrorCount, 0);
    connection.Commit();
    count->Open();
    EXPECT_EQ(count->Fields()[0].AsInteger(), 2);
}

TEST_F(ScriptOnFirebird, EmptyScriptRunsNothing)
{
    const TScriptResult result = TSqlScriptRunner::Run(Db->SqlConnection(), "");
    EXPECT_EQ(result.CommandCount, 0);
    // A script of blanks alone contains no command, so there is no failure for Execute to raise.
    EXPECT_NO_THROW(TSqlScriptRunner::Execute(Db->SqlConnection(), "  "));
}
