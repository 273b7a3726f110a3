/*
 * Cancels one IPTU launch and then runs the batch procedure for its batch. The refusals come
 * first: closed fiscal year, launch already emitted, reason not accepted. Only then does a
 * transaction open, which covers both the new status and the procedure.
 */
#include "DataService.IptuLancamento.h"

#include "DataService.IptuLote.h"
#include "UMensagemUsuario.h"
#include "UMotivoCancelamento.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

TIptuLancamentoService::TIptuLancamentoService(std::shared_ptr<IDAO<TIptuLancamento>> ADAO,
                                               std::shared_ptr<IIptuLoteService> AIptuLoteService,
                                               std::shared_ptr<IParametroIptuService> AParametroIptuService)
    : TGenericDataService<TIptuLancamento>(std::move(ADAO)), FIptuLoteService(std::move(AIptuLoteService)),
      FParametroIptuService(std::move(AParametroIptuService))
{
}

IIptuLoteService &TIptuLancamentoService::IptuLoteService()
{
    // Resolved at first use; a service passed to the constructor is kept and the container is not
    // asked.
    if (!FIptuLoteService)
        FIptuLoteService = GlobalContainer().Resolve<IIptuLoteService>();
    return *FIptuLoteService;
}

IParametroIptuService &TIptuLancamentoService::ParametroIptuService()
{
    if (!FParametroIptuService)
        FParametroIptuService = GlobalContainer().Resolve<IParametroIptuService>();
    return *FParametroIptuService;
}

void TIptuLancamentoService::CancelarLancamento(int32_t id_lancamento, const QString &AMotivo)
{
    const std::shared_ptr<TIptuLancamento> lancamento = Find(QVariant(id_lancamento));
    if (!lancamento)
        return;
    // The status tested below must be the stored one, not that of an earlier load.
    Refresh(*lancamento);
    const auto lote = Manager().Find<TIptuLote>(lancamento->IdLote);
    if (lote && ParametroIptuService().ExercicioEncerrado(lote->DataExercicio))
        ERecusa::Aviso(TIptuLoteService::MensagemExercicioEncerrado(lote->DataExercicio));
    if (lancamento->Status == TIptuLancamento::StatusEmitido)
        ERecusa::Aviso(QStringLiteral("Não é possível cancelar o lançamento selecionado, pois o mesmo já foi emitido!"));
    // STATUS_MOTIVO holds "Motivo: " before it.
    ValidarMotivoCancelamento(AMotivo, TTipoMensagem::Erro, TamanhoMaximoMotivo - 8);

    StartTransaction();
    try {
        lancamento->Status = TIptuLancamento::StatusCancelado;
        lancamento->StatusDatahora = TPersistenceUtils::getDataHora(TFireDacQuery::New(Connection()));
        lancamento->StatusUsuario = TUsuarioLogado::Login();
        // The added words take 8 characters, hence the shorter limit above: with a maximum of 100,
        // a reason of 92 still fits.
        lancamento->StatusMotivo = QStringLiteral("Motivo: ") + AMotivo;
        // Sends the new status to the database first, because the procedure works there and would
        // otherwise not see it.
        Flush();
        IptuLoteService().ExecuteProcedureIptuLoteProcessa(lancamento->IdLote);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}
