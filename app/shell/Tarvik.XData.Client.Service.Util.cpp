/*
 * Asks the central utility service for the external IP address through callbacks, or pings it and
 * returns the answer directly.
 */
#include "Tarvik.XData.Client.Service.Util.h"

const TXDataContrato TXUtilService::Contrato{QStringLiteral("Util"), QStringLiteral("util"), QStringLiteral("UtilService")};

void TXUtilService::IpExterno(const std::function<void(const QString &)> &ACallback,
                              const std::function<void(const QString &)> &AErrorCallback)
{
    TXDataService::InvokeService(
        Contrato,
        [ACallback, AErrorCallback](const TXServiceArgs &AArgs) {
            QString ip;
            try {
                ip = AArgs.Service().Get(QStringLiteral("Ip")).toString();
            } catch (const Tarvik::Exception &e) {
                if (AErrorCallback)
                    AErrorCallback(e.Message());
                return;
            }
            // Reached only after a successful request; on failure the error callback, if given,
            // has already run.
            if (ACallback)
                ACallback(ip);
        },
        true);
}

void TXUtilService::IpExterno(const std::function<void(const QString &)> &ACallback)
{
    IpExterno(ACallback, {});
}

QString TXUtilService::PingSincrono()
{
    QString resposta;
    try {
        // The lambda writes to a local by reference, which holds only because false keeps the call
        // on this thread until it finishes.
        TXDataService::InvokeService(
            Contrato, [&resposta](const TXServiceArgs &AArgs) { resposta = AArgs.Service().Get(QStringLiteral("Ping")).toString(); },
            false);
    } catch (const std::exception &) {
        // Any standard exception becomes an empty answer, so callers need no try of their own.
        return {};
    }
    return resposta;
}
