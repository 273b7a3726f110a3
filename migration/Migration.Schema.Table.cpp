/*
 * Takes the columns by value and moves them into place.
 */
#include "Migration.Schema.Table.h"

#include <utility>

TTable::TTable(const QString &_TableName, std::vector<TColumn> _Columns)
    : FTableName(_TableName), FColumns(std::move(_Columns))
{
}
