// The server executable: settings from the environment, SIGTERM, a refused start.

#include "ServerTestSupport.h"
#include "TestPaths.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>

#include <QFile>
#include <QSqlQuery>
#include <QThread>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <limits>
#include <thread>
#include <vector>

using namespace Tarvik;

namespace {

QProcessEnvironment environmentFor(const TServerSettings &settings, const QString &logFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVIK_SERVER_CONFIG"), QStringLiteral("/nonexistent/tarvik-server.ini"));
    const QStringList values{settings.Address,
                             QString::number(settings.HttpsPort),
                             QString::number(settings.HttpPort),
                             settings.CertificateFile,
                             settings.PrivateKeyFile,
                             settings.ConfigDatabase,
                             settings.AccessDatabase,
                             settings.LogDatabase,
                             QString::number(settings.PoolSize),
                             QString::number(settings.PoolWaitMs),
                             QString::number(settings.Workers),
                             settings.UseQueue ? QStringLiteral("true") : QStringLiteral("false"),
                             settings.JwtSecret,
                             QString::number(settings.MaxBodyBytes),
                             QString::number(settings.LoggedContentBytes),
                             logFile,
                             QString::number(settings.LogFileMaxBytes),
                             QString::number(settings.LogFileKeptFiles),
                             QStringLiteral("/nonexistent/log"),
                             QString::number(settings.PasswordRecoveryMinutes),
                             QString::number(settings.OpenRequestsPerMinute),
                             QString::number(settings.LogChartMaxDays),
                             QString::number(settings.LogQueueRecords),
                             QString::number(settings.LogDrainSeconds),
                             QString::number(settings.LoginFailuresPerName),
                             QString::number(settings.LoginFailuresPerAddress),
                             QString::number(settings.LoginLockMinutes),
                             QString::number(settings.AccountRequestsPerAddress),
                             QString::number(settings.AccountRequestsAddressMinutes),
                             QString::number(settings.AccountRequestsPerEmail),
                             QString::number(settings.AccountRequestsEmailMinutes),
                             settings.SmtpHost,
                             settings.SmtpPort,
                             settings.SmtpUser,
                             settings.SmtpPassword,
                             settings.SmtpSender,
                             settings.WebAppBaseUrl,
                             settings.EmailTemplateFolder,
                             settings.TenantPasswordKey,
                             QString::number(settings.YelSyncMaxRecords),
                             settings.ReceitaModelo2016File,
                             settings.TenantModules,
                             settings.GlobalDatabase};
    const QStringList keys = TServerSettings::Keys();
    EXPECT_EQ(keys.size(), values.size());
    for (int i = 0; i < keys.size() && i < values.size(); ++i)
        environment.insert(TServerSettings::EnvironmentName(keys[i]), values[i]);
    return environment;
}

QStringList messagesOf(const QString &logFile)
{
    QFile file(logFile);
    QStringList messages;
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            messages << QJsonDocument::fromJson(line).object().value(QStringLiteral("message")).toString();
    return messages;
}

class MainTest : public PostgresTest {
protected:
    // Starts the executable and waits for its start line.
    void StartServer(QProcess &server, const TServerSettings &settings, const QString &logFile)
    {
        server.setProcessEnvironment(environmentFor(settings, logFile));
        server.start(TestPath("tarvik_server"), {});
        ASSERT_TRUE(server.waitForStarted());
        ASSERT_TRUE(WaitFor([&] { return messagesOf(logFile).contains(QStringLiteral("Servidores iniciados.")); }, 20000))
            << server.readAllStandardError().constData();
    }

    // The process ended with 0 after writing its stop lines.
    void ExpectStoppedInOrder(QProcess &server, const QString &logFile)
    {
        ASSERT_TRUE(server.waitForFinished(30000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().constData();
        const QStringList messages = messagesOf(logFile);
        const qsizetype stopping = messages.indexOf(QStringLiteral("Parando servidores..."));
        ASSERT_GE(stopping, 0);
        EXPECT_GT(messages.indexOf(QStringLiteral("Servidores parados.")), stopping);
    }

    TTestCertificate Certificate;
    QTemporaryDir Dir;
};

} // namespace

TEST(ServerSettingsTest, KeysHaveEnvironmentNamesAndTheSecretIsChecked)
{
    EXPECT_EQ(TServerSettings::EnvironmentName(QStringLiteral("JwtSecret")), QStringLiteral("TARVIK_SERVER_JWT_SECRET"));
    EXPECT_EQ(TServerSettings::EnvironmentName(QStringLiteral("HttpsPort")), QStringLiteral("TARVIK_SERVER_HTTPS_PORT"));
    TServerSettings settings;
    EXPECT_THROW(settings.Validate(), EServerSettingsError);
    settings.JwtSecret = QString(32, QLatin1Char('s'));
    EXPECT_NO_THROW(settings.Validate());
    EXPECT_EQ(settings.BaseUrl(QStringLiteral("https"), QStringLiteral("log")), QStringLiteral("https://+:443/log"));
    EXPECT_EQ(settings.BaseUrl(QStringLiteral("http"), QStringLiteral("util")), QStringLiteral("http://+:2001/util"));
    EXPECT_THROW(TServerSettings::ConnectionFromUrl(QStringLiteral("LogDatabase"), QStringLiteral("mysql://a/b")),
                 EServerSettingsError);
    const auto connection = TServerSettings::ConnectionFromUrl(
        QStringLiteral("LogDatabase"), QStringLiteral("postgresql://u:p%40ss@db.local:6543/logs"));
    EXPECT_EQ(connection->Param(QStringLiteral("Password")), QStringLiteral("p@ss"));
    EXPECT_EQ(connection->Param(QStringLiteral("Port")), QStringLiteral("6543"));
    EXPECT_EQ(connection->Param(QStringLiteral("Database")), QStringLiteral("logs"));
}

TEST(ServerSettingsTest, AValueWithCommasIsReadWholeAndTheModuleListIsNormalised)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TenantModules=Comum, zar,,comum\nSmtpPassword=a,b,c\n");
    file.close();
    for (const char *key : {"TenantModules", "SmtpPassword"})
        qunsetenv(TServerSettings::EnvironmentName(QString::fromLatin1(key)).toLatin1().constData());
    const TServerSettings settings = TServerSettings::Load(ini);
    EXPECT_EQ(settings.SmtpPassword, QStringLiteral("a,b,c"));
    EXPECT_EQ(settings.TenantModuleList(), (QStringList{"comum", "zar"}));
    EXPECT_EQ(TServerSettings().TenantModuleList(), QStringList{"*"});
    TServerSettings none;
    none.TenantModules.clear();
    EXPECT_TRUE(none.TenantModuleList().isEmpty());
}

// The lines of the file that are among the wanted ones, in file order.
QStringList mainTestLinesAmong(const QStringList &messages, const QStringList &wanted)
{
    QStringList found;
    for (const QString &message : messages)
        if (wanted.contains(message))
            found << message;
    return found;
}

TEST_F(MainTest, RunsUntilSigtermThenStopsAndExitsZero)
{
    TServerSettings settings = TestServerSettings(*Pg, Certificate);
    settings.UseQueue = true; // one queue: the file holds the lines in the order they were logged
    const QString logFile = Dir.filePath(QStringLiteral("server.log"));
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, settings, logFile));
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/util/UtilService/Ping").arg(settings.HttpPort)).Status,
              200);

    ::kill(pid_t(server.processId()), SIGTERM);
    ExpectStoppedInOrder(server, logFile);
    // The servers' lines go through the queue, the modules' through the pool delivery: each stream
    // keeps its own order, the two interleave as the threads run.
    const QStringList serverLines{QStringLiteral("Iniciando servidores..."),
                                  QStringLiteral("Servidor GlobalServer criado."),
                                  QStringLiteral("FAcessoGlobalConnectionPool criado."),
                                  QStringLiteral("FLogGlobalConnectionPool criado."),
                                  QStringLiteral("Servidor GlobalServer iniciado."),
                                  QStringLiteral("Servidores iniciados."),
                                  QStringLiteral("Parando servidores..."),
                                  QStringLiteral("Servidor GlobalServer parado."),
                                  QStringLiteral("Servidores parados.")};
    const QStringList moduleLines{QStringLiteral("Criando módulo LogGlobal..."),
                                  QStringLiteral("Criando módulo Login..."),
                                  QStringLiteral("Criando módulo Acesso..."),
                                  QStringLiteral("Criando módulo Util..."),
                                  QStringLiteral("Criando módulo LogServiceGlobal-SSL..."),
                                  QStringLiteral("Criando módulo LogServiceGlobal...")};
    const QStringList messages = messagesOf(logFile);
    EXPECT_EQ(mainTestLinesAmong(messages, serverLines), serverLines);
    EXPECT_EQ(mainTestLinesAmong(messages, moduleLines), moduleLines);
}

TEST_F(MainTest, SigtermStoresEveryQueuedRecordBeforeTheStopLines)
{
    const TServerSettings settings = TestServerSettings(*Pg, Certificate);
    const QString logFile = Dir.filePath(QStringLiteral("server.log"));
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(StartServer(server, settings, logFile));

    // While another session holds the log table, every record of the requests waits in the queue.
    auto holder = Pg->NewSqlConnection();
    holder->Open();
    QSqlQuery lock(holder->Database());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE log.log IN ACCESS EXCLUSIVE MODE")));
    const int clients = 4, perClient = 1250; // 10,000 records: a request and a response each
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            Poco::Net::HTTPClientSession session("127.0.0.1", Poco::UInt16(settings.HttpPort));
            session.setKeepAlive(true);
            for (int i = 0; i < perClient; ++i) {
                Poco::Net::HTTPRequest request("GET", "/util/UtilService/Ping", Poco::Net::HTTPMessage::HTTP_1_1);
                session.sendRequest(request);
                Poco::Net::HTTPResponse response;
                std::istream &body = session.receiveResponse(response);
                body.ignore(std::numeric_limits<std::streamsize>::max());
                if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK)
                    ++answered;
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    ASSERT_EQ(answered, clients * perClient);

    ::kill(pid_t(server.processId()), SIGTERM);
    // The stop under way with the records still queued, then the database takes them again.
    ASSERT_TRUE(WaitFor([&] { return messagesOf(logFile).contains(QStringLiteral("Parando servidores...")); }, 30000));
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));
    ExpectStoppedInOrder(server, logFile);
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log_http_request WHERE uri_path = '/util/UtilService/Ping'")),
              QStringList{QString::number(clients * perClient)});
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log_http_response WHERE status_code = 200")),
              QStringList{QString::number(clients * perClient)});
}

TEST_F(MainTest, AShortSecretStopsTheStartNamingTheSettingOnly)
{
    TServerSettings settings = TestServerSettings(*Pg, Certificate);
    settings.JwtSecret = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"); // 31 bytes
    const QString logFile = Dir.filePath(QStringLiteral("server.log"));
    QProcess server;
    server.setProcessEnvironment(environmentFor(settings, logFile));
    server.start(TestPath("tarvik_server"), {});
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_NE(server.exitCode(), 0);
    const QString errors = QString::fromUtf8(server.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("JwtSecret"))) << qPrintable(errors);
    EXPECT_FALSE(errors.contains(settings.JwtSecret));
    const QStringList messages = messagesOf(logFile);
    EXPECT_FALSE(messages.filter(QStringLiteral("Erro ao iniciar os servidores: A configuração JwtSecret")).isEmpty());
    EXPECT_TRUE(messages.filter(settings.JwtSecret).isEmpty());
}
