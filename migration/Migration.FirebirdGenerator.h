#pragma once
// The generator for Firebird: catalogue questions on the RDB$ system tables, Firebird DDL.
// This class speaks the Firebird 2.5 dialect; TFirebird3Generator and TPostgreSqlGenerator
// change the few operations where their product differs.

#include "Migration.Generator.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <optional>

class TFirebirdGenerator : public IGenerator {
public:
    // Questions and version-table statements run on this connection for the generator's life.
    explicit TFirebirdGenerator(const Tarvik::IDBConnectionPtr &AConnection);

    int32_t getCurrentVersion() override;
    bool getIsUpdating() override;
    void updateCurrentVersion(int32_t _Version) override;
    void updateIsUpdating(bool _IsUpdating) override;

    bool DatabaseExists(const QString &_DatabaseName) override;
    bool TableExists(const QString &_TableName) override;
    bool ColumnExists(const QString &_ColumnName, const QString &_TableName) override;
    bool IndexExists(const QString &_IndexName, const QString &_TableName) override;
    bool PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName) override;
    bool PrimaryKeyExists(const QString &_TableName) override;
    bool ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName) override;
    bool SequenceExists(const QString &_SequenceName) override;
    bool ViewExists(const QString &_ViewName) override;
    bool ProcedureExists(const QString &_ProcedureName) override;
    bool CheckExists(const QString &_CheckName, const QString &_TableName) override;
    bool ColumnNullable(const QString &_ColumnName, const QString &_TableName) override;
    bool ColumnHaveNullValue(const QString &_ColumnName, const QString &_TableName) override;
    bool ColumnHaveDuplicateValue(const QString &_ColumnName, const QString &_TableName) override;
    bool Exists(const TIndex &_Index) override;
    bool Exists(const TPrimaryKey &_PrimaryKey) override;
    bool Exists(const TForeignKey &_ForeignKey) override;

    QString CreateDatabaseStatement(const QString &_DatabaseName) override;
    QString DropDatabaseStatement(const QString &_DatabaseName) override;
    QString CreateTableStatement(const TTable &_Table) override;
    QString CreateTableStatement(const TTable &_Table, const QString &_Options) override;
    QString DropTableStatement(const QString &_TableName) override;
    QString InstallExtensionStatement(const QString &_ExtensionName) override;
    QString RemoveExtensionStatement(const QString &_ExtensionName) override;
    QString AddColumnStatement(const TColumn &_Column, const QString &_TableName) override;
    QString AddColumnStatement(const TColumn &_Column, const QString &_TableName, int32_t _Position) override;
    QString AddColumnStatement(const TColumn &_Column, const QString &_TableName,
                               const QString &_AfterColumn) override;
    QString DropColumnStatement(const QString &_ColumnName, const QString &_TableName) override;
    QString AddIndexStatement(const TIndex &_Index) override;
    QString DropIndexStatement(const TIndex &_Index) override;
    QString DropIndexStatement(const QString &_IndexName, const QString &_TableName, bool _Unique) override;
    QString CreateSequenceStatement(const TSequence &_Sequence) override;
    QString DropSequenceStatement(const TSequence &_Sequence) override;
    QString GetSequenceValueStatement(const TSequence &_Sequence) override;
    QString SetSequenceValueStatement(const TSequence &_Sequence, int32_t _NewValue) override;
    QString AddPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey) override;
    QString DropPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey) override;
    QString DropPrimaryKeyStatement(const QString &_PrimaryKeyName, const QString &_TableName) override;
    QString AddForeignKeyStatement(const TForeignKey &_ForeignKey) override;
    QString DropForeignKeyStatement(const TForeignKey &_ForeignKey) override;
    QString DropForeignKeyStatement(const QString &_ForeignKeyName, const QString &_ChildTableName) override;
    QString AddCheckStatement(const QString &_CheckName, const QString &_TableName, const QString &_Source) override;
    QString DropCheckStatement(const QString &_CheckName, const QString &_TableName) override;
    QString RenameColumnStatement(const QString &_NewColumnName, const QString &_OldColumnName,
                                  const QString &_TableName) override;
    QString SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                       bool _NullAllowed) override;
    QString WrapName(const QString &_Name) override;

    void SetConfigure(const TConfigurePtr &_Configure) override;
    TConfigurePtr GetConfigure() override;

protected:
    using TParams = QList<QPair<QString, QVariant>>;

    // Runs a question on the work query (SQL lines, parameters bound by name) and
    // answers the first field of its first row; none when there is no row.
    std::optional<QVariant> Ask(const QStringList &ASql, const TParams &AParams = {});
    // The first field of the first row as an integer; 0 when there is no row or it is null.
    int32_t AskInteger(const QStringList &ASql, const TParams &AParams = {});

    // The version-table read of one column of the first row.
    virtual QString FirstRowStatement(const QString &AField, const QString &ATable);
    // The type name of a column; raises for types the database does not take.
    virtual QString DataTypeName(TDefine::DataTypes AType);
    // Name, type, size suffix and NOT NULL.
    QString ColumnDefinition(const TColumn &AColumn);
    // Checked names joined with "," and no spaces.
    static QString JoinColumnNames(const QStringList &ANames);
    // "ALTER TABLE " + table + " DROP CONSTRAINT " + name.
    static QString DropConstraintStatement(const QString &AName, const QString &ATableName);
    // The standard form of a nullability change (Firebird 3 and PostgreSQL).
    static QString AlterNullabilityStatement(const QString &AColumnName, const QString &ATableName, bool ANullable);
    // The settings, which must have been set.
    const TConfigure &Configure() const;

    Tarvik::IDBConnectionPtr FConnection;

private:
    // The one-based position right after that column, or after the last one when it is not found.
    int32_t PositionAfter(const QString &ATableName, const QString &AAfterColumn);
    // Writes one column of the version row: updates the row, or inserts one into an empty table.
    void WriteVersionRow(const QString &AField, const QString &AInsertValues, const QString &AUpdateValue,
                         const TParams &AParams);

    TConfigurePtr FConfigure;
    Tarvik::IQueryPtr FQuery;
};
