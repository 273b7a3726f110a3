#include "UMigrationSupport.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

#include <QFile>
#include <QStringList>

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

int SeedTableWhenEmpty(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AResource)
{
    return SeedTableFromTsv(AConnection, ATable, MigrationResourceText(QStringLiteral("seeds/") + AResource));
}

int SeedTableFromTsv(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &ATsv)
{
    const QString table = Tarvik::RequireSqlIdentifier(ATable);
    if (QueryScalar(AConnection, QStringLiteral("SELECT FIRST 1 1 FROM ") + table).isValid())
        return 0;

    QStringList lines = ATsv.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    if (lines.isEmpty())
        return 0;
    const QStringList header = lines.takeFirst().split(QLatin1Char('\t'));
    QStringList columns, values;
    std::vector<int> boundFields; // field index of each bound parameter
    for (int i = 0; i < header.size(); ++i) {
        const QStringList parts = header[i].split(QLatin1Char(':'));
        columns << Tarvik::RequireSqlIdentifier(parts[0]);
        if (parts.size() > 1) {
            values << QStringLiteral("GEN_ID(%1, 1)").arg(Tarvik::RequireSqlIdentifier(parts[1]));
        } else {
            values << QStringLiteral(":P%1").arg(i);
            boundFields.push_back(i);
        }
    }
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    int written = 0;
    RunInTransaction(AConnection, [&] {
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            const QStringList fields = line.split(QLatin1Char('\t'));
            if (fields.size() != header.size())
                throw Tarvik::Exception(QStringLiteral("Linha de dados inválida para a tabela \"%1\": %2").arg(ATable, line));
            TSqlParams params;
            for (const int i : boundFields)
                params.emplace_back(QStringLiteral("P%1").arg(i), fields[i].isEmpty() ? QVariant() : QVariant(fields[i]));
            ExecuteSql(AConnection, sql, params);
            ++written;
        }
    });
    return written;
}

// --- TKlvMigration -----------------------------------------------------------------------------

int32_t TKlvMigration::Version() const
{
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

void TKlvMigration::CreateSequenceIfMissing(const QString &ASequence)
{
    if (!Execute->SequenceExists(ASequence))
        Execute->CreateSequence(NewSequence(ASequence));
}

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
