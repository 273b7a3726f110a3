#pragma once
// An index; an empty name becomes "IDX_" + table + "_" + the joined column names.

#include <QString>
#include <QStringList>

class TIndex {
public:
    // Not unique, with the generated name.
    TIndex(const QString &_TableName, const QStringList &_ColumnNames);
    TIndex(const QString &_Name, const QString &_TableName, const QStringList &_ColumnNames, bool _Unique);

    const QString &Name() const { return FName; }
    const QString &TableName() const { return FTableName; }
    const QStringList &ColumnNames() const { return FColumnNames; }
    bool Unique() const { return FUnique; }

private:
    QString FName;
    QString FTableName;
    QStringList FColumnNames;
    bool FUnique = false;
};
