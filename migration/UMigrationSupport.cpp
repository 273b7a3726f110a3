/*
 * Carries out what numbered migrations have in common: reading embedded resources, running SQL
 * with bound values, loading tab-separated rows into tables, and schema steps that first ask
 * whether they are still needed. Seed text goes through ParseSeedTsv into TSeedRows, which yields
 * one INSERT text and one parameter list per row, and the rows are written inside
 * RunInTransaction. The guarded TKlvMigration methods ask the executor or the system catalogue
 * before they change the schema.
 */
#include "UMigrationSupport.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

#include <QFile>
#include <QStringList>

// Stands outside any namespace because Q_INIT_RESOURCE declares a function that has to be found in
// the global one. Without the call the linker can leave out the resources of a static library, and
// no ":/migration/" path would open.
static void InitMigrationResources()
{
    // Resources of a static library are registered on first use.
    static const bool initialised = [] {
        Q_INIT_RESOURCE(migration);
        return true;
    }();
    (void)initialised;
}

QString MigrationResourceText(const QString &APath)
{
    InitMigrationResources();
    QFile file(QStringLiteral(":/migration/") + APath);
    if (!file.open(QIODevice::ReadOnly))
        throw Tarvik::Exception(QStringLiteral("Recurso da migração não encontrado: \"%1\".").arg(APath));
    return QString::fromUtf8(file.readAll());
}

namespace {

Tarvik::IQueryPtr NewQuery(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql, const TSqlParams &AParams)
{
    Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(AConnection);
    query->SQL() << ASql;
    for (const auto &[name, value] : AParams)
        query->setParamValue(name, value);
    return query;
}


} // namespace

void ExecuteSql(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql, const TSqlParams &AParams)
{
    NewQuery(AConnection, ASql, AParams)->ExecSQL();
}

// An empty result gives an invalid QVariant. The existence checks therefore select the constant 1,
// so that isValid() tells whether a row is there, whatever its columns hold.
QVariant QueryScalar(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql, const TSqlParams &AParams)
{
    Tarvik::IQueryPtr query = NewQuery(AConnection, ASql, AParams);
    query->Open();
    const QVariant value = query->getDataset().Eof() ? QVariant() : query->Fields()[0].Value();
    query->Close();
    return value;
}

std::vector<QVariantList> QueryRows(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql,
                                    const TSqlParams &AParams)
{
    Tarvik::IQueryPtr query = NewQuery(AConnection, ASql, AParams);
    query->Open();
    std::vector<QVariantList> rows;
    for (Tarvik::TDataSet &data = query->getDataset(); !data.Eof(); data.Next()) {
        QVariantList row;
        for (int i = 0; i < query->Fields().Count(); ++i)
            row << query->Fields()[i].Value();
        rows.push_back(row);
    }
    query->Close();
    return rows;
}

// The resource is read before the table is looked at, so a missing seed file raises even when the
// table already has rows.
int SeedTableWhenEmpty(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AResource)
{
    return SeedTableFromTsv(AConnection, ATable, MigrationResourceText(QStringLiteral("seeds/") + AResource));
}

namespace {

// The rows of a seed TSV: its header split into columns (with the sequence a column draws from,
// or an empty text) and each data line split into fields.
struct TSeedRows {
    // Columns, Sequences and each entry of Rows have the same length, and one index means the same
    // column in all of them.
    QStringList Columns;
    QStringList Sequences;
    std::vector<QStringList> Rows;
};

// Splits on bare tabs and line breaks without any quoting, so a field can hold neither. The
// callers parse before they open their transaction, so a malformed line raises with nothing
// written.
TSeedRows ParseSeedTsv(const QString &ATable, const QString &ATsv)
{
    QStringList lines = ATsv.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    TSeedRows seed;
    if (lines.isEmpty())
        return seed;
    for (const QString &field : lines.takeFirst().split(QLatin1Char('\t'))) {
        const QStringList parts = field.split(QLatin1Char(':'));
        seed.Columns << Tarvik::RequireSqlIdentifier(parts[0]);
        seed.Sequences << (parts.size() > 1 ? Tarvik::RequireSqlIdentifier(parts[1]) : QString());
    }
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        // A sequence column still needs its field in each data line, although SeedParams passes
        // over its text.
        if (fields.size() != seed.Columns.size())
            throw Tarvik::Exception(QStringLiteral("Linha de dados inválida para a tabela \"%1\": %2").arg(ATable, line));
        seed.Rows.push_back(fields);
    }
    return seed;
}

// Fields that are not empty are bound as text, numbers and dates included, and the database
// converts them to the column's type.
QVariant FieldValue(const QString &AField) { return AField.isEmpty() ? QVariant() : QVariant(AField); }

// INSERT of one seed row: bound fields, sequence columns drawn from their sequence.
QString SeedInsertSql(const QString &ATable, const TSeedRows &ASeed)
{
    // Placeholders are numbered by column position, gaps included: ID drawn from SEQ_X followed by
    // a plain NOME gives VALUES (GEN_ID(SEQ_X, 1), :P1), with no :P0.
    QStringList values;
    for (int i = 0; i < ASeed.Columns.size(); ++i)
        values << (ASeed.Sequences[i].isEmpty() ? QStringLiteral(":P%1").arg(i)
                                                : QStringLiteral("GEN_ID(%1, 1)").arg(ASeed.Sequences[i]));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(ATable, ASeed.Columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

// Skips the same columns as SeedInsertSql, so the bound names match the placeholders; change the
// two together.
TSqlParams SeedParams(const TSeedRows &ASeed, const QStringList &ARow)
{
    TSqlParams params;
    for (int i = 0; i < ASeed.Columns.size(); ++i)
        if (ASeed.Sequences[i].isEmpty())
            params.emplace_back(QStringLiteral("P%1").arg(i), FieldValue(ARow[i]));
    return params;
}

} // namespace

int SeedTableFromTsv(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &ATsv)
{
    const QString table = Tarvik::RequireSqlIdentifier(ATable);
    if (QueryScalar(AConnection, QStringLiteral("SELECT FIRST 1 1 FROM ") + table).isValid())
        return 0;
    const TSeedRows seed = ParseSeedTsv(ATable, ATsv);
    const QString sql = SeedInsertSql(table, seed);
    // A failing row undoes the earlier ones, so the table is empty again for the next run.
    // Sequence values already drawn are not given back, as Firebird's generators stand outside
    // transactions.
    RunInTransaction(AConnection, [&] {
        for (const QStringList &row : seed.Rows)
            ExecuteSql(AConnection, sql, SeedParams(seed, row));
    });
    return static_cast<int>(seed.Rows.size());
}

int UpsertRowsFromTsv(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &ATsv,
                      const QStringList &AKeyColumns)
{
    const QString table = Tarvik::RequireSqlIdentifier(ATable);
    const TSeedRows seed = ParseSeedTsv(ATable, ATsv);
    QStringList match, assign;
    std::vector<int> keyFields;
    // With the header ID:SEQ_X, CODIGO, NOME and the key CODIGO, match gets "CODIGO = :P1" and
    // assign gets "NOME = :P2"; ID lands in neither, so a row already there keeps its id. Key
    // columns need a plain header, since SeedParams binds nothing for a sequence column.
    for (int i = 0; i < seed.Columns.size(); ++i) {
        if (AKeyColumns.contains(seed.Columns[i])) {
            match << QStringLiteral("%1 = :P%2").arg(seed.Columns[i]).arg(i);
            keyFields.push_back(i);
        } else if (seed.Sequences[i].isEmpty())
            assign << QStringLiteral("%1 = :P%2").arg(seed.Columns[i]).arg(i);
    }
    // Without this check a key column absent from the header would drop out of the WHERE, and the
    // UPDATE could reach rows it does not mean.
    if (match.size() != AKeyColumns.size())
        throw Tarvik::Exception(QStringLiteral("Os dados da tabela \"%1\" não trazem todas as colunas da chave.").arg(ATable));
    const QString where = match.join(QStringLiteral(" AND "));
    const QString exists = QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2").arg(table, where);
    const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, assign.join(QStringLiteral(", ")), where);
    const QString insert = SeedInsertSql(table, seed);
    int inserted = 0;
    RunInTransaction(AConnection, [&] {
        for (const QStringList &row : seed.Rows) {
            const TSqlParams params = SeedParams(seed, row);
            TSqlParams keyParams;
            for (const int i : keyFields)
                keyParams.emplace_back(QStringLiteral("P%1").arg(i), FieldValue(row[i]));
            // Sees what this transaction has already written: of two lines with one key, the first
            // is inserted and the second updates it, and the count rises by one. Key fields must
            // be filled, because an empty one is bound as NULL and equals nothing in SQL.
            if (QueryScalar(AConnection, exists, keyParams).isValid()) {
                // When the header has only key and sequence columns, the SET list is empty and the
                // UPDATE text would not be valid SQL.
                if (!assign.isEmpty())
                    ExecuteSql(AConnection, update, params);
            } else {
                ExecuteSql(AConnection, insert, params);
                ++inserted;
            }
        }
    });
    return inserted;
}

int UpsertTableRows(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AResource,
                    const QStringList &AKeyColumns)
{
    return UpsertRowsFromTsv(AConnection, ATable, MigrationResourceText(QStringLiteral("seeds/") + AResource), AKeyColumns);
}

// --- TKlvMigration -----------------------------------------------------------------------------

int32_t TKlvMigration::Version() const
{
    // A class without a version attribute yields -1, and its messages carry that number.
    const std::optional<MigrationVersion> version = VersionAttribute();
    return version ? version->Version() : -1;
}

void TKlvMigration::Message(const QString &AText) { Notify(std::make_shared<TMessageLog>(Version(), AText)); }

bool TKlvMigration::TableEmpty(const QString &ATable)
{
    return !Scalar(QStringLiteral("SELECT FIRST 1 1 FROM ") + Tarvik::RequireSqlIdentifier(ATable)).isValid();
}

QString TKlvMigration::CreatingFieldText(const QString &AColumn, const QString &ATable)
{
    return QStringLiteral("Criando campo \"%1\" na tabela \"%2\"").arg(AColumn, ATable);
}

// Only the table's name is asked, so a table that exists with other columns is left as it is. The
// message goes out just when a creation follows.
bool TKlvMigration::CreateTableIfMissing(const TTable &ATable, const QString &AMessage)
{
    if (Execute->TableExists(ATable.TableName()))
        return false;
    if (!AMessage.isEmpty())
        Message(AMessage);
    Execute->CreateTable(ATable);
    return true;
}

bool TKlvMigration::AddColumnIfMissing(const QString &ATable, const TColumn &AColumn, const QString &AAfter)
{
    if (Execute->ColumnExists(AColumn.ColumnName(), ATable))
        return false;
    if (AAfter.isEmpty())
        Execute->AddColumn(AColumn, ATable);
    else
        Execute->AddColumn(AColumn, ATable, AAfter);
    return true;
}

// Tells three states apart. A missing column is added, filled and, if asked, made NOT NULL. A
// column that is there but still nullable while ANotNull is set marks a stopped run: its NULLs are
// filled and the change is completed. A column already NOT NULL is left alone and the result is
// false. Without ANotNull only the run that adds the column fills it, so later NULLs stay.
bool TKlvMigration::AddFilledColumn(const QString &ATable, const TColumn &AColumn, const QString &AAfter,
                                    const QVariant &AValue, bool ANotNull, const QString &AMessage)
{
    const QString column = Tarvik::RequireSqlIdentifier(AColumn.ColumnName());
    const bool added = !Execute->ColumnExists(column, ATable);
    if (added && !AMessage.isEmpty())
        Message(AMessage);
    if (added)
        AddColumnIfMissing(ATable, AColumn, AAfter);
    if (added || (ANotNull && Execute->ColumnNullable(column, ATable)))
        Sql(QStringLiteral("UPDATE %1 SET %2 = :VALOR WHERE %2 IS NULL").arg(Tarvik::RequireSqlIdentifier(ATable), column),
            {{QStringLiteral("VALOR"), AValue}});
    if (ANotNull)
        SetNotNull(ATable, column);
    return added;
}

// RDB$RELATION_FIELDS leads from the column to its domain, and RDB$FIELDS holds that domain's type
// code, 261 for a Firebird blob. An unknown column gives no row, hence an invalid QVariant,
// toInt() 0 and false. Names must be spelled as the catalogue stores them.
bool TKlvMigration::ColumnIsBlob(const QString &ATable, const QString &AColumn)
{
    return Scalar(QStringLiteral("SELECT F.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS R "
                                 "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                 "WHERE R.RDB$RELATION_NAME = :TABELA AND R.RDB$FIELD_NAME = :CAMPO"),
                  {{QStringLiteral("TABELA"), ATable}, {QStringLiteral("CAMPO"), AColumn}})
               .toInt() == 261;
}

void TKlvMigration::RunResourceScript(const QString &APath) { Execute->ExecuteScript(MigrationResourceText(APath)); }

void TKlvMigration::SetNotNull(const QString &ATable, const QString &AColumn)
{
    if (Execute->ColumnNullable(AColumn, ATable))
        Execute->SetNullableColumn(AColumn, ATable, false);
}

void TKlvMigration::SetNullable(const QString &ATable, const QString &AColumn)
{
    if (!Execute->ColumnNullable(AColumn, ATable))
        Execute->SetNullableColumn(AColumn, ATable, true);
}

void TKlvMigration::DropColumnIfExists(const QString &ATable, const QString &AColumn)
{
    if (Execute->ColumnExists(AColumn, ATable))
        Execute->DropColumn(AColumn, ATable);
}

// An existing sequence keeps its current value, so ids already handed out are not drawn again.
void TKlvMigration::CreateSequenceIfMissing(const QString &ASequence)
{
    if (!Execute->SequenceExists(ASequence))
        Execute->CreateSequence(NewSequence(ASequence));
}

// Asked by table and not by key name, since a table can have just one primary key.
void TKlvMigration::AddPrimaryKeyIfMissing(const TPrimaryKey &AKey)
{
    if (!Execute->PrimaryKeyExists(AKey.Table()))
        Execute->AddPrimaryKey(AKey);
}

void TKlvMigration::AddForeignKeyIfMissing(const TForeignKey &AKey)
{
    if (!Execute->ForeignKeyExists(AKey.Name(), AKey.ChildTable()))
        Execute->AddForeignKey(AKey);
}

void TKlvMigration::AddIndexIfMissing(const TIndex &AIndex)
{
    // Asked by name in the catalogue: a unique index is kept as a constraint of that name.
    if (!Scalar(QStringLiteral("SELECT FIRST 1 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = :NAME"),
                {{QStringLiteral("NAME"), AIndex.Name()}})
             .isValid())
        Execute->AddIndex(AIndex);
}
