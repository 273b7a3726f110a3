/*
 * Takes a QtSql connection from its named parameters through opening, transactions and closing,
 * and adapts it to the interface the ORM holds. SetParam picks the dialect, and Open lets that
 * dialect decide on the driver and the last settings before connecting. Starting, committing,
 * rolling back and closing keep the transaction flag and the serial in step, and the listeners are
 * told once a transaction is over. The adapter forwards its calls to a connection that it may or
 * may not own.
 */
#include "Tarvik.Persistence.Connection.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.Driver.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Postgres.Driver.h"

#include <QSqlError>
#include <QtGlobal>
#include <atomic>

namespace Tarvik {

namespace {

// QtSql keeps connections under process-wide names, so each one needs a name of its own; the
// counter is atomic because connections may be created on several threads.
std::atomic<int> connectionCounter{0};

// Prefers the database's own text and puts the driver's text in front unless it is already
// contained: what "X", driver text "D" and database text "E" give "X: D: E".
[[noreturn]] void raiseSqlError(const QString &what, const QSqlError &error)
{
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + QStringLiteral(": ") + text;
    throw ETarvikPersistenceException(what + QStringLiteral(": ") + text.trimmed());
}

} // namespace

TSqlConnection::TSqlConnection()
    : FDialect(TDialect::ForDriverId(QString())), FConnectionName(QStringLiteral("tarvik_%1").arg(++connectionCounter))
{
}

TSqlConnection::~TSqlConnection()
{
    // Close raises when the last commit fails, and an exception must not leave a destructor, so it
    // is logged instead.
    try {
        Close();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
    if (FDatabase.isValid()) {
        // QtSql wants no handle left on a connection when its name is removed, so the member is
        // emptied first.
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

QString TSqlConnection::Param(const QString &name) const
{
    // Names match without regard to case. A parameter never set and one set to nothing both read
    // as empty; HasParam tells them apart.
    for (const auto &[key, value] : FParams)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void TSqlConnection::SetParam(const QString &name, const QString &value)
{
    if (name.compare(QStringLiteral("DriverID"), Qt::CaseInsensitive) == 0)
        FDialect = TDialect::ForDriverId(value);
    for (auto &[key, current] : FParams)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaced in place, which keeps the position and the first spelling of the name:
            // setting "port" after "Port" changes the value listed under "Port".
            current = value;
            return;
        }
    FParams.emplace_back(name, value);
}

bool TSqlConnection::HasParam(const QString &name) const
{
    for (const auto &entry : FParams)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList TSqlConnection::ParamNames() const
{
    QStringList names;
    for (const auto &entry : FParams)
        names << entry.first;
    return names;
}

bool TSqlConnection::IsLocalHost(const QString &server)
{
    // Exactly these spellings: any other name, "LOCALHOST" included, is a server reached over TCP.
    return server.isEmpty() || server == QStringLiteral("localhost") || server == QStringLiteral("127.0.0.1");
}

QString TSqlConnection::SqlDialect() const
{
    return FDialect ? FDialect->Name() : DriverID().toUpper();
}

const TDialect &TSqlConnection::Dialect() const
{
    if (!FDialect)
        throw ESqlDialectNotSupported(QStringLiteral("Dialeto SQL não suportado: \"%1\".").arg(DriverID()));
    return *FDialect;
}

QString TSqlConnection::ClientCharacterSet() const
{
    const QString charset = Param(QStringLiteral("CharacterSet"));
    // WIN1252 is answered with UTF8 just like an empty setting; any other name passes through as
    // written.
    return charset.isEmpty() || charset.compare(QStringLiteral("WIN1252"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("UTF8")
               : charset;
}

void TSqlConnection::Open()
{
    if (Connected())
        return;
    // A Firebird connection that keeps its statements runs over our driver; switching drivers
    // takes a new name, queries of the old driver may still exist. PostgreSQL always runs over
    // ours, which keeps its statements for as long as it is open.
    const bool keep = FDialect && FDialect->Kind() == TSqlDialect::Firebird && KeepsStatements(*this);
    if (FDatabase.isValid() && (dynamic_cast<TFirebirdDriver *>(FDatabase.driver()) != nullptr) != keep) {
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
        FConnectionName = QStringLiteral("tarvik_%1").arg(++connectionCounter);
    }
    if (FDialect && !FDatabase.isValid()) {
        // keep is true for Firebird only, so a Firebird connection that keeps no statements falls
        // to the last branch, where Qt loads its driver by name.
        if (keep)
            FDatabase = QSqlDatabase::addDatabase(new TFirebirdDriver, FConnectionName);
        else if (FDialect->Kind() == TSqlDialect::PostgreSQL)
            FDatabase = QSqlDatabase::addDatabase(new TPostgresDriver, FConnectionName);
        else
            FDatabase = QSqlDatabase::addDatabase(FDialect->QtDriver(), FConnectionName);
    }
    // addDatabase gives an invalid handle when Qt lacks the driver, so this covers both an unknown
    // DriverID and an absent driver.
    if (!FDialect || !FDatabase.isValid())
        throw ETarvikPersistenceException(
            QStringLiteral("Driver de banco de dados indisponível para \"%1\".").arg(DriverID()));

    FDatabase.setDatabaseName(Param(QStringLiteral("Database")));
    FDatabase.setUserName(Param(QStringLiteral("User_Name")));
    FDatabase.setPassword(Param(QStringLiteral("Password")));
    // Runs after the common settings and before open(), the last moment at which connection
    // options still count for this session.
    FDialect->PrepareOpen(FDatabase, *this);
    const bool opened = FDatabase.open();
    // Stands before the check of the result, so it is called for a failed attempt too.
    if (FDialect->Kind() == TSqlDialect::Firebird)
        TFirebirdApi::ClientCalled();
    if (!opened)
        raiseSqlError(QStringLiteral("Falha ao conectar ao banco de dados"), FDatabase.lastError());
    // A fresh session has no transaction, and the new serial makes statements kept from an earlier
    // session count as stale.
    FInTransaction = false;
    ++FTransactionSerial;
}

void TSqlConnection::Close()
{
    if (!FDatabase.isValid() || !FDatabase.isOpen())
        return;
    bool committed = false;
    QSqlError commitError;
    if (FInTransaction) {
        if (CommitOnDisconnect) {
            committed = FDatabase.commit();
            if (!committed) {
                // Saved before the rollback, which may replace the last error. It is raised only
                // at the end, so the connection is closed even when the commit failed.
                commitError = FDatabase.lastError();
                FDatabase.rollback();
            }
        } else {
            FDatabase.rollback();
        }
        FInTransaction = false;
        TransactionEnded(committed);
    }
    ++FTransactionSerial;
    FDatabase.close();
    if (commitError.isValid())
        raiseSqlError(QStringLiteral("Falha ao confirmar a transação ao desconectar"), commitError);
}

bool TSqlConnection::Connected() const
{
    return FDatabase.isValid() && FDatabase.isOpen();
}

QSqlDatabase &TSqlConnection::Database()
{
    Open();
    return FDatabase;
}

void TSqlConnection::StartTransaction()
{
    if (FInTransaction)
        throw ETarvikPersistenceException(QStringLiteral("A conexão já possui uma transação ativa."));
    // Database() opens the connection when needed, so a transaction may be its first use. The flag
    // is set only after the start succeeded.
    if (!Database().transaction())
        raiseSqlError(QStringLiteral("Falha ao iniciar a transação"), FDatabase.lastError());
    FInTransaction = true;
    ++FTransactionSerial;
}

void TSqlConnection::Commit()
{
    if (!FInTransaction)
        throw ETarvikPersistenceException(QStringLiteral("A conexão não possui transação ativa."));
    const bool ok = FDatabase.commit();
    // Read before the rollback below, which may replace it.
    const QSqlError error = FDatabase.lastError();
    if (!ok)
        FDatabase.rollback(); // a refused commit leaves nothing half-done
    // All state is settled before the listeners run and before the error is raised. After a
    // refused commit no transaction is active, so a caller that then calls Rollback gets an
    // exception.
    FInTransaction = false;
    ++FTransactionSerial;
    TransactionEnded(ok);
    if (!ok)
        raiseSqlError(QStringLiteral("Falha ao confirmar a transação"), error);
}

void TSqlConnection::Rollback()
{
    if (!FInTransaction)
        throw ETarvikPersistenceException(QStringLiteral("A conexão não possui transação ativa."));
    const bool ok = FDatabase.rollback();
    // The transaction counts as over even when the rollback fails; the listeners hear false and
    // the error comes last.
    FInTransaction = false;
    ++FTransactionSerial;
    TransactionEnded(false);
    if (!ok)
        raiseSqlError(QStringLiteral("Falha ao desfazer a transação"), FDatabase.lastError());
}

std::shared_ptr<TSqlConnection::TTransactionListener> TSqlConnection::OnTransactionEnd(TTransactionListener listener)
{
    // Expired entries are swept at each registration, not when a handle is dropped, so
    // TransactionEnded has to pass over those still in the list.
    std::erase_if(FTransactionListeners, [](const auto &weak) { return weak.expired(); });
    auto handle = std::make_shared<TTransactionListener>(std::move(listener));
    FTransactionListeners.push_back(handle);
    return handle;
}

void TSqlConnection::TransactionEnded(bool committed)
{
    // Live listeners are gathered first, so one that registers another or drops its own handle
    // while running does not disturb the loop.
    std::vector<std::shared_ptr<TTransactionListener>> listeners;
    for (const auto &weak : FTransactionListeners)
        if (auto listener = weak.lock())
            listeners.push_back(std::move(listener));
    for (const auto &listener : listeners)
        (*listener)(committed);
}

TFireDacConnectionAdapter::TFireDacConnectionAdapter(TSqlConnection *connection) : FConnection(connection) {}

// FOwned is declared before FConnection and so is already filled when get() is read; the members
// must keep that order.
TFireDacConnectionAdapter::TFireDacConnectionAdapter(std::unique_ptr<TSqlConnection> connection)
    : FOwned(std::move(connection)), FConnection(FOwned.get())
{
}

void TFireDacConnectionAdapter::Connect() { FConnection->Open(); }
void TFireDacConnectionAdapter::Disconnect() { FConnection->Close(); }
bool TFireDacConnectionAdapter::IsConnected() { return FConnection->Connected(); }
QString TFireDacConnectionAdapter::SqlDialect() { return FConnection->SqlDialect(); }

const TDialect &TFireDacConnectionAdapter::Dialect() { return FConnection->Dialect(); }
void TFireDacConnectionAdapter::StartTransaction() { FConnection->StartTransaction(); }
void TFireDacConnectionAdapter::Commit() { FConnection->Commit(); }
void TFireDacConnectionAdapter::Rollback() { FConnection->Rollback(); }
bool TFireDacConnectionAdapter::InTransaction() { return FConnection->InTransaction(); }

TFireDacConnectionAdapter *AsFireDacAdapter(const IDBConnectionPtr &connection)
{
    // A null connection also gives nullptr here, which is why RequireFireDacAdapter tests for null
    // first to tell the two cases apart.
    return dynamic_cast<TFireDacConnectionAdapter *>(connection.get());
}

TFireDacConnectionAdapter &RequireFireDacAdapter(const IDBConnectionPtr &connection)
{
    if (!connection)
        throw EDBConnectionIsNull();
    TFireDacConnectionAdapter *adapter = AsFireDacAdapter(connection);
    if (!adapter)
        throw ETarvikPersistenceException(
            QStringLiteral("A conexão atribuída não é do tipo \"TFireDacConnectionAdapter\"."));
    return *adapter;
}

} // namespace Tarvik
