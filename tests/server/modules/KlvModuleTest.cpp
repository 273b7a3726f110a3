// The tax model's module of a tenant over https on loopback, in a process that also registers the
// desktop's model of the same name: its tables in schema klv, the revenue-code service with and
// without expanded agreements, the refused writes, the property's web password kept out of
// replies, the parameters found by the municipality's CNPJ, and the eager fetch of the criteria.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Entidades.Klv.h"
#include "Klv.Entidades.h"
#include "Klv.RestModule.h"
#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

class KlvModuleTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        ::RegisterKlvEntities(); // the desktop's classes of model "Klv" are in the catalogue too
        RegisterProductModules();
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
    }

    void TearDown() override
    {
        if (Module && SqlSubscription)
            Module->Explorer()->Events().SqlExecuting.Unsubscribe(SqlSubscription);
        if (Server)
            Server->Stop();
        Server.reset();
        Module.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // The tables provisioned and the module served, its SQL recorded.
    void Serve()
    {
        ProvisionModel(Pool, QStringLiteral("Klv"));
        Module = TTarvikXDataServerModule::Make<Klv::TKlvModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{});
        SqlSubscription = Module->Explorer()->Events().SqlExecuting.Subscribe([this](const TSqlExecutingArgs &args) {
            std::lock_guard lock(SqlMutex);
            SqlLog << args.Sql;
        });
        Server = std::make_unique<TXDataServer>(QStringLiteral("KlvServer"), false, TTkLogAppenderList{});
        Server->AddModule(Module);
        Server->Start();
    }

    QStringList Selects()
    {
        std::lock_guard lock(SqlMutex);
        QStringList selects;
        for (const QString &sql : SqlLog)
            if (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
                selects << sql;
        return selects;
    }
    void ClearSql()
    {
        std::lock_guard lock(SqlMutex);
        SqlLog.clear();
    }

    THttpReply Call(const QString &method, const QString &path, QList<QPair<QString, QString>> headers = {})
    {
        headers << qMakePair(QStringLiteral("Authorization"), Token);
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), {}, headers,
                        &certificate());
    }

    // One agreement and two revenue codes, the second without an agreement.
    void InsertRevenueCodes()
    {
        Pg->Exec(QStringLiteral(
            "INSERT INTO klv.tc_banco (id_banco, codigo, descricao) VALUES (1, '001', 'Banco do Brasil');"
            "INSERT INTO klv.tb_convenio (id_convenio, data, numero_convenio, id_banco) VALUES (7, '2024-01-02', '123456', 1);"
            "INSERT INTO klv.tb_receita (id_receita, codigo, descricao, valor, possui_teto, id_convenio) "
            "VALUES (1, '1.1.1', 'IPTU', 10.5, 'N', 7), (2, '1.1.2', 'Taxa de expediente', 3, 'N', NULL);"));
    }

    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    QString Token;
    std::shared_ptr<Klv::TKlvModule> Module;
    std::unique_ptr<TXDataServer> Server;
    int SqlSubscription = 0;
    std::mutex SqlMutex;
    QStringList SqlLog;
};

TEST_F(KlvModuleTest, ProvisioningMakesTheModelsTablesAndSequencesInSchemaKlv)
{
    ProvisionModel(Pool, QStringLiteral("Klv"));
    const QString objects = QStringLiteral("SELECT relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname = 'klv' AND c.relkind = '%1' ORDER BY 1");
    const QStringList tables = Rows(objects.arg(QLatin1Char('r')));
    const QStringList sequences = Rows(objects.arg(QLatin1Char('S')));
    EXPECT_EQ(tables.size(), 56) << tables.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sequences.size(), 45) << sequences.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(sequences.contains(QStringLiteral("tb_contribuinte_represen_pk")));
    EXPECT_TRUE(sequences.contains(QStringLiteral("tb_retorno_bancario_r_pk")));
    EXPECT_TRUE(tables.contains(QStringLiteral("tb_parametros")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname ILIKE '%logomarca%'")), QStringList{QStringLiteral("0")});
    // Nothing of the model outside klv.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")), QStringList{QStringLiteral("0")});

    // The module itself makes only the schema.
    auto module = TTarvikXDataServerModule::Make<Klv::TKlvModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{});
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Klv"));
    EXPECT_EQ(module->ModelName(), QStringLiteral("Klv"));
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/klv")));
}

TEST_F(KlvModuleTest, TheModelsExplorerHoldsTheTwinAloneBesideTheDesktopModel)
{
    const std::shared_ptr<TMappingExplorer> explorer = TMappingExplorer::ForModel(QStringLiteral("Klv"));
    ASSERT_EQ(explorer->Descriptors().size(), 56u);
    for (const TEntityDescriptor *descriptor : explorer->Descriptors()) {
        EXPECT_EQ(descriptor->Namespace, QStringLiteral("Klv")) << descriptor->ClassName.toStdString();
        EXPECT_EQ(descriptor->Schema, QStringLiteral("klv")) << descriptor->ClassName.toStdString();
    }
    EXPECT_EQ(explorer->Find(typeid(Klv::TParametroLogomarca)), nullptr);
    EXPECT_EQ(explorer->Find(typeid(::TReceita)), nullptr);
    // The desktop's classes still carry the model's name.
    EXPECT_TRUE(TEntityCatalog::Find(typeid(::TReceita))->InModel(QStringLiteral("Klv")));

    // Lists exist, empty, from construction; they do not own what they hold.
    Klv::TContribuinte contribuinte;
    EXPECT_TRUE(contribuinte.Cnaes.Entities().empty());
    EXPECT_TRUE(contribuinte.Representantes.Entities().empty());
    Klv::TAlvara alvara;
    EXPECT_TRUE(alvara.Cnaes.Entities().empty());
}

TEST_F(KlvModuleTest, RevenueCodesComeWithTheirAgreementWhenExpandedInOneQuery)
{
    Serve();
    InsertRevenueCodes();
    const QString list = QStringLiteral("/acme/klv/ReceitaService/List");
    auto revenues = [](const THttpReply &reply) { return reply.Json().value(QStringLiteral("value")).toArray(); };

    // Without the header, 0, a negative number or a text: the agreements stay references.
    const QList<QList<QPair<QString, QString>>> plainHeaders{
        {},
        {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("0")}},
        {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("-1")}},
        {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("x")}}};
    for (const auto &headers : plainHeaders) {
        ClearSql();
        const THttpReply reply = Call(QStringLiteral("GET"), list, headers);
        const std::string label = headers.isEmpty() ? "no header" : headers.front().second.toStdString();
        ASSERT_EQ(reply.Status, 200) << label << reply.Body.toStdString();
        const QJsonArray items = revenues(reply);
        ASSERT_EQ(items.size(), 2) << label;
        const QJsonObject first = items[0].toObject().value(QStringLiteral("Convenio")).toObject();
        EXPECT_EQ(first.size(), 1) << label << reply.Body.toStdString();
        EXPECT_EQ(first.begin().value().toInt(), 7) << label;
        EXPECT_TRUE(items[1].toObject().value(QStringLiteral("Convenio")).isNull()) << label;
        const QStringList selects = Selects();
        ASSERT_EQ(selects.size(), 1) << label << selects.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(selects.front().contains(QStringLiteral("JOIN"))) << label;
    }

    ClearSql();
    const THttpReply expanded = Call(QStringLiteral("GET"), list, {{QStringLiteral("XData-ExpandLevel"), QStringLiteral("1")}});
    ASSERT_EQ(expanded.Status, 200) << expanded.Body.toStdString();
    const QJsonArray items = revenues(expanded);
    ASSERT_EQ(items.size(), 2);
    const QJsonObject convenio = items[0].toObject().value(QStringLiteral("Convenio")).toObject();
    EXPECT_EQ(convenio.value(QStringLiteral("IdConvenio")).toInt(), 7);
    EXPECT_EQ(convenio.value(QStringLiteral("NumeroConvenio")).toString(), QStringLiteral("123456"));
    EXPECT_EQ(convenio.value(QStringLiteral("Data")).toString().left(10), QStringLiteral("2024-01-02"));
    EXPECT_FALSE(convenio.contains(QStringLiteral("Pix")));
    EXPECT_TRUE(items[1].toObject().value(QStringLiteral("Convenio")).isNull());
    const QStringList selects = Selects();
    ASSERT_EQ(selects.size(), 1) << selects.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(selects.front().contains(QStringLiteral("LEFT JOIN")));
}

TEST_F(KlvModuleTest, ARevenueCodeIsReadWithItsAgreementAndWritesAreRefused)
{
    Serve();
    InsertRevenueCodes();
    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/ReceitaService/Get?Id=1"));
    ASSERT_EQ(one.Status, 200) << one.Body.toStdString();
    EXPECT_EQ(one.Json().value(QStringLiteral("Descricao")).toString(), QStringLiteral("IPTU"));
    EXPECT_EQ(one.Json().value(QStringLiteral("Convenio")).toObject().value(QStringLiteral("NumeroConvenio")).toString(),
              QStringLiteral("123456"));
    const THttpReply without = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/ReceitaService/Get?Id=2"));
    ASSERT_EQ(without.Status, 200) << without.Body.toStdString();
    EXPECT_TRUE(without.Json().value(QStringLiteral("Convenio")).isNull());

    const THttpReply missing = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/ReceitaService/Get?Id=999999"));
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(missing.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Registro não localizado"));

    const THttpReply removed = Call(QStringLiteral("DELETE"), QStringLiteral("/acme/klv/ReceitaService/Delete?Id=1"));
    EXPECT_EQ(removed.Status, 403);
    EXPECT_EQ(removed.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("Permissão negada."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM klv.tb_receita")), QStringList{QStringLiteral("2")});

    // The agreements' service is the generic one: reading allowed, writing not.
    const THttpReply agreements = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/ConvenioService/List"));
    ASSERT_EQ(agreements.Status, 200) << agreements.Body.toStdString();
    EXPECT_EQ(agreements.Json().value(QStringLiteral("value")).toArray().size(), 1);
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("/acme/klv/ConvenioService/Delete?Id=7")).Status, 403);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM klv.tb_convenio")), QStringList{QStringLiteral("1")});
}

TEST_F(KlvModuleTest, APropertysWebPasswordNeverLeavesTheServer)
{
    Serve();
    TObjectManager manager(Connection(), TMappingExplorer::ForModel(QStringLiteral("Klv")));
    auto imovel = std::make_shared<Klv::TImovel>();
    imovel->Codigo = 1001;
    imovel->Sequencial = 1;
    imovel->Comando = QStringLiteral("I");
    imovel->ProprietarioTipo = QStringLiteral("F");
    imovel->ProprietarioNome = QStringLiteral("Maria da Silva");
    for (QString *flag : {&imovel->SuCalcamento, &imovel->SuIluminacao, &imovel->SuLimpeza, &imovel->SuAgua,
                          &imovel->SuColetaLixo, &imovel->SuEsgoto, &imovel->SuSarjeta, &imovel->SuGaleriaPluvial,
                          &imovel->SuTelefone, &imovel->SuFossa, &imovel->SuPoco})
        *flag = QStringLiteral("N");
    imovel->Data = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    imovel->Usuario = QStringLiteral("ADMIN");
    imovel->SenhaWeb = QStringLiteral("abc123");
    manager.Save(imovel);
    EXPECT_EQ(Rows(QStringLiteral("SELECT senha_web FROM klv.tb_imovel")), QStringList{QStringLiteral("abc123")});

    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/Imovel('%1')").arg(imovel->Id));
    ASSERT_EQ(one.Status, 200) << one.Body.toStdString();
    EXPECT_EQ(one.Json().value(QStringLiteral("ProprietarioNome")).toString(), QStringLiteral("Maria da Silva"));
    EXPECT_FALSE(one.Json().contains(QStringLiteral("SenhaWeb"))) << one.Body.toStdString();
    EXPECT_FALSE(one.Body.contains("abc123"));
    const THttpReply all = Call(QStringLiteral("GET"), QStringLiteral("/acme/klv/Imovel"));
    ASSERT_EQ(all.Status, 200);
    EXPECT_FALSE(all.Body.contains("abc123"));
}

TEST_F(KlvModuleTest, TheParametersAreFoundByTheMunicipalitysCnpj)
{
    ProvisionModel(Pool, QStringLiteral("Klv"));
    const std::shared_ptr<TMappingExplorer> explorer = TMappingExplorer::ForModel(QStringLiteral("Klv"));
    {
        TObjectManager manager(Connection(), explorer);
        auto parametro = std::make_shared<Klv::TParametro>();
        parametro->Cnpj = QStringLiteral("12345678000195");
        parametro->Nome = QStringLiteral("Prefeitura Municipal");
        parametro->Cep = QStringLiteral("35000000");
        parametro->NotaSerie = QStringLiteral("A");
        for (QString *flag : {&parametro->PreencherDataNaOp, &parametro->ExibirMultaJuros, &parametro->HabiteTipoCalculo,
                              &parametro->HabiteCobrarTxExpediente, &parametro->ImpNotaAposPagamento,
                              &parametro->ImpAlvAposPagamento, &parametro->ImpItbiAposPagamento, &parametro->ImpHabAposPagamento,
                              &parametro->ExibirCarimboOpNota, &parametro->AlvaraCobrarTaxa})
            *flag = QStringLiteral("N");
        for (QString *text : {&parametro->ImpNotaAposPagamentoTe, &parametro->ImpAlvAposPagamentoTe,
                              &parametro->ImpItbiAposPagamentoTe, &parametro->ImpHabAposPagamentoTe})
            *text = QStringLiteral("Pago");
        parametro->CertidaoValidade = 90;
        parametro->CertidaoProxNumero = 1;
        parametro->CertidaoLegislacao = QStringLiteral("Lei 123/2020");
        manager.Save(parametro);
    }
    TObjectManager manager(Connection(), explorer);
    const auto found = manager.Find<Klv::TParametro>(QStringLiteral("12345678000195"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Nome, QStringLiteral("Prefeitura Municipal"));
    EXPECT_EQ(found->CertidaoLegislacao, QStringLiteral("Lei 123/2020"));
    EXPECT_EQ(manager.Find<Klv::TParametro>(QStringLiteral("99999999000199")), nullptr);
}

TEST_F(KlvModuleTest, AnEagerFetchLoadsEachTargetOnceAndNoneForANullJoinColumn)
{
    ProvisionModel(Pool, QStringLiteral("Klv"));
    InsertRevenueCodes();
    Pg->Exec(QStringLiteral("INSERT INTO klv.tb_receita (id_receita, descricao, valor, possui_teto, id_convenio) "
                            "VALUES (3, 'Multa', 1, 'N', 7)"));
    auto explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Klv")});
    QStringList selects;
    explorer->Events().SqlExecuting.Subscribe([&](const TSqlExecutingArgs &args) { selects << args.Sql; });
    TObjectManager manager(Connection(), explorer);
    const auto receitas =
        manager.CreateCriteria<Klv::TReceita>().FetchEager<&Klv::TReceita::Convenio>().AddOrder<&Klv::TReceita::IdReceita>().List();
    ASSERT_EQ(receitas.size(), 3u);
    ASSERT_EQ(selects.size(), 1) << selects.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(receitas[0]->Convenio.Loaded());
    ASSERT_NE(receitas[0]->Convenio.TargetEntity(), nullptr);
    // One instance for the agreement of both codes.
    EXPECT_EQ(receitas[0]->Convenio.TargetEntity(), receitas[2]->Convenio.TargetEntity());
    EXPECT_EQ(receitas[1]->Convenio.TargetEntity(), nullptr);
    EXPECT_EQ(manager.Find<Klv::TConvenio>(7), std::static_pointer_cast<Klv::TConvenio>(receitas[0]->Convenio.TargetEntity()));
    EXPECT_EQ(selects.size(), 1) << selects.join(QLatin1Char('\n')).toStdString();
    // Filters, order and paging still apply to the owner's rows.
    const auto filtered = manager.CreateCriteria<Klv::TReceita>()
                              .FetchEager(QStringLiteral("Convenio"))
                              .Add(TExpression::Eq(QStringLiteral("Descricao"), QStringLiteral("Taxa de expediente")))
                              .List();
    ASSERT_EQ(filtered.size(), 1u);
    EXPECT_EQ(filtered[0]->IdReceita, 2);
    EXPECT_ANY_THROW(manager.CreateCriteria<Klv::TReceita>().FetchEager(QStringLiteral("Descricao")));
}

} // namespace
