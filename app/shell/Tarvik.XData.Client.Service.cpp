#include "Tarvik.XData.Client.Service.h"

#include "Tarvik.Config.Interfaces.h"
#include "uGlobalConfig.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

const QString TXDataRestClient::MsgSemServidor = QStringLiteral("Servidor central não configurado.");

TXDataRestClient::TXDataRestClient(QString AUrl) : FUrl(std::move(AUrl))
{
    if (!FUrl.isEmpty() && !FUrl.contains(QStringLiteral("://")))
        FUrl.prepend(QStringLiteral("http://"));
    while (FUrl.endsWith(QLatin1Char('/')))
        FUrl.chop(1);
}

QJsonValue TXDataRestClient::Chamar(const QByteArray &AMetodo, const QString &ACaminho,
                                    const QList<QPair<QString, QString>> &AQuery, const QByteArray &ACorpo)
{
    if (FUrl.isEmpty())
        throw EXDataClient(MsgSemServidor);
    QUrl url(FUrl + QLatin1Char('/') + ACaminho);
    if (!AQuery.isEmpty()) {
        QUrlQuery query;
        for (const auto &item : AQuery)
            query.addQueryItem(item.first, QString::fromUtf8(QUrl::toPercentEncoding(item.second)));
        url.setQuery(query);
    }
    if (!url.isValid() || url.host().isEmpty())
        throw EXDataClient(QStringLiteral("Endereço inválido do servidor central: %1").arg(FUrl));

    QNetworkAccessManager rede;
    QNetworkRequest pedido(url);
    pedido.setTransferTimeout(TimeoutMs);
    if (!ACorpo.isEmpty())
        pedido.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    std::unique_ptr<QNetworkReply> resposta(rede.sendCustomRequest(pedido, AMetodo, ACorpo));
    QEventLoop laco;
    QObject::connect(resposta.get(), &QNetworkReply::finished, &laco, &QEventLoop::quit);
    if (!resposta->isFinished())
        laco.exec();

    const int status = resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray corpo = resposta->readAll();
    QJsonParseError erroJson{};
    const QJsonDocument json = QJsonDocument::fromJson(corpo, &erroJson);
    if (status == 0)
        throw EXDataClient(QStringLiteral("Falha na conexão com o servidor central: %1").arg(resposta->errorString()));
    if (status >= 400) {
        const QString mensagem = json.object().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
        throw EXDataClient(QStringLiteral("O servidor central respondeu %1: %2")
                               .arg(status)
                               .arg(mensagem.isEmpty() ? QString::fromUtf8(corpo.left(200)).trimmed() : mensagem));
    }
    if (status == 204 || corpo.isEmpty())
        return QJsonValue();
    if (erroJson.error != QJsonParseError::NoError)
        throw EXDataClient(QStringLiteral("Resposta inválida do servidor central."));
    if (json.isObject() && json.object().contains(QStringLiteral("value")))
        return json.object().value(QStringLiteral("value"));
    if (json.isArray())
        return json.array();
    return json.object();
}

QJsonValue TXDataServiceProxy::Get(const QString &AOperacao, const QList<QPair<QString, QString>> &AQuery)
{
    return FClient.Chamar("GET", FContrato.Contrato + QLatin1Char('/') + AOperacao, AQuery);
}

QJsonValue TXDataServiceProxy::Post(const QString &AOperacao, const QByteArray &ACorpo)
{
    return FClient.Chamar("POST", FContrato.Contrato + QLatin1Char('/') + AOperacao, {}, ACorpo);
}

bool TXDataService::Servidor(QString &AServidor, int &APorta)
{
    std::shared_ptr<Tarvik::IXDataConfig> config;
    try {
        config = GlobalConfig().XDataConfig();
    } catch (const std::exception &) {
        return false; // not registered: no central server
    }
    bool producao = true;
    try {
        if (const auto aplicacao = GlobalConfig().ApplicationConfig())
            producao = aplicacao->InProduction();
    } catch (const std::exception &) {
    }
    if (!config)
        return false;
    AServidor = producao ? config->ProdServer() : config->TestServer();
    APorta = producao ? config->ProdPort() : config->TestPort();
    return !AServidor.isEmpty();
}

QString TXDataService::BaseUrl(const TXDataContrato &AContrato)
{
    QString servidor;
    int porta = 0;
    if (!Servidor(servidor, porta))
        return {};
    return QStringLiteral("%1:%2/%3").arg(servidor).arg(porta).arg(AContrato.Base);
}

void TXDataService::InvokeService(const TXDataContrato &AContrato, const std::function<void(const TXServiceArgs &)> &AProc,
                                  bool AWithThread)
{
    const QString url = BaseUrl(AContrato);
    auto invocar = [url, AContrato, AProc] {
        TXDataRestClient cliente(url);
        TXDataServiceProxy servico(cliente, AContrato);
        TXServiceArgs args;
        args.AClient = &cliente;
        args.AService = &servico;
        AProc(args);
    };
    if (!AWithThread) {
        invocar();
        return;
    }
    QThread *thread = QThread::create([invocar] {
        try {
            invocar();
        } catch (...) {
            // Errors outside the error procedure's reach end the thread, not the program.
        }
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
