#pragma once
// Records and interfaces of the database metadata service: which tables a table references,
// which tables reference it, and how many rows depend on one of its rows.

#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>

namespace Tarvik {

struct RTableColumn {
    QString Table;
    QString Column;
};

struct RNumberOfDependenteRecords {
    RTableColumn DetailTable;
    int32_t RecordCount = 0;
};

struct RForeignKeyConstraint {
    RTableColumn Pk; // the referenced (master) table and column
    RTableColumn Fk; // the referencing (detail) table and column
    bool CascadeOnDelete = false;
};

struct RTableMetadata {
    QString Table;
    // This table's own foreign keys: Fk is this table.
    QList<RForeignKeyConstraint> MasterTables;
    // Foreign keys of other tables that reference this table: Pk is this table.
    QList<RForeignKeyConstraint> DetailTables;
};

class IDatabaseMetadata {
public:
    virtual ~IDatabaseMetadata() = default;
    virtual bool HasDetailTables(const QString &ATable) = 0;
    virtual QList<RTableColumn> MasterTables(const QString &ATable) = 0;
    virtual QList<RTableColumn> DetailTables(const QString &ATable) = 0;
    virtual QList<RNumberOfDependenteRecords> NumberOfDependenteRecords(const QString &ATable, const QVariant &AId,
                                                                        bool AOnlyMoreThenZero,
                                                                        bool ACascadeOnDelete) = 0;
    virtual QString NumberOfDependenteRecordsText(const QString &ATable, const QVariant &AId, bool AShowColumns) = 0;
};

// Reads the catalogue of one SQL dialect.
class IDatabaseMetadataBuilder {
public:
    virtual ~IDatabaseMetadataBuilder() = default;
    virtual QList<RForeignKeyConstraint> GetMasterTables(const QString &ATable) = 0;
    virtual QList<RForeignKeyConstraint> GetDetailTables(const QString &ATable) = 0;
    virtual QList<RNumberOfDependenteRecords> GetNumberOfDependenteRecords(const QString &ATable, const QVariant &AId,
                                                                           bool ACascadeOnDelete) = 0;
};

using IDatabaseMetadataPtr = std::shared_ptr<IDatabaseMetadata>;
using IDatabaseMetadataBuilderPtr = std::shared_ptr<IDatabaseMetadataBuilder>;

} // namespace Tarvik
