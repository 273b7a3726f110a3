#pragma once
// A small generic entity client of the central server: entities as JSON objects, each class
// served by its data service's generic operations.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariant>

class IXDataClient {
public:
    virtual ~IXDataClient() = default;
    // AClazz: the data service's contract name ("XLogService").
    virtual QJsonObject Get(const QString &AClazz, const QVariant &AIdValue) = 0;
    // AQuery: the query options as a URL query ("$filter=...&$top=10"), or empty.
    virtual QJsonArray List(const QString &AClazz, const QString &AQuery) = 0;
    virtual QJsonObject Post(const QString &AClazz, const QJsonObject &AEntity) = 0;
    virtual QJsonObject Put(const QString &AClazz, const QJsonObject &AEntity) = 0;
    // The entity's "Id" names the row.
    virtual void Delete(const QString &AClazz, const QJsonObject &AEntity) = 0;
};
