/*
 * Manages an IPTU batch as a whole: its DAM text lines, its due dates, and the cancellation of the
 * batch or of its emission. Updating the dates and cancelling share one path: CarregarLote reads
 * the row afresh, the refusals run, EmTransacao wraps the writes with IPTU_LOTE_PROCESSA as the
 * last of them, and the batch is read again. Launches are updated by direct SQL, not as loaded
 * objects. The DAM and parameter services are resolved when first needed unless given.
 */
#include "DataService.IptuLote.h"

#include "UMotivoCancelamento.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

namespace {

// The server's clock to the second, as the status columns record it.
QDateTime AgoraNoServidor(const IQueryPtr &query)
{
    // The milliseconds are cut, not rounded: 14:03:27.842 becomes 14:03:27.
    QDateTime agora = TPersistenceUtils::getDataHora(query);
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    return agora;
}

} // namespace

const QString TIptuLoteService::Linha2Padrao =
    QStringLiteral("Após vencimento, solicite a 2ª via nos postos de atendimento ou no site da Prefeitura.");

TIptuLoteService::TIptuLoteService(std::shared_ptr<IDAO<TIptuLote>> ADAO, std::shared_ptr<IDamService> ADamService,
                                   std::shared_ptr<IParametroIptuService> AParametroIptuService)
    : TGenericDataService<TIptuLote>(std::move(ADAO)), FDamService(std::move(ADamService)),
      FParametroIptuService(std::move(AParametroIptuService))
{
}

QString TIptuLoteService::MensagemExercicioEncerrado(const QDate &AExercicio)
{
    return QStringLiteral("O exercício ") + AExercicio.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" já está encerrado!");
}

// n is the number of launches left uncancelled; one or more turns the plain notice into a warning.
TMensagem TIptuLoteService::MensagemCancelamentoEmissao(int32_t n)
{
    if (n <= 0)
        return {TTipoMensagem::Informacao, QStringLiteral("Cancelamento realizado com sucesso!")};
    if (n == 1)
        return {TTipoMensagem::Aviso, QStringLiteral("Cancelamento realizado com sucesso. Porém, 1 lançamento não "
                                                     "foi cancelado pois o DAM já se encontra pago.")};
    return {TTipoMensagem::Aviso, QStringLiteral("Cancelamento realizado com sucesso. Porém, ") + QString::number(n) +
                                      QStringLiteral(" lançamentos não foram cancelados pois os DAMs já se encontram "
                                                     "pagos.")};
}

IDamService &TIptuLoteService::DamService()
{
    if (!FDamService)
        FDamService = GlobalContainer().Resolve<IDamService>();
    return *FDamService;
}

IParametroIptuService &TIptuLoteService::ParametroIptuService()
{
    if (!FParametroIptuService)
        FParametroIptuService = GlobalContainer().Resolve<IParametroIptuService>();
    return *FParametroIptuService;
}

IQueryPtr TIptuLoteService::NovaQuery() { return TFireDacQuery::New(Connection()); }

// Commit stands inside the try, so a failing commit is rolled back like a failing write. The
// exception goes on to the caller, and lines after the call run only when everything was stored.
template <class F> void TIptuLoteService::EmTransacao(F &&AEscrita)
{
    StartTransaction();
    try {
        AEscrita();
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

// One statement stamps the selected launches of the batch with status, moment, user and reason.
// ACondicao is pasted into the SQL after an "and", so it must be constant SQL text, and a
// condition with "or" needs its own brackets to stay within the batch. Launch objects already
// loaded do not change.
void TIptuLoteService::AlterarStatusLancamentos(int32_t id_lote, const QString &ANovoStatus,
                                                const QString &ACondicao, const QString &AMotivo,
                                                const QDateTime &AAgora, int32_t id_lancamento)
{
    IQueryPtr lancamentos = NovaQuery();
    lancamentos->SQL() << QStringLiteral("update tb_iptu_lancamentos set status = :status, status_datahora = "
                                         ":status_datahora, status_usuario = :status_usuario, status_motivo = "
                                         ":status_motivo where id_lote = :id_lote and ") +
                              ACondicao;
    if (id_lancamento > 0)
        lancamentos->SQL() << QStringLiteral("and id_lancamento = :id_lancamento");
    lancamentos->setParamValue(QStringLiteral("status"), ANovoStatus);
    lancamentos->setParamValue(QStringLiteral("status_datahora"), AAgora);
    lancamentos->setParamValue(QStringLiteral("status_usuario"), TUsuarioLogado::Login());
    lancamentos->setParamValue(QStringLiteral("status_motivo"), AMotivo);
    lancamentos->setParamValue(QStringLiteral("id_lote"), id_lote);
    // Same test as for the text above: with 0 or less the update covers the whole batch and has no
    // such parameter.
    if (id_lancamento > 0)
        lancamentos->setParamValue(QStringLiteral("id_lancamento"), id_lancamento);
    lancamentos->ExecSQL();
}

std::shared_ptr<TIptuLote> TIptuLoteService::CarregarLote(int32_t id_lote)
{
    const std::shared_ptr<TIptuLote> lote = Find(QVariant(id_lote));
    // Reads the row again, so the callers' checks and writes start from the stored values even
    // when Find returns an object loaded before.
    if (lote)
        Refresh(*lote);
    return lote;
}

void TIptuLoteService::RecusarExercicioEncerrado(const TIptuLote &ALote)
{
    if (ParametroIptuService().ExercicioEncerrado(ALote.DataExercicio))
        ERecusa::Aviso(MensagemExercicioEncerrado(ALote.DataExercicio));
}

// ---- DAM lines ----

void TIptuLoteService::AlterarLinhasDAM(int32_t ALoteId, const QString &ALinha1, const QString &ALinha2)
{
    const std::shared_ptr<TIptuLote> lote = CarregarLote(ALoteId);
    if (!lote)
        return;
    // Stored as typed: an empty line is an empty text, not NULL.
    lote->DamLinha1 = ALinha1.isNull() ? QStringLiteral("") : ALinha1;
    // Clearing the second line does not leave it blank for readers: Linha2 then answers
    // Linha2Padrao.
    lote->DamLinha2 = ALinha2.isNull() ? QStringLiteral("") : ALinha2;
    EmTransacao([&] { Flush(); });
}

QString TIptuLoteService::Linha1(int32_t ALoteId)
{
    const std::shared_ptr<TIptuLote> lote = CarregarLote(ALoteId);
    // A line of blanks counts as none, but one with text is returned untrimmed.
    if (!lote || !lote->DamLinha1 || lote->DamLinha1->trimmed().isEmpty())
        return QString();
    return *lote->DamLinha1;
}

QString TIptuLoteService::Linha2(int32_t ALoteId)
{
    const std::shared_ptr<TIptuLote> lote = CarregarLote(ALoteId);
    if (!lote || !lote->DamLinha2 || lote->DamLinha2->trimmed().isEmpty())
        return Linha2Padrao;
    return *lote->DamLinha2;
}

std::shared_ptr<TIptuLote> TIptuLoteService::FindByLancamento(int32_t AIdLancamento)
{
    const auto lancamento = Manager().Find<TIptuLancamento>(AIdLancamento);
    // The batch comes through CarregarLote, so it is freshly read; an unknown launch gives null.
    return lancamento ? CarregarLote(lancamento->IdLote) : nullptr;
}

bool TIptuLoteService::LotePossuiLancamentosEmitidos(int32_t id_lote)
{
    TGenericDAO<TIptuLancamento> lancamentos(true, Connection());
    return lancamentos.Count(lancamentos.CreateCriteria().Add(
               TExpression::Eq<&TIptuLancamento::IdLote>(id_lote) &&
               TExpression::Eq<&TIptuLancamento::Status>(TIptuLancamento::StatusEmitido))) > 0;
}

void TIptuLoteService::ExecuteProcedureIptuLoteProcessa(int32_t AIdLote)
{
    // Runs on the service's connection, thus inside a transaction open there: it sees changes
    // already flushed and is undone with them.
    NovaQuery()->ExecuteProcedure(QStringLiteral("IPTU_LOTE_PROCESSA"), {AIdLote});
}

// ---- Due dates ----

bool TIptuLoteService::AtualizarVencimentoLote(int32_t id_lote)
{
    const std::shared_ptr<TIptuLote> lote = CarregarLote(id_lote);
    if (!lote)
        return false;
    if (lote->Status == TIptuLote::StatusCancelado)
        ERecusa::Aviso(QStringLiteral("O lote já está cancelado! Impossível realizar atualização de data de vencimento."));
    RecusarExercicioEncerrado(*lote);
    // The parameters are found by the fiscal year's date, which the batch carries in
    // DataExercicio.
    const auto parametros = Manager().Find<TParametroIptu>(lote->DataExercicio);
    if (!parametros)
        ERecusa::Aviso(QStringLiteral("Os parâmetros de IPTU do exercício ") +
                       lote->DataExercicio.toString(QStringLiteral("dd/MM/yyyy")) +
                       QStringLiteral(" não foram encontrados! Datas de vencimento não atualizadas."));
    Refresh(*parametros);

    EmTransacao([&] {
        // Every date, an empty one too: the batch follows its year.
        lote->DataVencimentoCotaUnica = parametros->DataVencimentoCotaUnica;
        lote->DataVencimento1aParcela = parametros->DataVencimento1aParcela;
        lote->DataVencimento2aParcela = parametros->DataVencimento2aParcela;
        lote->DataVencimento3aParcela = parametros->DataVencimento3aParcela;
        Flush();
        // The flush must come before, or the procedure would work on the former dates.
        ExecuteProcedureIptuLoteProcessa(id_lote);
    });
    // The procedure works in the database, past the loaded object, so the batch is read again to
    // show the stored result.
    Refresh(*lote);
    return true;
}

// ---- Cancellations ----

bool TIptuLoteService::CancelarLote(int32_t id_lote, const QString &AMotivo)
{
    const std::shared_ptr<TIptuLote> lote = CarregarLote(id_lote);
    if (!lote)
        return false;
    // Emitted launches keep live DAMs: their emission is cancelled first.
    if (LotePossuiLancamentosEmitidos(id_lote))
        ERecusa::Aviso(QStringLiteral("O lote não pode ser cancelado pois possui lançamentos emitidos!"));
    RecusarExercicioEncerrado(*lote);
    ValidarMotivoCancelamento(AMotivo, TTipoMensagem::Erro);

    EmTransacao([&] {
        const QDateTime agora = AgoraNoServidor(NovaQuery());
        // Batches with emitted launches were refused above. A launch in a status outside this list
        // keeps its status, reason and stamp.
        AlterarStatusLancamentos(id_lote, TIptuLancamento::StatusCancelado,
                                 QStringLiteral("status in ('N', 'P', 'Z', 'I')"), AMotivo, agora);
        // The batch gets the same moment as its launches; the reason is written to the launches
        // only.
        lote->Status = TIptuLote::StatusCancelado;
        lote->StatusDatahora = agora;
        lote->StatusUsuario = TUsuarioLogado::Login();
        Flush();
        ExecuteProcedureIptuLoteProcessa(id_lote);
    });
    Refresh(*lote);
    return true;
}

bool TIptuLoteService::CancelarEmissao(int32_t id_lote, const QString &AMotivo)
{
    return CancelarEmissao(id_lote, 0, AMotivo);
}

bool TIptuLoteService::CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo)
{
    // 0 and negative ids mean the whole batch, the same border that AlterarStatusLancamentos draws
    // with its test for more than 0.
    const bool loteInteiro = id_lancamento < 1;
    const std::shared_ptr<TIptuLote> lote = CarregarLote(id_lote);
    if (!lote)
        return false;
    RecusarExercicioEncerrado(*lote);
    // A single launch with a paid DAM is refused outright, while a whole batch goes on and skips
    // such launches.
    if (loteInteiro) {
        if (!LotePossuiLancamentosEmitidos(id_lote))
            ERecusa::Erro(QStringLiteral("O lote não possui lançamentos emitidos. Cancelamento não realizado!"));
    } else {
        const auto lancamento = Manager().Find<TIptuLancamento>(id_lancamento);
        // The DAM is cancelled by launch id alone, so a launch of another batch has to be turned
        // away here.
        if (!lancamento || lancamento->IdLote != id_lote)
            return false;
        RecusarDamPago(DamService(), id_lancamento, TDamTipo::Iptu,
                       {TTipoMensagem::Erro, QString::fromUtf16(LancamentoComDamPagoMsg)});
    }
    ValidarMotivoCancelamento(AMotivo, TTipoMensagem::Erro);

    EmTransacao([&] {
        if (loteInteiro)
            DamService().CancelarDAMsIPTU(id_lote, AMotivo);
        else
            DamService().CancelarDAM(id_lancamento, TDamTipo::Iptu, AMotivo);
        // A launch with a paid IPTU DAM stays emitted, its other DAMs untouched.
        AlterarStatusLancamentos(id_lote, TIptuLancamento::StatusProcessado,
                                 QStringLiteral("status = 'E' and not exists (select 1 from tb_dam d where "
                                                "d.id_tipo_dam = 3 and d.status = 'P' and d.id_documento = "
                                                "tb_iptu_lancamentos.id_lancamento)"),
                                 AMotivo, AgoraNoServidor(NovaQuery()), id_lancamento);
        // Of three emitted launches, one with a paid IPTU DAM, two are now processed and one is
        // still E, so CancelarLote would go on refusing this batch.
        ExecuteProcedureIptuLoteProcessa(id_lote);
    });
    Refresh(*lote);
    return true;
}
