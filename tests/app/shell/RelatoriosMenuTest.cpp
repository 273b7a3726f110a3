// The items of "Relatórios" for invoices, withheld taxes and revenues on a copy of the shared
// fixture, with the shell's real access control: enabled once registered, each opens its filter
// dialog modally and, on OK, the report's preview with what the dialog returned; "Relatório
// Auxiliar da DIRF" picks the one-taker report when a taker code is typed.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UDMDocumentos.h"
#include "UFEscolherPeriodo.h"
#include "UFImprimirDIRF.h"
#include "UMenuPrincipal.h"
#include "URelatoriosMenu.h"

#include "Tarvik.Report.Prepared.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Opens the report items through the real menu and checks the text of the previews they show. Each
// test registers the items and builds its own menu, then RelMenuExecutar clicks an item and
// answers its modal dialog from a queued callback. The hook stores the resulting preview in
// FPrevias, where RelMenuTextos reads it. Since one menu serves several clicks in a test, previews
// pile up there and the tests check the count before reading the last one.
class RelatoriosMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // Each shown preview becomes the fixture's property through unique_ptr; the hook found
        // here is saved so TearDown can put it back.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPrevias.emplace_back(APreview); });
        // This name is later expected in the printed "Usuário:" line.
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    }
    void TearDown() override
    {
        // Restoring comes first because the current hook points at this fixture.
        TReportPreview::SetShowHook(FHookAnterior);
        // Clearing deletes the previews before the module and database beneath them are released.
        FPrevias.clear();
        LiberarDmDocumentos();
        TShellMenuTest::TearDown();
    }

    static void RelMenuDigitar(QLineEdit *AEdit, const QString &ATexto)
    {
        // Old content is removed first, so the result is the typed text alone even when the dialog
        // proposes a value.
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Backspace);
        QTest::keyClicks(AEdit, ATexto);
    }

    // Clicks the item; APreencher fills the modal dialog it opened and presses OK.
    template <class TDialogo>
    void RelMenuExecutar(TMenuPrincipal &AMenu, const QString &AItem, const std::function<void(TDialogo &)> &APreencher)
    {
        // Stays false both when the wrong dialog opens and when none does, so the check at the end
        // covers both cases.
        bool visto = false;
        // The order matters: ExecutarItemMenu does not return while a modal dialog is open, so the
        // answer has to be waiting in the event queue beforehand.
        QTimer::singleShot(0, [&] {
            auto *dialogo = qobject_cast<TDialogo *>(QApplication::activeModalWidget());
            visto = dialogo != nullptr;
            if (!dialogo) {
                // Closing whatever else is open releases the blocked menu call; without it the run
                // would stop here.
                if (QWidget *outro = QApplication::activeModalWidget())
                    outro->close();
                return;
            }
            APreencher(*dialogo);
            QTest::mouseClick(dialogo->bt_ok, Qt::LeftButton);
        });
        // Permissions are applied on each call, before the item is executed.
        AMenu.AplicarPermissoesMenu();
        AMenu.ExecutarItemMenu(AItem);
        // Runs events still pending after the menu call, including the callback when no dialog
        // ever started a loop.
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto) << qPrintable(AItem);
    }

    // Walks the prepared pages and not the widget, so the result does not depend on the window's
    // size or scroll position.
    QStringList RelMenuTextos(const TReportPreview &APrevia)
    {
        QStringList textos;
        for (const TPreparedPage &pagina : APrevia.Report().Pages)
            for (const TDrawItem &item : pagina.Items)
                if (const auto *texto = std::get_if<TDrawText>(&item))
                    textos << texto->Text;
        return textos;
    }

    std::vector<std::unique_ptr<TReportPreview>> FPrevias;
    TReportPreview::TShowHook FHookAnterior;
};

} // namespace

TEST_F(RelatoriosMenuTest, PeriodItemsOpenTheirDialogThenThePreview)
{
    // The items are registered before the menu is built and asked whether they are available.
    RegistrarRelatoriosNotasTributos();
    TMenuPrincipal menu;
    // Pairs of item name and exact title. One loop can serve them all because they share the same
    // dialog class and the same period.
    const std::vector<std::pair<QString, QString>> itens = {
        {"MenuRelReceitas", "Relatório de Receitas Apuradas: 01/03/2024 a 31/03/2024"},
        {"MenuRelINSS", "Relatório de Notas Fiscais com INSS: 01/03/2024 a 31/03/2024"},
        {"MenuRelIRRF", "Relatório de Notas Fiscais com IRRF: 01/03/2024 a 31/03/2024"},
        {"MenuRelNotaFiscalEmitidas", "Relatório de Notas Emitidas: 01/03/2024 a 31/03/2024"},
        {"MenuRelNotaFiscalEmitidasServico", "Relatório de Notas Emitidas p/ Serviço: 01/03/2024 a 31/03/2024"},
        {"MenuRelNotaFiscalCanceladas", "Relatório de Notas Canceladas: 01/03/2024 a 31/03/2024"},
    };
    for (const auto &[item, titulo] : itens) {
        EXPECT_TRUE(menu.Disponivel(item)) << qPrintable(item);
        const size_t antes = FPrevias.size();
        RelMenuExecutar<TFEscolherPeriodo>(menu, item, [](TFEscolherPeriodo &ADialogo) {
            RelMenuDigitar(ADialogo.ed_data1, QStringLiteral("01032024"));
            RelMenuDigitar(ADialogo.ed_data2, QStringLiteral("31032024"));
        });
        // Ends the test before back() could read an empty vector or the previous item's preview.
        ASSERT_EQ(FPrevias.size(), antes + 1) << qPrintable(item);
        EXPECT_TRUE(RelMenuTextos(*FPrevias.back()).contains(titulo)) << qPrintable(RelMenuTextos(*FPrevias.back()).join('|'));
        EXPECT_TRUE(RelMenuTextos(*FPrevias.back()).contains(QStringLiteral("Usuário: #SUPORTE")));
    }
    // The picture shows the last entry of itens, the cancelled invoices, so a new entry added at
    // the end would change what is saved under this name.
    FPrevias.back()->resize(1000, 700);
    ASSERT_TRUE(FPrevias.back()->grab().save(TestPicturePath(QStringLiteral("menu_relatorio_notas_canceladas.png"))));
}

TEST_F(RelatoriosMenuTest, DirfItemPicksTheOneTakerReportWhenACodeIsTyped)
{
    RegistrarRelatoriosNotasTributos();
    TMenuPrincipal menu;
    // The first run leaves the taker fields as the dialog presents them and ticks only the IRRF
    // filter.
    RelMenuExecutar<TFImprimirDIRF>(menu, QStringLiteral("MenuRelDIRF"), [](TFImprimirDIRF &ADialogo) {
        RelMenuDigitar(ADialogo.ed_ano, QStringLiteral("2024"));
        ADialogo.ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setChecked(true);
    });
    ASSERT_EQ(FPrevias.size(), 1u);
    QStringList textos = RelMenuTextos(*FPrevias.back());
    EXPECT_TRUE(textos.contains(QStringLiteral("FILTRO: Somente contribuintes com IRRF"))) << qPrintable(textos.join('|'));
    // The texts are joined to search for a part of a text: contains() on the list would miss
    // "Tomador:" followed by a name.
    EXPECT_FALSE(textos.join('|').contains(QStringLiteral("Tomador:")));

    RelMenuExecutar<TFImprimirDIRF>(menu, QStringLiteral("MenuRelDIRF"), [](TFImprimirDIRF &ADialogo) {
        RelMenuDigitar(ADialogo.ed_ano, QStringLiteral("2024"));
        // click() toggles the box, so it is done only when the box is ticked. Unlike setChecked,
        // it also emits clicked(), as a user's click would.
        if (ADialogo.ckIncluirTodosOsTomadores->isChecked())
            ADialogo.ckIncluirTodosOsTomadores->click();
        RelMenuDigitar(ADialogo.ed_tomador, QStringLiteral("1"));
        ADialogo.ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->setChecked(false);
    });
    // The first run's preview is still held, so the second makes two.
    ASSERT_EQ(FPrevias.size(), 2u);
    textos = RelMenuTextos(*FPrevias.back());
    EXPECT_TRUE(textos.join('|').contains(QStringLiteral("Relatório Auxiliar da DIRF - Ano Calendário: 2024"))) << qPrintable(textos.join('|'));
    // The filter line must go once its box is unticked, which shows that the second dialog's
    // choices were used.
    EXPECT_FALSE(textos.contains(QStringLiteral("FILTRO: Somente contribuintes com IRRF")));
    // The fixture's only taker is no public body: the one-taker report, empty.
    EXPECT_TRUE(textos.join('|').contains(QStringLiteral("Tomador:")));
    // The totals line is printed even when the report has no rows.
    EXPECT_TRUE(textos.contains(QStringLiteral("TOTAIS:")));
}
