/*
 * Exercises the generic data-access objects and data services against a Firebird database: nested
 * transactions, finding and counting, GUID keys, lazy associations, the choice of manager, and
 * registration in the container. DAOs made without arguments each have a manager of their own but
 * share the thread's connection, so their transaction levels nest in one another. Results are
 * checked from outside through CommittedRows, which counts on another attachment and so tells
 * committed work from pending work. The small classes at the top stand in for application code: a
 * service that overrides Merge, a pool that counts, and a DAO with a service built over it. The
 * last test needs no database and checks only how a command is formatted.
 */
#include "DaoTestSupport.h"
#include "TestHelpers.h"

using namespace Tarvik;

namespace {

// A data service whose untyped Merge is its own.
class TCidadeService : public TGenericDataService<TTestCidade> {
public:
    using TGenericDataService<TTestCidade>::Merge;
    std::shared_ptr<TEntity> Merge(const TEntity &Entity) override
    {
        // Only calls that arrive through the untyped overload are counted, which lets a test tell
        // which of the two Merge paths was taken.
        ++OwnMerges;
        return TGenericDataService<TTestCidade>::Merge(Entity);
    }
    int OwnMerges = 0;
};

// Lends one connection and counts its return.
class TOneConnectionPool : public IDBConnectionPool {
public:
    explicit TOneConnectionPool(IDBConnectionPtr connection) : FConnection(std::move(connection)) {}
    IDBConnectionPtr GetConnection() override
    {
        ++Lent;
        IDBConnectionPtr connection = FConnection;
        // The pointer handed out deletes nothing: its deleter only counts the return, and its
        // captured copy keeps the real connection alive meanwhile. It also captures the pool's
        // address, so the pool must outlive every pointer it lent.
        return IDBConnectionPtr(connection.get(), [this, connection](IDBConnection *) { ++Returned; });
    }
    int Lent = 0;
    int Returned = 0;

private:
    IDBConnectionPtr FConnection;
};

// A data-access interface of its own, and a service that works through it.
class ICidadeDAO : public virtual IDAO<TTestCidade> {
    TARVIK_INTERFACE(ICidadeDAO, IDAO<TTestCidade>, QStringLiteral("Teste.ICidadeDAO"))
public:
    virtual QString Origem() = 0;
};

class TCidadeDAO : public TGenericDAO<TTestCidade>, public virtual ICidadeDAO {
public:
    QString Origem() override { return QStringLiteral("TCidadeDAO"); }
};

class ICidadeTeste : public virtual IDataService<TTestCidade> {
    TARVIK_INTERFACE(ICidadeTeste, IDataService<TTestCidade>, QStringLiteral("Teste.ICidadeTeste"))
public:
    virtual QString Origem() = 0;
};

class TCidadeTesteService : public TGenericDataService<TTestCidade, ICidadeDAO>, public ICidadeTeste {
public:
    // The second template argument of the base makes DAO() an ICidadeDAO, so the answer comes from
    // the data-access class behind the service and shows which one was chosen.
    QString Origem() override { return DAO().Origem(); }
};

void registerDataAccessClasses()
{
    // The class registry outlives a single test, so the classes are entered once even if the test
    // runs again in the same process.
    static std::once_flag once;
    std::call_once(once, [] {
        TClassRegistry::Register<TCidadeDAO>(QStringLiteral("Teste.TCidadeDAO")).Implements<ICidadeDAO>();
        TClassRegistry::Register<TCidadeTesteService>(QStringLiteral("Teste.TCidadeTesteService"))
            .Implements<ICidadeTeste>();
    });
}

} // namespace

TEST_F(DaoOnFirebird, NestedLevelsCommitOnlyAtTheOutermost)
{
    TGenericDAO<TTestCidade> dao;
    dao.StartTransaction();
    dao.Save(NewTestCidade("Campinas"));
    dao.StartTransaction();
    dao.Save(NewTestCidade("Santos"));
    // Ends only the inner level. The transaction stays open, and the other attachment still counts
    // 0 rows until the second Commit makes both cities visible.
    dao.Commit();
    EXPECT_TRUE(dao.Connection()->InTransaction());
    EXPECT_EQ(CommittedRows("T_CIDADE"), 0);
    dao.Commit();
    EXPECT_FALSE(dao.Connection()->InTransaction());
    EXPECT_EQ(CommittedRows("T_CIDADE"), 2);

    // An inner rollback discards nothing; the outer commit commits all.
    dao.StartTransaction();
    dao.Save(NewTestCidade("Sorocaba"));
    dao.StartTransaction();
    dao.Save(NewTestCidade("Jundiaí"));
    // Both Sorocaba and Jundiaí survive, so the count goes from 2 to 4. An inner failure therefore
    // has to be passed on to the outermost level if its work is to be undone.
    dao.Rollback();
    dao.Commit();
    EXPECT_EQ(CommittedRows("T_CIDADE"), 4);

    // The outermost rollback discards the work of every level.
    dao.StartTransaction();
    dao.Save(NewTestCidade("Bauru"));
    dao.StartTransaction();
    // Committing the inner level does not save Bauru from the outer rollback, so the count stays
    // at 4.
    dao.Commit();
    dao.Rollback();
    EXPECT_EQ(CommittedRows("T_CIDADE"), 4);
}

TEST_F(DaoOnFirebird, DataServicesOfOneThreadShareOneTransaction)
{
    TGenericDataService<TTestCidade> a;
    TGenericDataService<TTestCidade> b;
    // Two managers mean two separate sets of loaded entities; only the connection, and with it the
    // transaction, is common to both services.
    EXPECT_NE(&a.Manager(), &b.Manager());
    EXPECT_EQ(a.Connection(), b.Connection());

    a.StartTransaction();
    a.Save(NewTestCidade("Campinas"));
    b.StartTransaction();
    b.Save(NewTestCidade("Santos"));
    // The level b opened lies inside the one a opened, so this rollback discards nothing and
    // a.Commit writes both cities.
    b.Rollback();
    EXPECT_EQ(CommittedRows("T_CIDADE"), 0);
    a.Commit();
    EXPECT_EQ(CommittedRows("T_CIDADE"), 2);
}

TEST_F(DaoOnFirebird, UnbalancedCommitAndRollbackRaise)
{
    TGenericDAO<> dao;
    // The second round shows that a refused call leaves the level count as it was: if the first
    // one had taken it below zero, the StartTransaction further down would not open an outermost
    // level.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(messageOf<ECommitWithoutStartTransaction>([&] { dao.Commit(); }),
                  "Commit transaction without start transaction");
        EXPECT_EQ(messageOf<ERollbackWithoutStartTransaction>([&] { dao.Rollback(); }),
                  "Rollback transaction without start transaction");
    }
    dao.StartTransaction();
    dao.Commit();
    EXPECT_THROW(dao.Commit(), ECommitWithoutStartTransaction);
}

TEST_F(DaoOnFirebird, DestroyedDaoRollsBackTheTransactionItBegan)
{
    // Held by pointer so that the test can destroy it at a chosen moment, after the inner DAO is
    // gone and before the last one is made.
    auto outer = std::make_unique<TGenericDAO<TTestCidade>>();
    outer->StartTransaction();
    outer->Save(NewTestCidade("Campinas"));
    {
        // An inner level left open changes nothing when its DAO goes.
        TGenericDAO<TTestCidade> inner;
        inner.StartTransaction();
        inner.Save(NewTestCidade("Santos"));
    }
    EXPECT_TRUE(Connection()->InTransaction());
    // The DAO that began the transaction goes without a commit, so Campinas and Santos are both
    // lost.
    outer.reset();
    EXPECT_FALSE(Connection()->InTransaction());
    EXPECT_EQ(CommittedRows("T_CIDADE"), 0);

    // A level that already ended is not touched again.
    TGenericDAO<TTestCidade> dao;
    dao.StartTransaction();
    dao.Save(NewTestCidade("Bauru"));
    IDBTransactionPtr own = dao.BeginTransaction(); // nested: outside the stack, does nothing
    EXPECT_FALSE(own->Active());
    dao.Commit();
    // Comes after the outer commit and must not disturb it: Bauru remains the only committed row,
    // since the first two cities were rolled back.
    own->Rollback();
    EXPECT_EQ(CommittedRows("T_CIDADE"), 1);
}

TEST_F(DaoOnFirebird, FindCountAndExists)
{
    TGenericDAO<TTestCidade> dao;
    EXPECT_TRUE(dao.FindAll().empty());
    EXPECT_TRUE(dao.FindAll(typeid(TTestBairro)).empty());
    EXPECT_EQ(dao.CountAll(), 0);
    EXPECT_EQ(dao.Find(1), nullptr);
    EXPECT_FALSE(dao.Exists(1));

    auto campinas = NewTestCidade("Campinas");
    dao.Save(campinas);
    dao.Save(NewTestCidade("Santos"));
    dao.Save(NewTestCidade("Sorocaba"));
    // Compares pointers, not values: a manager gives back the very object it already holds for a
    // key, whether the class comes from the DAO's type or from typeid.
    EXPECT_EQ(dao.Find(campinas->IdCidade), campinas);
    EXPECT_EQ(dao.Find(typeid(TTestCidade), campinas->IdCidade), campinas);
    EXPECT_TRUE(dao.Exists(campinas->IdCidade));
    EXPECT_FALSE(dao.Exists(campinas->IdCidade + 100));
    EXPECT_EQ(dao.CountAll(), 3);
    EXPECT_EQ(dao.CountAll(typeid(TTestCidade)), 3);

    // Counting a criteria leaves it listing entities.
    TCriteria<TTestCidade> criteria = dao.CreateCriteria();
    // Santos and Sorocaba match the pattern and Campinas does not. The order makes the positions
    // checked below certain.
    criteria.Add(TExpression::Like("Descricao", "S%")).AddOrder("Descricao");
    EXPECT_EQ(dao.Count(criteria), 2);
    const auto found = criteria.List();
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0]->Descricao, "Santos");
    EXPECT_EQ(found[1]->Descricao, "Sorocaba");
    // A count criteria yields a single number, so it is read with UniqueValue instead of List.
    EXPECT_EQ(dao.CreateCountCriteria().Add(TExpression::Eq("Descricao", "Santos")).UniqueValue().toInt(), 1);
}

TEST_F(DaoOnFirebird, GuidIdsAreLookedUpAsTheTextTheLayerSavesThemWith)
{
    const QUuid guid = QUuid::fromString(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    // The text form is lower case and has no braces, unlike QUuid::toString by default. A lookup
    // by GUID must use this same text, because the key column is compared as text.
    EXPECT_EQ(TGenericDAO<>::GuidId(guid), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    TGenericDAO<TTestDocumento> dao;
    auto documento = std::make_shared<TTestDocumento>();
    documento->Id = TGenericDAO<>::GuidId(guid);
    documento->Titulo = QStringLiteral("Ofício");
    dao.Save(documento);
    EXPECT_EQ(dao.Find(guid), documento);
    EXPECT_TRUE(dao.Exists(guid));
    EXPECT_TRUE(dao.Exists(typeid(TTestDocumento), guid));
    EXPECT_FALSE(dao.Exists(QUuid::createUuid()));

    // A key the generator made is found by its GUID from a fresh DAO.
    TGenericDAO<TTestParametro> parametros;
    auto parametro = std::make_shared<TTestParametro>();
    parametro->Cnpj = QStringLiteral("12345678000199");
    parametros.Save(parametro);
    const QUuid generated = QUuid::fromString(parametro->Id);
    ASSERT_FALSE(generated.isNull());
    // A second DAO brings an empty manager, so Find has to read the row by the converted key and
    // cannot answer from the object saved above.
    TGenericDAO<TTestParametro> reader;
    auto found = reader.Find(generated);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Cnpj, "12345678000199");
    EXPECT_TRUE(reader.Exists(generated));
}

TEST_F(DaoOnFirebird, EvictLoadsDirectAssociationsFirst)
{
    QVariant bairroId;
    {
        // The inner scope ends the writer and its manager. Only the key is carried out, so the DAO
        // below starts with nothing loaded and leaves the city as an unread proxy.
        TGenericDAO<TTestBairro> writer;
        auto bairro = std::make_shared<TTestBairro>();
        bairro->Descricao = QStringLiteral("Centro");
        // The city is not saved separately; saving the bairro reaches it through the association,
        // as the load at the end confirms.
        bairro->Cidade = NewTestCidade("Campinas");
        writer.Save(bairro);
        bairroId = bairro->IdBairro;
    }
    TGenericDAO<TTestBairro> dao;
    const auto bairro = dao.Find(bairroId);
    ASSERT_NE(bairro, nullptr);
    EXPECT_FALSE(bairro->Cidade.Loaded());
    // Once detached, the entity has no manager left to read its proxies. Evict therefore loads the
    // city first, and the description can still be read afterwards.
    dao.Evict(*bairro);
    EXPECT_FALSE(dao.Manager().IsAttached(*bairro));
    ASSERT_TRUE(bairro->Cidade.Loaded());
    EXPECT_EQ(bairro->Cidade->Descricao, "Campinas");
}

TEST_F(DaoOnFirebird, LoadProxiesWalksAssociationsAndLists)
{
    QVariant linhaId;
    {
        TGenericDAO<TTestAlvara> writer;
        auto tipo = std::make_shared<TTestTipo>();
        tipo->Descricao = QStringLiteral("Comércio");
        writer.Save(tipo);
        auto campinas = NewTestCidade("Campinas");
        writer.Save(campinas);
        auto alvara = std::make_shared<TTestAlvara>();
        alvara->DataInicio = QDate(2024, 3, 5);
        alvara->Tipo = tipo;
        alvara->Cidade = campinas;
        auto linha = std::make_shared<TTestAlvaraLinha>();
        linha->Cnae = QStringLiteral("4711-3/02");
        linha->Principal = QStringLiteral("S");
        alvara->Linhas.Add(linha);
        writer.Save(alvara);
        linhaId = linha->Id;
    }
    TGenericDAO<TTestAlvaraLinha> dao;
    const auto linha = dao.Find(linhaId);
    ASSERT_NE(linha, nullptr);
    // With true the walk goes beyond the direct association: from the line to its alvara, and from
    // there to the type, the city and the list of lines. That list holds the starting line again,
    // so the walk has to cope with a circle.
    dao.LoadProxies(*linha, true);
    ASSERT_TRUE(linha->Alvara.Loaded());
    // A plain pointer is enough here because the line, held by the test, keeps its alvara loaded.
    TTestAlvara *alvara = linha->Alvara.Get();
    EXPECT_TRUE(alvara->Tipo.Loaded());
    EXPECT_TRUE(alvara->Cidade.Loaded());
    EXPECT_TRUE(alvara->Linhas.Loaded());
    EXPECT_EQ(alvara->Linhas.size(), 1u);
}

TEST_F(DaoOnFirebird, ConstructorsChooseTheirManager)
{
    // Desktop default: a manager of its own on the container's connection.
    TGenericDAO<TTestCidade> own;
    EXPECT_EQ(own.Connection(), Connection());
    EXPECT_TRUE(own.Manager().OwnsObjects());
    EXPECT_EQ(&own.Manager().Explorer(), DaoTestExplorer().get());
    // The flag says whether the manager owns the entities it holds; without arguments it is taken
    // as true, as the check above shows.
    EXPECT_FALSE(TGenericDAO<>(false).Manager().OwnsObjects());

    // A given manager stays the caller's.
    TObjectManager manager(Connection());
    auto campinas = NewTestCidade("Campinas");
    {
        TGenericDAO<TTestCidade> wrapping(true, &manager);
        EXPECT_EQ(&wrapping.Manager(), &manager);
        EXPECT_EQ(wrapping.Connection(), Connection());
        wrapping.Save(campinas);
    }
    // The wrapping DAO is gone, yet the manager still works and still holds the city saved through
    // it.
    EXPECT_EQ(manager.Find<TTestCidade>(campinas->IdCidade), campinas);

    // The manager of a job or request running on the thread comes first.
    SetRequestContextManagerLookup([&] { return &manager; });
    EXPECT_EQ(&TGenericDAO<TTestCidade>().Manager(), &manager);
    SetRequestContextManagerLookup(nullptr);
    EXPECT_NE(&TGenericDAO<TTestCidade>().Manager(), &manager);

    // A connection from a pool goes back when the DAO goes.
    auto pool = std::make_shared<TOneConnectionPool>(Connection());
    {
        TGenericDAO<TTestCidade> pooled(true, IDBConnectionPoolPtr(pool));
        // Finds the one city saved through the wrapping DAO, since the pool lends the same
        // connection.
        EXPECT_EQ(pooled.CountAll(), 1);
        // The connection stays lent for the whole life of the DAO, not just for one query.
        EXPECT_EQ(pool->Returned, 0);
    }
    EXPECT_EQ(pool->Lent, 1);
    EXPECT_EQ(pool->Returned, 1);

    // The REST server has no thread connection to give.
    TTestApplicationController::Type = TApplicationType::atXDataServer;
    GlobalContainer().RegisterFactory<IApplicationController>(
        [] { return std::make_shared<TTestApplicationController>(); }, TLifetime::Transient);
    EXPECT_EQ(messageOf<Exception>([] { TGenericDAO<TTestCidade> dao; }),
              "AConnection not defined in TGenericDAO.InternalCreate");
}

TEST_F(DaoOnFirebird, DataServiceForwardsAndTypedMergeBypassesOverrides)
{
    auto service = std::make_shared<TCidadeService>();
    IDataService<TTestCidade> &asService = *service;
    auto campinas = NewTestCidade("Campinas");
    asService.Save(campinas);

    // A detached object with the key of the saved city. Merge copies its values into the attached
    // one and returns that, so campinas itself shows the new description.
    TTestCidade changed;
    changed.IdCidade = campinas->IdCidade;
    changed.Codigo = campinas->Codigo;
    changed.Uf = campinas->Uf;
    changed.Descricao = QStringLiteral("Campinas (SP)");
    EXPECT_EQ(asService.Merge(changed), campinas); // typed: straight to the DAO
    EXPECT_EQ(service->OwnMerges, 0);
    IDAO<> &untyped = asService;
    // The cast selects the overload taking a TEntity. That one is virtual and lands in
    // TCidadeService::Merge, so the counter goes from 0 to 1.
    EXPECT_EQ(untyped.Merge(static_cast<const TEntity &>(changed)), campinas);
    EXPECT_EQ(service->OwnMerges, 1);
    EXPECT_EQ(campinas->Descricao, "Campinas (SP)");

    asService.StartTransaction();
    asService.Flush();
    asService.Commit();
    // Still 1 row: both merges changed the existing city and added none.
    EXPECT_EQ(CommittedRows("T_CIDADE"), 1);
    EXPECT_EQ(asService.FindAll().size(), 1u);

    // Entities stay valid while a reference is held; the service's manager goes with it.
    std::weak_ptr<TTestCidade> cached = asService.Find(campinas->IdCidade);
    campinas.reset();
    service.reset();
    EXPECT_TRUE(cached.expired());
}

TEST_F(DaoOnFirebird, DataAccessClassesAreFoundAndRegistered)
{
    // This local helper fills the class registry. The function called further down, whose name
    // differs only in its capital R, is the sweep that carries registered classes into the
    // container.
    registerDataAccessClasses();
    EXPECT_EQ(TReflectionUtils::GetTypeName<IDataService<TTestCidade>>(),
              "Tarvik.Persistence.Interfaces.IDataService<TTestCidade>");
    QStringList services;
    for (const TClassInfo *info : TReflectionUtils::GetListImplementationsType(typeid(TDataServiceIdentity)))
        services << info->Name;
    EXPECT_EQ(services, QStringList{"Teste.TCidadeTesteService"});
    QStringList daos;
    for (const TClassInfo *info : TReflectionUtils::GetListImplementationsType(typeid(TTypedDAOIdentity)))
        daos << info->Name;
    // The service is listed here as well, because a data service is also a typed DAO; the list
    // above holds services alone.
    EXPECT_EQ(daos, QStringList({"Teste.TCidadeDAO", "Teste.TCidadeTesteService"}));

    // A service over a data-access interface of its own takes that interface's one class from
    // the container, registering it when needed.
    TCidadeTesteService direct;
    EXPECT_EQ(direct.Origem(), "TCidadeDAO");
    // Building the service directly was enough to register its DAO, before any sweep has run.
    EXPECT_TRUE(GlobalContainer().HasRegistration<ICidadeDAO>());

    // The start-up sweep: every such class serves its interfaces, a new instance each time.
    RegisterDataAccessClasses();
    const auto service = GlobalContainer().Resolve<ICidadeTeste>();
    EXPECT_EQ(service->Origem(), "TCidadeDAO");
    EXPECT_NE(GlobalContainer().Resolve<ICidadeTeste>(), service);
    service->Save(NewTestCidade("Campinas"));
    // Another instance, reached through the generic interface, sees the city saved by the first
    // one because both work on the thread's connection.
    EXPECT_EQ(GlobalContainer().Resolve<IDataService<TTestCidade>>()->CountAll(), 1);
}

TEST(TListener, FormatsTheCommandWithItsParameters)
{
    // Parameters are numbered from 1 in the order of the question marks, and an invalid QVariant
    // is written as NULL.
    EXPECT_EQ(TListener::FormatCommand("SELECT * FROM T WHERE A = ? AND B = ?", {7, QVariant()}),
              "SELECT * FROM T WHERE A = ? AND B = ?\n  :1 = 7\n  :2 = NULL");
}
