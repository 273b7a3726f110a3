#include "Tarvik.Logging.h"

#include <QThreadPool>

namespace Tarvik {

namespace {

struct TLoggerRegistry {
    std::mutex Mutex;
    std::vector<ITkLoggerPtr> Loggers;
};

TLoggerRegistry &registry()
{
    static TLoggerRegistry instance;
    return instance;
}

// Runs one delivery; whatever it throws ends that event's delivery and nothing else.
template <typename F> void runContained(F &proc) noexcept
{
    try {
        proc();
    } catch (...) {
    }
}

} // namespace

TTkLogAppenderList CreateLogAppenderList()
{
    return {};
}

// ---- TLogQueue ----

TLogQueue::TLogQueue(size_t ADepth) : FDepth(ADepth), FConsumer([this] { consume(); }) {}

TLogQueue::~TLogQueue()
{
    Shutdown();
}

void TLogQueue::Push(TLogQueueItem AItem)
{
    {
        std::unique_lock lock(FMutex);
        FNotFull.wait(lock, [this] { return FStopping || FItems.size() < FDepth; });
        if (!FStopping) {
            FItems.push_back(std::move(AItem));
            FNotEmpty.notify_one();
            return;
        }
    }
    runContained(AItem.Proc);
}

void TLogQueue::Shutdown()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FNotEmpty.notify_all();
    FNotFull.notify_all();
    if (FConsumer.joinable() && FConsumer.get_id() != std::this_thread::get_id())
        FConsumer.join();
}

size_t TLogQueue::Count() const
{
    std::lock_guard lock(FMutex);
    return FItems.size();
}

void TLogQueue::consume()
{
    for (;;) {
        TLogQueueItem item;
        {
            std::unique_lock lock(FMutex);
            FNotEmpty.wait(lock, [this] { return FStopping || !FItems.empty(); });
            if (FItems.empty())
                return; // stopping and drained
            item = std::move(FItems.front());
            FItems.pop_front();
        }
        FNotFull.notify_one();
        runContained(item.Proc);
    }
}

// ---- TTkLogger ----

std::shared_ptr<TTkLogger> TTkLogger::Create(const QString &ASlug, const QString &ALoggerName, bool AUseQueue)
{
    auto logger = std::make_shared<TTkLogger>(PrivateTag{}, ASlug, ALoggerName, AUseQueue);
    TLoggerRegistry &reg = registry();
    std::lock_guard lock(reg.Mutex);
    reg.Loggers.push_back(logger);
    return logger;
}

TTkLogger::TTkLogger(PrivateTag, const QString &ASlug, const QString &ALoggerName, bool AUseQueue)
    : FUseQueue(AUseQueue), FLoggerName(ALoggerName), FSlug(ASlug),
      FController(std::make_shared<TLoggerController>()), FAppenders(CreateLogAppenderList())
{
    FController->SetLevels(TLogLevels::All());
}

ITkLoggerPtr TTkLogger::GetLogger(const QString &ALoggerName)
{
    TLoggerRegistry &reg = registry();
    {
        std::lock_guard lock(reg.Mutex);
        for (const ITkLoggerPtr &logger : reg.Loggers) {
            if (logger->GetLoggerName() == ALoggerName)
                return logger;
        }
    }
    throw ETkLoggerNotFound(QStringLiteral("Logger %1 not found").arg(ALoggerName));
}

TLogQueue &TTkLogger::ProcessQueue()
{
    static TLogQueue queue(QueueDepth);
    return queue;
}

void TTkLogger::AddAppender(const ITkLogAppenderPtr &Appender)
{
    FController->AddAppender(Appender);
    std::lock_guard lock(FAppendersMutex);
    FAppenders.append(Appender);
}

TTkLogAppenderList TTkLogger::Appenders() const
{
    std::lock_guard lock(FAppendersMutex);
    return FAppenders;
}

bool TTkLogger::IsEnabled(TLogLevel level, TLogEventType) const
{
    return FLevels.Contains(level);
}

void TTkLogger::DoLog(const TLogEvent &event)
{
    // The task keeps the controller (and so the appenders) alive, and releases the event's
    // data object once every appender has seen it.
    auto deliver = [controller = FController, event = TLogEvent(event)]() mutable {
        controller->Send(event);
        event.DataObject.reset();
    };
    if (FUseQueue)
        ProcessQueue().Push({std::move(deliver)});
    else
        QThreadPool::globalInstance()->start([deliver = std::move(deliver)]() mutable { runContained(deliver); });
}

} // namespace Tarvik
