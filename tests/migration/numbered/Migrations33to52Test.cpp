/*
 * Runs numbered migrations 33 to 52 on a small registry of services, taxpayers and invoices and
 * checks rows, keys and constraints afterwards. One long test goes from 32 to 52 with a stop at
 * 41, then repeats the steps from 35; the shorter ones take single migrations through special
 * cases: no parameters, a failure halfway, constraints under other names, and a repeated run. The
 * helpers insert data in the form of the version opened by OpenAt, so they have to run before the
 * MigrateTo under test. InsertRow takes its values as SQL text, which is why strings carry their
 * own quotes.
 */
#include "KlvDatabase.h"

#include "UMigrationSupport.h"

#include "Tarvik.Security.Hash.h"

#include <QUuid>

#include <functional>
#include <tuple>

namespace {

// The certificate text that migration 35 must store, compared character by character in two tests.
// The names in braces are stored as they stand, not filled in.
const QString kTextoPadrao = QStringLiteral(
    "A {EMPRESA_NOME}, no uso de suas atribuições legais e através da Secretaria Municipal de Finanças, após "
    "realização de consulta nos arquivos fiscais desta prefeitura, foi verificado que o contribuinte "
    "{CONTRIBUINTE_NOME}, inscrito no {CONTRIBUINTE_CPF_CNPJ_SIGLA} sob o Nº {CONTRIBUINTE_CPF_CNPJ}, encontra-se em "
    "REGULARIDADE para com os tributos municipais.");

class Migrations33to52Test : public KlvDatabaseTest {
protected:
    // Addresses, services 0 and 1, two taxpayers on them (status "A") and a natural-person taker.
    void AddRegistry()
    {
        Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
             "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
             "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'RUA');"
             "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);");
        // Service 0 is there for migration 34, which must give it another id. Service 1 is the
        // control that keeps its own.
        for (const int id : {0, 1})
            InsertRow("TB_SERVICO", {{"ID_SERVICO", QString::number(id)}, {"DESCRICAO", QStringLiteral("'SERVIÇO %1'").arg(id)},
                                     {"ISS_ALIQUOTA", "5"}, {"OBSERVACAO", "'obs'"}});
        // Rows inserted with explicit ids do not move the generator. Setting it to 1 makes the
        // next value 2, clear of both services.
        Exec("SET GENERATOR TB_SERVICO_PK TO 1");
        // Taxpayer 7 refers to service 0 and taxpayer 8 to service 1, so only the first has to
        // follow when service 0 moves.
        for (const auto &[id, kind, service] : {std::tuple{7, "F", 0}, std::tuple{8, "J", 1}})
            InsertRow("TB_CONTRIBUINTE", {{"ID_CONTRIBUINTE", QString::number(id)}, {"TIPO", QStringLiteral("'%1'").arg(kind)},
                                          {"CPF_CNPJ", QStringLiteral("'%1'").arg(id)}, {"ID_LOGRADOURO", "1"},
                                          {"ID_BAIRRO", "1"}, {"ID_SERVICO", QString::number(service)}, {"STATUS", "'A'"}});
        InsertRow("TB_TOMADOR", {{"ID_TOMADOR", "1"}, {"TIPO", "'F'"}, {"ID_LOGRADOURO", "1"}, {"ID_BAIRRO", "1"}});
    }
    void AddParameters(const QString &ACertificateText)
    {
        // The text is pasted in as SQL, so a caller passes either a quoted string or the word
        // NULL. It can only be used before migration 35, which removes CERTIDAO_LEGISLACAO.
        InsertRow("TB_PARAMETROS", {{"CNPJ", "'13927801000149'"}, {"NOME", "'PREFEITURA'"}, {"CERTIDAO_LEGISLACAO", ACertificateText}});
    }
    QStringList Checks(const QString &ATable)
    {
        // Filtering on the type leaves out keys and NOT NULL constraints. The sorted, trimmed
        // names let a test demand the exact set, so a leftover check shows up as an extra entry.
        return Rows(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = '%1' "
                                   "AND RDB$CONSTRAINT_TYPE = 'CHECK' ORDER BY 1")
                        .arg(ATable));
    }
    // Turns a refused statement into a value that can be tested. Only exceptions derived from
    // std::exception count as a refusal; others pass through to the test.
    bool Fails(const std::function<void()> &AWork)
    {
        try {
            AWork();
        } catch (const std::exception &) {
            return true;
        }
        return false;
    }
};

} // namespace

TEST_F(Migrations33to52Test, ThirtyTwoMigratesToFiftyTwoWithItsRowsKeysAndChecks)
{
    OpenAt(32);
    AddRegistry();
    AddParameters("'Texto antigo.'");
    // The classification row is inserted without a version or active mark, to show what the
    // migrations give an existing row: 2.2 and N. The two groups are there for the permission rows
    // checked later.
    Exec("INSERT INTO TI_CNAE (CODIGO, SESSAO, SUBCLASSE, DENOMINACAO) VALUES (6, 'C', '1610-2/01', 'Serrarias');"
         "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES ('ADMIN', 'Adm', 'S', 'x');"
         "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES ('CAIXA', 'Caixa', 'N', 'x');");
    // Invoice 1 uses service 0 and has an INSS_ID, invoice 2 has neither. The difference shows
    // below: only invoice 1 gets an INSS_COMPLEMENTO, and only its service reference moves.
    InsertRow("TB_NOTA_FISCAL", {{"ID_NOTA_FISCAL", "1"}, {"CODIGO_AUTOMATICO", "1"}, {"ID_PRESTADOR", "8"}, {"ID_TOMADOR", "1"},
                                 {"ID_SERVICO", "0"}, {"INSS_ID", "1"}, {"STATUS", "'L'"}});
    InsertRow("TB_NOTA_FISCAL", {{"ID_NOTA_FISCAL", "2"}, {"CODIGO_AUTOMATICO", "2"}, {"ID_PRESTADOR", "8"}, {"ID_TOMADOR", "1"},
                                 {"ID_SERVICO", "1"}, {"STATUS", "'L'"}});
    const int cnaeBefore = Count("TI_CNAE");

    // The stop at 41 lets its ten rows, 2385 to 2394, be checked alone. By 52 the range reaches
    // 2400, which makes sixteen.
    MigrateTo(41);
    EXPECT_EQ(Count("TI_CNAE"), cnaeBefore + 10);
    EXPECT_EQ(Rows("SELECT MIN(CODIGO), MAX(CODIGO), COUNT(*) FROM TI_CNAE WHERE VERSAO = '2.3'"), QStringList{"2385|2394|10"});
    EXPECT_EQ(Rows("SELECT VERSAO, ATIVO FROM TI_CNAE WHERE SUBCLASSE = '1610-2/01'"), QStringList{"2.2|N"});

    MigrateTo(52);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"52|0"});
    // 33: series and INSS complement.
    EXPECT_EQ(Rows("SELECT NOTA_SERIE FROM TB_PARAMETROS"), QStringList{"001"});
    EXPECT_EQ(Rows("SELECT ID_NOTA_FISCAL, NOTA_SERIE, COALESCE(INSS_COMPLEMENTO, '-') FROM TB_NOTA_FISCAL ORDER BY 1"),
              (QStringList{"1|001|N", "2|001|-"}));
    // 34: service 0 is a new row with its references.
    EXPECT_EQ(Count("TB_SERVICO", "ID_SERVICO = 0") + Count("TB_CONTRIBUINTE", "ID_SERVICO = 0") +
                  Count("TB_NOTA_FISCAL", "ID_SERVICO = 0"),
              0);
    EXPECT_EQ(Rows("SELECT S.DESCRICAO FROM TB_CONTRIBUINTE C JOIN TB_SERVICO S ON S.ID_SERVICO = C.ID_SERVICO "
                   "WHERE C.ID_CONTRIBUINTE = 7"),
              QStringList{"SERVIÇO 0"});
    // The new id is not fixed here. Invoice 1 and taxpayer 7 both pointed to service 0, so it is
    // enough that they still agree.
    EXPECT_EQ(Scalar("SELECT ID_SERVICO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"),
              Scalar("SELECT ID_SERVICO FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 7"));
    // 35: the certificate model and the parameters pointing to it.
    EXPECT_EQ(Rows("SELECT TITULO FROM TB_MODELO_CERTIDAO_NEGATIVA"), QStringList{"MODELO PADRÃO"});
    // The old text of the parameters is kept behind the standard text, separated by one blank
    // line.
    EXPECT_EQ(Scalar("SELECT LEGISLACAO FROM TB_MODELO_CERTIDAO_NEGATIVA").toString(),
              kTextoPadrao + QStringLiteral("\r\n\r\nTexto antigo."));
    EXPECT_EQ(Count("TB_PARAMETROS", "MODELO_CERTIDAO_NEGATIVA_ID = (SELECT ID FROM TB_MODELO_CERTIDAO_NEGATIVA)"), 1);
    EXPECT_FALSE(Execute->ColumnExists("CERTIDAO_LEGISLACAO", "TB_PARAMETROS"));
    EXPECT_FALSE(Execute->ColumnNullable("VERSAO_RELATORIO", "TB_CERTIDAO_NEGATIVA"));
    // The hash covers the row's own id, group and item, so it is recomputed from the stored
    // values. Splitting works as long as no field contains "|".
    for (const QString &row : Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES WHERE ITEM STARTING WITH 'TAB_MODELO_CERTIDAO'")) {
        const QStringList f = row.split('|');
        EXPECT_EQ(f[3], Tarvik::TSecurityHash::CalcularHashPermissao(f[0].toInt(), f[1], f[2])) << row.toStdString();
    }
    // Without this count the loop above would also pass if it found no rows at all.
    EXPECT_EQ(Count("TB_ACESSO_PERMISSOES", "ITEM STARTING WITH 'TAB_MODELO_CERTIDAO'"), 10);
    // 36: a lower-case UUID key.
    const QString id = Scalar("SELECT ID FROM TB_PARAMETROS").toString();
    // A UUID has 32 hexadecimal digits and 4 hyphens, 36 characters in all; with braces it would
    // be 38. QUuid gives a null value for text it cannot parse.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toLower());
    EXPECT_FALSE(QUuid::fromString(id).isNull());
    EXPECT_TRUE(Execute->PrimaryKeyExists("TB_PARAMETROS_PKY", "TB_PARAMETROS"));
    // 41 to 51: classification rows; 42: the company size.
    EXPECT_EQ(Rows("SELECT MIN(CODIGO), MAX(CODIGO), COUNT(*) FROM TI_CNAE WHERE VERSAO = '2.3'"), QStringList{"2385|2400|16"});
    EXPECT_EQ(Rows("SELECT DESCRICAO FROM TI_GENERICA WHERE TABELA = 'PORTE_EMPRESA' AND CODIGO = 6"), QStringList{"Demais"});
    EXPECT_EQ(Scalar("SELECT DESCRICAO FROM TI_LCP116 WHERE CODIGO = '06.06'").toString(),
              QStringLiteral("Aplicação de tatuagens, piercings e congêneres.  (Incluído pela Lei Complementar nº 157, de 2016)"));
    // 46: statuses as codes with their key.
    EXPECT_EQ(Rows("SELECT DISTINCT STATUS FROM TB_CONTRIBUINTE"), QStringList{"02"});
    EXPECT_TRUE(Fails([this] { Exec("UPDATE TB_CONTRIBUINTE SET STATUS = '99' WHERE ID_CONTRIBUINTE = 7"); }));
    EXPECT_EQ(Rows("SELECT CODIGO FROM TI_SITUACAO_CADASTRAL ORDER BY 1"), (QStringList{"01", "02", "03", "04", "08"}));
    const QStringList motivos = Rows("SELECT CODIGO FROM TI_MOTIVO_SITUACAO_CADASTRAL ORDER BY 1");
    // Stops the test here, because first() and last() must not be called on an empty list.
    ASSERT_FALSE(motivos.isEmpty());
    EXPECT_EQ(motivos.first(), "00");
    EXPECT_EQ(motivos.last(), "80");
    EXPECT_EQ(Scalar("SELECT DESCRICAO FROM TI_MOTIVO_SITUACAO_CADASTRAL WHERE CODIGO = '11'").toString(), "ANULACAO POR MULTICIPLIDADE");
    // 47 to 49.
    EXPECT_EQ(Rows("SELECT RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                   "WHERE R.RDB$RELATION_NAME = 'TB_MODELO_CERTIDAO_NEGATIVA' AND R.RDB$FIELD_NAME = 'TITULO'"),
              QStringList{"100"});
    EXPECT_TRUE(Execute->ColumnExists("TITULO", "TB_CERTIDAO_NEGATIVA"));
    EXPECT_EQ(Count("TB_FATOR_GLEBA"), 0);
    EXPECT_FALSE(Execute->ColumnNullable("DEDUCAO_SIMPLIFICADA", "TB_IR"));
    // 52: the foreign taker.
    EXPECT_EQ(Checks("TB_TOMADOR"), QStringList{"INTEG_131"});
    // Kind E goes in with a foreign address and no street or district given; kind X must still be
    // refused, so the check was widened and not simply removed.
    InsertRow("TB_TOMADOR", {{"ID_TOMADOR", "2"}, {"TIPO", "'E'"}, {"ENDERECO_ESTRANGEIRO", "'10 Downing Street, London'"}});
    EXPECT_TRUE(Fails([this] { InsertRow("TB_TOMADOR", {{"ID_TOMADOR", "3"}, {"TIPO", "'X'"}}); }));

    // Run again from 35: no row is added twice, no permission row changes.
    const QStringList permissions = Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES ORDER BY ID");
    const int cnae = Count("TI_CNAE"), generica = Count("TI_GENERICA"), lista = Count("TI_LCP116");
    // With 34 stored, 35 is the first step to run again. It meets a schema where
    // CERTIDAO_LEGISLACAO is gone and the new parameters key is in place, and has to cope with
    // both.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 34");
    MigrateTo(52);
    EXPECT_EQ(Count("TI_CNAE"), cnae);
    EXPECT_EQ(Count("TI_GENERICA"), generica);
    EXPECT_EQ(Count("TI_LCP116"), lista);
    EXPECT_EQ(Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES ORDER BY ID"), permissions);
    EXPECT_EQ(Count("TB_MODELO_CERTIDAO_NEGATIVA"), 1);
}

TEST_F(Migrations33to52Test, ThirtyFiveMakesTheFirstModelFromWhatTheParametersHold)
{
    const struct {
        const char *Parameters; // none: no parameters row
        QStringList Models;
    } cases[] = {{"NULL", {"MODELO PADRÃO"}}, {nullptr, {}}};
    // Opening at 34 for each case matters: the case without parameters needs a database that does
    // not hold the row of the case before.
    for (const auto &c : cases) {
        OpenAt(34);
        // "NULL" is SQL text and inserts a row with a null certificate text; nullptr inserts no
        // row. The first still gives the standard model, the second gives none.
        if (c.Parameters)
            AddParameters(QString::fromLatin1(c.Parameters));
        MigrateTo(35);
        EXPECT_EQ(Rows("SELECT TITULO FROM TB_MODELO_CERTIDAO_NEGATIVA"), c.Models);
        if (!c.Models.isEmpty())
            EXPECT_EQ(Scalar("SELECT LEGISLACAO FROM TB_MODELO_CERTIDAO_NEGATIVA").toString(), kTextoPadrao);
        // The column must refuse nulls in both cases, even when there was no parameters row to
        // fill.
        EXPECT_FALSE(Execute->ColumnNullable("MODELO_CERTIDAO_NEGATIVA_ID", "TB_PARAMETROS"));
    }
}

TEST_F(Migrations33to52Test, ThirtyFourMovesServiceZeroAllOrNothing)
{
    OpenAt(33);
    AddRegistry();
    // A delete that fails stops the migration after the copy and the moves: all of it is undone.
    Exec("CREATE EXCEPTION E_TESTE 'exclusão recusada';"
         "SET TERM ^ ;"
         "CREATE TRIGGER TB_SERVICO_BD_TESTE FOR TB_SERVICO BEFORE DELETE AS BEGIN EXCEPTION E_TESTE; END^"
         "SET TERM ; ^");
    const QString error = MigrateTo(34, true);
    EXPECT_TRUE(error.contains("exclusão recusada")) << error.toStdString();
    // A copy left behind would make three services. Together with taxpayer 7 still on service 0,
    // this shows that both the copy and the moves were rolled back.
    EXPECT_EQ(Count("TB_SERVICO"), 2);
    EXPECT_EQ(Count("TB_CONTRIBUINTE", "ID_SERVICO = 0"), 1);

    Exec("DROP TRIGGER TB_SERVICO_BD_TESTE");
    // With the trigger gone the same step runs through from 33. The count is again 2, but now one
    // service is the copy and id 0 no longer exists.
    MigrateTo(34);
    EXPECT_EQ(Count("TB_SERVICO"), 2);
    EXPECT_EQ(Count("TB_SERVICO", "ID_SERVICO = 0"), 0);
    EXPECT_EQ(Rows("SELECT S.DESCRICAO FROM TB_CONTRIBUINTE C JOIN TB_SERVICO S ON S.ID_SERVICO = C.ID_SERVICO "
                   "WHERE C.ID_CONTRIBUINTE = 7"),
              QStringList{"SERVIÇO 0"});
}

TEST_F(Migrations33to52Test, KeysAndChecksUnderOtherNamesAreReplaced)
{
    OpenAt(35);
    // A table has only one primary key, so INTEG_75 must go before another can be added. Migration
    // 36 then meets a key under a name it does not know and must still replace it.
    Exec("ALTER TABLE TB_PARAMETROS DROP CONSTRAINT INTEG_75;"
         "ALTER TABLE TB_PARAMETROS ADD CONSTRAINT PK_PARAMETROS_CNPJ PRIMARY KEY (CNPJ);");
    MigrateTo(36);
    EXPECT_FALSE(Execute->PrimaryKeyExists("PK_PARAMETROS_CNPJ", "TB_PARAMETROS"));
    EXPECT_TRUE(Execute->PrimaryKeyExists("TB_PARAMETROS_PKY", "TB_PARAMETROS"));

    OpenAt(51);
    Exec("ALTER TABLE TB_TOMADOR DROP CONSTRAINT INTEG_131;"
         "ALTER TABLE TB_TOMADOR ADD CONSTRAINT CK_TOMADOR_TIPO CHECK (TIPO IN ('F', 'J'));");
    MigrateTo(52);
    // One name in the list means that CK_TOMADOR_TIPO is gone. Had it stayed beside the new check,
    // it would go on refusing kind E.
    EXPECT_EQ(Checks("TB_TOMADOR"), QStringList{"INTEG_131"});
}

TEST_F(Migrations33to52Test, FortySixKeepsTheStatusesOnceItsKeyExists)
{
    OpenAt(45);
    AddRegistry();
    MigrateTo(46);
    // Status 04 differs from the 02 that converting A gives, so a second conversion that touched
    // the row would show. Putting the version back to 45 makes step 46 run again with its key
    // already there.
    Exec("UPDATE TB_CONTRIBUINTE SET STATUS = '04' WHERE ID_CONTRIBUINTE = 7;"
         "UPDATE VERSION SET CURRENT_VERSION = 45;");
    MigrateTo(46);
    EXPECT_EQ(Rows("SELECT ID_CONTRIBUINTE, STATUS FROM TB_CONTRIBUINTE ORDER BY 1"), (QStringList{"7|04", "8|02"}));
}
