/*
 * Defines the abstract interface through which migration code works with a database without naming
 * its product. A caller holds an IGeneratorPtr, asks the catalogue questions to decide what is
 * needed, then requests a statement text and has it run elsewhere. Version reads and writes differ
 * from the statement methods: they act on the database themselves and take their table and column
 * names from the settings. SetConfigure therefore has to come before them, and TGeneratorFactory
 * calls it before handing a generator out.
 */
#pragma once
// IGenerator: everything of a migration that depends on the database product. It reads and
// writes the version table, answers catalogue questions and produces the text of each DDL
// statement; it runs no DDL itself (the executor runs the texts as scripts).
//
// Statement texts are upper case, unquoted and carry no terminating semicolon, except where a
// generator says otherwise. Names spliced into a text must be plain identifiers
// (RequireSqlIdentifier); catalogue questions bind names as parameters.

#include "Migration.Configure.h"
#include "Migration.Schema.Column.h"
#include "Migration.Schema.ForeignKey.h"
#include "Migration.Schema.Index.h"
#include "Migration.Schema.PrimaryKey.h"
#include "Migration.Schema.Sequence.h"
#include "Migration.Schema.Table.h"

#include "Tarvik.Exceptions.h"

#include <QString>

#include <cstdint>
#include <memory>

// An operation a generator does not offer.
class ENotImplemented : public Tarvik::Exception {
public:
    using Exception::Exception;
    // Deriving from Tarvik::Exception lets a handler for that base catch this error too; the
    // override is what makes the reported class name differ from the base's.
    QString ClassName() const override { return QStringLiteral("ENotImplemented"); }
};

// Every operation is pure virtual, so adding one here stops each concrete generator from compiling
// until it, or a class it inherits from, implements the operation.
class IGenerator {
public:
    virtual ~IGenerator() = default;

    // Version table (names from the configuration).
    virtual int32_t getCurrentVersion() = 0;
    // The flag and the version number are separate calls, so changing both takes two writes; only
    // a surrounding transaction can make them one step.
    virtual bool getIsUpdating() = 0;
    virtual void updateCurrentVersion(int32_t _Version) = 0;
    virtual void updateIsUpdating(bool _IsUpdating) = 0;

    // Catalogue questions.
    virtual bool DatabaseExists(const QString &_DatabaseName) = 0;
    virtual bool TableExists(const QString &_TableName) = 0;
    // The object's name comes before its table's here and in the other methods that take both.
    // Both are QString, so swapped arguments still compile.
    virtual bool ColumnExists(const QString &_ColumnName, const QString &_TableName) = 0;
    virtual bool IndexExists(const QString &_IndexName, const QString &_TableName) = 0;
    virtual bool PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName) = 0;
    virtual bool PrimaryKeyExists(const QString &_TableName) = 0;
    virtual bool ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName) = 0;
    virtual bool SequenceExists(const QString &_SequenceName) = 0;
    virtual bool ViewExists(const QString &_ViewName) = 0;
    virtual bool ProcedureExists(const QString &_ProcedureName) = 0;
    virtual bool CheckExists(const QString &_CheckName, const QString &_TableName) = 0;
    virtual bool ColumnNullable(const QString &_ColumnName, const QString &_TableName) = 0;
    // Looks at stored rows, not at the column's declaration as ColumnNullable does. Rows holding
    // null conflict with a later change to NOT NULL.
    virtual bool ColumnHaveNullValue(const QString &_ColumnName, const QString &_TableName) = 0;
    // Repeated values in the rows prevent a unique index or primary key on that column, so this is
    // worth asking before building either.
    virtual bool ColumnHaveDuplicateValue(const QString &_ColumnName, const QString &_TableName) = 0;
    virtual bool Exists(const TIndex &_Index) = 0;
    virtual bool Exists(const TPrimaryKey &_PrimaryKey) = 0;
    virtual bool Exists(const TForeignKey &_ForeignKey) = 0;

    // Statement texts.
    virtual QString CreateDatabaseStatement(const QString &_DatabaseName) = 0;
    virtual QString DropDatabaseStatement(const QString &_DatabaseName) = 0;
    virtual QString CreateTableStatement(const TTable &_Table) = 0;
    virtual QString CreateTableStatement(const TTable &_Table, const QString &_Options) = 0;
    virtual QString DropTableStatement(const QString &_TableName) = 0;
    virtual QString InstallExtensionStatement(const QString &_ExtensionName) = 0;
    virtual QString RemoveExtensionStatement(const QString &_ExtensionName) = 0;
    virtual QString AddColumnStatement(const TColumn &_Column, const QString &_TableName) = 0;
    virtual QString AddColumnStatement(const TColumn &_Column, const QString &_TableName, int32_t _Position) = 0;
    // Places the column by a neighbour's name. The Firebird generator has a helper that turns such
    // a name into a one-based position: with columns A, B, C, after A gives 2 and an unknown name
    // gives 4.
    virtual QString AddColumnStatement(const TColumn &_Column, const QString &_TableName,
                                       const QString &_AfterColumn) = 0;
    virtual QString DropColumnStatement(const QString &_ColumnName, const QString &_TableName) = 0;
    virtual QString AddIndexStatement(const TIndex &_Index) = 0;
    virtual QString DropIndexStatement(const TIndex &_Index) = 0;
    virtual QString DropIndexStatement(const QString &_IndexName, const QString &_TableName, bool _Unique) = 0;
    virtual QString CreateSequenceStatement(const TSequence &_Sequence) = 0;
    virtual QString DropSequenceStatement(const TSequence &_Sequence) = 0;
    // Returns SQL text, not the sequence's value; the caller has to run it to get the number.
    virtual QString GetSequenceValueStatement(const TSequence &_Sequence) = 0;
    virtual QString SetSequenceValueStatement(const TSequence &_Sequence, int32_t _NewValue) = 0;
    virtual QString AddPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey) = 0;
    virtual QString DropPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey) = 0;
    virtual QString DropPrimaryKeyStatement(const QString &_PrimaryKeyName, const QString &_TableName) = 0;
    virtual QString AddForeignKeyStatement(const TForeignKey &_ForeignKey) = 0;
    virtual QString DropForeignKeyStatement(const TForeignKey &_ForeignKey) = 0;
    virtual QString DropForeignKeyStatement(const QString &_ForeignKeyName, const QString &_ChildTableName) = 0;
    virtual QString AddCheckStatement(const QString &_CheckName, const QString &_TableName,
                                      const QString &_Source) = 0;
    virtual QString DropCheckStatement(const QString &_CheckName, const QString &_TableName) = 0;
    // The new name comes first: renaming A to B passes B, then A, then the table.
    virtual QString RenameColumnStatement(const QString &_NewColumnName, const QString &_OldColumnName,
                                          const QString &_TableName) = 0;
    virtual QString SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                               bool _NullAllowed) = 0;
    virtual QString WrapName(const QString &_Name) = 0;

    // The settings; kept by reference, shared with whoever built the stack.
    virtual void SetConfigure(const TConfigurePtr &_Configure) = 0;
    virtual TConfigurePtr GetConfigure() = 0;
};

using IGeneratorPtr = std::shared_ptr<IGenerator>;
