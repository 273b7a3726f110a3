#pragma once
// A QtSql driver for PostgreSQL over libpq whose prepared statements live as long as their
// connection. Qt's own driver prepares with PREPARE and runs EXECUTE texts with the values
// written into them, and releases the statement with its query; here each statement text is
// prepared once per connection as a server-side statement and every execution sends the values
// as parameters, apart from the text.
//
// Values go in and come out as Qt's PostgreSQL driver gives them (same types, nulls, numbers,
// dates, bytes, error texts and codes), so the code above the driver does not change.
// TSqlConnection opens every PostgreSQL connection with this driver.

#include "Tarvik.Persistence.KeptStatements.h"

#include <QHash>
#include <QString>

#include <memory>

namespace Tarvik {

class TPostgresDriver : public TStatementKeepingDriver {
public:
    explicit TPostgresDriver(QObject *parent = nullptr);
    ~TPostgresDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // The connection's PGconn*, as Qt's driver answers it.
    QVariant handle() const override;
    quint64 Generation() const override;

    // How many times each statement text was prepared by any connection of this driver since the
    // last reset (for tests and benchmarks that count the server's work).
    static QHash<QString, int> PrepareCounts();
    static void ResetPrepareCounts();

    struct TPrivate;

private:
    std::unique_ptr<TPrivate> d;
};

} // namespace Tarvik
