// How the logging middleware renders headers and bodies and picks the level of a response.

#include "Tarvik.Middleware.Logging.h"

#include <gtest/gtest.h>

using namespace Tarvik;

TEST(LoggingMiddleware, BodiesAreDecodedByMarkThenUtf8ThenWindows1252)
{
    struct Case {
        const char *Name;
        QByteArray Bytes;
        qint64 Limit;
        QString Text;
    };
    const Case cases[] = {
        {"empty", {}, 100, QString()},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + QStringLiteral("ação").toUtf8(), 100, QStringLiteral("ação")},
        {"utf-8 without mark", QStringLiteral("ação").toUtf8(), 100, QStringLiteral("ação")},
        {"utf-16 little-endian", QByteArray("\xFF\xFE" "a\0\xE7\0", 6), 100, QStringLiteral("aç")},
        {"utf-16 big-endian", QByteArray("\xFE\xFF\0a\0\xE7", 6), 100, QStringLiteral("aç")},
        {"windows-1252", QByteArray("a\xE7\xE3o \x80"), 100, QStringLiteral("ação €")},
        {"nul dropped", QByteArray("a\0b", 3), 100, QStringLiteral("ab")},
        {"cut at the limit", QByteArray("abcdef"), 4, QStringLiteral("abcd[truncated 2 bytes]")},
        {"cut inside a character", QStringLiteral("aç").toUtf8(), 2, QStringLiteral("a[truncated 1 bytes]")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TLoggingMiddleware::ContentText(c.Bytes, c.Limit), c.Text) << c.Name;
}

TEST(LoggingMiddleware, HeadersAreLinesWithoutCredentials)
{
    const THttpHeaders headers{{QStringLiteral("Host"), QStringLiteral("a")},
                               {QStringLiteral("authorization"), QStringLiteral("Bearer abc")},
                               {QStringLiteral("Cookie"), QStringLiteral("sessao=abc")},
                               {QStringLiteral("set-cookie"), QStringLiteral("sessao=abc; HttpOnly")},
                               {QStringLiteral("X-Y"), QStringLiteral("1")}};
    EXPECT_EQ(TLoggingMiddleware::RenderHeaders(headers), QStringLiteral("Host: a\r\nX-Y: 1\r\n"));
    EXPECT_EQ(TLoggingMiddleware::RenderHeaders({}), QString());
}

TEST(LoggingMiddleware, ResponseLevelFollowsTheStatus)
{
    const std::pair<int, TLogLevel> cases[] = {{200, TLogLevel::Info}, {399, TLogLevel::Info}, {400, TLogLevel::Warn},
                                               {499, TLogLevel::Warn}, {500, TLogLevel::Fatal}, {503, TLogLevel::Fatal}};
    for (const auto &[status, level] : cases)
        EXPECT_EQ(TLoggingMiddleware::LevelOfStatus(status), level) << status;
}

TEST(LoggingMiddleware, SecretMembersOfARequestBodyAreLoggedAsStars)
{
    struct Case {
        const char *Name;
        QByteArray Body;
        QStringList Secrets; // declared by the route
        bool CarriesPassword;
        QString Logged;
    };
    const QStringList entity{QStringLiteral("Senha"), QStringLiteral("Codigo")};
    const Case cases[] = {
        {"nothing secret: the body as received", "{ \"b\": 1, \"a\": \"x\" }", {}, false,
         QStringLiteral("{ \"b\": 1, \"a\": \"x\" }")},
        {"an entity's secret column, nested", "{\"Entity\":{\"Usuario\":\"u1\",\"Senha\":\"segredo123\"}}", entity, false,
         QStringLiteral("{\"Entity\":{\"Senha\":\"***\",\"Usuario\":\"u1\"}}")},
        {"declared members in lists, any case", "[{\"codigo\":\"9f1\"},{\"codigo\":42}]", entity, false,
         QStringLiteral("[{\"codigo\":\"***\"},{\"codigo\":\"***\"}]")},
        {"named as a password anywhere; flags stay", "{\"x\":{\"NovaSenha\":\"n1\",\"SenhaDescartavel\":true,\"password\":null}}",
         {}, false, QStringLiteral("{\"x\":{\"NovaSenha\":\"***\",\"SenhaDescartavel\":true,\"password\":null}}")},
        {"a code as an operation parameter", "{\"Codigo\":\"123456\",\"Token\":\"t\",\"Item\":{\"Codigo\":\"7\"}}", {}, false,
         QStringLiteral("{\"Codigo\":\"***\",\"Item\":{\"Codigo\":\"7\"},\"Token\":\"***\"}")},
        {"unreadable with secrets: not logged", "{\"Entity\":{\"Senha\":\"segredo123\"", entity, false, QString()},
        {"unreadable without secrets: as received", "a=1&b=2", {}, false, QStringLiteral("a=1&b=2")},
        {"a password route: not logged", "{\"x\":1}", {}, true, QString()},
    };
    for (const Case &c : cases) {
        TRouteMarks marks;
        marks.SecretMembers = c.Secrets;
        marks.CarriesPassword = c.CarriesPassword;
        EXPECT_EQ(TLoggingMiddleware::RequestContentText(c.Body, marks, 1000), c.Logged) << c.Name;
    }
}
