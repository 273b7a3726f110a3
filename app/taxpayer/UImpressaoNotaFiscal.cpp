/*
 * Gathers everything the invoice report needs into one TDocumentoImpressao and has the data module
 * prepare it. The invoice row is read first, since the receipt type, the pages and the amounts
 * depend on it; the parameters row then decides which optional blocks appear. The DAM rows feed
 * the deduction lines, whose sum gives the net value used by the payment order, the receipt
 * sentence and a report variable. Amounts are added as whole cents and go back to double only for
 * output.
 */
#include "UImpressaoNotaFiscal.h"

#include "DataService.Parametro.h"
#include "Entidades.Klv.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Format.h"
#include "UDMDocumentos.Campos.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"

using namespace Tarvik;

namespace {

const QString RelatorioNotaFiscal = QStringLiteral("frxNotaFiscal");
const QString FormatoValorNota = QStringLiteral("###,###,##0.00");
// Number of nome_opN and valor_opN pairs the code fills. The limit in deduzir and the blanking
// loop both rely on it.
constexpr int LinhasOrdemPagamento = 5;


// Amounts kept in cents while they are added, so the net value is exact to the cent.
int64_t centavos(const QVariant &AValor) { return AValor.isNull() ? 0 : std::llround(AValor.toDouble() * 100.0); }

} // namespace

// Builds the sentence around a single amount, so the figure, the amount in words and the wording
// about discounts cannot disagree. Types "L" and "S" give the same net text.
QString TextoReciboNotaFiscal(const QString &ATipoRecibo, const QString &ANomeTomador, const QString &AUfTomador,
                              double AValorLiquido, double AValorBruto)
{
    const bool bruto = ATipoRecibo == QLatin1String("B");
    const double valor = bruto ? AValorBruto : AValorLiquido;
    return QStringLiteral("  Recebi da ") + ANomeTomador + QStringLiteral(", ESTADO ") +
           UDMDocumentosCampos::DescricaoEstado(AUfTomador) + QStringLiteral(", ") +
           (bruto ? QStringLiteral("a importância bruta de R$ ") : QStringLiteral("a importância líquida de R$ ")) +
           FormatFloat(QStringLiteral("#,0.00 "), valor) + QLatin1Char('(') + TFuncoes::ValorPorExtenso(valor) +
           (bruto ? QStringLiteral("), correspondente à conta acima especificada, sem descontos no valor bruto.")
                  : QStringLiteral("), correspondente à conta acima especificada, com descontos no valor bruto."));
}

std::shared_ptr<const TPreparedReport> PrepararImpressaoNotaFiscal(TdmDocumentos &AModulo, int32_t AIdNota,
                                                                 const TOpcoesImpressaoNotaFiscal &AOpcoes,
                                                                 const TdmDocumentos::TNomeReceita &ANomeReceita)
{
    // The same id under two names: the invoice query takes it as id_nota_fiscal, the DAM query as
    // id_documento. The report parameters carry both.
    const QVariantHash porNota{{QStringLiteral("id_nota_fiscal"), AIdNota}};
    const QVariantHash porDocumento{{QStringLiteral("id_documento"), AIdNota}};

    IQueryPtr qNotaFiscal = AModulo.AbrirConsulta(RelatorioNotaFiscal, QStringLiteral("frNotaFiscal"), porNota);
    TDataSet &nota = qNotaFiscal->getDataset();
    // Must stay ahead of the first campoNota call, as the field reads below need a row.
    if (nota.IsEmpty())
        ERecusa::Erro(QStringLiteral("Nota fiscal não encontrada!"));
    auto campoNota = [&nota](const char *ANome) { return nota.FieldByName(QLatin1String(ANome)).Value(); };

    IQueryPtr qParametros = AModulo.AbrirConsulta(RelatorioNotaFiscal, QStringLiteral("frParametros"));
    TDataSet &parametros = qParametros->getDataset();
    // Without a parameters row each setting reads as an empty text, so the tests against "S" below
    // come out false instead of failing.
    auto parametro = [&parametros](const char *ANome) {
        return parametros.IsEmpty() ? QString() : UDMDocumentosCampos::Texto(parametros.FieldByName(QLatin1String(ANome)).Value());
    };

    // A re-emission prints the receipt type chosen now; the first one the type stored with the invoice.
    const QString tipoRecibo = UDMDocumentosCampos::Texto(campoNota("NOTA_STATUS")) == QLatin1String("E") ? AOpcoes.TipoRecibo
                                                                                       : UDMDocumentosCampos::Texto(campoNota("NOTA_TIPO_RECIBO"));

    TDocumentoImpressao documento;
    documento.Relatorio = RelatorioNotaFiscal;
    documento.Parametros = porNota;
    documento.Parametros.insert(porDocumento);

    // Pages are switched on or off by name. The payment order needs both the user's choice and a
    // taker flagged as a public body in the invoice row, so the option alone cannot bring it out.
    documento.Paginas.insert(QStringLiteral("NotaFiscal"), AOpcoes.ImprimirNota);
    documento.Paginas.insert(QStringLiteral("OrdemDePagamento"),
                             AOpcoes.ImprimirOp && UDMDocumentosCampos::Texto(campoNota("T_ORGAO_PUBLICO")) == QLatin1String("S"));

    // A blank TParametro carries just this one setting to the two functions that decide on the
    // bank details.
    TParametro exibicao;
    exibicao.ExibirBancoPrestador = parametro("EXIBIR_BANCO_PRESTADOR");
    documento.Visiveis.insert(QStringLiteral("memo_dados_pagamento_nf"), ExibirBancoPrestadorNaNota(exibicao));
    documento.Visiveis.insert(QStringLiteral("memo_dados_pagamento_op"), ExibirBancoPrestadorNaOp(exibicao));
    const bool creditoEmConta = parametro("EXIBIR_INFO_CREDITO_CC_OP") == QLatin1String("S");
    documento.Visiveis.insert(QStringLiteral("memo_credito_conta_corrente_1"), creditoEmConta);
    documento.Visiveis.insert(QStringLiteral("memo_credito_conta_corrente_2"), creditoEmConta);

    // Deduction lines of the payment order: each DAM's revenues (none on a gross receipt), then
    // the withheld INSS once; an invoice without DAMs has none at all.
    for (int k = 1; k <= LinhasOrdemPagamento; ++k) {
        documento.Textos.insert(QStringLiteral("nome_op%1").arg(k), QString());
        documento.Textos.insert(QStringLiteral("valor_op%1").arg(k), QString());
    }
    int linha = 1;
    int64_t deducoes = 0;
    // Writes one deduction and adds it to the sum in the same step, so the net value always
    // matches the printed lines: what finds no free line is not subtracted either.
    auto deduzir = [&](const QString &ANome, const QVariant &AValor) {
        if (linha > LinhasOrdemPagamento)
            return;
        documento.Textos.insert(QStringLiteral("nome_op%1").arg(linha), ANome);
        documento.Textos.insert(QStringLiteral("valor_op%1").arg(linha), FormatFloat(FormatoValorNota, AValor.toDouble()));
        deducoes += centavos(AValor);
        ++linha;
    };
    IQueryPtr qNotaFiscalDAM = AModulo.AbrirConsulta(RelatorioNotaFiscal, QStringLiteral("frNotaFiscalDAM"), porDocumento);
    TDataSet &dams = qNotaFiscalDAM->getDataset();
    bool inssDeduzido = false;
    for (dams.First(); !dams.Eof(); dams.Next()) {
        if (tipoRecibo != QLatin1String("B"))
            for (int n = 1; n <= 5; ++n) {
                // Each DAM row has five revenue slots, REC1 to REC5. An empty slot is skipped
                // without using up a print line.
                const QVariant idReceita = dams.FieldByName(QStringLiteral("REC%1_ID").arg(n)).Value();
                if (!idReceita.isNull())
                    deduzir(ANomeReceita(idReceita.toInt()), dams.FieldByName(QStringLiteral("REC%1_VALOR").arg(n)).Value());
            }
        // Sits inside the loop, so the INSS follows the revenues of the first DAM and comes before
        // those of a second one. The flag keeps further DAMs from deducting it again.
        if (!inssDeduzido && !campoNota("NOTA_INSS_ID").isNull()) {
            deduzir(QStringLiteral("INSS"), campoNota("NOTA_INSS_VALOR"));
            inssDeduzido = true;
        }
    }

    // An invoice without tax has no DAM: no sheet is left empty for it.
    documento.Paginas.insert(QStringLiteral("DAM"), AOpcoes.ImprimirDam && !dams.IsEmpty());

    // For example, a total of 1000.00 with one DAM holding revenues of 50.00 and 15.00 and an INSS
    // of 110.00 gives 100000 - 17500 = 82500 cents, a net of 825.00. With type "B" only the INSS
    // is deducted, which gives 890.00, while the receipt sentence states the gross 1000.00.
    const int64_t total = centavos(campoNota("NOTA_VALOR_TOTAL"));
    const double liquido = double(total - deducoes) / 100.0;
    documento.Textos.insert(QStringLiteral("memo184"), QStringLiteral("Valor"));
    documento.Textos.insert(QStringLiteral("valor_liquido_ou_bruto"), FormatFloat(FormatoValorNota, liquido));
    documento.Textos.insert(QStringLiteral("memo_texto_recibo"),
                            TextoReciboNotaFiscal(tipoRecibo, UDMDocumentosCampos::Texto(campoNota("T_NOME")),
                                                  UDMDocumentosCampos::Texto(campoNota("T_UF")), liquido,
                                                  double(total) / 100.0));

    // Values for the report's own logic, unlike the texts above: the net value goes as a number,
    // not as formatted text.
    documento.Variaveis.insert(QStringLiteral("exibir_carimbo"), parametro("EXIBIR_CARIMBO_OP_NOTA") == QLatin1String("S"));
    documento.Variaveis.insert(QStringLiteral("vias_dam_separadas"), AOpcoes.ViasDamSeparadas);
    documento.Variaveis.insert(QStringLiteral("dam_valor_total_liquido"), liquido);
    documento.Variaveis.insert(QStringLiteral("endereco_web_rodape"), AOpcoes.EnderecoWebRodape);
    return AModulo.Preparar(documento);
}
