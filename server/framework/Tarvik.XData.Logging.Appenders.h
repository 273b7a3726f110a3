#pragma once
// The server's appenders: the system-log writers under the source "XDataServer" (plain text, or
// the log record as JSON), the store of log records in the log database, and a JSON-lines file.

#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.Utils.EventLog.h"

#include <QFile>

#include <mutex>

namespace Tarvik {

// Info entries for the levels up to Info, warnings for Warn, errors for Error and Fatal.
class TTkEventLogAppender : public TTkLogAppenderBase {
public:
    TTkEventLogAppender();

protected:
    void DoSend(const TLogEvent &event) override;
    // Writes one entry at the event's severity; an unreachable system log is reported once on
    // standard error, so that the appenders after this one still get the event.
    void Write(const TLogEvent &event, const QString &text);

private:
    TEventLog FEventLog;
};

// {"message": the record's message, "XDataLog": the record} for an event carrying a log record,
// the event's text for one without data, nothing for other data.
class TTkEventLogJsonAppender : public TTkEventLogAppender {
public:
    static QString EntryText(const TLogEvent &event, bool *write);

protected:
    void DoSend(const TLogEvent &event) override;
};

// Stores the log record of each event on a connection of its own from the pool; a record that
// cannot be stored is reported on standard error and lost, alone.
class TSaveLogInDatabaseAppender : public TTkLogAppenderBase {
public:
    explicit TSaveLogInDatabaseAppender(IDBConnectionPoolPtr AConnectionPool);

protected:
    void DoSend(const TLogEvent &event) override;

private:
    IDBConnectionPoolPtr FConnectionPool;
};

// One JSON object per line: "time", "level", "message" and, for a log record, "XDataLog".
class TJsonLinesFileLogAppender : public TTkFileLogAppender {
public:
    using TTkFileLogAppender::TTkFileLogAppender;

protected:
    QByteArray FormatFileLine(const TLogEvent &event) const override;
};

} // namespace Tarvik
