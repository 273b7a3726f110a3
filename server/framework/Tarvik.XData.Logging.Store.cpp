/*
 * Creates the log tables, writes log records into them and reads them back. All writing ends in
 * TLogBatchWriter::Write, a single save being a batch of one: the rows are built in memory first,
 * then copied inside one transaction, the log.log rows before the rows that refer to them. Reading
 * puts the two halves together again, the base fields by position and the others through each
 * column's Set. The same column lists shape the tables, the copies and the queries, so their order
 * has to agree everywhere.
 */
#include "Tarvik.XData.Logging.Store.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Id.SmartGuid36.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.XData.Postgres.h"

#include <QSqlQuery>

#include <map>

namespace Tarvik {

namespace {

struct TBaseColumn {
    const char *Name;
    const char *SqlType;
};

// The order is a contract: Write adds its fields in this order, and Load and List read them back
// by position, ID at 0 up to MESSAGE at 6. A column added or moved here needs the same change in
// those three methods.
const TBaseColumn baseColumns[] = {{"ID", "VARCHAR(36)"},        {"DATETIME", "TIMESTAMP"},   {"EMPRESA_SLUG", "VARCHAR(30)"},
                                   {"LOGGER_NAME", "VARCHAR(255)"}, {"LOG_TYPE", "VARCHAR(20)"}, {"LEVEL", "VARCHAR(20)"},
                                   {"MESSAGE", "TEXT"}};

// Opens a closed connection first, so callers may pass one that has not been connected yet.
QSqlDatabase &databaseOf(const IDBConnectionPtr &connection)
{
    if (!connection->IsConnected())
        connection->Connect();
    return RequireFireDacAdapter(connection).Connection().Database();
}

// The query comes back executed but before its first row, so callers must call next() before
// reading a value.
QSqlQuery run(const IDBConnectionPtr &connection, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(databaseOf(connection));
    if (!query.prepare(sql))
        RaiseQueryError(query, sql);
    // Only strings are cleaned of NUL characters; other types, such as List's integer limits, are
    // bound as they are.
    for (const QVariant &param : params)
        query.addBindValue(param.typeId() == QMetaType::QString ? QVariant(TLogStore::Storable(param.toString())) : param);
    if (!query.exec())
        RaiseQueryError(query, sql);
    return query;
}

// Statements without parameters (DDL cannot be prepared).
void execute(const IDBConnectionPtr &connection, const QString &sql)
{
    if (!connection->IsConnected())
        connection->Connect();
    TFireDacQuery::ExecuteRaw(RequireFireDacAdapter(connection).Connection(), sql);
}

// The name enters the SQL unquoted, so it must be a plain identifier. to_regclass folds its case
// just as CREATE TABLE does, so the check and the creation mean the same table.
QString qualified(const TLogTable &table)
{
    return QStringLiteral("log.") + table.Name;
}

// A field as COPY reads it into its column: times with milliseconds in the record's own
// (local) time, booleans as t/f, texts without NUL characters.
QString storedText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return LogTimeText(value.toDateTime(), ' ');
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("t") : QStringLiteral("f");
    // A null value ends here as an empty text, which COPY's text format keeps apart from NULL, so
    // a NOT NULL text column accepts it.
    default:
        return TLogStore::Storable(value.toString());
    }
}

} // namespace

void TLogStore::UpdateSchema(const IDBConnectionPtr &AConnection)
{
    // to_regclass gives NULL for an unknown name instead of raising an error, so absence can be
    // tested without a failing statement.
    auto missing = [&](const QString &name) {
        QSqlQuery query = run(AConnection, QStringLiteral("SELECT to_regclass(?) IS NULL"), {name});
        return query.next() && query.value(0).toBool();
    };
    if (run(AConnection, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'log'")).next() == false)
        execute(AConnection, QStringLiteral("CREATE SCHEMA log"));
    QStringList base;
    for (const TBaseColumn &column : baseColumns)
        base << QStringLiteral("%1 %2 NOT NULL").arg(QLatin1String(column.Name), QLatin1String(column.SqlType));
    // Must exist before the loop below, because every record table has a foreign key to it.
    if (missing(QStringLiteral("log.log")))
        execute(AConnection, QStringLiteral("CREATE TABLE log.log (%1, PRIMARY KEY (ID))").arg(base.join(QStringLiteral(", "))));
    // A table that exists is skipped whole, so a column added to its list later does not reach it
    // from here.
    for (const TLogTable *table : TLog::Tables()) {
        if (!missing(qualified(*table)))
            continue;
        QStringList columns{QStringLiteral("LOG_ID VARCHAR(36) NOT NULL")};
        for (const TLogColumn &column : table->Columns)
            columns << QStringLiteral("%1 %2 NOT NULL").arg(column.Name, column.SqlType);
        execute(AConnection, QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (LOG_ID), "
                                        "FOREIGN KEY (LOG_ID) REFERENCES log.log (ID))")
                             .arg(qualified(*table), columns.join(QStringLiteral(", "))));
    }
}

void TLogStore::Save(const IDBConnectionPtr &AConnection, TLog &ARecord)
{
    TLogBatchWriter writer(AConnection);
    // The key is assigned only once Write has returned, that is after the commit; an exception
    // leaves FId as it was.
    ARecord.FId = writer.Write({&ARecord}).value(0);
}

QString TLogStore::Storable(const QString &AText)
{
    if (!AText.contains(QChar(0)))
        return AText;
    QString text = AText;
    return text.remove(QChar(0));
}

// ---- Batches ----

TLogBatchWriter::TLogBatchWriter(IDBConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

// Makes a real round trip, connecting first if needed; a failure to connect that throws a
// std::exception counts as false.
bool TLogBatchWriter::Reachable()
{
    try {
        QSqlQuery query(databaseOf(FConnection));
        return query.exec(QStringLiteral("SELECT 1")) && query.next();
    } catch (const std::exception &) {
        return false;
    }
}

// The pointers must be non-null and stay valid during the call. All formatting happens before the
// transaction begins, so an error there leaves nothing to roll back.
QStringList TLogBatchWriter::Write(const std::vector<const TLog *> &ARecords)
{
    if (ARecords.empty())
        return {};
    const QDateTime now = QDateTime::currentDateTime();
    QStringList ids;
    TPostgresCopyRows base;
    // The record tables in their fixed order, each with its rows.
    std::map<const TLogTable *, TPostgresCopyRows> children;
    for (const TLog *record : ARecords) {
        const QString id = TSmartGuid36Generator::NewKey(now);
        ids << id;
        // The base fields as storedText gives them, without going through QVariant.
        base.AddField(id);
        base.AddField(LogTimeText(record->DateTime(), ' '));
        base.AddField(TLogStore::Storable(record->EmpresaSlug()));
        base.AddField(TLogStore::Storable(record->LoggerName()));
        base.AddField(LogTypeName(record->LogType()));
        base.AddField(LogLevelName(record->Level()));
        base.AddField(TLogStore::Storable(record->Message()));
        base.EndRow();
        const TLogTable &table = record->Table();
        // The first record of a table creates its entry: three records, two of one table and one
        // of another, give three base rows and two entries with two and one rows. The key is the
        // table's address, so Table() must return one of the objects that TLog::Tables() lists, or
        // the copy loop below will not find the rows.
        TPostgresCopyRows &rows = children[&table];
        rows.AddField(id);
        for (const TLogColumn &column : table.Columns)
            rows.AddField(storedText(column.Get(*record)));
        rows.EndRow();
    }

    QSqlDatabase &database = databaseOf(FConnection);
    PGconn *const pg = PostgresHandle(database);
    if (!pg)
        throw Exception(QStringLiteral("A conexão do log não é uma conexão PostgreSQL."));
    // The copies run on the driver's own libpq connection, the same one this transaction is opened
    // on, so they belong to it.
    const IDBTransactionPtr transaction = BeginTransaction(FConnection);
    try {
        QStringList names;
        for (const TBaseColumn &column : baseColumns)
            names << QLatin1String(column.Name);
        CopyRows(pg, QStringLiteral("log.log"), names, base);
        // Goes through Tables() and not the map, whose order follows memory addresses and can
        // differ from run to run.
        for (const TLogTable *table : TLog::Tables()) {
            const auto rows = children.find(table);
            if (rows == children.end())
                continue;
            // LOG_ID comes first because each row above starts with the id.
            QStringList childNames{QStringLiteral("LOG_ID")};
            for (const TLogColumn &column : table->Columns)
                childNames << column.Name;
            CopyRows(pg, qualified(*table), childNames, rows->second);
        }
        transaction->Commit();
    } catch (...) {
        // A rollback can fail too, for example on a lost connection; its error is swallowed so
        // that the rethrow below passes on the original one.
        try {
            transaction->Rollback();
        } catch (...) {
        }
        throw;
    }
    return ids;
}

// Answers null as well when no table matches the stored type or when the record table has no row
// for the key.
std::unique_ptr<TLog> TLogStore::Load(const IDBConnectionPtr &AConnection, const QString &AId)
{
    QStringList names;
    for (const TBaseColumn &column : baseColumns)
        names << QLatin1String(column.Name);
    QSqlQuery base = run(AConnection,
                         QStringLiteral("SELECT %1 FROM log.log WHERE ID = ?").arg(names.join(QStringLiteral(", "))), {AId});
    if (!base.next())
        return nullptr;
    const TLogType type = LogTypeFromName(base.value(4).toString());
    const TLogTable *table = nullptr;
    for (const TLogTable *candidate : TLog::Tables())
        if (candidate->Type == type)
            table = candidate;
    if (!table)
        return nullptr;
    std::unique_ptr<TLog> record = table->CreateEmpty();
    record->FId = base.value(0).toString();
    record->FDateTime = base.value(1).toDateTime();
    record->FEmpresaSlug = base.value(2).toString();
    record->FLoggerName = base.value(3).toString();
    record->FLogType = type;
    record->FLevel = LogLevelFromName(base.value(5).toString());
    record->FMessage = base.value(6).toString();

    QStringList columns;
    for (const TLogColumn &column : table->Columns)
        columns << column.Name;
    QSqlQuery child = run(AConnection,
                          QStringLiteral("SELECT %1 FROM %2 WHERE LOG_ID = ?").arg(columns.join(QStringLiteral(", ")), qualified(*table)),
                          {AId});
    if (!child.next())
        return nullptr;
    // The SELECT named the columns in this same order, so index i fits both sides.
    for (int i = 0; i < int(table->Columns.size()); ++i)
        table->Columns[std::size_t(i)].Set(*record, child.value(i));
    return record;
}

std::vector<std::unique_ptr<TLog>> TLogStore::List(const IDBConnectionPtr &AConnection, const TLogTable &ATable, int ATop,
                                                   int ASkip)
{
    QStringList names;
    for (const TBaseColumn &column : baseColumns)
        names << QStringLiteral("l.") + QLatin1String(column.Name);
    for (const TLogColumn &column : ATable.Columns)
        names << QStringLiteral("t.") + column.Name;
    // The inner join keeps only records of this class. ID breaks ties between equal times, which
    // gives pages a definite order: ATop 50 with ASkip 100 gives the 101st to the 150th record.
    QSqlQuery query = run(AConnection,
                          QStringLiteral("SELECT %1 FROM log.log l JOIN %2 t ON t.LOG_ID = l.ID ORDER BY l.DATETIME DESC, l.ID DESC "
                                         "LIMIT ? OFFSET ?")
                              .arg(names.join(QStringLiteral(", ")), qualified(ATable)),
                          {ATop, ASkip});
    // The class's own columns follow the seven base columns, so its first one is read at position
    // 7.
    const int baseCount = int(std::size(baseColumns));
    std::vector<std::unique_ptr<TLog>> records;
    while (query.next()) {
        std::unique_ptr<TLog> record = ATable.CreateEmpty();
        record->FId = query.value(0).toString();
        record->FDateTime = query.value(1).toDateTime();
        record->FEmpresaSlug = query.value(2).toString();
        record->FLoggerName = query.value(3).toString();
        record->FLogType = ATable.Type;
        record->FLevel = LogLevelFromName(query.value(5).toString());
        record->FMessage = query.value(6).toString();
        for (int i = 0; i < int(ATable.Columns.size()); ++i)
            ATable.Columns[std::size_t(i)].Set(*record, query.value(baseCount + i));
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace Tarvik
