#pragma once
// The server's appenders: the system-log writers under the source "XDataServer" (plain text, or
// the log record as JSON), the store of log records in the log database, and a JSON-lines file.

#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.Utils.EventLog.h"

#include <QFile>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarvik {

class TLog;
class TLogBatchWriter;

// Info entries for the levels up to Info, warnings for Warn, errors for Error and Fatal.
class TTkEventLogAppender : public TTkLogAppenderBase {
public:
    TTkEventLogAppender();

protected:
    void DoSend(const TLogEvent &event) override;
    // Writes one entry at the event's severity; an unreachable system log is reported once on
    // standard error, so that the appenders after this one still get the event.
    void Write(const TLogEvent &event, const QByteArray &utf8);

private:
    TEventLog FEventLog;
};

// {"message": the record's message, "XDataLog": the record} for an event carrying a log record,
// the event's text for one without data, nothing for other data.
class TTkEventLogJsonAppender : public TTkEventLogAppender {
public:
    static QByteArray EntryBytes(const TLogEvent &event, bool *write);

protected:
    void DoSend(const TLogEvent &event) override;
};

// Stores the log records of the events in the log database. An event only enters a bounded queue;
// writer tasks on the global thread pool (one started when records arrive, more while over half
// a batch waits, each ended when the queue is empty) take them out in batches - a full batch, or
// what came within a few milliseconds - and write each batch in one transaction (TLogBatchWriter)
// on a pooled connection of their own. A record the database refuses is reported on standard error and
// lost alone. While the database cannot be reached the records wait in the queue; when the queue
// is full the oldest record goes to the overflow output with a warning, never silently away.
class TSaveLogInDatabaseAppender : public TTkLogAppenderBase,
                                   public std::enable_shared_from_this<TSaveLogInDatabaseAppender> {
public:
    struct TOptions {
        std::size_t MaxQueued = 100000; // records waiting at most
        std::size_t BatchSize = 500;    // records per transaction at most
        std::size_t MaxWriters = 4;     // writer tasks at once
        int GatherMs = 5;               // how long a writer waits for a full batch
    };
    // Receives, as an event of level Warn carrying it, a record that cannot be stored.
    using TOverflow = std::function<void(const TLogEvent &)>;

    explicit TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool);
    TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool, TOptions AOptions);

    // Where such records go: a JSON line on standard error unless set.
    void SetOverflow(TOverflow AOverflow);
    // Waits until every record handed over so far is stored (or refused), at most AWaitMs
    // milliseconds; answers how many are still waiting.
    std::size_t Drain(int AWaitMs);
    // Sends what is still waiting to the overflow output instead of waiting for the database.
    void Abandon();
    std::size_t Queued() const;
    // Only a queue: a record enters it as it is logged, so it is stored within a batch's time.
    bool TakesEventsAtOnce() const override { return true; }

protected:
    void DoSend(const TLogEvent &event) override;

private:
    void WriteQueued();
    // Stores a batch; answers how many of its first records were dealt with (stored, or refused
    // and reported): fewer than all when the database could not be reached.
    std::size_t WriteBatch(std::unique_ptr<TLogBatchWriter> &writer, const std::vector<std::shared_ptr<QObject>> &batch);
    void Overflow(const std::shared_ptr<QObject> &record);

    IDBConnectionPoolPtr FConnectionPool;
    const TOptions FOptions;
    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<std::shared_ptr<QObject>> FQueue; // the records (TLog)
    std::size_t FWriting = 0;                    // records taken out and not yet dealt with
    std::size_t FWriters = 0;                    // writer tasks running
    bool FAbandoned = false;
    TOverflow FOverflow;
};

// One JSON object per line: "time", "level", "message", "slug" for a tenant's logger and, for a log
// record, "XDataLog".
class TJsonLinesFileLogAppender : public TTkFileLogAppender {
public:
    using TTkFileLogAppender::TTkFileLogAppender;

    static QByteArray EventLine(const TLogEvent &event);

protected:
    QByteArray FormatFileLine(const TLogEvent &event) const override;
};

} // namespace Tarvik
