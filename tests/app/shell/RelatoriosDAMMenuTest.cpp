// The DAM items of "Relatórios" on a copy of the shared fixture with the shell's real access
// control: each opens its filter dialog modally and, on OK, the list's preview with what the
// dialog returned.

#include "ShellMenuTest.h"
#include "TestPictures.h"

#include "UDMDocumentos.h"
#include "UFEscolherPeriodo.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFEscolherPeriodoReceita.h"
#include "UFEscolherPeriodoStatusContribuinte.h"
#include "UMenuPrincipal.h"
#include "URelatoriosMenu.h"

#include "Tarvik.Report.Prepared.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Runs menu items from click to printed preview. A callback queued before the click fills the
// modal dialog and presses OK, the hook set in SetUp collects the preview that follows, and
// RelDAMMenuExecutar returns the texts drawn on its pages for the tests to compare. FPrevias is
// the shared state: the hook appends to it, and the latest entry is the one read and photographed.
// A picture can therefore be taken only after an item has run.
class RelatoriosDAMMenuTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first; Connection() and Usuarios() are used only after it.
        TShellMenuTest::SetUp();
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // The hook takes ownership: the raw pointer goes into a unique_ptr, so a preview stays
        // readable after the menu call returns and the fixture deletes it. The former hook is kept
        // for TearDown.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPrevias.emplace_back(APreview); });
        // The user is set before any menu applies its permissions, which happens inside
        // RelDAMMenuExecutar.
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        RegistrarRelatoriosDAMs();
    }
    void TearDown() override
    {
        // The hook's lambda captures this, so it is taken out before the fixture dies; a preview
        // shown later would otherwise be added to a destroyed vector.
        TReportPreview::SetShowHook(FHookAnterior);
        // The previews are destroyed while the documents module and the database are still up.
        FPrevias.clear();
        LiberarDmDocumentos();
        TShellMenuTest::TearDown();
    }

    static void RelDAMMenuDigitar(QLineEdit *AEdit, const QString &ATexto)
    {
        // Select all plus Backspace empties the field, so a value the dialog put there does not
        // mix with the typed one. Real key events pass through the editor's own key handling,
        // which setText would bypass.
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Backspace);
        QTest::keyClicks(AEdit, ATexto);
    }

    // A template because the dialogs are separate classes; a dialog needs only the members
    // ed_data1 and ed_data2 to be used here.
    template <class TDialogo>
    static void RelDAMMenuPeriodo(TDialogo &ADialogo, const QString &AD1, const QString &AD2)
    {
        RelDAMMenuDigitar(ADialogo.ed_data1, AD1);
        RelDAMMenuDigitar(ADialogo.ed_data2, AD2);
    }

    // Clicks the item; APreencher fills the modal dialog it opened and presses OK. Answers the
    // texts of the preview it showed.
    template <class TDialogo>
    QStringList RelDAMMenuExecutar(const QString &AItem, const std::function<void(TDialogo &)> &APreencher)
    {
        TMenuPrincipal menu;
        EXPECT_TRUE(menu.Disponivel(AItem)) << qPrintable(AItem);
        bool visto = false;
        // Queued before the click because a modal dialog holds ExecutarItemMenu in its own event
        // loop, and this callback runs inside that loop. If no dialog opens, the processEvents
        // call below gives it its turn while the captured locals still exist.
        QTimer::singleShot(0, [&] {
            auto *dialogo = qobject_cast<TDialogo *>(QApplication::activeModalWidget());
            visto = dialogo != nullptr;
            if (!dialogo) {
                // A dialog of another class is closed so that its modal loop ends and the test
                // fails on visto instead of hanging.
                if (QWidget *outro = QApplication::activeModalWidget())
                    outro->close();
                return;
            }
            APreencher(*dialogo);
            QTest::mouseClick(dialogo->bt_ok, Qt::LeftButton);
        });
        // Counted before the click so that exactly one new preview can be required: with one
        // already held, the size must become 2.
        const size_t antes = FPrevias.size();
        menu.AplicarPermissoesMenu();
        menu.ExecutarItemMenu(AItem);
        QCoreApplication::processEvents();
        EXPECT_TRUE(visto) << qPrintable(AItem);
        QStringList textos;
        // Leaving here keeps back() from being called on an empty vector, or from reading the
        // preview of an earlier item. ADD_FAILURE is used because the ASSERT macros cannot return
        // a value from this function.
        if (FPrevias.size() != antes + 1) {
            ADD_FAILURE() << "sem prévia: " << qPrintable(AItem);
            return textos;
        }
        // Only text items are kept, in page order. Each drawn text is its own list entry, so
        // contains() on the result matches a whole text and not a part of one.
        for (const TPreparedPage &pagina : FPrevias.back()->Report().Pages)
            for (const TDrawItem &item : pagina.Items)
                if (const auto *texto = std::get_if<TDrawText>(&item))
                    textos << texto->Text;
        return textos;
    }

    void RelDAMMenuFoto(const QString &ANome)
    {
        // Needs at least one preview in FPrevias. The fixed size keeps the picture's dimensions
        // independent of the window's default.
        FPrevias.back()->resize(1000, 800);
        // A failed save is recorded, but ASSERT_TRUE leaves only this helper; the calling test
        // goes on.
        ASSERT_TRUE(FPrevias.back()->grab().save(TestPicturePath(ANome)));
    }

    // Previews in the order they were shown; back() is the newest.
    std::vector<std::unique_ptr<TReportPreview>> FPrevias;
    TReportPreview::TShowHook FHookAnterior;
};

} // namespace

TEST_F(RelatoriosDAMMenuTest, PaidAndCancelledItemsAskForThePeriod)
{
    // The dates are typed as digits only: 01032024 must come out as 01/03/2024 in the title.
    QStringList textos = RelDAMMenuExecutar<TFEscolherPeriodo>(QStringLiteral("MenuRelDAMsPagos"), [](TFEscolherPeriodo &ADialogo) {
        RelDAMMenuPeriodo(ADialogo, QStringLiteral("01032024"), QStringLiteral("31032024"));
    });
    EXPECT_TRUE(textos.contains(QStringLiteral("Relatório de DAMs Pagos: 01/03/2024 a 31/03/2024"))) << qPrintable(textos.join('|'));
    EXPECT_TRUE(textos.contains(QStringLiteral("150,00")));
    RelDAMMenuFoto(QStringLiteral("menu_relatorio_dams_pagos.png"));

    textos = RelDAMMenuExecutar<TFEscolherPeriodo>(QStringLiteral("MenuRelDAMsCancelados"), [](TFEscolherPeriodo &ADialogo) {
        // 2024 is a leap year, so 29022024 is a real date and the period covers all of February.
        RelDAMMenuPeriodo(ADialogo, QStringLiteral("01022024"), QStringLiteral("29022024"));
    });
    EXPECT_TRUE(textos.contains(QStringLiteral("Motivo: LANÇADO EM DUPLICIDADE"))) << qPrintable(textos.join('|'));
}

TEST_F(RelatoriosDAMMenuTest, IssuedItemListsTheTickedKinds)
{
    const QStringList textos = RelDAMMenuExecutar<TFEscolherPeriodoReceita>(
        QStringLiteral("MenuRelDAMsEmitidos"), [](TFEscolherPeriodoReceita &ADialogo) {
            RelDAMMenuPeriodo(ADialogo, QStringLiteral("01042024"), QStringLiteral("30042024"));
            // The kind is found by its label, so the list's order does not matter. If no label
            // matches, nothing is ticked here and the loop itself reports no failure.
            for (int i = 0; i < ADialogo.ck_tipo_dam->count(); ++i)
                if (ADialogo.ck_tipo_dam->item(i)->text() == QStringLiteral("NOTA FISCAL"))
                    ADialogo.ck_tipo_dam->item(i)->setCheckState(Qt::Checked);
        });
    EXPECT_TRUE(textos.contains(QStringLiteral("Relatório de DAMs Emitidos: 01/04/2024 a 30/04/2024"))) << qPrintable(textos.join('|'));
    EXPECT_TRUE(textos.contains(QStringLiteral("DAM: 000001")));
    RelDAMMenuFoto(QStringLiteral("menu_relatorio_dams_emitidos.png"));
}

TEST_F(RelatoriosDAMMenuTest, TaxpayerAndIptuItemsPassTheirChoices)
{
    QStringList textos = RelDAMMenuExecutar<TFEscolherPeriodoStatusContribuinte>(
        QStringLiteral("MenuRelDAMsContribuinte"), [](TFEscolherPeriodoStatusContribuinte &ADialogo) {
            RelDAMMenuPeriodo(ADialogo, QStringLiteral("01032024"), QStringLiteral("31032024"));
            // Chosen by the item's data, not its visible text. findData answers -1 for an unknown
            // value, which would clear the selection. The "Pagos" title checked below shows that
            // the choice reached the report.
            ADialogo.cb_situacao->setCurrentIndex(ADialogo.cb_situacao->findData(QStringLiteral("P")));
            RelDAMMenuDigitar(ADialogo.ed_cod_contribuinte, QStringLiteral("2"));
        });
    EXPECT_TRUE(textos.contains(QStringLiteral("Relatório de DAMs Pagos: 01/03/2024 a 31/03/2024"))) << qPrintable(textos.join('|'));
    EXPECT_TRUE(textos.contains(QStringLiteral("Dt Pagamento")));

    textos = RelDAMMenuExecutar<TFEscolherPeriodoIPTU>(QStringLiteral("MenuRelIPTUImovel"), [](TFEscolherPeriodoIPTU &ADialogo) {
        RelDAMMenuPeriodo(ADialogo, QStringLiteral("01012024"), QStringLiteral("31122024"));
        // Picked by position, so this depends on the order of the combo's entries.
        ADialogo.cb_situacao->setCurrentIndex(0);
    });
    EXPECT_TRUE(textos.contains(QStringLiteral("RELATÓRIO DE DAM'S DE IPTU POR IMÓVEL"))) << qPrintable(textos.join('|'));
}
