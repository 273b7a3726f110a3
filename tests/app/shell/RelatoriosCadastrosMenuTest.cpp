// The items of "Relatórios" for permits, ITBI, occupancy permits, taxpayers and properties on a
// copy of the shared fixture with the shell's real access control: each opens its filter dialog
// (or none) and then the preview; the street, district and factor lists are also drawn to
// pictures; without "REL_IMO_LOGR" the street list is refused before anything prints.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UDMDocumentos.h"
#include "UExcecoes.h"
#include "UFEscolherPeriodo.h"
#include "UFRelatorioCadastroEconomico.h"
#include "UFRelatorioContribuinte.h"
#include "UFuncoes.Relatorios.h"
#include "UMenuPrincipal.h"
#include "URelatoriosMenu.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Runs menu items against the shell's database and collects the previews they open in FPrevias
// through the show hook, so the tests can read the text of a report without a preview window on
// screen.
class RelCadMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // FPrevias takes ownership of each preview the hook receives. The previous hook is kept
        // for TearDown().
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPrevias.emplace_back(APreview); });
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        RegistrarRelatoriosCadastros();
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the fixture is; the previews
        // are then destroyed while the documents module still exists.
        TReportPreview::SetShowHook(FHookAnterior);
        FPrevias.clear();
        LiberarDmDocumentos();
        TShellMenuTest::TearDown();
    }

    // Types through key events, so the edit's own input handling runs as it does for a user: the
    // digits 01012024 end up as 01/01/2024 in the report title. Selecting all and Backspace first
    // removes a preset value.
    static void RelCadDigitar(QLineEdit *AEdit, const QString &ATexto)
    {
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Backspace);
        QTest::keyClicks(AEdit, ATexto);
    }

    // Clicks the item; APreencher fills the modal dialog it opened and presses OK.
    template <class TDialogo>
    void RelCadExecutar(TMenuPrincipal &AMenu, const QString &AItem, const std::function<void(TDialogo &)> &APreencher)
    {
        bool visto = false;
        // Queued before the click, because ExecutarItemMenu() does not return while its modal
        // dialog is open; the timer fires inside the dialog's event loop. The lambda refers to
        // local variables, so it must have run before this function returns.
        QTimer::singleShot(0, [&] {
            auto *dialogo = qobject_cast<TDialogo *>(QApplication::activeModalWidget());
            visto = dialogo != nullptr;
            if (!dialogo) {
                // A modal dialog of another type would block the test for good. Closing it lets
                // the click return, and visto stays false to report the failure.
                if (QWidget *outro = QApplication::activeModalWidget())
                    outro->close();
                return;
            }
            APreencher(*dialogo);
            QTest::mouseClick(dialogo->bt_ok, Qt::LeftButton);
        });
        AMenu.AplicarPermissoesMenu();
        AMenu.ExecutarItemMenu(AItem);
        // If no dialog opened, the timer is still pending and fires here, while the variables it
        // refers to exist.
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto) << qPrintable(AItem);
    }

    // Joins the text items of the pages in drawing order with a bar, so neighbouring cells can be
    // tested together: a total label followed by its number reads "EMITIDOS:|0". Fills and other
    // items are skipped because get_if returns null for them.
    QString RelCadTexto(const TReportPreview &APrevia)
    {
        QStringList textos;
        for (const TPreparedPage &pagina : APrevia.Report().Pages)
            for (const TDrawItem &item : pagina.Items)
                if (const auto *texto = std::get_if<TDrawText>(&item))
                    textos << texto->Text;
        return textos.join(QLatin1Char('|'));
    }

    // The last preview's first page as a picture to look at.
    void RelCadDesenhar(const QString &ANome)
    {
        // The ASSERT leaves only this helper, not the calling test; it keeps back() from being
        // used on an empty vector.
        ASSERT_FALSE(FPrevias.empty());
        const QString pdf = FDir.filePath(ANome + QStringLiteral(".pdf"));
        TdmDocumentos::GravarPdf(FPrevias.back()->Report(), pdf);
        const QString png = TestPicturePath(ANome + QStringLiteral(".png"));
        // pdftoppm adds .png to the output name itself, so the four characters of the extension
        // are cut off: menu_ficha_cadastral.png is passed as menu_ficha_cadastral. With
        // -singlefile only the first page is drawn and no page number is added.
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"), pdf, png.chopped(4)});
        EXPECT_TRUE(QFile::exists(png)) << qPrintable(png);
    }

    QTemporaryDir FDir;
    std::vector<std::unique_ptr<TReportPreview>> FPrevias;
    TReportPreview::TShowHook FHookAnterior;
};

} // namespace

TEST_F(RelCadMenuTest, PeriodItemsOpenTheirDialogThenThePreview)
{
    TMenuPrincipal menu;
    // Each item is paired with the title line its preview must print, with the period typed below
    // in it.
    const std::vector<std::pair<QString, QString>> itens = {
        {"MenuRelAlvarasEmitidos", "Relatório de Alvarás Emitidos: 01/01/2024 a 31/01/2024"},
        {"MenuRelAlvarasCancelados", "Relatório de Alvarás Cancelados: 01/01/2024 a 31/01/2024"},
        {"MenuRelITBIsEmitidos", "Relatório de ITBIs Emitidos: 01/01/2024 a 31/01/2024"},
        {"MenuRelITBIsCancelados", "Relatório de ITBIs Cancelados: 01/01/2024 a 31/01/2024"},
        {"MenuRelHabiteEmitidos", "Relatório de Habite-se Emitidos: 01/01/2024 a 31/01/2024"},
        {"MenuRelHabiteCancelados", "Relatório de Habite-se Cancelados: 01/01/2024 a 31/01/2024"},
    };
    for (const auto &[item, titulo] : itens) {
        EXPECT_TRUE(menu.Disponivel(item)) << qPrintable(item);
        const size_t antes = FPrevias.size();
        RelCadExecutar<TFEscolherPeriodo>(menu, item, [](TFEscolherPeriodo &ADialogo) {
            RelCadDigitar(ADialogo.ed_data1, QStringLiteral("01012024"));
            RelCadDigitar(ADialogo.ed_data2, QStringLiteral("31012024"));
        });
        ASSERT_EQ(FPrevias.size(), antes + 1) << qPrintable(item);
        const QString texto = RelCadTexto(*FPrevias.back());
        EXPECT_TRUE(texto.contains(titulo)) << qPrintable(texto);
        EXPECT_TRUE(texto.contains(QStringLiteral("Usuário: #SUPORTE")));
    }
    // The fixture's permit 1 is January's but not issued ("L"): an empty list with its footer.
    RelCadExecutar<TFEscolherPeriodo>(menu, QStringLiteral("MenuRelAlvarasEmitidos"), [](TFEscolherPeriodo &ADialogo) {
        RelCadDigitar(ADialogo.ed_data1, QStringLiteral("01012024"));
        RelCadDigitar(ADialogo.ed_data2, QStringLiteral("31012024"));
    });
    // The footer appears even without rows, and the count is the next text item after its label,
    // hence the bar before 0.
    EXPECT_TRUE(RelCadTexto(*FPrevias.back()).contains(QStringLiteral("QUANTIDADE TOTAL DE ALVARÁS EMITIDOS:|0")))
        << qPrintable(RelCadTexto(*FPrevias.back()));
    RelCadDesenhar(QStringLiteral("menu_alvaras_emitidos"));
}

TEST_F(RelCadMenuTest, TaxpayerItemsPassTheRegimeAndTheTaxpayerChosen)
{
    TMenuPrincipal menu;
    RelCadExecutar<TFRelatorioContribuinte>(menu, QStringLiteral("MenuRelContribuinteTipoRegime"), [](TFRelatorioContribuinte &ADialogo) {
        // The regime chosen has to reach the report: one taxpayer of the fixture is listed and
        // another one left out.
        ADialogo.cb_simples_nacional->setCurrentIndex(0); // "S - Sim"
    });
    ASSERT_EQ(FPrevias.size(), 1u);
    QString texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE CONTRIBUINTE"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("PADARIA BOM PÃO LTDA")));
    EXPECT_FALSE(texto.contains(QStringLiteral("MARIA DA SILVA")));
    RelCadDesenhar(QStringLiteral("menu_contribuintes_simples"));

    // Gives taxpayer 1 a representative, so the sheet has one to print under its heading
    // REPRESENTANTE LEGAL.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("INSERT INTO TB_CONTRIBUINTE_REPRESENTANTE (ID, CONTRIBUINTE_ID, CPF_CNPJ, "
                                                              "NOME_RAZAO_SOCIAL, TIPO) VALUES (1, 1, '11144477735', 'JOÃO PROCURADOR', 'R')"));
    RelCadExecutar<TFRelatorioCadastroEconomico>(menu, QStringLiteral("MenuRelCadastroEconomico"),
                                                 [](TFRelatorioCadastroEconomico &ADialogo) {
                                                     RelCadDigitar(ADialogo.ed_cod_contribuinte, QStringLiteral("1"));
                                                 });
    ASSERT_EQ(FPrevias.size(), 2u);
    texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("FICHA CADASTRAL"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("NOME......: MARIA DA SILVA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CPF/CNPJ..: 529.982.247-25")));
    EXPECT_TRUE(texto.contains(QStringLiteral("REPRESENTANTE LEGAL")));
    RelCadDesenhar(QStringLiteral("menu_ficha_cadastral"));

    // The same dialog class serves this item and the one above; the menu item decides which
    // document comes out.
    RelCadExecutar<TFRelatorioCadastroEconomico>(menu, QStringLiteral("MenuRelInscricaoMunicipal"),
                                                 [](TFRelatorioCadastroEconomico &ADialogo) {
                                                     RelCadDigitar(ADialogo.ed_cod_contribuinte, QStringLiteral("2"));
                                                 });
    ASSERT_EQ(FPrevias.size(), 3u);
    texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("INSCRIÇÃO MUNICIPAL"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("PADARIA BOM PÃO LTDA")));
    RelCadDesenhar(QStringLiteral("menu_inscricao_municipal"));
}

TEST_F(RelCadMenuTest, StreetsAndDistrictsOfTheMunicipalityInTwoColumns)
{
    TMenuPrincipal menu;
    menu.AplicarPermissoesMenu();
    EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuRelImoveisLogradouros")));
    // This item has no filter dialog, so it is run directly and not through RelCadExecutar(),
    // which fails when no dialog appears.
    menu.ExecutarItemMenu(QStringLiteral("MenuRelImoveisLogradouros"));
    QCoreApplication::processEvents();
    ASSERT_EQ(FPrevias.size(), 1u);
    QString texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE LOGRADOUROS"))) << qPrintable(texto);
    // Each row is the code followed by the type and name. Code 2 comes before code 1, so the list
    // is not ordered by code but fits the order of the names.
    EXPECT_TRUE(texto.contains(QStringLiteral("2|AVENIDA OCEÂNICA|1|RUA CHILE"))) << qPrintable(texto);
    RelCadDesenhar(QStringLiteral("logradouros"));

    // Enough streets to fill the first column: the second one starts on the same page.
    for (int i = 10; i < 90; ++i)
        TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, "
                                                                  "ID_CIDADE) VALUES (%1, 'TRAVESSA %1', 1, 1)")
                                                       .arg(i));
    TFuncoesRelatorios::ImprimirLogradouros();
    ASSERT_EQ(FPrevias.size(), 2u);
    // Also writes the PDF into FDir, which pdftotext reads below, so it has to come first.
    RelCadDesenhar(QStringLiteral("logradouros_duas_colunas"));
    // The second column runs beside the first: street 10 shares its line with a later one.
    QProcess pdftotext;
    // The -layout option keeps text that stands side by side on one line, and the final dash sends
    // the result to standard output.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), FDir.filePath(QStringLiteral("logradouros_duas_colunas.pdf")),
                                                  QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(60000));
    const QString layout = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // Stays empty when no line is found, and the pattern then fails. simplified() shrinks the gaps
    // between columns to single blanks, so a match reads like "10 RUA TRAVESSA 10 55 RUA TRAVESSA
    // 55"; with one column the second code and name would be absent.
    QString linha10;
    for (const QString &linha : layout.split(QLatin1Char('\n')))
        if (linha.contains(QStringLiteral("RUA TRAVESSA 10 ")))
            linha10 = linha.simplified();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^10 RUA TRAVESSA 10 \\d+ RUA TRAVESSA \\d+$")).match(linha10).hasMatch())
        << qPrintable(linha10);

    TFuncoesRelatorios::ImprimirBairros();
    ASSERT_EQ(FPrevias.size(), 3u);
    texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE BAIRROS"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("2|BARRA|1|CENTRO"))) << qPrintable(texto);
    RelCadDesenhar(QStringLiteral("bairros"));
}

TEST_F(RelCadMenuTest, PropertiesByFactorCountCurrentVersionsOnly)
{
    // 1001 now (version 2) and 1002 under occupation; 1001's cancelled first version does not count.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = 3, FATOR_TOPOGRAFIA = 4 WHERE ID IN (2, 3)"));
    // The cancelled row gets an occupation of its own, so counting it by mistake would add a line
    // NÃO CONSTRUÍDO, which is checked for below.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = 1 WHERE ID = 1"));
    // Rows 2 and 3 now share the occupation but differ in topography: one line with 2 against two
    // lines with 1 each. The stored 4 and 5 are printed as items 1 and 2.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_TOPOGRAFIA = 5 WHERE ID = 3"));
    TMenuPrincipal menu;
    menu.AplicarPermissoesMenu();
    menu.ExecutarItemMenu(QStringLiteral("MenuRelImoveisPorFator"));
    QCoreApplication::processEvents();
    ASSERT_EQ(FPrevias.size(), 1u);
    const QString texto = RelCadTexto(*FPrevias.back());
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DE IMÓVEIS POR FATOR"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("OCUPAÇÃO|Item|Descrição|Qtd.|3|CONSTRUÍDO|2|total: 2"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("TOPOGRAFIA|Item|Descrição|Qtd.|1|PLANO|1|2|ACLIVE|1|total: 2"))) << qPrintable(texto);
    EXPECT_FALSE(texto.contains(QStringLiteral("NÃO CONSTRUÍDO")));
    EXPECT_LT(texto.indexOf(QStringLiteral("OCUPAÇÃO")), texto.indexOf(QStringLiteral("TOPOGRAFIA")));
    RelCadDesenhar(QStringLiteral("imoveis_por_fator"));
}

TEST_F(RelCadMenuTest, StreetListWithoutItsKeyIsRefusedBeforeAnythingPrints)
{
    // The launchers are called directly, without the menu, so the refusal must come from their own
    // permission check and not from a disabled item.
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    for (const auto &lancador : {&TFuncoesRelatorios::ImprimirLogradouros, &TFuncoesRelatorios::ImprimirBairros,
                                 &TFuncoesRelatorios::ImprimirImovelFator})
        EXPECT_THROW(lancador(), EPermissionDenied);
    // The hook would have stored a preview made before the refusal.
    EXPECT_TRUE(FPrevias.empty());
}
