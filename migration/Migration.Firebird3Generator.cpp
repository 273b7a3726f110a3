/*
 * Supplies the Firebird 3 form of nullability changes, delegating the text to the base class.
 */
#include "Migration.Firebird3Generator.h"

QString TFirebird3Generator::SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                                        bool _NullAllowed)
{
    return AlterNullabilityStatement(_ColumnName, _TableName, _NullAllowed);
}
