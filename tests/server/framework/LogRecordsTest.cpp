// Log records: their messages, their two rows in the log schema, and reading them back.

#include "ServerTestSupport.h"

#include "Log.Entidades.h"
#include "Tarvik.XData.Json.h"
#include "Tarvik.XData.Logging.Store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Checks log records first in memory and then in PostgreSQL. The in-memory tests compare each
// record's message and its JSON texts with the same content produced another way, so the direct
// writers cannot drift from ToJson. The store tests bring the log schema up to date, save records
// one at a time or as a batch, and load them again by id. Saving puts the id into the record,
// while the batch writer returns a list of ids in the order of its input. Comparing the ToJson of
// both sides covers the whole record at once.
const QString crlf = QStringLiteral("\r\n");

// Fills in fixed values for everything but headers and content. The length is the number of UTF-16
// units in the content, not its size in bytes.
std::unique_ptr<THttpRequestLog> request(const QString &headers, const QString &content)
{
    return std::make_unique<THttpRequestLog>(QString(), QStringLiteral("Util"), QStringLiteral("GET"), QStringLiteral("/x"),
                                             QString(), QStringLiteral("HTTP/1.1"), QStringLiteral("127.0.0.1"), headers,
                                             content, content.size());
}

} // namespace

// An HTTP message is its start line, then the headers, which bring their own line ends, then a
// blank line and the content; a part that is empty takes its separator with it. With "Host: a" and
// "{}" that gives the start line, "Host: a", a blank line and "{}". In SQL messages every
// parameter line gets the prefix "-- ", including the empty one after the last line end, hence the
// bare "-- " at the close.
TEST(LogRecordMessage, RendersEachKindAsItsReaderExpects)
{
    struct Case {
        const char *Name;
        std::unique_ptr<TLog> Record;
        // For audit records the action code picks the first word: 2 gives ALTERAÇÃO. An unknown
        // code such as 9 gives no word, so the message starts with a space. Unlike the other
        // kinds, no line end follows the data.
        QString Message;
    };
    // The last two records aim at the escaping and number code. Their texts hold control
    // characters, code points on both sides of the UTF-8 length limits (U+007F and U+0080, U+07FF
    // and U+0800), characters beyond U+FFFF and the two halves of a surrogate pair kept apart by "
    // e ", so that they never form a pair. The length 5000000000 does not fit in 32 bits, and
    // 9000000000000001 lies just below 2^53, where a double is still exact.
    Case cases[] = {
        {"request alone", request({}, {}), QStringLiteral("GET /x HTTP/1.1") + crlf},
        {"request with headers and content", request(QStringLiteral("Host: a") + crlf, QStringLiteral("{}")),
         QStringLiteral("GET /x HTTP/1.1") + crlf + QStringLiteral("Host: a") + crlf + crlf + QStringLiteral("{}") + crlf},
        {"request query follows the path",
         std::make_unique<THttpRequestLog>(QString(), QString(), QStringLiteral("GET"), QStringLiteral("/a"),
                                           QStringLiteral("?b=1"), QStringLiteral("HTTP/1.1"), QString(), QString(),
                                           QString(), 0),
         QStringLiteral("GET /a?b=1 HTTP/1.1") + crlf},
        {"response",
         std::make_unique<THttpResponseLog>(QString(), QString(), QStringLiteral("HTTP/1.1"), 404,
                                            QStringLiteral("Not Found"), QString(), QString(), 0),
         QStringLiteral("HTTP/1.1 404 Not Found") + crlf},
        {"sql without params", std::make_unique<TSQLLog>(QString(), QString(), QStringLiteral("SELECT 1"), QString()),
         QStringLiteral("SELECT 1") + crlf},
        {"sql with one param line",
         std::make_unique<TSQLLog>(QString(), QString(), QStringLiteral("SELECT ?"), QStringLiteral("P1 = NULL (ftInteger)") + crlf),
         QStringLiteral("SELECT ?") + crlf + crlf + QStringLiteral("-- Params:") + crlf +
             QStringLiteral("-- P1 = NULL (ftInteger)") + crlf + QStringLiteral("-- ") + crlf},
        {"audit update",
         std::make_unique<TAuditDataLog>(QString(), QString(), QStringLiteral("TB_X"), QStringLiteral("7"), QString(),
                                         QString(), 2, QStringLiteral("[]"), QString(), QStringLiteral("ana"), false, false),
         QStringLiteral("ALTERAÇÃO na tabela TB_X (Id 7) pelo usuário ana") + crlf + crlf + QStringLiteral("Dados:") + crlf +
             QStringLiteral("[]")},
        {"audit unknown action",
         std::make_unique<TAuditDataLog>(QString(), QString(), QStringLiteral("T"), QStringLiteral("1"), QString(),
                                         QString(), 9, QString(), QString(), QString(), false, false),
         QStringLiteral(" na tabela T (Id 1) pelo usuário ") + crlf + crlf + QStringLiteral("Dados:") + crlf},
        {"response with quotes, escapes and characters beyond ASCII",
         std::make_unique<THttpResponseLog>(QStringLiteral("empresa"), QStringLiteral("Módulo"), QStringLiteral("HTTP/1.1"), 200,
                                            QStringLiteral("OK"), QStringLiteral("X: \"a\\b\"\t") + crlf,
                                            QStringLiteral("{\"Nome\":\"São João 😀\u0001\"}"), 5000000000LL),
         QStringLiteral("HTTP/1.1 200 OK") + crlf + QStringLiteral("X: \"a\\b\"\t") + crlf + crlf +
             QStringLiteral("{\"Nome\":\"São João 😀\u0001\"}") + crlf},
        {"request with every kind of escape and a length the plain-ASCII text writes as a double",
         std::make_unique<THttpRequestLog>(QString(), QStringLiteral("Util"), QStringLiteral("POST"), QStringLiteral("/ç"),
                                           QStringLiteral("?a=\b\f\n\r\t\u007f\u0080\u07ff\u0800\uffff"),
                                           QStringLiteral("HTTP/1.1"), QString(), QStringLiteral("X: \\\"") + crlf,
                                           QStringLiteral("só ") + QChar(0xD800) + QStringLiteral(" e ") + QChar(0xDC00) +
                                               QStringLiteral(" 𝄞"),
                                           9000000000000001LL),
         QStringLiteral("POST /ç?a=\b\f\n\r\t\u007f\u0080\u07ff\u0800\uffff HTTP/1.1") + crlf + QStringLiteral("X: \\\"") +
             crlf + crlf + QStringLiteral("só ") + QChar(0xD800) + QStringLiteral(" e ") + QChar(0xDC00) + QStringLiteral(" 𝄞") + crlf},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.Record->Message(), c.Message) << c.Name;
        // The system log's text of the record is its JSON object, written in one pass.
        EXPECT_EQ(c.Record->ToAsciiJson(), AsciiJson(c.Record->ToJson())) << c.Name;
        // Parsing the text back must give the same object, which would reveal a mistake shared by
        // both ASCII writers above.
        EXPECT_EQ(QJsonDocument::fromJson(c.Record->ToAsciiJson().toUtf8()).object(), c.Record->ToJson()) << c.Name;
        QByteArray json;
        c.Record->AppendJson(json);
        // The direct writer has to match Qt's compact form byte for byte, including the sorted
        // order of the keys.
        EXPECT_EQ(json, QJsonDocument(c.Record->ToJson()).toJson(QJsonDocument::Compact)) << c.Name;
        // The message's own JSON strings, which the appenders write beside the record.
        QByteArray message;
        AppendJsonString(message, c.Message);
        EXPECT_EQ(c.Record->MessageJson(), message) << c.Name;
        // This text is pure ASCII, so decoding it as Latin-1 loses nothing.
        EXPECT_EQ(QString::fromLatin1(c.Record->MessageAsciiJson()), AsciiJsonString(c.Message)) << c.Name;
    }

    const QStringList words{QStringLiteral("INCLUSÃO"), QStringLiteral("ALTERAÇÃO"), QStringLiteral("EXCLUSÃO"),
                            QStringLiteral("INCLUSÃO NA LISTA"), QStringLiteral("EXCLUSÃO DA LISTA")};
    // Action codes start at 1 and the list at 0, so code 2 is compared with the second word.
    for (int code = 1; code <= 5; ++code)
        EXPECT_EQ(TAuditDataLog::ActionWord(code), words[code - 1]);
}

TEST(LogRecordMessage, TimeTextIsWhatTheFormatGives)
{
    // The times cover what a formatter easily misses: 6 milliseconds must be padded to 006 and 120
    // must keep its zero, the years have three, four and five digits, one time has an offset from
    // UTC that the format does not show, and the last one is invalid and gives an empty text.
    const QDateTime times[] = {
        QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6)),
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)),
        QDateTime(QDate(999, 7, 8), QTime(0, 0, 0, 0)),
        QDateTime(QDate(2026, 3, 5), QTime(12, 0, 0, 120), Qt::OffsetFromUTC, -3 * 3600),
        QDateTime(QDate(10000, 1, 1), QTime(1, 2, 3, 4)),
        QDateTime(),
    };
    for (const QDateTime &time : times) {
        // The expected text comes from Qt itself, so LogTimeText has to agree with it for the
        // unusual years as well.
        EXPECT_EQ(LogTimeText(time, 'T'), time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
        EXPECT_EQ(LogTimeText(time, ' '), time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    }
}

TEST(LogRecordMessage, TypesAndLevelsHaveTheirStoredNames)
{
    EXPECT_EQ(LogTypeName(TLogType::NotIdentified), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(LogTypeName(TLogType::HttpResponse), QStringLiteral("HTTP_RESPONSE"));
    EXPECT_EQ(LogTypeName(TLogType::AuditOperation), QStringLiteral("AUDIT_OPERATION"));
    EXPECT_EQ(LogLevelName(TLogLevel::Warn), QStringLiteral("WARN"));
    // Relies on the levels being numbered without gaps from 0 to Fatal. A level added after Fatal
    // would need a new bound here.
    for (int level = 0; level <= int(TLogLevel::Fatal); ++level)
        EXPECT_EQ(LogLevelFromName(LogLevelName(TLogLevel(level))), TLogLevel(level));
    // Value 0 takes no part in the round trip from type to name and back.
    for (int type = 0; type <= int(TLogType::AuditOperation); ++type)
        if (type != 0)
            EXPECT_EQ(LogTypeFromName(LogTypeName(TLogType(type))), TLogType(type));
}

class LogStoreTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, as the schema update already uses the connection.
        PostgresTest::SetUp();
        TLogStore::UpdateSchema(Connection());
    }
};

TEST_F(LogStoreTest, EachRecordIsTwoRowsSharingTheKeyAndReadsBackWhole)
{
    // One record of each kind, so that each of the detail tables ends up with a single row and the
    // queries below can expect exactly one id.
    std::vector<std::unique_ptr<TLog>> records;
    records.push_back(std::make_unique<THttpRequestLog>(QStringLiteral("demo"), QStringLiteral("Util"), QStringLiteral("POST"),
                                                        QStringLiteral("/a"), QStringLiteral("?q=1"), QStringLiteral("HTTP/1.1"),
                                                        QStringLiteral("127.0.0.1"), QStringLiteral("Host: x\r\n"),
                                                        QStringLiteral("ção"), 5));
    records.push_back(std::make_unique<THttpResponseLog>(QString(), QStringLiteral("Util"), QStringLiteral("HTTP/1.1"), 201,
                                                         QStringLiteral("Created"), QString(), QStringLiteral("{}"), 2));
    records.push_back(std::make_unique<TSQLLog>(QString(), QStringLiteral("Log"), QStringLiteral("SELECT 1"), QString()));
    records.push_back(std::make_unique<TAuditDataLog>(QString(), QStringLiteral("AuditDataLogger"), QStringLiteral("T"),
                                                      QStringLiteral("1|2"), QStringLiteral("U"), QStringLiteral("3"), 4,
                                                      QStringLiteral("[{\"Column\":\"A\"}]"), QStringLiteral("e1"),
                                                      QStringLiteral("ana (u1)"), true, false));
    for (const auto &record : records) {
        TLogStore::Save(Connection(), *record);
        // Save has put the new id into the record: 32 hexadecimal digits and 4 hyphens make 36
        // characters.
        ASSERT_EQ(record->Id().size(), 36);
        // Only the id is given, so Load has to find out the kind of record from what is stored.
        const std::unique_ptr<TLog> loaded = TLogStore::Load(Connection(), record->Id());
        ASSERT_TRUE(loaded) << qPrintable(record->Table().Name);
        // Taken after Save, so the expected object already contains the id and the comparison
        // covers it too.
        QJsonObject expected = record->ToJson();
        QJsonObject actual = loaded->ToJson();
        EXPECT_EQ(actual, expected) << qPrintable(record->Table().Name);
        // The detail row carries the same key as the row in log.log.
        EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT log_id FROM log.%1").arg(record->Table().Name)),
                  QStringList{record->Id()});
    }
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT log_type || '/' || level FROM log.log ORDER BY 1")),
              (QStringList{QStringLiteral("AUDIT_DATA/INFO"), QStringLiteral("HTTP_REQUEST/DEBUG"),
                           QStringLiteral("HTTP_RESPONSE/DEBUG"), QStringLiteral("SQL/DEBUG")}));
    // An id that is not stored gives a null pointer and no exception.
    EXPECT_FALSE(TLogStore::Load(Connection(), QStringLiteral("00000000-0000-0000-0000-000000000000")));
}

TEST_F(LogStoreTest, ARecordTheDatabaseRefusesLeavesNoRowAtAll)
{
    // The second argument is one character too long for the database: 255 characters are stored
    // further down, 256 are refused.
    TSQLLog tooLong(QString(), QString(256, QLatin1Char('a')), QStringLiteral("SELECT 1"), QString());
    EXPECT_ANY_THROW(TLogStore::Save(Connection(), tooLong));
    // The id must stay empty after a failed save, or the record would look as if it had been
    // stored.
    EXPECT_TRUE(tooLong.Id().isEmpty());
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log")), QStringList{QStringLiteral("0")});

    // The connection is usable again and a second schema update changes nothing.
    TLogStore::UpdateSchema(Connection());
    TSQLLog fine(QString(), QString(255, QLatin1Char('a')), QStringLiteral("SELECT 1"), QString());
    TLogStore::Save(Connection(), fine);
    // Only the second record is counted, so the refused one left nothing in the detail table
    // either.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log_sql")), QStringList{QStringLiteral("1")});
}

TEST_F(LogStoreTest, TextsOfAnyContentAreStoredBoundAndNulsAreDropped)
{
    // Combines a NUL, quotes, backslashes, an SQL statement, bytes that are not valid UTF-8 and a
    // lone surrogate. The invalid bytes already turn into replacement characters here, before
    // anything is stored.
    const QString awkward = QStringLiteral("a") + QChar(0) + QStringLiteral("b'\"\\c\\\\'); DROP TABLE log.log; --") +
                            QString::fromUtf8("\xff\xfe\xc3") + QChar(0xD800) + QStringLiteral("{\"x\",NULL}");
    QString expected = awkward;
    // PostgreSQL text cannot hold a NUL, so the stored text is shorter by that one character. The
    // surrogate does not change the length, because it and its replacement are one UTF-16 unit
    // each.
    expected.remove(QChar(0));
    TSQLLog record(QString(), QStringLiteral("Log"), awkward, awkward);
    TLogStore::Save(Connection(), record);
    const std::unique_ptr<TLog> loaded = TLogStore::Load(Connection(), record.Id());
    ASSERT_TRUE(loaded);
    // The cast holds because the record saved under this id was a TSQLLog.
    const auto &sql = static_cast<const TSQLLog &>(*loaded);
    // A lone surrogate cannot travel as UTF-8: it comes back as a replacement character.
    EXPECT_EQ(sql.Command.size(), expected.size());
    // The text begins with "ab" because the NUL between the two letters is gone, and everything
    // after it is unchanged.
    EXPECT_TRUE(sql.Command.startsWith(QStringLiteral("ab'\"\\c\\\\'); DROP TABLE log.log; --"))) << qPrintable(sql.Command);
    EXPECT_TRUE(sql.Command.endsWith(QStringLiteral("{\"x\",NULL}")));
    EXPECT_EQ(sql.Params, sql.Command);
    EXPECT_FALSE(loaded->Message().contains(QChar(0)));
    // The table still exists and holds the one record, so the DROP TABLE in the text was stored as
    // data and not run.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log")), QStringList{QStringLiteral("1")});
}

TEST_F(LogStoreTest, ABatchKeepsEveryTextAsWrittenWhateverItsSeparatorsAndEscapes)
{
    // Texts that a row-by-row transfer could take for its own separators, escapes or markers.
    const QStringList texts{QStringLiteral("a\tb"),        QStringLiteral("linha 1\nlinha 2\r\n"), QStringLiteral("\\N"),
                            QStringLiteral("\\.\n\\."),    QStringLiteral("fim\\"),                QStringLiteral("\\t\\n\\\\"),
                            QString(),                     QStringLiteral(""),                     QStringLiteral("ção\t€")};
    std::vector<std::unique_ptr<TLog>> records;
    for (const QString &text : texts) {
        // The texts here have at most 17 characters, so cutting the first argument to 30 leaves
        // them whole.
        records.push_back(std::make_unique<TSQLLog>(text.left(30), text, text, text));
        records.push_back(std::make_unique<THttpRequestLog>(QString(), QStringLiteral("Util"), QStringLiteral("GET"), text,
                                                            text, QStringLiteral("HTTP/1.1"), QStringLiteral("::1"), text, text,
                                                            text.size()));
        // The two flags are always opposites and swap for the empty texts, so a mix-up of their
        // columns would show.
        records.push_back(std::make_unique<TAuditDataLog>(QString(), QStringLiteral("AuditDataLogger"), text, text, text, text, 2,
                                                          text, QStringLiteral("e1"), text, text.isEmpty(), !text.isEmpty()));
    }
    // The batch only borrows the records; they stay owned by the vector above, which must outlive
    // the call to Write.
    std::vector<const TLog *> batch;
    for (const auto &record : records)
        batch.push_back(record.get());
    const QStringList ids = TLogBatchWriter(Connection()).Write(batch);
    // Stops the test if the number differs, since the loop pairs ids and records by position.
    ASSERT_EQ(ids.size(), qsizetype(records.size()));
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::unique_ptr<TLog> loaded = TLogStore::Load(Connection(), ids[qsizetype(i)]);
        ASSERT_TRUE(loaded) << i;
        QJsonObject expected = records[i]->ToJson();
        // The id comes from the returned list, so an id in the wrong position would load another
        // record and fail the comparison.
        expected.insert(QStringLiteral("Id"), ids[qsizetype(i)]);
        EXPECT_EQ(loaded->ToJson(), expected) << i;
    }
    // Nine texts with three records each make 27 rows.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log")), QStringList{QString::number(records.size())});
}
