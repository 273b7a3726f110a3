// Statement texts of the Firebird generators, built without touching a database.

#include "MigrationTestSupport.h"

#include "Migration.Builder.h"
#include "Migration.Firebird3Generator.h"
#include "Migration.FirebirdGenerator.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <gtest/gtest.h>

#include <functional>

using namespace TDefine;

namespace {

// The two generators live in the fixture, which gtest builds anew for each test, so no state
// passes from one test to the next. Both sit on a connection that is never opened, so only methods
// that return or refuse before they need a query can be exercised here.
class FirebirdTexts : public ::testing::Test {
protected:
    TFirebirdGenerator Fb25{UnopenedConnection()};
    TFirebird3Generator Fb3{UnopenedConnection()};

    // A column as the generator writes it (a position of 0 adds no POSITION clause).
    QString definition(IGenerator &g, const TColumn &column)
    {
        // The table name is fixed to "T" so that the prefix has a known length. The 18 characters
        // of "ALTER TABLE T ADD " are cut off by length and not compared, so "ALTER TABLE T ADD D
        // DATE(4)" leaves "D DATE(4)". A change to the prefix shows up as shifted text in the
        // tests that use this helper.
        const QString text = g.AddColumnStatement(column, "T", 0);
        return text.mid(QStringLiteral("ALTER TABLE T ADD ").size());
    }

    // Folds both outcomes into one string, the written definition or the message of the refusal,
    // so a single table of cases can hold accepted and refused types side by side.
    QString definitionOrError(IGenerator &g, const TColumn &column)
    {
        // Only the project's own exception becomes text. Any other one escapes and fails the test.
        try {
            return definition(g, column);
        } catch (const Tarvik::Exception &e) {
            return e.Message();
        }
    }
};

} // namespace

TEST_F(FirebirdTexts, ColumnDefinitions)
{
    // A size of 0 or -1 writes no suffix, and without a size the scale is dropped too: -1 with
    // scale 2 gives plain NUMERIC. A scale of 0 is left out, so 15 and 0 give NUMERIC(15). In the
    // INTEGER case the third argument is a bool and means "not nullable"; an int in that place is
    // taken as the size, as in the VARCHAR cases.
    const std::pair<TColumn, QString> cases[] = {
        {NewColumn("OBS", dtVARCHAR, 100, false), "OBS VARCHAR(100) NOT NULL"},
        {NewColumn("A", dtVARCHAR, 0), "A VARCHAR"},
        {NewColumn("A", dtVARCHAR, -1), "A VARCHAR"},
        {NewColumn("V", dtNUMERIC, 20, 2), "V NUMERIC(20,2)"},
        {NewColumn("V", dtNUMERIC, -1, 2), "V NUMERIC"},
        {NewColumn("V", dtNUMERIC, 15, 0), "V NUMERIC(15)"},
        {NewColumn("Q", dtINTEGER, false), "Q INTEGER NOT NULL"},
        // The size suffix is written whatever the type.
        {NewColumn("D", dtDATE, 4), "D DATE(4)"},
    };
    for (const auto &[column, text] : cases) {
        // Both dialects must write the same definition, so one expected text serves the two of
        // them.
        EXPECT_EQ(definition(Fb25, column), text);
        EXPECT_EQ(definition(Fb3, column), text);
    }
}

TEST_F(FirebirdTexts, TypeNamesAndRefusals)
{
    // Expected texts that start with "X " are definitions; the others are exception messages.
    // dtCLOB falls through to the same message as the value 99, which has no enumerator of its own
    // here, while the binary types and dtBOOLEAN are refused by name. A newly mapped type has to
    // change its row in this table.
    const std::pair<DataTypes, QString> cases[] = {
        {dtBIT, "BIT type not valid for firebird database."},
        {dtTINYINT, "TINYINT type not valid for firebird database."},
        {dtSMALLINT, "X SMALLINT"},
        {dtINTEGER, "X INTEGER"},
        {dtBIGINT, "X BIGINT"},
        {dtFLOAT, "X FLOAT"},
        {dtREAL, "REAL type not valid for firebird database."},
        {dtDOUBLE, "X DOUBLE PRECISION"},
        {dtNUMERIC, "X NUMERIC"},
        {dtDECIMAL, "X DECIMAL"},
        {dtCHAR, "X CHAR"},
        {dtVARCHAR, "X VARCHAR"},
        {dtLONGVARCHAR, "LONGVARCHAR type not valid for firebird database."},
        {dtDATE, "X DATE"},
        {dtTIME, "X TIME"},
        {dtTIMESTAMP, "X TIMESTAMP"},
        {dtBINARY, "BINARY type not valid for firebird database."},
        {dtVARBINARY, "VARBINARY type not valid for firebird database."},
        {dtLONGVARBINARY, "LONGVARBINARY type not valid for firebird database."},
        {dtBLOB, "X BLOB SUB_TYPE 0 SEGMENT SIZE 80"},
        {dtCLOB, "UNKNOWN type for column."},
        {dtBOOLEAN, "BOOLEAN type not valid for firebird database."},
        {dtTEXT, "X BLOB SUB_TYPE 1 SEGMENT SIZE 80"},
        {static_cast<DataTypes>(99), "UNKNOWN type for column."},
    };
    // The casts are needed because a braced list in a range-for must have one element type, and
    // pointers to two different classes do not deduce to their common interface.
    for (IGenerator *g : {static_cast<IGenerator *>(&Fb25), static_cast<IGenerator *>(&Fb3)})
        for (const auto &[type, expected] : cases) {
            // The column is called X in every case, so the numeric value of the type is what tells
            // which row failed.
            SCOPED_TRACE(static_cast<int>(type));
            EXPECT_EQ(definitionOrError(*g, NewColumn("X", type)), expected);
        }
}

TEST_F(FirebirdTexts, CreateTableIsOneLinePerColumnWithCrLf)
{
    // With one column there is no comma at all. The comma belongs to the line break between two
    // columns, so the last column never carries one, and the closing bracket stands on its own
    // line followed by a final CRLF.
    EXPECT_EQ(Fb25.CreateTableStatement(NewTable("TB_X", {NewColumn("ID", dtINTEGER, false)})),
              "CREATE TABLE TB_X(\r\nID INTEGER NOT NULL\r\n)\r\n");
    // The second argument is accepted through the common interface but must leave no trace in the
    // text.
    EXPECT_EQ(Fb3.CreateTableStatement(NewTable("TB_X", {NewColumn("ID", dtINTEGER, false),
                                                         NewColumn("NOME", dtVARCHAR, 60),
                                                         NewColumn("VALOR", dtNUMERIC, 15, 2, false)}),
                                       "options are ignored"),
              "CREATE TABLE TB_X(\r\nID INTEGER NOT NULL,\r\nNOME VARCHAR(60),\r\nVALOR NUMERIC(15,2) NOT NULL\r\n)\r\n");
    // An unmapped type refuses the whole table.
    EXPECT_EQ(messageOf<Tarvik::Exception>([&] {
                  // ID is valid and comes first, yet no partial statement is returned: the
                  // exception from the second column ends the build.
                  Fb3.CreateTableStatement(NewTable("T", {NewColumn("ID", dtINTEGER), NewColumn("B", dtBOOLEAN)}));
              }),
              "BOOLEAN type not valid for firebird database.");
}

TEST_F(FirebirdTexts, StatementTexts)
{
    // The flag at the end decides the kind of object. A plain index is created and dropped as an
    // index, a unique one as a table constraint, so the add and drop texts must both look at the
    // flag or the drop would name the wrong kind of object.
    const TIndex plain = NewIndex("IDX_A", "TB_X", {"A", "B"}, false);
    const TIndex unique = NewIndex("UNQ_A", "TB_X", {"A"}, true);
    // No constraint name is given, so it is derived from the table: PKY_ plus TB_X. The drop by
    // key object relies on the same derivation, while the drop by name takes whatever name the
    // database holds, such as INTEG_21.
    const TPrimaryKey key = NewPrimaryKey("TB_X", QStringList{"ID", "ANO"});
    // The referenced table and its columns come first, the owning table and its columns second.
    // Columns pair up by position: ID_P with ID, ANO_P with ANO.
    const TForeignKey foreign = NewForeignKey("FK_X", "TB_P", QStringList{"ID", "ANO"}, "TB_X", {"ID_P", "ANO_P"});
    const TSequence sequence = NewSequence("TB_X_PK");
    // The statements are built while this array is initialised, so an exception from any builder
    // ends the test before the first comparison. Trailing spaces are part of the expected texts. A
    // position above 0 yields two statements joined by a semicolon, and a rename takes the new
    // name before the old one. GEN_ID with a step of 0 reads the sequence without moving it. For
    // nullability the 2.5 generator updates the system table, while the Firebird 3 one writes DDL.
    const std::pair<QString, QString> cases[] = {
        {Fb25.DropTableStatement("TB_X"), "DROP TABLE TB_X"},
        {Fb25.AddColumnStatement(NewColumn("OBS", dtVARCHAR, 100), "TB_X", 3),
         "ALTER TABLE TB_X ADD OBS VARCHAR(100); ALTER TABLE TB_X ALTER OBS POSITION 3"},
        {Fb25.DropColumnStatement("OBS", "TB_X"), "ALTER TABLE TB_X DROP OBS"},
        {Fb25.RenameColumnStatement("NOVO", "VELHO", "TB_X"), "ALTER TABLE TB_X ALTER VELHO TO NOVO"},
        {Fb25.AddIndexStatement(plain), "CREATE INDEX IDX_A ON TB_X(A,B)"},
        {Fb25.AddIndexStatement(unique), "ALTER TABLE TB_X ADD CONSTRAINT UNQ_A UNIQUE(A)"},
        {Fb25.DropIndexStatement(plain), "DROP INDEX IDX_A"},
        {Fb25.DropIndexStatement(unique), "ALTER TABLE TB_X DROP CONSTRAINT UNQ_A"},
        {Fb25.DropIndexStatement("IDX_A", "TB_X", false), "DROP INDEX IDX_A"},
        {Fb25.AddPrimaryKeyStatement(key), "ALTER TABLE TB_X ADD CONSTRAINT PKY_TB_X PRIMARY KEY (ID,ANO)"},
        {Fb25.DropPrimaryKeyStatement(key), "ALTER TABLE TB_X DROP CONSTRAINT PKY_TB_X"},
        {Fb25.DropPrimaryKeyStatement("INTEG_21", "TB_X"), "ALTER TABLE TB_X DROP CONSTRAINT INTEG_21"},
        {Fb25.AddForeignKeyStatement(foreign),
         "ALTER TABLE TB_X ADD CONSTRAINT FK_X FOREIGN KEY (ID_P,ANO_P) REFERENCES TB_P(ID,ANO)"},
        {Fb25.DropForeignKeyStatement(foreign), "ALTER TABLE TB_X DROP CONSTRAINT FK_X"},
        {Fb25.DropForeignKeyStatement("FK_Y", "TB_X"), "ALTER TABLE TB_X DROP CONSTRAINT FK_Y"},
        {Fb25.AddCheckStatement("INTEG_131", "TB_TOMADOR", "TIPO IN ('F','J','E')"),
         "ALTER TABLE TB_TOMADOR ADD CONSTRAINT INTEG_131 CHECK (TIPO IN ('F','J','E')) "},
        {Fb25.DropCheckStatement("INTEG_131", "TB_TOMADOR"), "ALTER TABLE TB_TOMADOR DROP CONSTRAINT INTEG_131"},
        {Fb25.CreateSequenceStatement(sequence), "CREATE SEQUENCE TB_X_PK"},
        {Fb25.DropSequenceStatement(sequence), "DROP SEQUENCE TB_X_PK"},
        {Fb25.GetSequenceValueStatement(sequence), "SELECT GEN_ID(TB_X_PK, 0) AS VALOR FROM RDB$DATABASE "},
        {Fb25.SetSequenceValueStatement(sequence, 2384), "ALTER SEQUENCE TB_X_PK RESTART WITH 2384 "},
        {Fb25.SetSequenceValueStatement(sequence, -5), "ALTER SEQUENCE TB_X_PK RESTART WITH -5 "},
        {Fb25.WrapName("TB_X"), ""},
        {Fb25.SetNullableColumnStatement("OBS", "TB_X", true),
         "update RDB$RELATION_FIELDS set RDB$NULL_FLAG = NULL  where (RDB$FIELD_NAME = 'OBS') and "
         "(RDB$RELATION_NAME = 'TB_X')"},
        {Fb25.SetNullableColumnStatement("OBS", "TB_X", false),
         "update RDB$RELATION_FIELDS set RDB$NULL_FLAG = 1  where (RDB$FIELD_NAME = 'OBS') and "
         "(RDB$RELATION_NAME = 'TB_X')"},
        {Fb3.SetNullableColumnStatement("OBS", "TB_X", true), "ALTER TABLE TB_X ALTER OBS DROP NOT NULL"},
        {Fb3.SetNullableColumnStatement("OBS", "TB_X", false), "ALTER TABLE TB_X ALTER OBS SET NOT NULL"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(text, expected);
}

TEST_F(FirebirdTexts, DatabaseLevelOperationsAreRefused)
{
    // These operations exist in the shared interface but have no Firebird form. Callers get an
    // exception that names the method, not an empty statement they might go on to run.
    for (IGenerator *g : {static_cast<IGenerator *>(&Fb25), static_cast<IGenerator *>(&Fb3)}) {
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { g->DatabaseExists("X"); }),
                  "DatabaseExists function not allowed in Firebird.");
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { g->CreateDatabaseStatement("X"); }),
                  "CreateDatabaseStatement not allowed in Firebird.");
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { g->DropDatabaseStatement("X"); }),
                  "DropDatabaseStatement not allowed in Firebird.");
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { g->InstallExtensionStatement("X"); }),
                  "InstallExtensionStatement not allowed in Firebird.");
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { g->RemoveExtensionStatement("X"); }),
                  "RemoveExtensionStatement not allowed in Firebird.");
    }
}

TEST_F(FirebirdTexts, NamesThatAreNotPlainIdentifiersAreRefused)
{
    // The blanks and the semicolon keep this from being a plain identifier. Spliced in unchecked,
    // it would end one statement and start another.
    const QString bad = "T; DROP TABLE TB_USUARIO";
    // Each lambda has its own type, so std::function gives the array a common one; the returned
    // texts are discarded because only the refusal matters. The bad name moves between table,
    // column, index, constraint and sequence positions, so a builder that checks just one of its
    // arguments is caught. The last two entries are queries, and they too must refuse the name
    // before they touch the unopened connection.
    const std::function<void()> builders[] = {
        [&] { Fb3.CreateTableStatement(NewTable(bad, {NewColumn("ID", dtINTEGER)})); },
        [&] { Fb3.CreateTableStatement(NewTable("T", {NewColumn("ID INTEGER, X", dtINTEGER)})); },
        [&] { Fb3.DropTableStatement(bad); },
        [&] { Fb3.AddColumnStatement(NewColumn("C", dtINTEGER), bad, 0); },
        [&] { Fb3.DropColumnStatement("C", bad); },
        [&] { Fb3.RenameColumnStatement("N", "O", bad); },
        [&] { Fb3.RenameColumnStatement("N'", "O", "T"); },
        [&] { Fb3.AddIndexStatement(NewIndex("I", "T", {"A", "B) --"}, false)); },
        [&] { Fb3.DropIndexStatement(bad, "T", false); },
        [&] { Fb3.AddPrimaryKeyStatement(NewPrimaryKey(bad, "ID")); },
        [&] { Fb3.AddForeignKeyStatement(NewForeignKey("F", bad, "ID", "T", "ID_P")); },
        [&] { Fb3.DropForeignKeyStatement("F", bad); },
        [&] { Fb3.AddCheckStatement("C", bad, "1=1"); },
        [&] { Fb3.DropCheckStatement(bad, "T"); },
        [&] { Fb3.CreateSequenceStatement(NewSequence(bad)); },
        [&] { Fb3.GetSequenceValueStatement(NewSequence("")); },
        [&] { Fb3.SetSequenceValueStatement(NewSequence(bad), 1); },
        [&] { Fb3.SetNullableColumnStatement("C", bad, false); },
        [&] { Fb25.SetNullableColumnStatement("C') or (1=1", "T", false); },
        [&] { Fb3.ColumnHaveNullValue("C", bad); },
        [&] { Fb3.ColumnHaveDuplicateValue(bad, "T"); },
    };
    int index = 0;
    for (const auto &build : builders) {
        // The trace is the zero-based place in the array: 2 is the DropTableStatement entry. Keep
        // the increment here, since nothing else advances it.
        SCOPED_TRACE(index++);
        // Only the start of the message is fixed, which leaves the rest free to vary with the
        // name.
        EXPECT_TRUE(messageOf<Tarvik::ETarvikPersistenceException>(build).startsWith("Identificador SQL inválido"));
    }
}
