#pragma once
// Provisioning of a tenant's PostgreSQL database: the database with its owner, a login role,
// schemas and extensions, each with a test for whether it already exists. Names reach the server
// as quoted identifiers or bound values, never spliced raw.

#include "Tarvik.Logging.h"
#include "Tarvik.Persistence.Connection.h"

#include <memory>

namespace Tarvik {

class IDatabase {
public:
    virtual ~IDatabase() = default;
    virtual bool DatabaseExists(const QString &ADatabaseName) = 0;
    virtual void CreateDatabase(const QString &ADatabaseName, const QString &AOwner) = 0;
    virtual void CreateUser(const QString &AUserName, const QString &APassword) = 0;
    virtual bool UserExists(const QString &AUserName) = 0;
    virtual bool SchemaExists(const QString &ASchemaName) = 0;
    virtual void CreateSchema(const QString &ASchemaName) = 0;
    virtual bool ExtensionExists(const QString &AExtensionName) = 0;
    virtual void CreateExtension(const QString &AExtensionName) = 0;
};

using IDatabasePtr = std::shared_ptr<IDatabase>;

class TDatabaseFactory {
public:
    // Raises ESqlDialectNotSupported unless the connection's dialect is "PostgreSQL".
    static IDatabasePtr GetDatabase(const IDBConnectionPtr &AConnection, const QString &ASlug,
                                    const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging);
};

// Used by one thread at a time, on its connection; statements run outside any transaction of
// its own making (CREATE DATABASE refuses to run inside one). Each step done or found is logged
// at debug level by its logger "PostgresDatabase".
class TPostgresDatabase : public IDatabase {
public:
    TPostgresDatabase(const IDBConnectionPtr &AConnection, const QString &ASlug,
                      const TTkLogAppenderList &ALogAppenders, bool AUseQueueOnLogging);

    bool DatabaseExists(const QString &ADatabaseName) override;
    void CreateDatabase(const QString &ADatabaseName, const QString &AOwner) override;
    void CreateUser(const QString &AUserName, const QString &APassword) override;
    bool UserExists(const QString &AUserName) override;
    bool SchemaExists(const QString &ASchemaName) override;
    void CreateSchema(const QString &ASchemaName) override;
    bool ExtensionExists(const QString &AExtensionName) override;
    void CreateExtension(const QString &AExtensionName) override;

    // A name as a PostgreSQL quoted identifier: in double quotes, inner double quotes doubled.
    static QString QuotedIdentifier(const QString &AName);
    // A text as a PostgreSQL string constant, safe whatever standard_conforming_strings says.
    static QString QuotedLiteral(const QString &AText);

private:
    bool exists(const QString &ACatalogQuery, const QString &AName, const QString &AFoundText);
    void execute(const QString &ASql);
    void log(const QString &AText, const QString &AName);

    IDBConnectionPtr FConnection;
    ITkLoggerPtr FLogger;
};

} // namespace Tarvik
