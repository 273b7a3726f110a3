#include "Tarvik.XData.Logging.Store.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Id.SmartGuid36.h"
#include "Tarvik.Persistence.Transaction.h"

#include <QSqlQuery>

namespace Tarvik {

namespace {

struct TBaseColumn {
    const char *Name;
    const char *SqlType;
};

const TBaseColumn baseColumns[] = {{"ID", "VARCHAR(36)"},        {"DATETIME", "TIMESTAMP"},   {"EMPRESA_SLUG", "VARCHAR(30)"},
                                   {"LOGGER_NAME", "VARCHAR(255)"}, {"LOG_TYPE", "VARCHAR(20)"}, {"LEVEL", "VARCHAR(20)"},
                                   {"MESSAGE", "TEXT"}};

QSqlDatabase &databaseOf(const IDBConnectionPtr &connection)
{
    if (!connection->IsConnected())
        connection->Connect();
    return RequireFireDacAdapter(connection).Connection().Database();
}

QSqlQuery run(const IDBConnectionPtr &connection, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery query(databaseOf(connection));
    if (!query.prepare(sql))
        RaiseQueryError(query, sql);
    // A null text would bind NULL; every column here is NOT NULL and an empty text means empty.
    for (const QVariant &param : params)
        query.addBindValue(param.typeId() == QMetaType::QString && param.toString().isNull() ? QVariant(QStringLiteral("")) : param);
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

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString qualified(const TLogTable &table)
{
    return QStringLiteral("log.") + table.Name;
}

} // namespace

void TLogStore::UpdateSchema(const IDBConnectionPtr &AConnection)
{
    auto missing = [&](const QString &name) {
        QSqlQuery query = run(AConnection, QStringLiteral("SELECT to_regclass(?) IS NULL"), {name});
        return query.next() && query.value(0).toBool();
    };
    if (run(AConnection, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = 'log'")).next() == false)
        execute(AConnection, QStringLiteral("CREATE SCHEMA log"));
    QStringList base;
    for (const TBaseColumn &column : baseColumns)
        base << QStringLiteral("%1 %2 NOT NULL").arg(QLatin1String(column.Name), QLatin1String(column.SqlType));
    if (missing(QStringLiteral("log.log")))
        execute(AConnection, QStringLiteral("CREATE TABLE log.log (%1, PRIMARY KEY (ID))").arg(base.join(QStringLiteral(", "))));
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
    const TLogTable &table = ARecord.Table();
    const QString id = TSmartGuid36Generator::NewKey(QDateTime::currentDateTime());
    QStringList names;
    QVariantList values{id};
    QStringList childNames{QStringLiteral("LOG_ID")};
    for (const TLogColumn &column : table.Columns) {
        childNames << column.Name;
        values << column.Get(ARecord);
    }
    for (const TBaseColumn &column : baseColumns)
        names << QLatin1String(column.Name);

    const IDBTransactionPtr transaction = BeginTransaction(AConnection);
    try {
        run(AConnection,
            QStringLiteral("INSERT INTO log.log (%1) VALUES (%2)").arg(names.join(QStringLiteral(", ")), placeholders(names.size())),
            {id, ARecord.DateTime(), ARecord.EmpresaSlug(), ARecord.LoggerName(), LogTypeName(ARecord.LogType()),
             LogLevelName(ARecord.Level()), ARecord.Message()});
        run(AConnection,
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(qualified(table), childNames.join(QStringLiteral(", ")), placeholders(childNames.size())),
            values);
        transaction->Commit();
    } catch (...) {
        try {
            transaction->Rollback();
        } catch (...) {
        }
        throw;
    }
    ARecord.FId = id;
}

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
    for (int i = 0; i < int(table->Columns.size()); ++i)
        table->Columns[std::size_t(i)].Set(*record, child.value(i));
    return record;
}

} // namespace Tarvik
