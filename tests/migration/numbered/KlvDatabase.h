#pragma once
// Databases of the desktop at a given schema version for the tests of the numbered migrations.
// Each version is built once per test run on disk (the baseline, then the migrations) and every
// test works on a copy of its own. The cache is keyed by the test program itself, which holds
// the migrations and their resources, so a rebuilt program builds its databases again; a
// database is built under a temporary name and renamed into place, so test processes running
// at once never see half of one.

#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Security.Interfaces.h"

#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include <map>
#include <memory>

// The path of the cached database at that version, built when missing.
QString CachedKlvDatabase(int32_t AVersion);

// A permission tree of the tests: the keys given, registered in the process container.
class TFixturePermissionTree : public Tarvik::IPermissionTree {
public:
    explicit TFixturePermissionTree(QStringList AKeys) : FKeys(std::move(AKeys)) {}
    QStringList GetPermissionNames() const override { return FKeys; }
    std::pair<QString, Tarvik::RPermissionAttributes> First() const override
    {
        throw Tarvik::EInvalidOpException(QStringLiteral("A árvore dos testes só lista chaves."));
    }
    bool ContainsPermission(const QString &AKey) const override { return FKeys.contains(AKey); }
    QString GetPermissionDescription(const QString &) const override { return {}; }

private:
    QStringList FKeys;
};
// Registers the tree, or a missing one (none resolved) when AKeys is empty.
void RegisterFixtureTree(const QStringList &AKeys);

// One test's own copy of a database at a version, with the migration stack over it.
class KlvDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the database with a copy of the cached one at that version.
    void OpenAt(int32_t AVersion);
    // Runs the registered migrations up (or down) to that version; the messages are kept. A run
    // that reports an error fails the test unless AExpectError, and returns the error text.
    QString MigrateTo(int32_t AVersion, bool AExpectError = false);

    Tarvik::IDBConnectionPtr Connection() { return FAdapter; }
    void Exec(const QString &AScript);
    QVariant Scalar(const QString &ASql);
    int Count(const QString &ATable, const QString &AWhere = QString());
    // Every row of a query, fields joined by "|".
    QStringList Rows(const QString &ASql);
    // Inserts a row with the given column values (SQL literals); every other NOT NULL column
    // gets a plain value of its type, so a test names only what it is about.
    void InsertRow(const QString &ATable, const std::map<QString, QString> &AValues);

    // "version: text" of every progress message of the last runs.
    QStringList Messages;
    std::unique_ptr<TExecute> Execute;
    std::unique_ptr<TEngine> Engine;

private:
    void Close();

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<Tarvik::TSqlConnection> FConnection;
    Tarvik::IDBConnectionPtr FAdapter;
};
