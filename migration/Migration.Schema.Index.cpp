/*
 * Builds index descriptions and makes sure each has a name.
 */
#include "Migration.Schema.Index.h"

#include "Migration.Schema.ConstraintHelper.h"

TIndex::TIndex(const QString &_TableName, const QStringList &_ColumnNames)
    : TIndex(QString(), _TableName, _ColumnNames, false)
{
}

TIndex::TIndex(const QString &_Name, const QString &_TableName, const QStringList &_ColumnNames, bool _Unique)
    : FName(_Name), FTableName(_TableName), FColumnNames(_ColumnNames), FUnique(_Unique)
{
    // Runs after the table and columns are stored, since it reads both: PEDIDO with ID and DATA
    // gives IDX_PEDIDO_ID_DATA.
    if (FName.isEmpty())
        FName = QStringLiteral("IDX_") + FTableName + QLatin1Char('_') + TConstraintHelper::nameFromColumns(FColumnNames);
}
