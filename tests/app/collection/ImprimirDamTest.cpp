// Printing one DAM through the DAM service: the permission first, the Pix charge made once, the
// print count and the filled template in one transaction, the preview after the commit; the
// printed pages read back from PDF (text, bar code, QR code).

#include "ImpressaoTestSupport.h"
#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestBarras.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestHttpServer.h"

#include "DataService.Dam.h"
#include "UDMDocumentos.h"
#include "UPixService.h"

#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace Tarvik;

namespace {

const QString ImprimirDamPix =
    QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/9d36b84f5204000053039865802BR6304ABCD");
const QString ImprimirDamCodigo = QStringLiteral("81690000001000013927801000000101202404101234");

class ImprimirDam : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        // Always its own: a registry-form test before it may have granted every key.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_DAM_EMI")});
        FAnteriores = PixSettings();
        TPixSettings settings;
        settings.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        settings.Token = QStringLiteral("tok-impressao");
        settings.TimeoutMs = 5000;
        SetPixSettings(settings);
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        FGanchoAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) {
            Impressos.push_back(std::shared_ptr<TReportPreview>(APreview));
        });
        Servico = std::make_shared<TDamService>(std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping()));
    }
    void TearDown() override
    {
        Servico.reset();
        Impressos.clear();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        SetPixSettings(FAnteriores);
        Acesso->Permissoes.clear();
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::New(Connection())->ExecSQL(ASql); }
    int Impressoes() { return Value(QStringLiteral("select coalesce(qtd_impressao, 0) from tb_dam where id_dam = 1")).toInt(); }
    // DAM 1 of the data set (agreement 1 of the bakery) collected by Pix, with its bar code.
    void ComPix()
    {
        Executar("update tb_convenio set pix = 'S' where id_convenio = 1");
        Executar(QStringLiteral("update tb_dam set pix = 'S', codigo_barras = '%1' where id_dam = 1").arg(ImprimirDamCodigo));
        Servidor.RespostaPadrao(TTestHttpAnswer::Json(
            QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"}, {"CodigoConciliacaoSolicitante", "CONC-1"},
                                      {"QrCode", ImprimirDamPix}, {"ValorPagamento", 0}, {"CpfPagador", 0}, {"CnpjPagador", 0}})
                .toJson(QJsonDocument::Compact)));
    }
    // The last print written to PDF in the test's folder.
    QString UltimoPdf(const QString &ANome)
    {
        const QString pdf = Pasta.filePath(ANome);
        Impressos.back()->Report().WritePdf(pdf);
        ImpressaoGuardar(pdf, ANome);
        return pdf;
    }

    TTestHttpServer Servidor;
    std::shared_ptr<TDamService> Servico;
    std::vector<std::shared_ptr<TReportPreview>> Impressos;
    QTemporaryDir Pasta;

private:
    TPixSettings FAnteriores;
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

TEST_F(ImprimirDam, WithoutThePermissionNothingIsAskedCountedOrShown)
{
    ComPix();
    Acesso->Permissoes.clear();
    const int antes = Impressoes();
    const QString erro = messageOf<EBusinessException>([&] { Servico->ImprimirDAM(1, false); });
    EXPECT_TRUE(erro.contains(QStringLiteral("LAN_DAM_EMI"))) << erro.toStdString();
    EXPECT_EQ(Servidor.QtdRequisicoes(), 0);
    EXPECT_EQ(Impressoes(), antes);
    EXPECT_TRUE(Impressos.empty());
    EXPECT_TRUE(Value("select pix_referencia from tb_dam where id_dam = 1").isNull());

    Acesso->Permissoes = {QStringLiteral("LAN_DAM_EMI")};
    Servico->ImprimirDAM(1, false);
    EXPECT_EQ(Impressoes(), antes + 1);
    ASSERT_EQ(Impressos.size(), 1u);
    EXPECT_EQ(Impressos[0]->PageCount(), 1);
}

TEST_F(ImprimirDam, PixDamPrintedTwiceMakesOneChargeAndBothPrintsCarryItsQrCode)
{
    ComPix();
    const int antes = Impressoes();
    Servico->ImprimirDAM(1, false);
    const QString primeiro = UltimoPdf(QStringLiteral("dam-pix-1.pdf"));
    Servico->ImprimirDAM(1, false);
    const QString segundo = UltimoPdf(QStringLiteral("dam-pix-2.pdf"));

    ASSERT_EQ(Servidor.QtdRequisicoes(), 1);
    EXPECT_EQ(Servidor.Requisicoes()[0].Method, "POST");
    EXPECT_EQ(Impressoes(), antes + 2);
    EXPECT_EQ(Value("select pix_qrcode from tb_dam where id_dam = 1").toString(), ImprimirDamPix);
    int n = 0;
    for (const QString &pdf : {primeiro, segundo}) {
        EXPECT_EQ(ImpressaoTextoPdf(pdf).count(QStringLiteral("Pague com PIX")), 3) << pdf.toStdString(); // one per copy
        QTemporaryDir paginas;
        const QStringList pagina = ImpressaoPaginas(pdf, paginas.path());
        ASSERT_EQ(pagina.size(), 1);
        EXPECT_EQ(ImpressaoCodigosLidos(pagina[0], QStringLiteral("qrcode")), (QStringList{ImprimirDamPix, ImprimirDamPix, ImprimirDamPix}));
        if (n++ == 0)
            ImpressaoGuardar(pagina[0], QStringLiteral("dam-pix.png"));
    }
}

TEST_F(ImprimirDam, RevenueSlotsOneThreeAndFivePrintTwoLinesTheDamTotalAndItsBarCode)
{
    Executar(QStringLiteral("update tb_dam set codigo_barras = '%1', "
                            "rec1_id = 6, rec1_tipo_valor = 'I', rec1_referencia = 5, rec1_valor = 1234.5, "
                            "rec2_id = null, rec2_valor = null, rec4_id = null, rec4_valor = null, "
                            "rec3_id = 7, rec3_tipo_valor = 'V', rec3_referencia = 80, rec3_valor = 80, "
                            "rec5_id = 2, rec5_tipo_valor = 'V', rec5_valor = 999, valor_total = 2313.5 where id_dam = 1")
                 .arg(ImprimirDamCodigo));
    Servico->ImprimirDAM(1, false);
    ASSERT_EQ(Impressos.size(), 1u);
    const QString pdf = UltimoPdf(QStringLiteral("dam-receitas.pdf"));
    const QString texto = ImpressaoTextoPdf(pdf);

    // Per copy: slot 1 on the first line, slot 3 right under it, slot 5 never printed.
    const QStringList linhas = texto.split(QLatin1Char('\n'));
    int iss = -1, taxa = -1;
    for (int i = 0; i < linhas.size() && (iss < 0 || taxa < 0); ++i) {
        if (iss < 0 && linhas[i].contains(QStringLiteral("1.234,50")))
            iss = i;
        if (taxa < 0 && linhas[i].contains(QStringLiteral("TAXA DE LICENÇA")))
            taxa = i;
    }
    ASSERT_GE(iss, 0);
    // The text tool may leave a blank line between two printed lines.
    EXPECT_GT(taxa, iss) << texto.toStdString();
    EXPECT_LE(taxa, iss + 2) << texto.toStdString();
    EXPECT_TRUE(linhas[iss].contains(QStringLiteral("5,00 %")));
    EXPECT_EQ(texto.count(QStringLiteral("1.234,50")), 3);
    EXPECT_EQ(texto.count(QStringLiteral("80,00")), 3);
    EXPECT_EQ(texto.count(QStringLiteral("2.313,50")), 3); // the DAM's total, not the lines' sum
    EXPECT_FALSE(texto.contains(QStringLiteral("999,00")));

    QTemporaryDir paginas;
    const QStringList pagina = ImpressaoPaginas(pdf, paginas.path());
    ASSERT_EQ(pagina.size(), 1);
    ImpressaoGuardar(pagina[0], QStringLiteral("dam-receitas.png"));
    const QStringList lidos = ImpressaoCodigosLidos(pagina[0], QStringLiteral("i25"));
    // zbarimg reports equal linear symbols of a page once.
    ASSERT_FALSE(lidos.isEmpty());
    for (const QString &lido : lidos)
        EXPECT_EQ(lido, ImprimirDamCodigo);
}

TEST_F(ImprimirDam, FailuresLeaveTheCountAsItWasAndShowNothing)
{
    const int antes = Impressoes();
    // The Pix service refuses: the print stops before the count.
    ComPix();
    Servidor.RespostaPadrao(TTestHttpAnswer::Json("{}", 500));
    EXPECT_THROW(Servico->ImprimirDAM(1, false), Tarvik::Exception);
    EXPECT_EQ(Impressoes(), antes);
    EXPECT_TRUE(Impressos.empty());

    // The template cannot be prepared (its DAM query finds no taxpayer): the count is rolled back.
    Executar("update tb_dam set pix = 'N' where id_dam = 1");
    Executar("update tb_dam set id_contribuinte = null where id_dam = 1");
    EXPECT_THROW(Servico->ImprimirDAM(1, false), Tarvik::Exception);
    EXPECT_EQ(Impressoes(), antes);
    EXPECT_TRUE(Impressos.empty());

    // An unknown DAM.
    EXPECT_THROW(Servico->ImprimirDAM(987654, false), Tarvik::Exception);
    EXPECT_TRUE(Impressos.empty());

    // The same service prints once the DAM is whole again: counted from the stored count.
    Executar("update tb_dam set id_contribuinte = 2 where id_dam = 1");
    Servico->ImprimirDAM(1, false);
    EXPECT_EQ(Impressoes(), antes + 1);
    EXPECT_EQ(Impressos.size(), 1u);
}

TEST_F(ImprimirDam, SeparateCopiesTakeOneSheetEach)
{
    Servico->ImprimirDAM(1, true);
    ASSERT_EQ(Impressos.size(), 1u);
    EXPECT_EQ(Impressos[0]->PageCount(), 3);
}

// The bars as a ruler finds them on the printed sheet: 103.6 x 15 mm, 4 mm in from the payment
// cell's frame, blank around them, and read back by a bar-code reader.
TEST_F(ImprimirDam, BarCodeHasTheTemplateSizeFromTheFrameAndReadsBack)
{
    Executar(QStringLiteral("update tb_dam set codigo_barras = '%1' where id_dam = 1").arg(ImprimirDamCodigo));
    Servico->ImprimirDAM(1, true);
    const QString pdf = UltimoPdf(QStringLiteral("dam-barras.pdf"));
    QTemporaryDir paginas;
    const QStringList pagina = ImpressaoPaginas(pdf, paginas.path(), 300);
    ASSERT_EQ(pagina.size(), 3);
    const TMedidaBarras medida = MedirBarras(QImage(pagina[0]), 300);
    ASSERT_TRUE(medida.Achou);
    EXPECT_NEAR(medida.Largura, 103.6, 0.3);
    EXPECT_NEAR(medida.Altura, 15, 0.3);
    EXPECT_NEAR(medida.DaMoldura, 4, 0.3);
    EXPECT_EQ(ImpressaoCodigosLidos(pagina[0], QStringLiteral("i25")), QStringList{ImprimirDamCodigo});
}
