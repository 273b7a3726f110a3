/*
 * Exercises the utility layer: GUID texts, user name, e-mail and pattern checks, machine
 * information, event log entries, and the user and permission interfaces. The event log tests name
 * a datagram socket of their own in the core settings and read back the text that arrives there. A
 * log handle belongs to a thread and keeps the source it was opened with, so these tests write
 * from fresh threads or a forked child to start from a known state.
 */
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.Utils.EventLog.h"
#include "Tarvik.Utils.Helpers.h"
#include "Tarvik.Utils.MachineInfo.h"
#include "Tarvik.Utils.RegularExpressions.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

using namespace Tarvik;

TEST(GuidTexts, LowerCaseWithoutBraces)
{
    const QUuid guid(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    EXPECT_EQ(TUtilsHelper::GuidToString(guid), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    // In a random (version 4) GUID the third group starts with 4 and the fourth with 8, 9, a or b.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    const QString a = TUtilsHelper::NewStringGuid36();
    EXPECT_TRUE(v4.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, TUtilsHelper::NewStringGuid36());
    TMemoryUtils::Clean(); // never fails
}

TEST(Patterns, IsUsername)
{
    // The length limit lies between 20 and 21 characters, and capitals, accents and spaces are
    // refused. The entry ending in a line feed matters because a plain $ in PCRE also matches just
    // before a final line feed and would let it through.
    struct Case {
        QString input;
        bool valid;
    } cases[] = {
        {"joao_1", true},           {"joao-silva", true},           {"joao1", false},
        {QString(20, 'a'), true},   {QString(21, 'a'), false},      {"Joao_1", false},
        {"joao_1\n", false},        {"joão_silva", false},          {"joao silva", false},
        {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRegularExpressionsUtils::IsUsername(c.input), c.valid) << c.input.toStdString();
}

TEST(Patterns, IsEmail)
{
    // One @ with text on both sides is enough, so "a@b" passes without a dot in the domain. White
    // space is refused anywhere, a final line feed included.
    struct Case {
        QString input;
        bool valid;
    } cases[] = {
        {"joao.silva_1%+-@pref-municipal.gov.br", true},
        {"a@b", true},
        {"jo ao@x.com", false},
        {"a@@b.com", false},
        {"a@b@c.com", false},
        {"a@", false},
        {"@b.com", false},
        {"a@b.com\n", false},
        {"a@b.com ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRegularExpressionsUtils::IsEmail(c.input), c.valid) << c.input.toStdString();
}

TEST(Patterns, IsMatchFollowsPcreAndIgnoresEmptyMatches)
{
    // A match of length zero does not count: "x*" on "abc" finds only empty matches and gives
    // false. On "axc" the first match, at position 0, is empty too, so the search has to go on to
    // the x at position 1. "^abc$" accepts "abc\n" because $ matches before a final line feed.
    struct Case {
        QString expr, input;
        bool matches;
    } cases[] = {
        {"\\d+", "ab12", true}, {"abc", "ABC", false}, {"x*", "abc", false},
        {"x*", "axc", true},    {"^abc$", "abc\n", true}, {"^$", "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TRegularExpressionsUtils::IsMatch(c.expr, c.input), c.matches) << c.expr.toStdString();
    // A pattern that does not compile raises instead of counting as no match.
    EXPECT_THROW(TRegularExpressionsUtils::IsMatch(QStringLiteral("(a"), QStringLiteral("a")), ETarvikCoreException);
}

TEST(MachineInfo, EnvironmentTextListsTheVariablesInOrder)
{
    const QByteArray savedClient = qgetenv("CLIENTNAME");
    // Tells a variable that was unset from one that was empty, since qgetenv gives an empty array
    // for both.
    const bool hadClient = qEnvironmentVariableIsSet("CLIENTNAME");
    qunsetenv("CLIENTNAME");
    qputenv("TEMP", "/tmp/tarvik");
    const QString text = TMachineInfoUtils::getVariaveisAmbiente();
    if (hadClient)
        qputenv("CLIENTNAME", savedClient);
    qunsetenv("TEMP");

    EXPECT_FALSE(text.contains(QLatin1Char('\n')));
    // The separator is a lone carriage return, and none follows the last variable, or the split
    // would yield a 28th, empty piece.
    const QStringList lines = text.split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 27);
    // Just the name is compared, as the value depends on the machine.
    EXPECT_EQ(lines[0].section(" = ", 0, 0), "ALLUSERSPROFILE");
    // An unset variable keeps its line, with nothing after the equals sign, so the positions of
    // the others do not shift.
    EXPECT_EQ(lines[2], "CLIENTNAME = ");
    EXPECT_EQ(lines[21], "TEMP = /tmp/tarvik");
    EXPECT_EQ(lines[26].section(" = ", 0, 0), "WINDIR");
}

TEST(MachineInfo, AddressesUserAndSystem)
{
    // The entry put in beforehand shows that addresses are appended and the list is not cleared.
    QStringList list = {QStringLiteral("kept")};
    TMachineInfoUtils::getIPAddressList(list);
    ASSERT_GE(list.size(), 1);
    EXPECT_EQ(list[0], "kept");
    for (const QString &ip : list.mid(1)) {
        const QHostAddress address(ip);
        EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol) << ip.toStdString();
        EXPECT_FALSE(address.isLoopback());
    }
    // getIP answers the first address of the list; on a machine with loopback alone, value(1) is
    // empty and so must getIP be.
    EXPECT_EQ(TMachineInfoUtils::getIP(), list.value(1));

    const QString user = TMachineInfoUtils::getSOUsername();
    EXPECT_FALSE(user.isEmpty());
    EXPECT_EQ(user, user.trimmed());
    EXPECT_FALSE(TMachineInfoUtils::getSO().isEmpty());
}

namespace {

// Plays the system log: a datagram socket bound in a temporary folder, named in the settings.
class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the first assertion: googletest runs TearDown even when SetUp stops early,
        // and TearDown puts FSaved back.
        FSaved = CoreSettings();
        ASSERT_TRUE(FDir.isValid());
        const QByteArray path = FDir.filePath(QStringLiteral("log")).toLocal8Bit();
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        ASSERT_GE(FSocket, 0);
        // Zeroed, so that the path copied in without its terminator still ends in a zero byte.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
        // The socket has to be bound before the settings name it, because binding creates the file
        // that the log writes to.
        ASSERT_EQ(::bind(FSocket, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
        TCoreSettings settings = FSaved;
        settings.EventLogSocket = QString::fromLocal8Bit(path);
        SetCoreSettings(settings);
    }
    void TearDown() override
    {
        ::close(FSocket);
        SetCoreSettings(FSaved);
    }

    // The entries received so far.
    QStringList Received()
    {
        QStringList entries;
        char buffer[4096];
        for (;;) {
            // Each recv takes one whole datagram, that is one entry. A local datagram is queued by
            // the time its send returns, so an empty queue, reported as -1 because of
            // MSG_DONTWAIT, means that all entries have been read.
            const ssize_t n = ::recv(FSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n < 0)
                return entries;
            entries << QString::fromUtf8(buffer, n);
        }
    }

    // Runs the work on a thread of its own, so that it starts without a handle.
    static void OnNewThread(const std::function<void()> &work)
    {
        std::thread thread(work);
        // Joining makes sure the entries are queued before the caller reads them, and lets the
        // work capture the caller's locals by reference.
        thread.join();
    }

    QTemporaryDir FDir;
    int FSocket = -1;
    TCoreSettings FSaved;
};

// Matches an entry such as "<14>Mar  5 10:02:03 TarvikServer[123]: text", where a day below 10 is
// padded with a space. Source and message are escaped so that their punctuation is taken
// literally.
QString entryPattern(int priority, const QString &source, const QString &message)
{
    return QStringLiteral("^<%1>[A-Z][a-z]{2} [ 1-3][0-9] \\d\\d:\\d\\d:\\d\\d %2\\[%3\\]: %4$")
        .arg(priority)
        .arg(QRegularExpression::escape(source))
        .arg(getpid())
        .arg(QRegularExpression::escape(message));
}

} // namespace

TEST_F(EventLogTest, EntriesCarryTypeSourceAndMessage)
{
    OnNewThread([] {
        TEventLog log(QStringLiteral("TarvikServer"));
        log.WriteInfo(QStringLiteral("Servidor iniciado"));
        log.WriteWarning(QStringLiteral("Certificado vence em 5 dias"));
        log.WriteError(QStringLiteral("Falha: conexão recusada"));
        log.AddEventSourceToRegistry();
    });
    const QStringList entries = Received();
    // Three entries for four calls: AddEventSourceToRegistry writes none.
    ASSERT_EQ(entries.size(), 3);
    // Syslog priority is facility times 8 plus severity. With facility 1 (user), information is 8
    // + 6 = 14, warning 8 + 4 = 12 and error 8 + 3 = 11.
    EXPECT_TRUE(QRegularExpression(entryPattern(14, "TarvikServer", "Servidor iniciado")).match(entries[0]).hasMatch())
        << entries[0].toStdString();
    EXPECT_TRUE(QRegularExpression(entryPattern(12, "TarvikServer", "Certificado vence em 5 dias")).match(entries[1]).hasMatch());
    EXPECT_TRUE(QRegularExpression(entryPattern(11, "TarvikServer", "Falha: conexão recusada")).match(entries[2]).hasMatch());
}

TEST_F(EventLogTest, AThreadWritesWithTheSourceOfItsFirstWriterUntilALogIsDestroyed)
{
    OnNewThread([] {
        TEventLog first(QStringLiteral("Primeiro"));
        {
            TEventLog second(QStringLiteral("Segundo"));
            // This write opens the thread's handle as "Primeiro", so the next one goes out under
            // that name too, although it is made through "Segundo".
            first.WriteInfo(QStringLiteral("a"));
            second.WriteInfo(QStringLiteral("b"));
        } // closes this thread's handle
        // The handle was closed with the inner log, so this write opens a new one, again as
        // "Primeiro".
        first.WriteInfo(QStringLiteral("c"));
    });
    OnNewThread([] { TEventLog(QStringLiteral("Outro")).WriteInfo(QStringLiteral("d")); });
    const QStringList entries = Received();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_TRUE(entries[0].endsWith("Primeiro[" + QString::number(getpid()) + "]: a"));
    EXPECT_TRUE(entries[1].endsWith("Primeiro[" + QString::number(getpid()) + "]: b"));
    EXPECT_TRUE(entries[2].endsWith("Primeiro[" + QString::number(getpid()) + "]: c"));
    EXPECT_TRUE(entries[3].endsWith("Outro[" + QString::number(getpid()) + "]: d"));
}

TEST_F(EventLogTest, AForkedChildWritesItsOwnProcessId)
{
    TEventLog(QStringLiteral("Pai")).WriteInfo(QStringLiteral("antes")); // the parent's id is known now
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TEventLog(QStringLiteral("Filho")).WriteInfo(QStringLiteral("depois"));
        // Leaves at once; returning would have the child carry on with the test run and remove the
        // temporary folder the parent still uses.
        _exit(0);
    }
    int status = 0;
    // Waiting for the child guarantees that its entry is queued, and second, when the socket is
    // read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const QStringList entries = Received();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].endsWith("Pai[" + QString::number(getpid()) + "]: antes")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].endsWith("Filho[" + QString::number(child) + "]: depois")) << entries[1].toStdString();
}

TEST_F(EventLogTest, UnreachableSystemLogRaises)
{
    TCoreSettings settings = CoreSettings();
    settings.EventLogSocket = FDir.filePath(QStringLiteral("missing"));
    SetCoreSettings(settings);
    QString message;
    OnNewThread([&] {
        TEventLog log(QStringLiteral("TarvikServer"));
        // Caught inside the thread, because an exception leaving a std::thread ends the process.
        try {
            log.WriteError(QStringLiteral("x"));
        } catch (const Exception &e) {
            message = e.Message();
        }
    });
    EXPECT_EQ(message, "Could not obtain Event Log handle.");
}

namespace {

// Stores just the user name; the other members are stubs that make the class concrete.
class TTestUser : public IUser {
public:
    QString getUsuario() const override { return FUsuario; }
    QString getEmail() const override { return {}; }
    QString getFone() const override { return {}; }
    QString getSenha() const override { return {}; }
    QString getNome() const override { return {}; }
    QString getHash() const override { return {}; }
    void setUsuario(const QString &Value) override { FUsuario = Value; }
    void setEmail(const QString &) override {}
    void setFone(const QString &) override {}
    void setSenha(const QString &) override {}
    void setNome(const QString &) override {}
    void setHash(const QString &) override {}
    QString getGrupos() const override { return {}; }
    QString getSituacao() const override { return {}; }
    QString getProximoAcesso() const override { return {}; }
    QString getAlterarSenha() const override { return {}; }
    void setGrupos(const QString &) override {}
    void setSituacao(const QString &) override {}
    void setProximoAcesso(const QString &) override {}
    void setAlterarSenha(const QString &) override {}

private:
    QString FUsuario;
};

} // namespace

TEST(SecurityInterfaces, OneValueThroughEitherInterfaceAndPermissionNodes)
{
    TTestUser user;
    // The value is written through the login interface and read back through IUser, which must
    // reach the same field.
    IUserLogin &login = user;
    login.setUsuario(QStringLiteral("ADMIN"));
    EXPECT_EQ(static_cast<IUser &>(user).getUsuario(), "ADMIN");

    const auto node = RPermissionAttributes::Create(
        QStringLiteral("CADASTRO"), QStringLiteral("Cadastros"),
        {RPermissionAttributes::Create(QStringLiteral("CADASTRO.IMOVEL"), QStringLiteral("Imóveis"), {})});
    EXPECT_EQ(node.Name, "CADASTRO");
    ASSERT_EQ(node.Permissions.size(), 1u);
    EXPECT_EQ(node.Permissions[0].Description, "Imóveis");
}
