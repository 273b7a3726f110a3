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

TEST(LoggingMiddleware, HeadersAreLinesWithoutAuthorization)
{
    const THttpHeaders headers{{QStringLiteral("Host"), QStringLiteral("a")},
                               {QStringLiteral("authorization"), QStringLiteral("Bearer abc")},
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
