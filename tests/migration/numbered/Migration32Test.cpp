/*
 * Runs migration 32 over a filled version 31 database and checks the rows, keys, sequences and
 * messages it leaves. AddData writes the rows by fixed ids into a database just opened at version
 * 31, and MigrateTo then takes it to 32. Outcome turns the migrated state into a list of texts,
 * which lets the tests that start from other constraint names or from a stopped run compare
 * themselves with an uninterrupted one. Opening a version replaces the current database, so an
 * expected outcome has to be taken before the database under test is opened.
 */
#include "KlvDatabase.h"

#include "Tarvik.Utils.Encryption.h"

#include <QRegularExpression>

namespace {

// AddData fits version 31 only, and only once per database, because its ids are fixed. Outcome
// reads columns such as CODIGO and SEQUENCIAL, so it can be called only after the migration has
// finished.
class Migration32Test : public KlvDatabaseTest {
protected:
    // A version-31 database as users leave it: activities, taxpayers with permits, properties
    // with two versions, a launch, an ITBI, a DAM, history, logs, parameters and permission rows.
    void AddData()
    {
        // Rows go in with the referred ones first: city, district, street type, street. Activity 1
        // leaves the optional columns null and activity 5 fills them, so both cases pass through
        // the copy into services. The sequence is set to 9, above the highest id 5, to tell a
        // sequence that was carried over from one restarted at the highest id.
        Exec("INSERT INTO TC_CIDADE VALUES (1, '2927408', 'SALVADOR', 'BA', NULL);"
             "INSERT INTO TB_BAIRRO VALUES (1, 'CENTRO', 1);"
             "INSERT INTO TB_LOGRADOURO_TIPO VALUES (1, 'RUA');"
             "INSERT INTO TB_LOGRADOURO VALUES (1, 'DAS FLORES', 1, 1);"
             "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, TAXA_COBRANCA, REDUCAO_BASE_CALCULO) "
             "  VALUES (1, 'COMERCIO', 2, 'N', 'N', 0);"
             "INSERT INTO TB_ATIVIDADE (ID_ATIVIDADE, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, INSS_DEDUCAO, TAXA_COBRANCA, "
             "  REDUCAO_BASE_CALCULO, OBSERVACAO) VALUES (5, 'CONSTRUCAO CIVIL', 3.5, 'S', 11, 'S', 40, 'Obras');"
             "ALTER SEQUENCE TB_ATIVIDADE_PK RESTART WITH 9;");
        // Taxpayer 7 has activity 1 and taxpayer 8 has activity 5. The id also goes into the name
        // and the registration text, so 7 gives IMOB7, which is looked for again after that column
        // is renamed.
        for (const auto &[id, kind, activity] : {std::tuple{7, "F", 1}, std::tuple{8, "J", 5}})
            Exec(QStringLiteral("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, STATUS, TIPO, CPF_CNPJ, REGIME_TRIBUTACAO, NOME, "
                                "ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_ATIVIDADE, INSCRICAO_CADASTRO_IMOBILIARIO) "
                                "VALUES (%1, 'A', '%2', '%1', 7, 'NOME %1', 1, '10', 1, '40000000', %3, 'IMOB%1')")
                     .arg(id)
                     .arg(kind)
                     .arg(activity));
        // The permits hold no activity of their own; it is reached through the taxpayer. Permit 1
        // belongs to taxpayer 7 and so to activity 1, permit 2 to taxpayer 8 and activity 5. Only
        // permit 1 has weekday hours, whose column is renamed by the migration.
        Exec("INSERT INTO TB_ALVARA_TIPO VALUES (1, 'COMERCIAL');"
             "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, "
             "  DATA_FIM, HORARIO_FUNCIONAMENTO_SEMANA) VALUES (1, 7, 1, '2015-01-01', '2015-01-01', '2015-01-01', '2015-12-31', "
             "  '08:00 AS 18:00');"
             "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, "
             "  DATA_FIM) VALUES (2, 8, 1, '2015-02-01', '2015-02-01', '2015-02-01', '2015-12-31');"
             "INSERT INTO TB_FATOR_LOCALIZACAO VALUES (1, 'ZONA 1');");
        // Each property has two versions, told apart by ID_SEQUENCIA. The newest version of 120 is
        // a change ("A") and that of 121 a cancellation ("C"), so just one of the two is current
        // in the view afterwards.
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
        // The references point at chosen versions: launch 1 at 120 version 1, launch 2 at 121
        // version 2, the ITBI at 120 version 2. A migration that matched by code alone, or took
        // the newest version, would move launch 1 to the wrong row. The DAM and the history name a
        // property without a version. The log rows spell their table names in mixed case to show
        // that they are turned to upper case.
        Exec("ALTER SEQUENCE TB_IMOVEL_PK RESTART WITH 130;"
             "INSERT INTO TB_PARAMETROS_IMOVEL_IPTU (DATA_EXERCICIO, DATA_VENCIMENTO_COTA_UNICA, EXERCICIO_ENCERRADO, "
             "  TIPO_ALIQUOTA_IPTU, FORMULA_VVT, FORMULA_VVE, FORMULA_VVI, FORMULA_IPTU, FORMULA_TCL, FORMULA_TCC, FORMULA_TIP, "
             "  FORMULA_TLP) VALUES ('2015-01-01', '2015-03-10', 'N', 'U', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h');"
             "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, "
             "  FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) "
             "  VALUES (1, '2015-01-01', '2015-01-02', '2015-03-10', 1, 1, 'N', '2015-01-02 10:00', 'ADMIN');"
             "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_SEQUENCIA, STATUS, STATUS_DATAHORA, "
             "  STATUS_USUARIO) VALUES (1, 1, 120, 1, 'E', '2015-01-02 10:00', 'ADMIN');"
             "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_SEQUENCIA, STATUS, STATUS_DATAHORA, "
             "  STATUS_USUARIO) VALUES (2, 1, 121, 2, 'N', '2015-01-02 10:00', 'ADMIN');"
             "INSERT INTO TB_CARTORIO VALUES (1, 'PRIMEIRO OFICIO');"
             "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, ID_IMOVEL, ID_SEQUENCIA, ID_ADQUIRENTE, "
             "  NATUREZA_TRANSACAO, FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_CARTORIO) "
             "  VALUES (1, '2015-05-01', '2015-05-10', 120, 2, 8, '01', 'N', 1, 'S', 'N', 1);"
             "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_IMOVEL, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
             "  BASE_CALCULO_ALIQUOTA, STATUS) VALUES (1, 5, 120, 1, 1, 10, 100, 'P');"
             "INSERT INTO TB_IMOVEL_HISTORICO VALUES (1, 121, 'CANCELAMENTO', NULL, 'Cancelado', 'ADMIN', '2015-01-05 09:00');"
             "INSERT INTO LOG_TABELAS (ID_LOG_TABELA, TABELA, CHAVE, DATA_HORA, TIPO_ACAO, DADOS, USUARIO) "
             "  VALUES (1, 'tb_imovel', '120', '2015-01-05 09:00', 1, 'x', 'ADMIN');"
             "INSERT INTO LOG_TABELAS (ID_LOG_TABELA, TABELA, CHAVE, DATA_HORA, TIPO_ACAO, DADOS, USUARIO) "
             "  VALUES (2, 'Tb_Alvara', '1', '2015-01-05 09:00', 2, 'y', 'ADMIN');"
             "INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, HISTORICO) VALUES (1, '2015-01-05 09:00', 'ADMIN', 'LOGIN', 'x');"
             "INSERT INTO TB_PARAMETROS (CNPJ, NOME, CEP, PREENCHER_DATA_NA_OP, EXIBIR_MULTA_JUROS, CERTIDAO_VALIDADE, "
             "  CERTIDAO_PROX_NUMERO, HABITE_TIPO_CALCULO, HABITE_COBRAR_TX_EXPEDIENTE, IMPRIMIR_NOTA_APOS_PAGAMENTO, "
             "  IMPRIMIR_NOTA_APOS_PAGAMENTO_TE, IMPRIMIR_ALV_APOS_PAGAMENTO, IMPRIMIR_ALV_APOS_PAGAMENTO_TE, "
             "  IMPRIMIR_ITBI_APOS_PAGAMENTO, IMPRIMIR_ITBI_APOS_PAGAMENTO_TE, IMPRIMIR_HAB_APOS_PAGAMENTO, "
             "  IMPRIMIR_HAB_APOS_PAGAMENTO_TE, EXIBIR_CARIMBO_OP_NOTA_FISCAL) VALUES ('13927801000149', 'PREFEITURA', "
             "  '40000000', 'S', 'S', 30, 1, 'A', 'N', 'S', 'NOTA', 'N', 'ALV', 'S', 'ITBI', 'N', 'HAB', 'S');"
             "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES ('ADM', 'Administração', 'S', 'x');"
             "INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES ('CAIXA', 'Caixa', 'N', 'x');"
             // Row ids are drawn in row order from where this sequence stands: the first row gets 15.
             "CREATE SEQUENCE TB_ACESSO_PERMISSOES_PK;"
             "ALTER SEQUENCE TB_ACESSO_PERMISSOES_PK RESTART WITH 14;");
        // The six rows get the ids 15 to 20 in this order. Two keys differ only in case, and the
        // lower-case one must not be renamed; LAN_DIRF has no new name and must stay. The hash "x"
        // is a marker that shows whether a row was recalculated.
        for (const auto &[grupo, tipo, item] :
             {std::tuple{"ADM", "T", "TAB_ATIV_INS"}, std::tuple{"ADM", "T", "tab_ativ_ins"}, std::tuple{"ADM", "M", "TAB_ATIV"},
              std::tuple{"ADM", "T", "REL_NF_EMI_A"}, std::tuple{"CAIXA", "T", "TAB_ATIV_DEL"}, std::tuple{"CAIXA", "T", "LAN_DIRF"}})
            Exec(QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) VALUES ('%1', '%2', '%3', 'A', 'x')")
                     .arg(grupo, tipo, item));
    }

    // The order is that of the table, so a column added in another position counts as a
    // difference. The name must be in upper case, as the catalogue stores it; an unknown table
    // gives an empty list.
    QStringList ColumnsOf(const QString &table)
    {
        return Rows(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '%1' "
                                   "ORDER BY RDB$FIELD_POSITION")
                        .arg(table));
    }
    // Keys, unique constraints and checks of a table, each with its columns.
    QStringList ConstraintsOf(const QString &table)
    {
        // The columns come from the index behind the constraint. A check has no index, so its
        // third field is empty, as in "CHECK|INTEG_17|". NOT NULL is left out because the engine
        // records it as a constraint for each column.
        return Rows(QStringLiteral(
                        "SELECT TRIM(RC.RDB$CONSTRAINT_TYPE), TRIM(RC.RDB$CONSTRAINT_NAME), "
                        "  (SELECT LIST(TRIM(S.RDB$FIELD_NAME)) FROM RDB$INDEX_SEGMENTS S WHERE S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME) "
                        "FROM RDB$RELATION_CONSTRAINTS RC WHERE RC.RDB$RELATION_NAME = '%1' AND RC.RDB$CONSTRAINT_TYPE <> 'NOT NULL' "
                        "ORDER BY 1, 2")
                        .arg(table));
    }
    bool ColumnIsBlobText(const QString &table, const QString &column)
    {
        // In the Firebird catalogue type 261 is a blob and subtype 1 is text. A column that does
        // not exist gives no row, so the answer is false and not an error.
        return Rows(QStringLiteral("SELECT F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
                                   "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = '%1' AND R.RDB$FIELD_NAME = '%2'")
                        .arg(table, column)) == QStringList{"261|1"};
    }
    // This draws a value: the sequence stays advanced after the call, and a second call gives the
    // next number. Outcome uses a step of 0 instead, which reads without drawing.
    int NextValue(const QString &sequence) { return Scalar(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE").arg(sequence)).toInt(); }

    // What a finished migration 32 leaves, told without the values a sequence drew (a stopped
    // run may have drawn some already): every relation between rows, every row of the
    // permission and service tables, the columns and constraints of the tables it changes.
    QStringList Outcome()
    {
        QStringList out;
        // The flag is read with the version, so a run that reaches 32 but leaves the database
        // marked as updating differs here.
        out << Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION");
        for (const char *table : {"TB_ACESSO_PERMISSOES", "TB_IMOVEL", "TB_IPTU_LANCAMENTOS", "TB_ITBI", "TB_DAM", "TB_IMOVEL_HISTORICO",
                                  "TB_PARAMETROS", "TB_CONTRIBUINTE", "TB_NOTA_FISCAL", "TB_ALVARA", "TB_SERVICO", "TB_ALVARA_CNAE",
                                  "TI_LCP116", "TB_ACESSO_USUARIOS", "LOG_TABELAS", "TC_SELIC", "TB_FATOR_VALORES",
                                  "TB_FATOR_LOCALIZACAO_VALORES", "TB_RETORNO_BANCARIO_REGISTROS", "TB_SUBTIPOS_VALORES"}) {
            // Constraint names are part of the text. A key left under an engine-given name
            // therefore shows up even when its columns are right.
            out << QString::fromLatin1(table) + ": " + ColumnsOf(table).join(',');
            out << ConstraintsOf(table);
        }
        // Ids are listed here as values, so a repeated run that numbered the permission rows anew
        // would differ, in the hashes as well.
        out << Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES ORDER BY ID");
        // The new ID only orders the rows and is not listed, because a stopped run may have used
        // up some values.
        out << Rows("SELECT CODIGO, SEQUENCIAL, COMANDO FROM TB_IMOVEL ORDER BY ID");
        // With the left join a launch whose property was lost still gives a row, with the property
        // fields empty, instead of dropping out. The first field tells these rows from those of
        // the other queries: launch 1 reads "lan|1|120|1".
        out << Rows("SELECT 'lan', L.ID_LANCAMENTO, I.CODIGO, I.SEQUENCIAL FROM TB_IPTU_LANCAMENTOS L "
                    "LEFT JOIN TB_IMOVEL I ON I.ID = L.ID_IMOVEL ORDER BY 2");
        out << Rows("SELECT 'itbi', T.ID_ITBI, I.CODIGO, I.SEQUENCIAL FROM TB_ITBI T LEFT JOIN TB_IMOVEL I ON I.ID = T.ID_IMOVEL");
        out << Rows("SELECT 'view', CODIGO, SEQUENCIAL FROM VIEW_IMOVEL_ATUAL");
        // The two counts are equal only when each row has an id of its own, since COUNT(DISTINCT)
        // skips nulls and repeated values.
        out << Rows("SELECT 'ids', COUNT(DISTINCT ID), COUNT(*) FROM TC_SELIC");
        // Nulls are replaced by "-" or -1 so that a null turned into an empty text or a zero is
        // seen as a change.
        out << Rows("SELECT ID_SERVICO, COALESCE(CODIGO_SERVICO, '-'), DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
                    "COALESCE(INSS_DEDUCAO, -1), TAXA_COBRANCA, REDUCAO_BASE_CALCULO, COALESCE(OBSERVACAO, '-') FROM TB_SERVICO ORDER BY 1");
        out << Rows("SELECT ALVARA_ID, CNAE, DESCRICAO, PRINCIPAL FROM TB_ALVARA_CNAE ORDER BY ALVARA_ID");
        // The code and service sequences are compared by value, the one for property ids by its
        // distance from the highest id. If a stopped run drew four ids and the next run draws four
        // more, the distance is still 0 although the ids differ.
        out << Rows("SELECT 'seq', GEN_ID(SEQ_TB_IMOVEL_CODIGO, 0), GEN_ID(TB_IMOVEL_PK, 0) - (SELECT MAX(ID) FROM TB_IMOVEL), "
                    "GEN_ID(TB_SERVICO_PK, 0) FROM RDB$DATABASE");
        // Lists the sequences that remain under the two prefixes, so a leftover such as
        // TB_ATIVIDADE_PK or TB_IMOVEL_PK_ID makes the outcome differ.
        out << Rows("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE RDB$SYSTEM_FLAG = 0 AND (RDB$GENERATOR_NAME LIKE 'TB_IMOVEL%' "
                    "OR RDB$GENERATOR_NAME LIKE 'TB_ATIVIDADE%') ORDER BY 1");
        return out;
    }

    // The outcome of an uninterrupted run over AddData.
    QStringList UninterruptedOutcome()
    {
        // Replaces the database the test has open. Callers take this result first and then open
        // version 31 again for their own case.
        OpenAt(31);
        AddData();
        MigrateTo(32);
        return Outcome();
    }
};

// The expected hash is computed from the plain text of id, group and key joined without
// separators, for example "15ADMTAB_SERV_INS".
QString PermissionHash(const QString &text) { return Tarvik::TEncryptionUtils::Md5_CHAVE_PRIVADA(text); }

} // namespace

// The first part checks each result by value, so a fault can be placed; the last part runs the
// migration again over its own result. The NextValue calls in between change the sequences, which
// matters for what may be compared at the end.
TEST_F(Migration32Test, ThirtyOneBecomesThirtyTwo)
{
    OpenAt(31);
    AddData();
    MigrateTo(32);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"32|0"});
    // The whole list is compared, order included. A step that is added, moved or reworded in the
    // migration has to be changed here too.
    EXPECT_EQ(Messages, (QStringList{"32: Criando tabela \"TB_ALVARA_CNAE\"",
                                     "32: Criando campo \"PRINCIPAL\" na tabela \"TB_CONTRIBUINTE_CNAE\"",
                                     "32: Criando tabela \"TI_LCP116\"",
                                     "32: Criando tabela \"TB_SERVICO\"",
                                     "32: Alterando procedure \"TRIM_TABELAS\"",
                                     "32: Criando campo \"ALVARA_COBRAR_TAXA\" na tabela \"TB_PARAMETROS\"",
                                     "32: Renomeando campos na tabela \"TB_PARAMETROS\"",
                                     "32: Renomeando campos na tabela \"TB_CONTRIBUINTE\"",
                                     "32: Renomeando campos na tabela \"TB_ALVARA\"",
                                     "32: Ajustando Chave Primária na tabela \"TB_FATOR_LOCALIZACAO_VALORES\"",
                                     "32: Ajustando Chave Primária na tabela \"TB_FATOR_VALORES\"",
                                     "32: Ajustando Chave Primária na tabela \"TB_RETORNO_BANCARIO_REGISTROS\"",
                                     "32: Ajustando Chave Primária na tabela \"TB_SUBTIPOS_VALORES\"",
                                     "32: Ajustando Chave Primária na tabela \"TC_SELIC\"",
                                     "32: Ajustando Chave Primária na tabela \"TB_IMOVEL\"",
                                     "32: Alterando view \"VIEW_IMOVEL_ATUAL\"",
                                     "32: Recalculando hashs em \"TB_ACESSO_PERMISSOES\""}));

    // The federal service list as shipped, fields untrimmed.
    EXPECT_EQ(Rows("SELECT CODIGO, '[' || DESCRICAO || ']' FROM TI_LCP116 ORDER BY CODIGO"),
              (QStringList{"01|[Serviços de informática e congêneres.]", "01.01|[Análise e desenvolvimento de sistemas.]",
                           "03.01|[  (VETADO)]", "07.14|[  (VETADO)]", "07.15|[  (VETADO)]", "13.01|[  (VETADO)]",
                           "16.01|[Serviços de transporte de natureza municipal.]", "17.07|[  (VETADO)]"}));

    // Activities became services with their ids; the service sequence continues the activities'.
    EXPECT_EQ(Rows("SELECT ID_SERVICO, COALESCE(CODIGO_SERVICO, '<null>'), DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, "
                   "COALESCE(INSS_DEDUCAO, -1), COALESCE(IR_DEDUCAO, -1), TAXA_COBRANCA, REDUCAO_BASE_CALCULO, "
                   "COALESCE(OBSERVACAO, '<null>') FROM TB_SERVICO ORDER BY 1"),
              (QStringList{"1|<null>|COMERCIO|2|N|-1|-1|N|0|<null>", "5|<null>|CONSTRUCAO CIVIL|3.5|S|11|-1|S|40|Obras"}));
    // AddData left the activity sequence at 9, so the next value is 10; a sequence set from the
    // highest service id would give 6. The call itself moves the sequence to 10.
    EXPECT_EQ(NextValue("TB_SERVICO_PK"), 10);
    EXPECT_FALSE(Execute->TableExists("TB_ATIVIDADE"));
    EXPECT_FALSE(Execute->SequenceExists("TB_ATIVIDADE_PK"));
    EXPECT_EQ(Rows("SELECT ID_CONTRIBUINTE, ID_SERVICO FROM TB_CONTRIBUINTE ORDER BY 1"), (QStringList{"7|1", "8|5"}));
    // AddData writes no invoice, so for TB_NOTA_FISCAL only the renamed column and its foreign key
    // are checked, not any values.
    EXPECT_TRUE(Execute->ColumnExists("ID_SERVICO", "TB_NOTA_FISCAL"));
    EXPECT_FALSE(Execute->ColumnExists("ID_ATIVIDADE", "TB_NOTA_FISCAL"));
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_CONTRIBUINTE_FK01", "TB_CONTRIBUINTE"));
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_NOTA_FISCAL_FK01", "TB_NOTA_FISCAL"));
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_SERVICO_FK01", "TB_SERVICO"));
    // INTEG_153 is the engine-given name of the former key from taxpayers to activities. It has to
    // be gone, as it referred to the dropped table.
    EXPECT_FALSE(Execute->ForeignKeyExists("INTEG_153", "TB_CONTRIBUINTE"));
    // Each permit gets one main entry, taken from the activity of its taxpayer: the activity's id
    // becomes the CNAE and its description is copied.
    EXPECT_EQ(Rows("SELECT ALVARA_ID, CNAE, DESCRICAO, PRINCIPAL FROM TB_ALVARA_CNAE ORDER BY ALVARA_ID"),
              (QStringList{"1|1|COMERCIO|S", "2|5|CONSTRUCAO CIVIL|S"}));
    // The message list only tells that the procedure was altered; this call runs its new body
    // against the changed tables.
    Exec("EXECUTE PROCEDURE TRIM_TABELAS");

    // Properties: one id per row, launches and ITBI records on the exact row they meant.
    const QStringList properties = Rows("SELECT ID, CODIGO, SEQUENCIAL FROM TB_IMOVEL ORDER BY CODIGO, SEQUENCIAL");
    // Stops the test here when a row is missing, because the indexes 0 to 3 used below would be
    // out of range.
    ASSERT_EQ(properties.size(), 4);
    // Ordered by code and version, the rows are 120/1, 120/2, 121/1 and 121/2. The new ids are
    // read from them and not written as numbers, since only the relation to the row matters.
    const QString row120v1 = properties[0].section('|', 0, 0);
    const QString row120v2 = properties[1].section('|', 0, 0);
    EXPECT_NE(row120v1, row120v2);
    // Launch 1 must follow version 1 of 120, the row at index 0, and launch 2 version 2 of 121,
    // the row at index 3.
    EXPECT_EQ(Rows("SELECT ID_LANCAMENTO, ID_IMOVEL FROM TB_IPTU_LANCAMENTOS ORDER BY 1"),
              (QStringList{"1|" + row120v1, "2|" + properties[3].section('|', 0, 0)}));
    EXPECT_EQ(Rows("SELECT ID_IMOVEL FROM TB_ITBI"), QStringList{row120v2});
    // One id now names a single version, so the launch and ITBI tables no longer need
    // ID_SEQUENCIA; ID_IMOVEL2 must not be left behind either.
    for (const char *table : {"TB_IPTU_LANCAMENTOS", "TB_ITBI"}) {
        EXPECT_FALSE(Execute->ColumnExists("ID_SEQUENCIA", table)) << table;
        EXPECT_FALSE(Execute->ColumnExists("ID_IMOVEL2", table)) << table;
    }
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_IPTU_LAN_FK0", "TB_IPTU_LANCAMENTOS"));
    EXPECT_TRUE(Execute->ForeignKeyExists("TB_ITBI_FK0", "TB_ITBI"));
    // These two tables never named a version, so they keep the property's code, now in
    // CODIGO_IMOVEL, and are not moved to the new id.
    EXPECT_EQ(Rows("SELECT CODIGO_IMOVEL FROM TB_DAM"), QStringList{"120"});
    EXPECT_EQ(Rows("SELECT CODIGO_IMOVEL FROM TB_IMOVEL_HISTORICO"), QStringList{"121"});
    // Property 121 is absent because its newest version is a cancellation. The view must not fall
    // back to version 1 of it.
    EXPECT_EQ(Rows("SELECT CODIGO, SEQUENCIAL FROM VIEW_IMOVEL_ATUAL"), QStringList{"120|2"});
    // The engine keeps the text after "as", lines ended by CR LF.
    EXPECT_EQ(Scalar("SELECT RDB$VIEW_SOURCE FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'VIEW_IMOVEL_ATUAL'").toString(),
              "select\r\ni.*\r\nfrom\r\ntb_imovel i\r\ninner join (\r\nselect codigo, max(sequencial) as sequencial\r\n"
              "from tb_imovel\r\ngroup by codigo\r\n) ia on (ia.codigo = i.codigo and ia.sequencial = i.sequencial)\r\n"
              "where i.comando <> 'C'");
    // The codes go on from the 130 set by AddData, while TB_IMOVEL_PK now serves the row ids and
    // stands at the highest one. Both calls advance their sequence by one.
    EXPECT_EQ(NextValue("SEQ_TB_IMOVEL_CODIGO"), 131);
    EXPECT_EQ(NextValue("TB_IMOVEL_PK"), Scalar("SELECT MAX(ID) FROM TB_IMOVEL").toInt() + 1);
    EXPECT_FALSE(Execute->SequenceExists("TB_IMOVEL_PK_ID"));
    // The filter leaves checks and foreign keys out, so only the new primary key and the unique
    // key that replaces the old one are compared.
    EXPECT_EQ(ConstraintsOf("TB_IMOVEL").filter(QRegularExpression("^(PRIMARY KEY|UNIQUE)")),
              (QStringList{"PRIMARY KEY|PKY_TB_IMOVEL|ID", "UNIQUE|UNQ_TB_IMOVEL|CODIGO,SEQUENCIAL"}));

    // Value tables keyed by ID, the former key unique.
    EXPECT_EQ(ConstraintsOf("TC_SELIC"), (QStringList{"PRIMARY KEY|PKY_TC_SELIC|ID", "UNIQUE|UNQ_TC_SELIC|ANO,MES"}));
    EXPECT_EQ(ConstraintsOf("TB_FATOR_VALORES").filter(QRegularExpression("^(PRIMARY KEY|UNIQUE)")),
              (QStringList{"PRIMARY KEY|PKY_TB_FATOR_VALORES|ID", "UNIQUE|UNQ_TB_FATOR_VALORES|DATA,ID_ITEM"}));
    // AddData adds no rates; the rows come with the database. The lower bound keeps the next
    // comparison from passing on an empty table.
    EXPECT_GT(Count("TC_SELIC"), 80);
    // COUNT(DISTINCT) skips nulls, so equal counts mean that each row has an id and no two rows
    // share one.
    EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT ID) FROM TC_SELIC").toInt(), Count("TC_SELIC"));
    EXPECT_FALSE(Execute->ColumnNullable("ID", "TC_SELIC"));

    // Permission rows: numeric key, renamed keys (exact case), hashes over id, group and key.
    EXPECT_EQ(Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES WHERE ID = 15"),
              QStringList{"15|ADM|TAB_SERV_INS|" + PermissionHash("15ADMTAB_SERV_INS")});
    // TAB_ATIV_INS is renamed but tab_ativ_ins stays, so the comparison of keys must heed case.
    // LAN_DIRF shows that a key without a new name is left alone.
    EXPECT_EQ(Rows("SELECT GRUPO, ITEM FROM TB_ACESSO_PERMISSOES ORDER BY ID"),
              (QStringList{"ADM|TAB_SERV_INS", "ADM|tab_ativ_ins", "ADM|TAB_SERV", "ADM|REL_NF_EMI_S", "CAIXA|TAB_SERV_DEL",
                           "CAIXA|LAN_DIRF"}));
    // The fields are id, group, key and hash. A row whose key did not change still needs a new
    // hash, because the id is part of the text: row 20 is hashed over "20CAIXALAN_DIRF".
    for (const QString &row : Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES")) {
        const QStringList f = row.split('|');
        EXPECT_EQ(f[3], PermissionHash(f[0] + f[1] + f[2])) << row.toStdString();
    }
    // On this path the check stays under its old name and there is no unique key on group and
    // item. A table that starts without the composite key ends with different constraints, as a
    // later test shows.
    EXPECT_EQ(ConstraintsOf("TB_ACESSO_PERMISSOES"), (QStringList{"CHECK|INTEG_17|", "PRIMARY KEY|PKY_TB_ACESSO_PERMISSOES|ID"}));

    // Users, logs and parameters.
    EXPECT_TRUE(ColumnIsBlobText("TB_ACESSO_USUARIOS", "PERFIL"));
    // Takes the last three columns, so the new ones must stand at the end of the table and in this
    // order.
    EXPECT_EQ(ColumnsOf("TB_ACESSO_USUARIOS").mid(ColumnsOf("TB_ACESSO_USUARIOS").size() - 3),
              (QStringList{"PERFIL", "FONE", "EMAIL"}));
    // The brackets tell an empty text from a null: joining a null to a text gives null in SQL, so
    // "[]" proves that the old rows were filled with empty texts.
    EXPECT_EQ(Rows("SELECT TABELA, '[' || TABELA_ASSOCIADA || ']', '[' || REGISTRO_ASSOCIADO_CHAVE || ']' FROM LOG_TABELAS ORDER BY 1"),
              (QStringList{"TB_ALVARA|[]|[]", "TB_IMOVEL|[]|[]"}));
    EXPECT_TRUE(Execute->ColumnNullable("HISTORICO", "LOG_GERAL"));
    // The new charge flag is filled with "S" in the existing row, the two new revenue ids stay
    // null and read as -1, and the renamed columns keep the values AddData gave them.
    EXPECT_EQ(Rows("SELECT ALVARA_COBRAR_TAXA, COALESCE(ID_RECEITA_JUROS, -1), COALESCE(ID_RECEITA_MULTA, -1), "
                   "IMP_NOTA_APOS_PAGAMENTO, IMP_ALV_APOS_PAGAMENTO_TE, EXIBIR_CARIMBO_OP_NOTA FROM TB_PARAMETROS"),
              QStringList{"S|-1|-1|S|ALV|S"});
    EXPECT_FALSE(Execute->ColumnNullable("ALVARA_COBRAR_TAXA", "TB_PARAMETROS"));
    EXPECT_EQ(Rows("SELECT INSCRICAO_CADASTRO_IMOB FROM TB_CONTRIBUINTE ORDER BY 1"), (QStringList{"IMOB7", "IMOB8"}));
    EXPECT_EQ(Rows("SELECT HORARIO_FUNCIONAMENTO_SEM FROM TB_ALVARA WHERE ID_ALVARA = 1"), QStringList{"08:00 AS 18:00"});
    for (const auto &[table, column] : {std::pair{"TB_PARAMETROS", "IMP_HAB_APOS_PAGAMENTO_TE"},
                                        std::pair{"TB_CONTRIBUINTE", "TLL_CINEMA_TEATRO_NUM_LUGARES"},
                                        std::pair{"TB_ALVARA", "HORARIO_FUNCIONAMENTO_DOM"}})
        EXPECT_TRUE(Execute->ColumnExists(column, table)) << column;

    // A second run changes no key and leaves the same hashes, rows and objects.
    const QStringList once = Outcome();
    // The messages of earlier runs are kept, so they are cleared to see those of the second run
    // alone. The outcome just taken includes the values drawn by NextValue above, so it can be
    // compared with this same database later but not with UninterruptedOutcome.
    Messages.clear();
    // Only the version number goes back; the schema stays that of 32. Each step therefore meets
    // its own finished work and has to recognise it.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 31");
    MigrateTo(32);
    EXPECT_EQ(Outcome(), once);
    // Only the procedure and the hashes are done again without regard to what is there; the other
    // steps find nothing to do and give no message.
    EXPECT_EQ(Messages, (QStringList{"32: Alterando procedure \"TRIM_TABELAS\"", "32: Recalculando hashs em \"TB_ACESSO_PERMISSOES\""}));
}

// INTEG names are numbered by the engine and differ between installations. The migration has to
// find such keys by what they are; if it relied on the names, the old keys would remain or the run
// would stop.
TEST_F(Migration32Test, KeysUnderOtherNamesMigrateLikeTheFixedOnes)
{
    const QStringList expected = UninterruptedOutcome();
    OpenAt(31);
    AddData();
    // Names the engine gave on another installation.
    Exec("ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_21;"
         "ALTER TABLE TB_ACESSO_PERMISSOES ADD CONSTRAINT INTEG_2021 PRIMARY KEY (GRUPO, TIPO, ITEM);"
         "ALTER TABLE TC_SELIC DROP CONSTRAINT INTEG_47;"
         "ALTER TABLE TC_SELIC ADD CONSTRAINT INTEG_2047 PRIMARY KEY (ANO, MES);"
         "ALTER TABLE TB_CONTRIBUINTE DROP CONSTRAINT INTEG_153;"
         "ALTER TABLE TB_CONTRIBUINTE ADD CONSTRAINT INTEG_2153 FOREIGN KEY (ID_ATIVIDADE) REFERENCES TB_ATIVIDADE (ID_ATIVIDADE);"
         "ALTER TABLE TB_NOTA_FISCAL DROP CONSTRAINT INTEG_169;"
         "ALTER TABLE TB_NOTA_FISCAL ADD CONSTRAINT INTEG_2169 FOREIGN KEY (ID_ATIVIDADE) REFERENCES TB_ATIVIDADE (ID_ATIVIDADE);");
    MigrateTo(32);
    // Since the outcome holds constraint names, this also shows that none of the INTEG_2xxx keys
    // set above is left in the tables it lists.
    EXPECT_EQ(Outcome(), expected);
}

TEST_F(Migration32Test, APermissionTableWithoutItsCompositeKeyIsRestructured)
{
    OpenAt(31);
    AddData();
    // No composite key, the check under another name, and two rows that differ only in their
    // kind: the unique key on group and item cannot be made until one goes.
    Exec("ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_21;"
         "ALTER TABLE TB_ACESSO_PERMISSOES DROP CONSTRAINT INTEG_17;"
         "ALTER TABLE TB_ACESSO_PERMISSOES ADD CONSTRAINT INTEG_2017 CHECK (TIPO IN ('M', 'T'));"
         "INSERT INTO TB_ACESSO_PERMISSOES (GRUPO, TIPO, ITEM, PERMISSOES, HASH) VALUES ('CAIXA', 'M', 'LAN_DIRF', 'A', 'x');");
    // LAN_DIRF of CAIXA is there twice, once as "T" and once as "M". Without the kind the two rows
    // are equal in group and item, so the unique key fails and its name must appear in the error.
    const QString error = MigrateTo(32, true);
    EXPECT_TRUE(error.contains("TB_ACESSO_PERMISSOES_UN01")) << error.toStdString();
    // The version stays at 31, which is what makes the next MigrateTo run the migration again.
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION FROM VERSION"), QStringList{"31"});
    // The changes made before the error remain: the kind and permission columns are gone and ID
    // has been added. The next run starts from this half-changed table and not from the version 31
    // layout.
    EXPECT_EQ(ColumnsOf("TB_ACESSO_PERMISSOES"), (QStringList{"GRUPO", "ITEM", "HASH", "ID"}));

    // The seven rows were numbered 15 to 21, and the row added by this test came last. Deleting
    // the highest id removes 21 and keeps 20.
    Exec("DELETE FROM TB_ACESSO_PERMISSOES WHERE ITEM = 'LAN_DIRF' AND ID = (SELECT MAX(ID) FROM TB_ACESSO_PERMISSOES)");
    // Cleared so that the restructuring message looked for at the end can only come from the
    // second run.
    Messages.clear();
    MigrateTo(32);
    EXPECT_EQ(Rows("SELECT CURRENT_VERSION FROM VERSION"), QStringList{"32"});
    EXPECT_EQ(ConstraintsOf("TB_ACESSO_PERMISSOES"),
              (QStringList{"PRIMARY KEY|PKY_TB_ACESSO_PERMISSOES|ID", "UNIQUE|TB_ACESSO_PERMISSOES_UN01|GRUPO,ITEM"}));
    // The ids are still those of the stopped run. Had the second run numbered the rows again from
    // the sequence, they would start above 21.
    EXPECT_EQ(Rows("SELECT ID, GRUPO, ITEM FROM TB_ACESSO_PERMISSOES ORDER BY ID"),
              (QStringList{"15|ADM|TAB_SERV_INS", "16|ADM|tab_ativ_ins", "17|ADM|TAB_SERV", "18|ADM|REL_NF_EMI_S",
                           "19|CAIXA|TAB_SERV_DEL", "20|CAIXA|LAN_DIRF"}));
    for (const QString &row : Rows("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES")) {
        const QStringList f = row.split('|');
        EXPECT_EQ(f[3], PermissionHash(f[0] + f[1] + f[2])) << row.toStdString();
    }
    EXPECT_TRUE(Messages.contains("32: Reestruturando tabela \"TB_ACESSO_PERMISSOES\""));
}

namespace {

// Something in the database that makes a run stop at a chosen point, and how to take it away.
struct RStopPoint {
    // Given to SCOPED_TRACE, so a failure tells which stop it belongs to.
    const char *Name;
    // A script run on the version 31 schema before the migration, so it must use the table and
    // column names of that version.
    const char *Obstacle;
    // Runs on the half-migrated database and must take away whatever the obstacle made, or the
    // next run would stop again.
    const char *Removal;
    // What the stopped run must have done already (a query giving one row, "1").
    const char *DoneBefore;
};

} // namespace

// For each stop the same database goes through a failing run, the removal of the obstacle and a
// second run, and must then equal one that was never interrupted.
TEST_F(Migration32Test, AStoppedRunCompletesOnTheNextOne)
{
    const QStringList expected = UninterruptedOutcome();
    // The stops lie at three depths of the migration. In the last one the trigger fires when
    // TAB_ATIV_DEL becomes TAB_SERV_DEL; its query then wants all four old keys back with the hash
    // "x", which shows that the renames before it were undone together.
    const std::vector<RStopPoint> stops{
        // The first value table's key cannot go while another table refers to it.
        {"after the column renames",
         "CREATE TABLE TB_PARADA (ID_FATOR_LOCALIZACAO INTEGER NOT NULL, DATA DATE NOT NULL, "
         "  CONSTRAINT TB_PARADA_FK FOREIGN KEY (ID_FATOR_LOCALIZACAO, DATA) REFERENCES TB_FATOR_LOCALIZACAO_VALORES);",
         "DROP TABLE TB_PARADA;",
         "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TB_ALVARA' AND RDB$FIELD_NAME = 'HORARIO_FUNCIONAMENTO_DOM'"},
        // Property rows cannot be given their ids.
        {"after the property columns were renamed",
         "CREATE EXCEPTION E_PARADA 'parada';"
         "SET TERM ^ ; CREATE TRIGGER T_PARADA FOR TB_IMOVEL BEFORE UPDATE AS BEGIN EXCEPTION E_PARADA; END^ SET TERM ; ^",
         "DROP TRIGGER T_PARADA; DROP EXCEPTION E_PARADA;",
         "SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TB_IMOVEL' AND RDB$FIELD_NAME = 'SEQUENCIAL'"},
        // The last permission key cannot be renamed: the keys already renamed come back.
        {"inside the permission rows",
         "CREATE EXCEPTION E_PARADA 'parada';"
         "SET TERM ^ ; CREATE TRIGGER T_PARADA FOR TB_ACESSO_PERMISSOES BEFORE UPDATE AS BEGIN "
         "  IF (NEW.ITEM = 'TAB_SERV_DEL') THEN EXCEPTION E_PARADA; END^ SET TERM ; ^",
         "DROP TRIGGER T_PARADA; DROP EXCEPTION E_PARADA;",
         "SELECT 1 FROM RDB$DATABASE WHERE (SELECT COUNT(*) FROM TB_ACESSO_PERMISSOES WHERE HASH = 'x' AND ITEM IN "
         "  ('TAB_ATIV_INS', 'TAB_ATIV', 'REL_NF_EMI_A', 'TAB_ATIV_DEL')) = 4 AND EXISTS (SELECT 1 FROM VIEW_IMOVEL_ATUAL)"},
    };
    for (const RStopPoint &stop : stops) {
        SCOPED_TRACE(stop.Name);
        // Each stop starts from a fresh copy, so neither the obstacle nor the leftovers of the
        // previous stop reach it.
        OpenAt(31);
        AddData();
        Exec(stop.Obstacle);
        MigrateTo(32, true);
        // A failed run must also lower the updating flag, besides leaving the version at 31.
        EXPECT_EQ(Rows("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION"), QStringList{"31|0"});
        // Proves that the run got as far as intended. Without it an obstacle that stopped the
        // migration at its start would pass the test while checking very little.
        EXPECT_EQ(Rows(stop.DoneBefore), QStringList{"1"});
        Exec(stop.Removal);
        // Continues on the database the failed run left, without opening a new copy; that is the
        // case under test.
        MigrateTo(32);
        EXPECT_EQ(Outcome(), expected);
    }
}
