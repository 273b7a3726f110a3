// The invoice, tax and revenue reports through their launchers on the shared test database plus
// invoices issued and cancelled with ISS, INSS and IR lines, a public-body taker and DAMs launched
// and paid in and out of the period: each report written to PDF and read back with pdftotext.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestHelpers.h"

#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

using namespace Tarvik;

namespace {
// Revenues of the withheld taxes, a public-body taker, invoices of March to May 2024 and a DAM
// launched in February and paid in March.
const char *const RelGerDados[] = {
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) VALUES (8, '19100100', 'INSS RETIDO', 11, 'P', 'N')",
    "INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) VALUES (9, '11130200', 'IRRF', 1.5, 'P', 'N')",
    "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ORGAO_PUBLICO) "
    "VALUES (2, 'J', 'SECRETARIA MUNICIPAL DE SAUDE', '13927801000230', 1, '100', 1, '40020000', 'S')",
    // 2: issued in March to the public body, ISS, INSS and IR
    "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, "
    "ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, "
    "ISS_VALOR, INSS_ID, INSS_TIPO_VALOR, INSS_BASE_CALCULO, INSS_REFERENCIA, INSS_VALOR, IR_ID, IR_TIPO_VALOR, IR_BASE_CALCULO, "
    "IR_REFERENCIA, IR_VALOR, STATUS) VALUES (2, 240305001, '001', DATE '2024-03-05', DATE '2024-03-15', 2, 2, 1, 0, 'B', 1500, 1500, "
    "6, 'I', 1500, 5, 75, 8, 'I', 1500, 11, 165, 9, 'I', 1500, 1.5, 22.5, 'E')",
    // 3: issued in March by Maria to the public body, ISS only
    "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, "
    "ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, "
    "ISS_VALOR, STATUS) VALUES (3, 240320001, '001', DATE '2024-03-20', DATE '2024-03-30', 1, 2, 2, 0, 'B', 800, 800, 6, 'I', 800, 5, 40, 'E')",
    // 4: cancelled in March, INSS and IR
    "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, "
    "ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, INSS_ID, INSS_TIPO_VALOR, INSS_BASE_CALCULO, "
    "INSS_REFERENCIA, INSS_VALOR, IR_ID, IR_TIPO_VALOR, IR_BASE_CALCULO, IR_REFERENCIA, IR_VALOR, STATUS, CANCELAMENTO_DATA, "
    "CANCELAMENTO_MOTIVO) VALUES (4, 240310001, '001', DATE '2024-03-10', DATE '2024-03-20', 2, 2, 1, 0, 'B', 2000, 2000, 8, 'I', "
    "2000, 11, 220, 9, 'I', 2000, 1.5, 30, 'C', TIMESTAMP '2024-03-11 09:00:00', 'VALOR DIGITADO ERRADO')",
    // 5: issued in April to a natural person (no public body), IR
    "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, "
    "ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, IR_ID, IR_TIPO_VALOR, IR_BASE_CALCULO, IR_REFERENCIA, "
    "IR_VALOR, STATUS) VALUES (5, 240415001, '001', DATE '2024-04-15', DATE '2024-04-25', 2, 1, 1, 0, 'B', 3000, 3000, 9, 'I', 3000, "
    "1.5, 45, 'E')",
    // 6: issued in May to the public body, no IR
    "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, "
    "ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, STATUS) VALUES (6, 240510001, '001', DATE '2024-05-10', "
    "DATE '2024-05-20', 2, 2, 1, 0, 'B', 500, 500, 'E')",
    // The bakery's licence fee: launched in February, paid 2024-03-08
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_CONVENIO, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, "
    "PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_VALOR, "
    "VALOR_PARCELA, VALOR_TOTAL, STATUS, DATA_PAGAMENTO, VALOR_PAGO, TIPO_BAIXA, PIX) VALUES (4, 1, 2, 1, DATE '2024-02-15', "
    "DATE '2024-03-10', DATE '2024-03-10', 0, 1, 80, 0, 7, 'V', 80, 80, 80, 80, 'P', DATE '2024-03-08', 80, 'M', 'N')",
};

// Reads a written PDF back as text so the tests can check what is printed on the page. Gives an
// empty string when pdftotext cannot be started or does not finish in time, which makes the checks
// for expected text fail.
QString RelGerPdfTexto(const QString &APdf)
{
    QProcess processo;
    // With -layout the cells of a table row stay side by side on one text line, which RelGerLinha
    // depends on; the final "-" sends the text to standard output instead of to a file.
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    // The limit is 120000 ms, two minutes, so a stuck conversion ends in a failed check and not in
    // a hanging test run.
    if (!processo.waitForFinished(120000))
        return QString();
    // The bytes are decoded as UTF-8 because the expected strings hold accented letters, such as
    // "03-Março".
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The line of the text that holds ATrecho, with runs of blanks made one.
QString RelGerLinha(const QString &ATexto, const QString &ATrecho)
{
    // The search runs on the raw line, before its blanks are joined, so ATrecho has to match the
    // spacing as pdftotext lays it out. The first match wins: text that occurs on several lines
    // needs a narrower ATrecho or a shortened ATexto.
    for (const QString &linha : ATexto.split(QLatin1Char('\n')))
        if (linha.contains(ATrecho))
            return linha.simplified();
    // With no match the answer is empty, so a comparison with an expected row fails and shows the
    // empty value.
    return QString();
}

// Fixture for the report tests. SetUp adds the rows of RelGerDados to the shared database and
// replaces the static state the launchers rely on: connection provider, access control, logged-in
// user and preview hook. Launchers then hand their preview to FPreviews, and Texto turns the
// newest one into text. What is set here outlives the test object, so a new replacement in SetUp
// needs its counterpart in TearDown.
class RelatoriosGerenciais : public KlvFixtureTest {
protected:
    // Kept so that a test can change the granted permissions while it runs; the DIRF test empties
    // them to see its launchers refuse.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base fixture goes first because the steps below use its Connection() and
        // SqlConnection().
        KlvFixtureTest::SetUp();
        // The lambda holds its own copy of what Connection() returns, and the provider is static,
        // so it keeps that copy until TearDown sets the provider to nullptr.
        TFuncoes::SetConnectionProvider([adapter = Connection()] { return adapter; });
        // REL_DIRF is the one permission granted here; without it the DIRF launchers throw.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("REL_DIRF")});
        // The statements run in array order, which puts revenues 8 and 9 and taker 2 in place
        // before the invoices that refer to them.
        for (const char *sql : RelGerDados)
            TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The login is static state shared with other tests, so the earlier value is kept for
        // TearDown. The reports print the login, hence the checks for "Usuário: admin".
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        // The hook receives each preview as a raw pointer and FPreviews takes ownership of it. As
        // the lambda captures this, it must be taken out again before the fixture object is
        // destroyed.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPreviews.emplace_back(APreview); });
    }
    void TearDown() override
    {
        // The steps of SetUp are undone in reverse order. The hook goes first, so that no later
        // preview can reach this object.
        TReportPreview::SetShowHook(FHookAnterior);
        // The previews are destroyed here, while the documents data module and the connection
        // still exist, and not later with the members of the fixture.
        FPreviews.clear();
        TUsuarioLogado::Definir(FUsuarioAnterior);
        LiberarDmDocumentos();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs a launcher and answers the text of the PDF its preview's pages make.
    QString Texto(const std::function<void()> &ALancador)
    {
        // The count before the launch lets the next check demand exactly one new preview: none and
        // two are both failures.
        const size_t antes = FPreviews.size();
        ALancador();
        // ADD_FAILURE records the failure without leaving the function, so an empty text is
        // returned to let the test go on to its own checks.
        if (FPreviews.size() != antes + 1) {
            ADD_FAILURE() << "o lançador não mostrou uma prévia";
            return QString();
        }
        // FPreviews only grows during a test, so its size gives each PDF a name of its own: the
        // first launch writes relatorio1.pdf, the second relatorio2.pdf.
        const QString pdf = FDir.filePath(QStringLiteral("relatorio%1.pdf").arg(FPreviews.size()));
        FPreviews.back()->Report().WritePdf(pdf);
        return RelGerPdfTexto(pdf);
    }
    // Tests compare this count before and after a refused launch to show that no preview was made.
    size_t Previas() const { return FPreviews.size(); }

    const QDate Marco1 = QDate(2024, 3, 1);
    const QDate Marco31 = QDate(2024, 3, 31);

private:
    // Removed together with the PDFs in it when the fixture object is destroyed, which happens
    // after each test.
    QTemporaryDir FDir;
    std::vector<std::unique_ptr<TReportPreview>> FPreviews;
    TReportPreview::TShowHook FHookAnterior;
    QString FUsuarioAnterior;
};

} // namespace

TEST_F(RelatoriosGerenciais, RevenuesOfThePeriodListEveryCodeAndCountPaymentsByPaymentDate)
{
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirReceitasApuradas(Marco1, Marco31); });
    // The whole extracted text goes into the failure message, because the PDF itself is gone once
    // the test ends.
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de Receitas Apuradas: 01/03/2024 a 31/03/2024"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("* Valores expressos em reais")));
    EXPECT_TRUE(texto.contains(QStringLiteral("ESTADO DA BAHIA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CNPJ: 13.927.801/0001-49")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Usuário: admin")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Página: 1 de 1")));
    // Every revenue code, with or without DAMs.
    const int receitas = Value(QStringLiteral("select count(*) from tb_receita")).toInt();
    int listadas = 0;
    // A row counts when it starts, after any margin, with four zeros, two digits and a blank, as
    // in "000006 ". The pattern therefore covers revenue ids up to 99; a fixture revenue with a
    // higher id would not be counted.
    for (const QString &linha : texto.split(QLatin1Char('\n')))
        listadas += QRegularExpression(QStringLiteral("^\\s*0000\\d\\d ")).match(linha).hasMatch();
    EXPECT_EQ(listadas, receitas);
    // IPTU (1): none; ISS (6): DAM 2 launched and paid in March; the fee (7): launched in
    // February, paid in March, so collected only; the cancelled DAM 3 is February's.
    EXPECT_TRUE(RelGerLinha(texto, QStringLiteral("000001 ")).endsWith(QStringLiteral(" 0 0,00 0 0,00")))
        << qPrintable(RelGerLinha(texto, QStringLiteral("000001 ")));
    // The four figures are the number and value of DAMs launched, then the number and value of
    // those paid. The trailing blank in the searched text makes sure the six digits are the whole
    // code.
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("000006 ")), QStringLiteral("000006 1113.05.00 ISS 1 150,00 1 150,00"));
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("000007 ")), QStringLiteral("000007 1121.01.00 TAXA DE LICENÇA 0 0,00 1 80,00"));
    // Launched is the 150,00 of ISS alone; collected is 150,00 of ISS plus 80,00 of the fee,
    // 230,00 from two DAMs.
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("TOTAL ===>")), QStringLiteral("TOTAL ===> 1 150,00 2 230,00"));
}

TEST_F(RelatoriosGerenciais, InvoicesByValueBindTheValueAndRefuseAnyOtherOperator)
{
    // The period runs through April so that invoice 5 (3.000,00) is listed beside invoice 2
    // (1.500,00).
    const QString texto = Texto([] { TFuncoesRelatorios::ImprimirNotasEmitidasValor(QDate(2024, 3, 1), QDate(2024, 4, 30), ">=", 1000); });
    EXPECT_TRUE(texto.contains(QStringLiteral("*Valor da Nota >= 1.000,00"))) << qPrintable(texto);
    for (const char *codigo : {"240305001", "240415001"})
        EXPECT_TRUE(texto.contains(QLatin1String(codigo))) << codigo;
    EXPECT_FALSE(texto.contains(QStringLiteral("240320001")));  // 800,00
    EXPECT_FALSE(texto.contains(QStringLiteral("240310001")));  // cancelled
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS:")),
              QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 4.500,00")); // 2 and 5; 1 is not issued ("L")
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("QUANTIDADE DE NOTAS EMITIDAS:")), QStringLiteral("QUANTIDADE DE NOTAS EMITIDAS: 2"));
    // The tax lines of invoice 2 under it; the totals per revenue are those of the listed invoices
    // (2 and 5), not of the whole period (invoice 3's ISS of 40,00 is under the value): ISS 75,00,
    // INSS 165,00, IR 22,50 + 45,00.
    EXPECT_TRUE(texto.contains(QStringLiteral("11,00 %")));
    // Cuts the text down to the totals section. RelGerLinha answers the first match, and the tax
    // lines under the invoices come earlier in the text.
    const QString totais = texto.mid(texto.indexOf(QStringLiteral("Total Por Receitas")));
    EXPECT_TRUE(RelGerLinha(totais, QStringLiteral(" ISS")).endsWith(QStringLiteral(" 75,00"))) << qPrintable(totais);
    EXPECT_TRUE(RelGerLinha(totais, QStringLiteral("INSS RETIDO")).endsWith(QStringLiteral(" 165,00"))) << qPrintable(totais);
    EXPECT_TRUE(RelGerLinha(totais, QStringLiteral("IRRF")).endsWith(QStringLiteral(" 67,50"))) << qPrintable(totais);
    // The sum of the three revenues above: 75,00 + 165,00 + 67,50 = 307,50.
    EXPECT_EQ(RelGerLinha(texto, QStringLiteral("VALOR TOTAL DAS RECEITAS:")), QStringLiteral("VALOR TOTAL DAS RECEITAS: 307,50"));

    // Under 1.000,00: invoice 3 alone, and its ISS alone in the totals.
    const QString abaixo = Texto([] { TFuncoesRelatorios::ImprimirNotasEmitidasValor(QDate(2024, 3, 1), QDate(2024, 4, 30), "<", 1000); });
    EXPECT_TRUE(abaixo.contains(QStringLiteral("240320001")));
    EXPECT_EQ(RelGerLinha(abaixo, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS:")), QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 800,00"));
    // Invoice 3 carries ISS of 5 % on 800,00, which is 40,00.
    EXPECT_EQ(RelGerLinha(abaixo, QStringLiteral("VALOR TOTAL DAS RECEITAS:")), QStringLiteral("VALOR TOTAL DAS RECEITAS: 40,00"));

    // Four kinds of refused operator: a valid sign followed by more SQL, an empty string, a
    // doubled sign and a word. Each must throw before a preview is shown.
    for (const char *operador : {"= 1; DROP", "", "==", "like"}) {
        const size_t antes = Previas();
        EXPECT_THROW(TFuncoesRelatorios::ImprimirNotasEmitidasValor(Marco1, Marco31, QString::fromUtf8(operador), 1), EBusinessException)
            << operador;
        EXPECT_EQ(Previas(), antes);
    }
    // Invoice 1 of the shared data plus the five added by RelGerDados; the table is unchanged
    // after the refused calls.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_nota_fiscal")).toInt(), 6);
}

TEST_F(RelatoriosGerenciais, DirfCountsOnlyPublicBodyTakersAndDropsMonthsWithoutTaxWhenAsked)
{
    const QString somente = Texto([] { TFuncoesRelatorios::ImprimirDIRF(2024, true); });
    EXPECT_TRUE(somente.contains(QStringLiteral("Relatório Auxiliar da DIRF - Ano Calendário: 2024"))) << qPrintable(somente);
    EXPECT_TRUE(somente.contains(QStringLiteral("FILTRO: Somente contribuintes com IRRF")));
    // March of the bakery: invoice 2 only (4 is cancelled); April's taker is no public body; May
    // has no IR; Maria's March has no IR.
    EXPECT_EQ(RelGerLinha(somente, QStringLiteral("03-Março")), QStringLiteral("03-Março 1.500,00 165,00 22,50"));
    EXPECT_FALSE(somente.contains(QStringLiteral("04-Abril")));
    EXPECT_FALSE(somente.contains(QStringLiteral("05-Maio")));
    EXPECT_FALSE(somente.contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_EQ(RelGerLinha(somente, QStringLiteral("TOTAIS:")), QStringLiteral("TOTAIS: 1.500,00 165,00 22,50"));

    const QString todos = Texto([] { TFuncoesRelatorios::ImprimirDIRF(2024, false); });
    EXPECT_FALSE(todos.contains(QStringLiteral("FILTRO:")));
    // May is the month to check by row because one provider alone has it. March now belongs to
    // both the bakery and Maria, and RelGerLinha would answer just the first of the two rows.
    EXPECT_EQ(RelGerLinha(todos, QStringLiteral("05-Maio")), QStringLiteral("05-Maio 500,00 0,00 0,00"));
    EXPECT_TRUE(todos.contains(QStringLiteral("MARIA DA SILVA")));
    // April stays out without the filter as well: what excludes invoice 5 is its taker, not its
    // tax.
    EXPECT_FALSE(todos.contains(QStringLiteral("04-Abril")));
    // Invoices 2, 3 and 6: 1.500,00 + 800,00 + 500,00 = 2.800,00. INSS and IR do not change, since
    // 3 and 6 have neither.
    EXPECT_EQ(RelGerLinha(todos, QStringLiteral("TOTAIS:")), QStringLiteral("TOTAIS: 2.800,00 165,00 22,50"));

    const QString tomador = Texto([] { TFuncoesRelatorios::ImprimirDIRFPorTomador(2024, 2, false); });
    // The stored digits 13927801000230 print with the CNPJ mask.
    EXPECT_TRUE(tomador.contains(QStringLiteral("Tomador: 13.927.801/0002-30 - SECRETARIA MUNICIPAL DE SAUDE"))) << qPrintable(tomador);
    // Taker 2 has all the invoices counted in the unfiltered report, so the totals are the same.
    EXPECT_EQ(RelGerLinha(tomador, QStringLiteral("TOTAIS:")), QStringLiteral("TOTAIS: 2.800,00 165,00 22,50"));

    // This part stays last: once the permissions are emptied, every further DIRF launch in this
    // test is refused.
    Acesso->Permissoes.clear();
    const size_t antes = Previas();
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDIRF(2024, true), Exception);
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDIRFPorTomador(2024, 2, true), Exception);
    EXPECT_EQ(Previas(), antes);
}

TEST_F(RelatoriosGerenciais, TheLoginPrintsAsTyped)
{
    // The apostrophe is the point of this login: it would end a quoted literal early if the name
    // were pasted into one, and doubling it would show on the page. TearDown puts the earlier user
    // back.
    TUsuarioLogado::Definir(QStringLiteral("D'ÁVILA"));
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirNotasServicos(Marco1, Marco31); });
    EXPECT_TRUE(texto.contains(QStringLiteral("Usuário: D'ÁVILA"))) << qPrintable(texto);
}

TEST_F(RelatoriosGerenciais, IrrfListsCancelledInvoicesAndInssDoesNot)
{
    const QString irrf = Texto([this] { TFuncoesRelatorios::ImprimirIRRF(Marco1, Marco31); });
    EXPECT_TRUE(irrf.contains(QStringLiteral("Bsse IRRF"))) << qPrintable(irrf);
    EXPECT_TRUE(irrf.contains(QStringLiteral("240310001")));
    EXPECT_TRUE(irrf.contains(QStringLiteral("240305001")));
    // IR of invoice 2 plus that of the cancelled invoice 4: 22,50 + 30,00 = 52,50.
    EXPECT_EQ(RelGerLinha(irrf, QStringLiteral("VALOR TOTAL DE IRRF LANÇADO:")), QStringLiteral("VALOR TOTAL DE IRRF LANÇADO: 52,50"));

    const QString inss = Texto([this] { TFuncoesRelatorios::ImprimirINSS(Marco1, Marco31); });
    EXPECT_TRUE(inss.contains(QStringLiteral("240305001"))) << qPrintable(inss);
    EXPECT_FALSE(inss.contains(QStringLiteral("240310001")));
    // Invoice 2 alone; with the cancelled invoice 4 the total would be 165,00 + 220,00 = 385,00.
    EXPECT_EQ(RelGerLinha(inss, QStringLiteral("VALOR TOTAL DE INSS LANÇADO:")), QStringLiteral("VALOR TOTAL DE INSS LANÇADO: 165,00"));
}

TEST_F(RelatoriosGerenciais, ProviderAndTakerListsFilterTheTotalPerRevenueToo)
{
    // A provider id of 0 means all providers.
    const QString todos = Texto([this] { TFuncoesRelatorios::ImprimirNotasPrestador(Marco1, Marco31, 0); });
    EXPECT_TRUE(todos.contains(QStringLiteral("MARIA DA SILVA"))) << qPrintable(todos);
    EXPECT_TRUE(todos.contains(QStringLiteral("PADARIA BOM PÃO LTDA")));
    // Invoice 2 gives 75,00 + 165,00 + 22,50 and invoice 3 gives 40,00, together 302,50. The
    // 250,00 of taxes on the cancelled invoice 4 are left out.
    EXPECT_EQ(RelGerLinha(todos, QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS:")),
              QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS: 302,50"));

    const QString maria = Texto([this] { TFuncoesRelatorios::ImprimirNotasPrestador(Marco1, Marco31, 1); });
    EXPECT_FALSE(maria.contains(QStringLiteral("PADARIA BOM PÃO LTDA"))) << qPrintable(maria);
    EXPECT_TRUE(maria.contains(QStringLiteral("240320001")));
    // If the provider filtered the invoice list but not the totals query, this would still read
    // 302,50.
    EXPECT_EQ(RelGerLinha(maria, QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS:")),
              QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS: 40,00"));

    // Invoice 6 has no tax line and is listed all the same.
    const QString maio = Texto([] { TFuncoesRelatorios::ImprimirNotasPrestador(QDate(2024, 5, 1), QDate(2024, 5, 31), 0); });
    EXPECT_TRUE(maio.contains(QStringLiteral("240510001"))) << qPrintable(maio);
    EXPECT_EQ(RelGerLinha(maio, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS:")), QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 500,00"));

    const QString tomador = Texto([] { TFuncoesRelatorios::ImprimirNotasTomador(QDate(2024, 3, 1), QDate(2024, 4, 30), 1); });
    EXPECT_TRUE(tomador.contains(QStringLiteral("240415001"))) << qPrintable(tomador);
    // Invoice 2 falls within the period but belongs to taker 2.
    EXPECT_FALSE(tomador.contains(QStringLiteral("240305001")));
    EXPECT_EQ(RelGerLinha(tomador, QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS:")),
              QStringLiteral("VALOR TOTAL DAS RECEITAS LANÇADAS: 45,00")); // IR of 5; 1 is not issued
}

TEST_F(RelatoriosGerenciais, AnEmptyPeriodPrintsHeadersAndZeroTotals)
{
    // No invoice or DAM added by RelGerDados is dated in 2030.
    const QDate d1(2030, 1, 1), d2(2030, 1, 31);
    // Pairs each launcher with the text its total must print. The lambdas capture d1 and d2 by
    // reference, which works because they run inside this test.
    const std::vector<std::pair<std::function<void()>, QString>> casos = {
        {[&] { TFuncoesRelatorios::ImprimirReceitasApuradas(d1, d2); }, QStringLiteral("TOTAL ===>")},
        {[&] { TFuncoesRelatorios::ImprimirNotasEmitidas(d1, d2); }, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirNotasPrestador(d1, d2, 0); }, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirNotasTomador(d1, d2, 0); }, QStringLiteral("VALOR TOTAL DAS NOTAS EMITIDAS: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirNotasCanceladas(d1, d2); }, QStringLiteral("VALOR TOTAL DAS NOTAS CANCELADAS: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirNotasServicos(d1, d2); }, QStringLiteral("TOTAL ===> 0 0,00 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirINSS(d1, d2); }, QStringLiteral("VALOR TOTAL DE INSS LANÇADO: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirIRRF(d1, d2); }, QStringLiteral("VALOR TOTAL DE IRRF LANÇADO: 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirDIRF(2030, true); }, QStringLiteral("TOTAIS: 0,00 0,00 0,00")},
        {[&] { TFuncoesRelatorios::ImprimirDIRFPorTomador(2030, 2, false); }, QStringLiteral("TOTAIS: 0,00 0,00 0,00")},
    };
    for (const auto &[lancador, total] : casos) {
        const QString texto = Texto(lancador);
        EXPECT_TRUE(texto.contains(QStringLiteral("Relatório"))) << qPrintable(total);
        EXPECT_TRUE(texto.contains(QStringLiteral("Usuário: admin"))) << qPrintable(total);
        // simplified() on the whole text turns line breaks and column gaps into single blanks, so
        // the expected totals are written with one blank between figures.
        EXPECT_TRUE(texto.simplified().contains(total)) << qPrintable(texto);
    }
}

TEST_F(RelatoriosGerenciais, MonthNamesAndReferencesFollowTheCommonFormats)
{
    EXPECT_EQ(TFuncoesRelatorios::DescricaoMes(1), QStringLiteral("01-Janeiro"));
    EXPECT_EQ(TFuncoesRelatorios::DescricaoMes(3), QStringLiteral("03-Março"));
    EXPECT_EQ(TFuncoesRelatorios::DescricaoMes(12), QStringLiteral("12-Dezembro"));
    // A month number past 12 gives an empty name and no error.
    EXPECT_EQ(TFuncoesRelatorios::DescricaoMes(13), QString());
    const QString canceladas = Texto([this] { TFuncoesRelatorios::ImprimirNotasCanceladas(Marco1, Marco31); });
    // The stored timestamp 2024-03-11 09:00:00 prints as a date without its time.
    EXPECT_TRUE(canceladas.contains(QStringLiteral("Data de Cancelamento: 11/03/2024"))) << qPrintable(canceladas);
    EXPECT_TRUE(canceladas.contains(QStringLiteral("Motivo: VALOR DIGITADO ERRADO")));
    EXPECT_TRUE(canceladas.contains(QStringLiteral("11.222.333/0001-81")));
    // Invoice 4 is the one cancelled in the period, with a value of 2.000,00.
    EXPECT_EQ(RelGerLinha(canceladas, QStringLiteral("VALOR TOTAL DAS NOTAS CANCELADAS:")),
              QStringLiteral("VALOR TOTAL DAS NOTAS CANCELADAS: 2.000,00"));
}
