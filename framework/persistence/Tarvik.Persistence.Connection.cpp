#include "Tarvik.Persistence.Connection.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <QSqlError>
#include <QtGlobal>
#include <atomic>

namespace Tarvik {

namespace {

std::atomic<int> connectionCounter{0};

[[noreturn]] void raiseSqlError(const QString &what, const QSqlError &error)
{
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + QStringLiteral(": ") + text;
    throw ETarvikPersistenceException(what + QStringLiteral(": ") + text.trimmed());
}

} // namespace

TSqlConnection::TSqlConnection()
    : FConnectionName(QStringLiteral("tarvik_%1").arg(++connectionCounter))
{
}

TSqlConnection::~TSqlConnection()
{
    try {
        Close();
    } catch (const std::exception &e) {
        qWarning("%s", e.what());
    }
    if (FDatabase.isValid()) {
        FDatabase = QSqlDatabase();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

QString TSqlConnection::Param(const QString &name) const
{
    for (const auto &[key, value] : FParams)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void TSqlConnection::SetParam(const QString &name, const QString &value)
{
    for (auto &[key, current] : FParams)
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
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
    const QString driver = DriverID().toUpper();
    if (driver == QStringLiteral("PG"))
        return QStringLiteral("PostgreSQL");
    if (driver == QStringLiteral("FB") || driver.isEmpty())
        return QStringLiteral("Firebird");
    return driver;
}

QString TSqlConnection::ClientCharacterSet() const
{
    const QString charset = Param(QStringLiteral("CharacterSet"));
    return charset.isEmpty() || charset.compare(QStringLiteral("WIN1252"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("UTF8")
               : charset;
}

void TSqlConnection::Open()
{
    if (Connected())
        return;
    const bool postgres = SqlDialect() == QStringLiteral("PostgreSQL");
    if (!FDatabase.isValid())
        FDatabase = QSqlDatabase::addDatabase(postgres ? QStringLiteral("QPSQL") : QStringLiteral("QIBASE"),
                                              FConnectionName);
    if (!FDatabase.isValid())
        throw ETarvikPersistenceException(
            QStringLiteral("Driver de banco de dados indisponível para \"%1\".").arg(DriverID()));

    const QString server = Param(QStringLiteral("Server"));
    const int port = Param(QStringLiteral("Port")).toInt();
    FDatabase.setDatabaseName(Param(QStringLiteral("Database")));
    FDatabase.setUserName(Param(QStringLiteral("User_Name")));
    FDatabase.setPassword(Param(QStringLiteral("Password")));
    if (postgres) {
        FDatabase.setHostName(server.isEmpty() ? QStringLiteral("127.0.0.1") : server);
        if (port > 0)
            FDatabase.setPort(port);
        QString options;
        const QString application = Param(QStringLiteral("ApplicationName"));
        if (!application.isEmpty())
            options = QStringLiteral("application_name=") + application;
        FDatabase.setConnectOptions(options);
    } else {
        // The embedded engine serves a local file; a remote server is reached over TCP/IP.
        FDatabase.setHostName(IsLocalHost(server) ? QString() : server);
        FDatabase.setPort(IsLocalHost(server) ? -1 : (port > 0 ? port : -1));
        FDatabase.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(ClientCharacterSet()));
    }
    if (!FDatabase.open())
        raiseSqlError(QStringLiteral("Falha ao conectar ao banco de dados"), FDatabase.lastError());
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
    const QSqlError error = FDatabase.lastError();
    if (!ok)
        FDatabase.rollback(); // a refused commit leaves nothing half-done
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
    FInTransaction = false;
    ++FTransactionSerial;
    TransactionEnded(false);
    if (!ok)
        raiseSqlError(QStringLiteral("Falha ao desfazer a transação"), FDatabase.lastError());
}

std::shared_ptr<TSqlConnection::TTransactionListener> TSqlConnection::OnTransactionEnd(TTransactionListener listener)
{
    std::erase_if(FTransactionListeners, [](const auto &weak) { return weak.expired(); });
    auto handle = std::make_shared<TTransactionListener>(std::move(listener));
    FTransactionListeners.push_back(handle);
    return handle;
}

void TSqlConnection::TransactionEnded(bool committed)
{
    std::vector<std::shared_ptr<TTransactionListener>> listeners;
    for (const auto &weak : FTransactionListeners)
        if (auto listener = weak.lock())
            listeners.push_back(std::move(listener));
    for (const auto &listener : listeners)
        (*listener)(committed);
}

TFireDacConnectionAdapter::TFireDacConnectionAdapter(TSqlConnection *connection) : FConnection(connection) {}

TFireDacConnectionAdapter::TFireDacConnectionAdapter(std::unique_ptr<TSqlConnection> connection)
    : FOwned(std::move(connection)), FConnection(FOwned.get())
{
}

void TFireDacConnectionAdapter::Connect() { FConnection->Open(); }
void TFireDacConnectionAdapter::Disconnect() { FConnection->Close(); }
bool TFireDacConnectionAdapter::IsConnected() { return FConnection->Connected(); }
QString TFireDacConnectionAdapter::SqlDialect() { return FConnection->SqlDialect(); }
void TFireDacConnectionAdapter::StartTransaction() { FConnection->StartTransaction(); }
void TFireDacConnectionAdapter::Commit() { FConnection->Commit(); }
void TFireDacConnectionAdapter::Rollback() { FConnection->Rollback(); }
bool TFireDacConnectionAdapter::InTransaction() { return FConnection->InTransaction(); }

TFireDacConnectionAdapter *AsFireDacAdapter(const IDBConnectionPtr &connection)
{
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
