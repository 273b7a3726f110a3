// The IPTU batch listings, the calculation memory, the parameters report and the preview report.

#include "UFuncoesImovel.h"

#include "DataService.Interfaces.Imovel.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"

using namespace Tarvik;

namespace {

// A report of the fiscal year: the exercise date on every query and as the variable "data".
TLancamentoRelatorio lancamentoExercicio(const QString &ARelatorio, const QString &APermissao, const QDate &AData,
                                         const QString &ATitulo)
{
    // Lancamento checks the permission, so a user without it is stopped before the launch is
    // filled.
    TLancamentoRelatorio lancamento = TFuncoesImovel::Lancamento(ARelatorio, APermissao);
    lancamento.Parametros.insert(QStringLiteral("data"), AData);
    lancamento.Variaveis.insert(QStringLiteral("data"), AData);
    // The title must end in a blank, as the year is joined straight to it: "RELATÓRIO PRÉVIO DE
    // IPTU " and a date in 2024 give "RELATÓRIO PRÉVIO DE IPTU 2024".
    lancamento.Variaveis.insert(QStringLiteral("titulo"), ATitulo + QString::number(AData.year()));
    return lancamento;
}

} // namespace

void TFuncoesImovel::ImprimirCadastroImobiliario(int32_t id_lote)
{
    // LancamentoLote also refuses an unknown batch, so Lancar is not reached for one.
    Lancar(LancamentoLote(QStringLiteral("frxCadastroImobiliario"), QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"), id_lote));
}

void TFuncoesImovel::ImprimirImoveisIsentos(int32_t id_lote)
{
    // Built first for its permission check, which has to come before the count of exempt launches;
    // of this launch only the report name is used later.
    TLancamentoRelatorio lancamento = Lancamento(QStringLiteral("frxImoveisIsentos"), QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"));
    // Asked before the batch is read: without an exempt launch there is nothing to print.
    if (GlobalContainer().Resolve<IImovelService>()->qtdLancamentosPorStatus(id_lote, QStringLiteral("Z")) <= 0)
        ERecusa::Aviso(QStringLiteral("O Lote %1 não possui lançamentos isentos!").arg(id_lote));
    // The empty key skips a second permission check, already made above. This call adds the batch
    // parameter and the heading variables.
    Lancar(LancamentoLote(lancamento.Relatorio, QString(), id_lote));
}

void TFuncoesImovel::ImprimirProtocoloEntrega(int32_t id_lote)
{
    Lancar(LancamentoLote(QStringLiteral("frxProtocoloEntrega"), QStringLiteral("LAN_IPTU_LOTE_IMP_PROT"), id_lote));
}

void TFuncoesImovel::ImprimirRelatorioBaixas(int32_t id_lote)
{
    Lancar(LancamentoLote(QStringLiteral("frxRolBaixa"), QStringLiteral("LAN_IPTU_LOTE_IMP_BAIX"), id_lote));
}

void TFuncoesImovel::ImprimirRelatorioProprietario(int32_t id_lote)
{
    Lancar(LancamentoLote(QStringLiteral("frxProprietario"), QStringLiteral("LAN_IPTU_LOTE_IMP_PROP"), id_lote));
}

// Goes by launch, not by batch, so it uses plain Lancamento and sets no batch variables; Preparar
// puts those the template has back to their defaults.
void TFuncoesImovel::ImprimirMemoriaCalculoIPTU(int32_t id_lancamento)
{
    TLancamentoRelatorio lancamento = Lancamento(QStringLiteral("frxMemoriaCalculo"), QStringLiteral("LAN_IPTU_LANC_IMP_MEMO"));
    lancamento.Parametros.insert(QStringLiteral("id_lancamento"), id_lancamento);
    Lancar(lancamento);
}

void TFuncoesImovel::ImprimirParametrosIPTU(const QDate &data)
{
    // Nothing here tests the date: an invalid one would put year 0 in the title, so the caller
    // passes a valid exercise date.
    Lancar(lancamentoExercicio(QStringLiteral("frxParametrosIPTU"), QStringLiteral("PAR_IPTU_IMP"), data,
                               QStringLiteral("PARÂMETROS DO IPTU - EXERCÍCIO ")));
}

void TFuncoesImovel::ImprimirRelatorioPrevio(const QDate &data)
{
    Lancar(lancamentoExercicio(QStringLiteral("frxPrevio"), QStringLiteral("LAN_IPTU_IMP_PREV"), data,
                               QStringLiteral("RELATÓRIO PRÉVIO DE IPTU ")));
}
