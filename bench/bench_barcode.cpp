// Bar codes and typeable lines of DAMs: FEBRABAN collection layout and bank boletos (001, 237),
// as the DAM save and the IPTU emission make them, one DAM after another from a ring of DAMs in
// memory (number, value and due date varying). Every figure is followed, in the same run, by the
// same DAMs through a plain hand-written routine (digits written into char arrays, the cents by
// llround, the moduli in loops, its inputs read from the ring each iteration) and reports
// reference_per_s and x_reference (its own time per DAM over the reference's, both in the
// thread's CPU time). BM_Referencia is the reference's FEBRABAN code and line on its own.
#include "CodigoBarraExemplo.h"
#include "ThreadClock.h"
#include "RLBoleto.h"
#include "UFuncoesCodigoBarra.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

using CodigoBarraExemplo::ConvenioBacen;
using CodigoBarraExemplo::ConvenioFebraban;

namespace {

// DAM number id, its value and due date varying with it.
TDamCodigoBarra Dam(int64_t id)
{
    return CodigoBarraExemplo::Dam(static_cast<int32_t>(id), 100.0 + static_cast<double>(id % 10000) / 100,
                                   QDate(2025, 3, 10).addDays(id % 3000));
}

// The DAMs every benchmark reads, one after another, product and reference alike.
const std::vector<TDamCodigoBarra> &Dams()
{
    static const std::vector<TDamCodigoBarra> dams = [] {
        std::vector<TDamCodigoBarra> lista;
        for (int64_t id = 1; id <= 4096; ++id)
            lista.push_back(Dam(id * 241 % 999999 + 1));
        return lista;
    }();
    return dams;
}

// ---- The hand-written reference ----

void Digits(char *out, int width, uint64_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

int Modulo10(const char *digits, int size)
{
    int sum = 0;
    int weight = 2;
    for (int i = size - 1; i >= 0; --i) {
        const int product = (digits[i] - '0') * weight;
        sum += product > 9 ? product - 9 : product;
        weight = 3 - weight;
    }
    return (10 - sum % 10) % 10;
}

// Weights 2 to 9 from the right; 11 - the rest, above 9 gives 0.
int Modulo11(const char *digits, int size)
{
    int sum = 0;
    int weight = 2;
    for (int i = size - 1; i >= 0; --i) {
        sum += (digits[i] - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int digit = 11 - sum % 11;
    return digit > 9 ? 0 : digit;
}

// The agreement's fields as the reference keeps them: plain characters.
struct TReferencia {
    bool Febraban = true;
    char Cabeca[3] = {}; // product, segment, value type
    char Empresa[8] = {};
    int LarguraEmpresa = 4;
    bool Modulo11 = false;
    char Banco[3] = {};
    char Agencia[4] = {};
    char Carteira[2] = {};
    char Cedente[8] = {};
    char Conta[7] = {};
};

void Copiar(char *out, const QString &text, int width)
{
    const QByteArray latin = text.toLatin1();
    const int size = static_cast<int>(latin.size());
    std::memset(out, '0', width);
    std::memcpy(out + (size < width ? width - size : 0), latin.constData() + (size > width ? size - width : 0),
                std::min(size, width));
}

TReferencia Referencia(const TConvenioCodigoBarra &convenio)
{
    TReferencia referencia;
    referencia.Febraban = convenio.Tipo == "FEBRABAN";
    if (referencia.Febraban) {
        Copiar(referencia.Cabeca, *convenio.FebrabanProduto + *convenio.FebrabanSegmento + *convenio.FebrabanValor,
               3);
        const bool cnpj = *convenio.FebrabanSegmento == "9";
        referencia.LarguraEmpresa = cnpj ? 8 : 4;
        Copiar(referencia.Empresa, cnpj ? convenio.CnpjMunicipio.left(8) : *convenio.FebrabanEmpresa,
               referencia.LarguraEmpresa);
        referencia.Modulo11 = *convenio.FebrabanValor == "8" || *convenio.FebrabanValor == "9";
    } else {
        Copiar(referencia.Banco, convenio.BancoCodigo, 3);
        Copiar(referencia.Agencia, convenio.BacenAgencia, 4);
        Copiar(referencia.Carteira, convenio.BacenCarteira, 2);
        Copiar(referencia.Cedente, convenio.BacenCedente, 8);
        Copiar(referencia.Conta, convenio.BacenConta, 7);
    }
    return referencia;
}

// The FEBRABAN line: four blocks of 11 digits, "-", the block's digit, two blanks between.
void LinhaFebraban(const TReferencia &r, const char *codigo, char *linha)
{
    for (int b = 0; b < 4; ++b) {
        char *bloco = linha + b * 15;
        std::memcpy(bloco, codigo + b * 11, 11);
        bloco[11] = '-';
        bloco[12] = char('0' + (r.Modulo11 ? Modulo11(codigo + b * 11, 11) : Modulo10(codigo + b * 11, 11)));
        if (b < 3)
            bloco[13] = bloco[14] = ' ';
    }
}

// "xxxxx.xxxxx  xxxxx.xxxxxx  xxxxx.xxxxxx  x  xxxxxxxxxxxxxx"
void LinhaBoleto(const char *codigo, char *linha)
{
    char campo[10];
    auto escrever = [&](char *out, int size) {
        out[0] = campo[0], out[1] = campo[1], out[2] = campo[2], out[3] = campo[3], out[4] = campo[4];
        out[5] = '.';
        std::memcpy(out + 6, campo + 5, size - 5);
        out[6 + size - 5] = char('0' + Modulo10(campo, size));
    };
    std::memcpy(campo, codigo, 4);
    std::memcpy(campo + 4, codigo + 19, 5);
    escrever(linha, 9);
    std::memcpy(linha + 11, "  ", 2);
    std::memcpy(campo, codigo + 24, 10);
    escrever(linha + 13, 10);
    std::memcpy(linha + 25, "  ", 2);
    std::memcpy(campo, codigo + 34, 10);
    escrever(linha + 27, 10);
    std::memcpy(linha + 39, "  ", 2);
    linha[41] = codigo[4];
    std::memcpy(linha + 42, "  ", 2);
    std::memcpy(linha + 44, codigo + 5, 14);
}

// The bar code of one DAM.
void CodigoReferencia(const TReferencia &r, const TDamCodigoBarra &dam, char *codigo)
{
    const uint64_t centavos = static_cast<uint64_t>(std::llround(*dam.ValorTotal * 100));
    int ano = 0, mes = 0, dia = 0;
    dam.DataVencimento->getDate(&ano, &mes, &dia);
    char corpo[43];
    if (r.Febraban) {
        std::memcpy(corpo, r.Cabeca, 3);
        Digits(corpo + 3, 11, centavos);
        std::memcpy(corpo + 14, r.Empresa, r.LarguraEmpresa);
        char *livre = corpo + 14 + r.LarguraEmpresa;
        Digits(livre, 4, ano);
        Digits(livre + 4, 2, mes);
        Digits(livre + 6, 2, dia);
        Digits(livre + 8, 6, dam.IdDam);
        std::memset(livre + 14, '0', corpo + 43 - (livre + 14));
        std::memcpy(codigo, corpo, 3);
        codigo[3] = char('0' + (r.Modulo11 ? Modulo11(corpo, 43) : Modulo10(corpo, 43)));
        std::memcpy(codigo + 4, corpo + 3, 40);
        return;
    }
    static const int64_t base = QDate(1997, 10, 7).toJulianDay();
    int64_t fator = dam.DataVencimento->toJulianDay() - base;
    if (fator > 9999)
        fator = 1000 + (fator - 10000) % 9000;
    std::memcpy(corpo, r.Banco, 3);
    corpo[3] = '9';
    Digits(corpo + 4, 4, fator);
    Digits(corpo + 8, 10, centavos);
    char *livre = corpo + 18;
    if (std::memcmp(r.Banco, "237", 3) == 0) {
        std::memcpy(livre, r.Agencia, 4);
        std::memcpy(livre + 4, r.Carteira, 2);
        Digits(livre + 6, 11, dam.IdDam);
        std::memcpy(livre + 17, r.Conta, 7);
        livre[24] = '0';
    } else {
        Digits(livre, 11, dam.IdDam);
        std::memcpy(livre + 11, r.Agencia, 4);
        std::memcpy(livre + 15, r.Cedente, 8);
        std::memcpy(livre + 23, r.Carteira, 2);
    }
    const int digito = Modulo11(corpo, 43);
    std::memcpy(codigo, corpo, 4);
    codigo[4] = char('0' + (digito == 0 ? 1 : digito));
    std::memcpy(codigo + 5, corpo + 4, 39);
}

// The typeable line of a bar code with the two-blank separator; its length.
int LinhaReferencia(const TReferencia &r, const char *codigo, char *linha)
{
    if (r.Febraban) {
        LinhaFebraban(r, codigo, linha);
        return 4 * 13 + 3 * 2;
    }
    LinhaBoleto(codigo, linha);
    return 58;
}

const QString Separador = QStringLiteral("  ");

// The program's work on every DAM of the ring, then the reference's on the same DAMs, checked
// once to write the same texts.
template <class TPrograma, class TRotinaReferencia>
void ComparadoAReferencia(benchmark::State &state, const TConvenioCodigoBarra &convenio, TPrograma programa,
                          TRotinaReferencia referencia)
{
    const std::vector<TDamCodigoBarra> &dams = Dams();
    const TReferencia r = Referencia(convenio);
    char codigo[44];
    char linha[58];
    for (const size_t amostra : {size_t(0), size_t(1234)}) {
        const QString esperado = programa(dams[amostra]);
        const int tamanho = referencia(r, dams[amostra], codigo, linha);
        const QLatin1String escrito = tamanho == 44 ? QLatin1String(codigo, 44) : QLatin1String(linha, tamanho);
        if (escrito != esperado) {
            state.SkipWithError("the reference does not write the same texts");
            return;
        }
    }

    size_t i = 0;
    const double inicioPrograma = ThreadSeconds();
    for (auto _ : state) {
        QString texto = programa(dams[i]);
        benchmark::DoNotOptimize(texto);
        i = (i + 1) % dams.size();
    }
    const double segundosPrograma = ThreadSeconds() - inicioPrograma;
    state.SetItemsProcessed(state.iterations());

    i = 0;
    const double inicio = ThreadSeconds();
    for (benchmark::IterationCount n = 0; n < state.iterations(); ++n) {
        benchmark::DoNotOptimize(referencia(r, dams[i], codigo, linha));
        benchmark::DoNotOptimize(codigo);
        benchmark::DoNotOptimize(linha);
        i = (i + 1) % dams.size();
    }
    const double segundos = ThreadSeconds() - inicio;
    state.counters["reference_per_s"] = static_cast<double>(state.iterations()) / segundos;
    state.counters["x_reference"] = segundosPrograma / segundos;
}

// The bar code, then the typeable line with the two-blank separator, as the DAM save does.
void CodigoELinha(benchmark::State &state, const TConvenioCodigoBarra &convenio)
{
    ComparadoAReferencia(
        state, convenio,
        [&](const TDamCodigoBarra &entrada) {
            TDamCodigoBarra dam = entrada;
            dam.CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(dam, &convenio);
            return TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, Separador);
        },
        [](const TReferencia &r, const TDamCodigoBarra &dam, char *codigo, char *linha) {
            CodigoReferencia(r, dam, codigo);
            return LinhaReferencia(r, codigo, linha);
        });
}

void BM_Referencia(benchmark::State &state)
{
    const TReferencia r = Referencia(ConvenioFebraban());
    const std::vector<TDamCodigoBarra> &dams = Dams();
    char codigo[44];
    char linha[58];
    size_t i = 0;
    for (auto _ : state) {
        CodigoReferencia(r, dams[i], codigo);
        benchmark::DoNotOptimize(LinhaReferencia(r, codigo, linha));
        benchmark::DoNotOptimize(codigo);
        benchmark::DoNotOptimize(linha);
        i = (i + 1) % dams.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CodigoELinhaFEBRABAN(benchmark::State &state) { CodigoELinha(state, ConvenioFebraban()); }

void BM_CodigoBarraFEBRABAN(benchmark::State &state)
{
    const TConvenioCodigoBarra convenio = ConvenioFebraban();
    ComparadoAReferencia(
        state, convenio,
        [&](const TDamCodigoBarra &dam) { return TFuncoesCodigoBarra::CodigoBarra(dam, &convenio); },
        [](const TReferencia &r, const TDamCodigoBarra &dam, char *codigo, char *) {
            CodigoReferencia(r, dam, codigo);
            return 44;
        });
}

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

BENCHMARK(BM_Referencia);
BENCHMARK(BM_CodigoELinhaFEBRABAN);
BENCHMARK(BM_CodigoBarraFEBRABAN);
BENCHMARK(BM_CodigoELinhaBoleto001);
BENCHMARK(BM_CodigoELinhaBoleto237);
BENCHMARK(BM_PadraoBarras);

BENCHMARK_MAIN();
