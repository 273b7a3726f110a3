/*
 * Turns the generator's yes-or-no answers into preconditions: a check returns quietly when its
 * condition holds and throws an exception of its own kind when it does not. Each check asks the
 * generator again, so the result holds only for the moment of the call. A method is named for the
 * state it requires, and the exception for the state it found.
 */
#include "Migration.Validator.h"

#include "Migration.Exception.h"

TValidator::TValidator(IGeneratorPtr AGenerator) : FGenerator(std::move(AGenerator)) {}

void TValidator::TableExists(const QString &_Table, const QString &_Msg)
{
    // The optional message travels with the exception, here and in the other checks.
    if (!FGenerator->TableExists(_Table))
        throw ETableNotExist(_Table, _Msg);
}

void TValidator::TableNotExists(const QString &_Table, const QString &_Msg)
{
    if (FGenerator->TableExists(_Table))
        throw ETableExist(_Table, _Msg);
}

void TValidator::ColumnExists(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    // The exception names both column and table, since a column name alone could belong to several
    // tables.
    if (!FGenerator->ColumnExists(_Column, _Table))
        throw EColumnNotExist(_Column, _Table, _Msg);
}

void TValidator::ColumnNotExists(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    if (FGenerator->ColumnExists(_Column, _Table))
        throw EColumnExist(_Column, _Table, _Msg);
}

void TValidator::ColumnNullable(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    // The PostgreSQL generator reports a missing column as nullable, so this check does not prove
    // that the column exists; use ColumnExists for that.
    if (!FGenerator->ColumnNullable(_Column, _Table))
        throw EColumnNotIsNullable(_Column, _Table, _Msg);
}

void TValidator::ColumnNotNullable(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    // For the same reason a missing column can fail here as already nullable.
    if (FGenerator->ColumnNullable(_Column, _Table))
        throw EColumnAlreadyNullable(_Column, _Table, _Msg);
}

void TValidator::ColumnNotHaveNullValue(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    // Looks at the stored rows and not at the column's definition: a nullable column without nulls
    // passes.
    if (FGenerator->ColumnHaveNullValue(_Column, _Table))
        throw EColumnHaveNullValues(_Column, _Table, _Msg);
}

void TValidator::ColumnNotHaveDuplicateValue(const QString &_Column, const QString &_Table, const QString &_Msg)
{
    // Also a question about the data, so the answer can change as rows are added.
    if (FGenerator->ColumnHaveDuplicateValue(_Column, _Table))
        throw EColumnHaveDuplicateValues(_Column, _Table, _Msg);
}

// Uses the index's own name, which TIndex generates when none was given, so the index must have
// been created under that same name.
void TValidator::IndexExists(const TIndex &_Index) { IndexExists(_Index.Name(), _Index.TableName()); }

void TValidator::IndexExists(const QString &_IndexName, const QString &_TableName, const QString &_Msg)
{
    // On the PostgreSQL generator a unique index does not count, so it fails here and passes
    // IndexNotExists.
    if (!FGenerator->IndexExists(_IndexName, _TableName))
        throw EIndexNotExist(_IndexName, _Msg);
}

void TValidator::IndexNotExists(const TIndex &_Index) { IndexNotExists(_Index.Name(), _Index.TableName()); }

void TValidator::IndexNotExists(const QString &_IndexName, const QString &_TableName, const QString &_Msg)
{
    if (FGenerator->IndexExists(_IndexName, _TableName))
        throw EIndexExist(_IndexName, _TableName, _Msg);
}

void TValidator::SequenceExists(const QString &_SequenceName, const QString &_Msg)
{
    if (!FGenerator->SequenceExists(_SequenceName))
        throw ESequenceNotExist(_SequenceName, _Msg);
}

void TValidator::SequenceNotExists(const QString &_SequenceName, const QString &_Msg)
{
    if (FGenerator->SequenceExists(_SequenceName))
        throw ESequenceExist(_SequenceName, _Msg);
}

void TValidator::PrimaryKeyExists(const QString &_TableName, const QString &_Msg)
{
    // Asks by table alone, without naming a key.
    if (!FGenerator->PrimaryKeyExists(_TableName))
        throw EPrimaryKeyNotExist(_TableName, _Msg);
}

void TValidator::PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName, const QString &_Msg)
{
    // Here the first text is the key's name and the second the table; in the shorter overload the
    // first is the table. The exception reports the table, not the key that was asked for.
    if (!FGenerator->PrimaryKeyExists(_PrimaryKeyName, _TableName))
        throw EPrimaryKeyNotExist(_TableName, _Msg);
}

void TValidator::PrimaryKeyNotExists(const QString &_TableName, const QString &_Msg)
{
    if (FGenerator->PrimaryKeyExists(_TableName))
        throw EPrimaryKeyExist(_TableName, _Msg);
}

void TValidator::ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTable, const QString &_Msg)
{
    // The table is the child, the one that holds the key, not the one it references.
    if (!FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTable))
        throw EForeignKeyNotExist(_ForeignKeyName, _ChildTable, _Msg);
}

void TValidator::ForeignKeyNotExists(const QString &_ForeignKeyName, const QString &_ChildTable,
                                     const QString &_Msg)
{
    // On the PostgreSQL generator an empty key name always counts as not existing, so it passes
    // here and fails ForeignKeyExists.
    if (FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTable))
        throw EForeignKeyExist(_ForeignKeyName, _ChildTable, _Msg);
}
