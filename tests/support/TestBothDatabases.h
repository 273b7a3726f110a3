#pragma once
// One test on both databases: a suite of TEST_P tests over BothDatabasesTest (or a class derived
// from it) instantiated with ON_BOTH_DATABASES gets, in each test, a fresh Firebird database and
// then a fresh PostgreSQL one (on the test cluster).

#include "TestDatabase.h"
#include "TestPostgres.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

enum class TTestDatabaseKind { Firebird, PostgreSQL };

inline void PrintTo(TTestDatabaseKind kind, std::ostream *os)
{
    *os << (kind == TTestDatabaseKind::Firebird ? "Firebird" : "PostgreSQL");
}

// Instantiates a suite of TEST_P tests on both databases.
#define ON_BOTH_DATABASES(Suite)                                                                                      \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(TTestDatabaseKind::Firebird, TTestDatabaseKind::PostgreSQL), \
                             [](const auto &info) { return ::testing::PrintToString(info.param); })

// A fresh database of either kind, dropped with the object.
class TTestAnyDatabase {
public:
    explicit TTestAnyDatabase(TTestDatabaseKind kind)
    {
        if (kind == TTestDatabaseKind::Firebird)
            FFirebird = std::make_unique<TTestFirebirdDatabase>();
        else
            FPostgres = std::make_unique<TTestPostgresDatabase>();
    }

    TTestDatabaseKind Kind() const { return FFirebird ? TTestDatabaseKind::Firebird : TTestDatabaseKind::PostgreSQL; }
    // Main connection, and an adapter over it (not owning it).
    Tarvik::TSqlConnection &SqlConnection() { return FFirebird ? FFirebird->SqlConnection() : FPostgres->SqlConnection(); }
    Tarvik::IDBConnectionPtr Connection() { return FFirebird ? FFirebird->Connection() : FPostgres->Connection(); }
    // A further, independent connection to the same database.
    std::unique_ptr<Tarvik::TSqlConnection> NewSqlConnection() const
    {
        return FFirebird ? FFirebird->NewSqlConnection() : FPostgres->NewSqlConnection();
    }
    void Exec(const QString &script) { FFirebird ? FFirebird->Exec(script) : FPostgres->Exec(script); }

private:
    std::unique_ptr<TTestFirebirdDatabase> FFirebird;
    std::unique_ptr<TTestPostgresDatabase> FPostgres;
};

class BothDatabasesTest : public ::testing::TestWithParam<TTestDatabaseKind> {
protected:
    void SetUp() override { Db = std::make_unique<TTestAnyDatabase>(GetParam()); }
    void TearDown() override { Db.reset(); }
    Tarvik::IDBConnectionPtr Connection() { return Db->Connection(); }

    std::unique_ptr<TTestAnyDatabase> Db;
};
