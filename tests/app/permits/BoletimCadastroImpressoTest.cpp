// The property bulletin and the exemption request of the document data module on a copy of the
// shared fixture: prepared with the printers' parameters and variables, written to PDF, read back
// with pdftotext and kept as PNG for looking at.

#include "KlvFixture.h"
#include "TestPictures.h"

#include "UDMDocumentos.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Starts an external tool, waits for it and returns its standard output as UTF-8 text. The exit
// code and the error stream are not looked at, so a tool that fails shows up only through the text
// it did not print.
QString boletimExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    // The limit is in milliseconds, so two minutes. waitForFinished also returns false when the
    // program could not be started, which means a missing tool and a timeout both end in an empty
    // string.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// Gives each test its own document module. A test first changes the database with Executar, then
// calls Impresso, which prepares the print, writes the PDF and returns its text for the
// assertions.
class BoletimCadastroImpresso : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first because the module below is constructed on the connection the
        // base class hands out.
        KlvFixtureTest::SetUp();
        // The module gets its two logos from this callback, so the prints depend on no image file.
        Modulo = std::make_unique<TdmDocumentos>(Connection(), [] {
            TImagensDocumento imagens;
            imagens.Logomarca1 = QImage(60, 60, QImage::Format_RGB32);
            // A QImage created from a size has uninitialised pixels; filling it gives the same
            // picture in every run.
            imagens.Logomarca1.fill(Qt::darkBlue);
            imagens.Logomarca2 = QImage(60, 60, QImage::Format_RGB32);
            imagens.Logomarca2.fill(Qt::darkGreen);
            return imagens;
        });
    }
    void TearDown() override
    {
        // The module works on the fixture's connection, so it is released before the base class
        // tears down.
        Modulo.reset();
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }
    // The text of the print, its whitespace folded, with a PNG of its page kept.
    QString Impresso(const QString &ARelatorio, int32_t AIdImovel, const QString &ANome)
    {
        TDocumentoImpressao documento;
        documento.Relatorio = ARelatorio;
        documento.Parametros.insert(QStringLiteral("id_imovel"), AIdImovel);
        // Only the bulletin is given a user and a print time. The fixed time 08:05:30 is what the
        // test later expects as "17/12/2026 às 08:05h", without the seconds.
        if (ARelatorio == QLatin1String("frxBCI")) {
            documento.Variaveis.insert(QStringLiteral("usuario"), QStringLiteral("admin"));
            documento.Variaveis.insert(QStringLiteral("data_hora_atual"), QDateTime(QDate(2026, 12, 17), QTime(8, 5, 30)));
        }
        const auto impresso = Modulo->Preparar(documento);
        // Both reports must fit on one page. This is an EXPECT, so the PDF and the picture are
        // still produced when the count is wrong.
        EXPECT_EQ(impresso->PageCount(), 1);
        const QString pdf = Pasta.filePath(ANome + QStringLiteral(".pdf"));
        impresso->WritePdf(pdf);
        // pdftoppm takes a root name and appends the extension itself; with -singlefile it adds no
        // page number either. The picture is compared with nothing, so its output is ignored.
        boletimExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                     QStringLiteral("-singlefile"), pdf, TestPicturePath(ANome)});
        // The final "-" sends the text to standard output, which is what boletimExecutar returns;
        // without it pdftotext would write a file beside the PDF.
        QString texto = boletimExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        // Line breaks and column gaps collapse to one space, so an expected phrase matches even
        // where the layout spreads it over columns or lines.
        return texto.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    }

    std::unique_ptr<TdmDocumentos> Modulo;
    // Holds the PDFs and is removed together with the fixture object. Two prints of one test need
    // different names, or the second would overwrite the first.
    QTemporaryDir Pasta;
};

} // namespace

// The property stores the item's id (501) while the print shows the item's code (12). A missing
// factor is marked by exactly seven # characters: the lookarounds in the pattern reject a run that
// touches another #, so the thirteen of the exemption box add nothing to the count of eleven.
TEST_F(BoletimCadastroImpresso, TheBulletinPrintsFactorsWithTwoDigitCodesAndMarksWhatIsMissing)
{
    // A twelfth occupation item beside the shipped ones (codes from 10 need more than one character).
    Executar(QStringLiteral("insert into ti_fator_itens (id_item, cod_item, descricao, fator) values (501, 12, 'TERRENO EDIFICADO', 'FT_OCU')"));
    // Version 2 of property 1001: two general factors and one building factor; the others unset.
    Executar(QStringLiteral("update tb_imovel set fator_ocupacao = 501, "
                            "fator_topografia = (select id_item from ti_fator_itens where fator = 'FT_TOP' and cod_item = 1), "
                            "fator_estrutura = (select id_item from ti_fator_itens where fator = 'FE_EST' and cod_item = 2), "
                            "area_total_edificacao = 98.5, qtd_pavimentos_edificacao = 2, testada_imovel = 12.25, "
                            "correspondencia_cep = '40020000' where id = 2"));
    // The description is read from the table, so the test does not depend on the wording of the
    // shipped item.
    const QString topografia = Value(QStringLiteral("select descricao from ti_fator_itens where fator = 'FT_TOP' and cod_item = 1")).toString();
    const QString texto = Impresso(QStringLiteral("frxBCI"), 2, QStringLiteral("boletim-cadastro-imobiliario"));
    for (const char *esperado :
         {"BOLETIM DE CADASTRO", "IMOBILIÁRIO", "BCI", "001001", "000002", "Alteração", "12 - TERRENO EDIFICADO",
          "2 - ALVENARIA", "#############", "MARIA DA SILVA", "529.982.247-25", "RUA CHILE", "40020-000", "300,00 m²",
          "150,00 m²", "98,50 m²", "12,25 m", "Data do Cadastro: 10/02/2020 (admin)", "Última Modificação: 03/05/2023 (admin)",
          "Usuário: admin", "Impresso em: 17/12/2026 às 08:05h", "1 - ZONA CENTRAL", "PREFEITURA MUNICIPAL DE SALVADOR",
          "CNPJ: 13.927.801/0001-49"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_TRUE(texto.contains(QStringLiteral("1 - ") + topografia)) << texto.toStdString();
    // Eleven building factors are missing; the exemption box's mark is longer and counted apart.
    EXPECT_EQ(texto.count(QRegularExpression(QStringLiteral("(?<!#)#######(?!#)"))), 11) << texto.toStdString();
    // Urban services of version 2: storm drain, cesspit and well are "NÃO", the other eight "SIM".
    EXPECT_EQ(texto.count(QStringLiteral("NÃO")), 3) << texto.toStdString();
    // Both counts run over the whole page, so a further "SIM" or "NÃO" printed anywhere else would
    // change them. Three and eight together make the eleven services.
    EXPECT_EQ(texto.count(QStringLiteral("SIM")), 8) << texto.toStdString();
}

// One exemption row feeds both reports, which join code and reason differently: "7 - " on the
// bulletin and "7. " on the request.
TEST_F(BoletimCadastroImpresso, AnExemptPropertyPrintsItsReasonOnBothPrints)
{
    Executar(QStringLiteral("insert into tb_isencao (id_isencao, descricao) values (7, 'APOSENTADO COM UM ÚNICO IMÓVEL')"));
    Executar(QStringLiteral("update tb_imovel set id_isencao = 7 where id = 3"));
    const QString boletim = Impresso(QStringLiteral("frxBCI"), 3, QStringLiteral("boletim-isento"));
    EXPECT_TRUE(boletim.contains(QStringLiteral("7 - APOSENTADO COM UM ÚNICO IMÓVEL"))) << boletim.toStdString();
    // The thirteen marks are what the bulletin of a property without exemption prints, so they
    // must be gone here.
    EXPECT_FALSE(boletim.contains(QStringLiteral("#############")));
    EXPECT_TRUE(boletim.contains(QStringLiteral("Data do Cadastro: 20/08/2021 (admin)")));

    const QString requerimento = Impresso(QStringLiteral("frxIsencao"), 3, QStringLiteral("requerimento-isencao"));
    for (const char *esperado :
         {"REQUERIMENTO DE ISENÇÃO DO IPTU/TSU", "Localização Cartográfica do Imóvel", "7. APOSENTADO COM UM ÚNICO IMÓVEL",
          "DADOS DO PROPRIETÁRIO/DETENTOR DO IMÓVEL", "MARIA DA SILVA", "529.982.247-25", "AVENIDA OCEÂNICA, 300",
          "SALVADOR - BA", "Eu, acima identificado, declaro para os efeitos da lei as seguintes informações:",
          "1 - O imóvel supra identificado, no qual efetivamente resido, integra o meu patrimônio.",
          "2 - Não possuo outro imóvel nesse município.", "4 - O imóvel ou parte dele está alugado para terceiros?", "não",
          "sim. Valor do aluguel: R$ ______________", "5 - Declaro, por fim, sob as penas da lei",
          "de 27 de dezembro de 1990.", "Documentação recebido e conferida em:", "carimbo e assinatura do servidor municipal",
          "Termos em que, peço deferimento", "assinatura do requerente"})
        EXPECT_TRUE(requerimento.contains(QString::fromUtf8(esperado))) << esperado << "\n" << requerimento.toStdString();
    // The declarations go from 2 to 4. The search covers the whole text, so any other "3 - " on
    // the page would fail it too.
    EXPECT_FALSE(requerimento.contains(QStringLiteral("3 - ")));

    // Without exemption the request's reason line is only ". ".
    const QString semIsencao = Impresso(QStringLiteral("frxIsencao"), 2, QStringLiteral("requerimento-sem-isencao"));
    EXPECT_FALSE(semIsencao.contains(QStringLiteral("APOSENTADO")));
    // The remaining dot is the separator of "7. APOSENTADO…" with nothing on either side. The next
    // heading follows directly because the whitespace was folded.
    EXPECT_TRUE(semIsencao.contains(QStringLiteral("Motivo da Isenção . DADOS DO PROPRIETÁRIO"))) << semIsencao.toStdString();
}
