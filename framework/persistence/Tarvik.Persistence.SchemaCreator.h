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

class TSchemaCreator {
public:
    explicit TSchemaCreator(std::vector<const TEntityDescriptor *> descriptors);
    explicit TSchemaCreator(const TMappingExplorer &explorer);

    // Schemas, tables (with primary and unique keys), sequences, then foreign keys.
    QStringList Statements(TSqlDialect dialect) const;
    // Runs the statements one by one on the connection (each commits on its own).
    void CreateSchema(const IDBConnectionPtr &connection) const;

    static QString ColumnType(TSqlDialect dialect, const TColumnInfo &column);

private:
    std::vector<const TEntityDescriptor *> FDescriptors;
};

} // namespace Tarvik
