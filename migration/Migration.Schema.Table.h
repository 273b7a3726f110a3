#pragma once
// A table to create: its name and its columns in order.

#include "Migration.Schema.Column.h"

#include <QString>

#include <vector>

class TTable {
public:
    TTable(const QString &_TableName, std::vector<TColumn> _Columns);

    const QString &TableName() const { return FTableName; }
    const std::vector<TColumn> &Columns() const { return FColumns; }

private:
    QString FTableName;
    std::vector<TColumn> FColumns;
};
