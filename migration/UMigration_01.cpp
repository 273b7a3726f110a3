/*
 * Adds the property and ITBI registries to the database, gives permits a due date, and turns the
 * former head of department's columns into signature lines. The helpers at the top only build
 * table and foreign key definitions in memory; Up() passes them to the guarded steps of
 * TKlvMigration, which skip what is already there, so a run that stopped halfway can be repeated.
 * The order matters: a referenced table and its primary key come before the foreign keys that
 * point at it, and parent rows are seeded before child rows. The permission rows for "ADMIN" come
 * last.
 */
#include "UMigration_01.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

namespace {

const QString kParametros = QStringLiteral("TB_PARAMETROS");

// These three shorthands make nullable columns unless false is passed, so a NOT NULL column is
// recognisable below by its trailing false.
TColumn Int(const QString &AName, bool ANullable = true) { return NewColumn(AName, dtINTEGER, ANullable); }
TColumn Text(const QString &AName, int32_t ALength, bool ANullable = true)
{
    return NewColumn(AName, dtVARCHAR, ALength, ANullable);
}
// NUMERIC(15,2), used for areas, frontages and the fraction of the ITBI natures as well as for
// amounts.
TColumn Money(const QString &AName, bool ANullable = true) { return NewColumn(AName, dtNUMERIC, 15, 2, ANullable); }

// The five revenue lines of a document: id, revenue kind, value kind, base, reference, value.
void AddRevenueLines(std::vector<TColumn> &AColumns)
{
    // Gives 5 times 6, so 30 columns, from REC1_ID to REC5_VALOR. The ids are nullable, so a
    // document with fewer than five revenues leaves the remaining lines empty. ChavesItbi counts
    // over the same 1 to 5 to build the foreign keys of the REC columns, so both loops need the
    // same bound.
    for (int i = 1; i <= 5; ++i) {
        const QString prefix = QStringLiteral("REC%1_").arg(i);
        AColumns.push_back(Int(prefix + QStringLiteral("ID")));
        AColumns.push_back(Text(prefix + QStringLiteral("TIPO_RECEITA"), 10));
        AColumns.push_back(Text(prefix + QStringLiteral("TIPO_VALOR"), 1));
        AColumns.push_back(NewColumn(prefix + QStringLiteral("BASE_CALCULO"), dtNUMERIC, 10, 2));
        AColumns.push_back(NewColumn(prefix + QStringLiteral("REFERENCIA"), dtNUMERIC, 10, 2));
        AColumns.push_back(Money(prefix + QStringLiteral("VALOR")));
    }
}

// The 22 factor columns of TB_IMOVEL. The list is used twice, for the columns and for their
// foreign keys, and its order sets both the column order and the key numbers: FATOR_OCUPACAO at
// index 0 gets TB_IMOVEL_FK07 and FATOR_FACHADA at index 21 gets FK28. A further entry would take
// FK29, which ChavesImovel already gives to ID_ISENCAO.
const QStringList kFatoresImovel{
    QStringLiteral("FATOR_OCUPACAO"),           QStringLiteral("FATOR_TOPOGRAFIA"),
    QStringLiteral("FATOR_SITUACAO_TERRENO"),   QStringLiteral("FATOR_PEDOLOGIA"),
    QStringLiteral("FATOR_UTILIZACAO"),         QStringLiteral("FATOR_PATRIMONIO"),
    QStringLiteral("FATOR_ISENTO_IPTU"),        QStringLiteral("FATOR_ISENTO_TSU"),
    QStringLiteral("FATOR_USO_IMOVEL"),         QStringLiteral("FATOR_LIMITACAO"),
    QStringLiteral("FATOR_CARACTERIZACAO"),     QStringLiteral("FATOR_REVESTIMENTO_EXTERNO"),
    QStringLiteral("FATOR_PISO"),               QStringLiteral("FATOR_FORRO"),
    QStringLiteral("FATOR_COBERTURA"),          QStringLiteral("FATOR_INSTALACAO_SANITARIA"),
    QStringLiteral("FATOR_POSICAO"),            QStringLiteral("FATOR_TIPO_CONSTRUCAO"),
    QStringLiteral("FATOR_ESTRUTURA"),          QStringLiteral("FATOR_ESTADO_CONSERVACAO"),
    QStringLiteral("FATOR_INSTALACAO_ELETRICA"), QStringLiteral("FATOR_FACHADA")};

// The columns are collected in the order they get in the table. ID_IMOVEL and ID_SEQUENCIA
// together form the primary key that Up() adds, so one ID_IMOVEL can occur in several rows with
// different ID_SEQUENCIA values.
TTable TabelaImovel()
{
    std::vector<TColumn> c{Int(QStringLiteral("ID_IMOVEL"), false), Int(QStringLiteral("ID_SEQUENCIA"), false),
                           Text(QStringLiteral("COMANDO"), 1, false)};
    for (const char *name : {"INSCRICAO_DISTRITO", "INSCRICAO_SETOR", "INSCRICAO_QUADRA", "INSCRICAO_LOTE",
                             "INSCRICAO_UNIDADE", "ID_PROPRIETARIO", "ID_FATOR_LOCALIZACAO", "LOGRADOURO_ID"})
        c.push_back(Int(QString::fromLatin1(name), false));
    c.push_back(Text(QStringLiteral("LOGRADOURO_NUMERO"), 20));
    c.push_back(Text(QStringLiteral("LOGRADOURO_COMPLEMENTO"), 50));
    c.push_back(Int(QStringLiteral("LOGRADOURO_ID_BAIRRO"), false));
    c.push_back(Text(QStringLiteral("LOGRADOURO_CEP"), 8));
    c.push_back(Int(QStringLiteral("CORRESPONDENCIA_ID"), false));
    c.push_back(Text(QStringLiteral("CORRESPONDENCIA_NUMERO"), 20));
    c.push_back(Text(QStringLiteral("CORRESPONDENCIA_COMPLEMENTO"), 50));
    c.push_back(Int(QStringLiteral("CORRESPONDENCIA_ID_BAIRRO"), false));
    c.push_back(Text(QStringLiteral("CORRESPONDENCIA_CEP"), 8));
    c.push_back(Money(QStringLiteral("AREA_TERRENO")));
    c.push_back(Money(QStringLiteral("AREA_UNIDADE")));
    c.push_back(Money(QStringLiteral("AREA_TOTAL_EDIFICACAO")));
    c.push_back(Int(QStringLiteral("QTD_PAVIMENTOS_EDIFICACAO")));
    c.push_back(Money(QStringLiteral("TESTADA_IMOVEL")));
    // Nullable, so a property can be stored before its factors are known; a foreign key does not
    // check a NULL.
    for (const QString &fator : kFatoresImovel)
        c.push_back(Int(fator));
    c.push_back(Int(QStringLiteral("ID_ISENCAO")));
    c.push_back(Text(QStringLiteral("SU_CALCAMENTO"), 1, false));
    c.push_back(Text(QStringLiteral("SU_CALCAMENTO_TIPO"), 30));
    c.push_back(Money(QStringLiteral("SU_CALCAMENTO_TESTADA")));
    c.push_back(Text(QStringLiteral("SU_ILUMINACAO"), 1, false));
    c.push_back(Money(QStringLiteral("SU_ILUMINACAO_TESTADA")));
    c.push_back(Text(QStringLiteral("SU_LIMPEZA"), 1, false));
    c.push_back(Money(QStringLiteral("SU_LIMPEZA_TESTADA")));
    for (const char *name : {"SU_AGUA", "SU_COLETA_LIXO", "SU_ESGOTO", "SU_SARJETA", "SU_GALERIA_PLUVIAL", "SU_TELEFONE",
                             "SU_FOSSA", "SU_POCO"})
        c.push_back(Text(QString::fromLatin1(name), 1, false));
    c.push_back(Int(QStringLiteral("ID_MOTIVO_CANCELAMENTO")));
    c.push_back(NewColumn(QStringLiteral("DATA"), dtTIMESTAMP, false));
    c.push_back(Text(QStringLiteral("USUARIO"), 20, false));
    return NewTable(QStringLiteral("TB_IMOVEL"), c);
}

// Expects the tables it points at to exist. TB_CONTRIBUINTE, TB_LOGRADOURO and TB_BAIRRO are not
// created by this migration, so they must be in the database beforehand; the others are created by
// earlier steps of Up().
std::vector<TForeignKey> ChavesImovel()
{
    const QString imovel = QStringLiteral("TB_IMOVEL");
    // Takes the child column first and reorders the arguments for NewForeignKey, which wants the
    // parent side before the child side. The number is padded to two digits, so 1 becomes
    // TB_IMOVEL_FK01.
    auto fk = [&](int n, const QString &column, const QString &parent, const QString &parentColumn) {
        return NewForeignKey(QStringLiteral("TB_IMOVEL_FK%1").arg(n, 2, 10, QLatin1Char('0')), parent, parentColumn, imovel,
                             column);
    };
    std::vector<TForeignKey> keys{
        fk(1, QStringLiteral("ID_PROPRIETARIO"), QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("ID_CONTRIBUINTE")),
        fk(2, QStringLiteral("ID_FATOR_LOCALIZACAO"), QStringLiteral("TB_FATOR_LOCALIZACAO"),
           QStringLiteral("ID_FATOR_LOCALIZACAO")),
        fk(3, QStringLiteral("LOGRADOURO_ID"), QStringLiteral("TB_LOGRADOURO"), QStringLiteral("ID_LOGRADOURO")),
        fk(4, QStringLiteral("LOGRADOURO_ID_BAIRRO"), QStringLiteral("TB_BAIRRO"), QStringLiteral("ID_BAIRRO")),
        fk(5, QStringLiteral("CORRESPONDENCIA_ID"), QStringLiteral("TB_LOGRADOURO"), QStringLiteral("ID_LOGRADOURO")),
        fk(6, QStringLiteral("CORRESPONDENCIA_ID_BAIRRO"), QStringLiteral("TB_BAIRRO"), QStringLiteral("ID_BAIRRO"))};
    // Runs from FK07 to FK28. All the factor columns point at the same TI_FATOR_ITENS.ID_ITEM, so
    // the database checks that an item exists but not that it belongs to the factor the column is
    // named after.
    for (int i = 0; i < kFatoresImovel.size(); ++i)
        keys.push_back(fk(7 + i, kFatoresImovel[i], QStringLiteral("TI_FATOR_ITENS"), QStringLiteral("ID_ITEM")));
    keys.push_back(fk(29, QStringLiteral("ID_ISENCAO"), QStringLiteral("TB_ISENCAO"), QStringLiteral("ID_ISENCAO")));
    keys.push_back(fk(30, QStringLiteral("ID_MOTIVO_CANCELAMENTO"), QStringLiteral("TB_MOTIVO_CANCELAMENTO"),
                      QStringLiteral("ID_MOTIVO_CANCELAMENTO")));
    return keys;
}

// Column types follow the keys they refer to: ID_IMOVEL with ID_SEQUENCIA repeats the two-part key
// of TB_IMOVEL, and NATUREZA_TRANSACAO has the two characters of TB_NATUREZA_ITBI.CODIGO. The 30
// revenue columns sit between BASE_CALCULO and VALOR_TOTAL_RECEITAS.
TTable TabelaItbi()
{
    std::vector<TColumn> c{Int(QStringLiteral("ID_ITBI"), false),
                           NewColumn(QStringLiteral("DATA_TRANSACAO"), dtDATE, false),
                           NewColumn(QStringLiteral("DATA_VENCIMENTO"), dtDATE, false),
                           Int(QStringLiteral("ID_IMOVEL"), false),
                           Int(QStringLiteral("ID_SEQUENCIA"), false),
                           Int(QStringLiteral("ID_ADQUIRENTE"), false),
                           Int(QStringLiteral("ID_TRANSMITENTE")),
                           Text(QStringLiteral("NATUREZA_TRANSACAO"), 2, false),
                           NewColumn(QStringLiteral("OBSERVACAO"), dtTEXT),
                           Text(QStringLiteral("FINANCIADO"), 1, false),
                           Int(QStringLiteral("TIPO_FINANCIAMENTO")),
                           Int(QStringLiteral("TIPO_INSTRUMENTO"), false),
                           Text(QStringLiteral("CARTORIO_NOTAS"), 100),
                           Text(QStringLiteral("CARTORIO_NOTAS_UF"), 2),
                           Text(QStringLiteral("CARTORIO_NOTAS_MUNICIPIO"), 100),
                           Text(QStringLiteral("TRANSMITIDA_TOTALIDADE"), 1, false),
                           Money(QStringLiteral("PORCAO_TRANSMITIDA")),
                           Text(QStringLiteral("HOUVE_CORRETAGEM"), 1, false),
                           Int(QStringLiteral("ID_CARTORIO"), false),
                           Text(QStringLiteral("MATRICULA_CARTORIO"), 20),
                           Money(QStringLiteral("VALOR_TRANSACAO")),
                           Money(QStringLiteral("VALOR_FINANCIADO")),
                           Money(QStringLiteral("BASE_CALCULO"))};
    AddRevenueLines(c);
    c.push_back(Money(QStringLiteral("VALOR_TOTAL_RECEITAS")));
    c.push_back(Int(QStringLiteral("QTD_IMPRESSAO")));
    c.push_back(Text(QStringLiteral("STATUS"), 1));
    c.push_back(NewColumn(QStringLiteral("CANCELAMENTO_DATA"), dtDATE));
    c.push_back(Text(QStringLiteral("CANCELAMENTO_MOTIVO"), 255));
    return NewTable(QStringLiteral("TB_ITBI"), c);
}

std::vector<TForeignKey> ChavesItbi()
{
    const QString itbi = QStringLiteral("TB_ITBI");
    // The first key has two columns, paired by position in both lists, because ID_IMOVEL alone
    // does not identify a row of TB_IMOVEL. The buyer and the transferor both refer to
    // TB_CONTRIBUINTE, but only ID_TRANSMITENTE may stay NULL.
    std::vector<TForeignKey> keys{
        NewForeignKey(QStringLiteral("TB_ITBI_FK01"), QStringLiteral("TB_IMOVEL"),
                      QStringList{QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}, itbi,
                      QStringList{QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}),
        NewForeignKey(QStringLiteral("TB_ITBI_FK02"), QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("ID_CONTRIBUINTE"),
                      itbi, QStringLiteral("ID_ADQUIRENTE")),
        NewForeignKey(QStringLiteral("TB_ITBI_FK03"), QStringLiteral("TB_CONTRIBUINTE"), QStringLiteral("ID_CONTRIBUINTE"),
                      itbi, QStringLiteral("ID_TRANSMITENTE")),
        NewForeignKey(QStringLiteral("TB_ITBI_FK04"), QStringLiteral("TB_NATUREZA_ITBI"), QStringLiteral("CODIGO"), itbi,
                      QStringLiteral("NATUREZA_TRANSACAO")),
        NewForeignKey(QStringLiteral("TB_ITBI_FK05"), QStringLiteral("TB_CARTORIO"), QStringLiteral("ID_CARTORIO"), itbi,
                      QStringLiteral("ID_CARTORIO"))};
    // Numbers continue after the five keys above: REC1_ID gets TB_ITBI_FK06 and REC5_ID gets
    // TB_ITBI_FK10. The guard in Up() goes by these names, so renumbering them would make a
    // repeated run take one key for another.
    for (int i = 1; i <= 5; ++i)
        keys.push_back(NewForeignKey(QStringLiteral("TB_ITBI_FK%1").arg(5 + i, 2, 10, QLatin1Char('0')),
                                     QStringLiteral("TB_RECEITA"), QStringLiteral("ID_RECEITA"), itbi,
                                     QStringLiteral("REC%1_ID").arg(i)));
    return keys;
}

} // namespace

// Each object has its own check, so a repeated run goes on from the first piece that is missing
// instead of stopping at the first one that exists. Messages belong to work that is really done,
// except for the permission step, which reports and runs each time. Data steps are tied to a
// condition that they or the step after them end, such as a nullable column, an empty table or an
// old column still present.
void TMigration_01::Up()
{
    // 1. Due date of permits.
    if (!Execute->ColumnExists(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("TB_ALVARA"))) {
        Message(CreatingFieldText(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("TB_ALVARA")));
        Execute->AddColumn(NewColumn(QStringLiteral("DATA_VENCIMENTO"), dtDATE), QStringLiteral("TB_ALVARA"),
                           QStringLiteral("DATA_LANCAMENTO"));
    }
    // Asks whether the column is still nullable, not whether it was added just now, so a run that
    // stopped after the add is completed here. Permits without a due date get their launch date
    // first, because existing NULLs do not fit a NOT NULL column.
    if (Execute->ColumnNullable(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("TB_ALVARA"))) {
        Sql(QStringLiteral("update tb_alvara set data_vencimento=data_lancamento where data_vencimento is null"));
        Execute->SetNullableColumn(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("TB_ALVARA"), false);
    }

    // 2. ITBI revenue of the parameters.
    if (!Execute->ColumnExists(QStringLiteral("ID_RECEITA_ITBI"), kParametros)) {
        Message(QStringLiteral("Modificando tabela \"TB_PARAMETROS\""));
        Execute->AddColumn(Int(QStringLiteral("ID_RECEITA_ITBI")), kParametros, QStringLiteral("ID_RECEITA_INSS"));
    }
    // Outside the block above on purpose: a run that added the column but stopped before the key
    // still gets it now.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_PARAMETROS_ID_RECEITA_ITBI"), QStringLiteral("TB_RECEITA"),
                                         QStringLiteral("ID_RECEITA"), kParametros, QStringLiteral("ID_RECEITA_ITBI")));

    // 3 to 5. Signature lines from the former head of department, while that column is there.
    QString previous = QStringLiteral("SECRETARIO_CARGO");
    // Each column is placed after the one before it, starting behind SECRETARIO_CARGO. The name
    // moves on even when a column already exists, so a partly finished run still puts the
    // remaining ones in the right place.
    for (const char *name : {"ASSINATURA_NOTA1", "ASSINATURA_NOTA2", "ASSINATURA_ALVARA1", "ASSINATURA_ALVARA2",
                             "ASSINATURA_ITBI1", "ASSINATURA_ITBI2"}) {
        AddColumnIfMissing(kParametros, Text(QString::fromLatin1(name), 100), previous);
        previous = QString::fromLatin1(name);
    }
    // CHEFE_NOME marks the copy as pending. Once it has been dropped, a repeated run no longer
    // touches the signature columns, so texts entered there later are kept. The UPDATE has no
    // WHERE and applies to all rows of the parameters.
    if (Execute->ColumnExists(QStringLiteral("CHEFE_NOME"), kParametros)) {
        // A statement that names a missing column fails as a whole, so without CHEFE_CARGO a
        // shorter UPDATE copies the name alone and leaves the second signature lines as they are.
        const bool withTitle = Execute->ColumnExists(QStringLiteral("CHEFE_CARGO"), kParametros);
        Sql(withTitle ? QStringLiteral("update tb_parametros set assinatura_nota1=chefe_nome, assinatura_nota2=chefe_cargo, "
                                       "assinatura_alvara1=chefe_nome, assinatura_alvara2=chefe_cargo, "
                                       "assinatura_itbi1=chefe_nome, assinatura_itbi2=chefe_cargo")
                      : QStringLiteral("update tb_parametros set assinatura_nota1=chefe_nome, "
                                       "assinatura_alvara1=chefe_nome, assinatura_itbi1=chefe_nome"));
    }
    // Only after the copy, as the old columns are its source. CHEFE_NOME goes first; if the run
    // stops between the two drops, the next one skips the copy and just drops CHEFE_CARGO.
    DropColumnIfExists(kParametros, QStringLiteral("CHEFE_NOME"));
    DropColumnIfExists(kParametros, QStringLiteral("CHEFE_CARGO"));

    // 6, 7. Factors of the property bulletin and their items.
    CreateTableIfMissing(NewTable(QStringLiteral("TI_FATOR"), {Text(QStringLiteral("FATOR"), 20, false),
                                                                Text(QStringLiteral("DESCRICAO"), 200, false)}),
                         QStringLiteral("Criando a tabela \"TI_FATOR\""));
    // Needed before TI_FATOR_ITENS_FK1 below, because a foreign key can only refer to a primary or
    // unique key.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TI_FATOR"), QStringLiteral("FATOR")));
    CreateTableIfMissing(NewTable(QStringLiteral("TI_FATOR_ITENS"),
                                  {Int(QStringLiteral("ID_ITEM"), false), Text(QStringLiteral("FATOR"), 20, false),
                                   Int(QStringLiteral("COD_ITEM"), false), Text(QStringLiteral("DESCRICAO"), 200, false)}),
                         QStringLiteral("Criando a tabela \"TI_FATOR_ITENS\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TI_FATOR_ITENS"), QStringLiteral("ID_ITEM")));
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TI_FATOR_ITENS_FK1"), QStringLiteral("TI_FATOR"),
                                         QStringLiteral("FATOR"), QStringLiteral("TI_FATOR_ITENS"), QStringLiteral("FATOR")));
    // Created ahead of the seeding, since a seed header may draw a column's value from a sequence.
    CreateSequenceIfMissing(QStringLiteral("TI_FATOR_ITENS_PK"));
    AddIndexIfMissing(NewIndex(QStringLiteral("TI_FATOR_ITENS_IDX1"), QStringLiteral("TI_FATOR_ITENS"),
                               {QStringLiteral("FATOR"), QStringLiteral("COD_ITEM")}, true));
    // Only the item table is asked, and that is enough: SeedTableWhenEmpty checks each table
    // again. If a run stopped after filling TI_FATOR, the next one writes nothing there and fills
    // only TI_FATOR_ITENS. The factors go first because the items refer to them.
    if (TableEmpty(QStringLiteral("TI_FATOR_ITENS"))) {
        Message(QStringLiteral("Inserindo dados na tabela \"TI_FATOR_ITENS\""));
        SeedTableWhenEmpty(Connection(), QStringLiteral("TI_FATOR"), QStringLiteral("TI_FATOR.tsv"));
        SeedTableWhenEmpty(Connection(), QStringLiteral("TI_FATOR_ITENS"), QStringLiteral("TI_FATOR_ITENS.tsv"));
    }

    // 8 to 10. Location factors, exemptions, cancellation reasons.
    struct RSimpleTable {
        const char *Table;
        const char *Key;
        const char *Column;
        // File name under seeds/, or nullptr for a table that starts out empty.
        const char *Seed;
    };
    // Three tables of the same shape, a numeric key and a text of 100 characters, go through one
    // sequence of steps. They have to exist before TB_IMOVEL gets its keys FK02, FK29 and FK30,
    // which point at them.
    for (const RSimpleTable &t : {RSimpleTable{"TB_FATOR_LOCALIZACAO", "ID_FATOR_LOCALIZACAO", "DESCRICAO", nullptr},
                                  RSimpleTable{"TB_ISENCAO", "ID_ISENCAO", "DESCRICAO", "TB_ISENCAO.tsv"},
                                  RSimpleTable{"TB_MOTIVO_CANCELAMENTO", "ID_MOTIVO_CANCELAMENTO", "DESCRICAO",
                                               "TB_MOTIVO_CANCELAMENTO.tsv"}}) {
        const QString table = QString::fromLatin1(t.Table);
        CreateTableIfMissing(NewTable(table, {Int(QString::fromLatin1(t.Key), false),
                                              Text(QString::fromLatin1(t.Column), 100, false)}),
                             QStringLiteral("Criando a tabela \"%1\"").arg(table));
        AddPrimaryKeyIfMissing(NewPrimaryKey(table, QString::fromLatin1(t.Key)));
        CreateSequenceIfMissing(table + QStringLiteral("_PK"));
        // The pointer is tested first, so TB_FATOR_LOCALIZACAO is neither queried nor seeded.
        if (t.Seed && TableEmpty(table)) {
            Message(QStringLiteral("Inserindo dados na tabela \"%1\"").arg(table));
            SeedTableWhenEmpty(Connection(), table, QString::fromLatin1(t.Seed));
        }
    }

    // 11. The property record.
    CreateTableIfMissing(TabelaImovel(), QStringLiteral("Criando a tabela \"TB_IMOVEL\""));
    CreateSequenceIfMissing(QStringLiteral("TB_IMOVEL_PK"));
    // Must be in place before step 15, whose TB_ITBI_FK01 refers to exactly this pair of columns.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_IMOVEL"), {QStringLiteral("ID_IMOVEL"), QStringLiteral("ID_SEQUENCIA")}));
    // Thirty keys, each checked by its own name: a run that stopped after FK12 continues with
    // FK13.
    for (const TForeignKey &key : ChavesImovel())
        AddForeignKeyIfMissing(key);

    // 12. Its history.
    CreateTableIfMissing(NewTable(QStringLiteral("TB_IMOVEL_HISTORICO"),
                                  {Int(QStringLiteral("ID_HISTORICO"), false), Int(QStringLiteral("ID_IMOVEL"), false),
                                   Text(QStringLiteral("TIPO_HISTORICO"), 20, false), Int(QStringLiteral("ID_DOCUMENTO")),
                                   NewColumn(QStringLiteral("HISTORICO"), dtTEXT, false),
                                   Text(QStringLiteral("USUARIO"), 20, false),
                                   NewColumn(QStringLiteral("DATA_HORA"), dtTIMESTAMP, false)}));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_IMOVEL_HISTORICO"), QStringLiteral("ID_HISTORICO")));
    CreateSequenceIfMissing(QStringLiteral("TB_IMOVEL_HISTORICO_PK"));
    // The history is tied to a property by this index alone. ID_IMOVEL by itself is not a key of
    // TB_IMOVEL, so no foreign key is declared for it.
    AddIndexIfMissing(NewIndex(QStringLiteral("TB_IMOVEL_HISTORICO_IDX1"), QStringLiteral("TB_IMOVEL_HISTORICO"),
                               {QStringLiteral("ID_IMOVEL")}, false));

    // 13. ITBI natures.
    CreateTableIfMissing(NewTable(QStringLiteral("TB_NATUREZA_ITBI"),
                                  {Text(QStringLiteral("CODIGO"), 2, false), Text(QStringLiteral("DESCRICAO"), 100, false),
                                   Text(QStringLiteral("PERMITIR_TRANSMITENTE"), 1, false),
                                   Money(QStringLiteral("FRACAO_SOBRE_VALOR_VENAL"), false)}),
                         QStringLiteral("Criando a tabela \"TB_NATUREZA_ITBI\""));
    // The key is the two-character code itself, so this table has no sequence.
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_NATUREZA_ITBI"), QStringLiteral("CODIGO")));
    if (TableEmpty(QStringLiteral("TB_NATUREZA_ITBI"))) {
        Message(QStringLiteral("Inserindo dadods na tabela \"TB_NATUREZA_ITBI\""));
        SeedTableWhenEmpty(Connection(), QStringLiteral("TB_NATUREZA_ITBI"), QStringLiteral("TB_NATUREZA_ITBI.tsv"));
    }

    // 14. Registry offices.
    CreateTableIfMissing(NewTable(QStringLiteral("TB_CARTORIO"),
                                  {Int(QStringLiteral("ID_CARTORIO"), false), Text(QStringLiteral("NOME"), 100, false)}),
                         QStringLiteral("Criando a tabela \"TB_CARTORIO\""));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_CARTORIO"), QStringLiteral("ID_CARTORIO")));
    // No offices are seeded. TB_ITBI.ID_CARTORIO is NOT NULL and a foreign key, so an office has
    // to be entered before the first ITBI can be stored.
    CreateSequenceIfMissing(QStringLiteral("TB_CARTORIO_PK"));

    // 15. ITBI records.
    CreateTableIfMissing(TabelaItbi(), QStringLiteral("Criando a tabela \"TB_ITBI\""));
    CreateSequenceIfMissing(QStringLiteral("TB_ITBI_PK"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_ITBI"), QStringLiteral("ID_ITBI")));
    // By now the tables for the property, the nature and the office exist from steps 11, 13 and
    // 14; TB_CONTRIBUINTE and TB_RECEITA have to come with the database.
    for (const TForeignKey &key : ChavesItbi())
        AddForeignKeyIfMissing(key);

    // 16. Parties of an ITBI.
    CreateTableIfMissing(NewTable(QStringLiteral("TB_ITBI_CONTRIBUINTES"),
                                  {Int(QStringLiteral("ID"), false), Int(QStringLiteral("ID_ITBI"), false),
                                   Text(QStringLiteral("TIPO"), 1, false), Text(QStringLiteral("CPF_CNPJ"), 14, false),
                                   Text(QStringLiteral("NOME"), 200, false), Money(QStringLiteral("VALOR_PAGO_CORRETAGEM"))}));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_ITBI_CONTRIBUINTES"), QStringLiteral("ID")));
    CreateSequenceIfMissing(QStringLiteral("TB_ITBI_CONTRIBUINTES_PK"));
    // Lets the database refuse a party whose ITBI does not exist; the primary key on
    // TB_ITBI.ID_ITBI from step 15 makes this possible.
    AddForeignKeyIfMissing(NewForeignKey(QStringLiteral("TB_ITBI_CONTRIBUINTES_FK01"), QStringLiteral("TB_ITBI"),
                                         QStringLiteral("ID_ITBI"), QStringLiteral("TB_ITBI_CONTRIBUINTES"),
                                         QStringLiteral("ID_ITBI")));
    AddIndexIfMissing(NewIndex(QStringLiteral("TB_ITBI_CONTRIBUINTES_IDX1"), QStringLiteral("TB_ITBI_CONTRIBUINTES"),
                               {QStringLiteral("ID_ITBI")}, false));

    // 17. Menus and classes of the new registries for the group "ADMIN".
    Message(QStringLiteral("Ajustando permissões"));
    // Runs without a check of its own, because granting a row that already exists only writes its
    // permission text and hash again.
    AjustarPermissoes();
}

// Collects 19 rows, 8 menus and 11 classes, and grants them in one call. A repeated run puts the
// permission texts listed here back, even if they were changed for "ADMIN" in the meantime. A menu
// or class added to the registries needs its name in one of the two lists to be granted here.
void TMigration_01::AjustarPermissoes()
{
    std::vector<RPermissionRow> rows;
    for (const char *menu : {"MenuTabelaLocalizacao", "MenuIsencoes", "MenuMotivoCancelamento", "MenuNaturezaITBI",
                             "MenuTabelaCartorios", "MenuImoveis", "MenuITBI", "MenuAtualizacao"})
        rows.push_back({QStringLiteral("M"), QString::fromLatin1(menu), QStringLiteral("A")});
    // A class is stored with its unit in front, so TCartorio becomes the item
    // "ClassesPersistentes.TCartorio". The item is part of the row's key and of its hash, so its
    // spelling must stay exact.
    for (const char *classe : {"TCartorio", "TFatorLocalizacao", "TIFator", "TIFatorItem", "TImovel", "TImovelHistorico",
                               "TIsencao", "TITBI", "TITBI_Contribuinte", "TMotivoCancelamento", "TNaturezaITBI"})
        rows.push_back({QStringLiteral("T"), QStringLiteral("ClassesPersistentes.") + QString::fromLatin1(classe),
                        QStringLiteral("AIED")});
    // The helper lives only for this statement, so the lambda's captured this cannot outlive the
    // migration. Each row is granted in its own transaction: a failure keeps the rows before it,
    // and the next run grants the whole list again. Without a group "ADMIN" nothing is written.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .GrantToGroup(QStringLiteral("ADMIN"), rows);
}
