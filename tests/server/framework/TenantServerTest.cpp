// Tenant servers of the host: records written by "--add-tenant", each tenant's log module on its
// own database, the module registry and the setting that chooses among its modules, the records
// that are skipped and the failures that stop the start; the global server's build and rebuild.

#include "ServerTestSupport.h"
#include "TestPaths.h"

#include "Config.Tenants.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Fixed ids, so that the rows of SeedCompanies and the tenant records refer to the same companies.
// C gets the tenant that works; D serves for refused commands and for the record that cannot be
// served.
const QString tenantEmpresaC = QStringLiteral("00000000-0000-0000-0000-00000000c0c0");
const QString tenantEmpresaD = QStringLiteral("00000000-0000-0000-0000-00000000d0d0");
// 64 hexadecimal digits, two for each of the 32 bytes that Config::TenantPasswordKey must answer.
const QString tenantKeyHex = QStringLiteral("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");

// A module that a registrar adds to every tenant: /{slug}/eco/EcoService/Slug.
class TTenantEcoModule : public TTarvikXDataServerModule {
public:
    // The slug becomes the first part of the path: "demo" gives "demo/eco" under the HTTPS base
    // URL. The module needs no database of the tenant and passes none; its model "RestTest" is
    // registered by the fixture's SetUp.
    TTenantEcoModule(const QString &slug, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(slug, QStringLiteral("Eco"), ServerSettings().BaseUrl(QStringLiteral("https"), slug + QStringLiteral("/eco")),
                                   nullptr, QStringLiteral("RestTest"), appenders)
    {
        // The slug is captured by value because the operation runs on later requests, when the
        // constructor's reference may no longer be valid.
        AddServiceOperation({QStringLiteral("EcoService"), QStringLiteral("Slug"), true,
                             [slug](const TOperationArgs &) { return QJsonValue(slug); }, {}});
    }
};

// A test usually seeds companies, writes tenant records, adjusts Settings, and then makes and
// starts a Manager, which it questions over HTTP and through the lines collected by Memo. Settings
// must be changed before NewManager is called, since the manager is built from them. A test that
// needs a second manager resets the first, because both would use the same ports.
class TenantServerTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base goes first: the settings below are made from its database, Pg.
        PostgresTest::SetUp();
        TEntityCatalog::Register<TRestTestItem>();
        Settings = TestServerSettings(*Pg, certificate());
        Settings.TenantPasswordKey = tenantKeyHex;
        Memo = std::make_shared<TMemoLogAppender>(&Lines);
        // Every level is collected, since the tests look for information lines as well as [ERROR]
        // and [FATAL] ones.
        Memo->SetLevels(TLogLevels::All());
    }

    void TearDown() override
    {
        // The manager goes before the databases it has connections to, and the flush lets its last
        // log events reach Memo while Lines still exists.
        Manager.reset();
        flushLogs();
        // The registry is shared by the whole program. A module left in it, above all "Falha",
        // which throws, would reach the tenants of later tests.
        TTenantModuleRegistry::Unregister(QStringLiteral("Eco"));
        TTenantModuleRegistry::Unregister(QStringLiteral("Falha"));
        // The database goes before its role, as PostgreSQL refuses to drop a role that still owns
        // one.
        TenantDb.reset();
        // The name stays empty in tests that never made a tenant database, and then there is no
        // role to drop.
        if (!TenantRole.isEmpty()) {
            auto admin = TTestPostgresDatabase::NewAdminConnection();
            TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP ROLE IF EXISTS ") + TenantRole);
        }
        PostgresTest::TearDown();
    }

    // A database of the cluster owned by a role of its own, as a tenant's.
    void CreateTenantDatabase()
    {
        TenantDb = std::make_unique<TTestPostgresDatabase>();
        // Roles belong to the whole cluster, not to one database, so the name must be new in each
        // run. The Id128 form is 32 hexadecimal digits without braces or hyphens; "ten_" and the
        // first 12 of them make a name that SQL accepts without quotes.
        TenantRole = QStringLiteral("ten_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'senha-do-banco'").arg(TenantRole));
        // The server connects to the tenant's database as this role and makes the log tables
        // there, which takes the right to create a schema; owning the database gives it.
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(TenantDb->Name(), TenantRole));
    }

    // The access-control tables (and "$config") made as the host makes them, with two companies.
    void SeedCompanies()
    {
        {
            // The inner block destroys this manager before the rows are inserted, so it does not
            // share the ports with the one a test starts later.
            auto manager = NewManager();
            manager->Start();
            manager->Stop();
        }
        // The slugs 'c' and 'd' differ on purpose from those of the tenant records, such as
        // "demo": the path served is the one in the tenant record, not the one in this table.
        Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
                                "('%1', '33333333000133', 'Prefeitura C', 'c'), ('%2', '44444444000144', 'Prefeitura D', 'd');")
                     .arg(tenantEmpresaC, tenantEmpresaD));
    }

    // Makes a manager but does not start it. Each connection it is given is a new one, not shared
    // among its three roles. A test can replace the access connection alone, as the one with the
    // unreachable database does.
    std::unique_ptr<TXDataServerManager> NewManager(IDBConnectionPtr access = nullptr, bool useQueue = false)
    {
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        return std::make_unique<TXDataServerManager>(Settings, connection(), access ? access : connection(), connection(),
                                                     TTkLogAppenderList{Memo}, useQueue);
    }

    // Runs "tarvik_server --config FILE --add-tenant ..." with the password on standard input.
    int AddTenant(const QStringList &options, const QByteArray &password, QString *errors = nullptr, QString *output = nullptr)
    {
        // Shares RunCommand with "--add-company"; both commands read one password line.
        return RunCommand(QStringLiteral("--add-tenant"), options, password, errors, output);
    }

    // Runs "tarvik_server --config FILE <command> ..." with the line on standard input.
    int RunCommand(const QString &command, const QStringList &options, const QByteArray &password, QString *errors = nullptr,
                   QString *output = nullptr)
    {
        // The same file name serves each call, so a later command replaces the settings of the
        // earlier one.
        const QString ini = Dir.filePath(QStringLiteral("server.ini"));
        QFile file(ini);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The marker %1 occurs twice and arg fills both, so the configuration and the access
        // database are one and the same, Pg. The key comes from Settings, so a password sealed by
        // the command can be opened by a manager made from the same Settings.
        file.write(QStringLiteral("ConfigDatabase=\"%1\"\nAccessDatabase=\"%1\"\nTenantPasswordKey=%2\n")
                       .arg(DatabaseUrl(*Pg), Settings.TenantPasswordKey)
                       .toUtf8());
        file.close();
        QProcess process;
        // The child inherits the environment without the server's own variables, so settings of
        // the machine that runs the tests cannot mix with those in the file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &key : TServerSettings::Keys())
            environment.remove(TServerSettings::EnvironmentName(key));
        process.setProcessEnvironment(environment);
        process.start(TestPath("tarvik_server"), QStringList{QStringLiteral("--config"), ini, command} + options);
        EXPECT_TRUE(process.waitForStarted());
        // The line break ends the password. Closing the channel then gives the child an end of
        // input, so it cannot wait for more.
        process.write(password + "\n");
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(30000));
        // The text replaces what the string held, so a variable reused over several calls shows
        // the last run alone.
        if (errors)
            *errors = QString::fromUtf8(process.readAllStandardError());
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput());
        return process.exitCode();
    }

    // Gives all four options; the test of the usage message builds its shorter list by hand.
    QStringList AddTenantOptions(const QString &company, const QString &slug, const QString &database, const QString &user)
    {
        return {QStringLiteral("--company"), company, QStringLiteral("--slug"), slug, QStringLiteral("--database"), database,
                QStringLiteral("--user"), user};
    }

    // The port is filled in first and the path last. A "%20" inside the path, as in the $filter
    // request, is therefore never taken for a place marker of arg.
    QString Https(const QString &path) const { return QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path); }
    QString Http(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Settings.HttpPort).arg(path); }
    // A slug left out is a null string and sends no Authorization header, which makes the call
    // anonymous. An empty but not null slug would still send a token, with an empty company.
    THttpReply Get(const QString &path, const QString &slug = {})
    {
        QList<QPair<QString, QString>> headers;
        if (!slug.isNull())
            headers << qMakePair(QStringLiteral("Authorization"),
                                 BearerHeader(QStringLiteral("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"%1\"}}").arg(slug).toUtf8(),
                                              Settings.JwtSecret));
        return HttpCall(QStringLiteral("GET"), Https(path), {}, headers, &certificate());
    }
    QStringList LinesWith(const QString &text)
    {
        // Events are delivered in the background; without the flush, a line just logged could be
        // missing from the answer.
        flushLogs();
        return Memo->Lines().filter(text);
    }

    TServerSettings Settings;
    // Memo writes here through a pointer, so this list is declared before Memo and outlives it.
    QStringList Lines;
    std::shared_ptr<TMemoLogAppender> Memo;
    std::unique_ptr<TTestPostgresDatabase> TenantDb;
    // Empty until CreateTenantDatabase runs; TearDown takes that as the sign that there is nothing
    // to drop.
    QString TenantRole;
    std::unique_ptr<TXDataServerManager> Manager;
    // Holds the server.ini of RunCommand and is removed with the fixture.
    QTemporaryDir Dir;
};

} // namespace

TEST(TenantConfigTest, PasswordsAreSealedWithTheKeyAndSlugsFollowTheRule)
{
    const QByteArray key = Config::TenantPasswordKey(tenantKeyHex);
    ASSERT_EQ(key.size(), 32);
    // The space and the letters outside ASCII show that the text comes back unchanged from its
    // trip through bytes.
    const QString sealed = Config::EncryptDatabasePassword(QStringLiteral("s3nh@ çá"), key);
    EXPECT_TRUE(sealed.startsWith(QStringLiteral("aes256gcm$")));
    EXPECT_FALSE(sealed.contains(QStringLiteral("s3nh@")));
    EXPECT_NE(Config::EncryptDatabasePassword(QStringLiteral("s3nh@ çá"), key), sealed); // a new nonce each time
    EXPECT_EQ(Config::DecryptDatabasePassword(sealed, key), QStringLiteral("s3nh@ çá"));

    QByteArray otherKey = key;
    // One flipped bit is enough: GCM authenticates what it decrypts, so a wrong key ends in an
    // error and not in a garbled password.
    otherKey[0] = char(otherKey[0] ^ 1);
    EXPECT_THROW(Config::DecryptDatabasePassword(sealed, otherKey), Config::ETenantConfigError);
    QString tampered = sealed;
    // Picks A or B, whichever is not there already, so the character surely changes.
    tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    // Besides the altered text: one without the prefix, one too short after it, and one whose
    // parts are empty.
    for (const QString &bad : {tampered, QStringLiteral("senha-em-claro"), QStringLiteral("aes256gcm$abc"), QStringLiteral("aes256gcm$$")})
        EXPECT_THROW(Config::DecryptDatabasePassword(bad, key), Config::ETenantConfigError) << qPrintable(bad);

    // No key at all, one digit short, and the right length with a letter that is not hexadecimal.
    for (const QString &hex : {QString(), QString(63, QLatin1Char('a')), QString(64, QLatin1Char('g'))}) {
        try {
            Config::TenantPasswordKey(hex);
            // Reached when nothing was thrown, which EXPECT_THROW would also catch; the try block
            // is here to look at the message as well.
            ADD_FAILURE() << "accepted " << qPrintable(hex);
        } catch (const Config::ETenantConfigError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("TenantPasswordKey")));
        }
    }

    // Lower-case ASCII letters and digits may stand anywhere, "-" and "_" anywhere but first. The
    // last case ends in a line break, which a pattern closed with a plain "$" can let through.
    const struct {
        const char *Slug;
        bool Valid;
    } slugs[] = {{"demo", true},   {"0a_b-c", true}, {"Demo", false}, {"", false},      {"-demo", false}, {"_demo", false},
                 {"de mo", false}, {"de/mo", false}, {"demo.", false}, {"dé", false},   {"a", true},      {"demo\n", false}};
    for (const auto &slug : slugs)
        EXPECT_EQ(Config::IsValidTenantSlug(QString::fromUtf8(slug.Slug)), slug.Valid) << slug.Slug;
    // The length limit from both sides: 30 characters pass, 31 do not.
    EXPECT_TRUE(Config::IsValidTenantSlug(QString(30, QLatin1Char('a'))));
    EXPECT_FALSE(Config::IsValidTenantSlug(QString(31, QLatin1Char('a'))));
}

TEST_F(TenantServerTest, AddTenantWritesTheRecordSealedAndTheTenantIsServed)
{
    CreateTenantDatabase();
    SeedCompanies();
    QString errors, output;
    // A fatal check, since the rest of the test reads this record and calls this tenant.
    ASSERT_EQ(AddTenant(AddTenantOptions(tenantEmpresaC, QStringLiteral("demo"), TenantDb->Name(), TenantRole),
                        "senha-do-banco", &errors, &output),
              0)
        << qPrintable(errors);
    EXPECT_FALSE(output.contains(QStringLiteral("senha-do-banco")));
    EXPECT_FALSE(errors.contains(QStringLiteral("senha-do-banco")));
    // The schema name starts with "$", so PostgreSQL accepts it in double quotes only.
    const QStringList stored = QueryColumn(*Pg, QStringLiteral("SELECT database_password FROM \"$config\".tb_empresa_licenciada_config"));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("aes256gcm$")));
    EXPECT_FALSE(stored[0].contains(QStringLiteral("senha-do-banco")));

    // Refusals: a non-zero exit and a Portuguese message, nothing written.
    const struct {
        // Each row breaks one rule: an unknown company, a slug with a capital letter, then a slug,
        // a database and a user that company C already has, missing options, and two slugs that
        // are paths of the server. Where a row is about something else, its other values are free,
        // so the message can be traced to the rule meant.
        QStringList Options;
        const char *Message;
    } refusals[] = {
        {AddTenantOptions(QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("outro"), QStringLiteral("b2"),
                          QStringLiteral("u2")),
         "não encontrada"},
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("Outro"), QStringLiteral("b2"), QStringLiteral("u2")), "inválido"},
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("demo"), QStringLiteral("b2"), QStringLiteral("u2")), "slug \"demo\" já pertence"},
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("outro"), TenantDb->Name(), QStringLiteral("u2")), "já pertence"},
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("outro"), QStringLiteral("b2"), TenantRole), "já pertence"},
        {{QStringLiteral("--company"), tenantEmpresaD}, "uso:"},
        // Paths of the server: the start would refuse them.
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("log"), QStringLiteral("b2"), QStringLiteral("u2")), "slug \"log\" é reservado"},
        {AddTenantOptions(tenantEmpresaD, QStringLiteral("comum"), QStringLiteral("b2"), QStringLiteral("u2")), "slug \"comum\" é reservado"},
    };
    for (const auto &refusal : refusals) {
        // The password must not show up in the message of a refused command either, so each run
        // sends one that can be searched for.
        EXPECT_NE(AddTenant(refusal.Options, "outra-senha", &errors), 0) << qPrintable(refusal.Options.join(' '));
        EXPECT_TRUE(errors.contains(QString::fromUtf8(refusal.Message))) << qPrintable(errors);
        EXPECT_FALSE(errors.contains(QStringLiteral("outra-senha")));
    }
    // A short password inside the slug the message quotes does not mask the slug.
    EXPECT_NE(AddTenant(AddTenantOptions(tenantEmpresaD, QStringLiteral("../x"), QStringLiteral("b2"), QStringLiteral("u2")), "x", &errors), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("O slug \"../x\" é inválido"))) << qPrintable(errors);
    // After nine refused runs the table still holds the one record of company C.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM \"$config\".tb_empresa_licenciada_config")), QStringList{"1"});

    // Registered before the start, when the tenant's modules are built. The pool parameter has no
    // name because this module uses no database.
    TTenantModuleRegistry::Register(QStringLiteral("Eco"), [](const QString &slug, const IDBConnectionPoolPtr &, const TTkLogAppenderList &appenders) {
        return TTarvikXDataServerModule::Make<TTenantEcoModule>(slug, appenders);
    });
    Manager = NewManager();
    Manager->Start();
    // Company D has no record, so one tenant is served.
    ASSERT_EQ(Manager->TenantServers().size(), 1u);
    EXPECT_EQ(Manager->TenantServers()[0]->ServerName(), QStringLiteral("TenantServer"));

    const THttpReply listed = Get(QStringLiteral("/demo/log/HttpRequestLog"), QStringLiteral("demo"));
    EXPECT_EQ(listed.Status, 200) << listed.Body.constData();
    EXPECT_TRUE(listed.Json().value(QStringLiteral("value")).isArray()) << listed.Body.constData();
    // The slug in the token is compared with its case: "Demo" is not "demo", and a well-signed
    // token of another company gets 403, not 401.
    const THttpReply otherCompany = Get(QStringLiteral("/demo/log/HttpRequestLog"), QStringLiteral("Demo"));
    EXPECT_EQ(otherCompany.Status, 403);
    EXPECT_EQ(QString::fromUtf8(otherCompany.Body), QStringLiteral("Usuário não credenciado na empresa"));
    const THttpReply anonymous = Get(QStringLiteral("/demo/log/HttpRequestLog"));
    EXPECT_EQ(anonymous.Status, 401);
    // The space at the end is part of the expected body.
    EXPECT_EQ(anonymous.Body, QByteArray("Unauthorized "));
    const THttpReply eco = Get(QStringLiteral("/demo/eco/EcoService/Slug"), QStringLiteral("demo"));
    EXPECT_EQ(eco.Body, QByteArray("{\"value\":\"demo\"}"));

    // The tenant's own records: a page newest first, one by key, and only the options it knows.
    QStringList saved;
    for (const char *path : {"/primeiro", "/segundo"}) {
        THttpRequestLog record(QStringLiteral("demo"), QStringLiteral("Eco"), QStringLiteral("GET"), QString::fromLatin1(path), QString(),
                               QStringLiteral("HTTP/1.1"), QStringLiteral("127.0.0.1"), QString(), QString(), 0);
        // Saved straight into the tenant's database, past the server, so the answers below must
        // come from there.
        TLogStore::Save(TenantDb->Connection(), record);
        saved << record.Id();
        // Keeps the times of the two records apart; with equal times "newest first" would have no
        // fixed answer.
        QThread::msleep(5);
    }
    // With $top=1 the page holds just the newer record, "/segundo", though it was saved last.
    const QJsonArray page = Get(QStringLiteral("/demo/log/HttpRequestLog?$top=1"), QStringLiteral("demo")).Json().value(QStringLiteral("value")).toArray();
    ASSERT_EQ(page.size(), 1);
    EXPECT_EQ(page[0].toObject().value(QStringLiteral("UriPath")).toString(), QStringLiteral("/segundo"));
    const THttpReply one = Get(QStringLiteral("/demo/log/HttpRequestLog('%1')").arg(saved[0]), QStringLiteral("demo"));
    EXPECT_EQ(one.Json().value(QStringLiteral("UriPath")).toString(), QStringLiteral("/primeiro")) << one.Body.constData();
    // The key exists, but among the requests; asked of the responses it is not found.
    EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpResponseLog('%1')").arg(saved[0]), QStringLiteral("demo")).Status, 404);
    // A count that is no number is refused rather than ignored, and so is $filter below, an option
    // this list does not take.
    EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpRequestLog?$top=x"), QStringLiteral("demo")).Status, 400);
    EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpRequestLog?$filter=Method%20eq%20'GET'"), QStringLiteral("demo")).Status, 400);
    // The token is the one that may read this record, so the 403 is about the method: the log
    // cannot be deleted over HTTP.
    EXPECT_EQ(HttpCall(QStringLiteral("DELETE"), Https(QStringLiteral("/demo/log/HttpRequestLog('%1')").arg(saved[0])), {},
                       {{QStringLiteral("Authorization"),
                         BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"demo\"}}", Settings.JwtSecret)}},
                       &certificate())
                  .Status,
              403);

    // The tenant's log tables live in its own database, and its requests are logged under its slug.
    EXPECT_EQ(QueryColumn(*TenantDb, QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'log'")).value(0).toInt(),
              5);
    // The host's log row can be written after the reply was sent, so the test polls, for up to the
    // 5 seconds WaitFor allows by default.
    ASSERT_TRUE(WaitFor([&] {
        return QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log WHERE empresa_slug = 'demo'")).value(0).toInt() > 0;
    }));
    // The configuration was read through the host's SQL log, the password hidden.
    flushLogs();
    // The text searched for is the sealed password as stored; even that form must stay out of the
    // log.
    EXPECT_TRUE(Memo->Lines().filter(stored[0]).isEmpty());

    // Writing again replaces the company's record; the tenant is still served with it.
    ASSERT_EQ(AddTenant(AddTenantOptions(tenantEmpresaC, QStringLiteral("demo"), TenantDb->Name(), TenantRole), "senha-do-banco",
                        &errors),
              0)
        << qPrintable(errors);
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM \"$config\".tb_empresa_licenciada_config")), QStringList{"1"});
    // The password is the same, but sealing takes a new nonce, so a different text proves that the
    // row was written anew.
    EXPECT_NE(QueryColumn(*Pg, QStringLiteral("SELECT database_password FROM \"$config\".tb_empresa_licenciada_config")), stored);
    // Reset first, so that the old manager has let go of the ports before the new one starts.
    Manager.reset();
    Manager = NewManager();
    Manager->Start();
    EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpRequestLog"), QStringLiteral("demo")).Status, 200);
}

TEST_F(TenantServerTest, ARecordThatCannotBeServedIsSkippedWhileAModuleThatFailsStopsTheStart)
{
    CreateTenantDatabase();
    SeedCompanies();
    const QByteArray key = Config::TenantPasswordKey(tenantKeyHex);
    // Written through the function directly, without a server process: company, slug, database,
    // user and password, sealed with the fixture's key.
    Config::WriteTenantConfig(Pg->Connection(), {tenantEmpresaC, QStringLiteral("demo"), TenantDb->Name(), TenantRole, QStringLiteral("x")},
                              key);
    // Names a database that does not exist. The record itself is well formed, so it passes the
    // checks that would skip it and fails when its first module connects.
    Config::WriteTenantConfig(Pg->Connection(),
                              {tenantEmpresaD, QStringLiteral("sem-banco"), QStringLiteral("nao_existe_banco"), QStringLiteral("u_sem_banco"),
                               QStringLiteral("senha-secreta")},
                              key);

    // A database out of reach fails the tenant's first module, and the start with it: nothing is
    // served, not even the global modules.
    flushLogs();
    // Flushed before it is cleared; otherwise late lines of the seeding manager could land among
    // those counted below.
    Lines.clear();
    Manager = NewManager(nullptr, true);
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    EXPECT_FALSE(Manager->IsRunning());
    EXPECT_TRUE(Manager->TenantServers().empty());
    // The line names the module and the tenant, so an operator can tell which record stopped the
    // start.
    const QStringList fatal = LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo log da empresa \"sem-banco\": "));
    ASSERT_EQ(fatal.size(), 1) << qPrintable(LinesWith(QStringLiteral("[FATAL]")).join('\n'));
    EXPECT_FALSE(fatal[0].contains(QStringLiteral("senha-secreta")));
    // Nothing listens on the port, so the call throws instead of answering a status.
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))), std::exception);
    Manager.reset();

    // A bad slug is skipped with an error.
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'Sem Banco' WHERE slug = 'sem-banco'"));
    flushLogs();
    Lines.clear();
    Manager = NewManager(nullptr, true);
    Manager->Start();
    EXPECT_TRUE(Manager->IsRunning());
    ASSERT_EQ(Manager->TenantServers().size(), 1u);
    const QStringList errors = LinesWith(QStringLiteral("[ERROR]"));
    // One record is at fault and one error is logged; "demo" is served all the same.
    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Servidor da empresa \"Sem Banco\" não criado: slug inválido."))) << qPrintable(errors[0]);
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))).Status, 200);
    EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpRequestLog"), QStringLiteral("demo")).Status, 200);
    Manager->Stop();
    // Waits for the closing line, so that the lines of each server stopped before it are there to
    // be compared.
    ASSERT_TRUE(WaitFor([&] { return !LinesWith(QStringLiteral("Servidores parados.")).isEmpty(); }));
    const QStringList serverLines{QStringLiteral("Servidor GlobalServer iniciado."), QStringLiteral("Servidor TenantServer iniciado."),
                                  QStringLiteral("Servidor TenantServer parado."), QStringLiteral("Servidor GlobalServer parado.")};
    // Collects the wanted endings in the order they were logged. Comparing ends ignores whatever
    // stands before the message, and lines such as "Servidor GlobalServer criado." match none of
    // the four.
    QStringList seen;
    for (const QString &line : LinesWith(QStringLiteral("Servidor ")))
        for (const QString &wanted : serverLines)
            if (line.endsWith(wanted))
                seen << wanted;
    EXPECT_EQ(seen, serverLines); // tenants start after the global server and stop before it
    Manager.reset();

    // So is a password the key does not open.
    Lines.clear();
    // Has the right form, 64 hexadecimal digits, so the key is accepted and the failure comes when
    // the password of "demo" is opened.
    Settings.TenantPasswordKey = QString(64, QLatin1Char('f'));
    Manager = NewManager();
    Manager->Start();
    // Both records are now skipped, each for its own reason, and the start still succeeds without
    // a tenant.
    EXPECT_TRUE(Manager->TenantServers().empty());
    EXPECT_EQ(LinesWith(QStringLiteral("[ERROR] Servidor da empresa \"demo\" não criado: A senha do banco de dados não pôde ser decifrada")).size(), 1);
    EXPECT_EQ(LinesWith(QStringLiteral("[ERROR] Servidor da empresa \"Sem Banco\" não criado: slug inválido.")).size(), 1);
    Manager.reset();

    // A registered module that fails stops the start, named with the tenant; nothing stays open.
    Settings.TenantPasswordKey = tenantKeyHex;
    // The lambda has no return statement, so its return type is written out; it would otherwise be
    // deduced as void and not fit the registry.
    TTenantModuleRegistry::Register(QStringLiteral("Falha"), [](const QString &, const IDBConnectionPoolPtr &, const TTkLogAppenderList &) -> THttpServerModulePtr {
        throw EBusinessException(QStringLiteral("módulo quebrado"));
    });
    Lines.clear();
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    EXPECT_TRUE(Manager->TenantServers().empty());
    // The message of the exception thrown by the registrar is carried into the line after the
    // module and the tenant.
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: módulo Falha da empresa \"demo\": módulo quebrado")).size(), 1);
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))), std::exception);
    // Once the module is gone, the same manager starts.
    TTenantModuleRegistry::Unregister(QStringLiteral("Falha"));
    EXPECT_NO_THROW(Manager->Start());
    // "demo" alone: the record with the bad slug is still in the table and is skipped again.
    EXPECT_EQ(Manager->TenantServers().size(), 1u);
    Manager.reset();

    // Without the key no tenant is built, and the error names the setting.
    Settings.TenantPasswordKey.clear();
    Lines.clear();
    Manager = NewManager();
    Manager->Start();
    EXPECT_TRUE(Manager->TenantServers().empty());
    const QStringList withoutKey = LinesWith(QStringLiteral("[ERROR]"));
    // Two records are in the table, but a missing key is reported once and not for each tenant.
    ASSERT_EQ(withoutKey.size(), 1);
    EXPECT_TRUE(withoutKey[0].contains(QStringLiteral("TenantPasswordKey")));
}

TEST_F(TenantServerTest, TheTenantModulesSettingChoosesAmongTheRegisteredModules)
{
    CreateTenantDatabase();
    SeedCompanies();
    Config::WriteTenantConfig(Pg->Connection(), {tenantEmpresaC, QStringLiteral("demo"), TenantDb->Name(), TenantRole, QStringLiteral("x")},
                              Config::TenantPasswordKey(tenantKeyHex));
    TTenantModuleRegistry::Register(QStringLiteral("Eco"), [](const QString &slug, const IDBConnectionPoolPtr &, const TTkLogAppenderList &appenders) {
        return TTarvikXDataServerModule::Make<TTenantEcoModule>(slug, appenders);
    });
    // "*" takes each registered module. " ECO ," shows that case, surrounding spaces and an empty
    // item do not matter. An empty setting takes none, so the echo path answers 404, while the log
    // module is served in all three cases.
    const struct {
        QString Setting;
        int EcoStatus;
    } cases[] = {{QStringLiteral("*"), 200}, {QStringLiteral(" ECO ,"), 200}, {QString(), 404}};
    for (const auto &c : cases) {
        Settings.TenantModules = c.Setting;
        Manager = NewManager();
        Manager->Start();
        EXPECT_EQ(Get(QStringLiteral("/demo/eco/EcoService/Slug"), QStringLiteral("demo")).Status, c.EcoStatus) << qPrintable(c.Setting);
        EXPECT_EQ(Get(QStringLiteral("/demo/log/HttpRequestLog"), QStringLiteral("demo")).Status, 200) << qPrintable(c.Setting);
        // Frees the ports for the manager of the next round.
        Manager.reset();
    }
    // A name no registrar gave stops the start before anything is built.
    Settings.TenantModules = QStringLiteral("eco,nenhum");
    Lines.clear();
    Manager = NewManager();
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    // Still null: the names are checked before the global server is built.
    EXPECT_EQ(Manager->GlobalServer(), nullptr);
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: A configuração TenantModules nomeia um módulo que este servidor não tem: nenhum.")).size(), 1);
    Manager.reset();

    // A slug that is a global path, in any case, is refused by name, and nothing is served.
    Settings.TenantModules = QStringLiteral("*");
    // No WHERE is needed, as company C has the only record here.
    Pg->Exec(QStringLiteral("UPDATE \"$config\".tb_empresa_licenciada_config SET slug = 'Login'"));
    Lines.clear();
    Manager = NewManager();
    // "Login" also has a capital letter, which breaks the slug rule, and a slug that is merely
    // invalid is skipped. The clash with the global path "/login" must win over that and stop the
    // start.
    EXPECT_THROW(Manager->Start(), EServerModuleError);
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: a empresa \"Login\" não pode ser servida: seu slug coincide com o caminho global \"/login\".")).size(), 1);
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))), std::exception);
}

TEST_F(TenantServerTest, StartStopStartBuildsTheGlobalServerOnce)
{
    Manager = NewManager();
    Manager->Stop(); // never started: only its two lines
    EXPECT_EQ(LinesWith(QStringLiteral("Parando servidores...")).size(), 1);
    EXPECT_TRUE(LinesWith(QStringLiteral("Servidor GlobalServer parado.")).isEmpty());
    Manager->Start();
    // Holding the pointer keeps this server alive, so the equality below cannot come from a new
    // object at a reused address.
    const IXDataServerPtr global = Manager->GlobalServer();
    Manager->Stop();
    Manager->Start();
    EXPECT_TRUE(Manager->IsRunning());
    EXPECT_EQ(Manager->GlobalServer(), global);
    EXPECT_EQ(LinesWith(QStringLiteral("Criando módulo Acesso...")).size(), 1);
    // Six global modules, each announced once over two starts; a rebuild would make it twelve.
    EXPECT_EQ(LinesWith(QStringLiteral("Criando módulo ")).size(), 6); // no module built, nor its schema updated, again
    EXPECT_EQ(LinesWith(QStringLiteral("Servidor GlobalServer criado.")).size(), 1);
    // Built once but started twice, which tells the two lines apart.
    EXPECT_EQ(LinesWith(QStringLiteral("Servidor GlobalServer iniciado.")).size(), 2);
}

TEST_F(TenantServerTest, AnUnreachableAccessDatabaseFailsTheStartUntilItIsBack)
{
    // A random name, so that the database surely does not exist yet.
    const QString missing = QStringLiteral("ausente_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    auto access = Pg->NewSqlConnection();
    // Just the access connection is redirected; the other two still lead to Pg and work, so the
    // failure can be laid on this one.
    access->SetParam(QStringLiteral("Database"), missing);
    Manager = NewManager(std::make_shared<TFireDacConnectionAdapter>(std::move(access)));
    EXPECT_ANY_THROW(Manager->Start());
    EXPECT_FALSE(Manager->IsRunning());
    // A failed start leaves no half-built global server behind, which lets the second Start build
    // it from the beginning.
    EXPECT_EQ(Manager->GlobalServer(), nullptr);
    EXPECT_EQ(LinesWith(QStringLiteral("[FATAL] Erro ao iniciar os servidores: ")).size(), 1);
    EXPECT_THROW(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))), std::exception);

    auto admin = TTestPostgresDatabase::NewAdminConnection();
    // The new database is empty, so the next start must also make its tables there. The manager is
    // the same one, with the same connection.
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE DATABASE ") + missing);
    EXPECT_NO_THROW(Manager->Start());
    EXPECT_TRUE(Manager->IsRunning());
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), Http(QStringLiteral("/util/UtilService/Ping"))).Status, 200);
    EXPECT_EQ(LinesWith(QStringLiteral("Criando módulo Acesso...")).size(), 1); // built on the second start
    // The manager's connections are closed first. FORCE then ends any session left, without which
    // PostgreSQL would refuse to drop the database.
    Manager.reset();
    flushLogs();
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(missing));
}

TEST_F(TenantServerTest, ANewUserMakesALicensedCompanyWithTheServersCommandsAndLogsInToIt)
{
    // The host's tables, as its first start makes them.
    {
        auto manager = NewManager();
        manager->Start();
        manager->Stop();
    }
    // The company and its administrator, whose account is new: its password on standard input.
    const QStringList company{QStringLiteral("--cnpj"),       QStringLiteral("12345678000199"), QStringLiteral("--name"),
                              QStringLiteral("Prefeitura Nova"), QStringLiteral("--slug"),      QStringLiteral("nova"),
                              QStringLiteral("--admin"),      QStringLiteral("ana"),            QStringLiteral("--admin-email"),
                              QStringLiteral("ana@example.test")};
    QString errors, output;
    ASSERT_EQ(RunCommand(QStringLiteral("--add-company"), company, "senha-da-ana-1", &errors, &output), 0) << qPrintable(errors);
    // The command prints the new company's id, and the tenant record and the choice of company
    // below both need it.
    const QString empresa = output.trimmed();
    // QUuid::fromString answers a null id for text that is not one, so this also shows that
    // nothing else was printed.
    ASSERT_FALSE(QUuid::fromString(empresa).isNull()) << qPrintable(output);
    // The same company again: refused, nothing more written.
    EXPECT_NE(RunCommand(QStringLiteral("--add-company"), company, "senha-da-ana-1", &errors), 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("O CNPJ 12345678000199 já pertence"))) << qPrintable(errors);
    // SeedCompanies is not used here, so the one row is the company made by the command.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM acesso.tb_empresa_licenciada")), QStringList{"1"});

    // Its database and role, then its tenant record; the server reads it at its next start.
    CreateTenantDatabase();
    // The id printed by the first command links the tenant record to the new company.
    ASSERT_EQ(AddTenant(AddTenantOptions(empresa, QStringLiteral("nova"), TenantDb->Name(), TenantRole), "senha-do-banco", &errors), 0)
        << qPrintable(errors);
    Manager = NewManager();
    Manager->Start();

    // The first login, the choice of the company, a call to its tenant.
    const THttpReply login = HttpCall(QStringLiteral("POST"), Https(QStringLiteral("/login/LoginService/Login")),
                                      R"({"Login":"ana","Senha":"senha-da-ana-1","Sistema":"Web"})", {}, &certificate());
    // A fatal check, as the token in this reply is needed for the next call.
    ASSERT_EQ(login.Status, 200) << login.Body.constData();
    const QString token = login.Json().value(QStringLiteral("value")).toString();
    // The first token proves who the user is; sent with the company's id, it is exchanged for a
    // token of that company.
    const THttpReply chosen = HttpCall(
        QStringLiteral("POST"), Https(QStringLiteral("/login/LoginService/EscolherEmpresa")),
        QStringLiteral(R"({"EmpresaId":"%1","Sistema":"Web"})").arg(empresa).toUtf8(),
        {qMakePair(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token)}, &certificate());
    ASSERT_EQ(chosen.Status, 200) << chosen.Body.constData();
    const QString companyToken = chosen.Json().value(QStringLiteral("value")).toString();
    // Uses the second token, issued by the server itself, and not one signed by the test as in
    // Get. The 200 thus covers the whole way from the two commands to the tenant's own log.
    const THttpReply tenant = HttpCall(QStringLiteral("GET"), Https(QStringLiteral("/nova/log/HttpRequestLog")), {},
                                       {qMakePair(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + companyToken)},
                                       &certificate());
    EXPECT_EQ(tenant.Status, 200) << tenant.Body.constData();
}
