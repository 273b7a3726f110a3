// The HTTP platform pieces that need no database: prefix matching, base URLs, the pool.

#include "ServerTestSupport.h"

#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Http.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Tarvik;

TEST(HttpRouting, LongestPrefixOnSegmentBoundariesIgnoringCase)
{
    const QStringList prefixes{QStringLiteral("/log"), QStringLiteral("/demo/log"), QStringLiteral("/logservice"),
                               QStringLiteral("/demo")};
    const std::pair<const char *, int> cases[] = {
        {"/log", 0},          {"/log/x/y", 0},   {"/LOG/X", 0},       {"/logs", -1},
        {"/logservice/a", 2}, {"/demo/log/a", 1}, {"/demo/logx", 3},   {"/Demo", 3},
        {"/", -1},            {"", -1},           {"/util/Ping", -1},
    };
    for (const auto &[path, index] : cases)
        EXPECT_EQ(MatchPrefix(prefixes, QString::fromLatin1(path)), index) << path;
}

TEST(HttpRouting, BaseUrlsAreTakenApart)
{
    const THttpBaseUrl url = THttpBaseUrl::Parse(QStringLiteral("https://+:443/demo/log/"));
    EXPECT_EQ(url.Scheme, QStringLiteral("https"));
    EXPECT_EQ(url.Host, QStringLiteral("+"));
    EXPECT_EQ(url.Port, 443);
    EXPECT_EQ(url.Path, QStringLiteral("/demo/log"));
    for (const char *bad : {"ftp://+:21/x", "http://+/x", "http://+:0/x", "http://+:70000/x", "+:2001/util"})
        EXPECT_THROW(THttpBaseUrl::Parse(QString::fromLatin1(bad)), EHttpServerError) << bad;
}

class ConnectionPoolTest : public PostgresTest {};

TEST_F(ConnectionPoolTest, WaitsForAFreePlaceThenGivesUp)
{
    const auto pool = TDBConnectionPool::Create(Pg->SqlConnection(), 1, 100);
    {
        IDBConnectionPtr first = pool->GetConnection();
        // The same thread gets its own connection again without a second place.
        IDBConnectionPtr again = pool->GetConnection();
        EXPECT_EQ(first.get(), again.get());
        EXPECT_EQ(pool->InUse(), 1);
        bool timedOut = false;
        std::thread([&] {
            try {
                pool->GetConnection();
            } catch (const EConnectionPoolTimeout &) {
                timedOut = true;
            }
        }).join();
        EXPECT_TRUE(timedOut);
    }
    EXPECT_EQ(pool->InUse(), 0);
    // Another thread gets a clone of its own, which works.
    bool worked = false;
    std::thread([&] {
        IDBConnectionPtr connection = pool->GetConnection();
        connection->Connect();
        worked = connection->IsConnected();
    }).join();
    EXPECT_TRUE(worked);
    EXPECT_EQ(pool->InUse(), 0);
}
