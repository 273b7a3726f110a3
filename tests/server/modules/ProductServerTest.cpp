// The server host with the products' modules: one tenant "acme" on a fresh database of the test
// cluster, the global accounting module on the global database, https on loopback; the modules
// the setting names, in their fixed order; the starts that fail and leave nothing open.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Config.Tenants.h"
#include "Modulos.Registro.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Tarvik;

namespace {

const QString productServerEmpresa = QStringLiteral("00000000-0000-0000-0000-0000000ac0e0");
const QString productServerKeyHex = QStringLiteral("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");

class ProductServerTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        RegisterProductServerModules();
        Settings = TestServerSettings(*Pg, certificate());
        Settings.TenantPasswordKey = productServerKeyHex;
        Memo = std::make_shared<TMemoLogAppender>(&Lines);
        Memo->SetLevels(TLogLevels::All());

        // The tenant's database, owned by a role of its own and holding no schema of any product.
        TenantDb = std::make_unique<TTestPostgresDatabase>();
        TenantRole = QStringLiteral("acme_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'senha-do-acme'").arg(TenantRole));
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(TenantDb->Name(), TenantRole));

        // The access-control tables and "$config" as the host makes them, then the company and its record.
        {
            auto manager = NewManager();
            manager->Start();
            manager->Stop();
        }
        Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
                                "('%1', '55555555000155', 'Prefeitura Acme', 'acme');")
                     .arg(productServerEmpresa));
        Config::WriteTenantConfig(Pg->Connection(),
                                  {productServerEmpresa, QStringLiteral("acme"), TenantDb->Name(), TenantRole, QStringLiteral("senha-do-acme")},
                                  Config::TenantPasswordKey(productServerKeyHex));
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
        flushLogs();
        Lines.clear();
    }

    void TearDown() override
    {
        Manager.reset();
        flushLogs();
        for (const auto &entry : TTenantModuleRegistry::Factories())
            TTenantModuleRegistry::Unregister(entry.first);
        for (const auto &entry : TGlobalModuleRegistry::Factories())
            TGlobalModuleRegistry::Unregister(entry.first);
        TenantDb.reset();
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP ROLE IF EXISTS ") + TenantRole);
        PostgresTest::TearDown();
    }

    std::unique_ptr<TXDataServerManager> NewManager()
    {
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        // With the queue, the lines arrive in the order they were logged.
        return std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{Memo}, true);
    }

    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {})
    {
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body,
                        {qMakePair(QStringLiteral("Authorization"), Token)}, &certificate());
    }

    QStringList LinesWith(const QString &text)
    {
        flushLogs();
        return Memo->Lines().filter(text);
    }

    // The modules built, in order, from their "Criando módulo X..." lines; each must also have its
    // "Module X criado." line.
    QStringList ModulesBuilt()
    {
        QStringList names;
        for (const QString &line : LinesWith(QStringLiteral("Criando módulo "))) {
            const QString rest = line.section(QStringLiteral("Criando módulo "), 1);
            names << rest.left(rest.lastIndexOf(QStringLiteral("...")));
        }
        for (const QString &name : names)
            EXPECT_EQ(LinesWith(QStringLiteral("Module %1 criado.").arg(name)).size(), names.count(name)) << qPrintable(name);
        return names;
    }

    // The modules of the tenant: those built after the global accounting module.
    QStringList TenantModulesBuilt()
    {
        const QStringList names = ModulesBuilt();
        EXPECT_EQ(names.count(QStringLiteral("ZarGlobal")), 1) << qPrintable(names.join(','));
        return names.mid(names.indexOf(QStringLiteral("ZarGlobal")) + 1);
    }

    QStringList TenantTables()
    {
        return QueryColumn(*TenantDb, QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                                      "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1"));
    }

    bool PingAnswers()
    {
        try {
            return HttpCall(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/util/UtilService/Ping").arg(Settings.HttpPort)).Status ==
                   200;
        } catch (const std::exception &) {
            return false;
        }
    }

    TServerSettings Settings;
    QStringList Lines;
    std::shared_ptr<TMemoLogAppender> Memo;
    std::unique_ptr<TTestPostgresDatabase> TenantDb;
    QString TenantRole;
    QString Token;
    std::unique_ptr<TXDataServerManager> Manager;
};

} // namespace

TEST_F(ProductServerTest, EveryModuleIsBuiltOnAFreshTenantDatabaseAndServedAndASecondStartCreatesNothing)
{
    EXPECT_TRUE(TenantTables().isEmpty());
    Manager = NewManager();
    Manager->Start();
    ASSERT_TRUE(Manager->IsRunning());
    EXPECT_EQ(TenantModulesBuilt(), (QStringList{"Log", "Comum", "YelSyncModule", "Klv", "Pux", "Qen", "Compras", "Censo",
                                                 "Administracao", "Legislacao", "Protocolo", "Zar"}));
    const QStringList schemas{"log",           "comum", "yelsync",   "klv",       "administracao", "compras", "qen",
                              "pux",           "censo", "legislacao", "protocolo", "zar"};
    const QStringList made = QueryColumn(*TenantDb, QStringLiteral("SELECT schema_name FROM information_schema.schemata"));
    for (const QString &schema : schemas)
        EXPECT_TRUE(made.contains(schema)) << qPrintable(schema);
    EXPECT_GT(TenantTables().size(), 100);

    // Each product answers under the tenant, the accounting reference tables under /zar.
    TenantDb->Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '55555555000155', 'Prefeitura Acme')"));
    const QJsonObject cargos{{"Cnpj", "55555555000155"},
                             {"Cargos", QJsonArray{QJsonObject{{"Codigo", "001"}, {"Descricao", "Agente"}, {"Cbo", "411010"}, {"Escolaridade", "07"}}}}};
    const THttpReply enviados =
        Call(QStringLiteral("POST"), QStringLiteral("/acme/yelsync/YelSyncService/EnviarCargos"), QJsonDocument(cargos).toJson(QJsonDocument::Compact));
    EXPECT_EQ(enviados.Status, 200) << enviados.Body.constData();
    for (const char *path : {"/acme/comum/Cidade", "/acme/klv/Receita", "/acme/ligislacao/Legislacao", "/acme/zar/Exercicio",
                             "/acme/qen/Licitacao", "/acme/protocolo/Processo", "/zar/ReceitaModelo2016"}) {
        const THttpReply reply = Call(QStringLiteral("GET"), QString::fromLatin1(path));
        EXPECT_EQ(reply.Status, 200) << path << ": " << reply.Body.constData();
    }
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/legislacao/Legislacao")).Status, 404);
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT descricao FROM yelsync.tb_cargo")), QStringList{"Agente"});
    EXPECT_FALSE(LinesWith(QStringLiteral("Schema comum created.")).isEmpty());
    Manager.reset();

    // A second start finds every schema and every table in place.
    const QStringList tables = TenantTables();
    Lines.clear();
    Manager = NewManager();
    Manager->Start();
    EXPECT_EQ(TenantModulesBuilt().size(), 12);
    EXPECT_EQ(LinesWith(QStringLiteral(" created.")).filter(QStringLiteral("Schema ")), QStringList{});
    for (const QString &schema : schemas)
        EXPECT_FALSE(LinesWith(QStringLiteral("Schema %1 already exists.").arg(schema)).isEmpty()) << qPrintable(schema);
    EXPECT_EQ(TenantTables(), tables);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/Cidade")).Status, 200);
}

TEST_F(ProductServerTest, OnlyTheModulesTheSettingNamesAreBuilt)
{
    Settings.TenantModules = QStringLiteral("zar, comum");
    Manager = NewManager();
    Manager->Start();
    EXPECT_EQ(TenantModulesBuilt(), (QStringList{"Log", "Comum", "Zar"}));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/Cidade")).Status, 200);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/zar/Exercicio")).Status, 200);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/qen/Licitacao")).Status, 404);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/zar/ReceitaModelo2016")).Status, 200);
    EXPECT_TRUE(TenantTables().filter(QRegularExpression(QStringLiteral("^qen\\."))).isEmpty());
}

TEST_F(ProductServerTest, ASlugOfTheGlobalAccountingPathOrADatabaseOutOfReachStopsTheStart)
{
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'Zar'"));
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    EXPECT_FALSE(Manager->IsRunning());
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: a empresa \"Zar\" não pode ser servida: seu slug "
                                       "coincide com o caminho global \"/zar\"."))
                  .size(),
              1);
    EXPECT_FALSE(PingAnswers());
    EXPECT_TRUE(TenantTables().isEmpty());
    Manager.reset();

    // The tenant's database refuses its role: the first module fails, named with the tenant.
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'acme'"));
    auto admin = TTestPostgresDatabase::NewAdminConnection();
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(TenantRole));
    Lines.clear();
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    const QStringList fatal = LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo log da empresa \"acme\": "));
    ASSERT_EQ(fatal.size(), 1) << qPrintable(LinesWith(QStringLiteral("[FATAL]")).join('\n'));
    EXPECT_FALSE(fatal[0].contains(QStringLiteral("senha-do-acme")));
    EXPECT_FALSE(PingAnswers());
    EXPECT_THROW(Call(QStringLiteral("GET"), QStringLiteral("/zar/ReceitaModelo2016")), std::exception);
    Manager.reset();

    // A product module that fails halfway stops the start the same way.
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER ROLE %1 LOGIN").arg(TenantRole));
    // Schema pux made by another role: the tenant's role cannot make its tables there.
    TenantDb->Exec(QStringLiteral("CREATE SCHEMA pux"));
    Lines.clear();
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    // The fatal line is delivered by the logger's own thread: give it a moment.
    QStringList fatalPux;
    for (int attempt = 0; attempt < 500 && fatalPux.isEmpty(); ++attempt) {
        fatalPux = LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo pux da empresa \"acme\": "));
        if (fatalPux.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fatalPux.size(), 1) << qPrintable(LinesWith(QStringLiteral("[FATAL]")).join('\n'));
    EXPECT_FALSE(PingAnswers());
}
