#pragma once
// Calls to the maker's central REST server: one REST client per invocation, its base address
// "server:port/base" from IXDataConfig (the production pair while InProduction), the contract's
// operations at /{base}/{Contract}/{Operation} with JSON answers ({"value": …} for scalars and
// lists, {"error":{"message"}} for errors). No host set: nothing is sent, the call fails with a
// text of ours.

#include "Tarvik.Exceptions.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// A failed call to the central server (network, HTTP status, the server's error, no host).
class EXDataClient : public Tarvik::Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EXDataClient"); }
};

// A service contract of the central server: its model name and the route it is served at.
struct TXDataContrato {
    QString Modelo;   // "LogService"
    QString Base;     // "logservice"
    QString Contrato; // "XLogService"
};

// The REST client of one invocation: synchronous calls on the calling thread.
class TXDataRestClient {
public:
    static const QString MsgSemServidor; // no host set for the central server
    static constexpr int TimeoutMs = 30000;

    // AUrl: "http://host:port/base" (a bare host gets "http://").
    explicit TXDataRestClient(QString AUrl);
    QString Url() const { return FUrl; }

    // AMetodo on FUrl + "/" + ACaminho with the query items and, when not empty, the JSON body.
    // The answer's "value" when it has one, else the whole JSON (null for 204). Raises
    // EXDataClient with a Portuguese text on any failure.
    QJsonValue Chamar(const QByteArray &AMetodo, const QString &ACaminho, const QList<QPair<QString, QString>> &AQuery = {},
                      const QByteArray &ACorpo = {});

private:
    QString FUrl;
};

// A contract's operations over one REST client.
class TXDataServiceProxy {
public:
    TXDataServiceProxy(TXDataRestClient &AClient, TXDataContrato AContrato) : FClient(AClient), FContrato(std::move(AContrato)) {}
    QJsonValue Get(const QString &AOperacao, const QList<QPair<QString, QString>> &AQuery = {});
    QJsonValue Post(const QString &AOperacao, const QByteArray &ACorpo);
    const TXDataContrato &Contrato() const { return FContrato; }

private:
    TXDataRestClient &FClient;
    TXDataContrato FContrato;
};

struct TXDataClientArgs {
    TXDataRestClient *AClient = nullptr;
};

struct TXServiceArgs : TXDataClientArgs {
    TXDataServiceProxy *AService = nullptr;
    TXDataServiceProxy &Service() const { return *AService; }
};

class TXDataService {
public:
    // The server and port in force (production pair while InProduction); false without a host.
    static bool Servidor(QString &AServidor, int &APorta);
    // The base address of a contract from the configuration ("%s:%d/%s"); empty without a host.
    static QString BaseUrl(const TXDataContrato &AContrato);
    // Runs AProc with a client and the contract's proxy, on a new thread when AWithThread or on
    // the calling one; client and proxy go afterwards, also when AProc fails.
    static void InvokeService(const TXDataContrato &AContrato, const std::function<void(const TXServiceArgs &)> &AProc,
                              bool AWithThread);
};
