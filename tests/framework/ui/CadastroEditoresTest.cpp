/*
 * Drives the registry form of one entity the way a user would, with key presses, clicks and text
 * put into its editors, and checks what comes out: the state, focus, legends, sheets, icon, audit
 * link and stored rows. The fixture opens the form and waits for its listing, so a test starts in
 * browse with rows loaded. Keys go to whichever control holds the focus, so the order of focus
 * changes and keys within a test matters. Answers to confirmation questions are set before the key
 * that needs them. Where the window itself is not the point, a second host runs the logic alone.
 */
#include "CadastroTestSupport.h"

#include "Tarvik.Audit.UI.LogEventos.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "uDMControles.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTimer>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Tarvik;

class CadastroEditoresTest : public CadastroTest {
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so no test runs against an
    // inactive window or a listing that is still loading. TearDown still runs in that case.
    void SetUp() override
    {
        CadastroTest::SetUp();
        Form = std::make_unique<TFCadNaturezaItbiCompleta>();
        // The DAO, entity class, mode and permission root are all given before show(); the listing
        // is then awaited below.
        Form->SetDAO(DAO);
        Form->SetClazz(typeid(TNaturezaItbi));
        Form->SetModo(ModoPadraoCadastro);
        Form->SetPermissaoRadical(QStringLiteral("TAB_NAT_ITBI"));
        Form->resize(760, 640);
        Form->show();
        Form->activateWindow();
        // Qt reports a focus widget only for the active window. Without this wait the hasFocus()
        // checks would fail and Tecla would fall back to the form.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        // Rows arrive after show() has returned, so this runs the event loop until loading has
        // ended and the list is open, for up to 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Logica().Carregando() && Form->Logica().ListaAberta(); }, 10000));
    }
    void TearDown() override
    {
        // The form works with the DAO handed to it in SetUp, so it is destroyed before the base
        // fixture takes its own things down.
        Form.reset();
        CadastroTest::TearDown();
    }
    // A key as the user presses it: to the control that has the focus.
    void Tecla(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The target is looked up again on each call, so after a key that moves the focus the next
        // one reaches the new control. With nothing focused, the form gets the key.
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : Form.get();
        QTest::keyClick(target, key, mods);
    }
    // Fills what the first sheet and the mandatory editors of the second need.
    void Preencher(const QString &codigo)
    {
        // The values are set directly, not typed, so editors of the sheet that is not showing can
        // be filled without changing the sheet or the focus.
        Form->edtCodigo->setText(codigo);
        Form->edtDescricao->setText(QStringLiteral("Natureza ") + codigo);
        Form->cbPermitirTransmitente->setCurrentIndex(0);
        Form->edtFracao->setText("100");
        Form->edtVigencia->setText("01/03/2024");
        Form->edtCep->setText("40020-000");
        Form->edtDocumento->setText("AB12");
        Form->clbDocumentos->item(0)->setCheckState(Qt::Checked);
    }
    // Gives the texts in a fixed order: search or repetition, grouping, details. Expected lists
    // must keep that order. isVisible() is also false when a parent is hidden.
    QStringList LegendasVisiveis() const
    {
        QStringList legendas;
        for (QLabel *l : {Form->lb_busca_repeticao, Form->lb_agrupamento, Form->lb_detalhes})
            if (l->isVisible())
                legendas << l->text();
        return legendas;
    }
    std::unique_ptr<TFCadNaturezaItbiCompleta> Form;
};

// One label serves two purposes: it offers the filter bar in browse and repetition mode in
// insertion. Its colour goes from #808080 to #800000 when F3 turns repetition on.
TEST_F(CadastroEditoresTest, LegendsFollowTheState)
{
    EXPECT_TRUE(Form->lb_navegar_abas->isVisible());
    EXPECT_EQ(LegendasVisiveis(), (QStringList{"[F3] Barra de Filtro", "[F6] Agrupamento", "[F7] Exibir Detalhes"}));
    EXPECT_TRUE(Form->lb_busca_repeticao->styleSheet().contains("#800000"));
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(LegendasVisiveis(), QStringList{"[F3] Modo Repetição"});
    EXPECT_TRUE(Form->lb_busca_repeticao->styleSheet().contains("#808080"));
    Tecla(Qt::Key_F3);
    EXPECT_TRUE(Form->Logica().ModoRepeticao());
    EXPECT_TRUE(Form->lb_busca_repeticao->styleSheet().contains("#800000"));
    // keyClick delivers the key before it returns, so the answer must already be in place when
    // Escape is pressed.
    UI->AnswerQuestion(true);
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(Form->Logica().State(), browse);
    Tecla(Qt::Key_F2);
    EXPECT_EQ(Form->Logica().State(), edit);
    EXPECT_TRUE(LegendasVisiveis().isEmpty());
}

TEST_F(CadastroEditoresTest, ShiftedKeysActAsTheKeysAlone)
{
    // The listing takes the focus first because in a text editor Shift+Insert and Shift+Delete are
    // the usual paste and cut keys.
    Form->grid->Table()->setFocus();
    Tecla(Qt::Key_Insert, Qt::ShiftModifier);
    ASSERT_EQ(Form->Logica().State(), insert);
    Preencher(QStringLiteral("31"));
    // F4 saves: the state goes back to browse and the row is in the table.
    Tecla(Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_EQ(Form->Logica().State(), browse);
    EXPECT_EQ(Naturezas("CODIGO = '31'"), 1);
    // The listing loads again after the save. The current row must be 31 before the deletion
    // below, which would otherwise act on another record; hence the fatal assertions.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Form->Logica().Carregando(); }, 10000));
    ASSERT_EQ(Form->Logica().IdLinhaAtual(), QVariant("31"));
    UI->AnswerQuestion(true);
    Form->grid->Table()->setFocus();
    Tecla(Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Naturezas("CODIGO = '31'"), 0);
    // Ctrl with a key does nothing.
    Tecla(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Form->Logica().State(), browse);
}

// With two sheets, Alt+Right wraps around: 0 to 1, then 1 to 0. Alt+Left from 0 wraps to 1, and
// F12 goes from 1 back to 0. The status bar hint follows the focused editor and is empty for one
// without a hint.
TEST_F(CadastroEditoresTest, SheetKeysAndTheEnterWalk)
{
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);
    EXPECT_TRUE(Form->edtCodigo->hasFocus());
    EXPECT_EQ(Form->statusbar_hint->text(), "");
    Tecla(Qt::Key_Return);
    EXPECT_TRUE(Form->edtDescricao->hasFocus());
    EXPECT_EQ(Form->statusbar_hint->text(), "Nome da natureza da transação");
    Tecla(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1);
    Tecla(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);
    Tecla(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1);
    Tecla(Qt::Key_F12);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);

    // Enter from the last editor of the first sheet opens the second.
    Form->edtFracao->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1);
    EXPECT_TRUE(Form->edtVigencia->hasFocus());
    // From the last editor of the last sheet on to the buttons (Tag -1 is never an editor stop).
    EXPECT_FALSE(Form->edtUsuario->isEnabled());
    Form->reTexto->setFocus();
    // The last stop is taken from the form's own list of editors, so the check does not depend on
    // which editor comes last.
    QList<QWidget *> editores = Form->EditoresDaAba(Form->TabSheet2);
    ASSERT_FALSE(editores.isEmpty());
    editores.last()->setFocus();
    Tecla(Qt::Key_Return);
    QWidget *focado = QApplication::focusWidget();
    ASSERT_NE(focado, nullptr);
    // Any control inside the button panel will do; the name of the focused one is printed on
    // failure.
    EXPECT_TRUE(TFTarvikUIBaseCadastro::componentePai(focado, Form->PanelBotoes)) << qPrintable(focado->objectName());
}

TEST_F(CadastroEditoresTest, AMandatoryDateThatDoesNotExistFailsTheSaveWithoutRecolouring)
{
    Tecla(Qt::Key_Insert);
    // Starting an insertion gives the mandatory editors a red border; cbTipo, which stays without
    // one, is the counterexample.
    EXPECT_TRUE(Form->edtVigencia->styleSheet().contains("#ff0000"));
    EXPECT_TRUE(Form->clbDocumentos->styleSheet().contains("#ff0000"));
    EXPECT_FALSE(Form->cbTipo->styleSheet().contains("#ff0000"));
    Preencher(QStringLiteral("32"));
    // February has no day 31, so the editor holds text but no valid date. That separates an
    // invalid value from an empty one.
    Form->edtVigencia->setText("31/02/2024");
    // The save found everything else filled, so the mandatory editors went back to the normal border
    // before the check; the date keeps that.
    Form->btSalvar->click();
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(UI->Messages(), QStringList{"Preencha todos os campos obrigatórios!"});
    EXPECT_EQ(Form->CamposObrigatoriosInvalidos(), QList<QWidget *>{Form->edtVigencia});
    EXPECT_FALSE(Form->edtVigencia->property("CorBorda").value<QColor>() == QColor(Qt::red));
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1); // the failing editor's sheet
    EXPECT_TRUE(Form->edtVigencia->hasFocus());
    EXPECT_EQ(Naturezas("CODIGO = '32'"), 0);

    // An empty postal code (only the mask's placeholders) fails and turns red.
    UI->Clear();
    // 2024 is a leap year, so 29 February exists and the postal code is the only editor left to
    // fail.
    Form->edtVigencia->setText("29/02/2024");
    Form->edtCep->clear();
    Form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{"Preencha todos os campos obrigatórios!"});
    EXPECT_EQ(Form->edtCep->property("CorBorda").value<QColor>(), QColor(Qt::red));
    // The failed saves left the insertion open, so filling the one missing editor is enough for
    // the third click to store the record.
    Form->edtCep->setText("40020-000");
    Form->btSalvar->click();
    EXPECT_EQ(Naturezas("CODIGO = '32'"), 1);
}

TEST_F(CadastroEditoresTest, AnAmountOutOfBoundsIsReportedWhenTheEditorIsLeft)
{
    std::vector<QString> tratadas;
    // The range error is raised while the focus changes, so it reaches the application's exception
    // handler and cannot be caught around setarFoco. The handler collects the messages for the
    // check below.
    const TExceptionHandler anterior = SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const Exception &x) {
            tratadas.push_back(x.Message());
        }
    });
    Tecla(Qt::Key_Insert);
    // The editor is on the second sheet; setarFoco opens that sheet before giving it the focus.
    Form->setarFoco(Form->edtValorMinimo);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1);
    // 1500 lies above the upper bound of 1.000,00. Nothing is reported until the focus moves to
    // cbTipo.
    Form->edtValorMinimo->setText("1500");
    Form->setarFoco(Form->cbTipo);
    // The handler refers to the local vector, so the previous one is put back before the test
    // ends.
    SetExceptionHandler(anterior);
    EXPECT_EQ(tratadas, std::vector<QString>{"O valor deve estar entre 0,00 e 1.000,00."});
}

// F7 goes from grid only to both panels, then to editors only, then back to grid only. The legend
// offers to show the details only in the first of these layouts.
TEST_F(CadastroEditoresTest, F7CyclesTheLayout)
{
    // The navigator shows the current row through the whole cycle.
    QLabel *navegador = Form->grid->Navigator()->findChild<QLabel *>(QStringLiteral("navigatorInfo"));
    ASSERT_TRUE(navegador);
    // Reads the row number from the navigator's text after letting pending events update it:
    // "Registro 1 de 21" gives 1. Another total or any other text gives -1 and fails the checks
    // for at least 1, so the pattern depends on the listing having 21 rows.
    const auto registroAtual = [&] {
        QCoreApplication::processEvents();
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Registro (\\d+) de 21$")).match(navegador->text());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    EXPECT_GE(registroAtual(), 1) << navegador->text().toStdString();
    EXPECT_TRUE(Form->PanelGrid->isVisible());
    EXPECT_FALSE(Form->PanelCadastro->isVisible());
    Tecla(Qt::Key_F7);
    EXPECT_TRUE(Form->PanelGrid->isVisible());
    EXPECT_TRUE(Form->PanelCadastro->isVisible());
    EXPECT_EQ(Form->lb_detalhes->text(), "[F7] Ocultar Detalhes");
    // With both panels showing, the editors display the listing's current row but stay disabled,
    // as the state is still browse.
    EXPECT_EQ(Form->edtCodigo->text(), "01");
    EXPECT_FALSE(Form->edtCodigo->isEnabled());
    EXPECT_GE(registroAtual(), 1) << navegador->text().toStdString();
    Tecla(Qt::Key_F7);
    EXPECT_FALSE(Form->PanelGrid->isVisible());
    EXPECT_TRUE(Form->PanelCadastro->isVisible());
    EXPECT_EQ(Form->lb_detalhes->text(), "[F7] Ocultar Detalhes");
    Tecla(Qt::Key_F7);
    EXPECT_TRUE(Form->PanelGrid->isVisible());
    EXPECT_FALSE(Form->PanelCadastro->isVisible());
    EXPECT_EQ(Form->lb_detalhes->text(), "[F7] Exibir Detalhes");
    EXPECT_GE(registroAtual(), 1) << navegador->text().toStdString();
}

TEST_F(CadastroEditoresTest, F7WithBothPanelsHiddenRaises)
{
    // The host exposes the logic's screen description, so the layout can be checked through Tela()
    // without a real window.
    TNaturezaHost host;
    host.Logic.SetDAO(DAO);
    host.Logic.SetClazz<TNaturezaItbi>();
    host.Logic.SetModo(TModo(modoCadastro | pnlBotoes) | TodosOsBotoes);
    host.Logic.FormCreate();
    host.Logic.InternalShow();
    ASSERT_TRUE(Esperar(host.Logic));
    host.Logic.AlternarPanelsExibicao(); // grid only -> both
    host.Logic.AlternarPanelsExibicao(); // both -> editors only
    EXPECT_TRUE(host.Logic.Tela().Compacto);
    EXPECT_EQ(host.Logic.Tela().DetalhesTexto, "[F7] Ocultar Detalhes");
    host.Logic.AlternarPanelsExibicao(); // editors only -> grid only
    EXPECT_EQ(host.Logic.Tela().DetalhesTexto, "[F7] Exibir Detalhes");
    // A search list opened without its grid panel, buttons or editor area, before its rows come.
    TNaturezaHost vazio;
    vazio.Logic.SetDAO(DAO);
    vazio.Logic.SetClazz<TNaturezaItbi>();
    vazio.Logic.SetModo(modoSomenteBusca);
    vazio.Logic.FormCreate();
    vazio.Logic.InternalShow();
    // Called before the wait, while the rows are still to come. No panel is showing that the cycle
    // could start from, so it raises with the method's name as the message.
    EXPECT_EQ(messageOf<Exception>([&] { vazio.Logic.AlternarPanelsExibicao(); }), "TFTarvikUIBaseCadastro.AlternarPanelsExibicao");
    // Lets the pending load finish before the host goes out of scope.
    EXPECT_TRUE(Esperar(vazio.Logic));
}

TEST_F(CadastroEditoresTest, TheSecondSheetInInsertion)
{
    Tecla(Qt::Key_Insert);
    Form->edtCodigo->setText("33");
    Form->PageControlCadastro->setCurrentIndex(1);
    Form->edtCartorio->setText("1º Ofício de Notas");
    Form->setarFoco(Form->edtVigencia);
    // Gives the focus change and repaint a moment to be processed before the window is captured.
    QTest::qWait(50);
    // The picture goes to the temporary directory for a person to look at. Only the writing of the
    // file is checked, not its content.
    ASSERT_TRUE(Form->grab().save(QDir::temp().filePath("tarvik-cadastro-aba2-insercao.png")));
    EXPECT_EQ(Form->statusbar_hint->text(), "Início da vigência");
}

// The key comes from the entity when it has an id and otherwise from the listing's current row.
// With neither, it is empty.
TEST_F(CadastroEditoresTest, TheAuditLinkNamesTheTableAndTheRecord)
{
    TCadastroLogic &logic = Form->Logica();
    EXPECT_EQ(logic.TabelaAuditoria(), "TB_NATUREZA_ITBI");
    EXPECT_EQ(logic.ChaveAuditoria(), "01"); // the listing's current row
    // Rows count from zero, so index 2 is the third record, "03".
    Form->grid->SetCurrentRow(2);
    EXPECT_EQ(logic.ChaveAuditoria(), "03");
    Tecla(Qt::Key_F2);
    EXPECT_EQ(logic.ChaveAuditoria(), "03"); // the entity in edition
    UI->AnswerQuestion(true);
    Tecla(Qt::Key_Escape);
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(logic.ChaveAuditoria(), "03"); // a new entity has no id yet: the listing's row

    // Enter and leave events are sent straight to the label, so the result does not depend on
    // where the real mouse pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(Form->status_log, &enter);
    EXPECT_TRUE(Form->status_log->styleSheet().contains("underline"));
    EXPECT_EQ(Form->status_log->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Form->status_log, &leave);
    EXPECT_TRUE(Form->status_log->styleSheet().contains("#800080"));

    // A single insertion takes the id of its entity, and none before it has one.
    TNaturezaHost insercao;
    insercao.Logic.SetDAO(DAO);
    insercao.Logic.SetClazz<TNaturezaItbi>();
    insercao.Logic.SetModo(TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
    insercao.Logic.FormCreate();
    insercao.Logic.InternalShow();
    EXPECT_EQ(insercao.Logic.ChaveAuditoria(), "");
    insercao.Campos = {"34", "Fusão", "S", 100};
    // Copies the field values into the entity. Setting Campos alone would leave the entity without
    // its id, and the key is read from the entity.
    insercao.FormToObject();
    EXPECT_EQ(insercao.Logic.ChaveAuditoria(), "34");
}

TEST_F(CadastroEditoresTest, F6ShowsTheGroupByBoxAndHidingItUngroups)
{
    TListingView *view = Form->Logica().View();
    ASSERT_FALSE(view->GroupByBoxVisible());
    Tecla(Qt::Key_F6);
    EXPECT_TRUE(view->GroupByBoxVisible());
    EXPECT_TRUE(Form->grid->GroupByBox()->isVisible());
    // Grouping by a column hides it; hiding the box ungroups and shows every column again.
    const int permitir = view->ColumnByField(QStringLiteral("PERMITIR_TRANSMITENTE"));
    view->GroupBy(permitir);
    // The column is hidden explicitly here, so the column count after the second F6 shows that
    // closing the box brings it back.
    view->SetColumnVisible(permitir, false);
    Tecla(Qt::Key_F6);
    EXPECT_FALSE(view->GroupByBoxVisible());
    EXPECT_TRUE(view->GroupedColumns().isEmpty());
    EXPECT_EQ(view->VisibleColumnCount(), view->ColumnCount());
    // Outside browse F6 does nothing.
    Tecla(Qt::Key_Insert);
    Tecla(Qt::Key_F6);
    EXPECT_FALSE(view->GroupByBoxVisible());
}

TEST_F(CadastroEditoresTest, TheIconFollowsTheState)
{
    // QImage comparison takes the pixel format into account, so both sides are converted to the
    // same one.
    const auto icone = [&] { return Form->windowIcon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32); };
    const auto imagem = [](int index) { return dmControles().FormIconImage(index).convertToFormat(QImage::Format_ARGB32); };
    // If two states shared a picture, the comparisons below could pass with the wrong icon, so the
    // pictures must differ first.
    ASSERT_NE(imagem(TdmControles::fiBrowse), imagem(TdmControles::fiInsert));
    ASSERT_NE(imagem(TdmControles::fiInsert), imagem(TdmControles::fiEdit));
    EXPECT_EQ(icone(), imagem(TdmControles::fiBrowse));
    Tecla(Qt::Key_Insert);
    EXPECT_EQ(icone(), imagem(TdmControles::fiInsert));
    UI->AnswerQuestion(true);
    Tecla(Qt::Key_Escape);
    Tecla(Qt::Key_F2);
    EXPECT_EQ(icone(), imagem(TdmControles::fiEdit));

    // A form with an icon of its own keeps it.
    TFCadNaturezaItbi proprio;
    QImage vermelho(16, 16, QImage::Format_ARGB32);
    vermelho.fill(Qt::red);
    // The icon is set before the form is shown, and must survive the change to insertion below.
    proprio.setWindowIcon(QIcon(QPixmap::fromImage(vermelho)));
    proprio.SetDAO(DAO);
    proprio.SetClazz(typeid(TNaturezaItbi));
    proprio.SetModo(ModoPadraoCadastro);
    proprio.SetPermissaoRadical(QStringLiteral("TAB_NAT_ITBI"));
    proprio.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !proprio.Logica().Carregando(); }, 10000));
    proprio.Logica().btNovoClick();
    EXPECT_EQ(proprio.windowIcon().pixmap(16).toImage().convertToFormat(QImage::Format_ARGB32), vermelho);
}

TEST_F(CadastroEditoresTest, ARefusedSheetChangeKeepsTheSheetAndMovesTheFocus)
{
    Tecla(Qt::Key_Insert);
    QTabBar *abas = Form->PageControlCadastro->tabBar();
    // The point is in the tab bar's own coordinates, which is why the clicks are sent to the bar
    // and not to the page control.
    const QPoint segunda = abas->tabRect(1).center();
    Form->PermitirMudarAba() = false;
    // From an editor in the middle of the sheet the Enter walk runs.
    Form->edtDescricao->setFocus();
    // The refused click acts like Enter in the current editor: the focus goes from edtDescricao to
    // the next stop, cbPermitirTransmitente.
    QTest::mouseClick(abas, Qt::LeftButton, {}, segunda);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);
    EXPECT_TRUE(Form->cbPermitirTransmitente->hasFocus());
    // From the last editor of the sheet the form itself takes the focus.
    Form->edtFracao->setFocus();
    QTest::mouseClick(abas, Qt::LeftButton, {}, segunda);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Form.get());
    // The sheet keys of the page control ask too; the form's own sheet keys do nothing.
    Form->edtCodigo->setFocus();
    // Ctrl+Tab is refused in the same way, so the focus walks from edtCodigo to edtDescricao.
    // Alt+Right and F12 then leave the sheet as it is.
    Tecla(Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);
    EXPECT_TRUE(Form->edtDescricao->hasFocus());
    Tecla(Qt::Key_Right, Qt::AltModifier);
    Tecla(Qt::Key_F12);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 0);

    // The same click now changes the sheet, which shows that the flag caused the refusals above
    // and not a click that missed the tab.
    Form->PermitirMudarAba() = true;
    QTest::mouseClick(abas, Qt::LeftButton, {}, segunda);
    EXPECT_EQ(Form->PageControlCadastro->currentIndex(), 1);
}

TEST_F(CadastroEditoresTest, AltEnterMaximisesTheFormsWindow)
{
    // The focus is on the listing because plain Enter there opens the row for edition; with Alt it
    // must only toggle the maximised window.
    Form->grid->Table()->setFocus();
    Tecla(Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(Form->windowState() & Qt::WindowMaximized);
    Tecla(Qt::Key_Return, Qt::AltModifier);
    EXPECT_FALSE(Form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form->Logica().State(), browse); // the row was not chosen
}

TEST_F(CadastroEditoresTest, EnterInTheFilterRowChoosesNoRow)
{
    Tecla(Qt::Key_F3);
    ASSERT_TRUE(Form->Logica().View()->FilterRowVisible());
    QLineEdit *filtro = Form->grid->Header()->FilterEditor(0);
    ASSERT_NE(filtro, nullptr);
    // The filter editor belongs to the grid's header, so this Enter starts inside the grid and
    // still must not choose the current row.
    filtro->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Form->Logica().State(), browse);
    // Enter on a row of the listing chooses it: in a registry, its edition.
    Form->grid->Table()->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Form->Logica().State(), edit);
}

TEST_F(CadastroEditoresTest, TheAuditLinkOpensTheViewerOnTheRecord)
{
    auto query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("INSERT INTO LOG_TABELAS (ID_LOG_TABELA, TABELA, CHAVE, DATA_HORA, TIPO_ACAO, DADOS, USUARIO) "
                                   "VALUES (:ID, 'TB_NATUREZA_ITBI', :CHAVE, CURRENT_TIMESTAMP, 2, '{}', 'ADMIN')");
    // Two events belong to "03" and one to "04". A viewer that filtered by table alone would show
    // three rows instead of two.
    for (const auto &[id, chave] : {std::pair{901, "03"}, std::pair{902, "04"}, std::pair{903, "03"}}) {
        query->setParamValue(QStringLiteral("ID"), id);
        query->setParamValue(QStringLiteral("CHAVE"), QString::fromLatin1(chave));
        query->ExecSQL();
    }
    Form->grid->SetCurrentRow(2);
    Tecla(Qt::Key_F2);
    ASSERT_TRUE(Form->status_log->isVisible());

    QString tabela, chave;
    // Starts at -1, so the final check cannot pass if the callback never reaches the viewer.
    int linhas = -1;
    // Queued before the click because the viewer is modal and the click does not return until it
    // closes. The timer fires inside the viewer's own event loop.
    QTimer::singleShot(0, Form.get(), [&] {
        auto *viewer = qobject_cast<TFTarvikAuditUILogEventos *>(QApplication::activeModalWidget());
        ASSERT_NE(viewer, nullptr);
        tabela = viewer->nome_tabela;
        chave = viewer->chave;
        TListingModel *model = viewer->gridTabela()->Model();
        // The viewer loads its rows after it opens, so the callback waits for both before it reads
        // the count.
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount() == 2; }, 10000));
        linhas = model->rowCount();
        // Closes the viewer, which lets the mouse click below return. The values needed afterwards
        // have already been copied to locals.
        viewer->reject();
    });
    QTest::mouseClick(Form->status_log, Qt::LeftButton);
    EXPECT_EQ(tabela, "TB_NATUREZA_ITBI");
    EXPECT_EQ(chave, "03");
    EXPECT_EQ(linhas, 2);
}
