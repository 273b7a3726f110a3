/*
 * Declares the errors raised by the persistence code, all under ETarvikPersistenceException, so
 * that one handler for that type catches every one of them. Types that need only a message come
 * from TARVIK_EXCEPTION; the others are written out because they fix their own message or carry
 * fields for the handler to inspect. Each of those returns its own name from ClassName as a
 * literal, which has to be changed along with the class name.
 */
#pragma once

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Metadata.Interfaces.h"

#include <QVariant>

namespace Tarvik {

TARVIK_EXCEPTION(ETarvikPersistenceException, ETarvikCoreException)
TARVIK_EXCEPTION(ESqlDialectNotSupported, ETarvikPersistenceException)

// An error the database (or its driver) reported for a statement, passed to the caller as such.
class ESqlError : public ETarvikPersistenceException {
public:
    ESqlError(const QString &message, const QString &nativeCode, const QString &sql)
        : ETarvikPersistenceException(message), NativeCode(nativeCode), Sql(sql)
    {
    }
    QString ClassName() const override { return QStringLiteral("ESqlError"); }
    // The engine's error code (Firebird) or SQLSTATE (PostgreSQL).
    QString NativeCode;
    // Kept apart from the message, so a handler can log the statement without parsing the text.
    QString Sql;
};

class EDBConnectionIsNull : public ETarvikPersistenceException {
public:
    EDBConnectionIsNull() : ETarvikPersistenceException(QStringLiteral("IDBConnection is null")) {}
    QString ClassName() const override { return QStringLiteral("EDBConnectionIsNull"); }
};

class ECommitWithoutStartTransaction : public ETarvikPersistenceException {
public:
    ECommitWithoutStartTransaction()
        : ETarvikPersistenceException(QStringLiteral("Commit transaction without start transaction")) {}
    QString ClassName() const override { return QStringLiteral("ECommitWithoutStartTransaction"); }
};

class ERollbackWithoutStartTransaction : public ETarvikPersistenceException {
public:
    ERollbackWithoutStartTransaction()
        : ETarvikPersistenceException(QStringLiteral("Rollback transaction without start transaction")) {}
    QString ClassName() const override { return QStringLiteral("ERollbackWithoutStartTransaction"); }
};

// A delete refused because other rows depend on the row.
class ERestrictionInDeleteOperation : public ETarvikPersistenceException {
public:
    ERestrictionInDeleteOperation(const QString &ATable, const QVariant &AId,
                                  const QList<RNumberOfDependenteRecords> &ANumberOfDependenteRecords,
                                  const QString &Msg)
        : ETarvikPersistenceException(Msg), Table(ATable), Id(AId),
          NumberOfDependenteRecords(ANumberOfDependenteRecords)
    {
    }
    QString ClassName() const override { return QStringLiteral("ERestrictionInDeleteOperation"); }

    QString Table;
    // A QVariant, so that a key of another type than integer fits.
    QVariant Id;
    QList<RNumberOfDependenteRecords> NumberOfDependenteRecords;
    // The constructor does not fill this; it stays empty until other code assigns it after
    // construction.
    QString NumberOfDependenteRecordsText;
};

} // namespace Tarvik
