#include "Tarvik.XData.Logging.Appenders.h"

#include "Log.Entidades.h"
#include "Tarvik.XData.Json.h"
#include "Tarvik.XData.Logging.Store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <cstdio>

namespace Tarvik {

namespace {

const TLog *recordOf(const TLogEvent &event)
{
    return qobject_cast<const TLog *>(event.DataObject.get());
}

bool hasData(const TLogEvent &event)
{
    return event.DataObject || event.Data.isValid();
}

} // namespace

// ---- Event log ----

TTkEventLogAppender::TTkEventLogAppender() : FEventLog(QStringLiteral("XDataServer")) {}

void TTkEventLogAppender::DoSend(const TLogEvent &event)
{
    Write(event, FormatLogMessage(event));
}

void TTkEventLogAppender::Write(const TLogEvent &event, const QString &text)
{
    static std::atomic<bool> reported{false};
    try {
        switch (event.Level) {
        case TLogLevel::Warn:
            FEventLog.WriteWarning(text);
            break;
        case TLogLevel::Error:
        case TLogLevel::Fatal:
            FEventLog.WriteError(text);
            break;
        default:
            FEventLog.WriteInfo(text);
            break;
        }
    } catch (const std::exception &e) {
        if (!reported.exchange(true))
            std::fprintf(stderr, "tarvik_server: log do sistema indisponível: %s\n", e.what());
    }
}

QString TTkEventLogJsonAppender::EntryText(const TLogEvent &event, bool *write)
{
    *write = true;
    if (const TLog *record = recordOf(event))
        return QStringLiteral("{\"message\":") + AsciiJsonString(record->Message()) + QStringLiteral(",\"XDataLog\":") +
               AsciiJson(record->ToJson()) + QLatin1Char('}');
    if (!hasData(event))
        return FormatLogMessage(event);
    *write = false;
    return {};
}

void TTkEventLogJsonAppender::DoSend(const TLogEvent &event)
{
    bool write = false;
    const QString text = EntryText(event, &write);
    if (write)
        Write(event, text);
}

// ---- Database ----

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool)
    : FConnectionPool(std::move(AConnectionPool))
{
}

void TSaveLogInDatabaseAppender::DoSend(const TLogEvent &event)
{
    auto *record = qobject_cast<TLog *>(event.DataObject.get());
    if (!record)
        return;
    try {
        TLogStore::Save(FConnectionPool->GetConnection(), *record);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvik_server: registro de log não gravado (%s): %s\n",
                     qPrintable(record->LoggerName().left(60)), e.what());
    }
}

// ---- JSON lines ----

QByteArray TJsonLinesFileLogAppender::FormatFileLine(const TLogEvent &event) const
{
    QJsonObject line{{QStringLiteral("time"), event.TimeStamp.toString(Qt::ISODateWithMs)},
                     {QStringLiteral("level"), LogLevelName(event.Level)},
                     {QStringLiteral("message"), FormatLogMessage(event)}};
    if (const TLog *record = recordOf(event))
        line.insert(QStringLiteral("XDataLog"), record->ToJson());
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}

} // namespace Tarvik
