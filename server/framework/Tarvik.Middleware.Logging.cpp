#include "Tarvik.Middleware.Logging.h"

#include "Log.Entidades.h"
#include "Tarvik.Utils.Encryption.h"

#include <QStringDecoder>

namespace Tarvik {

TLoggingMiddleware::TLoggingMiddleware(ITkLoggerPtr ALogger, TRouteMarksLookup AMarks, qint64 ALoggedContentBytes)
    : FLogger(std::move(ALogger)), FMarks(std::move(AMarks)), FLoggedContentBytes(ALoggedContentBytes)
{
}

QString TLoggingMiddleware::RenderHeaders(const THttpHeaders &AHeaders)
{
    QString text;
    for (const auto &header : AHeaders)
        if (header.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) != 0)
            text += header.first + QStringLiteral(": ") + header.second + QStringLiteral("\r\n");
    return text;
}

QString TLoggingMiddleware::ContentText(const QByteArray &AContent, qint64 ALimit)
{
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    qsizetype skip = 0;
    bool windows1252 = false;
    if (AContent.startsWith("\xEF\xBB\xBF")) {
        skip = 3;
    } else if (AContent.startsWith("\xFF\xFE")) {
        encoding = QStringConverter::Utf16LE;
        skip = 2;
    } else if (AContent.startsWith("\xFE\xFF")) {
        encoding = QStringConverter::Utf16BE;
        skip = 2;
    } else {
        QStringDecoder check(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        (void)QString(check.decode(AContent));
        windows1252 = check.hasError();
    }
    const qsizetype limit = qsizetype(qMin<qint64>(ALimit, AContent.size()));
    const QByteArray kept = AContent.left(limit).mid(skip);
    QString text;
    if (windows1252) {
        text = FromWindows1252(kept);
    } else {
        // A character cut at the limit stays in the decoder's state and is dropped.
        QStringDecoder decoder(encoding, QStringConverter::Flag::Default);
        text = decoder.decode(kept);
    }
    text.remove(QChar(0));
    if (AContent.size() > limit)
        text += QStringLiteral("[truncated %1 bytes]").arg(AContent.size() - limit);
    return text;
}

TLogLevel TLoggingMiddleware::LevelOfStatus(int AStatusCode)
{
    if (AStatusCode >= 500)
        return TLogLevel::Fatal;
    if (AStatusCode >= 400)
        return TLogLevel::Warn;
    return TLogLevel::Info;
}

void TLoggingMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    const THttpRequest &request = Context.Request;
    const TRouteMarks marks = FMarks ? FMarks(request) : TRouteMarks();
    ITkLoggerPtr logger = FLogger;
    const qint64 limit = FLoggedContentBytes;

    Context.Response.OnHeaders([logger, limit, marks](THttpResponse &response) {
        // Reason and headers as they are about to be sent, hooks of later middlewares included.
        const QString reason = response.StatusReason();
        const QString headers = RenderHeaders(response.Headers());
        response.OnFinished([logger, limit, marks, reason, headers](THttpResponse &sent) {
            const QByteArray &body = sent.Content();
            auto record = std::make_unique<THttpResponseLog>(
                logger->GetSlug(), logger->GetLoggerName(), sent.Protocol(), sent.StatusCode(), reason, headers,
                marks.AnswersToken ? QString() : ContentText(body, limit), body.size());
            LogRecord(*logger, LevelOfStatus(sent.StatusCode()), std::move(record));
        });
    });

    auto record = std::make_unique<THttpRequestLog>(
        logger->GetSlug(), logger->GetLoggerName(), request.Method, request.Path, request.Query, request.Protocol,
        request.RemoteIp, RenderHeaders(request.Headers),
        marks.CarriesPassword ? QString() : ContentText(request.Content, limit), request.ContentLength);
    LogRecord(*logger, TLogLevel::Info, std::move(record));
    Next(Context);
}

} // namespace Tarvik
