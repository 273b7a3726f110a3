/*
 * Takes a Firebird database through migrations 10 to 23 and checks the seeded rows, the stored
 * procedures and view, the permission keys and the conversion of existing documents. The tests
 * open at the version just before the change they look at, insert rows that fall on both sides of
 * its conditions, migrate and compare query results as text. One test calls the revenue upsert of
 * migration 11 directly. The rebuilt formula columns are tested from a half-finished state, made
 * by adding a helper column by hand.
 */
#include "KlvDatabase.h"

#include "UMigration_11.h"

namespace {

// Holds the seeding that several tests share. The tests use it at different versions, so its
// inserts have to fit more than one layout.
class Migrations10to23Test : public KlvDatabaseTest {
protected:
    // Address, activity and one taxpayer, as every version has them.
    void AddTaxpayer()
    {
        // The reduction column does not exist in older layouts, and naming it there would make the
        // insert fail. The statement is therefore chosen by looking at the open database.
        Exec(Execute->ColumnExists("REDUCAO_BASE_CALCULO", "TB_ATIVIDADE")
                 ? "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
                   "REDUCAO_BASE_CALCULO) VALUES (1, 'COMERCIO', 2, 'N', 'N', 0)"
                 : "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA) "
                   "VALUES (1, 'COMERCIO', 2, 'N', 'N')");
        // The street type is written "Rua" in mixed case on purpose of comparison: the test of 19
        // to 23 expects it to end as "RUA".
        Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
             "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
             "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'Rua');"
             "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);"
             "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, "
             "  CEP, ID_ATIVIDADE) VALUES (7, 'F', '12345678901', 'JOSE', 1, '10', 1, '40000000', 1);");
    }
    // The property is SQL text and not a number, so that a caller can pass "NULL" for a DAM
    // without one. Leaving out the bar code stores a null, while a text of blanks is stored as
    // blanks.
    void AddDam(int id, int type, const QString &status, const QString &property, const QString &barCode = QString())
    {
        // The two numbers fill the first two places, and the last call fills property, status and
        // bar code together. The status gets its quotes here; the bar code brings its own, so that
        // NULL can stay unquoted.
        Exec(QStringLiteral("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_IMOVEL, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
                            "BASE_CALCULO_ALIQUOTA, STATUS, CODIGO_BARRAS) VALUES (%1, %2, %3, 1, 1, 10, 100, '%4', %5)")
                 .arg(id)
                 .arg(type)
                 .arg(property, status, barCode.isNull() ? QStringLiteral("NULL") : "'" + barCode + "'"));
    }
};

} // namespace

// Runs the fourteen migrations in one go over a database with two groups and a parameters row,
// which the permission changes and the revenue links need in order to show.
TEST_F(Migrations10to23Test, TheBaselineMigratesToTwentyThree)
{
    OpenAt(9);
    // CAIXA starts with LAN_IPTU_LOTE_EDI, a key that it must no longer have at the end.
    Exec("INSERT INTO TB_ACESSO_GRUPOS VALUES ('ADMIN', 'Adm', 'S', 'x');"
         "INSERT INTO TB_ACESSO_GRUPOS VALUES ('CAIXA', 'Caixa', 'N', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('CAIXA', 'T', 'LAN_IPTU_LOTE_EDI', 'A', 'x');"
         "INSERT INTO TB_PARAMETROS (CNPJ, NOME, CEP, CERTIDAO_VALIDADE, CERTIDAO_PROX_NUMERO) "
         "  VALUES ('12345678000195', 'PREFEITURA', '40000000', 90, 1);");
    MigrateTo(23);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"23|0"});
    // The eight combinations pair four positions with two alignments, the alignment changing
    // fastest. Combination n has position (n - 1) / 2 + 1 and alignment (n - 1) % 2 + 1, so 5
    // gives 3 and 1.
    EXPECT_EQ(Rows("SELECT S.COD_COMBINACAO, I.FATOR, I.COD_ITEM FROM TB_SUBTIPOS S JOIN TI_FATOR_ITENS I "
                   "ON I.ID_ITEM = S.ID_ITEM ORDER BY S.ID")
                  .join(' '),
              "1|FE_POS|1 1|FE_FAC|1 2|FE_POS|1 2|FE_FAC|2 3|FE_POS|2 3|FE_FAC|1 4|FE_POS|2 4|FE_FAC|2 "
              "5|FE_POS|3 5|FE_FAC|1 6|FE_POS|3 6|FE_FAC|2 7|FE_POS|4 7|FE_FAC|1 8|FE_POS|4 8|FE_FAC|2");
    EXPECT_EQ(Rows("SELECT COD_DAM_TIPO, DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = 6"), QStringList{"6|HABITE-SE"});
    // The parameters row existed before these columns, so the values are the ones the migrations
    // give to existing rows.
    EXPECT_EQ(Rows("SELECT HABITE_TIPO_CALCULO, HABITE_COBRAR_TX_EXPEDIENTE, EXIBIR_MULTA_JUROS, "
                   "IMPRIMIR_HAB_APOS_PAGAMENTO, IMPRIMIR_HAB_APOS_PAGAMENTO_TE, EXIBIR_CARIMBO_OP_NOTA_FISCAL FROM TB_PARAMETROS"),
              QStringList{"A|S|N|N|DOCUMENTO SEM VALOR FISCAL|N"});
    EXPECT_TRUE(Scalar("SELECT HABITE_TEXTO2 FROM TB_PARAMETROS").toString().endsWith("válida para todods os efeitos legais."));
    // Revenues linked in the parameters row.
    EXPECT_EQ(Rows("SELECT R.CODIGO, R.DESCRICAO FROM TB_PARAMETROS P JOIN TB_RECEITA R ON R.ID_RECEITA = P.ID_RECEITA_TCC"),
              QStringList{"11229900|TCC - TAXA DE CONSERVAÇÃO DE CALÇALMENTO"});
    // Three revenues share this code, so a code does not identify a revenue. That is why the check
    // above joins through the id and the upsert goes by description.
    EXPECT_EQ(Count("TB_RECEITA", "CODIGO = '11229900'"), 3);

    // Keys by flag: a non-administrative group lacks the flagged-false keys.
    const QStringList caixa = Rows("SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA' ORDER BY ITEM");
    for (const char *key : {"LAN_HABITE_MENU", "LAN_HABITE_INS", "LAN_HABITE_EDI", "LAN_HABITE_DUP", "LAN_HABITE_EMI",
                            "REL_NF_EMI_T", "LAN_IPTU", "REL_IMO_FAT"})
        EXPECT_TRUE(caixa.contains(key)) << key;
    // LAN_IPTU_LOTE_EDI was seeded for CAIXA, so its absence shows a removal. The other three show
    // keys that were not granted.
    for (const char *key : {"LAN_HABITE_CAN", "LAN_IPTU_LOTE_EDI", "PAR_IPTU", "LAN_IPTU_LANC_IMP_MEMO"})
        EXPECT_FALSE(caixa.contains(key)) << key;
    const QStringList admin = Rows("SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'ADMIN'");
    // The same four keys must be present for the administrative group, which shows that they were
    // withheld from CAIXA by flag and not left out altogether.
    for (const char *key : {"LAN_HABITE_CAN", "LAN_IPTU_LOTE_EDI", "PAR_IPTU", "LAN_IPTU_LANC_IMP_MEMO"})
        EXPECT_TRUE(admin.contains(key)) << key;
    EXPECT_TRUE(Messages.contains("11: Criando procedure \"LOCALIZACAO_CARTOGRAFICA\""));
    // This test inserts no DAM, so the message announces the step whether or not there is
    // something to calculate.
    EXPECT_TRUE(Messages.contains("18: Calculando Linha Digitável dos DAMs já existentes..."));
}

TEST_F(Migrations10to23Test, ProceduresGiveTheirResults)
{
    OpenAt(23);
    // The five parts are padded to four digits and joined with dots, so 30 becomes 0030 and a zero
    // unit still takes its place.
    EXPECT_EQ(Scalar("SELECT localizacao FROM localizacao_cartografica(1, 2, 30, 4, 0)").toString(), "0001.0002.0030.0004.0000");
    // Value is SQL text with its own quotes, so that NULL can be passed as well. Eleven digits are
    // formatted as a CPF and fourteen as a CNPJ; thirteen digits, blanks and null give null.
    const struct {
        const char *Value;
        const char *Expected; // none: NULL
    } documents[] = {{"'12345678901'", "123.456.789-01"},
                     {"'12345678000195'", "12.345.678/0001-95"},
                     {"'1234567890123'", nullptr},
                     {"'   '", nullptr},
                     {"NULL", nullptr}};
    for (const auto &c : documents) {
        const QVariant value = Scalar(QStringLiteral("SELECT RETORNO FROM CPF_CNPJ(%1)").arg(c.Value));
        // A null result is checked apart, because toString would turn it into an empty text and
        // hide the difference.
        if (c.Expected)
            EXPECT_EQ(value.toString(), c.Expected) << c.Value;
        else
            EXPECT_TRUE(value.isNull()) << c.Value;
    }
    // The results follow the usual modulo 10: weights 2 and 1 alternate from the right, the digits
    // of the products are added, and the check digit completes the sum to a multiple of ten. For
    // "12" that is 4 + 1 = 5, so 5; for "5" it is 1 + 0 = 1, so 9. An empty text adds up to 0 and
    // gives 0.
    for (const auto &[digits, dv] : {std::pair{"0", 0}, std::pair{"5", 9}, std::pair{"12", 5}, std::pair{"", 0},
                                     std::pair{"01230067896", 3}})
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DV FROM DV_MODULO10('%1')").arg(digits)).toInt(), dv) << digits;
}

TEST_F(Migrations10to23Test, TypeableLinesAndRateBasesOfExistingDams)
{
    // Version 17 is the last before the typeable line exists, so both DAMs count as older
    // documents that migration 18 has to complete.
    OpenAt(17);
    const QString barCode = "81690000000123401234567890123456789012345678";
    AddDam(1, 1, "L", "NULL", barCode);
    // A bar code of blanks is not null but has no digits to build a line from, and the negative
    // rate base set below is a value that 18 replaces.
    AddDam(2, 1, "L", "NULL", "   ");
    Exec("UPDATE TB_DAM SET BASE_CALCULO_ALIQUOTA = -5 WHERE ID_DAM = 2");
    MigrateTo(18);
    const QString line = Scalar("SELECT LINHA_DIGITAVEL FROM TB_DAM WHERE ID_DAM = 1").toString();
    // The length is 4 blocks of 15 characters: 11 digits, a dash, the check digit and two spaces.
    // The last block keeps its two spaces too. The assertion stops the test here, as the
    // comparison below would say little about a line of another length.
    ASSERT_EQ(line.size(), 60) << line.toStdString();
    QString expected;
    // The 44 digits are cut into four blocks of 11. The check digits come from the database's own
    // procedure, so this loop tests the layout; ProceduresGiveTheirResults tests the digits. The
    // first block adds up to 7 + 1 + 3 + 9 = 20, so it becomes "81690000000-0".
    for (int block = 0; block < 4; ++block) {
        const QString digits = barCode.mid(block * 11, 11);
        expected += digits + "-" + Scalar(QStringLiteral("SELECT DV FROM DV_MODULO10('%1')").arg(digits)).toString() + "  ";
    }
    EXPECT_EQ(line, expected);
    EXPECT_TRUE(line.startsWith("81690000000-"));
    // No line is written for the blank bar code, and the rate base of -5 becomes 100.
    EXPECT_EQ(Rows("SELECT COALESCE(LINHA_DIGITAVEL, '<null>'), BASE_CALCULO_ALIQUOTA FROM TB_DAM WHERE ID_DAM = 2"),
              QStringList{"<null>|100"});
}

// A DAM is deleted when it has type 5, has a property and is not paid. The rows below meet these
// conditions in different combinations.
TEST_F(Migrations10to23Test, MigrationSeventeenKeepsPaidPropertyDams)
{
    OpenAt(16);
    // DAMs 1 and 2 meet the three conditions with different statuses. DAM 3 is paid, DAM 4 has no
    // property and DAM 5 has another type, so these three stay.
    AddDam(1, 5, "L", "120");
    AddDam(2, 5, "C", "120");
    AddDam(3, 5, "P", "120");
    AddDam(4, 5, "L", "NULL");
    AddDam(5, 3, "L", "120");
    MigrateTo(17);
    EXPECT_EQ(Rows("SELECT ID_DAM FROM TB_DAM ORDER BY ID_DAM"), (QStringList{"3", "4", "5"}));
    // The counts cover just type 5 DAMs with a property: 1 and 2 are deleted and 3 is kept. DAMs 4
    // and 5 also stay but are not counted.
    EXPECT_TRUE(Messages.contains("17: DAMs avulsos de imóveis: 2 não pagos excluídos, 1 pagos mantidos"));
}

TEST_F(Migrations10to23Test, TheIncomeTaxRowOf2014IsWrittenOnceAndUpdatedInPlace)
{
    // Both rounds expect a table with exactly one row, so the second depends on OpenAt giving it a
    // database without the row written in the first.
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "row present" : "no row");
        OpenAt(15);
        // The row has the date that migration 16 writes but other figures, so it must be found by
        // date and overwritten.
        if (before)
            Exec("INSERT INTO TB_IR (ID_IR, DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, ALIQUOTA_IRPJ) VALUES (40, '2014-01-01', 1, 1, 1, 9)");
        MigrateTo(16);
        EXPECT_EQ(Rows("SELECT DATA, FAIXA1, ALIQUOTA1, DEDUCAO1, FAIXA4, ALIQUOTA4, DEDUCAO4, ALIQUOTA_IRPJ FROM TB_IR"),
                  QStringList{"2014-01-01|1787.77|7.5|134.08|4463.8|27.5|826.15|1.5"});
        // The id 40 shows that the row was updated where it stood and not deleted and inserted
        // again.
        if (before)
            EXPECT_EQ(Scalar("SELECT ID_IR FROM TB_IR").toInt(), 40);
    }
}

// The upsert is called twice with the same arguments, without and then with a parameters row, to
// separate writing the revenue from linking it.
TEST_F(Migrations10to23Test, RevenuesAreUpsertedByDescriptionAndLinkedWhenThereIsAParametersRow)
{
    OpenAt(11);
    // Opening at 11 has already run that migration, so its own revenues have to go before a single
    // row can be followed.
    Exec("DELETE FROM TB_RECEITA");
    // Just the description matches the call below. Code, value and ceiling flag differ, so the
    // check shows what the upsert overwrites while id 70 stays.
    Exec("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, POSSUI_TETO) "
         "VALUES (70, '999', 'TLP - TAXA DE LIMPEZA PÚBLICA', 12.5, 'S')");
    TMigration_11::GravarReceita(*Execute, "11229000", "TLP - TAXA DE LIMPEZA PÚBLICA");
    EXPECT_EQ(Rows("SELECT ID_RECEITA, CODIGO, VALOR_TIPO, VALOR, POSSUI_TETO FROM TB_RECEITA"),
              QStringList{"70|11229000|V|0|N"});

    Exec("INSERT INTO TB_PARAMETROS (CNPJ, NOME, CEP, CERTIDAO_VALIDADE, CERTIDAO_PROX_NUMERO, HABITE_TIPO_CALCULO, "
         "HABITE_COBRAR_TX_EXPEDIENTE) VALUES ('1', 'P', '1', 90, 1, 'A', 'S')");
    // The second call finds the same revenue, adds none, and now has a parameters row in which to
    // store id 70.
    TMigration_11::GravarReceita(*Execute, "11229000", "TLP - TAXA DE LIMPEZA PÚBLICA");
    EXPECT_EQ(Count("TB_RECEITA"), 1);
    EXPECT_EQ(Scalar("SELECT ID_RECEITA_TLP FROM TB_PARAMETROS").toInt(), 70);
}

// Migration 11 has to write its revenues even when there is no parameters row to link them in.
TEST_F(Migrations10to23Test, WithoutParametersTheRevenuesExistUnlinked)
{
    OpenAt(11);
    EXPECT_EQ(Count("TB_PARAMETROS"), 0);
    EXPECT_EQ(Rows("SELECT CODIGO FROM TB_RECEITA ORDER BY ID_RECEITA"),
              (QStringList{"11120200", "11229000", "11229900", "11229900", "11229900"}));
}

// The view has to pick the highest sequence of a property first and look at its command
// afterwards. Filtering the cancelled versions out first would bring back version 1 of property
// 121.
TEST_F(Migrations10to23Test, CurrentPropertyViewShowsTheLatestVersionUnlessCancelled)
{
    OpenAt(13);
    AddTaxpayer();
    Exec("INSERT INTO TB_FATOR_LOCALIZACAO VALUES (1, 'ZONA 1')");
    // Property 120 ends with a change, A, and property 121 with a cancellation, C, so one of them
    // is expected in the view, at sequence 2.
    for (const auto &[property, sequence, command] :
         {std::tuple{120, 1, "I"}, std::tuple{120, 2, "A"}, std::tuple{121, 1, "I"}, std::tuple{121, 2, "C"}})
        Exec(QStringLiteral(
                 "INSERT INTO TB_IMOVEL (ID_IMOVEL, ID_SEQUENCIA, COMANDO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, "
                 "INSCRICAO_QUADRA, INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_PROPRIETARIO, PROPRIETARIO_TIPO, PROPRIETARIO_NOME, "
                 "ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, CORRESPONDENCIA_ID, CORRESPONDENCIA_ID_BAIRRO, "
                 "SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_TELEFONE, "
                 "SU_GALERIA_PLUVIAL, SU_FOSSA, SU_POCO, DATA, USUARIO) VALUES (%1, %2, '%3', 1, 2, 3, 4, 0, 7, 'F', 'JOSE', "
                 "1, 1, 1, 1, 1, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'S', '2014-01-01', 'ADMIN')")
                 .arg(property)
                 .arg(sequence)
                 .arg(command));
    EXPECT_EQ(Rows("SELECT ID_IMOVEL, ID_SEQUENCIA FROM VIEW_IMOVEL_ATUAL"), QStringList{"120|2"});
}

// Migration 14 rebuilds the formula columns by way of a copy column. The stop falls after that
// column is added and before the text is copied, so the only copy of the formula is still in the
// old column.
TEST_F(Migrations10to23Test, MigrationFourteenStoppedAfterCreatingTheCopyColumnCompletes)
{
    OpenAt(13);
    Exec("INSERT INTO TB_PARAMETROS_IMOVEL_IPTU (DATA_EXERCICIO, DATA_VENCIMENTO_COTA_UNICA, EXERCICIO_ENCERRADO, "
         "TIPO_ALIQUOTA_IPTU, FORMULA_VVT, FORMULA_VVE, FORMULA_VVI, FORMULA_IPTU, FORMULA_TCL, FORMULA_TCC, FORMULA_TIP, "
         "FORMULA_TLP) VALUES ('2014-01-01', '2014-03-10', 'N', 'U', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h');"
         "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, "
         "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) "
         "VALUES (1, '2014-01-01', '2014-01-02', '2014-03-10', 1, 1, 'N', '2014-01-02 10:00', 'ADMIN')");
    // Launch rows need a property; the formula columns are what matters here, so the key is dropped.
    Exec("ALTER TABLE TB_IPTU_LANCAMENTOS DROP CONSTRAINT TB_IPTU_LAN_FK2;"
         "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_SEQUENCIA, STATUS, STATUS_DATAHORA, "
         "STATUS_USUARIO, VVT_FORMULA, TLP_VARIAVEIS) VALUES (1, 1, 120, 1, 'N', '2014-01-02 10:00', 'ADMIN', "
         "'VALOR := AREA * 2;', 'AREA=10')");
    // The helper column is there but empty, so its presence must not be read as a sign that the
    // copy was done.
    Exec("ALTER TABLE TB_IPTU_LANCAMENTOS ADD VVT_FORMULA2 VARCHAR(500)");
    MigrateTo(14);
    EXPECT_EQ(Rows("SELECT VVT_FORMULA, TLP_VARIAVEIS FROM TB_IPTU_LANCAMENTOS"), QStringList{"VALOR := AREA * 2;|AREA=10"});
    EXPECT_FALSE(Execute->ColumnExists("VVT_FORMULA2", "TB_IPTU_LANCAMENTOS"));
    // Eight values with a formula and a variables column make the sixteen names, formula first, in
    // the order the table must end with.
    QStringList tail;
    for (const char *valor : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"})
        for (const char *parte : {"_FORMULA", "_VARIAVEIS"})
            tail << QString::fromLatin1(valor) + QString::fromLatin1(parte);
    const QStringList columns = Rows("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = "
                                     "'TB_IPTU_LANCAMENTOS' ORDER BY RDB$FIELD_POSITION");
    // New columns go to the end of a Firebird table, so a column rebuilt on its own would land
    // behind the others and break this order.
    EXPECT_EQ(columns.mid(columns.size() - 16), tail);
    EXPECT_EQ(Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                     "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'TB_IPTU_LANCAMENTOS' AND R.RDB$FIELD_NAME = 'TCC_FORMULA'")
                  .toInt(),
              500);
}

TEST_F(Migrations10to23Test, SmallChangesOfNineteenToTwentyThree)
{
    OpenAt(18);
    AddTaxpayer();
    Exec("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
         "ORGAO_PUBLICO) VALUES (1, 'J', 'ORGAO', '11222333000181', 1, '1', 1, '40000000', 'S')");
    // One note for a net receipt and one for a gross one: S has to become "L" and N has to become
    // "B" in the new column.
    for (const auto &[id, net] : {std::pair{1, "S"}, std::pair{2, "N"}})
        Exec(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                            "ID_PRESTADOR, ID_TOMADOR, ID_ATIVIDADE, QTD_EMITIDA, RECIBO_LIQUIDO, STATUS) "
                            "VALUES (%1, %1, '2014-01-01', '2014-01-10', 7, 1, 1, 0, '%2', 'L')")
                 .arg(id)
                 .arg(net));
    MigrateTo(23);
    EXPECT_EQ(Rows("SELECT DESCRICAO FROM TB_LOGRADOURO_TIPO"), QStringList{"RUA"});
    EXPECT_EQ(Rows("SELECT ID_NOTA_FISCAL, TIPO_RECIBO FROM TB_NOTA_FISCAL ORDER BY 1"), (QStringList{"1|L", "2|B"}));
    // The old flag may go just because its meaning has been carried into TIPO_RECIBO, as the check
    // above shows.
    EXPECT_FALSE(Execute->ColumnExists("RECIBO_LIQUIDO", "TB_NOTA_FISCAL"));
    EXPECT_EQ(Scalar("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = "
                     "R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'TB_CONTRIBUINTE' AND "
                     "R.RDB$FIELD_NAME = 'INSCRICAO_MUNICIPAL'")
                  .toInt(),
              10);
    EXPECT_TRUE(Execute->ColumnExists("FORO_PROPRIETARIO_TIPO", "TB_IMOVEL"));
    // The property-bulletin factor has only items 1 to 3: nothing is renamed and no message sent.
    EXPECT_EQ(Count("TI_FATOR_ITENS", "DESCRICAO = 'AFORADO'"), 0);
    EXPECT_TRUE(Messages.filter("AFORADO").isEmpty());
}

// The counterpart of the end of the test before this one: here item 4 exists, so migration 23 has
// a row to rename.
TEST_F(Migrations10to23Test, ItemFourOfThePropertyBulletinHeritageIsNamedAforadoWhenPresent)
{
    OpenAt(22);
    // The id comes from the table's own generator, so it does not collide with the seeded items.
    // The item has another description, which lets the rename be seen.
    Exec("INSERT INTO TI_FATOR_ITENS (ID_ITEM, FATOR, COD_ITEM, DESCRICAO) VALUES (GEN_ID(TI_FATOR_ITENS_PK, 1), 'FT_PAT', 4, "
         "'ENFITEUSE')");
    MigrateTo(23);
    // Items 1 to 3 keep their names, so the rename goes by item number and does not touch the rest
    // of the factor.
    EXPECT_EQ(Rows("SELECT DESCRICAO FROM TI_FATOR_ITENS WHERE FATOR = 'FT_PAT' ORDER BY COD_ITEM"),
              (QStringList{"PÚBLICO", "PARTICULAR", "RELIGIOSO", "AFORADO"}));
    EXPECT_TRUE(Messages.contains("23: Adicionando item \"4 - AFORADO\" no grupo \"PATRIMÔNIO\" do BCI"));
}
