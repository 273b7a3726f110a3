// The PostgreSQL generator on a real PostgreSQL server.

#include "MigrationTestSupport.h"
#include "TestPostgres.h"

#include "Migration.Builder.h"
#include "Migration.PostgreSqlGenerator.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Script.h"

using namespace TDefine;
using namespace Tarvik;

namespace {

// Each test works through G on the connection that the PostgresTest base provides.
class PostgreSqlGenerator : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base must be set up first, because the generator takes its connection.
        PostgresTest::SetUp();
        G = std::make_unique<TPostgreSqlGenerator>(Connection());
        G->SetConfigure(std::make_shared<TConfigure>(dbPostgreSQL_9));
    }
    void TearDown() override
    {
        // Destroying the generator closes its connection, so it has to go before the base tears
        // down what lies beneath.
        G.reset();
        PostgresTest::TearDown();
    }

    void run(const QString &text) { TSqlScriptRunner::Execute(Pg->SqlConnection(), text); }

    // Returns the first field of the first row. An empty result gives an invalid QVariant, whose
    // toInt() is also 0; the COUNT(*) queries below always return a row.
    QVariant value(const QString &sql)
    {
        IQueryPtr q = TFireDacQuery::New(Connection());
        q->SQL() << sql;
        q->Open();
        return q->getDataset().IsEmpty() ? QVariant() : q->Fields()[0].Value();
    }

    std::unique_ptr<TPostgreSqlGenerator> G;
};

} // namespace

TEST_F(PostgreSqlGenerator, DatabaseAndExtensionTextsEndWithASemicolonAndRun)
{
    EXPECT_EQ(G->CreateDatabaseStatement("TARVIK_GEN_DB"), "CREATE DATABASE TARVIK_GEN_DB;");
    EXPECT_EQ(G->DropDatabaseStatement("TARVIK_GEN_DB"), "DROP DATABASE TARVIK_GEN_DB;");
    EXPECT_EQ(G->InstallExtensionStatement("pgcrypto"), "CREATE EXTENSION IF NOT EXISTS pgcrypto;");
    EXPECT_EQ(G->RemoveExtensionStatement("pgcrypto"), "DROP EXTENSION IF EXISTS pgcrypto;");

    // A database of this test's own, named in upper case as callers write names.
    const QString name = Pg->Name().toUpper() + "_GEN";
    auto admin = TTestPostgresDatabase::NewAdminConnection();
    EXPECT_FALSE(G->DatabaseExists(name));
    // PostgreSQL folds unquoted names to lower case, so the database is stored in lower case
    // although the statement has it in upper case. DatabaseExists must therefore find it under
    // either spelling. CREATE DATABASE is also refused inside a transaction block, so it has to be
    // sent on its own.
    TFireDacQuery::ExecuteRaw(*admin, G->CreateDatabaseStatement(name));
    EXPECT_TRUE(G->DatabaseExists(name));
    EXPECT_TRUE(G->DatabaseExists(name.toLower()));
    TFireDacQuery::ExecuteRaw(*admin, G->DropDatabaseStatement(name));
    EXPECT_FALSE(G->DatabaseExists(name));
    // If the quote ended the literal, the condition 'a'='a' would hold for every row and the
    // answer would be true.
    EXPECT_FALSE(G->DatabaseExists("x' OR 'a'='a"));

    run(G->InstallExtensionStatement("pgcrypto"));
    // The second run must pass without an error, which IF NOT EXISTS provides; the removal below
    // is repeated for the same reason.
    run(G->InstallExtensionStatement("pgcrypto"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM pg_extension WHERE extname = 'pgcrypto'").toInt(), 1);
    run(G->RemoveExtensionStatement("pgcrypto"));
    run(G->RemoveExtensionStatement("pgcrypto"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM pg_extension WHERE extname = 'pgcrypto'").toInt(), 0);

    EXPECT_TRUE(messageOf<ETarvikPersistenceException>([&] { G->CreateDatabaseStatement("X; DROP DATABASE Y"); })
                    .startsWith("Identificador SQL inválido"));
}

TEST_F(PostgreSqlGenerator, SchemaChangesRunAndQuestionsAnswerTruthfully)
{
    EXPECT_FALSE(G->TableExists("TB_P"));
    run(G->CreateTableStatement(NewTable("TB_P", {NewColumn("ID", dtINTEGER, false), NewColumn("ANO", dtSMALLINT, false),
                                                  NewColumn("NOME", dtVARCHAR, 40), NewColumn("VALOR", dtNUMERIC, 15, 2),
                                                  NewColumn("PESO", dtDOUBLE), NewColumn("DT", dtTIMESTAMP)})));
    run(G->CreateTableStatement(NewTable("TB_C", {NewColumn("ID", dtINTEGER, false), NewColumn("ID_P", dtINTEGER),
                                                  NewColumn("ANO_P", dtSMALLINT), NewColumn("TIPO", dtCHAR, 1)})));
    EXPECT_TRUE(G->TableExists("TB_P"));
    EXPECT_FALSE(G->TableExists("TB_P' OR '1'='1"));
    EXPECT_TRUE(G->ColumnExists("NOME", "TB_P"));
    EXPECT_FALSE(G->ColumnExists("OBS", "TB_P"));
    EXPECT_FALSE(G->ColumnNullable("ID", "TB_P"));
    EXPECT_TRUE(G->ColumnNullable("NOME", "TB_P"));
    // A column that does not exist is reported as nullable, so this answer alone does not prove
    // that the column is there.
    EXPECT_TRUE(G->ColumnNullable("NAO_EXISTE", "TB_P"));
    // The rows share ANO and NOME and differ only in ID. That gives NOME a duplicate to find and
    // still lets the key over ID and ANO be created later.
    Pg->Exec("INSERT INTO TB_P (ID, ANO, NOME) VALUES (1, 2024, 'um'); INSERT INTO TB_P (ID, ANO, NOME) VALUES (2, 2024, 'um')");

    // Added columns go last; nullability changes are DDL.
    const QString added = G->AddColumnStatement(NewColumn("OBS", dtVARCHAR, 100), "TB_P", "ID");
    EXPECT_EQ(added, "ALTER TABLE TB_P ADD OBS VARCHAR(100)");
    // The position, whether given as a column name, a number or not at all, does not change the
    // text, as PostgreSQL has no clause for placing a column.
    EXPECT_EQ(G->AddColumnStatement(NewColumn("OBS", dtVARCHAR, 100), "TB_P", 2), added);
    EXPECT_EQ(G->AddColumnStatement(NewColumn("OBS", dtVARCHAR, 100), "TB_P"), added);
    run(added);
    EXPECT_TRUE(G->ColumnExists("OBS", "TB_P"));
    EXPECT_TRUE(G->ColumnHaveNullValue("OBS", "TB_P"));
    // The existing rows got NULL in the new column, and SET NOT NULL fails while any remain, so
    // they are filled first.
    Pg->Exec("UPDATE TB_P SET OBS = 'x'");
    EXPECT_FALSE(G->ColumnHaveNullValue("OBS", "TB_P"));
    EXPECT_EQ(G->SetNullableColumnStatement("OBS", "TB_P", false), "ALTER TABLE TB_P ALTER OBS SET NOT NULL");
    run(G->SetNullableColumnStatement("OBS", "TB_P", false));
    EXPECT_FALSE(G->ColumnNullable("OBS", "TB_P"));
    run(G->SetNullableColumnStatement("OBS", "TB_P", true));
    EXPECT_TRUE(G->ColumnNullable("OBS", "TB_P"));
    EXPECT_TRUE(G->ColumnHaveDuplicateValue("NOME", "TB_P"));
    EXPECT_FALSE(G->ColumnHaveDuplicateValue("ID", "TB_P"));

    const TPrimaryKey key = NewPrimaryKey("TB_P", QStringList{"ID", "ANO"});
    EXPECT_FALSE(G->Exists(key));
    run(G->AddPrimaryKeyStatement(key));
    EXPECT_TRUE(G->Exists(key));
    EXPECT_TRUE(G->PrimaryKeyExists("TB_P"));
    EXPECT_FALSE(G->PrimaryKeyExists("OUTRA", "TB_P"));
    EXPECT_FALSE(G->PrimaryKeyExists("TB_C"));

    // PostgreSQL accepts a foreign key only to columns under a unique or primary key, so this must
    // come after the key on TB_P. The two tables' columns pair up in order.
    const TForeignKey foreign = NewForeignKey("FK_C_P", "TB_P", QStringList{"ID", "ANO"}, "TB_C", {"ID_P", "ANO_P"});
    EXPECT_FALSE(G->Exists(foreign));
    run(G->AddForeignKeyStatement(foreign));
    EXPECT_TRUE(G->Exists(foreign));
    // The foreign key belongs to TB_C, which holds it, and must not be reported for the table it
    // refers to.
    EXPECT_FALSE(G->ForeignKeyExists("FK_C_P", "TB_P"));
    EXPECT_FALSE(G->ForeignKeyExists("", "TB_C"));

    const TIndex index = NewIndex("", "TB_C", {"TIPO"}, false);
    EXPECT_FALSE(G->Exists(index));
    run(G->AddIndexStatement(index));
    EXPECT_TRUE(G->Exists(index));
    // The name is built from the table and the column: IDX_, then TB_C, then _TIPO.
    EXPECT_TRUE(G->IndexExists("IDX_TB_C_TIPO", "TB_C"));
    run(G->DropIndexStatement(index));
    EXPECT_FALSE(G->Exists(index));
    // OBS is 'x' in both rows, so it could not be unique alone; together with ID the pairs are
    // ('x', 1) and ('x', 2).
    const TIndex unique = NewIndex("UNQ_P_OBS", "TB_P", {"OBS", "ID"}, true);
    run(G->AddIndexStatement(unique));
    // IndexExists answers false for a unique index even though it has just been added, so callers
    // cannot use it to detect one.
    EXPECT_FALSE(G->IndexExists("UNQ_P_OBS", "TB_P"));
    run(G->DropIndexStatement(unique));

    run(G->AddCheckStatement("CK_TIPO", "TB_C", "TIPO IN ('F','J','E')"));
    EXPECT_THROW(Pg->Exec("INSERT INTO TB_C (ID, TIPO) VALUES (1, 'X')"), ESqlError);
    run(G->DropCheckStatement("CK_TIPO", "TB_C"));
    // The same row was refused while the check stood, so its success shows that the check is gone.
    // ID_P and ANO_P stay null, which the foreign key lets through.
    Pg->Exec("INSERT INTO TB_C (ID, TIPO) VALUES (1, 'X')");
    EXPECT_EQ(messageOf<ENotImplemented>([&] { G->CheckExists("CK_TIPO", "TB_C"); }), "Not implemented");

    // The foreign key goes first, because PostgreSQL will not drop a primary key that a foreign
    // key still depends on.
    run(G->DropForeignKeyStatement(foreign));
    EXPECT_FALSE(G->Exists(foreign));
    run(G->DropPrimaryKeyStatement(key));
    EXPECT_FALSE(G->PrimaryKeyExists("TB_P"));

    EXPECT_EQ(G->RenameColumnStatement("TITULO", "NOME", "TB_P"), "ALTER TABLE TB_P RENAME COLUMN NOME TO TITULO");
    run(G->RenameColumnStatement("TITULO", "NOME", "TB_P"));
    EXPECT_TRUE(G->ColumnExists("TITULO", "TB_P"));
    EXPECT_FALSE(G->ColumnExists("NOME", "TB_P"));
    run(G->DropColumnStatement("TITULO", "TB_P"));
    EXPECT_FALSE(G->ColumnExists("TITULO", "TB_P"));

    EXPECT_FALSE(G->ViewExists("VIEW_P"));
    Pg->Exec("CREATE VIEW VIEW_P AS SELECT ID FROM TB_P");
    EXPECT_TRUE(G->ViewExists("VIEW_P"));
    // PostgreSQL keeps views and tables in one catalog and one name space, so the table query has
    // to tell them apart.
    EXPECT_FALSE(G->TableExists("VIEW_P"));
    EXPECT_FALSE(G->ProcedureExists("P_DOBRO"));
    // A function counts as a procedure for ProcedureExists.
    Pg->Exec("CREATE FUNCTION P_DOBRO(A INTEGER) RETURNS INTEGER AS 'SELECT A * 2' LANGUAGE SQL");
    EXPECT_TRUE(G->ProcedureExists("P_DOBRO"));

    Pg->Exec("DROP VIEW VIEW_P");
    run(G->DropTableStatement("TB_C"));
    EXPECT_FALSE(G->TableExists("TB_C"));
}

TEST_F(PostgreSqlGenerator, SequencesReadAndRestartAsOnFirebird)
{
    const TSequence sequence = NewSequence("TB_X_PK");
    EXPECT_FALSE(G->SequenceExists("TB_X_PK"));
    run(G->CreateSequenceStatement(sequence));
    EXPECT_TRUE(G->SequenceExists("TB_X_PK"));
    // A fresh sequence must read 0, the last value handed out, as GEN_ID with step 0 does on
    // Firebird. PostgreSQL itself stores 1 with a mark that it is unused, so the statement has to
    // allow for that.
    EXPECT_EQ(value(G->GetSequenceValueStatement(sequence)).toInt(), 0);
    EXPECT_EQ(value("SELECT NEXTVAL('tb_x_pk')").toInt(), 1);
    EXPECT_EQ(value(G->GetSequenceValueStatement(sequence)).toInt(), 1);
    // RESTART WITH names the next value in PostgreSQL, so the text uses the wanted current value
    // plus one: setting 2384 writes 2385, after which the read gives 2384 and the next call 2385.
    EXPECT_EQ(G->SetSequenceValueStatement(sequence, 2384), "ALTER SEQUENCE TB_X_PK RESTART WITH 2385 ");
    run(G->SetSequenceValueStatement(sequence, 2384));
    EXPECT_EQ(value(G->GetSequenceValueStatement(sequence)).toInt(), 2384);
    EXPECT_EQ(value("SELECT NEXTVAL('tb_x_pk')").toInt(), 2385);
    run(G->DropSequenceStatement(sequence));
    EXPECT_FALSE(G->SequenceExists("TB_X_PK"));
}

TEST_F(PostgreSqlGenerator, VersionRowAndTypeRefusals)
{
    // The table does not exist yet, and this must give -1 and not an error. The empty table
    // created below gives -1 as well.
    EXPECT_EQ(G->getCurrentVersion(), -1);
    EXPECT_FALSE(G->getIsUpdating());
    Pg->Exec("CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING BOOLEAN)");
    EXPECT_EQ(G->getCurrentVersion(), -1);
    // With no row present, this call has to create one; the later call with 53 must change that
    // row, which the count of 1 confirms.
    G->updateCurrentVersion(52);
    EXPECT_EQ(G->getCurrentVersion(), 52);
    EXPECT_FALSE(G->getIsUpdating());
    Pg->Exec("UPDATE VERSION SET IS_UPDATING = TRUE");
    EXPECT_TRUE(G->getIsUpdating());
    G->updateCurrentVersion(53);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VERSION").toInt(), 1);
    EXPECT_EQ(G->getCurrentVersion(), 53);

    // The Firebird generators write dtBLOB and dtTEXT as BLOB columns, but here they are refused
    // together with dtCLOB.
    for (DataTypes type : {dtBLOB, dtTEXT, dtCLOB})
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { G->CreateTableStatement(NewTable("T", {NewColumn("C", type)})); }),
                  "UNKNOWN type for column.");
    EXPECT_EQ(messageOf<Tarvik::Exception>([&] { G->CreateTableStatement(NewTable("T", {NewColumn("C", dtBOOLEAN)})); }),
              "BOOLEAN type not valid for firebird database.");
}

TEST_F(PostgreSqlGenerator, DestroyingTheGeneratorClosesItsConnection)
{
    // The query is there to open the connection; without it the later check could pass on a
    // connection that was never open.
    EXPECT_FALSE(G->TableExists("TB_X"));
    EXPECT_TRUE(Connection()->IsConnected());
    // The fixture still reaches the connection object through Connection(), so its state can be
    // read after the generator is gone. The second reset in TearDown then finds an empty pointer
    // and does nothing.
    G.reset();
    EXPECT_FALSE(Connection()->IsConnected());
}
