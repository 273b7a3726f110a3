/*
 * Stores both sides of a foreign key as column lists and builds key names on request.
 */
#include "Migration.Schema.ForeignKey.h"

#include "Migration.Schema.ConstraintHelper.h"

// Wraps each single column in a list, so one constructor does the storing.
TForeignKey::TForeignKey(const QString &_Name, const QString &_ParentTable, const QString &_ParentColumn,
                         const QString &_ChildTable, const QString &_ChildColumn)
    : TForeignKey(_Name, _ParentTable, QStringList{_ParentColumn}, _ChildTable, QStringList{_ChildColumn})
{
}

TForeignKey::TForeignKey(const QString &_Name, const QString &_ParentTable, const QStringList &_ParentColumns,
                         const QString &_ChildTable, const QStringList &_ChildColumns)
    : FName(_Name), FParentTable(_ParentTable), FParentColumns(_ParentColumns), FChildTable(_ChildTable),
      FChildColumns(_ChildColumns)
{
}

// Parent CLIENTE, child PEDIDO and column ID give fky_CLIENTE_ID_PEDIDO. The constructors do not
// call this; a caller passes the result as the name.
QString TForeignKey::CreateName(const QString &_ParentTableName, const QString &_ChildTableName,
                                const QStringList &_ParentColumnNames)
{
    return QStringLiteral("fky_") + _ParentTableName + QLatin1Char('_') +
           TConstraintHelper::nameFromColumns(_ParentColumnNames) + QLatin1Char('_') + _ChildTableName;
}
