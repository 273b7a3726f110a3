#pragma once
// Logs every request before the rest of the chain runs and every response once it was sent, as
// the log records THttpRequestLog (level Info) and THttpResponseLog (level by status).

#include "Tarvik.Logging.h"
#include "Tarvik.XData.Http.h"

#include <functional>

namespace Tarvik {

// What a route carries that must not reach the log.
struct TRouteMarks {
    bool CarriesPassword = false; // the request body is not logged at all
    bool AnswersToken = false;    // the response body is not logged at all
    // Members of a JSON request body logged as "***", at any depth (names compared without
    // case): the secret columns of an entity written through the route, the secret parameters an
    // operation declares. A body of such a route that is not JSON is not logged.
    QStringList SecretMembers;
};

using TRouteMarksLookup = std::function<TRouteMarks(const THttpRequest &)>;

class TLoggingMiddleware : public IHttpServerMiddleware {
public:
    // Bodies are logged up to ALoggedContentBytes bytes.
    TLoggingMiddleware(ITkLoggerPtr ALogger, TRouteMarksLookup AMarks, qint64 ALoggedContentBytes);

    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;

    // "Name: value" CR LF per header, in order; "Authorization", "Cookie" and "Set-Cookie" left
    // out.
    static QString RenderHeaders(const THttpHeaders &AHeaders);
    // A body as text: by its byte-order mark (UTF-8, UTF-16 LE/BE), else UTF-8 when it is valid
    // UTF-8, else Windows-1252; NUL characters dropped; beyond the limit, cut and followed by
    // "[truncated N bytes]".
    static QString ContentText(const QByteArray &AContent, qint64 ALimit);
    // The request body as logged: "***" for the route's secret members and for members named as
    // a password at any depth ("senha", "password", "secret", ... in the name) or as a code at
    // the top (the operation's parameters "codigo", "code", "token"); otherwise as ContentText.
    static QString RequestContentText(const QByteArray &AContent, const TRouteMarks &AMarks, qint64 ALimit);
    // Info below 400, Warn for 400 to 499, Fatal from 500.
    static TLogLevel LevelOfStatus(int AStatusCode);

private:
    ITkLoggerPtr FLogger;
    TRouteMarksLookup FMarks;
    qint64 FLoggedContentBytes;
};

} // namespace Tarvik
