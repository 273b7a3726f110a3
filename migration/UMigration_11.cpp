/*
 * Prepares the database for IPTU: parameters per fiscal year, factor values and rules tied to a
 * year, revenues, launch batches and the launches themselves. TB_PARAMETROS_IMOVEL_IPTU is the
 * centre, because the yearly tables and the batches refer to it through the key built by
 * ChaveExercicio, so it is created before them. Up runs the steps in order of dependency and calls
 * InserirSubtipo and GravarReceita for the rows that must exist from the start. Those helpers find
 * items and revenues by code or description, so no fixed ids are assumed.
 */
#include "UMigration_11.h"

#include "UMigrationPermissions.h"

#include "Tarvik.Exceptions.h"

using namespace TDefine;

namespace {

// Shared by the creation of the year table and by ChaveExercicio, so the table and the keys
// pointing at it cannot drift apart in name.
const QString kParametrosIptu = QStringLiteral("TB_PARAMETROS_IMOVEL_IPTU");

// Describes a foreign key from a yearly table to DATA_EXERCICIO; the caller still has to create
// it. With such a key a row can exist only for a year that has parameters. The default column DATA
// suits the value and rule tables, while TB_IPTU_LOTES passes its own column name.
TForeignKey ChaveExercicio(const QString &AName, const QString &ATable, const QString &AColumn = QStringLiteral("DATA"))
{
    return NewForeignKey(AName, kParametrosIptu, QStringLiteral("DATA_EXERCICIO"), ATable, AColumn);
}

} // namespace

// Later steps lean on earlier ones: POS_FAC must be in TI_FATOR before sub-type rows refer to it,
// the year table must precede the keys to it, and the revenue columns of TB_PARAMETROS must exist
// before GravarReceita writes to them. Keep that order when adding a step.
void TMigration_11::Up()
{
    // 1. Sub-type factors and the position/façade factor.
    AddFilledColumn(QStringLiteral("TI_FATOR"), NewColumn(QStringLiteral("SUBTIPO"), dtVARCHAR, 1), QString(),
                    QStringLiteral("N"), true, CreatingFieldText(QStringLiteral("SUBTIPO"), QStringLiteral("TI_FATOR")));
    // Needs the SUBTIPO column added just above. The single row of RDB$DATABASE makes this insert
    // one factor at most, and an existing POS_FAC is not touched.
    Sql(QStringLiteral("INSERT INTO TI_FATOR (FATOR, DESCRICAO, SUBTIPO) SELECT 'POS_FAC', 'POSIÇÃO/FACHADA', 'S' "
                       "FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM TI_FATOR WHERE FATOR = 'POS_FAC')"));

    // 2. IPTU parameters of a fiscal year.
    std::vector<TColumn> parametros{NewColumn(QStringLiteral("DATA_EXERCICIO"), dtDATE, false),
                                    NewColumn(QStringLiteral("DATA_VENCIMENTO_COTA_UNICA"), dtDATE, false),
                                    NewColumn(QStringLiteral("DATA_VENCIMENTO_1A_PARCELA"), dtDATE),
                                    NewColumn(QStringLiteral("DATA_VENCIMENTO_2A_PARCELA"), dtDATE),
                                    NewColumn(QStringLiteral("DATA_VENCIMENTO_3A_PARCELA"), dtDATE),
                                    NewColumn(QStringLiteral("EXERCICIO_ENCERRADO"), dtVARCHAR, 1, false),
                                    NewColumn(QStringLiteral("DESCONTO_COTA_UNICA"), dtNUMERIC, 5, 2),
                                    NewColumn(QStringLiteral("VALOR_M2_TERRENO"), dtNUMERIC, 15, 2),
                                    NewColumn(QStringLiteral("VALOR_MINIMO_IPTU"), dtNUMERIC, 15, 2),
                                    NewColumn(QStringLiteral("VALOR_TCC"), dtNUMERIC, 5, 4),
                                    NewColumn(QStringLiteral("VALOR_TIP"), dtNUMERIC, 5, 4),
                                    NewColumn(QStringLiteral("VALOR_TLP"), dtNUMERIC, 5, 4),
                                    NewColumn(QStringLiteral("TIPO_ALIQUOTA_IPTU"), dtVARCHAR, 1, false),
                                    NewColumn(QStringLiteral("FATOR_ALIQUOTA_IPTU"), dtVARCHAR, 20)};
    // Adds eight required text columns, FORMULA_VVT to FORMULA_TLP, so a year cannot be stored
    // with one of its formulas left null.
    for (const char *formula : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"})
        parametros.push_back(NewColumn(QStringLiteral("FORMULA_") + QString::fromLatin1(formula), dtTEXT, false));
    // No year is inserted by this migration. The tables that refer to this one therefore start
    // empty and can be filled only once a year has been entered.
    CreateTableIfMissing(NewTable(kParametrosIptu, parametros), QStringLiteral("Criando tabela \"TB_PARAMETROS_IMOVEL_IPTU\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(kParametrosIptu, QStringLiteral("DATA_EXERCICIO")));
    // FATOR_ALIQUOTA_IPTU is an optional column, so a year may name no factor and still satisfy
    // this key.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_PARAMETROS_IPTU_FK1"), QStringLiteral("TI_FATOR"),
                                         QStringLiteral("FATOR"), kParametrosIptu, QStringLiteral("FATOR_ALIQUOTA_IPTU")));

    // 3. Sub-type combinations: position and façade.
    const QString subtipos = QStringLiteral("TB_SUBTIPOS");
    // A combination is not one row but a group of rows with the same COD_COMBINACAO, one for each
    // factor item taking part. That is why ID, and not the combination code, is the primary key.
    CreateTableIfMissing(NewTable(subtipos, {NewColumn(QStringLiteral("ID"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("FATOR"), dtVARCHAR, 20, false),
                                             NewColumn(QStringLiteral("COD_COMBINACAO"), dtINTEGER, false),
                                             NewColumn(QStringLiteral("ID_ITEM"), dtINTEGER, false)}),
                         QStringLiteral("Criando tabela \"TB_SUBTIPOS\""));
    // Has to exist before the seeding below, because InserirSubtipo draws each ID from this
    // sequence.
    CreateSequenceIfMissing(QStringLiteral("TB_SUBTIPOS_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(subtipos, QStringLiteral("ID")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_SUBTIPOS_FK1"), QStringLiteral("TI_FATOR"), QStringLiteral("FATOR"),
                                         subtipos, QStringLiteral("FATOR")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_SUBTIPOS_FK2"), QStringLiteral("TI_FATOR_ITENS"),
                                         QStringLiteral("ID_ITEM"), subtipos, QStringLiteral("ID_ITEM")));
    // Seeds only an empty table, so existing combinations are never doubled. The sixteen inserts
    // share one transaction because this test cannot tell a partial set from a complete one: a few
    // rows left behind would block the seeding for good.
    if (TableEmpty(subtipos))
        RunInTransaction(Connection(), [&] {
            for (int k = 0; k < 4; ++k)
                for (int fachada = 1; fachada <= 2; ++fachada) {
                    // Numbers the combinations from 1 to 8 without gaps: k = 0 with façade 1 gives
                    // 1, k = 1 with façade 1 gives 3, and k = 3 with façade 2 gives 8.
                    const int combinacao = 2 * k + fachada;
                    // Item codes start at 1 while k starts at 0, hence k + 1. The two calls store
                    // the position half and the façade half of the same combination.
                    InserirSubtipo(combinacao, QStringLiteral("FE_POS"), k + 1);
                    InserirSubtipo(combinacao, QStringLiteral("FE_FAC"), fachada);
                }
        });

    // 4, 5. Values of sub-types, factor items and location factors per year.
    const QString subtiposValores = QStringLiteral("TB_SUBTIPOS_VALORES");
    // Holds one value for a whole combination, not for each of its parts. COD_COMBINACAO repeats
    // within TB_SUBTIPOS, so it cannot be the target of a foreign key; only FATOR and DATA are
    // tied to other tables.
    CreateTableIfMissing(NewTable(subtiposValores, {NewColumn(QStringLiteral("DATA"), dtDATE, false),
                                                    NewColumn(QStringLiteral("FATOR"), dtVARCHAR, 20, false),
                                                    NewColumn(QStringLiteral("COD_COMBINACAO"), dtINTEGER, false),
                                                    NewColumn(QStringLiteral("VALOR"), dtNUMERIC, 15, 4)}),
                         QStringLiteral("Criando tabela \"TB_SUBTIPOS_VALORES\""));
    // Allows a single value per year, factor and combination, so a second one for the same three
    // has to be an update.
    AddPrimaryKeyIfMissing(NewPrimaryKey(subtiposValores, {QStringLiteral("DATA"), QStringLiteral("FATOR"),
                                                           QStringLiteral("COD_COMBINACAO")}));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_SUBTIPOS_VALORES_FK1"), QStringLiteral("TI_FATOR"),
                                         QStringLiteral("FATOR"), subtiposValores, QStringLiteral("FATOR")));
    AddForeignKeyIfMissing(ChaveExercicio(QStringLiteral("TB_SUBTIPOS_VALORES_FK2"), subtiposValores));

    const QString fatorValores = QStringLiteral("TB_FATOR_VALORES");
    CreateTableIfMissing(NewTable(fatorValores, {NewColumn(QStringLiteral("ID_ITEM"), dtINTEGER, false),
                                                 NewColumn(QStringLiteral("DATA"), dtDATE, false),
                                                 NewColumn(QStringLiteral("VALOR_FATOR"), dtNUMERIC, 15, 4)}),
                         QStringLiteral("Criando tabela \"TB_FATOR_VALORES\""));
    // The item comes first and the year second, and the pair is unique: an item has at most one
    // value in a year.
    AddPrimaryKeyIfMissing(NewPrimaryKey(fatorValores, {QStringLiteral("ID_ITEM"), QStringLiteral("DATA")}));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_FATOR_VALORES_FK1"), QStringLiteral("TI_FATOR_ITENS"),
                                         QStringLiteral("ID_ITEM"), fatorValores, QStringLiteral("ID_ITEM")));
    AddForeignKeyIfMissing(ChaveExercicio(QStringLiteral("TB_FATOR_VALORES_FK2"), fatorValores));

    const QString localizacaoValores = QStringLiteral("TB_FATOR_LOCALIZACAO_VALORES");
    CreateTableIfMissing(NewTable(localizacaoValores, {NewColumn(QStringLiteral("ID_FATOR_LOCALIZACAO"), dtINTEGER, false),
                                                       NewColumn(QStringLiteral("DATA"), dtDATE, false),
                                                       NewColumn(QStringLiteral("VALOR_FATOR"), dtNUMERIC, 15, 4)}),
                         QStringLiteral("Criando tabela \"TB_FATOR_LOCALIZACAO_VALORES\""));
    // Here the constraint name is passed explicitly, unlike in the other primary keys, and its
    // short stem TB_FAT_LOC_VAL is also used by the two foreign keys of this table.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_FAT_LOC_VAL_PKY"), localizacaoValores,
                                         {QStringLiteral("ID_FATOR_LOCALIZACAO"), QStringLiteral("DATA")}));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_FAT_LOC_VAL_FK1"), QStringLiteral("TB_FATOR_LOCALIZACAO"),
                                         QStringLiteral("ID_FATOR_LOCALIZACAO"), localizacaoValores,
                                         QStringLiteral("ID_FATOR_LOCALIZACAO")));
    AddForeignKeyIfMissing(ChaveExercicio(QStringLiteral("TB_FAT_LOC_VAL_FK2"), localizacaoValores));

    // 6. Rate, instalment and preview rules.
    const struct {
        const char *Table;
        // Every list must contain ID and DATA, since the loop below makes ID the primary key and
        // ties DATA to the fiscal year without looking at the list.
        std::vector<TColumn> Columns;
    } regras[] = {
        {"TB_IPTU_REGRA_ALIQUOTA",
         {NewColumn(QStringLiteral("ID"), dtINTEGER, false), NewColumn(QStringLiteral("DATA"), dtDATE, false),
          NewColumn(QStringLiteral("ID_ITEM"), dtINTEGER, false), NewColumn(QStringLiteral("ALIQUOTA"), dtNUMERIC, 5, 2, false),
          NewColumn(QStringLiteral("VALOR_VENAL_MINIMO"), dtNUMERIC, 15, 2, false),
          NewColumn(QStringLiteral("VALOR_VENAL_MAXIMO"), dtNUMERIC, 15, 2, false)}},
        {"TB_IPTU_REGRA_PARCELAS",
         {NewColumn(QStringLiteral("ID"), dtINTEGER, false), NewColumn(QStringLiteral("DATA"), dtDATE, false),
          NewColumn(QStringLiteral("QTD_PARCELAS"), dtINTEGER, false),
          NewColumn(QStringLiteral("VALOR_IPTU_MINIMO"), dtNUMERIC, 15, 2, false),
          NewColumn(QStringLiteral("VALOR_IPTU_MAXIMO"), dtNUMERIC, 15, 2, false)}},
        {"TB_IPTU_REGRA_PREVIO",
         {NewColumn(QStringLiteral("ID"), dtINTEGER, false), NewColumn(QStringLiteral("DATA"), dtDATE, false),
          NewColumn(QStringLiteral("VALOR_IPTU1"), dtNUMERIC, 15, 2, false),
          NewColumn(QStringLiteral("VALOR_IPTU2"), dtNUMERIC, 15, 2, false)}}};
    // Derives all names from the table: TB_IPTU_REGRA_PREVIO gets the sequence
    // TB_IPTU_REGRA_PREVIO_PK and the foreign key TB_IPTU_REGRA_PREVIO_FK1. A new rule table needs
    // only another entry in the array.
    for (const auto &regra : regras) {
        const QString table = QString::fromLatin1(regra.Table);
        CreateTableIfMissing(NewTable(table, regra.Columns), QStringLiteral("Criando tabela \"%1\"").arg(table));
        CreateSequenceIfMissing(table + QStringLiteral("_PK"));
        AddPrimaryKeyIfMissing(NewPrimaryKey(table, QStringLiteral("ID")));
        AddForeignKeyIfMissing(ChaveExercicio(table + QStringLiteral("_FK1"), table));
    }

    // 7. DAMs found by their document.
    const TIndex porDocumento = NewIndex(QStringLiteral("TB_DAM_IDX2"), QStringLiteral("TB_DAM"), {QStringLiteral("ID_DOCUMENTO")}, false);
    // Tested before the helper is called so that the message appears only when the index is really
    // about to be built.
    if (!Execute->Exists(porDocumento)) {
        Message(QStringLiteral("Criando índice na tabela \"TB_DAM\" para o campo \"ID_DOCUMENTO\""));
        AddIndexIfMissing(porDocumento);
    }

    // 8, 9. IPTU revenues and their links in the parameters.
    const QString tbParametros = QStringLiteral("TB_PARAMETROS");
    // The first new column goes behind ID_RECEITA_HABITE, which migration 10 adds, so that one
    // must have run before.
    QString previous = QStringLiteral("ID_RECEITA_HABITE");
    for (const char *name : {"ID_RECEITA_IPTU", "ID_RECEITA_TCL", "ID_RECEITA_TCC", "ID_RECEITA_TIP", "ID_RECEITA_TLP"}) {
        const QString column = QString::fromLatin1(name);
        if (!Execute->ColumnExists(column, tbParametros)) {
            Message(CreatingFieldText(column, tbParametros));
            Execute->AddColumn(NewColumn(column, dtINTEGER), tbParametros, previous);
        }
        // Requested even if the column was there already, which completes a run that stopped
        // between the two steps. The name is built from the column, for example
        // TB_PARAMETROS_ID_RECEITA_IPTU.
        AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_PARAMETROS_") + column, QStringLiteral("TB_RECEITA"),
                                             QStringLiteral("ID_RECEITA"), tbParametros, column));
        // Moves on whether or not the column was added now, so the next one always lands behind
        // its predecessor in the list.
        previous = column;
    }
    Message(QStringLiteral("Inserindo receitas de IPTU, TCL, TCC, TIP e TLP"));
    // The descriptions do two jobs in GravarReceita: the full text identifies the revenue and its
    // first letters choose the link column. Three revenues share the code 11229900, so the code
    // could not tell them apart. Changing a description here would make a migrated database
    // receive an additional row.
    GravarReceita(QStringLiteral("11120200"), QStringLiteral("IPTU - IMPOSTO PREDIAL E TERRITORIAL URBANO"));
    GravarReceita(QStringLiteral("11229000"), QStringLiteral("TLP - TAXA DE LIMPEZA PÚBLICA"));
    GravarReceita(QStringLiteral("11229900"), QStringLiteral("TCL - TAXA DE COLETA DE LIXO"));
    GravarReceita(QStringLiteral("11229900"), QStringLiteral("TCC - TAXA DE CONSERVAÇÃO DE CALÇALMENTO"));
    GravarReceita(QStringLiteral("11229900"), QStringLiteral("TIP - TAXA DE ILUMINAÇÃO PÚBLICA"));

    // 10. Batches of launches.
    const QString lotes = QStringLiteral("TB_IPTU_LOTES");
    std::vector<TColumn> colunasLote{NewColumn(QStringLiteral("ID_LOTE"), dtINTEGER, false),
                                     NewColumn(QStringLiteral("DATA_EXERCICIO"), dtDATE, false),
                                     NewColumn(QStringLiteral("DATA_LANCAMENTO"), dtDATE, false),
                                     NewColumn(QStringLiteral("DATA_VENCIMENTO_COTA_UNICA"), dtDATE, false),
                                     NewColumn(QStringLiteral("DATA_VENCIMENTO_1A_PARCELA"), dtDATE),
                                     NewColumn(QStringLiteral("DATA_VENCIMENTO_2A_PARCELA"), dtDATE),
                                     NewColumn(QStringLiteral("DATA_VENCIMENTO_3A_PARCELA"), dtDATE)};
    // Produces ten columns, from FAIXA_INICIAL_DISTRITO to FAIXA_FINAL_UNIDADE. The comparison
    // yields false only for DISTRITO, so both district limits are required and the finer parts of
    // the range may stay empty.
    for (const char *faixa : {"INICIAL", "FINAL"})
        for (const char *parte : {"DISTRITO", "SETOR", "QUADRA", "LOTE", "UNIDADE"})
            colunasLote.push_back(NewColumn(QStringLiteral("FAIXA_%1_%2").arg(QString::fromLatin1(faixa), QString::fromLatin1(parte)),
                                            dtINTEGER, qstrcmp(parte, "DISTRITO") != 0));
    colunasLote.push_back(NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1, false));
    colunasLote.push_back(NewColumn(QStringLiteral("STATUS_DATAHORA"), dtTIMESTAMP, false));
    colunasLote.push_back(NewColumn(QStringLiteral("STATUS_USUARIO"), dtVARCHAR, 20, false));
    CreateTableIfMissing(NewTable(lotes, colunasLote), QStringLiteral("Criando tabela \"TB_IPTU_LOTES\""));
    CreateSequenceIfMissing(QStringLiteral("TB_IPTU_LOTES_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(lotes, QStringLiteral("ID_LOTE")));
    // The year column of a batch is called DATA_EXERCICIO, so the default DATA of ChaveExercicio
    // must be overridden here.
    AddForeignKeyIfMissing(ChaveExercicio(QStringLiteral("TB_IPTU_LOT_FK1"), lotes, QStringLiteral("DATA_EXERCICIO")));

    // 11. Launches.
    const QString lancamentos = QStringLiteral("TB_IPTU_LANCAMENTOS");
    // A launch always names its batch and a property with its sequence number, but ID_CONTRIBUINTE
    // is optional, so one without a taxpayer can be stored.
    std::vector<TColumn> colunas{NewColumn(QStringLiteral("ID_LANCAMENTO"), dtINTEGER, false),
                                 NewColumn(QStringLiteral("ID_LOTE"), dtINTEGER, false),
                                 NewColumn(QStringLiteral("ID_CONTRIBUINTE"), dtINTEGER),
                                 NewColumn(QStringLiteral("ID_IMOVEL"), dtINTEGER, false),
                                 NewColumn(QStringLiteral("ID_SEQUENCIA"), dtINTEGER, false),
                                 NewColumn(QStringLiteral("STATUS"), dtVARCHAR, 1, false),
                                 NewColumn(QStringLiteral("STATUS_DATAHORA"), dtTIMESTAMP, false),
                                 NewColumn(QStringLiteral("STATUS_USUARIO"), dtVARCHAR, 20, false),
                                 NewColumn(QStringLiteral("STATUS_MOTIVO"), dtVARCHAR, 255),
                                 NewColumn(QStringLiteral("SEQUENCIAL_PROCESSAMENTO"), dtINTEGER),
                                 NewColumn(QStringLiteral("QTD_PARCELAS"), dtINTEGER),
                                 NewColumn(QStringLiteral("ISENTO_IPTU"), dtVARCHAR, 1),
                                 NewColumn(QStringLiteral("ISENTO_TSU"), dtVARCHAR, 1)};
    // Adds nine columns, VVT_VALOR to VVI_FORMULA. The launch row has room for the variables and
    // the formula text next to each amount, apart from the formulas kept for the year.
    for (const char *valor : {"VVT", "VVE", "VVI"}) {
        const QString v = QString::fromLatin1(valor);
        colunas.push_back(NewColumn(v + QStringLiteral("_VALOR"), dtNUMERIC, 15, 2));
        colunas.push_back(NewColumn(v + QStringLiteral("_VARIAVEIS"), dtTEXT));
        colunas.push_back(NewColumn(v + QStringLiteral("_FORMULA"), dtTEXT));
    }
    // Adds twenty columns, four for each revenue. The _ID columns made here are the ones the last
    // foreign key loop refers to, so both lists of names must stay the same.
    for (const char *receita : {"IPTU", "TCL", "TCC", "TIP", "TLP"}) {
        const QString r = QString::fromLatin1(receita);
        colunas.push_back(NewColumn(r + QStringLiteral("_ID"), dtINTEGER));
        colunas.push_back(NewColumn(r + QStringLiteral("_VALOR"), dtNUMERIC, 15, 2));
        colunas.push_back(NewColumn(r + QStringLiteral("_VARIAVEIS"), dtTEXT));
        colunas.push_back(NewColumn(r + QStringLiteral("_FORMULA"), dtTEXT));
    }
    colunas.push_back(NewColumn(QStringLiteral("IPTU_VALOR_TOTAL"), dtNUMERIC, 15, 2));
    CreateTableIfMissing(NewTable(lancamentos, colunas), QStringLiteral("Criando tabela \"TB_IPTU_LANCAMENTOS\""));
    CreateSequenceIfMissing(QStringLiteral("TB_IPTU_LANCAMENTOS_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(lancamentos, QStringLiteral("ID_LANCAMENTO")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_IPTU_LAN_FK1"), lotes, QStringLiteral("ID_LOTE"), lancamentos,
                                         QStringLiteral("ID_LOTE")));
    // A property version is identified by two columns together, so the key ties a launch to one
    // particular version. Both lists must name the columns in the same order, because they are
    // matched by position.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_IPTU_LAN_FK2"), QStringLiteral("TB_IMOVEL"),
                                         {QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}, lancamentos,
                                         {QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_IPTU_LAN_FK3"), QStringLiteral("TB_CONTRIBUINTE"),
                                         QStringLiteral("ID_CONTRIBUINTE"), lancamentos, QStringLiteral("ID_CONTRIBUINTE")));
    // Continues after the three keys above: IPTU_ID gets TB_IPTU_LAN_FK4 and TLP_ID gets
    // TB_IPTU_LAN_FK8. The number depends on the place in the list, so reordering it would give
    // the columns different key names.
    int numero = 4;
    for (const char *receita : {"IPTU", "TCL", "TCC", "TIP", "TLP"})
        AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_IPTU_LAN_FK%1").arg(numero++), QStringLiteral("TB_RECEITA"),
                                             QStringLiteral("ID_RECEITA"), lancamentos,
                                             QString::fromLatin1(receita) + QStringLiteral("_ID")));

    // 12, 13. Processing sequence and the web password of a property.
    CreateSequenceIfMissing(QStringLiteral("SEQ_PROCESSAMENTO_IPTU"));
    AddColumnIfMissing(QStringLiteral("TB_IMOVEL"), NewColumn(QStringLiteral("SENHA_WEB"), dtVARCHAR, 10));

    // 14. The cartographic location text.
    Message(QStringLiteral("Criando procedure \"LOCALIZACAO_CARTOGRAFICA\""));
    // There is no existence test around this step, so the script is executed on every run and has
    // to cope with a procedure that is already present.
    RunResourceScript(QStringLiteral("procedures/localizacao_cartografica.sql"));

    // 15. IPTU keys.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("PAR_IPTU"), false},
                     {QStringLiteral("PAR_IPTU_MENU"), false},
                     {QStringLiteral("PAR_IPTU_INS"), false},
                     {QStringLiteral("PAR_IPTU_EDI"), false},
                     {QStringLiteral("PAR_IPTU_DEL"), false},
                     {QStringLiteral("PAR_IPTU_IMP"), false},
                     {QStringLiteral("LAN_IPTU"), true},
                     {QStringLiteral("LAN_IPTU_MENU"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_INS"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_CAN"), false},
                     {QStringLiteral("LAN_IPTU_LANC_PROC"), true},
                     {QStringLiteral("LAN_IPTU_LANC_CAN_PRO"), false},
                     {QStringLiteral("LAN_IPTU_LANC_CAN_EMI"), false},
                     {QStringLiteral("LAN_IPTU_LANC_VER"), true},
                     {QStringLiteral("LAN_IPTU_LANC_EMI"), true},
                     {QStringLiteral("LAN_IPTU_IMP_PREV"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_IMP_PROT"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_IMP_PROP"), true},
                     {QStringLiteral("LAN_IPTU_LOTE_IMP_BAIX"), true},
                     {QStringLiteral("LAN_IPTU_LANC_IMP_CARN"), false},
                     {QStringLiteral("TAB_LOGR_IMP"), true}});
}

// Translates a factor and its item code into the ID_ITEM of this database, so the seeding does not
// depend on particular ids.
int32_t TMigration_11::IdItemFator(const QString &AFator, int32_t ACodItem)
{
    const QVariant id = Scalar(QStringLiteral("SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = :FATOR AND COD_ITEM = :COD"),
                               {{QStringLiteral("FATOR"), AFator}, {QStringLiteral("COD"), ACodItem}});
    // An invalid value would turn into 0 in toInt and be passed on as an item id. Throwing here
    // stops the seeding with a message that names the item and the factor.
    if (!id.isValid())
        throw Tarvik::Exception(QStringLiteral("Item %1 do fator \"%2\" não encontrado na tabela \"TI_FATOR_ITENS\".")
                                    .arg(ACodItem)
                                    .arg(AFator));
    return id.toInt();
}

// Stores one part of a combination. The row itself is always filed under POS_FAC; AFatorItem
// serves only to look up the item. Combination 3, for example, comes from the calls (3, FE_POS, 2)
// and (3, FE_FAC, 1).
void TMigration_11::InserirSubtipo(int32_t ACombinacao, const QString &AFatorItem, int32_t ACodItem)
{
    // The item is looked up while the parameters are built, so a missing one throws before
    // anything is inserted. GEN_ID is not undone by a rollback, so a repeated seeding may leave
    // gaps in ID.
    Sql(QStringLiteral("INSERT INTO TB_SUBTIPOS (ID, FATOR, COD_COMBINACAO, ID_ITEM) "
                       "VALUES (GEN_ID(TB_SUBTIPOS_PK, 1), 'POS_FAC', :COMBINACAO, :ITEM)"),
        {{QStringLiteral("COMBINACAO"), ACombinacao}, {QStringLiteral("ITEM"), IdItemFator(AFatorItem, ACodItem)}});
}

// Supplies this migration's own executor to the overload below, which does the work and can serve
// a caller holding another one.
void TMigration_11::GravarReceita(const QString &ACodigo, const QString &ADescricao)
{
    GravarReceita(*Execute, ACodigo, ADescricao);
}

// Updates the revenue with this description or inserts it, then links it in TB_PARAMETROS. Calling
// it again with the same arguments finds the earlier row instead of adding a second.
void TMigration_11::GravarReceita(TExecute &AExecute, const QString &ACodigo, const QString &ADescricao)
{
    const Tarvik::IDBConnectionPtr &connection = AExecute.Connection();
    // The revenue and its link are written in one transaction because they belong together.
    RunInTransaction(connection, [&] {
        // If several rows share the description, the ordering makes the lowest ID_RECEITA win, so
        // repeated calls pick the same row.
        QVariant id = QueryScalar(connection,
                                  QStringLiteral("SELECT FIRST 1 ID_RECEITA FROM TB_RECEITA WHERE DESCRICAO = :DESCRICAO "
                                                 "ORDER BY ID_RECEITA"),
                                  {{QStringLiteral("DESCRICAO"), ADescricao}});
        const TSqlParams values{{QStringLiteral("CODIGO"), ACodigo}, {QStringLiteral("DESCRICAO"), ADescricao}};
        if (id.isValid()) {
            TSqlParams update = values;
            update.emplace_back(QStringLiteral("ID"), id);
            // An existing revenue is reset too: its code is replaced, its value becomes 0 and its
            // ceiling is removed, whatever had been entered before.
            ExecuteSql(connection,
                       QStringLiteral("UPDATE TB_RECEITA SET CODIGO = :CODIGO, DESCRICAO = :DESCRICAO, VALOR_TIPO = 'V', "
                                      "VALOR = 0, POSSUI_TETO = 'N', VALOR_TETO = NULL WHERE ID_RECEITA = :ID"),
                       update);
        } else {
            // The number is fetched separately instead of inside the insert because the link below
            // needs it. After either branch, id holds the key of the revenue.
            id = QueryScalar(connection, QStringLiteral("SELECT GEN_ID(TB_RECEITA_PK, 1) FROM RDB$DATABASE"));
            TSqlParams insert = values;
            insert.emplace_back(QStringLiteral("ID"), id);
            ExecuteSql(connection,
                       QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR_TIPO, VALOR, POSSUI_TETO, "
                                      "VALOR_TETO) VALUES (:ID, :CODIGO, :DESCRICAO, 'V', 0, 'N', NULL)"),
                       insert);
        }
        // The link, by the prefix of the description, in the first parameters row.
        const QString prefixo = ADescricao.left(4).trimmed();
        // Four characters cover the longest prefix, and trimming removes the blank of the shorter
        // ones: "TCL - TAXA" gives "TCL " and then "TCL". Any other prefix leaves this name empty,
        // and the revenue is saved without a link.
        QString coluna;
        // A column name cannot be bound as a parameter and is put into the SQL text, so it is
        // assembled from this fixed list and not from the description.
        for (const char *sigla : {"IPTU", "TCL", "TCC", "TIP", "TLP"})
            if (prefixo == QLatin1String(sigla))
                coluna = QStringLiteral("ID_RECEITA_") + QString::fromLatin1(sigla);
        // With several parameter rows only the one with the lowest CNPJ is linked. An empty table
        // gives no valid value and the update is skipped.
        const QVariant cnpj = QueryScalar(connection, QStringLiteral("SELECT FIRST 1 CNPJ FROM TB_PARAMETROS ORDER BY CNPJ"));
        if (!coluna.isEmpty() && cnpj.isValid())
            ExecuteSql(connection, QStringLiteral("UPDATE TB_PARAMETROS SET %1 = :ID WHERE CNPJ = :CNPJ").arg(coluna),
                       {{QStringLiteral("ID"), id}, {QStringLiteral("CNPJ"), cnpj}});
    });
}
