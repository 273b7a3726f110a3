/*
 * Describes a foreign key as a value that is set by its constructor and then only read.
 */
#pragma once
// A foreign key of ChildTable(ChildColumns) referencing ParentTable(ParentColumns).
// An empty name stays empty.

#include <QString>
#include <QStringList>

class TForeignKey {
public:
    TForeignKey(const QString &_Name, const QString &_ParentTable, const QString &_ParentColumn,
                const QString &_ChildTable, const QString &_ChildColumn);
    // Columns pair up by position: parent A, B with child X, Y means X references A and Y
    // references B. The lists are stored as given, so the caller keeps them equally long and in
    // matching order.
    TForeignKey(const QString &_Name, const QString &_ParentTable, const QStringList &_ParentColumns,
                const QString &_ChildTable, const QStringList &_ChildColumns);

    // "fky_" + parent table + "_" + the joined parent columns + "_" + child table.
    static QString CreateName(const QString &_ParentTableName, const QString &_ChildTableName,
                              const QStringList &_ParentColumnNames);

    // The getters return references into this object, valid only while it lives.
    const QString &Name() const { return FName; }
    const QString &ParentTable() const { return FParentTable; }
    const QStringList &ParentColumns() const { return FParentColumns; }
    const QString &ChildTable() const { return FChildTable; }
    const QStringList &ChildColumns() const { return FChildColumns; }

private:
    QString FName;
    QString FParentTable;
    QStringList FParentColumns;
    QString FChildTable;
    QStringList FChildColumns;
};
