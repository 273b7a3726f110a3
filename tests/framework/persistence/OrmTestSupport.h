#pragma once
// A database with the test entities' schema and an object manager on it, counting the statements
// the layer runs.

#include "OrmTestEntities.h"
#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

// Runs the same checks on any database: the fixture's subclass gives the connection.
class OrmSession {
protected:
    void Start(const Tarvik::IDBConnectionPtr &connection)
    {
        FConnection = connection;
        Explorer = OrmTestExplorer();
        Tarvik::TSchemaCreator(*Explorer).CreateSchema(connection);
        FSubscription = Explorer->Events().SqlExecuting.Subscribe([this](const Tarvik::TSqlExecutingArgs &args) {
            ++Statements;
            Executed << args.Sql;
        });
        Manager = NewManager();
    }
    void Stop()
    {
        Explorer->Events().SqlExecuting.Unsubscribe(FSubscription);
        Manager.reset();
    }

    std::unique_ptr<Tarvik::TObjectManager> NewManager(bool ownsObjects = true)
    {
        return std::make_unique<Tarvik::TObjectManager>(FConnection, Explorer, ownsObjects);
    }

    // Rows of a table, counted by hand-written SQL.
    int Count(const QString &table, const QString &where = QString())
    {
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(FConnection);
        query->SQL() << QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where);
        query->Open();
        return query->Fields()[0].AsInteger();
    }

    template <class T> std::shared_ptr<T> Make() { return std::make_shared<T>(); }

    std::shared_ptr<TTestCidade> NewCidade(const QString &nome)
    {
        auto cidade = Make<TTestCidade>();
        cidade->Codigo = QStringLiteral("3550308");
        cidade->Descricao = nome;
        cidade->Uf = QStringLiteral("SP");
        return cidade;
    }
    std::shared_ptr<TTestTipo> SavedTipo()
    {
        auto tipo = Make<TTestTipo>();
        tipo->Descricao = QStringLiteral("Comércio");
        Manager->Save(tipo);
        return tipo;
    }

    std::shared_ptr<Tarvik::TMappingExplorer> Explorer;
    std::unique_ptr<Tarvik::TObjectManager> Manager;
    int Statements = 0;
    QStringList Executed;

private:
    Tarvik::IDBConnectionPtr FConnection;
    int FSubscription = 0;
};

class OrmOnFirebird : public FirebirdTest, protected OrmSession {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        Start(Connection());
    }
    void TearDown() override
    {
        Stop();
        FirebirdTest::TearDown();
    }
};

