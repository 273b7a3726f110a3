// The DAM lists through their launchers on the shared test database (DAMs 1 "L", 2 "P", 3 "C" of
// the bakery) plus an ITBI DAM with three revenue lines, a fee DAM with one line, and IPTU DAMs of
// an emitted lot (single quota and instalments, and one of a property without occupation item):
// each report written to PDF and read back with pdftotext. The IPTU DAM lists are printed again
// over a property that lacks, in turn, each row their query joins.

#include "KlvFixture.h"
#include "TestHelpers.h"

#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UMigrationSupport.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <tuple>

using namespace Tarvik;

namespace {

const char *const RelDAMDados[] = {
    // 4: ITBI of Maria, launched in April, three revenue lines, no document
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_CONVENIO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, "
    "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, REC2_ID, "
    "REC2_TIPO_VALOR, REC2_VALOR, REC3_ID, REC3_TIPO_VALOR, REC3_VALOR, VALOR_PARCELA, VALOR_TOTAL, STATUS, PIX) VALUES (4, 4, 1, 1, "
    "DATE '2024-04-05', DATE '2024-04-20', 0, 1, 1000, 2, 6, 'I', 1000, 2, 20, 7, 'V', 80, 1, 'V', 11.5, 111.5, 111.5, 'L', 'N')",
    // 5: a fee DAM of Maria with one line and document 0
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_CONVENIO, ID_DOCUMENTO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, "
    "PARCELA_QTD, BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_PARCELA, VALOR_TOTAL, STATUS, "
    "PIX) VALUES (5, 5, 1, 1, 0, DATE '2024-04-06', DATE '2024-04-20', 0, 1, 0, 0, 7, 'V', 25, 25, 25, 'L', 'N')",
    // An emitted IPTU lot of 2024; launches of property 1001 (version 2) and of 1002
    // The schema requires a location factor; 1002 lacks the occupation item instead, which
    // leaves it out through the same inner joins.
    "UPDATE TB_IMOVEL SET FATOR_OCUPACAO = 1 WHERE ID = 2",
    "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DESCRICAO, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, FAIXA_INICIAL_DISTRITO, "
    "FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) VALUES (1, 'LOTE 2024', DATE '2024-01-01', DATE '2024-02-01', "
    "DATE '2024-03-10', 1, 1, 'E', TIMESTAMP '2024-02-01 08:00:00', 'admin')",
    "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_CONTRIBUINTE, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
    "QTD_PARCELAS, IPTU_VALOR, TCL_VALOR, TCC_VALOR, TIP_VALOR, TLP_VALOR) VALUES (1, 1, 2, 1, 'E', TIMESTAMP '2024-02-01 08:00:00', "
    "'admin', 3, 300, 10, 20, 30, 40)",
    "INSERT INTO TB_IPTU_LANCAMENTOS (ID_LANCAMENTO, ID_LOTE, ID_IMOVEL, ID_CONTRIBUINTE, STATUS, STATUS_DATAHORA, STATUS_USUARIO, "
    "QTD_PARCELAS, IPTU_VALOR) VALUES (2, 1, 3, 1, 'E', TIMESTAMP '2024-02-01 08:00:00', 'admin', 1, 200)",
    // Launch 1: single quota paid, 1st instalment paid, 2nd open; launch 2: single quota paid
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_DOCUMENTO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, "
    "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_PARCELA, VALOR_TOTAL, STATUS, DATA_PAGAMENTO, VALOR_PAGO, PIX) VALUES (10, 3, 1, 1, "
    "DATE '2024-02-01', DATE '2024-03-10', 0, 1, 0, 0, 360, 360, 'P', DATE '2024-03-09', 360, 'N')",
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_DOCUMENTO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, "
    "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_PARCELA, VALOR_TOTAL, STATUS, DATA_PAGAMENTO, VALOR_PAGO, PIX) VALUES (11, 3, 1, 1, "
    "DATE '2024-02-01', DATE '2024-03-10', 1, 3, 0, 0, 133.33, 133.33, 'P', DATE '2024-03-10', 133.33, 'N')",
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_DOCUMENTO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, "
    "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_PARCELA, VALOR_TOTAL, STATUS, PIX) VALUES (12, 3, 1, 1, DATE '2024-04-01', "
    "DATE '2024-04-10', 2, 3, 0, 0, 133.33, 133.33, 'L', 'N')",
    "INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_DOCUMENTO, DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, "
    "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, VALOR_PARCELA, VALOR_TOTAL, STATUS, DATA_PAGAMENTO, VALOR_PAGO, PIX) VALUES (13, 3, 1, 2, "
    "DATE '2024-02-01', DATE '2024-03-10', 0, 1, 0, 0, 200, 200, 'P', DATE '2024-03-09', 200, 'N')",
};

QString RelDAMPdfTexto(const QString &APdf)
{
    QProcess processo;
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The line of the text that holds ATrecho, with runs of blanks made one.
QString RelDAMLinha(const QString &ATexto, const QString &ATrecho)
{
    for (const QString &linha : ATexto.split(QLatin1Char('\n')))
        if (linha.contains(ATrecho))
            return linha.simplified();
    return QString();
}

class RelatoriosDAM : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TFuncoes::SetConnectionProvider([adapter = Connection()] { return adapter; });
        for (const char *sql : RelDAMDados)
            TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPreviews.emplace_back(APreview); });
    }
    void TearDown() override
    {
        TReportPreview::SetShowHook(FHookAnterior);
        FPreviews.clear();
        TUsuarioLogado::Definir(FUsuarioAnterior);
        LiberarDmDocumentos();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs a launcher and answers the text of the PDF its preview's pages make (empty when it
    // showed nothing).
    QString Texto(const std::function<void()> &ALancador, const QString &ANome = QString())
    {
        const size_t antes = FPreviews.size();
        ALancador();
        if (FPreviews.size() == antes)
            return QString();
        const QString pdf = ANome.isEmpty() ? FDir.filePath(QStringLiteral("dam%1.pdf").arg(FPreviews.size()))
                                            : FDir.filePath(ANome + QStringLiteral(".pdf"));
        FPreviews.back()->Report().WritePdf(pdf);
        if (qEnvironmentVariableIsSet("RELDAM_PDF_DIR") && !ANome.isEmpty())
            QFile::copy(pdf, qEnvironmentVariable("RELDAM_PDF_DIR") + QLatin1Char('/') + ANome + QStringLiteral(".pdf"));
        return RelDAMPdfTexto(pdf);
    }

    const QDate Abril1 = QDate(2024, 4, 1);
    const QDate Abril30 = QDate(2024, 4, 30);

    // The texts of a page of the last report shown, one item each.
    QStringList TextosDaPagina(int APagina) const { return FPreviews.back()->Report().PageTexts(APagina); }

private:
    QTemporaryDir FDir;
    std::vector<std::unique_ptr<TReportPreview>> FPreviews;
    TReportPreview::TShowHook FHookAnterior;
    QString FUsuarioAnterior;
};

} // namespace

TEST_F(RelatoriosDAM, IssuedDamsPrintOneGroupPerDamAndCountDamsNotLines)
{
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirDAMsEmitidos(Abril1, Abril30); }, QStringLiteral("emitidos"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de DAMs Emitidos: 01/04/2024 a 30/04/2024"))) << qPrintable(texto);
    // DAM 1 (one line, 100,00), DAM 4 (three lines) and DAM 5 (one line).
    EXPECT_EQ(texto.count(QStringLiteral("DAM: 000004")), 1);
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("DAM: 000004")).contains(QStringLiteral("529.982.247-25")));
    // No document: the DAM's own id; document 0 likewise.
    EXPECT_TRUE(texto.contains(QStringLiteral("Documento Associado: ITBI: 4"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("Documento Associado: DAM/TAXAS: 5")));
    // DAM 4's three lines, once each, and its total.
    EXPECT_EQ(texto.count(QStringLiteral("TAXA DE LICENÇA")), 2); // DAMs 4 and 5
    EXPECT_EQ(RelDAMLinha(texto, QStringLiteral("2,00 %")), QStringLiteral("1113.05.00 ISS 1.000,00 2,00 % 20,00"));
    EXPECT_EQ(RelDAMLinha(texto, QStringLiteral("80,00")), QStringLiteral("1121.01.00 TAXA DE LICENÇA ---- 80,00"));
    EXPECT_EQ(RelDAMLinha(texto, QStringLiteral("111,50")), QStringLiteral("Total ==> 111,50"));
    // DAMs 1, 4, 5 and the IPTU DAM 12 (no revenue lines): four groups, six lines.
    EXPECT_EQ(RelDAMLinha(texto, QStringLiteral("QUANTIDADE TOTAL DE DAMs EMITIDOS:")), QStringLiteral("QUANTIDADE TOTAL DE DAMs EMITIDOS: 4"));
    // 100 + 20 + 80 + 11,50 + 25
    EXPECT_EQ(RelDAMLinha(texto, QStringLiteral("VALOR TOTAL EM RECEITAS:")), QStringLiteral("VALOR TOTAL EM RECEITAS: 236,50"));
    // DAM 2 (paid) and DAM 3 (cancelled) are no issued DAMs.
    EXPECT_FALSE(texto.contains(QStringLiteral("DAM: 000002")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DAM: 000003")));
}

TEST_F(RelatoriosDAM, AThreeLineDamAndAOneLineDamCountTwo)
{
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("DELETE FROM TB_DAM WHERE ID_DAM IN (1, 12)"));
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirDAMsEmitidos(Abril1, Abril30); });
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("QUANTIDADE TOTAL DE DAMs EMITIDOS:")).endsWith(QStringLiteral(": 2")))
        << qPrintable(texto);
    // 20 + 80 + 11,50 + 25: the four values
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("VALOR TOTAL EM RECEITAS:")).endsWith(QStringLiteral(" 136,50")));
}

TEST_F(RelatoriosDAM, IssuedByKindListsOnlyTheChosenKinds)
{
    const QString nenhum = Texto([this] { TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(Abril1, Abril30, {}); });
    EXPECT_FALSE(nenhum.contains(QStringLiteral("DAM: 0000"))) << qPrintable(nenhum);
    EXPECT_TRUE(RelDAMLinha(nenhum, QStringLiteral("QUANTIDADE TOTAL DE DAMs EMITIDOS:")).endsWith(QStringLiteral(": 0")));

    const QString texto = Texto([this] {
        TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(Abril1, Abril30, {QStringLiteral("ITBI"), QStringLiteral("IPTU")});
    });
    EXPECT_TRUE(texto.contains(QStringLiteral("DAM: 000004"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("DAM: 000012")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DAM: 000001")));
    EXPECT_FALSE(texto.contains(QStringLiteral("DAM: 000005")));
    // A quote in a kind is a value, never SQL.
    const QString aspas = Texto([this] {
        TFuncoesRelatorios::ImprimirDAMsEmitidosReceita(Abril1, Abril30, {QStringLiteral("ITBI' OR 'A'='A")});
    });
    EXPECT_FALSE(aspas.contains(QStringLiteral("DAM: 0000")));
}

TEST_F(RelatoriosDAM, PaidDamsOfMarchShowTheFixturesPaidDam)
{
    const QString texto = Texto([] { TFuncoesRelatorios::ImprimirDAMsPagos(QDate(2024, 3, 1), QDate(2024, 3, 31)); },
                                QStringLiteral("pagos"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de DAMs Pagos: 01/03/2024 a 31/03/2024"))) << qPrintable(texto);
    const QString linha = RelDAMLinha(texto, QStringLiteral("000002 "));
    EXPECT_TRUE(linha.contains(QStringLiteral("08/03/2024"))) << qPrintable(linha);
    EXPECT_TRUE(linha.contains(QStringLiteral("150,00")));
    // DAM 2 (150,00) and the IPTU DAMs 10, 11 and 13 paid in March.
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("QUANTIDADE TOTAL DE DAMs PAGOS:")).endsWith(QStringLiteral(": 4")))
        << qPrintable(RelDAMLinha(texto, QStringLiteral("QUANTIDADE")));
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("VALOR TOTAL ARRECADADO:")).endsWith(QStringLiteral(" 843,33")))
        << qPrintable(RelDAMLinha(texto, QStringLiteral("ARRECADADO")));
}

TEST_F(RelatoriosDAM, CancelledDamsAreSelectedByTheWholeCancellationDay)
{
    // Copies of DAM 3 cancelled on the edges of the period: at midnight of its first day (listed),
    // a second before it and at midnight of the day after its last (both left out).
    for (const auto &[id, quando, valor] : {std::tuple{20, "2024-02-01 00:00:00", "7"}, std::tuple{21, "2024-01-31 23:59:59", "9"},
                                             std::tuple{22, "2024-02-06 00:00:00", "11"}})
        TFireDacQuery::ExecuteRaw(SqlConnection(),
                                  QStringLiteral("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_CONTRIBUINTE, ID_CONVENIO, "
                                                 "DATA_LANCAMENTO, DATA_VENCIMENTO, PARCELA_NUM, PARCELA_QTD, BASE_CALCULO_VALOR, "
                                                 "BASE_CALCULO_ALIQUOTA, VALOR_PARCELA, VALOR_TOTAL, STATUS, CANCELAMENTO_DATA, "
                                                 "CANCELAMENTO_MOTIVO, PIX) VALUES (%1, 1, 2, 1, DATE '2024-01-20', DATE "
                                                 "'2024-02-10', 0, 1, 0, 0, %3, %3, 'C', TIMESTAMP '%2', 'NA BORDA', 'N')")
                                      .arg(id)
                                      .arg(QLatin1String(quando), QLatin1String(valor)));
    const QString texto = Texto([] { TFuncoesRelatorios::ImprimirDAMsCancelados(QDate(2024, 2, 1), QDate(2024, 2, 5)); },
                                QStringLiteral("cancelados"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de DAMs Cancelados: 01/02/2024 a 05/02/2024"))) << qPrintable(texto);
    // Cancelled at 10:00 on the period's last day.
    EXPECT_TRUE(texto.contains(QStringLiteral("Data de Cancelamento: 05/02/2024")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Motivo: LANÇADO EM DUPLICIDADE")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Data de Cancelamento: 01/02/2024")));
    EXPECT_FALSE(texto.contains(QStringLiteral("31/01/2024")));
    EXPECT_FALSE(texto.contains(QStringLiteral("06/02/2024")));
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("QUANTIDADE DE DAMs CANCELADOS:")).endsWith(QStringLiteral(": 2")));
    EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("VALOR TOTAL DE DAMs CANCELADOS:")).endsWith(QStringLiteral(" 57,00")));
}

TEST_F(RelatoriosDAM, TaxpayerListsBindTheTaxpayerOnEveryRun)
{
    const QString bakery = Texto([this] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Abril1, Abril30, "2", "L"); },
                                 QStringLiteral("emitido_contribuinte"));
    EXPECT_TRUE(bakery.contains(QStringLiteral("DAM: 000001"))) << qPrintable(bakery);
    EXPECT_FALSE(bakery.contains(QStringLiteral("DAM: 000004")));
    const QString todos = Texto([this] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Abril1, Abril30, "", "L"); });
    EXPECT_TRUE(todos.contains(QStringLiteral("DAM: 000001"))) << qPrintable(todos);
    EXPECT_TRUE(todos.contains(QStringLiteral("DAM: 000004")));

    const QString pagos = Texto([] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(QDate(2024, 3, 1), QDate(2024, 3, 31), "2", "P"); },
                                QStringLiteral("pago_contribuinte"));
    EXPECT_TRUE(pagos.contains(QStringLiteral("PADARIA BOM PÃO LTDA - 11.222.333/0001-81"))) << qPrintable(pagos);
    EXPECT_TRUE(pagos.contains(QStringLiteral("Dt Pagamento")));
    EXPECT_FALSE(pagos.contains(QStringLiteral("000010 ")));
    const QString cancelados = Texto(
        [] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(QDate(2024, 2, 1), QDate(2024, 2, 29), "1", "C"); });
    EXPECT_TRUE(cancelados.contains(QStringLiteral("Relatório de DAMs Cancelados")));
    EXPECT_FALSE(cancelados.contains(QStringLiteral("DUPLICIDADE")));

    // Any other status prints nothing and raises nothing.
    EXPECT_TRUE(Texto([this] { TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Abril1, Abril30, "2", "X"); }).isEmpty());
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDAMsStatusContribuinte(Abril1, Abril30, "2 or 1=1", "L"), EBusinessException);
}

TEST_F(RelatoriosDAM, IptuDamsOfPaidStatusListOnlyPaidInstalmentsOfListedProperties)
{
    const QDate ano1(2024, 1, 1), ano31(2024, 12, 31);
    const QString lista = Texto([&] { TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(ano1, ano31, "", "", "P"); },
                                QStringLiteral("iptu"));
    EXPECT_TRUE(lista.contains(QStringLiteral("RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL"))) << qPrintable(lista);
    EXPECT_TRUE(RelDAMLinha(lista, QStringLiteral("ÚNICA")).startsWith(QStringLiteral("PAGO ÚNICA 10/03/2024 09/03/2024 360,00")))
        << qPrintable(RelDAMLinha(lista, QStringLiteral("ÚNICA")));
    EXPECT_TRUE(lista.contains(QStringLiteral("1a COTA")));
    EXPECT_FALSE(lista.contains(QStringLiteral("2a COTA")));
    // The status and instalment texts print as written, not padded with blanks beyond their column.
    const QStringList itens = TextosDaPagina(0);
    EXPECT_TRUE(itens.contains(QStringLiteral("PAGO")) && itens.contains(QStringLiteral("ÚNICA"))
                && itens.contains(QStringLiteral("1a COTA")))
        << qPrintable(itens.join(QLatin1Char('|')));
    EXPECT_TRUE(lista.contains(QStringLiteral("RUA CHILE")));
    EXPECT_TRUE(lista.contains(QStringLiteral("0001.0001.0010.0005.0000")));
    // 1001's owner group: 360,00 + 133,33. 1002 has no occupation item and is listed all the same.
    EXPECT_TRUE(RelDAMLinha(lista, QStringLiteral("TOTAL PAGO")).contains(QStringLiteral("493,33")))
        << qPrintable(RelDAMLinha(lista, QStringLiteral("TOTAL PAGO")));
    EXPECT_TRUE(lista.contains(QStringLiteral("1002")));
    EXPECT_TRUE(RelDAMLinha(lista, QStringLiteral("200,00")).startsWith(QStringLiteral("PAGO ÚNICA 10/03/2024 09/03/2024 200,00")));

    // A property wins over a taxpayer; the taxpayer's list when only it is given.
    const QString imovel = Texto([&] { TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(ano1, ano31, "1001", "2", "L"); },
                                 QStringLiteral("iptu_imovel"));
    EXPECT_TRUE(imovel.contains(QStringLiteral("2a COTA"))) << qPrintable(imovel);
    const QString contribuinte = Texto([&] { TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(ano1, ano31, "", "1", "P"); },
                                       QStringLiteral("iptu_contribuinte"));
    EXPECT_TRUE(contribuinte.contains(QStringLiteral("RELATÓRIO DE DAM'S DE IPTU POR CONTRIBUINTE"))) << qPrintable(contribuinte);
    EXPECT_TRUE(contribuinte.contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_TRUE(contribuinte.contains(QStringLiteral("ÚNICA")));
    const QString outro = Texto([&] { TFuncoesRelatorios::ImprimirDAMsIPTUEscolha(ano1, ano31, "", "2", "P"); });
    EXPECT_FALSE(outro.contains(QStringLiteral("ÚNICA")));
    // A period without the lot's fiscal year: nothing.
    const QString vazio = Texto([] { TFuncoesRelatorios::ImprimirDAMsIPTU(QDate(2023, 1, 1), QDate(2023, 12, 31), "P"); });
    EXPECT_FALSE(vazio.contains(QStringLiteral("ÚNICA")));
    EXPECT_THROW(TFuncoesRelatorios::ImprimirDAMsIPTUImovel(ano1, ano31, "1001;", "P"), EBusinessException);
}

namespace {

// A row the IPTU DAM lists join that property 1002 (row 3) lacks: the key that would forbid it
// dropped (table and column, or none), then the statement that takes the row away.
struct RLinhaAusente {
    const char *Nome;
    const char *Tabela;
    const char *Coluna;
    const char *Sql;
};

const RLinhaAusente LinhasAusentes[] = {
    {"ocupacao", nullptr, nullptr, "UPDATE TB_IMOVEL SET FATOR_OCUPACAO = NULL WHERE ID = 3"},
    {"fator_localizacao", "TB_IMOVEL", "ID_FATOR_LOCALIZACAO", "UPDATE TB_IMOVEL SET ID_FATOR_LOCALIZACAO = 999 WHERE ID = 3"},
    {"logradouro", "TB_IMOVEL", "LOGRADOURO_ID", "UPDATE TB_IMOVEL SET LOGRADOURO_ID = 999 WHERE ID = 3"},
    {"tipo_logradouro", "TB_LOGRADOURO", "ID_LOGRADOURO_TIPO", "UPDATE TB_LOGRADOURO SET ID_LOGRADOURO_TIPO = 999 WHERE ID_LOGRADOURO = 90"},
    {"cidade", "TB_LOGRADOURO", "ID_CIDADE", "UPDATE TB_LOGRADOURO SET ID_CIDADE = 999 WHERE ID_LOGRADOURO = 90"},
    {"bairro", "TB_IMOVEL", "LOGRADOURO_ID_BAIRRO", "UPDATE TB_IMOVEL SET LOGRADOURO_ID_BAIRRO = 999 WHERE ID = 3"},
};

void PrintTo(const RLinhaAusente &ALinha, std::ostream *AOut) { *AOut << ALinha.Nome; }

// A printed amount ("1.234,56") as cents.
qint64 RelDAMCentavos(const QString &AValor)
{
    QString digitos = AValor;
    digitos.remove(QLatin1Char('.')).remove(QLatin1Char(','));
    bool ok = false;
    const qint64 centavos = digitos.toLongLong(&ok);
    EXPECT_TRUE(ok) << qPrintable(AValor);
    return centavos;
}

// What an IPTU DAM list printed: its DAM lines and the sums of its "TOTAL" and "TOTAL PAGO" lines.
struct RListaIptu {
    int Dams = 0;
    qint64 Total = 0;
    qint64 Pago = 0;
};

RListaIptu RelDAMListaIptu(const QString &ATexto)
{
    RListaIptu lista;
    for (QString linha : ATexto.split(QLatin1Char('\n'))) {
        linha = linha.simplified();
        if (linha.startsWith(QStringLiteral("PAGO ")))
            ++lista.Dams;
        else if (linha.startsWith(QStringLiteral("TOTAL PAGO ")))
            lista.Pago += RelDAMCentavos(linha.section(QLatin1Char(' '), -1));
        else if (linha.startsWith(QStringLiteral("TOTAL ")))
            lista.Total += RelDAMCentavos(linha.section(QLatin1Char(' '), -1));
    }
    return lista;
}

class RelatoriosDAMLinhaAusente : public RelatoriosDAM, public ::testing::WithParamInterface<RLinhaAusente> {
protected:
    // The stored DAMs a list should show: count and sums in cents of the paid IPTU DAMs of 2024.
    RListaIptu Armazenado(const QString &ACondicao)
    {
        const auto linhas = QueryRows(Connection(), QStringLiteral("SELECT COUNT(*), CAST(SUM(D.VALOR_TOTAL) * 100 AS BIGINT), "
                                                                   "CAST(SUM(D.VALOR_PAGO) * 100 AS BIGINT) FROM TB_DAM D "
                                                                   "JOIN TB_IPTU_LANCAMENTOS L ON (L.ID_LANCAMENTO = D.ID_DOCUMENTO) "
                                                                   "JOIN TB_IMOVEL I ON (I.ID = L.ID_IMOVEL) "
                                                                   "WHERE D.ID_TIPO_DAM = 3 AND D.STATUS = 'P' AND ") +
                                                        ACondicao);
        return RListaIptu{linhas[0][0].toInt(), linhas[0][1].toLongLong(), linhas[0][2].toLongLong()};
    }
};

} // namespace

TEST_P(RelatoriosDAMLinhaAusente, EveryIptuDamListShowsTheDamAndTotalsTheStoredValues)
{
    const RLinhaAusente &ausente = GetParam();
    // 1002 complete but for the row of the case, on a street of its own.
    for (const char *sql : {"INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) VALUES (90, 'DA LAPA', 1, 1)",
                            "UPDATE TB_IMOVEL SET FATOR_OCUPACAO = 1, LOGRADOURO_ID = 90 WHERE ID = 3"})
        TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
    if (ausente.Tabela)
        DropForeignKeys(QString::fromUtf8(ausente.Tabela), QString::fromUtf8(ausente.Coluna));
    TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(ausente.Sql));

    const QDate ano1(2024, 1, 1), ano31(2024, 12, 31);
    const struct {
        const char *Relatorio;
        std::function<void()> Lancador;
        QString Condicao;
    } listas[] = {
        {"geral", [&] { TFuncoesRelatorios::ImprimirDAMsIPTU(ano1, ano31, "P"); }, QStringLiteral("1 = 1")},
        {"contribuinte", [&] { TFuncoesRelatorios::ImprimirDAMsIPTUContribuinte(ano1, ano31, "1", "P"); },
         QStringLiteral("D.ID_CONTRIBUINTE = 1")},
        {"imovel", [&] { TFuncoesRelatorios::ImprimirDAMsIPTUImovel(ano1, ano31, "1002", "P"); }, QStringLiteral("I.CODIGO = 1002")},
    };
    for (const auto &caso : listas) {
        SCOPED_TRACE(std::string(ausente.Nome) + " / " + caso.Relatorio);
        const QString texto = Texto(caso.Lancador, QStringLiteral("iptu_%1_%2").arg(QString::fromUtf8(ausente.Nome),
                                                                                     QString::fromUtf8(caso.Relatorio)));
        EXPECT_TRUE(RelDAMLinha(texto, QStringLiteral("200,00")).startsWith(QStringLiteral("PAGO ÚNICA 10/03/2024 09/03/2024 200,00")))
            << qPrintable(texto);
        const RListaIptu impresso = RelDAMListaIptu(texto);
        const RListaIptu armazenado = Armazenado(caso.Condicao);
        EXPECT_GE(armazenado.Dams, 1);
        EXPECT_EQ(impresso.Dams, armazenado.Dams);
        EXPECT_EQ(impresso.Total, armazenado.Total);
        EXPECT_EQ(impresso.Pago, armazenado.Pago);
    }
}

INSTANTIATE_TEST_SUITE_P(CadaLinha, RelatoriosDAMLinhaAusente, ::testing::ValuesIn(LinhasAusentes),
                         [](const ::testing::TestParamInfo<RLinhaAusente> &AInfo) { return std::string(AInfo.param.Nome); });
