/*
 * Builds the storage for occupancy permits and connects it to the existing tables. The permit
 * table comes first, then its sequence and keys, then DAM type 6, the new columns of TB_PARAMETROS
 * and finally the permission keys. The order follows the references: constraints need their
 * columns, and most parameter columns are positioned after one added just before. Steps test for
 * what already exists, so the migration can be started again after an interruption.
 */
#include "UMigration_10.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

namespace {

// Fill value for HABITE_TEXTO1. This is data written to the parameters table, not a program
// message, so changing a word here changes what a newly migrated database stores.
const QString kTexto1 = QStringLiteral(
    "A Secretaria Municipal de Obras, usando das atribuições que lhe são conferidas pelas leis municipais e após "
    "vistoria regulamentar, expede o presente termo de HABITE-SE para a obra abaixo caracterizada.");
// Fill value for HABITE_TEXTO2, passed on in the same way as the first text.
const QString kTexto2 = QStringLiteral(
    "O presente documento, devidamente assinado e carimbado, ressalvadas as informações inexatas, constitui termo de "
    "HABITE-SE, tal como previsto na legislação do município, sendo válida para todods os efeitos legais.");

} // namespace

void TMigration_10::Up()
{
    // 1. Occupancy permits and their DAM type.
    const QString habite = QStringLiteral("TB_HABITE");
    // A closing false marks a column that must have a value, as for ID_HABITE, which becomes the
    // primary key. Columns without it, such as OBRA_ART or OBRA_DATA_FINAL, may stay empty.
    std::vector<TColumn> c{NewColumn(QStringLiteral("ID_HABITE"), dtINTEGER, false),
                           NewColumn(QStringLiteral("TIPO"), dtVARCHAR, 1, false),
                           NewColumn(QStringLiteral("DATA_EMISSAO"), dtDATE, false),
                           NewColumn(QStringLiteral("DATA_VENCIMENTO"), dtDATE, false),
                           NewColumn(QStringLiteral("OBRA_NOME"), dtVARCHAR, 200, false),
                           NewColumn(QStringLiteral("OBRA_ART"), dtVARCHAR, 30),
                           NewColumn(QStringLiteral("OBRA_AREA_TOTAL"), dtNUMERIC, 15, 2, false),
                           NewColumn(QStringLiteral("OBRA_QTD_UNIDADES"), dtINTEGER, false),
                           NewColumn(QStringLiteral("OBRA_DATA_INICIAL"), dtDATE, false),
                           NewColumn(QStringLiteral("OBRA_DATA_FINAL"), dtDATE),
                           NewColumn(QStringLiteral("NUMERO_ALVARA"), dtVARCHAR, 40, false),
                           NewColumn(QStringLiteral("ID_LOGRADOURO"), dtINTEGER, false),
                           NewColumn(QStringLiteral("ENDERECO_NUMERO"), dtVARCHAR, 15, false),
                           NewColumn(QStringLiteral("ENDERECO_COMPLEMENTO"), dtVARCHAR, 100),
                           NewColumn(QStringLiteral("ID_BAIRRO"), dtINTEGER, false),
                           NewColumn(QStringLiteral("CEP"), dtVARCHAR, 8, false),
                           NewColumn(QStringLiteral("ID_CONTRIBUINTE"), dtINTEGER, false),
                           NewColumn(QStringLiteral("RESPONSAVEL_TECNICO"), dtVARCHAR, 200, false),
                           NewColumn(QStringLiteral("CREA_NUM"), dtVARCHAR, 50, false),
                           NewColumn(QStringLiteral("CREA_UF"), dtVARCHAR, 2, false),
                           NewColumn(QStringLiteral("ESPECIFICACAO"), dtTEXT, false),
                           NewColumn(QStringLiteral("OBSERVACAO"), dtTEXT),
                           NewColumn(QStringLiteral("BASE_CALCULO"), dtNUMERIC, 15, 2)};
    // Five revenue slots of six columns each add thirty columns, from REC1_ID to REC5_VALOR. None
    // of them is required, so a permit can use fewer than five slots.
    for (int i = 1; i <= 5; ++i) {
        const QString prefix = QStringLiteral("REC%1_").arg(i);
        c.push_back(NewColumn(prefix + QStringLiteral("ID"), dtINTEGER));
        c.push_back(NewColumn(prefix + QStringLiteral("TIPO_RECEITA"), dtVARCHAR, 10));
        c.push_back(NewColumn(prefix + QStringLiteral("TIPO_VALOR"), dtVARCHAR, 1));
        c.push_back(NewColumn(prefix + QStringLiteral("BASE_CALCULO"), dtNUMERIC, 10, 2));
        c.push_back(NewColumn(prefix + QStringLiteral("REFERENCIA"), dtNUMERIC, 10, 2));
        c.push_back(NewColumn(prefix + QStringLiteral("VALOR"), dtNUMERIC, 15, 2));
    }
    // Appended after the loop so that the total and the status columns follow the revenue slots in
    // the table.
    c.push_back(NewColumn(QStringLiteral("VALOR_TOTAL_RECEITAS"), dtNUMERIC, 15, 2));
    c.push_back(NewColumn(QStringLiteral("QTD_IMPRESSAO"), dtINTEGER));
    c.push_back(NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1));
    c.push_back(NewColumn(QStringLiteral("CANCELAMENTO_DATA"), dtDATE));
    c.push_back(NewColumn(QStringLiteral("CANCELAMENTO_MOTIVO"), dtVARCHAR, 255));
    CreateTableIfMissing(NewTable(habite, c), QStringLiteral("Criando tabela \"TB_HABITE\""));
    CreateSequenceIfMissing(QStringLiteral("TB_HABITE_PK"));
    // The primary key and the foreign keys below name columns of TB_HABITE, so the table has to be
    // created before them.
    AddPrimaryKeyIfMissing(NewPrimaryKey(habite, QStringLiteral("ID_HABITE")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_HABITE_FK1"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), habite, QStringLiteral("ID_CONTRIBUINTE")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_HABITE_FK2"), QStringLiteral("TB_LOGRADOURO"),
                                         QStringLiteral("ID_LOGRADOURO"), habite, QStringLiteral("ID_LOGRADOURO")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_HABITE_FK3"), QStringLiteral("TB_BAIRRO"),
                                         QStringLiteral("ID_BAIRRO"), habite, QStringLiteral("ID_BAIRRO")));
    // Numbering continues after the three fixed keys: slot 1 gives TB_HABITE_FK4 on REC1_ID and
    // slot 5 gives TB_HABITE_FK8 on REC5_ID. The column names must match those built in the first
    // loop. An empty slot holds null, which a foreign key accepts.
    for (int i = 1; i <= 5; ++i)
        AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_HABITE_FK%1").arg(3 + i), QStringLiteral("TB_RECEITA"),
                                             QStringLiteral("ID_RECEITA"), habite, QStringLiteral("REC%1_ID").arg(i)));
    // RDB$DATABASE has exactly one row, so the select yields one new type or, when code 6 is
    // already taken, nothing. An existing description is left as it is.
    Sql(QStringLiteral("INSERT INTO TI_DAM_TIPO (COD_DAM_TIPO, DESCRICAO) SELECT 6, 'HABITE-SE' FROM RDB$DATABASE "
                       "WHERE NOT EXISTS (SELECT 1 FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = 6)"));

    // 2. Revenue of occupancy permits.
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    // Only the column and its message depend on this test. The foreign key after it is requested
    // in either case, which covers a database where the column exists but the key does not.
    if (!Execute->ColumnExists(QStringLiteral("ID_RECEITA_HABITE"), parametros)) {
        Message(QStringLiteral("Modificando tabela \"TB_PARAMETROS\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ID_RECEITA_HABITE"), dtINTEGER), parametros,
                           QStringLiteral("ID_RECEITA_ITBI"));
    }
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_PARAMETROS_ID_RECEITA_HABITE"), QStringLiteral("TB_RECEITA"),
                                         QStringLiteral("ID_RECEITA"), parametros, QStringLiteral("ID_RECEITA_HABITE")));

    // 3. Signatures, calculation kind, fee flag and the two texts.
    AddColumnIfMissing(parametros, NewColumn(QStringLiteral("ASSINATURA_HABITE1"), dtVARCHAR, 100), QStringLiteral("ASSINATURA_ITBI2"));
    // The last argument names the preceding column, so these additions form a chain:
    // ASSINATURA_HABITE1 has to be there before ASSINATURA_HABITE2 can follow it.
    AddColumnIfMissing(parametros, NewColumn(QStringLiteral("ASSINATURA_HABITE2"), dtVARCHAR, 100),
                       QStringLiteral("ASSINATURA_HABITE1"));
    // Starts a second chain behind CERTIDAO_LEGISLACAO: calculation kind, fee flag, first text,
    // second text. Moving one of these calls means changing the position given in the call after
    // it.
    AddFilledColumn(parametros, NewColumn(QStringLiteral("HABITE_TIPO_CALCULO"), dtVARCHAR, 1),
                    QStringLiteral("CERTIDAO_LEGISLACAO"), QStringLiteral("A"), true, QString());
    AddFilledColumn(parametros, NewColumn(QStringLiteral("HABITE_COBRAR_TX_EXPEDIENTE"), dtVARCHAR, 1),
                    QStringLiteral("HABITE_TIPO_CALCULO"), QStringLiteral("S"), true, QString());
    AddFilledColumn(parametros, NewColumn(QStringLiteral("HABITE_TEXTO1"), dtTEXT),
                    QStringLiteral("HABITE_COBRAR_TX_EXPEDIENTE"), kTexto1, false, QString());
    AddFilledColumn(parametros, NewColumn(QStringLiteral("HABITE_TEXTO2"), dtTEXT), QStringLiteral("HABITE_TEXTO1"), kTexto2,
                    false, QString());

    // 4. Keys of occupancy permits.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("REL_NF_EMI_T"), true},
                     {QStringLiteral("LAN_HABITE_MENU"), true},
                     {QStringLiteral("LAN_HABITE_INS"), true},
                     {QStringLiteral("LAN_HABITE_EDI"), true},
                     {QStringLiteral("LAN_HABITE_DUP"), true},
                     {QStringLiteral("LAN_HABITE_CAN"), false},
                     {QStringLiteral("LAN_HABITE_EMI"), true}});
}
