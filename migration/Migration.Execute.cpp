/*
 * Turns the schema changes a migration asks for into SQL and runs them at once. An operation
 * typically passes three stages: FValidator checks the present state of the database, FGenerator
 * builds the text, and ExecuteScript runs it and raises on failure. A refused check therefore
 * leaves nothing run. Questions about the catalogue go straight to FGenerator.
 * GenerateSchemaInformation has to come before the version and flag methods, which raise when the
 * version table or their column is absent. FQuery serves just the reads made here that answer a
 * number.
 */
#include "Migration.Execute.h"

#include "Migration.Builder.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Script.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.SqlText.h"

namespace {

// Meant for message text: quotes inside the name are not doubled, so the result is no SQL
// identifier.
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

} // namespace

// The configuration is not asked for here, so the generator may still be without one; the version
// table methods raise through Configure() if it is missing when they run.
TExecute::TExecute(const Tarvik::IDBConnectionPtr &AConnection, const IGeneratorPtr &AGenerator,
                   bool AIgnoreErrors)
    : FIgnoreErrors(AIgnoreErrors)
{
    if (!AGenerator)
        throw Tarvik::Exception(QStringLiteral("None Generator defined in \"TExecute.Create()\""));
    // The work query refuses a missing connection or one without a FireDAC adapter behind it.
    FQuery = Tarvik::TFireDacQuery::New(AConnection);
    FConnection = AConnection;
    FGenerator = AGenerator;
    // Has to follow the assignment of FGenerator, because the validator is built on that pointer.
    FValidator = std::make_unique<TValidator>(FGenerator);
}

// The returned reference outlives the local pointer because the generator goes on holding the
// configuration. Do not keep it across a change of the generator's configuration.
const TConfigure &TExecute::Configure() const
{
    const TConfigurePtr configure = FGenerator->GetConfigure();
    if (!configure)
        throw Tarvik::Exception(QStringLiteral("Configuração da migração não definida no gerador."));
    return *configure;
}

// The query must return at least one row, since the first field is read without a test for an
// empty result. Both uses here meet that: a COUNT(*) without grouping and a sequence read from a
// one-row table. The value is copied out before the closing call, so no cursor stays open between
// calls.
int32_t TExecute::QueryInteger(const QString &ASql)
{
    FQuery->Close();
    FQuery->SQL().clear();
    FQuery->SQL() << ASql;
    FQuery->Open();
    const int32_t value = FQuery->Fields()[0].AsInteger();
    FQuery->Close();
    return value;
}

// --- schema operations -----------------------------------------------------------------------

void TExecute::CreateTable(const TTable &_Table) { CreateTable(_Table, QString()); }

// The existence check comes first so that a duplicate is reported by the validator and no script
// is started. What the options do is up to the generator; the Firebird one ignores them.
void TExecute::CreateTable(const TTable &_Table, const QString &_Options)
{
    FValidator->TableNotExists(_Table.TableName());
    ExecuteScript(FGenerator->CreateTableStatement(_Table, _Options));
}

void TExecute::DropTable(const QString &_TableName)
{
    FValidator->TableExists(_TableName);
    ExecuteScript(FGenerator->DropTableStatement(_TableName));
}

// An empty column name stands for "after the last one", so this shares the path of the overload
// below.
void TExecute::AddColumn(const TColumn &_Column, const QString &_TableName)
{
    AddColumn(_Column, _TableName, QString());
}

// The table check precedes the column check, so a missing table is reported as such. The Firebird
// generator looks up the position in the database while it builds the text, so the text should be
// run straight away, as here.
void TExecute::AddColumn(const TColumn &_Column, const QString &_TableName, const QString &_AfterColumn)
{
    FValidator->TableExists(_TableName);
    FValidator->ColumnNotExists(_Column.ColumnName(), _TableName);
    ExecuteScript(FGenerator->AddColumnStatement(_Column, _TableName, _AfterColumn));
}

// The position counts from 1. With the Firebird generator 0 or less adds no positioning command,
// which leaves the column last.
void TExecute::AddColumn(const TColumn &_Column, const QString &_TableName, int32_t _Position)
{
    FValidator->TableExists(_TableName);
    FValidator->ColumnNotExists(_Column.ColumnName(), _TableName);
    ExecuteScript(FGenerator->AddColumnStatement(_Column, _TableName, _Position));
}

void TExecute::DropColumn(const QString &_ColumnName, const QString &_TableName)
{
    FValidator->TableExists(_TableName);
    FValidator->ColumnExists(_ColumnName, _TableName);
    ExecuteScript(FGenerator->DropColumnStatement(_ColumnName, _TableName));
}

// Only the old name is checked. A new name that is already taken comes back as the database's own
// error through ExecuteScript.
void TExecute::RenameColumn(const QString &_NewColumnName, const QString &_OldColumnName,
                            const QString &_TableName)
{
    FValidator->TableExists(_TableName);
    FValidator->ColumnExists(_OldColumnName, _TableName);
    ExecuteScript(FGenerator->RenameColumnStatement(_NewColumnName, _OldColumnName, _TableName));
}

void TExecute::SetNullableColumn(const QString &_Column, const QString &_Table, bool _NullAllowed)
{
    // Only tightening is checked, because existing rows may break NOT NULL; allowing NULL cannot
    // conflict with stored data.
    if (!_NullAllowed) {
        FValidator->ColumnNullable(_Column, _Table);
        FValidator->ColumnNotHaveNullValue(_Column, _Table);
    }
    ExecuteScript(FGenerator->SetNullableColumnStatement(_Column, _Table, _NullAllowed));
}

void TExecute::AddIndex(const TIndex &_Index)
{
    FValidator->IndexNotExists(_Index);
    ExecuteScript(FGenerator->AddIndexStatement(_Index));
}

void TExecute::DropIndex(const TIndex &_Index) { DropIndex(_Index.Name(), _Index.TableName(), _Index.Unique()); }

// _Unique must match the way the index was created: the Firebird generator makes a unique index as
// a constraint and has to drop it as one.
void TExecute::DropIndex(const QString &_IndexName, const QString &_TableName, bool _Unique)
{
    FValidator->IndexExists(_IndexName, _TableName);
    ExecuteScript(FGenerator->DropIndexStatement(_IndexName, _TableName, _Unique));
}

// Whether a key exists is asked by table and not by name, since a table can have just one primary
// key. For a key on two columns this makes four checks: the table, each column, then the absence
// of a key.
void TExecute::AddPrimaryKey(const TPrimaryKey &_PrimaryKey)
{
    FValidator->TableExists(_PrimaryKey.Table());
    for (const QString &column : _PrimaryKey.Columns())
        FValidator->ColumnExists(column, _PrimaryKey.Table());
    FValidator->PrimaryKeyNotExists(_PrimaryKey.Table());
    ExecuteScript(FGenerator->AddPrimaryKeyStatement(_PrimaryKey));
}

void TExecute::DropPrimaryKey(const TPrimaryKey &_PrimaryKey)
{
    FValidator->TableExists(_PrimaryKey.Table());
    FValidator->PrimaryKeyExists(_PrimaryKey.Table());
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(_PrimaryKey));
}

// The check asks whether the table has a primary key under any name; a wrong _PrimaryKeyName is
// left for the database to report.
void TExecute::DropPrimaryKey(const QString &_PrimaryKeyName, const QString &_Table)
{
    FValidator->TableExists(_Table);
    FValidator->PrimaryKeyExists(_Table);
    ExecuteScript(FGenerator->DropPrimaryKeyStatement(_PrimaryKeyName, _Table));
}

// The constraint belongs to the child table, so its name is looked up there. The columns on either
// side are not checked here and a wrong one surfaces as a database error.
void TExecute::AddForeignKey(const TForeignKey &_ForeignKey)
{
    FValidator->TableExists(_ForeignKey.ChildTable());
    FValidator->TableExists(_ForeignKey.ParentTable());
    FValidator->ForeignKeyNotExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
    ExecuteScript(FGenerator->AddForeignKeyStatement(_ForeignKey));
}

void TExecute::DropForeignKey(const TForeignKey &_ForeignKey)
{
    FValidator->TableExists(_ForeignKey.ChildTable());
    FValidator->TableExists(_ForeignKey.ParentTable());
    FValidator->ForeignKeyExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
    ExecuteScript(FGenerator->DropForeignKeyStatement(_ForeignKey));
}

// With only a name and the child table at hand, the parent table is not checked, unlike in the
// overload that takes the whole key.
void TExecute::DropForeignKey(const QString &_ForeignKeyName, const QString &_ChildTable)
{
    FValidator->TableExists(_ChildTable);
    FValidator->ForeignKeyExists(_ForeignKeyName, _ChildTable);
    ExecuteScript(FGenerator->DropForeignKeyStatement(_ForeignKeyName, _ChildTable));
}

void TExecute::AddCheck(const QString &_CheckName, const QString &_TableName, const QString &_Source)
{
    // The source goes into the constraint's text; a ";" there would end it and run what follows.
    if (Tarvik::HasStatementSeparator(_Source))
        throw Tarvik::Exception(
            QStringLiteral("A condição da restrição \"%1\" deve ser uma única expressão: \";\" fora de texto entre "
                           "aspas não é aceito.")
                .arg(_CheckName));
    ExecuteScript(FGenerator->AddCheckStatement(_CheckName, _TableName, _Source));
}

void TExecute::DropCheck(const QString &_CheckName, const QString &_TableName)
{
    ExecuteScript(FGenerator->DropCheckStatement(_CheckName, _TableName));
}

void TExecute::CreateSequence(const TSequence &_Sequence)
{
    FValidator->SequenceNotExists(_Sequence.Name());
    ExecuteScript(FGenerator->CreateSequenceStatement(_Sequence));
}

void TExecute::DropSequence(const TSequence &_Sequence)
{
    FValidator->SequenceExists(_Sequence.Name());
    ExecuteScript(FGenerator->DropSequenceStatement(_Sequence));
}

void TExecute::SetSequenceValue(const TSequence &_Sequence, int32_t NewValue)
{
    FValidator->SequenceExists(_Sequence.Name());
    ExecuteScript(FGenerator->SetSequenceValueStatement(_Sequence, NewValue));
}

// Uses the work query because a script gives back no value. The Firebird statement adds 0 to the
// sequence, so reading does not advance it.
int32_t TExecute::GetSequenceValue(const TSequence &_Sequence)
{
    FValidator->SequenceExists(_Sequence.Name());
    return QueryInteger(FGenerator->GetSequenceValueStatement(_Sequence));
}

// The statement is built before the script starts, so a generator that refuses the operation, as
// the Firebird one does, raises with nothing run.
void TExecute::CreateDatabase(const QString &_DatabaseName)
{
    ExecuteScript(FGenerator->CreateDatabaseStatement(_DatabaseName));
}

void TExecute::DropDatabase(const QString &_DatabaseName)
{
    ExecuteScript(FGenerator->DropDatabaseStatement(_DatabaseName));
}

void TExecute::InstallExtension(const QString &_ExtensionName)
{
    ExecuteScript(FGenerator->InstallExtensionStatement(_ExtensionName));
}

void TExecute::RemoveExtension(const QString &_ExtensionName)
{
    ExecuteScript(FGenerator->RemoveExtensionStatement(_ExtensionName));
}

// --- catalogue questions ---------------------------------------------------------------------

bool TExecute::DatabaseExists(const QString &_DatabaseName) { return FGenerator->DatabaseExists(_DatabaseName); }
bool TExecute::TableExists(const QString &_TableName) { return FGenerator->TableExists(_TableName); }

bool TExecute::ColumnExists(const QString &_ColumnName, const QString &_TableName)
{
    return FGenerator->ColumnExists(_ColumnName, _TableName);
}

bool TExecute::IndexExists(const QString &_IndexName, const QString &_TableName)
{
    return FGenerator->IndexExists(_IndexName, _TableName);
}

bool TExecute::PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName)
{
    return FGenerator->PrimaryKeyExists(_PrimaryKeyName, _TableName);
}

// Answers for a key of any name on that table.
bool TExecute::PrimaryKeyExists(const QString &_TableName) { return FGenerator->PrimaryKeyExists(_TableName); }

bool TExecute::ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName)
{
    return FGenerator->ForeignKeyExists(_ForeignKeyName, _ChildTableName);
}

bool TExecute::SequenceExists(const QString &_SequenceName) { return FGenerator->SequenceExists(_SequenceName); }
bool TExecute::ViewExists(const QString &_ViewName) { return FGenerator->ViewExists(_ViewName); }
bool TExecute::ProcedureExists(const QString &_ProcedureName) { return FGenerator->ProcedureExists(_ProcedureName); }

bool TExecute::CheckExists(const QString &_CheckName, const QString &_TableName)
{
    return FGenerator->CheckExists(_CheckName, _TableName);
}

bool TExecute::ColumnNullable(const QString &_Column, const QString &_Table)
{
    return FGenerator->ColumnNullable(_Column, _Table);
}

bool TExecute::ColumnHaveNullValue(const QString &_Column, const QString &_Table)
{
    return FGenerator->ColumnHaveNullValue(_Column, _Table);
}

bool TExecute::ColumnHaveDuplicateValue(const QString &_Column, const QString &_Table)
{
    return FGenerator->ColumnHaveDuplicateValue(_Column, _Table);
}

bool TExecute::Exists(const TIndex &_Index) { return FGenerator->Exists(_Index); }
bool TExecute::Exists(const TPrimaryKey &_PrimaryKey) { return FGenerator->Exists(_PrimaryKey); }
bool TExecute::Exists(const TForeignKey &_ForeignKey) { return FGenerator->Exists(_ForeignKey); }

// --- free SQL --------------------------------------------------------------------------------

void TExecute::ExecuteScript(const QString &_SQL)
{
    // The adapter is used without a test because the constructor has already refused a connection
    // that lacks one.
    Tarvik::TSqlConnection &connection = Tarvik::AsFireDacAdapter(FConnection)->Connection();
    const Tarvik::TScriptResult result = Tarvik::TSqlScriptRunner::Run(connection, _SQL);
    // An exception here does not mean that nothing changed. If the second of three commands fails,
    // the first and third stay committed, so repeating the whole text may meet objects that
    // already exist.
    if (result.ErrorCount > 0)
        throw Tarvik::Exception(result.LastError());
}

// --- version table ---------------------------------------------------------------------------

void TExecute::GenerateSchemaInformation()
{
    const TConfigure &configure = Configure();
    // An existing table is taken as it is: neither its columns nor its row are looked at.
    if (FGenerator->TableExists(configure.VersionTable()))
        return;
    CreateTable(NewTable(configure.VersionTable(),
                         {NewColumn(configure.VersionField(), TDefine::dtINTEGER, false),
                          NewColumn(configure.UpdatingField(), TDefine::dtINTEGER, false)}));
    // Relies on the table's own script having been committed, as Firebird makes new tables usable
    // only after commit. The row means version 0 with no run in progress.
    ExecuteScript(QStringLiteral("INSERT INTO %1(%2, %3) VALUES(0, 0)")
                      .arg(Tarvik::RequireSqlIdentifier(configure.VersionTable()),
                           Tarvik::RequireSqlIdentifier(configure.VersionField()),
                           Tarvik::RequireSqlIdentifier(configure.UpdatingField())));
}

// The table is checked before the column, so a missing table is not reported as a missing column.
// Both messages are prepared beforehand because the validator takes them as arguments; for a write
// they stay empty.
void TExecute::RequireVersionColumn(const QString &AField, const QString &AReading)
{
    const QString table = Configure().VersionTable();
    QString tableMissing, columnMissing;
    if (!AReading.isEmpty()) {
        const QString reason =
            QStringLiteral("Não foi possível obter ") + AReading + QStringLiteral(" do banco de dados, pois ");
        tableMissing = reason + QStringLiteral("a tabela ") + quoted(table) + QStringLiteral(" não existe.");
        columnMissing = reason + QStringLiteral("o campo ") + quoted(AField) + QStringLiteral(" não existe na tabela ") +
                        quoted(table) + QStringLiteral(".");
    }
    FValidator->TableExists(table, tableMissing);
    FValidator->ColumnExists(AField, table, columnMissing);
}

int32_t TExecute::getCurrentVersion()
{
    // Without this check the Firebird generator would answer -1 for a missing table; here that
    // case raises, and -1 is left for a table without a row.
    RequireVersionColumn(Configure().VersionField(), QStringLiteral("a versão atual"));
    return FGenerator->getCurrentVersion();
}

bool TExecute::getIsUpdating()
{
    // The Firebird generator answers false for a missing table, which would look like "no run in
    // progress"; the check turns that into an error.
    RequireVersionColumn(Configure().UpdatingField(), QStringLiteral("o status de migração"));
    return FGenerator->getIsUpdating();
}

void TExecute::updateCurrentVersion(int32_t _Version)
{
    // Checked up front so that a missing table or field is named by the validator and not by a
    // failed write.
    RequireVersionColumn(Configure().VersionField());
    FGenerator->updateCurrentVersion(_Version);
}

void TExecute::updateIsUpdating(bool _IsUpdating)
{
    RequireVersionColumn(Configure().UpdatingField());
    FGenerator->updateIsUpdating(_IsUpdating);
}

// Call it before the caller's own run sets the flag: the count leaves out the current connection,
// so a run calling this midway would clear its own flag. False means either that the flag was not
// set or that someone else is connected.
bool TExecute::clearStaleUpdating()
{
    if (!getIsUpdating())
        return false;
    // A run holds its attachment open from start to end, so with no other user attachment there
    // is no run. Engine-internal attachments (garbage collector, cache writer) carry the system flag.
    const int32_t others =
        QueryInteger(QStringLiteral("SELECT COUNT(*) AS QTD FROM MON$ATTACHMENTS "
                                    "WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0"));
    if (others > 0)
        return false;
    updateIsUpdating(false);
    return true;
}
