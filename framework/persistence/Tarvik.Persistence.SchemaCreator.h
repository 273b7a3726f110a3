#pragma once
// Creates the tables, keys and sequences of a set of mapped classes on an empty database (tests
// and new installations; an existing database evolves through the migrations).
//
// Classes mapping one table are merged into one table; every association gets a foreign key to
// its target's table, and a list without a back reference one from its foreign column to the
// owner's table, when that table is in the set.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QStringList>

#include <vector>

namespace Tarvik {

class TMappingExplorer;

// A single-column foreign key: Column of Table refers to TargetColumn of TargetTable (tables
// qualified as the classes map them).
struct TMappedForeignKey {
    QString Table;
    QString Column;
    QString TargetTable;
    QString TargetColumn;
    // The class whose table must be in the set for the key to be made with it: the target of an
    // association, the item of a list (whose table gets the column); none for a joined table's key.
    const TEntityDescriptor *Needs = nullptr;
    bool operator==(const TMappedForeignKey &other) const
    {
        return Table == other.Table && Column == other.Column && TargetTable == other.TargetTable &&
               TargetColumn == other.TargetColumn;
    }
};

class TSchemaCreator {
public:
    explicit TSchemaCreator(std::vector<const TEntityDescriptor *> descriptors);
    explicit TSchemaCreator(const TMappingExplorer &explorer);

    // Schemas, tables (with primary and unique keys), sequences, then foreign keys.
    QStringList Statements(TSqlDialect dialect) const;
    // Every foreign key the classes call for, whatever set their targets are in.
    std::vector<TMappedForeignKey> ForeignKeys() const;
    static QString ForeignKeyStatement(const TMappedForeignKey &key);
    // Runs the statements one by one on the connection (each commits on its own).
    void CreateSchema(const IDBConnectionPtr &connection) const;

    static QString ColumnType(TSqlDialect dialect, const TColumnInfo &column);

private:
    std::vector<const TEntityDescriptor *> FDescriptors;
};

} // namespace Tarvik
