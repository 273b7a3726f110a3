/*
 * Answers questions about foreign-key relations by asking a builder for a table's keys and keeping
 * the answer in a map, so each table name reaches the builder's key lookups once. The lookups
 * project one end of those keys or test whether there are detail keys. Dependent-row counts depend
 * on the row id, so they bypass the map and are fetched on each call. Construction fails with an
 * exception unless the connection's dialect is Firebird.
 */
#include "Tarvik.Persistence.Metadata.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <QLocale>

namespace Tarvik {

QList<RForeignKeyConstraint> TFirebirdMetadataBuilder::GetMasterTables(const QString &) { return {}; }

QList<RForeignKeyConstraint> TFirebirdMetadataBuilder::GetDetailTables(const QString &) { return {}; }

QList<RNumberOfDependenteRecords> TFirebirdMetadataBuilder::GetNumberOfDependenteRecords(const QString &,
                                                                                         const QVariant &, bool)
{
    return {};
}

namespace {

void requireFirebird(const IDBConnectionPtr &AConnection)
{
    // A null connection is looked up as an empty dialect name rather than dereferenced.
    const QString dialect = AConnection ? AConnection->SqlDialect() : QString();
    const TDialect *known = TDialect::Find(dialect);
    if (!known || known->Kind() != TSqlDialect::Firebird)
        throw ESqlDialectNotSupported(
            QStringLiteral("Não existe classe que implementeSql Dialect \"%1\" not supported").arg(dialect));
}

// "#,0": digits grouped in thousands with the process's separator, no decimals.
QString formatCount(int32_t count)
{
    // The default "C" locale omits group separators, so the option is cleared: 1234567 becomes
    // "1,234,567" there, or uses the separator of whichever default locale is set.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(count);
}

} // namespace

TDatabaseMetadata::TDatabaseMetadata(const IDBConnectionPtr &AConnection)
    : TDatabaseMetadata(AConnection, std::make_shared<TFirebirdMetadataBuilder>())
{
}

TDatabaseMetadata::TDatabaseMetadata(const IDBConnectionPtr &AConnection, IDatabaseMetadataBuilderPtr ABuilder)
    : FMetadataBuilder(std::move(ABuilder))
{
    // Throwing here abandons the construction, so no instance exists for another dialect.
    requireFirebird(AConnection);
}

const RTableMetadata &TDatabaseMetadata::tableMetadata(const QString &ATable)
{
    auto found = FTables.find(ATable);
    if (found == FTables.end()) {
        // Filled completely before it is stored: if either builder call throws, nothing is cached
        // and the next call tries again.
        RTableMetadata metadata;
        metadata.Table = ATable;
        metadata.MasterTables = FMetadataBuilder->GetMasterTables(ATable);
        metadata.DetailTables = FMetadataBuilder->GetDetailTables(ATable);
        found = FTables.emplace(ATable, std::move(metadata)).first;
    }
    // The reference stays valid while other tables are added, because std::map does not move its
    // nodes and no entry is erased here.
    return found->second;
}

bool TDatabaseMetadata::HasDetailTables(const QString &ATable) { return !tableMetadata(ATable).DetailTables.isEmpty(); }

QList<RTableColumn> TDatabaseMetadata::MasterTables(const QString &ATable)
{
    QList<RTableColumn> result;
    // Two keys to the same master table give two entries; duplicates are kept.
    for (const RForeignKeyConstraint &key : tableMetadata(ATable).MasterTables)
        result.append(key.Pk);
    return result;
}

QList<RTableColumn> TDatabaseMetadata::DetailTables(const QString &ATable)
{
    QList<RTableColumn> result;
    for (const RForeignKeyConstraint &key : tableMetadata(ATable).DetailTables)
        result.append(key.Fk);
    return result;
}

QList<RNumberOfDependenteRecords> TDatabaseMetadata::NumberOfDependenteRecords(const QString &ATable,
                                                                               const QVariant &AId,
                                                                               bool AOnlyMoreThenZero,
                                                                               bool ACascadeOnDelete)
{
    QList<RNumberOfDependenteRecords> result;
    const QList<RNumberOfDependenteRecords> counts =
        FMetadataBuilder->GetNumberOfDependenteRecords(ATable, AId, ACascadeOnDelete);
    // Without detail keys the result is empty, whatever the builder counted.
    if (tableMetadata(ATable).DetailTables.isEmpty())
        return result;
    // A count of 0 is dropped when AOnlyMoreThenZero is true and kept when it is false.
    for (const RNumberOfDependenteRecords &count : counts)
        if (count.RecordCount > 0 || !AOnlyMoreThenZero)
            result.append(count);
    return result;
}

QString TDatabaseMetadata::NumberOfDependenteRecordsText(const QString &ATable, const QVariant &AId,
                                                         bool AShowColumns)
{
    QString text;
    for (const RNumberOfDependenteRecords &count : NumberOfDependenteRecords(ATable, AId, true, false)) {
        text += count.DetailTable.Table;
        if (AShowColumns)
            text += QStringLiteral(" (") + count.DetailTable.Column + QLatin1Char(')');
        // With columns shown, table ORDERS, column CUSTOMER_ID and count 5 give "ORDERS
        // (CUSTOMER_ID)   (5)" and a carriage return, which also ends the last entry.
        text += QStringLiteral("   (") + formatCount(count.RecordCount) + QStringLiteral(")\r");
    }
    return text;
}

} // namespace Tarvik
