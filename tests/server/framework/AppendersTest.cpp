// The server's appenders: system-log entries (plain and JSON), the database store, JSON lines.

#include "ServerTestSupport.h"

#include "Log.Entidades.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Logging.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Json.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"

#include <QJsonDocument>
#include <QMap>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <time.h>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// Sends hand-built log events to the server's log appenders and checks what comes out: entries on
// a test syslog socket, rows in a PostgreSQL test database, and lines in a temporary JSON file.
// eventWith pairs a message with an optional record, responseRecord supplies the usual record, and
// entriesOf sends a batch of events and reads the syslog entries back. The syslog tests share one
// socket and the process-wide settings, so what one test leaves there reaches the next. The
// database tests must lay out the log schema before sending and drain the appender before
// querying, because its records are queued. The file appender is read straight after sending, with
// no wait.
TLogEvent eventWith(TLogLevel level, std::unique_ptr<QObject> data, const QString &text = QStringLiteral("texto"))
{
    TLogEvent event = TLogEvent::Make(level, TLogEventType::Text, text);
    // Ownership passes from the unique pointer to the event, whose copies then share the record.
    // Null data gives an event with text alone.
    event.DataObject = std::shared_ptr<QObject>(data.release());
    return event;
}

std::unique_ptr<QObject> responseRecord(int status)
{
    // The accents and the CR LF are there to exercise the escaping in the JSON test; the status is
    // what callers vary.
    return std::make_unique<THttpResponseLog>(QString(), QStringLiteral("Util"), QStringLiteral("HTTP/1.1"), status,
                                              QStringLiteral("Olá"), QStringLiteral("A: b\r\n"), QStringLiteral("é"), 2);
}

// The syslog entries written by an appender for the events, read from the test socket.
QList<QByteArray> entriesOf(TTkLogAppenderBase &appender, const std::vector<TLogEvent> &events)
{
    // Settings are read, changed in one field and stored back, so the other settings keep their
    // values.
    TCoreSettings settings = CoreSettings();
    settings.EventLogSocket = SharedSyslog().Path();
    SetCoreSettings(settings);
    // The result is dropped on purpose: entries left on the shared socket by an earlier test would
    // otherwise be counted with these.
    SharedSyslog().Read(0);
    for (const TLogEvent &event : events)
        appender.Send(event);
    return SharedSyslog().Read();
}

} // namespace

TEST(EventLogAppenders, SeverityFollowsTheEventLevel)
{
    TTkEventLogAppender appender;
    const QList<QByteArray> entries =
        entriesOf(appender, {eventWith(TLogLevel::Info, nullptr), eventWith(TLogLevel::Warn, nullptr),
                             eventWith(TLogLevel::Fatal, nullptr), eventWith(TLogLevel::Error, nullptr),
                             eventWith(TLogLevel::Debug, nullptr), eventWith(TLogLevel::Unknown, nullptr)});
    ASSERT_EQ(entries.size(), 5); // Unknown is not accepted
    // A syslog priority is facility times 8 plus severity. With the user facility (1), 14 is 8+6
    // (informational), 12 is 8+4 (warning) and 11 is 8+3 (error). So Fatal and Error share a
    // severity, and Debug is written as informational. The list follows the order of sending, with
    // Unknown left out.
    const QList<QByteArray> priorities{"<14>", "<12>", "<11>", "<11>", "<14>"};
    for (int i = 0; i < entries.size(); ++i) {
        EXPECT_TRUE(entries[i].startsWith(priorities[i])) << entries[i].constData();
        // The match stops at the bracket, leaving what follows it free.
        EXPECT_TRUE(entries[i].contains(" XDataServer[")) << entries[i].constData();
        EXPECT_TRUE(entries[i].endsWith(": texto")) << entries[i].constData();
    }
}

TEST(EventLogAppenders, JsonEntryHasMessageThenRecordInPlainAscii)
{
    // EntryBytes reports through this flag whether the entry should be written at all, apart from
    // the bytes it returns.
    bool write = false;
    const TLogEvent event = eventWith(TLogLevel::Fatal, responseRecord(500));
    const QString text = QString::fromUtf8(TTkEventLogJsonAppender::EntryBytes(event, &write));
    ASSERT_TRUE(write);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"message\":\"HTTP/1.1 500 Ol\\u00e1\\u000d\\u000aA: b\\u000d\\u000a"
                                               "\\u000d\\u000a\\u00e9\\u000d\\u000a\",\"XDataLog\":{")))
        << qPrintable(text);
    // The upper bound is 127 and not 126 because DEL is passed through unescaped, as the
    // AsciiJsonString check below shows.
    for (const QChar c : text)
        EXPECT_TRUE(c.unicode() >= 32 && c.unicode() <= 127);
    // Parsing the entry back shows that the escapes are valid JSON and restore the accented
    // reason.
    const QJsonObject parsed = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject record = parsed.value(QStringLiteral("XDataLog")).toObject();
    EXPECT_EQ(record.value(QStringLiteral("StatusCode")).toInt(), 500);
    EXPECT_EQ(record.value(QStringLiteral("StatusReason")).toString(), QStringLiteral("Olá"));
    EXPECT_EQ(record.value(QStringLiteral("LogType")).toString(), QStringLiteral("HTTP_RESPONSE"));

    EXPECT_EQ(AsciiJsonString(QStringLiteral("a\"b\\c\x7f\tç€") + QChar(0)),
              QStringLiteral("\"a\\\"b\\\\c\x7f\\u0009\\u00e7\\u20ac\\u0000\""));

    // Without data: the text; with data of another kind: nothing.
    EXPECT_EQ(QString::fromUtf8(TTkEventLogJsonAppender::EntryBytes(eventWith(TLogLevel::Info, nullptr), &write)), QStringLiteral("texto"));
    EXPECT_TRUE(write);
    TTkEventLogJsonAppender::EntryBytes(eventWith(TLogLevel::Info, std::make_unique<QObject>()), &write);
    EXPECT_FALSE(write);

    TTkEventLogJsonAppender appender;
    const QList<QByteArray> entries = entriesOf(
        appender, {eventWith(TLogLevel::Warn, responseRecord(404)), eventWith(TLogLevel::Info, std::make_unique<QObject>())});
    // Two events went in. The one bearing a bare QObject is skipped by the appender itself, in
    // line with the flag checked above.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].startsWith("<12>"));
    EXPECT_TRUE(entries[0].contains(": {\"message\":\"HTTP/1.1 404 Ol\\u00e1"));
}

TEST(EventLogAppenders, PlainAppenderWritesOtherDataAsText)
{
    TTkEventLogAppender appender;
    // The same event that the JSON appender drops is written here with its message text, so the
    // two appenders differ on data they do not know.
    const QList<QByteArray> entries = entriesOf(appender, {eventWith(TLogLevel::Info, std::make_unique<QObject>())});
    ASSERT_EQ(entries.size(), 1);
    EXPECT_TRUE(entries[0].endsWith(": texto"));
}

TEST(EventLogAppenders, UnreachableSystemLogDoesNotStopTheNextAppender)
{
    TCoreSettings settings = CoreSettings();
    // Nothing listens at this path, so the appender cannot deliver the entry; Send has to absorb
    // that failure instead of raising it.
    settings.EventLogSocket = QStringLiteral("/nonexistent/log");
    SetCoreSettings(settings);
    TTkEventLogAppender appender;
    // Run on a thread of its own: threads keep the socket they opened first.
    std::thread([&] { EXPECT_NO_THROW(appender.Send(eventWith(TLogLevel::Info, nullptr))); }).join();
    // The settings outlive this test, so the unreachable path must not stay in them.
    settings.EventLogSocket = SharedSyslog().Path();
    SetCoreSettings(settings);
}

// Gives these tests a suite name of their own; the database and its connection come from
// PostgresTest.
class DatabaseAppenderTest : public PostgresTest {};

TEST_F(DatabaseAppenderTest, StoresRecordsAndIgnoresOtherEvents)
{
    // The tables must exist before the first record is sent, or the database would refuse the good
    // records too.
    TLogStore::UpdateSchema(Connection());
    const auto pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 1000);
    const auto appender = std::make_shared<TSaveLogInDatabaseAppender>(pool);
    appender->Send(eventWith(TLogLevel::Info, responseRecord(200)));
    appender->Send(eventWith(TLogLevel::Info, nullptr));
    appender->Send(eventWith(TLogLevel::Info, std::make_unique<QObject>()));
    // Refused by the database: lost alone, reported on standard error, nothing raised.
    EXPECT_NO_THROW(appender->Send(eventWith(
        TLogLevel::Info, std::make_unique<TSQLLog>(QString(), QString(300, QLatin1Char('x')), QStringLiteral("S"), QString()))));
    appender->Send(eventWith(TLogLevel::Debug, std::make_unique<TSQLLog>(QString(), QStringLiteral("L"), QStringLiteral("S"), QString())));
    // Drain waits for the queue to empty and returns how many records are still in it. Zero here
    // means that the refused record was also dealt with and does not block the one sent after it.
    EXPECT_EQ(appender->Drain(10000), 0u);
    flushLogs();
    // Of the five events sent, two leave a row: the response and the last SQL record. Text alone,
    // a bare QObject and the record with the 300-character name leave none.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT log_type FROM log.log ORDER BY 1")),
              (QStringList{QStringLiteral("HTTP_RESPONSE"), QStringLiteral("SQL")}));
    // The connections used for writing are back in the pool, even after a refused insert.
    EXPECT_EQ(pool->InUse(), 0);
}

TEST_F(DatabaseAppenderTest, ManyRecordsGoInBatchesAndAFullQueueSendsTheOldestToTheOverflow)
{
    TLogStore::UpdateSchema(Connection());
    const auto pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 1000);
    TSaveLogInDatabaseAppender::TOptions options;
    // A small batch makes the 1001 records below take at least 143 batches (143 × 7 = 1001), so
    // the refused one is likely to share a batch with good ones.
    options.BatchSize = 7;
    const auto appender = std::make_shared<TSaveLogInDatabaseAppender>(pool, options);
    // The commands differ from one another, so a lost record lowers the distinct count below 1000.
    for (int i = 0; i < 1000; ++i)
        appender->Send(eventWith(TLogLevel::Debug, std::make_unique<TSQLLog>(QString(), QStringLiteral("L"),
                                                                             QStringLiteral("SELECT %1").arg(i), QString())));
    // One refused record in a batch loses only itself.
    appender->Send(eventWith(TLogLevel::Info, std::make_unique<TSQLLog>(QString(), QString(300, QLatin1Char('x')),
                                                                        QStringLiteral("S"), QString())));
    EXPECT_EQ(appender->Drain(20000), 0u);
    // The filter on the logger name leaves the refused record out of the count, since its name is
    // the long one.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(DISTINCT command) FROM log.log_sql JOIN log.log ON id = log_id "
                                              "WHERE logger_name = 'L'")),
              QStringList{QStringLiteral("1000")});

    // With the database gone, records wait; over the bound the oldest go to the overflow output.
    options.MaxQueued = 3;
    const auto unreachable = TDBConnectionPool::Create(Pg->SqlConnection(), 1, 100);
    const auto blocked = unreachable->GetConnection(); // the only place, held here: no connection for the writer
    const auto waiting = std::make_shared<TSaveLogInDatabaseAppender>(unreachable, options);
    QStringList overflowed;
    // The overflow callback may run on another thread, so the list is read and changed under this
    // mutex.
    std::mutex overflowMutex;
    waiting->SetOverflow([&](const TLogEvent &event) {
        std::lock_guard lock(overflowMutex);
        // The cast is used unchecked: it holds because the records sent to this appender are SQL
        // records.
        overflowed << qobject_cast<const TSQLLog *>(event.DataObject.get())->Command;
    });
    for (int i = 0; i < 5; ++i)
        waiting->Send(eventWith(TLogLevel::Debug, std::make_unique<TSQLLog>(QString(), QStringLiteral("W"),
                                                                            QStringLiteral("SELECT %1").arg(i), QString())));
    // Five records against a bound of 3 push out two, SELECT 0 and SELECT 1, while 2, 3 and 4 stay
    // queued. The check is repeated because the overflow may arrive after Send returns.
    EXPECT_TRUE(WaitFor([&] {
        std::lock_guard lock(overflowMutex);
        return overflowed.size() == 2 && waiting->Queued() == 3;
    }));
    EXPECT_EQ(waiting->Drain(100), 3u); // still waiting for the database
    {
        std::lock_guard lock(overflowMutex);
        // Sorted so that the comparison does not depend on the order in which the overflow was
        // delivered.
        overflowed.sort();
        EXPECT_EQ(overflowed, (QStringList{QStringLiteral("SELECT 0"), QStringLiteral("SELECT 1")}));
    }
    // Given up on (a stop that waited long enough): the rest goes the same way.
    waiting->Abandon();
    // Flush before taking the lock: the callback needs the same mutex, and holding it here could
    // leave both sides waiting.
    flushLogs();
    std::lock_guard lock(overflowMutex);
    // The two pushed out earlier plus the three given up on.
    EXPECT_EQ(overflowed.size(), 5);
    // The query uses the test's own connection, because the pool's single place is still held
    // above.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log WHERE logger_name = 'W'")), QStringList{QStringLiteral("0")});
}

TEST(JsonLinesAppender, OneObjectPerEventWithTheRecord)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("server.log"));
    TJsonLinesFileLogAppender appender(file);
    appender.Send(eventWith(TLogLevel::Info, nullptr, QStringLiteral("Servidores iniciados.")));
    appender.Send(eventWith(TLogLevel::Warn, responseRecord(401)));
    // An event bearing its record's time.
    std::unique_ptr<QObject> record = responseRecord(200);
    // Read before the record is moved into the event, after which this pointer is null.
    const QDateTime recordTime = static_cast<const TLog &>(*record).DateTime();
    TLogEvent timed = eventWith(TLogLevel::Info, std::move(record));
    timed.TimeStamp = recordTime;
    appender.Send(timed);
    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = read.readAll().split('\n');
    // Three lines, each ended by a newline, so the split yields a fourth, empty piece.
    ASSERT_EQ(lines.size(), 4);
    // Local time to the millisecond, without an offset.
    static const QRegularExpression localTime(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}$)"));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(localTime.match(QJsonDocument::fromJson(lines[i]).object().value(QStringLiteral("time")).toString()).hasMatch())
            << lines[i].left(80).constData();
    EXPECT_EQ(QJsonDocument::fromJson(lines[2]).object().value(QStringLiteral("time")).toString(),
              recordTime.toLocalTime().toString(Qt::ISODateWithMs));
    const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(first.value(QStringLiteral("message")).toString(), QStringLiteral("Servidores iniciados."));
    EXPECT_EQ(first.value(QStringLiteral("level")).toString(), QStringLiteral("INFO"));
    // Without a record the key is absent, not null or an empty object.
    EXPECT_FALSE(first.contains(QStringLiteral("XDataLog")));
    const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
    EXPECT_EQ(second.value(QStringLiteral("level")).toString(), QStringLiteral("WARN"));
    EXPECT_EQ(second.value(QStringLiteral("XDataLog")).toObject().value(QStringLiteral("StatusCode")).toInt(), 401);
}

TEST(JsonLinesAppender, LinesAreTheBytesQJsonDocumentWritesForTheEventAndItsRecord)
{
    // Escapes, accents, a character beyond the BMP and lone surrogates.
    const QString odd = QStringLiteral("aspas \" barra \\ / \b\f\n\r\t") + QChar(1) + QChar(0x1f) + QChar(0x7f) +
                        QStringLiteral(" ação 日本 😀 ") + QChar(0xD800) + QStringLiteral("x") + QChar(0xDC00) + QChar(0xD83D);
    // Together the events cover text without a record and four kinds of record, with the odd text
    // placed in messages, request fields, SQL and audit data.
    std::vector<TLogEvent> events;
    events.push_back(eventWith(TLogLevel::Info, nullptr, QStringLiteral("Servidores iniciados.")));
    events.push_back(eventWith(TLogLevel::Error, nullptr, odd));
    events.push_back(eventWith(TLogLevel::Warn, responseRecord(401)));
    events.push_back(eventWith(TLogLevel::Info, std::make_unique<THttpRequestLog>(QStringLiteral("prefeitura"), QStringLiteral("Util"),
                                                                                  QStringLiteral("GET"), odd, QStringLiteral("a=1&b=ç"),
                                                                                  QStringLiteral("HTTP/1.1"), QStringLiteral("127.0.0.1"),
                                                                                  QStringLiteral("A: b\r\n"), odd, 9000000000123LL)));
    events.push_back(eventWith(TLogLevel::Debug, std::make_unique<TSQLLog>(QString(), QStringLiteral("L"), odd, QString())));
    events.push_back(eventWith(TLogLevel::Info, std::make_unique<TAuditDataLog>(QStringLiteral("s"), QStringLiteral("L"), QStringLiteral("T"),
                                                                                QStringLiteral("1"), QString(), QString(), 2, odd,
                                                                                QStringLiteral("e"), QStringLiteral("u"), true, false)));
    // Set on the last event alone, so lines both with and without a slug are compared.
    events.back().Slug = QStringLiteral("prefeitura");
    for (const TLogEvent &event : events) {
        // QJsonObject keeps its keys sorted, whatever the order of insertion, with capitals first:
        // XDataLog, level, message, slug, time. EventLine has to write them in that same order to
        // match byte for byte.
        QJsonObject line{{QStringLiteral("time"), event.TimeStamp.toLocalTime().toString(Qt::ISODateWithMs)},
                         {QStringLiteral("level"), LogLevelName(event.Level)},
                         {QStringLiteral("message"), FormatLogMessage(event)}};
        if (!event.Slug.isEmpty())
            line.insert(QStringLiteral("slug"), event.Slug);
        if (const auto *record = qobject_cast<const TLog *>(event.DataObject.get()))
            line.insert(QStringLiteral("XDataLog"), record->ToJson());
        EXPECT_EQ(TJsonLinesFileLogAppender::EventLine(event), QJsonDocument(line).toJson(QJsonDocument::Compact));
    }
}

TEST(JsonLinesAppender, TimeIsWrittenInLocalTimeWhateverTheSpecOfTheEventsTime)
{
    // A zone with summer time in some years, so that an instant's offset is not the current one.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library rereads TZ here. This must come before the list of times, since its local
    // entries depend on the zone.
    tzset();
    // In January 2018 this zone was at UTC-2, so 13:04:05.006 becomes 11:04:05.006. In July it was
    // at UTC-3, so 23:59:59.999 becomes 20:59:59.999. The 6 milliseconds also check the padding to
    // three digits.
    const qint64 summer = QDateTime(QDate(2018, 1, 15), QTime(13, 4, 5, 6), Qt::UTC).toMSecsSinceEpoch();
    const qint64 winter = QDateTime(QDate(2018, 7, 15), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    // The same instants come in several specs. The one at -1500 ms lies before the epoch, where
    // seconds must round down: it is second -2 plus 500 ms, not second -1 less 500 ms.
    const QList<QDateTime> times{
        QDateTime::currentDateTime(),
        QDateTime::fromMSecsSinceEpoch(summer, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(winter, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(summer, Qt::OffsetFromUTC, -2 * 3600),
        QDateTime::fromMSecsSinceEpoch(winter, Qt::OffsetFromUTC, 9 * 3600),
        QDateTime::fromMSecsSinceEpoch(-1500, Qt::UTC),
        QDateTime(QDate(2018, 7, 16), QTime(0, 0), Qt::LocalTime),
        static_cast<const TLog &>(*responseRecord(200)).DateTime(),
    };
    for (const QDateTime &time : times) {
        TLogEvent event = eventWith(TLogLevel::Info, nullptr);
        event.TimeStamp = time;
        EXPECT_EQ(QJsonDocument::fromJson(TJsonLinesFileLogAppender::EventLine(event)).object().value(QStringLiteral("time")).toString(),
                  time.toLocalTime().toString(Qt::ISODateWithMs))
            << time.toString(Qt::ISODateWithMs).toStdString();
    }
    // A variable that was not set reads as null and must be removed again: an empty TZ would mean
    // UTC, not the system's zone.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(JsonLinesAppender, RotatesBySizeKeepingTheNewestFilesAndTellsATenantsLines)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("server.log"));
    // Room for about three lines a file, two earlier files kept.
    TLogEvent event = eventWith(TLogLevel::Info, nullptr, QStringLiteral("linha 00"));
    // The extra byte is the newline, which EventLine does not include. The sample text is as long
    // as the later ones, since their numbers are padded to two digits and the time has a fixed
    // width.
    const qint64 lineBytes = TJsonLinesFileLogAppender::EventLine(event).size() + 1;
    // With a line of L bytes the limit is 3L+1: three lines fit, and a fourth would need 4L.
    TJsonLinesFileLogAppender appender(file, 3 * lineBytes + 1, 2);
    for (int i = 1; i <= 10; ++i) {
        event.Msg = QStringLiteral("linha %1").arg(i, 2, 10, QLatin1Char('0'));
        appender.Send(event);
    }
    // A file that cannot be opened gives an empty list, so the comparison fails with a readable
    // difference.
    auto messages = [](const QString &name) {
        QFile read(name);
        QStringList texts;
        if (read.open(QIODevice::ReadOnly))
            for (const QByteArray &line : read.readAll().split('\n'))
                if (!line.isEmpty())
                    texts << QJsonDocument::fromJson(line).object().value(QStringLiteral("message")).toString();
        return texts;
    };
    EXPECT_EQ(messages(file), QStringList{"linha 10"});
    EXPECT_EQ(messages(file + QStringLiteral(".1")), (QStringList{"linha 07", "linha 08", "linha 09"}));
    EXPECT_EQ(messages(file + QStringLiteral(".2")), (QStringList{"linha 04", "linha 05", "linha 06"}));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".3")));

    // Lines of a tenant's logger carry its slug; a global logger's carry none.
    QList<TLogEvent> received;
    std::mutex mutex;
    // Collects events in a list owned by the test. The list and mutex are held by reference, so
    // they are declared before the loggers and outlive them.
    class TKeep : public TTkLogAppenderBase {
    public:
        TKeep(QList<TLogEvent> &events, std::mutex &lock) : FEvents(events), FLock(lock) {}

    protected:
        void DoSend(const TLogEvent &e) override
        {
            // Both loggers feed the same list, possibly from a thread other than the test's.
            std::lock_guard guard(FLock);
            FEvents << e;
        }

    private:
        QList<TLogEvent> &FEvents;
        std::mutex &FLock;
    };
    const std::shared_ptr<TTkLogger> acme = TTkLogger::Create(QStringLiteral("acme"), QStringLiteral("Comum"), false);
    const std::shared_ptr<TTkLogger> global = TTkLogger::Create(QString(), QStringLiteral("Util"), false);
    acme->AddAppender(std::make_shared<TKeep>(received, mutex));
    global->AddAppender(std::make_shared<TKeep>(received, mutex));
    acme->Warn(QStringLiteral("File carga.sql not found!"));
    flushLogs();
    global->Warn(QStringLiteral("global"));
    flushLogs();
    // Taken after the flushes, because DoSend needs this mutex to deliver.
    std::lock_guard guard(mutex);
    ASSERT_EQ(received.size(), 2);
    // Keyed by message, so the checks do not rely on the order of arrival.
    QMap<QString, QJsonObject> lines;
    for (const TLogEvent &e : received) {
        const QJsonObject line = QJsonDocument::fromJson(TJsonLinesFileLogAppender::EventLine(e)).object();
        lines.insert(line.value(QStringLiteral("message")).toString(), line);
    }
    EXPECT_EQ(lines.value(QStringLiteral("File carga.sql not found!")).value(QStringLiteral("slug")).toString(), QStringLiteral("acme"));
    // The key itself must be missing; an empty slug would fail here.
    EXPECT_FALSE(lines.value(QStringLiteral("global")).contains(QStringLiteral("slug")));
}
