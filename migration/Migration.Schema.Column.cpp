/*
 * Fills a column description from either a name and type or the full set of values.
 */
#include "Migration.Schema.Column.h"

// Members not listed here keep the defaults set in the class, such as -1 for length.
TColumn::TColumn(const QString &_ColumnName, TDefine::DataTypes _ColumnType)
    : FColumnType(_ColumnType), FColumnName(_ColumnName)
{
}

TColumn::TColumn(const QString &_ColumnName, TDefine::DataTypes _ColumnType, int32_t _Length, int32_t _Precision,
                 bool _NullAllowed, bool _AutoIncrement, const QVariant &_DefaultValue)
    : FLength(_Length), FPrecision(_Precision), FDefaultValue(_DefaultValue), FColumnType(_ColumnType),
      FAutoIncrement(_AutoIncrement), FNullable(_NullAllowed), FColumnName(_ColumnName)
{
}
