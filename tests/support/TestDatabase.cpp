#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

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

TTestFirebirdDatabase::TTestFirebirdDatabase(const QString &copyOf)
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    FPath = QDir(FDir.path()).filePath(QStringLiteral("test.fdb"));
    if (!QFile::copy(copyOf, FPath))
        throw std::runtime_error("cannot copy the prepared database");
    QFile::setPermissions(FPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    FConnection = NewSqlConnection();
}

QString PreparedDatabase(const QString &name, const std::function<void(TTestFirebirdDatabase &)> &fill)
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QString stamp = QString::number(program.lastModified().toMSecsSinceEpoch());
    const QDir folder = program.absoluteDir();
    const QString path = folder.filePath(QStringLiteral("%1-%2.fdb").arg(name, stamp));
    if (QFile::exists(path))
        return path;
    for (const QString &stale : folder.entryList({name + QStringLiteral("-*.fdb")}, QDir::Files))
        QFile::remove(folder.filePath(stale));
    {
        TTestFirebirdDatabase db;
        fill(db);
        db.SqlConnection().Close();
        const QString building = path + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
        QFile::remove(building);
        if (!QFile::copy(db.Path(), building))
            throw std::runtime_error("cannot write the prepared database");
        if (!QFile::rename(building, path)) // another test process finished first
            QFile::remove(building);
    }
    return path;
}

TTestFirebirdDatabase::~TTestFirebirdDatabase()
{
    FAdapter.reset();
    FConnection.reset();
}

std::unique_ptr<TSqlConnection> TTestFirebirdDatabase::NewSqlConnection() const { return SqlConnectionTo(FPath); }

std::unique_ptr<TSqlConnection> TTestFirebirdDatabase::SqlConnectionTo(const QString &path)
{
    auto connection = std::make_unique<TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
    connection->SetParam(QStringLiteral("Server"), QString());
    connection->SetParam(QStringLiteral("Port"), QStringLiteral("0"));
    connection->SetParam(QStringLiteral("Database"), path);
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
