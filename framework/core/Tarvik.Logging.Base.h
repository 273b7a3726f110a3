#pragma once
// The logging vocabulary the framework's loggers are built on: levels, events, the logger and
// appender interfaces, the controller that dispatches events to appenders, and the serializer
// of event data.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace Tarvik {

enum class TLogLevel : uint8_t { Unknown, Trace, Debug, Text, Info, Warn, Error, Fatal };

class TLogLevels {
public:
    constexpr TLogLevels() = default;
    constexpr TLogLevels(std::initializer_list<TLogLevel> levels)
    {
        for (TLogLevel level : levels)
            FBits |= bit(level);
    }
    // Every level but Unknown.
    static constexpr TLogLevels All()
    {
        return {TLogLevel::Trace, TLogLevel::Debug, TLogLevel::Text, TLogLevel::Info,
                TLogLevel::Warn,  TLogLevel::Error, TLogLevel::Fatal};
    }
    constexpr bool Contains(TLogLevel level) const { return (FBits & bit(level)) != 0; }
    constexpr bool operator==(const TLogLevels &) const = default;

private:
    static constexpr uint16_t bit(TLogLevel level) { return static_cast<uint16_t>(1u << static_cast<unsigned>(level)); }
    uint16_t FBits = 0;
};

enum class TLogEventType : uint8_t { Text, Value, CallStack, SerializedData, Entering, Leaving };

struct TLogEvent {
    TLogLevel Level = TLogLevel::Unknown;
    TLogEventType EventType = TLogEventType::Text;
    QDateTime TimeStamp; // local time
    QString Msg;         // the message; the method name of Entering/Leaving events
    // The exception logged with the event; an empty class name means none.
    QString ExceptionClass;
    QString ExceptionMessage;
    QVariant Data;
    // An object handed to the logger as the event's data: it belongs to the logger from the
    // call on and is released once every appender has seen the event.
    std::shared_ptr<QObject> DataObject;
    QString ClassType;
    // The tenant slug of the logger that logged the event; empty for a global one.
    QString Slug;

    static TLogEvent Make(TLogLevel level, TLogEventType type, const QString &msg);
    void SetException(const std::exception &e);
    bool HasException() const { return !ExceptionClass.isEmpty(); }
};

// Seven-character label of a level: "[WARN ]".
QString LogLevelLabel(TLogLevel level);
// The message text of an event: the message itself for a text event; the exception, the method
// entered or left in our own wording otherwise; empty for a value event, whose appenders write
// the message and the serialized data themselves.
QString FormatLogMessage(const TLogEvent &event);

// Text of an event's data: plain values as text, lists and maps element by element, an object as
// its class name and properties.
class TSimpleTypeSerializer {
public:
    QString Serialize(const TLogEvent &event) const;
    QString Serialize(const QVariant &value) const;
};

// While it lives, the calling thread hands one batch of events to the appenders: an appender
// that writes to a file may leave its flush to the batch's end, one write for the batch instead
// of one per event. Batches do not nest.
class TLogDeliveryBatch {
public:
    TLogDeliveryBatch();
    // Runs the flushes left to it, in the order first left.
    ~TLogDeliveryBatch();
    TLogDeliveryBatch(const TLogDeliveryBatch &) = delete;
    TLogDeliveryBatch &operator=(const TLogDeliveryBatch &) = delete;

    // Leaves the flush of owner to the end of the calling thread's batch (once per owner); false,
    // leaving nothing, when the thread delivers no batch: the caller flushes at once.
    static bool DeferFlush(const void *owner, std::function<void()> flush);

private:
    std::vector<std::pair<const void *, std::function<void()>>> FFlushes;
};

class ILogAppender {
public:
    virtual ~ILogAppender() = default;
    virtual void Send(const TLogEvent &event) = 0;
    // An appender that only queues the event for workers of its own, safe from any thread: a
    // logger hands it the event at once, on the logging thread, instead of after the events
    // ahead in the shared delivery (which writes files and system-log entries one by one).
    virtual bool TakesEventsAtOnce() const { return false; }
};

using ILogAppenderPtr = std::shared_ptr<ILogAppender>;

// Hands each event to every appender it holds. Safe from any thread.
class TLoggerController {
public:
    enum class TAppenders { All, TakingEventsAtOnce, Others };

    void AddAppender(const ILogAppenderPtr &appender);
    void SetLevels(TLogLevels levels);
    void Send(const TLogEvent &event, TAppenders which = TAppenders::All) const;

private:
    mutable std::mutex FMutex;
    std::vector<ILogAppenderPtr> FAppenders;
    TLogLevels FLevels = TLogLevels::All();
};

// A logger. Every operation ends in Log(event), which passes the events the logger is enabled
// for to DoLog.
class ILogger {
public:
    virtual ~ILogger() = default;

    void Log(const TLogEvent &event);
    void Log(TLogLevel level, const QString &msg);
    void Log(TLogLevel level, const QString &msg, const std::exception &e);
    void LogValue(const QString &name, const QVariant &value);
    void LogValue(TLogLevel level, const QString &name, const QVariant &value);
    void LogValue(TLogLevel level, const QString &name, std::unique_ptr<QObject> value);

    void Fatal(const QString &msg) { Log(TLogLevel::Fatal, msg); }
    void Fatal(const QString &msg, const std::exception &e) { Log(TLogLevel::Fatal, msg, e); }
    void Error(const QString &msg) { Log(TLogLevel::Error, msg); }
    void Error(const QString &msg, const std::exception &e) { Log(TLogLevel::Error, msg, e); }
    void Warn(const QString &msg) { Log(TLogLevel::Warn, msg); }
    void Warn(const QString &msg, const std::exception &e) { Log(TLogLevel::Warn, msg, e); }
    void Info(const QString &msg) { Log(TLogLevel::Info, msg); }
    void Info(const QString &msg, const std::exception &e) { Log(TLogLevel::Info, msg, e); }
    void Text(const QString &msg) { Log(TLogLevel::Text, msg); }
    void Text(const QString &msg, const std::exception &e) { Log(TLogLevel::Text, msg, e); }
    void Debug(const QString &msg) { Log(TLogLevel::Debug, msg); }
    void Debug(const QString &msg, const std::exception &e) { Log(TLogLevel::Debug, msg, e); }
    void Trace(const QString &msg) { Log(TLogLevel::Trace, msg); }
    void Trace(const QString &msg, const std::exception &e) { Log(TLogLevel::Trace, msg, e); }

    // Method entry and exit, at level Trace unless given.
    void Enter(const QString &methodName) { Enter(TLogLevel::Trace, QString(), methodName); }
    void Enter(const QString &className, const QString &methodName) { Enter(TLogLevel::Trace, className, methodName); }
    void Enter(TLogLevel level, const QString &className, const QString &methodName);
    void Leave(const QString &methodName) { Leave(TLogLevel::Trace, QString(), methodName); }
    void Leave(const QString &className, const QString &methodName) { Leave(TLogLevel::Trace, className, methodName); }
    void Leave(TLogLevel level, const QString &className, const QString &methodName);
    // Logs the entry now and the exit when the answer is released.
    [[nodiscard]] std::shared_ptr<void> Track(const QString &className, const QString &methodName);

    virtual bool IsEnabled(TLogLevel level, TLogEventType eventType) const = 0;
    bool IsFatalEnabled() const { return IsEnabled(TLogLevel::Fatal, TLogEventType::Text); }
    bool IsErrorEnabled() const { return IsEnabled(TLogLevel::Error, TLogEventType::Text); }
    bool IsWarnEnabled() const { return IsEnabled(TLogLevel::Warn, TLogEventType::Text); }
    bool IsInfoEnabled() const { return IsEnabled(TLogLevel::Info, TLogEventType::Text); }
    bool IsTextEnabled() const { return IsEnabled(TLogLevel::Text, TLogEventType::Text); }
    bool IsDebugEnabled() const { return IsEnabled(TLogLevel::Debug, TLogEventType::Text); }
    bool IsTraceEnabled() const { return IsEnabled(TLogLevel::Trace, TLogEventType::Text); }

protected:
    // Receives every finished event that passed the logger's filter.
    virtual void DoLog(const TLogEvent &event) = 0;

private:
    void logMethod(TLogLevel level, TLogEventType type, const QString &className, const QString &methodName);
};

using ILoggerPtr = std::shared_ptr<ILogger>;

} // namespace Tarvik
