// The server executable: settings from the environment, SIGTERM, a refused start.

#include "ServerTestSupport.h"
#include "TestPaths.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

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
                             QStringLiteral("false"),
                             settings.JwtSecret,
                             QString::number(settings.MaxBodyBytes),
                             QString::number(settings.LoggedContentBytes),
                             logFile,
                             QStringLiteral("/nonexistent/log"),
                             QString::number(settings.PasswordRecoveryMinutes)};
    const QStringList keys = TServerSettings::Keys();
    for (int i = 0; i < keys.size(); ++i)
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

TEST_F(MainTest, RunsUntilSigtermThenStopsAndExitsZero)
{
    const TServerSettings settings = TestServerSettings(*Pg, Certificate);
    const QString logFile = Dir.filePath(QStringLiteral("server.log"));
    QProcess server;
    server.setProcessEnvironment(environmentFor(settings, logFile));
    server.start(TestPath("tarvik_server"), {});
    ASSERT_TRUE(server.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return messagesOf(logFile).contains(QStringLiteral("Servidores iniciados.")); }, 20000))
        << server.readAllStandardError().constData();
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/util/UtilService/Ping").arg(settings.HttpPort)).Status,
              200);

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
    const QStringList messages = messagesOf(logFile);
    const qsizetype stopping = messages.indexOf(QStringLiteral("Parando servidores..."));
    ASSERT_GE(stopping, 0);
    EXPECT_GT(messages.indexOf(QStringLiteral("Servidores parados.")), stopping);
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
