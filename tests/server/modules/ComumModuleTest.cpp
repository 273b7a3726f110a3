// The common registry's module of a tenant, and the construction every tenant module shares: the
// start-up steps and their log lines, the initial-load files (encodings, order, a failing file),
// the schemas a model reaches, and the middleware chain over https on loopback.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Comum.RestModule.h"
#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// The start-up lines a module writes (Text events), with their time: loggers deliver on pool
// threads, so the order is read from the time stamps.
class TComumModuleLogAppender : public TTkLogAppenderBase {
public:
    // Keeps the time beside the text, because the order of arrival is not the order of writing.
    struct TLine {
        QDateTime Time;
        QString Text;
    };

    // The lines about the module's construction, in the order they were written. Lines of the same
    // millisecond may have been delivered in either order: among them, those of the expected list
    // keep its order.
    QStringList StartupLines(const QStringList &expected = {})
    {
        // Lines may still be on their way on the pool threads. The flush comes before the lock, as
        // DoSend needs the same mutex to hand in its lines.
        flushLogs();
        std::vector<TLine> lines;
        {
            std::lock_guard lock(FMutex);
            lines = FLines;
        }
        // Sorts by time and breaks ties by the place in the expected list. Texts not in that list
        // have index -1 and come before the listed ones of the same millisecond; among themselves
        // they keep the order of arrival, since the sort is stable.
        std::stable_sort(lines.begin(), lines.end(), [&](const TLine &a, const TLine &b) {
            if (a.Time != b.Time)
                return a.Time < b.Time;
            return expected.indexOf(a.Text) < expected.indexOf(b.Text);
        });
        // Picks out the lines of the construction by how they begin after the level. The level is
        // padded inside its brackets, as in "[WARN ]", hence the optional blanks in the pattern.
        static const QRegularExpression startup(
            QStringLiteral(R"(^(\[\w+ *\] )(Criando módulo|Schema |Executing script|File |Script |Module ))"));
        QStringList texts;
        for (const TLine &line : lines)
            if (startup.match(line.Text).hasMatch())
                texts << line.Text;
        return texts;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        // Other kinds of log event carry no start-up line and are passed over.
        if (event.EventType != TLogEventType::Text)
            return;
        std::lock_guard lock(FMutex);
        // Stored in the form the tests compare, such as "[DEBUG] Criando módulo Comum...".
        FLines.push_back({event.TimeStamp, LogLevelLabel(event.Level) + QLatin1Char(' ') + event.Msg});
    }

private:
    // Guards FLines, which the logging threads fill while the test's thread may be reading.
    std::mutex FMutex;
    std::vector<TLine> FLines;
};

// The order is the order in which the module runs its files, and the expected log lines are built
// by walking this list. A table moved here changes what the tests expect.
const QStringList comumModuleTables{QStringLiteral("ti_cidade"),      QStringLiteral("ti_banco"),
                                    QStringLiteral("ti_cnae"),        QStringLiteral("ti_tipo_poder"),
                                    QStringLiteral("ti_tipo_empresa"), QStringLiteral("ti_tipo_administracao"),
                                    QStringLiteral("ti_tipo_conta_bancaria")};

// Gives the name as it stands in the log, with backslashes. WriteLoadFile makes the same file with
// forward slashes.
QString comumModuleFile(const QString &table)
{
    return QStringLiteral("carga_inicial\\empresa\\comum.") + table + QStringLiteral(".sql");
}

// Gives each test a database, server settings, a connection pool, a log to read and an empty
// working directory. Making a module does the real work, so a test prepares its files first, calls
// MakeModule and then looks at the log and the tables.
class ComumModuleTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        Settings = TestServerSettings(*Pg, certificate());
        // The settings are published before a module is made, since a module's address is built
        // from them.
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
        Log = std::make_shared<TComumModuleLogAppender>();
        // The initial-load files are read from the working directory.
        FormerDir = QDir::currentPath();
        // A failure here ends SetUp, yet TearDown still runs. FormerDir has been filled by then,
        // so going back to it works in that case too.
        ASSERT_TRUE(WorkDir.isValid());
        // The working directory belongs to the whole process, so it has to be put back after the
        // test.
        QDir::setCurrent(WorkDir.path());
        // A caller of tenant acme, signed with the secret from the same settings that the server
        // reads.
        Token = BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"}}", Settings.JwtSecret);
    }

    void TearDown() override
    {
        // Only a test that starts a server fills this pointer.
        if (Server)
            Server->Stop();
        // The server goes before the pool, because its modules work on connections from it.
        Server.reset();
        flushLogs();
        // WorkDir deletes its directory when the fixture is destroyed, which happens after this
        // method. By then the process must have left it, since some systems refuse to delete the
        // current directory.
        QDir::setCurrent(FormerDir);
        // Lets go of the pool before the base class clears up the database.
        Pool.reset();
        PostgresTest::TearDown();
    }

    // The caller has to keep the result if the module is to stay alive. Used as a bare statement,
    // the module is made, does its start-up work and is gone at the end of the line. Log receives
    // the lines of every module made this way, so a test that wants them apart passes its own
    // appender to Make.
    std::shared_ptr<Comum::TComumModule> MakeModule()
    {
        return TTarvikXDataServerModule::Make<Comum::TComumModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Log});
    }

    // Writes an initial-load file of the table with these bytes.
    void WriteLoadFile(const QString &table, const QByteArray &bytes)
    {
        // An ASSERT in a helper leaves just the helper: the failure is recorded, and the test goes
        // on.
        ASSERT_TRUE(QDir(WorkDir.path()).mkpath(QStringLiteral("carga_inicial/empresa")));
        QFile file(WorkDir.filePath(QStringLiteral("carga_inicial/empresa/comum.") + table + QStringLiteral(".sql")));
        // Truncating lets one test write the same file again and again with other contents.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The bytes go out unchanged, without translation of line ends, so encoding marks and CRLF
        // reach the module as given.
        file.write(bytes);
    }

    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    // Tables and sequences of schema comum.
    QStringList ComumObjects()
    {
        return Rows(QStringLiteral("SELECT relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = 'comum' AND c.relkind IN ('r', 'S') ORDER BY 1"));
    }

    bool IsLive(const TTarvikXDataServerModule *module)
    {
        // The list is held in a variable so that begin, end and the search all work on the same
        // one. Only addresses are compared; the module itself is not touched.
        const auto modules = TTarvikXDataServerModule::Modules();
        return std::find(modules.begin(), modules.end(), module) != modules.end();
    }
    bool AnyComumModule()
    {
        for (TTarvikXDataServerModule *module : TTarvikXDataServerModule::Modules())
            if (module->ModuleName() == QLatin1String("Comum"))
                return true;
        return false;
    }

    // Sends a request over https to the port in the settings. With an empty token no Authorization
    // header is sent, which is how the tests play an anonymous caller.
    THttpReply Call(const QString &method, const QString &path, const QString &token = {}, const QByteArray &body = {},
                    QList<QPair<QString, QString>> headers = {})
    {
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), token);
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path), body, headers,
                        &certificate());
    }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TComumModuleLogAppender> Log;
    QTemporaryDir WorkDir;
    QString FormerDir;
    QString Token;
    std::unique_ptr<TXDataServer> Server;
};

// With no files in the working directory each table gives a pair of lines, the attempt and a
// warning, and the construction goes on. That makes 17 lines: two at the start, seven pairs and
// the closing one.
TEST_F(ComumModuleTest, ConstructionLogsItsStepsAndASecondOneFindsTheSchema)
{
    auto module = MakeModule();
    EXPECT_EQ(module->Slug(), QStringLiteral("acme"));
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Comum"));
    EXPECT_EQ(module->ModelName(), QStringLiteral("Comum"));
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/comum")));
    EXPECT_TRUE(IsLive(module.get()));

    QStringList expected{QStringLiteral("[DEBUG] Criando módulo Comum..."), QStringLiteral("[DEBUG] Schema comum created.")};
    for (const QString &table : comumModuleTables)
        expected << QStringLiteral("[DEBUG] Executing script ") + comumModuleFile(table) + QStringLiteral("...")
                 << QStringLiteral("[WARN ] File ") + comumModuleFile(table) + QStringLiteral(" not found!");
    expected << QStringLiteral("[DEBUG] Module Comum criado.");
    // The expected list is passed in as well, to settle the order of lines written in the same
    // millisecond.
    EXPECT_EQ(Log->StartupLines(expected), expected);
    const QStringList objects = ComumObjects();
    EXPECT_EQ(objects.size(), 13) << objects.join(QLatin1Char(' ')).toStdString();

    // A log of its own keeps the lines of the first module out of the comparison.
    const auto secondLog = std::make_shared<TComumModuleLogAppender>();
    auto again = TTarvikXDataServerModule::Make<Comum::TComumModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{secondLog});
    // Only the schema line differs the second time. The missing files are tried and warned about
    // again.
    expected[1] = QStringLiteral("[DEBUG] Schema comum already exists.");
    EXPECT_EQ(secondLog->StartupLines(expected), expected);
    EXPECT_EQ(ComumObjects(), objects);
}

// Two files in different encodings, the second depending on the first. The other five are missing
// and get their warnings between them, so the log shows the fixed order of all seven.
TEST_F(ComumModuleTest, InitialLoadFilesRunInOrderWhateverTheirEncoding)
{
    // The bank's file reads the city, so it only finds it when the city's file ran first.
    WriteLoadFile(QStringLiteral("ti_cidade"), "INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('3550308', 'S\xe3o Paulo', 'SP')\r\n"
                                               "ON CONFLICT DO NOTHING;\r\n");
    // The city's file is in Windows-1252, where the single byte E3 stands for ã, and has CRLF line
    // ends. The bank's file is UTF-8 behind a byte order mark. If either were decoded wrongly, the
    // bank's name, put together from both, would show it.
    WriteLoadFile(QStringLiteral("ti_banco"),
                  QByteArray("\xEF\xBB\xBF") +
                      QStringLiteral("INSERT INTO comum.ti_banco (id, codigo, nome)\n"
                                     "SELECT '00000000-0000-0000-0000-000000000001', '001', 'Banco Ação ' || descricao\n"
                                     "FROM comum.ti_cidade WHERE codigo = '3550308'\n"
                                     "ON CONFLICT DO NOTHING;\n")
                          .toUtf8());
    auto module = MakeModule();
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao FROM comum.ti_cidade")), QStringList{QStringLiteral("São Paulo")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome FROM comum.ti_banco")), QStringList{QStringLiteral("Banco Ação São Paulo")});

    QStringList expected{QStringLiteral("[DEBUG] Criando módulo Comum..."), QStringLiteral("[DEBUG] Schema comum created.")};
    for (const QString &table : comumModuleTables) {
        expected << QStringLiteral("[DEBUG] Executing script ") + comumModuleFile(table) + QStringLiteral("...");
        // The two files written above end with "executed."; the rest keep the warning.
        if (table == QLatin1String("ti_cidade") || table == QLatin1String("ti_banco"))
            expected << QStringLiteral("[DEBUG] Script ") + comumModuleFile(table) + QStringLiteral(" executed.");
        else
            expected << QStringLiteral("[WARN ] File ") + comumModuleFile(table) + QStringLiteral(" not found!");
    }
    expected << QStringLiteral("[DEBUG] Module Comum criado.");
    EXPECT_EQ(Log->StartupLines(expected), expected);

    // They run at every start: written to be run again, they change nothing the second time.
    module.reset();
    // The returned module is dropped at once, as only its start-up work matters here. The files
    // meet the rows of the first run and skip them through ON CONFLICT DO NOTHING.
    MakeModule();
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM comum.ti_banco")), QStringList{QStringLiteral("1")});
}

// The same statement is loaded five times, once per encoding, with a different city code each
// time. Five equal names at the end mean that each encoding was recognised.
TEST_F(ComumModuleTest, EachEncodingOfAnInitialLoadFileReadsBackTheSameText)
{
    // The doubled quote is SQL's way to write one inside a string, so the stored name is "São João
    // d'Aliança". The placeholder takes the code that tells the cases apart.
    const QString sql = QStringLiteral("INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('%1', 'São João d''Aliança', 'GO');");
    // Puts the byte order mark first, then two bytes per character. For ã, U+00E3, that is E3 00
    // in little endian and 00 E3 in big endian.
    auto utf16 = [](const QString &text, bool littleEndian) {
        QByteArray bytes = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        for (const QChar c : text) {
            const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
            bytes.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
        }
        return bytes;
    };
    const struct {
        const char *Encoding;
        QByteArray Bytes;
    } cases[] = {
        {"UTF-8 without a mark", sql.arg(QStringLiteral("1")).toUtf8()},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + sql.arg(QStringLiteral("2")).toUtf8()},
        {"UTF-16 LE", utf16(sql.arg(QStringLiteral("3")), true)},
        {"UTF-16 BE", utf16(sql.arg(QStringLiteral("4")), false)},
        {"Windows-1252", ToWindows1252(sql.arg(QStringLiteral("5")))},
    };
    for (const auto &c : cases) {
        // Replaces the file of the case before, so each module start runs one INSERT and no
        // earlier row comes up again.
        WriteLoadFile(QStringLiteral("ti_cidade"), c.Bytes);
        // The module is gone before the next case; what remains of it is the row.
        EXPECT_NO_THROW(MakeModule()) << c.Encoding;
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT codigo || ' ' || descricao FROM comum.ti_cidade ORDER BY codigo")),
              (QStringList{QStringLiteral("1 São João d'Aliança"), QStringLiteral("2 São João d'Aliança"),
                           QStringLiteral("3 São João d'Aliança"), QStringLiteral("4 São João d'Aliança"),
                           QStringLiteral("5 São João d'Aliança")}));
}

// The first statement of the file is valid and the second is refused for its NULL. A count of zero
// afterwards shows that the file stands or falls as a whole.
TEST_F(ComumModuleTest, AFailingInitialLoadFileLeavesNothingOfItselfAndNoModule)
{
    WriteLoadFile(QStringLiteral("ti_cidade"),
                  "INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('3106200', 'Belo Horizonte', 'MG');\n"
                  "INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('3136702', NULL, 'MG');\n");
    EXPECT_ANY_THROW(MakeModule());
    // The exception left the constructor's work half done, and the module must not stay in the
    // list of live modules.
    EXPECT_FALSE(AnyComumModule());
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM comum.ti_cidade")), QStringList{QStringLiteral("0")});
    // What the steps before the file did stays.
    EXPECT_EQ(ComumObjects().size(), 13);
}

// The schema comum is created although the module's own list does not name it, because classes of
// its model live there.
TEST_F(ComumModuleTest, AModuleWhoseModelReachesComumMakesTheSchemaItself)
{
    // The purchasing-family module's own schemas leave comum out; its model reaches it.
    auto module = TTarvikXDataServerModule::Make<TTenantModule>(TenantModules::Pux, QStringLiteral("acme"), Pool,
                                                                TTkLogAppenderList{Log});
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/pux")));
    // The module's own schemas come first, in the order of its constants, and the one that the
    // model reaches comes after them.
    const QStringList expected{QStringLiteral("[DEBUG] Criando módulo Pux..."), QStringLiteral("[DEBUG] Schema administracao created."),
                           QStringLiteral("[DEBUG] Schema compras created."), QStringLiteral("[DEBUG] Schema qen created."),
                           QStringLiteral("[DEBUG] Schema pux created."), QStringLiteral("[DEBUG] Schema comum created."),
                           QStringLiteral("[DEBUG] Executing script carga_inicial\\empresa\\pux.tb_material.sql..."),
                           QStringLiteral("[WARN ] File carga_inicial\\empresa\\pux.tb_material.sql not found!"),
                           QStringLiteral("[DEBUG] Module Pux criado.")};
    EXPECT_EQ(Log->StartupLines(expected), expected);
    EXPECT_TRUE(ComumObjects().contains(QStringLiteral("tb_pessoa")));
}

// The path is spelled ligislacao, while the module's name and its schema are spelled with an e.
// Clients depend on the path as it is, so the three are checked separately.
TEST_F(ComumModuleTest, TheLegislationModuleAnswersUnderItsOwnSpelling)
{
    auto module = TTarvikXDataServerModule::Make<TTenantModule>(TenantModules::Legislacao, QStringLiteral("acme"), Pool,
                                                                TTkLogAppenderList{Log});
    EXPECT_EQ(module->BaseUrl(), QStringLiteral("https://+:%1/acme/ligislacao").arg(Settings.HttpsPort));
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Legislacao"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.schemata WHERE schema_name = 'legislacao'")),
              QStringList{QStringLiteral("1")});
}

// Provisioning needs no module: it takes a pool and the name of a model.
TEST_F(ComumModuleTest, ProvisionModelMakesTheSchemasAndTablesOfAModel)
{
    ProvisionModel(Pool, QStringLiteral("Pux"));
    EXPECT_TRUE(ComumObjects().contains(QStringLiteral("tb_pessoa")));
    ProvisionModel(Pool, QStringLiteral("Pux")); // nothing left to do
    auto module = TTarvikXDataServerModule::Make<TTenantModule>(TenantModules::Pux, QStringLiteral("acme"), Pool,
                                                                TTkLogAppenderList{Log});
    // The message proves that the schema was there before the module started. No expected list is
    // passed, since the test looks for a single line and its place doesn't matter.
    EXPECT_TRUE(Log->StartupLines().contains(QStringLiteral("[DEBUG] Schema comum already exists.")));
}

// Goes through the chain from the outside in: no token, another tenant's token, an expired token,
// OPTIONS, and then a caller who is let through. The status and the text of each answer tell which
// step gave it.
TEST_F(ComumModuleTest, TheChainLetsOnlyTheTenantsCallersReadTheEntitySets)
{
    Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
    // The module is handed to the server before Start, so its address is there when listening
    // begins.
    Server->AddModule(MakeModule());
    Server->Start();
    const QString path = QStringLiteral("/acme/comum/Cidade");

    const THttpReply anonymous = Call(QStringLiteral("GET"), path);
    EXPECT_EQ(anonymous.Status, 401);
    EXPECT_TRUE(anonymous.Headers.value(QStringLiteral("content-type")).startsWith(QStringLiteral("text/plain")));
    // The blank at the end is part of the answer, and the comparison is exact.
    EXPECT_EQ(anonymous.Body, QByteArray("Unauthorized "));

    const THttpReply otherTenant =
        Call(QStringLiteral("GET"), path, BearerHeader("{\"usuario\":{\"id\":\"u2\"},\"empresa\":{\"slug\":\"outra\"}}", Settings.JwtSecret));
    // The token is signed correctly, so the caller is known and the answer is 403, not 401: it is
    // the company slug that doesn't fit the path.
    EXPECT_EQ(otherTenant.Status, 403);
    EXPECT_EQ(QString::fromUtf8(otherTenant.Body), QStringLiteral("Usuário não credenciado na empresa"));

    // The expiry is one second after the start of 1970, so the token is long out of date although
    // its signature and tenant are right.
    const THttpReply expired = Call(
        QStringLiteral("GET"), path, BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"acme\"},\"exp\":1}", Settings.JwtSecret));
    EXPECT_EQ(expired.Status, 401);
    EXPECT_EQ(expired.Body, QByteArray("Expired Token"));

    // OPTIONS gets past every member of the chain without a token.
    const THttpReply preflight = Call(QStringLiteral("OPTIONS"), path, {}, {},
                                      {{QStringLiteral("Origin"), QStringLiteral("https://app.example")},
                                       {QStringLiteral("Access-Control-Request-Method"), QStringLiteral("GET")}});
    // Origin together with Access-Control-Request-Method makes this a CORS preflight, which is
    // answered with 204 and no body.
    EXPECT_EQ(preflight.Status, 204);
    EXPECT_EQ(preflight.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    const THttpReply options = Call(QStringLiteral("OPTIONS"), path);
    // Without those headers the request is no preflight and travels on to the entity set. The
    // refusal comes from there, as its message shows; a stop at the token check would have been
    // 401.
    EXPECT_EQ(options.Status, 403);
    EXPECT_EQ(options.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("UpsertEntity not implemented"));

    const THttpReply list = Call(QStringLiteral("GET"), path, Token);
    EXPECT_EQ(list.Status, 200);
    EXPECT_EQ(list.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    // An empty table is a normal answer, a list without elements, and not a 404.
    EXPECT_EQ(list.Body, QByteArray("{\"value\":[]}"));

    const THttpReply created = Call(QStringLiteral("POST"), path, Token, "{}");
    // The token is the one that could read a moment ago, so the refusal concerns the operation and
    // not the caller. The count below confirms that nothing was written.
    EXPECT_EQ(created.Status, 403);
    EXPECT_EQ(created.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
              QStringLiteral("CreateEntity not implemented"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM comum.ti_cidade")), QStringList{QStringLiteral("0")});
    // The registry's contracts are not published by the module.
    EXPECT_EQ(Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/CidadeService/List"), Token).Status, 404);

    // The row is put in by plain SQL, since the service refuses to create one.
    Pg->Exec(QStringLiteral("INSERT INTO comum.ti_cidade (codigo, descricao, uf) VALUES ('3106200', 'Belo Horizonte', 'MG')"));
    // A single entity is addressed by its key in parentheses, in quotes because the code is a
    // string.
    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("/acme/comum/Cidade('3106200')"), Token);
    EXPECT_EQ(one.Status, 200);
    EXPECT_EQ(one.Json().value(QStringLiteral("Descricao")).toString(), QStringLiteral("Belo Horizonte"));
}

// Pins down the constants of the tenant modules without a database. Addresses, schemas and load
// files follow from them, so a changed entry shows up here first.
TEST(TenantModuleConstants, EveryModuleHasItsPathSchemasAndFiles)
{
    QStringList paths;
    // Packs each module into one line: model, module, path, schemas, whether the database is
    // updated, and the number of load files. The registry reads "Comum/Comum/comum/comum/yes/7",
    // seven being the tables listed at the top.
    for (const TTenantModuleConstants *module : TenantModules::All())
        paths << module->ModelName + QLatin1Char('/') + module->ModuleName + QLatin1Char('/') + module->Path + QLatin1Char('/') +
                     module->Schemas.join(QLatin1Char(',')) + QLatin1Char('/') + (module->UpdateDatabase ? "yes" : "no") +
                     QLatin1Char('/') + QString::number(module->InitialLoadFiles.size());
    // The order of the list is compared too, and so is the order of the schemas within a module,
    // where its own schema stands last.
    EXPECT_EQ(paths, (QStringList{"YelSync/YelSyncModule/yelsync/yelsync/no/0", "Comum/Comum/comum/comum/yes/7", "Klv/Klv/klv/klv/no/0",
                                  "Pux/Pux/pux/administracao,compras,qen,pux/yes/1", "Qen/Qen/qen/administracao,compras,pux,qen/yes/9",
                                  "Compras/Compras/compras/administracao,qen,pux,compras/yes/0", "Censo/Censo/censo/censo/yes/0",
                                  "Administracao/Administracao/administracao/administracao/yes/1",
                                  "Legislacao/Legislacao/ligislacao/legislacao/yes/0",
                                  "Protocolo/Protocolo/protocolo/administracao,protocolo/yes/0"}));
    // The line above holds just the number of files, nine for this module. The first and the last
    // name fix both ends of their order.
    EXPECT_EQ(TenantModules::Qen.InitialLoadFiles.first(), QStringLiteral("carga_inicial\\empresa\\qen.ti_modalidade_licitacao.sql"));
    EXPECT_EQ(TenantModules::Qen.InitialLoadFiles.last(), QStringLiteral("carga_inicial\\empresa\\qen.tb_tipo_obra.sql"));
    EXPECT_EQ(TenantModules::Administracao.InitialLoadFiles,
              QStringList{QStringLiteral("carga_inicial\\empresa\\administracao.tb_tipo_legislacao.sql")});
}

} // namespace
