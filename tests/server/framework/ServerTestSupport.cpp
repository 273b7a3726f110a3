#include "ServerTestSupport.h"

#include "Tarvik.Logging.h"
#include "Tarvik.XData.Jwt.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <QElapsedTimer>
#include <QThreadPool>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QThread>

#include <future>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <stdexcept>

using namespace Tarvik;

int FreePort()
{
    // A port the kernel hands out (port 0) lies in the ephemeral range, where another test's
    // outgoing connection may take it before the server binds it; pick below that range instead.
    // Test programs run side by side and each checks a port free before its server binds it, so two
    // of them could pick one port: a port is claimed by a lock file held until this process ends,
    // which also keeps it from being handed out twice here (a server's two listeners are picked
    // one after the other, before either binds).
    static std::mutex guard;
    static std::mt19937 random{std::random_device{}()};
    const std::lock_guard<std::mutex> lock(guard);
    const std::string claims = "/tmp/tarvik-test-ports";
    ::mkdir(claims.c_str(), 01777);
    std::uniform_int_distribution<int> ports(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = ports(random);
        const std::string claim = claims + "/" + std::to_string(port);
        const int fd = ::open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        try {
            Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", static_cast<Poco::UInt16>(port)));
            socket.close();
            return port; // the claim's descriptor stays open: the lock ends with the process
        } catch (const Poco::Net::NetException &) {
            ::close(fd);
        }
    }
    throw std::runtime_error("no free loopback port between 20000 and 32000");
}

QJsonObject THttpReply::Json() const
{
    return QJsonDocument::fromJson(Body).object();
}

THttpReply HttpCall(const QString &method, const QString &url, const QByteArray &body,
                    const QList<QPair<QString, QString>> &headers, const TTestCertificate *certificate)
{
    static std::once_flag ssl;
    std::call_once(ssl, [] { Poco::Net::initializeSSL(); });
    const Poco::URI uri(url.toStdString());
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (uri.getScheme() == "https") {
        Poco::Net::Context::Params params;
        params.caLocation = certificate ? certificate->CertificateFile() : std::string("/nonexistent");
        params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
        params.loadDefaultCAs = false;
        Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
        session = std::make_unique<Poco::Net::HTTPSClientSession>(uri.getHost(), uri.getPort(), context);
    } else {
        session = std::make_unique<Poco::Net::HTTPClientSession>(uri.getHost(), uri.getPort());
    }
    session->setTimeout(Poco::Timespan(10, 0));
    Poco::Net::HTTPRequest request(method.toStdString(), uri.getPathEtc(), Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto &header : headers)
        request.set(header.first.toStdString(), header.second.toStdString());
    if (!body.isEmpty() || method == QLatin1String("POST"))
        request.setContentLength64(body.size());
    std::ostream &out = session->sendRequest(request);
    out.write(body.constData(), body.size());
    Poco::Net::HTTPResponse response;
    std::istream &in = session->receiveResponse(response);
    std::ostringstream content;
    Poco::StreamCopier::copyStream(in, content);
    THttpReply reply;
    reply.Status = int(response.getStatus());
    reply.Reason = QString::fromStdString(response.getReason());
    for (const auto &header : response)
        reply.Headers.insert(QString::fromStdString(header.first).toLower(), QString::fromStdString(header.second));
    reply.Body = QByteArray::fromStdString(content.str());
    return reply;
}

bool WaitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return condition();
        QThread::msleep(10);
    }
    return true;
}

TTestSyslog::TTestSyslog()
{
    FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = Path().toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (::bind(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        throw std::runtime_error("test syslog: bind failed");
}

TTestSyslog::~TTestSyslog()
{
    if (FSocket >= 0)
        ::close(FSocket);
}

QString TTestSyslog::Path() const
{
    return FDir.filePath(QStringLiteral("log"));
}

QList<QByteArray> TTestSyslog::Read(int waitMs)
{
    QList<QByteArray> datagrams;
    pollfd descriptor{FSocket, POLLIN, 0};
    while (::poll(&descriptor, 1, datagrams.isEmpty() ? waitMs : 20) > 0) {
        char buffer[65536];
        const ssize_t got = ::recv(FSocket, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        datagrams << QByteArray(buffer, qsizetype(got));
    }
    return datagrams;
}

TTestSyslog &SharedSyslog()
{
    static TTestSyslog syslog;
    return syslog;
}

QString DatabaseUrl(const TTestPostgresDatabase &database)
{
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(TTestPostgresDatabase::ServerPort()).arg(database.Name());
}

TServerSettings TestServerSettings(const TTestPostgresDatabase &database, const TTestCertificate &certificate)
{
    TServerSettings settings;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.HttpsPort = FreePort();
    settings.HttpPort = FreePort();
    settings.CertificateFile = QString::fromStdString(certificate.CertificateFile());
    settings.PrivateKeyFile = QString::fromStdString(certificate.KeyFile());
    settings.ConfigDatabase = settings.AccessDatabase = settings.LogDatabase = DatabaseUrl(database);
    settings.PoolSize = 4;
    settings.PoolWaitMs = 2000;
    settings.Workers = 4;
    settings.JwtSecret = QStringLiteral("0123456789abcdef0123456789abcdef");
    settings.EventLogSocket = SharedSyslog().Path();
    return settings;
}

QStringList QueryColumn(TTestPostgresDatabase &database, const QString &sql)
{
    QSqlQuery query(database.SqlConnection().Database());
    if (!query.exec(sql))
        RaiseQueryError(query, sql);
    QStringList values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

void TRestTestItem::Map(TEntityMap<TRestTestItem> &m)
{
    m.Table(QStringLiteral("REST_ITEM")).Schema(QStringLiteral("resttest")).Model(QStringLiteral("RestTest")).NotAudited();
    m.Key<&TRestTestItem::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("REST_ITEM_SEQ"));
    m.Column<&TRestTestItem::Nome>(QStringLiteral("NOME")).Length(50);
}

std::vector<TSmtpSession> MailSessions(TTestSmtpServer &smtp, std::size_t count)
{
    smtp.WaitForSessions(count);
    // Every mail job done: each connection it made is taken, so its session is awaited.
    QThreadPool::globalInstance()->waitForDone();
    return smtp.WaitForIdle();
}

const TTestCertificate &certificate()
{
    static const TTestCertificate instance;
    return instance;
}

void flushLogs()
{
    // A logger that queues its events (a server manager's) hands them to the process queue, whose
    // one consumer runs them in order: once a marker pushed now has run, every earlier event has
    // reached the appenders or the pool.
    std::promise<void> reached;
    Tarvik::TTkLogger::ProcessQueue().Push({[&reached] { reached.set_value(); }});
    reached.get_future().wait();
    QThreadPool::globalInstance()->waitForDone();
}

QString BearerHeader(const QByteArray &payload, const QString &secret)
{
    return QStringLiteral("Bearer ") + QString::fromLatin1(Tarvik::TJwt::Sign(payload, secret.toUtf8()));
}
