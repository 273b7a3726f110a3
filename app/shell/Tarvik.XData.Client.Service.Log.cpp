/*
 * Sends one log record to the central service as JSON and reports the outcome through callbacks.
 * The record is serialised on the calling thread, then InvokeService runs the request, on a thread
 * or directly as AWithThread says. One call reaches at most one of the two callbacks.
 */
#include "Tarvik.XData.Client.Service.Log.h"

#include <QJsonDocument>

const TXDataContrato TXLogService::Contrato{QStringLiteral("LogService"), QStringLiteral("logservice"),
                                            QStringLiteral("XLogService")};

namespace {
QJsonValue logDataHora(const QDateTime &AValor)
{
    // Milliseconds and time zone are dropped: 14:07:09.850 goes out as 14:07:09. An invalid time
    // becomes JSON null, so the key stays in the object.
    return AValor.isValid() ? QJsonValue(AValor.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) : QJsonValue();
}
} // namespace

QJsonObject TLogGeralSyncDTO::ToJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("Id"), Id);
    json.insert(QStringLiteral("DataHora"), logDataHora(DataHora));
    json.insert(QStringLiteral("Usuario"), Usuario);
    json.insert(QStringLiteral("Tipo"), Tipo);
    json.insert(QStringLiteral("Subtipo"), Subtipo);
    json.insert(QStringLiteral("Historico"), Historico);
    json.insert(QStringLiteral("Sistema"), Sistema);
    json.insert(QStringLiteral("VersaoSistema"), VersaoSistema);
    json.insert(QStringLiteral("VersaoBanco"), VersaoBanco);
    json.insert(QStringLiteral("EstacaoSerialHd"), EstacaoSerialHd);
    json.insert(QStringLiteral("EstacaoSistemaOperacional"), EstacaoSistemaOperacional);
    json.insert(QStringLiteral("EstacaoIp"), EstacaoIp);
    json.insert(QStringLiteral("EstacaoHostname"), EstacaoHostname);
    // Both an unset optional and an invalid time inside it end up as null.
    json.insert(QStringLiteral("SyncDataHoraCliente"), SyncDataHoraCliente ? logDataHora(*SyncDataHoraCliente) : QJsonValue());
    json.insert(QStringLiteral("SyncQtdTentativas"), SyncQtdTentativas);
    json.insert(QStringLiteral("SyncHistoricoTentativas"), SyncHistoricoTentativas);
    json.insert(QStringLiteral("Erro"), Erro);
    json.insert(QStringLiteral("Modulo"), Modulo);
    json.insert(QStringLiteral("PathBanco"), PathBanco);
    json.insert(QStringLiteral("VersaoSistemaBuild"), VersaoSistemaBuild);
    json.insert(QStringLiteral("EstacaoUsername"), EstacaoUsername);
    return json;
}

void TXLogService::LogSync(bool AWithThread, const TLogGeralSyncDTO &ALog, const std::function<void(bool)> &ACallback,
                           const TErrorCallBackProc &AErrorCallback)
{
    // Built before the launch so that the task owns its bytes; ALog is only a reference and may be
    // gone when a thread gets to run.
    const QByteArray corpo = QJsonDocument(QJsonObject{{QStringLiteral("ALog"), ALog.ToJson()}}).toJson(QJsonDocument::Compact);
    TXDataService::InvokeService(
        Contrato,
        [corpo, ACallback, AErrorCallback](const TXServiceArgs &AArgs) {
            // False here means the service answered so; a failed request takes the error path
            // instead.
            bool gravou = false;
            try {
                gravou = AArgs.Service().Post(QStringLiteral("Log"), corpo).toBool();
            } catch (const Tarvik::Exception &e) {
                if (AErrorCallback)
                    AErrorCallback(e.Message());
                // Leaves before the success callback, which would otherwise report a failed
                // request as an answer.
                return;
            }
            // Outside the try, so an exception thrown by the callback itself is not reported as a
            // request failure.
            if (ACallback)
                ACallback(gravou);
        },
        AWithThread);
}

void TXLogService::LogSync(const TLogGeralSyncDTO &ALog, const std::function<void(bool)> &ACallback)
{
    // Runs threaded with an empty error callback: when the request fails, ACallback is not called
    // and the failure goes unreported.
    LogSync(true, ALog, ACallback, {});
}
