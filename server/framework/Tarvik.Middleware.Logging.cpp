#include "Tarvik.Middleware.Logging.h"

#include "Log.Entidades.h"
#include "Tarvik.Utils.Encryption.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace Tarvik {

TLoggingMiddleware::TLoggingMiddleware(ITkLoggerPtr ALogger, TRouteMarksLookup AMarks, qint64 ALoggedContentBytes)
    : FLogger(std::move(ALogger)), FMarks(std::move(AMarks)), FLoggedContentBytes(ALoggedContentBytes)
{
}

namespace {

bool isSecretHeader(const QString &name)
{
    return name.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Set-Cookie"), Qt::CaseInsensitive) == 0;
}

bool namedAsPassword(const QString &name)
{
    static const char *const words[] = {"senha", "password", "passwd", "secret", "segredo"};
    for (const char *word : words)
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

bool namedAsCode(const QString &name)
{
    static const char *const names[] = {"codigo", "code", "token"};
    for (const char *code : names)
        if (name.compare(QLatin1String(code), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Replaces the secret members' values (booleans and nulls tell nothing) by "***"; true when it
// replaced any.
bool maskSecrets(QJsonValue &value, const QStringList &secrets, bool top)
{
    bool masked = false;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            const QString name = member.key();
            QJsonValue item = member.value();
            const bool secret = secrets.contains(name, Qt::CaseInsensitive) || namedAsPassword(name) || (top && namedAsCode(name));
            if (secret && !item.isBool() && !item.isNull()) {
                if (item != QJsonValue(QStringLiteral("***"))) {
                    member.value() = QStringLiteral("***");
                    masked = true;
                }
            } else if ((item.isObject() || item.isArray()) && maskSecrets(item, secrets, false)) {
                member.value() = item;
                masked = true;
            }
        }
        if (masked)
            value = object;
    } else if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QJsonValue item = array.at(i);
            if (maskSecrets(item, secrets, false)) {
                array.replace(i, item);
                masked = true;
            }
        }
        if (masked)
            value = array;
    }
    return masked;
}

} // namespace

QString TLoggingMiddleware::RenderHeaders(const THttpHeaders &AHeaders)
{
    QString text;
    for (const auto &header : AHeaders)
        if (!isSecretHeader(header.first))
            text += header.first + QStringLiteral(": ") + header.second + QStringLiteral("\r\n");
    return text;
}

QString TLoggingMiddleware::RequestContentText(const QByteArray &AContent, const TRouteMarks &AMarks, qint64 ALimit)
{
    if (AMarks.CarriesPassword || AContent.isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(AContent, &error);
    if (error.error != QJsonParseError::NoError || document.isNull())
        return AMarks.SecretMembers.isEmpty() ? ContentText(AContent, ALimit) : QString();
    QJsonValue value = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    if (!maskSecrets(value, AMarks.SecretMembers, true))
        return ContentText(AContent, ALimit);
    const QJsonDocument masked = value.isObject() ? QJsonDocument(value.toObject()) : QJsonDocument(value.toArray());
    return ContentText(masked.toJson(QJsonDocument::Compact), ALimit);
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
        QString whole = check.decode(AContent);
        windows1252 = check.hasError();
        // Valid UTF-8 that fits is that text already.
        if (!windows1252 && ALimit >= AContent.size()) {
            whole.remove(QChar(0));
            return whole;
        }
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
        RequestContentText(request.Content, marks, limit), request.ContentLength);
    LogRecord(*logger, TLogLevel::Info, std::move(record));
    Next(Context);
}

} // namespace Tarvik
