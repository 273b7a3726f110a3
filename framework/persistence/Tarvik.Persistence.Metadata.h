#pragma once
// The database metadata service: a cache of table metadata over a builder for the connection's
// SQL dialect. Only Firebird has a builder, and it reports no foreign keys and no dependent rows.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Metadata.Interfaces.h"

#include <map>

namespace Tarvik {

class TFirebirdMetadataBuilder : public IDatabaseMetadataBuilder {
public:
    QList<RForeignKeyConstraint> GetMasterTables(const QString &ATable) override;
    QList<RForeignKeyConstraint> GetDetailTables(const QString &ATable) override;
    QList<RNumberOfDependenteRecords> GetNumberOfDependenteRecords(const QString &ATable, const QVariant &AId,
                                                                   bool ACascadeOnDelete) override;
};

// Used by one thread at a time: the cache is not guarded.
class TDatabaseMetadata : public IDatabaseMetadata {
public:
    // Raises ESqlDialectNotSupported unless the connection's dialect is "Firebird".
    explicit TDatabaseMetadata(const IDBConnectionPtr &AConnection);
    // The same check, with the builder given (a builder that reads a catalogue).
    TDatabaseMetadata(const IDBConnectionPtr &AConnection, IDatabaseMetadataBuilderPtr ABuilder);

    bool HasDetailTables(const QString &ATable) override;
    QList<RTableColumn> MasterTables(const QString &ATable) override;
    QList<RTableColumn> DetailTables(const QString &ATable) override;
    QList<RNumberOfDependenteRecords> NumberOfDependenteRecords(const QString &ATable, const QVariant &AId,
                                                                bool AOnlyMoreThenZero,
                                                                bool ACascadeOnDelete) override;
    QString NumberOfDependenteRecordsText(const QString &ATable, const QVariant &AId, bool AShowColumns) override;

private:
    const RTableMetadata &tableMetadata(const QString &ATable);

    IDatabaseMetadataBuilderPtr FMetadataBuilder;
    // Keyed by the name exactly as callers pass it; never refreshed while the service lives.
    std::map<QString, RTableMetadata> FTables;
};

} // namespace Tarvik
