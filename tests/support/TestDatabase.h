#pragma once
// Throw-away databases for tests: a Firebird file made with the embedded engine in a temporary
// folder, removed with the fixture. Each test gets a database of its own.

#include "Tarvik.Persistence.Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TTestFirebirdDatabase {
public:
    TTestFirebirdDatabase();
    // A copy of a database file that a fixture prepared once (see PreparedDatabase).
    explicit TTestFirebirdDatabase(const QString &copyOf);
    ~TTestFirebirdDatabase();

    const QString &Path() const { return FPath; }
    // Main connection of the database (opened on first use).
    Tarvik::TSqlConnection &SqlConnection() { return *FConnection; }
    // An adapter over the main connection, not owning it.
    Tarvik::IDBConnectionPtr Connection();
    // A further, independent connection (another attachment) to the same file.
    std::unique_ptr<Tarvik::TSqlConnection> NewSqlConnection() const;
    // A connection (not opened) to a database file with the embedded engine.
    static std::unique_ptr<Tarvik::TSqlConnection> SqlConnectionTo(const QString &path);
    // Runs a script (commands split at ";" and "SET TERM"); raises on the first failure.
    void Exec(const QString &script);

private:
    QTemporaryDir FDir;
    QString FPath;
    std::unique_ptr<Tarvik::TSqlConnection> FConnection;
    Tarvik::IDBConnectionPtr FAdapter;
};

// A database file that `fill` prepares once per build of the test program (named after `name`),
// in the shared cache of test databases (TestDatabaseCache.h), so that the test processes of a
// run copy it instead of building it again.
QString PreparedDatabase(const QString &name, const std::function<void(TTestFirebirdDatabase &)> &fill);

// GoogleTest fixture with one fresh Firebird database per test.
class FirebirdTest : public ::testing::Test {
protected:
    void SetUp() override { Db = std::make_unique<TTestFirebirdDatabase>(); }
    void TearDown() override { Db.reset(); }
    Tarvik::IDBConnectionPtr Connection() { return Db->Connection(); }

    std::unique_ptr<TTestFirebirdDatabase> Db;
};
