#pragma once
// What the central log service receives and answers: the upload record of a client's log event
// and the three summary records of the dashboards (JSON members in field order).

#include "Tarvik.XData.Json.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Tarvik {

// The upload body: the stored record's fields but for IpExterno; Id (32 bits) is ignored.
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
    std::optional<QDateTime> SyncDataHora;
    std::optional<QDateTime> SyncDataHoraCliente;
    int32_t SyncQtdTentativas = 0;
    QString SyncHistoricoTentativas;
    QString Erro;
    QString Modulo;
    QString PathBanco;
    int32_t VersaoSistemaBuild = 0;
    QString EstacaoUsername;
    QString EstacaoVariaveisAmbiente;
    QString StackModulo;
    QString StackTrace1;
    QString StackTrace2;

    // Members absent or null keep their defaults; unknown members are ignored; a member of the
    // wrong kind (a text where a number goes, a number beyond 32 bits, a date that does not read)
    // raises EXDataHttpError 400.
    static TLogGeralSyncDTO FromJson(const QJsonObject &AJson);
};

struct TLogResumoSyncDTO {
    QString Sistema;
    int32_t QtdErroNao = 0;
    int32_t QtdErroSim = 0;
    int32_t TotalErros = 0;

    TLogResumoSyncDTO(const QString &ASistema, int32_t AQtdErroNao, int32_t AQtdErroSim, int32_t ATotalErros);
    TJsonText ToJson() const;
};

struct TLogResumoLogDataSyncDTO {
    QString Sistema;
    int32_t QtdErroDiaSim = 0;
    int32_t QtdErroDiaNao = 0;
    int32_t QtdErroOntemSim = 0;
    int32_t QtdErroOntemNao = 0;
    int32_t QtdErroSemanaSim = 0;
    int32_t QtdErroSemanaNao = 0;
    int32_t QtdErroMesSim = 0;
    int32_t QtdErroMesNao = 0;

    TLogResumoLogDataSyncDTO(const QString &ASistema, int32_t AQtdErroDiaSim, int32_t AQtdErroDiaNao,
                             int32_t AQtdErroOntemSim, int32_t AQtdErroOntemNao, int32_t AQtdErroSemanaSim,
                             int32_t AQtdErroSemanaNao, int32_t AQtdErroMesSim, int32_t AQtdErroMesNao);
    TJsonText ToJson() const;
};

struct TLogGraficoLogsLineSyncDTO {
    QDate Data;
    int32_t SistQuanterra = 0;
    int32_t SistPux = 0;
    int32_t SistZar = 0;
    int32_t SistYel = 0;
    int32_t SistKlv = 0;
    int32_t SistKestrone = 0;

    TLogGraficoLogsLineSyncDTO(const QDate &AData, int32_t ASistQuanterra, int32_t ASistPux, int32_t ASistZar,
                               int32_t ASistYel, int32_t ASistKlv, int32_t ASistKestrone);
    TJsonText ToJson() const;
};

// A list of records as a JSON array, in order.
template <class R> TJsonText JsonList(const std::vector<R> &ARecords)
{
    TJsonArrayWriter items;
    for (const R &record : ARecords)
        items.Add(record.ToJson());
    return items.Text();
}

} // namespace Tarvik
