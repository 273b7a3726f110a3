/*
 * Works out the charges of a service invoice and keeps the tax lines, their calculation sheets and
 * the reasons for charges left out. CalcularImpostos clears the previous results, cuts the reduced
 * base to the cent and runs the charges in a fixed order, because income tax subtracts the INSS
 * amount found just before it. Each charge finds its revenue through the parameters, and Lancar
 * numbers the line and adds it to the taxes total. PreencherNotaFiscal copies the results into an
 * invoice, and CarregarImpostos rebuilds the lines from a saved one without recalculating.
 */
#include "UCalculoImpostosNotaFiscal.h"

#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"
#include "UFuncoes.h"
#include "UStringUtils.h"

using Tarvik::FormatFloat;
using Tarvik::TMoney;

const QString TCalculoImpostosNotaFiscal::ChaveIss = QStringLiteral("ISS");
const QString TCalculoImpostosNotaFiscal::ChaveInss = QStringLiteral("INSS");
const QString TCalculoImpostosNotaFiscal::ChaveIr = QStringLiteral("IR");
const QString TCalculoImpostosNotaFiscal::ChaveTaxa = QStringLiteral("TAXA");

namespace {

const QString TituloPadrao = QStringLiteral("Detalhamento do Cálculo do Imposto");
// Text for grid columns that do not apply, such as the base of a fixed fee.
const QString SemValor = QStringLiteral("------");
const QString CrLf = QStringLiteral("\r\n");
const QString SemDataEmissao = QStringLiteral("Data de emissão da nota fiscal não foi informada");

QString Valor(double AValor) { return FormatFloat(QStringLiteral("#,0.00"), AValor); }
QString Percentual(double AValor) { return FormatFloat(QStringLiteral("#,0.00 %"), AValor); }
QString Total(double AValor) { return FormatFloat(QStringLiteral("R$ ###,###,##0.00"), AValor); }

// Null, empty and blank-only texts all count as empty, so a NIT/PIS made of spaces does not
// qualify a provider for INSS.
bool Vazio(const std::optional<QString> &ATexto) { return !ATexto || ATexto->trimmed().isEmpty(); }

} // namespace

TCalculoImpostosNotaFiscal::TCalculoImpostosNotaFiscal(std::shared_ptr<ICalculoImpostosConsultas> AConsultas)
    : FConsultas(std::move(AConsultas)), FTituloDetalhamento(TituloPadrao)
{
    // Indexing a map creates the entry, so all four keys exist from here on. LimparImpostos
    // empties the values but keeps the keys, and PreencherNotaFiscal relies on that: it is const
    // and reads the sheets with at(), which throws on a missing key.
    for (const QString &chave : {ChaveIss, ChaveInss, ChaveIr, ChaveTaxa}) {
        FDetalheImposto[chave];
        FDetalheImpostoNaoCobrado[chave];
    }
    AtualizarTotais();
}

bool TCalculoImpostosNotaFiscal::Calculavel() const { return Entrada.Status == u"L" || Entrada.Inserindo; }

void TCalculoImpostosNotaFiscal::LimparImpostos()
{
    // For an invoice in another status everything on display, including lines loaded from the
    // record, is left as it is.
    if (!Calculavel())
        return;
    FImpostos.clear();
    FTotalImpostos = 0;
    // Runs after the total is zeroed, so the formatted text does not keep the old sum.
    AtualizarTotais();
    FTextoDetalhamento.clear();
    FTituloDetalhamento = TituloPadrao;
    for (auto &[chave, detalhe] : FDetalheImposto)
        detalhe.clear();
    for (auto &[chave, motivos] : FDetalheImpostoNaoCobrado)
        motivos.clear();
    FLinkImpostosNaoAdicionadosVisivel = false;
}

void TCalculoImpostosNotaFiscal::CalcularImpostos()
{
    if (!Calculavel())
        return;
    // Boxes and the focus request belong to one run. LimparImpostos does not touch them, so they
    // are cleared here.
    FMensagens.clear();
    FFocarDataEmissao = false;
    LimparImpostos();
    FInssComplemento = false;
    FInssComplementoDescricao.clear();
    // CalcularIR reads this even when CalcularINSS returns early, so it must be zero before the
    // charges run.
    FValorInss = 0;

    // The charge methods dereference the service and the provider without testing them, so this
    // condition has to hold before they are called.
    if (Entrada.Servico && Entrada.Prestador && Entrada.Tomador && Entrada.QtdServicos > 0) {
        // Bases and charges are calculated amounts, each cut to the cent where it is born, so that
        // the grid, the record, the print-out and the DAM hold the same value.
        FBaseCalculo = TMoney::Truncate((100 - Entrada.Servico->ReducaoBaseCalculo) / 100 * Entrada.TotalServicos);
        // A company under Simples Nacional can only be charged the expedient fee; the other three
        // charges get the same reason. Both conditions must hold, so a provider of another type
        // flagged "S" goes through the normal calculation.
        if (Entrada.Prestador->Tipo == u"J" && Entrada.Prestador->SimplesNacional == QStringLiteral("S")) {
            const QString motivo = QStringLiteral("Prestador do serviço é optante do Simples Nacional");
            for (const QString &chave : {ChaveIss, ChaveInss, ChaveIr})
                Motivo(chave, motivo);
        } else {
            CalcularISS();
            CalcularINSS();
            CalcularIR();
        }
        CalcularTaxa();
    }

    AtualizarTotais();
    // Recomputed from this run's reasons: one reason under any key is enough to show the link.
    FLinkImpostosNaoAdicionadosVisivel = false;
    for (const auto &[chave, motivos] : FDetalheImpostoNaoCobrado)
        FLinkImpostosNaoAdicionadosVisivel = FLinkImpostosNaoAdicionadosVisivel || !motivos.isEmpty();
}

// AId selects which revenue id column to read, so one method serves every charge. The result is
// null when the parameters, the id or the lookup function is missing, and also when the lookup
// finds nothing; callers handle all these cases with one test.
std::shared_ptr<TReceita> TCalculoImpostosNotaFiscal::ReceitaDoParametro(std::optional<int32_t> TParametro::*AId) const
{
    if (!Entrada.Parametros || !(Entrada.Parametros.get()->*AId) || !Entrada.Receita)
        return nullptr;
    return Entrada.Receita(*(Entrada.Parametros.get()->*AId));
}

// Copies only what the revenue record determines; ordem stays 0 until Lancar sets it, and the
// caller fills in rate, base and amount.
TLinhaImposto TCalculoImpostosNotaFiscal::NovaLinha(const QString &AChave, const TReceita &AReceita) const
{
    TLinhaImposto linha;
    linha.tipo_imposto = AChave;
    linha.id_receita = AReceita.IdReceita;
    linha.codigo_receita = AReceita.Codigo.value_or(QString());
    linha.descricao = AReceita.Descricao;
    linha.tipo_valor = AReceita.ValorTipo.value_or(QString());
    return linha;
}

void TCalculoImpostosNotaFiscal::Lancar(TLinhaImposto ALinha)
{
    // Taken from the size before the push, so the order runs 1, 2, 3 without gaps even when a
    // charge is skipped.
    ALinha.ordem = static_cast<int32_t>(FImpostos.size()) + 1;
    // The amount has to be read before the std::move below hands the line over.
    FTotalImpostos = TMoney::Sum({FTotalImpostos, ALinha.valor});
    FImpostos.push_back(std::move(ALinha));
}

// Reasons accumulate, so one charge can list several at once.
void TCalculoImpostosNotaFiscal::Motivo(const QString &AChave, const QString &AMotivo)
{
    FDetalheImpostoNaoCobrado[AChave] << AMotivo;
}

bool TCalculoImpostosNotaFiscal::TomadorRetem(const QString &AChave)
{
    // Without a taker no reason is recorded. CalcularImpostos does not run the charges in that
    // state, so this matters only when one is called directly.
    if (!Entrada.Tomador)
        return false;
    if (Entrada.Tomador->OrgaoPublico != u"S") {
        Motivo(AChave, QStringLiteral("O tomador de serviço não é um órgão público"));
        return false;
    }
    return true;
}

// With services of 1000.00 and a 40% reduction, FBaseCalculo is 600.00 and the sheet opens with
// 1000.00, a reduction of 400.00 and the base of 600.00. The reduction is the difference between
// the total and the cut base, not a percentage computed anew, so the lines add up to the cent.
QList<RDetalheImposto> TCalculoImpostosNotaFiscal::InicioDetalhe() const
{
    const double reducao = Entrada.Servico ? Entrada.Servico->ReducaoBaseCalculo : 0;
    QList<RDetalheImposto> detalhe{{QStringLiteral("="), QStringLiteral("Total dos serviços"), Entrada.TotalServicos}};
    if (reducao > 0)
        detalhe.append({QStringLiteral("-"), QStringLiteral("Redução de ") + Valor(reducao) + QStringLiteral("% da BC pelo serviço"),
                        TMoney::Sum({Entrada.TotalServicos, -FBaseCalculo})});
    detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), FBaseCalculo});
    return detalhe;
}

void TCalculoImpostosNotaFiscal::CalcularISS()
{
    const std::shared_ptr<TReceita> receita = ReceitaDoParametro(&TParametro::IdReceitaIss);
    if (!receita) {
        // A missing ISS revenue raises an error box instead of recording a reason, unlike the
        // other charges, so it does not make the link visible.
        FMensagens.push_back({TTipoMensagem::Erro, QStringLiteral("ISS não definido na tabela de parametros!")});
        return;
    }
    TLinhaImposto linha = NovaLinha(ChaveIss, *receita);
    linha.referencia = Entrada.Servico->IssAliquota;
    linha.base_calculo = FBaseCalculo;
    // The amount is cut, not rounded: 5% of 333.33 is 16.6665 and becomes 16.66. No test for zero
    // follows, so the ISS line is added even at a rate of 0.
    linha.valor = TMoney::Truncate(linha.referencia / 100 * linha.base_calculo);
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(linha.referencia);

    QList<RDetalheImposto> detalhe = InicioDetalhe();
    detalhe.append({QStringLiteral("*"), QStringLiteral("Alíquota de ") + Valor(linha.referencia) + QStringLiteral("% do serviço"),
                    linha.valor});
    detalhe.append({QStringLiteral("="), QStringLiteral("VALOR DO IMPOSTO"), linha.valor});
    FDetalheImposto[ChaveIss] = detalhe;
    Lancar(std::move(linha));
}

void TCalculoImpostosNotaFiscal::CalcularINSS()
{
    const TServico &servico = *Entrada.Servico;
    const TContribuinte &prestador = *Entrada.Prestador;
    // INSS needs a service that charges it, a natural person as provider and a NIT/PIS. The tests
    // inside are independent, so a company without NIT/PIS gets both reasons.
    if (servico.InssCobranca != u"S" || prestador.Tipo != u"F" || Vazio(prestador.NitPis)) {
        if (servico.InssCobranca == u"N")
            Motivo(ChaveInss, QStringLiteral("O serviço está configurada para não reter o INSS"));
        if (prestador.Tipo != u"F")
            Motivo(ChaveInss, QStringLiteral("O prestador não é pessoa física"));
        if (Vazio(prestador.NitPis))
            Motivo(ChaveInss, QStringLiteral("O prestador não possui NIT/PIS"));
        return;
    }
    const std::shared_ptr<TReceita> receita = ReceitaDoParametro(&TParametro::IdReceitaInss);
    if (!receita) {
        Motivo(ChaveInss, QStringLiteral("Receita do INSS não definida na tabela de parâmetros"));
        return;
    }
    const QDate &data = Entrada.DataEmissao;
    // Rate, ceiling and the month's earlier withholdings are all looked up by the issue date, so
    // the calculation cannot go on without it. Only the reason and the focus are set here;
    // CalcularIR raises the box, so a run shows it once.
    if (data.isNull()) {
        Motivo(ChaveInss, SemDataEmissao);
        FFocarDataEmissao = true;
        return;
    }
    if (!TomadorRetem(ChaveInss))
        return;

    TLinhaImposto linha = NovaLinha(ChaveInss, *receita);
    const double aliquota = FConsultas->getValorAliquotaINSS(data);
    const double deducao = servico.InssDeducao.value_or(0);
    // The service's INSS deduction applies to the base already reduced: 600.00 with a deduction of
    // 50% leaves 300.00.
    const double baseInss = TMoney::Truncate(FBaseCalculo - FBaseCalculo * deducao / 100);
    const double teto = FConsultas->getValorTetoINSS(data);
    linha.referencia = aliquota;
    linha.base_calculo = baseInss;

    const int32_t idPrestador = prestador.IdContribuinte;
    const double totalMes = FConsultas->GetTotalContribuicaoInss(idPrestador, data.year(), data.month());
    // An earlier withholding in the same month marks this invoice as a complement and lists the
    // invoices concerned. The mark stays even if nothing is charged below, and PreencherNotaFiscal
    // still records it.
    if (totalMes > 0) {
        FInssComplemento = true;
        QString notas;
        for (const std::shared_ptr<TNotaFiscal> &nota : FConsultas->GetNotasComInss(idPrestador, data.year(), data.month()))
            notas += QStringLiteral("%1/%2, ").arg(nota->CodigoAutomatico).arg(nota->NotaSerie);
        // Removes the separator after the last item: "12/A, 15/A, " becomes "12/A, 15/A".
        notas.chop(2);
        FInssComplementoDescricao = QStringLiteral("Total de R$ ") + Valor(totalMes) +
                                    QStringLiteral(" de INSS retido no mês nas Notas Fiscais: ") + notas;
    }

    // Two limits apply: the base is held to the ceiling, then the month's total to the rate on the
    // ceiling. With a rate of 11%, a ceiling of 7000.00, a base of 5000.00 and 300.00 already
    // withheld, 550.00 + 300.00 exceeds 770.00, so the amount drops to 470.00. The base on the
    // line remains 5000.00.
    if (linha.base_calculo > teto)
        linha.base_calculo = teto;
    linha.valor = TMoney::Truncate(aliquota / 100 * linha.base_calculo);
    if (linha.valor + totalMes > aliquota / 100 * teto)
        linha.valor = TFuncoes::ArredondarValor(aliquota / 100 * teto - totalMes, 2);
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(aliquota);

    // Reached when earlier invoices used up the month's limit, or when rate, ceiling or base is 0.
    // The sheet stays empty and FValorInss stays 0, so income tax takes no INSS off its base.
    if (linha.valor <= 0) {
        Motivo(ChaveInss, FInssComplemento ? QStringLiteral("Contribuinte já contribuiu R$ ") + Valor(totalMes) +
                                                 QStringLiteral(" em outras notas emitidas nesse mesmo mêss.")
                                           : FConsultas->getMotivoNaoCobrancaINSS(data));
        return;
    }

    QList<RDetalheImposto> detalhe = InicioDetalhe();
    if (deducao > 0) {
        detalhe.append({QStringLiteral("-"),
                        QStringLiteral("Redução de ") + Valor(deducao) + QStringLiteral("% da BC do INSS pelo serviço"),
                        TMoney::Sum({FBaseCalculo, -baseInss})});
        detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), baseInss});
    }
    // Tests baseInss because linha.base_calculo has already been lowered to the ceiling and could
    // no longer show that it was exceeded.
    if (baseInss > teto) {
        detalhe.append({QStringLiteral("!"), QStringLiteral("Base de calculo superior ao teto do INSS"), 0});
        detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), teto});
    }
    // The amount shown is the final one: in the 470.00 example above this line holds 470.00, not
    // the 550.00 that rate times base would give.
    detalhe.append({QStringLiteral("*"), QStringLiteral("Alíquota de ") + Valor(aliquota) + QStringLiteral("% da tabela de INSS"),
                    linha.valor});
    detalhe.append({QStringLiteral("="), QStringLiteral("VALOR DO IMPOSTO"), linha.valor});
    FDetalheImposto[ChaveInss] = detalhe;
    FValorInss = linha.valor;
    Lancar(std::move(linha));
}

void TCalculoImpostosNotaFiscal::CalcularIR()
{
    const QDate &data = Entrada.DataEmissao;
    if (data.isNull()) {
        FMensagens.push_back({TTipoMensagem::Informacao, QStringLiteral("Informe a data de emissão da nota fiscal!")});
        Motivo(ChaveIr, SemDataEmissao);
        FFocarDataEmissao = true;
        return;
    }
    if (!TomadorRetem(ChaveIr))
        return;
    const bool juridica = Entrada.Prestador->Tipo == u"J";
    const std::shared_ptr<TReceita> receita =
        ReceitaDoParametro(juridica ? &TParametro::IdReceitaIrpj : &TParametro::IdReceitaIrpf);
    if (!receita) {
        Motivo(ChaveIr, juridica ? QStringLiteral("Receita do IRPJ não definida na tabela de parâmetros")
                                 : QStringLiteral("Receita do IRPF não definida na tabela de parâmetros"));
        return;
    }

    TLinhaImposto linha = NovaLinha(ChaveIr, *receita);
    const double deducao = Entrada.Servico->IrDeducao.value_or(0);
    const double baseIr = TMoney::Truncate(FBaseCalculo - FBaseCalculo * deducao / 100);
    const bool fisica = Entrada.Prestador->Tipo == u"F";
    const double deducaoSimplificada = fisica ? FConsultas->getValorDeducaoSimplificada(data) : 0;
    // The larger of the simplified deduction and the withheld INSS comes off the base, not both;
    // on a tie the INSS is used. With a base of 5000.00, INSS of 470.00 and a simplified deduction
    // of 600.00, the taxable base is 4400.00. A company has 0 for both, since CalcularINSS charges
    // natural persons only, and keeps its whole base.
    const bool usouSimplificada = deducaoSimplificada > FValorInss;
    linha.base_calculo = TMoney::Sum({baseIr, -(usouSimplificada ? deducaoSimplificada : FValorInss)});

    // The IRPF rate is looked up by the base left after that deduction, so the base must be final
    // before this call; the IRPJ rate depends on the date alone.
    const double aliquota = juridica ? FConsultas->getValorAliquotaIRPJ(data)
                                     : FConsultas->getValorAliquotaIRPF(data, linha.base_calculo);
    linha.referencia = aliquota;
    // Cutting the product before taking the bracket's deduction (whole cents) cuts the difference
    // alike, and the sheet's lines then add up to the tax.
    const double imposto = TMoney::Truncate(aliquota / 100 * linha.base_calculo);
    linha.valor = imposto;
    double deducaoFaixa = 0;
    // Continuing with 4400.00, a rate of 22.5% and a bracket deduction of 600.00 give 990.00 -
    // 600.00 = 390.00. The deduction is looked up with the same date and base as the rate, so the
    // two match.
    if (fisica) {
        deducaoFaixa = FConsultas->getValorDeducaoIRPF(data, linha.base_calculo);
        linha.valor = TMoney::Sum({imposto, -deducaoFaixa});
    }
    linha.base_calculo_descricao = Valor(linha.base_calculo);
    linha.referencia_descricao = Percentual(aliquota);

    // A bracket deduction that equals or exceeds the tax, or a rate of 0, leaves no line and no
    // sheet, only the reason.
    if (linha.valor <= 0) {
        Motivo(ChaveIr, juridica ? FConsultas->getMotivoNaoCobrancaIRPJ(data)
                                 : FConsultas->getMotivoNaoCobrancaIRPF(data, linha.base_calculo));
        return;
    }

    QList<RDetalheImposto> detalhe = InicioDetalhe();
    if (deducao > 0) {
        detalhe.append({QStringLiteral("-"),
                        QStringLiteral("Redução de ") + Valor(deducao) + QStringLiteral("% da BC do IR pelo serviço"),
                        TMoney::Sum({FBaseCalculo, -baseIr})});
        detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), baseIr});
    }
    // The sum only tests whether either value is above zero; the tax itself uses just one of them.
    if (FValorInss + deducaoSimplificada > 0) {
        if (usouSimplificada)
            detalhe.append({QStringLiteral("-"), QStringLiteral("Dedução simplificada da BC"), deducaoSimplificada});
        else
            detalhe.append({QStringLiteral("-"), QStringLiteral("Redução da BC de acordo com o INSS retido"), FValorInss});
        detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), linha.base_calculo});
    }
    // Shows the tax before the bracket's deduction, so that the next line can subtract it and
    // arrive at linha.valor.
    detalhe.append({QStringLiteral("*"), QStringLiteral("Alíquota de ") + Valor(aliquota) + QStringLiteral("% da tabela de IR"),
                    imposto});
    if (deducaoFaixa > 0)
        detalhe.append({QStringLiteral("-"), QStringLiteral("Valor a deduzir do IRPF de acordo com a faixa"), deducaoFaixa});
    detalhe.append({QStringLiteral("="), QStringLiteral("VALOR DO IMPOSTO"), linha.valor});
    FDetalheImposto[ChaveIr] = detalhe;
    Lancar(std::move(linha));
}

// Unlike INSS and income tax, the fee looks at neither the taker nor the provider, so Simples
// Nacional companies can be charged it too.
void TCalculoImpostosNotaFiscal::CalcularTaxa()
{
    const std::shared_ptr<TReceita> receita = ReceitaDoParametro(&TParametro::IdReceitaTaxa);
    if (!receita) {
        Motivo(ChaveTaxa, QStringLiteral("Receita da Tx. Exp. não definida na tabela de parâmetros"));
        return;
    }
    if (Entrada.Servico->TaxaCobranca == u"N") {
        Motivo(ChaveTaxa, QStringLiteral("Serviço configurado para não cobrar Tx. Exp."));
        return;
    }

    TLinhaImposto linha = NovaLinha(ChaveTaxa, *receita);
    QList<RDetalheImposto> detalhe;
    // The value type decides how the revenue's Valor is read: "I" as a percentage of the base, "V"
    // as a fixed amount, "U" as a number of UFM units.
    if (linha.tipo_valor == u"I") {
        // The ceiling counts only when it is enabled, above zero and below the base. At 2% with a
        // ceiling of 5000.00, a base of 8000.00 yields 100.00, while a base of 4000.00 is used
        // whole and yields 80.00.
        const bool teto = receita->PossuiTeto == u"S" && receita->ValorTeto && *receita->ValorTeto > 0 &&
                          *receita->ValorTeto < FBaseCalculo;
        linha.base_calculo = teto ? *receita->ValorTeto : FBaseCalculo;
        linha.referencia = receita->Valor;
        linha.valor = TMoney::Truncate(linha.referencia / 100 * linha.base_calculo);
        linha.base_calculo_descricao = Valor(linha.base_calculo);
        linha.referencia_descricao = Percentual(linha.referencia);
        detalhe = InicioDetalhe();
        if (teto) {
            detalhe.append({QStringLiteral("!"), QStringLiteral("Base de calculo superior ao teto da receita"), 0});
            detalhe.append({QStringLiteral("="), QStringLiteral("Base de calculo"), linha.base_calculo});
        }
        detalhe.append({QStringLiteral("*"),
                        QStringLiteral("Alíquota de ") + Valor(linha.referencia) + QStringLiteral("% do serviço"), linha.valor});
        detalhe.append({QStringLiteral("="), QStringLiteral("VALOR DO IMPOSTO"), linha.valor});
    } else if (linha.tipo_valor == u"V") {
        linha.referencia = receita->Valor;
        // The fixed amount is taken as registered, with no cut to the cent.
        linha.valor = receita->Valor;
        linha.base_calculo_descricao = SemValor;
        linha.referencia_descricao = SemValor;
        detalhe.append({QStringLiteral("="), QStringLiteral("VALOR FIXO DO IMPOSTO"), linha.valor});
    } else if (linha.tipo_valor == u"U") {
        const double ufm = FConsultas->getValorUFIR(Entrada.DataEmissao);
        linha.referencia = receita->Valor;
        // For example, 2.5 units at a UFM of 4.37 give 10.925, cut to 10.92.
        linha.valor = TMoney::Truncate(receita->Valor * ufm);
        linha.base_calculo_descricao = SemValor;
        linha.referencia_descricao = FormatFloat(QStringLiteral("###,##0.00"), linha.referencia);
        detalhe.append({QStringLiteral("="), QStringLiteral("Valor da UFM"), ufm});
        detalhe.append({QStringLiteral("*"), QStringLiteral("Alíquota igual a ") + Valor(linha.referencia) + QStringLiteral(" UFM"),
                        linha.valor});
        detalhe.append({QStringLiteral("="), QStringLiteral("VALOR DO IMPOSTO"), linha.valor});
    }
    FDetalheImposto[ChaveTaxa] = detalhe;
    Lancar(std::move(linha));
}

void TCalculoImpostosNotaFiscal::AtualizarTotais()
{
    FTotalServicosTexto = Total(Entrada.TotalServicos);
    FTotalImpostosTexto = Total(FTotalImpostos);
    // The invoice total equals the services total; the taxes have a text of their own and do not
    // change it.
    FTotalNotaTexto = Total(Entrada.TotalServicos);
}

QString TCalculoImpostosNotaFiscal::TextoDetalhe(const QList<RDetalheImposto> &ADetalhe)
{
    QStringList linhas;
    // Fixed widths align the amounts in a monospaced font: "Base de calculo" has 15 characters and
    // gets 33 dots, and an amount text of 6 characters gets 4 leading spaces.
    for (const RDetalheImposto &item : ADetalhe)
        linhas << QStringLiteral("(") + item.simbolo + QStringLiteral(") ") +
                      ::TStringUtils::rpad(item.descricao.trimmed(), 48, u'.') +
                      ::TStringUtils::lpad(Valor(item.valor).trimmed(), 10, u' ');
    return linhas.join(CrLf);
}

void TCalculoImpostosNotaFiscal::MostrarDetalheImposto(const QString &AChave)
{
    FTituloDetalhamento = TituloPadrao;
    FTextoDetalhamento.clear();
    if (AChave.isEmpty())
        return;
    FTituloDetalhamento += AChave == ChaveTaxa ? QStringLiteral(" (Tx. Exp.)") : QStringLiteral(" (") + AChave + u')';
    // Uses find instead of indexing, so an unknown key adds no entry to the map and simply leaves
    // the text empty. A charge that was not added has an empty sheet and gives an empty text as
    // well.
    const auto detalhe = FDetalheImposto.find(AChave);
    if (detalhe != FDetalheImposto.end())
        FTextoDetalhamento = TextoDetalhe(detalhe->second);
}

void TCalculoImpostosNotaFiscal::MostrarImpostosNaoAdicionados()
{
    FTituloDetalhamento = TituloPadrao;
    QStringList linhas;
    // ISS is not listed: its one possible reason, Simples Nacional, is recorded under INSS and IR
    // at the same time.
    for (const QString &chave : {ChaveInss, ChaveIr, ChaveTaxa}) {
        const QStringList &motivos = FDetalheImpostoNaoCobrado[chave];
        if (motivos.isEmpty())
            continue;
        // The extra dash covers the colon, so "INSS:" is underlined with five.
        linhas << chave + u':' << QString(chave.size() + 1, u'-');
        for (const QString &motivo : motivos)
            linhas << QStringLiteral("  - ") + motivo;
        linhas << QString();
    }
    FTextoDetalhamento = linhas.join(CrLf);
}

// Works in any status, since it copies stored values and calculates nothing. FTotalImpostos is
// rebuilt through Lancar, but the formatted totals follow only at the next AtualizarTotais.
void TCalculoImpostosNotaFiscal::CarregarImpostos(const TNotaFiscal &ANotaFiscal)
{
    FTotalImpostos = 0;
    FImpostos.clear();
    // Holds references into the invoice and the static keys, so the table is valid only while this
    // call runs.
    struct TSalvo {
        const QString &Chave;
        const std::optional<int32_t> &Id;
        const std::optional<QString> &TipoValor;
        const std::optional<double> &Referencia;
        const std::optional<double> &BaseCalculo;
        const std::optional<double> &Valor;
    };
    const TNotaFiscal &n = ANotaFiscal;
    const TSalvo salvos[] = {
        {ChaveIss, n.IssId, n.IssTipoValor, n.IssReferencia, n.IssBaseCalculo, n.IssValor},
        {ChaveInss, n.InssId, n.InssTipoValor, n.InssReferencia, n.InssBaseCalculo, n.InssValor},
        {ChaveIr, n.IrId, n.IrTipoValor, n.IrReferencia, n.IrBaseCalculo, n.IrValor},
        {ChaveTaxa, n.TaxaId, n.TaxaTipoValor, n.TaxaReferencia, n.TaxaBaseCalculo, n.TaxaValor},
    };
    for (const TSalvo &salvo : salvos) {
        // A null revenue id means the charge was not on the saved invoice; PreencherNotaFiscal
        // writes it that way.
        if (!salvo.Id)
            continue;
        // Stands in when the revenue can no longer be looked up: the line keeps its stored id and
        // amounts, with no code.
        TReceita semCadastro;
        semCadastro.IdReceita = *salvo.Id;
        const std::shared_ptr<TReceita> receita = Entrada.Receita ? Entrada.Receita(*salvo.Id) : nullptr;
        TLinhaImposto linha = NovaLinha(salvo.Chave, receita ? *receita : semCadastro);
        // Replaces the type NovaLinha took from today's revenue record with the one saved, so
        // later changes to the record do not alter how the line reads.
        linha.tipo_valor = salvo.TipoValor.value_or(QString());
        linha.referencia = salvo.Referencia.value_or(0);
        linha.base_calculo = salvo.BaseCalculo.value_or(0);
        linha.valor = salvo.Valor.value_or(0);
        linha.base_calculo_descricao = Valor(linha.base_calculo);
        linha.referencia_descricao = Percentual(linha.referencia);
        // Repeats the column texts CalcularTaxa gives: a fixed fee shows neither base nor rate, a
        // UFM fee shows its number of units.
        if (salvo.Chave == ChaveTaxa && linha.tipo_valor == u"V") {
            linha.base_calculo_descricao = SemValor;
            linha.referencia_descricao = SemValor;
        } else if (salvo.Chave == ChaveTaxa && linha.tipo_valor == u"U") {
            linha.base_calculo_descricao = SemValor;
            linha.referencia_descricao = Valor(linha.referencia);
        }
        Lancar(std::move(linha));
    }
}

// Needs the results of CalcularImpostos: CarregarImpostos restores lines but no sheets, and an
// empty sheet is written as null.
void TCalculoImpostosNotaFiscal::PreencherNotaFiscal(TNotaFiscal &ANotaFiscal) const
{
    TNotaFiscal &n = ANotaFiscal;
    n.ValorTotal = Entrada.TotalServicos;
    n.ValorBaseCalculo = FBaseCalculo;
    // Without services there is no proportion to take: the base keeps what the reduction leaves.
    n.AliquotaBaseCalculo =
        Entrada.TotalServicos != 0
            ? TFuncoes::ArredondarValor(FBaseCalculo / Entrada.TotalServicos * 100, 2)
            : TFuncoes::ArredondarValor(100 - (Entrada.Servico ? Entrada.Servico->ReducaoBaseCalculo : 0), 2);

    struct TCampos {
        const QString &Chave;
        std::optional<int32_t> &Id;
        std::optional<QString> &TipoValor;
        std::optional<double> &Referencia;
        std::optional<double> &BaseCalculo;
        std::optional<double> &Valor;
        std::optional<QString> &DetalheCalculo;
    };
    TCampos campos[] = {
        {ChaveIss, n.IssId, n.IssTipoValor, n.IssReferencia, n.IssBaseCalculo, n.IssValor, n.DetalheCalculoIss},
        {ChaveInss, n.InssId, n.InssTipoValor, n.InssReferencia, n.InssBaseCalculo, n.InssValor, n.DetalheCalculoInss},
        {ChaveIr, n.IrId, n.IrTipoValor, n.IrReferencia, n.IrBaseCalculo, n.IrValor, n.DetalheCalculoIr},
        {ChaveTaxa, n.TaxaId, n.TaxaTipoValor, n.TaxaReferencia, n.TaxaBaseCalculo, n.TaxaValor, n.DetalheCalculoTaxa},
    };
    // Each charge is reset before its line is looked for, so one that no longer applies leaves
    // nulls instead of the values of an earlier save.
    for (TCampos &c : campos) {
        c.Id.reset();
        c.TipoValor.reset();
        c.Referencia.reset();
        c.BaseCalculo.reset();
        c.Valor.reset();
        for (const TLinhaImposto &linha : FImpostos)
            if (linha.tipo_imposto == c.Chave) {
                c.Id = linha.id_receita;
                c.TipoValor = linha.tipo_valor;
                c.Referencia = linha.referencia;
                c.BaseCalculo = linha.base_calculo;
                c.Valor = linha.valor;
            }
        // The constructor guarantees the key, so at() finds it even for a charge that was not
        // added.
        const QList<RDetalheImposto> &detalhe = FDetalheImposto.at(c.Chave);
        c.DetalheCalculo = detalhe.isEmpty() ? std::nullopt : std::optional<QString>(TextoDetalhe(detalhe));
    }
    n.Rec1Id.reset();

    // CalcularINSS fills its sheet only when it adds a line, so a sheet with content means INSS
    // was charged.
    const bool comInss = !FDetalheImposto.at(ChaveInss).isEmpty();
    if (FInssComplemento || comInss) {
        // Three outcomes are kept apart: "S" when INSS was already withheld that month, "N" when
        // it is charged here for the first time, and null when neither applies.
        n.InssComplemento = FInssComplemento ? QStringLiteral("S") : QStringLiteral("N");
        n.InssComplementoDescricao = FInssComplementoDescricao;
    } else {
        n.InssComplemento.reset();
        n.InssComplementoDescricao.reset();
    }
}
