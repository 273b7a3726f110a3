/*
 * Thin factory functions that turn one call into a schema object and run nothing against a
 * database. The shorter column overloads fill in the arguments they lack and forward to the
 * five-argument one; the key, index, table and sequence functions pass their arguments straight to
 * a constructor.
 */
#include "Migration.Builder.h"

#include <utility>

// Goes directly to the two-argument constructor, so its length, precision and null rule are that
// constructor's defaults, not the ones filled in below.
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type) { return TColumn(_Name, _Type); }

TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length)
{
    return NewColumn(_Name, _Type, _Length, -1, true);
}

TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, int32_t _Precision)
{
    return NewColumn(_Name, _Type, _Length, _Precision, true);
}

TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, int32_t _Precision,
                  bool _NullAllowed)
{
    // The other overloads that take a length or a null flag end here, so a change to the last two
    // arguments reaches them too.
    return TColumn(_Name, _Type, _Length, _Precision, _NullAllowed, false, QVariant());
}

TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, bool _NullAllowed)
{
    return NewColumn(_Name, _Type, -1, -1, _NullAllowed);
}

// The type of the fourth argument picks the overload: 10, false gives length 10, precision -1 and
// no nulls, while 10, 2 gives precision 2 and allows nulls.
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, bool _NullAllowed)
{
    return NewColumn(_Name, _Type, _Length, -1, _NullAllowed);
}

TTable NewTable(const QString &_Name, std::vector<TColumn> _Columns) { return TTable(_Name, std::move(_Columns)); }

TPrimaryKey NewPrimaryKey(const QString &_Table, const QString &_Column)
{
    return TPrimaryKey(QString(), _Table, _Column);
}

TPrimaryKey NewPrimaryKey(const QString &_Table, const QStringList &_Columns)
{
    return TPrimaryKey(QString(), _Table, _Columns);
}

TPrimaryKey NewPrimaryKey(const QString &_Name, const QString &_Table, const QString &_Column)
{
    return TPrimaryKey(_Name, _Table, _Column);
}

TPrimaryKey NewPrimaryKey(const QString &_Name, const QString &_Table, const QStringList &_Columns)
{
    return TPrimaryKey(_Name, _Table, _Columns);
}

// Parent comes before child, and all five arguments are strings, so a swapped pair still compiles.
TForeignKey NewForeignKey(const QString &_Name, const QString &_ParentTable, const QString &_ParentColumn,
                          const QString &_ChildTable, const QString &_ChildColumn)
{
    return TForeignKey(_Name, _ParentTable, _ParentColumn, _ChildTable, _ChildColumn);
}

TForeignKey NewForeignKey(const QString &_Name, const QString &_ParentTable, const QStringList &_ParentColumns,
                          const QString &_ChildTable, const QStringList &_ChildColumns)
{
    return TForeignKey(_Name, _ParentTable, _ParentColumns, _ChildTable, _ChildColumns);
}

TIndex NewIndex(const QString &_Name, const QString &_Table, const QStringList &_Columns, bool _Unique)
{
    return TIndex(_Name, _Table, _Columns, _Unique);
}

TSequence NewSequence(const QString &_Name) { return TSequence(_Name); }
