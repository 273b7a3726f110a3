// The Firebird 3 generator on a real Firebird 3 database: its texts run, its questions answer
// truthfully before and after each change.

#include "MigrationTestSupport.h"
#include "TestDatabase.h"

#include "Migration.Builder.h"
#include "Migration.Firebird3Generator.h"
#include "Migration.GeneratorFactory.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Script.h"

using namespace TDefine;
using namespace Tarvik;

namespace {

// Holds a generator G for the test database, with helpers that run its texts and read the results
// back. Configure names Firebird 2.5, yet G is the Firebird 3 generator, because the factory goes
// by the connected engine.
class Firebird3Generator : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        Configure = std::make_shared<TConfigure>(dbFirebird_2_5);
        G = TGeneratorFactory::GetGenerator(Configure, Connection());
    }

    // Runs a statement text as the executor does: a script, one commit per command.
    void run(const QString &text) { TSqlScriptRunner::Execute(Db->SqlConnection(), text); }

    // Returns the first field of the first row. A null result means either no row or a stored
    // null, so tests that must tell them apart also count the rows.
    QVariant value(const QString &sql)
    {
        IQueryPtr q = TFireDacQuery::New(Connection());
        q->SQL() << sql;
        q->Open();
        return q->getDataset().IsEmpty() ? QVariant() : q->Fields()[0].Value();
    }

    // Names are trimmed because Firebird pads RDB$FIELD_NAME with blanks. The table name has to be
    // given in upper case, as unquoted names are stored.
    QStringList columnOrder(const QString &table)
    {
        IQueryPtr q = TFireDacQuery::New(Connection());
        q->SQL() << "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = :T "
                    "ORDER BY RDB$FIELD_POSITION";
        q->setParamValue("T", table);
        q->Open();
        QStringList names;
        for (TDataSet &ds = q->getDataset(); !ds.Eof(); ds.Next())
            names << ds.Fields()[0].AsString();
        return names;
    }

    TConfigurePtr Configure;
    IGeneratorPtr G;
};

} // namespace

TEST_F(Firebird3Generator, FactoryChoosesTheFirebird3DialectFromTheEngine)
{
    // Configured as 2.5 or as 3, the factory returns the same type on this server; the cast would
    // yield null for another dialect.
    EXPECT_NE(dynamic_cast<TFirebird3Generator *>(G.get()), nullptr);
    EXPECT_EQ(G->GetConfigure(), Configure);
    EXPECT_NE(dynamic_cast<TFirebird3Generator *>(
                  TGeneratorFactory::GetGenerator(std::make_shared<TConfigure>(dbFirebird_3), Connection()).get()),
              nullptr);

    // What the Firebird 2.5 dialect does instead is refused by this engine.
    Db->Exec("CREATE TABLE T (C INTEGER)");
    // Built directly, past the factory, which would not hand out this dialect here. T is empty and
    // C nullable, so the refusal comes from the statement and not from the data.
    TFirebirdGenerator fb25(Connection());
    EXPECT_THROW(run(fb25.SetNullableColumnStatement("C", "T", false)), ESqlError);
}

// Follows OBS from nullable to NOT NULL and back on a table with rows, checking along the way that
// column order and stored values survive.
TEST_F(Firebird3Generator, ColumnBecomesNotNullOnAFilledTableAndNullableAgain)
{
    EXPECT_FALSE(G->TableExists("TB_X"));
    run(G->CreateTableStatement(NewTable("TB_X", {NewColumn("ID", dtINTEGER, false), NewColumn("NOME", dtVARCHAR, 60),
                                                  NewColumn("VALOR", dtNUMERIC, 15, 2)})));
    EXPECT_TRUE(G->TableExists("TB_X"));
    EXPECT_TRUE(G->ColumnExists("NOME", "TB_X"));
    EXPECT_FALSE(G->ColumnExists("OBS", "TB_X"));
    EXPECT_FALSE(G->ColumnNullable("ID", "TB_X"));
    Db->Exec("INSERT INTO TB_X (ID, NOME, VALOR) VALUES (1, 'um', 1.15);"
             "INSERT INTO TB_X (ID, NOME, VALOR) VALUES (2, 'dois', 2.5);"
             "INSERT INTO TB_X (ID, NOME, VALOR) VALUES (3, 'três', NULL)");

    run(G->AddColumnStatement(NewColumn("OBS", dtVARCHAR, 100), "TB_X"));
    EXPECT_TRUE(G->ColumnExists("OBS", "TB_X"));
    EXPECT_EQ(columnOrder("TB_X"), (QStringList{"ID", "NOME", "VALOR", "OBS"}));
    EXPECT_TRUE(G->ColumnNullable("OBS", "TB_X"));
    // The three existing rows received a null in the new column. The update below has to fill
    // them, for example with 'obs 2' for ID 2, before NOT NULL can be set.
    EXPECT_TRUE(G->ColumnHaveNullValue("OBS", "TB_X"));

    Db->Exec("UPDATE TB_X SET OBS = 'obs ' || ID");
    EXPECT_FALSE(G->ColumnHaveNullValue("OBS", "TB_X"));
    run(G->SetNullableColumnStatement("OBS", "TB_X", false));
    EXPECT_FALSE(G->ColumnNullable("OBS", "TB_X"));
    // ID 4 is new and valid, so the refusal comes from the null in OBS; the count of 3 below
    // confirms that no row was added.
    EXPECT_THROW(Db->Exec("INSERT INTO TB_X (ID, OBS) VALUES (4, NULL)"), ESqlError);
    EXPECT_EQ(columnOrder("TB_X"), (QStringList{"ID", "NOME", "VALOR", "OBS"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM TB_X").toInt(), 3);
    EXPECT_EQ(value("SELECT OBS FROM TB_X WHERE ID = 2").toString(), "obs 2");
    EXPECT_EQ(value("SELECT NOME FROM TB_X WHERE ID = 3").toString(), "três");
    // VALOR has two decimals, so 1.15 * 100 is exactly 115, and the cast avoids comparing
    // floating-point values.
    EXPECT_EQ(value("SELECT CAST(VALOR * 100 AS INTEGER) FROM TB_X WHERE ID = 1").toInt(), 115);

    run(G->SetNullableColumnStatement("OBS", "TB_X", true));
    EXPECT_TRUE(G->ColumnNullable("OBS", "TB_X"));
    Db->Exec("INSERT INTO TB_X (ID, OBS) VALUES (4, NULL)");
    EXPECT_TRUE(G->ColumnHaveNullValue("OBS", "TB_X"));
    EXPECT_EQ(columnOrder("TB_X"), (QStringList{"ID", "NOME", "VALOR", "OBS"}));

    // The engine itself refuses NOT NULL while nulls remain (the executor checks before asking).
    EXPECT_THROW(run(G->SetNullableColumnStatement("OBS", "TB_X", false)), ESqlError);
    EXPECT_TRUE(G->ColumnNullable("OBS", "TB_X"));
}

// Adds and drops each kind of key, index and check in an order their dependencies allow, with
// existence questions before and after, several of them also against the wrong table.
TEST_F(Firebird3Generator, KeysIndexesAndChecksComeAndGo)
{
    run(G->CreateTableStatement(NewTable("TB_P", {NewColumn("ID", dtINTEGER, false), NewColumn("ANO", dtINTEGER, false),
                                                  NewColumn("NOME", dtVARCHAR, 40)})));
    run(G->CreateTableStatement(NewTable("TB_C", {NewColumn("ID", dtINTEGER, false), NewColumn("ID_P", dtINTEGER),
                                                  NewColumn("ANO_P", dtINTEGER), NewColumn("TIPO", dtVARCHAR, 1)})));

    // No name is passed, so one is derived from the table: PKY_ plus TB_P gives the PKY_TB_P asked
    // for below.
    const TPrimaryKey key = NewPrimaryKey("TB_P", QStringList{"ID", "ANO"});
    EXPECT_FALSE(G->PrimaryKeyExists("TB_P"));
    EXPECT_FALSE(G->Exists(key));
    run(G->AddPrimaryKeyStatement(key));
    EXPECT_TRUE(G->PrimaryKeyExists("TB_P"));
    EXPECT_TRUE(G->PrimaryKeyExists("PKY_TB_P", "TB_P"));
    EXPECT_FALSE(G->PrimaryKeyExists("OUTRA", "TB_P"));
    EXPECT_FALSE(G->PrimaryKeyExists("TB_C"));
    EXPECT_TRUE(G->Exists(key));

    // Parent and child columns pair by position: ID with ID_P, ANO with ANO_P. The key on TB_P
    // must exist first, since a foreign key needs a matching unique key to refer to.
    const TForeignKey foreign = NewForeignKey("FK_C_P", "TB_P", QStringList{"ID", "ANO"}, "TB_C", {"ID_P", "ANO_P"});
    EXPECT_FALSE(G->Exists(foreign));
    run(G->AddForeignKeyStatement(foreign));
    EXPECT_TRUE(G->Exists(foreign));
    EXPECT_TRUE(G->ForeignKeyExists("FK_C_P", "TB_C"));
    EXPECT_FALSE(G->ForeignKeyExists("FK_C_P", "TB_P"));
    // The index behind a foreign key is not a plain index.
    EXPECT_FALSE(G->IndexExists("FK_C_P", "TB_C"));

    const TIndex index = NewIndex("IDX_C_TIPO", "TB_C", {"TIPO"}, false);
    EXPECT_FALSE(G->Exists(index));
    run(G->AddIndexStatement(index));
    EXPECT_TRUE(G->Exists(index));
    EXPECT_TRUE(G->IndexExists("IDX_C_TIPO", "TB_C"));
    EXPECT_FALSE(G->IndexExists("IDX_C_TIPO", "TB_P"));
    run(G->DropIndexStatement(index));
    EXPECT_FALSE(G->Exists(index));

    // A unique index is a constraint, which the plain-index question does not see.
    const TIndex unique = NewIndex("UNQ_P_NOME", "TB_P", {"NOME"}, true);
    run(G->AddIndexStatement(unique));
    // The answer is false although the index was just added, so the proof is a count in
    // RDB$RELATION_CONSTRAINTS: 1 after adding, 0 after dropping.
    EXPECT_FALSE(G->IndexExists("UNQ_P_NOME", "TB_P"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UNQ_P_NOME'").toInt(), 1);
    run(G->DropIndexStatement(unique));
    EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UNQ_P_NOME'").toInt(), 0);

    EXPECT_FALSE(G->CheckExists("INTEG_131", "TB_C"));
    run(G->AddCheckStatement("INTEG_131", "TB_C", "TIPO IN ('F','J','E')"));
    EXPECT_TRUE(G->CheckExists("INTEG_131", "TB_C"));
    EXPECT_FALSE(G->CheckExists("INTEG_131", "TB_P"));
    // 'X' is not among F, J and E, and ID is given, so the check is what refuses the row.
    EXPECT_THROW(Db->Exec("INSERT INTO TB_C (ID, TIPO) VALUES (1, 'X')"), ESqlError);
    run(G->DropCheckStatement("INTEG_131", "TB_C"));
    EXPECT_FALSE(G->CheckExists("INTEG_131", "TB_C"));

    // The foreign key goes before the primary key, because Firebird refuses to drop a key that is
    // still referenced.
    run(G->DropForeignKeyStatement(foreign));
    EXPECT_FALSE(G->Exists(foreign));
    run(G->DropPrimaryKeyStatement(key));
    EXPECT_FALSE(G->PrimaryKeyExists("TB_P"));
    EXPECT_FALSE(G->Exists(key));
}

TEST_F(Firebird3Generator, SequencesViewsProceduresRenamesAndDrops)
{
    const TSequence sequence = NewSequence("TB_X_PK");
    EXPECT_FALSE(G->SequenceExists("TB_X_PK"));
    run(G->CreateSequenceStatement(sequence));
    EXPECT_TRUE(G->SequenceExists("TB_X_PK"));
    EXPECT_EQ(value(G->GetSequenceValueStatement(sequence)).toInt(), 0);
    run(G->SetSequenceValueStatement(sequence, 2384));
    EXPECT_EQ(value(G->GetSequenceValueStatement(sequence)).toInt(), 2384);
    // GEN_ID with step 1 advances first and returns the new value, 2384 + 1 = 2385. The value set
    // is therefore the last one used, not the next one to hand out.
    EXPECT_EQ(value("SELECT GEN_ID(TB_X_PK, 1) FROM RDB$DATABASE").toInt(), 2385);
    run(G->DropSequenceStatement(sequence));
    EXPECT_FALSE(G->SequenceExists("TB_X_PK"));

    run(G->CreateTableStatement(NewTable("TB_X", {NewColumn("ID", dtINTEGER, false), NewColumn("VELHO", dtVARCHAR, 10),
                                                  NewColumn("HIST", dtTEXT), NewColumn("DT", dtTIMESTAMP),
                                                  NewColumn("FOTO", dtBLOB)})));
    Db->Exec("INSERT INTO TB_X (ID, VELHO, HIST) VALUES (1, 'a', 'texto longo')");
    // The new name comes first and the old one second; swapped, the statement would ask for a
    // column that does not exist yet.
    run(G->RenameColumnStatement("NOVO", "VELHO", "TB_X"));
    EXPECT_FALSE(G->ColumnExists("VELHO", "TB_X"));
    EXPECT_TRUE(G->ColumnExists("NOVO", "TB_X"));
    EXPECT_EQ(value("SELECT NOVO FROM TB_X").toString(), "a");
    run(G->DropColumnStatement("NOVO", "TB_X"));
    EXPECT_FALSE(G->ColumnExists("NOVO", "TB_X"));
    EXPECT_EQ(value("SELECT HIST FROM TB_X").toString(), "texto longo");

    EXPECT_FALSE(G->ViewExists("VIEW_X"));
    Db->Exec("CREATE VIEW VIEW_X AS SELECT ID FROM TB_X");
    EXPECT_TRUE(G->ViewExists("VIEW_X"));
    // Firebird keeps tables and views together in RDB$RELATIONS, so TableExists has to leave views
    // out.
    EXPECT_FALSE(G->TableExists("VIEW_X"));

    EXPECT_FALSE(G->ProcedureExists("P_X"));
    // The body has semicolons of its own; with ^ as terminator the runner passes the procedure as
    // one command.
    run("SET TERM ^ ;\nCREATE PROCEDURE P_X RETURNS (R INTEGER) AS BEGIN R = 1; SUSPEND; END^\nSET TERM ; ^");
    EXPECT_TRUE(G->ProcedureExists("P_X"));

    // VIEW_X reads from TB_X and has to go first, as Firebird refuses to drop a table that a view
    // depends on. P_X does not touch the table and can stay.
    Db->Exec("DROP VIEW VIEW_X");
    run(G->DropTableStatement("TB_X"));
    EXPECT_FALSE(G->TableExists("TB_X"));
}

// The position is written into the text as a fixed number, so a text fits the table only as it was
// when the text was built.
TEST_F(Firebird3Generator, AddedColumnsGoLastOrRightAfterTheNamedOne)
{
    Db->Exec("CREATE TABLE T (A INTEGER, B INTEGER, C INTEGER, D INTEGER, E INTEGER)");
    const QString last = G->AddColumnStatement(NewColumn("F", dtINTEGER), "T");
    // T has five columns and POSITION counts from 1, so the last place is 5 + 1 = 6. An unknown
    // predecessor and a null one both give this same text instead of an error.
    EXPECT_EQ(last, "ALTER TABLE T ADD F INTEGER; ALTER TABLE T ALTER F POSITION 6");
    EXPECT_EQ(G->AddColumnStatement(NewColumn("F", dtINTEGER), "T", "NAO_EXISTE"), last);
    EXPECT_EQ(G->AddColumnStatement(NewColumn("F", dtINTEGER), "T", QString()), last);
    run(last);
    EXPECT_EQ(columnOrder("T"), (QStringList{"A", "B", "C", "D", "E", "F"}));

    const QString afterB = G->AddColumnStatement(NewColumn("B2", dtDATE), "T", "B");
    // B is second, so the new column takes 2 + 1 = 3 and the columns from C on move back by one.
    EXPECT_EQ(afterB, "ALTER TABLE T ADD B2 DATE; ALTER TABLE T ALTER B2 POSITION 3");
    run(afterB);
    EXPECT_EQ(columnOrder("T"), (QStringList{"A", "B", "B2", "C", "D", "E", "F"}));
    run(G->AddColumnStatement(NewColumn("G", dtVARCHAR, 5), "T", "F"));
    EXPECT_EQ(columnOrder("T"), (QStringList{"A", "B", "B2", "C", "D", "E", "F", "G"}));
}

TEST_F(Firebird3Generator, VersionRowIsReadAndWritten)
{
    // A missing table and an empty one both read as -1 and not updating. The executor is stricter
    // and raises ETableNotExist when the table is missing.
    EXPECT_EQ(G->getCurrentVersion(), -1);
    EXPECT_FALSE(G->getIsUpdating());
    Db->Exec("CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING INTEGER)");
    EXPECT_EQ(G->getCurrentVersion(), -1);
    EXPECT_FALSE(G->getIsUpdating());

    // Into an empty table, a row holding only the version column.
    G->updateCurrentVersion(47);
    EXPECT_EQ(value("SELECT COUNT(*) FROM VERSION").toInt(), 1);
    EXPECT_TRUE(value("SELECT IS_UPDATING FROM VERSION").isNull());
    EXPECT_EQ(G->getCurrentVersion(), 47);
    EXPECT_FALSE(G->getIsUpdating());

    // With a row present, both writes update it in place: each sets its own column and the count
    // stays at 1.
    G->updateIsUpdating(true);
    EXPECT_TRUE(G->getIsUpdating());
    G->updateCurrentVersion(48);
    EXPECT_EQ(G->getCurrentVersion(), 48);
    G->updateIsUpdating(false);
    EXPECT_FALSE(G->getIsUpdating());
    EXPECT_EQ(value("SELECT COUNT(*) FROM VERSION").toInt(), 1);
    EXPECT_EQ(value("SELECT IS_UPDATING FROM VERSION").toInt(), 0);

    Db->Exec("DELETE FROM VERSION");
    // The reverse of the case above: writing the flag into an empty table creates a row whose
    // version is null.
    G->updateIsUpdating(true);
    EXPECT_EQ(value("SELECT IS_UPDATING FROM VERSION").toInt(), 1);
    EXPECT_TRUE(value("SELECT CURRENT_VERSION FROM VERSION").isNull());
}

// The column type decides how the flag is read. An integer is set only when it is 1, so 2 is
// false. Text is set by words such as 'S', 'sim' or 'Yes', while '1' as text is false. A DOUBLE
// PRECISION 1 and a null both read as false.
TEST_F(Firebird3Generator, UpdatingFlagIsReadByTheColumnsType)
{
    struct Case {
        const char *type;
        const char *stored;
        bool flag;
    };
    const Case cases[] = {
        {"INTEGER", "1", true},     {"INTEGER", "2", false},       {"INTEGER", "0", false},
        {"SMALLINT", "1", true},    {"BIGINT", "1", true},         {"VARCHAR(3)", "'S'", true},
        {"VARCHAR(3)", "'sim'", true}, {"VARCHAR(3)", "'Yes'", true}, {"VARCHAR(3)", "'y'", true},
        {"VARCHAR(3)", "'N'", false}, {"VARCHAR(3)", "'1'", false},  {"BOOLEAN", "TRUE", true},
        {"BOOLEAN", "FALSE", false}, {"DOUBLE PRECISION", "1", false}, {"INTEGER", "NULL", false},
    };
    // G shares this Configure object, so names changed after its creation still take effect in its
    // reads.
    Configure->setVersionInformation("VERSAO", "ATUAL", "ATUALIZANDO");
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.type, c.stored).toStdString());
        Db->Exec(QStringLiteral("CREATE TABLE VERSAO (ATUAL INTEGER, ATUALIZANDO %1);"
                                "INSERT INTO VERSAO VALUES (5, %2)")
                     .arg(c.type, c.stored));
        EXPECT_EQ(G->getIsUpdating(), c.flag);
        EXPECT_EQ(G->getCurrentVersion(), 5);
        // The next case creates VERSAO again with another flag type, so the table has to be gone
        // by then.
        Db->Exec("DROP TABLE VERSAO");
    }
}

TEST_F(Firebird3Generator, QuestionsBindNamesAndErrorsPassUnchanged)
{
    Db->Exec("CREATE TABLE TB_X (ID INTEGER, COD INTEGER);"
             "INSERT INTO TB_X VALUES (1, 10); INSERT INTO TB_X VALUES (2, 20)");
    EXPECT_TRUE(G->TableExists("TB_X"));
    // Pasted into the SQL text, this name would make the condition true; bound as a value it is
    // merely a name that matches no table.
    EXPECT_FALSE(G->TableExists("TB_X' OR '1'='1"));
    EXPECT_FALSE(G->ColumnExists("ID' OR 'A'='A", "TB_X"));
    // A column that does not exist reads as nullable.
    EXPECT_TRUE(G->ColumnNullable("NAO_EXISTE", "TB_X"));

    EXPECT_FALSE(G->ColumnHaveDuplicateValue("COD", "TB_X"));
    Db->Exec("INSERT INTO TB_X VALUES (3, 10)");
    EXPECT_TRUE(G->ColumnHaveDuplicateValue("COD", "TB_X"));
    EXPECT_FALSE(G->ColumnHaveNullValue("COD", "TB_X"));

    // This question reads the named table itself, so a missing one is a server error and not a
    // plain false as with TableExists.
    EXPECT_THROW(G->ColumnHaveNullValue("COD", "TB_NAO_EXISTE"), ESqlError);
    Db->Exec("CREATE TABLE VERSION (OUTRA INTEGER); INSERT INTO VERSION VALUES (1)");
    // A VERSION table without CURRENT_VERSION raises, unlike the missing or empty table, which
    // reads as -1.
    EXPECT_THROW(G->getCurrentVersion(), ESqlError);
    // A table name in a FROM clause cannot be bound as a parameter, so the generator checks that
    // it is a valid identifier and refuses it with a message of its own.
    EXPECT_TRUE(messageOf<ETarvikPersistenceException>([&] { G->ColumnHaveNullValue("COD", "TB_X WHERE 1=1 --"); })
                    .startsWith("Identificador SQL inválido"));
}
