#pragma once
// What the SQL driver cannot do on a PostgreSQL connection, done through libpq on the driver's
// own connection: COPY of many rows at once. The driver must have no query of its own under way
// on that connection.

#include <QByteArray>
#include <QStringList>

#include <libpq-fe.h>

class QSqlDatabase;
class QVariant;

namespace Tarvik {

// The driver's libpq connection; null when the database is not a QPSQL connection.
PGconn *PostgresHandle(const QSqlDatabase &ADatabase);

// Rows in COPY's text format: fields separated by tabs, rows ended by a newline, backslash,
// tab, newline and carriage return escaped. Texts go as UTF-8 (the driver's client encoding).
class TPostgresCopyRows {
public:
    void AddField(const QString &AText);
    void EndRow();
    bool IsEmpty() const { return FData.isEmpty(); }
    const QByteArray &Data() const { return FData; }

private:
    QByteArray FData;
    bool FRowStarted = false;
};

// COPY ATable (AColumns) FROM STDIN with the rows; raises ESqlError with the server's message when
// the copy fails (in a transaction, the transaction is then aborted).
void CopyRows(PGconn *AConnection, const QString &ATable, const QStringList &AColumns, const TPostgresCopyRows &ARows);

} // namespace Tarvik
