// The server host with the products' modules: one tenant "acme" on a fresh database of the test
// cluster, the global accounting module on the global database, https on loopback; the modules
// the setting names, in their fixed order; the starts that fail and leave nothing open.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Config.Tenants.h"
#include "Modulos.Registro.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SchemaCreator.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Tarvik;

namespace {

// The same id goes into the company's row and into its tenant record, which ties the two together.
const QString productServerEmpresa = QStringLiteral("00000000-0000-0000-0000-0000000ac0e0");
// Used twice with the same value: in the host's settings and when SetUp writes the tenant record.
// The two must agree for the host to use the password stored in that record.
const QString productServerKeyHex = QStringLiteral("202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f");

// Gives each test a fresh pair of databases: Pg for access control and global data, TenantDb for
// the tenant. Tests adjust Settings first, then build a manager with NewManager and start it
// themselves. What happened during a start is read back from the log through Memo and from the
// databases through queries.
class ProductServerTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // Comes first because the settings and the connections below are made from Pg.
        PostgresTest::SetUp();
        RegisterProductModules();
        RegisterProductServerModules();
        Settings = TestServerSettings(*Pg, certificate());
        Settings.TenantPasswordKey = productServerKeyHex;
        // The appender writes through a pointer into Lines, so clearing Lines is how a test
        // forgets what was logged before.
        Memo = std::make_shared<TMemoLogAppender>(&Lines);
        Memo->SetLevels(TLogLevels::All());

        // The tenant's database, owned by a role of its own and holding no schema of any product.
        TenantDb = std::make_unique<TTestPostgresDatabase>();
        // Roles belong to the whole cluster and not to one database, so a fixed name could collide
        // with another run. Twelve hexadecimal digits of a UUID make it distinct, and the
        // lower-case prefix keeps the name usable without quotes.
        TenantRole = QStringLiteral("acme_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'senha-do-acme'").arg(TenantRole));
        // As owner of the database the role may create schemas in it, which the modules do at
        // their first start.
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(TenantDb->Name(), TenantRole));

        // The access-control tables and "$config" as the host makes them, then the company and its record.
        {
            // This start comes before the company is inserted, so it has no tenant to serve; the
            // INSERT and WriteTenantConfig below need the tables it makes. The block ends the
            // manager's life before the tests build their own.
            auto manager = NewManager();
            manager->Start();
            manager->Stop();
        }
        Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
                                "('%1', '55555555000155', 'Prefeitura Acme', 'acme');")
                     .arg(productServerEmpresa));
        // Role and password repeat those of CREATE ROLE above, since the host logs in to the
        // tenant's database with what this record holds.
        Config::WriteTenantConfig(Pg->Connection(),
                                  {productServerEmpresa, QStringLiteral("acme"), TenantDb->Name(), TenantRole, QStringLiteral("senha-do-acme")},
                                  Config::TenantPasswordKey(productServerKeyHex));
        // Signed with the secret the host is given in Settings. The slug in it names the tenant
        // that the "/acme" paths address.
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
        // The log goes through a queue, so lines of the start above may still be on their way.
        // Without the flush they could arrive after the clear and be counted as the test's own.
        flushLogs();
        Lines.clear();
    }

    // The order matters: the host goes first, as it may still hold connections to both databases,
    // then the module factories, the tenant's database, its role, and at the end what the base
    // class made.
    void TearDown() override
    {
        Manager.reset();
        flushLogs();
        // The registries are shared by the whole process; emptying them lets the next SetUp
        // register its modules afresh.
        for (const auto &entry : TTenantModuleRegistry::Factories())
            TTenantModuleRegistry::Unregister(entry.first);
        for (const auto &entry : TGlobalModuleRegistry::Factories())
            TGlobalModuleRegistry::Unregister(entry.first);
        // Dropped before its role, because PostgreSQL refuses to drop a role that still owns a
        // database.
        TenantDb.reset();
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP ROLE IF EXISTS ") + TenantRole);
        PostgresTest::TearDown();
    }

    // Returns a manager that is not yet started. The lambda opens a new connection at each call,
    // so the three handed over are separate sessions on Pg.
    std::unique_ptr<TXDataServerManager> NewManager()
    {
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        // With the queue, the lines arrive in the order they were logged.
        return std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{Memo}, true);
    }

    // Sends the tenant's token over https, to the global "/zar" paths as well. A host that does
    // not listen makes it throw instead of returning a status, which the tests of failed starts
    // rely on.
    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {})
    {
        // The path is filled in last, so an encoded "%20" inside it is not read as a place marker
        // by a later arg.
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body,
                        {qMakePair(QStringLiteral("Authorization"), Token)}, &certificate());
    }

    // Flushes first, so that lines already logged but still queued are seen. The text is matched
    // as a plain substring: the brackets of "[FATAL]" stand for themselves.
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
            // Keeps what follows the first marker, then cuts at the last "...": "Criando módulo
            // Comum..." gives "Comum".
            const QString rest = line.section(QStringLiteral("Criando módulo "), 1);
            names << rest.left(rest.lastIndexOf(QStringLiteral("...")));
        }
        // Counts are compared, not mere presence, so a module built twice must also report twice
        // that it was made. The lines counted are those since the last clear of Lines.
        for (const QString &name : names)
            EXPECT_EQ(LinesWith(QStringLiteral("Module %1 criado.").arg(name)).size(), names.count(name)) << qPrintable(name);
        return names;
    }

    // The modules of the tenant: those built after the global accounting module.
    QStringList TenantModulesBuilt()
    {
        const QStringList names = ModulesBuilt();
        EXPECT_EQ(names.count(QStringLiteral("ZarGlobal")), 1) << qPrintable(names.join(','));
        // The accounting module is built ahead of the tenant's modules, so its position marks
        // where they begin. If it is absent, indexOf gives -1 and the whole list comes back, after
        // the check above has already failed.
        return names.mid(names.indexOf(QStringLiteral("ZarGlobal")) + 1);
    }

    // Gives sorted "schema.table" names, so two results can be compared directly. PostgreSQL's own
    // schemas are left out, while a table that strayed into public would show.
    QStringList TenantTables()
    {
        return QueryColumn(*TenantDb, QStringLiteral("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                                                      "WHERE table_schema NOT IN ('pg_catalog', 'information_schema') ORDER BY 1"));
    }

    // Goes to the plain http port without a token. A refused connection throws and counts as no
    // answer, the same as a status other than 200.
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
    // Declared last and so destroyed first, while the members declared above it still exist.
    std::unique_ptr<TXDataServerManager> Manager;
};

} // namespace

TEST_F(ProductServerTest, EveryModuleIsBuiltOnAFreshTenantDatabaseAndServedAndASecondStartCreatesNothing)
{
    EXPECT_TRUE(TenantTables().isEmpty());
    Manager = NewManager();
    Manager->Start();
    ASSERT_TRUE(Manager->IsRunning());
    // The order is part of the check, not just the set of names.
    EXPECT_EQ(TenantModulesBuilt(), (QStringList{"Log", "Comum", "YelSyncModule", "Klv", "Pux", "Qen", "Compras", "Censo",
                                                 "Administracao", "Legislacao", "Protocolo", "Zar"}));
    // These are schema names, which need not be the module names: YelSyncModule keeps its tables
    // in yelsync. Their order here has no meaning.
    const QStringList schemas{"log",           "comum", "yelsync",   "klv",       "administracao", "compras", "qen",
                              "pux",           "censo", "legislacao", "protocolo", "zar"};
    const QStringList made = QueryColumn(*TenantDb, QStringLiteral("SELECT schema_name FROM information_schema.schemata"));
    for (const QString &schema : schemas)
        EXPECT_TRUE(made.contains(schema)) << qPrintable(schema);
    // A lower bound, so that adding a table to a product does not break the test.
    EXPECT_GT(TenantTables().size(), 100);

    // Each product answers under the tenant, the accounting reference tables under /zar.
    TenantDb->Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '55555555000155', 'Prefeitura Acme')"));
    // The Cnpj is that of the company row just inserted. The description sent here is looked for
    // in yelsync.tb_cargo further down, which shows that the call wrote to the tenant's database.
    const QJsonObject cargos{{"Cnpj", "55555555000155"},
                             {"Cargos", QJsonArray{QJsonObject{{"Codigo", "001"}, {"Descricao", "Agente"}, {"Cbo", "411010"}, {"Escolaridade", "07"}}}}};
    const THttpReply enviados =
        Call(QStringLiteral("POST"), QStringLiteral("/acme/yelsync/YelSyncService/EnviarCargos"), QJsonDocument(cargos).toJson(QJsonDocument::Compact));
    EXPECT_EQ(enviados.Status, 200) << enviados.Body.constData();
    // The legislation module answers under "/acme/ligislacao", although its schema is legislacao.
    // The route spelled like the schema is checked below to give 404, so the two names must not be
    // mixed up.
    for (const char *path : {"/acme/comum/Cidade", "/acme/klv/Receita", "/acme/ligislacao/Legislacao", "/acme/zar/Exercicio",
                             "/acme/qen/Licitacao", "/acme/protocolo/Processo", "/zar/ReceitaModelo2016"}) {
        const THttpReply reply = Call(QStringLiteral("GET"), QString::fromLatin1(path));
        EXPECT_EQ(reply.Status, 200) << path << ": " << reply.Body.constData();
    }
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/legislacao/Legislacao")).Status, 404);
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT descricao FROM yelsync.tb_cargo")), QStringList{"Agente"});
    EXPECT_FALSE(LinesWith(QStringLiteral("Schema comum created.")).isEmpty());
    // The next manager uses the same Settings and thus the same ports, so this one has to be gone
    // before it starts.
    Manager.reset();

    // A second start finds every schema and every table in place.
    const QStringList tables = TenantTables();
    // Without this the lines of the first start would double the module counts and bring back its
    // "created." lines.
    Lines.clear();
    Manager = NewManager();
    Manager->Start();
    EXPECT_EQ(TenantModulesBuilt().size(), 12);
    // Empty means that no schema was made this time; the "already exists" lines checked next show
    // that each schema was in fact looked at.
    EXPECT_EQ(LinesWith(QStringLiteral(" created.")).filter(QStringLiteral("Schema ")), QStringList{});
    for (const QString &schema : schemas)
        EXPECT_FALSE(LinesWith(QStringLiteral("Schema %1 already exists.").arg(schema)).isEmpty()) << qPrintable(schema);
    EXPECT_EQ(TenantTables(), tables);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/Cidade")).Status, 200);
}

TEST_F(ProductServerTest, OnlyTheModulesTheSettingNamesAreBuilt)
{
    // Names the modules out of order and with a space after the comma. They are still built as
    // Comum, then Zar, and Log is built ahead of them without being named.
    Settings.TenantModules = QStringLiteral("zar, comum");
    Manager = NewManager();
    Manager->Start();
    EXPECT_EQ(TenantModulesBuilt(), (QStringList{"Log", "Comum", "Zar"}));
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/Cidade")).Status, 200);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/zar/Exercicio")).Status, 200);
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/qen/Licitacao")).Status, 404);
    // The global accounting module does not depend on this setting and still answers.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/zar/ReceitaModelo2016")).Status, 200);
    // Anchored at the start, so just tables of the schema qen count and not a table elsewhere with
    // "qen" in its name.
    EXPECT_TRUE(TenantTables().filter(QRegularExpression(QStringLiteral("^qen\\."))).isEmpty());
}

// Runs three failing starts on the same databases. Each must throw, log one fatal line and leave
// the http port silent; the cause of each is undone or replaced before the next.
TEST_F(ProductServerTest, ASlugOfTheGlobalAccountingPathOrADatabaseOutOfReachStopsTheStart)
{
    // The capital letter is deliberate: "Zar" must be refused against the path "/zar", so the
    // comparison has to ignore case.
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'Zar'"));
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    EXPECT_FALSE(Manager->IsRunning());
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: a empresa \"Zar\" não pode ser servida: seu slug "
                                       "coincide com o caminho global \"/zar\"."))
                  .size(),
              1);
    EXPECT_FALSE(PingAnswers());
    // No table at all means that the slug was refused before any module touched the tenant's
    // database.
    EXPECT_TRUE(TenantTables().isEmpty());
    Manager.reset();

    // The tenant's database refuses its role: the first module fails, named with the tenant.
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'acme'"));
    auto admin = TTestPostgresDatabase::NewAdminConnection();
    // The role keeps its ownership but may no longer log in. Log is the first of the tenant's
    // modules to need the connection, hence "módulo log" in the message expected below.
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(TenantRole));
    Lines.clear();
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    const QStringList fatal = LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo log da empresa \"acme\": "));
    ASSERT_EQ(fatal.size(), 1) << qPrintable(LinesWith(QStringLiteral("[FATAL]")).join('\n'));
    // The line goes on with the cause of the failure after the tenant's name, so it is checked
    // that the tenant's password is not repeated there.
    EXPECT_FALSE(fatal[0].contains(QStringLiteral("senha-do-acme")));
    EXPECT_FALSE(PingAnswers());
    // Ping covers the http port; this covers the https one, where even the global module must not
    // answer.
    EXPECT_THROW(Call(QStringLiteral("GET"), QStringLiteral("/zar/ReceitaModelo2016")), std::exception);
    Manager.reset();

    // A product module that fails halfway stops the start the same way.
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER ROLE %1 LOGIN").arg(TenantRole));
    // Schema pux made by another role: the tenant's role cannot make its tables there.
    TenantDb->Exec(QStringLiteral("CREATE SCHEMA pux"));
    Lines.clear();
    // Owning the database gives no rights inside a schema that another role owns. By the fixed
    // order Log, Comum, YelSyncModule and Klv are already built when pux fails, so the host has
    // running modules to take down.
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    // The fatal line is delivered by the logger's own thread: give it a moment.
    QStringList fatalPux;
    // Waits at most about five seconds, 500 rounds of 10 ms, and stops at the first match.
    for (int attempt = 0; attempt < 500 && fatalPux.isEmpty(); ++attempt) {
        fatalPux = LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo pux da empresa \"acme\": "));
        if (fatalPux.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(fatalPux.size(), 1) << qPrintable(LinesWith(QStringLiteral("[FATAL]")).join('\n'));
    EXPECT_FALSE(PingAnswers());
}

namespace {

// A status and the count of a table around one call: what a refusal must leave as it was.
struct TRefusalCase {
    const char *Name;
    QString Method;
    QString Path;
    QByteArray Body;
    int Status;
    QString Says;     // a part of the error's message
    QString CountSql; // rows that must not change
};

const QString productServerMaria = QStringLiteral("00000000-0000-0000-0000-00000000ace1");

} // namespace

TEST_F(ProductServerTest, BadInputAndRefusedWritesAnswer4xxOnEveryRouteKindAndWriteNothing)
{
    // Lowers the cost of password hashing for this test. CoreSettings holds for the whole process,
    // so the destructor puts the saved settings back, also when a failed ASSERT leaves the test
    // early.
    struct TFastPasswords {
        TCoreSettings Saved = CoreSettings();
        TFastPasswords()
        {
            TCoreSettings fast = Saved;
            fast.PasswordIterations = 1000;
            SetCoreSettings(fast);
        }
        ~TFastPasswords() { SetCoreSettings(Saved); }
    } fastPasswords;
    Manager = NewManager();
    Manager->Start();
    // SHA-256 of "segredo1": an older account's digest, accepted at its next login.
    Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, "
                            "senha_descartavel) VALUES ('%1', 'maria.teste', 'Maria Teste', "
                            "'23f2eaaea429c36528eb4db3c001dc1922b8f8110e05985ef50f2c84969a1570', true, false, true, false)")
                 .arg(productServerMaria));
    // Provides the row whose Id the unique key, Put and Patch cases refer to.
    const THttpReply natureza = Call(QStringLiteral("POST"), QStringLiteral("/acme/protocolo/NaturezaService/Post"),
                                     R"({"Entity":{"Nome":"Requerimento","Ativo":true}})");
    ASSERT_EQ(natureza.Status, 200) << natureza.Body.constData();
    const QString naturezaId = natureza.Json().value(QStringLiteral("Id")).toString();
    TenantDb->Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '55555555000155', 'Acme')"));

    const QString login = QStringLiteral("/login/LoginService/");
    const QString protocolo = QStringLiteral("/acme/protocolo/");
    const QString historico = QStringLiteral("SELECT count(*) FROM acesso.tb_historico_acesso");
    // Joins the names to the count because a Put or Patch that slipped through would leave the
    // count alone: with just the row above it reads "1Requerimento". The row is needed for another
    // reason too, as string_agg over no rows is NULL and would turn the whole text into NULL.
    const QString naturezas = QStringLiteral("SELECT count(*) || string_agg(nome, ',') FROM protocolo.tb_natureza");
    const QString processos = QStringLiteral("SELECT count(*) FROM protocolo.tb_processo");
    // One character past the limit of 100; the names of 151 characters below do the same with a
    // limit of 150.
    const QString longSistema = QString(101, QLatin1Char('S'));
    const std::vector<TRefusalCase> cases = {
        {"login with NUL", "POST", login + "Login", R"({"Login":"maria\u0000teste","Senha":"x","Sistema":"Z"})", 400,
         "\"Login\"", historico},
        {"login, over-long member", "POST", login + "Login",
         QStringLiteral(R"({"Login":"maria.teste","Senha":"segredo1","Sistema":"%1"})").arg(longSistema).toUtf8(), 400,
         "HistoricoAcesso.Sistema aceita no máximo 100 caracteres", historico},
        {"account route with NUL", "POST", login + "ExisteUsuario", R"({"Usuario":"a\u0000"})", 400, "\"Usuario\"", historico},
        {"account route, nested NUL", "POST", login + "SolicitarCadastro",
         R"({"Solicitacao":{"Nome":"Ana\u0000","Usuario":"ana","Email":"ana@example.test","Senha":"x"}})", 400,
         "\"Solicitacao.Nome\"", QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_cadastro")},
        {"Post with NUL", "POST", protocolo + "NaturezaService/Post", R"({"Entity":{"Nome":"a\u0000b","Ativo":true}})", 400,
         "\"Entity.Nome\"", naturezas},
        {"Post, over-long member", "POST", protocolo + "NaturezaService/Post",
         QStringLiteral(R"({"Entity":{"Nome":"%1","Ativo":true}})").arg(QString(151, QLatin1Char('n'))).toUtf8(), 400,
         "Natureza.Nome aceita no máximo 150 caracteres", naturezas},
        {"Post, unique key", "POST", protocolo + "NaturezaService/Post",
         QStringLiteral(R"({"Entity":{"Id":"%1","Nome":"Outra","Ativo":true}})").arg(naturezaId).toUtf8(), 409,
         "Já existe um registro de Natureza com estes dados (Natureza.Id)", naturezas},
        {"Post, foreign key", "POST", protocolo + "InteressadoService/Post", R"({"Entity":{"Pessoa":{"Id":"ghost-person"}}})",
         409, "Interessado.Pessoa refere-se a um registro de Pessoa que não existe",
         QStringLiteral("SELECT count(*) FROM protocolo.tb_interessado")},
        {"Post, not null", "POST", protocolo + "ProcessoService/Post", R"({"Entity":{"Titulo":"t","Assunto":"a"}})", 400,
         "obrigatório", processos},
        {"Post, integer overflow", "POST", protocolo + "ProcessoService/Post",
         R"({"Entity":{"Titulo":"t","Assunto":"a","Volume":1e12}})", 400, "Processo.Volume", processos},
        {"Post, numeric overflow", "POST", "/acme/qen/ContratoService/Post", R"({"Entity":{"Numero":"1","ValorGlobal":1e14}})", 400,
         "Contrato.ValorGlobal aceita no máximo 13 dígitos", QStringLiteral("SELECT count(*) FROM qen.tb_contrato")},
        {"Put with NUL", "PUT", protocolo + "NaturezaService/Put",
         QStringLiteral(R"({"Entity":{"Id":"%1","Nome":"x\u0000"}})").arg(naturezaId).toUtf8(), 400, "\"Entity.Nome\"", naturezas},
        {"Patch, over-long member", "PATCH", protocolo + "NaturezaService/Patch",
         QStringLiteral(R"({"Entity":{"Id":"%1","Nome":"%2"}})").arg(naturezaId, QString(151, QLatin1Char('n'))).toUtf8(), 400,
         "Natureza.Nome aceita no máximo 150 caracteres", naturezas},
        {"Get with NUL", "GET", protocolo + "NaturezaService/Get?Id=a%00b", {}, 400, "\"Id\"", naturezas},
        {"List with NUL", "GET", protocolo + "NaturezaService/List?$filter=Nome%20eq%20'%00'", {}, 400, "\"$filter\"", naturezas},
        {"product service with NUL", "POST", "/acme/yelsync/YelSyncService/EnviarCargos",
         R"({"Cnpj":"55555555000155","Cargos":[{"Codigo":"001","Descricao":"A\u0000","Cbo":"411010","Escolaridade":"07"}]})",
         400, "\"Cargos[0].Descricao\"", QStringLiteral("SELECT count(*) FROM yelsync.tb_cargo")},
    };
    for (const TRefusalCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The query's text picks the database: the acesso tables are in Pg, all others used here
        // in the tenant's. A new case on another schema of Pg would need this condition extended.
        TTestPostgresDatabase &database = c.CountSql.contains(QLatin1String("acesso.")) ? *Pg : *TenantDb;
        const QStringList before = QueryColumn(database, c.CountSql);
        const THttpReply reply = Call(c.Method, c.Path, c.Body);
        EXPECT_EQ(reply.Status, c.Status) << reply.Body.constData();
        // If a level of the JSON is missing the message comes out empty, and the check on its text
        // then fails.
        const QString message = reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        EXPECT_TRUE(message.contains(c.Says)) << qPrintable(message);
        // The client must not see the database's own wording or its SQL; that detail belongs in
        // the log, as checked after the loop.
        EXPECT_FALSE(message.contains(QLatin1String("INSERT")) || message.contains(QLatin1String("ERROR"))) << qPrintable(message);
        EXPECT_EQ(QueryColumn(database, c.CountSql), before);
    }
    // The refusals by the database keep their detail in the log's Error lines.
    EXPECT_FALSE(LinesWith(QStringLiteral("ghost-person")).filter(QStringLiteral("[ERROR]")).isEmpty());
}

// Works in three starts: comum alone, then all modules, then all again after two keys were
// dropped. It covers keys that reach into tables made by an earlier start, and keys added to
// tables that already exist.
TEST_F(ProductServerTest, EveryAssociationGetsItsForeignKeyWhicheverStartMadeItsTables)
{
    // Comum alone first, every other module in a later start.
    Settings.TenantModules = QStringLiteral("comum");
    Manager = NewManager();
    Manager->Start();
    Manager.reset();
    Settings.TenantModules = QStringLiteral("*");
    Manager = NewManager();
    Manager->Start();

    // Lists the foreign keys that PostgreSQL really has as "schema.table.column". A key is named
    // by its first column, conkey[1].
    const QString foreignKeys = QStringLiteral(
        "SELECT n.nspname || '.' || c.relname || '.' || a.attname FROM pg_constraint k JOIN pg_class c ON c.oid = k.conrelid "
        "JOIN pg_namespace n ON n.oid = c.relnamespace JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1] "
        "WHERE k.contype = 'f'");
    const QStringList made = QueryColumn(*TenantDb, foreignKeys);
    int checked = 0;
    for (TTarvikXDataServerModule *module : TTarvikXDataServerModule::Modules()) {
        // The list also holds modules that are not this tenant's, such as the global one, whose
        // tables are in another database.
        if (module->Slug() != QLatin1String("acme"))
            continue;
        // Derives the keys from the mapping of the module's own classes, so a new association is
        // checked without any change here.
        for (const TMappedForeignKey &key : TSchemaCreator(module->Explorer()->Descriptors()).ForeignKeys()) {
            // Brings the mapped name to the form PostgreSQL stores: "protocolo.TB_INTERESSADO"
            // with "PESSOA_ID" becomes "protocolo.tb_interessado.pessoa_id", and a table without a
            // schema is taken to be in public.
            const QString name = (key.Table.contains(QLatin1Char('.')) ? key.Table : QStringLiteral("public.") + key.Table).toLower() +
                                 QLatin1Char('.') + key.Column.toLower();
            EXPECT_TRUE(made.contains(name)) << qPrintable(name);
            ++checked;
        }
    }
    // Guards against a loop that found no modules or no keys and so checked nothing.
    EXPECT_GT(checked, 100);
    // Named outright, so these keys are demanded even if the mapping stopped listing them.
    for (const char *name : {"compras.tb_fornecedor.pessoa_id", "protocolo.tb_interessado.pessoa_id", "qen.tb_recurso.pessoa_id",
                             "zar.tb_parametro.tipo_poder_codigo", "zar.tb_unidade_orcamentaria.tipo_administracao_codigo"})
        EXPECT_TRUE(made.contains(QString::fromLatin1(name))) << name;
    // Shows the key at work: the refused insert also leaves tb_interessado without this row, which
    // the count at the end relies on.
    const THttpReply dangling = Call(QStringLiteral("POST"), QStringLiteral("/acme/protocolo/InteressadoService/Post"),
                                     R"({"Entity":{"Pessoa":{"Id":"ghost-person"}}})");
    EXPECT_EQ(dangling.Status, 409) << dangling.Body.constData();
    Manager.reset();

    // A database made before the keys existed: the start adds them, except where stored rows refer
    // to nothing; those rows stay and the log says where.
    TenantDb->Exec(QStringLiteral(
        "ALTER TABLE protocolo.tb_interessado DROP CONSTRAINT tb_interessado_pessoa_id_fkey;"
        "ALTER TABLE qen.tb_recurso DROP CONSTRAINT tb_recurso_pessoa_id_fkey;"
        "INSERT INTO protocolo.tb_interessado (id, pessoa_id) VALUES ('i1', 'ghost-1'), ('i2', 'ghost-2');"));
    Lines.clear();
    // The start must succeed despite the two rows that refer to nobody. qen.tb_recurso has no such
    // rows and gets its key back, while protocolo.tb_interessado stays without one.
    Manager = NewManager();
    Manager->Start();
    const QStringList after = QueryColumn(*TenantDb, foreignKeys);
    EXPECT_TRUE(after.contains(QStringLiteral("qen.tb_recurso.pessoa_id")));
    EXPECT_FALSE(after.contains(QStringLiteral("protocolo.tb_interessado.pessoa_id")));
    // The number in the message is that of the rows i1 and i2 inserted above, and the notice must
    // appear once.
    EXPECT_EQ(LinesWith(QStringLiteral("Chave estrangeira de protocolo.TB_INTERESSADO.PESSOA_ID para comum.TB_PESSOA não criada: "
                                       "2 registro(s) referem-se a registros que não existem."))
                  .size(),
              1)
        << qPrintable(LinesWith(QStringLiteral("Chave estrangeira")).join('\n'));
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT count(*) FROM protocolo.tb_interessado")), QStringList{"2"});
}

TEST_F(ProductServerTest, APutMergesTheChangesOfTheEntityItRefersTo)
{
    Manager = NewManager();
    Manager->Start();
    // Both addresses below name their city by Codigo alone, so the city has to be stored
    // beforehand.
    TenantDb->Exec(QStringLiteral("INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('3550308', 'São Paulo', 'SP')"));
    const THttpReply posted = Call(
        QStringLiteral("POST"), QStringLiteral("/acme/protocolo/InteressadoService/Post"),
        R"({"Entity":{"Pessoa":{"Tipo":"F","CpfCnpj":"12345678901","NomeRazaoSocial":"Fulano","DataCadastroInclusao":"2024-01-01T00:00:00",
            "Enderecos":[{"TipoEndereco":"R","Logradouro":"Rua A","Numero":"1","Bairro":"Centro","Cep":"01000000",
                          "Cidade":{"Codigo":"3550308"}},
                         {"TipoEndereco":"C","Logradouro":"Rua B","Numero":"2","Bairro":"Centro","Cep":"01000000",
                          "Cidade":{"Codigo":"3550308"}}]}}})");
    ASSERT_EQ(posted.Status, 200) << posted.Body.constData();
    const QString interessado = posted.Json().value(QStringLiteral("Id")).toString();
    // value(0) gives an empty string when the query finds no row, which the ASSERT below turns
    // into a clear failure for the person.
    const QString pessoa = QueryColumn(*TenantDb, QStringLiteral("SELECT pessoa_id FROM protocolo.tb_interessado")).value(0);
    const QString kept =
        QueryColumn(*TenantDb, QStringLiteral("SELECT e.id FROM comum.tb_endereco e WHERE e.logradouro = 'Rua A'")).value(0);
    ASSERT_FALSE(pessoa.isEmpty());

    // Changes the name and the number of "Rua A", leaves out CpfCnpj and leaves out the address
    // "Rua B". The Ids of person and address tie the nested objects to their stored rows, so they
    // are to be updated and not inserted again.
    const THttpReply put = Call(QStringLiteral("PUT"), QStringLiteral("/acme/protocolo/InteressadoService/Put"),
                                QStringLiteral(R"({"Entity":{"Id":"%1","Pessoa":{"Id":"%2","NomeRazaoSocial":"Fulano de Tal",
                                    "Enderecos":[{"Id":"%3","TipoEndereco":"R","Logradouro":"Rua A","Numero":"10","Bairro":"Centro",
                                    "Cep":"01000000","Cidade":{"Codigo":"3550308"}}]}}})")
                                    .arg(interessado, pessoa, kept)
                                    .toUtf8());
    EXPECT_EQ(put.Status, 200) << put.Body.constData();
    // The new name is stored and the CpfCnpj not sent keeps its value: a member absent from the
    // body is not cleared. A single row also shows that no second person was made.
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT nome_razao_social || '/' || cpf_cnpj FROM comum.tb_pessoa")),
              QStringList{"Fulano de Tal/12345678901"});
    // Joined through the link table, so this shows which addresses the person still has: "Rua A"
    // with its number changed from 1 to 10, and "Rua B" no longer linked. It does not tell whether
    // the row of "Rua B" itself remains.
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT e.logradouro || ' ' || e.numero FROM comum.tb_endereco e "
                                                    "JOIN comum.tb_pessoa_endereco p ON p.endereco_id = e.id")),
              QStringList{"Rua A 10"});
}
