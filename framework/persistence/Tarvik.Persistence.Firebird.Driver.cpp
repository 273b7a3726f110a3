/*
 * Runs SQL on Firebird through its C API behind Qt's SQL driver interface, keeping prepared
 * statements for reuse by their text. A TFirebirdResult acquires a statement from the connection's
 * TPrivate, binds values into its input descriptor, executes it and reads rows from its output
 * descriptor; when done it releases the statement to the idle pool. It works in the connection's
 * transaction if one is active, otherwise in one it starts and ends itself. Closing detaches the
 * results before the transaction and the database handle go. Only the prepare and execute counters
 * are locked; the state of a connection is not.
 */
#include "Tarvik.Persistence.Firebird.Driver.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.h"

#include <ibase.h>

#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUuid>
#include <QVariant>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tarvik {

namespace {

// Guards both count tables, which are shared by all connections of the process.
QMutex countsMutex;

QHash<QString, int> &prepareCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

QHash<QString, int> &executeCounts()
{
    static QHash<QString, int> counts;
    return counts;
}

const QString KeepStatementsParam = QStringLiteral("KeepStatements");

bool failed(const ISC_STATUS *status) { return status[0] == 1 && status[1] > 0; }

// Reads the status vector, so it has to be called before another API call reuses the same vector.
QSqlError errorOf(const char *what, const ISC_STATUS *status, QSqlError::ErrorType type)
{
    return QSqlError(QString::fromLatin1(what), TFirebirdApi::StatementErrorText(status), type,
                     QString::number(isc_sqlcode(status)));
}

// Day zero of Firebird's date type: dates are stored as days from here, so 18 November 1858 is 1.
const QDate BaseDate(1858, 11, 17);

ISC_TIMESTAMP toTimeStamp(const QDateTime &value)
{
    ISC_TIMESTAMP stamp;
    // Firebird counts time in tenths of a millisecond: one second past midnight is 1000 ms, stored
    // as 10000.
    stamp.timestamp_time = ISC_TIME(QTime(0, 0).msecsTo(value.time()) * 10);
    stamp.timestamp_date = ISC_DATE(BaseDate.daysTo(value.date()));
    return stamp;
}

QMetaType::Type typeOf(const XSQLVAR &var)
{
    // A negative scale marks a fixed-point number kept in an integer: a column with sqlscale -2 is
    // reported as Double, not Int.
    const bool scaled = var.sqlscale < 0;
    // The lowest bit of sqltype only says that the variable takes nulls, so it is masked off
    // before comparing.
    switch (var.sqltype & ~1) {
    case SQL_VARYING:
    case SQL_TEXT: return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT: return scaled ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64: return scaled ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE: return QMetaType::Double;
    case SQL_TIMESTAMP: return QMetaType::QDateTime;
    case SQL_TYPE_TIME: return QMetaType::QTime;
    case SQL_TYPE_DATE: return QMetaType::QDate;
    case SQL_BLOB: return QMetaType::QByteArray;
    case SQL_BOOLEAN: return QMetaType::Bool;
    default: return QMetaType::UnknownType;
    }
}

// An XSQLDA with a buffer and a null indicator for each of its variables.
class TDescriptor {
public:
    TDescriptor() { Allocate(1); }

    // Points into FHeader; a pointer taken before Allocate is stale afterwards.
    XSQLDA *Da() { return reinterpret_cast<XSQLDA *>(FHeader.data()); }
    const XSQLDA *Da() const { return reinterpret_cast<const XSQLDA *>(FHeader.data()); }
    int Count() const { return Da()->sqld; }
    XSQLVAR &Var(int i) { return Da()->sqlvar[i]; }
    const XSQLVAR &Var(int i) const { return Da()->sqlvar[i]; }
    // A describe call reports the true number of variables in sqld even when only sqln of them
    // fit.
    bool NeedsMore() const { return Da()->sqld > Da()->sqln; }

    void Allocate(int n)
    {
        // Wipes the former description, so the caller must describe again. A query of five columns
        // first returns sqld 5 with sqln 1; after Allocate(5) the second describe fills all five.
        FHeader.assign(XSQLDA_LENGTH(n), 0);
        Da()->version = SQLDA_VERSION1;
        Da()->sqln = static_cast<ISC_SHORT>(n);
    }

    // Buffers for the described variables; every variable takes nulls.
    void Bind()
    {
        FData.assign(Count(), {});
        FNulls.assign(Count(), 0);
        for (int i = 0; i < Count(); ++i) {
            XSQLVAR &var = Var(i);
            // Sets the nullable bit, so that the null indicator is used even for a variable
            // described as not null.
            var.sqltype |= 1;
            size_t size = var.sqllen;
            switch (var.sqltype & ~1) {
            // Varying text is preceded by a two-byte length: sqllen 80 needs 82 bytes.
            case SQL_VARYING: size += sizeof(short); break;
            case SQL_BLOB:
            // The row holds only the eight-byte id of a blob or array, not its content.
            case SQL_ARRAY: size = sizeof(ISC_QUAD); break;
            default: break;
            }
            // At least eight bytes, so a variable of length zero still has a real buffer.
            FData[i].assign(std::max<size_t>(size, 8), 0);
            var.sqldata = FData[i].data();
            // The descriptor now points into FData and FNulls. Neither may be resized, nor the
            // object copied, while these pointers are in use.
            var.sqlind = &FNulls[i];
        }
    }

private:
    std::vector<char> FHeader;
    std::vector<std::vector<char>> FData;
    std::vector<short> FNulls;
};

} // namespace

// A prepared statement of the connection; whoever holds it has it alone.
struct TFirebirdStatement {
    QString Sql;
    isc_stmt_handle Handle = 0;
    // One of the isc_info_sql_stmt_ values, or -1 until Acquire has asked the server.
    int Type = -1;
    TDescriptor In;
    TDescriptor Out;
    bool CursorOpen = false;

    bool ReturnsRows() const
    {
        // A procedure call counts only when it has output values; these are then read as a single
        // row.
        return Type == isc_info_sql_stmt_select || Type == isc_info_sql_stmt_select_for_upd ||
               (Type == isc_info_sql_stmt_exec_procedure && Out.Count() > 0);
    }
    void CloseCursor()
    {
        if (!CursorOpen || !Handle)
            return;
        ISC_STATUS_ARRAY status{};
        // DSQL_close ends the cursor but keeps the statement prepared, which is what makes reuse
        // possible.
        isc_dsql_free_statement(status, &Handle, DSQL_close);
        CursorOpen = false;
    }
    void Drop()
    {
        if (!Handle)
            return;
        ISC_STATUS_ARRAY status{};
        isc_dsql_free_statement(status, &Handle, DSQL_drop);
        // A zero handle makes a second Drop harmless and keeps Release from putting the statement
        // back in the pool.
        Handle = 0;
    }
};

class TFirebirdResult;

struct TFirebirdDriver::TPrivate {
    // Idle statements kept beyond this are dropped: a connection that builds texts on the fly
    // must not keep every one of them.
    static constexpr int IdleLimit = 512;

    isc_db_handle Db = 0;
    // Zero while no explicit transaction is active; results then start their own.
    isc_tr_handle Trans = 0;
    quint64 Generation = 0;
    // A multi-hash, since two results may run the same text at once and later leave two idle
    // statements under it.
    QMultiHash<QString, std::shared_ptr<TFirebirdStatement>> Idle;
    std::vector<std::weak_ptr<TFirebirdStatement>> All;
    // Not owned: a result adds itself on construction and removes itself on destruction.
    QSet<TFirebirdResult *> Results;

    std::shared_ptr<TFirebirdStatement> Acquire(const QString &sql, QSqlError &error);
    void Release(std::shared_ptr<TFirebirdStatement> statement);
    void DropAll();
};

std::shared_ptr<TFirebirdStatement> TFirebirdDriver::TPrivate::Acquire(const QString &sql, QSqlError &error)
{
    // Only the identical text matches; a difference in spacing or case means a new preparation.
    const auto idle = Idle.find(sql);
    if (idle != Idle.end()) {
        auto statement = idle.value();
        // Taken out of the pool, so a second request for the same text cannot get a statement that
        // is in use.
        Idle.erase(idle);
        return statement;
    }

    auto statement = std::make_shared<TFirebirdStatement>();
    statement->Sql = sql;
    ISC_STATUS_ARRAY status{};
    // Preparing reads the metadata inside a transaction: the connection's, or a short one.
    isc_tr_handle trans = Trans;
    const bool own = !trans;
    if (own && isc_start_transaction(status, &trans, 1, &Db, 0, nullptr)) {
        error = errorOf("Could not start transaction", status, QSqlError::TransactionError);
        return nullptr;
    }
    auto fail = [&](const char *what) {
        // The error text is taken first, while status still describes the failed call.
        error = errorOf(what, status, QSqlError::StatementError);
        statement->Drop();
        if (own) {
            ISC_STATUS_ARRAY ignored{};
            isc_commit_transaction(ignored, &trans);
        }
        return nullptr;
    };
    if (isc_dsql_allocate_statement(status, &Db, &statement->Handle))
        return fail("Could not allocate statement");
    const QByteArray text = sql.toUtf8();
    if (isc_dsql_prepare(status, &trans, &statement->Handle, 0, text.constData(), SQL_DIALECT_V6,
                         statement->Out.Da()))
        return fail("Could not prepare statement");
    // The first call had room for one column only; with more, the descriptor grows and is
    // described again.
    if (statement->Out.NeedsMore()) {
        statement->Out.Allocate(statement->Out.Count());
        if (isc_dsql_describe(status, &statement->Handle, SQL_DIALECT_V6, statement->Out.Da()))
            return fail("Could not describe statement");
    }
    if (isc_dsql_describe_bind(status, &statement->Handle, SQL_DIALECT_V6, statement->In.Da()))
        return fail("Could not describe input statement");
    if (statement->In.NeedsMore()) {
        statement->In.Allocate(statement->In.Count());
        if (isc_dsql_describe_bind(status, &statement->Handle, SQL_DIALECT_V6, statement->In.Da()))
            return fail("Could not describe input statement");
    }
    // Buffers come after the last describe, because Allocate clears the header and with it the
    // buffer pointers.
    statement->In.Bind();
    statement->Out.Bind();

    char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    if (isc_dsql_sql_info(status, &statement->Handle, 1, &item, sizeof buffer, buffer))
        return fail("Could not get query info");
    // The reply is one item byte, a two-byte length and then the value. Length bytes 4, 0 mean 4,
    // so the type is read from the four bytes starting at index 3.
    const short length = static_cast<short>(isc_vax_integer(&buffer[1], 2));
    statement->Type = static_cast<int>(isc_vax_integer(&buffer[3], length));
    if (own && isc_commit_transaction(status, &trans))
        return fail("Unable to commit transaction");

    {
        QMutexLocker lock(&countsMutex);
        // Counts real preparations only; a statement taken from the pool returned earlier.
        ++prepareCounts()[sql];
    }
    // All holds weak references, which keep nothing alive, so entries of vanished statements are
    // cleared out here.
    std::erase_if(All, [](const auto &weak) { return weak.expired(); });
    All.push_back(statement);
    return statement;
}

void TFirebirdDriver::TPrivate::Release(std::shared_ptr<TFirebirdStatement> statement)
{
    // Nothing is pooled once the statement is dropped or the database is detached.
    if (!statement || !statement->Handle || !Db)
        return;
    // Pooled statements have no open cursor, so the next holder can execute at once.
    statement->CloseCursor();
    // The pool is emptied as a whole, not by age: with 512 idle statements, the next release drops
    // those 512 and keeps only the new one.
    if (Idle.size() >= IdleLimit) {
        for (auto &kept : Idle)
            kept->Drop();
        Idle.clear();
    }
    Idle.insert(statement->Sql, std::move(statement));
}

// ---- The result of one statement

class TFirebirdResult : public QSqlResult {
public:
    TFirebirdResult(const TFirebirdDriver *driver, TFirebirdDriver::TPrivate *connection)
        : QSqlResult(driver), FConnection(connection)
    {
        // Lets the connection reach this result when it closes.
        FConnection->Results.insert(this);
    }
    ~TFirebirdResult() override
    {
        Detach();
        if (FConnection)
            FConnection->Results.remove(this);
    }

    // Gives the statement back and ends a transaction of its own (the connection is closing or
    // the result is done).
    void Detach()
    {
        if (!FConnection)
            return;
        // The cursor closes before the transaction it reads in ends, and the statement is given
        // back only after both.
        if (FStatement)
            FStatement->CloseCursor();
        EndLocalTransaction();
        FConnection->Release(std::move(FStatement));
        FStatement.reset();
    }
    void Orphan()
    {
        // Detach needs the connection, so the pointer is cleared after it. From then on Usable is
        // false and the destructor leaves the connection alone.
        Detach();
        FConnection = nullptr;
    }

protected:
    bool prepare(const QString &query) override
    {
        if (!Usable())
            return false;
        // Giving the old statement back first lets a repeated prepare of the same text find it in
        // the pool.
        Detach();
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        QSqlError error;
        FStatement = FConnection->Acquire(query, error);
        if (!FStatement) {
            setLastError(error);
            return false;
        }
        // Makes Qt treat a procedure with output values as a query whose rows can be fetched.
        setSelect(FStatement->ReturnsRows());
        return true;
    }

    bool reset(const QString &query) override { return prepare(query) && exec(); }

    bool exec() override
    {
        // After the connection was closed there is no statement here, so the query must be
        // prepared again even if the connection is reopened.
        if (!Usable() || !FStatement)
            return false;
        setActive(false);
        setAt(QSql::BeforeFirstRow);
        FRows.clear();
        FCurrent.clear();
        FRead = 0;
        FProcedureRowRead = false;
        // A statement cannot be executed again while its former cursor is open; the transaction of
        // the former run ends next.
        FStatement->CloseCursor();
        EndLocalTransaction();

        ISC_STATUS_ARRAY status{};
        // Execution and blob access both use FTrans, whichever transaction it stands for.
        FTrans = FConnection->Trans;
        if (!FTrans) {
            if (isc_start_transaction(status, &FLocalTrans, 1, &FConnection->Db, 0, nullptr)) {
                setLastError(errorOf("Could not start transaction", status, QSqlError::TransactionError));
                return false;
            }
            FTrans = FLocalTrans;
        }
        // Binding follows the start of the transaction because blob parameters are written to the
        // database inside it.
        if (!BindValues()) {
            EndLocalTransaction(false);
            return false;
        }
        // A procedure delivers its single row straight into the output buffers, with no cursor;
        // other statements with output are fetched through one.
        const bool procedure = FStatement->Type == isc_info_sql_stmt_exec_procedure;
        const ISC_STATUS result =
            procedure ? isc_dsql_execute2(status, &FTrans, &FStatement->Handle, SQL_DIALECT_V6, FStatement->In.Da(),
                                          FStatement->Out.Count() > 0 ? FStatement->Out.Da() : nullptr)
                      : isc_dsql_execute(status, &FTrans, &FStatement->Handle, SQL_DIALECT_V6, FStatement->In.Da());
        {
            QMutexLocker lock(&countsMutex);
            // Counted before the outcome is checked, so failed executions are included.
            ++executeCounts()[FStatement->Sql];
        }
        if (result) {
            setLastError(errorOf("Unable to execute query", status, QSqlError::StatementError));
            EndLocalTransaction(false);
            return false;
        }
        FStatement->CursorOpen = !procedure && FStatement->Out.Count() > 0;
        // A statement without rows commits its own transaction at once, and a failed commit fails
        // exec. With rows the transaction stays open, since fetching rows and reading blobs need
        // it.
        if (!isSelect()) {
            FStatement->CloseCursor();
            if (!EndLocalTransaction())
                return false;
        }
        setActive(true);
        return true;
    }

    void detachFromResultSet() override
    {
        // Unlike Detach, this keeps the prepared statement, so the query can be executed again
        // without preparing.
        if (FStatement)
            FStatement->CloseCursor();
        EndLocalTransaction();
    }

    QVariant data(int column) override
    {
        // The positions before the first and after the last row are negative and have no data.
        if (!isForwardOnly() && (at() < 0 || at() >= static_cast<int>(FRows.size())))
            return QVariant();
        const QVariantList &row = isForwardOnly() ? FCurrent : FRows[at()];
        return column >= 0 && column < row.size() ? row[column] : QVariant();
    }

    bool isNull(int column) override { return data(column).isNull(); }

    bool fetch(int index) override
    {
        if (index < 0 || !isActive() || !isSelect())
            return false;
        if (!isForwardOnly()) {
            // Reads just as far as asked and stores every row for going back: with two rows
            // stored, fetch(5) reads four more.
            while (static_cast<int>(FRows.size()) <= index) {
                QVariantList row;
                if (!ReadRow(row)) {
                    setAt(QSql::AfterLastRow);
                    return false;
                }
                FRows.push_back(std::move(row));
            }
            setAt(index);
            return true;
        }
        // FCurrent holds row FRead - 1 and earlier rows are gone. After three rows, fetch(2)
        // succeeds without reading, while fetch(1) fails.
        if (index < FRead - 1)
            return false;
        while (FRead <= index) {
            if (!ReadRow(FCurrent)) {
                setAt(QSql::AfterLastRow);
                return false;
            }
            ++FRead;
        }
        setAt(index);
        return true;
    }

    bool fetchFirst() override { return fetch(0); }
    // Before the first row at() is negative, so the first call asks for row 0.
    bool fetchNext() override { return fetch(at() < 0 ? 0 : at() + 1); }
    bool fetchLast() override
    {
        if (!isActive() || !isSelect())
            return false;
        if (!isForwardOnly()) {
            QVariantList row;
            while (ReadRow(row))
                FRows.push_back(std::move(row));
            if (FRows.empty())
                return false;
            setAt(static_cast<int>(FRows.size()) - 1);
            return true;
        }
        // Read into a separate list, so FCurrent still holds the last real row when the end is
        // reached.
        QVariantList row;
        // Rows fetched earlier count too: a result already standing on its last row still
        // succeeds.
        bool any = FRead > 0;
        while (ReadRow(row)) {
            FCurrent = std::move(row);
            ++FRead;
            any = true;
        }
        if (!any)
            return false;
        setAt(FRead - 1);
        return true;
    }

    // Qt reads -1 as an unknown size; the number of rows is not known before all are fetched.
    int size() override { return -1; }

    int numRowsAffected() override
    {
        if (!FStatement || !FStatement->Handle)
            return -1;
        char kind;
        switch (FStatement->Type) {
        case isc_info_sql_stmt_select: kind = isc_info_req_select_count; break;
        case isc_info_sql_stmt_update: kind = isc_info_req_update_count; break;
        case isc_info_sql_stmt_delete: kind = isc_info_req_delete_count; break;
        case isc_info_sql_stmt_insert: kind = isc_info_req_insert_count; break;
        // Other kinds, procedure calls among them, have no count to pick, so the answer is
        // unknown.
        default: return -1;
        }
        char item = isc_info_sql_records;
        char buffer[64] = {};
        ISC_STATUS_ARRAY status{};
        if (isc_dsql_sql_info(status, &FStatement->Handle, 1, &item, sizeof buffer, buffer))
            return -1;
        // Skips the item byte and the two-byte total length. What follows is a run of counters,
        // each a type byte, a two-byte length and a value, up to isc_info_end; the one matching
        // the statement's kind is returned.
        for (char *p = buffer + 3; p < buffer + sizeof buffer && *p != isc_info_end;) {
            const char type = *p++;
            const short length = static_cast<short>(isc_vax_integer(p, 2));
            p += 2;
            const int value = static_cast<int>(isc_vax_integer(p, length));
            p += length;
            if (type == kind)
                return value;
        }
        return -1;
    }

    QSqlRecord record() const override
    {
        QSqlRecord record;
        if (!isActive() || !isSelect() || !FStatement)
            return record;
        for (int i = 0; i < FStatement->Out.Count(); ++i) {
            const XSQLVAR &var = FStatement->Out.Var(i);
            // The alias is used, so an expression or a renamed column appears under the name given
            // in the query.
            QSqlField field(QString::fromUtf8(var.aliasname, var.aliasname_length).simplified(),
                            QMetaType(typeOf(var)), QString::fromUtf8(var.relname, var.relname_length));
            field.setLength(var.sqllen);
            // sqlscale is negative for decimals: -2 gives a precision of 2.
            field.setPrecision(std::abs(var.sqlscale));
            record.append(field);
        }
        return record;
    }

    QVariant handle() const override
    {
        static const isc_stmt_handle none = 0;
        // QVariant copies the handle value; it is zero when no statement is held.
        return QVariant(QMetaType::fromType<isc_stmt_handle>(), FStatement ? &FStatement->Handle : &none);
    }

private:
    bool Usable() const { return FConnection && driver() && driver()->isOpen() && !driver()->isOpenError(); }

    // Commits (or rolls back) the transaction this result started for itself, if any.
    bool EndLocalTransaction(bool commit = true)
    {
        // FLocalTrans is zero when the work ran in the connection's transaction, which is not for
        // a result to end.
        if (!FLocalTrans)
            return true;
        ISC_STATUS_ARRAY status{};
        if (commit ? isc_commit_transaction(status, &FLocalTrans) : isc_rollback_transaction(status, &FLocalTrans)) {
            setLastError(errorOf("Unable to commit transaction", status, QSqlError::TransactionError));
            ISC_STATUS_ARRAY ignored{};
            // A local transaction whose commit failed is rolled back here, as no caller could
            // reach it to do so.
            isc_rollback_transaction(ignored, &FLocalTrans);
            FLocalTrans = 0;
            return false;
        }
        FLocalTrans = 0;
        return true;
    }

    bool BindValues()
    {
        TDescriptor &in = FStatement->In;
        const QVariantList values = boundValues();
        // Too many values are refused, while missing ones are bound as null by the loop below.
        if (values.size() > in.Count()) {
            setLastError(QSqlError(QStringLiteral("Parameter mismatch"),
                                   QStringLiteral("%1 parameters expected, %2 given").arg(in.Count()).arg(values.size()),
                                   QSqlError::StatementError));
            return false;
        }
        for (int i = 0; i < in.Count(); ++i) {
            XSQLVAR &var = in.Var(i);
            const QVariant value = i < values.size() ? values[i] : QVariant();
            if (IsNullValue(value)) {
                *var.sqlind = -1;
                continue;
            }
            *var.sqlind = 0;
            // For a fixed-point target: 19.99 with sqlscale -2 becomes floor(0.5 + 1999) = 1999.
            // Adding the half absorbs binary rounding that a plain cast would cut down to 1998;
            // exact halves go up, so -1.5 becomes -1.
            const double factor = std::pow(10.0, -var.sqlscale);
            auto scaled = [&] { return std::floor(0.5 + value.toDouble() * factor); };
            switch (var.sqltype & ~1) {
            case SQL_INT64:
                *reinterpret_cast<qint64 *>(var.sqldata) =
                    var.sqlscale < 0 ? static_cast<qint64>(scaled()) : value.toLongLong();
                break;
            case SQL_LONG:
                *reinterpret_cast<qint32 *>(var.sqldata) =
                    var.sqlscale < 0 ? static_cast<qint32>(scaled()) : static_cast<qint32>(value.toInt());
                break;
            case SQL_SHORT:
                *reinterpret_cast<short *>(var.sqldata) =
                    var.sqlscale < 0 ? static_cast<short>(scaled()) : static_cast<short>(value.toInt());
                break;
            case SQL_FLOAT: *reinterpret_cast<float *>(var.sqldata) = static_cast<float>(value.toDouble()); break;
            case SQL_DOUBLE: *reinterpret_cast<double *>(var.sqldata) = value.toDouble(); break;
            case SQL_TIMESTAMP:
                *reinterpret_cast<ISC_TIMESTAMP *>(var.sqldata) = toTimeStamp(value.toDateTime());
                break;
            case SQL_TYPE_TIME:
                *reinterpret_cast<ISC_TIME *>(var.sqldata) = ISC_TIME(QTime(0, 0).msecsTo(value.toTime()) * 10);
                break;
            case SQL_TYPE_DATE:
                *reinterpret_cast<ISC_DATE *>(var.sqldata) = ISC_DATE(BaseDate.daysTo(value.toDate()));
                break;
            case SQL_VARYING: {
                const QByteArray text = value.toString().toUtf8();
                // Limited to sqllen, the room Bind reserved after the length prefix, so the copy
                // stays inside the buffer.
                const short length = static_cast<short>(std::min<qsizetype>(text.size(), var.sqllen));
                *reinterpret_cast<short *>(var.sqldata) = length;
                std::memcpy(var.sqldata + sizeof(short), text.constData(), length);
                break;
            }
            case SQL_TEXT: {
                // Fixed-length text is padded with blanks or cut to exactly sqllen bytes, so the
                // copy below always has enough to read.
                const QByteArray text = value.toString().toUtf8().leftJustified(var.sqllen, ' ', true);
                std::memcpy(var.sqldata, text.constData(), var.sqllen);
                break;
            }
            case SQL_BLOB:
                // The content goes to the server now; the variable receives only the id of the new
                // blob.
                if (!WriteBlob(var, value.toByteArray()))
                    return false;
                break;
            case SQL_BOOLEAN: *reinterpret_cast<FB_BOOLEAN *>(var.sqldata) = value.toBool() ? FB_TRUE : FB_FALSE; break;
            default:
                setLastError(QSqlError(QStringLiteral("Unknown datatype"), QString::number(var.sqltype & ~1),
                                       QSqlError::StatementError));
                return false;
            }
        }
        return true;
    }

    bool WriteBlob(XSQLVAR &var, const QByteArray &bytes)
    {
        ISC_STATUS_ARRAY status{};
        isc_blob_handle blob = 0;
        auto *id = reinterpret_cast<ISC_QUAD *>(var.sqldata);
        // Created in the transaction that will execute the statement, with the id written straight
        // into the parameter buffer.
        if (isc_create_blob2(status, &FConnection->Db, &FTrans, &blob, id, 0, nullptr)) {
            setLastError(errorOf("Unable to create BLOB", status, QSqlError::StatementError));
            return false;
        }
        // A segment length is a 16-bit number, so content is sent in pieces of at most 16383
        // bytes: 40000 bytes go as 16383, 16383 and 7234. Empty content writes no segment and
        // leaves an empty blob, not a null.
        constexpr int chunk = SHRT_MAX / 2;
        for (qsizetype at = 0; at < bytes.size(); at += chunk) {
            const auto length = static_cast<unsigned short>(std::min<qsizetype>(chunk, bytes.size() - at));
            if (isc_put_segment(status, &blob, length, bytes.constData() + at)) {
                setLastError(errorOf("Unable to write BLOB", status, QSqlError::StatementError));
                ISC_STATUS_ARRAY ignored{};
                // Discards the half-written blob instead of closing it.
                isc_cancel_blob(ignored, &blob);
                return false;
            }
        }
        if (isc_close_blob(status, &blob)) {
            setLastError(errorOf("Unable to write BLOB", status, QSqlError::StatementError));
            return false;
        }
        return true;
    }

    QVariant ReadBlob(ISC_QUAD *id)
    {
        ISC_STATUS_ARRAY status{};
        isc_blob_handle blob = 0;
        if (isc_open_blob2(status, &FConnection->Db, &FTrans, &blob, id, 0, nullptr)) {
            setLastError(errorOf("Unable to open BLOB", status, QSqlError::StatementError));
            return QVariant();
        }
        QByteArray bytes;
        char buffer[SHRT_MAX / 2];
        for (;;) {
            unsigned short length = 0;
            const ISC_STATUS result = isc_get_segment(status, &blob, &length, sizeof buffer, buffer);
            // isc_segment means that the segment was longer than the buffer and its rest comes
            // with the next call, so it is no error.
            if (result == 0 || status[1] == isc_segment) {
                bytes.append(buffer, length);
                continue;
            }
            break;
        }
        // Reaching the end of the blob is the one good way out of the loop. Any other status sets
        // the last error and gives a null value, though the row itself is still delivered.
        const bool ok = status[1] == isc_segstr_eof;
        if (!ok)
            setLastError(errorOf("Unable to read BLOB", status, QSqlError::StatementError));
        ISC_STATUS_ARRAY ignored{};
        isc_close_blob(ignored, &blob);
        return ok ? QVariant(bytes) : QVariant();
    }

    // The next row of the open cursor (or the one row of a procedure).
    bool ReadRow(QVariantList &row)
    {
        TDescriptor &out = FStatement->Out;
        if (FStatement->Type == isc_info_sql_stmt_exec_procedure) {
            if (FProcedureRowRead)
                return false;
            // The row came with the execution and is already in the buffers; the flag hands it out
            // once and then reports the end.
            FProcedureRowRead = true;
        } else {
            if (!FStatement->CursorOpen)
                return false;
            ISC_STATUS_ARRAY status{};
            const ISC_STATUS result = isc_dsql_fetch(status, &FStatement->Handle, SQL_DIALECT_V6, out.Da());
            // 100 is the fetch result for no more rows. With the cursor closed, later calls stop
            // at the CursorOpen check.
            if (result == 100) {
                FStatement->CloseCursor();
                return false;
            }
            if (result) {
                setLastError(errorOf("Could not fetch next item", status, QSqlError::StatementError));
                return false;
            }
        }
        row.resize(out.Count());
        for (int i = 0; i < out.Count(); ++i) {
            XSQLVAR &var = out.Var(i);
            if ((var.sqltype & 1) && *var.sqlind) {
                // A null keeps the type of its column, so it agrees with what record() reports.
                row[i] = QVariant(QMetaType(typeOf(var)));
                continue;
            }
            char *buffer = var.sqldata;
            // The inverse of the factor used in binding: a stored 1234 with sqlscale -2 reads as
            // 12.34.
            const double scale = std::pow(10.0, var.sqlscale);
            switch (var.sqltype & ~1) {
            case SQL_VARYING:
                row[i] = QString::fromUtf8(buffer + sizeof(short), *reinterpret_cast<short *>(buffer));
                break;
            // The blanks that pad fixed-length text are kept.
            case SQL_TEXT: row[i] = QString::fromUtf8(buffer, var.sqllen); break;
            case SQL_INT64: {
                const qint64 value = *reinterpret_cast<qint64 *>(buffer);
                row[i] = var.sqlscale < 0 ? QVariant(value * scale) : QVariant(value);
                break;
            }
            case SQL_LONG: {
                const qint32 value = *reinterpret_cast<qint32 *>(buffer);
                row[i] = var.sqlscale < 0 ? QVariant(value * scale) : QVariant(value);
                break;
            }
            case SQL_SHORT: {
                const int value = *reinterpret_cast<short *>(buffer);
                row[i] = var.sqlscale < 0 ? QVariant(value * scale) : QVariant(value);
                break;
            }
            case SQL_FLOAT: row[i] = QVariant(double(*reinterpret_cast<float *>(buffer))); break;
            case SQL_DOUBLE: row[i] = QVariant(*reinterpret_cast<double *>(buffer)); break;
            case SQL_TIMESTAMP: {
                const auto *stamp = reinterpret_cast<ISC_TIMESTAMP *>(buffer);
                // Reverses toTimeStamp. Parts below a millisecond are lost: a stored 10005 gives
                // 1000 ms.
                row[i] = QDateTime(BaseDate.addDays(stamp->timestamp_date),
                                   QTime(0, 0).addMSecs(int(stamp->timestamp_time / 10)));
                break;
            }
            case SQL_TYPE_TIME:
                row[i] = QTime(0, 0).addMSecs(int(*reinterpret_cast<ISC_TIME *>(buffer) / 10));
                break;
            case SQL_TYPE_DATE: row[i] = BaseDate.addDays(*reinterpret_cast<ISC_DATE *>(buffer)); break;
            // Loaded along with the row, while the transaction is still there, so the value does
            // not depend on it later.
            case SQL_BLOB: row[i] = ReadBlob(reinterpret_cast<ISC_QUAD *>(buffer)); break;
            case SQL_BOOLEAN: row[i] = QVariant(*reinterpret_cast<FB_BOOLEAN *>(buffer) != FB_FALSE); break;
            default: row[i] = QVariant(); break;
            }
        }
        return true;
    }

    // Not owned, and null once Orphan has run.
    TFirebirdDriver::TPrivate *FConnection;
    std::shared_ptr<TFirebirdStatement> FStatement;
    isc_tr_handle FLocalTrans = 0;
    // A copy of the connection's handle or of FLocalTrans; transactions are never ended through
    // it.
    isc_tr_handle FTrans = 0;
    std::vector<QVariantList> FRows; // every row read, when the result can go back
    QVariantList FCurrent;          // the row at at(), when it cannot
    // Rows read so far by a forward-only result; exec sets it back to zero.
    int FRead = 0;
    bool FProcedureRowRead = false;
};

void TFirebirdDriver::TPrivate::DropAll()
{
    // Detach closes the cursor and any local transaction but leaves the result registered, so the
    // set does not change during the loop.
    for (TFirebirdResult *result : std::as_const(Results))
        result->Detach();
    Idle.clear();
    for (const auto &weak : All)
        if (auto statement = weak.lock())
            statement->Drop();
    All.clear();
}

// ---- The driver

TFirebirdDriver::TFirebirdDriver(QObject *parent) : TStatementKeepingDriver(parent), d(std::make_unique<TPrivate>())
{
    d->Generation = NextGeneration();
}

TFirebirdDriver::~TFirebirdDriver()
{
    close();
    // Results can outlive the driver. Cutting them off here keeps their destructors from touching
    // TPrivate after it is freed.
    for (TFirebirdResult *result : std::as_const(d->Results))
        result->Orphan();
}

bool TFirebirdDriver::hasFeature(DriverFeature feature) const
{
    // Named placeholders are not claimed, so Qt rewrites them to positional ones before prepare
    // sees the text. QuerySize is not claimed either, in line with size() returning -1.
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB: return true;
    default: return false;
    }
}

bool TFirebirdDriver::open(const QString &db, const QString &user, const QString &password, const QString &host,
                           int port, const QString &options)
{
    if (isOpen())
        close();
    // UTF-8 by default, the encoding this driver uses for statement text, parameters and columns.
    QByteArray characterSet = "UTF8";
    QByteArray role;
    for (const QString &option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = option.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        // Takes everything after the first equals sign, so "NAME=a=b" gives the value "a=b". Names
        // other than the two below are ignored.
        const QByteArray value = option.section(QLatin1Char('='), 1).trimmed().toUtf8();
        if (name == QLatin1String("ISC_DPB_LC_CTYPE"))
            characterSet = value;
        else if (name == QLatin1String("ISC_DPB_SQL_ROLE_NAME"))
            role = value;
    }
    // The connection parameters are a version byte followed by entries of tag, one length byte and
    // value: user SYSDBA adds its tag, 6 and six letters.
    std::vector<char> dpb{isc_dpb_version1};
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.insert(dpb.end(), value.begin(), value.end());
    };
    add(isc_dpb_user_name, user.toUtf8());
    if (!password.isEmpty())
        add(isc_dpb_password, password.toUtf8());
    add(isc_dpb_lc_ctype, characterSet);
    if (!role.isEmpty())
        add(isc_dpb_sql_role_name, role);

    QString path;
    // Host "srv" with port 3050 gives the prefix "srv/3050:". Without a host the path is used
    // alone and the port has no effect.
    if (!host.isEmpty())
        path = host + (port > 0 ? QStringLiteral("/%1").arg(port) : QString()) + QLatin1Char(':');
    path += db;
    const QByteArray file = path.toLocal8Bit();
    ISC_STATUS_ARRAY status{};
    if (isc_attach_database(status, 0, file.constData(), &d->Db, static_cast<short>(dpb.size()), dpb.data())) {
        setLastError(errorOf("Error opening database", status, QSqlError::ConnectionError));
        d->Db = 0;
        setOpenError(true);
        return false;
    }
    // Asked for again on every open and close, since statements survive neither.
    d->Generation = NextGeneration();
    setOpen(true);
    setOpenError(false);
    return true;
}

void TFirebirdDriver::close()
{
    if (!isOpen())
        return;
    // Runs while the database handle is still valid, as closing cursors and ending local
    // transactions need it.
    d->DropAll();
    ISC_STATUS_ARRAY status{};
    // Work that was not committed is rolled back, so callers must commit before closing.
    if (d->Trans)
        isc_rollback_transaction(status, &d->Trans);
    d->Trans = 0;
    isc_detach_database(status, &d->Db);
    d->Db = 0;
    d->Generation = NextGeneration();
    setOpen(false);
    setOpenError(false);
}

// The result keeps a bare pointer to TPrivate, which stays valid until the driver's destructor
// orphans it.
QSqlResult *TFirebirdDriver::createResult() const { return new TFirebirdResult(this, d.get()); }

bool TFirebirdDriver::beginTransaction()
{
    // Transactions do not nest: a second begin returns false and leaves the active one alone.
    if (!isOpen() || isOpenError() || d->Trans)
        return false;
    ISC_STATUS_ARRAY status{};
    if (isc_start_transaction(status, &d->Trans, 1, &d->Db, 0, nullptr)) {
        setLastError(errorOf("Could not start transaction", status, QSqlError::TransactionError));
        d->Trans = 0;
        return false;
    }
    return true;
}

bool TFirebirdDriver::commitTransaction()
{
    if (!isOpen() || isOpenError() || !d->Trans)
        return false;
    ISC_STATUS_ARRAY status{};
    // A refused commit keeps the transaction, so that it can still be rolled back.
    if (isc_commit_transaction(status, &d->Trans)) {
        setLastError(errorOf("Unable to commit transaction", status, QSqlError::TransactionError));
        return false;
    }
    d->Trans = 0;
    return true;
}

bool TFirebirdDriver::rollbackTransaction()
{
    if (!isOpen() || isOpenError() || !d->Trans)
        return false;
    ISC_STATUS_ARRAY status{};
    const bool ok = !isc_rollback_transaction(status, &d->Trans);
    if (!ok)
        setLastError(errorOf("Unable to rollback transaction", status, QSqlError::TransactionError));
    // Cleared even when the rollback failed, unlike in commitTransaction, so a new transaction can
    // be started.
    d->Trans = 0;
    return ok;
}

QVariant TFirebirdDriver::handle() const { return QVariant(QMetaType::fromType<isc_db_handle>(), &d->Db); }

quint64 TFirebirdDriver::Generation() const { return d->Generation; }

QHash<QString, int> TFirebirdDriver::ExecuteCounts()
{
    QMutexLocker lock(&countsMutex);
    // Returns a copy made under the lock, so the caller can read it while other threads go on
    // counting.
    return executeCounts();
}

QHash<QString, int> TFirebirdDriver::PrepareCounts()
{
    QMutexLocker lock(&countsMutex);
    return prepareCounts();
}

void TFirebirdDriver::ResetPrepareCounts()
{
    QMutexLocker lock(&countsMutex);
    // Both tables are cleared together, the execute counts too.
    prepareCounts().clear();
    executeCounts().clear();
}

bool KeepsStatements(const TSqlConnection &connection)
{
    // Only the exact text "True" turns this on; anything else means off.
    return connection.Param(KeepStatementsParam) == QLatin1String("True");
}

void SetKeepStatements(TSqlConnection &connection, bool keep)
{
    // Nothing is reopened when the setting already holds or the connection is not a Firebird one.
    if (KeepsStatements(connection) == keep || connection.SqlDialect() != QLatin1String("Firebird"))
        return;
    // Refused because the change closes the connection, which would end the active transaction.
    if (connection.InTransaction())
        throw ETarvikPersistenceException(QStringLiteral("A conexão possui uma transação ativa."));
    const bool open = connection.Connected();
    connection.Close();
    // Set while closed, so that a connection that was open comes back under the new setting; one
    // that was closed stays closed.
    connection.SetParam(KeepStatementsParam, keep ? QStringLiteral("True") : QStringLiteral("False"));
    if (open)
        connection.Open();
}

} // namespace Tarvik
