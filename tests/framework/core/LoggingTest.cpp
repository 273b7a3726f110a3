/*
 * Checks the logging chain from the formatted line, through the appenders, to delivery on other
 * threads. A logger hands each event to its appenders either directly on pool threads or through
 * one process-wide queue that keeps push order; the last argument of Create selects the queue. The
 * tests attach recording appenders and wait on their semaphore before reading what arrived, since
 * logging calls return without waiting for delivery. Batching for files and the queue's limits and
 * shutdown are tested on their own objects.
 */
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Tarvik;

namespace {

// Waits for deliveries without sleeping; the time-out only keeps a broken test from hanging.
constexpr int DeliveryTimeoutMs = 10'000;

// Records the lines it receives and the threads it received them on.
class TRecordingAppender : public TTkLogAppenderBase {
public:
    // Called after the event is recorded; may throw.
    std::function<void(const TLogEvent &)> OnSend;

    // Returns a copy made under the lock, because delivery threads may still be appending.
    QStringList Lines() const
    {
        std::lock_guard lock(FMutex);
        return FLines;
    }
    std::vector<std::thread::id> Threads() const
    {
        std::lock_guard lock(FMutex);
        return FThreads;
    }
    // Takes count permits, one per recorded event, so a later call waits for further events rather
    // than counting old ones again. Returns false on time-out.
    bool WaitFor(int count) { return FDelivered.tryAcquire(count, DeliveryTimeoutMs); }

protected:
    // The permit is released after the line is stored, so a thread that returns from WaitFor finds
    // it in Lines(). OnSend runs last and outside the lock: a throwing callback still leaves its
    // event recorded and counted, but WaitFor may return while the callback is running.
    void DoSend(const TLogEvent &event) override
    {
        {
            std::lock_guard lock(FMutex);
            FLines << FormatLogLine(event);
            FThreads.push_back(std::this_thread::get_id());
        }
        FDelivered.release();
        if (OnSend)
            OnSend(event);
    }

private:
    mutable std::mutex FMutex;
    QStringList FLines;
    std::vector<std::thread::id> FThreads;
    QSemaphore FDelivered;
};

// GetLogger finds the first logger of a name, so a fresh UUID keeps a test from meeting a logger
// registered under the same prefix elsewhere.
QString uniqueName(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A fixed time lets whole lines be compared; the 450 ms do not show in the formatted text.
TLogEvent eventAt(TLogLevel level, const QString &msg, TLogEventType type = TLogEventType::Text)
{
    TLogEvent event = TLogEvent::Make(level, type, msg);
    event.TimeStamp = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 450));
    return event;
}

// The message part of a line (after "yyyy-mm-dd hh:nn:ss [LEVEL] ").
QString messageOf(const QString &line)
{
    // 19 characters of time, a space, a 7-character label and a space make 28. Labels are padded
    // to five letters inside the brackets, so the offset holds for every level.
    return line.mid(28);
}

// Q_OBJECT and the property give the formatter a class name and a value to read at run time. As
// the class is declared in a .cpp file, the moc output has to be included at the end.
class TSample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Codigo MEMBER Codigo)
public:
    int Codigo = 42;
};

} // namespace

TEST(LogLine, FormatOfEveryKindOfEvent)
{
    TRecordingAppender appender;
    EXPECT_EQ(appender.FormatLogLine(eventAt(TLogLevel::Warn, "abc")), "2024-03-05 14:07:09 [WARN ] abc");

    // Trace is labelled VERB and Unknown UNK, so the label cannot be derived from the enum name.
    struct Case {
        TLogLevel level;
        const char *label;
    } labels[] = {{TLogLevel::Unknown, "[UNK  ]"}, {TLogLevel::Trace, "[VERB ]"}, {TLogLevel::Debug, "[DEBUG]"},
                  {TLogLevel::Text, "[TEXT ]"},    {TLogLevel::Info, "[INFO ]"},  {TLogLevel::Warn, "[WARN ]"},
                  {TLogLevel::Error, "[ERROR]"},   {TLogLevel::Fatal, "[FATAL]"}};
    for (const Case &c : labels)
        EXPECT_EQ(appender.FormatLogLine(eventAt(c.level, "x")), QStringLiteral("2024-03-05 14:07:09 %1 x").arg(c.label));

    TLogEvent failed = eventAt(TLogLevel::Error, "Falha ao gravar");
    // The exception's class name and message follow the text, each after a colon.
    failed.SetException(ETarvikCoreException(QStringLiteral("Registro não encontrado")));
    EXPECT_EQ(messageOf(appender.FormatLogLine(failed)), "Falha ao gravar: ETarvikCoreException: Registro não encontrado");

    TLogEvent value = eventAt(TLogLevel::Info, "Total: ", TLogEventType::Value);
    value.Data = 42;
    EXPECT_EQ(appender.FormatLogLine(value), "2024-03-05 14:07:09 [INFO ] Total: 42");
    value.Data = QVariantList{1, QStringLiteral("a")};
    EXPECT_EQ(messageOf(appender.FormatLogLine(value)), "Total: [1, a]");
    // Data is emptied first, so that the text comes from DataObject, written as its class name and
    // its properties.
    value.Data = QVariant();
    value.DataObject = std::make_shared<TSample>();
    EXPECT_EQ(messageOf(appender.FormatLogLine(value)), "Total: TSample(Codigo: 42)");

    TLogEvent entering = eventAt(TLogLevel::Trace, "Salvar", TLogEventType::Entering);
    entering.ClassType = QStringLiteral("TFCadContribuintes");
    EXPECT_EQ(messageOf(appender.FormatLogLine(entering)), "Entering: TFCadContribuintes.Salvar");
    EXPECT_EQ(messageOf(appender.FormatLogLine(eventAt(TLogLevel::Trace, "Salvar", TLogEventType::Leaving))),
              "Leaving: Salvar");
}

TEST(LoggerRegistry, FindsTheFirstLoggerOfANameOrRaises)
{
    const QString name = uniqueName("registry-");
    auto first = TTkLogger::Create(QStringLiteral("prefeitura"), name, false);
    auto second = TTkLogger::Create(QString(), name, true);
    EXPECT_EQ(TTkLogger::GetLogger(name), first);
    EXPECT_EQ(TTkLogger::GetLogger(name)->GetSlug(), "prefeitura");

    // The upper-case form of a registered name is also missing: lookup is case-sensitive.
    for (const QString &missing : {QStringLiteral("x"), name.toUpper()}) {
        try {
            TTkLogger::GetLogger(missing);
            ADD_FAILURE() << "no exception for " << missing.toStdString();
        } catch (const ETkLoggerNotFound &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Logger %1 not found").arg(missing));
        }
    }
}

TEST(LoggerRegistry, AppendersCanBeHandedOnToAnotherLogger)
{
    auto source = TTkLogger::Create(QString(), uniqueName("source-"), false);
    auto appender = std::make_shared<TRecordingAppender>();
    source->AddAppender(appender);
    auto copy = TTkLogger::Create(QString(), uniqueName("copy-"), false);
    // Both loggers then share the same appender object, so a line logged through copy shows up in
    // the one created for source.
    for (const ITkLogAppenderPtr &a : source->Appenders())
        copy->AddAppender(a);
    EXPECT_EQ(CreateLogAppenderList().size(), 0);
    ASSERT_EQ(copy->Appenders().size(), 1);
    copy->Info(QStringLiteral("via copy"));
    ASSERT_TRUE(appender->WaitFor(1));
    EXPECT_EQ(messageOf(appender->Lines().value(0)), "via copy");
}

TEST(MemoAppender, RowLimitAndDefaultLevels)
{
    // A limit of 3 keeps the newest three of five lines; -1 and 0 both mean no limit.
    for (int limit : {3, -1, 0}) {
        QStringList lines;
        TMemoLogAppender memo(&lines, limit);
        for (int i = 1; i <= 5; ++i)
            memo.Send(eventAt(TLogLevel::Info, QString::number(i)));
        QStringList messages;
        for (const QString &line : memo.Lines())
            messages << messageOf(line);
        EXPECT_EQ(messages, limit == 3 ? QStringList({"3", "4", "5"}) : QStringList({"1", "2", "3", "4", "5"}))
            << "limit " << limit;
    }

    QStringList lines;
    TMemoLogAppender memo(&lines);
    for (TLogLevel level : {TLogLevel::Trace, TLogLevel::Debug, TLogLevel::Text, TLogLevel::Info, TLogLevel::Warn,
                            TLogLevel::Error, TLogLevel::Fatal})
        memo.Send(eventAt(level, "m"));
    // Of seven events, one per level, four pass the default levels. Once all levels are on, the
    // debug event is added and makes five.
    EXPECT_EQ(memo.Lines().size(), 4);
    memo.SetLevels(TLogLevels::All());
    memo.Send(eventAt(TLogLevel::Debug, "m"));
    EXPECT_EQ(memo.Lines().size(), 5);
    EXPECT_EQ(lines.size(), 5); // the caller's own list
}

TEST(FileAppender, AppendsLinesToTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.log"));
    {
        TTkFileLogAppender file(path);
        file.SetLevels({TLogLevel::Error});
        file.Send(eventAt(TLogLevel::Error, "primeira ação"));
        file.Send(eventAt(TLogLevel::Info, "ignored"));
    }
    TTkFileLogAppender again(path);
    again.Send(eventAt(TLogLevel::Error, "segunda"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "2024-03-05 14:07:09 [ERROR] primeira ação\n2024-03-05 14:07:09 [ERROR] segunda\n");

    // Construction with an unusable path does not throw; the error appears at the first Send.
    TTkFileLogAppender unwritable(dir.filePath(QStringLiteral("missing/folder/x.log")));
    EXPECT_THROW(unwritable.Send(eventAt(TLogLevel::Error, "x")), Exception);
}

TEST(FileAppender, LinesOfADeliveryBatchReachTheFileAtItsEndInOrder)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.log"));
    const QString second = dir.filePath(QStringLiteral("b.log"));
    TTkFileLogAppender a(first);
    TTkFileLogAppender b(second);
    {
        const TLogDeliveryBatch batch;
        a.Send(eventAt(TLogLevel::Error, "um"));
        b.Send(eventAt(TLogLevel::Error, "dois"));
        a.Send(eventAt(TLogLevel::Error, "três"));
        EXPECT_EQ(QFileInfo(first).size(), 0);
        EXPECT_EQ(QFileInfo(second).size(), 0);
    }
    auto text = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    EXPECT_EQ(text(first), "2024-03-05 14:07:09 [ERROR] um\n2024-03-05 14:07:09 [ERROR] três\n");
    EXPECT_EQ(text(second), "2024-03-05 14:07:09 [ERROR] dois\n");
    // Outside a batch each line is in the file as soon as it is sent.
    b.Send(eventAt(TLogLevel::Error, "quatro"));
    EXPECT_EQ(text(second), "2024-03-05 14:07:09 [ERROR] dois\n2024-03-05 14:07:09 [ERROR] quatro\n");

    // Through a logger's delivery, every line arrives, in the order logged.
    const QString delivered = dir.filePath(QStringLiteral("c.log"));
    auto logger = TTkLogger::Create(QString(), uniqueName("file-batch-"), false);
    logger->AddAppender(std::make_shared<TTkFileLogAppender>(delivered));
    constexpr int Count = 500;
    for (int i = 0; i < Count; ++i)
        logger->Info(QStringLiteral("linha %1").arg(i));
    QStringList lines;
    // The file appender offers nothing to wait on, so the file is polled: up to 1000 rounds of 10
    // ms, about ten seconds. The size check after the loop turns a time-out into a failure.
    for (int waited = 0; waited < 10000; waited += 10) {
        lines = text(delivered).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.size() >= Count)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(lines.size(), Count);
    for (int i = 0; i < Count; ++i)
        EXPECT_TRUE(lines[i].endsWith(QStringLiteral(" linha %1").arg(i))) << lines[i].toStdString();
}

TEST(DebugAppender, SilentWithoutADebugger)
{
    // With a debugger attached the appender has somewhere to write, so silence could not be
    // expected.
    if (TDebugLogAppender::DebuggerPresent())
        GTEST_SKIP() << "running under a debugger";
    TDebugLogAppender debug;
    testing::internal::CaptureStderr();
    debug.Send(eventAt(TLogLevel::Fatal, "nothing"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(LoggerDelivery, DirectLoggerDeliversOnPoolThreads)
{
    auto logger = TTkLogger::Create(QString(), uniqueName("direct-"), false);
    auto appender = std::make_shared<TRecordingAppender>();
    logger->AddAppender(appender);
    for (int i = 0; i < 20; ++i)
        logger->Info(QString::number(i));
    // The appender sets no levels of its own and still receives trace events, hence 21 deliveries:
    // 20 numbers and this one.
    logger->Trace(QStringLiteral("trace too"));
    ASSERT_TRUE(appender->WaitFor(21));
    QStringList messages;
    for (const QString &line : appender->Lines())
        messages << messageOf(line);
    messages.sort();
    EXPECT_TRUE(messages.contains("19") && messages.contains("trace too"));
    // The calling thread must not appear among the delivering ones, or a slow appender would hold
    // up the code that logs.
    for (std::thread::id id : appender->Threads())
        EXPECT_NE(id, std::this_thread::get_id());
}

// Two queued loggers share one queue, so their events keep a common order even when they
// alternate. The direct logger bypasses it, and its events may land anywhere between.
TEST(LoggerDelivery, QueuedEventsOfAllLoggersArriveInPushOrder)
{
    auto a = TTkLogger::Create(QString(), uniqueName("queued-a-"), true);
    auto b = TTkLogger::Create(QString(), uniqueName("queued-b-"), true);
    auto direct = TTkLogger::Create(QString(), uniqueName("direct-"), false);
    auto appender = std::make_shared<TRecordingAppender>();
    for (const auto &logger : {a, b, direct})
        logger->AddAppender(appender);
    QStringList pushed;
    for (int i = 0; i < 300; ++i) {
        const QString msg = QString::number(i);
        (i % 2 ? a : b)->Warn(msg);
        pushed << msg;
        if (i % 50 == 0)
            direct->Error(QStringLiteral("direct"));
    }
    // 300 queued events plus direct ones at i = 0, 50, 100, 150, 200 and 250 make 306.
    ASSERT_TRUE(appender->WaitFor(306));
    QStringList queued;
    for (const QString &line : appender->Lines()) {
        if (messageOf(line) != "direct")
            queued << messageOf(line);
    }
    EXPECT_EQ(queued, pushed);
}

TEST(LoggerDelivery, AThrowingAppenderLosesOnlyThatEvent)
{
    for (bool useQueue : {true, false}) {
        auto logger = TTkLogger::Create(QString(), uniqueName("throwing-"), useQueue);
        auto thrower = std::make_shared<TRecordingAppender>();
        // Set before the first event is logged, because delivery threads read OnSend without a
        // lock.
        thrower->OnSend = [](const TLogEvent &event) {
            if (event.Msg == "2")
                throw std::runtime_error("appender failed");
        };
        auto after = std::make_shared<TRecordingAppender>();
        // The order of adding matters: the thrower comes first, so its exception on "2" keeps that
        // event from the second appender. The thrower itself counts three events, as it records
        // before it throws, while the second gets "1" and "3".
        logger->AddAppender(thrower);
        logger->AddAppender(after);
        for (int i = 1; i <= 3; ++i)
            logger->Info(QString::number(i));
        ASSERT_TRUE(thrower->WaitFor(3));
        ASSERT_TRUE(after->WaitFor(2));
        QStringList delivered;
        for (const QString &line : after->Lines())
            delivered << messageOf(line);
        // Sorting leaves the order of arrival out of this check.
        delivered.sort();
        EXPECT_EQ(delivered, QStringList({"1", "3"})) << "queued: " << useQueue;
    }
}

TEST(LoggerDelivery, DataObjectIsReleasedAfterTheLastAppender)
{
    auto logger = TTkLogger::Create(QString(), uniqueName("object-"), false);
    std::mutex mutex;
    QStringList order;
    QSemaphore released;
    for (int i = 0; i < 2; ++i) {
        auto appender = std::make_shared<TRecordingAppender>();
        appender->OnSend = [&](const TLogEvent &) {
            std::lock_guard lock(mutex);
            order << QStringLiteral("sent");
        };
        logger->AddAppender(appender);
    }
    auto object = std::make_unique<TSample>();
    // Without a context object the slot runs directly in whichever thread destroys the sample, so
    // it locks the shared list as the appenders do.
    QObject::connect(object.get(), &QObject::destroyed, [&] {
        {
            std::lock_guard lock(mutex);
            order << QStringLiteral("released");
        }
        released.release();
    });
    // Ownership moves into the logger, which must keep the object alive until both appenders have
    // seen it.
    logger->LogValue(TLogLevel::Info, QStringLiteral("Amostra: "), std::move(object));
    // The callbacks refer to local variables, so this wait also keeps those alive until the last
    // callback has signalled.
    ASSERT_TRUE(released.tryAcquire(1, DeliveryTimeoutMs));
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, QStringList({"sent", "sent", "released"}));
}

TEST(LoggerDelivery, TrackLogsEntryAndExit)
{
    auto logger = TTkLogger::Create(QString(), uniqueName("track-"), true);
    auto appender = std::make_shared<TRecordingAppender>();
    logger->AddAppender(appender);
    {
        // The guard needs a name: an unnamed temporary would be destroyed at once and log
        // "Leaving" before "inside". The logger is queued, which makes the order of the three
        // lines certain.
        auto tracking = logger->Track(QStringLiteral("TCalculo"), QStringLiteral("Executar"));
        logger->Debug(QStringLiteral("inside"));
    }
    ASSERT_TRUE(appender->WaitFor(3));
    QStringList messages;
    for (const QString &line : appender->Lines())
        messages << messageOf(line);
    EXPECT_EQ(messages, QStringList({"Entering: TCalculo.Executar", "inside", "Leaving: TCalculo.Executar"}));
    EXPECT_TRUE(logger->IsTraceEnabled() && logger->IsFatalEnabled());
}

TEST(LogQueue, FullQueueMakesTheProducerWaitAndShutdownDrains)
{
    constexpr size_t depth = 5;
    auto queue = std::make_unique<TLogQueue>(depth);
    std::mutex mutex;
    std::vector<int> ran;
    auto record = [&](int n) {
        std::lock_guard lock(mutex);
        ran.push_back(n);
    };
    QSemaphore started, gate;
    // This task occupies the consumer until gate opens, so nothing pushed later can leave the
    // queue in the meantime.
    queue->Push({[&] {
        started.release();
        gate.acquire(); // keeps the consumer busy
        record(0);
    }});
    // Once started is signalled, task 0 has left the queue and no longer counts towards depth. The
    // five tasks below then fill it exactly.
    ASSERT_TRUE(started.tryAcquire(1, DeliveryTimeoutMs));
    for (int i = 1; i <= static_cast<int>(depth); ++i)
        queue->Push({[&, i] { record(i); }});
    EXPECT_EQ(queue->Count(), depth);

    std::atomic<bool> pushedExtra = false;
    // The queue is full, so this Push blocks; it needs its own thread, since the test thread is
    // the one that opens the gate.
    std::thread producer([&] {
        queue->Push({[&] { record(99); }});
        pushedExtra = true;
    });
    EXPECT_FALSE(pushedExtra); // still waiting for room
    gate.release();
    // Joining first ensures that 99 is queued before the tasks below, which fixes its place ahead
    // of 100.
    producer.join();
    // The exception ends this task alone; the consumer goes on and still runs 100.
    queue->Push({[] { throw std::runtime_error("lost alone"); }});
    queue->Push({[&] { record(100); }});
    // Destroying the queue returns after the remaining tasks have run, so ran can then be read
    // without the mutex.
    queue.reset(); // shutdown delivers what is queued
    EXPECT_EQ(ran, std::vector<int>({0, 1, 2, 3, 4, 5, 99, 100}));
}

TEST(LogQueue, PushAfterShutdownRunsOnTheCaller)
{
    TLogQueue queue(2);
    queue.Shutdown();
    std::thread::id ranOn;
    // With no consumer left, Push runs the task itself before returning, so ranOn is set without
    // any waiting.
    queue.Push({[&] { ranOn = std::this_thread::get_id(); }});
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(LogQueue, ProcessQueueIsCreatedOnceUnderRaces)
{
    std::vector<std::thread> threads;
    std::vector<TLogQueue *> seen(8);
    // Each thread writes its own slot, so the vector needs no lock; the slots are read after the
    // joins.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &TTkLogger::ProcessQueue(); });
    for (std::thread &t : threads)
        t.join();
    for (TLogQueue *q : seen)
        EXPECT_EQ(q, &TTkLogger::ProcessQueue());
}

#include "LoggingTest.moc"
