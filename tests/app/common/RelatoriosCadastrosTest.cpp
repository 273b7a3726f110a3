// The permit, ITBI, occupancy-permit and taxpayer reports through their launchers on the shared
// test database plus permits, ITBI records and occupancy permits issued and cancelled around
// March 2024, CNAE activities and a representative of Maria: each report written to PDF and read
// back with pdftotext; the registry sheet and the municipal registration sheet also as pictures.

#include "KlvFixture.h"
#include "TestHelpers.h"
#include "TestPictures.h"

#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

using namespace Tarvik;

namespace {

// SetUp runs these statements in array order before each test, on top of the shared rows, where
// taxpayer 1 is Maria and 2 is the bakery. Status 'E' marks an issued document and 'C' a cancelled
// one. ITBI 3 is not in this list: the test that needs it drops two constraints first and then
// inserts it. The expected totals below come from these amounts, so a changed value or date here
// must be followed there.
const char *const RelCadDados[] = {
    // Permits: 2 with two revenue lines, 3 without any, 4 launched in March and cancelled in
    // April, 5 launched in April.
    "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, "
    "REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, REC2_ID, REC2_TIPO_VALOR, REC2_BASE_CALCULO, "
    "REC2_REFERENCIA, REC2_VALOR, VALOR_TOTAL_RECEITAS, STATUS) VALUES (2, 2, 1, DATE '2024-03-10', DATE '2024-03-20', "
    "DATE '2024-03-01', DATE '2025-02-28', 7, 'V', 0, 0, 80, 6, 'I', 1000, 5, 50, 130, 'E')",
    "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, STATUS) "
    "VALUES (3, 1, 1, DATE '2024-03-12', DATE '2024-03-22', DATE '2024-03-12', DATE '2024-12-31', 'E')",
    "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, "
    "REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_TOTAL_RECEITAS, STATUS, CANCELAMENTO_DATA, CANCELAMENTO_MOTIVO) VALUES (4, 1, 1, "
    "DATE '2024-03-15', DATE '2024-03-25', DATE '2024-03-15', DATE '2024-12-31', 7, 'V', 80, 80, 'C', DATE '2024-04-02', "
    "'EMITIDO PARA O CONTRIBUINTE ERRADO')",
    "INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, "
    "REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_TOTAL_RECEITAS, STATUS) VALUES (5, 1, 1, DATE '2024-04-05', DATE '2024-04-15', "
    "DATE '2024-04-05', DATE '2024-12-31', 7, 'V', 80, 80, 'E')",
    // ITBI: 1 issued in March, 2 dated in March and cancelled in April, 3 with an acquirer and a
    // nature that are no longer there and no transmitter.
    "INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, '1º OFÍCIO DE NOTAS')",
    "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, NATUREZA_TRANSACAO, "
    "FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_CARTORIO, VALOR_TRANSACAO, BASE_CALCULO, REC1_ID, "
    "REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, VALOR_TOTAL_RECEITAS, STATUS) VALUES (1, DATE '2024-03-05', "
    "DATE '2024-03-20', 2, 1, 2, '01', 'N', 1, 'S', 'N', 1, 150000, 150000, 1, 'I', 150000, 2, 3000, 3000, 'E')",
    "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, NATUREZA_TRANSACAO, "
    "FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_CARTORIO, REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, "
    "VALOR_TOTAL_RECEITAS, STATUS, CANCELAMENTO_DATA, CANCELAMENTO_MOTIVO) VALUES (2, DATE '2024-03-05', DATE '2024-03-20', 3, 2, 1, "
    "'01', 'N', 1, 'S', 'N', 1, 1, 'I', 1200, 1200, 'C', DATE '2024-04-02', 'DESISTÊNCIA DO ADQUIRENTE')",
    // Occupancy permits: 1 issued in March, 3 cancelled; 2 (district gone) is added by the test
    // that needs it.
    "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, "
    "OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, "
    "CREA_UF, ESPECIFICACAO, REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_TOTAL_RECEITAS, STATUS) VALUES (1, 'R', DATE '2024-03-07', "
    "DATE '2024-03-17', 'RESIDÊNCIA UNIFAMILIAR', 180, 1, DATE '2023-05-01', '2023/0042', 1, '12', 1, '40020000', 1, "
    "'CARLOS ENGENHEIRO', '123456', 'BA', 'Casa térrea.', 7, 'V', 95.5, 95.5, 'E')",
    "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, "
    "OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, "
    "CREA_UF, ESPECIFICACAO, VALOR_TOTAL_RECEITAS, STATUS, CANCELAMENTO_DATA, CANCELAMENTO_MOTIVO) VALUES (3, 'C', DATE '2024-03-08', "
    "DATE '2024-03-18', 'GALPÃO', 400, 1, DATE '2023-01-10', '2023/0050', 2, '1500', 2, '40140000', 2, 'ANA ARQUITETA', '654321', "
    "'BA', 'Galpão comercial.', 0, 'C', DATE '2024-03-09', 'ÁREA INFORMADA ERRADA')",
    // Maria's activities and representative.
    "INSERT INTO TB_CONTRIBUINTE_CNAE (ID, CONTRIBUINTE_ID, CNAE, DENOMINACAO, PRINCIPAL) VALUES (1, 1, '6201501', "
    "'DESENVOLVIMENTO DE PROGRAMAS DE COMPUTADOR SOB ENCOMENDA', 'S')",
    "INSERT INTO TB_CONTRIBUINTE_CNAE (ID, CONTRIBUINTE_ID, CNAE, DENOMINACAO, PRINCIPAL) VALUES (2, 1, '6202300', "
    "'DESENVOLVIMENTO E LICENCIAMENTO DE PROGRAMAS DE COMPUTADOR CUSTOMIZÁVEIS', 'N')",
    "INSERT INTO TB_CONTRIBUINTE_REPRESENTANTE (ID, CONTRIBUINTE_ID, CPF_CNPJ, NOME_RAZAO_SOCIAL, TIPO) VALUES (1, 1, '11144477735', "
    "'JOÃO PROCURADOR', 'R')",
    "UPDATE TB_CONTRIBUINTE SET NOME_FANTASIA = 'MARIA SISTEMAS', TLL_AREA_COMERCIAL = 42.5, TLL_NUMERO_EMPREGADOS = 3, "
    "PAGAMENTO_BANCO = '001', PAGAMENTO_AGENCIA = '1234-5', PAGAMENTO_CONTA = '98765-0' WHERE ID_CONTRIBUINTE = 1",
};

// Turns a PDF into text by running pdftotext, which has to be on the path of the machine that runs
// the tests.
QString RelCadPdfTexto(const QString &APdf)
{
    QProcess processo;
    // With -layout the columns of a printed row stay on one line of text, which RelCadLinha
    // depends on; the final "-" sends the text to standard output instead of a file.
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    // False after two minutes, or when the program could not start. The empty text then returned
    // would satisfy any check that something is absent, so the tests pair such checks with one for
    // text that must be there.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The first line holding ATrecho, blanks run together.
QString RelCadLinha(const QString &ATexto, const QString &ATrecho)
{
    // The search looks at the raw line, before blanks are run together, so ATrecho must match the
    // spacing pdftotext wrote; only the answer is simplified. That is why callers look for a code
    // or a label and then compare the whole row.
    for (const QString &linha : ATexto.split(QLatin1Char('\n')))
        if (linha.contains(ATrecho))
            return linha.simplified();
    // No match gives an empty string, so a comparison with an expected row fails plainly.
    return QString();
}

// Prepares the database, the documents module, the logged-in user and a hook that catches each
// report preview. A test hands a launcher to Texto, which takes the preview caught by the hook,
// writes its PDF and returns the text to check. The module, user, hook and connection provider are
// global state, so TearDown must give back or clear whatever SetUp replaced.
class RelatoriosCadastros : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        // The provider keeps its own copy of the adapter and returns it on each call, until
        // TearDown clears it. It is set before any launcher runs, as the launchers take no
        // connection argument.
        TFuncoes::SetConnectionProvider([adapter = Connection()] { return adapter; });
        for (const char *sql : RelCadDados)
            TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
        // The images callback answers an empty TImagensDocumento, so these reports do not depend
        // on picture files.
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The current login is read before it is overwritten; with the two lines swapped, TearDown
        // would put "admin" back instead of the former user.
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        // The hook receives a raw pointer and FPreviews becomes its owner, so nothing else may
        // delete the preview. The lambda captures this, so the hook must be taken out before the
        // fixture object dies.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPreviews.emplace_back(APreview); });
    }
    void TearDown() override
    {
        // The former hook goes back first, so that no later preview reaches FPreviews. The kept
        // previews are then destroyed while the documents module and the connection provider are
        // still in place, and the base class closes last.
        TReportPreview::SetShowHook(FHookAnterior);
        FPreviews.clear();
        TUsuarioLogado::Definir(FUsuarioAnterior);
        LiberarDmDocumentos();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs a launcher and answers the text of its PDF; with APng, the first page also as a picture.
    QString Texto(const std::function<void()> &ALancador, const QString &APng = QString())
    {
        // The count before the launch tells a new preview from those of earlier calls in the same
        // test. Exactly one more is required: a launcher that shows none, or two, is a failure and
        // yields an empty text.
        const size_t antes = FPreviews.size();
        ALancador();
        if (FPreviews.size() != antes + 1) {
            ADD_FAILURE() << "o lançador não mostrou uma prévia";
            return QString();
        }
        // FPreviews only grows during a test, so its size gives each report its own file:
        // relatorio1.pdf for the first call, relatorio2.pdf for the second.
        const QString pdf = FDir.filePath(QStringLiteral("relatorio%1.pdf").arg(FPreviews.size()));
        FPreviews.back()->Report().WritePdf(pdf);
        if (!APng.isEmpty()) {
            const QString destino = TestPicturePath(APng);
            // With -singlefile, pdftoppm writes one page and adds ".png" to the name it is given,
            // so the last four characters are cut off first: "alvaras_emitidos.png" is passed as
            // "alvaras_emitidos". APng must therefore end in ".png". The exit code is not looked
            // at; the check that the picture exists stands in for it.
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                           QStringLiteral("-singlefile"), pdf, destino.chopped(4)});
            EXPECT_TRUE(QFile::exists(destino)) << qPrintable(destino);
        }
        return RelCadPdfTexto(pdf);
    }

    // For rows and schema changes that a single test needs beyond RelCadDados. The text is read as
    // UTF-8, so accented names reach the database as written.
    void Executar(const char *ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(ASql)); }

    // Two neighbouring months, chosen because permit 4 and ITBI 2 are dated in March but cancelled
    // on 2 April: the month in which they are listed shows which date a report selects by.
    const QDate Marco1 = QDate(2024, 3, 1);
    const QDate Marco31 = QDate(2024, 3, 31);
    const QDate Abril1 = QDate(2024, 4, 1);
    const QDate Abril30 = QDate(2024, 4, 30);

private:
    // Holds the PDFs of one test and is removed from disk along with the fixture object.
    QTemporaryDir FDir;
    // Owns each preview the hook caught. Texto needs the last one alive after the launcher has
    // returned, to write its report.
    std::vector<std::unique_ptr<TReportPreview>> FPreviews;
    TReportPreview::TShowHook FHookAnterior;
    QString FUsuarioAnterior;
};

} // namespace

// Permits 2 and 3 are the issued ones launched in March; 1, 4 and 5 each miss on status or date.
// Permit 3 has no revenue line and must still be listed and counted.
TEST_F(RelatoriosCadastros, IssuedPermitsGroupTheirRevenueLinesAndCountAPermitWithoutLinesOnce)
{
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirAlvarasEmitidos(Marco1, Marco31); },
                                QStringLiteral("alvaras_emitidos.png"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de Alvarás Emitidos: 01/03/2024 a 31/03/2024"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("Alvará: 000002")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Alvará: 000003")));
    EXPECT_FALSE(texto.contains(QStringLiteral("Alvará: 000001"))); // January's, and not issued
    EXPECT_FALSE(texto.contains(QStringLiteral("Alvará: 000004"))); // cancelled
    EXPECT_FALSE(texto.contains(QStringLiteral("Alvará: 000005"))); // April's
    EXPECT_TRUE(texto.contains(QStringLiteral("Período de Vigência: 01/03/2024 - 28/02/2025")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Dt. Emissão: 10/03/2024")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CPF/CNPJ: 11.222.333/0001-81")));
    // The two kinds of revenue line differ in the reference column: kind 'V' prints "----" there,
    // kind 'I' prints its rate, here 1.000,00 at 5,00 % giving 50,00.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("1121.01.00")), QStringLiteral("1121.01.00 TAXA DE LICENÇA 0,00 ---- 80,00"));
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("1113.05.00")), QStringLiteral("1113.05.00 ISS 1.000,00 5,00 % 50,00"));
    // The bakery's total, then Maria's permit without lines: an empty line and zero.
    const QStringList totais = [&] {
        // Collects every total line in printed order, since RelCadLinha would return just the
        // first.
        QStringList linhas;
        for (const QString &linha : texto.split(QLatin1Char('\n')))
            if (linha.simplified().startsWith(QStringLiteral("Total ==>")))
                linhas << linha.simplified();
        return linhas;
    }();
    // The order matters as well: permit 2 with 80 + 50 = 130, then permit 3 with zero.
    EXPECT_EQ(totais, QStringList({QStringLiteral("Total ==> 130,00"), QStringLiteral("Total ==> 0,00")}));
    // Permit 2 prints two revenue lines and permit 3 one empty line, so counting lines would give
    // 3 where the number of permits is 2.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("QUANTIDADE TOTAL DE ALVARÁS EMITIDOS:")),
              QStringLiteral("QUANTIDADE TOTAL DE ALVARÁS EMITIDOS: 2"));
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("VALOR TOTAL EM RECEITAS:")), QStringLiteral("VALOR TOTAL EM RECEITAS: 130,00"));
}

// The two cancelled lists select by different dates, so records with nearly the same history
// appear in different months.
TEST_F(RelatoriosCadastros, CancelledPermitsGoByCancellationDateAndCancelledItbiByTransactionDate)
{
    // Permit 4 was launched on 15 March and cancelled on 2 April, so March must leave it out. The
    // report is still shown, with a count of 0.
    const QString alvarasMarco = Texto([this] { TFuncoesRelatorios::ImprimirAlvarasCancelados(Marco1, Marco31); });
    EXPECT_FALSE(alvarasMarco.contains(QStringLiteral("000004"))) << qPrintable(alvarasMarco);
    EXPECT_EQ(RelCadLinha(alvarasMarco, QStringLiteral("QUANTIDADE DE ALVARÁS CANCELADOS:")),
              QStringLiteral("QUANTIDADE DE ALVARÁS CANCELADOS: 0"));
    const QString alvarasAbril = Texto([this] { TFuncoesRelatorios::ImprimirAlvarasCancelados(Abril1, Abril30); },
                                      QStringLiteral("alvaras_cancelados.png"));
    EXPECT_TRUE(alvarasAbril.contains(QStringLiteral("Relatório de Alvarás Cancelados: 01/04/2024 a 30/04/2024")));
    EXPECT_TRUE(alvarasAbril.contains(QStringLiteral("000004"))) << qPrintable(alvarasAbril);
    EXPECT_TRUE(alvarasAbril.contains(QStringLiteral("Data de Cancelamento: 02/04/2024")));
    EXPECT_TRUE(alvarasAbril.contains(QStringLiteral("Motivo: EMITIDO PARA O CONTRIBUINTE ERRADO")));
    // Maria's CPF, which the list prints with its punctuation.
    EXPECT_TRUE(alvarasAbril.contains(QStringLiteral("529.982.247-25")));
    EXPECT_EQ(RelCadLinha(alvarasAbril, QStringLiteral("QUANTIDADE DE ALVARÁS CANCELADOS:")),
              QStringLiteral("QUANTIDADE DE ALVARÁS CANCELADOS: 1"));

    // ITBI 2 has its transaction on 5 March, so March lists it although the cancellation date
    // printed beside it, 2 April, lies outside the period.
    const QString itbiMarco = Texto([this] { TFuncoesRelatorios::ImprimirITBIsCancelados(Marco1, Marco31); });
    EXPECT_TRUE(itbiMarco.contains(QStringLiteral("Relatório de ITBIs Cancelados: 01/03/2024 a 31/03/2024"))) << qPrintable(itbiMarco);
    EXPECT_TRUE(itbiMarco.contains(QStringLiteral("Data de Cancelamento: 02/04/2024")));
    EXPECT_TRUE(itbiMarco.contains(QStringLiteral("Motivo: DESISTÊNCIA DO ADQUIRENTE")));
    EXPECT_EQ(RelCadLinha(itbiMarco, QStringLiteral("VALOR TOTAL DAS ITBIs CANCELADOS:")),
              QStringLiteral("VALOR TOTAL DAS ITBIs CANCELADOS: 1.200,00"));
    EXPECT_EQ(RelCadLinha(itbiMarco, QStringLiteral("QUANTIDADE DE ITBIs CANCELADOS:")), QStringLiteral("QUANTIDADE DE ITBIs CANCELADOS: 1"));
    // The cancellation falls in this month but the transaction does not: nothing is listed and the
    // count is 0.
    const QString itbiAbril = Texto([this] { TFuncoesRelatorios::ImprimirITBIsCancelados(Abril1, Abril30); });
    EXPECT_FALSE(itbiAbril.contains(QStringLiteral("DESISTÊNCIA"))) << qPrintable(itbiAbril);
    EXPECT_EQ(RelCadLinha(itbiAbril, QStringLiteral("QUANTIDADE DE ITBIs CANCELADOS:")), QStringLiteral("QUANTIDADE DE ITBIs CANCELADOS: 0"));
}

// A record must not drop out of the list because a row it refers to is missing: an issued tax
// would then be absent from the totals too.
TEST_F(RelatoriosCadastros, IssuedItbiListsRecordsWhoseAcquirerTransmitterOrNatureIsGone)
{
    // Records of older databases may point at rows that are gone.
    Executar("ALTER TABLE TB_ITBI DROP CONSTRAINT TB_ITBI_FK02");
    // The constraints have to go before the insert below, because acquirer 999 and nature '99'
    // have no row to point at. The transmitter is left out of the insert, so that column is null.
    Executar("ALTER TABLE TB_ITBI DROP CONSTRAINT TB_ITBI_FK04");
    // Dated 20 March and issued, so the period and status select it. It carries a total of 500 but
    // no revenue line, which matters for the sum checked further down.
    Executar("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, ID_IMOVEL, ID_ADQUIRENTE, NATUREZA_TRANSACAO, FINANCIADO, "
             "TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, ID_CARTORIO, VALOR_TOTAL_RECEITAS, STATUS) VALUES (3, "
             "DATE '2024-03-20', DATE '2024-03-30', 3, 999, '99', 'N', 1, 'S', 'N', 1, 500, 'E')");
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirITBIsEmitidos(Marco1, Marco31); }, QStringLiteral("itbi_emitidos.png"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de ITBIs Emitidos: 01/03/2024 a 31/03/2024"))) << qPrintable(texto);
    // ITBI 1 with its parties, nature and revenue line.
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Transmitente: 11.222.333/0001-81 PADARIA BOM PÃO LTDA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Natureza: Compra e Venda")));
    EXPECT_TRUE(texto.contains(QStringLiteral("2,00 %")));
    // The revenue line of ITBI 1: 150.000 at 2 % gives 3.000.
    EXPECT_TRUE(texto.contains(QStringLiteral("3.000,00")));
    // ITBI 3: listed, its parties and nature empty.
    EXPECT_TRUE(RelCadLinha(texto, QStringLiteral("30/03/2024")).startsWith(QStringLiteral("20/03/2024 3 3 30/03/2024 500,00")))
        << qPrintable(RelCadLinha(texto, QStringLiteral("30/03/2024")));
    // One label for each listed record, ITBI 1 and ITBI 3: the label is printed even when the
    // value behind it is empty.
    EXPECT_EQ(texto.count(QStringLiteral("Natureza:")), 2) << qPrintable(texto);
    EXPECT_EQ(texto.count(QStringLiteral("Transmitente:")), 2);
    // 3.000 of ITBI 1 plus 500 of ITBI 3. As ITBI 3 has no revenue line, its 500 can only come
    // from the stored document total.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("VALOR TOTAL DAS ITBIs EMITIDOS:")), QStringLiteral("VALOR TOTAL DAS ITBIs EMITIDOS: 3.500,00"));
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("QUANTIDADE DE ITBIs EMITIDOS:")), QStringLiteral("QUANTIDADE DE ITBIs EMITIDOS: 2"));
    EXPECT_FALSE(texto.contains(QStringLiteral("DESISTÊNCIA"))); // the cancelled one
}

// Unlike the ITBI list above, this one drops a record whose district row is missing, and its total
// and count leave that record out as well.
TEST_F(RelatoriosCadastros, OccupancyPermitsLeaveOutARecordWhoseDistrictIsGone)
{
    // District 99 does not exist, so the key that would refuse the insert is dropped first.
    Executar("ALTER TABLE TB_HABITE DROP CONSTRAINT TB_HABITE_FK3");
    // Issued on 9 March with status 'E' and a total of 10, so apart from the district it has what
    // the list asks for. Were it listed, the total would read 105,50 and the count 2.
    Executar("INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, "
             "OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, "
             "CREA_NUM, CREA_UF, ESPECIFICACAO, VALOR_TOTAL_RECEITAS, STATUS) VALUES (2, 'R', DATE '2024-03-09', DATE '2024-03-19', "
             "'OBRA SEM BAIRRO', 90, 1, DATE '2023-06-01', '2023/0077', 1, '40', 99, '40020000', 2, 'PEDRO TÉCNICO', '777', 'BA', "
             "'-', 10, 'E')");
    const QString texto = Texto([this] { TFuncoesRelatorios::ImprimirHabiteSeEmitidos(Marco1, Marco31); });
    EXPECT_TRUE(texto.contains(QStringLiteral("Relatório de Habite-se Emitidos: 01/03/2024 a 31/03/2024"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("RESIDÊNCIA UNIFAMILIAR")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Responsável Técnico: CARLOS ENGENHEIRO - CREA: 123456/BA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("RUA CHILE, 12 - CENTRO - SALVADOR/BA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("95,50")));
    EXPECT_FALSE(texto.contains(QStringLiteral("OBRA SEM BAIRRO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("GALPÃO"))); // cancelled
    // Only permit 1 adds up here: permit 2 lacks its district and permit 3 is cancelled.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("VALOR TOTAL DAS HABITE-SE EMITIDOS:")),
              QStringLiteral("VALOR TOTAL DAS HABITE-SE EMITIDOS: 95,50"));
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("QUANTIDADE DE HABITE-SE EMITIDOS:")), QStringLiteral("QUANTIDADE DE HABITE-SE EMITIDOS: 1"));

    // Permit 3 was issued on 8 March and cancelled on the 9th, so either date falls inside the
    // period.
    const QString canceladas = Texto([this] { TFuncoesRelatorios::ImprimirHabiteSeCancelados(Marco1, Marco31); },
                                   QStringLiteral("habite_cancelados.png"));
    EXPECT_TRUE(canceladas.contains(QStringLiteral("Relatório de Habite-se Cancelados: 01/03/2024 a 31/03/2024"))) << qPrintable(canceladas);
    EXPECT_TRUE(canceladas.contains(QStringLiteral("GALPÃO"))) << qPrintable(canceladas);
    EXPECT_TRUE(canceladas.contains(QStringLiteral("Data de Cancelamento: 09/03/2024")));
    EXPECT_TRUE(canceladas.contains(QStringLiteral("Motivo: ÁREA INFORMADA ERRADA")));
    EXPECT_EQ(RelCadLinha(canceladas, QStringLiteral("QUANTIDADE DE HABITE-SE CANCELADOS:")),
              QStringLiteral("QUANTIDADE DE HABITE-SE CANCELADOS: 1"));
}

// Each case prints the report anew and checks both who is listed and who is not, so that a filter
// letting everybody through would fail as well.
TEST_F(RelatoriosCadastros, TaxpayersByRegimeFilterOnTheBoundLetter)
{
    // A third taxpayer whose insert sets no Simples option. He is the one the empty filter must
    // find, and neither "S" nor "N" may list him.
    Executar("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
             "ID_SERVICO, STATUS, REGIME_TRIBUTACAO) VALUES (3, 'F', '11144477735', 'JOÃO SEM OPÇÃO', 1, '5', 1, '40020000', 1, '02', 7)");
    struct TCaso {
        QString Regime;
        QStringList Presentes, Ausentes;
    };
    const QString maria = QStringLiteral("MARIA DA SILVA"), padaria = QStringLiteral("PADARIA BOM PÃO LTDA"),
                  joao = QStringLiteral("JOÃO SEM OPÇÃO");
    // "S" and "N" each select one taxpayer, an empty letter selects those without an option, and
    // "T" lists all three.
    const std::vector<TCaso> casos = {
        {QStringLiteral("S"), {padaria}, {maria, joao}},
        {QStringLiteral("N"), {maria}, {padaria, joao}},
        {QString(), {joao}, {maria, padaria}},
        {QStringLiteral("T"), {joao, maria, padaria}, {}},
        // Text that would change the statement is just another "all".
        {QStringLiteral("S' or 1=1 --"), {joao, maria, padaria}, {}},
    };
    for (const TCaso &caso : casos) {
        const QString texto = Texto([&] { TFuncoesRelatorios::ImprimirContribuinteTipoRegime(caso.Regime); });
        // The title proves that a report was printed, without which the checks for absent names
        // would mean nothing.
        EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE CONTRIBUINTE"))) << qPrintable(caso.Regime);
        for (const QString &nome : caso.Presentes)
            EXPECT_TRUE(texto.contains(nome)) << qPrintable(caso.Regime + " " + nome + "\n" + texto);
        for (const QString &nome : caso.Ausentes)
            EXPECT_FALSE(texto.contains(nome)) << qPrintable(caso.Regime + " " + nome);
    }
    // indexOf answers -1 for a missing name, which would count as coming first; the "T" case in
    // the loop has already required all three names. João was inserted last, with id 3, and still
    // comes first, so the order is by name and not by id.
    const QString todos = Texto([] { TFuncoesRelatorios::ImprimirContribuinteTipoRegime(QStringLiteral("T")); });
    // By name; the option as a word; no status "A" in the fixture, so no "ATIVO".
    EXPECT_LT(todos.indexOf(joao), todos.indexOf(maria));
    EXPECT_LT(todos.indexOf(maria), todos.indexOf(padaria));
    EXPECT_TRUE(RelCadLinha(todos, maria).startsWith(QStringLiteral("529.982.247-25 MARIA DA SILVA NÃO 1"))) << qPrintable(RelCadLinha(todos, maria));
    // The stored option is printed as a word: SIM for the bakery, NÃO for Maria.
    EXPECT_TRUE(RelCadLinha(todos, padaria).contains(QStringLiteral(" SIM 2 ")));
    EXPECT_FALSE(todos.contains(QStringLiteral("ATIVO")));
}

// Fields come from the taxpayer row, as updated by the last statement of RelCadDados, and the two
// lists from the activity and representative rows of taxpayer 1.
TEST_F(RelatoriosCadastros, RegistrySheetShowsTheTaxpayerActivitiesAndRepresentatives)
{
    const QString texto = Texto([] { TFuncoesRelatorios::ImprimirCadastroEconomico(1); }, QStringLiteral("ficha_cadastral.png"));
    EXPECT_TRUE(texto.contains(QStringLiteral("FICHA CADASTRAL"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("NOME......: MARIA DA SILVA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("N.FANTASIA: MARIA SISTEMAS")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CPF/CNPJ..: 529.982.247-25")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SIMPLES NACIONAL: NÃO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("SERVIÇO...: PROGRAMAÇÃO DE COMPUTADORES")));
    EXPECT_TRUE(texto.contains(QStringLiteral("LOGRADOURO.: RUA CHILE")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CEP: 40020-000")));
    EXPECT_TRUE(texto.contains(QStringLiteral("AGÊNCIA: 1234-5")));
    // Stored as 42.5 and printed with a decimal comma and two places; the 3 employees below print
    // as a whole number.
    EXPECT_TRUE(texto.contains(QStringLiteral("ÁREA COMERCIAL DO ESTABELECIMENTO....: 42,50")));
    EXPECT_TRUE(texto.contains(QStringLiteral("NÚMERO DE EMPREGADOS.................: 3")));
    for (const char *titulo : {"ENDEREÇO", "DADOS DE PAGAMENTO", "OUTRAS INFORMAÇÕES", "OBSERVAÇÃO", "PRINCIPAL", "DENOMINAÇÃO",
                               "REPRESENTANTE", "NOME/RAZÃO SOCIAL"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(titulo))) << titulo;
    // PRINCIPAL 'S' becomes SIM in the first column and 'N' becomes NÃO.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("6201501")),
              QStringLiteral("SIM 6201501 DESENVOLVIMENTO DE PROGRAMAS DE COMPUTADOR SOB ENCOMENDA"));
    // Only the start of the row is compared, so the check does not depend on how the long
    // description fits its column.
    EXPECT_TRUE(RelCadLinha(texto, QStringLiteral("6202300")).startsWith(QStringLiteral("NÃO 6202300")));
    // Kind 'R' is printed in words, and the stored digits 11144477735 come out as 111.444.777-35.
    EXPECT_EQ(RelCadLinha(texto, QStringLiteral("JOÃO PROCURADOR")), QStringLiteral("REPRESENTANTE LEGAL 111.444.777-35 JOÃO PROCURADOR"));
    // Only the taxpayer asked for.
    EXPECT_FALSE(texto.contains(QStringLiteral("PADARIA")));
}

// The same two activities as on the registry sheet, but here the one marked PRINCIPAL 'S' is left
// out.
TEST_F(RelatoriosCadastros, MunicipalRegistrationSheetListsOnlySecondaryActivities)
{
    const QString texto = Texto([] { TFuncoesRelatorios::ImprimirInscricaoMunicipal(1); }, QStringLiteral("inscricao_municipal.png"));
    EXPECT_TRUE(texto.contains(QStringLiteral("INSCRIÇÃO MUNICIPAL"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("PREFEITURA MUNICIPAL DE SALVADOR")));
    EXPECT_TRUE(texto.contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("00000001")));
    // PRINCIPAL 'N', so it is listed. The main activity's code, checked next, may not appear
    // anywhere on the sheet.
    EXPECT_TRUE(texto.contains(QStringLiteral("6202300")));
    EXPECT_FALSE(texto.contains(QStringLiteral("6201501"))); // the main activity
}

// Tests the SQL text itself, without a report: the revenue slots stored side by side in one
// document row must come out as separate rows.
TEST_F(RelatoriosCadastros, RevenueLinesOfADocumentComeOnePerSlotInUse)
{
    // The condition names the document table by the alias d, which the built statement has to
    // define.
    const QString sql = TFuncoesRelatorios::SqlReceitasDocumento(QStringLiteral("tb_alvara"), QStringLiteral("id_alvara"),
                                                                 QStringLiteral("d.id_alvara = 2"));
    // Permit 2 fills slots 1 and 2, so two rows are expected; a slot not in use must not add an
    // empty row.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from (%1) x").arg(sql)).toInt(), 2);
    // 80 + 50. Both amounts are whole numbers that a double holds exactly, so comparing with
    // EXPECT_EQ works here.
    EXPECT_EQ(Value(QStringLiteral("select sum(x.valor) from (%1) x").arg(sql)).toDouble(), 130.0);
    // Table and column names cannot be bound as parameters, so a name holding more than an
    // identifier, here a semicolon and a blank, must be refused with an exception. Any exception
    // type is accepted.
    EXPECT_ANY_THROW(TFuncoesRelatorios::SqlReceitasDocumento(QStringLiteral("tb_alvara; drop"), QStringLiteral("id"), QString()));
}
