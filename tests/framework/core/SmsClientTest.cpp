/*
 * Runs the SMS client against a small HTTP or HTTPS server on loopback and checks which answers
 * count as sent and what the failures say. A test sets the status to answer, calls the client
 * through failureOf, which turns a raised Exception into its message, and then reads the request
 * lines the server recorded. The handlers run on the server's threads, so the status is atomic and
 * the list of requests sits behind a mutex.
 */
#include "TestTls.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Sms.Client.h"

#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/SecureServerSocket.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace Tarvik;

namespace {

// A gateway played by the test: answers every request with one status and records what it got.
class TTestGateway {
public:
    // Port 0 lets the system pick a free port, which Base() reads back from the socket. A Poco
    // socket is a handle to a shared implementation, so FSocket still speaks TLS when it is built
    // from a SecureServerSocket.
    explicit TTestGateway(const TTestCertificate *certificate = nullptr)
        : FSocket(certificate ? Poco::Net::SecureServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0),
                                                              64, certificate->ServerContext())
                              : Poco::Net::ServerSocket(Poco::Net::SocketAddress("127.0.0.1", 0))),
          FServer(new TFactory(*this), FSocket, new Poco::Net::HTTPServerParams)
    {
        // Started in the body because FMutex and FRequests are declared after FServer and exist
        // only by now.
        FServer.start();
    }
    // Stops the server while the mutex and the list its handlers use are still alive.
    ~TTestGateway() { FServer.stopAll(true); }

    QString Base(const char *scheme = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(FSocket.address().port());
    }
    std::atomic<int> Status{200};
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(FMutex);
        return FRequests;
    }

private:
    class THandler : public Poco::Net::HTTPRequestHandler {
    public:
        explicit THandler(TTestGateway &gateway) : FGateway(gateway) {}
        void handleRequest(Poco::Net::HTTPServerRequest &request, Poco::Net::HTTPServerResponse &response) override
        {
            {
                std::lock_guard lock(FGateway.FMutex);
                // Recorded before the answer goes out, so a client that has its answer can count
                // on finding its request in the list.
                FGateway.FRequests.push_back(request.getMethod() + " " + request.getURI());
            }
            response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(FGateway.Status.load()));
            response.send() << "OK";
        }

    private:
        TTestGateway &FGateway;
    };
    class TFactory : public Poco::Net::HTTPRequestHandlerFactory {
    public:
        explicit TFactory(TTestGateway &gateway) : FGateway(gateway) {}
        Poco::Net::HTTPRequestHandler *createRequestHandler(const Poco::Net::HTTPServerRequest &) override
        {
            // Poco deletes the handler once the request is served.
            return new THandler(FGateway);
        }

    private:
        TTestGateway &FGateway;
    };

    Poco::Net::ServerSocket FSocket;
    Poco::Net::HTTPServer FServer;
    std::mutex FMutex;
    std::vector<std::string> FRequests;
};

// Empty text means the client raised nothing; an exception of another type escapes and fails the
// test.
QString failureOf(const QString &uri)
{
    try {
        TTarvikSmsClient::EnviarSms(uri);
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

// Already percent-encoded: the tests expect it to arrive unchanged, neither decoded nor encoded
// again.
const char *const query = "/api/enviar?numero=5551999990000&texto=Ol%C3%A1%2C%20contribuinte&senha=segredo";

} // namespace

TEST(SmsClient, AnswerStatusDecidesSuccess)
{
    TTestGateway gateway;
    const struct {
        int Status;
        QString Failure;
    } cases[] = {
        {200, ""},
        {204, ""},
        {500, "SMS não enviado: o gateway 127.0.0.1 respondeu HTTP 500 Internal Server Error."},
        {404, "SMS não enviado: o gateway 127.0.0.1 respondeu HTTP 404 Not Found."},
        {302, "SMS não enviado: o gateway 127.0.0.1 respondeu HTTP 302 Found."},
    };
    for (const auto &c : cases) {
        gateway.Status = c.Status;
        EXPECT_EQ(failureOf(gateway.Base() + query).toStdString(), c.Failure.toStdString());
        EXPECT_EQ(gateway.Requests().back(), std::string("GET ") + query);
    }
    // One request per case, so a failure status is not tried again.
    EXPECT_EQ(gateway.Requests().size(), 5u);
    failureOf(gateway.Base());
    EXPECT_EQ(gateway.Requests().back(), "GET /");
}

TEST(SmsClient, UnreachableOrUnusableGatewayRaises)
{
    QString closed;
    {
        // The port is known to be free, and closing the socket at the end of the block leaves
        // nobody listening there.
        Poco::Net::ServerSocket unused(Poco::Net::SocketAddress("127.0.0.1", 0));
        closed = QStringLiteral("http://127.0.0.1:%1").arg(unused.address().port());
    }
    const QString refused = failureOf(closed + query);
    EXPECT_TRUE(refused.startsWith("SMS não enviado: falha na comunicação com o gateway 127.0.0.1")) << refused.toStdString();
    // The query carries a password, which must not leak into the message.
    EXPECT_FALSE(refused.contains("segredo"));
    EXPECT_EQ(failureOf(QStringLiteral("ftp://127.0.0.1/x")),
              "SMS não enviado: o endereço do gateway deve começar com http:// ou https://.");
    EXPECT_FALSE(failureOf(QStringLiteral("http://[::1")).isEmpty());
}

TEST(SmsClient, HttpsWithVerifiedCertificate)
{
    TTestCertificate certificate;
    TTestGateway gateway(&certificate);
    {
        TTrustedCertificates trust(certificate.CertificateFile());
        EXPECT_EQ(failureOf(gateway.Base("https") + query).toStdString(), "");
    }
    EXPECT_EQ(gateway.Requests().size(), 1u);
    TTrustedCertificates trustNothing("");
    EXPECT_FALSE(failureOf(gateway.Base("https") + query).isEmpty());
    // Still one: the connection is given up during the TLS handshake, before any request reaches a
    // handler.
    EXPECT_EQ(gateway.Requests().size(), 1u);
}
