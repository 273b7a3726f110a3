#pragma once
// A primary key; an empty name becomes "PKY_" + table (one default key name per table).

#include <QString>
#include <QStringList>

class TPrimaryKey {
public:
    TPrimaryKey(const QString &_Name, const QString &_Table, const QString &_Column);
    TPrimaryKey(const QString &_Name, const QString &_Table, const QStringList &_Columns);

    // "PKY_" + table + "_" + the joined column names, for migrations that want that form.
    static QString CreateName(const QString &_TableName, const QStringList &_ColumnNames);

    const QString &Name() const { return FName; }
    const QString &Table() const { return FTable; }
    const QStringList &Columns() const { return FColumns; }

private:
    QString FName;
    QString FTable;
    QStringList FColumns;
};
