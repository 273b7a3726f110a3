#pragma once
// A PostgreSQL database per test, on the test cluster that ctest starts on loopback
// (tests/support/pg-cluster.sh), dropped with the fixture: empty, or a copy of a layout that the
// first test process of the run needing it builds into a template database of the cluster.

#include "Tarvik.Persistence.Connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>

class TTestPostgresDatabase;

// A schema that does not depend on the test: laid out once per test run, copied for every test.
struct TPostgresLayout {
    // Names the template (lower case letters, digits and "_"); with the build of the test
    // program, which holds the steps, it keys the template.
    QString Name;
    // Lays the schema out on an empty database, as the fixture's first steps would; what a server
    // logged into the log store meanwhile is emptied before the template is stored.
    std::function<void(TTestPostgresDatabase &)> Build;
};

class TTestPostgresDatabase {
public:
    TTestPostgresDatabase();
    explicit TTestPostgresDatabase(const TPostgresLayout &layout);
    ~TTestPostgresDatabase();

    static int ServerPort();
    const QString &Name() const { return FName; }
    Tarvik::TSqlConnection &SqlConnection() { return *FConnection; }
    Tarvik::IDBConnectionPtr Connection();
    // A connection with the superuser to the maintenance database "postgres".
    static std::unique_ptr<Tarvik::TSqlConnection> NewAdminConnection();
    std::unique_ptr<Tarvik::TSqlConnection> NewSqlConnection() const;
    void Exec(const QString &script);

private:
    friend class TPostgresTemplates;
    void Disconnect();

    QString FName;
    std::unique_ptr<Tarvik::TSqlConnection> FConnection;
    Tarvik::IDBConnectionPtr FAdapter;
};

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const TPostgresLayout *layout = qEnvironmentVariableIsSet("TARVIK_PG_NO_LAYOUTS") ? nullptr : Layout();
        Pg = layout ? std::make_unique<TTestPostgresDatabase>(*layout) : std::make_unique<TTestPostgresDatabase>();
    }
    void TearDown() override { Pg.reset(); }
    Tarvik::IDBConnectionPtr Connection() { return Pg->Connection(); }

    // The layout the fixture's tests start on; none: an empty database.
    virtual const TPostgresLayout *Layout() const { return nullptr; }
    // Whether the running test is one of these of the fixture (tests of provisioning itself,
    // which start on an empty database).
    static bool RunningTestIsOneOf(std::initializer_list<const char *> names);

    std::unique_ptr<TTestPostgresDatabase> Pg;
};
