/*
 * Builds primary key descriptions and their names.
 */
#include "Migration.Schema.PrimaryKey.h"

#include "Migration.Schema.ConstraintHelper.h"

TPrimaryKey::TPrimaryKey(const QString &_Name, const QString &_Table, const QString &_Column)
    : TPrimaryKey(_Name, _Table, QStringList{_Column})
{
}

TPrimaryKey::TPrimaryKey(const QString &_Name, const QString &_Table, const QStringList &_Columns)
    : FName(_Name), FTable(_Table), FColumns(_Columns)
{
    // The columns play no part in this default: table ITEM gives PKY_ITEM for one column or
    // several.
    if (FName.isEmpty())
        FName = QStringLiteral("PKY_") + FTable;
}

// ITEM with ID and SEQ gives PKY_ITEM_ID_SEQ, unlike the constructor's default.
QString TPrimaryKey::CreateName(const QString &_TableName, const QStringList &_ColumnNames)
{
    return QStringLiteral("PKY_") + _TableName + QLatin1Char('_') + TConstraintHelper::nameFromColumns(_ColumnNames);
}
