// The IPTU batch listings, the calculation memory, the parameters report and the preview report.

#include "UFuncoesImovel.h"

#include "DataService.Interfaces.Imovel.h"
#include "UFuncoes.Relatorios.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

namespace {

// A batch report: the key first (a refusal reads nothing), then the batch for its year and range.
TLancamentoRelatorio lancamentoLoteIPTU(const QString &ARelatorio, const QString &APermissao, int32_t AIdLote)
{
    // This check has to stay ahead of the Find, and it is made here because the launch that goes
    // back carries no key: Permissao stays unset, unlike in lancamentoExercicio, which passes its
    // key along in that field.
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(APermissao);
    const auto lote = GlobalContainer().Resolve<IIptuLoteService>()->Find(QVariant(AIdLote));
    // Everything below reads the batch's fields, so an id without a batch ends here with a message
    // naming it, before a launch is built.
    if (!lote)
        throw EBusinessException(QStringLiteral("Lote %1 não encontrado!").arg(AIdLote));
    const auto imoveis = GlobalContainer().Resolve<IImovelService>();
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    // The id goes in twice because the two maps serve different readers: Parametros feeds the
    // report's queries, Variaveis the values the layout prints.
    lancamento.Parametros.insert(QStringLiteral("id_lote"), AIdLote);
    lancamento.Variaveis.insert(QStringLiteral("lote"), AIdLote);
    lancamento.Variaveis.insert(QStringLiteral("exercicio"), lote->DataExercicio);
    // Only the district goes in as it stands; each lower level left empty becomes 0. A start of
    // district 2 and sector 5 with nothing below is formatted from 2, 5, 0, 0, 0.
    lancamento.Variaveis.insert(QStringLiteral("faixa1"),
                                imoveis->LocalizacaoCartografica(lote->FaixaInicialDistrito, lote->FaixaInicialSetor.value_or(0),
                                                                 lote->FaixaInicialQuadra.value_or(0), lote->FaixaInicialLote.value_or(0),
                                                                 lote->FaixaInicialUnidade.value_or(0)));
    lancamento.Variaveis.insert(QStringLiteral("faixa2"),
                                imoveis->LocalizacaoCartografica(lote->FaixaFinalDistrito, lote->FaixaFinalSetor.value_or(0),
                                                                 lote->FaixaFinalQuadra.value_or(0), lote->FaixaFinalLote.value_or(0),
                                                                 lote->FaixaFinalUnidade.value_or(0)));
    // Reached only when the key was granted and the batch exists, so callers can hand the result
    // straight to Lancar.
    return lancamento;
}

// A report of the fiscal year: the exercise date on every query and as the variable "data".
TLancamentoRelatorio lancamentoExercicio(const QString &ARelatorio, const QString &APermissao, const QDate &AData)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio;
    lancamento.Permissao = APermissao;
    lancamento.Parametros.insert(QStringLiteral("data"), AData);
    lancamento.Variaveis.insert(QStringLiteral("data"), AData);
    return lancamento;
}

} // namespace

void TFuncoesImovel::ImprimirCadastroImobiliario(int32_t id_lote)
{
    TFuncoesRelatorios::Lancar(
        lancamentoLoteIPTU(QStringLiteral("frxCadastroImobiliario"), QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"), id_lote));
}

// The key is checked here as well as in lancamentoLoteIPTU because the count below comes first:
// without it, a user lacking the key would learn whether the batch has exempt launches.
void TFuncoesImovel::ImprimirImoveisIsentos(int32_t id_lote)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"));
    // Exempt launches are those of status "Z". With a count of 0 the user gets a warning and no
    // report is launched, so an empty listing is never produced.
    if (GlobalContainer().Resolve<IImovelService>()->qtdLancamentosPorStatus(id_lote, QStringLiteral("Z")) <= 0) {
        TMensagemUsuario::Aviso(QStringLiteral("O Lote %1 não possui lançamentos isentos!").arg(id_lote));
        return;
    }
    TFuncoesRelatorios::Lancar(
        lancamentoLoteIPTU(QStringLiteral("frxImoveisIsentos"), QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"), id_lote));
}

void TFuncoesImovel::ImprimirProtocoloEntrega(int32_t id_lote)
{
    TFuncoesRelatorios::Lancar(
        lancamentoLoteIPTU(QStringLiteral("frxProtocoloEntrega"), QStringLiteral("LAN_IPTU_LOTE_IMP_PROT"), id_lote));
}

void TFuncoesImovel::ImprimirRelatorioBaixas(int32_t id_lote)
{
    TFuncoesRelatorios::Lancar(lancamentoLoteIPTU(QStringLiteral("frxRolBaixa"), QStringLiteral("LAN_IPTU_LOTE_IMP_BAIX"), id_lote));
}

void TFuncoesImovel::ImprimirRelatorioProprietario(int32_t id_lote)
{
    TFuncoesRelatorios::Lancar(
        lancamentoLoteIPTU(QStringLiteral("frxProprietario"), QStringLiteral("LAN_IPTU_LOTE_IMP_PROP"), id_lote));
}

// Works on one launch, not a batch: the launch id is the sole query parameter, no variables are
// set, and the key travels in Permissao.
void TFuncoesImovel::ImprimirMemoriaCalculoIPTU(int32_t id_lancamento)
{
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = QStringLiteral("frxMemoriaCalculo");
    lancamento.Permissao = QStringLiteral("LAN_IPTU_LANC_IMP_MEMO");
    lancamento.Parametros.insert(QStringLiteral("id_lancamento"), id_lancamento);
    TFuncoesRelatorios::Lancar(lancamento);
}

void TFuncoesImovel::ImprimirParametrosIPTU(const QDate &data)
{
    TFuncoesRelatorios::Lancar(lancamentoExercicio(QStringLiteral("frxParametrosIPTU"), QStringLiteral("PAR_IPTU_IMP"), data));
}

// Takes the exercise date itself, as ImprimirParametrosIPTU does, and does not look up whether
// that year exists.
void TFuncoesImovel::ImprimirRelatorioPrevio(const QDate &data)
{
    TFuncoesRelatorios::Lancar(lancamentoExercicio(QStringLiteral("frxPrevio"), QStringLiteral("LAN_IPTU_IMP_PREV"), data));
}
