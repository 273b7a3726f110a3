/*
 * Drives the real registry form with mouse clicks, key presses and direct calls, and compares what
 * it shows with the rows of TB_NATUREZA_ITBI. A form that is to list needs its DAO, entity class
 * and mode before it is shown, because showing it starts the listing. The listing may not be ready
 * when show() returns, so the tests run the event loop until Logica() reports that loading is
 * over, and only then look at rows. Questions go to the fixture's scripted UI object, which takes
 * the question's own default when no answer was set. The expected counts start from 21 seeded
 * rows.
 */
#include "CadastroTestSupport.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Base.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

using TKind = TScriptedUserInteraction::TKind;

// A modal window left open by a failing test is closed, so that the test ends.
void FecharModalEsquecido()
{
    // ShowModal does not return until its window closes, so a failed save or choice would hang the
    // run. The timer fires inside that modal event loop after 8 seconds, and done(0) ends it with
    // the rejected result, so the mrOk expectation fails instead. If no modal dialog is open by
    // then, the cast gives null and nothing happens.
    QTimer::singleShot(8000, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->done(0);
    });
}

// Where the pictures of the forms go, to be looked at.
QString Picture(const QString &name) { return QDir::temp().filePath(QStringLiteral("tarvik-") + name + QStringLiteral(".png")); }

} // namespace

class CadastroFormTest : public CadastroTest {
protected:
    // Gives a shown form whose listing is open. It suits modes that have a grid: a single
    // insertion window opens no listing, so the wait would run its full 10 seconds and fail.
    std::unique_ptr<TFCadNaturezaItbi> Abrir(TModo modo)
    {
        auto form = std::make_unique<TFCadNaturezaItbi>();
        form->SetDAO(DAO);
        form->SetClazz(typeid(TNaturezaItbi));
        form->SetModo(modo);
        form->SetPermissaoRadical(QStringLiteral("TAB_NAT_ITBI"));
        form->resize(760, 520);
        form->show();
        // Both conditions are needed: "not loading" is also true before a load has begun, and
        // ListaAberta() rules that case out. EXPECT is used because a fatal ASSERT cannot return
        // from a function with a result.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    static QStringList Texts(const QList<QPushButton *> &buttons)
    {
        QStringList texts;
        for (QPushButton *b : buttons)
            texts << b->text();
        return texts;
    }
};

TEST_F(CadastroFormTest, TheFormIsBuiltWithItsComponentsAndTexts)
{
    // The form is neither shown nor given a DAO here, so these checks cover what the constructor
    // alone sets up.
    TFCadNaturezaItbi form;
    EXPECT_EQ(form.minimumSize(), QSize(694, 500));
    for (const char *name : {"PanelContainer_Grid_Botoes", "PanelGrid", "grid", "PanelPopup", "btModoCadastro", "PanelBotoes",
                             "btNovo", "btEditar", "btCancelar", "btDeletar", "btSalvar", "btImprimir", "btSair",
                             "RzStatusBar1", "lb_navegar_abas", "lb_busca_repeticao", "lb_agrupamento", "lb_detalhes",
                             "PanelCadastro", "PageControlCadastro", "TabSheet1", "StatusBar", "statusbar_hint", "status_log"})
        EXPECT_NE(form.findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(form.view->objectName(), "view");
    EXPECT_EQ(Texts({form.btNovo, form.btEditar, form.btCancelar, form.btDeletar, form.btSalvar, form.btSair, form.btModoCadastro}),
              (QStringList{"Novo [INS]", "Editar [F2]", "Cancelar [ESC]", "Deletar [DEL]", "Salvar [F4]", "Sair [ESC]",
                           "Modo Cadastro [F8]"}));
    EXPECT_EQ(form.PageControlCadastro->tabText(0), "Cadastro");
    EXPECT_EQ(form.status_log->text(), "Auditoria");
    EXPECT_EQ(form.PanelBotoes->height(), 56);
    EXPECT_EQ(form.lb_navegar_abas->text(), "[Alt + setas] Navegar pelas abas");
    EXPECT_EQ(form.windowTitle(), "Natureza de ITBI");
    // GetForm answers for an editor inside the form and for the form itself. A widget with no such
    // form above it gives null, so callers must be ready for that.
    EXPECT_EQ(TFTarvikUIBaseCadastro::GetForm(form.edtDescricao), &form);
    EXPECT_EQ(TFTarvikUIBaseCadastro::GetForm(&form), &form);
    QWidget solto;
    EXPECT_EQ(TFTarvikUIBaseCadastro::GetForm(&solto), nullptr);
    // The lookup yields the sheet that holds the widget, and null for a button that sits on no
    // sheet.
    EXPECT_EQ(form.getTabSheetByEdit(form.edtCodigo), form.TabSheet1);
    EXPECT_EQ(form.getTabSheetByEdit(form.btNovo), nullptr);
}

TEST_F(CadastroFormTest, ListInsertEditSaveAndDeleteThroughTheWidgets)
{
    // The registry's default mode lists without the editor area.
    {
        auto lista = Abrir(ModoPadraoCadastro);
        EXPECT_EQ(lista->grid->Model()->rowCount(), 21);
        EXPECT_FALSE(lista->PanelCadastro->isVisible());
        // While the editor area is hidden the current row is not copied into the editors, hence
        // the empty code although 21 rows are listed.
        EXPECT_TRUE(lista->edtCodigo->text().isEmpty());
        // The short wait lets pending layout and paint events run, so that the picture shows the
        // settled window.
        QTest::qWait(50);
        ASSERT_TRUE(lista->grab().save(Picture("cadastro-lista")));
    }
    // With the editor area kept visible, the current row shows in it.
    auto form = Abrir(ModoPadraoCadastro | pnlCadastro);
    EXPECT_TRUE(form->PanelCadastro->isVisible());
    EXPECT_EQ(form->edtCodigo->text(), "01");
    EXPECT_TRUE(form->btNovo->isEnabled());
    EXPECT_FALSE(form->btSalvar->isEnabled());
    EXPECT_FALSE(form->btImprimir->isVisible());
    EXPECT_FALSE(form->edtDescricao->isEnabled());
    EXPECT_TRUE(form->lb_detalhes->isVisible());
    QTest::qWait(50);
    ASSERT_TRUE(form->grab().save(Picture("cadastro-navegacao")));

    // A click on another row shows it.
    form->grid->SetCurrentRow(7);
    // Rows count from 0 and the sorted codes from 01, so row 7 holds code 08.
    EXPECT_EQ(form->edtCodigo->text(), "08");

    // Insertion locks the grid and the exit button, which leaves saving or cancelling as the ways
    // on. The editors start empty, not with the values of row 08.
    QTest::mouseClick(form->btNovo, Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "Natureza de ITBI (Inserindo)");
    EXPECT_TRUE(form->edtCodigo->isEnabled());
    EXPECT_TRUE(form->edtCodigo->text().isEmpty());
    EXPECT_FALSE(form->grid->isEnabled());
    EXPECT_FALSE(form->btSair->isEnabled());
    EXPECT_TRUE(form->btSalvar->isEnabled());
    EXPECT_TRUE(form->lb_busca_repeticao->isVisible());
    EXPECT_FALSE(form->lb_detalhes->isVisible());
    EXPECT_EQ(form->lb_busca_repeticao->text(), "[F3] Modo Repetição");
    QTest::keyClicks(form->edtCodigo, "28");
    form->edtDescricao->setText(QStringLiteral("Integralização de capital"));
    form->cbPermitirTransmitente->setCurrentIndex(0);
    form->edtFracao->setText("50");
    QTest::qWait(50);
    ASSERT_TRUE(form->grab().save(Picture("cadastro-insercao")));

    // No answer is scripted because the save question defaults to Yes.
    QTest::mouseClick(form->btSalvar, Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "Natureza de ITBI");
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '28'").toString(), "Integralização de capital");
    // A save starts a new listing, so the current row can be checked only after it has loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));
    // The 21 seeded rows take indexes 0 to 20, and code 28 sorts after them, so the new row lands
    // on index 21 and is the current one. The edition and the deletion below rely on that.
    EXPECT_EQ(form->grid->CurrentRow(), 21);

    QTest::mouseClick(form->btEditar, Qt::LeftButton);
    EXPECT_EQ(form->windowTitle(), "Natureza de ITBI (Editando)");
    EXPECT_FALSE(form->lb_busca_repeticao->isVisible());
    form->edtDescricao->setText("Integralização");
    QTest::mouseClick(form->btSalvar, Qt::LeftButton);
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '28'").toString(), "Integralização");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));

    // The delete question defaults to No, so the Yes has to be scripted before the click.
    UI->AnswerQuestion(true);
    QTest::mouseClick(form->btDeletar, Qt::LeftButton);
    EXPECT_EQ(Naturezas("CODIGO = '28'"), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));
    EXPECT_EQ(form->grid->Model()->rowCount(), 21);
}

TEST_F(CadastroFormTest, ARefusedPermissionGoesToTheExceptionHandlerAndTheStateStays)
{
    std::vector<QString> tratadas;
    // The click runs inside Qt's event dispatch, where the test cannot catch the exception around
    // mouseClick. The form hands it to this handler instead, which rethrows it to learn its class
    // name.
    const TExceptionHandler anterior = SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception &x) {
            tratadas.push_back(x.ClassName());
        }
    });
    // With no permission granted the listing still opens. The single entry expected in tratadas
    // comes from the insertion alone.
    Access->Permissoes.clear();
    auto form = Abrir(ModoPadraoCadastro);
    QTest::mouseClick(form->btNovo, Qt::LeftButton);
    // The handler refers to the local vector tratadas, so the earlier handler must be back in
    // place before the test returns.
    SetExceptionHandler(anterior);
    EXPECT_EQ(tratadas, std::vector<QString>{"EPermissionDenied"});
    EXPECT_EQ(form->Logica().State(), browse);
    EXPECT_EQ(form->windowTitle(), "Natureza de ITBI");
    EXPECT_FALSE(form->edtCodigo->isEnabled());
}

TEST_F(CadastroFormTest, MandatoryEditorsTurnRedAndTheFirstFailingOneTakesTheFocus)
{
    auto form = Abrir(ModoPadraoCadastro);
    // A widget has the keyboard focus only in an active window, so the focus checks below depend
    // on this call.
    form->activateWindow();
    QTest::mouseClick(form->btNovo, Qt::LeftButton);
    // The focused editor shows the focused colours and keeps its red for when it is left.
    ASSERT_TRUE(form->edtCodigo->hasFocus());
    EXPECT_TRUE(form->edtCodigo->styleSheet().contains("#e8a930")) << qPrintable(form->edtCodigo->styleSheet());
    EXPECT_EQ(form->edtCodigo->property("CorBorda").value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(form->edtDescricao->styleSheet().contains("#ff0000")) << qPrintable(form->edtDescricao->styleSheet());
    // Every column the mapping requires is a mandatory editor.
    EXPECT_TRUE(form->edtFracao->styleSheet().contains("#ff0000"));
    // Moving the focus away makes the code editor swap its focus colours for the red it kept in
    // CorBorda.
    form->edtDescricao->setFocus();
    EXPECT_TRUE(form->edtCodigo->styleSheet().contains("#ff0000")) << qPrintable(form->edtCodigo->styleSheet());
    form->edtCodigo->setText("29");
    QTest::mouseClick(form->btSalvar, Qt::LeftButton);
    EXPECT_EQ(UI->Messages(), QStringList{"Preencha todos os campos obrigatórios!"});
    // The code was filled in with 29, so it is missing from the list. The other three come in
    // editor order, and the first of them receives the focus.
    EXPECT_EQ(form->CamposObrigatoriosInvalidos(),
              (QList<QWidget *>{form->edtDescricao, form->cbPermitirTransmitente, form->edtFracao}));
    EXPECT_TRUE(form->edtDescricao->hasFocus());
    EXPECT_EQ(Naturezas(), 21);
    // A hidden mandatory editor is not checked.
    for (QWidget *w : {static_cast<QWidget *>(form->edtDescricao), static_cast<QWidget *>(form->cbPermitirTransmitente),
                       static_cast<QWidget *>(form->edtFracao)})
        w->hide();
    EXPECT_TRUE(form->CamposObrigatoriosInvalidos().isEmpty());
}

TEST_F(CadastroFormTest, OneCloseCheckServesATabAndAModalWindow)
{
    // As a tab: closing while inserting asks, and No keeps the tab.
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    area.resize(800, 600);
    area.show();
    // The MDI subwindow takes ownership of the form, so the test does not delete it, unlike the
    // forms held by unique_ptr or on the stack.
    auto *form = new TFCadNaturezaItbi;
    form->SetDAO(DAO);
    form->SetClazz(typeid(TNaturezaItbi));
    form->SetModo(ModoPadraoCadastro);
    QMdiSubWindow *sub = area.addSubWindow(form);
    sub->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
    form->Logica().btNovoClick();
    // Closing the subwindow first asks the form inside it to close, and a refusal there keeps the
    // tab. The question has no scripted answer here and falls to No.
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(UI->Shown(TKind::Question).back().Text, "Cancelar a inserção de dados?");
    UI->AnswerQuestion(true);
    EXPECT_TRUE(sub->close());

    // Modal, for one insertion: a save closes it with OK.
    TFCadNaturezaItbi modal;
    modal.SetDAO(DAO);
    modal.SetClazz(typeid(TNaturezaItbi));
    // Without pnlGrid there is no listing, and modoInsercao puts the form straight into insertion,
    // so the steps below need no click on btNovo.
    modal.SetModo(TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
    // ShowModal blocks the test, so the work is queued first and runs once the modal event loop
    // starts.
    QTimer::singleShot(0, &modal, [&] {
        modal.edtCodigo->setText("30");
        modal.edtDescricao->setText("Arrendamento");
        modal.cbPermitirTransmitente->setCurrentIndex(1);
        modal.edtFracao->setText("100");
        QTest::mouseClick(modal.btSalvar, Qt::LeftButton);
    });
    FecharModalEsquecido();
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_EQ(Naturezas("CODIGO = '30'"), 1);

    // Modal search: Enter on a row chooses it and closes the window.
    TFCadNaturezaItbi busca;
    busca.SetDAO(DAO);
    busca.SetClazz(typeid(TNaturezaItbi));
    busca.SetModo(ModoPadraoBusca);
    QTimer::singleShot(0, &busca, [&] {
        // The search window lists its rows first, so the row can be chosen only after loading. The
        // wait runs inside the modal loop, and row 3 is code 04.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !busca.Logica().Carregando(); }, 10000));
        busca.grid->SetCurrentRow(3);
        busca.grid->Table()->setFocus();
        QTest::keyClick(busca.grid->Table(), Qt::Key_Return);
    });
    FecharModalEsquecido();
    EXPECT_EQ(busca.ShowModal(), mrOk);
    EXPECT_TRUE(busca.Escolheu());
    EXPECT_EQ(static_cast<TNaturezaItbi &>(*busca.Objeto()).Codigo, "04");
}

TEST_F(CadastroFormTest, EnterWalksTheEditorsButNotGridsOrMemos)
{
    TFTarvikUIBase base;
    auto *primeiro = new QLineEdit(&base);
    auto *segundo = new QLineEdit(&base);
    auto *memo = new QPlainTextEdit(&base);
    auto *layout = new QVBoxLayout(&base);
    layout->addWidget(primeiro);
    layout->addWidget(segundo);
    layout->addWidget(memo);
    base.show();
    base.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&base));
    primeiro->setFocus();
    // Enter moves the focus to the next editor in tab order, which by default follows the order in
    // which the widgets were created.
    QTest::keyClick(primeiro, Qt::Key_Return);
    EXPECT_TRUE(segundo->hasFocus());
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_TRUE(memo->hasFocus());
    // The memo keeps the key for itself: the focus stays and the text becomes one line break.
    EXPECT_EQ(memo->toPlainText(), "\n");

    // In the registry form Ctrl+Delete in the grid does nothing.
    auto form = Abrir(ModoPadraoCadastro);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->grid->Table()->setFocus();
    QTest::keyClick(form->grid->Table(), Qt::Key_Delete, Qt::ControlModifier);
    // Neither a question nor a message appeared, so the key did not even reach the point of asking
    // about a deletion.
    EXPECT_TRUE(UI->Shown().empty());
    EXPECT_EQ(Naturezas(), 21);
}

TEST_F(CadastroFormTest, ASingleSheetIgnoresAltArrowsButNotF12)
{
    auto form = Abrir(ModoPadraoCadastro);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::mouseClick(form->btNovo, Qt::LeftButton);
    ASSERT_TRUE(form->edtCodigo->hasFocus());
    EXPECT_FALSE(form->lb_navegar_abas->isVisible());
    QTest::keyClick(form->edtCodigo, Qt::Key_Right, Qt::AltModifier);
    QTest::keyClick(form->edtCodigo, Qt::Key_F12);
    // After both keys the form is where it started: the one sheet at index 0, with the focus in
    // the code editor that insertion had chosen.
    EXPECT_EQ(form->PageControlCadastro->currentIndex(), 0);
    EXPECT_TRUE(form->edtCodigo->hasFocus());
}
