/*
 * Gathers what differs between Firebird and PostgreSQL: connection settings, paging, sequences,
 * LIKE, type names and the queries for date and version. Each database is a class without data,
 * held as one shared constant object, and the lookups by kind, name or driver id return that
 * object. Find and ForDriverId answer null for something unknown, whereas Named raises. Code
 * common to both, such as ColumnType, calls the virtual methods, so a new difference belongs in
 * the two classes and not in a test of the kind elsewhere.
 */
#include "Tarvik.Persistence.Dialect.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QSqlDatabase>
#include <QStringList>

namespace Tarvik {

namespace {

// The names both databases give a type; each dialect answers its own where they differ.
QString StandardTypeName(TSqlType type)
{
    switch (type) {
    case TSqlType::SmallInt:
        return QStringLiteral("SMALLINT");
    case TSqlType::Integer:
        return QStringLiteral("INTEGER");
    case TSqlType::BigInt:
        return QStringLiteral("BIGINT");
    case TSqlType::Float:
        return QStringLiteral("FLOAT");
    case TSqlType::DoublePrecision:
        return QStringLiteral("DOUBLE PRECISION");
    case TSqlType::Numeric:
        return QStringLiteral("NUMERIC");
    case TSqlType::Decimal:
        return QStringLiteral("DECIMAL");
    case TSqlType::Char:
        return QStringLiteral("CHAR");
    case TSqlType::VarChar:
        return QStringLiteral("VARCHAR");
    case TSqlType::Date:
        return QStringLiteral("DATE");
    case TSqlType::Time:
        return QStringLiteral("TIME");
    case TSqlType::Timestamp:
        return QStringLiteral("TIMESTAMP");
    case TSqlType::Boolean:
        return QStringLiteral("BOOLEAN");
    // Both dialects answer these two types before they come here, since the databases share no
    // name for them.
    case TSqlType::Text:
    case TSqlType::Binary:
        break;
    }
    return {};
}

class TFirebirdDialect final : public TDialect {
public:
    TSqlDialect Kind() const override { return TSqlDialect::Firebird; }
    QString Name() const override { return QStringLiteral("Firebird"); }
    QString DriverId() const override { return DriverIdFirebird; }
    QString QtDriver() const override { return QStringLiteral("QIBASE"); }

    void PrepareOpen(QSqlDatabase &database, const TSqlConnection &connection) const override
    {
        // The embedded engine serves a local file; a remote server is reached over TCP/IP.
        const QString server = connection.Param(QStringLiteral("Server"));
        // A missing or non-numeric port converts to 0.
        const int port = connection.Param(QStringLiteral("Port")).toInt();
        const bool local = TSqlConnection::IsLocalHost(server);
        database.setHostName(local ? QString() : server);
        // Qt takes -1 as the driver's default port. A remote server with port 3051 keeps 3051; the
        // same port with a local server is ignored, as no network connection is made.
        database.setPort(local ? -1 : (port > 0 ? port : -1));
        database.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(connection.ClientCharacterSet()));
    }

    QString NextSequenceValue(const QString &sequence) const override
    {
        // An expression to place inside a statement, not a statement of its own: it advances the
        // generator by one and yields the new value.
        return QStringLiteral("GEN_ID(%1, 1)").arg(sequence);
    }
    QString PagingAfterSelect(int take, int skip) const override
    {
        // Taking 10 after skipping 20 gives "FIRST 10 SKIP 20 ", with a closing space because the
        // column list follows. A negative take means no limit, while 0 is written out and yields
        // no rows.
        QString words;
        if (take >= 0)
            words += QStringLiteral("FIRST %1 ").arg(take);
        if (skip > 0)
            words += QStringLiteral("SKIP %1 ").arg(skip);
        return words;
    }
    QString PagingAtEnd(int, int) const override { return {}; }
    // Firebird has no escape character unless a statement names one.
    QString LikeBound() const override { return QStringLiteral(" LIKE ?"); }
    bool HasSchemas() const override { return false; }

    QString TypeName(TSqlType type) const override
    {
        // Firebird keeps long text and bytes both in blobs; the sub type marks the content as
        // text.
        if (type == TSqlType::Text)
            return QStringLiteral("BLOB SUB_TYPE TEXT");
        if (type == TSqlType::Binary)
            return QStringLiteral("BLOB");
        return StandardTypeName(type);
    }

    // RDB$DATABASE is a system table with exactly one row, so the query returns one value.
    QString CurrentDateQuery() const override { return QStringLiteral("select CURRENT_DATE as data from RDB$DATABASE"); }
    QString CurrentTimestampQuery() const override
    {
        return QStringLiteral("select CURRENT_TIMESTAMP as data from RDB$DATABASE");
    }
    QString VersionQuery() const override
    {
        return QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database");
    }
    // The engine answers with its number alone, so the product name is put in front.
    QString VersionText(const QString &answer) const override { return QStringLiteral("Firebird ") + answer; }

    bool ScalesDecimalParameters() const override { return true; }
    bool CommitsStatementsItself() const override { return true; }
    // Firebird binds a statement to the transaction it was prepared in.
    bool KeepsStatementsAcrossTransactions() const override { return false; }
};

class TPostgreSqlDialect final : public TDialect {
public:
    TSqlDialect Kind() const override { return TSqlDialect::PostgreSQL; }
    QString Name() const override { return QStringLiteral("PostgreSQL"); }
    QString DriverId() const override { return DriverIdPostgreSQL; }
    QString QtDriver() const override { return QStringLiteral("QPSQL"); }

    void PrepareOpen(QSqlDatabase &database, const TSqlConnection &connection) const override
    {
        const QString server = connection.Param(QStringLiteral("Server"));
        const int port = connection.Param(QStringLiteral("Port")).toInt();
        // An explicit address forces TCP/IP. With no host at all, the PostgreSQL client library
        // would try a local socket on Unix systems.
        database.setHostName(server.isEmpty() ? QStringLiteral("127.0.0.1") : server);
        // Left unset, the port stays at the driver's default.
        if (port > 0)
            database.setPort(port);
        QString options;
        const QString application = connection.Param(QStringLiteral("ApplicationName"));
        if (!application.isEmpty())
            options = QStringLiteral("application_name=") + application;
        database.setConnectOptions(options);
    }

    QString NextSequenceValue(const QString &sequence) const override
    {
        // The sequence name travels as text that PostgreSQL then reads as an identifier, so
        // capitals are folded to lower case unless the name carries its own double quotes.
        return QStringLiteral("nextval('%1')").arg(sequence);
    }
    QString PagingAfterSelect(int, int) const override { return {}; }
    QString PagingAtEnd(int take, int skip) const override
    {
        // The same request as in the Firebird class, taking 10 after skipping 20, gives " LIMIT 10
        // OFFSET 20". The spaces lead here because the words are appended to a finished statement.
        // A take of -1 with a skip of 20 leaves only " OFFSET 20".
        QString words;
        if (take >= 0)
            words += QStringLiteral(" LIMIT %1").arg(take);
        if (skip > 0)
            words += QStringLiteral(" OFFSET %1").arg(skip);
        return words;
    }
    // PostgreSQL takes a backslash as LIKE's escape character unless told otherwise, so a pattern
    // means the same as on Firebird only with the escape switched off.
    QString LikeBound() const override { return QStringLiteral(" LIKE ? ESCAPE ''"); }
    bool HasSchemas() const override { return true; }

    QString TypeName(TSqlType type) const override
    {
        if (type == TSqlType::Text)
            return QStringLiteral("TEXT");
        if (type == TSqlType::Binary)
            return QStringLiteral("BYTEA");
        return StandardTypeName(type);
    }

    QString CurrentDateQuery() const override { return QStringLiteral("select cast(now() as date) as datahora"); }
    QString CurrentTimestampQuery() const override
    {
        // The value of now() carries a time zone and stands still for the whole transaction. The
        // cast drops the zone and leaves the local time of the session.
        return QStringLiteral("select cast(now() as timestamp) as datahora");
    }
    QString VersionQuery() const override { return QStringLiteral("select version() as versao"); }
    QString VersionText(const QString &answer) const override
    {
        // The server's answer goes on with platform and build details after the product and its
        // number; only these first two words are kept. An answer of a single word raises.
        const QStringList words = answer.split(u' ');
        if (words.size() < 2)
            throw ETarvikPersistenceException(QStringLiteral("List index out of bounds (1)"));
        return words[0] + QLatin1Char(' ') + words[1];
    }

    // The server receives the double's exact decimal; no one knows the column's scale before it
    // assigns the value.
    bool ScalesDecimalParameters() const override { return false; }
    bool CommitsStatementsItself() const override { return false; }
    bool KeepsStatementsAcrossTransactions() const override { return true; }
};

const TDialect &firebirdDialect()
{
    // Built on the first call and kept until the program ends, so the references and pointers
    // handed out by the lookups stay valid and nobody owns them.
    static const TFirebirdDialect dialect;
    return dialect;
}

const TDialect &postgreSqlDialect()
{
    static const TPostgreSqlDialect dialect;
    return dialect;
}

} // namespace

const TDialect &TDialect::Of(TSqlDialect dialect)
{
    if (dialect == TSqlDialect::PostgreSQL)
        return postgreSqlDialect();
    // Any kind other than PostgreSQL ends up here.
    return firebirdDialect();
}

const TDialect *TDialect::Find(const QString &name)
{
    // The comparison ignores case. Null leaves the choice of error to the caller, as
    // TDatabaseFactory does with its own message.
    for (const TDialect *dialect : {&firebirdDialect(), &postgreSqlDialect()})
        if (name.compare(dialect->Name(), Qt::CaseInsensitive) == 0)
            return dialect;
    return nullptr;
}

const TDialect &TDialect::Named(const QString &name)
{
    if (const TDialect *dialect = Find(name))
        return *dialect;
    throw ESqlDialectNotSupported(QStringLiteral("Dialeto SQL não suportado: \"%1\".").arg(name));
}

const TDialect *TDialect::ForDriverId(const QString &driverId)
{
    // A connection without a driver id counts as Firebird; only an id that is present but unknown
    // gives null.
    if (driverId.isEmpty() || driverId.compare(DriverIdFirebird, Qt::CaseInsensitive) == 0)
        return &firebirdDialect();
    if (driverId.compare(DriverIdPostgreSQL, Qt::CaseInsensitive) == 0)
        return &postgreSqlDialect();
    return nullptr;
}

QString TDialect::ColumnType(TFieldType type, int length, int precision, int scale) const
{
    // The length matters only for String, and precision and scale only for Numeric; the other
    // types ignore them. TypeName is virtual, so Memo becomes BLOB SUB_TYPE TEXT on Firebird and
    // TEXT on PostgreSQL.
    switch (type) {
    case TFieldType::Integer:
        return TypeName(TSqlType::Integer);
    case TFieldType::BigInt:
        return TypeName(TSqlType::BigInt);
    case TFieldType::Float:
        // Firebird's FLOAT has single precision and would lose digits of a C++ double.
        return TypeName(TSqlType::DoublePrecision);
    case TFieldType::Numeric:
        // Precision 15 and scale 2 give NUMERIC(15,2).
        return TypeName(TSqlType::Numeric) + QStringLiteral("(%1,%2)").arg(precision).arg(scale);
    case TFieldType::String:
        return TypeName(TSqlType::VarChar) + QStringLiteral("(%1)").arg(length);
    case TFieldType::Memo:
        return TypeName(TSqlType::Text);
    case TFieldType::Date:
        return TypeName(TSqlType::Date);
    case TFieldType::DateTime:
        return TypeName(TSqlType::Timestamp);
    case TFieldType::Time:
        return TypeName(TSqlType::Time);
    case TFieldType::Boolean:
        return TypeName(TSqlType::Boolean);
    case TFieldType::Blob:
        return TypeName(TSqlType::Binary);
    }
    // Reached only by a value outside the enumerators above. With no default case, a compiler can
    // warn when a new field type is not handled.
    return {};
}

// Raises for an unknown name, since it goes through Named.
TSqlDialect SqlDialectFromName(const QString &name) { return TDialect::Named(name).Kind(); }

QString NextSequenceValueSql(TSqlDialect dialect, const QString &sequence)
{
    return TDialect::Of(dialect).NextSequenceValue(sequence);
}

} // namespace Tarvik
