#pragma once
// Upload of one LOG_GERAL record to the central log service (POST /logservice/XLogService/Log with
// {"ALog":{…}}); the Boolean answer goes to the callback, a failure as text to the error callback.

#include "Tarvik.XData.Client.Service.h"

#include <QDateTime>
#include <QJsonObject>

#include <optional>

// The record as the central service takes it.
struct TLogGeralSyncDTO {
    int32_t Id = 0;
    QDateTime DataHora;
    QString Usuario;
    QString Tipo;
    QString Subtipo;
    QString Historico;
    QString Sistema;
    QString VersaoSistema;
    int32_t VersaoBanco = 0;
    QString EstacaoSerialHd;
    QString EstacaoSistemaOperacional;
    QString EstacaoIp;
    QString EstacaoHostname;
    std::optional<QDateTime> SyncDataHoraCliente;
    int32_t SyncQtdTentativas = 0;
    QString SyncHistoricoTentativas;
    QString Erro;
    QString Modulo;
    QString PathBanco;
    int32_t VersaoSistemaBuild = 0;
    QString EstacaoUsername;

    QJsonObject ToJson() const;
};

using TErrorCallBackProc = std::function<void(const QString &AErro)>;

class TXLogService {
public:
    static const TXDataContrato Contrato;

    static void LogSync(bool AWithThread, const TLogGeralSyncDTO &ALog, const std::function<void(bool)> &ACallback,
                        const TErrorCallBackProc &AErrorCallback);
    static void LogSync(const TLogGeralSyncDTO &ALog, const std::function<void(bool)> &ACallback);
};
