// The deployment files: the example configuration, the e-mail templates, the systemd unit and the
// install layout, the start script, and the built executable run on the example configuration.

#include "ServerTestSupport.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <utility>
#include <vector>

using namespace Tarvik;

namespace {

// Checks the deployment material by reading it as data and then by running it. The first tests
// compare the example configuration, the templates and the unit with the settings class and the
// configured paths. Others run the CMake install into a temporary folder and a syntax check of the
// start script. The last two start the server executable as a child process on the example
// configuration, pass what must differ through environment variables, and judge the result by its
// replies, exit code, error output and log file. The small readers at the top yield empty results
// for an unreadable file, so the assertions report it.
QString deployExamplePath()
{
    return QDir(TestPath("deploy")).filePath(QStringLiteral("tarvik-server.ini.example"));
}

// A file that cannot be opened gives the same empty result as an empty one. That lets a caller
// poll for a log file the server has not created yet.
QByteArray deployRead(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// "Key=value" lines of a systemd unit, in file order.
QMultiMap<QString, QString> deployUnitEntries(const QByteArray &text)
{
    // A multimap, because a unit may repeat a key. A second ExecStart is then kept and makes the
    // comparison with a one-element list fail, where a plain map would hide it.
    QMultiMap<QString, QString> entries;
    for (const QByteArray &raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Section headings such as [Service] hold no equals sign and are dropped here, so the
        // entries of all sections end up in one map.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || equals < 0)
            continue;
        // The cut is at the first equals sign, so Environment=A=B gives the key Environment and
        // the value A=B.
        entries.insert(line.left(equals), line.mid(equals + 1));
    }
    return entries;
}

// The values of the keys that have a default, as text.
std::vector<std::pair<QString, QString>> deployDefaultedValues(const TServerSettings &s)
{
    // Each value travels with its key so that a failed comparison can name the setting. The order
    // is fixed here, which lets two results be compared index by index; a new setting with a
    // default has to be added to be covered.
    return {{QStringLiteral("Address"), s.Address},
            {QStringLiteral("HttpsPort"), QString::number(s.HttpsPort)},
            {QStringLiteral("HttpPort"), QString::number(s.HttpPort)},
            {QStringLiteral("PoolSize"), QString::number(s.PoolSize)},
            {QStringLiteral("PoolWaitMs"), QString::number(s.PoolWaitMs)},
            {QStringLiteral("Workers"), QString::number(s.Workers)},
            {QStringLiteral("UseQueue"), s.UseQueue ? QStringLiteral("true") : QStringLiteral("false")},
            {QStringLiteral("MaxBodyBytes"), QString::number(s.MaxBodyBytes)},
            {QStringLiteral("LoggedContentBytes"), QString::number(s.LoggedContentBytes)},
            {QStringLiteral("LogFile"), s.LogFile},
            {QStringLiteral("EventLogSocket"), s.EventLogSocket},
            {QStringLiteral("PasswordRecoveryMinutes"), QString::number(s.PasswordRecoveryMinutes)},
            {QStringLiteral("OpenRequestsPerMinute"), QString::number(s.OpenRequestsPerMinute)},
            {QStringLiteral("LogChartMaxDays"), QString::number(s.LogChartMaxDays)},
            {QStringLiteral("LogQueueRecords"), QString::number(s.LogQueueRecords)},
            {QStringLiteral("LogDrainSeconds"), QString::number(s.LogDrainSeconds)},
            {QStringLiteral("LoginFailuresPerName"), QString::number(s.LoginFailuresPerName)},
            {QStringLiteral("LoginFailuresPerAddress"), QString::number(s.LoginFailuresPerAddress)},
            {QStringLiteral("LoginLockMinutes"), QString::number(s.LoginLockMinutes)},
            {QStringLiteral("AccountRequestsPerAddress"), QString::number(s.AccountRequestsPerAddress)},
            {QStringLiteral("AccountRequestsAddressMinutes"), QString::number(s.AccountRequestsAddressMinutes)},
            {QStringLiteral("AccountRequestsPerEmail"), QString::number(s.AccountRequestsPerEmail)},
            {QStringLiteral("AccountRequestsEmailMinutes"), QString::number(s.AccountRequestsEmailMinutes)},
            {QStringLiteral("SmtpHost"), s.SmtpHost},
            {QStringLiteral("SmtpPort"), s.SmtpPort},
            {QStringLiteral("SmtpUser"), s.SmtpUser},
            {QStringLiteral("SmtpPassword"), s.SmtpPassword},
            {QStringLiteral("SmtpSender"), s.SmtpSender},
            {QStringLiteral("WebAppBaseUrl"), s.WebAppBaseUrl},
            {QStringLiteral("EmailTemplateFolder"), s.EmailTemplateFolder},
            {QStringLiteral("JwtSecret"), s.JwtSecret},
            {QStringLiteral("TenantPasswordKey"), s.TenantPasswordKey},
            {QStringLiteral("TenantModules"), s.TenantModules},
            {QStringLiteral("GlobalDatabase"), s.GlobalDatabase}};
}

// An environment in which no setting comes from outside the file, plus the given overrides.
QProcessEnvironment deployEnvironment(const QList<std::pair<QString, QString>> &overrides)
{
    // Starting from the real environment keeps what the child needs to run at all, such as PATH;
    // only the server's own variables are taken out.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a separate list, so removing entries inside the loop does not disturb the
    // iteration.
    for (const QString &name : environment.keys())
        if (name.startsWith(QLatin1String("TARVIK_SERVER_")))
            environment.remove(name);
    // The overrides go in after the removal, otherwise they would be deleted along with the
    // inherited variables of the same prefix.
    for (const auto &[key, value] : overrides)
        environment.insert(TServerSettings::EnvironmentName(key), value);
    return environment;
}

// Expects one JSON object per line. A line caught half written does not parse and yields an empty
// message, so a polling caller simply finds the full text on a later pass.
QStringList deployLogMessages(const QString &logFile)
{
    QStringList messages;
    for (const QByteArray &line : deployRead(logFile).split('\n'))
        if (!line.isEmpty())
            messages << QJsonDocument::fromJson(line).object().value(QStringLiteral("message")).toString();
    return messages;
}

// Tells whether something accepts TCP connections on the loopback port, waiting at most one
// second; a refused connection gives false.
bool deployPortOpen(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    return socket.waitForConnected(1000);
}

} // namespace

TEST(DeployFilesTest, TheExampleHoldsEveryKeyWithItsDefaultACommentAndNoSecret)
{
    const QString example = deployExamplePath();
    const QStringList lines = QString::fromUtf8(deployRead(example)).split(QLatin1Char('\n'));
    QSettings ini(example, QSettings::IniFormat);
    for (const QString &key : TServerSettings::Keys()) {
        EXPECT_TRUE(ini.contains(key)) << qPrintable(key);
        // The pattern has to match the whole line from its start, so HttpPort does not find the
        // HttpsPort line, nor a mention of the key inside a comment.
        const qsizetype line = lines.indexOf(QRegularExpression(QStringLiteral("^%1=.*").arg(key)));
        // A missing key gives -1, and index 0 would have no line above it. Both must end the test
        // here, because the next check reads the entry at line - 1.
        ASSERT_GT(line, 0) << qPrintable(key);
        EXPECT_TRUE(lines.at(line - 1).startsWith(QLatin1Char(';'))) << "no comment above " << qPrintable(key);
    }
    for (const char *secret : {"JwtSecret", "SmtpPassword", "TenantPasswordKey"})
        EXPECT_TRUE(ini.value(QLatin1String(secret)).toString().isEmpty()) << secret;
    for (const char *database : {"ConfigDatabase", "AccessDatabase", "LogDatabase"}) {
        // A database URL can carry a password between the user name and the host, so the value is
        // parsed and that part alone is looked at.
        const QUrl url(ini.value(QLatin1String(database)).toString());
        EXPECT_TRUE(url.isValid()) << database;
        EXPECT_TRUE(url.password().isEmpty()) << database;
    }

    // Read as the server reads it, the example changes no default.
    const QProcessEnvironment saved = QProcessEnvironment::systemEnvironment();
    // Load runs inside the test process here, so the variables have to leave this process's own
    // environment; a prepared child environment would not help.
    for (const QString &name : saved.keys())
        if (name.startsWith(QLatin1String("TARVIK_SERVER_")))
            qunsetenv(name.toLatin1().constData());
    const auto loaded = deployDefaultedValues(TServerSettings::Load(example));
    // Restored from the snapshot before the first assertion that could leave the test, so later
    // tests and child processes see the environment as it was.
    for (const QString &name : saved.keys())
        if (name.startsWith(QLatin1String("TARVIK_SERVER_")))
            qputenv(name.toLatin1().constData(), saved.value(name).toUtf8());
    // A default-constructed settings object is the reference, so changing a default in the code
    // without changing the example fails below.
    const auto defaults = deployDefaultedValues(TServerSettings());
    // Must stop the test on a difference, since the loop indexes both lists with one counter.
    ASSERT_EQ(loaded.size(), defaults.size());
    for (size_t i = 0; i < loaded.size(); ++i)
        EXPECT_EQ(loaded[i].second, defaults[i].second) << qPrintable(loaded[i].first);
}

TEST(DeployFilesTest, TheFiveTemplatesAreUtf8WithoutMarkAndCarryTheirPlaceholders)
{
    // Each template is listed with the placeholders its text must contain. A renamed placeholder
    // has to be changed here as well.
    const QList<std::pair<QString, QStringList>> templates{
        {QStringLiteral("usuario_solicitacao_cadastro.html"), {QStringLiteral("{{USUARIO_EMAIL}}"), QStringLiteral("{{LINK_ATIVACAO}}")}},
        {QStringLiteral("usuario_confirmacao_cadastro.html"), {QStringLiteral("{{USUARIO_EMAIL}}"), QStringLiteral("{{LINK}}")}},
        {QStringLiteral("usuario_solicitacao_recuperacao_senha.html"),
         {QStringLiteral("{{USUARIO_EMAIL}}"), QStringLiteral("{{LINK_ATIVACAO}}")}},
        {QStringLiteral("usuario_confirmacao_recuperacao_senha.html"), {QStringLiteral("{{USUARIO_EMAIL}}"), QStringLiteral("{{LINK}}")}},
        {QStringLiteral("usuario_erro_confirmacao_cadastro.html"), {QStringLiteral("{{MOTIVO}}"), QStringLiteral("{{LINK}}")}},
    };
    const QDir folder(QDir(TestPath("deploy")).filePath(QStringLiteral("email")));
    // Comparing the counts catches a template added to the folder but not to this list; the loop
    // below would only notice a missing one.
    EXPECT_EQ(folder.entryList({QStringLiteral("*.html")}, QDir::Files).size(), templates.size());
    for (const auto &[name, placeholders] : templates) {
        const QByteArray bytes = deployRead(folder.filePath(name));
        ASSERT_FALSE(bytes.isEmpty()) << qPrintable(name);
        // Looked for in the raw bytes because the decoder drops a leading byte order mark, so the
        // decoded text would no longer show it.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << qPrintable(name);
        QStringDecoder decoder(QStringDecoder::Utf8);
        // The decoding takes place in this conversion to QString, so hasError() is meaningful only
        // after it.
        const QString text = decoder(bytes);
        EXPECT_FALSE(decoder.hasError()) << qPrintable(name);
        // Accepts both the quoted attribute of a meta charset tag and the unquoted form used
        // inside a content attribute.
        EXPECT_TRUE(text.contains(QStringLiteral("charset=\"utf-8\"")) || text.contains(QStringLiteral("charset=utf-8")))
            << qPrintable(name);
        for (const QString &placeholder : placeholders)
            EXPECT_TRUE(text.contains(placeholder)) << qPrintable(name) << " " << qPrintable(placeholder);
    }
}

TEST(DeployFilesTest, TheUnitRunsTheInstalledExecutableOnTheInstalledConfiguration)
{
    const QMultiMap<QString, QString> unit = deployUnitEntries(deployRead(TestPath("unit_file")));
    // values() returns every ExecStart entry, so this demands exactly one, with this exact command
    // line.
    EXPECT_EQ(unit.values(QStringLiteral("ExecStart")),
              QStringList{TestPath("installed_executable") + QStringLiteral(" --config ") + TestPath("installed_config")});
    EXPECT_EQ(unit.value(QStringLiteral("WorkingDirectory")), TestPath("installed_working_dir"));
    // systemd runs a system service without a User entry as root, so an absent entry is as wrong
    // as root itself.
    const QString user = unit.value(QStringLiteral("User"));
    EXPECT_FALSE(user.isEmpty());
    EXPECT_NE(user, QStringLiteral("root"));
    // These entries depend on each other. The capability lets a user other than root bind ports
    // below 1024, and ProtectSystem=strict makes the file system read-only, so ReadWritePaths must
    // open the log folder again. SIGTERM is the signal the run test below sends to check an
    // orderly stop.
    const QList<std::pair<QString, QString>> fixed{
        {QStringLiteral("AmbientCapabilities"), QStringLiteral("CAP_NET_BIND_SERVICE")},
        {QStringLiteral("Restart"), QStringLiteral("on-failure")},
        {QStringLiteral("KillSignal"), QStringLiteral("SIGTERM")},
        {QStringLiteral("NoNewPrivileges"), QStringLiteral("true")},
        {QStringLiteral("ProtectSystem"), QStringLiteral("strict")},
        {QStringLiteral("PrivateTmp"), QStringLiteral("true")},
        {QStringLiteral("ReadWritePaths"), QStringLiteral("/var/log/tarvik-server")},
    };
    for (const auto &[key, value] : fixed)
        EXPECT_EQ(unit.value(key), value) << qPrintable(key);
}

TEST(DeployFilesTest, InstallLaysOutWhatTheUnitNames)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess install;
    // --prefix redirects the install into the temporary folder, so the test leaves the configured
    // prefix untouched.
    install.start(TestPath("cmake"), {QStringLiteral("--install"), TestPath("build_dir"), QStringLiteral("--prefix"), root.path()});
    // Two minutes, given explicitly because QProcess waits only 30 seconds by default.
    ASSERT_TRUE(install.waitForFinished(120000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().constData();
    // The configured prefix is replaced by the one given to the install.
    const QString prefix = TestPath("install_prefix");
    // Cuts the prefix off by length and puts the temporary root in front: with prefix /opt/app and
    // root /tmp/r, /opt/app/bin/x becomes /tmp/r/bin/x. It holds only for paths that begin with
    // the prefix.
    auto installed = [&](const QString &path) { return root.path() + path.mid(prefix.size()); };
    for (const char *name : {"installed_executable", "installed_unit", "installed_working_dir"})
        EXPECT_TRUE(QFileInfo::exists(installed(TestPath(name)))) << name;
    EXPECT_TRUE(QFileInfo(installed(TestPath("installed_executable"))).isExecutable());
    // The install is expected to deliver the configuration under the name with .example added to
    // the path the unit uses.
    EXPECT_TRUE(QFileInfo::exists(installed(TestPath("installed_config")) + QStringLiteral(".example")));
    EXPECT_EQ(QDir(installed(TestPath("installed_working_dir")) + QStringLiteral("/email"))
                  .entryList({QStringLiteral("*.html")}, QDir::Files)
                  .size(),
              5);
    // Byte equality shows that the unit checked in the previous test is the very one that gets
    // installed.
    EXPECT_EQ(deployRead(installed(TestPath("installed_unit"))), deployRead(TestPath("unit_file")));
}

TEST(DeployFilesTest, TheStartScriptParses)
{
    QProcess bash;
    // With -n bash reads the script and reports syntax errors without executing any command, so no
    // server is started.
    bash.start(QStringLiteral("bash"), {QStringLiteral("-n"), TestPath("run_server_script")});
    ASSERT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().constData();
}

// Runs the server executable on the unmodified example file. GoogleTest builds a new fixture
// object for each test, so each run has its own ports, temporary folder and log file.
class DeployExampleTest : public PostgresTest {
protected:
    // The example configuration with the test's databases, certificate, ports and log file.
    QList<std::pair<QString, QString>> Overrides(bool withSecret)
    {
        // One test database serves as configuration, access and log database alike.
        const QString database = DatabaseUrl(*Pg);
        QList<std::pair<QString, QString>> overrides{
            {QStringLiteral("Address"), QStringLiteral("127.0.0.1")},
            {QStringLiteral("HttpsPort"), QString::number(HttpsPort)},
            {QStringLiteral("HttpPort"), QString::number(HttpPort)},
            {QStringLiteral("CertificateFile"), QString::fromStdString(Certificate.CertificateFile())},
            {QStringLiteral("PrivateKeyFile"), QString::fromStdString(Certificate.KeyFile())},
            {QStringLiteral("ConfigDatabase"), database},
            {QStringLiteral("AccessDatabase"), database},
            {QStringLiteral("LogDatabase"), database},
            {QStringLiteral("PoolSize"), QStringLiteral("2")},
            {QStringLiteral("Workers"), QStringLiteral("2")},
            {QStringLiteral("LogFile"), LogFile()},
            {QStringLiteral("EventLogSocket"), SharedSyslog().Path()},
        };
        // Without this entry JwtSecret is left to the example file, which is how the second test
        // provokes the refusal to start.
        if (withSecret)
            overrides.append({QStringLiteral("JwtSecret"), Secret});
        return overrides;
    }

    // Returns void because ASSERT macros require it. A failed ASSERT leaves only this method, so
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Start(QProcess &server, bool withSecret)
    {
        server.setProcessEnvironment(deployEnvironment(Overrides(withSecret)));
        // Like the installed working directory, this folder holds the email subfolder with the
        // templates.
        server.setWorkingDirectory(TestPath("deploy"));
        server.start(TestPath("tarvik_server"), {QStringLiteral("--config"), deployExamplePath()});
        // Confirms only that the process was launched. Whether it is ready to answer must be
        // learned from its log.
        ASSERT_TRUE(server.waitForStarted());
    }

    QString LogFile() const { return Dir.filePath(QStringLiteral("server.log")); }

    TTestCertificate Certificate;
    QTemporaryDir Dir;
    int HttpsPort = FreePort();
    int HttpPort = FreePort();
    const QString Secret = QStringLiteral("deploy-test-secret-0123456789abcdef");
};

TEST_F(DeployExampleTest, AnswersPingAndLoginThenStopsOnSigterm)
{
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(Start(server, true));
    // Waits for the log line that reports the start, since a request sent earlier could meet a
    // closed port. The text must equal the server's message exactly.
    ASSERT_TRUE(WaitFor([&] { return deployLogMessages(LogFile()).contains(QStringLiteral("Servidores iniciados.")); }, 30000))
        << server.readAllStandardError().constData();

    const THttpReply ping = HttpCall(QStringLiteral("GET"), QStringLiteral("http://127.0.0.1:%1/util/UtilService/Ping").arg(HttpPort));
    EXPECT_EQ(ping.Status, 200);
    EXPECT_EQ(ping.Json().value(QStringLiteral("value")).toString(), QStringLiteral("Pong"));

    // The account is made up, so success here is a well-formed refusal: status 400 with the reason
    // under error.message. This call also covers the HTTPS port, while the ping used the plain
    // one.
    const THttpReply login = HttpCall(QStringLiteral("POST"), QStringLiteral("https://localhost:%1/login/LoginService/Login").arg(HttpsPort),
                                      R"({"Login":"x","Senha":"y","Sistema":"Z"})", {}, &Certificate);
    EXPECT_EQ(login.Status, 400);
    const QString message = login.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    EXPECT_EQ(message, QStringLiteral("O usuário informado não corresponde a nenhuma conta.")) << login.Body.constData();

    ::kill(pid_t(server.processId()), SIGTERM);
    ASSERT_TRUE(server.waitForFinished(30000));
    // A process killed by the signal itself would be reported as CrashExit, so a normal exit with
    // code 0 shows that the server handled SIGTERM and ended on its own.
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0) << server.readAllStandardError().constData();
    // Read again after the process has ended, so the lines written during the shutdown are
    // included.
    const QStringList messages = deployLogMessages(LogFile());
    EXPECT_TRUE(messages.contains(QStringLiteral("Servidores parados.")));
    // Searches the raw file and not the parsed messages, so the secret is found in whichever field
    // of a record it might appear.
    EXPECT_FALSE(deployRead(LogFile()).contains(Secret.toUtf8()));
}

TEST_F(DeployExampleTest, WithoutTheSecretItEndsNamingItAndOpensNoPort)
{
    QProcess server;
    ASSERT_NO_FATAL_FAILURE(Start(server, false));
    // A server that kept running without its secret would fail here by timeout.
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_NE(server.exitCode(), 0);
    // The setting's name must reach the error output, where whoever starts the program by hand
    // sees it; the last check demands it in the log too.
    EXPECT_TRUE(QString::fromUtf8(server.readAllStandardError()).contains(QStringLiteral("JwtSecret")));
    EXPECT_FALSE(deployPortOpen(HttpPort));
    EXPECT_FALSE(deployPortOpen(HttpsPort));
    // The check comes before any listener is built.
    const QStringList messages = deployLogMessages(LogFile());
    EXPECT_FALSE(messages.contains(QStringLiteral("Servidor GlobalServer iniciado.")));
    // filter() keeps messages that contain the name anywhere, so the wording around it may change
    // freely.
    EXPECT_FALSE(messages.filter(QStringLiteral("JwtSecret")).isEmpty());
}
