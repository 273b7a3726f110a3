#include "Tarvik.XData.Postgres.h"

#include "Tarvik.Persistence.Exceptions.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace Tarvik {

PGconn *PostgresHandle(const QSqlDatabase &ADatabase)
{
    if (!ADatabase.driver())
        return nullptr;
    const QVariant handle = ADatabase.driver()->handle();
    // The driver hands out its PGconn* (as "PGconn*" or, named by the compiler, "pg_conn*").
    const QByteArray type = handle.isValid() ? QByteArray(handle.typeName()) : QByteArray();
    return type == "PGconn*" || type == "pg_conn*" ? *static_cast<PGconn *const *>(handle.constData()) : nullptr;
}

void TPostgresCopyRows::AddField(const QString &AText)
{
    if (FRowStarted)
        FData += '\t';
    FRowStarted = true;
    const QByteArray utf8 = AText.toUtf8();
    // Runs without a character to escape go in one piece.
    const char *run = utf8.constData();
    const char *const end = run + utf8.size();
    for (const char *at = run; at != end; ++at) {
        // Every character to escape sorts at or below the backslash.
        if (static_cast<unsigned char>(*at) > '\\')
            continue;
        char escaped;
        switch (*at) {
        case '\\':
            escaped = '\\';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        default:
            continue;
        }
        FData.append(run, at - run);
        FData += '\\';
        FData += escaped;
        run = at + 1;
    }
    FData.append(run, end - run);
}

void TPostgresCopyRows::EndRow()
{
    FData += '\n';
    FRowStarted = false;
}

namespace {

using TResult = std::unique_ptr<PGresult, decltype(&PQclear)>;

[[noreturn]] void raiseCopyError(PGconn *connection, const PGresult *result, const QString &sql)
{
    const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(connection)).trimmed();
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    throw ESqlError(message.isEmpty() ? QString::fromUtf8(PQerrorMessage(connection)).trimmed() : message,
                    QString::fromLatin1(state ? state : ""), sql);
}

} // namespace

void CopyRows(PGconn *AConnection, const QString &ATable, const QStringList &AColumns, const TPostgresCopyRows &ARows)
{
    const QString sql = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(ATable, AColumns.join(QStringLiteral(", ")));
    {
        const TResult started(PQexec(AConnection, sql.toUtf8().constData()), &PQclear);
        if (!started || PQresultStatus(started.get()) != PGRES_COPY_IN)
            raiseCopyError(AConnection, started.get(), sql);
    }
    // In pieces: libpq takes an int length.
    constexpr qsizetype Piece = 1 << 20;
    const QByteArray &data = ARows.Data();
    bool sent = true;
    for (qsizetype at = 0; sent && at < data.size(); at += Piece)
        sent = PQputCopyData(AConnection, data.constData() + at, int(std::min(Piece, data.size() - at))) == 1;
    // Ended either way, so that the connection leaves the copy state; an end with an error
    // message makes the server refuse the copy.
    const int ended = PQputCopyEnd(AConnection, sent ? nullptr : "envio interrompido");
    TResult failure(nullptr, &PQclear);
    bool stillCopying = false;
    while (PGresult *result = PQgetResult(AConnection)) {
        TResult owned(result, &PQclear);
        const ExecStatusType status = PQresultStatus(result);
        // A copy whose end never reached the server (a lost connection) answers so forever.
        stillCopying = status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
        if (status != PGRES_COMMAND_OK && !failure && !stillCopying)
            failure = std::move(owned);
        if (stillCopying)
            break;
    }
    if (failure)
        raiseCopyError(AConnection, failure.get(), sql);
    if (!sent || ended != 1 || stillCopying)
        raiseCopyError(AConnection, nullptr, sql);
}

} // namespace Tarvik
