/*
 * Checks that VerificarEstrutura brings a database to the expected log schema, once starting
 * without the tables and once from older, shorter ones. Both tests compare the resulting column
 * names with the lists below, then run the routine again and compare two Catalogue() texts, so a
 * repeated run must change nothing. The helpers read Firebird's RDB$ system tables, so the checks
 * look at what was really stored and not at the statements that created it.
 */
#include "ShellTestSupport.h"

#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

namespace {

// Full column list in position order. The tests compare it as a whole and also use positions as
// indexes, for example 13 for PATH_BANCO and 25 for ERRO, so a column inserted in the middle
// shifts those checks.
const char *const logGeralColumns[] = {
    "ID", "DATA_HORA", "USUARIO", "TIPO", "SUBTIPO", "HISTORICO", "VERSAO_SISTEMA", "VERSAO_BANCO", "ESTACAO_SERIAL_HD",
    "ESTACAO_SISTEMA_OPERACIONAL", "ESTACAO_IP", "ESTACAO_HOSTNAME", "MODULO", "PATH_BANCO", "VERSAO_SISTEMA_BUILD",
    "ESTACAO_USERNAME", "ESTACAO_VARIAVEIS_AMBIENTE", "STACK_MODULO", "STACK_TRACE1", "STACK_TRACE2", "SYNC_ATIVADO",
    "SYNC_REALIZADO", "SYNC_DATA_HORA", "SYNC_QTD_TENTATIVAS", "SYNC_HISTORICO_TENTATIVAS", "ERRO"};
// The older table in the second test has the first seven of these; the last two are what the
// routine must append.
const char *const logTabelasColumns[] = {"ID_LOG_TABELA", "TABELA", "CHAVE", "DATA_HORA", "TIPO_ACAO", "DADOS",
                                         "USUARIO", "TABELA_ASSOCIADA", "REGISTRO_ASSOCIADO_CHAVE"};

} // namespace

class EstruturaTest : public ShellDatabaseTest {
protected:
    // Keeps the log tables out of the starting database: the first test needs them absent, and the
    // second creates its older versions itself, which would fail if they existed.
    bool DesktopSchema() const override { return false; }

    // "NAME TYPE LENGTH SUBTYPE NOTNULL" per column, in position order.
    QStringList Columns(const QString &table)
    {
        // Concatenating NULL gives NULL in SQL, so without COALESCE a nullable or non-text column
        // would lose its whole line. TRIM removes the blanks that pad system names. USUARIO, a
        // VARCHAR(20) NOT NULL, comes out as "USUARIO 37 20 0 1".
        return Strings(QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME) || ' ' || F.RDB$FIELD_TYPE || ' ' || "
                                      "COALESCE(F.RDB$CHARACTER_LENGTH, 0) || ' ' || COALESCE(F.RDB$FIELD_SUB_TYPE, 0) || ' ' || "
                                      "COALESCE(R.RDB$NULL_FLAG, 0) FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON "
                                      "F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = :T "
                                      "ORDER BY R.RDB$FIELD_POSITION"),
                       {{"T", table}});
    }
    QStringList Names(const QString &table)
    {
        QStringList names;
        // The name is the part before the first blank, which works because the column names used
        // here contain none.
        for (const QString &column : Columns(table))
            names << column.section(QLatin1Char(' '), 0, 0);
        return names;
    }
    // Tables, sequences and constraints of the database, for comparing before and after.
    QString Catalogue()
    {
        // A table that does not exist adds just its semicolon, so the text can be taken whether or
        // not the users table is there. Sequences are limited to system flag 0 to leave out
        // Firebird's own.
        QString text;
        for (const char *table : {"LOG_GERAL", "LOG_TABELAS", "TB_ACESSO_USUARIOS"})
            text += Columns(QString::fromLatin1(table)).join(QLatin1Char(',')) + QLatin1Char(';');
        text += Value(QStringLiteral("SELECT LIST(TRIM(RDB$GENERATOR_NAME)) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0")).toString();
        text += Value(QStringLiteral("SELECT LIST(TRIM(RDB$CONSTRAINT_NAME)) FROM RDB$RELATION_CONSTRAINTS")).toString();
        return text;
    }
};

TEST_F(EstruturaTest, EmptyDatabaseGetsBothLogTablesAndASecondRunChangesNothing)
{
    TDatabaseUtils::VerificarEstrutura();

    QStringList expected;
    for (const char *name : logGeralColumns)
        expected << QString::fromLatin1(name);
    EXPECT_EQ(Names(QStringLiteral("LOG_GERAL")), expected);
    expected.clear();
    for (const char *name : logTabelasColumns)
        expected << QString::fromLatin1(name);
    EXPECT_EQ(Names(QStringLiteral("LOG_TABELAS")), expected);

    // Types: 8 INTEGER, 35 TIMESTAMP, 37 VARCHAR, 261 BLOB (sub-type 1: text); not-null flag last.
    const QStringList geral = Columns(QStringLiteral("LOG_GERAL"));
    EXPECT_EQ(geral.at(0), QStringLiteral("ID 8 0 0 1"));
    EXPECT_EQ(geral.at(1), QStringLiteral("DATA_HORA 35 0 0 1"));
    EXPECT_EQ(geral.at(2), QStringLiteral("USUARIO 37 20 0 1"));
    EXPECT_EQ(geral.at(4), QStringLiteral("SUBTIPO 37 100 0 0"));
    // A blob has no character length, so the third value is 0; then come sub-type 1 and the
    // not-null flag.
    EXPECT_EQ(geral.at(5), QStringLiteral("HISTORICO 261 0 1 1"));
    EXPECT_EQ(geral.at(13), QStringLiteral("PATH_BANCO 37 500 0 0"));
    EXPECT_EQ(geral.at(25), QStringLiteral("ERRO 37 1 0 0"));
    EXPECT_EQ(Columns(QStringLiteral("LOG_TABELAS")).at(5), QStringLiteral("DADOS 261 0 1 1"));

    for (const char *sequence : {"LOG_GERAL_PK", "LOG_TABELAS_PK"})
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :G"),
                        {{"G", QString::fromLatin1(sequence)}})
                      .toInt(),
                  1)
            << sequence;
    // Looks the key up by name and type and returns its table, so a constraint of that name on
    // another table, or of another kind, fails too.
    EXPECT_EQ(Value(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                   "RDB$CONSTRAINT_NAME = 'PKY_LOG_GERAL' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"))
                  .toString(),
              QStringLiteral("LOG_GERAL"));
    EXPECT_EQ(Value(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE "
                                   "RDB$CONSTRAINT_NAME = 'PKY_LOG_TABELAS' AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"))
                  .toString(),
              QStringLiteral("LOG_TABELAS"));

    // Taken after the first run, so a difference can come only from the second.
    const QString before = Catalogue();
    TDatabaseUtils::VerificarEstrutura();
    EXPECT_EQ(Catalogue(), before);
}

TEST_F(EstruturaTest, OldTablesGainTheMissingColumnsInOrderAndKeepTheirRows)
{
    // Stops at ESTACAO_HOSTNAME, 12 of the 26 columns. The 14 from MODULO to ERRO are missing, and
    // because the old ones are the start of the list, appending in order gives the expected
    // result.
    Exec(QStringLiteral("CREATE TABLE LOG_GERAL (ID INTEGER NOT NULL, DATA_HORA TIMESTAMP NOT NULL, USUARIO VARCHAR(20) "
                        "NOT NULL, TIPO VARCHAR(100) NOT NULL, SUBTIPO VARCHAR(100), HISTORICO BLOB SUB_TYPE 1 SEGMENT "
                        "SIZE 80 NOT NULL, VERSAO_SISTEMA VARCHAR(10), VERSAO_BANCO INTEGER, ESTACAO_SERIAL_HD "
                        "VARCHAR(70), ESTACAO_SISTEMA_OPERACIONAL VARCHAR(70), ESTACAO_IP VARCHAR(20), "
                        "ESTACAO_HOSTNAME VARCHAR(100), CONSTRAINT PKY_LOG_GERAL PRIMARY KEY (ID))"));
    Exec(QStringLiteral("CREATE SEQUENCE LOG_GERAL_PK"));
    // Has neither a primary key nor its sequence. The key column is already NOT NULL, which
    // Firebird requires before it can become a primary key.
    Exec(QStringLiteral("CREATE TABLE LOG_TABELAS (ID_LOG_TABELA INTEGER NOT NULL, TABELA VARCHAR(255) NOT NULL, CHAVE "
                        "VARCHAR(255) NOT NULL, DATA_HORA TIMESTAMP NOT NULL, TIPO_ACAO INTEGER NOT NULL, DADOS BLOB "
                        "SUB_TYPE 1 SEGMENT SIZE 80 NOT NULL, USUARIO VARCHAR(255) NOT NULL)"));
    // A users table of the old password width, with a row.
    Exec(QStringLiteral("CREATE TABLE TB_ACESSO_USUARIOS (USUARIO VARCHAR(20) NOT NULL, SENHA VARCHAR(32) NOT NULL)"));
    // 32 characters fill the old width completely, so a value cut or lost while the column is
    // widened would be noticed.
    Exec(QStringLiteral("INSERT INTO TB_ACESSO_USUARIOS VALUES ('JOAO', :S)"), {{"S", QString(32, QLatin1Char('a'))}});
    Exec(QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, HISTORICO) VALUES (1, CURRENT_TIMESTAMP, 'JOAO', 'LOGIN', 'x')"));

    TDatabaseUtils::VerificarEstrutura();

    QStringList expected;
    for (const char *name : logGeralColumns)
        expected << QString::fromLatin1(name);
    EXPECT_EQ(Names(QStringLiteral("LOG_GERAL")), expected);
    expected.clear();
    for (const char *name : logTabelasColumns)
        expected << QString::fromLatin1(name);
    EXPECT_EQ(Names(QStringLiteral("LOG_TABELAS")), expected);
    // The constraint was absent before the run, so a count of 1 means the routine added it to the
    // existing table.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'PKY_LOG_TABELAS'")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM LOG_GERAL")).toInt(), 1);

    // The width grows from 32 to 128 while NOT NULL stays.
    EXPECT_EQ(Columns(QStringLiteral("TB_ACESSO_USUARIOS")).at(1), QStringLiteral("SENHA 37 128 0 1"));
    EXPECT_EQ(Value(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'JOAO'")).toString(),
              QString(32, QLatin1Char('a')));
    // Exactly the new width. The old column would refuse this value, so the update tests the
    // widening with data and not just through the system tables.
    const QString longer(128, QLatin1Char('b'));
    Exec(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET SENHA = :S"), {{"S", longer}});
    EXPECT_EQ(Value(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS")).toString(), longer);

    // The text includes the users table, so a second change of SENHA would show up here as well.
    const QString before = Catalogue();
    TDatabaseUtils::VerificarEstrutura();
    EXPECT_EQ(Catalogue(), before);
}
