// The permit type form, the print options dialog and the business permit form offscreen on copies
// of the shared fixture: what a save stores, what it refuses, and each page rendered.

#include "AlvaraTestSupport.h"
#include "TestEditoresSomenteLeitura.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.FormManager.h"
#include "UEditoresLetras.h"
#include "UFCadAlvara.h"
#include "UFCadTipoAlvara.h"
#include "UFImprimirAlvara.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

// Drives the permit forms the way a user does, through their editors and buttons. The helpers fill
// in or read back one part of the form each, and the tests compare the tables, the recorded
// messages and the stored rows.
class CadastroAlvaraFormTest : public AlvaraFixtureTest {
protected:
    std::unique_ptr<TFCadAlvara> AbrirAlvara()
    {
        // The result can be null, so callers assert it before use. The fixed size keeps the
        // rendered pictures comparable.
        auto form = Abrir<TFCadAlvara, TAlvara>();
        if (form)
            form->resize(1000, 900);
        return form;
    }
    // A new permit of the bakery (taxpayer 2) of type 1.
    static void NovoAlvara(TFCadAlvara &form, const QString &base)
    {
        // Insertion mode has to be on before the editors are filled. The base comes last because a
        // value there brings in the automatic fees; an empty base leaves the fee table without
        // them.
        form.btNovo->click();
        form.ed_tipo_alvara->setText(QStringLiteral("1"));
        form.ed_contribuinte->setText(QStringLiteral("2"));
        form.ed_valor_base_calculo->setText(base);
    }
    // Adds one line through the line editor. Nothing is returned: callers read the table
    // afterwards. With five lines present the add button refuses, so this helper is good for at
    // most five.
    void AdicionarLinha(TFCadAlvara &form, int32_t receita, const QString &tipo, const QString &valor)
    {
        form.gbImpostos->btAdicionar->click();
        form.gbImpostos->ed_imposto->setText(QString::number(receita));
        form.gbImpostos->ed_tipo->SetLetra(tipo);
        form.gbImpostos->ed_aliquota->setText(valor);
        form.gbImpostos->btOK->click();
    }
    void AdicionarCnae(TFCadAlvara &form, const QString &cnae, bool principal)
    {
        // The activity page opens only once a taxpayer is chosen; without one the form answers
        // "Escolha o contribuinte!" and stays on its list.
        form.spdAdicionarCNAE->click();
        form.ed_cnae->setText(cnae);
        // A filled label shows that the code was found. A failing ASSERT leaves only this helper,
        // not the test that called it, and it compiles only because the helper returns void.
        ASSERT_FALSE(form.lb_cnae->text().isEmpty()) << qPrintable(cnae);
        form.ck_cnae_principal->setChecked(principal);
        form.btAdicionarCnaeOK->click();
    }
    // A cell that was never set has no item, and item() then returns null. Such cells become empty
    // strings, so positions in the list still match the table rows.
    static QStringList ColunaTabela(QTableWidget *t, int coluna)
    {
        QStringList textos;
        for (int r = 0; r < t->rowCount(); ++r)
            textos << (t->item(r, coluna) ? t->item(r, coluna)->text() : QString());
        return textos;
    }
    // Picks real activity codes from the table instead of fixing them in the tests. The ORDER BY
    // makes the choice repeatable: 0 and 1 give the first two codes that have a subclass.
    QString Cnae(int salto)
    {
        return Value(QStringLiteral("SELECT FIRST 1 SKIP %1 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")
                         .arg(salto))
            .toString();
    }
};

// Goes from an empty description, which is refused, to a typed one that must reach both the table
// and the listing.
TEST_F(CadastroAlvaraFormTest, PermitTypeNeedsItsDescriptionAndIsStoredInUpperCase)
{
    auto form = Abrir<TFCadTipoAlvara, TAlvaraTipo>(QStringLiteral("TAB_TP_ALV"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Tipo de Alvará"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")), QStringList{QStringLiteral("ALVARÁ DE FUNCIONAMENTO")});
    form->btNovo->click();
    // The number is not for the user to enter; the saved type is found under 2 further down.
    EXPECT_FALSE(form->ed_id_tipo_alvara->isEnabled());
    EXPECT_EQ(form->ed_descricao->maxLength(), 50);
    // Salvar hands back the messages shown during the save, so an empty list later means it went
    // through without complaint. The count of one is the type already in the fixture.
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Preencha todos os campos obrigatórios!")});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ALVARA_TIPO")).toInt(), 1);
    // Sent as single key events in lower case, so the text passes through the editor's own input
    // handling.
    QTest::keyClicks(form->ed_descricao, QStringLiteral("ambulante"));
    Fotografar(*form, QStringLiteral("tipo-alvara-insercao"));
    EXPECT_TRUE(Salvar(*form).isEmpty());
    // The listing is waited for before its column is read further down.
    AguardarLista(*form);
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TB_ALVARA_TIPO WHERE ID_TIPO_ALVARA = 2")).toString(),
              QStringLiteral("AMBULANTE"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")),
              (QStringList{QStringLiteral("ALVARÁ DE FUNCIONAMENTO"), QStringLiteral("AMBULANTE")}));
    Fotografar(*form, QStringLiteral("tipo-alvara-navegacao"));
}

// Both answers are preset to N before the dialog is shown. Showing it leaves the permit's answer
// alone but sets the DAM back to S, so a caller's DAM preset does not survive show().
TEST_F(CadastroAlvaraFormTest, PrintOptionsKeepThePresetPermitAnswerAndStartTheDamAtYes)
{
    TFImprimirAlvara dialogo;
    dialogo.ed_alvara->SetLetra(QStringLiteral("N"));
    dialogo.ed_dam->SetLetra(QStringLiteral("N"));
    dialogo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    EXPECT_EQ(dialogo.ed_alvara->Letra(), QStringLiteral("N"));
    EXPECT_EQ(dialogo.ed_dam->Letra(), QStringLiteral("S"));
    Fotografar(dialogo, QStringLiteral("imprimir-alvara"));
    // Enter walks permit, DAM, copies, button.
    dialogo.activateWindow();
    // A widget reports focus only while its window is active, so the Enter steps below mean
    // nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    dialogo.ed_alvara->setFocus();
    QTest::keyClick(dialogo.ed_alvara->lineEdit(), Qt::Key_Return);
    // The letter editor wraps a line edit, and either of the two may hold the focus.
    EXPECT_TRUE(dialogo.ed_dam->hasFocus() || dialogo.ed_dam->lineEdit()->hasFocus());
    QTest::keyClick(dialogo.ed_dam->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialogo.ck_vias_dam->hasFocus());
    QTest::keyClick(dialogo.ck_vias_dam, Qt::Key_Return);
    EXPECT_TRUE(dialogo.RzBitBtn1->hasFocus());
    dialogo.ck_vias_dam->setChecked(true);
    dialogo.RzBitBtn1->click();
    // A disabled button ignores clicks, so the dialog cannot be accepted a second time.
    EXPECT_FALSE(dialogo.RzBitBtn1->isEnabled());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // The result fields follow the editors: N for the permit, S for the DAM, and the ticked box
    // for the separate sheet.
    EXPECT_FALSE(dialogo.ImprimirAlvara);
    EXPECT_TRUE(dialogo.ImprimirDam);
    EXPECT_TRUE(dialogo.DamFolhaSeparada);
}

// Follows one permit through its whole life in the form: entry, save, reopening from the listing,
// and a second save with one line fewer.
TEST_F(CadastroAlvaraFormTest, NewPermitStoresItsLinesHoursAndActivitiesAndReadsThemBack)
{
    auto form = AbrirAlvara();
    ASSERT_TRUE(form);
    Fotografar(*form, QStringLiteral("alvara-navegacao"));
    NovoAlvara(*form, QStringLiteral("15.000,00"));
    // The expected dates come from the same function as the client date, so the test holds on any
    // day. Issue and due date are today, and the validity covers the calendar year.
    const QDate hoje = TFuncoes::getDataCliente();
    EXPECT_EQ(form->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(form->ed_data_vencimento->Date(), hoje);
    EXPECT_EQ(form->ed_data_inicio->Date(), QDate(hoje.year(), 1, 1));
    EXPECT_EQ(form->ed_data_fim->Date(), QDate(hoje.year(), 12, 31));
    EXPECT_EQ(form->lb_contribuinte->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(form->lb_cpf_cnpj->text(), QStringLiteral("11.222.333/0001-81"));
    // The licence fee capped at 10.000,00 first, the processing fee last.
    EXPECT_EQ(ColunaTabela(form->gbImpostos->cdsImpostos, 4), (QStringList{QStringLiteral("200,00"), QStringLiteral("80,00")}));
    AdicionarLinha(*form, 6, QStringLiteral("V"), QStringLiteral("50,00"));
    EXPECT_EQ(ColunaTabela(form->gbImpostos->cdsImpostos, 4),
              (QStringList{QStringLiteral("200,00"), QStringLiteral("80,00"), QStringLiteral("50,00")}));
    // 200,00 + 80,00 + 50,00 = 330,00.
    EXPECT_EQ(form->gbImpostos->lb_total_impostos->text(), QStringLiteral("330,00"));

    const QString cnae1 = Cnae(0), cnae2 = Cnae(1);
    ASSERT_FALSE(cnae2.isEmpty());
    AdicionarCnae(*form, cnae1, true);
    // Also added as the main activity, which takes the mark away from the first one. There is
    // never more than one, and the query after the save checks the same in the table.
    AdicionarCnae(*form, cnae2, true);
    EXPECT_EQ(ColunaTabela(form->cdsCnaes, 2), (QStringList{QString(), QStringLiteral("PRINCIPAL")}));

    // Typed as bare digits. The six slots are stored between bars, four characters each, with
    // blanks for the slots left empty.
    form->ed_horario_semana[0]->setText(QStringLiteral("0800"));
    form->ed_horario_semana[1]->setText(QStringLiteral("1200"));
    form->ed_observacao->setPlainText(QStringLiteral("FUNCIONA COM FORNO A LENHA"));
    Fotografar(*form, QStringLiteral("alvara-insercao-atividades"));
    form->pcDetalhes->setCurrentWidget(form->TabObservacoes);
    Fotografar(*form, QStringLiteral("alvara-insercao-observacoes"));
    form->pcDetalhes->setCurrentWidget(form->TabHorario);
    Fotografar(*form, QStringLiteral("alvara-insercao-horario"));
    // Opened only for the picture. It has to be cancelled before the save, because an open line
    // editor makes the form refuse it.
    form->gbImpostos->btAdicionar->click();
    Fotografar(*form, QStringLiteral("alvara-insercao-editor-imposto"));
    form->gbImpostos->btCancelar->click();

    EXPECT_TRUE(Salvar(*form).isEmpty());
    AguardarLista(*form);
    // The fixture already holds permit 1, so the new one is expected under number 2.
    const QString onde = QStringLiteral(" FROM TB_ALVARA WHERE ID_ALVARA = 2");
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS") + onde).toString(), QStringLiteral("L"));
    EXPECT_EQ(Value(QStringLiteral("SELECT QTD_IMPRESSAO") + onde).toInt(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT HORARIO_FUNCIONAMENTO_SEM") + onde).toString(),
              QStringLiteral("|0800|1200|    |    |    |    |"));
    EXPECT_EQ(Value(QStringLiteral("SELECT HORARIO_FUNCIONAMENTO_SAB") + onde).toString(),
              QStringLiteral("|    |    |    |    |    |    |"));
    EXPECT_EQ(Value(QStringLiteral("SELECT HORARIO_FUNCIONAMENTO_DOM") + onde).toString(),
              QStringLiteral("|    |    |    |    |    |    |"));
    // Joining the columns checks four values in one query. In SQL a null operand makes the whole
    // result null, so one missing column fails the comparison as well.
    EXPECT_EQ(Value(QStringLiteral("SELECT REC1_ID || '/' || REC1_TIPO_RECEITA || '/' || REC1_BASE_CALCULO || '/' || REC1_VALOR") + onde)
                  .toString(),
              QStringLiteral("8/TLL/10000.00/200.00"));
    EXPECT_EQ(Value(QStringLiteral("SELECT REC2_ID || '/' || REC2_TIPO_RECEITA") + onde).toString(), QStringLiteral("7/TAXA"));
    // A line added by the user has no revenue type. COALESCE turns that null into an empty text,
    // hence the two slashes in "6//50.00".
    EXPECT_EQ(Value(QStringLiteral("SELECT REC3_ID || '/' || COALESCE(REC3_TIPO_RECEITA, '') || '/' || REC3_VALOR") + onde).toString(),
              QStringLiteral("6//50.00"));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL_RECEITAS") + onde).toDouble(), 330);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ALVARA_CNAE WHERE ALVARA_ID = 2 AND PRINCIPAL = 'S'")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CNAE FROM TB_ALVARA_CNAE WHERE ALVARA_ID = 2 AND PRINCIPAL = 'S'")).toString(), cnae2);

    // Reopened from the listing: the stored lines, activities and hours.
    auto outro = AbrirAlvara();
    ASSERT_TRUE(outro);
    outro->grid->Table()->selectRow(0);
    outro->btEditar->click();
    // The editor's mask puts the colon back: 0800 is stored and 08:00 is shown.
    EXPECT_EQ(outro->ed_horario_semana[0]->text(), QStringLiteral("08:00"));
    EXPECT_EQ(outro->ed_horario_semana[1]->text(), QStringLiteral("12:00"));
    // An empty slot may still show characters of the mask, so only its digits are compared.
    EXPECT_EQ(TFuncoes::getSomenteNumeros(outro->ed_horario_semana[2]->text()), QString());
    EXPECT_EQ(ColunaTabela(outro->gbImpostos->cdsImpostos, 4),
              (QStringList{QStringLiteral("200,00"), QStringLiteral("80,00"), QStringLiteral("50,00")}));
    EXPECT_EQ(ColunaTabela(outro->cdsCnaes, 0), (QStringList{cnae1, cnae2}));

    // Removing the user line and saving leaves two slots.
    outro->gbImpostos->cdsImpostos->selectRow(2);
    // The answer must be queued before the click, since removing a line asks for confirmation
    // while the click is being handled.
    UI->AnswerQuestion(true);
    outro->gbImpostos->btRemover->click();
    EXPECT_EQ(outro->gbImpostos->cdsImpostos->rowCount(), 2);
    EXPECT_TRUE(Salvar(*outro).isEmpty());
    AguardarLista(*outro);
    // Slots beyond the last line must be written as null. If the third one were merely skipped,
    // the old 50,00 would stay in the row beside a total of 280,00 (200,00 + 80,00).
    EXPECT_TRUE(Value(QStringLiteral("SELECT REC3_ID") + onde).isNull());
    EXPECT_TRUE(Value(QStringLiteral("SELECT REC3_VALOR") + onde).isNull());
    EXPECT_TRUE(Value(QStringLiteral("SELECT REC4_ID") + onde).isNull());
    EXPECT_TRUE(Value(QStringLiteral("SELECT REC5_ID") + onde).isNull());
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL_RECEITAS") + onde).toDouble(), 280);
}

// The limit of five is checked in two places, because the automatic lines do not pass through the
// add button.
TEST_F(CadastroAlvaraFormTest, SixthLineFromTheAutomaticFeesRefusesTheSave)
{
    auto form = AbrirAlvara();
    ASSERT_TRUE(form);
    // With no base there are no automatic fees, so the user's lines alone can fill the five slots.
    NovoAlvara(*form, QString());
    // Leaves out revenues 7 and 8, which are the ones the automatic fees use.
    for (int32_t receita : {1, 2, 3, 4, 6})
        AdicionarLinha(*form, receita, QStringLiteral("V"), QStringLiteral("10,00"));
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 5);
    UI->Clear();
    form->gbImpostos->btAdicionar->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    // The refusal comes before the editor page opens, so the list page stays in front.
    EXPECT_EQ(form->gbImpostos->pcImpostos->currentIndex(), 0);
    // Entering a base adds the two automatic fees on top: 5 + 2 = 7 lines. From here only the save
    // can enforce the limit.
    form->ed_valor_base_calculo->setText(QStringLiteral("1.000,00"));
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 7);
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    // Only the permit of the fixture is there, so the refused save has left nothing behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ALVARA")).toInt(), 1);
}

TEST_F(CadastroAlvaraFormTest, FixtureHoursOfAnotherShapeShowBlankAndAnEmittedPermitIsNotOverwritten)
{
    auto form = AbrirAlvara();
    ASSERT_TRUE(form);
    form->grid->Table()->selectRow(0);
    form->btEditar->click();
    // Hours stored without the bar layout must leave the editors blank rather than show digits in
    // the wrong slots.
    for (TMaskEdit *e : form->ed_horario_semana)
        EXPECT_TRUE(TFuncoes::getSomenteNumeros(e->text()).isEmpty()) << qPrintable(e->text());
    EXPECT_EQ(ColunaTabela(form->gbImpostos->cdsImpostos, 4), QStringList{QStringLiteral("80,00")});
    // Changes the row behind the open form, as another user would by emitting the permit. The form
    // still holds the old status, so the save has to consult the database to notice.
    Executar(QStringLiteral("UPDATE TB_ALVARA SET STATUS = 'E' WHERE ID_ALVARA = 1"));
    form->ed_observacao->setPlainText(QStringLiteral("ALTERADO"));
    form->ed_valor_base_calculo->setText(QStringLiteral("100,00")); // the fixture's permit has no base
    // The desktop shows the refusal in an error box; here it is only recorded.
    QStringList recusas;
    // The previous handler is kept because this one captures a local list by reference; it must be
    // put back before that list goes out of scope.
    const TExceptionHandler anterior = SetExceptionHandler([&recusas](std::exception_ptr AErro) {
        try {
            std::rethrow_exception(AErro);
        } catch (const EBusinessException &e) {
            recusas << e.Message();
        } catch (...) {
            // Any other exception leaves a "?" in the list, so the comparison below fails instead
            // of passing unnoticed.
            recusas << QStringLiteral("?");
        }
    });
    // The returned messages are not used here, since this refusal arrives as an exception through
    // the handler.
    Salvar(*form);
    SetExceptionHandler(anterior);
    EXPECT_EQ(recusas, QStringList{QStringLiteral("Esse alvará já foi emitido por outro usuário!")});
    // The observation is still null, so nothing of the edit reached the row.
    EXPECT_TRUE(Value(QStringLiteral("SELECT OBSERVACAO FROM TB_ALVARA WHERE ID_ALVARA = 1")).isNull());
}

TEST_F(CadastroAlvaraFormTest, AnEmittedPermitOpensForReadingWithNoEditorTakingInput)
{
    // The base is given a value so that a change caused by opening the form, or by the input
    // attempts below, can be noticed.
    Executar(QStringLiteral("UPDATE TB_ALVARA SET STATUS = 'E', BASE_CALCULO = 15000 WHERE ID_ALVARA = 1"));
    // As the workspace opens it: in view mode, in a tab of the main window.
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    area->setViewMode(QMdiArea::TabbedView);
    janela.setCentralWidget(area);
    janela.resize(1100, 1000);
    // The manager is a singleton and opens its forms in the area registered here, so this has to
    // come before ShowMDIChild.
    TFormManager::GetInstance()->SetMdiArea(area);
    janela.show();
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
    TFormCadastroEntry entrada;
    entrada.DAO = dao;
    entrada.Modo = TModo(modoVisualizacao | pnlCadastro);
    entrada.Titulo = QStringLiteral("Visualização de Alvará   [ALVARÁ JÁ EMITIDO]");
    // View mode receives its permit ready loaded; nothing is picked from a listing.
    entrada.Entity = dao->Find(typeid(TAlvara), QVariant(1));
    // Unlike the forms from AbrirAlvara, this one is not held by the test: the pointer is good
    // only until the subwindows are closed below. The cast gives null if another class was opened.
    auto *form = qobject_cast<TFCadAlvara *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadAlvara"), entrada));
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(form->ed_valor_base_calculo->Value(), 15000.0);
    // An empty list means that no editor took the input. The base is then read once more to see
    // that trying did not alter it.
    EXPECT_EQ(EditoresQueAceitamEntrada(form), QStringList());
    EXPECT_EQ(form->ed_valor_base_calculo->Value(), 15000.0);
    Fotografar(janela, QStringLiteral("alvara-visualizacao"));
    // Without this attribute, closing a subwindow only hides it and the form inside lives on.
    for (QMdiSubWindow *w : area->subWindowList())
        w->setAttribute(Qt::WA_DeleteOnClose);
    area->closeAllSubWindows();
    QApplication::processEvents();
    // The area belongs to the local main window and dies with it, so the singleton must not keep
    // pointing at it.
    TFormManager::GetInstance()->SetMdiArea(nullptr);
}

// The number of the source permit is handed to the form before btNovo is clicked, and the click
// then fills the new permit from that source.
TEST_F(CadastroAlvaraFormTest, DuplicationTakesTodaysDatesTheSourceDataAndFreshFees)
{
    // These hours have the bar layout the form can read, so the copy is expected to show 08:00 in
    // its first slot.
    Executar(QStringLiteral("UPDATE TB_ALVARA SET BASE_CALCULO = 15000, OBSERVACAO = 'FORNO A LENHA', "
                            "HORARIO_FUNCIONAMENTO_SEM = '|0800|1200|    |    |    |    |' WHERE ID_ALVARA = 1"));
    auto form = Abrir<TFCadAlvara, TAlvara>({}, ModoPadraoCadastro, [](TFCadAlvara &f) { f.id_alvara_para_duplicar = 1; });
    ASSERT_TRUE(form);
    form->btNovo->click();
    const QDate hoje = TFuncoes::getDataCliente();
    EXPECT_EQ(form->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(form->ed_data_fim->Date(), QDate(hoje.year(), 12, 31));
    EXPECT_EQ(form->ed_tipo_alvara->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_contribuinte->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ed_observacao->toPlainText(), QStringLiteral("FORNO A LENHA"));
    EXPECT_EQ(form->ed_valor_base_calculo->Value(), 15000);
    EXPECT_EQ(form->ed_horario_semana[0]->text(), QStringLiteral("08:00"));
    // The source holds a single line of 80,00. Two lines here show that the fees were worked out
    // again from the copied base of 15.000,00 and not taken over.
    EXPECT_EQ(ColunaTabela(form->gbImpostos->cdsImpostos, 1),
              (QStringList{QStringLiteral("TAXA DE LICENÇA DE LOCALIZAÇÃO"), QStringLiteral("TAXA DE LICENÇA")}));
    EXPECT_EQ(ColunaTabela(form->gbImpostos->cdsImpostos, 4), (QStringList{QStringLiteral("200,00"), QStringLiteral("80,00")}));
}

// Goes through the refusals of the activity page and of the line editor, then through what an open
// line editor does to a save.
TEST_F(CadastroAlvaraFormTest, EditorPagesRefuseIncompleteEntriesAndBlockTheSave)
{
    auto form = AbrirAlvara();
    ASSERT_TRUE(form);
    form->btNovo->click();
    UI->Clear();
    form->spdAdicionarCNAE->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Escolha o contribuinte!")});
    // The list page is still in front, so the refusal opened no editor.
    EXPECT_EQ(form->pcCnaes->currentIndex(), 0);

    UI->Clear();
    form->gbImpostos->btAdicionar->click();
    // OK is clicked three times with one more field filled each time. Every click stops at its
    // first complaint, and the messages are cleared only once before, so their order is the order
    // of the checks: revenue, type, value.
    form->gbImpostos->btOK->click();
    form->gbImpostos->ed_imposto->setText(QStringLiteral("6"));
    form->gbImpostos->ed_tipo->SetLetra(QString());
    form->gbImpostos->btOK->click();
    form->gbImpostos->ed_tipo->SetLetra(QStringLiteral("V"));
    form->gbImpostos->ed_aliquota->clear();
    form->gbImpostos->btOK->click();
    EXPECT_EQ(UI->Messages(), (QStringList{QStringLiteral("Informe o código da receita!"),
                                           QStringLiteral("Informe o tipo do valor da receita!"),
                                           QStringLiteral("Informe o valor do imposto!")}));
    // The line editor still open: the save says so first.
    form->ed_contribuinte->setText(QStringLiteral("2"));
    UI->Clear();
    form->btSalvar->click(); // refused before the confirmation is asked
    // No permit type has been entered either, yet the open line is the only thing reported.
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Imposto/Taxa ainda não salvo!")});
    form->gbImpostos->btCancelar->click();

    AdicionarCnae(*form, Cnae(0), true);
    form->cdsCnaes->selectRow(0);
    // Answering no must keep the row; the same click answered with yes removes it.
    UI->AnswerQuestion(false);
    form->spdRemoverCNAE->click();
    EXPECT_EQ(form->cdsCnaes->rowCount(), 1);
    UI->AnswerQuestion(true);
    form->spdRemoverCNAE->click();
    EXPECT_EQ(form->cdsCnaes->rowCount(), 0);
    // The activity must leave the permit object as well as the table, since clearing the table
    // alone would not change the object.
    EXPECT_TRUE(static_cast<TAlvara &>(*form->Objeto()).Cnaes.empty());
}
