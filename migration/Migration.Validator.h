#pragma once
// TValidator: the preconditions of the schema operations, asked of the database catalogue
// through the generator. Each check is named after the condition that must hold and raises its
// schema exception, with the object names and the optional message, when it does not.

#include "Migration.Generator.h"

#include <QString>

class TValidator {
public:
    explicit TValidator(IGeneratorPtr AGenerator);

    void TableExists(const QString &_Table, const QString &_Msg = QString());
    void TableNotExists(const QString &_Table, const QString &_Msg = QString());
    void ColumnExists(const QString &_Column, const QString &_Table, const QString &_Msg = QString());
    void ColumnNotExists(const QString &_Column, const QString &_Table, const QString &_Msg = QString());
    void ColumnNullable(const QString &_Column, const QString &_Table, const QString &_Msg = QString());
    void ColumnNotNullable(const QString &_Column, const QString &_Table, const QString &_Msg = QString());
    void ColumnNotHaveNullValue(const QString &_Column, const QString &_Table, const QString &_Msg = QString());
    void ColumnNotHaveDuplicateValue(const QString &_Column, const QString &_Table,
                                     const QString &_Msg = QString());
    void IndexExists(const TIndex &_Index);
    void IndexExists(const QString &_IndexName, const QString &_TableName, const QString &_Msg = QString());
    void IndexNotExists(const TIndex &_Index);
    void IndexNotExists(const QString &_IndexName, const QString &_TableName, const QString &_Msg = QString());
    void SequenceExists(const QString &_SequenceName, const QString &_Msg = QString());
    void SequenceNotExists(const QString &_SequenceName, const QString &_Msg = QString());
    // Any primary key of the table.
    void PrimaryKeyExists(const QString &_TableName, const QString &_Msg = QString());
    // That primary key of the table.
    void PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName, const QString &_Msg);
    void PrimaryKeyNotExists(const QString &_TableName, const QString &_Msg = QString());
    void ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTable,
                          const QString &_Msg = QString());
    void ForeignKeyNotExists(const QString &_ForeignKeyName, const QString &_ChildTable,
                             const QString &_Msg = QString());

private:
    IGeneratorPtr FGenerator;
};
