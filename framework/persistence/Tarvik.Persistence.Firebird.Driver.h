#pragma once
// A QtSql driver for Firebird over the client library whose prepared statements outlive the
// transactions they ran in. Qt's own Firebird driver ties each prepared statement to the
// transaction it was prepared in, so a batch that commits once per item prepares every statement
// again for every item; here a statement text is prepared once per connection and handed again to
// whoever prepares the same text, each execution running in the connection's current transaction
// (or, outside one, in a transaction of its own, as Qt's driver does).
//
// Values go in and come out as Qt's Firebird driver gives them (same types, nulls, scaled
// numbers as double, text blobs as bytes), so the code above the driver does not change.
// TSqlConnection opens a Firebird connection with this driver while its parameter
// "KeepStatements" is "True" (SetKeepStatements); the object manager then keeps its prepared
// statements across transactions too.

#include "Tarvik.Persistence.KeptStatements.h"

#include <QHash>
#include <QString>

#include <memory>

namespace Tarvik {

class TSqlConnection;

// Switches a connection to kept statements or back: it closes and, if it was open, opens again
// with the other driver. No transaction may be open. Only Firebird connections change.
void SetKeepStatements(TSqlConnection &connection, bool keep);
bool KeepsStatements(const TSqlConnection &connection);

class TFirebirdDriver : public TStatementKeepingDriver {
public:
    explicit TFirebirdDriver(QObject *parent = nullptr);
    ~TFirebirdDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &db, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    // The attachment's isc_db_handle, as Qt's driver answers it.
    QVariant handle() const override;

    quint64 Generation() const override;

    // How many times each statement text was prepared by any connection of this driver since the
    // last reset (for tests and benchmarks that count the client's work).
    static QHash<QString, int> PrepareCounts();
    // How many times each statement text was executed, likewise.
    static QHash<QString, int> ExecuteCounts();
    static void ResetPrepareCounts();

    struct TPrivate;

private:
    std::unique_ptr<TPrivate> d;
};

} // namespace Tarvik
