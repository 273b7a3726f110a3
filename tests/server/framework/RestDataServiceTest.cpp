// The contract registry, the generic REST data service, entity JSON and the read-only entity sets,
// served on loopback over the test PostgreSQL cluster.

#include "ServerTestSupport.h"

#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Query.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.Service.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <thread>

using namespace Tarvik;

namespace {

// Checks how entity classes are published over HTTP: through contracts with generic and own
// operations, and through read-only entity sets. The classes below are mapped to one schema,
// registerClasses adds them and their contracts to registries shared by the process, and the
// fixture serves them under three base paths with different entity set permissions. Requests then
// go through the server to PostgreSQL, and the tests compare the replies and read the tables
// directly to see what was stored. Two tests need no server and call the registry, the filter
// parser and the JSON functions themselves.
struct TRestCidade : TEntity {
    int32_t Id = 0;
    QString Nome;
    static void Map(TEntityMap<TRestCidade> &m)
    {
        m.Table(QStringLiteral("CIDADE")).Schema(QStringLiteral("restdata")).Model(QStringLiteral("RestData")).NotAudited();
        m.Key<&TRestCidade::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("CIDADE_SEQ"));
        m.Column<&TRestCidade::Nome>(QStringLiteral("NOME")).Length(50).Required();
    }
};

// Has no member for its owner: the PESSOA_ID column is named by the Telefones list in the mapping
// of TRestPessoa.
struct TRestTelefone : TEntity {
    int32_t Id = 0;
    QString Numero;
    static void Map(TEntityMap<TRestTelefone> &m)
    {
        m.Table(QStringLiteral("TELEFONE")).Schema(QStringLiteral("restdata")).Model(QStringLiteral("RestData")).NotAudited();
        m.Key<&TRestTelefone::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("TELEFONE_SEQ"));
        m.Column<&TRestTelefone::Numero>(QStringLiteral("NUMERO")).Length(20);
    }
};

// Has one member for each kind of value the tests need: text, nullable date, date with time,
// number, flag, secret, reference and owned list.
struct TRestPessoa : TEntity {
    int32_t Id = 0;
    QString Nome;
    // Empty for a NULL column, and written to JSON as null, as the expanded reply for person 11
    // shows.
    std::optional<QDate> Nascimento;
    QDateTime Cadastro;
    double Saldo = 0;
    bool Ativo = false;
    QString Senha;
    TLazy<TRestCidade> Cidade;
    TOwnedList<TRestTelefone> Telefones;
    static void Map(TEntityMap<TRestPessoa> &m)
    {
        m.Table(QStringLiteral("PESSOA")).Schema(QStringLiteral("restdata")).Model(QStringLiteral("RestData")).NotAudited();
        // The order of these calls is the order of the members in the JSON. The Get checks compare
        // whole bodies, so moving a line here changes their expected text.
        m.Key<&TRestPessoa::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("PESSOA_SEQ"));
        m.Column<&TRestPessoa::Nome>(QStringLiteral("NOME")).Length(50).Required();
        m.Column<&TRestPessoa::Nascimento>(QStringLiteral("NASCIMENTO"));
        m.Column<&TRestPessoa::Cadastro>(QStringLiteral("CADASTRO"));
        m.Column<&TRestPessoa::Saldo>(QStringLiteral("SALDO")).Precision(15, 2);
        m.Column<&TRestPessoa::Ativo>(QStringLiteral("ATIVO"));
        // The Secret mark keeps the member out of written JSON, makes a value in a body be
        // ignored, and has $filter and $orderby refuse the name. The tests below check each of
        // these.
        m.Column<&TRestPessoa::Senha>(QStringLiteral("SENHA")).Length(255).Secret();
        // The reference is a column of this table, while the list on the next line is found
        // through a column of the TELEFONE table.
        m.Association<&TRestPessoa::Cidade>(QStringLiteral("CIDADE_ID"));
        m.List<&TRestPessoa::Telefones>(QStringLiteral("PESSOA_ID"));
    }
};

// A contract without an EntitySetPermissions mark.
struct TRestNota : TEntity {
    int32_t Id = 0;
    QString Texto;
    static void Map(TEntityMap<TRestNota> &m)
    {
        m.Table(QStringLiteral("NOTA")).Schema(QStringLiteral("restdata")).Model(QStringLiteral("RestData")).NotAudited();
        m.Key<&TRestNota::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("NOTA_SEQ"));
        m.Column<&TRestNota::Texto>(QStringLiteral("TEXTO")).Length(50);
    }
};

// A contract that no class implements.
struct TRestAvulso : TEntity {
    int32_t Id = 0;
    static void Map(TEntityMap<TRestAvulso> &m)
    {
        m.Table(QStringLiteral("AVULSO")).Schema(QStringLiteral("restdata")).Model(QStringLiteral("RestData")).NotAudited();
        m.Key<&TRestAvulso::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("AVULSO_SEQ"));
    }
};

// Adds nothing to the generic operations. The class gives RegisterContract a concrete
// implementation to create.
class TRestPessoaService : public TAbstractRestDataService<TRestPessoa> {};

// A plain service: its DAO works on the request's unit of work, or, away from the request, on the
// model and pool it remembered.
class TRestContagem : public TTarvikXDataService {
public:
    // The class is passed at run time, so the result is a plain TEntity pointer that the caller
    // has to cast.
    std::shared_ptr<TEntity> Find(int id) const { return GetDAO()->Find(typeid(TRestPessoa), id); }
};


class TRestCidadeService : public TAbstractRestDataService<TRestCidade> {};
class TRestNotaService : public TAbstractRestDataService<TRestNota> {};
// Its implementation has no default constructor.
class TRestTelefoneService : public TAbstractRestDataService<TRestTelefone> {
public:
    // Declaring this constructor removes the implicit default one, so the registry has no way to
    // create the service. A direct lookup then throws a plain Exception, and over HTTP the reply
    // is 500.
    explicit TRestTelefoneService(int) {}
};

const TEntitySetPermissions all = EntitySetPermissionsAll();

// Runs before each test of the fixture and in both plain tests, so the same classes and contracts
// are registered repeatedly in one process. The lookups must give the same answers after a repeat.
void registerClasses()
{
    TEntityCatalog::Register<TRestCidade>();
    TEntityCatalog::Register<TRestTelefone>();
    TEntityCatalog::Register<TRestPessoa>();
    TEntityCatalog::Register<TRestNota>();
    TEntityCatalog::Register<TRestAvulso>();
    // In the catalogue but without a contract, which gives the registry test its 404 case.
    TEntityCatalog::Register<TRestTestItem>();
    // Registered before the city's generic contract, which lookups by class still prefer.
    TRestDataContract busca;
    busca.Name = QStringLiteral("IRestCidadeBuscaService");
    busca.Model = QStringLiteral("RestBusca");
    busca.OtherModels = {QStringLiteral("RestData")};
    // With this set, the generic operations are not published, so List answers 404 under this
    // name, and a lookup by class passes the contract over although it comes first.
    busca.OwnOperationsOnly = true;
    busca.EntityClass = typeid(TRestCidade);
    busca.EntityClassName = QStringLiteral("TRestCidade");
    busca.Create = [] { return IRestDataServicePtr(std::make_shared<TRestCidadeService>()); };
    // The bare value true is sent as an object: the reply body is {"value":true}.
    busca.Operations = {{QStringLiteral("Buscar"), QStringLiteral("GET"),
                         [](IRestDataService &, const QJsonObject &) -> TJsonText { return QJsonValue(true); }, {}}};
    TTarvikXDataReflection::RegisterContract(busca);
    TTarvikXDataReflection::RegisterContract<TRestPessoa, TRestPessoaService>(
        QStringLiteral("IRestPessoaService"), QStringLiteral("RestData"), EntitySetPermissions(all),
        {{QStringLiteral("Contar"), QStringLiteral("GET"),
          [](IRestDataService &service, const QJsonObject &args) -> TJsonText {
              TCriteria<> criteria = service.List();
              // The % is added after the argument, so the text matches as a prefix: Nome=B becomes
              // B% and finds one of the three people.
              criteria.Add(TExpression::Like(QStringLiteral("Nome"), args.value(QStringLiteral("Nome")).toString() + QLatin1Char('%')));
              return QJsonValue(int(criteria.List().size()));
          },
          {}},
         {QStringLiteral("MesmaUnidade"), QStringLiteral("GET"),
          [](IRestDataService &, const QJsonObject &) -> TJsonText {
              // Made while the request is running, so it can remember the model and the pool that
              // the thread below depends on.
              const TRestContagem service;
              // The request's unit of work: the same instance as any DAO of the request.
              const bool same = service.Find(10) == TGenericDAO<>().Find(typeid(TRestPessoa), 10);
              // Elsewhere: the remembered model and pool.
              QString nome;
              // A new thread has no unit of work of the request, so the service must fall back on
              // what it remembered. The join has to come before nome is read, and it also keeps
              // the locals captured by reference alive while the thread uses them.
              std::thread([&] {
                  // The cast needs no check at run time, because Find was asked for this very
                  // class.
                  const auto found = std::static_pointer_cast<TRestPessoa>(service.Find(12));
                  nome = found ? found->Nome : QString();
              }).join();
              return QJsonValue(QJsonArray{same, service.Model(), nome});
          },
          {}}});
    // Leaves out the permissions to write, so Post, Put, Patch and Delete on this contract answer
    // 403 while List and Get work.
    TTarvikXDataReflection::RegisterContract<TRestCidade, TRestCidadeService>(
        QStringLiteral("IRestCidadeService"), QStringLiteral("RestData"),
        EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get));
    // No mark at all counts as an empty set of permissions: even List and Get are refused with
    // 403.
    TTarvikXDataReflection::RegisterContract<TRestNota, TRestNotaService>(QStringLiteral("IRestNotaService"),
                                                                         QStringLiteral("RestData"), std::nullopt);
    TTarvikXDataReflection::RegisterContract<TRestTelefone, TRestTelefoneService>(
        QStringLiteral("IRestTelefoneService"), QStringLiteral("RestData"), EntitySetPermissions(all));
    // Filled in by hand without a Create function. A lookup passes the permission check and then
    // returns null, not an error.
    TRestDataContract avulso;
    avulso.Name = QStringLiteral("IRestAvulsoService");
    avulso.Model = QStringLiteral("RestData");
    avulso.EntityClass = typeid(TRestAvulso);
    avulso.EntityClassName = QStringLiteral("TRestAvulso");
    avulso.Permissions = EntitySetPermissions(TEntitySetPermission::List);
    TTarvikXDataReflection::RegisterContract(avulso);
}

class TRestDataModule : public TTarvikXDataServerModule {
public:
    // A missing permissions argument and an empty set mean different things: the first leaves the
    // module's own defaults, under which the sets can be read, and the second closes them.
    TRestDataModule(const QString &baseUrl, IDBConnectionPoolPtr pool, const TTkLogAppenderList &appenders,
                    std::optional<TEntitySetPermissions> permissions = std::nullopt)
        : TTarvikXDataServerModule(QString(), QStringLiteral("RestData"), baseUrl, pool, QStringLiteral("RestData"), appenders)
    {
        // SetUp inserts into the restdata tables without creating them, so it relies on this call
        // to have built them from the mapped classes. The three modules share one model, so the
        // second and third find the tables in place.
        UpdateDatabase();
        if (permissions)
            SetAllEntitySetPermissions(*permissions);
    }
};

// Gives each test a running server and fresh rows: three people, two cities and two phones, both
// of person 10.
class RestDataTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // The classes and contracts must be registered before the modules are built, since a
        // module builds its tables and publishes its services from them.
        registerClasses();
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        Server = std::make_unique<TXDataServer>(QStringLiteral("TestServer"), false, TTkLogAppenderList{});
        Server->AddModule(TTarvikXDataServerModule::Make<TRestDataModule>(
            Settings.BaseUrl(QStringLiteral("http"), QStringLiteral("restdata")), Pool, TTkLogAppenderList{}));
        // The empty set given here closes the entity sets of this path: reading
        // /fechado/RestPessoa answers 404.
        Server->AddModule(TTarvikXDataServerModule::Make<TRestDataModule>(
            Settings.BaseUrl(QStringLiteral("http"), QStringLiteral("fechado")), Pool, TTkLogAppenderList{}, TEntitySetPermissions()));
        // List alone opens the collection at this path, while a single entity such as
        // RestPessoa(10) stays at 404.
        Server->AddModule(TTarvikXDataServerModule::Make<TRestDataModule>(
            Settings.BaseUrl(QStringLiteral("http"), QStringLiteral("listagem")), Pool, TTkLogAppenderList{},
            TEntitySetPermissions(TEntitySetPermission::List)));
        Server->Start();
        // The rows carry their own keys, which leaves the sequences behind, so setval moves them
        // on. After setval 100 the next person stored gets Id 101, the number the Post check
        // expects.
        Pg->Exec(QStringLiteral("INSERT INTO restdata.cidade (id, nome) VALUES (1, 'Juiz de Fora'), (2, 'Ubá');"
                                "INSERT INTO restdata.pessoa (id, nome, nascimento, cadastro, saldo, ativo, senha, cidade_id) VALUES "
                                "(10, 'Ana', '1990-05-17', '2025-01-02 10:00:00', 12.5, true, 'segredo-ana', 1),"
                                "(11, 'Bruno', NULL, '2025-01-03 11:30:00.250', 0, false, 'segredo-bruno', 2),"
                                "(12, 'Carla O''Brien', '1985-01-01', '2025-01-04 08:00:00', 300, true, 'segredo-carla', NULL);"
                                "INSERT INTO restdata.telefone (id, numero, pessoa_id) VALUES (100, '3232-0000', 10), (101, '9999-1111', 10);"
                                "SELECT setval('restdata.pessoa_seq', 100); SELECT setval('restdata.telefone_seq', 200);"));
    }

    void TearDown() override
    {
        // The server stops first, so that no request still holds a pooled connection. The logs are
        // flushed next, and the pool goes before the base class ends its own part.
        Server.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // The path starts with the base path of a module, such as /restdata, which decides whose
    // permissions apply.
    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {},
                    const QList<QPair<QString, QString>> &headers = {})
    {
        // The path is put in by the last arg call. It often holds escapes such as %20, which a
        // later arg would take for a place marker.
        return HttpCall(method, QStringLiteral("http://127.0.0.1:%1%2").arg(Settings.HttpPort).arg(path), body, headers);
    }
    QString ErrorOf(const THttpReply &reply)
    {
        // A reply of another shape gives an empty text, because a missing JSON member reads as an
        // empty object or string. The comparison then fails without stopping the test.
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    // One text for each person, such as 10:Ana:segredo-ana, used to compare the table before and
    // after. In SQL, joining a NULL makes the whole text NULL, hence the coalesce on the password.
    QStringList Pessoas() { return Rows(QStringLiteral("SELECT id || ':' || nome || ':' || coalesce(senha, '') FROM restdata.pessoa ORDER BY id")); }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    std::unique_ptr<TXDataServer> Server;
};

// An item without a Nome adds an empty text, so the list keeps the length and order of the reply.
QStringList namesOf(const QJsonArray &items)
{
    QStringList names;
    for (const QJsonValue &item : items)
        names << item.toObject().value(QStringLiteral("Nome")).toString();
    return names;
}

} // namespace

// Calls the registry directly, without a server or database, and covers its outcomes in turn: a
// contract found or not, a refusal, a service made, a null service and a failed construction.
TEST(RestRegistry, FindsContractsChecksPermissionsAndMakesImplementations)
{
    registerClasses();
    const TRestDataContract *pessoa = TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(TRestPessoa));
    ASSERT_NE(pessoa, nullptr);
    EXPECT_EQ(pessoa->Name, QStringLiteral("IRestPessoaService"));
    EXPECT_EQ(pessoa->RouteName(), QStringLiteral("RestPessoaService"));
    // The mark comes back as registered, while the contract without one, checked below, gives the
    // empty set.
    EXPECT_EQ(TTarvikXDataReflection::GetEntitySetPermissions(*pessoa), all);
    EXPECT_EQ(TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(TRestTestItem)), nullptr);
    const TRestDataContract *nota = TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(TRestNota));
    ASSERT_NE(nota, nullptr);
    EXPECT_EQ(TTarvikXDataReflection::GetEntitySetPermissions(*nota), TEntitySetPermissions());
    // A contract of its own operations only: in both its models, never the class's generic one.
    const TRestDataContract *cidade = TTarvikXDataReflection::GetRestDataServiceInterfaceType(typeid(TRestCidade));
    ASSERT_NE(cidade, nullptr);
    EXPECT_EQ(cidade->Name, QStringLiteral("IRestCidadeService"));
    for (const QString &model : {QStringLiteral("RestBusca"), QStringLiteral("RestData")}) {
        const auto contracts = TTarvikXDataReflection::ContractsOfModel(model);
        EXPECT_TRUE(std::any_of(contracts.begin(), contracts.end(),
                                [](const TRestDataContract *c) { return c->Name == QLatin1String("IRestCidadeBuscaService"); }))
            << model.toStdString();
    }

    struct Refusal {
        std::type_index Class;
        TEntitySetPermission Permission;
        int Status;
        QString Message;
    };
    // A class without a contract gives 404 whatever is asked. A class with one gives 403 when the
    // permission is not in its mark, or when it has no mark.
    const Refusal refusals[] = {
        {typeid(TRestTestItem), TEntitySetPermission::List, 404, QStringLiteral("Interface da classe TRestTestItem não encontrada")},
        {typeid(TRestCidade), TEntitySetPermission::Insert, 403, QStringLiteral("Permissão negada")},
        {typeid(TRestNota), TEntitySetPermission::Get, 403, QStringLiteral("Permissão negada")},
    };
    for (const Refusal &refusal : refusals) {
        try {
            TTarvikXDataReflection::GetRestDataService(refusal.Class, refusal.Permission);
            // Reached when no error is thrown, which would otherwise let the case pass unnoticed.
            ADD_FAILURE() << refusal.Message.toStdString();
        } catch (const EXDataHttpError &e) {
            EXPECT_EQ(e.StatusCode(), refusal.Status);
            EXPECT_EQ(e.Message(), refusal.Message);
        }
    }
    const IRestDataServicePtr cidades = TTarvikXDataReflection::GetRestDataService(typeid(TRestCidade), TEntitySetPermission::List);
    ASSERT_NE(cidades, nullptr);
    EXPECT_EQ(cidades->EntityClass(), std::type_index(typeid(TRestCidade)));
    EXPECT_EQ(cidades->JsonSchema(), QString());
    // The List permission is granted, but the contract has no implementation, so callers must be
    // ready for null.
    EXPECT_EQ(TTarvikXDataReflection::GetRestDataService(typeid(TRestAvulso), TEntitySetPermission::List), nullptr);
    try {
        // The HTTP error is caught first, so that it cannot pass for the plain error with its own
        // message that is expected here.
        TTarvikXDataReflection::GetRestDataService(typeid(TRestTelefone), TEntitySetPermission::List);
        ADD_FAILURE();
    } catch (const EXDataHttpError &) {
        ADD_FAILURE() << "a plain error is expected";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Construtor padrão não localizado em TRestTelefoneService"));
    }
    // A service over a class without a contract cannot be made.
    EXPECT_THROW(TAbstractRestDataService<TRestTestItem>(), EXDataHttpError);
}

// The steps share the same rows and depend on their order. The two posts take the keys after 100,
// person 10 is changed by Put and Patch, and person 11 is deleted last, after the listings that
// count on it.
TEST_F(RestDataTest, GenericOperationsReadAndWriteEntitiesWithoutSecrets)
{
    // Get: members in mapping order, references by key, secrets left out.
    const THttpReply ana = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/Get?Id=10"));
    ASSERT_EQ(ana.Status, 200) << ana.Body.toStdString();
    // Without an expand header the city is written as its key alone, and the list of phones is
    // left out.
    EXPECT_EQ(ana.Body, QByteArray("{\"Id\":10,\"Nome\":\"Ana\",\"Nascimento\":\"1990-05-17\",\"Cadastro\":\"2025-01-02T10:00:00\","
                                   "\"Saldo\":12.5,\"Ativo\":true,\"Cidade\":{\"Id\":1}}"));
    const THttpReply bruno = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/Get?Id=11"), {},
                                  {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("1")}});
    // Level 1 writes the city with its columns and adds the list of phones, as [] when there are
    // none. A missing birth date stays in the body as null.
    EXPECT_EQ(bruno.Body, QByteArray("{\"Id\":11,\"Nome\":\"Bruno\",\"Nascimento\":null,\"Cadastro\":\"2025-01-03T11:30:00.250\","
                                     "\"Saldo\":0,\"Ativo\":false,\"Cidade\":{\"Id\":2,\"Nome\":\"Ubá\"},\"Telefones\":[]}"));
    const THttpReply expanded = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/Get?Id=10"), {},
                                     {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("2")}});
    EXPECT_EQ(expanded.Json().value(QStringLiteral("Telefones")).toArray().size(), 2);
    // Looks for the stored text as well as the member name, so a password written under another
    // name would be found too.
    EXPECT_FALSE(expanded.Body.contains("segredo"));
    EXPECT_FALSE(expanded.Body.contains("Senha"));

    const THttpReply missing = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/Get?Id=99"));
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(ErrorOf(missing), QStringLiteral("Registro não localizado"));

    // List pages like the entity sets.
    const THttpReply list = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/List?$orderby=Nome%20desc&$top=2"));
    // In descending order by name the people are 12, 11 and 10, and $top=2 cuts off the last.
    EXPECT_EQ(namesOf(list.Json().value(QStringLiteral("value")).toArray()), (QStringList{"Carla O'Brien", "Bruno"}));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/Contar?Nome=B")).Body, QByteArray("{\"value\":1}"));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoaService/MesmaUnidade")).Body,
              QByteArray("{\"value\":[true,\"RestData\",\"Carla O'Brien\"]}"));

    // Post: a secret in the body is ignored; a bare entity is accepted too.
    const THttpReply posted = Call(QStringLiteral("POST"), QStringLiteral("/restdata/RestPessoaService/Post"),
                                   "{\"Entity\":{\"Nome\":\"Davi\",\"Senha\":\"injetada\",\"Saldo\":1.05,\"Ativo\":true,"
                                   "\"Cadastro\":\"2025-02-01T09:15:00\",\"Cidade\":{\"Id\":2},"
                                   "\"Telefones\":[{\"Numero\":\"1111-2222\"}],\"Desconhecido\":1}}");
    ASSERT_EQ(posted.Status, 200) << posted.Body.toStdString();
    // SetUp left the sequence at 100. The body named no Id, so the new row takes 101.
    EXPECT_EQ(posted.Json().value(QStringLiteral("Id")).toInt(), 101);
    EXPECT_FALSE(posted.Body.contains("injetada"));
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/restdata/RestPessoaService/Post"), "{\"Nome\":\"Eva\"}").Status, 200);
    // Empty text between the colons shows that the posted password was not stored. The body
    // without an Entity wrapper gave no balance or city, so the row has the member's 0, shown as
    // 0.00 by the two decimals of the column, and no city.
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome || ':' || coalesce(senha, '') || ':' || saldo || ':' || coalesce(cidade_id::text, '-') "
                                  "FROM restdata.pessoa WHERE id > 100 ORDER BY id")),
              (QStringList{"Davi::1.05:2", "Eva::0.00:-"}));
    // The phone was nested in the posted person and named no owner; saving it must fill in
    // pessoa_id with the new key.
    EXPECT_EQ(Rows(QStringLiteral("SELECT numero FROM restdata.telefone WHERE pessoa_id = 101")), QStringList{"1111-2222"});

    // Put and Patch change what the body names and keep the rest, secrets and lists included.
    for (const char *method : {"PUT", "PATCH"}) {
        const QString verb = QString::fromLatin1(method);
        // Both rounds change the same row, so the verb is made part of the name to show that the
        // second call stored something too.
        const THttpReply changed =
            Call(verb, QStringLiteral("/restdata/RestPessoaService/") + (verb == QLatin1String("PUT") ? "Put" : "Patch"),
                 "{\"Entity\":{\"Id\":10,\"Nome\":\"Ana " + QByteArray(method) + "\",\"Senha\":\"trocada\",\"Cidade\":null}}");
        ASSERT_EQ(changed.Status, 200) << changed.Body.toStdString();
        EXPECT_EQ(changed.Json().value(QStringLiteral("Nome")).toString(), QStringLiteral("Ana ") + verb);
        EXPECT_EQ(changed.Json().value(QStringLiteral("Saldo")).toDouble(), 12.5);
        // A member that is absent and one that is null differ. Saldo and Nascimento are not in the
        // body and keep 12.50 and 1990-05-17, Cidade is null and is cleared to "-", and the
        // password sent is ignored.
        EXPECT_EQ(Rows(QStringLiteral("SELECT nome || ':' || senha || ':' || saldo || ':' || nascimento || ':' || "
                                      "coalesce(cidade_id::text, '-') FROM restdata.pessoa WHERE id = 10")),
                  QStringList{QStringLiteral("Ana %1:segredo-ana:12.50:1990-05-17:-").arg(verb)});
        // The body has no Telefones, so the two phones stay. An absent list is not read as an
        // empty one.
        EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM restdata.telefone WHERE pessoa_id = 10")), QStringList{"2"});
    }
    const THttpReply notStored = Call(QStringLiteral("PUT"), QStringLiteral("/restdata/RestPessoaService/Put"), "{\"Entity\":{\"Id\":98,\"Nome\":\"X\"}}");
    // Put does not create a missing row: an Id that is not stored gives 404, and so does the Patch
    // below without any Id.
    EXPECT_EQ(notStored.Status, 404);
    EXPECT_EQ(Call(QStringLiteral("PATCH"), QStringLiteral("/restdata/RestPessoaService/Patch"), "{\"Entity\":{\"Nome\":\"X\"}}").Status, 404);

    // Delete.
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("/restdata/RestPessoaService/Delete?Id=11")).Status, 204);
    const THttpReply again = Call(QStringLiteral("DELETE"), QStringLiteral("/restdata/RestPessoaService/Delete?Id=11"));
    // Deleting a row that is gone gives 400 with a message naming the class and the key, where Get
    // gives 404 for a missing row.
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(ErrorOf(again), QStringLiteral("Entidade TRestPessoa de Id 11 não existe."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM restdata.pessoa WHERE id = 11")), QStringList{"0"});
    // A method the operation does not take.
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/restdata/RestPessoaService/Delete?Id=10")).Status, 405);
}

TEST_F(RestDataTest, BodiesOfTheWrongShapeAreRefusedAndStoreNothing)
{
    // Taken before the calls and compared after the last one, so a single row stored or changed by
    // a refused body is noticed.
    const QStringList before = Pessoas();
    struct Case {
        const char *Method;
        const char *Operation;
        QByteArray Body;
        const char *Message; // a part of it
    };
    // The message names the class that holds the wrong member, so a bad key inside the city is
    // reported as TRestCidade.Id. Values are not converted: the text "10" is no number and 10.5 is
    // no integer. 3000000000 is refused because a 32-bit key ends at 2147483647.
    const Case cases[] = {
        {"POST", "Post", "[1,2]", "objeto JSON"},
        {"POST", "Post", "{\"Entity\":", "objeto JSON"},
        {"POST", "Post", "{\"Entity\":5}", "Entity deve ser um objeto"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":5}}", "TRestPessoa.Nome: esperado um texto"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Ativo\":\"sim\"}}", "TRestPessoa.Ativo: esperado true ou false"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Nascimento\":\"31/12/2020\"}}", "TRestPessoa.Nascimento: esperado uma data"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Saldo\":\"10\"}}", "TRestPessoa.Saldo: esperado um número"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Cidade\":1}}", "TRestPessoa.Cidade: esperado um objeto"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Cidade\":{\"Id\":\"1\"}}}", "TRestCidade.Id: esperado um número inteiro"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Telefones\":{}}}", "TRestPessoa.Telefones: esperado uma lista"},
        {"POST", "Post", "{\"Entity\":{\"Nome\":\"a\",\"Telefones\":[1]}}", "TRestPessoa.Telefones: esperado uma lista"},
        {"PUT", "Put", "{\"Entity\":{\"Id\":10.5,\"Nome\":\"a\"}}", "TRestPessoa.Id: esperado um número inteiro"},
        {"PUT", "Put", "{\"Entity\":{\"Id\":3000000000}}", "TRestPessoa.Id: esperado um número inteiro"},
        {"PATCH", "Patch", "{\"Entity\":{\"Id\":10,\"Cadastro\":true}}", "TRestPessoa.Cadastro: esperado uma data e hora"},
    };
    for (const Case &c : cases) {
        const THttpReply reply = Call(QString::fromLatin1(c.Method), QStringLiteral("/restdata/RestPessoaService/") + c.Operation, c.Body);
        EXPECT_EQ(reply.Status, 400) << c.Body.toStdString();
        // The expected text is a part of the message, so the test does not fix the rest of its
        // wording.
        EXPECT_TRUE(ErrorOf(reply).contains(QString::fromUtf8(c.Message))) << ErrorOf(reply).toStdString();
    }
    EXPECT_EQ(Pessoas(), before);
}

TEST_F(RestDataTest, ContractsRefuseWhatTheirMarkDoesNotAllow)
{
    // Joins the cities into one text ordered by key, "1Juiz de Fora,2Ubá" at the start, so one
    // comparison shows an added, changed or deleted city.
    const QString cidades = QStringLiteral("SELECT string_agg(id || nome, ',' ORDER BY id) FROM restdata.cidade");
    const QStringList before = Rows(cidades);
    struct Case {
        const char *Method;
        const char *Path;
        QByteArray Body;
    };
    // The city contract allows List and Get, so its cases are the four writes. The note contract
    // has no mark, so its reads are refused as well.
    const Case refused[] = {
        {"POST", "/restdata/RestCidadeService/Post", "{\"Entity\":{\"Nome\":\"Nova\"}}"},
        {"PUT", "/restdata/RestCidadeService/Put", "{\"Entity\":{\"Id\":1,\"Nome\":\"Outra\"}}"},
        {"PATCH", "/restdata/RestCidadeService/Patch", "{\"Entity\":{\"Id\":1,\"Nome\":\"Outra\"}}"},
        {"DELETE", "/restdata/RestCidadeService/Delete?Id=1", {}},
        // Refused before the body is looked at.
        {"POST", "/restdata/RestCidadeService/Post", "isto não é JSON"},
        {"GET", "/restdata/RestNotaService/List", {}},
        {"GET", "/restdata/RestNotaService/Get?Id=1", {}},
        {"POST", "/restdata/RestNotaService/Post", "{\"Entity\":{}}"},
        {"PUT", "/restdata/RestNotaService/Put", "{\"Entity\":{\"Id\":1}}"},
        {"PATCH", "/restdata/RestNotaService/Patch", "{\"Entity\":{\"Id\":1}}"},
        {"DELETE", "/restdata/RestNotaService/Delete?Id=1", {}},
    };
    for (const Case &c : refused) {
        const THttpReply reply = Call(QString::fromLatin1(c.Method), QString::fromLatin1(c.Path), c.Body);
        EXPECT_EQ(reply.Status, 403) << c.Path;
        // The reply ends with a full stop, while the error the registry throws directly has none.
        // Both texts are compared whole.
        EXPECT_EQ(ErrorOf(reply), QStringLiteral("Permissão negada.")) << c.Path;
    }
    EXPECT_EQ(Rows(cidades), before);
    // Reading still works through the same contract, so the refusals above come from the
    // permission and not from the path.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestCidadeService/Get?Id=2")).Body,
              QByteArray("{\"Id\":2,\"Nome\":\"Ubá\"}"));
    // A contract of its own operations only publishes just those.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestCidadeBuscaService/Buscar")).Body, QByteArray("{\"value\":true}"));
    // The own operation above answers, but the generic List does not exist under this name. That
    // gives 404, not the 403 of an operation that is refused.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestCidadeBuscaService/List")).Status, 404);
    // A contract whose implementation cannot be made is an internal error.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestTelefoneService/List")).Status, 500);
}

TEST_F(RestDataTest, EntitySetsReadWithQueryOptionsAndRefuseEveryWrite)
{
    // Takes the query with its leading "?" or an empty text, expects 200 and gives the names in
    // the order of the reply, so the cases check sorting as well as filtering.
    auto names = [&](const QString &query) {
        const THttpReply reply = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa") + query);
        EXPECT_EQ(reply.Status, 200) << query.toStdString() << reply.Body.toStdString();
        return namesOf(reply.Json().value(QStringLiteral("value")).toArray());
    };
    struct Case {
        const char *Query;
        QStringList Names;
    };
    // Rows without an $orderby are expected in key order. Saldo gt 10 finds 12.5 and 300, and the
    // "not" removes the first. A reference is compared by its key, as in Cidade eq 2. Operators
    // may be in capitals, and the value may stand on the left. The doubled quote in the last case
    // stays part of the text, so the whole phrase is one value that no name equals.
    const Case cases[] = {
        {"", {"Ana", "Bruno", "Carla O'Brien"}},
        {"?$orderby=Nome%20desc", {"Carla O'Brien", "Bruno", "Ana"}},
        {"?$top=1&$skip=1", {"Bruno"}},
        {"?$skip=5", {}},
        {"?$filter=Nome%20eq%20'Carla%20O''Brien'", {"Carla O'Brien"}},
        {"?$filter=Saldo%20gt%2010%20and%20not%20(Nome%20eq%20'Ana')", {"Carla O'Brien"}},
        {"?$filter=(Ativo%20eq%20false%20or%20Saldo%20ge%20300)&$orderby=Id%20desc", {"Carla O'Brien", "Bruno"}},
        {"?$filter=Nascimento%20eq%20null", {"Bruno"}},
        {"?$filter=Nascimento%20ne%20null%20and%20Nascimento%20lt%201989-01-01", {"Carla O'Brien"}},
        {"?$filter=Cadastro%20ge%202025-01-03T11:30:00", {"Bruno", "Carla O'Brien"}},
        {"?$filter=10%20lt%20Saldo", {"Ana", "Carla O'Brien"}},
        {"?$filter=Cidade%20eq%202", {"Bruno"}},
        {"?$filter=Id%20le%2011%20AND%20Nome%20NE%20'Ana'", {"Bruno"}},
        {"?$filter=Nome%20eq%20'x''%20or%201=1%20--'", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(QString::fromLatin1(c.Query)), c.Names) << c.Query;

    // The key is accepted with or without quotes, and the next call shows that the name of the set
    // may be in lower case.
    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa('12')"));
    EXPECT_EQ(one.Json().value(QStringLiteral("Nome")).toString(), QStringLiteral("Carla O'Brien"));
    EXPECT_FALSE(one.Body.contains("segredo"));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/restpessoa(10)")).Json().value(QStringLiteral("Nome")).toString(),
              QStringLiteral("Ana"));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa('99')")).Status, 404);
    // Following a reference gives the entity itself, while following a list gives an object with a
    // value array, as the next call shows.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa(10)/Cidade")).Body,
              QByteArray("{\"Id\":1,\"Nome\":\"Juiz de Fora\"}"));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa(10)/Telefones")).Body,
              QByteArray("{\"value\":[{\"Id\":100,\"Numero\":\"3232-0000\"},{\"Id\":101,\"Numero\":\"9999-1111\"}]}"));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/restdata/Inexistente")).Status, 404);

    const QStringList before = Pessoas();
    struct Refusal {
        const char *Method;
        const char *Path;
        const char *Message;
    };
    // A write to the closed module answers 403 like the open one, although reading there gives
    // 404. A single property is refused the same way whether it is secret or not, so the reply
    // does not tell the two apart.
    const Refusal refusals[] = {
        {"POST", "/restdata/RestPessoa", "CreateEntity not implemented"},
        {"PUT", "/restdata/RestPessoa(10)", "UpdateEntity not implemented"},
        {"PATCH", "/restdata/RestPessoa('10')", "MergeEntity not implemented"},
        {"DELETE", "/restdata/RestPessoa(10)", "DeleteEntity not implemented"},
        {"PUT", "/restdata/RestPessoa", "UpsertEntity not implemented"},
        {"POST", "/restdata/RestPessoa(10)", "UpsertEntity not implemented"},
        {"PUT", "/restdata/RestPessoa(10)/Nome", "UpsertEntity not implemented"},
        {"POST", "/fechado/RestPessoa", "CreateEntity not implemented"},
        {"GET", "/restdata/RestPessoa(10)/Nome", "RetrievePrimitiveProperty"},
        {"GET", "/restdata/RestPessoa(10)/Senha", "RetrievePrimitiveProperty"},
        {"GET", "/restdata/RestPessoa(10)/Nome/$value", "RetrieveValue"},
    };
    for (const Refusal &refusal : refusals) {
        // The same body goes with each call. Its name, Trocado, is not in the table, so a write
        // that got through would change the comparison below.
        const THttpReply reply =
            Call(QString::fromLatin1(refusal.Method), QString::fromLatin1(refusal.Path), "{\"Id\":10,\"Nome\":\"Trocado\"}");
        EXPECT_EQ(reply.Status, 403) << refusal.Method << " " << refusal.Path;
        EXPECT_EQ(ErrorOf(reply), QString::fromLatin1(refusal.Message)) << refusal.Path;
    }
    EXPECT_EQ(Pessoas(), before);

    // Sets closed to reading are not found; List alone opens the set but not its entities.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/fechado/RestPessoa")).Status, 404);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/fechado/RestPessoa(10)")).Status, 404);
    // The collection can be listed here, but the next call for one entity is not found, since Get
    // is a permission of its own.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/listagem/RestPessoa")).Status, 200);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/listagem/RestPessoa(10)")).Status, 404);
}

TEST_F(RestDataTest, QueryOptionsOutsideTheMappingAreRefused)
{
    // Each text breaks one rule, named beside it, and is already percent-encoded. Filtering or
    // sorting on the secret column must fail even though its value is never written: the rows that
    // come back would tell something about it.
    const char *queries[] = {
        "$filter=Senha%20eq%20'segredo-ana'",    // a secret column
        "$filter=SENHA_HASH%20eq%201",           // not mapped
        "$filter=Nome%20eq",                     // no value
        "$filter=Nome%20eq%20'Ana'%20or",        // dangling operator
        "$filter=(Nome%20eq%20'Ana'",            // open parenthesis
        "$filter=Nome%20like%20'A%25'",          // unknown operator
        "$filter=Nome%20eq%20Id",                // two properties
        "$filter=Saldo%20eq%20'dez'",            // wrong kind
        "$filter=Id%20eq%203000000000",          // beyond the column
        "$filter=Nome%20eq%20'Ana';DROP",        // a stray character
        "$filter=Nascimento%20gt%20null",        // null with an order
        "$filter=",                              // empty
        "$orderby=Senha",                        // a secret column
        "$orderby=Nome%20sideways",              // no such direction
        "$orderby=nome;DROP%20TABLE%20x",        // not a column
        "$top=-1",
        "$skip=abc",
    };
    for (const char *query : queries) {
        const THttpReply reply = Call(QStringLiteral("GET"), QStringLiteral("/restdata/RestPessoa?") + query);
        // The options are refused as a whole with 400. A bad part is not dropped to answer with
        // the rest.
        EXPECT_EQ(reply.Status, 400) << query << " " << reply.Body.toStdString();
    }
    // The three people of SetUp are still there, also after the texts that contain DROP.
    EXPECT_EQ(Pessoas().size(), 3);
}

TEST_F(RestDataTest, PagesHoldAtMostAThousandEntities)
{
    // Adds the keys 3 to 1005, which with the two cities of SetUp makes 1005 rows, five more than
    // a page holds.
    Pg->Exec(QStringLiteral("INSERT INTO restdata.cidade (id, nome) SELECT n, 'Cidade ' || n FROM generate_series(3, 1005) n"));
    auto count = [&](const QString &path) {
        return Call(QStringLiteral("GET"), path).Json().value(QStringLiteral("value")).toArray().size();
    };
    EXPECT_EQ(count(QStringLiteral("/restdata/RestCidade")), 1000);
    // A larger $top does not raise the limit, and without $top the limit applies as well.
    EXPECT_EQ(count(QStringLiteral("/restdata/RestCidade?$top=5000")), 1000);
    // 1005 rows less the 1000 skipped leave 5, so the rest can be reached with $skip.
    EXPECT_EQ(count(QStringLiteral("/restdata/RestCidade?$skip=1000")), 5);
    // The List operation of the contract keeps the same limit and takes the same options as the
    // entity set.
    EXPECT_EQ(count(QStringLiteral("/restdata/RestCidadeService/List")), 1000);
    EXPECT_EQ(count(QStringLiteral("/restdata/RestCidadeService/List?$skip=1000&$top=3")), 3);
}

// Works on the parser and the JSON functions directly, without a server. The descriptor from the
// catalogue tells them which names exist, so registerClasses must run first.
TEST(RestEntityJson, FiltersBecomeBoundSqlAndDatesReadInAnyZone)
{
    registerClasses();
    const TEntityDescriptor &pessoa = *TEntityCatalog::Find(typeid(TRestPessoa));
    QVariantList params;
    // Render returns the SQL text and adds the values to params in the order they appear in the
    // filter. The doubled quote is read as one, so the first value is the text x' OR 1=1.
    const QString sql = ParseFilter(pessoa, QStringLiteral("Nome eq 'x'' OR 1=1' and not (Saldo gt 2.5 or Cidade eq 3)"))
                            .Render(pessoa, params, TSqlDialect::PostgreSQL);
    // The phrase may be in the bound value but not in the SQL, where it would be run as a
    // condition.
    EXPECT_FALSE(sql.contains(QStringLiteral("OR 1=1")));
    EXPECT_EQ(params, (QVariantList{QStringLiteral("x' OR 1=1"), 2.5, 3}));

    // A text without a zone is taken as local time and keeps its 10:00, while the one ending in Z
    // below is UTC and is converted to local time.
    EXPECT_EQ(JsonDateTime(QStringLiteral("2025-01-02T10:00:00")), QDateTime(QDate(2025, 1, 2), QTime(10, 0)));
    EXPECT_EQ(JsonDateTime(QStringLiteral("2025-01-02T10:00:00Z")),
              QDateTime(QDate(2025, 1, 2), QTime(10, 0), Qt::UTC).toLocalTime());
    // A date alone becomes midnight of that day, and a text in day/month/year form gives an
    // invalid value, not an error.
    EXPECT_EQ(JsonDateTime(QStringLiteral("2025-01-02")), QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
    EXPECT_FALSE(JsonDateTime(QStringLiteral("02/01/2025")).isValid());
    // The milliseconds are written with three digits, so 5 becomes .005. The whole seconds in the
    // Get check above show no fraction.
    EXPECT_EQ(JsonDateTimeText(QDateTime(QDate(2025, 1, 2), QTime(10, 0, 0, 5))), QStringLiteral("2025-01-02T10:00:00.005"));

    // A secret is never written, whatever the depth; it is never read either.
    TRestPessoa entity;
    entity.Nome = QStringLiteral("Ana");
    entity.Senha = QStringLiteral("segredo");
    // A depth of 3 is more than the HTTP checks ask for, and the secret is still left out.
    EXPECT_FALSE(EntityToJson(entity, 3).Bytes().contains("segredo"));
    // The secret member in the body is passed over without an error, and the value the entity
    // already had must remain.
    EntityFromJson(pessoa, QJsonObject{{QStringLiteral("Senha"), QStringLiteral("nova")}}, entity);
    EXPECT_EQ(entity.Senha, QStringLiteral("segredo"));
}
