/*
 * Reads and changes sequences, asks the server for its clock and version, and copies or reports
 * connection settings. The sequence methods open a query of their own, while the clock and version
 * methods reuse the caller's query, with the SQL chosen by the connection's dialect. The settings
 * methods reach the underlying TSqlConnection through adapterConnection, which raises when the
 * connection has no FireDAC adapter behind it.
 */
#include "Tarvik.Persistence.Utils.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

namespace Tarvik {

namespace {

// Runs a one-value statement on the query and answers its first field.
QVariant firstValue(const IQueryPtr &query, const QString &sql)
{
    // The query is the caller's, so its open rows and its previous text are lost here.
    query->Close();
    query->SQL().clear();
    query->SQL() << sql;
    query->Open();
    return query->Fields()[0].Value();
}

TSqlConnection &adapterConnection(const IDBConnectionPtr &connection, const QString &operation)
{
    // The operation name is the whole text of the exception, so it has to tell which chore was
    // refused.
    TFireDacConnectionAdapter *adapter = AsFireDacAdapter(connection);
    if (!adapter)
        throw Exception(operation);
    return adapter->Connection();
}

} // namespace

int32_t TPersistenceUtils::SequenceValue(const IDBConnectionPtr &AConnection, const QString &ASequenceName,
                                         bool AIncValue)
{
    // GEN_ID with a step of 1 advances the generator and returns the new value; a step of 0 reads
    // it unchanged. With the generator at 41, they return 42 and 41. Firebird does not undo an
    // advance on rollback, so numbers can be skipped.
    const QString sql = QString(AIncValue ? QStringLiteral("SELECT GEN_ID(%1, 1) from RDB$DATABASE;")
                                          : QStringLiteral("SELECT GEN_ID(%1, 0) from RDB$DATABASE;"))
                            .arg(RequireSqlIdentifier(ASequenceName));
    IQueryPtr query = TFireDacQuery::New(AConnection);
    query->SQL() << sql;
    query->Open();
    return query->Fields()[0].AsInteger();
}

void TPersistenceUtils::SetSequenceValue(const IDBConnectionPtr &AConnection, const QString &ASequenceName,
                                         int32_t AValue)
{
    IQueryPtr query = TFireDacQuery::New(AConnection);
    // The name is checked because it cannot be bound. A checked name holds no "%", so the second
    // arg call finds just the placeholder meant for the value.
    query->SQL() << QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2;")
                        .arg(RequireSqlIdentifier(ASequenceName))
                        .arg(AValue);
    query->ExecSQL();
}

QDate TPersistenceUtils::getData(const IQueryPtr &query)
{
    // With an unknown dialect the result is a null QDate and the query is left as it was.
    const TDialect *dialect = TDialect::Find(query->Connection()->SqlDialect());
    return dialect ? firstValue(query, dialect->CurrentDateQuery()).toDate() : QDate();
}

QDateTime TPersistenceUtils::getDataHora(const IQueryPtr &query)
{
    // As in getData, an unknown dialect gives a null result, so callers should test isNull before
    // using the time.
    const TDialect *dialect = TDialect::Find(query->Connection()->SqlDialect());
    return dialect ? firstValue(query, dialect->CurrentTimestampQuery()).toDateTime() : QDateTime();
}

QString TPersistenceUtils::getVersaoBanco(const IQueryPtr &query)
{
    // Here the query is closed and emptied before the dialect is looked up, so it loses its
    // contents even when the answer is an empty text.
    query->Close();
    query->SQL().clear();
    const TDialect *dialect = TDialect::Find(query->Connection()->SqlDialect());
    return dialect ? dialect->VersionText(firstValue(query, dialect->VersionQuery()).toString()) : QString();
}

std::unique_ptr<TSqlConnection> TPersistenceUtils::CloneConnection(const TSqlConnection &AConnection)
{
    auto clone = std::make_unique<TSqlConnection>();
    // The settings a clone receives. Apart from those set further down, a parameter missing from
    // this list does not reach the clone, so a new one that matters for connecting must be added
    // here.
    static const char *const copied[] = {"DriverID", "Server",   "Port",         "Database",        "User_Name",
                                         "Password", "Protocol", "CharacterSet", "ExtendedMetadata"};
    for (const char *name : copied) {
        const QString key = QString::fromLatin1(name);
        // Parameters the source never had stay unset in the clone instead of becoming empty
        // values.
        if (AConnection.HasParam(key))
            clone->SetParam(key, AConnection.Param(key));
    }
    clone->LoginPrompt = AConnection.LoginPrompt;
    // Turned off whatever the source uses, unlike LoginPrompt, which is carried over.
    clone->CommitOnDisconnect = false;
    // The application name is copied for the PostgreSQL driver alone; the driver name is compared
    // without regard to case.
    if (AConnection.DriverID().compare(DriverIdPostgreSQL, Qt::CaseInsensitive) == 0 &&
        AConnection.HasParam(QStringLiteral("ApplicationName")))
        clone->SetParam(QStringLiteral("ApplicationName"), AConnection.Param(QStringLiteral("ApplicationName")));
    return clone;
}

RDBConnectionParams TPersistenceUtils::GetDBConnectionParams(const IDBConnectionPtr &AConnection)
{
    const TSqlConnection &c = adapterConnection(AConnection, QStringLiteral("TPersistenceUtils.getConnectionParams"));
    RDBConnectionParams params;
    params.Hostname = c.Param(QStringLiteral("Server"));
    params.Database = c.Param(QStringLiteral("Database"));
    params.User = c.Param(QStringLiteral("User_Name"));
    const QString port = c.Param(QStringLiteral("Port"));
    // A missing port becomes 0, and so does one that is not a number, since toInt returns 0 when
    // it fails.
    params.Port = port.isEmpty() ? 0 : port.toInt();
    params.Password = c.Param(QStringLiteral("Password"));
    return params;
}

QString TPersistenceUtils::getPathBanco(const IDBConnectionPtr &AConnection)
{
    const TSqlConnection &c = adapterConnection(AConnection, QStringLiteral("TPersistenceUtils.getPathBanco"));
    bool ok = false;
    // Stricter than GetDBConnectionParams: an empty port also fails the conversion and raises.
    const int port = c.Param(QStringLiteral("Port")).toInt(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(c.Param(QStringLiteral("Port"))));
    // Gives, for example, "server/3050:/data/main.fdb". The port is written from the parsed
    // number, so "03050" also shows as 3050.
    return QStringLiteral("%1/%2:%3").arg(c.Param(QStringLiteral("Server"))).arg(port).arg(c.Param(QStringLiteral("Database")));
}

void TPersistenceUtils::SetDBConnectionParams(const IDBConnectionPtr &AConnection,
                                              const RDBConnectionParams &AConnectionParams)
{
    // A reference to the connection behind AConnection, not a copy, so everyone who shares
    // AConnection gets the new settings.
    TSqlConnection &c = adapterConnection(AConnection, QStringLiteral("TPersistenceUtils.SetDBConnectionParams"));
    c.SetParam(QStringLiteral("Server"), AConnectionParams.Hostname);
    c.SetParam(QStringLiteral("Database"), AConnectionParams.Database);
    c.SetParam(QStringLiteral("User_Name"), AConnectionParams.User);
    c.SetParam(QStringLiteral("Password"), AConnectionParams.Password);
}

} // namespace Tarvik
