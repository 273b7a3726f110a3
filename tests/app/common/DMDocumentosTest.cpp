// The document data module on the shared test database: the parameters query with its state
// description and the stand-alone DAM filled, prepared and written to PDF (its bar code read back
// from the printed page).

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"

#include "DataService.Receita.h"
#include "Entidades.Klv.h"
#include "UDMDocumentos.Tela.h"
#include "UDMDocumentos.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using namespace Tarvik;

namespace {

QString executar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

QImage logo(Qt::GlobalColor ACor)
{
    QImage imagem(40, 40, QImage::Format_RGB32);
    imagem.fill(ACor);
    return imagem;
}

// A text item of a page, with where it was drawn.
struct TTextoDesenhado {
    QString Texto;
    QPointF Origem;
};

std::vector<TTextoDesenhado> textos(const TPreparedPage &APagina)
{
    std::vector<TTextoDesenhado> lista;
    for (const TDrawItem &item : APagina.Items)
        if (const auto *texto = std::get_if<TDrawText>(&item))
            lista.push_back({texto->Text, texto->Origin});
    return lista;
}

QStringList textosDaPagina(const TPreparedPage &APagina)
{
    QStringList lista;
    for (const TTextoDesenhado &texto : textos(APagina))
        lista << texto.Texto;
    return lista;
}

int linhasPontilhadas(const TPreparedPage &APagina)
{
    int linhas = 0;
    for (const TDrawItem &item : APagina.Items)
        if (const auto *linha = std::get_if<TDrawLine>(&item))
            linhas += linha->Style == Qt::DotLine;
    return linhas;
}

template <class T> int quantos(const TPreparedPage &APagina)
{
    int n = 0;
    for (const TDrawItem &item : APagina.Items)
        n += std::holds_alternative<T>(item);
    return n;
}

class DMDocumentos : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        Receitas = std::make_shared<TReceitaService>(std::make_shared<TGenericDAO<TReceita>>(true, Connection(), DesktopMapping()));
        Modulo = std::make_unique<TdmDocumentos>(Connection(), [this] { return Imagens; });
    }
    void TearDown() override
    {
        Modulo.reset();
        Receitas.reset();
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }
    std::shared_ptr<const TPreparedReport> DAM(int32_t AId, bool AViasSeparadas = false)
    {
        return Modulo->PrepararDAM(AId, AViasSeparadas, [this](int32_t AIdReceita) { return Receitas->getNome(AIdReceita); });
    }
    // DAM 1 of the data set with a bar code of its own and its typeable line.
    QString ComCodigoDeBarras()
    {
        const QString codigo = QStringLiteral("81690000001000013927801000000101202404101234");
        Executar(QStringLiteral("update tb_dam set codigo_barras = '%1', linha_digitavel = '%2' where id_dam = 1")
                     .arg(codigo, LinhaDigitavel));
        return codigo;
    }

    const QString LinhaDigitavel = QStringLiteral("81690000001-4  00001392780-1  10000001012-0  02404101234-5");
    TImagensDocumento Imagens;
    std::shared_ptr<TReceitaService> Receitas;
    std::unique_ptr<TdmDocumentos> Modulo;
};

} // namespace

TEST_F(DMDocumentos, RevenueSlotsArePackedFromTheTopAndSlotFiveOnlyCountsInTheTotal)
{
    // Slot 1: ISS as a rate; slot 2 empty; slot 3: the licence fee as a fixed value; slot 4: IPTU
    // in units; slot 5 filled but never printed. The total is the DAM's, not the lines' sum.
    Executar(QStringLiteral("update tb_dam set rec1_id = 6, rec1_tipo_valor = 'I', rec1_referencia = 5, rec1_valor = 1234.5, "
                            "rec3_id = 7, rec3_tipo_valor = 'V', rec3_referencia = 80, rec3_valor = 80, "
                            "rec4_id = 1, rec4_tipo_valor = 'U', rec4_referencia = 2.5, rec4_valor = 10, "
                            "rec5_id = 2, rec5_tipo_valor = 'V', rec5_valor = 999, valor_total = 2323.5 where id_dam = 1"));
    const QString iptu = Receitas->getNome(1);
    const auto impresso = DAM(1);
    ASSERT_EQ(impresso->PageCount(), 1);
    const std::vector<TTextoDesenhado> lista = textos(impresso->Pages[0]);
    auto primeiro = [&lista](const QString &texto) -> std::optional<QPointF> {
        for (const TTextoDesenhado &item : lista)
            if (item.Texto == texto)
                return item.Origem;
        return std::nullopt;
    };
    const auto iss = primeiro(QStringLiteral("ISS"));
    const auto taxa = primeiro(QStringLiteral("TAXA DE LICENÇA"));
    const auto imposto = primeiro(iptu);
    ASSERT_TRUE(iss && taxa && imposto);
    EXPECT_NEAR(taxa->y() - iss->y(), 3.5, 0.01);   // slot 3 on the second line
    EXPECT_NEAR(imposto->y() - iss->y(), 7.0, 0.01); // slot 4 on the third
    const QStringList todos = textosDaPagina(impresso->Pages[0]);
    for (const char *esperado : {"5,00 %", "1.234,50", "R$", "80,00", "2,50", "10,00", "2.323,50"})
        EXPECT_EQ(todos.count(QString::fromUtf8(esperado)), 3) << esperado; // once per copy
    EXPECT_FALSE(todos.contains(QStringLiteral("999,00")));
    EXPECT_FALSE(todos.contains(Receitas->getNome(2)));
    EXPECT_FALSE(todos.contains(QStringLiteral("Imposto 4"))); // the design-time texts are replaced
    EXPECT_FALSE(todos.contains(QStringLiteral("0,00")));
}

TEST_F(DMDocumentos, CopiesShareOneSheetWithCutLinesOrTakeOneSheetEach)
{
    const QStringList legendas = {QStringLiteral("1ª Via "), QStringLiteral("2ª Via "), QStringLiteral("3ª Via ")};
    const auto juntas = DAM(1, false);
    ASSERT_EQ(juntas->PageCount(), 1);
    const QStringList pagina = textosDaPagina(juntas->Pages[0]);
    QStringList vistas;
    for (const QString &texto : pagina)
        if (texto.contains(QStringLiteral("ª Via")) || texto.startsWith(QLatin1Char('(')))
            vistas << texto;
    EXPECT_EQ(vistas, (QStringList{"1ª Via ", "(Contribuinte)", "2ª Via ", "(Banco)", "3ª Via ", "(Prefeitura)"}));
    EXPECT_EQ(linhasPontilhadas(juntas->Pages[0]), 2);

    const auto separadas = DAM(1, true);
    ASSERT_EQ(separadas->PageCount(), 3);
    for (int p = 0; p < 3; ++p) {
        const QStringList textosPagina = textosDaPagina(separadas->Pages[p]);
        EXPECT_TRUE(textosPagina.contains(legendas[p])) << p;
        EXPECT_EQ(textosPagina.count(QStringLiteral("PADARIA BOM PÃO LTDA")), 1) << p;
        EXPECT_EQ(linhasPontilhadas(separadas->Pages[p]), 0) << p;
    }
    // The choice stays until the next filling changes it.
    EXPECT_EQ(DAM(1, false)->PageCount(), 1);
}

TEST_F(DMDocumentos, BarCodeAndPixShowOnlyWhenTheDamHasThem)
{
    const auto semCodigos = DAM(1);
    const QStringList sem = textosDaPagina(semCodigos->Pages[0]);
    EXPECT_FALSE(sem.contains(QStringLiteral("Pague com PIX")));
    EXPECT_EQ(quantos<TDrawFill>(semCodigos->Pages[0]), 0); // no bars, no QR modules

    ComCodigoDeBarras();
    Executar(QStringLiteral("update tb_dam set pix_qrcode = '00020101021226890014br.gov.bcb.pix' where id_dam = 1"));
    const auto comCodigos = DAM(1);
    const QStringList com = textosDaPagina(comCodigos->Pages[0]);
    EXPECT_EQ(com.count(QStringLiteral("Pague com PIX")), 3);
    EXPECT_EQ(com.count(LinhaDigitavel), 3);
    EXPECT_GT(quantos<TDrawFill>(comCodigos->Pages[0]), 0);
}

TEST_F(DMDocumentos, NotesPlaceOfPaymentAndInstalment)
{
    // Without fine, interest or applied fine and with EXIBIR_MULTA_JUROS "N": the code line only.
    Executar(QStringLiteral("update tb_parametros set exibir_multa_juros = 'N'"));
    Executar(QStringLiteral("update tb_dam set multa = 0, juros = 0, multa_aplicada = 0 where id_dam = 1"));
    QStringList pagina = textosDaPagina(DAM(1)->Pages[0]);
    EXPECT_EQ(pagina.count(QStringLiteral("- Código: 000001 ")), 3);
    EXPECT_FALSE(pagina.join('|').contains(QStringLiteral("Multa")));
    EXPECT_FALSE(pagina.join('|').contains(QStringLiteral("Juros")));
    // No agreement text: the municipality pays in; a single instalment reads "Única".
    EXPECT_EQ(pagina.count(QStringLiteral("PREFEITURA MUNICIPAL DE SALVADOR")), 6); // header and place, per copy
    EXPECT_EQ(pagina.count(QStringLiteral("Única")), 3);

    // With the texts shown: the amounts where there are some, the standing texts otherwise.
    Executar(QStringLiteral("update tb_parametros set exibir_multa_juros = 'S', multa_diaria = 0.33"));
    Executar(QStringLiteral("update tb_dam set multa = 2.5, juros = 0, multa_aplicada = 12, parcela_num = 1, "
                            "parcela_qtd = 12 where id_dam = 1"));
    Executar(QStringLiteral("update tb_convenio set banco_agencia = 'BANCO DO BRASIL - AGÊNCIA 1234-5' where id_convenio = 1"));
    pagina = textosDaPagina(DAM(1)->Pages[0]);
    // Long notes wrap in their narrow cell: the page's lines are read as one text.
    QString corrido = pagina.join(QLatin1Char(' '));
    for (const char *esperado : {"- Multa: R$ 2,50", "- Juros de mora calculado com base na taxa SELIC",
                                 "- Multa Aplicada:R$ 12,00", "BANCO DO BRASIL - AGÊNCIA 1234-5", "01/12"})
        EXPECT_EQ(corrido.count(QString::fromUtf8(esperado)), 3) << esperado;
    Executar(QStringLiteral("update tb_dam set multa = 0, juros = 1.2, multa_aplicada = 0 where id_dam = 1"));
    corrido = textosDaPagina(DAM(1)->Pages[0]).join(QLatin1Char(' '));
    for (const char *esperado : {"- Multa diária de 0,33 %", "- Juros: R$ 1,20", "- Multa Aplicada com base no Código Tributário Municipal"})
        EXPECT_EQ(corrido.count(QString::fromUtf8(esperado)), 3) << esperado;
}

TEST_F(DMDocumentos, MissingDamStopsBeforeAnythingIsPrepared)
{
    const auto anterior = DAM(1);
    EXPECT_EQ(messageOf<EBusinessException>([&] { DAM(999); }), QStringLiteral("DAM não encontrado!"));
    // The report keeps the last DAM's filling: printing it again gives the same pages.
    EXPECT_EQ(textosDaPagina(DAM(1)->Pages[0]), textosDaPagina(anterior->Pages[0]));
}

TEST_F(DMDocumentos, ParametersWithoutAddressPrintAnEmptyHeading)
{
    EXPECT_EQ(textosDaPagina(DAM(1)->Pages[0]).count(QStringLiteral("ESTADO DA BAHIA")), 3);
    Executar(QStringLiteral("update tb_parametros set id_bairro = null"));
    const QStringList pagina = textosDaPagina(DAM(1)->Pages[0]);
    EXPECT_FALSE(pagina.contains(QStringLiteral("ESTADO DA BAHIA")));
    EXPECT_FALSE(pagina.contains(QStringLiteral("PREFEITURA MUNICIPAL DE SALVADOR")));
    EXPECT_EQ(pagina.count(QStringLiteral("PADARIA BOM PÃO LTDA")), 3);
}

TEST_F(DMDocumentos, LogosFillTheirPicturesAndAnAbsentOneLeavesAnEmptyFrame)
{
    EXPECT_EQ(quantos<TDrawImage>(DAM(1)->Pages[0]), 0);
    Imagens.Logomarca1 = logo(Qt::blue);
    Imagens.Logomarca2 = logo(Qt::red);
    EXPECT_EQ(quantos<TDrawImage>(DAM(1)->Pages[0]), 6);
    Imagens.Logomarca2 = QImage();
    EXPECT_EQ(quantos<TDrawImage>(DAM(1)->Pages[0]), 3); // the second logo cleared, not kept from before
}

TEST_F(DMDocumentos, PrintedPdfReadsBackItsBarCodeTypeableLineAndState)
{
    const QString codigo = ComCodigoDeBarras();
    const QString pix = QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/9d36b84f5204000053039865802BR6304ABCD");
    Executar(QStringLiteral("update tb_dam set pix_qrcode = '%1', rec3_id = 7, rec3_tipo_valor = 'V', rec3_referencia = 80, "
                            "rec3_valor = 80, valor_total = 180, observacao = 'Taxas do exercício de 2024.' where id_dam = 1")
                 .arg(pix));
    Imagens.Logomarca1 = logo(Qt::darkBlue);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("dam.pdf"));
    TdmDocumentos::GravarPdf(*DAM(1), pdf);
    if (const QByteArray guardar = qgetenv("REPORT_KEEP_DIR"); !guardar.isEmpty())
        QFile::copy(pdf, QDir(QString::fromLocal8Bit(guardar)).filePath(QStringLiteral("frxDAM.pdf")));

    const QString texto = executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("ESTADO DA BAHIA"))) << texto.toStdString();
    // The text tool spaces the blocks of the typeable line as it likes: compared without spaces.
    auto semEspacos = [](QString ATexto) { return ATexto.remove(QRegularExpression(QStringLiteral("\\s"))); };
    EXPECT_EQ(semEspacos(texto).count(semEspacos(LinhaDigitavel)), 3) << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("Arrecadação Municipal")));

    // 200 dpi reads the codes as surely as more; an uncompressed picture is quick to write.
    executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"),
                                          QStringLiteral("-singlefile"), pdf, pasta.filePath(QStringLiteral("pagina"))});
    QString lido = executar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                         QStringLiteral("-Si25.enable"), pasta.filePath(QStringLiteral("pagina.pgm"))});
    const QStringList leituras = lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(leituras.isEmpty());
    for (const QString &leitura : leituras)
        EXPECT_EQ(leitura, codigo);
    lido = executar(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                                QStringLiteral("-Sqrcode.enable"), pasta.filePath(QStringLiteral("pagina.pgm"))});
    EXPECT_EQ(lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts), (QStringList{pix, pix, pix}));
}

TEST_F(DMDocumentos, PreviewShowsThePreparedPagesAtPageWidthAndKeepsThemWhenPrintedAgain)
{
    const auto impresso = DAM(1, true);
    std::unique_ptr<TReportPreview> preview(MostrarDocumento(impresso));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->ZoomMode(), TPreviewZoom::PageWidth);
    EXPECT_EQ(preview->PageCount(), 3);
    // A new filling prepares anew; the open preview keeps the pages it was given.
    EXPECT_EQ(DAM(1, false)->PageCount(), 1);
    EXPECT_EQ(preview->PageCount(), 3);
}
