/*
 * Turns a JSON upload body into a TLogGeralSyncDTO and the three summary records into JSON text.
 * Incoming members pass through one TDtoReader per body, which is given a member's name and its
 * target field and then fills the field, leaves it at its default or throws. The first refused
 * member ends the reading, so the caller gets a whole record or an exception. The outgoing side
 * checks nothing: constructors store the values as given and ToJson writes them out.
 */
#include "Log.Entidades.DTO.h"

#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Http.h"

#include <cmath>

namespace Tarvik {

namespace {

// Reads typed members of one JSON object into fields the caller owns. An absent or null member
// returns before the field is touched, which is how the DTO's initial values survive as defaults.
class TDtoReader {
public:
    explicit TDtoReader(const QJsonObject &json) : FJson(json) {}

    void Text(const QString &name, QString &member) const
    {
        const QJsonValue value = FJson.value(name);
        if (absent(value))
            return;
        if (!value.isString())
            refuse(name, QStringLiteral("um texto"));
        member = value.toString();
    }

    void Integer(const QString &name, int32_t &member) const
    {
        const QJsonValue value = FJson.value(name);
        if (absent(value))
            return;
        const double number = value.toDouble();
        // The range is tested before the cast because converting a double outside int32_t is
        // undefined in C++. 3.0 passes as 3; 1.5 fails the trunc comparison and 2147483648 fails
        // the upper bound.
        if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
            refuse(name, QStringLiteral("um número inteiro de 32 bits"));
        member = int32_t(number);
    }

    void DateTime(const QString &name, QDateTime &member) const
    {
        const QJsonValue value = FJson.value(name);
        if (absent(value))
            return;
        // The field is overwritten before the check, so after a refusal it may hold an invalid
        // date; FromJson's half-filled record is dropped by the exception.
        member = JsonDateTime(value.toString());
        if (!value.isString() || !member.isValid())
            refuse(name, QStringLiteral("uma data e hora (aaaa-mm-ddThh:mm:ss)"));
    }

    void DateTime(const QString &name, std::optional<QDateTime> &member) const
    {
        // This test must come first: the plain overload returns quietly on an absent member, and
        // its untouched, invalid date would then be stored as a filled optional instead of an
        // empty one.
        if (absent(FJson.value(name)))
            return;
        QDateTime value;
        // A plain QDateTime argument selects the other overload, so this is no recursion.
        DateTime(name, value);
        member = value;
    }

private:
    static bool absent(const QJsonValue &value) { return value.isUndefined() || value.isNull(); }

    [[noreturn]] static void refuse(const QString &name, const QString &what)
    {
        throw EXDataHttpError(400, QStringLiteral("Valor inválido para TLogGeralSyncDTO.%1: esperado %2.").arg(name, what));
    }

    // Held by reference: the JSON object must outlive the reader, as it does in FromJson, where
    // the reader is a local.
    const QJsonObject &FJson;
};

} // namespace

TLogGeralSyncDTO TLogGeralSyncDTO::FromJson(const QJsonObject &AJson)
{
    const TDtoReader read(AJson);
    TLogGeralSyncDTO dto;
    // Id goes through the same check as the other numbers, so an Id of 2147483648 or "7" refuses
    // the whole body.
    read.Integer(QStringLiteral("Id"), dto.Id);
    read.DateTime(QStringLiteral("DataHora"), dto.DataHora);
    read.Text(QStringLiteral("Usuario"), dto.Usuario);
    read.Text(QStringLiteral("Tipo"), dto.Tipo);
    read.Text(QStringLiteral("Subtipo"), dto.Subtipo);
    read.Text(QStringLiteral("Historico"), dto.Historico);
    read.Text(QStringLiteral("Sistema"), dto.Sistema);
    read.Text(QStringLiteral("VersaoSistema"), dto.VersaoSistema);
    read.Integer(QStringLiteral("VersaoBanco"), dto.VersaoBanco);
    read.Text(QStringLiteral("EstacaoSerialHd"), dto.EstacaoSerialHd);
    read.Text(QStringLiteral("EstacaoSistemaOperacional"), dto.EstacaoSistemaOperacional);
    read.Text(QStringLiteral("EstacaoIp"), dto.EstacaoIp);
    read.Text(QStringLiteral("EstacaoHostname"), dto.EstacaoHostname);
    read.DateTime(QStringLiteral("SyncDataHora"), dto.SyncDataHora);
    read.DateTime(QStringLiteral("SyncDataHoraCliente"), dto.SyncDataHoraCliente);
    read.Integer(QStringLiteral("SyncQtdTentativas"), dto.SyncQtdTentativas);
    read.Text(QStringLiteral("SyncHistoricoTentativas"), dto.SyncHistoricoTentativas);
    read.Text(QStringLiteral("Erro"), dto.Erro);
    read.Text(QStringLiteral("Modulo"), dto.Modulo);
    read.Text(QStringLiteral("PathBanco"), dto.PathBanco);
    read.Integer(QStringLiteral("VersaoSistemaBuild"), dto.VersaoSistemaBuild);
    read.Text(QStringLiteral("EstacaoUsername"), dto.EstacaoUsername);
    read.Text(QStringLiteral("EstacaoVariaveisAmbiente"), dto.EstacaoVariaveisAmbiente);
    read.Text(QStringLiteral("StackModulo"), dto.StackModulo);
    read.Text(QStringLiteral("StackTrace1"), dto.StackTrace1);
    read.Text(QStringLiteral("StackTrace2"), dto.StackTrace2);
    return dto;
}

// ATotalErros is stored as passed, not added up from the two counts, so the caller must supply a
// matching total.
TLogResumoSyncDTO::TLogResumoSyncDTO(const QString &ASistema, int32_t AQtdErroNao, int32_t AQtdErroSim, int32_t ATotalErros)
    : Sistema(ASistema), QtdErroNao(AQtdErroNao), QtdErroSim(AQtdErroSim), TotalErros(ATotalErros)
{
}

TJsonText TLogResumoSyncDTO::ToJson() const
{
    return TJsonObjectWriter()
        .Add(QStringLiteral("Sistema"), Sistema)
        .Add(QStringLiteral("QtdErroNao"), QtdErroNao)
        .Add(QStringLiteral("QtdErroSim"), QtdErroSim)
        .Add(QStringLiteral("TotalErros"), TotalErros)
        .Text();
}

// The counts come in pairs with Sim before Nao, the reverse of TLogResumoSyncDTO. With eight
// neighbouring int32_t arguments the compiler cannot notice a swapped pair.
TLogResumoLogDataSyncDTO::TLogResumoLogDataSyncDTO(const QString &ASistema, int32_t AQtdErroDiaSim, int32_t AQtdErroDiaNao,
                                                   int32_t AQtdErroOntemSim, int32_t AQtdErroOntemNao,
                                                   int32_t AQtdErroSemanaSim, int32_t AQtdErroSemanaNao,
                                                   int32_t AQtdErroMesSim, int32_t AQtdErroMesNao)
    : Sistema(ASistema), QtdErroDiaSim(AQtdErroDiaSim), QtdErroDiaNao(AQtdErroDiaNao), QtdErroOntemSim(AQtdErroOntemSim),
      QtdErroOntemNao(AQtdErroOntemNao), QtdErroSemanaSim(AQtdErroSemanaSim), QtdErroSemanaNao(AQtdErroSemanaNao),
      QtdErroMesSim(AQtdErroMesSim), QtdErroMesNao(AQtdErroMesNao)
{
}

TJsonText TLogResumoLogDataSyncDTO::ToJson() const
{
    return TJsonObjectWriter()
        .Add(QStringLiteral("Sistema"), Sistema)
        .Add(QStringLiteral("QtdErroDiaSim"), QtdErroDiaSim)
        .Add(QStringLiteral("QtdErroDiaNao"), QtdErroDiaNao)
        .Add(QStringLiteral("QtdErroOntemSim"), QtdErroOntemSim)
        .Add(QStringLiteral("QtdErroOntemNao"), QtdErroOntemNao)
        .Add(QStringLiteral("QtdErroSemanaSim"), QtdErroSemanaSim)
        .Add(QStringLiteral("QtdErroSemanaNao"), QtdErroSemanaNao)
        .Add(QStringLiteral("QtdErroMesSim"), QtdErroMesSim)
        .Add(QStringLiteral("QtdErroMesNao"), QtdErroMesNao)
        .Text();
}

TLogGraficoLogsLineSyncDTO::TLogGraficoLogsLineSyncDTO(const QDate &AData, int32_t ASistQuanterra, int32_t ASistPux,
                                                       int32_t ASistZar, int32_t ASistYel, int32_t ASistKlv,
                                                       int32_t ASistKestrone)
    : Data(AData), SistQuanterra(ASistQuanterra), SistPux(ASistPux), SistZar(ASistZar), SistYel(ASistYel),
      SistKlv(ASistKlv), SistKestrone(ASistKestrone)
{
}

// The date goes out as text without a time, such as "2024-03-05"; an invalid date becomes an empty
// text. Each product has its own fixed member, so a further product needs a field, a constructor
// argument and a line here.
TJsonText TLogGraficoLogsLineSyncDTO::ToJson() const
{
    return TJsonObjectWriter()
        .Add(QStringLiteral("Data"), Data.toString(Qt::ISODate))
        .Add(QStringLiteral("SistQuanterra"), SistQuanterra)
        .Add(QStringLiteral("SistPux"), SistPux)
        .Add(QStringLiteral("SistZar"), SistZar)
        .Add(QStringLiteral("SistYel"), SistYel)
        .Add(QStringLiteral("SistKlv"), SistKlv)
        .Add(QStringLiteral("SistKestrone"), SistKestrone)
        .Text();
}

} // namespace Tarvik
