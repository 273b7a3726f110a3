#pragma once
// The two SQL dialects the object-relational layer speaks, and the one object per dialect that
// answers everything that differs between them. A connection picks its dialect once, from its
// DriverID; callers ask it instead of comparing names.

#include <QString>

class QSqlDatabase;

namespace Tarvik {

class TSqlConnection;
enum class TFieldType;

enum class TSqlDialect { Firebird = 0, PostgreSQL = 1 };

// The DriverID values of a connection definition.
inline const QString DriverIdFirebird = QStringLiteral("FB");
inline const QString DriverIdPostgreSQL = QStringLiteral("PG");

// Column types as DDL names them, shared by the schema made from the mapping and the migration
// generators.
enum class TSqlType {
    SmallInt,
    Integer,
    BigInt,
    Float,
    DoublePrecision,
    Numeric,
    Decimal,
    Char,
    VarChar,
    Date,
    Time,
    Timestamp,
    Boolean,
    Text,
    Binary,
};

class TDialect {
public:
    virtual ~TDialect() = default;

    static const TDialect &Of(TSqlDialect dialect);
    // From a connection's SqlDialect() text ("Firebird", "PostgreSQL"); others raise
    // ESqlDialectNotSupported.
    static const TDialect &Named(const QString &name);
    // The same, nullptr for other names.
    static const TDialect *Find(const QString &name);
    // From a DriverID ("FB" or empty: Firebird; "PG": PostgreSQL, in any case); nullptr for others.
    static const TDialect *ForDriverId(const QString &driverId);

    virtual TSqlDialect Kind() const = 0;
    // "Firebird" or "PostgreSQL".
    virtual QString Name() const = 0;
    virtual QString DriverId() const = 0;
    // The QtSql driver that talks to the database.
    virtual QString QtDriver() const = 0;
    // Host, port and connect options of a QtSql connection about to open.
    virtual void PrepareOpen(QSqlDatabase &database, const TSqlConnection &connection) const = 0;

    // The expression that takes the next value of a sequence: GEN_ID(S, 1) or nextval('S').
    virtual QString NextSequenceValue(const QString &sequence) const = 0;
    // Paging of a SELECT: the words right after SELECT and those at the end of the statement
    // (each empty or starting with what separates it); take < 0 takes every row.
    virtual QString PagingAfterSelect(int take, int skip) const = 0;
    virtual QString PagingAtEnd(int take, int skip) const = 0;
    // The operator of a LIKE with one bound pattern, where no character escapes another.
    virtual QString LikeBound() const = 0;
    // Whether tables may live in a schema other than the default one.
    virtual bool HasSchemas() const = 0;

    // The DDL name of a type, without length or precision.
    virtual QString TypeName(TSqlType type) const = 0;
    // The column type the schema made from the mapping gives a mapped field.
    QString ColumnType(TFieldType type, int length, int precision, int scale) const;

    // One-row queries of the database's date, timestamp and engine version.
    virtual QString CurrentDateQuery() const = 0;
    virtual QString CurrentTimestampQuery() const = 0;
    virtual QString VersionQuery() const = 0;
    // The engine and its version ("Firebird 3.0.11", "PostgreSQL 15.5") from what VersionQuery
    // answered.
    virtual QString VersionText(const QString &answer) const = 0;

    // Whether the driver rounds a double bound to a scaled NUMERIC by its own rule, so the value
    // must be scaled first.
    virtual bool ScalesDecimalParameters() const = 0;
    // Whether a statement outside a transaction runs in one of its own through the client
    // library, so that a refused commit is reported.
    virtual bool CommitsStatementsItself() const = 0;
    // Whether a prepared statement stays valid after the transaction it was prepared in ends.
    virtual bool KeepsStatementsAcrossTransactions() const = 0;
};

// From a connection's SqlDialect() text; others raise ESqlDialectNotSupported.
TSqlDialect SqlDialectFromName(const QString &name);

// The expression that takes the next value of a sequence: GEN_ID(S, 1) or nextval('S').
QString NextSequenceValueSql(TSqlDialect dialect, const QString &sequence);

} // namespace Tarvik
