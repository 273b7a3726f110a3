#pragma once
// The database connection of the persistence layer.
//
// TSqlConnection holds a connection definition (the parameters "DriverID", "Server", "Port",
// "Database", "User_Name", "Password", "Protocol", "CharacterSet", "ExtendedMetadata",
// "ApplicationName") and the QtSql connection opened from it. DriverID "FB" is Firebird
// (QIBASE): an empty, "localhost" or "127.0.0.1" server opens the file with the embedded
// engine, any other server is reached over TCP/IP; "PG" is PostgreSQL (QPSQL). The dialect
// (Tarvik.Persistence.Dialect.h) follows from DriverID.
//
// IDBConnection is what the ORM, the DAOs and the queries hold; TFireDacConnectionAdapter is
// its implementation over a TSqlConnection, owned or not.
//
// A connection belongs to the thread that opened it: QtSql refuses use from other threads.

#include "Tarvik.Persistence.Dialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tarvik {

class TSqlConnection {
public:
    TSqlConnection();
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection &) = delete;
    TSqlConnection &operator=(const TSqlConnection &) = delete;

    // Connection-definition parameters, kept in the order first set.
    QString Param(const QString &name) const;
    void SetParam(const QString &name, const QString &value);
    bool HasParam(const QString &name) const;
    QStringList ParamNames() const;

    bool LoginPrompt = false;
    // When false, closing the connection rolls an open transaction back; when true, Close
    // commits it first (and raises, the work rolled back, when that commit fails). Clones always
    // have it false.
    bool CommitOnDisconnect = false;

    void Open();
    void Close();
    bool Connected() const;

    // "Firebird" or "PostgreSQL", from DriverID (any other DriverID as itself, in upper case).
    QString SqlDialect() const;
    // The dialect of DriverID; ESqlDialectNotSupported for any other DriverID.
    const TDialect &Dialect() const;
    QString DriverID() const { return Param(QStringLiteral("DriverID")); }
    // The character set a Firebird connection talks in (UTF8 unless another one is configured).
    QString ClientCharacterSet() const;

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FInTransaction; }
    // Changes whenever a transaction starts or ends or the connection opens or closes. A Firebird
    // statement stays bound to the transaction it was prepared in, so prepared statements kept
    // across calls are valid only while this value holds.
    quint64 TransactionSerial() const { return FTransactionSerial; }

    // Whenever a database transaction ends, the listener is told true when it was committed,
    // false when it was rolled back (or its commit failed, or the connection closed with it
    // open) - for as long as the caller keeps the answered handle.
    using TTransactionListener = std::function<void(bool committed)>;
    [[nodiscard]] std::shared_ptr<TTransactionListener> OnTransactionEnd(TTransactionListener listener);

    // The QtSql connection; opens it on first use.
    QSqlDatabase &Database();

    // True when a Firebird "Server" names this machine (the embedded engine is used).
    static bool IsLocalHost(const QString &server);

private:
    void TransactionEnded(bool committed);

    std::vector<std::pair<QString, QString>> FParams;
    const TDialect *FDialect; // nullptr while DriverID names no dialect
    QString FConnectionName;
    QSqlDatabase FDatabase;
    bool FInTransaction = false;
    quint64 FTransactionSerial = 0;
    std::vector<std::weak_ptr<TTransactionListener>> FTransactionListeners;
};

class IDBConnection {
public:
    virtual ~IDBConnection() = default;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    virtual bool IsConnected() = 0;
    virtual QString SqlDialect() = 0;
    // The dialect SqlDialect() names; ESqlDialectNotSupported for any other.
    virtual const TDialect &Dialect() { return TDialect::Named(SqlDialect()); }
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() = 0;
};

using IDBConnectionPtr = std::shared_ptr<IDBConnection>;

class TFireDacConnectionAdapter : public IDBConnection {
public:
    // Not owning: the connection must outlive the adapter.
    explicit TFireDacConnectionAdapter(TSqlConnection *connection);
    // Owning.
    explicit TFireDacConnectionAdapter(std::unique_ptr<TSqlConnection> connection);

    void Connect() override;
    void Disconnect() override;
    bool IsConnected() override;
    QString SqlDialect() override;
    const TDialect &Dialect() override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() override;

    TSqlConnection &Connection() { return *FConnection; }

private:
    std::unique_ptr<TSqlConnection> FOwned;
    TSqlConnection *FConnection;
};

// The adapter behind a connection, or nullptr when it is of another kind.
TFireDacConnectionAdapter *AsFireDacAdapter(const IDBConnectionPtr &connection);
// The same, raising EDBConnectionIsNull for no connection and ETarvikPersistenceException for a
// connection of another kind.
TFireDacConnectionAdapter &RequireFireDacAdapter(const IDBConnectionPtr &connection);

} // namespace Tarvik
