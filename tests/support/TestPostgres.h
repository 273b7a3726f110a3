#pragma once
// A fresh PostgreSQL database per test, on the test cluster that ctest starts on loopback
// (tests/support/pg-cluster.sh). Dropped with the fixture.

#include "Tarvik.Persistence.Connection.h"

#include <gtest/gtest.h>

#include <memory>

class TTestPostgresDatabase {
public:
    TTestPostgresDatabase();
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
    QString FName;
    std::unique_ptr<Tarvik::TSqlConnection> FConnection;
    Tarvik::IDBConnectionPtr FAdapter;
};

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override { Pg = std::make_unique<TTestPostgresDatabase>(); }
    void TearDown() override { Pg.reset(); }
    Tarvik::IDBConnectionPtr Connection() { return Pg->Connection(); }

    std::unique_ptr<TTestPostgresDatabase> Pg;
};
