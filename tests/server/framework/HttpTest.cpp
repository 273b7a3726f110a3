// The HTTP platform: prefix matching, base URLs, the pool, the listener's connections.

#include "ServerTestSupport.h"

#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Http.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <future>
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

namespace {

// Answers every request with its path below the prefix, then its body (if any) after a blank.
class TEchoModule : public THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;

protected:
    void ProcessRequest(THttpContext &context) override
    {
        context.Response.SetContentType(QStringLiteral("text/plain"));
        QByteArray answer = RelativePath(context.Request).toUtf8();
        if (!context.Request.Content.isEmpty())
            answer += ' ' + context.Request.Content;
        context.Response.SetContent(answer);
    }
};

// A plain TCP client that writes raw bytes and reads answers by their Content-Length.
class TRawClient {
public:
    explicit TRawClient(int port)
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(quint16(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Connected = ::connect(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        timeval wait{20, 0}; // a failure, not a hang
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    }
    ~TRawClient() { ::close(FSocket); }

    void Send(const QByteArray &bytes) { ASSERT_EQ(::send(FSocket, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL), bytes.size()); }

    // The next answer's status line and body; empty when the connection ended first.
    std::pair<QByteArray, QByteArray> Answer(bool toHead = false)
    {
        for (;;) {
            const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = FBuffer.left(headEnd);
                qsizetype length = 0;
                for (const QByteArray &line : head.split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (toHead || head.startsWith("HTTP/1.1 100 "))
                    length = 0; // an answer to a HEAD, or an interim one: no body
                if (FBuffer.size() >= headEnd + 4 + length) {
                    LastHead = head;
                    const QByteArray body = FBuffer.mid(headEnd + 4, length);
                    FBuffer.remove(0, headEnd + 4 + length);
                    const qsizetype statusEnd = head.indexOf('\r'); // none in a head of one line
                    return {statusEnd < 0 ? head : head.left(statusEnd), body};
                }
            }
            if (!Receive())
                return {};
        }
    }

    // True when the server closed the connection (after what it still sent).
    bool Closed()
    {
        while (Receive()) {
        }
        return FEnded;
    }

    bool Connected = false;
    QByteArray LastHead; // status line and headers of the last answer

private:
    bool Receive()
    {
        char buffer[4096];
        const ssize_t got = ::recv(FSocket, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            FEnded = got == 0 || errno == ECONNRESET;
            return false;
        }
        FBuffer.append(buffer, got);
        return true;
    }

    int FSocket = -1;
    QByteArray FBuffer;
    bool FEnded = false;
};

// An echo module served on a loopback port of its own.
std::shared_ptr<TEchoModule> servedEcho(int port)
{
    const auto module = std::make_shared<TEchoModule>(QStringLiteral("http://127.0.0.1:%1/echo").arg(port));
    THttpListenerConfig config;
    config.Address = QStringLiteral("127.0.0.1");
    THttpListeners::Add(module, config);
    return module;
}

} // namespace

TEST(HttpListener, KeepsConnectionsAliveAndEndsThemWhenAskedOrStopped)
{
    const int port = FreePort();
    const auto module = servedEcho(port);

    TRawClient client(port);
    ASSERT_TRUE(client.Connected);
    // Two requests in one write, then one more on the same connection after a pause.
    client.Send("GET /echo/a HTTP/1.1\r\nHost: x\r\n\r\nGET /echo/b HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/a")));
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/b")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client.Send("GET /echo/c HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/c")));
    // What is not HTTP is refused and ends the connection.
    client.Send(QByteArray(40, 'X') + " /echo/x HTTP/1.1\r\n\r\n"); // a method too long to be one
    EXPECT_EQ(client.Answer().first, QByteArray("HTTP/1.1 400 Bad Request"));
    EXPECT_TRUE(client.Closed());

    // A caller that does not keep the connection alive has it closed after the answer.
    TRawClient closing(port);
    closing.Send("GET /echo/d HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(closing.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/d")));
    EXPECT_TRUE(closing.Closed());
    TRawClient old(port);
    old.Send("GET /echo/e HTTP/1.0\r\n\r\n");
    EXPECT_EQ(old.Answer(), std::make_pair(QByteArray("HTTP/1.0 200 OK"), QByteArray("/e")));
    EXPECT_TRUE(old.Closed());

    // Stopping the listener ends a connection that waits for its next request (without waiting
    // out the keep-alive time).
    TRawClient idle(port);
    idle.Send("GET /echo/f HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(idle.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/f")));
    auto stopped = std::async(std::launch::async, [&] { THttpListeners::Remove(*module); });
    EXPECT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    stopped.wait();
    EXPECT_TRUE(idle.Closed());
    EXPECT_FALSE(THttpListeners::Serves(*module));
}

TEST(HttpListener, FramesBodiesAndAnswersHeadAndExpectOnOneConnection)
{
    const int port = FreePort();
    const auto module = servedEcho(port);

    TRawClient client(port);
    ASSERT_TRUE(client.Connected);
    client.Send("GET /echo/a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/a")));
    for (const char *header : {"\r\nContent-Type: text/plain", "\r\nContent-Length: 2", "\r\nConnection: Keep-Alive",
                               "\r\nDate: "})
        EXPECT_TRUE(client.LastHead.contains(header)) << header << "\n" << client.LastHead.constData();
    // A body of a declared length, then one in chunks, on the same connection.
    client.Send("POST /echo/b HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nabcde");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/b abcde")));
    client.Send("POST /echo/c HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nfgh\r\n2\r\nij\r\n0\r\n\r\n");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/c fghij")));
    // A HEAD is answered with the head alone: the next answer follows it directly.
    client.Send("HEAD /echo/d HTTP/1.1\r\nHost: x\r\n\r\nGET /echo/e HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.Answer(true), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray()));
    EXPECT_TRUE(client.LastHead.contains("\r\nContent-Length: 2")) << client.LastHead.constData();
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/e")));
    // A caller that asks before sending its body is told to go on first.
    client.Send("POST /echo/f HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(client.Answer().first, QByteArray("HTTP/1.1 100 Continue"));
    client.Send("kl");
    EXPECT_EQ(client.Answer(), std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("/f kl")));
    THttpListeners::Remove(*module);
}
