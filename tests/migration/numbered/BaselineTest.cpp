/*
 * Checks the version 0 database that the numbered migrations start from, and the helpers that fill
 * it. Each test calls OpenAt(0) to get its own copy, then looks at it through Execute, which
 * answers whether objects exist, or through SQL with Rows, Scalar and Count. Tests may therefore
 * change the data freely without disturbing one another. Apart from the schema, they cover a
 * stored procedure, the refusal to build over existing tables, and the loading of seed rows from
 * tab-separated text.
 */
#include "KlvDatabase.h"

#include "UMigrationBaseline.h"
#include "UMigrationSupport.h"

#include "Tarvik.Exceptions.h"

namespace {

class BaselineTest : public KlvDatabaseTest {};

} // namespace

TEST_F(BaselineTest, VersionZeroHoldsTheStartingSchemaAndReferenceRowsButNoUsers)
{
    OpenAt(0);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"0|0"});
    // The descriptions the report of issued DAMs by kind compares with.
    EXPECT_EQ(Rows("SELECT COD_DAM_TIPO, DESCRICAO FROM TI_DAM_TIPO ORDER BY 1"),
              (QStringList{"1|NOTA FISCAL", "2|ALVARÁ", "3|IPTU", "4|ITBI", "5|DAM/TAXAS"}));
    EXPECT_EQ(Rows("SELECT COD_NUMERACAO FROM TI_NOTA_NUMERACAO ORDER BY 1"), (QStringList{"A", "D", "N"}));
    EXPECT_GT(Count("TI_SEGMENTOS"), 0);
    EXPECT_GT(Count("TI_VALOR"), 0);
    // Counts cannot be negative, so a sum of 0 means that all three tables are empty.
    EXPECT_EQ(Count("TB_ACESSO_USUARIOS") + Count("TB_ACESSO_GRUPOS") + Count("TB_ACESSO_PERMISSOES"), 0);

    // The objects later migrations find in their earlier form, under their fixed names.
    for (const char *table : {"TB_ATIVIDADE", "TC_CNAE", "TB_CONTRIBUINTE_TIPO", "TB_ACESSO_USUARIOS_GRUPOS", "LOG_GERAL",
                              "LOG_TABELAS"})
        EXPECT_TRUE(Execute->TableExists(table)) << table;
    for (const char *table : {"TB_IMOVEL", "TI_FATOR", "TI_GENERICA", "TB_SERVICO", "TI_CNAE", "TB_HABITE"})
        EXPECT_FALSE(Execute->TableExists(table)) << table;
    // Migrations look these constraints up by name, so a baseline that numbered them differently
    // would break that lookup.
    EXPECT_TRUE(Execute->PrimaryKeyExists("INTEG_21", "TB_ACESSO_PERMISSOES"));
    EXPECT_TRUE(Execute->PrimaryKeyExists("INTEG_47", "TC_SELIC"));
    EXPECT_TRUE(Execute->PrimaryKeyExists("INTEG_75", "TB_PARAMETROS"));
    EXPECT_TRUE(Execute->ForeignKeyExists("INTEG_153", "TB_CONTRIBUINTE"));
    EXPECT_TRUE(Execute->ForeignKeyExists("INTEG_169", "TB_NOTA_FISCAL"));
    EXPECT_TRUE(Execute->CheckExists("INTEG_17", "TB_ACESSO_PERMISSOES"));
    EXPECT_TRUE(Execute->CheckExists("INTEG_131", "TB_TOMADOR"));
    EXPECT_TRUE(Execute->ProcedureExists("GERAR_SELIC"));
    EXPECT_TRUE(Execute->ColumnExists("CHEFE_NOME", "TB_PARAMETROS"));
    EXPECT_FALSE(Execute->ColumnExists("POSSUI_TETO", "TB_RECEITA"));
    // Firebird keeps a column's length in the field definition that RDB$FIELD_SOURCE points to, so
    // the query has to join the two system tables.
    EXPECT_EQ(Scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS F JOIN RDB$RELATION_FIELDS R ON R.RDB$FIELD_SOURCE = "
                     "F.RDB$FIELD_NAME WHERE R.RDB$RELATION_NAME = 'LOG_GERAL' AND R.RDB$FIELD_NAME = 'USUARIO'")
                  .toInt(),
              20);
}

TEST_F(BaselineTest, MissingSelicMonthsAreCountedBetweenTheTwoDates)
{
    OpenAt(0);
    // February and April get a rate; May gets a row without one, which must count the same as no
    // row.
    Exec("INSERT INTO TC_SELIC VALUES (2020, 2, 0.50); INSERT INTO TC_SELIC VALUES (2020, 4, 0.60);"
         "INSERT INTO TC_SELIC VALUES (2020, 5, NULL)");
    struct {
        const char *Due;
        const char *Paid;
        int Missing;
    } cases[] = {
        {"2020-01-15", "2020-02-10", 0}, // no month strictly between
        {"2020-01-15", "2020-03-01", 0}, // February is there
        {"2020-01-31", "2020-04-30", 1}, // March is missing
        {"2020-01-01", "2020-07-01", 3}, // March, May (no rate) and June
        {"2020-05-10", "2020-01-10", 0}, // payment before due date
    };
    // Only whole months between the two dates count, whatever the days are. From January to July
    // that leaves February to June; without February and April, three are missing. January and
    // July have no row either, but as end months they are not counted.
    for (const auto &c : cases)
        EXPECT_EQ(Scalar(QStringLiteral("SELECT RESULTADO FROM SELIC_FALTA_MES('%1', '%2')").arg(c.Due, c.Paid)).toInt(),
                  c.Missing)
            << c.Due << " " << c.Paid;
}

TEST_F(BaselineTest, IsNeverLaidOverADatabaseWithTables)
{
    OpenAt(0);
    try {
        TBaseline::Create(*Execute);
        // FAIL returns from the test rather than throwing, so the handler below does not swallow
        // it.
        FAIL() << "no error";
    } catch (const Tarvik::Exception &error) {
        EXPECT_TRUE(error.Message().contains("já possui tabelas")) << error.Message().toStdString();
    }
}

TEST_F(BaselineTest, SeedRowsAreBoundAsTheyStandAndWrittenOnlyIntoAnEmptyTable)
{
    OpenAt(0);
    Exec("CREATE SEQUENCE TB_TESTE_PK; CREATE TABLE TB_TESTE (ID INTEGER NOT NULL, NOME VARCHAR(50), NOTA VARCHAR(20))");
    // The header's first field names the column and the sequence that fills it, so the rows leave
    // it empty and get 1 and 2. The first row ends in an empty field, expected as NULL; the second
    // holds a semicolon and ends in CR LF, of which nothing may reach the value.
    const QString tsv = "ID:TB_TESTE_PK\tNOME\tNOTA\n\t  D'Ávila \t\n\tx; DROP TABLE TB_TESTE\tb\r\n";
    EXPECT_EQ(SeedTableFromTsv(Connection(), "TB_TESTE", tsv), 2);
    // The brackets make the kept spaces visible.
    EXPECT_EQ(Rows("SELECT ID, '[' || NOME || ']', COALESCE(NOTA, '<null>') FROM TB_TESTE ORDER BY ID"),
              (QStringList{"1|[  D'Ávila ]|<null>", "2|[x; DROP TABLE TB_TESTE]|b"}));
    // The table now has rows, so the same text adds nothing and the count returned is 0.
    EXPECT_EQ(SeedTableFromTsv(Connection(), "TB_TESTE", tsv), 0);
    EXPECT_EQ(Count("TB_TESTE"), 2);
}
