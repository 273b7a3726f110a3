/*
 * Takes a Firebird database through migrations 1 to 9 and checks the schema, the seeded rows, the
 * converted data and the permission hashes they leave. A test opens the database at a starting
 * version, inserts rows in that version's layout, migrates and compares query results as text with
 * columns joined by "|". Seeding has to come before the migration, because later versions drop or
 * rename what the inserts use. Half-finished runs are imitated by executing some of a migration's
 * statements by hand, and a rerun by setting the number in VERSION back. One test calls the
 * permission-row code directly instead of going through a migration.
 */
#include "KlvDatabase.h"

#include "UMigrationPermissions.h"

#include "Tarvik.Security.Hash.h"
#include "Tarvik.Utils.Encryption.h"

namespace {

// The seeds store 'x' as the hash, so an "ok" from PermissionRows shows that a migration wrote the
// hash again and not just that the row survived.
class Migrations01to09Test : public KlvDatabaseTest {
protected:
    // The four fields are joined without a separator, and their order is part of the result: group
    // ADMIN, kind T, item LAN and permissions A are hashed as "ADMINTLANA".
    QString PermissionHash(const QString &group, const QString &kind, const QString &item, const QString &permissions)
    {
        return Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA(group + kind + item + permissions);
    }
    // A group of the version-0 layout with its hash.
    void AddGroup(const QString &group)
    {
        // Names three columns, which fits the versions its callers open: 0, 3 and 8. The test that
        // starts at 9 inserts its groups itself, with a fourth value for the administrative flag.
        Exec(QStringLiteral("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES ('%1', 'Grupo %1', 'x')").arg(group));
    }
    // Rows of one group as "kind|item|permissions|hash is right".
    QStringList PermissionRows(const QString &group)
    {
        QStringList rows;
        // The ORDER BY gives the rows a fixed order, so callers can compare the whole list with
        // one written by hand.
        for (const QString &row : Rows(QStringLiteral("SELECT TIPO, ITEM, PERMISSOES, HASH FROM TB_ACESSO_PERMISSOES "
                                                      "WHERE GRUPO = '%1' ORDER BY TIPO, ITEM")
                                           .arg(group))) {
            // Splitting works because none of the four columns holds a "|" of its own. A column
            // such as a user's group list, "G1|G2", would shift the fields after it.
            const QStringList f = row.split('|');
            // The hash is computed again from the row's own fields and replaced by a verdict, so a
            // row reads "T|LAN|A|ok" and expectations need no digest. Passing the four strings in
            // one call makes Qt fill them in a single pass, so a percent sign in a value is not
            // taken for a placeholder.
            rows << QStringLiteral("%1|%2|%3|%4")
                        .arg(f[0], f[1], f[2], f[3] == PermissionHash(group, f[0], f[1], f[2]) ? "ok" : "bad hash");
        }
        return rows;
    }
};

} // namespace

// With no groups, users or parameters row present, what is counted here comes from the migrations'
// own seeding.
TEST_F(Migrations01to09Test, AnEmptyDatabaseMigratesFromTheBaselineToNine)
{
    OpenAt(0);
    MigrateTo(9);
    // IS_UPDATING back at 0 shows that the run reached its end and did not just raise the version
    // number.
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"9|0"});
    // These totals change if a seeding step is skipped or runs twice, so a change to the seeded
    // lists has to be matched here.
    EXPECT_EQ(Count("TI_FATOR"), 22);
    EXPECT_EQ(Count("TI_FATOR_ITENS"), 78);
    EXPECT_EQ(Count("TB_ISENCAO"), 6);
    EXPECT_EQ(Count("TB_MOTIVO_CANCELAMENTO"), 2);
    EXPECT_EQ(Count("TB_NATUREZA_ITBI"), 21);
    // Item codes restart at 1 in every factor.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM TI_FATOR F WHERE NOT EXISTS (SELECT 1 FROM TI_FATOR_ITENS I "
                   "WHERE I.FATOR = F.FATOR AND I.COD_ITEM = 1)"),
              QStringList{"0"});
    EXPECT_EQ(Rows("SELECT COD_ITEM, DESCRICAO FROM TI_FATOR_ITENS WHERE FATOR = 'FE_FAC' ORDER BY COD_ITEM"),
              (QStringList{"1|ALINHADA", "2|RECUADA"}));
    // The two natures differ in the transmitter flag, N and S, and the accents show that the text
    // passes through the connection's character set unchanged.
    EXPECT_EQ(Rows("SELECT DESCRICAO, PERMITIR_TRANSMITENTE, FRACAO_SOBRE_VALOR_VENAL FROM TB_NATUREZA_ITBI "
                   "WHERE CODIGO IN ('03', '21') ORDER BY CODIGO"),
              (QStringList{"Adjudicação|N|100", "Demais Sentenças Judiciais|S|100"}));
    for (const char *table : {"TB_IMOVEL", "TB_ITBI", "TB_RETORNO_BANCARIO", "TB_RETORNO_BANCARIO_REGISTROS",
                              "TB_CERTIDAO_NEGATIVA", "TB_CARTORIO", "TB_FATOR_LOCALIZACAO"})
        EXPECT_EQ(Count(table), 0) << table;
    // Migration 3 moves the memberships into the user row before this table goes, and migration 1
    // moves the chief's name into the signature columns before its column goes. The tests with
    // data check both moves.
    EXPECT_FALSE(Execute->TableExists("TB_ACESSO_USUARIOS_GRUPOS"));
    EXPECT_FALSE(Execute->ColumnExists("CHEFE_NOME", "TB_PARAMETROS"));
    // Permission rows are written per group, so a database without groups ends with none.
    EXPECT_EQ(Count("TB_ACESSO_PERMISSOES"), 0);

    // Messages carry their migration's version, texts as the program has always written them.
    EXPECT_TRUE(Messages.contains("1: Inserindo dadods na tabela \"TB_NATUREZA_ITBI\""));
    EXPECT_TRUE(Messages.contains("1: Criando campo \"DATA_VENCIMENTO\" na tabela \"TB_ALVARA\""));
    EXPECT_TRUE(Messages.contains("3: Excluindo tabela \"TB_ACESSO_USUARIOS_GRUPOS\""));
    EXPECT_TRUE(Messages.contains("9: Criando campo \"ALTERAR_SENHA\" na tabela \"TB_ACESSO_USUARIOS\""));
}

// Seeds a version 0 database and runs the nine migrations in one go, to show that older rows get
// values for the columns added on the way.
TEST_F(Migrations01to09Test, DataOfAVersionZeroDatabaseIsCarriedToNine)
{
    OpenAt(0);
    // Rows whose ids are used come before the rows that use them: taxpayer 7 needs street,
    // district and activity 1, and licence 3 needs taxpayer 7 and type 1.
    Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
         "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
         "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'RUA');"
         "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);"
         "INSERT INTO TB_PARAMETROS (CNPJ, NOME, CEP, CHEFE_NOME, CHEFE_CARGO) "
         "  VALUES ('12345678000195', 'PREFEITURA', '40000000', 'Maria Souza', 'Chefe de Tributos');"
         "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA) "
         "  VALUES (1, 'COMERCIO', 2, 'N', 'N');"
         "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, "
         "  CEP, ID_ATIVIDADE) VALUES (7, 'J', '11222333000181', 'LOJA', 1, '10', 1, '40000000', 1);"
         "INSERT INTO TB_ALVARA_TIPO VALUES (1, 'COMERCIAL');"
         "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_INICIO, DATA_FIM) "
         "  VALUES (3, 7, 1, '2013-05-02', '2013-05-02', '2013-12-31');"
         "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR) VALUES (1, '1113', 'ISS', 0);"
         "INSERT INTO TC_BANCO VALUES (1, '001', 'BANCO DO BRASIL');"
         "INSERT INTO TB_CONVENIO (ID_CONVENIO, ID_BANCO, DATA, BANCO_AGENCIA) VALUES (1, 1, '2013-01-01', '1234');");
    MigrateTo(9);
    // The one chief fills three signature pairs, the name in the first column and the office in
    // the second. The 90 and the 1 are defaults given to a row that existed before those columns.
    EXPECT_EQ(Rows("SELECT ASSINATURA_NOTA1, ASSINATURA_NOTA2, ASSINATURA_ALVARA1, ASSINATURA_ALVARA2, ASSINATURA_ITBI1, "
                   "ASSINATURA_ITBI2, CERTIDAO_VALIDADE, CERTIDAO_PROX_NUMERO FROM TB_PARAMETROS"),
              QStringList{"Maria Souza|Chefe de Tributos|Maria Souza|Chefe de Tributos|Maria Souza|Chefe de Tributos|90|1"});
    EXPECT_TRUE(Scalar("SELECT CERTIDAO_LEGISLACAO FROM TB_PARAMETROS").toString().startsWith("O município, através"));
    // The licence was entered and starts on 2013-05-02 and ends on 2013-12-31, so the due date is
    // not taken from the end date.
    EXPECT_EQ(Rows("SELECT DATA_VENCIMENTO FROM TB_ALVARA"), QStringList{"2013-05-02"});
    // The existing revenue has to receive its 'S' before the column can refuse nulls, which the
    // next check looks at.
    EXPECT_EQ(Rows("SELECT POSSUI_TETO FROM TB_RECEITA"), QStringList{"S"});
    EXPECT_FALSE(Execute->ColumnNullable("POSSUI_TETO", "TB_RECEITA"));

    // Migration 7 copies the owner into each property version.
    Exec("INSERT INTO TB_FATOR_LOCALIZACAO VALUES (1, 'ZONA 1');"
         "INSERT INTO TB_IMOVEL (ID_IMOVEL, ID_SEQUENCIA, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, INSCRICAO_QUADRA, "
         "  INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, "
         "  CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, "
         "  SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_TELEFONE, SU_GALERIA_PLUVIAL, SU_FOSSA, SU_POCO, DATA, USUARIO, "
         "  PROPRIETARIO_TIPO, PROPRIETARIO_NOME) VALUES (120, 1, 'I', 1, 2, 3, 4, 0, 7, 1, 1, 1, 1, 1, 'S', 'S', 'S', "
         "  'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', '2014-01-01', 'ADMIN', 'X', 'X')");
    // Setting the number back makes MigrateTo run 7 again, this time over a schema that already
    // has the changes of 7 to 9.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 6");
    // A rerun of 7 over columns that exist keeps their values: the copy belongs to the run that adds them.
    MigrateTo(7);
    // The owner was seeded as X and X, while taxpayer 7 is J and LOJA, so a second copy would show
    // up here.
    EXPECT_EQ(Rows("SELECT PROPRIETARIO_TIPO, PROPRIETARIO_NOME FROM TB_IMOVEL"), QStringList{"X|X"});
    EXPECT_TRUE(Execute->ColumnNullable("ID_PROPRIETARIO", "TB_IMOVEL"));
    // A column's width is stored with its domain: RDB$RELATION_FIELDS gives the domain's name and
    // RDB$FIELDS its length. RDB$CHARACTER_LENGTH counts characters, so the 100 does not depend on
    // how many bytes the character set uses.
    EXPECT_EQ(Scalar("SELECT RDB$CHARACTER_LENGTH FROM RDB$FIELDS F JOIN RDB$RELATION_FIELDS R ON R.RDB$FIELD_SOURCE = "
                     "F.RDB$FIELD_NAME WHERE R.RDB$RELATION_NAME = 'TB_CONVENIO' AND R.RDB$FIELD_NAME = 'BANCO_AGENCIA'")
                  .toInt(),
              100);
}

// Opening at 6 leaves the owner columns for migration 7 to add, which is the case where it copies
// the taxpayer's data. The rerun in the test before this one covers the other case.
TEST_F(Migrations01to09Test, OwnerColumnsAreFilledFromTheTaxpayerWhenAdded)
{
    OpenAt(6);
    Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
         "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
         "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'RUA');"
         "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);"
         "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA) "
         "  VALUES (1, 'COMERCIO', 2, 'N', 'N');"
         "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, "
         "  CEP, ID_ATIVIDADE) VALUES (7, 'F', '12345678901', 'JOSE', 1, '10', 1, '40000000', 1);"
         "INSERT INTO TB_FATOR_LOCALIZACAO VALUES (1, 'ZONA 1');");
    // Two versions of property 120 point at the same taxpayer, to show that the copy reaches older
    // versions as well as the latest.
    for (int sequence : {1, 2})
        Exec(QStringLiteral(
                 "INSERT INTO TB_IMOVEL (ID_IMOVEL, ID_SEQUENCIA, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
                 "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, "
                 "LOGRADOURO_ID_BAIRRO, CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, SU_CALCAMENTO, SU_ILUMINACAO, "
                 "SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_TELEFONE, SU_GALERIA_PLUVIAL, SU_FOSSA, "
                 "SU_POCO, DATA, USUARIO) VALUES (120, %1, 'I', 1, 2, 3, 4, 0, 7, 1, 1, 1, 1, 1, 'S', 'S', 'S', 'S', 'S', "
                 "'S', 'S', 'S', 'S', 'S', 'S', '2014-01-01', 'ADMIN')")
                 .arg(sequence));
    MigrateTo(7);
    EXPECT_EQ(Rows("SELECT ID_SEQUENCIA, PROPRIETARIO_TIPO, PROPRIETARIO_CPF_CNPJ, PROPRIETARIO_NOME FROM TB_IMOVEL "
                   "ORDER BY ID_SEQUENCIA"),
              (QStringList{"1|F|12345678901|JOSE", "2|F|12345678901|JOSE"}));
    // The name can refuse nulls because the copy fills it first. The document and the taxpayer id
    // stay optional, so a version may name an owner who has no taxpayer row.
    EXPECT_FALSE(Execute->ColumnNullable("PROPRIETARIO_NOME", "TB_IMOVEL"));
    EXPECT_TRUE(Execute->ColumnNullable("PROPRIETARIO_CPF_CNPJ", "TB_IMOVEL"));
    EXPECT_TRUE(Execute->ColumnNullable("ID_PROPRIETARIO", "TB_IMOVEL"));
}

TEST_F(Migrations01to09Test, MigrationOneGrantsItsRowsToAdminOnly)
{
    // The second round expects an empty permission table, so it depends on OpenAt giving it a
    // database without the first round's ADMIN.
    for (const bool withAdmin : {true, false}) {
        // Adds the case to the text of a failure inside the loop, since both rounds share the same
        // assertions.
        SCOPED_TRACE(withAdmin ? "with ADMIN" : "without ADMIN");
        OpenAt(0);
        if (withAdmin)
            AddGroup("ADMIN");
        AddGroup("CAIXA");
        MigrateTo(1);
        // CAIXA is present in both rounds and gets nothing in either, so having a group is not
        // enough to receive rows.
        EXPECT_EQ(Count("TB_ACESSO_PERMISSOES", "GRUPO <> 'ADMIN'"), 0);
        if (!withAdmin) {
            EXPECT_EQ(Count("TB_ACESSO_PERMISSOES"), 0);
            continue;
        }
        const QStringList rows = PermissionRows("ADMIN");
        // The 19 is the 8 menu rows and 11 class rows matched below. Both patterns are anchored at
        // both ends, so together they leave no room for a row of another shape.
        ASSERT_EQ(rows.size(), 19);
        EXPECT_EQ(rows.filter(QRegularExpression("^M\\|Menu\\w+\\|A\\|ok$")).size(), 8);
        EXPECT_EQ(rows.filter(QRegularExpression("^T\\|ClassesPersistentes\\.\\w+\\|AIED\\|ok$")).size(), 11);
        EXPECT_TRUE(rows.contains("T|ClassesPersistentes.TITBI_Contribuinte|AIED|ok"));
    }
}

// Covers two separate changes of migration 3: the memberships become a text list in the user row,
// which changes the user's hash, and paid DAMs get a payment kind.
TEST_F(Migrations01to09Test, MigrationThreeMovesGroupsIntoTheUserRowAndMarksPaidDams)
{
    OpenAt(2);
    // Ana's memberships go in as G2 and then G1, so the expected "G1|G2" shows that the list is
    // sorted and does not follow insertion. Rui belongs to no group.
    Exec("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES ('G1', 'Um', 'x');"
         "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES ('G2', 'Dois', 'x');"
         "INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, HASH) VALUES ('ana', 'Ana', 'senha-ana', 'x');"
         "INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, HASH) VALUES ('rui', 'Rui', 'senha-rui', 'x');"
         "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS VALUES ('ana', 'G2');"
         "INSERT INTO TB_ACESSO_USUARIOS_GRUPOS VALUES ('ana', 'G1');");
    // Two paid DAMs stand around one with status L and one with status C, so a step that marked
    // rows regardless of status would be noticed.
    for (const auto &[id, status] : {std::pair{1, "P"}, std::pair{2, "L"}, std::pair{3, "C"}, std::pair{4, "P"}})
        Exec(QStringLiteral("INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, "
                            "STATUS) VALUES (%1, 1, 1, 10, 100, '%2')")
                 .arg(id)
                 .arg(status));
    MigrateTo(3);
    // COALESCE tells a null list from an empty one: Rui ends with an empty text. The hash covers
    // user, password and list joined together, so Ana's is taken of "ana" + "senha-ana" + "G1|G2".
    EXPECT_EQ(Rows("SELECT USUARIO, COALESCE(GRUPOS, '<null>'), HASH FROM TB_ACESSO_USUARIOS ORDER BY USUARIO"),
              (QStringList{"ana|G1|G2|" + Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA("anasenha-anaG1|G2"),
                           "rui||" + Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA("ruisenha-rui")}));
    EXPECT_EQ(Rows("SELECT ID_DAM, COALESCE(TIPO_BAIXA, '-') FROM TB_DAM ORDER BY ID_DAM"),
              (QStringList{"1|M", "2|-", "3|-", "4|M"}));
}

// At this version groups have no administrative flag to tell them apart, so ADMIN and CAIXA are
// expected to end with identical rows.
TEST_F(Migrations01to09Test, MigrationFourGivesEveryGroupEveryKeyOfTheTree)
{
    // The keys are listed in alphabetical order because the expected rows are built from them in
    // this order, while PermissionRows sorts by item. A key added here has to keep that order.
    const QStringList keys{"LAN", "LAN_CERT", "LAN_CERT_EMI", "TAB", "TAB_REC_MENU"};
    RegisterFixtureTree(keys);
    OpenAt(3);
    AddGroup("ADMIN");
    AddGroup("CAIXA");
    // One row has a kind and item outside the tree, the other a key of the tree with wider
    // permissions. The first must disappear and the second must come back as "A" with a right
    // hash.
    Exec("INSERT INTO TB_ACESSO_PERMISSOES VALUES ('ADMIN', 'M', 'MenuImoveis', 'A', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('CAIXA', 'T', 'LAN_CERT', 'AIED', 'x');");
    MigrateTo(4);
    for (const QString group : {"ADMIN", "CAIXA"}) {
        QStringList expected;
        for (const QString &key : keys)
            expected << "T|" + key + "|A|ok";
        EXPECT_EQ(PermissionRows(group), expected) << group.toStdString();
    }
    EXPECT_TRUE(Messages.contains("4: Ajustando permissões do grupo CAIXA"));
}

// Rebuilding the permissions from an absent tree would leave the groups with none, so the
// migration has to stop with an error instead.
TEST_F(Migrations01to09Test, MigrationFourWithGroupsButNoTreeFailsAndKeepsTheRows)
{
    // An empty key list stands for a tree that is not available.
    RegisterFixtureTree({});
    OpenAt(3);
    AddGroup("ADMIN");
    Exec("INSERT INTO TB_ACESSO_PERMISSOES VALUES ('ADMIN', 'M', 'MenuImoveis', 'A', 'x')");
    // With true as second argument the call hands back the error text, so the test can look at a
    // migration that is expected to fail.
    const QString error = MigrateTo(4, true);
    EXPECT_TRUE(error.contains("árvore de permissões não está disponível")) << error.toStdString();
    EXPECT_EQ(Count("TB_ACESSO_PERMISSOES"), 1);
    // The version stays at 3, so migration 4 is still due and can run once there is a tree.
    EXPECT_EQ(Scalar("SELECT CURRENT_VERSION FROM VERSION").toInt(), 3);
}

// Migration 9 adds fields that enter the hashes of groups and users, so the stored hashes have to
// be computed again even for rows whose older fields did not change.
TEST_F(Migrations01to09Test, AfterNineOnlyAdminIsAdministrativeAndEveryHashVerifies)
{
    OpenAt(8);
    AddGroup("ADMIN");
    AddGroup("CAIXA");
    // Ana is in two groups and Rui has a null group list, which has to count as an empty text in
    // the hash.
    Exec("INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, GRUPOS, HASH) VALUES ('ana', 'Ana', 'abc', 'ADMIN|CAIXA', 'x');"
         "INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, GRUPOS, HASH) VALUES ('rui', 'Rui', 'def', NULL, 'x');");
    MigrateTo(9);
    EXPECT_EQ(Rows("SELECT GRUPO, ADMINISTRATIVO FROM TB_ACESSO_GRUPOS ORDER BY GRUPO"), (QStringList{"ADMIN|S", "CAIXA|N"}));
    for (const QString &row : Rows("SELECT GRUPO, NOME, ADMINISTRATIVO, HASH FROM TB_ACESSO_GRUPOS")) {
        // This split is sound because group, name, flag and hash hold no "|". The user rows are
        // not split below, as Ana's list contains one.
        const QStringList f = row.split('|');
        EXPECT_EQ(f[3], Tarvik::TSecurityHash::CalcularHashGrupo(f[0], f[1], f[2])) << row.toStdString();
    }
    EXPECT_EQ(Rows("SELECT USUARIO, SITUACAO, PROXIMO_ACESSO, ALTERAR_SENHA FROM TB_ACESSO_USUARIOS ORDER BY USUARIO"),
              (QStringList{"ana|A|N|S", "rui|A|N|S"}));
    // The fields go in by position. Those left blank add nothing to the hashed text, and the last
    // three are the status, next-access and change-password values checked just above.
    const Tarvik::RUsuarioHash ana{"ana", "", "", "abc", "ADMIN|CAIXA", "A", "N", "S"};
    const Tarvik::RUsuarioHash rui{"rui", "", "", "def", "", "A", "N", "S"};
    EXPECT_EQ(Rows("SELECT HASH FROM TB_ACESSO_USUARIOS ORDER BY USUARIO"),
              (QStringList{Tarvik::TSecurityHash::CalcularHashUsuario(ana), Tarvik::TSecurityHash::CalcularHashUsuario(rui)}));
    // Pins the hash function itself, since the migration and the expectation above could otherwise
    // go wrong together. The text is "ana" + "abc" + "ADMIN|CAIXA" + "A" + "N" + "S".
    EXPECT_EQ(Tarvik::TSecurityHash::CalcularHashUsuario(ana), Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA("anaabcADMIN|CAIXAANS"));
    // CAIXA had no permissions at version 8, so its single row is the one that migration 9 grants.
    EXPECT_EQ(PermissionRows("CAIXA"), QStringList{"T|LAN_IMO_BCI|A|ok"});
}

// Calls the permission code directly, so the keys and their flags can be chosen here and do not
// depend on what a migration happens to list.
TEST_F(Migrations01to09Test, KeyFlagsDecideWhatNonAdministrativeGroupsKeep)
{
    OpenAt(9);
    // CAIXA starts with the key it must lose and without the one it must get. ADMIN starts with
    // one key whose permissions are too wide and lacks the other.
    Exec("INSERT INTO TB_ACESSO_GRUPOS VALUES ('ADMIN', 'Adm', 'S', 'x');"
         "INSERT INTO TB_ACESSO_GRUPOS VALUES ('CAIXA', 'Caixa', 'N', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('CAIXA', 'T', 'LAN_HABITE_CAN', 'A', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('ADMIN', 'T', 'LAN_HABITE_MENU', 'AIED', 'x');");
    // The flag tells whether groups that are not administrative get the key. With false, just the
    // administrative ones have it.
    const std::vector<RPermissionKey> keys{{"LAN_HABITE_MENU", true}, {"LAN_HABITE_CAN", false}};
    TPermissionRows rows(Connection(), [](const QString &) {});
    rows.AdjustKeys(keys);
    const QStringList admin = PermissionRows("ADMIN");
    const QStringList caixa = PermissionRows("CAIXA");
    // ADMIN gains LAN_HABITE_CAN and its AIED shrinks to A. CAIXA loses LAN_HABITE_CAN and gains
    // LAN_HABITE_MENU.
    EXPECT_EQ(admin, (QStringList{"T|LAN_HABITE_CAN|A|ok", "T|LAN_HABITE_MENU|A|ok"}));
    EXPECT_EQ(caixa, QStringList{"T|LAN_HABITE_MENU|A|ok"});
    // A second call must change nothing, so that a migration which stopped after adjusting its
    // keys can be run again.
    rows.AdjustKeys(keys);
    EXPECT_EQ(PermissionRows("ADMIN"), admin);
    EXPECT_EQ(PermissionRows("CAIXA"), caixa);
}

// The chief's columns are already gone when the migration starts again, so it must not try to read
// them.
TEST_F(Migrations01to09Test, MigrationOneStoppedAfterDroppingTheHeadColumnsCompletes)
{
    OpenAt(0);
    // This row has to go in first, as the statements below copy from the chief's columns and then
    // drop them.
    Exec("INSERT INTO TB_PARAMETROS (CNPJ, NOME, CEP, CHEFE_NOME, CHEFE_CARGO) VALUES ('1', 'P', '1', 'Maria', 'Chefe')");
    // Steps 1 to 5 of an earlier run.
    Exec("ALTER TABLE TB_ALVARA ADD DATA_VENCIMENTO DATE;"
         "ALTER TABLE TB_PARAMETROS ADD ID_RECEITA_ITBI INTEGER;"
         "ALTER TABLE TB_PARAMETROS ADD CONSTRAINT TB_PARAMETROS_ID_RECEITA_ITBI FOREIGN KEY (ID_RECEITA_ITBI) "
         "  REFERENCES TB_RECEITA (ID_RECEITA);"
         "ALTER TABLE TB_PARAMETROS ADD ASSINATURA_NOTA1 VARCHAR(100); ALTER TABLE TB_PARAMETROS ADD ASSINATURA_NOTA2 VARCHAR(100);"
         "ALTER TABLE TB_PARAMETROS ADD ASSINATURA_ALVARA1 VARCHAR(100); ALTER TABLE TB_PARAMETROS ADD ASSINATURA_ALVARA2 VARCHAR(100);"
         "ALTER TABLE TB_PARAMETROS ADD ASSINATURA_ITBI1 VARCHAR(100); ALTER TABLE TB_PARAMETROS ADD ASSINATURA_ITBI2 VARCHAR(100);"
         "UPDATE TB_PARAMETROS SET ASSINATURA_NOTA1 = CHEFE_NOME, ASSINATURA_NOTA2 = CHEFE_CARGO;"
         "ALTER TABLE TB_PARAMETROS DROP CHEFE_NOME; ALTER TABLE TB_PARAMETROS DROP CHEFE_CARGO;");
    MigrateTo(1);
    EXPECT_EQ(Scalar("SELECT CURRENT_VERSION FROM VERSION").toInt(), 1);
    // The names survive just in the signature columns by now, so a rerun that wrote those again
    // would lose them.
    EXPECT_EQ(Rows("SELECT ASSINATURA_NOTA1, ASSINATURA_NOTA2 FROM TB_PARAMETROS"), QStringList{"Maria|Chefe"});
    // The imitated run added the due date as a nullable column. Finding it there must not make the
    // migration skip the step that refuses nulls.
    EXPECT_FALSE(Execute->ColumnNullable("DATA_VENCIMENTO", "TB_ALVARA"));
    // The factor items belong to the part that had not run yet, and 78 shows that they were seeded
    // once.
    EXPECT_EQ(Count("TI_FATOR_ITENS"), 78);
}

// The stop falls between adding TIPO_BAIXA and filling it, with the bank return table made but
// still without its primary key.
TEST_F(Migrations01to09Test, MigrationThreeStoppedAfterAddingThePaymentKindCompletes)
{
    OpenAt(2);
    Exec("INSERT INTO TB_DAM (ID_DAM, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, STATUS) "
         "  VALUES (1, 1, 1, 10, 100, 'P');"
         "ALTER TABLE TB_ACESSO_USUARIOS ADD GRUPOS BLOB SUB_TYPE TEXT;"
         "DROP TABLE TB_ACESSO_USUARIOS_GRUPOS;"
         "CREATE TABLE TB_RETORNO_BANCARIO (ID INTEGER NOT NULL, BANCO VARCHAR(3) NOT NULL, NUMERO_CONVENIO VARCHAR(6) NOT NULL, "
         "  SEQUENCIAL_ARQUIVO VARCHAR(6) NOT NULL, NOME_ARQUIVO VARCHAR(100) NOT NULL, LEIAUTE_ARQUIVO VARCHAR(100) NOT NULL, "
         "  QTD_REGISTROS INTEGER NOT NULL, STATUS VARCHAR(1) NOT NULL, DATA_HORA TIMESTAMP NOT NULL, "
         "  USUARIO VARCHAR(20) NOT NULL, CONTEUDO BLOB SUB_TYPE TEXT);"
         "CREATE SEQUENCE TB_RETORNO_BANCARIO_PK;"
         "ALTER TABLE TB_DAM ADD TIPO_BAIXA VARCHAR(1);");
    MigrateTo(3);
    EXPECT_EQ(Scalar("SELECT CURRENT_VERSION FROM VERSION").toInt(), 3);
    // The paid DAM is marked although the column was there before this run. Migration 7 differs:
    // it copies the owner just in the run that adds the columns.
    EXPECT_EQ(Rows("SELECT TIPO_BAIXA FROM TB_DAM"), QStringList{"M"});
    EXPECT_TRUE(Execute->ColumnExists("RETORNO_SEQUENCIAL_REGISTRO", "TB_DAM"));
    // The table existed without this key, so the migration has to check for the key separately
    // from the table.
    EXPECT_TRUE(Execute->PrimaryKeyExists("TB_RETORNO_BANCARIO"));
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_RETORNO_BANCARIO_FK1", "TB_RETORNO_BANCARIO_REGISTROS"));
}

// A target below the current version runs the migration backwards. The message carries the number
// of the migration being undone, 2, and not the version it goes down to.
TEST_F(Migrations01to09Test, MigrationTwoGoesDownAgain)
{
    OpenAt(2);
    MigrateTo(1);
    EXPECT_FALSE(Execute->ColumnExists("POSSUI_TETO", "TB_RECEITA"));
    EXPECT_TRUE(Messages.contains("2: Removendo campo \"POSSUI_TETO\" na tabela \"TB_RECEITA\""));
}
