// The service invoice's print on the shared test database: the payment order's deduction lines,
// net value and receipt sentence by receipt type, the blank rows of the first page, the pages a
// taker gets, the DAM copies of two DAMs (their bar codes read back from the PDF), the payment
// order's dates left blank, a foreign taker and the watermark of an unpaid invoice.

#include "KlvFixture.h"
#include "TestBarras.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"

#include "DataService.Receita.h"
#include "Entidades.Klv.h"
#include "UFuncoes.h"
#include "UImpressaoNotaFiscal.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Tarvik;

namespace {

// Runs a tool without a shell and returns what it wrote to its standard output. The exit code is
// not looked at, so a failing tool shows up later, as a missing picture or an empty reading.
QString impressaoNotaExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    // Also false when the tool could not be started. The limit of two minutes keeps a hanging tool
    // from blocking the run.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The texts of a page with the height they were drawn at.
std::vector<std::pair<QString, double>> impressaoNotaTextos(const TPreparedPage &APagina)
{
    // Keeps the drawing order and skips lines and pictures. The y grows down the page, so a larger
    // one means lower.
    std::vector<std::pair<QString, double>> lista;
    for (const TDrawItem &item : APagina.Items)
        if (const auto *texto = std::get_if<TDrawText>(&item))
            lista.emplace_back(texto->Text, texto->Origin.y());
    return lista;
}

QStringList impressaoNotaPagina(const TPreparedReport &AImpresso, int APagina) { return AImpresso.PageTexts(APagina); }

// The first page whose texts hold ATexto; -1 when none.
int impressaoNotaPaginaCom(const TPreparedReport &AImpresso, const QString &ATexto)
{
    // Compares whole texts, not parts of them: a sentence that was wrapped or joined to other
    // words is not found this way.
    for (int p = 0; p < AImpresso.PageCount(); ++p)
        if (AImpresso.PageTexts(p).contains(ATexto))
            return p;
    return -1;
}

// Two different codes of 44 digits, stored in the DAM rows as they stand. They let a reading tell
// from which DAM a printed page came.
const QString ImpressaoNotaCodigo1 = QStringLiteral("81690000000500013927801000000101202404101234");
const QString ImpressaoNotaCodigo2 = QStringLiteral("81650000000300013927801000000102202404105678");

class ImpressaoNotaFiscal : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        // Gives the revenue names that the print-out writes beside their values.
        Receitas = std::make_shared<TReceitaService>(std::make_shared<TGenericDAO<TReceita>>(true, Connection(), DesktopMapping()));
        // The lambda reads Imagens each time it is called, so a test can fill in the pictures
        // after SetUp and find them in its next print-out.
        Modulo = std::make_unique<TdmDocumentos>(Connection(), [this] { return Imagens; });
        // The fixture's invoice 1: the bakery's 1.000,00 to Maria, ISS 50,00; two service lines.
        Executar(QStringLiteral("insert into tb_nota_fiscal_item (id_nf_lancamento, id_nota_fiscal, ordem, unidade, descricao, quantidade, valor_unitario, valor_total) "
                                "values (1, 1, 1, 'UN', 'Módulo de pedidos', 1, 600, 600)"));
        // The two lines add 600 + 400, the invoice's total of 1.000,00.
        Executar(QStringLiteral("insert into tb_nota_fiscal_item (id_nf_lancamento, id_nota_fiscal, ordem, unidade, descricao, quantidade, valor_unitario, valor_total) "
                                "values (2, 1, 2, 'H', 'Treinamento', 10, 40, 400)"));
    }
    void TearDown() override
    {
        // The module holds a lambda that points into this fixture and works on its connection, so
        // it is released before the base TearDown.
        Modulo.reset();
        Receitas.reset();
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }
    // A DAM of the invoice with one revenue line in its first slot: the ISS (revenue 6, a rate)
    // or, as the second DAM of a receipt "S", the IR (here revenue 7, a fixed value).
    void DamDaNota(int AId, const QString &ACodigo, double AValor, bool AIss = true, const QString &AStatus = QStringLiteral("L"))
    {
        // The second argument fills four columns at once: revenue, value type, base and reference.
        // A rate has base 1000 and reference 5, a fixed value has neither. The code is stored both
        // as bar code and as typed line, since these tests need no properly grouped line.
        Executar(QStringLiteral("insert into tb_dam (id_dam, id_tipo_dam, id_documento, id_contribuinte, id_convenio, data_lancamento, "
                                "data_vencimento, data_vencimento_original, parcela_num, parcela_qtd, base_calculo_valor, "
                                "base_calculo_aliquota, rec1_id, rec1_tipo_valor, rec1_base_calculo, rec1_referencia, rec1_valor, "
                                "valor_parcela, valor_total, status, pix, codigo_barras, linha_digitavel) values (%1, 1, 1, 2, 1, "
                                "date '2024-04-02', date '2024-04-10', date '2024-04-10', 0, 1, 1000, 5, %2, %3, %4, "
                                "%4, '%5', 'N', '%6', '%6')")
                     .arg(AId)
                     .arg(AIss ? QStringLiteral("6, 'I', 1000, 5") : QStringLiteral("7, 'V', null, null"))
                     .arg(AValor)
                     .arg(AValor)
                     .arg(AStatus, ACodigo));
    }
    // Makes the fixture's own taker a public body, without which no payment order is printed.
    void TomadorOrgaoPublico() { Executar(QStringLiteral("update tb_tomador set orgao_publico = 'S' where id_tomador = 1")); }
    std::shared_ptr<const TPreparedReport> Imprimir(TOpcoesImpressaoNotaFiscal AOpcoes = {})
    {
        // Prints invoice 1 from what the database holds at the moment, so a test can change rows
        // and simply print again. The callback turns revenue ids into names.
        return PrepararImpressaoNotaFiscal(*Modulo, 1, AOpcoes, [this](int32_t AId) { return Receitas->getNome(AId); });
    }
    static TOpcoesImpressaoNotaFiscal SoOrdemDePagamento(const QString &ATipoRecibo = QString())
    {
        // Leaves the payment order as the sole document, so it is page 0, the page Deducoes reads.
        // An empty type lets the invoice's stored one decide.
        TOpcoesImpressaoNotaFiscal opcoes;
        opcoes.ImprimirNota = false;
        opcoes.ImprimirDam = false;
        opcoes.TipoRecibo = ATipoRecibo;
        return opcoes;
    }
    // The receipt's deduction pairs as printed, name then value.
    static QStringList Deducoes(const TPreparedReport &AImpresso)
    {
        // The pairs stand between the service's value and the net value. With the texts "Valor do
        // Serviço", "1.000,00", "ISS", "50,00", "Valor" the result is "ISS", "50,00".
        QStringList pares;
        const QStringList textos = AImpresso.PageTexts(0);
        const int inicio = textos.indexOf(QStringLiteral("Valor do Serviço"));
        // indexOf looks for the whole text, so "Valor" does not stop at "Valor do Serviço".
        const int fim = textos.indexOf(QStringLiteral("Valor"));
        // Adding 2 steps over the label and its amount. If either label is missing the loop does
        // not run and the list is empty, so a test that expects no deduction should check the net
        // value as well.
        for (int i = inicio + 2; inicio >= 0 && i < fim; ++i)
            pares << textos[i];
        return pares;
    }

    // Empty unless a test fills it, so the print-outs normally have no pictures.
    TImagensDocumento Imagens;
    std::shared_ptr<TReceitaService> Receitas;
    std::unique_ptr<TdmDocumentos> Modulo;
};

} // namespace

TEST_F(ImpressaoNotaFiscal, NetReceiptListsTheDamRevenuesAndSpeaksOfTheNetValue)
{
    // Without this the taker is private and the print-out would have no payment order to read.
    TomadorOrgaoPublico();
    Executar(QStringLiteral("update tb_nota_fiscal set tipo_recibo = 'L' where id_nota_fiscal = 1"));
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    const auto impresso = Imprimir(SoOrdemDePagamento());
    ASSERT_EQ(impresso->PageCount(), 1);
    EXPECT_EQ(Deducoes(*impresso), (QStringList{"ISS", "50,00"}));
    const QStringList textos = impresso->PageTexts(0);
    const int rotulo = textos.indexOf(QStringLiteral("Valor"));
    ASSERT_GE(rotulo, 0);
    // The net value is the text right after the label: 1000 - 50 = 950. value() gives an empty
    // string when the index is past the end, so a missing amount fails the comparison and does not
    // crash.
    EXPECT_EQ(textos.value(rotulo + 1), QStringLiteral("950,00"));
    // The sentence is checked on its own first, then looked for on the page. A failure thus shows
    // whether the wording or the printing is wrong.
    const QString recibo = TextoReciboNotaFiscal(QStringLiteral("L"), QStringLiteral("MARIA DA SILVA"), QStringLiteral("BA"), 950, 1000);
    EXPECT_EQ(recibo, QStringLiteral("  Recebi da MARIA DA SILVA, ESTADO DA BAHIA, a importância líquida de R$ 950,00 (") +
                          TFuncoes::ValorPorExtenso(950.0) +
                          QStringLiteral("), correspondente à conta acima especificada, com descontos no valor bruto."));
    // The sentence wraps in its cell: read back as one text.
    EXPECT_TRUE(textos.join(QLatin1Char(' ')).simplified().contains(recibo.simplified())) << textos.join('|').toStdString();
    // The access number is the DAM's id filled up to six digits: 10 becomes 000010.
    EXPECT_TRUE(textos.contains(QStringLiteral("Acesso: 000010")));
}

TEST_F(ImpressaoNotaFiscal, GrossReceiptDeductsOnlyTheInssAndNoDamMeansNoDeduction)
{
    TomadorOrgaoPublico();
    // The INSS points at revenue 6, which is the ISS here, and still has to print as "INSS": its
    // label does not come from the revenue's name.
    Executar(QStringLiteral("update tb_nota_fiscal set inss_id = 6, inss_tipo_valor = 'I', inss_valor = 110 where id_nota_fiscal = 1"));
    // Without DAMs: no line at all, not even the INSS; the net value is the total.
    auto impresso = Imprimir(SoOrdemDePagamento());
    // The INSS is set in the invoice but stays out as long as there is no DAM.
    EXPECT_TRUE(Deducoes(*impresso).isEmpty());
    QStringList textos = impresso->PageTexts(0);
    EXPECT_EQ(textos.value(textos.indexOf(QStringLiteral("Valor")) + 1), QStringLiteral("1.000,00"));
    EXPECT_TRUE(textos.join(' ').contains(QStringLiteral("a importância bruta de R$ 1.000,00 (")));

    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    impresso = Imprimir(SoOrdemDePagamento());
    // The gross receipt leaves out the ISS of the DAM and takes off only the INSS: 1000 - 110 =
    // 890.
    EXPECT_EQ(Deducoes(*impresso), (QStringList{"INSS", "110,00"}));
    textos = impresso->PageTexts(0);
    EXPECT_EQ(textos.value(textos.indexOf(QStringLiteral("Valor")) + 1), QStringLiteral("890,00"));

    // Emitted already: the receipt type chosen now counts, the INSS comes after the DAM's lines.
    Executar(QStringLiteral("update tb_nota_fiscal set status = 'E' where id_nota_fiscal = 1"));
    // The type in the options counts because the status is now "E". Both deductions apply: 1000 -
    // 50 - 110 = 840.
    impresso = Imprimir(SoOrdemDePagamento(QStringLiteral("L")));
    EXPECT_EQ(Deducoes(*impresso), (QStringList{"ISS", "50,00", "INSS", "110,00"}));
    textos = impresso->PageTexts(0);
    EXPECT_EQ(textos.value(textos.indexOf(QStringLiteral("Valor")) + 1), QStringLiteral("840,00"));
    EXPECT_TRUE(textos.join(' ').contains(QStringLiteral("a importância líquida de R$ 840,00 (")));
}

TEST_F(ImpressaoNotaFiscal, PagesFollowTheChoicesAndThePaymentOrderOnlyForAPublicBody)
{
    TOpcoesImpressaoNotaFiscal opcoes;
    // No tax, no DAM: the invoice alone, no empty DAM sheet.
    EXPECT_EQ(Imprimir(opcoes)->PageCount(), 1);
    // One open DAM is enough to add the sheet of copies.
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    auto impresso = Imprimir(opcoes);
    // Invoice and one sheet of DAM copies: no payment order for a private taker.
    ASSERT_EQ(impresso->PageCount(), 2);
    EXPECT_TRUE(impresso->PageTexts(0).contains(QStringLiteral("Série 001")));
    // The heading of the receipt marks the payment order, so -1 means that no page holds one.
    EXPECT_EQ(impressaoNotaPaginaCom(*impresso, QStringLiteral("R E C I B O")), -1);
    TomadorOrgaoPublico();
    impresso = Imprimir(opcoes);
    ASSERT_EQ(impresso->PageCount(), 3);
    // The payment order stands between the invoice and the DAM sheet.
    EXPECT_EQ(impressaoNotaPaginaCom(*impresso, QStringLiteral("R E C I B O")), 1);
    // The taxpayer's greeting is printed once for each copy, so 3 on a single page means three
    // copies on one sheet.
    EXPECT_EQ(impresso->PageTexts(2).count(QStringLiteral("Sr. Contribuinte")), 3);
    // Logos and the signature picture: first logo into the "…1" pictures, second into the "…2" ones.
    QImage imagem(40, 40, QImage::Format_RGB32);
    imagem.fill(Qt::darkBlue);
    // The module asks for the pictures again at the next print-out, so setting them here is enough
    // and the module need not be rebuilt.
    Imagens.Logomarca1 = imagem;
    Imagens.AssinaturaNota = imagem;
    impresso = Imprimir(opcoes);
    const int imagensPorPagina[] = {2, 1, 3}; // invoice: logo and signature; order: logo; DAM: one per copy
    for (int p = 0; p < 3; ++p) {
        int imagens = 0;
        // Each item is one of several drawing kinds, and the test adds 1 for a picture and 0 for
        // anything else.
        for (const TDrawItem &item : impresso->Pages[p].Items)
            imagens += std::holds_alternative<TDrawImage>(item);
        EXPECT_EQ(imagens, imagensPorPagina[p]) << p;
    }
    opcoes.ImprimirNota = false;
    opcoes.ImprimirDam = false;
    EXPECT_EQ(Imprimir(opcoes)->PageCount(), 1);
    // The empty callback is no danger here: the missing invoice is noticed before a revenue name
    // is needed. Calling it would raise a different exception and fail this check.
    EXPECT_EQ(messageOf<EBusinessException>([&] { PrepararImpressaoNotaFiscal(*Modulo, 999, opcoes, {}); }),
              QStringLiteral("Nota fiscal não encontrada!"));
}

TEST_F(ImpressaoNotaFiscal, BlankRowsFillTheFirstPageOnlyAndLongInvoicesGoOnToPageTwo)
{
    Executar(QStringLiteral("update tb_nota_fiscal set iss_tipo_valor = 'I' where id_nota_fiscal = 1"));
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirDam = false;
    // The distance from the last service line down to the totals, or -1 when one of them is not on
    // the page. Being negative, that result fails the checks for a positive distance instead of
    // passing unnoticed.
    auto totalAbaixoDaUltimaLinha = [](const TPreparedPage &APagina, const QString &AUltima) {
        double ultima = -1, total = -1;
        for (const auto &[texto, y] : impressaoNotaTextos(APagina)) {
            if (texto == AUltima)
                ultima = y;
            if (texto == QStringLiteral("TOTAL DA NOTA"))
                total = y;
        }
        return (ultima < 0 || total < 0) ? -1.0 : total - ultima;
    };
    // Two lines: blank rows push the totals far down the first page.
    auto impresso = Imprimir(opcoes);
    ASSERT_EQ(impresso->PageCount(), 1);
    // Two lines need little room, so a gap this large can only come from the blank rows.
    EXPECT_GT(totalAbaixoDaUltimaLinha(impresso->Pages[0], QStringLiteral("Treinamento")), 40);

    // Adds 43 lines to the two of SetUp, 45 in all. The ids run from 103 to 145, clear of 1 and 2.
    // The first arg fills %1 although %2 comes earlier in the text, since Qt replaces the lowest
    // number first.
    for (int i = 3; i <= 45; ++i)
        Executar(QStringLiteral("insert into tb_nota_fiscal_item (id_nf_lancamento, id_nota_fiscal, ordem, unidade, descricao, quantidade, valor_unitario, "
                                "valor_total) values (%2, 1, %1, 'UN', 'Serviço %1', 1, 1, 1)")
                     .arg(i)
                     .arg(100 + i));
    impresso = Imprimir(opcoes);
    ASSERT_EQ(impresso->PageCount(), 2);
    // The first page with the totals is page 2, so they are not repeated at the foot of page 1.
    EXPECT_EQ(impressaoNotaPaginaCom(*impresso, QStringLiteral("TOTAL DA NOTA")), 1);
    EXPECT_EQ(impressaoNotaPaginaCom(*impresso, QStringLiteral("CÁLCULO DOS IMPOSTOS / TAXAS")), 1);
    EXPECT_EQ(impressaoNotaPaginaCom(*impresso, QStringLiteral("Serviço 45")), 1);
    // Page 2: the totals right under the last line, no blank rows between; the footer on both.
    const double distancia = totalAbaixoDaUltimaLinha(impresso->Pages[1], QStringLiteral("Serviço 45"));
    // Above 0 both proves that the two texts are on this page and that the totals come below the
    // line.
    EXPECT_GT(distancia, 0);
    EXPECT_LT(distancia, 6);
    for (int p = 0; p < 2; ++p)
        EXPECT_TRUE(impresso->PageTexts(p).contains(QStringLiteral("INFORMAÇÕES COMPLEMENTARES"))) << p;
    // The tax row: code masked, base and reference of a rate.
    const QStringList pagina2 = impresso->PageTexts(1);
    // The whole tax row is looked for on page 2, where it moved together with the totals.
    for (const char *esperado : {"1113.05.00", "ISS", "1.000,00", "5,00 %", "50,00"})
        EXPECT_TRUE(pagina2.contains(QString::fromUtf8(esperado))) << esperado;
}

TEST_F(ImpressaoNotaFiscal, TwoDamsOnSeparateSheetsGiveSixCaptionedPagesWithTheirOwnBarCodes)
{
    // Receipt "S" with an IR is the case that gives an invoice two DAMs. The IR borrows revenue 7,
    // so it prints under that revenue's name.
    Executar(QStringLiteral("update tb_nota_fiscal set tipo_recibo = 'S', ir_id = 7, ir_tipo_valor = 'V', ir_valor = 15 where id_nota_fiscal = 1"));
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    DamDaNota(11, ImpressaoNotaCodigo2, 15, false);
    // Only DAM 11 gets a Pix code, so the Pix box must appear on its pages and not on those of DAM
    // 10.
    Executar(QStringLiteral("update tb_dam set pix_qrcode = '00020101021226890014br.gov.bcb.pix' where id_dam = 11"));
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirNota = false;
    opcoes.ViasDamSeparadas = true;
    const auto impresso = Imprimir(opcoes);
    // Two DAMs with three copies each, every copy on a page of its own.
    ASSERT_EQ(impresso->PageCount(), 6);
    const QStringList legendas = {"1ª Via ", "2ª Via ", "3ª Via ", "1ª Via ", "2ª Via ", "3ª Via "};
    for (int p = 0; p < 6; ++p) {
        const QStringList textos = impresso->PageTexts(p);
        EXPECT_TRUE(textos.contains(legendas[p])) << p;
        EXPECT_EQ(textos.count(QStringLiteral("Sr. Contribuinte")), 1) << p;
        // Pix only on the DAM that has its code.
        EXPECT_EQ(textos.contains(QStringLiteral("Pague com PIX")), p >= 3) << p;
        const QString corrido = textos.join(QLatin1Char(' '));
        // Each DAM points to the other: the copies of DAM 10 name the revenue collected by DAM 11,
        // and the other way round. The texts are joined first because the note may be wrapped in
        // its cell.
        EXPECT_TRUE(corrido.contains(p < 3 ? QStringLiteral("TAXA DE LICENÇA lançado no DAM 000011")
                                           : QStringLiteral("ISS lançado no DAM 000010")))
            << corrido.toStdString();
    }

    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("dams.pdf"));
    TdmDocumentos::GravarPdf(*impresso, pdf);
    // The codes are read from the rendered pages and not from the report's items, so the check
    // covers what a scanner would see on paper.
    for (int p = 0; p < 6; ++p) {
        const QString prefixo = pasta.filePath(QStringLiteral("dam%1").arg(p));
        // 200 dpi reads the bar code as surely as more; an uncompressed picture is quick to write.
        impressaoNotaExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"),
                                                           QStringLiteral("-singlefile"), QStringLiteral("-f"),
                                                           QString::number(p + 1), QStringLiteral("-l"), QString::number(p + 1), pdf,
                                                           prefixo});
        // The first option switches off the other kinds of code and the second switches on
        // Interleaved 2 of 5. Otherwise the Pix QR code of DAM 11 would be read as well and spoil
        // the comparison.
        const QString lido = impressaoNotaExecutar(QStringLiteral("zbarimg"),
                                                   {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                    QStringLiteral("-Si25.enable"), prefixo + QStringLiteral(".pgm")});
        // The list must have exactly one entry, so a second code on the page fails as surely as a
        // wrong one.
        EXPECT_EQ(lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{p < 3 ? ImpressaoNotaCodigo1 : ImpressaoNotaCodigo2})
            << p;
    }
}

TEST_F(ImpressaoNotaFiscal, PaymentOrderDatesStayBlankAndAForeignTakerPrintsItsAddress)
{
    TomadorOrgaoPublico();
    // Dates left blank and the paid stamp shown. The second half of the test turns both settings
    // round.
    Executar(QStringLiteral("update tb_parametros set preencher_data_na_op = 'N', exibir_carimbo_op_nota = 'S'"));
    Executar(QStringLiteral("update tb_tomador set endereco_estrangeiro = '221B Baker Street, London NW1 6XE' where id_tomador = 1"));
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirDam = false;
    auto impresso = Imprimir(opcoes);
    ASSERT_EQ(impresso->PageCount(), 2);
    // The foreign address is printed as the single text it was stored as.
    EXPECT_TRUE(impresso->PageTexts(0).contains(QStringLiteral("221B Baker Street, London NW1 6XE")));
    QStringList op = impresso->PageTexts(1);
    const QString corrido = op.join(QLatin1Char(' '));
    // The blank place for the date occurs twice on the payment order, and the filled one takes its
    // place twice below.
    EXPECT_EQ(op.count(QStringLiteral("____ de _____________________ de _________")), 2);
    EXPECT_TRUE(op.contains(QStringLiteral("Em: ___/___/_____")));
    EXPECT_TRUE(op.contains(QStringLiteral("Data:___/___/_____"))); // the paid stamp, shown
    // Makes sure that the date is not printed somewhere else beside the blank places.
    EXPECT_FALSE(corrido.contains(QStringLiteral("de abril de 2024")));

    Executar(QStringLiteral("update tb_parametros set preencher_data_na_op = 'S', exibir_carimbo_op_nota = 'N'"));
    // Nothing but the parameters changed, so the new texts come from them alone. Page 1 is the
    // payment order, after the invoice.
    op = Imprimir(opcoes)->PageTexts(1);
    EXPECT_EQ(op.count(QStringLiteral("SALVADOR, 02 de abril de 2024")), 2);
    EXPECT_TRUE(op.contains(QStringLiteral("Em: 02/04/2024")));
    EXPECT_FALSE(op.contains(QStringLiteral("P A G O")));
}

TEST_F(ImpressaoNotaFiscal, WatermarkWhileAnInvoiceDamIsUnpaid)
{
    Executar(QStringLiteral("update tb_parametros set imp_nota_apos_pagamento = 'S'"));
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirDam = false;
    const QString marca = QStringLiteral("Nota fiscal liberada após o pagamento.");
    // Prints again at each call, so it sees the changes made to the rows in between. The texts are
    // joined because the mark may be split over lines.
    auto marcada = [&] { return Imprimir(opcoes)->PageTexts(0).join(QLatin1Char(' ')).contains(marca); };
    EXPECT_FALSE(marcada()); // no tax, no DAM: nothing to wait for
    // The first DAM is paid and the second open. Looking at just one of them could give the wrong
    // answer, so this pair shows that each DAM counts.
    DamDaNota(10, ImpressaoNotaCodigo1, 50, true, QStringLiteral("P"));
    DamDaNota(11, ImpressaoNotaCodigo2, 15, false);
    EXPECT_TRUE(marcada()); // the second DAM is still open, though the last row read is paid
    // With both DAMs paid the mark must go.
    Executar(QStringLiteral("update tb_dam set status = 'P' where id_dam = 11"));
    EXPECT_FALSE(marcada());
    // The DAM is opened again so that the mark would be due. Its absence then comes from the
    // parameter being off.
    Executar(QStringLiteral("update tb_dam set status = 'L' where id_dam = 11"));
    Executar(QStringLiteral("update tb_parametros set imp_nota_apos_pagamento = 'N'"));
    EXPECT_FALSE(marcada());
}

// The provider's NIT/PIS on the invoice and on the payment order: its mask around a number, and
// nothing at all for an empty one (no dots and dash standing alone).
TEST_F(ImpressaoNotaFiscal, EmptyNitPisPrintsEmptyOnTheInvoiceAndThePaymentOrder)
{
    // The payment order is the second place that prints the number, and it needs a public body.
    TomadorOrgaoPublico();
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirDam = false;
    // Matches a text made up of the mask's two dots and dash with nothing but blanks around them.
    // A text with any digit in it does not match.
    static const QRegularExpression soMascara(QStringLiteral("^\\s*\\.\\s*\\.\\s*-\\s*$"));
    const struct {
        // Holds a piece of SQL with its own quotes, so that NULL can be given beside the empty and
        // the blank string.
        const char *NitPis;
        QString Impresso;
    } casos[] = {{"'12345678901'", QStringLiteral("12.345678.90-1")}, {"''", QString()}, {"'   '", QString()}, {"null", QString()}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.NitPis);
        Executar(QStringLiteral("update tb_contribuinte set nit_pis = %1 where id_contribuinte = 2").arg(QLatin1String(caso.NitPis)));
        const auto impresso = Imprimir(opcoes);
        ASSERT_EQ(impresso->PageCount(), 2);
        for (int p = 0; p < 2; ++p) {
            const QStringList textos = impresso->PageTexts(p);
            // Checked for the filled number as well: no bare mask may stand beside it.
            EXPECT_TRUE(textos.filter(soMascara).isEmpty()) << p << " " << textos.filter(soMascara).join('|').toStdString();
            // For the three empty cases there is no text to look for, and the check above is the
            // whole test.
            if (!caso.Impresso.isEmpty())
                EXPECT_TRUE(textos.contains(caso.Impresso)) << p;
        }
    }
}

// The invoice's DAM copy as a ruler finds it: bars 103.6 x 13 mm, 3 mm in from the payment cell's
// frame, read back by a bar-code reader.
TEST_F(ImpressaoNotaFiscal, DamBarCodeHasTheTemplateSizeFromTheFrameAndReadsBack)
{
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirNota = false;
    // One copy on each page. With -singlefile the tool renders just the first page, so a single
    // DAM copy is measured.
    opcoes.ViasDamSeparadas = true;
    const auto impresso = Imprimir(opcoes);
    ASSERT_EQ(impresso->PageCount(), 3);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("dam.pdf"));
    TdmDocumentos::GravarPdf(*impresso, pdf);
    const QString prefixo = pasta.filePath(QStringLiteral("dam"));
    impressaoNotaExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                                       QStringLiteral("-singlefile"), pdf, prefixo});
    // The resolution must be the one given to pdftoppm, since it turns pixels into millimetres. At
    // 300 dpi 103.6 mm are about 1224 pixels, and the tolerance of 0.3 mm is about 3.5.
    const TMedidaBarras medida = MedirBarras(QImage(prefixo + QStringLiteral(".pgm")), 300);
    // Fatal, because the measures mean nothing when no bars were found.
    ASSERT_TRUE(medida.Achou);
    EXPECT_NEAR(medida.Largura, 103.6, 0.3);
    EXPECT_NEAR(medida.Altura, 13, 0.3);
    EXPECT_NEAR(medida.DaMoldura, 3, 0.3);
    const QString lido = impressaoNotaExecutar(QStringLiteral("zbarimg"),
                                               {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                QStringLiteral("-Si25.enable"), prefixo + QStringLiteral(".pgm")});
    EXPECT_EQ(lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts), QStringList{ImpressaoNotaCodigo1});
}

// The three pages of an invoice with services, withholdings and two DAMs (one with Pix), written
// to PDF and PNG in REPORT_KEEP_DIR to be looked at.
TEST_F(ImpressaoNotaFiscal, WritesTheThreePagesForALook)
{
    const QByteArray guardar = qgetenv("REPORT_KEEP_DIR");
    // Skipped in an ordinary run, as the result is meant for the eye.
    if (guardar.isEmpty())
        GTEST_SKIP() << "REPORT_KEEP_DIR not set";
    TomadorOrgaoPublico();
    // Turns on the optional parts of the print-out, such as bank data, stamp, watermark and
    // signatures, so that one look covers them together.
    Executar(QStringLiteral("update tb_parametros set exibir_banco_prestador = 'NF,OP', exibir_info_credito_cc_op = 'S', "
                            "exibir_carimbo_op_nota = 'S', imp_nota_apos_pagamento = 'S', assinatura_nota1 = 'JOÃO SOUZA', "
                            "assinatura_nota2 = 'Diretor de Tributos', assinatura_op1 = 'ANA LIMA', assinatura_op2 = 'Secretária de Finanças'"));
    Executar(QStringLiteral("update tb_contribuinte set pagamento_banco = '001', pagamento_agencia = '1234-5', pagamento_conta = '99887-6', "
                            "nit_pis = '12345678901' where id_contribuinte = 2"));
    Executar(QStringLiteral("update tb_tomador set gestor_nome = 'CARLOS PEREIRA', gestor_cargo = 'Secretário de Administração' where id_tomador = 1"));
    // With INSS, ISS and IR all filled and receipt "S", the payment order shows its deductions and
    // the invoice has its two DAMs.
    Executar(QStringLiteral("update tb_nota_fiscal set tipo_recibo = 'S', inss_id = 6, inss_tipo_valor = 'I', inss_base_calculo = 1000, "
                            "inss_referencia = 11, inss_valor = 110, iss_tipo_valor = 'I', ir_id = 7, ir_tipo_valor = 'V', ir_valor = 15, aliquota_base_calculo = 5 where id_nota_fiscal = 1"));
    DamDaNota(10, ImpressaoNotaCodigo1, 50);
    DamDaNota(11, ImpressaoNotaCodigo2, 15, false);
    Executar(QStringLiteral("update tb_dam set pix_qrcode = '00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/9d36b84f' where id_dam = 11"));
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.EnderecoWebRodape = QStringLiteral("www.exemplo.gov.br");
    const auto impresso = Imprimir(opcoes);
    // The folder must exist already, as nothing here creates it. The files stay there after the
    // test.
    const QDir pasta(QString::fromLocal8Bit(guardar));
    const QString pdf = pasta.filePath(QStringLiteral("frxNotaFiscal.pdf"));
    TdmDocumentos::GravarPdf(*impresso, pdf);
    impressaoNotaExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), pdf,
                                                       pasta.filePath(QStringLiteral("frxNotaFiscal"))});
    // The invoice, the payment order and one sheet of three copies for each of the two DAMs: 1 + 1
    // + 2 = 4.
    EXPECT_EQ(impresso->PageCount(), 4);
}
