/*
 * Runs the provisioning statements on a PostgreSQL connection. The factory checks the connection's
 * dialect and builds the object; after that the tests go through exists, which counts catalog rows
 * with a bound name, and the creations go through execute, which sends finished SQL text. Names
 * and the password enter that text only through the two quoting functions. Creating a user or a
 * database that is already there raises an error, so callers test for it first, while schemas and
 * extensions tolerate a repeat.
 */
#include "Tarvik.Persistence.Database.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"

namespace Tarvik {

IDatabasePtr TDatabaseFactory::GetDatabase(const IDBConnectionPtr &AConnection, const QString &ASlug,
                                           const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging)
{
    if (!AConnection)
        throw EDBConnectionIsNull();
    const QString dialect = AConnection->SqlDialect();
    const TDialect *known = TDialect::Find(dialect);
    // Find gives null for an unknown name and ignores case, so "postgresql" passes. Firebird is a
    // known dialect but is refused here too.
    if (!known || known->Kind() != TSqlDialect::PostgreSQL)
        throw ESqlDialectNotSupported(QStringLiteral("Sql Dialect \"%1\" not supported").arg(dialect));
    return std::make_shared<TPostgresDatabase>(AConnection, ASlug, ALogAppenders, AUseQueueOnLogging);
}

TPostgresDatabase::TPostgresDatabase(const IDBConnectionPtr &AConnection, const QString &ASlug,
                                     const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging)
    : FConnection(AConnection),
      FLogger(TTkLogger::Create(ASlug, QStringLiteral("PostgresDatabase"), AUseQueueOnLogging))
{
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

QString TPostgresDatabase::QuotedIdentifier(const QString &AName)
{
    // The name a"b becomes "a""b". Quoting also stops PostgreSQL from folding capitals to lower
    // case, so the name is created exactly as given.
    QString quoted = AName;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString TPostgresDatabase::QuotedLiteral(const QString &AText)
{
    // O'Neil becomes 'O''Neil', and a\b becomes E'a\\b'. Doubled single quotes mean one quote in
    // both forms, so they can be replaced before the form is chosen.
    QString quoted = AText;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!quoted.contains(QLatin1Char('\\')))
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    // An escape string constant reads backslashes the same way under either setting.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("E'") + quoted + QLatin1Char('\'');
}

void TPostgresDatabase::log(const QString &AText, const QString &AName)
{
    FLogger->Debug(AText.arg(AName));
}

bool TPostgresDatabase::exists(const QString &ACatalogQuery, const QString &AName, const QString &AFoundText)
{
    // The catalog query must return one row with a count in its first column and use the parameter
    // NAME. The comparison is case-sensitive, which agrees with names created through
    // QuotedIdentifier.
    IQueryPtr query = TFireDacQuery::New(FConnection);
    query->SQL() << ACatalogQuery;
    query->setParamValue(QStringLiteral("NAME"), AName);
    query->Open();
    const bool found = query->Fields()[0].AsInteger() > 0;
    if (found)
        log(AFoundText, AName);
    return found;
}

void TPostgresDatabase::execute(const QString &ASql)
{
    // Raw statements need the driver connection behind the interface, so any other kind of
    // connection raises before anything is sent.
    TFireDacConnectionAdapter *adapter = AsFireDacAdapter(FConnection);
    if (!adapter)
        throw ETarvikPersistenceException(
            QStringLiteral("A conexão atribuída não é do tipo \"TFireDacConnectionAdapter\"."));
    TFireDacQuery::ExecuteRaw(adapter->Connection(), ASql);
}

bool TPostgresDatabase::DatabaseExists(const QString &ADatabaseName)
{
    return exists(QStringLiteral("SELECT COUNT(*) FROM pg_database WHERE datname = :NAME"), ADatabaseName,
                  QStringLiteral("Database %1 already exists."));
}

bool TPostgresDatabase::UserExists(const QString &AUserName)
{
    return exists(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = :NAME"), AUserName,
                  QStringLiteral("User %1 already exists."));
}

bool TPostgresDatabase::SchemaExists(const QString &ASchemaName)
{
    // Schemas belong to the database the connection is on, and so do extensions; databases and
    // roles are shared by the whole server.
    return exists(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = :NAME"),
                  ASchemaName, QStringLiteral("Schema %1 already exists."));
}

bool TPostgresDatabase::ExtensionExists(const QString &AExtensionName)
{
    return exists(QStringLiteral("SELECT COUNT(*) FROM pg_extension WHERE extname = :NAME"), AExtensionName,
                  QStringLiteral("Extension %1 already exists."));
}

void TPostgresDatabase::CreateSchema(const QString &ASchemaName)
{
    execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + QuotedIdentifier(ASchemaName));
    log(QStringLiteral("Schema %1 created."), ASchemaName);
}

void TPostgresDatabase::CreateExtension(const QString &AExtensionName)
{
    // The quotes are required for names such as uuid-ossp, whose hyphen is not allowed in a plain
    // identifier.
    execute(QStringLiteral("CREATE EXTENSION IF NOT EXISTS ") + QuotedIdentifier(AExtensionName));
    log(QStringLiteral("Extension %1 created."), AExtensionName);
}

void TPostgresDatabase::CreateUser(const QString &AUserName, const QString &APassword)
{
    // CREATE USER takes no bound parameters, so the password has to be part of the text. This
    // beginning is kept apart so that the error below can show the statement without it.
    const QString statement = QStringLiteral("CREATE USER ") + QuotedIdentifier(AUserName) +
                              QStringLiteral(" WITH PASSWORD ");
    try {
        execute(statement + QuotedLiteral(APassword));
    } catch (ESqlError &e) {
        // The error travels to logs and screens: it must not carry the password.
        e.Sql = statement + QStringLiteral("'***'");
        // Rethrows the same object, caught by reference, so the caller sees the masked text.
        throw;
    }
    log(QStringLiteral("User %1 created."), AUserName);
}

void TPostgresDatabase::CreateDatabase(const QString &ADatabaseName, const QString &AOwner)
{
    const QString owner = QuotedIdentifier(AOwner);
    // Built once because both the failure path and the normal end need it.
    const QString revoke = QStringLiteral("REVOKE ") + owner + QStringLiteral(" FROM CURRENT_USER");
    // The connected role must be a member of the owner role to give it the new database.
    execute(QStringLiteral("GRANT ") + owner + QStringLiteral(" TO CURRENT_USER"));
    try {
        // PostgreSQL has no IF NOT EXISTS for databases: an existing name fails here, the
        // membership is withdrawn and the error goes on to the caller.
        execute(QStringLiteral("CREATE DATABASE ") + QuotedIdentifier(ADatabaseName) + QStringLiteral(" OWNER ") +
                owner);
    } catch (...) {
        // Leave no membership behind; the creation's error is the one that counts.
        try {
            execute(revoke);
        } catch (...) {
        }
        // The inner handler has ended by now, so this rethrows the creation's error even when the
        // revoke failed as well.
        throw;
    }
    execute(revoke);
    log(QStringLiteral("Database %1 created."), ADatabaseName);
}

} // namespace Tarvik
