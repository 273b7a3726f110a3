#pragma once
// What the numbered migrations of the desktop database share: their resources (baseline scripts
// and seed rows), plain SQL with bound values on the executor's connection, and the guarded
// schema steps that let a migration stopped halfway complete on its next run.

#include "Migration.Base.h"
#include "Migration.Builder.h"
#include "Migration.Execute.h"

#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

using TSqlParams = std::vector<std::pair<QString, QVariant>>;

// The text of a resource of the migrations (":/migration/" + path), UTF-8. Raises when missing.
QString MigrationResourceText(const QString &APath);

// Runs a statement with bound values (":NAME" placeholders) on a connection; inside the caller's
// transaction when one is open, else committed on its own.
void ExecuteSql(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql, const ::TSqlParams &AParams = {});
// The first field of the first row, or an invalid QVariant when there is no row.
QVariant QueryScalar(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql, const ::TSqlParams &AParams = {});
// Every row, each as its field values in select order.
std::vector<QVariantList> QueryRows(const Tarvik::IDBConnectionPtr &AConnection, const QString &ASql,
                                    const ::TSqlParams &AParams = {});

// Runs AWork in a transaction of the connection: committed when it returns, rolled back and
// raised again when it raises.
template <class F> void RunInTransaction(const Tarvik::IDBConnectionPtr &AConnection, F &&AWork)
{
    AConnection->StartTransaction();
    try {
        AWork();
        AConnection->Commit();
    } catch (...) {
        AConnection->Rollback();
        throw;
    }
}

// Seed rows of a table from a TSV resource under seeds/. The first line names the columns; a
// header "COLUMN:SEQUENCE" takes the column's value from the next value of that sequence. Fields
// are used as they stand (no trimming); an empty field is NULL. The rows are written in one
// transaction, and only into an empty table, so a run that stopped before them writes them next
// time and a later run never doubles them. Returns the number of rows written.
int SeedTableWhenEmpty(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable,
                       const QString &AResource);
// The same from a TSV text already read (tests feed their own).
int SeedTableFromTsv(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &ATsv);

// Reference rows of a migration, written only when absent: a row whose key columns match a row
// of the table updates that row's other columns instead (a column drawn from a sequence keeps its
// value). Same TSV form as above; one transaction. Returns the number of rows inserted, so a
// repeated run adds none.
int UpsertRowsFromTsv(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &ATsv,
                      const QStringList &AKeyColumns);
// The same from a TSV resource under seeds/.
int UpsertTableRows(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QString &AResource,
                    const QStringList &AKeyColumns);

// Base of the numbered migrations: messages with the migration's version and guarded steps.
class TKlvMigration : public TMigration {
protected:
    int32_t Version() const;
    void Message(const QString &AText);
    const Tarvik::IDBConnectionPtr &Connection() const { return Execute->Connection(); }

    void Sql(const QString &ASql, const ::TSqlParams &AParams = {}) { ExecuteSql(Connection(), ASql, AParams); }
    QVariant Scalar(const QString &ASql, const ::TSqlParams &AParams = {}) { return QueryScalar(Connection(), ASql, AParams); }
    bool TableEmpty(const QString &ATable);

    // "Criando campo "COLUMN" na tabela "TABLE"".
    static QString CreatingFieldText(const QString &AColumn, const QString &ATable);

    // Creates the table when missing, after the message (none when empty); true when created.
    bool CreateTableIfMissing(const TTable &ATable, const QString &AMessage = QString());
    // Adds the column when the table lacks it (after AAfter, or last); true when added.
    bool AddColumnIfMissing(const QString &ATable, const TColumn &AColumn, const QString &AAfter = QString());
    // Adds the column when missing, after AMessage (none when empty), and fills every row with
    // AValue; with ANotNull the column is then made NOT NULL. A run stopped between those steps
    // fills the rows still empty and completes. True when the column was added.
    bool AddFilledColumn(const QString &ATable, const TColumn &AColumn, const QString &AAfter, const QVariant &AValue,
                         bool ANotNull, const QString &AMessage);
    // True when the column holds a blob (text or binary).
    bool ColumnIsBlob(const QString &ATable, const QString &AColumn);
    // Runs a resource script of the migrations (procedures, views) through the executor.
    void RunResourceScript(const QString &APath);
    // Makes the column NOT NULL unless it already is.
    void SetNotNull(const QString &ATable, const QString &AColumn);
    // Makes the column nullable unless it already is.
    void SetNullable(const QString &ATable, const QString &AColumn);
    void DropColumnIfExists(const QString &ATable, const QString &AColumn);
    void CreateSequenceIfMissing(const QString &ASequence);
    void AddPrimaryKeyIfMissing(const TPrimaryKey &AKey);
    void AddForeignKeyIfMissing(const TForeignKey &AKey);
    void AddIndexIfMissing(const TIndex &AIndex);
};
