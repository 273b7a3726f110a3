/*
 * Pins the plain values that migrations are written with: names derived for keys and indexes,
 * column attributes chosen by overload, and the configuration defaults. The objects are built in
 * memory through the New... helpers or their constructors and read back through their getters,
 * with no connection involved. Existing databases hold objects under such names, so a changed rule
 * here would make later lookups by name miss them.
 */
#include "Migration.Builder.h"
#include "Migration.Configure.h"
#include "Migration.Schema.ConstraintHelper.h"

#include <gtest/gtest.h>

using namespace TDefine;

TEST(SchemaNames, DerivedKeyIndexAndConstraintNames)
{
    // The default key name uses only the table, however many columns the key has. CreateName,
    // checked further down, does add the columns, so for one key the two can differ: PKY_TB_A
    // against PKY_TB_A_X_Y.
    EXPECT_EQ(NewPrimaryKey("TB_DAM", "ID").Name(), "PKY_TB_DAM");
    const TPrimaryKey twoColumns = NewPrimaryKey("TB_DAM", QStringList{"ID", "ANO"});
    EXPECT_EQ(twoColumns.Name(), "PKY_TB_DAM");
    EXPECT_EQ(twoColumns.Columns(), (QStringList{"ID", "ANO"}));
    EXPECT_EQ(NewPrimaryKey("PK_X", "TB_DAM", "ID").Name(), "PK_X");
    // An empty name counts as no name and is replaced by the derived one.
    EXPECT_EQ(TPrimaryKey("", "TB_A", QStringList{"X", "Y"}).Name(), "PKY_TB_A");

    // An index name does include its columns, joined in the given order.
    EXPECT_EQ(NewIndex("", "TB_IMOVEL", {"INSCRICAO", "QUADRA"}, false).Name(), "IDX_TB_IMOVEL_INSCRICAO_QUADRA");
    const TIndex generated("TB_IMOVEL", {"INSCRICAO"});
    EXPECT_EQ(generated.Name(), "IDX_TB_IMOVEL_INSCRICAO");
    EXPECT_FALSE(generated.Unique());
    const TIndex named = NewIndex("UNQ_X", "TB_X", {"A", "B"}, true);
    EXPECT_EQ(named.Name(), "UNQ_X");
    EXPECT_EQ(named.TableName(), "TB_X");
    EXPECT_TRUE(named.Unique());

    // Foreign keys and sequences get no derived name: an empty one stays empty.
    const TForeignKey unnamed = NewForeignKey("", "TB_P", "ID", "TB_C", "ID_P");
    EXPECT_EQ(unnamed.Name(), "");
    EXPECT_EQ(unnamed.ParentTable(), "TB_P");
    EXPECT_EQ(unnamed.ParentColumns(), QStringList{"ID"});
    EXPECT_EQ(unnamed.ChildTable(), "TB_C");
    EXPECT_EQ(unnamed.ChildColumns(), QStringList{"ID_P"});
    EXPECT_EQ(NewSequence("").Name(), "");

    EXPECT_EQ(TPrimaryKey::CreateName("TB_A", {"X", "Y"}), "PKY_TB_A_X_Y");
    // The prefix is lower case here, and the columns go between the two tables although they are
    // passed last.
    EXPECT_EQ(TForeignKey::CreateName("TB_P", "TB_C", {"ID"}), "fky_TB_P_ID_TB_C");
    EXPECT_EQ(TConstraintHelper::nameFromColumns({"A", "B", "C"}), "A_B_C");
    EXPECT_EQ(TConstraintHelper::nameFromColumns({}), "");
}

TEST(SchemaColumns, ShortcutsSetOnlyWhatTheyTake)
{
    struct Case {
        const char *what;
        TColumn column;
        int32_t length;
        int32_t precision;
        bool nullable;
    };
    // The type of the third argument picks the overload: 100 is a length, false is the nullable
    // flag. Writing 0 for false would set a length of 0 and leave the column nullable. Length and
    // precision that are not given read as -1.
    const Case cases[] = {
        {"name, type", NewColumn("A", dtDATE), -1, -1, true},
        {"length", NewColumn("OBS", dtVARCHAR, 100), 100, -1, true},
        {"length, precision", NewColumn("V", dtNUMERIC, 15, 2), 15, 2, true},
        {"length, precision, nullable", NewColumn("V", dtNUMERIC, 15, 2, false), 15, 2, false},
        {"nullable", NewColumn("QTD", dtINTEGER, false), -1, -1, false},
        {"length, nullable", NewColumn("N", dtVARCHAR, 20, false), 20, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.column.Length(), c.length);
        EXPECT_EQ(c.column.Precision(), c.precision);
        EXPECT_EQ(c.column.Nullable(), c.nullable);
        EXPECT_FALSE(c.column.AutoIncrement());
        EXPECT_FALSE(c.column.Unicode());
        EXPECT_TRUE(c.column.DefaultValue().isNull());
    }

    // A precision of 0 is a given value and must not turn into the -1 of an omitted one.
    const TColumn full("ID", dtBIGINT, 8, 0, false, true, QVariant(7));
    EXPECT_EQ(full.ColumnName(), "ID");
    EXPECT_EQ(full.ColumnType(), dtBIGINT);
    EXPECT_EQ(full.Length(), 8);
    EXPECT_EQ(full.Precision(), 0);
    EXPECT_FALSE(full.Nullable());
    EXPECT_TRUE(full.AutoIncrement());
    EXPECT_EQ(full.DefaultValue().toInt(), 7);

    const TTable table = NewTable("TB_X", {NewColumn("ID", dtINTEGER, false), NewColumn("NOME", dtVARCHAR, 60)});
    EXPECT_EQ(table.TableName(), "TB_X");
    // ASSERT stops the test here, since the next lines index into the vector.
    ASSERT_EQ(table.Columns().size(), 2u);
    EXPECT_EQ(table.Columns()[0].ColumnName(), "ID");
    EXPECT_EQ(table.Columns()[1].ColumnName(), "NOME");
}

TEST(MigrationSettings, DefaultsAndReplacedNames)
{
    TConfigure configure(dbFirebird_2_5);
    EXPECT_EQ(configure.Driver(), dbFirebird_2_5);
    EXPECT_EQ(configure.VersionTable(), "VERSION");
    EXPECT_EQ(configure.VersionField(), "CURRENT_VERSION");
    EXPECT_EQ(configure.UpdatingField(), "IS_UPDATING");
    configure.setVersionInformation("VERSAO", "ATUAL", "ATUALIZANDO");
    EXPECT_EQ(configure.VersionTable(), "VERSAO");
    EXPECT_EQ(configure.VersionField(), "ATUAL");
    EXPECT_EQ(configure.UpdatingField(), "ATUALIZANDO");
    // The enumerations keep their stored order.
    EXPECT_EQ(static_cast<int>(Unknow), 0);
    EXPECT_EQ(static_cast<int>(dbPostgreSQL_9), 4);
    EXPECT_EQ(static_cast<int>(dtBIT), 0);
    // An entry inserted anywhere between dtBIT and dtTEXT would move this to 23.
    EXPECT_EQ(static_cast<int>(dtTEXT), 22);
}
