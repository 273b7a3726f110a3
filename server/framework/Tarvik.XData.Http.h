#pragma once
// The HTTP platform of the REST server, over Poco's HTTPServer: the request and the buffered
// response a module works on, the middleware interface, the module base that owns a URL prefix,
// and the listeners (one Poco server per scheme and port) with their prefix routers.
//
// A response is built in memory and sent once the module is done: its header hooks run first,
// the latest registered first, then status, headers and body go out, then its finish hooks run.

#include "Tarvik.Exceptions.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace Tarvik {

TARVIK_EXCEPTION(EHttpServerError, Exception)

// A refusal with an HTTP status and a Portuguese message.
class EXDataHttpError : public Exception {
public:
    EXDataHttpError(int AStatusCode, const QString &AMessage, const QString &ACode = {})
        : Exception(AMessage), FStatusCode(AStatusCode), FCode(ACode)
    {
    }
    QString ClassName() const override { return QStringLiteral("EXDataHttpError"); }
    int StatusCode() const { return FStatusCode; }
    // The error code of the reply; the status's name when none was given.
    QString Code() const;

private:
    int FStatusCode;
    QString FCode;
};


using THttpHeaders = QList<QPair<QString, QString>>;

struct THttpRequest {
    QString Method;
    QString RawUri;
    QString Path;  // decoded, without the query
    QString Query; // "?a=1" as received, or empty
    QString Protocol;
    QString RemoteIp;
    THttpHeaders Headers; // in the order received
    QByteArray Content;
    qint64 ContentLength = 0; // as declared; 0 when not declared
    // The caller identity (the claims of a valid bearer token); empty for an anonymous caller.
    std::shared_ptr<const QJsonObject> User;

    // The first header of that name (case-insensitive), or a null text.
    QString Header(const QString &name) const;
    bool HasHeader(const QString &name) const;
    // A query parameter, decoded; null when absent. A "+" reads as a blank (as HTML forms and
    // curl's --data-urlencode send it); "%2B" is a plus.
    QString QueryParam(const QString &name) const;
    // Every query parameter, decoded the same way, in order.
    QList<QPair<QString, QString>> QueryItems() const;
};

class THttpResponse {
public:
    using THook = std::function<void(THttpResponse &)>;

    int StatusCode() const { return FStatusCode; }
    void SetStatusCode(int code) { FStatusCode = code; }
    // The reason phrase: the one set, else the standard one of the status.
    QString StatusReason() const;
    void SetStatusReason(const QString &reason) { FStatusReason = reason; }
    QString Protocol() const { return QStringLiteral("HTTP/1.1"); }

    const THttpHeaders &Headers() const { return FHeaders; }
    QString Header(const QString &name) const;
    bool HasHeader(const QString &name) const;
    // Replaces a header of that name (case-insensitive) or appends it.
    void SetHeader(const QString &name, const QString &value);
    void SetContentType(const QString &value) { SetHeader(QStringLiteral("Content-Type"), value); }

    const QByteArray &Content() const { return FContent; }
    void Write(const QByteArray &bytes) { FContent += bytes; }
    void SetContent(const QByteArray &bytes) { FContent = bytes; }
    // The response is complete: later writes are the caller's error.
    void Close() { FClosed = true; }
    bool Closed() const { return FClosed; }

    void OnHeaders(THook hook) { FHeaderHooks.push_back(std::move(hook)); }
    void OnFinished(THook hook) { FFinishedHooks.push_back(std::move(hook)); }
    // Header hooks, latest first (run once, just before sending).
    void RunHeaderHooks();
    // Finish hooks, in the order registered (after the body was sent).
    void RunFinishedHooks();

    // Sends a plain-text answer: status, "text/plain", the UTF-8 bytes, closed.
    void Refuse(int status, const QString &message);

private:
    int FStatusCode = 200;
    QString FStatusReason;
    THttpHeaders FHeaders;
    QByteArray FContent;
    bool FClosed = false;
    std::vector<THook> FHeaderHooks;
    std::vector<THook> FFinishedHooks;
};

class THttpServerModule;

struct THttpContext {
    THttpRequest &Request;
    THttpResponse &Response;
};

using TNextMiddleware = std::function<void(THttpContext &)>;

class IHttpServerMiddleware {
public:
    virtual ~IHttpServerMiddleware() = default;
    // Answers the request, or hands it on with Next(Context).
    virtual void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) = 0;
};

using IHttpServerMiddlewarePtr = std::shared_ptr<IHttpServerMiddleware>;

// A base URL taken apart: "https://+:443/log".
struct THttpBaseUrl {
    QString Scheme; // "http" or "https"
    QString Host;   // "+" for any address
    int Port = 0;
    QString Path; // "/log", no trailing slash

    // Raises EHttpServerError for a URL that is not scheme://host:port/path.
    static THttpBaseUrl Parse(const QString &url);
};

// Something that serves a URL prefix: it runs its middlewares in the order added, then its own
// request processing.
class THttpServerModule {
public:
    explicit THttpServerModule(const QString &ABaseUrl);
    virtual ~THttpServerModule() = default;
    THttpServerModule(const THttpServerModule &) = delete;
    THttpServerModule &operator=(const THttpServerModule &) = delete;

    const QString &BaseUrl() const { return FBaseUrl; }
    const THttpBaseUrl &Url() const { return FUrl; }
    void AddMiddleware(const IHttpServerMiddlewarePtr &middleware) { FMiddlewares.push_back(middleware); }

    // Serves one request on the calling worker thread; the path is the whole request path.
    virtual void HandleRequest(THttpContext &context);

protected:
    // After the middlewares: the module's own answer.
    virtual void ProcessRequest(THttpContext &context) = 0;
    // The request path below the module's prefix ("/UtilService/Ping").
    QString RelativePath(const THttpRequest &request) const;
    void RunChain(THttpContext &context, std::size_t index);

private:
    QString FBaseUrl;
    THttpBaseUrl FUrl;
    std::vector<IHttpServerMiddlewarePtr> FMiddlewares;
};

using THttpServerModulePtr = std::shared_ptr<THttpServerModule>;

// How a listener is opened.
struct THttpListenerConfig {
    QString Address = QStringLiteral("0.0.0.0");
    QString CertificateFile;
    QString PrivateKeyFile;
    int Workers = 16;
    qint64 MaxBodyBytes = 10 * 1024 * 1024;
};

// The process-wide listeners. Adding a module's prefix opens the listener of its scheme and port
// when none is open (a taken port or an unusable key raises); removing the last prefix of a
// listener closes it.
class THttpListeners {
public:
    static void Add(const THttpServerModulePtr &module, const THttpListenerConfig &config);
    static void Remove(const THttpServerModule &module);
    // True while a prefix of the module is served.
    static bool Serves(const THttpServerModule &module);
};

// Longest prefix that matches a path on segment boundaries, ignoring case; -1 when none does.
int MatchPrefix(const QStringList &prefixes, const QString &path);

} // namespace Tarvik
