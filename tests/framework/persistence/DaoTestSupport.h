#pragma once
// What the tests of the data-access objects share: entities with tenant and replication marks, the
// generators of their tenant values, the default mapping of all test entities, and a fixture that
// makes the container answer as the desktop does (the application type and the thread's
// connection).

#include "OrmTestEntities.h"
#include "TestBothDatabases.h"

#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <gtest/gtest.h>

// A company: the tenant of the tenant-bound entities.
struct TTestEmpresa : Tarvik::TEntity {
    int32_t IdEmpresa = 0;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TTestEmpresa> &m);
};

// Bound to the company and branch (two discriminators); queries restricted; replicated.
struct TTestLancamento : Tarvik::TEntity {
    int32_t Id = 0;
    int32_t Empresa = 0;
    QString Filial;
    QString Historico;
    static void Map(Tarvik::TEntityMap<TTestLancamento> &m);
};

// Bound to the company through an association; queries not restricted.
struct TTestNota : Tarvik::TEntity {
    int32_t Id = 0;
    QString Numero;
    Tarvik::TLazy<TTestEmpresa> Empresa;
    static void Map(Tarvik::TEntityMap<TTestNota> &m);
};

// A floating tenant value.
struct TTestCota : Tarvik::TEntity {
    int32_t Id = 0;
    double Fator = 0;
    static void Map(Tarvik::TEntityMap<TTestCota> &m);
};

// Marked multitenant without a discriminator: with restricted queries, and without.
struct TTestSemDiscriminador : Tarvik::TEntity {
    int32_t Id = 0;
    static void Map(Tarvik::TEntityMap<TTestSemDiscriminador> &m);
};
struct TTestSemFiltro : Tarvik::TEntity {
    int32_t Id = 0;
    static void Map(Tarvik::TEntityMap<TTestSemFiltro> &m);
};

// A text key that holds GUIDs.
struct TTestDocumento : Tarvik::TEntity {
    QString Id;
    QString Titulo;
    static void Map(Tarvik::TEntityMap<TTestDocumento> &m);
};

// The values the tenant generators give; an invalid value disables the generator. Counts the
// generators made and released.
struct TTestTenant {
    static inline QVariant Empresa;
    static inline QVariant Filial;
    static inline QVariant Fator;
    static inline int Made = 0;
    static inline int Released = 0;
    static void Clear()
    {
        Empresa = Filial = Fator = QVariant();
        Made = Released = 0;
    }
};

// A new city, not saved.
std::shared_ptr<TTestCidade> NewTestCidade(const QString &nome);

// The default mapping: the object-relational tests' entities and these.
std::shared_ptr<Tarvik::TMappingExplorer> DaoTestExplorer();

// Answers the application type the test sets.
class TTestApplicationController : public Tarvik::IApplicationController {
public:
    static inline Tarvik::TApplicationType Type = Tarvik::TApplicationType::atDesktopApplication;
    bool Initialize() override { return true; }
    Tarvik::TApplicationType GetApplicationType() override { return Type; }
    void Terminate() override {}
};

// The container as the desktop fills it: the application controller, and IDBConnection giving
// the test database's connection; the default mapping set and its schema created.
class DaoTest {
protected:
    void Start(const Tarvik::IDBConnectionPtr &connection);
    void Stop();
    // Rows of a table counted on another attachment, which sees only committed work.
    int CommittedRows(const QString &table);

    std::function<std::unique_ptr<Tarvik::TSqlConnection>()> NewAttachment;
    Tarvik::IDBConnectionPtr FConnection;
};

class DaoOnFirebird : public FirebirdTest, protected DaoTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        NewAttachment = [this] { return Db->NewSqlConnection(); };
        Start(Connection());
    }
    void TearDown() override
    {
        Stop();
        FirebirdTest::TearDown();
    }
};

// The same, on each of the two databases (ON_BOTH_DATABASES).
class DaoOnBothDatabases : public BothDatabasesTest, protected DaoTest {
protected:
    void SetUp() override
    {
        BothDatabasesTest::SetUp();
        NewAttachment = [this] { return Db->NewSqlConnection(); };
        Start(Connection());
    }
    void TearDown() override
    {
        Stop();
        BothDatabasesTest::TearDown();
    }
};
