/*
 * Joins column names: ID and CODE give ID_CODE.
 */
#include "Migration.Schema.ConstraintHelper.h"

QString TConstraintHelper::nameFromColumns(const QStringList &_ColumnNames)
{
    return _ColumnNames.join(QLatin1Char('_'));
}
