// One amount everywhere for the service invoice: over a table of service lines whose taxes fall
// on half cents (0,005 steps around 100,10, 200,29, 9.999,75, a quantity that makes the line's
// total a half cent, and lines of 0,00), the invoice is typed into its form with the keys and saved
// with its button, then emitted; the ISS and the fee, the taxes total and the services total the
// form shows are the values stored in the invoice and in its DAM, printed on the PDF and carried
// by the bar code read back from the printed page.

#include "KlvCadastroTest.h"
#include "TestPdfLido.h"

#include "DataService.NotaFiscal.h"
#include "Entidades.Klv.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UFCadNotaFiscal.h"
#include "UFuncoesCodigoBarra.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace Tarvik;

namespace {

// Amounts are compared as text with two decimals and grouped thousands, the same form the case
// table is written in, so 9999.75 has to come out as 9.999,75 and noise in a double below the cent
// does not matter.
QString MesmoValorNotaTexto(double AValor) { return FormatFloat(QStringLiteral("#,0.00"), AValor); }

// The keys of a user into an editor: what it held selected and replaced.
void MesmoValorNotaDigitar(QLineEdit *AEditor, const QString &ATexto)
{
    // Real key events are sent instead of setText, so the editor's own input handling runs on each
    // character. With everything selected first, the first key replaces the old content rather
    // than adding to it.
    AEditor->setFocus();
    AEditor->selectAll();
    QTest::keyClicks(AEditor, ATexto);
}

class MesmoValorNotaFiscalTest : public KlvCadastroTest {
protected:
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterTaxpayerForms();
        });
        // The document module works on the fixture's connection, so it is created after the base
        // SetUp and released in TearDown before the base one. The image callback returns an empty
        // TImagensDocumento.
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // From here on each preview shown lands in Previas, which takes ownership of the raw
        // pointer. The lambda captures this fixture, so the earlier hook must be put back before
        // the fixture is destroyed.
        FGanchoAnterior = TReportPreview::SetShowHook(
            [this](TReportPreview *APreview) { Previas.push_back(std::shared_ptr<TReportPreview>(APreview)); });

        // Maria's programming service: ISS 5 % and the office fee at 1,5 % of the base.
        Executar(QStringLiteral("UPDATE TB_SERVICO SET TAXA_COBRANCA = 'S' WHERE ID_SERVICO = 1"));
        // The description set here is also the key the test looks for in the tax grid and on the
        // PDF, so the two texts must change together.
        Executar(QStringLiteral("UPDATE TB_RECEITA SET VALOR_TIPO = 'I', VALOR = 1.5, DESCRICAO = 'TAXA DE EXPEDIENTE' "
                                "WHERE ID_RECEITA = 7"));

        // The area is a child of Janela and is freed with it. It must reach the form manager
        // before NovaNota asks for an MDI child.
        Area = new QMdiArea(&Janela);
        Area->setViewMode(QMdiArea::TabbedView);
        Janela.setCentralWidget(Area);
        Janela.resize(1280, 860);
        TFormManager::GetInstance()->SetMdiArea(Area);
        Janela.show();
    }
    void TearDown() override
    {
        // Closing a subwindow only hides it by default; with this attribute it is deleted with the
        // form inside.
        for (QMdiSubWindow *w : Area->subWindowList())
            w->setAttribute(Qt::WA_DeleteOnClose);
        UI->Clear();
        // Yes answers are queued before closing, so that a question raised by a form still open
        // finds a reply waiting.
        for (int i = 0; i < 4; ++i)
            UI->AnswerQuestion(true);
        Area->closeAllSubWindows();
        QApplication::processEvents();
        // The form manager is a singleton that outlives the fixture, so it must let go of the area
        // before Janela destroys it.
        TFormManager::GetInstance()->SetMdiArea(nullptr);
        // The captured previews go first, while the document module their reports came with still
        // exists.
        Previas.clear();
        TReportPreview::SetShowHook(FGanchoAnterior);
        LiberarDmDocumentos();
        KlvCadastroTest::TearDown();
    }

    // A new invoice as the invoice workspace opens it.
    TFCadNotaFiscal *NovaNota()
    {
        TFormCadastroEntry entrada;
        entrada.DAO = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        entrada.Modo = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
        // The cast gives null when the manager returns nothing or another form class, which the
        // test checks before it touches any editor.
        auto *form = qobject_cast<TFCadNotaFiscal *>(
            TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadNotaFiscal"), entrada));
        QApplication::processEvents();
        return form;
    }

    QMainWindow Janela;
    QMdiArea *Area = nullptr;
    // Owns the captured previews in the order shown; the test empties it after each case, so
    // back() belongs to the current invoice.
    std::vector<std::shared_ptr<TReportPreview>> Previas;

private:
    TReportPreview::TShowHook FGanchoAnterior;
};

} // namespace

TEST_F(MesmoValorNotaFiscalTest, TaxesTheirTotalAndTheServicesTotalAreOneAmountOnTheFormRecordDamPrintAndBarCode)
{
    // All values are text as typed or displayed. Total is the sum of Iss and Taxa only; the
    // services amount is kept apart in Servicos.
    struct TCaso {
        const char *Quantidade, *ValorUnitario;
        const char *Servicos, *Iss, *Taxa, *Total;
    };
    // Amounts are cut at the cent, not rounded: 5,0055 gives 5,00 where rounding would give 5,01.
    // The total adds the cut taxes: for 9.999,75 it is 499,98 + 149,99 = 649,97, while the uncut
    // sum 649,98375 would give 649,98. The line of 100,095 likewise becomes 100,09, and its taxes
    // still come to 5,00 and 1,50.
    const TCaso casos[] = {
        {"1", "100,09", "100,09", "5,00", "1,50", "6,50"},        // 5,0045 and 1,50135
        {"1", "100,10", "100,10", "5,00", "1,50", "6,50"},        // 5,005 and 1,5015
        {"1", "100,11", "100,11", "5,00", "1,50", "6,50"},        // 5,0055 and 1,50165
        {"1,5", "66,73", "100,09", "5,00", "1,50", "6,50"},       // a line of 100,095
        {"1", "200,29", "200,29", "10,01", "3,00", "13,01"},      // 10,0145 and 3,00435
        {"1", "9.999,75", "9.999,75", "499,98", "149,99", "649,97"}, // 499,9875 and 149,99625
        {"1", "0,10", "0,10", "0,00", "0,00", "0,00"},            // 0,005 and 0,0015
    };
    // One service on the fixture's connection serves all cases, so it sees the invoices the forms
    // save there.
    TNotaFiscalService servico(std::make_shared<TGenericDAO<TNotaFiscal>>(true, Connection(), DesktopMapping()));
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(std::string(caso.Quantidade) + " x " + caso.ValorUnitario);
        TFCadNotaFiscal *form = NovaNota();
        ASSERT_NE(form, nullptr);
        MesmoValorNotaDigitar(form->ed_prestador, QStringLiteral("1"));
        MesmoValorNotaDigitar(form->ed_tomador, QStringLiteral("1"));
        MesmoValorNotaDigitar(form->ed_servico_descricao, QStringLiteral("DESENVOLVIMENTO"));
        MesmoValorNotaDigitar(form->ed_servico_unidade, QStringLiteral("UN"));
        MesmoValorNotaDigitar(form->ed_servico_quantidade, QString::fromUtf8(caso.Quantidade));
        MesmoValorNotaDigitar(form->ed_servico_valor, QString::fromUtf8(caso.ValorUnitario));
        form->bt_adicionar_servico->click();

        // These pairs serve twice: against the form's tax grid and later against the printed page.
        const std::map<QString, QString> linhas{{QStringLiteral("ISS"), QString::fromUtf8(caso.Iss)},
                                                {QStringLiteral("TAXA DE EXPEDIENTE"), QString::fromUtf8(caso.Taxa)}};
        std::map<QString, QString> linhasForm;
        // Column 1 holds the description and column 4 the amount. Comparing whole maps also fails
        // on a missing or an unexpected tax, whatever the order of the rows.
        for (int r = 0; r < form->viewImpostos->rowCount(); ++r)
            linhasForm[form->viewImpostos->item(r, 1)->text()] = form->viewImpostos->item(r, 4)->text();
        EXPECT_EQ(linhasForm, linhas);
        EXPECT_EQ(form->lb_total_impostos->text(), QStringLiteral("R$ ") + QLatin1String(caso.Total));
        EXPECT_EQ(form->lb_total_servicos->text(), QStringLiteral("R$ ") + QLatin1String(caso.Servicos));
        EXPECT_EQ(form->viewServicos->item(0, 5)->text(), QLatin1String(caso.Servicos));

        // Clearing first means the messages printed if the save fails come from this save alone.
        // The answers must be queued before the click, which runs the save handler directly.
        UI->Clear();
        UI->AnswerQuestion(true);
        UI->AnswerQuestion(true);
        form->btSalvar->click();
        QApplication::processEvents();
        // The form does not hand back the new id, so the highest one in the table is taken. An id
        // of 1 or less stops the test and prints the collected messages as the reason.
        const int32_t id = Value(QStringLiteral("SELECT MAX(ID_NOTA_FISCAL) FROM TB_NOTA_FISCAL")).toInt();
        ASSERT_GT(id, 1) << UI->Messages().join(QLatin1Char('|')).toStdString();
        const QString nota = QStringLiteral(" FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(id);
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT ISS_VALOR") + nota).toDouble()), QLatin1String(caso.Iss));
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT TAXA_VALOR") + nota).toDouble()), QLatin1String(caso.Taxa));
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT VALOR_TOTAL") + nota).toDouble()), QLatin1String(caso.Servicos));
        // The item rows are summed separately, so a line stored with its uncut total would not
        // hide behind a correct invoice header.
        EXPECT_EQ(MesmoValorNotaTexto(
                      Value(QStringLiteral("SELECT SUM(VALOR_TOTAL) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = %1").arg(id))
                          .toDouble()),
                  QLatin1String(caso.Servicos));

        // Emission needs the id of a saved invoice; the DAM row and the preview are checked only
        // after it.
        servico.EmitirNotaFiscal(id, true, false, true, false, QStringLiteral("B"));
        const QString dam = QStringLiteral(" FROM TB_DAM WHERE ID_TIPO_DAM = 1 AND ID_DOCUMENTO = %1").arg(id);
        // Exactly one DAM must exist, otherwise the single-value queries below would not say which
        // one they read.
        ASSERT_EQ(Value(QStringLiteral("SELECT COUNT(*)") + dam).toInt(), 1);
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT REC1_VALOR") + dam).toDouble()), QLatin1String(caso.Iss));
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT REC2_VALOR") + dam).toDouble()), QLatin1String(caso.Taxa));
        EXPECT_EQ(MesmoValorNotaTexto(Value(QStringLiteral("SELECT VALOR_TOTAL") + dam).toDouble()), QLatin1String(caso.Total));
        const QString codigo = Value(QStringLiteral("SELECT CODIGO_BARRAS") + dam).toString();
        // The bar code carries whole cents, so 649,97 is 64997 there; dividing by 100.0 keeps the
        // fraction that an integer division would drop.
        EXPECT_EQ(MesmoValorNotaTexto(TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(codigo).ValorCentavos / 100.0),
                  QLatin1String(caso.Total));

        ASSERT_FALSE(Previas.empty());
        QTemporaryDir pasta;
        const QString pdf = pasta.filePath(QStringLiteral("nota.pdf"));
        // The PDF is written from the very report the preview received and then read back, so the
        // checks see the page and not the data behind it. The folder is removed at the end of each
        // case.
        TdmDocumentos::GravarPdf(Previas.back()->Report(), pdf);
        const TPdfLido lido = LerPdf(pdf);
        // Each amount is looked up together with its description, so the right figure beside the
        // wrong tax does not pass.
        for (const auto &[descricao, valor] : linhas)
            EXPECT_TRUE(PdfMostraValor(lido.Texto, descricao, valor)) << qPrintable(descricao) << " " << qPrintable(valor)
                                                                      << "\n" << qPrintable(lido.Texto);
        EXPECT_TRUE(lido.Texto.contains(QLatin1String(caso.Total)));
        EXPECT_TRUE(lido.Texto.contains(QLatin1String(caso.Servicos)));
        // Without this check a page with no readable bar code would pass, since the loop below
        // would have nothing to compare.
        ASSERT_FALSE(lido.CodigosBarras.isEmpty());
        for (const QString &lidoCodigo : lido.CodigosBarras)
            EXPECT_EQ(lidoCodigo, codigo);
        // Emptied so that the next case cannot pass its preview check with this invoice's report.
        Previas.clear();
    }
}
