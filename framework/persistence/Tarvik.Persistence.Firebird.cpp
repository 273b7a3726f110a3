/*
 * Calls the Firebird client library directly for jobs done outside QtSql's own calls. Creating a
 * database, dropping it and setting forced writes each make an attachment from a
 * TFirebirdDatabaseSpec and give it up again. ExecuteCommitted and ParameterScales instead borrow
 * the native handle of a Qt connection or prepared query and leave its ownership there. The first
 * report to ClientCalled runs a process-wide hook once, so SetClientLoadedHook has to come before
 * that report to have an effect.
 */
#include "Tarvik.Persistence.Firebird.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.SqlText.h"

#include <ibase.h>

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

#include <atomic>
#include <mutex>
#include <vector>

namespace Tarvik {

namespace {

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

// The engine's messages joined as QtSql joins them, so both paths report alike.
QString statementErrorText(const ISC_STATUS *status)
{
    return statusText(status).replace(QLatin1Char('\n'), QStringLiteral(" - "));
}

bool hasCode(const ISC_STATUS *status, ISC_STATUS code)
{
    // An entry takes two slots, tag and value, except isc_arg_cstring, which has tag, length and
    // pointer; a wrong step would take a value for a tag.
    for (const ISC_STATUS *p = status; *p != isc_arg_end; p += (*p == isc_arg_cstring ? 3 : 2))
        if (*p == isc_arg_gds && p[1] == code)
            return true;
    return false;
}

std::mutex clientHookMutex;
std::function<void()> clientLoadedHook;
std::atomic<bool> clientLoaded{false};

} // namespace

void TFirebirdApi::SetClientLoadedHook(std::function<void()> AHook)
{
    const std::lock_guard<std::mutex> lock(clientHookMutex);
    clientLoadedHook = std::move(AHook);
}

void TFirebirdApi::ClientCalled()
{
    if (clientLoaded.exchange(true))
        return;
    // The hook is copied under the lock and run outside it, so it may itself call
    // SetClientLoadedHook without a deadlock.
    std::function<void()> hook;
    {
        const std::lock_guard<std::mutex> lock(clientHookMutex);
        hook = clientLoadedHook;
    }
    if (hook)
        hook();
}

QString TFirebirdApi::StatementErrorText(const intptr_t *status) { return statementErrorText(status); }

// Host "db1", port 3051 and database "/data/a.fdb" give "db1/3051:/data/a.fdb"; with port 0 or
// below, "db1:/data/a.fdb"; a local host gives the bare path.
QString TFirebirdApi::ConnectionString(const TFirebirdDatabaseSpec &spec)
{
    if (TSqlConnection::IsLocalHost(spec.Host))
        return spec.Database;
    QString server = spec.Host;
    if (spec.Port > 0)
        server += QLatin1Char('/') + QString::number(spec.Port);
    return server + QLatin1Char(':') + spec.Database;
}

void TFirebirdApi::CreateDatabase(const TFirebirdDatabaseSpec &spec)
{
    // Page size and character set go into the statement unquoted, so they are checked first. The
    // match is exact: "utf8" or an empty name is refused.
    if (spec.PageSize <= 0 || !QStringLiteral("UTF8 WIN1252 ISO8859_1 NONE").split(u' ').contains(spec.CharacterSet))
        throw ETarvikPersistenceException(QStringLiteral("Parâmetros inválidos para criar o banco de dados."));
    // CREATE DATABASE takes no parameters: the path and credentials go in as quoted literals.
    const QByteArray sql = (QStringLiteral("CREATE DATABASE ") + QuotedSqlString(ConnectionString(spec)) +
                            QStringLiteral(" USER ") + QuotedSqlString(spec.User) + QStringLiteral(" PASSWORD ") +
                            QuotedSqlString(spec.Password) + QStringLiteral(" PAGE_SIZE ") +
                            QString::number(spec.PageSize) + QStringLiteral(" DEFAULT CHARACTER SET ") +
                            spec.CharacterSet)
                               .toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    const ISC_STATUS failed = isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr);
    ClientCalled();
    if (failed)
        throw ETarvikPersistenceException(QStringLiteral("Falha ao criar o banco de dados \"%1\": %2")
                                              .arg(spec.Database, statusText(status)));
    isc_detach_database(status, &db);
}

namespace {

// Attaches to the database of spec; AExtra goes into the parameter block after the credentials.
isc_db_handle attach(const TFirebirdDatabaseSpec &spec, const std::vector<char> &AExtra = {})
{
    const QByteArray path = TFirebirdApi::ConnectionString(spec).toUtf8();
    const QByteArray user = spec.User.toUtf8();
    const QByteArray password = spec.Password.toUtf8();
    // A version byte, then tag, one-byte length and value for each entry. AExtra must already be
    // in that form.
    std::vector<char> dpb{isc_dpb_version1};
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.insert(dpb.end(), value.begin(), value.end());
    };
    add(isc_dpb_user_name, user);
    if (!password.isEmpty())
        add(isc_dpb_password, password);
    dpb.insert(dpb.end(), AExtra.begin(), AExtra.end());
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    const ISC_STATUS failed = isc_attach_database(status, 0, path.constData(), &db, static_cast<short>(dpb.size()), dpb.data());
    TFirebirdApi::ClientCalled();
    if (failed)
        throw ETarvikPersistenceException(QStringLiteral("Falha ao abrir o banco de dados \"%1\": %2")
                                              .arg(spec.Database, statusText(status)));
    return db;
}

} // namespace

void TFirebirdApi::SetForcedWrites(const TFirebirdDatabaseSpec &spec, bool forced)
{
    // The setting travels as an attach parameter with a one-byte value, and the engine stores it
    // in the database, so attaching and detaching is the whole job.
    isc_db_handle db = attach(spec, {isc_dpb_force_write, 1, static_cast<char>(forced ? 1 : 0)});
    ISC_STATUS_ARRAY status{};
    isc_detach_database(status, &db);
}

void TFirebirdApi::DropDatabase(const TFirebirdDatabaseSpec &spec)
{
    isc_db_handle db = attach(spec);
    ISC_STATUS_ARRAY status{};
    // A successful drop ends the attachment too, so only the failure path detaches, and it reads
    // the text first because the detach writes to the same status.
    if (isc_drop_database(status, &db)) {
        const QString text = statusText(status);
        isc_detach_database(status, &db);
        throw ETarvikPersistenceException(
            QStringLiteral("Falha ao excluir o banco de dados \"%1\": %2").arg(spec.Database, text));
    }
}

// Runs the statement in a transaction of its own, apart from any the connection has open. True
// means executed and committed; false means it was not done here, because the driver gives no
// usable handle or the statement returns rows. Other failures raise ESqlError.
bool TFirebirdApi::ExecuteCommitted(QSqlDatabase &database, const QString &sql)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || handle.metaType().sizeOf() != static_cast<qsizetype>(sizeof(isc_db_handle)))
        return false;
    isc_db_handle db = *static_cast<const isc_db_handle *>(handle.constData());
    if (!db)
        return false;

    // With rec_version a read gets the newest committed version of a row even while another
    // transaction has an uncommitted one.
    static char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version};
    ISC_STATUS_ARRAY status{};
    isc_tr_handle tr = 0;
    if (isc_start_transaction(status, &tr, 1, &db, static_cast<unsigned short>(sizeof tpb), tpb))
        throw ESqlError(statementErrorText(status), QString::number(isc_sqlcode(status)), sql);
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr) ||
        isc_commit_transaction(status, &tr)) {
        // No output area was passed, so a statement with result columns fails with this code.
        const bool returnsRows = hasCode(status, isc_dsql_no_output_sqlda);
        const QString message = statementErrorText(status);
        const QString code = QString::number(isc_sqlcode(status));
        ISC_STATUS_ARRAY ignored{};
        isc_rollback_transaction(ignored, &tr);
        if (returnsRows)
            return false;
        throw ESqlError(message, code, sql);
    }
    return true;
}

// Gives the number of decimals of each parameter, in order; empty when there is no usable
// statement handle, the describe fails or there are no parameters.
QVector<int> TFirebirdApi::ParameterScales(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant handle = result ? result->handle() : QVariant();
    if (!handle.isValid() || handle.metaType().sizeOf() != static_cast<qsizetype>(sizeof(isc_stmt_handle)))
        return {};
    isc_stmt_handle statement = *static_cast<const isc_stmt_handle *>(handle.constData());
    if (!statement)
        return {};
    short capacity = 8;
    std::vector<char> buffer;
    XSQLDA *sqlda = nullptr;
    for (;;) {
        buffer.assign(XSQLDA_LENGTH(capacity), 0);
        sqlda = reinterpret_cast<XSQLDA *>(buffer.data());
        sqlda->version = SQLDA_VERSION1;
        sqlda->sqln = capacity;
        ISC_STATUS_ARRAY status{};
        if (isc_dsql_describe_bind(status, &statement, SQL_DIALECT_V6, sqlda))
            return {};
        // With 12 parameters the first pass has room for 8 and reports 12 in sqld; the second pass
        // allocates 12 and fits.
        if (sqlda->sqld <= sqlda->sqln)
            break;
        capacity = sqlda->sqld;
    }
    QVector<int> scales(sqlda->sqld, 0);
    for (int i = 0; i < sqlda->sqld; ++i) {
        const XSQLVAR &parameter = sqlda->sqlvar[i];
        // The low bit of sqltype only marks a nullable parameter.
        const int type = parameter.sqltype & ~1;
        // Scaled numbers are integers with a negative scale: NUMERIC(15,2) has sqlscale -2 and
        // gives 2. Other parameters keep 0.
        if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && parameter.sqlscale < 0)
            scales[i] = -parameter.sqlscale;
    }
    return scales;
}

} // namespace Tarvik
