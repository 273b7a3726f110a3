/*
 * Builds log records, describes the tables that store them and writes them as JSON. A concrete
 * record fills its fields in its constructor and ends with Finish; its Table() leads to a static
 * description whose columns carry getters and setters, and the JSON writers walk those columns
 * through membersOf. Finished texts stay in a per-thread cache of one record, keyed by address and
 * serial, which the UTF-8 and ASCII writers share. LogRecord hands a record to a logger as the
 * data object of an event. TLogGeralSync stands apart and is described by an entity map instead.
 */
#include "Log.Entidades.h"

#include "Tarvik.Logging.h"
#include "Tarvik.XData.Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace Tarvik {

namespace {

// The position is the numeric value of the TLogType, in both directions, so a new enumerator needs
// its name at the matching index.
const char *const typeNames[] = {"UNKNOWN", "HTTP_REQUEST", "HTTP_RESPONSE", "SQL", "AUDIT_DATA", "AUDIT_OPERATION"};
// Indexed by the numeric value of TLogLevel, under the same rule as typeNames.
const char *const levelNames[] = {"UNKNOWN", "TRACE", "DEBUG", "TEXT", "INFO", "WARN", "ERROR", "FATAL"};

const QString crlf = QStringLiteral("\r\n");

// The message lines of the HTTP records: the first line, then headers and content when present.
QString httpMessage(const QString &firstLine, const QString &headers, const QString &content)
{
    // Each part gets one line break and no blank line is put between headers and content: "GET /a
    // HTTP/1.1" with headers "Host: x" gives two lines.
    QString message = firstLine + crlf;
    if (!headers.isEmpty())
        message += headers + crlf;
    if (!content.isEmpty())
        message += content + crlf;
    return message;
}

// Makes a column description from a pointer to member, with one closure that reads the field and
// one that writes it. The downcast to R is unchecked, so the closures may be used only on records
// of the class whose table holds the column.
template <class R, class V> TLogColumn column(const char *name, const char *sqlType, V R::*member)
{
    // In the setter, value<V>() yields a default V when the variant is null or cannot be
    // converted, so a database null becomes an empty text, 0 or false.
    return {QString::fromLatin1(name), QString::fromLatin1(sqlType),
            [member](const TLog &log) { return QVariant::fromValue(static_cast<const R &>(log).*member); },
            [member](TLog &log, const QVariant &value) { static_cast<R &>(log).*member = value.value<V>(); }};
}

// The time of a new record, in local time. Turning the clock into local time makes the C
// library look at the zone file every time; the offset is taken once a second instead (zone
// changes fall on whole seconds).
QDateTime recordTime()
{
    // Thread-local, so the cache needs no lock; the starting value is a second the clock cannot
    // show, which forces a look-up on the first call.
    thread_local qint64 second = std::numeric_limits<qint64>::min();
    thread_local int offset = 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now / 1000 != second) {
        second = now / 1000;
        offset = QDateTime::fromMSecsSinceEpoch(second * 1000).offsetFromUtc();
    }
    // The result carries a fixed offset, not Qt::LocalTime. At 1700000000123 ms and an offset of
    // -10800 s it reads 2023-11-14 19:13:20.123. LocalLogTimeText tests this time spec to decide
    // whether it must convert.
    return QDateTime::fromMSecsSinceEpoch(now, Qt::OffsetFromUTC, offset);
}

// Serials start at 1 and are unique across threads, so 0, the initial Serial of the JSON cache,
// belongs to no record. They tell apart two records that were given the same address one after the
// other.
quint64 nextRecordSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}

// One field of a record as its JSON member: the name and how to read the value.
struct TLogMember {
    QString Name;
    std::function<QVariant(const TLog &)> Get;
    // Marks the member whose JSON string Utf8Json has already written once and can copy instead of
    // escaping it again.
    bool IsMessage = false;
};

} // namespace

// The index is not checked: type must be a value that has an entry in typeNames.
QString LogTypeName(TLogType type)
{
    return QString::fromLatin1(typeNames[int(type)]);
}

// The comparison is exact and case-sensitive: "SQL" is found, "sql" gives NotIdentified, as does
// an empty text.
TLogType LogTypeFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(typeNames)); ++i)
        if (name == QLatin1String(typeNames[i]))
            return TLogType(i);
    return TLogType::NotIdentified;
}

QString LogLevelName(TLogLevel level)
{
    return QString::fromLatin1(levelNames[int(level)]);
}

// Accepts exactly the spellings that LogLevelName writes; other texts give Unknown.
TLogLevel LogLevelFromName(const QString &name)
{
    for (int i = 0; i < int(std::size(levelNames)); ++i)
        if (name == QLatin1String(levelNames[i]))
            return TLogLevel(i);
    return TLogLevel::Unknown;
}

// Writes the date and clock as they stand in the value, with no zone conversion and no offset in
// the text. 5 March 2024, 09:07:02 and 45 ms with 'T' gives "2024-03-05T09:07:02.045".
QString LogTimeText(const QDateTime &time, char separator)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    // The layout below has exactly four places for the year, so year 10000 would lose its first
    // digit. Such years and invalid times go to Qt's formatter, which gives an empty text for an
    // invalid time.
    if (!date.isValid() || !clock.isValid() || date.year() < 1 || date.year() > 9999)
        return time.toString(QStringLiteral("yyyy-MM-dd") + QLatin1Char(separator) + QStringLiteral("HH:mm:ss.zzz"));
    // Exactly the length of the text, with no terminating zero; the length is therefore passed on
    // when the QString is made.
    char text[23];
    // Fills a fixed number of places from the right, which pads with zeros: digits(20, 7, 3)
    // writes 7 at index 22, then 0 at 21 and 20. Digits beyond the count are dropped.
    auto digits = [&text](int at, int value, int count) {
        for (int i = count - 1; i >= 0; --i, value /= 10)
            text[at + i] = char('0' + value % 10);
    };
    digits(0, date.year(), 4);
    text[4] = '-';
    digits(5, date.month(), 2);
    text[7] = '-';
    digits(8, date.day(), 2);
    text[10] = separator;
    digits(11, clock.hour(), 2);
    text[13] = ':';
    digits(14, clock.minute(), 2);
    text[16] = ':';
    digits(17, clock.second(), 2);
    text[19] = '.';
    digits(20, clock.msec(), 3);
    return QString::fromLatin1(text, int(sizeof(text)));
}

// Gives an instant as local wall-clock text in the form yyyy-MM-ddTHH:mm:ss.zzz. A value already
// in Qt::LocalTime is written directly; others are shifted by the cached offset of their second.
QString LocalLogTimeText(const QDateTime &time)
{
    // Qt's own conversion, kept for the cases that LogTimeText's fixed layout cannot hold.
    const auto asQtWrites = [&time] { return time.toLocalTime().toString(Qt::ISODateWithMs); };
    if (!time.isValid())
        return asQtWrites();
    QDateTime local = time;
    if (time.timeSpec() != Qt::LocalTime) {
        // The offset of the instant's second, looked up once per second: each look-up reads
        // the zone file again.
        thread_local qint64 second = std::numeric_limits<qint64>::min();
        thread_local int offset = 0;
        const qint64 msecs = time.toMSecsSinceEpoch();
        // Rounds down for times before 1970 too: -1 ms belongs to second -1, where a plain
        // division would give 0 and might look up the offset on the wrong side of a zone change.
        const qint64 at = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        if (at != second) {
            second = at;
            offset = QDateTime::fromMSecsSinceEpoch(at * 1000).offsetFromUtc();
        }
        // Adds the offset and labels the sum UTC, so that date() and time() return local clock
        // values without another zone look-up. The value no longer names the original instant and
        // serves just for the text.
        local = QDateTime::fromMSecsSinceEpoch(msecs + qint64(offset) * 1000, Qt::UTC);
    }
    // The year is taken after the shift, since the offset can move a time at the end of 9999 into
    // year 10000.
    const int year = local.date().year();
    return year < 1 || year > 9999 ? asQtWrites() : LogTimeText(local, 'T');
}

// ---- TLog ----

TLog::TLog(const QString &AEmpresaSlug, const QString &ALoggerName, TLogType ALogType, TLogLevel ALevel)
    : FSerial(nextRecordSerial()), FDateTime(recordTime()), FEmpresaSlug(AEmpresaSlug), FLoggerName(ALoggerName), FLogType(ALogType), FLevel(ALevel)
{
}

namespace {

// The JSON members of a table's records, base first, then the table's own fields named after
// their columns ("STATUS_CODE" -> "StatusCode"); worked out once per table, in name order.
const std::vector<TLogMember> &membersOf(const TLogTable &table)
{
    // The lock covers the look-up and the building, so two threads cannot fill the same entry. The
    // returned reference outlives the lock because unordered_map keeps its elements in place when
    // it grows, and a filled list is not changed again.
    static std::mutex mutex;
    static std::unordered_map<const TLogTable *, std::vector<TLogMember>> byTable;
    std::lock_guard lock(mutex);
    // The key is the table's address, so a table must live as long as the program, as the static
    // ones from TableInfo do.
    std::vector<TLogMember> &members = byTable[&table];
    // Empty means not built yet: a built list holds at least the base members.
    if (members.empty()) {
        members = {
            {QStringLiteral("Id"), [](const TLog &log) { return QVariant(log.Id()); }},
            {QStringLiteral("DateTime"),
             [](const TLog &log) { return QVariant(LogTimeText(log.DateTime(), 'T')); }},
            {QStringLiteral("EmpresaSlug"), [](const TLog &log) { return QVariant(log.EmpresaSlug()); }},
            {QStringLiteral("LoggerName"), [](const TLog &log) { return QVariant(log.LoggerName()); }},
            {QStringLiteral("LogType"), [](const TLog &log) { return QVariant(LogTypeName(log.LogType())); }},
            {QStringLiteral("Level"), [](const TLog &log) { return QVariant(LogLevelName(log.Level())); }},
            {QStringLiteral("Message"), [](const TLog &log) { return QVariant(log.Message()); }, true},
        };
        for (const TLogColumn &column : table.Columns) {
            QString member;
            // Upper-cases the first letter of each part and lower-cases the rest, so
            // "REGISTRO_ASSOCIADO_CHAVE" becomes "RegistroAssociadoChave". Renaming a column
            // therefore also renames its JSON member.
            for (const QString &part : column.Name.split(QLatin1Char('_')))
                member += part.left(1).toUpper() + part.mid(1).toLower();
            // A field of the same name as a base one takes its place, as in a JSON object.
            std::erase_if(members, [&](const TLogMember &m) { return m.Name == member; });
            members.push_back({member, column.Get});
        }
        // QJsonObject keeps its keys sorted as well, so the texts written by hand list the members
        // in the same order as ToJson.
        std::sort(members.begin(), members.end(), [](const TLogMember &a, const TLogMember &b) { return a.Name < b.Name; });
    }
    return members;
}

// Whole numbers up to here are exact as a JSON number (a double): the plain-ASCII text writes
// larger ones as a double.
bool exactAsJsonNumber(qint64 number) { return number > -9000000000000000LL && number < 9000000000000000LL; }

} // namespace

// Builds a new object on each call and does not use the text cache below.
QJsonObject TLog::ToJson() const
{
    QJsonObject json;
    for (const TLogMember &member : membersOf(Table()))
        json.insert(member.Name, QJsonValue::fromVariant(member.Get(*this)));
    return json;
}

// The JSON texts of the record last written on a thread. UTF-8 is made first and ASCII when asked
// for. Record and Serial together are the key: the address alone could belong to a newer record
// allocated where a deleted one lay.
struct TLog::TJsonTexts {
    const TLog *Record = nullptr;
    quint64 Serial = 0;
    bool HasAscii = false;
    bool AsciiFromUtf8 = true; // false when a number reads differently in plain ASCII
    QByteArray Utf8, Ascii, MessageUtf8, MessageAscii;
};

// The Latin-1 reading loses nothing because the text holds plain ASCII.
QString TLog::ToAsciiJson() const
{
    return QString::fromLatin1(AsciiJsonTexts().Ascii);
}

void TLog::AppendAsciiJson(QByteArray &out) const
{
    out += AsciiJsonTexts().Ascii;
}

void TLog::AppendJson(QByteArray &out) const
{
    out += Utf8Json().Utf8;
}

// The reference points into the thread's cache: it holds until JSON of another record is asked for
// on the same thread, so a caller that needs the text longer must copy it. The same goes for
// MessageAsciiJson.
const QByteArray &TLog::MessageJson() const
{
    return Utf8Json().MessageUtf8;
}

const QByteArray &TLog::MessageAsciiJson() const
{
    return AsciiJsonTexts().MessageAscii;
}

// Returns the thread's cache, refilled if it holds another record. Changes to fields do not alter
// the key, so a record must be complete before its first JSON text is taken.
TLog::TJsonTexts &TLog::Utf8Json() const
{
    thread_local TJsonTexts texts;
    if (texts.Record == this && texts.Serial == FSerial)
        return texts;
    texts.Record = this;
    texts.Serial = FSerial;
    // Resetting this flag is what makes AsciiJsonTexts convert anew; left true, the ASCII texts of
    // the new record would stay empty.
    texts.HasAscii = false;
    texts.AsciiFromUtf8 = true;
    texts.Utf8.clear();
    texts.Ascii.clear();
    texts.MessageUtf8.clear();
    texts.MessageAscii.clear();
    {
        QByteArray &message = texts.MessageUtf8;
        // The message is written first because its text is needed twice, inside the record and by
        // itself for MessageJson.
        AppendJsonString(message, FMessage);
        QByteArray &out = texts.Utf8;
        // Room for the message plus fields that largely repeat it, such as headers, content or an
        // SQL command: a message of 1000 bytes reserves 2512. It is an estimate and the array
        // grows if needed.
        out.reserve(message.size() * 2 + 512);
        out += '{';
        bool first = true;
        for (const TLogMember &member : membersOf(Table())) {
            if (!first)
                out += ',';
            first = false;
            AppendJsonString(out, member.Name);
            out += ':';
            if (member.IsMessage) {
                out += message;
                continue;
            }
            const QVariant value = member.Get(*this);
            // The common field types are written straight from the variant, without a detour
            // through QJsonValue.
            switch (value.typeId()) {
            case QMetaType::QString:
                AppendJsonString(out, *static_cast<const QString *>(value.constData()));
                break;
            case QMetaType::Int:
                out += QByteArray::number(value.toInt());
                break;
            case QMetaType::LongLong: {
                const qint64 number = value.toLongLong();
                out += QByteArray::number(number);
                // The digits here stay complete, but the ASCII form writes such a number as a
                // double, so the ASCII text can no longer be derived from this one. A
                // ContentLength of 9000000000000000 is the first positive value to clear the flag.
                if (!exactAsJsonNumber(number))
                    texts.AsciiFromUtf8 = false;
                break;
            }
            case QMetaType::Bool:
                out += value.toBool() ? "true" : "false";
                break;
            default: {
                // QJsonDocument writes only arrays and objects: the value is the inside of a one-item array.
                const QByteArray array = QJsonDocument(QJsonArray{QJsonValue::fromVariant(value)}).toJson(QJsonDocument::Compact);
                // Cuts off the two brackets: "[1.5]" has 5 bytes, and the 3 from index 1 on are
                // "1.5".
                out.append(array.constData() + 1, array.size() - 2);
                // ASCII output formats these values through AsciiJson, whose number format may
                // differ, so it has to be written from the fields.
                texts.AsciiFromUtf8 = false;
            }
            }
        }
        out += '}';
    }
    return texts;
}

// Completes the cache entry with the ASCII texts, at most once while the record stays cached. The
// message is converted from its UTF-8 form in either case; the whole record is converted too
// unless AsciiFromUtf8 was cleared, and then WriteAsciiJson builds it from the fields.
TLog::TJsonTexts &TLog::AsciiJsonTexts() const
{
    // This call must come first: it makes sure that the entry belongs to this record and that
    // AsciiFromUtf8 is set for it.
    TJsonTexts &texts = Utf8Json();
    if (!texts.HasAscii) {
        AppendJsonAsAscii(texts.MessageAscii, texts.MessageUtf8);
        if (texts.AsciiFromUtf8)
            AppendJsonAsAscii(texts.Ascii, texts.Utf8);
        else
            WriteAsciiJson(texts.Ascii);
        texts.HasAscii = true;
    }
    return texts;
}

// The slower way to the ASCII text, field by field, for records with a value whose ASCII form
// differs. In the switch, continue means the value is written and break sends it on to AsciiJson
// below.
void TLog::WriteAsciiJson(QByteArray &out) const
{
    out += '{';
    bool first = true;
    for (const TLogMember &member : membersOf(Table())) {
        if (!first)
            out += ',';
        first = false;
        AppendAsciiJsonString(out, member.Name);
        out += ':';
        const QVariant value = member.Get(*this);
        switch (value.typeId()) {
        case QMetaType::QString:
            AppendAsciiJsonString(out, *static_cast<const QString *>(value.constData()));
            continue;
        case QMetaType::Int:
            out += QByteArray::number(value.toInt());
            continue;
        case QMetaType::Bool:
            out += value.toBool() ? "true" : "false";
            continue;
        case QMetaType::LongLong:
            // An inexact number leaves the switch and is written as a double by AsciiJson.
            if (const qint64 number = value.toLongLong(); exactAsJsonNumber(number)) {
                out += QByteArray::number(number);
                continue;
            }
            break;
        default:
            break;
        }
        out += AsciiJson(QJsonValue::fromVariant(value)).toLatin1();
    }
    out += '}';
}

// The list must be extended by hand for a new record class with a table. The pointers stay valid
// because each TableInfo returns a function-local static.
const std::vector<const TLogTable *> &TLog::Tables()
{
    static const std::vector<const TLogTable *> tables = {&THttpRequestLog::TableInfo(), &THttpResponseLog::TableInfo(),
                                                          &TSQLLog::TableInfo(), &TAuditDataLog::TableInfo()};
    return tables;
}

// Takes over the record, which must not be null, and passes it to the logger with its own time and
// message. AEventLevel applies to the event and may differ from the record's level.
void LogRecord(ILogger &ALogger, TLogLevel AEventLevel, std::unique_ptr<TLog> ARecord)
{
    // The event bears the record's time: reading the clock again would cost a second look at
    // the local time zone.
    TLogEvent event;
    event.Level = AEventLevel;
    event.EventType = TLogEventType::Text;
    event.TimeStamp = ARecord->DateTime();
    event.Msg = ARecord->Message();
    // Must come after the reads above, since release() leaves ARecord null. From here the event
    // and its copies share ownership, and the last one to go deletes the record.
    event.DataObject = std::shared_ptr<QObject>(ARecord.release());
    ALogger.Log(event);
}

// ---- THttpRequestLog ----

THttpRequestLog::THttpRequestLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &AMethod,
                                 const QString &AUriPath, const QString &AUriQuery, const QString &AProtocol,
                                 const QString &ARemoteIp, const QString &AHeaders, const QString &AContent,
                                 qint64 AContentLength)
    : TLog(AEmpresaSlug, ALoggerName, TLogType::HttpRequest, TLogLevel::Debug), Method(AMethod), UriPath(AUriPath),
      UriQuery(AUriQuery), Protocol(AProtocol), RemoteIp(ARemoteIp), Headers(AHeaders), Content(AContent),
      ContentLength(AContentLength)
{
    // Called in the body because the fields initialised above have their values only now; in the
    // TLog constructor they would not exist yet.
    Finish();
}

QString THttpRequestLog::BuildMessage() const
{
    // Path and query are joined with nothing between them, so the question mark has to come with
    // the query: "/a" and "?x=1" give "GET /a?x=1 HTTP/1.1".
    return httpMessage(Method + QLatin1Char(' ') + UriPath + UriQuery + QLatin1Char(' ') + Protocol, Headers, Content);
}

const TLogTable &THttpRequestLog::Table() const
{
    return TableInfo();
}

// Reachable without a record, while the virtual Table() finds the same description from one. The
// last entry is a factory for a blank record, which the column setters can then fill.
const TLogTable &THttpRequestLog::TableInfo()
{
    using R = THttpRequestLog;
    static const TLogTable table{TLogType::HttpRequest,
                                 QStringLiteral("log_http_request"),
                                 {column("METHOD", "VARCHAR(10)", &R::Method),
                                  column("URI_PATH", "VARCHAR(255)", &R::UriPath),
                                  column("URI_QUERY", "TEXT", &R::UriQuery),
                                  column("PROTOCOL", "VARCHAR(10)", &R::Protocol),
                                  column("REMOTE_IP", "VARCHAR(20)", &R::RemoteIp),
                                  column("HEADERS", "TEXT", &R::Headers),
                                  column("CONTENT", "TEXT", &R::Content),
                                  column("CONTENT_LENGTH", "BIGINT", &R::ContentLength)},
                                 [] { return std::unique_ptr<TLog>(new R); }};
    return table;
}

// ---- THttpResponseLog ----

THttpResponseLog::THttpResponseLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &AProtocol,
                                   int32_t AStatusCode, const QString &AStatusReason, const QString &AHeaders,
                                   const QString &AContent, qint64 AContentLength)
    : TLog(AEmpresaSlug, ALoggerName, TLogType::HttpResponse, TLogLevel::Debug), Protocol(AProtocol),
      StatusCode(AStatusCode), StatusReason(AStatusReason), Headers(AHeaders), Content(AContent),
      ContentLength(AContentLength)
{
    Finish();
}

QString THttpResponseLog::BuildMessage() const
{
    // Gives a status line such as "HTTP/1.1 404 Not Found", followed by headers and content if
    // they are not empty.
    return httpMessage(Protocol + QLatin1Char(' ') + QString::number(StatusCode) + QLatin1Char(' ') + StatusReason, Headers, Content);
}

const TLogTable &THttpResponseLog::Table() const
{
    return TableInfo();
}

const TLogTable &THttpResponseLog::TableInfo()
{
    using R = THttpResponseLog;
    static const TLogTable table{TLogType::HttpResponse,
                                 QStringLiteral("log_http_response"),
                                 {column("PROTOCOL", "VARCHAR(10)", &R::Protocol),
                                  column("STATUS_CODE", "INTEGER", &R::StatusCode),
                                  column("STATUS_REASON", "VARCHAR(50)", &R::StatusReason),
                                  column("HEADERS", "TEXT", &R::Headers),
                                  column("CONTENT", "TEXT", &R::Content),
                                  column("CONTENT_LENGTH", "BIGINT", &R::ContentLength)},
                                 [] { return std::unique_ptr<TLog>(new R); }};
    return table;
}

// ---- TSQLLog ----

TSQLLog::TSQLLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &ACommand, const QString &AParams)
    : TLog(AEmpresaSlug, ALoggerName, TLogType::SQL, TLogLevel::Debug), Command(ACommand), Params(AParams)
{
    Finish();
}

// Puts the parameters behind the command as SQL comment lines, so the message still reads as SQL.
// "SELECT 1" with "a=1\r\nb=2" gives the command, a blank line, "-- Params:", "-- a=1" and "--
// b=2".
QString TSQLLog::BuildMessage() const
{
    QString message = Command + crlf;
    if (!Params.isEmpty()) {
        message += crlf + QStringLiteral("-- Params:") + crlf;
        // Splits at CR LF pairs, so Params has to separate its lines that way for each to get its
        // own prefix.
        for (const QString &part : Params.split(crlf))
            message += QStringLiteral("-- ") + part + crlf;
    }
    return message;
}

const TLogTable &TSQLLog::Table() const
{
    return TableInfo();
}

const TLogTable &TSQLLog::TableInfo()
{
    using R = TSQLLog;
    // Both fields are unbounded text, and their names become the JSON members "Command" and
    // "Params".
    static const TLogTable table{TLogType::SQL,
                                 QStringLiteral("log_sql"),
                                 {column("COMMAND", "TEXT", &R::Command), column("PARAMS", "TEXT", &R::Params)},
                                 [] { return std::unique_ptr<TLog>(new R); }};
    return table;
}

// ---- TAuditDataLog ----

TAuditDataLog::TAuditDataLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &ATabela,
                             const QString &AChave, const QString &ATabelaAssociada,
                             const QString &ARegistroAssociadoChave, int32_t ATipoAcao, const QString &ADados,
                             const QString &AEmpresaId, const QString &AUsuario, bool ASuporte, bool AAdministrador)
    : TLog(AEmpresaSlug, ALoggerName, TLogType::AuditData, TLogLevel::Info), Tabela(ATabela), Chave(AChave),
      TabelaAssociada(ATabelaAssociada), RegistroAssociadoChave(ARegistroAssociadoChave), TipoAcao(ATipoAcao),
      Dados(ADados), EmpresaId(AEmpresaId), Usuario(AUsuario), Suporte(ASuporte), Administrador(AAdministrador)
{
    // Audit records are made at level Info, the HTTP and SQL records at Debug.
    Finish();
}

QString TAuditDataLog::ActionWord(int32_t ATipoAcao)
{
    switch (ATipoAcao) {
    case 1:
        return QStringLiteral("INCLUSÃO");
    case 2:
        return QStringLiteral("ALTERAÇÃO");
    case 3:
        return QStringLiteral("EXCLUSÃO");
    case 4:
        return QStringLiteral("INCLUSÃO NA LISTA");
    case 5:
        return QStringLiteral("EXCLUSÃO DA LISTA");
    // Other codes give an empty word, and the audit message then starts with the blank before "na
    // tabela".
    default:
        return {};
    }
}

QString TAuditDataLog::BuildMessage() const
{
    // The four-argument arg() replaces the places in one pass, so a "%1" inside a key or user name
    // stays as it is. Action 2 on table CLIENTE, key 7, user admin gives "ALTERAÇÃO na tabela
    // CLIENTE (Id 7) pelo usuário admin".
    return QStringLiteral("%1 na tabela %2 (Id %3) pelo usuário %4").arg(ActionWord(TipoAcao), Tabela, Chave, Usuario) +
           crlf + crlf + QStringLiteral("Dados:") + crlf + Dados;
}

const TLogTable &TAuditDataLog::Table() const
{
    return TableInfo();
}

const TLogTable &TAuditDataLog::TableInfo()
{
    using R = TAuditDataLog;
    // The two BOOLEAN columns come from bool fields, so they appear in the JSON as true or false
    // and not as numbers.
    static const TLogTable table{TLogType::AuditData,
                                 QStringLiteral("log_audit_data"),
                                 {column("TABELA", "VARCHAR(255)", &R::Tabela),
                                  column("CHAVE", "VARCHAR(255)", &R::Chave),
                                  column("TABELA_ASSOCIADA", "VARCHAR(255)", &R::TabelaAssociada),
                                  column("REGISTRO_ASSOCIADO_CHAVE", "VARCHAR(255)", &R::RegistroAssociadoChave),
                                  column("TIPO_ACAO", "INTEGER", &R::TipoAcao),
                                  column("DADOS", "TEXT", &R::Dados),
                                  column("EMPRESA_ID", "VARCHAR(36)", &R::EmpresaId),
                                  column("USUARIO", "VARCHAR(100)", &R::Usuario),
                                  column("SUPORTE", "BOOLEAN", &R::Suporte),
                                  column("ADMINISTRADOR", "BOOLEAN", &R::Administrador)},
                                 [] { return std::unique_ptr<TLog>(new R); }};
    return table;
}

// Ties the fields of the central log record to their columns. Lengths and required columns are
// stated here, while TLogGeralSyncDTO::FromJson checks only the kind of a value and not the length
// of a text.
void TLogGeralSync::Map(TEntityMap<TLogGeralSync> &m)
{
    m.Table(QStringLiteral("LOG_GERAL")).Schema(QStringLiteral("log")).Model(QStringLiteral("LogService")).NotAudited();
    m.Key<&TLogGeralSync::Id>(QStringLiteral("ID")).Sequence(QStringLiteral("log_geral_id_seq"));
    m.Column<&TLogGeralSync::DataHora>(QStringLiteral("DATA_HORA")).Required();
    m.Column<&TLogGeralSync::Usuario>(QStringLiteral("USUARIO")).Length(20).Required();
    m.Column<&TLogGeralSync::Tipo>(QStringLiteral("TIPO")).Length(100).Required();
    m.Column<&TLogGeralSync::Subtipo>(QStringLiteral("SUBTIPO")).Length(100);
    // No length is given for long free texts such as this one, the attempt history, the
    // environment variables and the stack traces.
    m.Column<&TLogGeralSync::Historico>(QStringLiteral("HISTORICO"));
    m.Column<&TLogGeralSync::Sistema>(QStringLiteral("SISTEMA")).Length(20);
    m.Column<&TLogGeralSync::VersaoSistema>(QStringLiteral("VERSAO_SISTEMA")).Length(10);
    m.Column<&TLogGeralSync::VersaoBanco>(QStringLiteral("VERSAO_BANCO"));
    // 64 rather than 20: an IPv6 caller's address is up to 45 characters.
    m.Column<&TLogGeralSync::IpExterno>(QStringLiteral("IP_EXTERNO")).Length(64);
    m.Column<&TLogGeralSync::EstacaoSerialHd>(QStringLiteral("ESTACAO_SERIAL_HD")).Length(100);
    m.Column<&TLogGeralSync::EstacaoSistemaOperacional>(QStringLiteral("ESTACAO_SISTEMA_OPERACIONAL")).Length(100);
    m.Column<&TLogGeralSync::EstacaoIp>(QStringLiteral("ESTACAO_IP")).Length(20);
    m.Column<&TLogGeralSync::EstacaoHostname>(QStringLiteral("ESTACAO_HOSTNAME")).Length(100);
    m.Column<&TLogGeralSync::SyncDataHora>(QStringLiteral("SYNC_DATA_HORA"));
    m.Column<&TLogGeralSync::SyncDataHoraCliente>(QStringLiteral("SYNC_DATA_HORA_CLIENTE"));
    m.Column<&TLogGeralSync::SyncQtdTentativas>(QStringLiteral("SYNC_QTD_TENTATIVAS"));
    m.Column<&TLogGeralSync::SyncHistoricoTentativas>(QStringLiteral("SYNC_HISTORICO_TENTATIVAS"));
    // Holds a single character, unlike the counts derived for the dashboards.
    m.Column<&TLogGeralSync::Erro>(QStringLiteral("ERRO")).Length(1);
    m.Column<&TLogGeralSync::Modulo>(QStringLiteral("MODULO")).Length(100);
    m.Column<&TLogGeralSync::PathBanco>(QStringLiteral("PATH_BANCO")).Length(500);
    m.Column<&TLogGeralSync::VersaoSistemaBuild>(QStringLiteral("VERSAO_SISTEMA_BUILD"));
    m.Column<&TLogGeralSync::EstacaoUsername>(QStringLiteral("ESTACAO_USERNAME")).Length(100);
    m.Column<&TLogGeralSync::EstacaoVariaveisAmbiente>(QStringLiteral("ESTACAO_VARIAVEIS_AMBIENTE"));
    m.Column<&TLogGeralSync::StackModulo>(QStringLiteral("STACK_MODULO"));
    m.Column<&TLogGeralSync::StackTrace1>(QStringLiteral("STACK_TRACE1"));
    m.Column<&TLogGeralSync::StackTrace2>(QStringLiteral("STACK_TRACE2"));
}

} // namespace Tarvik
