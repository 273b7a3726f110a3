#pragma once
// One-expression builders of the schema objects, so that a migration reads like a list of
// schema changes. They never set AutoIncrement, DefaultValue or Unicode: a migration that needs
// those calls the long TColumn constructor.

#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.Index.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type);
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length);
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, int32_t _Precision);
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, int32_t _Precision,
                  bool _NullAllowed);
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, bool _NullAllowed);
TColumn NewColumn(const QString &_Name, TDefine::DataTypes _Type, int32_t _Length, bool _NullAllowed);

TTable NewTable(const QString &_Name, std::vector<TColumn> _Columns);

// Keys without a name are named "PKY_" + table.
TPrimaryKey NewPrimaryKey(const QString &_Table, const QString &_Column);
TPrimaryKey NewPrimaryKey(const QString &_Table, const QStringList &_Columns);
TPrimaryKey NewPrimaryKey(const QString &_Name, const QString &_Table, const QString &_Column);
TPrimaryKey NewPrimaryKey(const QString &_Name, const QString &_Table, const QStringList &_Columns);

TForeignKey NewForeignKey(const QString &_Name, const QString &_ParentTable, const QString &_ParentColumn,
                          const QString &_ChildTable, const QString &_ChildColumn);
TForeignKey NewForeignKey(const QString &_Name, const QString &_ParentTable, const QStringList &_ParentColumns,
                          const QString &_ChildTable, const QStringList &_ChildColumns);

TIndex NewIndex(const QString &_Name, const QString &_Table, const QStringList &_Columns, bool _Unique);

TSequence NewSequence(const QString &_Name);
