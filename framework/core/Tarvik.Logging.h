#pragma once
// Named loggers of the framework. A TTkLogger carries a tenant slug and a name, is registered in
// a process-wide registry where GetLogger finds it, and never delivers on the caller's thread:
// each event goes either to the global thread pool, where a few tasks deliver the waiting events
// in turn, or through one process-wide bounded queue served by a single consumer, in push order.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Logging.Base.h"

#include <QList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

namespace Tarvik {

TARVIK_EXCEPTION(ETkLoggerNotFound, Exception)
TARVIK_EXCEPTION(ETkLoggerDuplicateFound, Exception)

class ITkLogAppender : public ILogAppender {
public:
    virtual void SetLevels(TLogLevels Value) = 0;
};

using ITkLogAppenderPtr = std::shared_ptr<ITkLogAppender>;
using TTkLogAppenderList = QList<ITkLogAppenderPtr>;

// A new, empty appender list.
TTkLogAppenderList CreateLogAppenderList();

class ITkLogger : public ILogger {
public:
    virtual QString GetSlug() const = 0;
    virtual QString GetLoggerName() const = 0;
    virtual void AddAppender(const ITkLogAppenderPtr &Appender) = 0;
    // The logger's appenders, for handing on to other loggers.
    virtual TTkLogAppenderList Appenders() const = 0;
};

using ITkLoggerPtr = std::shared_ptr<ITkLogger>;

// One element of the delivery queue: delivers one event.
struct TLogQueueItem {
    std::function<void()> Proc;
};

// Bounded FIFO with one consumer thread that runs the elements one at a time, in push order.
// An element that throws loses only its own event.
class TLogQueue {
public:
    explicit TLogQueue(size_t ADepth);
    ~TLogQueue(); // Shutdown()
    TLogQueue(const TLogQueue &) = delete;
    TLogQueue &operator=(const TLogQueue &) = delete;

    // Waits while the queue is full. After Shutdown the element runs on the caller's thread.
    void Push(TLogQueueItem AItem);
    // Delivers every element still queued, then stops the consumer.
    void Shutdown();
    size_t Count() const;

private:
    void consume();

    const size_t FDepth;
    mutable std::mutex FMutex;
    std::condition_variable FNotEmpty;
    std::condition_variable FNotFull;
    std::deque<TLogQueueItem> FItems;
    bool FStopping = false;
    std::thread FConsumer;
};

class TTkLogger : public ITkLogger {
    struct PrivateTag {};

public:
    static constexpr size_t QueueDepth = 100;

    // A new logger with all levels enabled and no appenders, entered in the registry.
    static std::shared_ptr<TTkLogger> Create(const QString &ASlug, const QString &ALoggerName, bool AUseQueue);
    TTkLogger(PrivateTag, const QString &ASlug, const QString &ALoggerName, bool AUseQueue);

    // The first registered logger named exactly so; ETkLoggerNotFound "Logger %s not found".
    static ITkLoggerPtr GetLogger(const QString &ALoggerName);
    // The process-wide queue, created with its consumer on first use (once, also under races);
    // it delivers what is left and stops when the process ends.
    static TLogQueue &ProcessQueue();

    QString GetSlug() const override { return FSlug; }
    QString GetLoggerName() const override { return FLoggerName; }
    void AddAppender(const ITkLogAppenderPtr &Appender) override;
    TTkLogAppenderList Appenders() const override;
    bool IsEnabled(TLogLevel level, TLogEventType eventType) const override;

protected:
    void DoLog(const TLogEvent &event) override;

private:
    const bool FUseQueue;
    const QString FLoggerName;
    const QString FSlug;
    const std::shared_ptr<TLoggerController> FController;
    mutable std::mutex FAppendersMutex;
    TTkLogAppenderList FAppenders;
    const TLogLevels FLevels = TLogLevels::All();
};

} // namespace Tarvik
