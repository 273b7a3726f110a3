/*
 * Gives each test a schema made from the shared mapping explorer, an object manager working on it
 * and a log of the SQL executed. SetUp goes from connection to explorer, schema, event
 * subscription and manager, each step needing earlier ones, and TearDown releases them before the
 * base fixture goes. NewCidade and NewPessoa build unsaved objects, while SavedTipo and
 * SavedAlvara store theirs through Manager.
 */
#pragma once
// A fresh database (Firebird or PostgreSQL, by the test's parameter) with the test entities'
// schema and an object manager on it, counting the statements the layer runs.

#include "OrmTestEntities.h"
#include "TestBothDatabases.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

class OrmOnDatabase : public BothDatabasesTest {
protected:
    void SetUp() override
    {
        BothDatabasesTest::SetUp();
        FConnection = Db->Connection();
        Explorer = OrmTestExplorer();
        Tarvik::TSchemaCreator(*Explorer).CreateSchema(FConnection);
        // Subscribed only after CreateSchema, so creating the schema adds nothing to Statements or
        // Executed.
        FSubscription = Explorer->Events().SqlExecuting.Subscribe([this](const Tarvik::TSqlExecutingArgs &args) {
            ++Statements;
            Executed << args.Sql;
        });
        Manager = NewManager();
    }

    void TearDown() override
    {
        // The explorer is shared by all tests in the process. A handler left on it would later
        // write into the counters of a destroyed fixture.
        Explorer->Events().SqlExecuting.Unsubscribe(FSubscription);
        Manager.reset();
        FConnection.reset();
        BothDatabasesTest::TearDown();
    }

    const Tarvik::IDBConnectionPtr &Connection() const { return FConnection; }
    void Exec(const QString &script) { Db->Exec(script); }
    std::unique_ptr<Tarvik::TSqlConnection> NewSqlConnection() const { return Db->NewSqlConnection(); }

    std::unique_ptr<Tarvik::TObjectManager> NewManager(bool ownsObjects = true)
    {
        return std::make_unique<Tarvik::TObjectManager>(FConnection, Explorer, ownsObjects);
    }

    // Rows of a table, counted by hand-written SQL.
    int Count(const QString &table, const QString &where = QString())
    {
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(FConnection);
        // The where text is pasted in as it stands, without the keyword: Count("T_CIDADE", "UF =
        // 'SP'") adds WHERE itself.
        query->SQL() << QStringLiteral("SELECT COUNT(*) FROM ") + table + (where.isEmpty() ? QString() : " WHERE " + where);
        query->Open();
        return query->Fields()[0].AsInteger();
    }

    template <class T> static std::shared_ptr<T> Make() { return std::make_shared<T>(); }

    static std::shared_ptr<TTestCidade> NewCidade(const QString &nome, const QString &uf = QStringLiteral("SP"))
    {
        auto cidade = Make<TTestCidade>();
        // The same code for each city; the mapping declares no unique constraint on it, so one
        // test can store several.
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
        // This save also raises Statements, so a test that counts should compare with the value
        // taken after its preparation.
        Manager->Save(tipo);
        return tipo;
    }

    // A saved permit with one line per CNAE.
    std::shared_ptr<TTestAlvara> SavedAlvara(const QStringList &cnaes)
    {
        auto alvara = Make<TTestAlvara>();
        alvara->DataInicio = QDate(2024, 1, 1);
        // The association to the type does not cascade, so the type is saved first. Status keeps
        // its default "N".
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
    Tarvik::IDBConnectionPtr FConnection;
    int FSubscription = 0;
};
