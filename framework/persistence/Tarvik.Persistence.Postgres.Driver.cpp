/*
 * Runs QtSql statements over libpq, keeping each prepared statement on the server for the life of
 * its connection. The driver owns one PGconn and a map from statement text to server-side name,
 * and the results it creates work on both through a borrowed pointer. A query passes through
 * prepare, which makes sure its text has a name, and then exec, which turns the bound values into
 * text and runs that name; reset sends a text directly instead. Both paths end in Take, which
 * stores the whole answer, so fetch, data and record read from memory without asking the server
 * again.
 */
#include "Tarvik.Persistence.Postgres.Driver.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimeZone>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <vector>

// The handle's type as Qt's driver names it.
Q_DECLARE_OPAQUE_POINTER(PGconn *)
Q_DECLARE_METATYPE(PGconn *)

namespace Tarvik {

namespace {

// Guards the counts below, which connections on different threads share; each access takes it
// first.
QMutex pgCountsMutex;

QHash<QString, int> &pgPrepareCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

// Type oids of pg_type.
enum : Oid {
    BoolOid = 16,
    ByteaOid = 17,
    Int8Oid = 20,
    Int2Oid = 21,
    Int4Oid = 23,
    RegprocOid = 24,
    OidOid = 26,
    XidOid = 28,
    CidOid = 29,
    Float4Oid = 700,
    Float8Oid = 701,
    AbstimeOid = 702,
    ReltimeOid = 703,
    DateOid = 1082,
    TimeOid = 1083,
    TimestampOid = 1114,
    TimestampTzOid = 1184,
    TimeTzOid = 1266,
    BitOid = 1560,
    VarbitOid = 1562,
    NumericOid = 1700,
};

// The type Qt's PostgreSQL driver gives a column of the type.
QMetaType::Type pgTypeOf(Oid type)
{
    switch (type) {
    case BoolOid: return QMetaType::Bool;
    case Int8Oid: return QMetaType::LongLong;
    case Int2Oid:
    case Int4Oid:
    case OidOid:
    case RegprocOid:
    case XidOid:
    case CidOid: return QMetaType::Int;
    case NumericOid:
    case Float4Oid:
    case Float8Oid: return QMetaType::Double;
    case AbstimeOid:
    case ReltimeOid:
    case DateOid: return QMetaType::QDate;
    case TimeOid:
    case TimeTzOid: return QMetaType::QTime;
    case TimestampOid:
    case TimestampTzOid: return QMetaType::QDateTime;
    case ByteaOid: return QMetaType::QByteArray;
    // Types without a case, such as text, varchar or uuid, reach the caller as the server's own
    // text.
    default: return QMetaType::QString;
    }
}

// Worded as Qt's PostgreSQL driver words its errors, which callers and clients already read: its
// own text, then the server's message with the SQLSTATE after it, and the SQLSTATE as the code.
QSqlError pgErrorOf(const char *what, QSqlError::ErrorType type, PGconn *connection, const PGresult *result = nullptr)
{
    // libpq keeps only the message of the latest operation, so this has to run before another call
    // on the connection, and before the caller clears the result that holds the SQLSTATE.
    QString message = QString::fromUtf8(PQerrorMessage(connection));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QStringLiteral("QPSQL: ") + QLatin1String(what), message, type, code);
}

// The text with its "?" placeholders numbered as the server's $1, $2, ... (none inside quotes).
QByteArray pgNumbered(const QString &sql)
{
    // One pass with one piece of state: closingQuote is null outside quotes and holds the awaited
    // quote inside them. "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
    QString text;
    text.reserve(sql.size() + 16);
    QChar closingQuote;
    int count = 0;
    for (const QChar ch : sql) {
        if (!closingQuote.isNull()) {
            // A doubled quote closes the quoted part and the next character reopens it, so 'it''s
            // ?' still counts as quoted throughout.
            if (ch == closingQuote)
                closingQuote = QChar();
            text += ch;
        } else if (ch == u'?') {
            text += u'$' + QString::number(++count);
        } else {
            if (ch == u'\'' || ch == u'"' || ch == u'`')
                closingQuote = ch;
            text += ch;
        }
    }
    return text.toUtf8();
}

// Writes seconds east of UTC as +hh:mm, with :ss only when needed: -12600 gives "-03:30", as 12600
// / 3600 is 3 and 12600 / 60 % 60 is 30.
QByteArray pgOffsetText(int seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    // The sign is taken off first, or the divisions and remainders below would give negative
    // parts.
    seconds = std::abs(seconds);
    QByteArray text = sign + QByteArray::number(seconds / 3600).rightJustified(2, '0') + ':' +
                      QByteArray::number(seconds / 60 % 60).rightJustified(2, '0');
    if (seconds % 60)
        text += ':' + QByteArray::number(seconds % 60).rightJustified(2, '0');
    return text;
}

// The hex form of bytea input, which the server reads whatever bytea_output says: bytes 01 and FF
// become \x01ff.
QByteArray pgHexBytes(const QByteArray &bytes) { return "\\x" + bytes.toHex(); }

} // namespace

// The state of one connection, owned by the driver and borrowed by its results. Statements
// describes the current Connection only, so it must be emptied whenever the session ends.
struct TPostgresDriver::TPrivate {
    // Statements beyond this are all released: a connection that builds texts with values in
    // them must not keep every one of them.
    static constexpr int Limit = 1024;

    PGconn *Connection = nullptr;
    // Renewed by each successful open and when an open connection closes, so a holder of
    // statements can tell that they belong to an ended session.
    quint64 Generation = 0;
    // The server statement's name of each text, as QtSql hands it over.
    QHash<QString, QByteArray> Statements;
    // Not reset when Statements is emptied: a statement the server still holds can then never
    // clash with a new name.
    quint64 LastName = 0;
    QByteArray ZoneName;
    QTimeZone Zone;

    // The name of the text's statement, prepared now when the connection has none; empty, with
    // the error, when the server refuses it.
    QByteArray Prepared(const QString &sql, QSqlError &error);
    void Forget(const QString &sql);
    // A bound value as the text Qt's driver writes for it into EXECUTE; false for NULL.
    bool ParamText(const QVariant &value, QByteArray &text);
};

QByteArray TPostgresDriver::TPrivate::Prepared(const QString &sql, QSqlError &error)
{
    // The whole text is the key, so two texts that differ only in spacing get a statement each.
    const auto found = Statements.constFind(sql);
    if (found != Statements.constEnd())
        return *found;
    if (Statements.size() >= Limit) {
        // This releases all the session's statements, so the map is emptied with it. A result
        // still holding one of the texts gets it prepared again in Execute.
        PQclear(PQexec(Connection, "DEALLOCATE ALL"));
        Statements.clear();
    }
    const QByteArray name = "tk_" + QByteArray::number(++LastName);
    // No parameter types are given, so the server infers each one from where the placeholder
    // stands.
    PGresult *result = PQprepare(Connection, name.constData(), pgNumbered(sql).constData(), 0, nullptr);
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        error = pgErrorOf("Unable to prepare statement", QSqlError::StatementError, Connection, result);
    PQclear(result);
    if (!ok)
        return {};
    {
        QMutexLocker lock(&pgCountsMutex);
        ++pgPrepareCounts()[sql];
    }
    // Reached only on success, so a refused text is sent to the server again at its next use.
    Statements.insert(sql, name);
    return name;
}

void TPostgresDriver::TPrivate::Forget(const QString &sql)
{
    // An unknown text gives an empty name and sends nothing. Outside the idle state only the map
    // entry goes, since a failed transaction would refuse the DEALLOCATE; the statement then stays
    // on the server under a name not used again.
    const QByteArray name = Statements.take(sql);
    if (!name.isEmpty() && PQtransactionStatus(Connection) == PQTRANS_IDLE)
        PQclear(PQexec(Connection, ("DEALLOCATE " + name).constData()));
}

bool TPostgresDriver::TPrivate::ParamText(const QVariant &value, QByteArray &text)
{
    // On false the caller leaves the parameter's pointer null, which libpq sends as NULL.
    if (IsNullValue(value))
        return false;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        // Qt's driver sends the instant as a timestamptz, which the server turns into the wall
        // clock of the session's zone for a timestamp: the same wall clock, with its offset.
        const char *zone = PQparameterStatus(Connection, "TimeZone");
        // The server reports changes of TimeZone to libpq, so a SET TIME ZONE is noticed here
        // without a query, and the zone is looked up again only when its name differs.
        if (ZoneName != zone) {
            ZoneName = zone;
            Zone = QTimeZone(ZoneName);
            // With a name Qt can't resolve, UTC still gives the right instant for a timestamptz,
            // because the offset is written with it.
            if (!Zone.isValid())
                Zone = QTimeZone::utc();
        }
        // 12:00 UTC in a session at -03:00 is written as 09:00:00.000-03:00. A timestamp column
        // ignores the offset and keeps 09:00, while a timestamptz column uses it.
        const QDateTime there = value.toDateTime().toTimeZone(Zone);
        text = QLocale::c().toString(there, u"yyyy-MM-ddThh:mm:ss.zzz").toLatin1() + pgOffsetText(there.offsetFromUtc());
        return true;
    }
    case QMetaType::QDate: text = value.toDate().toString(Qt::ISODate).toLatin1(); return true;
    case QMetaType::QTime: text = value.toTime().toString(u"hh:mm:ss.zzz").toLatin1(); return true;
    case QMetaType::Bool: text = value.toBool() ? "true" : "false"; return true;
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // The non-finite values are spelled as PostgreSQL writes them, which are also the words
        // data reads back.
        if (std::isnan(number))
            text = "NaN";
        else if (std::isinf(number))
            text = number < 0 ? "-Infinity" : "Infinity";
        else
            text = value.toString().toLatin1();
        return true;
    }
    case QMetaType::QByteArray: text = pgHexBytes(value.toByteArray()); return true;
    case QMetaType::QString: text = static_cast<const QString *>(value.constData())->toUtf8(); return true;
    default: text = value.toString().toUtf8(); return true;
    }
}

// ---- The result of one statement

class TPostgresResult : public QSqlResult {
public:
    TPostgresResult(const TPostgresDriver *driver, TPostgresDriver::TPrivate *connection)
        : QSqlResult(driver), FConnection(connection)
    {
    }
    // Frees the rows only; the server's statement stays for the next query with the same text.
    ~TPostgresResult() override { Clear(); }

protected:
    bool prepare(const QString &query) override
    {
        Start();
        // Null until the server accepts the new text, so exec after a failed prepare returns false
        // instead of running the previous statement.
        FSql = QString();
        if (!Usable())
            return false;
        QSqlError error;
        if (FConnection->Prepared(query, error).isEmpty()) {
            setLastError(error);
            return false;
        }
        // The text is kept and not the name, because the name may be gone by the time of exec,
        // after the limit was reached or the connection reopened.
        FSql = query;
        return true;
    }

    bool exec() override
    {
        Start();
        if (!Usable() || FSql.isNull())
            return false;
        PGresult *result = Execute();
        // A kept statement whose columns a change of the schema altered: prepared again, once,
        // where no transaction would be lost with it.
        if (result && PQresultStatus(result) == PGRES_FATAL_ERROR &&
            qstrcmp(PQresultErrorField(result, PG_DIAG_SQLSTATE), "0A000") == 0 &&
            PQtransactionStatus(FConnection->Connection) == PQTRANS_IDLE) {
            // Forget must come before the second Execute, which would otherwise find the stale
            // name in the map. A second failure goes to Take like any other.
            PQclear(result);
            FConnection->Forget(FSql);
            result = Execute();
        }
        return Take(result);
    }

    bool reset(const QString &query) override
    {
        Start();
        FSql = QString();
        if (!Usable())
            return false;
        // The text goes out as it stands, with no parameters and "?" left alone. It may hold
        // several statements, of which PQexec returns the last result.
        return Take(PQexec(FConnection->Connection, query.toUtf8().constData()));
    }

    bool fetch(int i) override
    {
        if (!FResult || !isSelect() || i < 0 || i >= PQntuples(FResult))
            return false;
        setAt(i);
        return true;
    }
    bool fetchFirst() override { return fetch(0); }
    // With no rows this asks for row -1, which fetch refuses.
    bool fetchLast() override { return FResult && fetch(PQntuples(FResult) - 1); }

    QVariant data(int i) override
    {
        if (!FResult || i < 0 || i >= PQnfields(FResult))
            return {};
        const Oid oid = PQftype(FResult, i);
        const QMetaType::Type type = pgTypeOf(oid);
        // An SQL NULL is a null value that still carries the column's type, unlike the invalid one
        // given for a column out of range.
        if (PQgetisnull(FResult, at(), i))
            return QVariant(QMetaType(type));
        const char *value = PQgetvalue(FResult, at(), i);
        const int length = PQgetlength(FResult, at(), i);
        switch (type) {
        case QMetaType::Bool: return QVariant(value[0] == 't');
        case QMetaType::QString: return QString::fromUtf8(value, length);
        case QMetaType::LongLong:
            // The value's type follows the sign: -5 comes as LongLong and 5 as ULongLong, though
            // record names LongLong for the column.
            if (value[0] == '-')
                return QByteArray::fromRawData(value, length).toLongLong();
            return QByteArray::fromRawData(value, length).toULongLong();
        case QMetaType::Int: return std::atoi(value);
        case QMetaType::Double: {
            // Only as text does a numeric keep all its digits; the other policies pass through a
            // double.
            if (oid == NumericOid && numericalPrecisionPolicy() == QSql::HighPrecision)
                return QString::fromLatin1(value, length);
            bool ok = false;
            double number = QByteArray::fromRawData(value, length).toDouble(&ok);
            if (!ok) {
                if (qstricmp(value, "NaN") == 0)
                    number = qQNaN();
                else if (qstricmp(value, "Infinity") == 0)
                    number = qInf();
                else if (qstricmp(value, "-Infinity") == 0)
                    number = -qInf();
                else
                    return {};
            }
            // The integer policies apply to numeric alone and cut the fraction: 12.75 gives 12,
            // while a float8 column still gives 12.75.
            if (oid == NumericOid) {
                if (numericalPrecisionPolicy() == QSql::LowPrecisionInt64)
                    return QVariant(qlonglong(number));
                if (numericalPrecisionPolicy() == QSql::LowPrecisionInt32)
                    return QVariant(int(number));
            }
            return number;
        }
        case QMetaType::QDate: return QDate::fromString(QString::fromLatin1(value, length), Qt::ISODate);
        case QMetaType::QTime: return QTime::fromString(QString::fromLatin1(value, length), Qt::ISODate);
        case QMetaType::QDateTime: {
            QString text = QString::fromLatin1(value, length);
            // Shorter than yyyy-mm-dd, so no date: the server's "infinity" (8 characters) and
            // "-infinity" (9) end here as a null QDateTime.
            if (text.size() < 10)
                return QDateTime();
            // A sign third from the end means an offset of hours alone, so "12:00:00-03" is
            // completed to "12:00:00-03:00". In "-03:30" that character is ":" and nothing is
            // added.
            const QChar sign = text.at(text.size() - 3);
            if (sign == u'-' || sign == u'+')
                text += QStringLiteral(":00");
            return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
        }
        case QMetaType::QByteArray: {
            size_t size = 0;
            unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &size);
            // The bytes are copied before PQfreemem releases the buffer libpq allocated.
            const QByteArray result(reinterpret_cast<const char *>(bytes), qsizetype(size));
            PQfreemem(bytes);
            return result;
        }
        default: return {};
        }
    }

    bool isNull(int field) override { return !FResult || PQgetisnull(FResult, at(), field); }

    // Unknown while reading forward only, as Qt's driver reads such a result row by row.
    int size() override { return FResult && isSelect() && !isForwardOnly() ? PQntuples(FResult) : -1; }

    int numRowsAffected() override
    {
        if (!FResult)
            return -1;
        // Empty for a command that counts no rows, such as CREATE TABLE, which toInt turns into 0.
        const char *tuples = PQcmdTuples(FResult);
        return QByteArray::fromRawData(tuples, qstrlen(tuples)).toInt();
    }

    QVariant lastInsertId() const override
    {
        // A separate result, so the rows of this one stay in place. lastval answers for the latest
        // sequence used in the session and fails when there was none, which gives an invalid
        // value.
        QSqlQuery query(driver()->createResult());
        if (query.exec(QStringLiteral("SELECT lastval();")) && query.next())
            return query.value(0);
        return {};
    }

    QSqlRecord record() const override
    {
        QSqlRecord info;
        if (!FResult || !isActive() || !isSelect())
            return info;
        for (int i = 0; i < PQnfields(FResult); ++i) {
            const Oid oid = PQftype(FResult, i);
            QSqlField field(QString::fromUtf8(PQfname(FResult, i)), QMetaType(pgTypeOf(oid)));
            // PQfsize is -1 for types of variable length, and PQfmod is -1 for a column without a
            // modifier.
            int length = PQfsize(FResult, i);
            int precision = PQfmod(FResult, i);
            constexpr int VarHeader = 4;
            switch (oid) {
            case TimestampOid:
            case TimestampTzOid: precision = 3; break;
            case NumericOid:
                // The modifier packs digits and scale and adds 4: numeric(10,2) is (10 << 16 | 2)
                // + 4 = 655366, which gives back length 10 and precision 2.
                if (precision != -1) {
                    length = precision >> 16;
                    precision = (precision - VarHeader) & 0xffff;
                }
                break;
            case BitOid:
            case VarbitOid:
                // For bit types the modifier is the plain number of bits: bit(8) gives length 8.
                length = precision;
                precision = -1;
                break;
            default:
                // varchar(20) has the modifier 24 and so length 20; text has none and keeps -1 for
                // both.
                if (length == -1 && precision >= VarHeader) {
                    length = precision - VarHeader;
                    precision = -1;
                }
            }
            field.setLength(length);
            field.setPrecision(precision);
            info.append(field);
        }
        return info;
    }

    void detachFromResultSet() override { Clear(); }

private:
    bool Usable()
    {
        // FConnection points into the driver, so it is read only after driver() has proved
        // non-null.
        if (driver() && driver()->isOpen() && !driver()->isOpenError() && FConnection->Connection)
            return true;
        setLastError(QSqlError(QStringLiteral("QPSQL: Unable to create query"), QStringLiteral("Driver not open"),
                               QSqlError::ConnectionError));
        return false;
    }

    void Start()
    {
        Clear();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
    }

    void Clear()
    {
        // PQclear accepts null, so repeated calls do no harm; the null left behind is what the
        // other methods take for having no rows.
        PQclear(FResult);
        FResult = nullptr;
    }

    PGresult *Execute()
    {
        QSqlError error;
        const QByteArray name = FConnection->Prepared(FSql, error);
        // The null return makes Take keep this error instead of replacing it with a general one.
        if (name.isEmpty()) {
            setLastError(error);
            return nullptr;
        }
        const QVariantList &values = boundValues();
        // params points into the bytes texts owns. Both get their full size before the loop, so
        // nothing moves, and both live until the call below returns.
        std::vector<QByteArray> texts(std::size_t(values.size()));
        std::vector<const char *> params(std::size_t(values.size()), nullptr);
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (FConnection->ParamText(values[qsizetype(i)], texts[i]))
                params[i] = texts[i].constData();
        // Without lengths and formats the parameters are null-terminated texts, and the last 0
        // asks for text results, the form data parses.
        return PQexecPrepared(FConnection->Connection, name.constData(), int(params.size()), params.data(), nullptr,
                              nullptr, 0);
    }

    // Takes the server's answer; false, with the error, for a refusal.
    bool Take(PGresult *result)
    {
        FResult = result;
        switch (result ? PQresultStatus(result) : PGRES_FATAL_ERROR) {
        case PGRES_TUPLES_OK:
            setSelect(true);
            setActive(true);
            return true;
        case PGRES_COMMAND_OK:
            setSelect(false);
            setActive(true);
            return true;
        default:
            // A statement refused before it ran already carries its error.
            if (result || !lastError().isValid())
                setLastError(pgErrorOf("Unable to create query", QSqlError::StatementError, FConnection->Connection, result));
            // Comes after pgErrorOf, which reads the SQLSTATE from the result freed here.
            Clear();
            return false;
        }
    }

    TPostgresDriver::TPrivate *FConnection;
    QString FSql; // the prepared text; null when none
    PGresult *FResult = nullptr;
};

// ---- The driver

TPostgresDriver::TPostgresDriver(QObject *parent) : TStatementKeepingDriver(parent), d(std::make_unique<TPrivate>())
{
    d->Generation = NextGeneration();
}

TPostgresDriver::~TPostgresDriver() { close(); }

bool TPostgresDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case QuerySize:
    case LastInsertId:
    case LowPrecisionNumbers:
    case BLOB:
    case Unicode:
    case PreparedQueries: return true;
    // NamedPlaceholders is not claimed, so QtSql rewrites names such as :id to "?" before calling
    // prepare, which is the form pgNumbered expects.
    default: return false;
    }
}

bool TPostgresDriver::open(const QString &db, const QString &user, const QString &password, const QString &host,
                           int port, const QString &options)
{
    if (isOpen())
        close();
    std::vector<QByteArray> keywords{"host", "dbname", "user", "password", "client_encoding"};
    std::vector<QByteArray> values{host.toUtf8(), db.toUtf8(), user.toUtf8(), password.toUtf8(), "UTF8"};
    if (port > 0) {
        keywords.emplace_back("port");
        values.push_back(QByteArray::number(port));
    }
    // Options come last because libpq uses the last value of a repeated keyword, so they can
    // override the entries above.
    for (const QString &option : options.split(u';', Qt::SkipEmptyParts)) {
        keywords.push_back(option.section(u'=', 0, 0).trimmed().toUtf8());
        // Everything after the first "=" is the value: "application_name=a=b" gives "a=b".
        values.push_back(option.section(u'=', 1).trimmed().toUtf8());
    }
    std::vector<const char *> keywordTexts, valueTexts;
    // Empty values are left out, which lets libpq apply its own defaults.
    for (std::size_t i = 0; i < keywords.size(); ++i)
        if (!values[i].isEmpty()) {
            keywordTexts.push_back(keywords[i].constData());
            valueTexts.push_back(values[i].constData());
        }
    keywordTexts.push_back(nullptr);
    valueTexts.push_back(nullptr);
    d->Connection = PQconnectdbParams(keywordTexts.data(), valueTexts.data(), 0);
    if (PQstatus(d->Connection) != CONNECTION_OK) {
        setLastError(pgErrorOf("Unable to connect", QSqlError::ConnectionError, d->Connection));
        setOpenError(true);
        // Even a failed connect leaves a PGconn to free, once its message has been read.
        PQfinish(d->Connection);
        d->Connection = nullptr;
        return false;
    }
    // The session as Qt's driver sets it: ISO dates, bytes shown escaped.
    PQclear(PQexec(d->Connection, "SET DATESTYLE TO 'ISO'; SET bytea_output TO escape"));
    d->Generation = NextGeneration();
    setOpen(true);
    setOpenError(false);
    return true;
}

void TPostgresDriver::close()
{
    if (d->Connection) {
        PQfinish(d->Connection);
        d->Connection = nullptr;
    }
    d->Statements.clear();
    // Tested before setOpen(false), so closing a driver that is not open leaves the stamp alone.
    if (isOpen())
        d->Generation = NextGeneration();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *TPostgresDriver::createResult() const { return new TPostgresResult(this, d.get()); }

bool TPostgresDriver::beginTransaction()
{
    if (!isOpen()) {
        qWarning("TPostgresDriver::beginTransaction: Database not open");
        return false;
    }
    // Inside an open transaction the server only warns and still answers with success, so
    // transactions do not nest: the first commit ends the whole.
    PGresult *result = PQexec(d->Connection, "BEGIN");
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        setLastError(pgErrorOf("Could not begin transaction", QSqlError::TransactionError, d->Connection, result));
    PQclear(result);
    return ok;
}

bool TPostgresDriver::commitTransaction()
{
    if (!isOpen()) {
        qWarning("TPostgresDriver::commitTransaction: Database not open");
        return false;
    }
    PGresult *result = PQexec(d->Connection, "COMMIT");
    // The server answers a COMMIT of a failed transaction with ROLLBACK.
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK && qstrcmp(PQcmdStatus(result), "ROLLBACK") != 0;
    if (!ok)
        setLastError(pgErrorOf("Could not commit transaction", QSqlError::TransactionError, d->Connection, result));
    PQclear(result);
    return ok;
}

bool TPostgresDriver::rollbackTransaction()
{
    if (!isOpen()) {
        qWarning("TPostgresDriver::rollbackTransaction: Database not open");
        return false;
    }
    PGresult *result = PQexec(d->Connection, "ROLLBACK");
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok)
        setLastError(pgErrorOf("Could not rollback transaction", QSqlError::TransactionError, d->Connection, result));
    PQclear(result);
    return ok;
}

// The driver keeps ownership: the pointer is null while closed, and one taken earlier is dead
// after close.
QVariant TPostgresDriver::handle() const { return QVariant::fromValue(d->Connection); }

quint64 TPostgresDriver::Generation() const { return d->Generation; }

QHash<QString, int> TPostgresDriver::PrepareCounts()
{
    QMutexLocker lock(&pgCountsMutex);
    return pgPrepareCounts();
}

void TPostgresDriver::ResetPrepareCounts()
{
    QMutexLocker lock(&pgCountsMutex);
    pgPrepareCounts().clear();
}

} // namespace Tarvik
