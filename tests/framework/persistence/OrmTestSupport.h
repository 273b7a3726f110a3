#pragma once
// A fresh database (Firebird or PostgreSQL, by the test's parameter) with the test entities'
// schema and an object manager on it, counting the statements the layer runs.

#include "OrmTestEntities.h"
#include "TestDatabase.h"
#include "TestPostgres.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

enum class TTestDatabaseKind { Firebird, PostgreSQL };

inline void PrintTo(TTestDatabaseKind kind, std::ostream *os)
{
    *os << (kind == TTestDatabaseKind::Firebird ? "Firebird" : "PostgreSQL");
}

// Instantiates a suite of TEST_P tests on both databases.
#define ORM_ON_BOTH_DATABASES(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::Values(TTestDatabaseKind::Firebird, TTestDatabaseKind::PostgreSQL), \
                             [](const auto &info) { return ::testing::PrintToString(info.param); })

class OrmOnDatabase : public ::testing::TestWithParam<TTestDatabaseKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == TTestDatabaseKind::Firebird) {
            FFirebird = std::make_unique<TTestFirebirdDatabase>();
            FConnection = FFirebird->Connection();
        } else {
            FPostgres = std::make_unique<TTestPostgresDatabase>();
            FConnection = FPostgres->Connection();
        }
        Explorer = OrmTestExplorer();
        Tarvik::TSchemaCreator(*Explorer).CreateSchema(FConnection);
        FSubscription = Explorer->Events().SqlExecuting.Subscribe([this](const Tarvik::TSqlExecutingArgs &args) {
            ++Statements;
            Executed << args.Sql;
        });
        Manager = NewManager();
    }

    void TearDown() override
    {
        Explorer->Events().SqlExecuting.Unsubscribe(FSubscription);
        Manager.reset();
        FConnection.reset();
        FFirebird.reset();
        FPostgres.reset();
    }

    const Tarvik::IDBConnectionPtr &Connection() const { return FConnection; }
    void Exec(const QString &script) { FFirebird ? FFirebird->Exec(script) : FPostgres->Exec(script); }
    std::unique_ptr<Tarvik::TSqlConnection> NewSqlConnection() const
    {
        return FFirebird ? FFirebird->NewSqlConnection() : FPostgres->NewSqlConnection();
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

    template <class T> static std::shared_ptr<T> Make() { return std::make_shared<T>(); }

    static std::shared_ptr<TTestCidade> NewCidade(const QString &nome, const QString &uf = QStringLiteral("SP"))
    {
        auto cidade = Make<TTestCidade>();
        cidade->Codigo = QStringLiteral("3550308");
        cidade->Descricao = nome;
        cidade->Uf = uf;
        return cidade;
    }

    // A person in a status that is new to the manager (saved with the person by cascade).
    static std::shared_ptr<TTestPessoa> NewPessoa(const QString &nome, const QString &situacao, const QString &descricao)
    {
        auto status = Make<TTestSituacao>();
        status->Codigo = situacao;
        status->Descricao = descricao;
        auto pessoa = Make<TTestPessoa>();
        pessoa->Nome = nome;
        pessoa->Status = status;
        return pessoa;
    }

    std::shared_ptr<TTestTipo> SavedTipo()
    {
        auto tipo = Make<TTestTipo>();
        tipo->Descricao = QStringLiteral("Comércio");
        Manager->Save(tipo);
        return tipo;
    }

    // A saved permit with one line per CNAE.
    std::shared_ptr<TTestAlvara> SavedAlvara(const QStringList &cnaes)
    {
        auto alvara = Make<TTestAlvara>();
        alvara->DataInicio = QDate(2024, 1, 1);
        alvara->Tipo = SavedTipo();
        for (const QString &cnae : cnaes) {
            auto linha = Make<TTestAlvaraLinha>();
            linha->Cnae = cnae;
            linha->Principal = QStringLiteral("N");
            alvara->Linhas.Add(linha);
        }
        Manager->Save(alvara);
        return alvara;
    }

    std::shared_ptr<Tarvik::TMappingExplorer> Explorer;
    std::unique_ptr<Tarvik::TObjectManager> Manager;
    int Statements = 0;
    QStringList Executed;

private:
    std::unique_ptr<TTestFirebirdDatabase> FFirebird;
    std::unique_ptr<TTestPostgresDatabase> FPostgres;
    Tarvik::IDBConnectionPtr FConnection;
    int FSubscription = 0;
};
