/*
 * Runs numbered database migrations 24 to 31 over rows inserted beforehand and reads the outcome
 * back as text. A test opens the database at a version with OpenAt, inserts rows in that version's
 * shape, moves on with MigrateTo where a migration is the subject, and compares Rows, Count or
 * Execute lookups with fixed values. Rows gives one string per record with its columns joined by
 * "|", so queries use COALESCE to make nulls visible. Data must go in before MigrateTo, or it
 * would not show what a migration does to existing rows. Setting CURRENT_VERSION back makes
 * MigrateTo repeat a step.
 */
#include "KlvDatabase.h"

#include "UMigrationSupport.h"

namespace {

class Migrations24to31Test : public KlvDatabaseTest {
protected:
    // Inserts taxpayers 7 (kind F) and 8 (kind J) after the city, district, street and activity
    // rows they refer to. Several of these inserts give no column list, so they depend on the
    // column order of the version that is open.
    void AddTaxpayers()
    {
        Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
             "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
             "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'RUA');"
             "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);"
             "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, "
             "  REDUCAO_BASE_CALCULO) VALUES (1, 'COMERCIO', 2, 'N', 'N', 0);");
        // The tests call this both at version 24, before these columns exist, and at 26 and 28,
        // when they do. Asking the schema lets one statement serve both: the extra columns and
        // their values 'A' and 7 are either both added or both left empty.
        const bool registerColumns = Execute->ColumnExists("REGIME_TRIBUTACAO", "TB_CONTRIBUINTE");
        // The first arg replaces all the %1 marks with the id, so taxpayer 7 gets CPF_CNPJ '7' and
        // NOME 'NOME 7'. The second call then fills %2, %3 and %4 by number, although %3 stands
        // first in the text.
        for (const auto &[id, kind] : {std::pair{7, "F"}, std::pair{8, "J"}})
            Exec(QStringLiteral("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, "
                                "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_ATIVIDADE%3) VALUES (%1, '%2', '%1', 'NOME %1', 1, '10', "
                                "1, '40000000', 1%4)")
                     .arg(id)
                     .arg(kind, registerColumns ? ", STATUS, REGIME_TRIBUTACAO" : "", registerColumns ? ", 'A', 7" : ""));
    }
    QStringList ColumnsOf(const QString &table)
    {
        // System tables pad names with blanks, hence the TRIM. Sorting by field position makes an
        // index in the list the column's place in the table, which the tests on neighbouring
        // columns rely on.
        return Rows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                   "ORDER BY RDB$FIELD_POSITION")
                        .arg(table));
    }
};

} // namespace

TEST_F(Migrations24to31Test, TheBaselineMigratesToThirtyOneWithTheShippedClassificationRows)
{
    OpenAt(23);
    // CAIXA is not administrative and holds two old permission keys; ADMIN is administrative and
    // is given none. The checks below show how the migrations treat the two kinds of group. The
    // hash 'x' is only a filler.
    Exec("INSERT INTO TB_ACESSO_GRUPOS VALUES ('ADMIN', 'Adm', 'S', 'x');"
         "INSERT INTO TB_ACESSO_GRUPOS VALUES ('CAIXA', 'Caixa', 'N', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('CAIXA', 'T', 'REL_ITBI', 'A', 'x');"
         "INSERT INTO TB_ACESSO_PERMISSOES VALUES ('CAIXA', 'T', 'LAN_DIRF', 'A', 'x');");
    MigrateTo(31);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"31|0"});
    // A "-" stands for a null level of the classification: row 1 has only its section, row 4 goes
    // down to the class and row 5 to the subclass.
    EXPECT_EQ(Rows("SELECT CODIGO, SESSAO, COALESCE(DIVISAO, '-'), COALESCE(GRUPO, '-'), COALESCE(CLASSE, '-'), "
                   "COALESCE(SUBCLASSE, '-'), DENOMINACAO FROM TI_CNAE ORDER BY CODIGO"),
              (QStringList{"1|A|-|-|-|-|AGRICULTURA, PECUÁRIA, PRODUÇÃO FLORESTAL, PESCA E AQÜICULTURA",
                           "4|A|01|01.1|01.11-3|-|Cultivo de cereais", "5|A|01|01.1|01.11-3|0111-3/01|Cultivo de arroz"}));
    EXPECT_FALSE(Execute->TableExists("TC_CNAE"));
    EXPECT_TRUE(Execute->PrimaryKeyExists("TB_CONTRIBUINTE_REPRESEN_PK", "TB_CONTRIBUINTE_REPRESENTANTE"));
    EXPECT_TRUE(Execute->PrimaryKeyExists("PKY_TB_CONTRIBUINTE_CNAE", "TB_CONTRIBUINTE_CNAE"));
    EXPECT_EQ(Count("TI_GENERICA"), 14);
    EXPECT_FALSE(Execute->TableExists("TB_CONTRIBUINTE_TIPO"));
    EXPECT_FALSE(Execute->SequenceExists("TB_CONTRIBUINTE_TIPO_PK"));
    EXPECT_TRUE(Execute->ColumnExists("TLL_CINEMA_TEATRO_NUMER_LUGARES", "TB_CONTRIBUINTE"));
    EXPECT_TRUE(Execute->ColumnExists("STACK_TRACE2", "LOG_GERAL"));
    // Taking the list from size - 2 leaves the last two names, so the new columns must stand at
    // the end of the table and in this order.
    EXPECT_EQ(ColumnsOf("TB_IPTU_LOTES").mid(ColumnsOf("TB_IPTU_LOTES").size() - 2), (QStringList{"DAM_LINHA1", "DAM_LINHA2"}));
    const QStringList parametros = ColumnsOf("TB_PARAMETROS");
    // Being one place further means standing directly behind the named column. A column that does
    // not exist gives -1, which can never equal an index plus 1, so absence fails the check too.
    EXPECT_EQ(parametros.indexOf("PREENCHER_DATA_NA_OP"), parametros.indexOf("IMPRIMIR_OP") + 1);
    EXPECT_EQ(parametros.indexOf("ASSINATURA_OP1"), parametros.indexOf("ASSINATURA_NOTA2") + 1);
    EXPECT_EQ(parametros.indexOf("ASSINATURA_OP2"), parametros.indexOf("ASSINATURA_OP1") + 1);

    // QStringList::contains compares whole entries, so holding REL_ITBI_EMI does not count as
    // holding REL_ITBI. CAIXA loses the two keys it began with and ends up with narrower ones.
    const QStringList caixa = Rows("SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA'");
    for (const char *key : {"LAN_DIRF", "LAN_DIRF_MENU", "LAN_DIRF_EXP", "LAN_DAM_VENC", "REL_ITBI"})
        EXPECT_FALSE(caixa.contains(key)) << key;
    for (const char *key : {"REL_IMO_BAIR", "REL_HABITE", "REL_ITBI_EMI"})
        EXPECT_TRUE(caixa.contains(key)) << key;
    // No permission was inserted for ADMIN, so the keys found here come from the migrations. They
    // include keys that CAIXA must not have.
    const QStringList admin = Rows("SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'ADMIN'");
    for (const char *key : {"LAN_DIRF", "LAN_DIRF_EXP", "LAN_DAM_VENC", "REL_ITBI"})
        EXPECT_TRUE(admin.contains(key)) << key;
    EXPECT_TRUE(Messages.contains("24: Ajustando permissões do grupo...CAIXA"));
    EXPECT_TRUE(Messages.contains("25: Ajustando permissões do grupo CAIXA"));

    // A second run of 29 leaves the rows and hashes as one did.
    const QStringList once = Rows("SELECT GRUPO, ITEM, PERMISSOES, HASH FROM TB_ACESSO_PERMISSOES ORDER BY GRUPO, ITEM");
    // Only the version number goes back; the tables stay as migration 31 left them. Migration 29
    // therefore meets its own results, and comparing HASH as well shows that no row was rewritten
    // with another hash.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 28");
    MigrateTo(29);
    EXPECT_EQ(Rows("SELECT GRUPO, ITEM, PERMISSOES, HASH FROM TB_ACESSO_PERMISSOES ORDER BY GRUPO, ITEM"), once);
}

TEST_F(Migrations24to31Test, ClassificationRowsLoadAsTheyStandAndNeverIntoAFilledTable)
{
    OpenAt(24);
    // Version 24 already carries classification rows, and the loader leaves a filled table alone,
    // so the table is emptied first.
    Exec("DELETE FROM TI_CNAE");
    // The record tries three things at once: an apostrophe inside a value, two trailing blanks
    // that must survive, and an empty last field that must become null. The header line is not
    // counted, so one row is reported.
    const QString tsv = "CODIGO\tSESSAO\tDIVISAO\tGRUPO\tCLASSE\tSUBCLASSE\tDENOMINACAO\tNOTA_EXPLICATIVA\n"
                        "9\tE\t36\t36.0\t36.00-6\t3600-6/01\tCaptação d'água  \t\n";
    EXPECT_EQ(SeedTableFromTsv(Connection(), "TI_CNAE", tsv), 1);
    // The brackets make the trailing blanks of DENOMINACAO visible in the comparison.
    EXPECT_EQ(Rows("SELECT '[' || DENOMINACAO || ']', COALESCE(NOTA_EXPLICATIVA, '<null>') FROM TI_CNAE"),
              QStringList{"[Captação d'água  ]|<null>"});
    // Migration 24 again over the filled table inserts nothing.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 23");
    MigrateTo(24);
    EXPECT_EQ(Rows("SELECT CODIGO FROM TI_CNAE"), QStringList{"9"});
}

TEST_F(Migrations24to31Test, TaxpayerColumnsOfTwentyFive)
{
    OpenAt(24);
    // Added before migration 25, so the rows have neither STATUS nor REGIME_TRIBUTACAO and the
    // migration has to supply the values.
    AddTaxpayers();
    MigrateTo(25);
    const QStringList columns = ColumnsOf("TB_CONTRIBUINTE");
    const int cpf = columns.indexOf("CPF_CNPJ");
    EXPECT_EQ(columns.mid(cpf, 4), (QStringList{"CPF_CNPJ", "DATA_ABERTURA", "REGIME_TRIBUTACAO", "PORTE_EMPRESA"}));
    EXPECT_EQ(columns.indexOf("STATUS"), columns.indexOf("ID_CONTRIBUINTE") + 1);
    // Both taxpayers get status A and regime 7; the second 7 in the first row is the regime, not
    // the id, as the row of taxpayer 8 shows. The company size becomes 0 for kind J and stays
    // null, shown as -1, for kind F.
    EXPECT_EQ(Rows("SELECT ID_CONTRIBUINTE, STATUS, REGIME_TRIBUTACAO, COALESCE(PORTE_EMPRESA, -1) FROM TB_CONTRIBUINTE "
                   "ORDER BY 1"),
              (QStringList{"7|A|7|-1", "8|A|7|0"}));
    EXPECT_FALSE(Execute->ColumnExists("ID_TIPO_CONTRIBUINTE", "TB_CONTRIBUINTE"));
}

TEST_F(Migrations24to31Test, BatchTotalsAreFilledByTwentySix)
{
    OpenAt(25);
    // The entries below name property 120, which is not inserted here, so the constraint is
    // dropped to let them stand alone.
    Exec("INSERT INTO TB_PARAMETROS_IMOVEL_IPTU (DATA_EXERCICIO, DATA_VENCIMENTO_COTA_UNICA, EXERCICIO_ENCERRADO, "
         "TIPO_ALIQUOTA_IPTU, FORMULA_VVT, FORMULA_VVE, FORMULA_VVI, FORMULA_IPTU, FORMULA_TCL, FORMULA_TCC, FORMULA_TIP, "
         "FORMULA_TLP) VALUES ('2015-01-01', '2015-03-10', 'N', 'U', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h');"
         "ALTER TABLE TB_IPTU_LANCAMENTOS DROP CONSTRAINT TB_IPTU_LAN_FK2;");
    for (int batch : {1, 2})
        Exec(QStringLiteral("INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, "
                            "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) "
                            "VALUES (%1, '2015-01-01', '2015-01-02', '2015-03-10', 1, 1, 'N', '2015-01-02 10:00', 'ADMIN')")
                 .arg(batch));
    int id = 0;
    // The total goes into the statement without quotes, so "NULL" becomes a real SQL null. All
    // three entries belong to batch 1; batch 2 stays empty.
    for (const auto &[status, total] : {std::pair{"E", "100.00"}, std::pair{"E", "50.50"}, std::pair{"N", "NULL"}})
        Exec(QStringLiteral("INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_SEQUENCIA, STATUS, "
                            "STATUS_DATAHORA, STATUS_USUARIO, IPTU_VALOR_TOTAL) VALUES (%1, 1, 120, 1, '%2', "
                            "'2015-01-02 10:00', 'ADMIN', %3)")
                 .arg(++id)
                 .arg(status, total));
    MigrateTo(26);
    const QString totals = "SELECT COALESCE(QTD_LANCAMENTOS, -1), COALESCE(VALOR_PROCESSADO, -1), COALESCE(VALOR_EMITIDO, -1), "
                           "COALESCE(VALOR_ISENTO, -1), COALESCE(QTD_NOVO, -1), COALESCE(QTD_PROCESSADO, -1), "
                           "COALESCE(QTD_EMITIDO, -1), COALESCE(QTD_INCONSISTENTE, -1), COALESCE(QTD_ISENTO, -1), "
                           "COALESCE(QTD_CANCELADO, -1) FROM TB_IPTU_LOTES WHERE ID_LOTE = %1";
    // Three entries give a count of 3, the two with status E sum to 100.00 + 50.50 = 150.5, and
    // the one with status N counts as new. Kinds without entries show 0, not null.
    EXPECT_EQ(Rows(totals.arg(1)), QStringList{"3|0|150.5|0|1|0|2|0|0|0"});
    // An empty batch keeps null in all ten columns, although the message below shows that the
    // procedure was run for it too.
    EXPECT_EQ(Rows(totals.arg(2)), QStringList{"-1|-1|-1|-1|-1|-1|-1|-1|-1|-1"});
    EXPECT_TRUE(Messages.contains("26: Executando procedure \"IPTU_LOTE_PROCESSA(2)\""));
}

TEST_F(Migrations24to31Test, LatestPermitOfATaxpayer)
{
    OpenAt(26);
    AddTaxpayers();
    Exec("INSERT INTO TB_ALVARA_TIPO VALUES (1, 'COMERCIAL');");
    int id = 0;
    for (const char *date : {"2019-03-01", "2020-05-01"})
        Exec(QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                            "DATA_INICIO, DATA_FIM) VALUES (%1, 7, 1, '%2', '%2', '%2', '%2')")
                 .arg(++id)
                 .arg(date));
    EXPECT_EQ(Rows("SELECT ID_ALVARA, DATA_LANCAMENTO, TIPO_ALVARA FROM CONTRIBUINTE_ULTIMO_ALVARA(7)"),
              QStringList{"2|2020-05-01|COMERCIAL"});
    // A taxpayer without permits still yields one record, with a null id, and not an empty result.
    // Callers have to test the id and not the number of rows.
    EXPECT_EQ(Rows("SELECT COALESCE(ID_ALVARA, -1) FROM CONTRIBUINTE_ULTIMO_ALVARA(8)"), QStringList{"-1"});
}

TEST_F(Migrations24to31Test, TwentySevenKeepsSelicMonthsUsersEnteredAndCascadesTaxpayerKeys)
{
    OpenAt(26);
    AddTaxpayers();
    // The two rates stand for months entered by hand: 2016/1 is not among the loaded months and
    // must survive, while 2009/5 is and must be replaced.
    Exec("INSERT INTO TC_SELIC VALUES (2016, 1, 1.06); INSERT INTO TC_SELIC VALUES (2009, 5, 9.99);"
         "INSERT INTO TB_CONTRIBUINTE_CNAE VALUES (1, 7, '0111-3/01', 'Cultivo de arroz');"
         "INSERT INTO TB_CONTRIBUINTE_REPRESENTANTE VALUES (1, 7, '12345678901', 'MARIA', 'F');"
         "INSERT INTO TB_CONTRIBUINTE_REPRESENTANTE VALUES (2, 8, '12345678902', 'JOAO', 'F');"
         // a run stopped after dropping the representatives' key
         "ALTER TABLE TB_CONTRIBUINTE_REPRESENTANTE DROP CONSTRAINT TB_CONTRIBUINTE_REPRESEN_FK01;");
    MigrateTo(28);
    EXPECT_EQ(Count("TC_SELIC"), 87);
    // The 9.99 of 2009/5 has become 0.77, and 2016/1 still has its 1.06. No row comes back for
    // 2015/5, so the months loaded for 2015 do not reach that far.
    EXPECT_EQ(Rows("SELECT ANO, MES, CAST(VALOR AS VARCHAR(20)) FROM TC_SELIC WHERE ANO IN (2009, 2015, 2016) AND MES IN (1, 2, 5) ORDER BY ANO, MES"),
              (QStringList{"2009|1|1.05", "2009|2|0.86", "2009|5|0.77", "2015|1|0.94", "2015|2|0.82", "2016|1|1.06"}));
    EXPECT_FALSE(Execute->ProcedureExists("GERAR_SELIC"));
    // Deleting the taxpayer tests the cascade through its effect. Representative 1 would remain if
    // the key dropped above had not been put back; representative 2 belongs to taxpayer 8 and must
    // stay.
    Exec("DELETE FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 7");
    EXPECT_EQ(Count("TB_CONTRIBUINTE_CNAE"), 0);
    EXPECT_EQ(Rows("SELECT ID FROM TB_CONTRIBUINTE_REPRESENTANTE"), QStringList{"2"});
    EXPECT_EQ(Rows("SELECT DATA, FAIXA1, DEDUCAO4 FROM TB_IR ORDER BY DATA"),
              (QStringList{"2014-01-01|1787.77|826.15", "2015-04-01|1903.99|869.36"}));
}

TEST_F(Migrations24to31Test, NextInvoiceCodeFillsGapsOrContinues)
{
    OpenAt(28);
    // Asked before any invoice is inserted: an empty table starts at 1.
    EXPECT_EQ(Scalar("SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO('2015-06-01')").toInt(), 1);
    AddTaxpayers();
    Exec("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
         "ORGAO_PUBLICO) VALUES (1, 'J', 'ORGAO', '11222333000181', 1, '1', 1, '40000000', 'S')");
    for (const auto &[code, date] : {std::pair{1, "2015-06-01"}, std::pair{2, "2015-06-01"}, std::pair{4, "2015-06-01"},
                                     std::pair{7, "2015-05-01"}})
        Exec(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                            "ID_PRESTADOR, ID_TOMADOR, ID_ATIVIDADE, QTD_EMITIDA, TIPO_RECIBO, STATUS) "
                            "VALUES (%1, %1, '%2', '%2', 7, 1, 1, 0, 'B', 'L')")
                 .arg(code)
                 .arg(date));
    // June holds codes 1, 2 and 4, so the first gap, 3, is returned. For 20 May the answer is 8,
    // one past the highest code 7, although 3, 5 and 6 are unused.
    EXPECT_EQ(Scalar("SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO('2015-06-01')").toInt(), 3);
    EXPECT_EQ(Scalar("SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO('2015-05-20')").toInt(), 8);
}
