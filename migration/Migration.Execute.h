#pragma once
// TExecute: the one object through which migrations change the schema and run their SQL.
// A schema operation checks its preconditions (TValidator), asks the generator for the statement
// and runs it at once as a script, committed command by command: there is no transaction around
// a statement text, an operation or a migration. It also keeps the version table.

#include "Migration.Generator.h"
#include "Migration.Validator.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QString>

#include <cstdint>
#include <memory>

class TExecute {
public:
    // Without a generator raises "None Generator defined in "TExecute.Create()"" before anything
    // is made. The connection is the one the statements run on for the executor's whole life.
    // AIgnoreErrors is kept and consulted by nothing.
    TExecute(const Tarvik::IDBConnectionPtr &AConnection, const IGeneratorPtr &AGenerator,
             bool AIgnoreErrors = false);
    TExecute(const TExecute &) = delete;
    TExecute &operator=(const TExecute &) = delete;

    const Tarvik::IDBConnectionPtr &Connection() const { return FConnection; }
    const IGeneratorPtr &Generator() const { return FGenerator; }

    // --- schema operations -------------------------------------------------------------------
    void CreateTable(const TTable &_Table);
    void CreateTable(const TTable &_Table, const QString &_Options);
    void DropTable(const QString &_TableName);
    // Added as the table's last column.
    void AddColumn(const TColumn &_Column, const QString &_TableName);
    void AddColumn(const TColumn &_Column, const QString &_TableName, const QString &_AfterColumn);
    void AddColumn(const TColumn &_Column, const QString &_TableName, int32_t _Position);
    void DropColumn(const QString &_ColumnName, const QString &_TableName);
    void RenameColumn(const QString &_NewColumnName, const QString &_OldColumnName, const QString &_TableName);
    // Making a column NOT NULL requires it to be nullable now and to hold no NULL.
    void SetNullableColumn(const QString &_Column, const QString &_Table, bool _NullAllowed);
    void AddIndex(const TIndex &_Index);
    void DropIndex(const TIndex &_Index);
    void DropIndex(const QString &_IndexName, const QString &_TableName, bool _Unique);
    void AddPrimaryKey(const TPrimaryKey &_PrimaryKey);
    void DropPrimaryKey(const TPrimaryKey &_PrimaryKey);
    void DropPrimaryKey(const QString &_PrimaryKeyName, const QString &_Table);
    void AddForeignKey(const TForeignKey &_ForeignKey);
    void DropForeignKey(const TForeignKey &_ForeignKey);
    void DropForeignKey(const QString &_ForeignKeyName, const QString &_ChildTable);
    // Checks are not validated: the database reports a duplicate or missing one.
    void AddCheck(const QString &_CheckName, const QString &_TableName, const QString &_Source);
    void DropCheck(const QString &_CheckName, const QString &_TableName);
    void CreateSequence(const TSequence &_Sequence);
    void DropSequence(const TSequence &_Sequence);
    void SetSequenceValue(const TSequence &_Sequence, int32_t NewValue);
    int32_t GetSequenceValue(const TSequence &_Sequence);
    void CreateDatabase(const QString &_DatabaseName);
    void DropDatabase(const QString &_DatabaseName);
    void InstallExtension(const QString &_ExtensionName);
    void RemoveExtension(const QString &_ExtensionName);

    // --- catalogue questions, answered by the generator unchecked ----------------------------
    bool DatabaseExists(const QString &_DatabaseName);
    bool TableExists(const QString &_TableName);
    bool ColumnExists(const QString &_ColumnName, const QString &_TableName);
    bool IndexExists(const QString &_IndexName, const QString &_TableName);
    bool PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName);
    bool PrimaryKeyExists(const QString &_TableName);
    bool ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName);
    bool SequenceExists(const QString &_SequenceName);
    bool ViewExists(const QString &_ViewName);
    bool ProcedureExists(const QString &_ProcedureName);
    bool CheckExists(const QString &_CheckName, const QString &_TableName);
    bool ColumnNullable(const QString &_Column, const QString &_Table);
    bool ColumnHaveNullValue(const QString &_Column, const QString &_Table);
    bool ColumnHaveDuplicateValue(const QString &_Column, const QString &_Table);
    bool Exists(const TIndex &_Index);
    bool Exists(const TPrimaryKey &_PrimaryKey);
    bool Exists(const TForeignKey &_ForeignKey);

    // Runs any SQL text: split at ";" (and at the terminator a "SET TERM" sets), each command
    // committed as it succeeds; a failing command does not stop the later ones. Once the whole
    // text ran, raises with the text of the last failing command.
    void ExecuteScript(const QString &_SQL);

    // --- version table -----------------------------------------------------------------------
    // Creates the table with its row (0, 0) when it is missing.
    void GenerateSchemaInformation();
    int32_t getCurrentVersion();
    bool getIsUpdating();
    void updateCurrentVersion(int32_t _Version);
    void updateIsUpdating(bool _IsUpdating);
    // Clears an updating flag left set by a run that stopped (a process that ended mid-run),
    // but only while no other attachment is connected to the database: a run in progress
    // always has one. True when the flag was set and has been cleared.
    bool clearStaleUpdating();

private:
    const TConfigure &Configure() const;
    // The version table and that column of it must exist. A read names what it was reading
    // ("a versão atual") and gets an explaining message; a write gets none.
    void RequireVersionColumn(const QString &AField, const QString &AReading = QString());
    // Runs a query on the work query and answers the first field of its first row.
    int32_t QueryInteger(const QString &ASql);

    Tarvik::IDBConnectionPtr FConnection;
    IGeneratorPtr FGenerator;
    Tarvik::IQueryPtr FQuery;
    bool FIgnoreErrors;
    std::unique_ptr<TValidator> FValidator;
};
