#pragma once
// A column as a migration describes it: a value, set once by its constructor.

#include "Migration.Define.h"

#include <QString>
#include <QVariant>

#include <cstdint>

class TColumn {
public:
    // Nullable, no size, no scale, no default, not auto-increment.
    TColumn(const QString &_ColumnName, TDefine::DataTypes _ColumnType);
    TColumn(const QString &_ColumnName, TDefine::DataTypes _ColumnType, int32_t _Length, int32_t _Precision,
            bool _NullAllowed, bool _AutoIncrement, const QVariant &_DefaultValue);

    int32_t Length() const { return FLength; }
    int32_t Precision() const { return FPrecision; }
    const QVariant &DefaultValue() const { return FDefaultValue; }
    bool Unicode() const { return FUnicode; }
    TDefine::DataTypes ColumnType() const { return FColumnType; }
    bool AutoIncrement() const { return FAutoIncrement; }
    bool Nullable() const { return FNullable; }
    const QString &ColumnName() const { return FColumnName; }

private:
    int32_t FLength = -1;
    int32_t FPrecision = -1;
    QVariant FDefaultValue;
    bool FUnicode = false;
    TDefine::DataTypes FColumnType;
    bool FAutoIncrement = false;
    bool FNullable = true;
    QString FColumnName;
};
