// The accounting modules over https on loopback: the tenant's tables, made once, and its
// classification tables, filled while empty; opening a fiscal year (and refusing it again); the
// generic operations and what each contract allows; each caller's own working year and month, and
// a failure to store it reaching the client; the global module, open to any company's token.

#include "ServerTestSupport.h"
#include "TestPaths.h"
#include "TestPostgres.h"

#include "AcessoTestSupport.h"
#include "Modulos.Registro.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"
#include "Zar.RestModule.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// The errors the module logs, to show why a request failed.
class TZarModuleErrorAppender : public TTkLogAppenderBase {
public:
    // Any event delivered during the flush needs FMutex in DoSend, so the flush comes before the
    // lock is taken. The caller gets a copy of the list, which later events don't touch.
    QStringList Errors()
    {
        flushLogs();
        std::lock_guard lock(FMutex);
        return FErrors;
    }

protected:
    // Keeps one text per event, message first and exception text after the colon. The colon stays
    // even when the exception text is empty.
    void DoSend(const TLogEvent &event) override
    {
        // The comparison relies on the log levels being ordered by severity, so levels above Error
        // are kept too.
        if (event.Level < TLogLevel::Error)
            return;
        std::lock_guard lock(FMutex);
        FErrors << event.Msg + QStringLiteral(": ") + event.ExceptionMessage;
    }

private:
    std::mutex FMutex;
    QStringList FErrors;
};

// SetUp leaves the settings, the registrations and a pool in place, but neither a module nor a
// server. Each test calls MakeModule or StartServer itself, because building a module is what
// creates and fills the tables, and several tests watch exactly that step.
class ZarModuleTest : public PostgresTest {
protected:
    // The order matters. The base class comes first because it provides Pg, from which both the
    // settings and the pool are made. The settings are published before a module exists because
    // the module's base URL must agree with them.
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        // Every write of a request is audited, as the server manager arranges.
        RegisterAuditWriter();
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
    }

    // Takes things down in reverse order of dependence: the server, whose modules were built with
    // the pool, then the fixture's hold on the pool, then the database side in the base class.
    // Server is null in the tests that only build modules, hence the check.
    void TearDown() override
    {
        if (Server)
            Server->Stop();
        Server.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    // Builds the module for the tenant "acme". The database work is finished when Make returns, so
    // a caller may drop the result and query the tables at once. When that work fails, the
    // exception comes out of this call.
    std::shared_ptr<Zar::TZarModule> MakeModule()
    {
        return TTarvikXDataServerModule::Make<Zar::TZarModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Log});
    }

    // The modules are built before Start, so their tables exist when the first request arrives.
    // The server itself gets no appenders; only what the modules log reaches Log.
    void StartServer(bool withGlobal = false)
    {
        Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
        Server->AddModule(MakeModule());
        if (withGlobal)
            Server->AddModule(TTarvikXDataServerModule::Make<Zar::TZarGlobalModule>(Pool, TTkLogAppenderList{Log}));
        Server->Start();
    }

    // Joins the JSON by hand, so neither argument may hold a character that needs escaping.
    // TokenOf("u1") carries {"usuario":{"id":"u1"},"empresa":{"slug":"acme"}}, made with the same
    // secret that SetUp published for the server.
    QString TokenOf(const char *usuario, const char *empresa = "acme")
    {
        return BearerHeader(QByteArray("{\"usuario\":{\"id\":\"") + usuario + "\"},\"empresa\":{\"slug\":\"" + empresa + "\"}}",
                            Settings.JwtSecret);
    }

    // The row count of the ten classification tables, in the order they are filled.
    QStringList ClassificationCounts()
    {
        // Tests address this list by position: index 0 is ti_tipo_entidade and index 4 is
        // ti_funcao_governo. Reordering the names below means reordering the expected counts as
        // well.
        QStringList counts;
        for (const char *table : {"ti_tipo_entidade", "ti_tipo_ato_juridico", "ti_periodicidade_rel_lrf", "ti_tipo_agente_politico",
                                  "ti_funcao_governo", "ti_subfuncao_governo", "ti_despesa_categoria_economica",
                                  "ti_despesa_grupo_natureza", "ti_despesa_modalidade_aplicacao", "ti_despesa_elemento"})
            counts << Rows(QStringLiteral("SELECT count(*) FROM zar.") + QLatin1String(table)).value(0);
        return counts;
    }

    // Sends a request under /acme/zar/ with a token of the company acme, so only the user varies.
    // Tests that need another company, another root path or no token call HttpCall directly.
    THttpReply Call(const QString &method, const QString &path, const char *usuario, const QByteArray &body = {})
    {
        const QList<QPair<QString, QString>> headers{{QStringLiteral("Authorization"), TokenOf(usuario)},
                                                     {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        // The path is substituted last, so a percent sign in it can't be taken for a place marker.
        return HttpCall(method, QStringLiteral("https://localhost:%1/acme/zar/%2").arg(Settings.HttpsPort).arg(path), body, headers,
                        &certificate());
    }

    // Reads error.message from the reply. If either level is missing the result is an empty string
    // and not a failure, so an empty result also means that the reply did not have the expected
    // shape.
    static QString ErrorMessage(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }

    // One text comes back per row, so queries that need several columns join them with || or
    // string_agg first.
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    // Sorted by name, so two calls can be compared as whole lists.
    QStringList ZarTables()
    {
        return Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'zar' ORDER BY 1"));
    }

    // A test that changes this after SetUp must pass it to SetServerSettings again, or modules
    // built later still see the earlier values.
    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    // Shared by the modules a test builds, so a failed request can be explained by printing
    // Errors() next to the assertion.
    std::shared_ptr<TZarModuleErrorAppender> Log = std::make_shared<TZarModuleErrorAppender>();
    std::unique_ptr<TXDataServer> Server;
};

// Builds the module twice over the same database. The first build must create the whole schema and
// the second must leave it as it was.
TEST_F(ZarModuleTest, ANewTenantGetsThirtyTwoTablesOnceAndTheTenantsBaseUrl)
{
    auto module = MakeModule();
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Zar"));
    EXPECT_EQ(module->ModelName(), QStringLiteral("Zar"));
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/zar")));
    const QStringList tables = ZarTables();
    EXPECT_EQ(tables.size(), 32) << tables.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(tables.contains(QStringLiteral("tb_plano_modelo"))); // the global model's
    // The model reaches the common registry, whose schema the module makes itself.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'comum' "
                                  "AND table_name IN ('tb_pessoa', 'tb_endereco', 'tb_conta_bancaria')")),
              QStringList{QStringLiteral("3")});

    // pg_class lists indexes and sequences as well as tables, so this count would also reveal an
    // index or sequence created a second time, which the list of table names can't show.
    const QString objects = QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname IN ('zar', 'comum')");
    const QStringList before = Rows(objects);
    // The first module is released before the second is built, as happens across a restart.
    module.reset();
    MakeModule();
    EXPECT_EQ(ZarTables(), tables);
    EXPECT_EQ(Rows(objects), before);
}

// Checks the first fill by count and by selected texts, then edits three tables in different ways
// and builds the module again to see which of the edits remain.
TEST_F(ZarModuleTest, TheClassificationTablesAreFilledWhileEmptyAndOnlyThen)
{
    MakeModule();
    // In the order of ClassificationCounts: 6 rows for ti_tipo_entidade, 29 at index 4 for
    // ti_funcao_governo, 80 at the end for ti_despesa_elemento.
    const QStringList full{QStringLiteral("6"),  QStringLiteral("5"),   QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("29"),
                           QStringLiteral("110"), QStringLiteral("3"), QStringLiteral("7"), QStringLiteral("29"), QStringLiteral("80")};
    EXPECT_EQ(ClassificationCounts(), full);
    // The texts as written, odd spellings, dashes and repeated descriptions included.
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || ' ' || descricao FROM zar.ti_funcao_governo WHERE codigo IN (8, 28) ORDER BY 1")),
              (QStringList{QStringLiteral("28 Encargos Especias"), QStringLiteral("8 Assistêncial Social")}));
    // Ordered by the numeric code here. The query before it orders by the joined text, which is
    // why 28 comes ahead of 8 there.
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao FROM zar.ti_subfuncao_governo WHERE codigo IN (32, 124, 572, 784) ORDER BY codigo")),
              (QStringList{QStringLiteral("Controle Externo"), QStringLiteral("Controle Externo"),
                           QStringLiteral("ADesenvolvimento Tecnológico e Engenharia"), QStringLiteral("Tansporte Hidroviário")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao FROM zar.ti_despesa_elemento WHERE codigo IN (36, 37, 39, 43) ORDER BY codigo")),
              (QStringList{QStringLiteral("Outros Serviços de Terceiros – Pessoa Física"), QStringLiteral("Locoção de Mão-de-Obra"),
                           QStringLiteral("Outros Serviços de Terceiros – Pessoa Jurídica"), QStringLiteral("Subvenções Socias")}));
    // Only two distinct texts are expected over the codes asked for: a description may repeat
    // under different codes and must not be treated as a key.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(DISTINCT descricao) FROM zar.ti_despesa_modalidade_aplicacao "
                                  "WHERE codigo IN (35, 36, 93, 94)")),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.ti_despesa_categoria_economica WHERE codigo = 9")), QStringList{QStringLiteral("1")});

    // Users' changes survive a restart; an emptied table is filled again, alone.
    const QString allRows = QStringLiteral(
        "SELECT md5(string_agg(t || codigo || descricao, '|' ORDER BY t, codigo)) FROM ("
        "SELECT 'a' t, codigo, descricao FROM zar.ti_tipo_ato_juridico UNION ALL SELECT 'f', codigo, descricao FROM zar.ti_funcao_governo "
        "UNION ALL SELECT 'e', codigo, descricao FROM zar.ti_despesa_elemento) x");
    // One table has a text changed, one loses a single row and one loses all its rows. The hash
    // query leaves out the emptied table, because that is the one expected to change.
    Pg->Exec(QStringLiteral("UPDATE zar.ti_tipo_ato_juridico SET descricao = 'Lei Municipal' WHERE codigo = 1"));
    Pg->Exec(QStringLiteral("DELETE FROM zar.ti_funcao_governo WHERE codigo = 99"));
    Pg->Exec(QStringLiteral("DELETE FROM zar.ti_tipo_entidade"));
    // Taken after the edits and before the rebuild, so an equal hash afterwards means that the
    // changed text was not overwritten and the deleted row did not come back.
    const QString changed = Rows(allRows).value(0);
    MakeModule();
    EXPECT_EQ(Rows(allRows).value(0), changed);
    QStringList expected = full;
    // 29 rows less the deleted code 99 gives 28: a table that still holds any row is not topped
    // up. Index 0 stays at 6 because ti_tipo_entidade had been emptied and is filled again.
    expected[4] = QStringLiteral("28");
    EXPECT_EQ(ClassificationCounts(), expected);
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(codigo || ' ' || descricao, ',' ORDER BY codigo) FROM zar.ti_tipo_entidade")),
              QStringList{QStringLiteral("1 Administração,2 Educação,3 Saúde,4 Hospital,5 RPPS,6 Autarquias")});
}

// Makes the fill fail partway through one table with a temporary CHECK constraint, then removes
// the constraint and builds the module again.
TEST_F(ZarModuleTest, ATableThatFailsHalfwayStaysEmptyAndTheNextStartFillsIt)
{
    MakeModule();
    // ti_subfuncao_governo is filled before ti_despesa_elemento. Emptying both shows two things:
    // what becomes of the table that fails, and whether the fill goes on past it.
    Pg->Exec(QStringLiteral("DELETE FROM zar.ti_subfuncao_governo"));
    Pg->Exec(QStringLiteral("DELETE FROM zar.ti_despesa_elemento"));
    // The 50th sub-function is refused: none of the table's rows stay, and the later tables wait.
    Pg->Exec(QStringLiteral("ALTER TABLE zar.ti_subfuncao_governo ADD CONSTRAINT zar_test_sub CHECK (codigo <> 392)"));
    // The failure must come out of the module's construction and not merely be logged.
    EXPECT_ANY_THROW(MakeModule());
    // Zero rows, not 49, means that the rows accepted before code 392 were undone with it. That
    // matters because a partly filled table would no longer count as empty, and the next start
    // would skip it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.ti_subfuncao_governo")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.ti_despesa_elemento")), QStringList{QStringLiteral("0")});
    Pg->Exec(QStringLiteral("ALTER TABLE zar.ti_subfuncao_governo DROP CONSTRAINT zar_test_sub"));
    // Both tables are still empty, so this build fills them completely, with 110 and 80 rows.
    MakeModule();
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.ti_subfuncao_governo")), QStringList{QStringLiteral("110")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.ti_despesa_elemento")), QStringList{QStringLiteral("80")});
}

// Uses an id that doesn't exist to tell permission from look-up: a contract without the right
// answers 403, while one that grants it gets as far as looking for the record and fails there.
TEST_F(ZarModuleTest, EachEntityServiceAllowsWhatItsContractGrants)
{
    StartServer();
    const THttpReply competencia = Call(QStringLiteral("DELETE"), QStringLiteral("CompetenciaService/Delete?Id=nao-existe"), "u1");
    EXPECT_EQ(competencia.Status, 403);
    EXPECT_EQ(ErrorMessage(competencia), QStringLiteral("Permissão negada."));
    // The 400 names the entity and the id, so the delete was permitted and only the record was
    // lacking.
    const THttpReply orgao = Call(QStringLiteral("DELETE"), QStringLiteral("OrgaoOrcamentarioService/Delete?Id=nao-existe"), "u1");
    EXPECT_EQ(orgao.Status, 400);
    EXPECT_EQ(ErrorMessage(orgao), QStringLiteral("Entidade TOrgaoOrcamentario de Id nao-existe não existe."));
    // These four can be read but not written through the generic operations. The unknown id
    // answers 404 and not 403, which shows that reading is granted even though the tables are
    // empty.
    for (const char *service : {"OrcamentoService", "ParametroService", "CredorService", "CompetenciaService"}) {
        const QString name = QLatin1String(service);
        const THttpReply list = Call(QStringLiteral("GET"), name + QStringLiteral("/List"), "u1");
        EXPECT_EQ(list.Status, 200) << service;
        EXPECT_EQ(list.Json().value(QStringLiteral("value")).toArray().size(), 0) << service;
        EXPECT_EQ(Call(QStringLiteral("GET"), name + QStringLiteral("/Get?Id=x"), "u1").Status, 404) << service;
        // An empty entity is enough for the three writes, since the expected answer is the refusal
        // and not a complaint about the fields.
        EXPECT_EQ(Call(QStringLiteral("POST"), name + QStringLiteral("/Post"), "u1", "{\"Entity\":{}}").Status, 403) << service;
        EXPECT_EQ(Call(QStringLiteral("PUT"), name + QStringLiteral("/Put"), "u1", "{\"Entity\":{}}").Status, 403) << service;
        EXPECT_EQ(Call(QStringLiteral("PATCH"), name + QStringLiteral("/Patch"), "u1", "{\"Entity\":{}}").Status, 403) << service;
        EXPECT_EQ(Call(QStringLiteral("DELETE"), name + QStringLiteral("/Delete?Id=x"), "u1").Status, 403) << service;
    }
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("UnidadeOrcamentariaService/List"), "u1").Status, 200);
    // The code tables' contracts have no service.
    for (const char *service : {"TipoEntidadeService", "DespesaElementoService"}) {
        const THttpReply none = Call(QStringLiteral("GET"), QLatin1String(service) + QStringLiteral("/List"), "u1");
        // The exact status is left open; the request only has to end in an error.
        EXPECT_GE(none.Status, 400) << service;
        EXPECT_NE(none.Status, 200) << service;
    }
}

// Takes one record through Post, Put, Patch and Delete, comparing the reply with the stored row
// after each change.
TEST_F(ZarModuleTest, ABudgetOrganIsWrittenThroughItsServiceAndPutAnswersTheStoredValues)
{
    StartServer();
    // The organ refers to a fiscal year, so one has to exist first. ASSERT stops the test here,
    // because the later requests would be meaningless without it.
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}").Status, 204);
    const QByteArray exercicio = Rows(QStringLiteral("SELECT id FROM zar.tb_exercicio")).value(0).toUtf8();
    // Fields common to the three writes. References are sent as nested objects that hold only the
    // key: Codigo for the entity type, Id for the fiscal year. Titulo is left out because it is
    // the value that changes.
    const QByteArray fields = "\"Codigo\":\"001\",\"Cnpj\":\"12345678000199\",\"TipoEntidade\":{\"Codigo\":1},"
                              "\"Exercicio\":{\"Id\":\"" + exercicio + "\"}";
    const THttpReply posted = Call(QStringLiteral("POST"), QStringLiteral("OrgaoOrcamentarioService/Post"), "u1",
                                   "{\"Entity\":{" + fields + ",\"Titulo\":\"Prefeitura\"}}");
    ASSERT_EQ(posted.Status, 200) << posted.Body.toStdString() << Log->Errors().join(QLatin1Char('\n')).toStdString();
    // The body carried no Id, so the one in the reply was assigned on the server. 36 characters is
    // the length of a GUID written with its hyphens.
    const QByteArray id = posted.Json().value(QStringLiteral("Id")).toString().toUtf8();
    EXPECT_EQ(id.size(), 36);
    // The 1 after the title shows that the nested TipoEntidade object ended up in the row's
    // tipo_entidade_codigo column.
    EXPECT_EQ(Rows(QStringLiteral("SELECT titulo || ' ' || tipo_entidade_codigo FROM zar.tb_orgao_orcamentario")),
              QStringList{QStringLiteral("Prefeitura 1")});

    // The HTTP method is upper case while the operation in the path is Put or Patch, hence the
    // mapping below. Both send the complete entity, so this says nothing about a PATCH with only
    // some fields. The accented title also checks that UTF-8 survives the round trip.
    for (const char *method : {"PUT", "PATCH"}) {
        const QString titulo = QStringLiteral("Órgão ") + QLatin1String(method);
        const THttpReply changed = Call(QLatin1String(method), QStringLiteral("OrgaoOrcamentarioService/") +
                                            (QLatin1String(method) == QLatin1String("PUT") ? QStringLiteral("Put") : QStringLiteral("Patch")),
                                        "u1", "{\"Entity\":{\"Id\":\"" + id + "\"," + fields + ",\"Titulo\":\"" + titulo.toUtf8() + "\"}}");
        EXPECT_EQ(changed.Status, 200) << method << changed.Body.toStdString();
        EXPECT_EQ(changed.Json().value(QStringLiteral("Titulo")).toString(), titulo) << method;
        EXPECT_EQ(Rows(QStringLiteral("SELECT titulo FROM zar.tb_orgao_orcamentario")), QStringList{titulo}) << method;
    }
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("OrgaoOrcamentarioService/Delete?Id=") + QString::fromUtf8(id), "u1").Status, 204);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_orgao_orcamentario")), QStringList{QStringLiteral("0")});
}

// Sends the same token, of the company "other", to both modules on one server. Only the path
// differs, so the different answers come from the modules.
TEST_F(ZarModuleTest, TheGlobalModuleServesAnyCompanyWhileTheTenantsAreGuarded)
{
    StartServer(true);
    // Takes a path from the server's root, unlike Call, because the global module is served at
    // /zar and the tenant's at /acme/zar.
    const auto get = [this](const QString &path) {
        return HttpCall(QStringLiteral("GET"), QStringLiteral("https://localhost:%1/%2").arg(Settings.HttpsPort).arg(path), {},
                        {{QStringLiteral("Authorization"), TokenOf("u1", "other")}}, &certificate());
    };
    const THttpReply global = get(QStringLiteral("zar/ReceitaModelo2016"));
    EXPECT_EQ(global.Status, 200) << global.Body.toStdString();
    EXPECT_EQ(global.Json().value(QStringLiteral("value")).toArray().size(), 0);
    const THttpReply tenant = get(QStringLiteral("acme/zar/Exercicio"));
    EXPECT_EQ(tenant.Status, 403);
    EXPECT_TRUE(QString::fromUtf8(tenant.Body).contains(QStringLiteral("Usuário não credenciado na empresa"))) << tenant.Body.toStdString();
    // Open to any company still means that a token is needed: without the header the answer is
    // 401.
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), QStringLiteral("https://localhost:%1/zar/ReceitaModelo2016").arg(Settings.HttpsPort), {}, {},
                       &certificate())
                  .Status,
              401);
}

// Builds the global module twice: first with the settings as SetUp left them, to see its tables,
// then with a file configured whose contents must be refused.
TEST_F(ZarModuleTest, TheGlobalModuleMakesItsFourTablesAndRefusesTheSampleAsThe2016Table)
{
    auto global = TTarvikXDataServerModule::Make<Zar::TZarGlobalModule>(Pool, TTkLogAppenderList{Log});
    EXPECT_EQ(global->ModuleName(), QStringLiteral("ZarGlobal"));
    EXPECT_EQ(global->ModelName(), QStringLiteral("ZarGlobal"));
    EXPECT_EQ(global->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("zar")));
    // No tenant module is built in this test, so the zar schema holds the global model's tables
    // and nothing else.
    EXPECT_EQ(ZarTables(), (QStringList{QStringLiteral("tb_plano_modelo"), QStringLiteral("tb_plano_modelo_tce_pi"),
                                        QStringLiteral("tb_receita_modelo"), QStringLiteral("tb_receita_modelo_2016")}));
    global.reset();

    // The module reads the configured path while it is being built, so the changed settings have
    // to be published before the next Make.
    Settings.ReceitaModelo2016File = TestPath("source") + QStringLiteral("/data/receita_modelo_2016_amostra.tsv");
    SetServerSettings(Settings);
    // The sample is well formed but has 15 natures where the module expects 1409, so the check of
    // the total stops the load and the exception leaves Make.
    try {
        TTarvikXDataServerModule::Make<Zar::TZarGlobalModule>(Pool, TTkLogAppenderList{Log});
        FAIL() << "the sample was taken for the 2016 table";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("total de naturezas 15, esperado 1409."))) << e.what();
    }
    // Both tables must stay empty, because rows of 2016 left behind would make a later load
    // consider its work done.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_receita_modelo")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_receita_modelo_2016")), QStringList{QStringLiteral("0")});
}

// Covers a successful opening, a repeated one and one with a value of the wrong type, counting
// rows after each refusal.
TEST_F(ZarModuleTest, OpeningAFiscalYearWritesItWithItsMonthsAndRefusesItAgain)
{
    StartServer();
    const THttpReply opened = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}");
    EXPECT_EQ(opened.Status, 204) << Log->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ano || ' ' || encerrado FROM zar.tb_exercicio")), QStringList{QStringLiteral("2025 false")});
    // The join through exercicio_id proves that each month belongs to the year just opened.
    // Ordering by the numeric month puts 10 after 9.
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(c.mes::text || ':' || c.encerrado::text || ':' || e.ano, ',' ORDER BY c.mes) "
                                  "FROM zar.tb_competencia c JOIN zar.tb_exercicio e ON e.id = c.exercicio_id")),
              QStringList{QStringLiteral("1:false:2025,2:false:2025,3:false:2025,4:false:2025,5:false:2025,6:false:2025,"
                                         "7:false:2025,8:false:2025,9:false:2025,10:false:2025,11:false:2025,12:false:2025")});

    // The year is refused as a whole: there is still one year and still 12 months, not 24.
    const THttpReply again = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}");
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(ErrorMessage(again), QStringLiteral("Exercício 2025 já existe."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_competencia")), QStringList{QStringLiteral("12")});

    // The year is sent as a JSON string. It is refused and not converted, and no year 2026
    // appears.
    const THttpReply notANumber =
        Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":\"2026\"}");
    EXPECT_EQ(notANumber.Status, 400);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
}

// Years come into being only through AbrirNovoExercicio here. The generic Post is tried first,
// then a year is opened so that reading and deleting have a real record to work on.
TEST_F(ZarModuleTest, FiscalYearsAreReadButNeverWrittenThroughTheGenericOperations)
{
    StartServer();
    const THttpReply posted = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/Post"), "u1", "{\"Entity\":{\"Ano\":2030}}");
    EXPECT_EQ(posted.Status, 403);
    EXPECT_EQ(ErrorMessage(posted), QStringLiteral("Permissão negada."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio WHERE ano = 2030")), QStringList{QStringLiteral("0")});

    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}").Status, 204);
    const QString id = Rows(QStringLiteral("SELECT id FROM zar.tb_exercicio")).value(0);
    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/Get?Id=") + id, "u1");
    EXPECT_EQ(one.Status, 200);
    EXPECT_EQ(one.Json().value(QStringLiteral("Ano")).toInt(), 2025);
    const THttpReply missing = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/Get?Id=nenhum"), "u1");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(ErrorMessage(missing), QStringLiteral("Registro não localizado"));
    const THttpReply list = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/List"), "u1");
    EXPECT_EQ(list.Status, 200);
    EXPECT_EQ(list.Json().value(QStringLiteral("value")).toArray().size(), 1);
    // The id exists this time, so the 403 can only come from the contract, and the row must still
    // be there.
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("ExercicioService/Delete?Id=") + id, "u1").Status, 403);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
}

// Two users write in turn and the rows are compared, to show that the row is chosen by the user id
// in the token.
TEST_F(ZarModuleTest, EachCallerReadsAndChangesOnlyItsOwnWorkingMonth)
{
    StartServer();
    const QString minhas = QStringLiteral("UsuarioPreferenciaService/MinhasPreferencias");
    const QString alterar = QStringLiteral("UsuarioPreferenciaService/AlterarCompetencia");
    // Before a first choice there is nothing to return, and that is a 204 without content, not an
    // error.
    EXPECT_EQ(Call(QStringLiteral("GET"), minhas, "u1").Status, 204);

    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":3,\"Ano\":2025}").Status, 204);
    THttpReply mine = Call(QStringLiteral("GET"), minhas, "u1");
    EXPECT_EQ(mine.Status, 200);
    EXPECT_EQ(mine.Json().value(QStringLiteral("Id")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(mine.Json().value(QStringLiteral("ExercicioAtual")).toInt(), 2025);
    EXPECT_EQ(mine.Json().value(QStringLiteral("CompetenciaAtual")).toInt(), 3);

    // A second choice by the same user updates the existing row, so the count stays at one.
    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":4,\"Ano\":2025}").Status, 204);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_usuario_preferencia WHERE id = 'u1'")), QStringList{QStringLiteral("1")});
    // Another caller's call, whatever its body says, reaches its own row only.
    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u2", "{\"Mes\":11,\"Ano\":2024,\"Id\":\"u1\"}").Status, 204);
    // The body sent by u2 also named u1 as Id. Had it been heeded, u1 would now show 2024 11
    // instead of 2025 4.
    EXPECT_EQ(Rows(QStringLiteral("SELECT id || ' ' || exercicio_atual || ' ' || competencia_atual FROM zar.tb_usuario_preferencia "
                                  "ORDER BY id")),
              (QStringList{QStringLiteral("u1 2025 4"), QStringLiteral("u2 2024 11")}));
    mine = Call(QStringLiteral("GET"), minhas, "u1");
    EXPECT_EQ(mine.Json().value(QStringLiteral("CompetenciaAtual")).toInt(), 4);
}

// Covers both ways of storing the choice: updating the row u1 already has and inserting the first
// row for u9.
TEST_F(ZarModuleTest, AFailureToStoreTheWorkingMonthReachesTheClient)
{
    StartServer();
    const QString alterar = QStringLiteral("UsuarioPreferenciaService/AlterarCompetencia");
    // Gives u1 a row first, so that the refused request below is an update with an old value to
    // preserve.
    ASSERT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":3,\"Ano\":2025}").Status, 204);
    // The database refuses the new month: the client learns it, and the old choice stays.
    Pg->Exec(QStringLiteral("ALTER TABLE zar.tb_usuario_preferencia ADD CONSTRAINT zar_test_mes CHECK (competencia_atual <= 12)"));
    // Month 13 breaks the constraint added just above, so the write fails in the database and the
    // request has to report it.
    const THttpReply refused = Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":13,\"Ano\":2025}");
    EXPECT_EQ(refused.Status, 400);
    EXPECT_FALSE(ErrorMessage(refused).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT exercicio_atual || ' ' || competencia_atual FROM zar.tb_usuario_preferencia")),
              QStringList{QStringLiteral("2025 3")});
    // u9 has no row yet, so the same refusal now hits an insert, and no row may be left behind.
    const THttpReply fresh = Call(QStringLiteral("POST"), alterar, "u9", "{\"Mes\":13,\"Ano\":2025}");
    EXPECT_EQ(fresh.Status, 400);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_usuario_preferencia WHERE id = 'u9'")), QStringList{QStringLiteral("0")});
}

// The user id is the same u1 that the other tests use; only the company in the token differs from
// the one in the path, and that alone must bring a 403.
TEST_F(ZarModuleTest, TheChainRefusesCallersOfAnotherTenant)
{
    StartServer();
    const THttpReply other = HttpCall(
        QStringLiteral("GET"), QStringLiteral("https://localhost:%1/acme/zar/UsuarioPreferenciaService/MinhasPreferencias").arg(Settings.HttpsPort),
        {}, {{QStringLiteral("Authorization"), BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"outra\"}}", Settings.JwtSecret)}},
        &certificate());
    EXPECT_EQ(other.Status, 403);
}

} // namespace
