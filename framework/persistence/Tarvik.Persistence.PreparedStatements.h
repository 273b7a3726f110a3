#pragma once
// Statements kept prepared on one connection for whoever works on it next. A pooled connection
// serves one unit of work after another (a request each); keeping its statements spares every
// unit the server round trips of preparing and releasing the same texts again.

#include "Tarvik.Persistence.Connection.h"

#include <QHash>
#include <QString>

#include <memory>

class QSqlQuery;

namespace Tarvik {

class TPreparedStatements {
public:
    // The statement kept for the text, or null when none is kept or the kept one is still in use
    // by another holder (the caller then prepares one and keeps it instead).
    // serial: the validity stamp of the connection's state; a change drops every kept statement.
    std::shared_ptr<QSqlQuery> Find(const QString &sql, quint64 serial);
    // Keeps the statement for the text, in place of any kept before.
    void Keep(const QString &sql, std::shared_ptr<QSqlQuery> statement);
    void Clear();
    int Count() const { return int(FStatements.size()); }

private:
    QHash<QString, std::shared_ptr<QSqlQuery>> FStatements;
    quint64 FSerial = 0;
};

// An adapter whose connection keeps its prepared statements across units of work; they go when
// the connection is closed through it or destroyed.
class TStatementKeepingConnectionAdapter : public TFireDacConnectionAdapter {
public:
    explicit TStatementKeepingConnectionAdapter(std::unique_ptr<TSqlConnection> connection);
    ~TStatementKeepingConnectionAdapter();

    void Disconnect() override;
    TPreparedStatements &Statements() { return FStatements; }

private:
    TPreparedStatements FStatements;
};

} // namespace Tarvik
