#pragma once
// The generator for a PostgreSQL server: the database and extension statements, catalogue
// questions on PostgreSQL's own catalogue (names folded to lower case, as the server stores
// unquoted names, within the current schema) and PostgreSQL DDL where Firebird's differs.
// No migration of this system uses it; the factory does not hand it out.

#include "Migration.FirebirdGenerator.h"

class TPostgreSqlGenerator : public TFirebirdGenerator {
public:
    using TFirebirdGenerator::TFirebirdGenerator;
    // Closes the connection the generator worked on.
    ~TPostgreSqlGenerator() override;

    using TFirebirdGenerator::AddColumnStatement;
    using TFirebirdGenerator::PrimaryKeyExists;

    bool DatabaseExists(const QString &_DatabaseName) override;
    bool TableExists(const QString &_TableName) override;
    bool ColumnExists(const QString &_ColumnName, const QString &_TableName) override;
    bool IndexExists(const QString &_IndexName, const QString &_TableName) override;
    bool PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName) override;
    bool ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName) override;
    bool SequenceExists(const QString &_SequenceName) override;
    bool ViewExists(const QString &_ViewName) override;
    bool ProcedureExists(const QString &_ProcedureName) override;
    bool CheckExists(const QString &_CheckName, const QString &_TableName) override;
    bool ColumnNullable(const QString &_ColumnName, const QString &_TableName) override;

    QString CreateDatabaseStatement(const QString &_DatabaseName) override;
    QString DropDatabaseStatement(const QString &_DatabaseName) override;
    QString InstallExtensionStatement(const QString &_ExtensionName) override;
    QString RemoveExtensionStatement(const QString &_ExtensionName) override;
    // PostgreSQL places an added column last; a position or a column to follow is not kept.
    QString AddColumnStatement(const TColumn &_Column, const QString &_TableName, int32_t _Position) override;
    QString AddColumnStatement(const TColumn &_Column, const QString &_TableName,
                               const QString &_AfterColumn) override;
    QString RenameColumnStatement(const QString &_NewColumnName, const QString &_OldColumnName,
                                  const QString &_TableName) override;
    QString SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                       bool _NullAllowed) override;
    // The last value drawn (0 for a fresh sequence), as Firebird's GEN_ID(name, 0) reads it.
    QString GetSequenceValueStatement(const TSequence &_Sequence) override;
    // Makes the value the last one drawn, so the next one is NewValue + 1, as on Firebird.
    QString SetSequenceValueStatement(const TSequence &_Sequence, int32_t _NewValue) override;

protected:
    QString FirstRowStatement(const QString &AField, const QString &ATable) override;
    QString DataTypeName(TDefine::DataTypes AType) override;

private:
    bool ConstraintExists(const QString &AType, const QString &AName, const QString &ATableName);
};
