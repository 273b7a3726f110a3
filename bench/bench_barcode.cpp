// Bar codes and typeable lines of DAMs: FEBRABAN collection layout and bank boletos (001, 237),
// as the DAM save and the IPTU emission make them, one DAM after another.
#include "CodigoBarraExemplo.h"
#include "RLBoleto.h"
#include "UFuncoesCodigoBarra.h"

#include <benchmark/benchmark.h>

using CodigoBarraExemplo::ConvenioBacen;
using CodigoBarraExemplo::ConvenioFebraban;

namespace {

// DAM number id, its value and due date varying with it.
TDamCodigoBarra Dam(int64_t id)
{
    return CodigoBarraExemplo::Dam(static_cast<int32_t>(id), 100.0 + static_cast<double>(id % 10000) / 100,
                                   QDate(2025, 3, 10).addDays(id % 3000));
}

// The bar code, then the typeable line with the two-blank separator.
void CodigoELinha(benchmark::State &state, const TConvenioCodigoBarra &convenio)
{
    int64_t id = 1;
    for (auto _ : state) {
        TDamCodigoBarra dam = Dam(id);
        dam.CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(dam, &convenio);
        QString linha = TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, "  ");
        benchmark::DoNotOptimize(linha);
        id = id % 999999 + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CodigoBarraFEBRABAN(benchmark::State &state)
{
    const TConvenioCodigoBarra convenio = ConvenioFebraban();
    int64_t id = 1;
    for (auto _ : state) {
        QString codigo = TFuncoesCodigoBarra::CodigoBarra(Dam(id), &convenio);
        benchmark::DoNotOptimize(codigo);
        id = id % 999999 + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LinhaDigitavelFEBRABAN(benchmark::State &state)
{
    const TConvenioCodigoBarra convenio = ConvenioFebraban();
    const QString codigo = TFuncoesCodigoBarra::CodigoBarra(Dam(4567), &convenio);
    for (auto _ : state) {
        QString linha = TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo);
        benchmark::DoNotOptimize(linha);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CodigoELinhaFEBRABAN(benchmark::State &state) { CodigoELinha(state, ConvenioFebraban()); }
void BM_CodigoELinhaBoleto001(benchmark::State &state) { CodigoELinha(state, ConvenioBacen("001")); }
void BM_CodigoELinhaBoleto237(benchmark::State &state) { CodigoELinha(state, ConvenioBacen("237")); }

void BM_PadraoBarras(benchmark::State &state)
{
    const TRLCobCodBar codigo("00193101600000150000000000000012341234567818");
    for (auto _ : state) {
        QString padrao = codigo.MontarPadraoBarras();
        benchmark::DoNotOptimize(padrao);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_CodigoBarraFEBRABAN);
BENCHMARK(BM_LinhaDigitavelFEBRABAN);
BENCHMARK(BM_CodigoELinhaFEBRABAN);
BENCHMARK(BM_CodigoELinhaBoleto001);
BENCHMARK(BM_CodigoELinhaBoleto237);
BENCHMARK(BM_PadraoBarras);

BENCHMARK_MAIN();
