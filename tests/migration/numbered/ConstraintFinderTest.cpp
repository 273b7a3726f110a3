/*
 * Checks how migrations find and drop a constraint whose name may differ from one database to
 * another. FindConstraint goes by table, kind and column set, ConstraintExists by name, table and
 * kind, and DropConstraintByNameOrShape tries the name first and then the shape. The first test
 * only reads the baseline. The second renames constraints by dropping and adding them again, so
 * its steps build on each other and their order matters.
 */
#include "KlvDatabase.h"

#include "UMigrationConstraints.h"

namespace {

class ConstraintFinderTest : public KlvDatabaseTest {
protected:
    // Lists the names in sorted order, so results can be compared as whole lists. NOT NULL entries
    // are left out because Firebird records those in the same system table. TRIM removes the
    // padding of system names.
    QStringList ConstraintsOf(const QString &table)
    {
        return Rows(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '%1' "
                                   "AND RDB$CONSTRAINT_TYPE <> 'NOT NULL' ORDER BY 1")
                        .arg(table));
    }
};

// An empty Expected means that no constraint may be found.
struct RFindCase {
    const char *Table;
    QStringList Columns;
    TConstraintKind Kind;
    const char *Expected;
};

} // namespace

TEST_F(ConstraintFinderTest, FindsTheConstraintOfThatKindOverExactlyThoseColumns)
{
    OpenAt(0);
    // The column order does not matter, but the set must match exactly: leaving out TIPO or adding
    // HASH to the three key columns finds nothing. The same columns with another kind find nothing
    // either. For a foreign key the columns are those of the table that holds it. An unknown table
    // or an empty column list gives an empty result, not an error.
    const std::vector<RFindCase> cases{
        {"TB_ACESSO_PERMISSOES", {"GRUPO", "TIPO", "ITEM"}, TConstraintKind::PrimaryKey, "INTEG_21"},
        {"TB_ACESSO_PERMISSOES", {"ITEM", "GRUPO", "TIPO"}, TConstraintKind::PrimaryKey, "INTEG_21"},
        {"TB_ACESSO_PERMISSOES", {"GRUPO", "ITEM"}, TConstraintKind::PrimaryKey, ""},
        {"TB_ACESSO_PERMISSOES", {"GRUPO", "TIPO", "ITEM", "HASH"}, TConstraintKind::PrimaryKey, ""},
        {"TB_ACESSO_PERMISSOES", {"GRUPO", "TIPO", "ITEM"}, TConstraintKind::Unique, ""},
        {"TB_ACESSO_PERMISSOES", {"TIPO"}, TConstraintKind::Check, "INTEG_17"},
        {"TB_ACESSO_PERMISSOES", {"ITEM"}, TConstraintKind::Check, ""},
        {"TB_TOMADOR", {"TIPO"}, TConstraintKind::Check, "INTEG_131"},
        {"TC_SELIC", {"ANO", "MES"}, TConstraintKind::PrimaryKey, "INTEG_47"},
        {"TB_CONTRIBUINTE", {"ID_ATIVIDADE"}, TConstraintKind::ForeignKey, "INTEG_153"},
        {"TB_CONTRIBUINTE", {"ID_LOGRADOURO"}, TConstraintKind::ForeignKey, "FKB_TB_CONTRIBUINTE_1"},
        {"TB_CONTRIBUINTE", {"ID_ATIVIDADE"}, TConstraintKind::PrimaryKey, ""},
        {"TB_NOTA_FISCAL", {"CODIGO_AUTOMATICO"}, TConstraintKind::Unique, "UNQ_TB_NOTA_FISCAL"},
        {"TB_NOTA_FISCAL", {"CODIGO_AUTOMATICO"}, TConstraintKind::ForeignKey, ""},
        {"TB_NAO_EXISTE", {"ID"}, TConstraintKind::PrimaryKey, ""},
        {"TB_ACESSO_PERMISSOES", {}, TConstraintKind::PrimaryKey, ""},
    };
    // The kind is printed as a number because a scoped enumeration does not convert to a stream by
    // itself.
    for (const RFindCase &c : cases)
        EXPECT_EQ(FindConstraint(Connection(), c.Table, c.Columns, c.Kind), QString::fromLatin1(c.Expected))
            << c.Table << " " << c.Columns.join(',').toStdString() << " kind " << static_cast<int>(c.Kind);

    // Name, table and kind must all agree; the two calls after this one each change a single one
    // of them.
    EXPECT_TRUE(ConstraintExists(Connection(), "INTEG_21", "TB_ACESSO_PERMISSOES", TConstraintKind::PrimaryKey));
    EXPECT_FALSE(ConstraintExists(Connection(), "INTEG_21", "TB_ACESSO_PERMISSOES", TConstraintKind::Check));
    EXPECT_FALSE(ConstraintExists(Connection(), "INTEG_21", "TC_SELIC", TConstraintKind::PrimaryKey));
}

TEST_F(ConstraintFinderTest, DropsByTheFixedNameOrElseByWhatTheConstraintIs)
{
    OpenAt(0);
    // The permission table's key and check under other names, as some databases have them.
    Exec("ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_21;"
         "ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_17;"
         "ALTER TABLE TB_ACESSO_PERMISSOES ADD CONSTRAINT INTEG_2001 PRIMARY KEY (GRUPO, TIPO, ITEM);"
         "ALTER TABLE TB_ACESSO_PERMISSOES ADD CONSTRAINT INTEG_2002 CHECK (TIPO IN ('M', 'T'));"
         "ALTER TABLE TB_CONTRIBUINTE DROP CONSTRAINT INTEG_153;"
         "ALTER TABLE TB_CONTRIBUINTE ADD CONSTRAINT INTEG_2003 FOREIGN KEY (ID_ATIVIDADE) REFERENCES TB_ATIVIDADE (ID_ATIVIDADE);");
    const QStringList key{"GRUPO", "TIPO", "ITEM"};
    // INTEG_21 is gone, so the search falls back to the key columns. The result is the name that
    // was really dropped, not the one asked for.
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_21", "TB_ACESSO_PERMISSOES", key, TConstraintKind::PrimaryKey),
              "INTEG_2001");
    // A check is matched by the column it uses, since the caller passes no condition text.
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_17", "TB_ACESSO_PERMISSOES", {"TIPO"}, TConstraintKind::Check),
              "INTEG_2002");
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_153", "TB_CONTRIBUINTE", {"ID_ATIVIDADE"}, TConstraintKind::ForeignKey),
              "INTEG_2003");
    // Both constraints of this table have been dropped by now, which the two repeated calls below
    // depend on.
    EXPECT_EQ(ConstraintsOf("TB_ACESSO_PERMISSOES"), QStringList{});
    // Nothing left of that kind: nothing to drop, no error.
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_21", "TB_ACESSO_PERMISSOES", key, TConstraintKind::PrimaryKey), "");
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_17", "TB_ACESSO_PERMISSOES", {"TIPO"}, TConstraintKind::Check), "");

    // The fixed name wins over another constraint of the same shape.
    Exec("ALTER TABLE TB_TOMADOR ADD CONSTRAINT A_TIPO_TOMADOR CHECK (TIPO <> 'X');");
    // Both checks use only TIPO, so shape alone could not tell them apart; the exact name decides,
    // and the list below must still show A_TIPO_TOMADOR.
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_131", "TB_TOMADOR", {"TIPO"}, TConstraintKind::Check), "INTEG_131");
    EXPECT_EQ(ConstraintsOf("TB_TOMADOR"), (QStringList{"A_TIPO_TOMADOR", "FKB_TB_TOMADOR_1", "FKB_TB_TOMADOR_2", "PKY_TB_TOMADOR"}));

    // A unique constraint under another name.
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "INTEG_47", "TC_SELIC", {"ANO", "MES"}, TConstraintKind::PrimaryKey),
              "INTEG_47");
    // The unique constraint covers the columns of the key just dropped. The next call asks for
    // another name and gives the columns in reverse order, so only the shape can lead to
    // UNQ_SELIC_A.
    Exec("ALTER TABLE TC_SELIC ADD CONSTRAINT UNQ_SELIC_A UNIQUE (ANO, MES);");
    EXPECT_EQ(DropConstraintByNameOrShape(*Execute, "UNQ_TC_SELIC", "TC_SELIC", {"MES", "ANO"}, TConstraintKind::Unique),
              "UNQ_SELIC_A");
    EXPECT_EQ(ConstraintsOf("TC_SELIC"), QStringList{});
    // Dropping INTEG_2003 by shape must leave the table's other foreign keys and its primary key
    // in place.
    EXPECT_EQ(ConstraintsOf("TB_CONTRIBUINTE"), (QStringList{"FKB_TB_CONTRIBUINTE_1", "FKB_TB_CONTRIBUINTE_2", "PKY_TB_CONTRIBUINTE"}));
}
