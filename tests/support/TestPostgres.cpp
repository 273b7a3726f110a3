/*
 * Creates a database under a random name through an administrator's connection, hands out
 * connections to it and drops it at the end. Creating and dropping go through the separate
 * database "postgres", as PostgreSQL refuses to drop the one a session is connected to.
 */
#include "TestPostgres.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QFile>
#include <QUuid>

using namespace Tarvik;

int TTestPostgresDatabase::ServerPort()
{
    QFile file(QStringLiteral(TARVIK_PG_DIR "/port"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("PostgreSQL test cluster is not running (no " TARVIK_PG_DIR "/port); run the tests through ctest");
    return QString::fromLatin1(file.readAll()).trimmed().toInt();
}

std::unique_ptr<TSqlConnection> TTestPostgresDatabase::NewAdminConnection()
{
    auto connection = std::make_unique<TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdPostgreSQL);
    connection->SetParam(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    connection->SetParam(QStringLiteral("Port"), QString::number(ServerPort()));
    connection->SetParam(QStringLiteral("Database"), QStringLiteral("postgres"));
    connection->SetParam(QStringLiteral("User_Name"), QStringLiteral("postgres"));
    connection->SetParam(QStringLiteral("Password"), QString());
    return connection;
}

// The first 16 hex digits of a UUID, without braces or dashes, make a name that needs no quotes in
// the SQL. The database is created before FConnection is set up for it.
TTestPostgresDatabase::TTestPostgresDatabase()
    : FName(QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128).left(16))
{
    auto admin = NewAdminConnection();
    // Copying the template's files is quicker than logging them, the default since PostgreSQL 15.
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE DATABASE ") + FName + QStringLiteral(" STRATEGY FILE_COPY"));
    FConnection = NewSqlConnection();
}

TTestPostgresDatabase::~TTestPostgresDatabase()
{
    // The adapter goes first because it was built on FConnection's bare pointer. FORCE ends
    // sessions still open from NewSqlConnection(), which would otherwise block the drop; a failed
    // drop is swallowed, as a destructor must not throw.
    FAdapter.reset();
    FConnection.reset();
    try {
        auto admin = NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP DATABASE IF EXISTS ") + FName + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

std::unique_ptr<TSqlConnection> TTestPostgresDatabase::NewSqlConnection() const
{
    auto connection = NewAdminConnection();
    connection->SetParam(QStringLiteral("Database"), FName);
    return connection;
}

IDBConnectionPtr TTestPostgresDatabase::Connection()
{
    if (!FAdapter)
        FAdapter = std::make_shared<TFireDacConnectionAdapter>(FConnection.get());
    return FAdapter;
}

// A command that raises leaves those after it unrun.
void TTestPostgresDatabase::Exec(const QString &script)
{
    for (const QString &command : SplitSqlScript(script))
        TFireDacQuery::ExecuteRaw(*FConnection, command);
}
