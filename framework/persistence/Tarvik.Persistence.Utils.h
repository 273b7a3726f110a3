#pragma once
// Database chores the ORM does not offer: sequences, the server's clock, the engine version,
// where the database lives, and cloning a connection for another thread.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QDate>
#include <QDateTime>

#include <cstdint>
#include <memory>

namespace Tarvik {

struct RDBConnectionParams {
    QString Hostname;
    QString Database;
    QString User;
    QString Password;
    int32_t Port = 0;
};

class TPersistenceUtils {
public:
    static int32_t SequenceValue(const IDBConnectionPtr &AConnection, const QString &ASequenceName, bool AIncValue);
    static void SetSequenceValue(const IDBConnectionPtr &AConnection, const QString &ASequenceName, int32_t AValue);
    static QDate getData(const IQueryPtr &query);
    static QDateTime getDataHora(const IQueryPtr &query);
    static QString getVersaoBanco(const IQueryPtr &query);
    static std::unique_ptr<TSqlConnection> CloneConnection(const TSqlConnection &AConnection);
    static RDBConnectionParams GetDBConnectionParams(const IDBConnectionPtr &AConnection);
    static QString getPathBanco(const IDBConnectionPtr &AConnection);
    static void SetDBConnectionParams(const IDBConnectionPtr &AConnection, const RDBConnectionParams &AConnectionParams);
};

} // namespace Tarvik
