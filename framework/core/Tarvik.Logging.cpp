#include "Tarvik.Logging.h"

#include <QThreadPool>

#include <chrono>
#include <thread>

namespace Tarvik {

namespace {

struct TLoggerRegistry {
    std::mutex Mutex;
    std::vector<ITkLoggerPtr> Loggers;
};

TLoggerRegistry &loggerRegistry()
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

// Events on their way to the global thread pool. One pool task at a time delivers them, taking
// what waits, instead of one task per event: a request logs several records, and starting and
// waking a pool thread for each costs more than delivering it. One at a time keeps a logger's
// events in the order they were logged (a second task could overtake the first). Once nothing
// waits the task looks again every millisecond for a while before it ends, so that a busy
// server's loggers only queue their events, never waking a thread for them.
class TPoolDelivery {
public:
    static TPoolDelivery &Instance()
    {
        static TPoolDelivery delivery;
        return delivery;
    }

    void Push(std::function<void()> proc)
    {
        bool start = false;
        {
            std::lock_guard lock(FMutex);
            FWaiting.push_back(std::move(proc));
            if (FRunning < MaxRunning) {
                ++FRunning;
                start = true;
            }
        }
        if (start)
            QThreadPool::globalInstance()->start([this] { Deliver(); });
    }

private:
    static constexpr int MaxRunning = 1;
    static constexpr std::size_t Batch = 64;
    static constexpr auto Nap = std::chrono::milliseconds(1);
    static constexpr int NapsBeforeEnd = 20;
    // A task gives its pool thread back after this long, so that the pool's other tasks (the
    // database appender's writers among them) get their turn on a pool of few threads; another
    // task takes over what still waits.
    static constexpr auto Slice = std::chrono::milliseconds(100);

    void Deliver()
    {
        std::vector<std::function<void()>> taken;
        int naps = 0;
        const auto started = std::chrono::steady_clock::now();
        for (;;) {
            taken.clear();
            const bool sliceOver = std::chrono::steady_clock::now() - started > Slice;
            {
                std::lock_guard lock(FMutex);
                if (FWaiting.empty() && (naps == NapsBeforeEnd || sliceOver)) {
                    --FRunning;
                    return;
                }
                while (!sliceOver && !FWaiting.empty() && taken.size() < Batch) {
                    taken.push_back(std::move(FWaiting.front()));
                    FWaiting.pop_front();
                }
            }
            if (sliceOver) { // events wait: the next task delivers them
                QThreadPool::globalInstance()->start([this] { Deliver(); });
                return;
            }
            if (taken.empty()) {
                ++naps;
                std::this_thread::sleep_for(Nap);
                continue;
            }
            naps = 0;
            // The events' controllers, and so their appenders, live until the batch's flushes ran.
            const TLogDeliveryBatch batch;
            for (std::function<void()> &proc : taken)
                runContained(proc);
        }
    }

    std::mutex FMutex;
    std::deque<std::function<void()>> FWaiting;
    int FRunning = 0;
};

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
    TLoggerRegistry &reg = loggerRegistry();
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
    TLoggerRegistry &reg = loggerRegistry();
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
    TLogEvent stamped(event);
    if (stamped.Slug.isEmpty())
        stamped.Slug = FSlug;
    // A queue of the database's log records must not wait behind the file and system-log lines.
    FController->Send(stamped, TLoggerController::TAppenders::TakingEventsAtOnce);
    auto deliver = [controller = FController, event = std::move(stamped)]() mutable {
        controller->Send(event, TLoggerController::TAppenders::Others);
        event.DataObject.reset();
    };
    if (FUseQueue)
        ProcessQueue().Push({std::move(deliver)});
    else
        TPoolDelivery::Instance().Push(std::move(deliver));
}

} // namespace Tarvik
