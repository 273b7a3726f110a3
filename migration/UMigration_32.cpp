/*
 * Moves several tables from composite keys to a numeric ID, replaces activities by services,
 * shortens column names and recomputes the permission hashes. Up runs ten steps in a fixed order,
 * some of which consume what earlier ones prepared. Progress is kept in the schema itself: a step
 * looks for a column, key, sequence or view to decide what is still due, so a run that stopped
 * midway can be started again. The tables at the top hold the names, and the methods loop over
 * them.
 */
#include "UMigration_32.h"

#include "UMigrationConstraints.h"

#include "Tarvik.Security.Hash.h"

#include <QHash>

#include <algorithm>

using namespace TDefine;

namespace {

const QString kPermissoes = QStringLiteral("TB_ACESSO_PERMISSOES");
const QString kPermissoesSequence = QStringLiteral("TB_ACESSO_PERMISSOES_PK");
const QString kImovel = QStringLiteral("TB_IMOVEL");
const QString kView = QStringLiteral("VIEW_IMOVEL_ATUAL");
const QString kId = QStringLiteral("ID");

// The columns of the former permission key. They identify that key when it does not bear the name
// INTEG_21, a kind of name that Firebird hands out itself and that can differ between databases.
QStringList OldPermissionKey() { return {QStringLiteral("GRUPO"), QStringLiteral("TIPO"), QStringLiteral("ITEM")}; }

// Nullable by default, because a column added to a table with rows holds nulls until it is filled.
TColumn Int(const QString &AName, bool ANullable = true) { return NewColumn(AName, dtINTEGER, ANullable); }
TColumn Text(const QString &AName, int32_t ALength, bool ANullable = true)
{
    return NewColumn(AName, dtVARCHAR, ALength, ANullable);
}
TColumn Rate(const QString &AName, bool ANullable = true) { return NewColumn(AName, dtNUMERIC, 10, 2, ANullable); }

struct RRename {
    const char *Old;
    const char *New;
};

// Grouped by table so that ShorterColumnNames can decide and announce once per table.
struct RRenamedColumns {
    const char *Table;
    std::vector<RRename> Columns;
};

// Built on the first call and then shared by reference. As an example,
// IMPRIMIR_NOTA_APOS_PAGAMENTO_TE goes from 31 characters to 26.
const std::vector<RRenamedColumns> &ShorterNames()
{
    static const std::vector<RRenamedColumns> names{
        {"TB_PARAMETROS",
         {{"IMPRIMIR_NOTA_APOS_PAGAMENTO", "IMP_NOTA_APOS_PAGAMENTO"},
          {"IMPRIMIR_ITBI_APOS_PAGAMENTO", "IMP_ITBI_APOS_PAGAMENTO"},
          {"IMPRIMIR_HAB_APOS_PAGAMENTO", "IMP_HAB_APOS_PAGAMENTO"},
          {"IMPRIMIR_ALV_APOS_PAGAMENTO", "IMP_ALV_APOS_PAGAMENTO"},
          {"IMPRIMIR_NOTA_APOS_PAGAMENTO_TE", "IMP_NOTA_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_ITBI_APOS_PAGAMENTO_TE", "IMP_ITBI_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_HAB_APOS_PAGAMENTO_TE", "IMP_HAB_APOS_PAGAMENTO_TE"},
          {"IMPRIMIR_ALV_APOS_PAGAMENTO_TE", "IMP_ALV_APOS_PAGAMENTO_TE"},
          {"EXIBIR_CARIMBO_OP_NOTA_FISCAL", "EXIBIR_CARIMBO_OP_NOTA"}}},
        {"TB_CONTRIBUINTE",
         {{"INSCRICAO_CADASTRO_IMOBILIARIO", "INSCRICAO_CADASTRO_IMOB"},
          {"TLL_CINEMA_TEATRO_NUMER_LUGARES", "TLL_CINEMA_TEATRO_NUM_LUGARES"}}},
        {"TB_ALVARA",
         {{"HORARIO_FUNCIONAMENTO_SEMANA", "HORARIO_FUNCIONAMENTO_SEM"},
          {"HORARIO_FUNCIONAMENTO_SABADO", "HORARIO_FUNCIONAMENTO_SAB"},
          {"HORARIO_FUNCIONAMENTO_DOMINGO", "HORARIO_FUNCIONAMENTO_DOM"}}}};
    return names;
}

// A value table that gets a numeric key; its former key stays as a unique constraint.
struct RSurrogateKey {
    const char *Table;
    // Name under which the former primary key is looked for first; Columns describe the same key
    // by its shape.
    const char *OldKey;
    const char *Sequence;
    const char *NewKey;
    const char *Unique;
    // Serves twice: to find the former key and to build the unique index that replaces it, so both
    // cover the same columns.
    QStringList Columns;
};

// TB_FATOR_VALORES and TB_SUBTIPOS_VALORES use one name for the old and the new primary key. A
// test by name could not tell the two apart, which is why ValueTableKeys asks whether the key is
// on ID.
const std::vector<RSurrogateKey> &ValueTables()
{
    static const std::vector<RSurrogateKey> tables{
        {"TB_FATOR_LOCALIZACAO_VALORES", "TB_FAT_LOC_VAL_PKY", "TB_FATOR_LOCALIZACAO_VALORES_PK",
         "PK_TB_FATOR_LOCALIZACAO_VALORES", "UNQ_TB_FATOR_LOCALIZACAO_VALOR", {"DATA", "ID_FATOR_LOCALIZACAO"}},
        {"TB_FATOR_VALORES", "PKY_TB_FATOR_VALORES", "TB_FATOR_VALORES_PK", "PKY_TB_FATOR_VALORES", "UNQ_TB_FATOR_VALORES",
         {"DATA", "ID_ITEM"}},
        {"TB_RETORNO_BANCARIO_REGISTROS", "TB_RETORNO_BANCARIO_R_PK1", "TB_RETORNO_BANCARIO_R_PK",
         "PK_TB_RETORNO_BANCARIO_REGISTRO", "UNQ_TB_RETORNO_BANCARIO_R", {"ID_RETORNO", "SEQUENCIAL_REGISTRO"}},
        {"TB_SUBTIPOS_VALORES", "PKY_TB_SUBTIPOS_VALORES", "TB_SUBTIPOS_VALORES_PK", "PKY_TB_SUBTIPOS_VALORES",
         "UNQ_TB_SUBTIPOS_VALORES", {"DATA", "FATOR", "COD_COMBINACAO"}},
        {"TC_SELIC", "INTEG_47", "TC_SELIC_PK", "PKY_TC_SELIC", "UNQ_TC_SELIC", {"ANO", "MES"}}};
    return tables;
}

QString KeyMessage(const QString &ATable) { return QStringLiteral("Ajustando Chave Primária na tabela \"%1\"").arg(ATable); }

// Launches and ITBI records, which point at a property row.
struct RPropertyReference {
    const char *Table;
    // Fills ID_IMOVEL2 from the property table. It uses the names CODIGO and SEQUENCIAL, so it can
    // run only after TB_IMOVEL has been renamed.
    const char *Fill;
    const char *ForeignKey;
    // Dropped at the start of PropertyKeys; ForeignKey is the one added at its end.
    const char *FormerForeignKey;
};

// A launch with ID_IMOVEL 7 and ID_SEQUENCIA 2 receives the ID of the property row with CODIGO 7
// and SEQUENCIAL 2. Where no such row exists the subquery yields null, and the pointer stays
// empty.
const std::vector<RPropertyReference> &PropertyReferences()
{
    static const std::vector<RPropertyReference> references{
        {"TB_IPTU_LANCAMENTOS",
         "UPDATE TB_IPTU_LANCAMENTOS L SET L.ID_IMOVEL2 = (SELECT ID FROM TB_IMOVEL WHERE CODIGO = L.ID_IMOVEL AND "
         "SEQUENCIAL = L.ID_SEQUENCIA);",
         "TB_IPTU_LAN_FK0", "TB_IPTU_LAN_FK2"},
        {"TB_ITBI",
         "UPDATE TB_ITBI I SET I.ID_IMOVEL2 = (SELECT ID FROM TB_IMOVEL WHERE CODIGO = I.ID_IMOVEL AND SEQUENCIAL = "
         "I.ID_SEQUENCIA);",
         "TB_ITBI_FK0", "TB_ITBI_FK01"}};
    return references;
}

// Picks the row with the highest sequence number of each code and then filters it. If code 7 has
// rows 1 and 2 and row 2 has COMANDO 'C', the view shows nothing for code 7; it does not fall back
// to row 1. A null COMANDO also hides the row, as the comparison is then not true. Firebird fixes
// the columns of i.* when the view is created, so this must run after the columns have their final
// names.
QString CurrentPropertyView()
{
    const QStringList lines{QStringLiteral("create or alter view view_imovel_atual"),
                            QStringLiteral("as"),
                            QStringLiteral("select"),
                            QStringLiteral("i.*"),
                            QStringLiteral("from"),
                            QStringLiteral("tb_imovel i"),
                            QStringLiteral("inner join ("),
                            QStringLiteral("select codigo, max(sequencial) as sequencial"),
                            QStringLiteral("from tb_imovel"),
                            QStringLiteral("group by codigo"),
                            QStringLiteral(") ia on (ia.codigo = i.codigo and ia.sequencial = i.sequencial)"),
                            QStringLiteral("where i.comando <> 'C'")};
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Permission keys that followed activities becoming services; compared exactly.
const QHash<QString, QString> &RenamedPermissionKeys()
{
    // No new key is itself an old key, so applying the map twice gives the same result as once.
    static const QHash<QString, QString> keys{{QStringLiteral("TAB_ATIV"), QStringLiteral("TAB_SERV")},
                                              {QStringLiteral("TAB_ATIV_MENU"), QStringLiteral("TAB_SERV_MENU")},
                                              {QStringLiteral("TAB_ATIV_INS"), QStringLiteral("TAB_SERV_INS")},
                                              {QStringLiteral("TAB_ATIV_EDI"), QStringLiteral("TAB_SERV_EDI")},
                                              {QStringLiteral("TAB_ATIV_DEL"), QStringLiteral("TAB_SERV_DEL")},
                                              {QStringLiteral("REL_NF_EMI_A"), QStringLiteral("REL_NF_EMI_S")}};
    return keys;
}

} // namespace

void TMigration_32::Up()
{
    // Comes before PermissionRows, which hashes the ID given here.
    PermissionIds();
    UsersAndLogs();
    // Must come before Services: the permit lines are read through ID_ATIVIDADE and TB_ATIVIDADE,
    // which Services renames and drops.
    PermitCnaeLines();
    // Creates and fills TI_LCP116, to which the service table made in the next step has a foreign
    // key.
    ServiceList();
    Services();
    ParameterColumns();
    ShorterColumnNames();
    ValueTableKeys();
    PropertyKeys();
    // Stays last among the permission work, because the hashes depend on the final ids and keys.
    PermissionRows();
}

// 1, 2. Permission rows get a numeric key where the table still has its composite one.
void TMigration_32::PermissionIds()
{
    CreateSequenceIfMissing(kPermissoesSequence);
    // The former key is recognised by its name or, failing that, by its three columns.
    const bool oldKey = ConstraintExists(Connection(), QStringLiteral("INTEG_21"), kPermissoes, TConstraintKind::PrimaryKey) ||
                        !FindConstraint(Connection(), kPermissoes, OldPermissionKey(), TConstraintKind::PrimaryKey).isEmpty();
    // A run stopped after the composite key went finds the ID column not yet keyed.
    const bool unfinished = Execute->ColumnExists(QStringLiteral("TIPO"), kPermissoes) &&
                            Execute->ColumnExists(kId, kPermissoes) && !KeyedById(kPermissoes);
    // A table with neither the composite key nor an ID column fits neither case and is left for
    // PermissionRows to restructure.
    if (oldKey || unfinished)
        KeyPermissionsById(false);
}

// Gives the permission table its ID key in one of two ways. With false it swaps the composite key
// for ID and keeps the other columns; with true it also removes TIPO and PERMISSOES and makes
// GRUPO with ITEM unique. Both ways pass over the key work when ID is already the primary key.
void TMigration_32::KeyPermissionsById(bool ARestructure)
{
    if (!KeyedById(kPermissoes)) {
        if (ARestructure) {
            // The key and the check both involve TIPO, and Firebird refuses to drop a column that
            // such constraints still use, so they go before it.
            DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_21"), kPermissoes, OldPermissionKey(),
                                        TConstraintKind::PrimaryKey);
            DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_17"), kPermissoes, {QStringLiteral("TIPO")},
                                        TConstraintKind::Check);
            DropColumnIfExists(kPermissoes, QStringLiteral("TIPO"));
            DropColumnIfExists(kPermissoes, QStringLiteral("PERMISSOES"));
        }
        CreateSequenceIfMissing(kPermissoesSequence);
        // Added as nullable, since the existing rows have no number yet; the fill and the NOT NULL
        // rule follow.
        AddColumnIfMissing(kPermissoes, Int(kId));
        // The composite key goes once the ID column is there, so a run stopped in between
        // still finds the table unfinished.
        if (!ARestructure)
            DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_21"), kPermissoes, OldPermissionKey(),
                                        TConstraintKind::PrimaryKey);
        // GEN_ID advances for each row it numbers. Rows numbered by an earlier, stopped run keep
        // their ID, because only nulls are filled.
        Sql(QStringLiteral("UPDATE TB_ACESSO_PERMISSOES SET ID = GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) WHERE ID IS NULL"));
        // A primary key needs a column that is NOT NULL, so this stands between the fill and the
        // key.
        SetNotNull(kPermissoes, kId);
        Execute->AddPrimaryKey(NewPrimaryKey(kPermissoes, kId));
    }
    // Only the layout without TIPO can promise this. Under the former key of GRUPO, TIPO and ITEM,
    // two rows may share GRUPO and ITEM and differ in TIPO. It stands outside the block above so
    // that a run stopped after the primary key still gets its index.
    if (ARestructure)
        AddIndexIfMissing(NewIndex(QStringLiteral("TB_ACESSO_PERMISSOES_UN01"), kPermissoes,
                                   {QStringLiteral("GRUPO"), QStringLiteral("ITEM")}, true));
}

// 3, 4. User profile and contacts; table-log links.
void TMigration_32::UsersAndLogs()
{
    const QString usuarios = QStringLiteral("TB_ACESSO_USUARIOS");
    if (!Execute->ColumnExists(QStringLiteral("PERFIL"), usuarios))
        Execute->ExecuteScript(QStringLiteral("ALTER TABLE TB_ACESSO_USUARIOS ADD PERFIL BLOB SUB_TYPE TEXT"));
    AddColumnIfMissing(usuarios, Text(QStringLiteral("FONE"), 20));
    AddColumnIfMissing(usuarios, Text(QStringLiteral("EMAIL"), 100));

    const QString log = QStringLiteral("LOG_TABELAS");
    for (const QString &column : {QStringLiteral("TABELA_ASSOCIADA"), QStringLiteral("REGISTRO_ASSOCIADO_CHAVE")}) {
        // An existing column may carry a NOT NULL rule, which is lifted; a missing one is created
        // nullable, so both paths end alike.
        if (Execute->ColumnExists(column, log))
            SetNullable(log, column);
        else
            Execute->AddColumn(Text(column, 255), log);
    }
    // Old rows get an empty text in place of null, while rows that already hold a value are
    // untouched.
    Sql(QStringLiteral("UPDATE LOG_TABELAS SET TABELA_ASSOCIADA = '' WHERE TABELA_ASSOCIADA IS NULL;"));
    Sql(QStringLiteral("UPDATE LOG_TABELAS SET REGISTRO_ASSOCIADO_CHAVE = '' WHERE REGISTRO_ASSOCIADO_CHAVE IS NULL;"));
    // Runs over the whole table each time; names already in upper case come out the same.
    Sql(QStringLiteral("UPDATE LOG_TABELAS SET TABELA = UPPER(TABELA);"));
}

// 5, 6. Taxpayers and invoices lose their activity keys; permits get CNAE lines.
void TMigration_32::PermitCnaeLines()
{
    // These keys tie ID_ATIVIDADE to the activities. They have to go before Services renames that
    // column and drops TB_ATIVIDADE.
    DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_153"), QStringLiteral("TB_CONTRIBUINTE"),
                                {QStringLiteral("ID_ATIVIDADE")}, TConstraintKind::ForeignKey);
    DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_169"), QStringLiteral("TB_NOTA_FISCAL"),
                                {QStringLiteral("ID_ATIVIDADE")}, TConstraintKind::ForeignKey);

    // The table is filled by joining permit, taxpayer and activity, so a permit whose taxpayer has
    // no activity gets no line. The activity id becomes the CNAE, and the line is marked 'S' as
    // the main one. Filling just an empty table keeps a second run from doubling the lines.
    const QString cnae = QStringLiteral("TB_ALVARA_CNAE");
    if (!Execute->TableExists(cnae))
        Message(QStringLiteral("Criando tabela \"TB_ALVARA_CNAE\""));
    CreateSequenceIfMissing(QStringLiteral("TB_ALVARA_CNAE_PK"));
    CreateTableIfMissing(NewTable(cnae, {Int(kId, false), Int(QStringLiteral("ALVARA_ID"), false),
                                         Text(QStringLiteral("CNAE"), 9, false), Text(QStringLiteral("DESCRICAO"), 200, false),
                                         Text(QStringLiteral("PRINCIPAL"), 1, false)}));
    AddPrimaryKeyIfMissing(NewPrimaryKey(cnae, kId));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_ALVARA_CNAE_FK01"), QStringLiteral("TB_ALVARA"),
                                         QStringLiteral("ID_ALVARA"), cnae, QStringLiteral("ALVARA_ID")));
    // The lines come from the activities, so only while those are still there.
    if (TableEmpty(cnae) && Execute->TableExists(QStringLiteral("TB_ATIVIDADE")) &&
        Execute->ColumnExists(QStringLiteral("ID_ATIVIDADE"), QStringLiteral("TB_CONTRIBUINTE")))
        Sql(QStringLiteral("insert into tb_alvara_cnae(id, alvara_id, cnae, descricao, principal) select "
                           "GEN_ID(TB_ALVARA_CNAE_PK, 1), alv.id_alvara, c.id_atividade, a.descricao, 'S' from   tb_alvara alv "
                           "  inner join tb_contribuinte c on (c.id_contribuinte = alv.id_contribuinte)   inner join "
                           "tb_atividade a on (a.id_atividade = c.id_atividade)"));
}

// 7, 8. The main CNAE of a taxpayer; the federal service list.
void TMigration_32::ServiceList()
{
    const QString contribuinteCnae = QStringLiteral("TB_CONTRIBUINTE_CNAE");
    // The column is nullable and gets no value here, so existing rows hold null in it.
    if (Execute->TableExists(contribuinteCnae) && !Execute->ColumnExists(QStringLiteral("PRINCIPAL"), contribuinteCnae)) {
        Message(CreatingFieldText(QStringLiteral("PRINCIPAL"), contribuinteCnae));
        Execute->AddColumn(Text(QStringLiteral("PRINCIPAL"), 1), contribuinteCnae);
    }

    const QString lista = QStringLiteral("TI_LCP116");
    CreateTableIfMissing(NewTable(lista, {Text(QStringLiteral("CODIGO"), 5, false), Text(QStringLiteral("DESCRICAO"), 500, false)}),
                         QStringLiteral("Criando tabela \"TI_LCP116\""));
    // The foreign key from TB_SERVICO needs a primary or unique key on CODIGO to refer to.
    AddPrimaryKeyIfMissing(NewPrimaryKey(lista, QStringLiteral("CODIGO")));
    SeedTableWhenEmpty(Connection(), lista, QStringLiteral("TI_LCP116.tsv"));
}

// 9 to 11. Services take the place of activities, ids kept.
void TMigration_32::Services()
{
    const QString servico = QStringLiteral("TB_SERVICO");
    // CODIGO_SERVICO is nullable because services copied from activities come without a code; the
    // insert below does not list it.
    CreateTableIfMissing(NewTable(servico, {Int(QStringLiteral("ID_SERVICO"), false), Text(QStringLiteral("CODIGO_SERVICO"), 5),
                                            Text(QStringLiteral("DESCRICAO"), 150, false),
                                            Rate(QStringLiteral("ISS_ALIQUOTA"), false),
                                            Text(QStringLiteral("INSS_COBRANCA"), 1, false), Rate(QStringLiteral("INSS_DEDUCAO")),
                                            Rate(QStringLiteral("IR_DEDUCAO")), Text(QStringLiteral("TAXA_COBRANCA"), 1, false),
                                            Rate(QStringLiteral("REDUCAO_BASE_CALCULO"), false),
                                            NewColumn(QStringLiteral("OBSERVACAO"), dtTEXT)}),
                         QStringLiteral("Criando tabela \"TB_SERVICO\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(servico, QStringLiteral("ID_SERVICO")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_SERVICO_FK01"), QStringLiteral("TI_LCP116"), QStringLiteral("CODIGO"),
                                         servico, QStringLiteral("CODIGO_SERVICO")));
    // Activity ids are copied unchanged into ID_SERVICO. Taxpayers and invoices therefore need
    // just a renamed column, not new values. The copy runs only into an empty service table, so a
    // restart does not insert the same ids twice.
    const QString atividade = QStringLiteral("TB_ATIVIDADE");
    if (Execute->TableExists(atividade) && TableEmpty(servico))
        Sql(QStringLiteral("insert into tb_servico(id_servico, descricao, iss_aliquota, inss_cobranca, inss_deducao, ir_deducao, "
                           "taxa_cobranca, reducao_base_calculo, observacao) select id_atividade, descricao, iss_aliquota, "
                           "inss_cobranca, inss_deducao, ir_deducao, taxa_cobranca, reducao_base_calculo, observacao from "
                           "tb_atividade "));
    CreateSequenceIfMissing(QStringLiteral("TB_SERVICO_PK"));
    const QString atividadeSequence = QStringLiteral("TB_ATIVIDADE_PK");
    if (Execute->SequenceExists(atividadeSequence)) {
        // New services must not reuse copied ids. If the activity sequence stands at 40 and the
        // service one at 0, the latter is set to 40 and the next id is 41; a service sequence
        // already at 45 is not turned back.
        const int32_t reached = SequenceValue(atividadeSequence);
        if (SequenceValue(QStringLiteral("TB_SERVICO_PK")) < reached)
            Execute->SetSequenceValue(NewSequence(QStringLiteral("TB_SERVICO_PK")), reached);
    }
    for (const char *table : {"TB_CONTRIBUINTE", "TB_NOTA_FISCAL"})
        RenameColumnIfExists(QString::fromLatin1(table), QStringLiteral("ID_ATIVIDADE"), QStringLiteral("ID_SERVICO"));
    // Both foreign keys wait for the copy and the rename: before that the column does not exist,
    // and its values would have no matching service.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_CONTRIBUINTE_FK01"), servico, QStringLiteral("ID_SERVICO"),
                                         QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("ID_SERVICO")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_NOTA_FISCAL_FK01"), servico, QStringLiteral("ID_SERVICO"),
                                         QStringLiteral("TB_NOTA_FISCAL"), QStringLiteral("ID_SERVICO")));

    Message(QStringLiteral("Alterando procedure \"TRIM_TABELAS\""));
    // Firebird does not drop a table that a stored procedure still uses, so the procedure is
    // replaced before the activities go.
    RunResourceScript(QStringLiteral("procedures/TRIM_TABELAS_3.sql"));

    // The table and its sequence go last, since the copy and the sequence step above read them. A
    // run stopped earlier still finds both.
    if (Execute->TableExists(atividade))
        Execute->DropTable(atividade);
    if (Execute->SequenceExists(atividadeSequence))
        Execute->DropSequence(NewSequence(atividadeSequence));
}

// 12 to 14. Permit fee flag, interest and fine revenues, optional log text.
void TMigration_32::ParameterColumns()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    const QString cobrar = QStringLiteral("ALVARA_COBRAR_TAXA");
    // The column is filled with 'S'; the empty third argument names no column to place it after.
    AddFilledColumn(parametros, Text(cobrar, 1), QString(), QStringLiteral("S"), true, CreatingFieldText(cobrar, parametros));
    AddColumnIfMissing(parametros, Int(QStringLiteral("ID_RECEITA_JUROS")));
    AddColumnIfMissing(parametros, Int(QStringLiteral("ID_RECEITA_MULTA")));
    SetNullable(QStringLiteral("LOG_GERAL"), QStringLiteral("HISTORICO"));
}

// 15. Shorter column names, each renamed while its old name is there.
void TMigration_32::ShorterColumnNames()
{
    for (const RRenamedColumns &table : ShorterNames()) {
        const QString name = QString::fromLatin1(table.Table);
        // One old name still present is enough to make the table pending; a table fully renamed
        // gives no message.
        const bool pending = std::any_of(table.Columns.begin(), table.Columns.end(), [&](const RRename &r) {
            return Execute->ColumnExists(QString::fromLatin1(r.Old), name);
        });
        if (!pending)
            continue;
        Message(QStringLiteral("Renomeando campos na tabela \"%1\"").arg(name));
        // Each pair is checked again, because a stopped run may have renamed just some of them.
        for (const RRename &r : table.Columns)
            RenameColumnIfExists(name, QString::fromLatin1(r.Old), QString::fromLatin1(r.New));
    }
}

// 16, value tables: a numeric key from a sequence, the former key kept unique.
void TMigration_32::ValueTableKeys()
{
    for (const RSurrogateKey &k : ValueTables()) {
        const QString table = QString::fromLatin1(k.Table);
        const QString unique = QString::fromLatin1(k.Unique);
        // Tested by the key's column, not by its name, as the old and new names can be equal.
        const bool keyed = KeyedById(table);
        // Both parts must be there to skip the table. When just the unique constraint is missing,
        // the key work below is passed over and the index alone is added.
        if (keyed && ConstraintExists(Connection(), unique, table, TConstraintKind::Unique))
            continue;
        Message(KeyMessage(table));
        if (!keyed) {
            // The new key may carry the former one's name: the former goes only while ID is unkeyed.
            DropConstraintByNameOrShape(*Execute, QString::fromLatin1(k.OldKey), table, k.Columns, TConstraintKind::PrimaryKey);
            const QString sequence = QString::fromLatin1(k.Sequence);
            CreateSequenceIfMissing(sequence);
            AddColumnIfMissing(table, Int(kId));
            // Numbers the rows that have none. If a stopped run left rows 1 to 3 numbered, those
            // stay and the rest continue from the sequence.
            Sql(QStringLiteral("UPDATE %1 SET ID = GEN_ID(%2, 1) WHERE ID IS NULL;").arg(table, sequence));
            // The fill above must leave no null, or the NOT NULL rule and the primary key could
            // not hold.
            SetNotNull(table, kId);
            Execute->AddPrimaryKey(NewPrimaryKey(QString::fromLatin1(k.NewKey), table, kId));
        }
        // Keeps the former key's promise: for TC_SELIC, there is still one row per year and month.
        AddIndexIfMissing(NewIndex(unique, table, k.Columns, true));
    }
}

// 16, properties: rows get an ID, the code and sequence number keep their meaning under new
// names, and launches and ITBI records point at the exact row.
void TMigration_32::PropertyKeys()
{
    // The view goes first and comes back last: while it is missing the work is unfinished.
    if (Execute->ColumnExists(kId, kImovel) && Execute->ViewExists(kView))
        return;
    Message(KeyMessage(kImovel));
    // The view depends on the property columns, and Firebird would refuse to change them while it
    // exists.
    if (Execute->ViewExists(kView))
        Execute->ExecuteScript(QStringLiteral("DROP VIEW VIEW_IMOVEL_ATUAL;"));
    // These foreign keys rest on the property table's composite primary key, which cannot be
    // dropped while they refer to it.
    for (const RPropertyReference &r : PropertyReferences()) {
        const QString table = QString::fromLatin1(r.Table);
        const QString former = QString::fromLatin1(r.FormerForeignKey);
        if (Execute->ForeignKeyExists(former, table))
            Execute->DropForeignKey(former, table);
    }

    // Read before the changes start; the same answer then governs both dropping the old key and
    // building the new one.
    const bool keyed = KeyedById(kImovel);
    // The shape is given in the old column names, so this must come before the two renames below.
    if (!keyed)
        DropConstraintByNameOrShape(*Execute, QStringLiteral("PKY_TB_IMOVEL"), kImovel,
                                    {QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}, TConstraintKind::PrimaryKey);
    AddColumnIfMissing(kImovel, Int(kId));
    RenameColumnIfExists(kImovel, QStringLiteral("ID_IMOVEL"), QStringLiteral("CODIGO"));
    RenameColumnIfExists(kImovel, QStringLiteral("ID_SEQUENCIA"), QStringLiteral("SEQUENCIAL"));
    // Row ids are drawn from a sequence of their own, because TB_IMOVEL_PK still holds the last
    // property code, which is needed further down.
    const QString rowSequence = QStringLiteral("TB_IMOVEL_PK_ID");
    if (!keyed) {
        CreateSequenceIfMissing(rowSequence);
        Sql(QStringLiteral("UPDATE TB_IMOVEL SET ID = GEN_ID(TB_IMOVEL_PK_ID, 1) WHERE ID IS NULL;"));
        SetNotNull(kImovel, kId);
        Execute->AddPrimaryKey(NewPrimaryKey(kImovel, kId));
    }
    // Code and sequence number lost their primary key above; this index keeps each pair unique, so
    // the fill statements find at most one row.
    AddIndexIfMissing(NewIndex(QStringLiteral("UNQ_TB_IMOVEL"), kImovel, {QStringLiteral("CODIGO"), QStringLiteral("SEQUENCIAL")}, true));

    // Codes continue where TB_IMOVEL_PK was; TB_IMOVEL_PK then continues the row ids. The
    // temporary sequence marks that this is not done yet; a code sequence still at zero has not
    // taken its value yet.
    if (Execute->SequenceExists(rowSequence)) {
        const QString codeSequence = QStringLiteral("SEQ_TB_IMOVEL_CODIGO");
        CreateSequenceIfMissing(codeSequence);
        // Say TB_IMOVEL_PK stands at 500 and the row ids have reached 800. The code sequence takes
        // 500, and then TB_IMOVEL_PK takes 800. If the run stops between the two and the drop, the
        // restart sees 500 here, not zero, and does not overwrite it with 800.
        if (SequenceValue(codeSequence) == 0)
            Execute->SetSequenceValue(NewSequence(codeSequence), SequenceValue(QStringLiteral("TB_IMOVEL_PK")));
        Execute->SetSequenceValue(NewSequence(QStringLiteral("TB_IMOVEL_PK")), SequenceValue(rowSequence));
        // Dropped last, because its presence is what brings a restarted run back into this block.
        Execute->DropSequence(NewSequence(rowSequence));
    }

    const QString pointer = QStringLiteral("ID_IMOVEL2");
    for (const RPropertyReference &r : PropertyReferences()) {
        const QString table = QString::fromLatin1(r.Table);
        // ID_SEQUENCIA marks a table still pointing by code and sequence number. Once it is gone
        // the pointer has been filled, and nothing more is due here.
        if (!Execute->ColumnExists(QStringLiteral("ID_SEQUENCIA"), table))
            continue;
        AddColumnIfMissing(table, Int(pointer));
        // A run stopped between the two column drops below leaves ID_SEQUENCIA without ID_IMOVEL.
        // The pointer was filled by then, and the statement would fail on the missing column.
        if (Execute->ColumnExists(QStringLiteral("ID_IMOVEL"), table))
            Sql(QString::fromLatin1(r.Fill));
    }
    for (const RPropertyReference &r : PropertyReferences()) {
        const QString table = QString::fromLatin1(r.Table);
        if (!Execute->ColumnExists(pointer, table))
            continue;
        // The old ID_IMOVEL must go first to free its name for the pointer. While ID_IMOVEL2
        // exists, a restarted run comes back here and finishes the drops and the rename.
        DropColumnIfExists(table, QStringLiteral("ID_IMOVEL"));
        DropColumnIfExists(table, QStringLiteral("ID_SEQUENCIA"));
        // The new name is the first argument and the old one the second.
        Execute->RenameColumn(QStringLiteral("ID_IMOVEL"), pointer, table);
    }
    // Added once both tables hold row ids in ID_IMOVEL and the property table has its primary key
    // on ID. Null pointers do not offend the key.
    for (const RPropertyReference &r : PropertyReferences())
        AddForeignKeyIfMissing(NewForeignKey(QString::fromLatin1(r.ForeignKey), kImovel, kId, QString::fromLatin1(r.Table),
                                             QStringLiteral("ID_IMOVEL")));
    // History and DAM rows keep the property code they hold; only the column name changes, so they
    // do not point at one exact row.
    RenameColumnIfExists(QStringLiteral("TB_IMOVEL_HISTORICO"), QStringLiteral("ID_IMOVEL"), QStringLiteral("CODIGO_IMOVEL"));
    RenameColumnIfExists(QStringLiteral("TB_DAM"), QStringLiteral("ID_IMOVEL"), QStringLiteral("CODIGO_IMOVEL"));

    Message(QStringLiteral("Alterando view \"VIEW_IMOVEL_ATUAL\""));
    // Creating the view is the closing act: together with the ID column, its presence makes the
    // next run return at once.
    Execute->ExecuteScript(CurrentPropertyView());
}

// 17. The permission table in its new layout where it had none, renamed keys, fresh hashes.
void TMigration_32::PermissionRows()
{
    // Read after PermissionIds, so a table that had the composite key has its ID by now and
    // normally skips the restructuring.
    const bool hasId = Execute->ColumnExists(kId, kPermissoes);
    // Once the kind column went, a run stopped before the keys were in place completes them.
    const bool unfinished = hasId && !Execute->ColumnExists(QStringLiteral("TIPO"), kPermissoes) &&
                            (!KeyedById(kPermissoes) ||
                             !ConstraintExists(Connection(), QStringLiteral("TB_ACESSO_PERMISSOES_UN01"), kPermissoes,
                                               TConstraintKind::Unique));
    if (!hasId || unfinished) {
        Message(QStringLiteral("Reestruturando tabela \"TB_ACESSO_PERMISSOES\""));
        KeyPermissionsById(true);
    }

    Message(QStringLiteral("Recalculando hashs em \"TB_ACESSO_PERMISSOES\""));
    RunInTransaction(Connection(), [&] {
        // The rows are fetched as a list before the loop starts, so the updates inside do not
        // affect what is being read.
        for (const QVariantList &row : QueryRows(Connection(), QStringLiteral("SELECT ID, GRUPO, ITEM, HASH FROM TB_ACESSO_PERMISSOES"))) {
            const int32_t id = row[0].toInt();
            const QString grupo = row[1].toString();
            // A key that is not in the map is its own default and stays as it is; TAB_ATIV becomes
            // TAB_SERV.
            const QString item = RenamedPermissionKeys().value(row[2].toString(), row[2].toString());
            // The hash covers the id, the group and the item, so it is taken from the new item
            // name. Changing any of the three elsewhere calls for a new hash.
            const QString hash = Tarvik::TSecurityHash::CalcularHashPermissao(id, grupo, item);
            // Rows whose key and hash already match are not written, so a second run leaves them
            // alone.
            if (item != row[2].toString() || hash != row[3].toString())
                Sql(QStringLiteral("UPDATE TB_ACESSO_PERMISSOES SET ITEM = :ITEM, HASH = :HASH WHERE ID = :ID"),
                    {{QStringLiteral("ITEM"), item}, {QStringLiteral("HASH"), hash}, {QStringLiteral("ID"), id}});
        }
    });
}

// Looks for a primary key made of ID alone; FindConstraint gives an empty text when there is none.
// The key's name plays no part.
bool TMigration_32::KeyedById(const QString &ATable)
{
    return !FindConstraint(Connection(), ATable, {kId}, TConstraintKind::PrimaryKey).isEmpty();
}

// Does nothing when the old name is gone or the new one is already taken, which makes it
// repeatable. Here the old name comes before the new one, the reverse of RenameColumn.
void TMigration_32::RenameColumnIfExists(const QString &ATable, const QString &AOld, const QString &ANew)
{
    if (Execute->ColumnExists(AOld, ATable) && !Execute->ColumnExists(ANew, ATable))
        Execute->RenameColumn(ANew, AOld, ATable);
}

int32_t TMigration_32::SequenceValue(const QString &ASequence) { return Execute->GetSequenceValue(NewSequence(ASequence)); }
