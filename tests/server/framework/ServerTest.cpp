// The host with its utility module, and a test module on the TLS listener, served on loopback
// over the test PostgreSQL cluster.

#include "ServerTestSupport.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <Poco/Net/ServerSocket.h>

#include <QJsonArray>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <thread>

using namespace Tarvik;

namespace {

// Operations that show each kind of reply.
class TTestModule : public TTarvikXDataServerModule {
public:
    // The base takes the tenant slug "demo", the module name "Test" and the model "RestTest". The
    // slug and name come back as empresa_slug and logger_name in the log records that the tests
    // below query, so changing them here breaks those queries.
    TTestModule(const QString &baseUrl, IDBConnectionPoolPtr pool, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QStringLiteral("demo"), QStringLiteral("Test"), baseUrl, pool,
                                   QStringLiteral("RestTest"), appenders)
    {
        // The schema has to exist before the first Save, so it is brought up to date while the
        // module is being built, and a null pool skips the step.
        if (pool)
            UpdateDatabase();
        // The flag after the name picks the HTTP method: false serves POST and true serves GET.
        // RepliesFollowOneShape relies on this when it expects a GET on Echo to answer 405.
        add(QStringLiteral("Echo"), false, [](const TOperationArgs &args) { return QJsonValue(args); });
        add(QStringLiteral("List"), true, [](const TOperationArgs &) { return QJsonValue(QJsonArray{1, 2}); });
        // An undefined value stands for no result. The reply to it is expected to be 204 with an
        // empty body, not a JSON null.
        add(QStringLiteral("Nothing"), false, [](const TOperationArgs &) { return QJsonValue(QJsonValue::Undefined); });
        add(QStringLiteral("Refuse"), true, [](const TOperationArgs &) -> QJsonValue {
            throw EXDataHttpError(403, QStringLiteral("Permissão negada"));
        });
        add(QStringLiteral("Rule"), true, [](const TOperationArgs &) -> QJsonValue {
            throw EBusinessException(QStringLiteral("Regra quebrada"));
        });
        // The exception text must not reach the client. RepliesFollowOneShape expects a 500 with a
        // fixed message in place of "segredo interno".
        add(QStringLiteral("Fail"), true, [](const TOperationArgs &) -> QJsonValue {
            throw std::runtime_error("segredo interno");
        });
        add(QStringLiteral("Expand"), true,
            [](const TOperationArgs &) { return QJsonValue(TRequestHeaders::XDataExpandLevel()); });
        // The DAO is built without a connection, so it has to work on the one bound to the running
        // request. The returned Id is the key the item has after Save, which lets a test compare
        // the keys of two calls.
        add(QStringLiteral("Save"), false, [](const TOperationArgs &args) {
            TGenericDAO<TRestTestItem> dao;
            auto item = std::make_shared<TRestTestItem>();
            item->Nome = args.value(QStringLiteral("Nome")).toString();
            dao.Save(item);
            return QJsonValue(item->Id);
        });
        // Login is the one operation here that fills the last member, with {true, true}.
        // PasswordsAndTokensStayOutOfTheLog depends on it, since it expects both the request and
        // the reply content of this operation to be stored empty.
        TServiceOperation login{QStringLiteral("TestService"), QStringLiteral("Login"), false,
                                [](const TOperationArgs &) { return QJsonValue(QStringLiteral("token-secreto")); },
                                {true, true}};
        AddServiceOperation(login);
    }

    using TTarvikXDataServerModule::UpdateDatabase;
    using TTarvikXDataServerModule::ExecuteScriptFile;

private:
    // Registers an operation under TestService with the last member left at its defaults. An
    // operation that needs other values there has to call AddServiceOperation itself, as Login
    // does.
    void add(const QString &name, bool get, TOperationProc proc)
    {
        AddServiceOperation({QStringLiteral("TestService"), name, get, std::move(proc), {}});
    }
};

// A tenant module's chain: CORS, JWT, reject anonymous, reject expired, company credential.
class TTenantTestModule : public TTarvikXDataServerModule {
public:
    TTenantTestModule(const QString &baseUrl, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QStringLiteral("demo"), QStringLiteral("Tenant"), baseUrl, nullptr,
                                   QStringLiteral("RestTest"), appenders)
    {
        // Order matters from here on. The token has to be read before the checks that look at its
        // claims, and a caller without a token must meet the anonymous check first, because the
        // tests expect a 401 for it and not the 403 of the company check.
        SetAccessControlAllowOrigin(QStringLiteral("*"));
        UseCors();
        UseJwt();
        UseRejectAnonymousAccess();
        UseRejectExpiredJwt();
        // The token's empresa.slug is compared with this module's own slug, so a token for "demo"
        // passes and one with no empresa gets 403.
        UseUsuarioCredenciadoNaEmpresa(Slug());
        AddServiceOperation({QStringLiteral("TenantService"), QStringLiteral("Who"), true,
                             [](const TOperationArgs &) { return QJsonValue(TUserClaimOperation::GetUsuarioId()); }, {}});
        // Sets the CORS header from inside the operation, so that a test can see whether the "*"
        // configured for the module overwrites a value that is already there.
        AddServiceOperation({QStringLiteral("TenantService"), QStringLiteral("Origin"), true,
                             [](const TOperationArgs &) {
                                 TXDataOperationContext::Current()->Response().SetHeader(
                                     QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("https://a.gov.br"));
                                 return QJsonValue(true);
                             },
                             {}});
    }
};

// Fixture for tests that build a manager or server of their own. It supplies settings with two
// claimed ports and a memo appender whose lines the tests search.
class ServerTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // Registered before any module is built, because TTestModule updates the schema for its
        // model in its constructor.
        TEntityCatalog::Register<TRestTestItem>();
        // Both ports are picked anew for each test and stay claimed until the process ends, so one
        // test does not get a port used by an earlier one.
        Settings = TestServerSettings(*Pg, certificate());
        Memo = std::make_shared<TMemoLogAppender>(&Lines);
        // Tests look for INFO, WARN and FATAL lines alike, so no level may be filtered out.
        Memo->SetLevels(TLogLevels::All());
    }

    void TearDown() override
    {
        // Drains the log queue and the thread pool first, so that no late event works on this
        // test's database or on Lines while the fixture is being taken down.
        flushLogs();
        PostgresTest::TearDown();
    }

    // The manager is built from Settings as they stand at the call, so a test that needs other
    // values changes Settings first, as StartRefusesAShortSecretAndATakenPort does.
    std::unique_ptr<TXDataServerManager> NewManager()
    {
        // Each call wraps a new SQL connection, so the three arguments below do not share one.
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        return std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(),
                                                     TTkLogAppenderList{Memo}, false);
    }

    QString Http(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Settings.HttpPort).arg(path); }
    QString Https(const QString &path) const
    {
        return QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path);
    }
    // Reads the first column of the first row. With no row, value(0) yields an empty string and
    // the result is 0, the same as a real count of zero.
    int Count(const QString &sql) { return QueryColumn(*Pg, sql).value(0).toInt(); }
    // Matches on part of a line. It waits for events already queued but not for ones still to be
    // logged, so a line written after the client has its reply needs a WaitFor around this call.
    bool HasLine(const QString &text)
    {
        flushLogs();
        for (const QString &line : Memo->Lines())
            if (line.contains(text))
                return true;
        return false;
    }

    TServerSettings Settings;
    // Memo holds the address of this list, so it is declared before Memo and destroyed after it.
    QStringList Lines;
    std::shared_ptr<TMemoLogAppender> Memo;
};

} // namespace

TEST_F(ServerTest, UtilityAnswersAndEveryExchangeIsStoredWithoutTheToken)
{
    auto manager = NewManager();
    manager->Start();
    ASSERT_TRUE(manager->IsRunning());

    // One header that must be dropped from the log and one that must be kept, so the checks below
    // can tell filtering from storing no headers at all.
    const THttpReply ping =
        HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping")), {},
                 {{QStringLiteral("Authorization"), QStringLiteral("Bearer abc")}, {QStringLiteral("X-Teste"), QStringLiteral("1")}});
    EXPECT_EQ(ping.Status, 200);
    EXPECT_EQ(ping.Body, QByteArray("{\"value\":\"Pong\"}"));
    EXPECT_FALSE(ping.Headers.contains(QStringLiteral("access-control-allow-origin")));

    // Two checks in one call: the module path matches in upper case too, and the address reported
    // is that of the connection, not the one claimed in X-Forwarded-For.
    const THttpReply ip = HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/UTIL/UtilService/Ip")), {},
                                   {{QStringLiteral("X-Forwarded-For"), QStringLiteral("10.0.0.9")}});
    EXPECT_EQ(ip.Json().value(QStringLiteral("value")).toString(), QStringLiteral("127.0.0.1"));

    // Two exchanges with one request and one response record each make 4. The records are written
    // in the background, so the count is polled; the later queries may then read without waiting.
    ASSERT_TRUE(WaitFor([&] { return Count(QStringLiteral("SELECT count(*) FROM log.log WHERE log_type LIKE 'HTTP%'")) == 4; }));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM log.log_http_response")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM log.log_http_request")), 2);
    const QStringList headers = QueryColumn(
        *Pg, QStringLiteral("SELECT r.headers FROM log.log_http_request r JOIN log.log l ON l.id = r.log_id "
                            "WHERE r.uri_path = '/util/UtilService/Ping' AND l.logger_name = 'Util' AND l.empresa_slug = ''"));
    ASSERT_EQ(headers.size(), 1);
    EXPECT_TRUE(headers[0].contains(QStringLiteral("X-Teste: 1\r\n")));
    // The token and the header name are checked apart, since masking the value alone would still
    // leave the name.
    EXPECT_FALSE(headers[0].contains(QStringLiteral("abc")));
    EXPECT_FALSE(headers[0].contains(QStringLiteral("Authorization"), Qt::CaseInsensitive));
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT status_code || ' ' || content FROM log.log_http_response r JOIN "
                                              "log.log l ON l.id = r.log_id WHERE l.message LIKE '%Pong%'")),
              QStringList{QStringLiteral("200 {\"value\":\"Pong\"}")});

    manager->Stop();
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_TRUE(HasLine(QStringLiteral("Iniciando servidores...")));
    EXPECT_TRUE(HasLine(QStringLiteral("Servidor GlobalServer iniciado.")));
    EXPECT_TRUE(HasLine(QStringLiteral("Servidores iniciados.")));
    EXPECT_TRUE(HasLine(QStringLiteral("Servidores parados.")));
    // Once stopped, the port no longer answers, so the call fails with an exception and there is
    // no status to check.
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))), std::exception);
}

TEST_F(ServerTest, UnservedPathsGet404AsPlainText)
{
    auto manager = NewManager();
    manager->Start();
    // "/utility" begins with the same letters as the module path "/util". Its 404 shows that a
    // module matches whole path segments and not a bare prefix.
    for (const char *path : {"/nada", "/utility/UtilService/Ping", "/"}) {
        const THttpReply reply = HttpCall(QStringLiteral("GET"), Http(QString::fromLatin1(path)));
        EXPECT_EQ(reply.Status, 404) << path;
        EXPECT_EQ(reply.Headers.value(QStringLiteral("content-type")), QStringLiteral("text/plain")) << path;
    }
    // Inside the module, an unknown operation or a wrong method is the module's answer.
    const THttpReply unknown = HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Nada")));
    EXPECT_EQ(unknown.Status, 404);
    EXPECT_EQ(unknown.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(),
              QStringLiteral("NotFound"));
    // The operation exists but is served by GET, so the answer is 405 and not 404.
    EXPECT_EQ(HttpCall(QStringLiteral("POST"), Http(QStringLiteral("/util/UtilService/Ping"))).Status, 405);
}

TEST_F(ServerTest, ASecondStartOnTheSameDatabasesCreatesNothing)
{
    const QString tables = QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'log'");
    {
        auto manager = NewManager();
        manager->Start();
        // Kept to compare with the server after the restart: stopping and starting a manager has
        // to reuse its global server, not build another.
        const auto server = manager->GlobalServer();
        manager->Stop();
        manager->Start(); // the same global server again
        EXPECT_EQ(manager->GlobalServer(), server);
        manager->Stop();
    }
    // Counted after the first manager is gone, so the next one meets a schema that is already
    // complete and any table it added would show as a difference.
    const int before = Count(tables);
    EXPECT_EQ(before, 6); // the five of the log records and the central log table
    auto manager = NewManager();
    EXPECT_NO_THROW(manager->Start());
    EXPECT_EQ(Count(tables), before);
}

TEST_F(ServerTest, StartRefusesAShortSecretAndATakenPort)
{
    // One character short of the 32 that are accepted further down, so the pair pins the limit
    // from both sides.
    Settings.JwtSecret = QString(31, QLatin1Char('k'));
    auto manager = NewManager();
    EXPECT_THROW(manager->Start(), EServerSettingsError);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_TRUE(HasLine(QStringLiteral("[FATAL] Erro ao iniciar os servidores: A configuração JwtSecret")));
    // The error line names the setting but must not quote its value.
    EXPECT_FALSE(HasLine(Settings.JwtSecret));

    Settings.JwtSecret = QString(32, QLatin1Char('k'));
    // Listens on the HTTP port first, so the manager's own bind has to fail.
    Poco::Net::ServerSocket taken(Poco::Net::SocketAddress("127.0.0.1", Poco::UInt16(Settings.HttpPort)));
    auto second = NewManager();
    EXPECT_THROW(second->Start(), EHttpServerError);
    EXPECT_FALSE(second->IsRunning());
    taken.close();
    EXPECT_NO_THROW(second->Start()); // the global server built before is started again
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))).Status, 200);
}

// Fixture that runs one TXDataServer with TTestModule on the TLS port, without a manager. Here the
// test owns the pool, the server and the module, and can stop or change each of them.
class ModuleTest : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The server below is not handed any settings, so they have to be set for the process
        // before it starts.
        SetServerSettings(Settings);
        // Two connections and a short wait: ABusyPoolAnswers503 takes both and needs the next
        // request to give up quickly.
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 300);
        Server = std::make_unique<TXDataServer>(QStringLiteral("TestServer"), false, TTkLogAppenderList{Memo, DatabaseAppender()});
        Module = TTarvikXDataServerModule::Make<TTestModule>(Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("demo/test")),
                                                            Pool, TTkLogAppenderList{Memo, DatabaseAppender()});
        // The module is added before Start, so it is in place when the first request arrives.
        Server->AddModule(Module);
        Server->Start();
    }

    void TearDown() override
    {
        // The server goes first so that no request is still running in the module. The flush comes
        // after both, to let through what they logged on the way out, and only then is the pool
        // released.
        Server.reset();
        Module.reset();
        flushLogs();
        Pool.reset();
        ServerTest::TearDown();
    }

    // Built on first use and shared by the server and the module. It has a pool of its own, so
    // writing logs does not take one of the two connections whose use the tests measure.
    ITkLogAppenderPtr DatabaseAppender()
    {
        if (!LogAppender) {
            LogPool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
            // The log tables must exist before the appender gets its first event.
            TLogStore::UpdateSchema(LogPool->GetConnection());
            LogAppender = std::make_shared<TSaveLogInDatabaseAppender>(LogPool);
        }
        return LogAppender;
    }

    THttpReply Call(const QString &method, const QString &operation, const QByteArray &body = {},
                    const QList<QPair<QString, QString>> &headers = {})
    {
        // The test certificate is passed as the trusted authority; without it HttpCall points at a
        // file that does not exist and the TLS session cannot be verified.
        return HttpCall(method, Https(QStringLiteral("/demo/test/TestService/") + operation), body, headers, &certificate());
    }

    TDBConnectionPoolPtr Pool, LogPool;
    ITkLogAppenderPtr LogAppender;
    std::unique_ptr<TXDataServer> Server;
    std::shared_ptr<TTestModule> Module;
};

TEST_F(ModuleTest, RepliesFollowOneShape)
{
    struct Case {
        const char *Method;
        const char *Operation;
        QByteArray Body;
        int Status;
        // A null array, written {}, means the body is not compared, as in the 405 and 404 rows. ""
        // is empty but not null, so the 204 row does check that no body is sent.
        QByteArray Reply;
    };
    // An empty POST body counts as an empty object and echoes as {}, while valid JSON that is not
    // an object, such as [1], is refused with 400.
    const Case cases[] = {
        {"POST", "Echo", "{\"a\":1}", 200, "{\"a\":1}"},
        {"POST", "Echo", "", 200, "{}"},
        {"GET", "List", {}, 200, "{\"value\":[1,2]}"},
        {"POST", "Nothing", "{}", 204, ""},
        {"GET", "Refuse", {}, 403, "{\"error\":{\"code\":\"Forbidden\",\"message\":\"Permissão negada\"}}"},
        {"GET", "Rule", {}, 400, "{\"error\":{\"code\":\"BadRequest\",\"message\":\"Regra quebrada\"}}"},
        {"GET", "Fail", {}, 500, "{\"error\":{\"code\":\"InternalServerError\",\"message\":\"Erro interno do servidor.\"}}"},
        {"POST", "Echo", "[1]", 400, "{\"error\":{\"code\":\"BadRequest\",\"message\":\"O corpo da requisição deve ser um objeto JSON.\"}}"},
        {"GET", "Echo", {}, 405, {}},
        {"GET", "Nada", {}, 404, {}},
    };
    for (const Case &c : cases) {
        const THttpReply reply = Call(QString::fromLatin1(c.Method), QString::fromLatin1(c.Operation), c.Body);
        EXPECT_EQ(reply.Status, c.Status) << c.Operation;
        if (!c.Reply.isNull())
            EXPECT_EQ(reply.Body, c.Reply) << c.Operation;
    }
}

TEST_F(ModuleTest, ServesOverHttpsOnlyAndRefusesOversizedBodies)
{
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("List")).Status, 200);
    // Plain HTTP sent to the TLS port gets no HTTP response, so the call throws.
    const QString plain = QStringLiteral("http://127.0.0.1:%1/demo/test/TestService/List").arg(Settings.HttpsPort);
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), plain), std::exception);
    // No manager runs in this fixture, so nothing listens on the HTTP port and the connection
    // itself fails.
    const QString otherPort = QStringLiteral("http://127.0.0.1:%1/demo/test/TestService/List").arg(Settings.HttpPort);
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), otherPort), std::exception);

    // The new limit is applied with the server stopped, then takes effect for the requests after
    // Start.
    Server->Stop();
    Settings.MaxBodyBytes = 100;
    SetServerSettings(Settings);
    Server->Start();
    // The limit is inclusive: 101 bytes give 413 and 100 bytes pass. The accepted body is only
    // spaces, which is read like an empty one.
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("Echo"), QByteArray(101, ' ')).Status, 413);
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("Echo"), QByteArray(100, ' ')).Status, 200);
}

TEST_F(ModuleTest, ExpandLevelIsTheHeaderIntegerElseZero)
{
    // nullptr sends no header at all. Text that is not a number counts as 0, and blanks around a
    // number do not matter, so " 3 " gives 3.
    const std::pair<const char *, int> cases[] = {{nullptr, 0}, {"2", 2}, {"x", 0}, {" 3 ", 3}};
    for (const auto &[header, level] : cases) {
        QList<QPair<QString, QString>> headers;
        if (header)
            headers << qMakePair(QStringLiteral("XData-ExpandLevel"), QString::fromLatin1(header));
        EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("Expand"), {}, headers).Json().value(QStringLiteral("value")).toInt(),
                  level)
            << (header ? header : "none");
    }
}

TEST_F(ModuleTest, DaosOfARequestShareItsUnitOfWorkAndTheirSqlIsLogged)
{
    const THttpReply first = Call(QStringLiteral("POST"), QStringLiteral("Save"), "{\"Nome\":\"um\"}");
    const THttpReply second = Call(QStringLiteral("POST"), QStringLiteral("Save"), "{\"Nome\":\"dois\"}");
    ASSERT_EQ(first.Status, 200) << first.Body.constData();
    // The keys come from one sequence, so two saves in a row differ by exactly 1.
    EXPECT_EQ(second.Json().value(QStringLiteral("value")).toInt(), first.Json().value(QStringLiteral("value")).toInt() + 1);
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT nome FROM resttest.rest_item ORDER BY id")),
              (QStringList{QStringLiteral("um"), QStringLiteral("dois")}));
    // Both requests must have given their connection back by the time they are answered.
    EXPECT_EQ(Pool->InUse(), 0);
    ASSERT_TRUE(WaitFor([&] {
        return Count(QStringLiteral("SELECT count(*) FROM log.log_sql s JOIN log.log l ON l.id = s.log_id "
                                    "WHERE l.logger_name = 'Test' AND l.empresa_slug = 'demo' AND s.command LIKE 'INSERT%'")) == 2;
    }));
    // Sorted by the parameter text, not by time of insertion, so "dois" comes before "um". NOME is
    // the only parameter listed; the key is not among them.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT params FROM log.log_sql WHERE command LIKE 'INSERT%' ORDER BY params")),
              (QStringList{QStringLiteral("NOME = \"dois\" (ftString)\r\n"), QStringLiteral("NOME = \"um\" (ftString)\r\n")}));
}

TEST_F(ModuleTest, ABusyPoolAnswers503)
{
    std::atomic<bool> holding{false}, release{false};
    // The outer thread keeps its connection while it joins the inner one, which holds the second
    // until release is set. The pool is therefore empty for the whole of the call below.
    std::thread holder([&] {
        IDBConnectionPtr a = Pool->GetConnection();
        std::thread([&] {
            IDBConnectionPtr b = Pool->GetConnection();
            holding = true;
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }).join();
    });
    ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
    const THttpReply busy = Call(QStringLiteral("POST"), QStringLiteral("Save"), "{\"Nome\":\"x\"}");
    // Released before the reply is checked. The holder only ends after this, and a std::thread
    // must be joined before it is destroyed.
    release = true;
    holder.join();
    EXPECT_EQ(busy.Status, 503);
    EXPECT_EQ(busy.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("code")).toString(),
              QStringLiteral("ServiceUnavailable"));
}

TEST_F(ModuleTest, PasswordsAndTokensStayOutOfTheLog)
{
    const QByteArray body = "{\"Senha\":\"minha-senha\"}";
    const THttpReply reply = Call(QStringLiteral("POST"), QStringLiteral("Login"), body);
    ASSERT_EQ(reply.Status, 200);
    // One call leaves a request and a response record, and the count has no filter, so any further
    // record would fail it too.
    ASSERT_TRUE(WaitFor([&] { return Count(QStringLiteral("SELECT count(*) FROM log.log")) == 2; }));
    // The content before the bar is empty but the true length is kept. The body is 23 bytes long,
    // so the row reads "|23"; the 25 bytes of the reply below give "|25".
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT content || '|' || content_length FROM log.log_http_request")),
              QStringList{QStringLiteral("|%1").arg(body.size())});
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT content || '|' || content_length FROM log.log_http_response")),
              QStringList{QStringLiteral("|%1").arg(reply.Body.size())});
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM log.log WHERE message LIKE '%minha-senha%' OR message LIKE '%token-secreto%'")), 0);
}

TEST_F(ModuleTest, SchemaUpdateAddsOnlyWhatIsMissing)
{
    // The row is inserted before its column is dropped, so the update has to add nome to a table
    // that already holds data.
    Pg->Exec(QStringLiteral("INSERT INTO resttest.rest_item (id, nome) VALUES (100, 'mantido');"
                            "ALTER TABLE resttest.rest_item DROP COLUMN nome;"));
    Module->UpdateDatabase();
    // The second run finds nothing missing. It must not fail, and the count below shows there is
    // still one sequence.
    Module->UpdateDatabase();
    // The row survives, but the value went with the dropped column, so the restored nome is null.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT id || ':' || coalesce(nome, 'null') FROM resttest.rest_item")),
              QStringList{QStringLiteral("100:null")});
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM information_schema.sequences WHERE sequence_schema = 'resttest'")), 1);

    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("carga.sql"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("INSERT INTO resttest.rest_item (id, nome) VALUES (101, 'a');\nINSERT INTO resttest.rest_item (id, nome) VALUES (102, 'b');\n");
    file.close();
    Module->ExecuteScriptFile(script);
    // A file that does not exist is no error: the call returns and leaves a warning, which is
    // checked at the end of the test.
    Module->ExecuteScriptFile(dir.filePath(QStringLiteral("falta.sql")));
    // Row 100 from the start plus 101 and 102 from the script; the two statements in one file both
    // ran.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM resttest.rest_item")), 3);
    // A UTF-8 byte-order mark is dropped; a failing script raises its database error.
    QFile marked(dir.filePath(QStringLiteral("bom.sql")));
    ASSERT_TRUE(marked.open(QIODevice::WriteOnly));
    marked.write("\xEF\xBB\xBFINSERT INTO resttest.rest_item (id, nome) VALUES (103, 'ç');");
    marked.close();
    Module->ExecuteScriptFile(marked.fileName());
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT nome FROM resttest.rest_item WHERE id = 103")), QStringList{QStringLiteral("ç")});
    QFile broken(dir.filePath(QStringLiteral("erro.sql")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("INSERT INTO resttest.nao_existe VALUES (1);");
    broken.close();
    EXPECT_THROW(Module->ExecuteScriptFile(broken.fileName()), std::exception);
    EXPECT_TRUE(HasLine(QStringLiteral("[WARN ] File ") + dir.filePath(QStringLiteral("falta.sql")) + QStringLiteral(" not found!")));
    // This line was logged during SetUp, when the module was built, and is still in Lines.
    EXPECT_TRUE(HasLine(QStringLiteral("Module Test criado.")));
}

TEST_F(ServerTest, LogModuleRefusesAnonymousCallersAndBadTokens)
{
    auto manager = NewManager();
    manager->Start();
    const QString path = Https(QStringLiteral("/log/HttpRequestLog"));
    auto get = [&](const QString &method, const QList<QPair<QString, QString>> &headers = {}) {
        return HttpCall(method, path, {}, headers, &certificate());
    };
    const THttpReply anonymous = get(QStringLiteral("GET"));
    EXPECT_EQ(anonymous.Status, 401);
    EXPECT_EQ(anonymous.Headers.value(QStringLiteral("content-type")), QStringLiteral("text/plain"));
    // The trailing space is part of the expected body.
    EXPECT_EQ(anonymous.Body, QByteArray("Unauthorized "));
    // The refusal carries the CORS header as well; without it a browser would hide the 401 from
    // the calling page.
    EXPECT_EQ(anonymous.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    // The response may be logged after the client has read it, so the line is awaited.
    ASSERT_TRUE(WaitFor([&] { return HasLine(QStringLiteral("[WARN ] HTTP/1.1 401 Unauthorized")); }));
    EXPECT_TRUE(HasLine(QStringLiteral("[INFO ] GET /log/HttpRequestLog HTTP/1.1")));

    const QByteArray payload = "{\"usuario\":{\"id\":\"u1\"}}";
    QString tampered = BearerHeader(payload, Settings.JwtSecret);
    const qsizetype dot = tampered.indexOf(QLatin1Char('.'));
    // The first dot ends the JWT header, so dot + 3 is the third character of the payload. This
    // payload encodes to "eyJ1...", so J becomes A; a character that was already A would become B.
    // Either way it differs and the signature no longer fits.
    tampered[dot + 3] = tampered[dot + 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // The first token is well formed but signed with another secret of valid length; the second
    // has the right signature for a different payload. Both must get the same answer.
    for (const QString &token : {BearerHeader(payload, QString(32, QLatin1Char('z'))), tampered}) {
        const THttpReply refused = get(QStringLiteral("GET"), {{QStringLiteral("Authorization"), token}});
        EXPECT_EQ(refused.Status, 401);
        EXPECT_EQ(refused.Body, QByteArray("Invalid Token"));
    }
    // Nothing is served after the chain yet.
    EXPECT_EQ(get(QStringLiteral("GET"), {{QStringLiteral("Authorization"), BearerHeader(payload, Settings.JwtSecret)}}).Status, 404);

    // Without Origin this is not a preflight, yet OPTIONS must still get past the anonymous check.
    const THttpReply options = get(QStringLiteral("OPTIONS"));
    EXPECT_NE(options.Status, 401);
    EXPECT_EQ(options.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    // With Origin and the requested method it is a preflight, which is answered with 204 and the
    // headers a page may send.
    const THttpReply preflight = get(QStringLiteral("OPTIONS"), {{QStringLiteral("Origin"), QStringLiteral("https://a.gov.br")},
                                                                 {QStringLiteral("Access-Control-Request-Method"), QStringLiteral("POST")}});
    EXPECT_EQ(preflight.Status, 204);
    EXPECT_EQ(preflight.Headers.value(QStringLiteral("access-control-allow-headers")),
              QStringLiteral("Authorization, Content-Type, XData-ExpandLevel"));
}

TEST_F(ServerTest, TenantChainLetsOnlyItsCompanyThrough)
{
    SetServerSettings(Settings);
    TXDataServer server(QStringLiteral("TenantServer"), false, {Memo});
    server.AddModule(TTarvikXDataServerModule::Make<TTenantTestModule>(
        Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("demo/tenant")), TTkLogAppenderList{Memo}));
    server.Start();
    auto call = [&](const QString &operation, const QList<QPair<QString, QString>> &headers) {
        return HttpCall(QStringLiteral("GET"), Https(QStringLiteral("/demo/tenant/TenantService/") + operation), {}, headers,
                        &certificate());
    };
    const QString demo = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"demo\"}}", Settings.JwtSecret);
    const THttpReply passed = call(QStringLiteral("Who"), {{QStringLiteral("Authorization"), demo}});
    EXPECT_EQ(passed.Status, 200);
    EXPECT_EQ(passed.Body, QByteArray("{\"value\":\"u1\"}"));
    EXPECT_EQ(passed.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));

    // The token is valid and names a usuario, so it passes the anonymous check and is stopped only
    // at the company check.
    const THttpReply noCompany =
        call(QStringLiteral("Who"), {{QStringLiteral("Authorization"), BearerHeader("{\"usuario\":{}}", Settings.JwtSecret)}});
    EXPECT_EQ(noCompany.Status, 403);
    EXPECT_EQ(QString::fromUtf8(noCompany.Body), QStringLiteral("Usuário não credenciado na empresa"));
    const THttpReply noToken = call(QStringLiteral("Who"), {});
    EXPECT_EQ(noToken.Status, 401);
    EXPECT_EQ(noToken.Body, QByteArray("Unauthorized "));
    // An exp of 1 is one second into 1970, long past. The slug is the right one, so expiry is the
    // only ground for refusal.
    const THttpReply expired = call(
        QStringLiteral("Who"), {{QStringLiteral("Authorization"),
                                 BearerHeader("{\"exp\":1,\"empresa\":{\"slug\":\"demo\"}}", Settings.JwtSecret)}});
    EXPECT_EQ(expired.Body, QByteArray("Expired Token"));

    // The value set by the operation has to win over the "*" of the module.
    const THttpReply preset = call(QStringLiteral("Origin"), {{QStringLiteral("Authorization"), demo}});
    EXPECT_EQ(preset.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("https://a.gov.br"));
}
