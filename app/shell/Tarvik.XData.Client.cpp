#include "Tarvik.XData.Client.h"


#include <QJsonDocument>
#include <QUrlQuery>

namespace {
QString xdataClientUrl()
{
    QString servidor;
    int porta = 0;
    if (!TXDataService::Servidor(servidor, porta))
        return {};
    return QStringLiteral("http://%1:%2/zar").arg(servidor).arg(porta);
}

QByteArray xdataClientCorpo(const QJsonObject &AEntity)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("Entity"), AEntity}}).toJson(QJsonDocument::Compact);
}

QString xdataClientId(const QJsonValue &AId)
{
    return AId.isDouble() ? QString::number(qint64(AId.toDouble())) : AId.toVariant().toString();
}
} // namespace

TTarvikXDataClient::TTarvikXDataClient() : FClient(std::make_unique<TXDataRestClient>(xdataClientUrl())) {}

TTarvikXDataClient::TTarvikXDataClient(const QString &AUrl) : FClient(std::make_unique<TXDataRestClient>(AUrl)) {}

QJsonObject TTarvikXDataClient::Get(const QString &AClazz, const QVariant &AIdValue)
{
    return FClient->Chamar("GET", AClazz + QStringLiteral("/Get"), {{QStringLiteral("Id"), AIdValue.toString()}}).toObject();
}

QJsonArray TTarvikXDataClient::List(const QString &AClazz, const QString &AQuery)
{
    QList<QPair<QString, QString>> itens;
    for (const auto &item : QUrlQuery(AQuery).queryItems(QUrl::FullyDecoded))
        itens << item;
    return FClient->Chamar("GET", AClazz + QStringLiteral("/List"), itens).toArray();
}

QJsonObject TTarvikXDataClient::Post(const QString &AClazz, const QJsonObject &AEntity)
{
    return FClient->Chamar("POST", AClazz + QStringLiteral("/Post"), {}, xdataClientCorpo(AEntity)).toObject();
}

QJsonObject TTarvikXDataClient::Put(const QString &AClazz, const QJsonObject &AEntity)
{
    return FClient->Chamar("PUT", AClazz + QStringLiteral("/Put"), {}, xdataClientCorpo(AEntity)).toObject();
}

void TTarvikXDataClient::Delete(const QString &AClazz, const QJsonObject &AEntity)
{
    FClient->Chamar("DELETE", AClazz + QStringLiteral("/Delete"),
                    {{QStringLiteral("Id"), xdataClientId(AEntity.value(QStringLiteral("Id")))}});
}
