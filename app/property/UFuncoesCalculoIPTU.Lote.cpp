// The forwards of TFuncoesCalculoIPTU to the IPTU batch and launch services.

#include "UFuncoesCalculoIPTU.h"

#include "DataService.Interfaces.Imovel.h"

#include "Tarvik.Core.Container.h"

using Tarvik::GlobalContainer;

namespace {

// The service is resolved again on each call instead of being kept here. The returned pointer is a
// temporary that lives until the end of the calling expression, so it holds the service through
// the forwarded call.
std::shared_ptr<IIptuLoteService> Lotes() { return GlobalContainer().Resolve<IIptuLoteService>(); }

} // namespace

bool TFuncoesCalculoIPTU::LotePossuiLancamentosEmitidos(int32_t id_lote)
{
    return Lotes()->LotePossuiLancamentosEmitidos(id_lote);
}

bool TFuncoesCalculoIPTU::AtualizarVencimentoLote(int32_t id_lote) { return Lotes()->AtualizarVencimentoLote(id_lote); }

bool TFuncoesCalculoIPTU::CancelarLote(int32_t id_lote, const QString &AMotivo)
{
    return Lotes()->CancelarLote(id_lote, AMotivo);
}

bool TFuncoesCalculoIPTU::CancelarEmissao(int32_t id_lote, const QString &AMotivo)
{
    return Lotes()->CancelarEmissao(id_lote, AMotivo);
}

bool TFuncoesCalculoIPTU::CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo)
{
    return Lotes()->CancelarEmissao(id_lote, id_lancamento, AMotivo);
}

void TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(int32_t AIdLote)
{
    Lotes()->ExecuteProcedureIptuLoteProcessa(AIdLote);
}

// Drops the bool that the three-argument CancelarEmissao returns; a caller that needs the outcome
// has to call that one directly.
void TFuncoesCalculoIPTU::CancelarEmissaoLancamento(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo)
{
    CancelarEmissao(id_lote, id_lancamento, AMotivo);
}

// The batch id is unnamed and ignored: the launch id alone identifies the target, and the launch
// service does the work, not the batch service.
void TFuncoesCalculoIPTU::CancelarLancamento(int32_t, int32_t id_lancamento, const QString &AMotivo)
{
    GlobalContainer().Resolve<IIptuLancamentoService>()->CancelarLancamento(id_lancamento, AMotivo);
}
