/*
 * Takes in log records uploaded by client programs and gives out summaries and stored records.
 * RegisterLogServiceClasses ties each operation name to a lambda that calls the service through
 * IXLogService and turns the result into JSON. An upload is copied from its DTO to an entity,
 * cleaned, stamped by the server and saved; the summaries are passed on to
 * TLogGeralSyncDataService. Only List and Get ask for a support user.
 */
#include "Log.RestService.h"

#include "Log.DataService.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <cmath>

namespace Tarvik {

TCriteria<> TLogGeralSyncService::List()
{
    // The module sets the same user check as its entity set guard; repeating it here covers code
    // that calls the service directly.
    CheckPermission(TEntitySetPermission::List);
    RequireSupportUser();
    return TAbstractRestDataService<TLogGeralSync>::List();
}

std::shared_ptr<TEntity> TLogGeralSyncService::Get(const QVariant &Id)
{
    CheckPermission(TEntitySetPermission::Get);
    RequireSupportUser();
    return TAbstractRestDataService<TLogGeralSync>::Get(Id);
}

void TLogGeralSyncService::RequireSupportUser()
{
    // The order decides the answer: a caller without a token gets 401 here and does not reach the
    // 403 below.
    TUserClaimOperation::RejectAnonymousAccess();
    if (!TUserClaimOperation::IsSuporte())
        throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
}

// Tab and NUL go while CR and LF stay, so "a\tb\r\n" becomes "ab\r\n". NUL matters most, because
// PostgreSQL text cannot hold it and the insert would fail.
QString TLogGeralSyncService::RemoveControlCharacters(const QString &AText)
{
    QString text;
    text.reserve(AText.size());
    for (const QChar c : AText)
        if (c.unicode() >= 32 || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            text += c;
    return text;
}

bool TLogGeralSyncService::Log(const TLogGeralSyncDTO &ALog)
{
    auto record = std::make_shared<TLogGeralSync>();
    record->DataHora = ALog.DataHora;
    record->Usuario = ALog.Usuario;
    record->Tipo = ALog.Tipo;
    record->Subtipo = ALog.Subtipo;
    record->Historico = ALog.Historico;
    record->Sistema = ALog.Sistema;
    record->VersaoSistema = ALog.VersaoSistema;
    record->VersaoBanco = ALog.VersaoBanco;
    record->EstacaoSerialHd = ALog.EstacaoSerialHd;
    record->EstacaoSistemaOperacional = ALog.EstacaoSistemaOperacional;
    record->EstacaoIp = ALog.EstacaoIp;
    record->EstacaoHostname = ALog.EstacaoHostname;
    record->SyncDataHora = ALog.SyncDataHora;
    record->SyncDataHoraCliente = ALog.SyncDataHoraCliente;
    record->SyncQtdTentativas = ALog.SyncQtdTentativas;
    record->SyncHistoricoTentativas = ALog.SyncHistoricoTentativas;
    record->Erro = ALog.Erro;
    record->Modulo = ALog.Modulo;
    record->PathBanco = ALog.PathBanco;
    record->VersaoSistemaBuild = ALog.VersaoSistemaBuild;
    record->EstacaoUsername = ALog.EstacaoUsername;
    record->EstacaoVariaveisAmbiente = ALog.EstacaoVariaveisAmbiente;
    record->StackModulo = ALog.StackModulo;
    record->StackTrace1 = ALog.StackTrace1;
    record->StackTrace2 = ALog.StackTrace2;

    // From here on the server's values replace what was copied. This must stay after the copy, or
    // the client's SyncDataHora and the uncleaned texts would be stored.
    record->EstacaoSerialHd = RemoveControlCharacters(record->EstacaoSerialHd);
    record->Historico = RemoveControlCharacters(record->Historico);
    record->SyncDataHora = QDateTime::currentDateTime();
    const TXDataOperationContext *context = TXDataOperationContext::Current();
    // Without a current operation context there is no request to read, and the address stays
    // empty.
    record->IpExterno = context ? context->Request().RemoteIp : QString();

    // There is no false result: a failed save can reach the caller only as an exception.
    TGenericDAO<TLogGeralSync>().Save(record);
    return true;
}

std::vector<TLogResumoSyncDTO> TLogGeralSyncService::getResumoLogs()
{
    return TLogGeralSyncDataService().getDadosResumo();
}

std::vector<TLogResumoLogDataSyncDTO> TLogGeralSyncService::getResumoLogData()
{
    return TLogGeralSyncDataService().getResumoLogData();
}

std::vector<TLogGraficoLogsLineSyncDTO> TLogGeralSyncService::getGraficosLogLine(int32_t qtdDias)
{
    return TLogGeralSyncDataService().getGraficosLogsLine(qtdDias);
}

namespace {

IXLogService &logService(IRestDataService &AService)
{
    // IRestDataService is a virtual base of IXLogService, so static_cast cannot go down to it. A
    // service that does not implement the contract raises std::bad_cast.
    return dynamic_cast<IXLogService &>(AService);
}

// Checked before any query: the chart makes one row per day.
int32_t qtdDiasArgument(const QJsonObject &AArgs)
{
    const QJsonValue value = AArgs.value(QStringLiteral("qtdDias"));
    const double number = value.toDouble();
    // A missing argument or a string such as "7" is not a JSON number, and 7.5 differs from its
    // truncation 7, so all are refused. The range is tested before the cast below because
    // converting a double that does not fit int32_t is undefined behaviour.
    if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro qtdDias deve ser um número inteiro de 32 bits."));
    const int maxDays = ServerSettings().LogChartMaxDays;
    // The limit itself is allowed: with LogChartMaxDays at 90, 90 passes and 91 gives 400.
    if (number > maxDays)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro qtdDias deve ser no máximo %1.").arg(maxDays));
    return int32_t(number);
}

} // namespace

void RegisterLogServiceClasses()
{
    TEntityCatalog::Register<TLogGeralSync>();
    TTarvikXDataReflection::RegisterContract<TLogGeralSync, TLogGeralSyncService>(
        QStringLiteral("IXLogService"), QStringLiteral("LogService"),
        EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get),
        {
            {QStringLiteral("Log"), QStringLiteral("POST"),
             [](IRestDataService &service, const QJsonObject &args) -> TJsonText {
                 const QJsonValue log = args.value(QStringLiteral("ALog"));
                 // A missing ALog reads as undefined, not as an object, so it is refused before
                 // FromJson sees it.
                 if (!log.isObject())
                     throw EXDataHttpError(400, QStringLiteral("O parâmetro ALog deve ser um objeto JSON."));
                 return QJsonValue(logService(service).Log(TLogGeralSyncDTO::FromJson(log.toObject())));
             },
             {},
             false,
             {QStringLiteral("ALog.Historico"), QStringLiteral("ALog.EstacaoSerialHd")}},
            {QStringLiteral("getResumoLogs"), QStringLiteral("POST"),
             [](IRestDataService &service, const QJsonObject &) { return JsonList(logService(service).getResumoLogs()); },
             {},
             true},
            {QStringLiteral("getResumoLogData"), QStringLiteral("POST"),
             [](IRestDataService &service, const QJsonObject &) { return JsonList(logService(service).getResumoLogData()); },
             {},
             true},
            {QStringLiteral("getGraficosLogLine"), QStringLiteral("POST"),
             [](IRestDataService &service, const QJsonObject &args) {
                 return JsonList(logService(service).getGraficosLogLine(qtdDiasArgument(args)));
             },
             {},
             true},
        });
}

} // namespace Tarvik
