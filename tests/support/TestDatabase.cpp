#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QDir>

using namespace Tarvik;

TTestFirebirdDatabase::TTestFirebirdDatabase()
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    FPath = QDir(FDir.path()).filePath(QStringLiteral("test.fdb"));
    TFirebirdDatabaseSpec spec;
    spec.Database = FPath;
    TFirebirdApi::CreateDatabase(spec);
    FConnection = NewSqlConnection();
}

TTestFirebirdDatabase::~TTestFirebirdDatabase()
{
    FAdapter.reset();
    FConnection.reset();
}

std::unique_ptr<TSqlConnection> TTestFirebirdDatabase::NewSqlConnection() const
{
    auto connection = std::make_unique<TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
    connection->SetParam(QStringLiteral("Server"), QString());
    connection->SetParam(QStringLiteral("Port"), QStringLiteral("0"));
    connection->SetParam(QStringLiteral("Database"), FPath);
    connection->SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    connection->SetParam(QStringLiteral("Password"), QString());
    connection->SetParam(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    connection->SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    return connection;
}

IDBConnectionPtr TTestFirebirdDatabase::Connection()
{
    if (!FAdapter)
        FAdapter = std::make_shared<TFireDacConnectionAdapter>(FConnection.get());
    return FAdapter;
}

void TTestFirebirdDatabase::Exec(const QString &script)
{
    for (const QString &command : SplitSqlScript(script))
        TFireDacQuery::ExecuteRaw(*FConnection, command);
}
