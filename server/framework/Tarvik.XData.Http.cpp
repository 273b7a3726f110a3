/*
 * Serves HTTP and HTTPS for modules that share ports, on top of Poco's TCP server. A listener is
 * kept per scheme and port; it accepts connections, and a pooled thread stays with a connection
 * for its successive requests. Each request is read into a THttpRequest, routed to the module with
 * the longest matching path prefix, run through that module's middlewares and sent back with the
 * hooks of its THttpResponse. The router is shared between the registry, which changes it, and the
 * connection threads, which look modules up, so it has its own lock, taken after the registry's.
 * The listener opens with its first module and closes when its last one is removed.
 */
#include "Tarvik.XData.Http.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/HTTPServerResponseImpl.h>
#include <Poco/Net/HTTPServerSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/SecureServerSocket.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/Net/TCPServerConnection.h>
#include <Poco/Net/TCPServerConnectionFactory.h>
#include <Poco/ThreadPool.h>
#include <Poco/Timestamp.h>
#include <Poco/URI.h>

#include <QRegularExpression>
#include <QUrlQuery>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>

namespace Tarvik {

// ---- Request and response ----

namespace {

// Names compare without regard to case, and of a repeated header the first one counts. An absent
// header gives a null string, so hasHeader is the way to ask for mere presence.
QString headerOf(const THttpHeaders &headers, const QString &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    return {};
}

bool hasHeader(const THttpHeaders &headers, const QString &name)
{
    for (const auto &header : headers)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QString THttpRequest::Header(const QString &name) const
{
    return headerOf(Headers, name);
}

bool THttpRequest::HasHeader(const QString &name) const
{
    return hasHeader(Headers, name);
}

// Names compare with case, and the first of a repeated parameter wins. A null result means the
// parameter is absent; one that is present without a value gives an empty string that is not null,
// so callers can tell the two apart.
QString THttpRequest::QueryParam(const QString &name) const
{
    for (const auto &item : QueryItems())
        if (item.first == name)
            return item.second.isNull() ? QStringLiteral("") : item.second;
    return {};
}

QList<QPair<QString, QString>> THttpRequest::QueryItems() const
{
    // Query holds its leading "?", which is dropped here; an empty query stays empty.
    QString raw = Query.mid(1);
    // QUrlQuery leaves "+" as it is, while forms send it for a space. It is replaced before
    // decoding so that an encoded plus survives: "a=x+y%2Bz" becomes "a=x%20y%2Bz" and decodes to
    // "x y+z".
    const QUrlQuery query(raw.replace(QLatin1Char('+'), QStringLiteral("%20")));
    return query.queryItems(QUrl::FullyDecoded);
}

QString THttpResponse::StatusReason() const
{
    if (!FStatusReason.isEmpty())
        return FStatusReason;
    // A reason set explicitly wins; otherwise Poco supplies the standard phrase of the code, such
    // as "Not Found" for 404.
    return QString::fromStdString(
        Poco::Net::HTTPResponse::getReasonForStatus(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(FStatusCode)));
}

QString THttpResponse::Header(const QString &name) const
{
    return headerOf(FHeaders, name);
}

bool THttpResponse::HasHeader(const QString &name) const
{
    return hasHeader(FHeaders, name);
}

// Replaces the value of the first header with this name, ignoring case, and keeps its place and
// spelling; otherwise appends a new one. Further headers of the same name are left alone.
void THttpResponse::SetHeader(const QString &name, const QString &value)
{
    for (auto &header : FHeaders)
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    FHeaders.append({name, value});
}

void THttpResponse::RunHeaderHooks()
{
    std::vector<THook> hooks;
    // The hooks are taken out before they run, so each runs once even if this is called again, and
    // a hook may register another without disturbing the loop. One registered meanwhile stays in
    // the member and is not run by this call.
    hooks.swap(FHeaderHooks);
    // Last registered, first run: with nested middlewares the innermost one's hook sees the
    // response first and the outermost has the final word.
    for (auto hook = hooks.rbegin(); hook != hooks.rend(); ++hook)
        (*hook)(*this);
}

// Unlike the header hooks these run in the order of registration; they are taken out first for the
// same reason.
void THttpResponse::RunFinishedHooks()
{
    std::vector<THook> hooks;
    hooks.swap(FFinishedHooks);
    for (THook &hook : hooks)
        hook(*this);
}

// Sets the status and, when a message is given, replaces the content with it as plain text. With
// an empty message the content and its type stay as they were.
void THttpResponse::Refuse(int status, const QString &message)
{
    FStatusCode = status;
    if (!message.isEmpty()) {
        SetContentType(QStringLiteral("text/plain"));
        FContent = message.toUtf8();
    }
    Close();
}

// ---- Modules ----

THttpBaseUrl THttpBaseUrl::Parse(const QString &url)
{
    static const QRegularExpression pattern(QStringLiteral("^(https?)://([^/:]+):(\\d{1,5})(/[^?#]*)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(url);
    if (!match.hasMatch())
        throw EHttpServerError(QStringLiteral("URL base inválida: %1").arg(url));
    THttpBaseUrl parsed;
    parsed.Scheme = match.captured(1).toLower();
    parsed.Host = match.captured(2);
    parsed.Port = match.captured(3).toInt();
    parsed.Path = match.captured(4);
    // Paths are kept without a trailing slash, so the root becomes the empty string. MatchPrefix
    // relies on this when it looks for "/" right after a prefix, and RelativePath then gives a
    // result that starts with "/".
    while (parsed.Path.endsWith(QLatin1Char('/')))
        parsed.Path.chop(1);
    // Five digits also let through 0 and numbers such as 70000, so the range is checked apart from
    // the pattern.
    if (parsed.Port < 1 || parsed.Port > 65535)
        throw EHttpServerError(QStringLiteral("URL base inválida: %1").arg(url));
    return parsed;
}

// The URL is parsed at construction, so an invalid one raises EHttpServerError here and not when
// the module is added to a listener.
THttpServerModule::THttpServerModule(const QString &ABaseUrl) : FBaseUrl(ABaseUrl), FUrl(THttpBaseUrl::Parse(ABaseUrl)) {}

void THttpServerModule::HandleRequest(THttpContext &context)
{
    RunChain(context, 0);
}

// Middleware number index receives a function that continues with index + 1; past the last one the
// module's own ProcessRequest runs. A middleware that does not call its function ends the chain
// there, and code after the call runs once the inner part has finished.
void THttpServerModule::RunChain(THttpContext &context, std::size_t index)
{
    if (index < FMiddlewares.size())
        FMiddlewares[index]->ProcessRequest(context,
                                            [this, index](THttpContext &next) { RunChain(next, index + 1); });
    else
        ProcessRequest(context);
}

// Cuts by length and does not compare, which suits a request that was routed here: with base path
// "/api", "/API/items" gives "/items". For a path outside the module the result has no meaning.
QString THttpServerModule::RelativePath(const THttpRequest &request) const
{
    return request.Path.mid(FUrl.Path.size());
}

// Index of the longest prefix that matches ignoring case, or -1. With prefixes "", "/a" and
// "/a/b", the path "/a/b/c" picks "/a/b", whereas "/a/bc" picks "/a".
int MatchPrefix(const QStringList &prefixes, const QString &path)
{
    int best = -1;
    for (int i = 0; i < prefixes.size(); ++i) {
        const QString &prefix = prefixes[i];
        if (!path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // A prefix must end where a path segment ends; otherwise "/api" would also catch "/apix".
        if (path.size() != prefix.size() && path.at(prefix.size()) != QLatin1Char('/'))
            continue;
        if (best < 0 || prefix.size() > prefixes[best].size())
            best = i;
    }
    return best;
}

// ---- Listeners ----

namespace {

// The routes of one listener. Prefixes[i] belongs to Modules[i], so both lists must change
// together under the exclusive lock.
struct TRouter {
    std::shared_mutex Mutex;
    QStringList Prefixes;
    std::vector<THttpServerModulePtr> Modules;
    // Set before the server starts and only read afterwards, so it is read without the lock.
    qint64 MaxBodyBytes = 0;

    THttpServerModulePtr Find(const QString &path)
    {
        // The lock covers the lookup alone. The pointer is copied out, so a long request does not
        // keep Add or Remove waiting for the routes.
        std::shared_lock lock(Mutex);
        const int index = MatchPrefix(Prefixes, path);
        return index < 0 ? nullptr : Modules[std::size_t(index)];
    }
};

void send(THttpResponse &response, Poco::Net::HTTPServerRequest &request, Poco::Net::HTTPServerResponse &out)
{
    // Runs before anything is read from the response, because a hook may still change the status,
    // headers or content.
    response.RunHeaderHooks();
    out.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(response.StatusCode()),
                           response.StatusReason().toStdString());
    // The length is taken from the content below, so one set by a module is dropped. The others go
    // through add and not set, which keeps repeated headers such as Set-Cookie.
    for (const auto &header : response.Headers())
        if (header.first.compare(QLatin1String("Content-Length"), Qt::CaseInsensitive) != 0)
            out.add(header.first.toStdString(), header.second.toStdString());
    const QByteArray &content = response.Content();
    out.setContentLength64(content.size());
    // A HEAD answer carries the length that the content would have, but not the content.
    if (request.getMethod() == Poco::Net::HTTPRequest::HTTP_HEAD)
        out.send();
    else
        out.sendBuffer(content.constData(), std::size_t(content.size()));
    // Reached only when sending did not throw.
    response.RunFinishedHooks();
}

// Turns a Poco request into the framework's own and sends the answer. Each TConnection owns one
// and reuses it for its successive requests.
class TRequestHandler : public Poco::Net::HTTPRequestHandler {
public:
    explicit TRequestHandler(std::shared_ptr<TRouter> router) : FRouter(std::move(router)) {}

    void handleRequest(Poco::Net::HTTPServerRequest &in, Poco::Net::HTTPServerResponse &out) override
    {
        THttpResponse response;
        try {
            THttpRequest request;
            if (!read(in, request, response)) {
                // A refused request may have left body bytes unread; on a kept-alive connection
                // they would be taken for the start of the next request.
                out.setKeepAlive(false);
                send(response, in, out);
                return;
            }
            out.setKeepAlive(in.getKeepAlive());
            const THttpServerModulePtr module = FRouter->Find(request.Path);
            THttpContext context{request, response};
            if (!module)
                response.Refuse(404, QStringLiteral("Not Found"));
            else
                module->HandleRequest(context);
            send(response, in, out);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tarvik_server: erro ao atender %s: %s\n", in.getURI().c_str(), e.what());
            // Once the header has gone out, a second answer would corrupt the stream, so the error
            // is then only logged. The 500 uses a fresh response, so the content and hooks of the
            // failed one do not carry over.
            if (!out.sent()) {
                THttpResponse failure;
                failure.Refuse(500, QStringLiteral("Internal Server Error"));
                send(failure, in, out);
            }
        }
    }

private:
    // False when the request was answered here (bad URI, body too large).
    bool read(Poco::Net::HTTPServerRequest &in, THttpRequest &request, THttpResponse &response)
    {
        request.Method = QString::fromStdString(in.getMethod());
        request.RawUri = QString::fromStdString(in.getURI());
        request.Protocol = QString::fromStdString(in.getVersion());
        // One handler serves one connection: its peer is written out once.
        if (FRemoteIp.isNull())
            FRemoteIp = QString::fromStdString(in.clientAddress().host().toString());
        request.RemoteIp = FRemoteIp;
        for (const auto &header : in)
            request.Headers.append({QString::fromStdString(header.first), QString::fromStdString(header.second)});
        try {
            const Poco::URI uri(in.getURI());
            // The path arrives decoded, but the query stays raw: QueryItems has to split it at "&"
            // and "=" before decoding, or an encoded "&" inside a value would cut that value in
            // two.
            request.Path = QString::fromStdString(uri.getPath());
            const std::string query = uri.getRawQuery();
            if (!query.empty())
                request.Query = QStringLiteral("?") + QString::fromStdString(query);
        } catch (const Poco::Exception &) {
            response.Refuse(400, QStringLiteral("Bad Request"));
            return false;
        }
        // A declared length over the limit is refused before any of the body is read. A chunked
        // request has no length, counts as 0 here and is checked while it is read.
        request.ContentLength = in.hasContentLength() ? in.getContentLength64() : 0;
        if (request.ContentLength > FRouter->MaxBodyBytes) {
            response.Refuse(413, QStringLiteral("Request Entity Too Large"));
            return false;
        }
        // Without a length or chunks a request has no body (reading would wait for the peer to
        // close the connection).
        if (!in.hasContentLength() && !in.getChunkedTransferEncoding())
            return true;
        std::istream &stream = in.stream();
        char buffer[16384];
        // The final read usually comes up short and puts the stream in a failed state, yet its
        // bytes count; hence gcount is used and the loop tests the stream only afterwards.
        while (stream) {
            stream.read(buffer, sizeof(buffer));
            const std::streamsize got = stream.gcount();
            if (got <= 0)
                break;
            request.Content.append(buffer, qsizetype(got));
            // Checked after each piece, so at most one buffer (16384 bytes) beyond the limit is
            // held before the refusal.
            if (request.Content.size() > FRouter->MaxBodyBytes) {
                response.Refuse(413, QStringLiteral("Request Entity Too Large"));
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<TRouter> FRouter;
    // Null until the first request of the connection.
    QString FRemoteIp;
};

// The open connections of a listener, so that its stop can end those waiting for a request.
class TConnectionSet {
public:
    // False once the listener stopped: the connection is to end at once.
    bool Enter(int socket)
    {
        // The flag and the set share one lock, so a connection either enters before StopAll, which
        // then shuts it down, or finds the listener stopped. None can slip in between.
        std::lock_guard lock(FMutex);
        if (FStopped)
            return false;
        FSockets.insert(socket);
        return true;
    }
    void Leave(int socket)
    {
        std::lock_guard lock(FMutex);
        FSockets.erase(socket);
    }
    bool Stopped()
    {
        std::lock_guard lock(FMutex);
        return FStopped;
    }
    // Shuts every open socket down, which wakes its thread wherever it waits; only the socket,
    // not its TLS session, which belongs to the connection's own thread.
    void StopAll()
    {
        std::lock_guard lock(FMutex);
        FStopped = true;
        for (const int socket : FSockets)
            ::shutdown(socket, SHUT_RDWR);
    }

private:
    std::mutex FMutex;
    std::set<int> FSockets;
    bool FStopped = false;
};

// A server session that waits for the next request of a kept-alive connection with one poll(2),
// where the library's own wait makes, fills and closes an epoll instance every time.
class TServerSession : public Poco::Net::HTTPServerSession {
public:
    TServerSession(const Poco::Net::StreamSocket &socket, const Poco::Net::HTTPServerParams::Ptr &params)
        : HTTPServerSession(socket, params), FKeepAliveTimeout(params->getKeepAliveTimeout())
    {
    }

    // The first request within the session's timeout (through the library: that also starts
    // its count of kept-alive requests), each later one within the keep-alive timeout.
    bool NextRequest()
    {
        if (FFirst) {
            FFirst = false;
            return hasMoreRequests();
        }
        if (!getKeepAlive() || !canKeepAlive())
            return false;
        // Bytes of a further request may already sit in the session's buffer, read along with the
        // previous one. poll sees only the socket and would wait in vain for them.
        if (buffered() > 0)
            return true;
        pollfd waiting{socket().impl()->sockfd(), POLLIN, 0};
        // poll ignores a negative descriptor and would simply sit out the timeout.
        if (waiting.fd < 0)
            return false;
        int ready;
        // A signal can interrupt the wait, which then starts again with the full timeout. A result
        // of 0 means that nothing arrived in time, and the connection ends.
        do
            ready = ::poll(&waiting, 1, int(FKeepAliveTimeout.totalMilliseconds()));
        while (ready < 0 && errno == EINTR);
        // Readable, closed or failed: the read that follows tells which.
        return ready > 0;
    }

private:
    const Poco::Timespan FKeepAliveTimeout;
    bool FFirst = true;
};

// The Date header's text of the current second, written out once a second per thread.
const std::string &httpDate()
{
    // Held per thread, so no lock is needed; -1 makes the first call write the text. The reference
    // returned stays valid on its thread, but its text changes with a later call.
    thread_local std::time_t second = -1;
    thread_local std::string text;
    const std::time_t now = std::time(nullptr);
    if (now != second) {
        second = now;
        text = Poco::DateTimeFormatter::format(Poco::Timestamp::fromEpochTime(now), Poco::DateTimeFormat::HTTP_FORMAT);
    }
    return text;
}

// Serves the requests of one connection in turn until the peer or the listener ends it. The
// listener's parameters keep no limit of requests per connection (0), which the session's
// count relies on.
class TConnection : public Poco::Net::TCPServerConnection {
public:
    TConnection(const Poco::Net::StreamSocket &socket, Poco::Net::HTTPServerParams::Ptr params, std::shared_ptr<TRouter> router,
                std::shared_ptr<TConnectionSet> connections)
        : TCPServerConnection(socket), FParams(std::move(params)), FHandler(std::move(router)),
          FConnections(std::move(connections)), FSocket(this->socket().impl()->sockfd()), FEntered(FConnections->Enter(FSocket))
    {
    }
    // The base class still holds the socket at this point. Leaving before it is closed matters:
    // the system may reuse the number for a new connection, which StopAll would then confuse with
    // this one.
    ~TConnection() override
    {
        if (FEntered)
            FConnections->Leave(FSocket);
    }

    void run() override
    {
        if (!FEntered)
            return;
        TServerSession session(socket(), FParams);
        // A stop is noticed between requests here; a thread already waiting in NextRequest is
        // woken by the shutdown of its socket.
        while (!FConnections->Stopped() && session.NextRequest()) {
            try {
                Poco::Net::HTTPServerResponseImpl response(session);
                Poco::Net::HTTPServerRequestImpl request(response, session, FParams.get());
                response.set("Date", httpDate());
                response.setVersion(request.getVersion());
                // Persistence needs the consent of the server's parameters, the client and the
                // session's own count. The handler may still turn it off.
                response.setKeepAlive(FParams->getKeepAlive() && request.getKeepAlive() && session.canKeepAlive());
                if (!FParams->getSoftwareVersion().empty())
                    response.set("Server", FParams->getSoftwareVersion());
                // A client that sent "Expect: 100-continue" holds its body back until this
                // arrives, so it must go out before the handler reads the body.
                if (request.getExpectContinue() && response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK)
                    response.sendContinue();
                FHandler.handleRequest(request, response);
                // Carries the handler's decision over to the session, where NextRequest looks it
                // up. A request refused while being read thereby ends the connection.
                session.setKeepAlive(FParams->getKeepAlive() && response.getKeepAlive() && session.canKeepAlive());
            } catch (const Poco::Net::NoMessageException &) {
                break; // the peer closed the connection
            } catch (const Poco::Net::MessageException &) {
                // Not HTTP: answered as such, and the connection ends.
                try {
                    Poco::Net::HTTPServerResponseImpl refusal(session);
                    refusal.setVersion(Poco::Net::HTTPMessage::HTTP_1_1);
                    refusal.setStatusAndReason(Poco::Net::HTTPResponse::HTTP_BAD_REQUEST);
                    refusal.setKeepAlive(false);
                    // If even this cannot be delivered, the failure is ignored, as the connection
                    // ends either way.
                    refusal.send();
                } catch (const Poco::Exception &) {
                }
                break;
            } catch (const Poco::Exception &) {
                break; // the connection failed (reset, timed out)
            }
        }
    }

private:
    Poco::Net::HTTPServerParams::Ptr FParams;
    TRequestHandler FHandler;
    // Members initialise in the order of declaration, and FEntered is computed from the two above
    // it; it must stay below them.
    const std::shared_ptr<TConnectionSet> FConnections;
    const int FSocket;
    const bool FEntered;
};

// Hands every new connection the listener's shared router and connection set. The server takes
// ownership of the object returned.
class TConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
public:
    TConnectionFactory(Poco::Net::HTTPServerParams::Ptr params, std::shared_ptr<TRouter> router,
                       std::shared_ptr<TConnectionSet> connections)
        : FParams(std::move(params)), FRouter(std::move(router)), FConnections(std::move(connections))
    {
    }
    Poco::Net::TCPServerConnection *createConnection(const Poco::Net::StreamSocket &socket) override
    {
        return new TConnection(socket, FParams, FRouter, FConnections);
    }

private:
    Poco::Net::HTTPServerParams::Ptr FParams;
    std::shared_ptr<TRouter> FRouter;
    std::shared_ptr<TConnectionSet> FConnections;
};

// One open port with its routes, connections and threads. Router and Connections are shared with
// the connection objects, which therefore do not depend on the lifetime of this struct.
struct TPortListener {
    std::shared_ptr<TRouter> Router = std::make_shared<TRouter>();
    std::shared_ptr<TConnectionSet> Connections = std::make_shared<TConnectionSet>();
    std::unique_ptr<Poco::ThreadPool> Pool;
    std::unique_ptr<Poco::Net::TCPServer> Server;

    // The order matters: stop accepting, then shut the open sockets to wake waiting threads, then
    // release the server and wait for the pool. Without StopAll, joinAll would wait for idle
    // clients to reach their keep-alive timeout. Server and Pool may be null when opening failed
    // halfway.
    ~TPortListener()
    {
        if (Server) {
            Server->stop();
            Connections->StopAll();
        }
        Server.reset();
        if (Pool)
            Pool->joinAll();
    }
};

// The open listeners of the process by scheme and port. The host is not part of the key: a second
// module on the same port joins the existing listener, whose address, workers and body limit come
// from the first module's configuration.
struct TListenerRegistry {
    std::mutex Mutex;
    std::map<std::pair<QString, int>, std::unique_ptr<TPortListener>> Listeners;

    static TListenerRegistry &Instance()
    {
        static TListenerRegistry registry;
        return registry;
    }
};

Poco::Net::Context::Ptr serverContext(const THttpListenerConfig &config)
{
    if (config.CertificateFile.isEmpty())
        throw EHttpServerError(QStringLiteral("A configuração CertificateFile é obrigatória para o https."));
    if (config.PrivateKeyFile.isEmpty())
        throw EHttpServerError(QStringLiteral("A configuração PrivateKeyFile é obrigatória para o https."));
    static std::once_flag initialised;
    // The SSL library is set up once per process, at the first https listener.
    std::call_once(initialised, [] { Poco::Net::initializeSSL(); });
    Poco::Net::Context::Params params;
    params.privateKeyFile = config.PrivateKeyFile.toStdString();
    params.certificateFile = config.CertificateFile.toStdString();
    // Clients are not asked for a certificate of their own.
    params.verificationMode = Poco::Net::Context::VERIFY_NONE;
    return new Poco::Net::Context(Poco::Net::Context::TLS_SERVER_USE, params);
}

std::unique_ptr<TPortListener> openListener(const THttpBaseUrl &url, const THttpListenerConfig &config)
{
    auto listener = std::make_unique<TPortListener>();
    listener->Router->MaxBodyBytes = config.MaxBodyBytes;
    // "+" and "*" stand for no particular host; the configured address is bound instead.
    const QString address = url.Host == QLatin1String("+") || url.Host == QLatin1String("*") ? config.Address : url.Host;
    try {
        const Poco::Net::SocketAddress socketAddress(address.toStdString(), Poco::UInt16(url.Port));
        // Poco sockets are handles to a shared implementation, so storing a SecureServerSocket in
        // a plain ServerSocket keeps its TLS behaviour.
        Poco::Net::ServerSocket socket = url.Scheme == QLatin1String("https")
                                             ? Poco::Net::SecureServerSocket(serverContext(config))
                                             : Poco::Net::ServerSocket();
        // No SO_REUSEPORT: a port that another process listens on must make the start fail.
        socket.bind(socketAddress, true, false);
        socket.listen(64);
        Poco::Net::HTTPServerParams::Ptr params(new Poco::Net::HTTPServerParams);
        params->setKeepAlive(true);
        params->setMaxKeepAliveRequests(0);
        params->setKeepAliveTimeout(Poco::Timespan(15, 0));
        params->setMaxThreads(config.Workers);
        // A connection occupies its thread until it ends, even while idle, so connections beyond
        // the thread limit wait in this queue. The 15-second keep-alive timeout above is what
        // frees a thread from a silent client.
        params->setMaxQueued(256);
        // At least two threads even when Workers is 1, because the pool's maximum may not be below
        // its minimum; the server's own limit remains Workers. Threads idle for 60 seconds may be
        // released.
        listener->Pool = std::make_unique<Poco::ThreadPool>(2, std::max(2, config.Workers), 60);
        listener->Server = std::make_unique<Poco::Net::TCPServer>(
            new TConnectionFactory(params, listener->Router, listener->Connections), *listener->Pool, socket,
            Poco::Net::TCPServerParams::Ptr(params));
        listener->Server->start();
    } catch (const Poco::Exception &e) {
        throw EHttpServerError(QStringLiteral("Não foi possível abrir %1://%2:%3: %4")
                                   .arg(url.Scheme, address)
                                   .arg(url.Port)
                                   .arg(QString::fromStdString(e.displayText())));
    }
    return listener;
}

} // namespace

void THttpListeners::Add(const THttpServerModulePtr &module, const THttpListenerConfig &config)
{
    const THttpBaseUrl &url = module->Url();
    TListenerRegistry &registry = TListenerRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    // Creates an empty entry when the port is not open yet; the null pointer tells that case from
    // an existing listener.
    auto &listener = registry.Listeners[{url.Scheme, url.Port}];
    if (!listener) {
        try {
            listener = openListener(url, config);
        } catch (...) {
            // The empty entry must go, as Remove and Serves dereference what they find.
            registry.Listeners.erase({url.Scheme, url.Port});
            throw;
        }
    }
    TRouter &router = *listener->Router;
    std::unique_lock routes(router.Mutex);
    // Routing ignores case and takes the first of two equal prefixes, so a second module on the
    // same path would get no requests. A listener just opened has no prefixes, so this refusal
    // cannot leave one without modules.
    for (const QString &prefix : router.Prefixes)
        if (prefix.compare(url.Path, Qt::CaseInsensitive) == 0)
            throw EHttpServerError(QStringLiteral("O endereço %1 já é atendido por outro módulo.").arg(module->BaseUrl()));
    router.Prefixes << url.Path;
    router.Modules.push_back(module);
}

// Takes the module out of its listener and closes the port when it was the last one; a module
// whose port is not open is ignored. Closing waits for the pool's threads, so a request handler
// must not remove the last module of its own listener: it would wait for itself.
void THttpListeners::Remove(const THttpServerModule &module)
{
    const THttpBaseUrl &url = module.Url();
    TListenerRegistry &registry = TListenerRegistry::Instance();
    std::unique_ptr<TPortListener> closing;
    {
        std::lock_guard lock(registry.Mutex);
        const auto found = registry.Listeners.find({url.Scheme, url.Port});
        if (found == registry.Listeners.end())
            return;
        TRouter &router = *found->second->Router;
        {
            // This lock ends with the inner block, before the listener that owns the mutex can be
            // destroyed.
            std::unique_lock routes(router.Mutex);
            for (std::size_t i = 0; i < router.Modules.size(); ++i)
                if (router.Modules[i].get() == &module) {
                    router.Modules.erase(router.Modules.begin() + qsizetype(i));
                    router.Prefixes.removeAt(qsizetype(i));
                    break;
                }
            // Other modules still use the port, so it stays open.
            if (!router.Modules.empty())
                return;
        }
        // Moved out and erased under the lock, so other callers no longer find the listener while
        // it shuts down.
        closing = std::move(found->second);
        registry.Listeners.erase(found);
    }
    closing.reset(); // outside the lock: waits for the requests in flight
}

// Whether this very object, compared by address, is routed at present; another module with the
// same URL does not count. The locks are taken in the same order as in Add and Remove, which rules
// out a deadlock between them.
bool THttpListeners::Serves(const THttpServerModule &module)
{
    TListenerRegistry &registry = TListenerRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    const auto found = registry.Listeners.find({module.Url().Scheme, module.Url().Port});
    if (found == registry.Listeners.end())
        return false;
    std::shared_lock routes(found->second->Router->Mutex);
    for (const auto &served : found->second->Router->Modules)
        if (served.get() == &module)
            return true;
    return false;
}

} // namespace Tarvik
