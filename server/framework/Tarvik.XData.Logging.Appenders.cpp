#include "Tarvik.XData.Logging.Appenders.h"

#include "Log.Entidades.h"
#include "Tarvik.XData.Json.h"
#include "Tarvik.XData.Logging.Store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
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
    Write(event, FormatLogMessage(event).toUtf8());
}

void TTkEventLogAppender::Write(const TLogEvent &event, const QByteArray &utf8)
{
    static std::atomic<bool> reported{false};
    try {
        switch (event.Level) {
        case TLogLevel::Warn:
            FEventLog.WriteWarning(utf8);
            break;
        case TLogLevel::Error:
        case TLogLevel::Fatal:
            FEventLog.WriteError(utf8);
            break;
        default:
            FEventLog.WriteInfo(utf8);
            break;
        }
    } catch (const std::exception &e) {
        if (!reported.exchange(true))
            std::fprintf(stderr, "tarvik_server: log do sistema indisponível: %s\n", e.what());
    }
}

QByteArray TTkEventLogJsonAppender::EntryBytes(const TLogEvent &event, bool *write)
{
    *write = true;
    if (const TLog *record = recordOf(event)) {
        // The record's JSON texts are written once for every appender: plain ASCII here.
        QByteArray entry;
        entry.reserve(record->Message().size() * 4 + 1024);
        entry += "{\"message\":";
        entry += record->MessageAsciiJson();
        entry += ",\"XDataLog\":";
        record->AppendAsciiJson(entry);
        entry += '}';
        return entry;
    }
    if (!hasData(event))
        return FormatLogMessage(event).toUtf8();
    *write = false;
    return {};
}

void TTkEventLogJsonAppender::DoSend(const TLogEvent &event)
{
    bool write = false;
    const QByteArray entry = EntryBytes(event, &write);
    if (write)
        Write(event, entry);
}

// ---- Database ----

namespace {

void reportLost(const TLog &record, const char *what)
{
    std::fprintf(stderr, "tarvik_server: registro de log não gravado (%s): %s\n", qPrintable(record.LoggerName().left(60)), what);
}

} // namespace

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool)
    : TSaveLogInDatabaseAppender(std::move(AConnectionPool), TOptions())
{
}

TSaveLogInDatabaseAppender::TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool, TOptions AOptions)
    : FConnectionPool(std::move(AConnectionPool)), FOptions(AOptions)
{
}

void TSaveLogInDatabaseAppender::SetOverflow(TOverflow AOverflow)
{
    std::lock_guard lock(FMutex);
    FOverflow = std::move(AOverflow);
}

std::size_t TSaveLogInDatabaseAppender::Queued() const
{
    std::lock_guard lock(FMutex);
    return FQueue.size() + FWriting;
}

std::size_t TSaveLogInDatabaseAppender::Drain(int AWaitMs)
{
    std::unique_lock lock(FMutex);
    FChanged.wait_for(lock, std::chrono::milliseconds(std::max(0, AWaitMs)),
                      [this] { return FQueue.empty() && FWriting == 0; });
    return FQueue.size() + FWriting;
}

void TSaveLogInDatabaseAppender::Abandon()
{
    std::deque<std::shared_ptr<QObject>> left;
    {
        std::lock_guard lock(FMutex);
        FAbandoned = true;
        left.swap(FQueue);
    }
    FChanged.notify_all();
    for (const std::shared_ptr<QObject> &record : left)
        Overflow(record);
}

void TSaveLogInDatabaseAppender::DoSend(const TLogEvent &event)
{
    if (!qobject_cast<const TLog *>(event.DataObject.get()))
        return;
    std::shared_ptr<QObject> oldest;
    bool startWriter = false;
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        if (FAbandoned) {
            oldest = event.DataObject;
        } else {
            if (FQueue.size() >= FOptions.MaxQueued) {
                oldest = std::move(FQueue.front());
                FQueue.pop_front();
            }
            FQueue.push_back(event.DataObject);
            // Another writer while those running cannot keep up.
            startWriter = FWriters == 0 || (FWriters < FOptions.MaxWriters && FQueue.size() > FOptions.BatchSize / 2);
            if (startWriter)
                ++FWriters;
            // Writers wait for the first record, then for a full batch.
            wake = FQueue.size() == 1 || FQueue.size() == FOptions.BatchSize;
        }
    }
    if (wake)
        FChanged.notify_all();
    if (startWriter)
        QThreadPool::globalInstance()->start([self = shared_from_this()] { self->WriteQueued(); });
    if (oldest)
        Overflow(oldest);
}

void TSaveLogInDatabaseAppender::Overflow(const std::shared_ptr<QObject> &record)
{
    const TLog &log = *qobject_cast<const TLog *>(record.get());
    TLogEvent event = TLogEvent::Make(TLogLevel::Warn, TLogEventType::Text, log.Message());
    event.DataObject = record;
    TOverflow overflow;
    {
        std::lock_guard lock(FMutex);
        overflow = FOverflow;
    }
    static std::atomic<bool> warned{false};
    if (!warned.exchange(true))
        std::fprintf(stderr, "tarvik_server: registros de log sem lugar no banco de dados vão para o arquivo de log.\n");
    try {
        if (overflow) {
            overflow(event);
            return;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "tarvik_server: %s\n", e.what());
    }
    std::fprintf(stderr, "%s\n", TJsonLinesFileLogAppender::EventLine(event).constData());
}

void TSaveLogInDatabaseAppender::WriteQueued()
{
    std::unique_ptr<TLogBatchWriter> writer;
    for (;;) {
        std::vector<std::shared_ptr<QObject>> batch;
        {
            std::unique_lock lock(FMutex);
            // A moment's wait keeps the writer and its prepared statements for the next records.
            FChanged.wait_for(lock, std::chrono::milliseconds(50), [this] { return !FQueue.empty() || FAbandoned; });
            if (FQueue.empty()) {
                --FWriters;
                break;
            }
            // A few milliseconds more make one transaction of many records.
            if (FQueue.size() < FOptions.BatchSize && !FAbandoned)
                FChanged.wait_for(lock, std::chrono::milliseconds(FOptions.GatherMs),
                                  [this] { return FQueue.size() >= FOptions.BatchSize || FAbandoned; });
            while (!FQueue.empty() && batch.size() < FOptions.BatchSize) {
                batch.push_back(std::move(FQueue.front()));
                FQueue.pop_front();
            }
            FWriting += batch.size();
        }
        const std::size_t dealt = WriteBatch(writer, batch);
        bool abandoned = false;
        std::vector<std::shared_ptr<QObject>> overflowing;
        {
            std::unique_lock lock(FMutex);
            FWriting -= batch.size();
            abandoned = FAbandoned;
            if (abandoned) {
                overflowing.assign(batch.begin() + qsizetype(dealt), batch.end());
            } else { // back to the front, in order, within the bound
                FQueue.insert(FQueue.begin(), std::make_move_iterator(batch.begin() + qsizetype(dealt)),
                              std::make_move_iterator(batch.end()));
                while (FQueue.size() > FOptions.MaxQueued) {
                    overflowing.push_back(std::move(FQueue.front()));
                    FQueue.pop_front();
                }
            }
        }
        FChanged.notify_all();
        for (const std::shared_ptr<QObject> &record : overflowing)
            Overflow(record);
        if (dealt < batch.size() && !abandoned) {
            // The database cannot be reached: try again in a moment.
            writer.reset();
            std::unique_lock lock(FMutex);
            FChanged.wait_for(lock, std::chrono::milliseconds(500), [this] { return FAbandoned; });
        }
    }
    writer.reset();
    FChanged.notify_all();
}

std::size_t TSaveLogInDatabaseAppender::WriteBatch(std::unique_ptr<TLogBatchWriter> &writer,
                                                   const std::vector<std::shared_ptr<QObject>> &batch)
{
    std::vector<const TLog *> records;
    for (const std::shared_ptr<QObject> &object : batch)
        records.push_back(qobject_cast<const TLog *>(object.get()));
    try {
        if (!writer)
            writer = std::make_unique<TLogBatchWriter>(FConnectionPool->GetConnection());
        writer->Write(records);
        return records.size();
    } catch (const std::exception &) {
        if (!writer || !writer->Reachable())
            return 0;
    }
    // The database refused something in the batch: each record on its own, so that only the
    // refused ones are lost.
    for (std::size_t i = 0; i < records.size(); ++i) {
        try {
            writer->Write({records[i]});
        } catch (const std::exception &e) {
            if (!writer->Reachable())
                return i;
            reportLost(*records[i], e.what());
        }
    }
    return records.size();
}

// ---- JSON lines ----

QByteArray TJsonLinesFileLogAppender::FormatFileLine(const TLogEvent &event) const
{
    return EventLine(event);
}

QByteArray TJsonLinesFileLogAppender::EventLine(const TLogEvent &event)
{
    // The bytes QJsonDocument gives for the line's object, written straight: members in the order
    // of their names ("XDataLog" first), the record as its own object. Local time without an
    // offset, whatever time spec the event's time was made in.
    const TLog *record = recordOf(event);
    const QString message = FormatLogMessage(event);
    QByteArray line;
    line.reserve(message.size() * (record ? 3 : 1) + 256);
    line += '{';
    if (record) {
        line += "\"XDataLog\":";
        record->AppendJson(line);
        line += ',';
    }
    line += "\"level\":";
    AppendJsonString(line, LogLevelName(event.Level));
    line += ",\"message\":";
    // The event's text is mostly the record's message itself, whose JSON the record keeps.
    if (record && message == record->Message())
        line += record->MessageJson();
    else
        AppendJsonString(line, message);
    // A tenant's lines say whose they are.
    if (!event.Slug.isEmpty()) {
        line += ",\"slug\":";
        AppendJsonString(line, event.Slug);
    }
    line += ",\"time\":";
    AppendJsonString(line, LocalLogTimeText(event.TimeStamp));
    line += '}';
    return line;
}

} // namespace Tarvik
