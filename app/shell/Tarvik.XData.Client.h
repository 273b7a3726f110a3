#pragma once
// The generic entity client over "http://server:port/zar" (the production or test pair of
// IXDataConfig); without a host every call fails with EXDataClient and sends nothing.

#include "Tarvik.XData.Client.Interfaces.h"
#include "Tarvik.XData.Client.Service.h"

class TTarvikXDataClient : public IXDataClient {
public:
    TTarvikXDataClient();
    // The base address as given ("http://127.0.0.1:2001/zar").
    explicit TTarvikXDataClient(const QString &AUrl);

    QString Url() const { return FClient->Url(); }

    QJsonObject Get(const QString &AClazz, const QVariant &AIdValue) override;
    QJsonArray List(const QString &AClazz, const QString &AQuery) override;
    QJsonObject Post(const QString &AClazz, const QJsonObject &AEntity) override;
    QJsonObject Put(const QString &AClazz, const QJsonObject &AEntity) override;
    void Delete(const QString &AClazz, const QJsonObject &AEntity) override;

private:
    std::unique_ptr<TXDataRestClient> FClient;
};
