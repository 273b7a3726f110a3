/*
 * Runs the migration executor against a real Firebird database and checks both sides of its work:
 * an operation whose precondition fails raises a typed exception, and an accepted one changes the
 * schema. The fixture builds a small schema, describe turns a raised error into a text such as
 * ETableExist(TB_PAI), and catalogue snapshots show whether a refused operation changed anything.
 * Later tests cover check constraints, multi-command scripts, construction, and the VERSION table
 * with its version number and updating flag. Statements sent through Db serve as setup or as
 * probes that bypass the executor's validation.
 */
#include "EngineTestSupport.h"
#include "Migration.Builder.h"
#include "Migration.Exception.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using TDefine::dtINTEGER;
using TDefine::dtVARCHAR;

namespace {

// The class of a raised error and the names it carries: "EColumnExist(OBS,TB_FILHA)".
QString describe(const std::function<void()> &operation)
{
    // Handlers are tried from top to bottom, so the general Tarvik::Exception stays last; placed
    // earlier it would take each error derived from it, and the table and column names would be
    // lost.
    try {
        operation();
    } catch (const ETableExist &e) {
        return QStringLiteral("ETableExist(%1)").arg(e.Table());
    } catch (const ETableNotExist &e) {
        return QStringLiteral("ETableNotExist(%1)").arg(e.Table());
    } catch (const EColumnExist &e) {
        return QStringLiteral("EColumnExist(%1,%2)").arg(e.Column(), e.Table());
    } catch (const EColumnNotExist &e) {
        return QStringLiteral("EColumnNotExist(%1,%2)").arg(e.Column(), e.Table());
    } catch (const EColumnNotIsNullable &e) {
        return QStringLiteral("EColumnNotIsNullable(%1,%2)").arg(e.Column(), e.Table());
    } catch (const EColumnHaveNullValues &e) {
        return QStringLiteral("EColumnHaveNullValues(%1,%2)").arg(e.Column(), e.Table());
    } catch (const EIndexExist &e) {
        return QStringLiteral("EIndexExist(%1,%2)").arg(e.Name(), e.Table());
    } catch (const EIndexNotExist &e) {
        return QStringLiteral("EIndexNotExist(%1)").arg(e.Name());
    } catch (const ESequenceExist &e) {
        return QStringLiteral("ESequenceExist(%1)").arg(e.Name());
    } catch (const ESequenceNotExist &e) {
        return QStringLiteral("ESequenceNotExist(%1)").arg(e.Name());
    } catch (const EPrimaryKeyExist &e) {
        return QStringLiteral("EPrimaryKeyExist(%1)").arg(e.Table());
    } catch (const EPrimaryKeyNotExist &e) {
        return QStringLiteral("EPrimaryKeyNotExist(%1)").arg(e.Table());
    } catch (const EForeignKeyExist &e) {
        return QStringLiteral("EForeignKeyExist(%1,%2)").arg(e.Name(), e.ChildTable());
    } catch (const EForeignKeyNotExist &e) {
        return QStringLiteral("EForeignKeyNotExist(%1,%2)").arg(e.Name(), e.ChildTable());
    } catch (const Tarvik::Exception &e) {
        // An error without a form of its own keeps class name and message, so a test can compare
        // the whole text or only the part before the first colon.
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QStringLiteral("<no exception>");
}

class ExecuteTest : public MigrationStackTest {
protected:
    void SetUp() override
    {
        MigrationStackTest::SetUp();
        // The gaps matter as much as the objects: TB_FILHA has no primary key, its ID is already
        // NOT NULL, and TB_NULOS holds a null. The cases for missing keys, non-nullable columns
        // and null values depend on them. TB_PAI needs its key before FK_FILHA_PAI can refer to
        // it.
        Db->Exec(QStringLiteral(
            "CREATE TABLE TB_PAI (ID INTEGER NOT NULL, CONSTRAINT PK_PAI PRIMARY KEY (ID));"
            "CREATE TABLE TB_FILHA (ID INTEGER NOT NULL, PAI_ID INTEGER, OBS VARCHAR(10));"
            "ALTER TABLE TB_FILHA ADD CONSTRAINT FK_FILHA_PAI FOREIGN KEY (PAI_ID) REFERENCES TB_PAI(ID);"
            "CREATE INDEX IDX_FILHA_OBS ON TB_FILHA (OBS);"
            "CREATE SEQUENCE GEN_A;"
            "CREATE TABLE TB_NULOS (V INTEGER);"
            "INSERT INTO TB_NULOS (V) VALUES (NULL)"));
    }

    // Columns, indexes, constraints and sequences of the user schema, with nullability.
    QStringList Catalogue()
    {
        // Each query yields one sorted text per row, such as TB_FILHA.OBS:0:2 for a nullable
        // column in third place, so two snapshots of an unchanged schema compare equal as plain
        // lists.
        QStringList items;
        for (const QString &sql : {
                 QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) || ':' || "
                                "COALESCE(RDB$NULL_FLAG, 0) || ':' || RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS "
                                "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"),
                 QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1"),
                 QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                "WHERE RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'FOREIGN KEY', 'UNIQUE', 'CHECK') "
                                "ORDER BY 1"),
                 QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) || ':' || GEN_ID(GEN_A, 0) FROM RDB$GENERATORS "
                                "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1")}) {
            Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(Connection());
            query->SQL() << sql;
            query->Open();
            for (Tarvik::TDataSet &data = query->getDataset(); !data.Eof(); data.Next())
                items << query->Fields()[0].AsString();
        }
        return items;
    }
};

} // namespace

// Each case pairs one call with the text describe must return for it. The cases share one database
// and run in order, so one that did change something could also upset those after it.
TEST_F(ExecuteTest, FailedChecksRaiseTheirSchemaExceptionAndRunNothing)
{
    const QStringList before = Catalogue();
    TExecute &x = *Execute;
    struct TCase {
        const char *Operation;
        std::function<void()> Run;
        QString Expected;
    };
    // The order of the preconditions shows in the results: dropping OBS from TB_NADA reports the
    // missing table, and a key over ID and NADA on TB_PAI reports the column although the table
    // already has a key. The three AddColumn forms must agree on the duplicate column.
    // RenameColumn takes the new name before the old one.
    const std::vector<TCase> cases = {
        {"CreateTable", [&] { x.CreateTable(NewTable("TB_PAI", {NewColumn("ID", dtINTEGER)})); },
         "ETableExist(TB_PAI)"},
        {"DropTable", [&] { x.DropTable("TB_NADA"); }, "ETableNotExist(TB_NADA)"},
        {"AddColumn", [&] { x.AddColumn(NewColumn("X", dtINTEGER), "TB_NADA"); }, "ETableNotExist(TB_NADA)"},
        {"AddColumn", [&] { x.AddColumn(NewColumn("OBS", dtVARCHAR, 5), "TB_FILHA"); },
         "EColumnExist(OBS,TB_FILHA)"},
        {"AddColumn after", [&] { x.AddColumn(NewColumn("OBS", dtVARCHAR, 5), "TB_FILHA", QStringLiteral("ID")); },
         "EColumnExist(OBS,TB_FILHA)"},
        {"AddColumn at", [&] { x.AddColumn(NewColumn("OBS", dtVARCHAR, 5), "TB_FILHA", 1); },
         "EColumnExist(OBS,TB_FILHA)"},
        {"DropColumn", [&] { x.DropColumn("NADA", "TB_FILHA"); }, "EColumnNotExist(NADA,TB_FILHA)"},
        {"DropColumn", [&] { x.DropColumn("OBS", "TB_NADA"); }, "ETableNotExist(TB_NADA)"},
        {"RenameColumn", [&] { x.RenameColumn("NOVO", "NADA", "TB_FILHA"); }, "EColumnNotExist(NADA,TB_FILHA)"},
        {"SetNullableColumn", [&] { x.SetNullableColumn("V", "TB_NULOS", false); },
         "EColumnHaveNullValues(V,TB_NULOS)"},
        {"SetNullableColumn", [&] { x.SetNullableColumn("ID", "TB_FILHA", false); },
         "EColumnNotIsNullable(ID,TB_FILHA)"},
        {"AddIndex", [&] { x.AddIndex(NewIndex("IDX_FILHA_OBS", "TB_FILHA", {"PAI_ID"}, false)); },
         "EIndexExist(IDX_FILHA_OBS,TB_FILHA)"},
        {"DropIndex", [&] { x.DropIndex("IDX_NADA", "TB_FILHA", false); }, "EIndexNotExist(IDX_NADA)"},
        {"DropIndex", [&] { x.DropIndex(NewIndex("IDX_NADA", "TB_FILHA", {"OBS"}, false)); },
         "EIndexNotExist(IDX_NADA)"},
        // Any primary key of the table counts, whatever its name; a missing key column comes first.
        {"AddPrimaryKey", [&] { x.AddPrimaryKey(NewPrimaryKey("PK_OUTRA", "TB_PAI", "ID")); },
         "EPrimaryKeyExist(TB_PAI)"},
        {"AddPrimaryKey", [&] { x.AddPrimaryKey(NewPrimaryKey("TB_PAI", QStringList{"ID", "NADA"})); },
         "EColumnNotExist(NADA,TB_PAI)"},
        {"AddPrimaryKey", [&] { x.AddPrimaryKey(NewPrimaryKey("TB_NADA", "ID")); }, "ETableNotExist(TB_NADA)"},
        {"DropPrimaryKey", [&] { x.DropPrimaryKey("PK_FILHA", "TB_FILHA"); }, "EPrimaryKeyNotExist(TB_FILHA)"},
        {"DropPrimaryKey", [&] { x.DropPrimaryKey(NewPrimaryKey("TB_FILHA", "ID")); },
         "EPrimaryKeyNotExist(TB_FILHA)"},
        {"AddForeignKey", [&] { x.AddForeignKey(NewForeignKey("FK_FILHA_PAI", "TB_PAI", "ID", "TB_FILHA", "PAI_ID")); },
         "EForeignKeyExist(FK_FILHA_PAI,TB_FILHA)"},
        {"AddForeignKey", [&] { x.AddForeignKey(NewForeignKey("FK_X", "TB_NADA", "ID", "TB_FILHA", "PAI_ID")); },
         "ETableNotExist(TB_NADA)"},
        {"DropForeignKey", [&] { x.DropForeignKey("FK_NADA", "TB_FILHA"); }, "EForeignKeyNotExist(FK_NADA,TB_FILHA)"},
        {"DropForeignKey", [&] { x.DropForeignKey(NewForeignKey("FK_NADA", "TB_PAI", "ID", "TB_FILHA", "PAI_ID")); },
         "EForeignKeyNotExist(FK_NADA,TB_FILHA)"},
        {"CreateSequence", [&] { x.CreateSequence(NewSequence("GEN_A")); }, "ESequenceExist(GEN_A)"},
        {"DropSequence", [&] { x.DropSequence(NewSequence("GEN_NADA")); }, "ESequenceNotExist(GEN_NADA)"},
        {"SetSequenceValue", [&] { x.SetSequenceValue(NewSequence("GEN_NADA"), 5); }, "ESequenceNotExist(GEN_NADA)"},
        {"GetSequenceValue", [&] { x.GetSequenceValue(NewSequence("GEN_NADA")); }, "ESequenceNotExist(GEN_NADA)"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Operation);
        EXPECT_EQ(describe(c.Run), c.Expected);
    }
    // An exception alone does not prove that nothing ran; the comparison with the earlier snapshot
    // covers that.
    EXPECT_EQ(Catalogue(), before);
}

TEST_F(ExecuteTest, OperationsChangeTheSchema)
{
    TExecute &x = *Execute;
    // ID is declared not nullable because Firebird accepts a primary key only on NOT NULL columns.
    x.CreateTable(NewTable("TB_NOVA", {NewColumn("ID", dtINTEGER, false), NewColumn("NOME", dtVARCHAR, 40)}));
    x.AddColumn(NewColumn("FIM", dtINTEGER), "TB_NOVA");
    // The order so far is ID, NOME, FIM; naming ID as the predecessor gives ID, SEGUNDA, NOME,
    // FIM.
    x.AddColumn(NewColumn("SEGUNDA", dtINTEGER), "TB_NOVA", QStringLiteral("ID"));
    x.AddPrimaryKey(NewPrimaryKey("TB_NOVA", "ID"));
    x.AddForeignKey(NewForeignKey("FK_NOVA_PAI", "TB_PAI", "ID", "TB_NOVA", "FIM"));
    x.AddIndex(NewIndex("IDX_NOVA_NOME", "TB_NOVA", {"NOME"}, false));
    // NOME is already indexed at this point, so the rename also has to work on a column that
    // IDX_NOVA_NOME uses.
    x.RenameColumn("DESCRICAO", "NOME", "TB_NOVA");
    // The table has no rows, so no null in SEGUNDA can raise EColumnHaveNullValues.
    x.SetNullableColumn("SEGUNDA", "TB_NOVA", false);
    x.CreateSequence(NewSequence("GEN_NOVA"));
    x.SetSequenceValue(NewSequence("GEN_NOVA"), 41);

    EXPECT_TRUE(x.Exists(NewPrimaryKey("TB_NOVA", "ID")));
    EXPECT_TRUE(x.PrimaryKeyExists("TB_NOVA"));
    EXPECT_TRUE(x.ForeignKeyExists("FK_NOVA_PAI", "TB_NOVA"));
    EXPECT_TRUE(x.IndexExists("IDX_NOVA_NOME", "TB_NOVA"));
    EXPECT_TRUE(x.ColumnExists("DESCRICAO", "TB_NOVA"));
    EXPECT_FALSE(x.ColumnExists("NOME", "TB_NOVA"));
    EXPECT_FALSE(x.ColumnNullable("SEGUNDA", "TB_NOVA"));
    EXPECT_EQ(x.GetSequenceValue(NewSequence("GEN_NOVA")), 41);
    // The inner query sorts by position and LIST joins the names, so one text proves three things:
    // SEGUNDA landed after ID, the renamed column kept its place, and FIM is still last.
    EXPECT_EQ(Scalar("SELECT LIST(TRIM(RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS "
                     "WHERE RDB$RELATION_NAME = 'TB_NOVA' ORDER BY RDB$FIELD_POSITION)")
                  .toString(),
              QStringLiteral("ID,SEGUNDA,DESCRICAO,FIM"));

    // Dependent objects go first: FK_NOVA_PAI uses FIM, and Firebird refuses to drop a column that
    // a constraint still needs.
    x.DropIndex("IDX_NOVA_NOME", "TB_NOVA", false);
    x.DropForeignKey("FK_NOVA_PAI", "TB_NOVA");
    x.DropPrimaryKey(NewPrimaryKey("TB_NOVA", "ID"));
    x.DropColumn("FIM", "TB_NOVA");
    x.DropSequence(NewSequence("GEN_NOVA"));
    EXPECT_FALSE(x.IndexExists("IDX_NOVA_NOME", "TB_NOVA"));
    EXPECT_FALSE(x.PrimaryKeyExists("TB_NOVA"));
    EXPECT_FALSE(x.ColumnExists("FIM", "TB_NOVA"));
    EXPECT_FALSE(x.SequenceExists("GEN_NOVA"));
    x.DropTable("TB_NOVA");
    EXPECT_FALSE(x.TableExists("TB_NOVA"));
}

TEST_F(ExecuteTest, ChecksAreLeftToTheDatabase)
{
    Execute->AddCheck("CK_FILHA_ID", "TB_FILHA", "ID > 0");
    // Only the class name before the first colon is compared, as the rest of the text comes from
    // the server.
    EXPECT_EQ(describe([&] { Db->Exec("INSERT INTO TB_FILHA (ID) VALUES (0)"); }).section(':', 0, 0),
              QStringLiteral("ESqlError"));
    // A duplicate is not validated: the database refuses it as a plain error.
    const QString duplicate = describe([&] { Execute->AddCheck("CK_FILHA_ID", "TB_FILHA", "ID > 1"); });
    EXPECT_TRUE(duplicate.startsWith(QStringLiteral("Exception: "))) << duplicate.toStdString();
    Execute->DropCheck("CK_FILHA_ID", "TB_FILHA");
    // The row refused above now goes in, which proves that the constraint is really gone.
    Db->Exec("INSERT INTO TB_FILHA (ID) VALUES (0)");

    // A check is one condition: a ";" outside quotes is refused before anything runs, one
    // inside a text literal is part of the condition.
    const QString refused = describe([&] { Execute->AddCheck("CK_FILHA_X", "TB_FILHA", "ID > 0); DROP TABLE TB_FILHA; --"); });
    EXPECT_EQ(refused, QStringLiteral("Exception: A condição da restrição \"CK_FILHA_X\" deve ser uma única expressão: "
                                      "\";\" fora de texto entre aspas não é aceito."));
    // Had the condition been split at its semicolons, DROP TABLE would have run as a command of
    // its own. The surviving table and the absent constraint show that no part was executed.
    EXPECT_TRUE(Execute->TableExists("TB_FILHA"));
    EXPECT_FALSE(Execute->CheckExists("CK_FILHA_X", "TB_FILHA"));
    Execute->AddCheck("CK_FILHA_TEXTO", "TB_FILHA", "CAST(ID AS VARCHAR(10)) <> 'a;b'");
    EXPECT_TRUE(Execute->CheckExists("CK_FILHA_TEXTO", "TB_FILHA"));
}

// A script is not one transaction: each command commits by itself, a failure does not stop the
// ones after it, and the caller learns of it when the script has finished.
TEST_F(ExecuteTest, ScriptsRunEveryCommandAndRaiseTheLastFailure)
{
    // The first command fails, the second still runs and commits.
    const QString first = messageOf<Tarvik::Exception>(
        [&] { Execute->ExecuteScript("INSERT INTO TB_NADA (X) VALUES (1);\nINSERT INTO TB_FILHA (ID) VALUES (1)"); });
    EXPECT_TRUE(first.contains(QStringLiteral("TB_NADA"))) << first.toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_FILHA").toInt(), 1);

    // Both fail: the error is the second one's.
    const QString last = messageOf<Tarvik::Exception>(
        [&] { Execute->ExecuteScript("INSERT INTO TB_NADA (X) VALUES (1); INSERT INTO TB_OUTRA (X) VALUES (1)"); });
    EXPECT_TRUE(last.contains(QStringLiteral("TB_OUTRA"))) << last.toStdString();

    // A null string and pure whitespace hold no command, so there is nothing to run and nothing to
    // raise.
    EXPECT_NO_THROW(Execute->ExecuteScript(QString()));
    EXPECT_NO_THROW(Execute->ExecuteScript(QStringLiteral("  \n ")));

    // A procedure body passes whole inside a terminator change.
    Execute->ExecuteScript(QStringLiteral("SET TERM ^ ;\n"
                                          "CREATE PROCEDURE DOBRO (A INTEGER) RETURNS (B INTEGER) AS\n"
                                          "BEGIN\n  B = A * 2;\n  SUSPEND;\nEND^\n"
                                          "SET TERM ; ^\n"
                                          "INSERT INTO TB_FILHA (ID) VALUES (2);"));
    EXPECT_TRUE(Execute->ProcedureExists("DOBRO"));
    // DOBRO can be selected from because it suspends, and 21 * 2 = 42 shows that the body kept its
    // inner semicolons.
    EXPECT_EQ(Scalar("SELECT B FROM DOBRO(21)").toInt(), 42);
    // One row from the first script plus the insert after SET TERM ; ^ makes 2. That insert
    // depends on the terminator having been switched back.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM TB_FILHA").toInt(), 2);
}

TEST_F(ExecuteTest, ConstructionNeedsAGenerator)
{
    // Both arguments are null and the error names the generator, so the generator is checked
    // before the connection.
    EXPECT_EQ(messageOf<Tarvik::Exception>([] { TExecute(nullptr, nullptr); }),
              QStringLiteral("None Generator defined in \"TExecute.Create()\""));
    EXPECT_EQ(describe([&] { TExecute(nullptr, Generator); }),
              QStringLiteral("EDBConnectionIsNull: IDBConnection is null"));
}

// --- version table ---------------------------------------------------------------------------

TEST_F(ExecuteTest, SchemaInformationIsCreatedOnceWithItsRow)
{
    // Creates the VERSION table with a single row; 0/0 stands for version 0 and not updating.
    Execute->GenerateSchemaInformation();
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("0/0")});
    EXPECT_FALSE(Execute->ColumnNullable("CURRENT_VERSION", "VERSION"));
    EXPECT_FALSE(Execute->ColumnNullable("IS_UPDATING", "VERSION"));

    Execute->updateCurrentVersion(7);
    Execute->updateIsUpdating(true);
    // With 7/1 stored, a second call must leave the row alone. A reset to 0/0 or an extra row
    // would lose the record of the version the database has reached.
    Execute->GenerateSchemaInformation();
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("7/1")});
    EXPECT_EQ(Execute->getCurrentVersion(), 7);
    EXPECT_TRUE(Execute->getIsUpdating());
}

// Takes the table through three states: absent, present without the expected columns, and present
// without a row. The first two raise, the third reads as defaults.
TEST_F(ExecuteTest, VersionReadsAndWritesAreValidated)
{
    const QString readVersion =
        QStringLiteral("Não foi possível obter a versão atual do banco de dados, pois a tabela \"VERSION\" não existe.");
    const QString readFlag = QStringLiteral(
        "Não foi possível obter o status de migração do banco de dados, pois a tabela \"VERSION\" não existe.");
    EXPECT_EQ(messageOf<ETableNotExist>([&] { Execute->getCurrentVersion(); }), readVersion);
    EXPECT_EQ(messageOf<ETableNotExist>([&] { Execute->getIsUpdating(); }), readFlag);
    EXPECT_EQ(describe([&] { Execute->updateCurrentVersion(1); }), QStringLiteral("ETableNotExist(VERSION)"));
    // The write raises the same type as the read but with an empty message; what went wrong is
    // carried by the names in the exception, as the describe check above shows.
    EXPECT_EQ(messageOf<ETableNotExist>([&] { Execute->updateIsUpdating(true); }), QString());

    // A table without the columns.
    Db->Exec("CREATE TABLE VERSION (OUTRA INTEGER)");
    EXPECT_EQ(messageOf<EColumnNotExist>([&] { Execute->getCurrentVersion(); }),
              QStringLiteral("Não foi possível obter a versão atual do banco de dados, pois o campo "
                             "\"CURRENT_VERSION\" não existe na tabela \"VERSION\"."));
    EXPECT_EQ(messageOf<EColumnNotExist>([&] { Execute->getIsUpdating(); }),
              QStringLiteral("Não foi possível obter o status de migração do banco de dados, pois o campo "
                             "\"IS_UPDATING\" não existe na tabela \"VERSION\"."));
    EXPECT_EQ(describe([&] { Execute->updateCurrentVersion(1); }),
              QStringLiteral("EColumnNotExist(CURRENT_VERSION,VERSION)"));
    EXPECT_EQ(describe([&] { Execute->updateIsUpdating(false); }),
              QStringLiteral("EColumnNotExist(IS_UPDATING,VERSION)"));
    EXPECT_EQ(messageOf<EColumnNotExist>([&] { Execute->updateIsUpdating(false); }), QString());

    // An empty table reads as version -1, not updating.
    Db->Exec("DROP TABLE VERSION; CREATE TABLE VERSION (CURRENT_VERSION INTEGER, IS_UPDATING INTEGER)");
    // -1 differs from the 0 of a newly generated row, so a table without a row can be told from a
    // database at version 0.
    EXPECT_EQ(Execute->getCurrentVersion(), -1);
    EXPECT_FALSE(Execute->getIsUpdating());
}

// The flag alone cannot tell a run in progress from one that broke off, so the decision rests on
// whether another attachment to the database exists. The result tells whether the flag was
// cleared.
TEST_F(ExecuteTest, StaleUpdatingFlagIsClearedOnlyWithoutOtherAttachments)
{
    Execute->GenerateSchemaInformation();
    EXPECT_FALSE(Execute->clearStaleUpdating()); // nothing to clear

    Execute->updateIsUpdating(true);
    {
        // Another program attached: a run may be in progress there.
        std::unique_ptr<Tarvik::TSqlConnection> other = Db->NewSqlConnection();
        // Opening makes the second attachment to the same database; while it lasts, the call
        // returns false and the flag stays set.
        other->Open();
        EXPECT_FALSE(Execute->clearStaleUpdating());
        EXPECT_TRUE(Execute->getIsUpdating());
    }
    // The other connection was destroyed at the end of the block, which ends its attachment, so
    // the same call now succeeds.
    EXPECT_TRUE(Execute->clearStaleUpdating());
    EXPECT_FALSE(Execute->getIsUpdating());
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("0/0")});
}
