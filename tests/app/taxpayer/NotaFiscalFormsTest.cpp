// The invoice print options dialog and the numbering-mode table form on copies of the shared
// fixture: the payment order offered only for a public-body taker, the DAM always proposed, the
// choices read by "Emitir Nota Fiscal" (once), Esc, the Enter walk and the one-letter combos; the
// modes listed by description, the code kept on edition, typed in upper case, an existing code
// refused on insertion. Both rendered to PNG.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "UEditoresLetras.h"
#include "UFCadTINotaNumeracao.h"
#include "UFImprimirNotaFiscal.h"
#include "UFuncoes.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ListingView.h"
#include "Tarvik.UI.FormManager.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Bare application controller that does nothing but report the desktop application type. SetUp
// registers it when the container has none, so code that resolves IApplicationController while a
// form runs gets an answer.
class TNumeracaoFormsControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class NotaFiscalFormsTest : public KlvFixtureTest {
protected:
    // Holding the returned pointer keeps the access control alive for as long as the fixture
    // object.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base runs first because the steps below already ask the fixture for its
        // Connection().
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // Taken once and captured by value below, so TFuncoes is handed this same connection at
        // each call and the lambda keeps its own copy of the pointer.
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        // The container outlives a single test, so the check keeps a second SetUp in the same
        // process from registering the controller again; one registered earlier stays in place.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TNumeracaoFormsControlador>(); }, TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        // No form is given this object, yet their questions and messages reach it, so it has to
        // exist before a form opens.
        UI = std::make_unique<TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        // Undone in the opposite order of SetUp: the scripted answers go first, then the provider,
        // whose lambda holds a copy of the connection, and last the base that supplied that
        // connection.
        UI.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs one statement in a transaction of its own and commits it, so the row is already in the
    // database when a dialog or form reads it. Don't call it while the fixture's connection has a
    // transaction open.
    void Executar(const QString &sql)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }
    // Invoice 2 of the bakery to taker 2, a public body.
    void NotaParaOrgaoPublico()
    {
        // The taker is inserted before the invoice that names it. ORGAO_PUBLICO = 'S' is the value
        // that makes the dialog offer the payment order; street 1 and neighbourhood 1 are rows of
        // the fixture.
        Executar(QStringLiteral("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, "
                                "ID_BAIRRO, CEP, ORGAO_PUBLICO) VALUES (2, 'J', 'SECRETARIA DE SAUDE', '13927801000149', 1, "
                                "'1', 1, '40020000', 'S')"));
        Executar(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                                "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, STATUS) "
                                "VALUES (2, 2, '001', DATE '2024-04-03', DATE '2024-04-13', 2, 2, 1, 0, 'S', 'L')"));
    }
    // The dialog as the emission fills it, shown.
    std::unique_ptr<TFImprimirNotaFiscal> Dialogo(int32_t nota, const QString &opNota, const QString &opOp,
                                                  const QString &recibo, const QString &opDam = QStringLiteral("N"))
    {
        // The invoice key and the letters are set before show(), and the tests then read what the
        // dialog made of them. With the default opDam, for example, "N" goes in and "S" is read
        // back.
        auto dialogo = std::make_unique<TFImprimirNotaFiscal>();
        EXPECT_EQ(dialogo->NotaId, 0);
        dialogo->NotaId = nota;
        dialogo->ed_nota->SetLetra(opNota);
        dialogo->ed_op->SetLetra(opOp);
        dialogo->ed_dam->SetLetra(opDam);
        dialogo->ed_tipo_recibo->SetLetra(recibo);
        dialogo->show();
        dialogo->activateWindow();
        // QApplication::focusWidget() gives null while no window of the program is active, so the
        // key clicks sent to Foco() depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialogo.get()));
        return dialogo;
    }
    static QWidget *Foco() { return QApplication::focusWidget(); }
    // An editable combo may report the focus on itself or on its inner line edit, so both count as
    // being in the combo.
    static bool Em(QWidget *foco, TComboLetras *combo) { return foco == combo || foco == combo->lineEdit(); }

    std::unique_ptr<TScriptedUserInteraction> UI;
};

} // namespace

// Invoice 1 is the fixture's and its taker is no public body. The caller asks for "S" in the
// payment order, and the test follows that answer being dropped from the combo through to the
// fields read after closing.
TEST_F(NotaFiscalFormsTest, ForATakerThatIsNoPublicBodyThePaymentOrderIsEmptyDisabledAndNotPrinted)
{
    auto dialogo = Dialogo(1, QStringLiteral("S"), QStringLiteral("S"), QStringLiteral("L"));
    EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Opções de Impressão"));
    EXPECT_EQ(dialogo->gb_imprimir->title(), QStringLiteral("Imprimir"));
    EXPECT_EQ(dialogo->lb_nota->text(), QStringLiteral("Nota Fiscal.......:"));
    EXPECT_EQ(dialogo->lb_op->text(), QStringLiteral("Ordem de Pagamento:"));
    EXPECT_EQ(dialogo->lb_dam->text(), QStringLiteral("DAM...............:"));
    EXPECT_EQ(dialogo->lb_tipo_recibo->text(), QStringLiteral("Recibo............:"));
    EXPECT_EQ(dialogo->ck_vias_dam->text(), QStringLiteral("Vias do DAM em folhas separadas"));
    EXPECT_EQ(dialogo->RzBitBtn1->text(), QStringLiteral("Emitir Nota Fiscal"));
    EXPECT_EQ(dialogo->RzBitBtn2->text(), QStringLiteral("Cancelar"));
    // The texts are compared in item order because the position matters elsewhere: index 2 is the
    // "S" item that the public-body test chooses.
    QStringList recibos;
    for (int i = 0; i < dialogo->ed_tipo_recibo->count(); ++i)
        recibos << dialogo->ed_tipo_recibo->itemText(i);
    EXPECT_EQ(recibos, (QStringList{"B - Recibo no bruto", "L - Recibo no líquido",
                                    "S - Recibo no líquido com IR/INSS em DAM separado"}));

    // "S" was passed in, so an empty letter here shows that the dialog cleared it and not that
    // nobody filled it. ImprimirOp below is false for the same reason.
    EXPECT_EQ(dialogo->ed_op->Letra(), QString());
    EXPECT_FALSE(dialogo->ed_op->isEnabled());
    EXPECT_FALSE(dialogo->lb_op->isEnabled());
    EXPECT_EQ(dialogo->ed_dam->Letra(), QStringLiteral("S")); // whatever the caller set
    EXPECT_EQ(dialogo->ed_nota->Letra(), QStringLiteral("S"));
    EXPECT_EQ(dialogo->ed_tipo_recibo->Letra(), QStringLiteral("L"));
    EXPECT_TRUE(Em(Foco(), dialogo->ed_nota));
    // Taken before the Enter walk, so the picture shows the dialog as it opens.
    ASSERT_TRUE(dialogo->grab().save(TestPicturePath(QStringLiteral("imprimir_nota_fiscal.png"))));

    // Enter: from the invoice past the disabled payment order to the DAM, the check box, the button.
    QTest::keyClick(Foco(), Qt::Key_Return);
    EXPECT_TRUE(Em(Foco(), dialogo->ed_dam));
    QTest::keyClick(Foco(), Qt::Key_Return);
    EXPECT_EQ(Foco(), dialogo->ck_vias_dam);
    // Space ticks the check box without moving the focus, which lets the next Enter go on from it.
    // DamFolhaSeparada is true at the end because of this key.
    QTest::keyClick(Foco(), Qt::Key_Space);
    QTest::keyClick(Foco(), Qt::Key_Return);
    EXPECT_EQ(Foco(), dialogo->RzBitBtn1);
    EXPECT_TRUE(dialogo->isVisible()); // Enter pressed no button

    // Accepting hides the dialog but doesn't destroy it, as the unique_ptr still owns it, so the
    // answers can be read from its fields afterwards.
    dialogo->RzBitBtn1->click();
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo->ImprimirNota);
    EXPECT_FALSE(dialogo->ImprimirOp);
    EXPECT_TRUE(dialogo->ImprimirDam);
    EXPECT_TRUE(dialogo->DamFolhaSeparada);
    EXPECT_EQ(dialogo->ImprimirTipoRecibo, QStringLiteral("L"));
}

TEST_F(NotaFiscalFormsTest, ForAPublicBodyThePaymentOrderIsOfferedAndEmptyAnswersAreProposed)
{
    NotaParaOrgaoPublico();
    // Four empty letters, the DAM's included since the helper would otherwise pass "N". The
    // proposals that come back are S for the invoice, the payment order and the DAM, and B for the
    // receipt.
    auto dialogo = Dialogo(2, QString(), QString(), QString(), QString());
    EXPECT_TRUE(dialogo->ed_op->isEnabled());
    EXPECT_TRUE(dialogo->lb_op->isEnabled());
    EXPECT_EQ(dialogo->ed_nota->Letra(), QStringLiteral("S"));
    EXPECT_EQ(dialogo->ed_op->Letra(), QStringLiteral("S"));
    EXPECT_EQ(dialogo->ed_dam->Letra(), QStringLiteral("S"));
    EXPECT_EQ(dialogo->ed_tipo_recibo->Letra(), QStringLiteral("B"));
    // The payment order is enabled here, so Enter stops at it, where the other test saw it
    // skipped.
    QTest::keyClick(Foco(), Qt::Key_Return);
    EXPECT_TRUE(Em(Foco(), dialogo->ed_op));
    // Only the combo's letters are taken, in upper case.
    QLineEdit *op = dialogo->ed_op->lineEdit();
    // The selection makes the typed letter replace the old one. "x" is none of the combo's
    // letters, so the "S" survives; "n" is accepted and stored as "N".
    op->selectAll();
    QTest::keyClicks(op, QStringLiteral("x"));
    EXPECT_EQ(dialogo->ed_op->Letra(), QStringLiteral("S"));
    op->selectAll();
    QTest::keyClicks(op, QStringLiteral("n"));
    EXPECT_EQ(dialogo->ed_op->Letra(), QStringLiteral("N"));
    // Nothing is selected this time: the editor already holds "N", so a second letter finds no
    // room even though "s" is a valid one.
    QTest::keyClicks(op, QStringLiteral("s"));
    EXPECT_EQ(dialogo->ed_op->Letra(), QStringLiteral("N")); // one letter
    // Choosing an item puts its letter.
    dialogo->ed_tipo_recibo->setCurrentIndex(2);
    // In Qt setCurrentIndex() doesn't emit activated(), which is kept for a choice made by the
    // user, so the test emits it to act as that choice.
    emit dialogo->ed_tipo_recibo->activated(2);
    EXPECT_EQ(dialogo->ed_tipo_recibo->Letra(), QStringLiteral("S"));
    // Setting the receipt's index moved no focus, so this Enter still starts from the payment
    // order and leads to the DAM.
    QTest::keyClick(Foco(), Qt::Key_Return);
    EXPECT_TRUE(Em(Foco(), dialogo->ed_dam));
    dialogo->grab().save(TestPicturePath(QStringLiteral("imprimir_nota_fiscal_orgao_publico.png")));

    // A double click emits once.
    QSignalSpy aceitos(dialogo.get(), &QDialog::accepted);
    // The first click accepts the dialog and leaves the button disabled, so the second finds
    // nothing to press. The spy is created before both clicks, and its count of 1 is the proof
    // that one invoice would be emitted.
    QTest::mouseClick(dialogo->RzBitBtn1, Qt::LeftButton);
    QTest::mouseClick(dialogo->RzBitBtn1, Qt::LeftButton);
    EXPECT_EQ(aceitos.count(), 1);
    EXPECT_FALSE(dialogo->RzBitBtn1->isEnabled());
    EXPECT_TRUE(dialogo->ImprimirNota);
    // The payment order was enabled, but its letter was changed to "N" above, and the letter
    // decides.
    EXPECT_FALSE(dialogo->ImprimirOp);
    EXPECT_EQ(dialogo->ImprimirTipoRecibo, QStringLiteral("S"));
}

TEST_F(NotaFiscalFormsTest, EscCancelsTheDialog)
{
    NotaParaOrgaoPublico();
    // The first round presses Esc and the second clicks "Cancelar". A new dialog per round keeps
    // the result of one from showing in the other.
    for (const bool noBotao : {false, true}) {
        auto dialogo = Dialogo(2, QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("B"));
        QSignalSpy rejeitados(dialogo.get(), &QDialog::rejected);
        if (noBotao)
            dialogo->RzBitBtn2->click();
        else
            QTest::keyClick(Foco(), Qt::Key_Escape);
        // A QDialog that was never closed also has the result Rejected, so the signal count is
        // what shows that a cancellation took place, and that it happened once.
        EXPECT_EQ(rejeitados.count(), 1);
        EXPECT_EQ(dialogo->result(), QDialog::Rejected);
        EXPECT_FALSE(dialogo->isVisible());
    }
}

namespace {

// Adds to the dialog's fixture the helpers that open the numbering-mode form, read a grid column
// and wait for a reload. It inherits SetUp, so the connection provider and the scripted
// interaction are ready here too.
class NotaNumeracaoFormTest : public NotaFiscalFormsTest {
protected:
    // Gives the form its DAO, entity class and mode, in that order, and then shows it. It returns
    // once the list is open, so a caller may read the grid or press a button at once.
    std::unique_ptr<TFCadTINotaNumeracao> Abrir()
    {
        auto form = std::make_unique<TFCadTINotaNumeracao>();
        form->SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, Connection()));
        form->SetClazz(typeid(TNotaNumeracao));
        form->SetModo(ModoPadraoCadastro);
        form->resize(700, 420);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The wait polls while events are processed, for up to 10 seconds. EXPECT is used and not
        // ASSERT because a fatal assertion can't stand in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    static QStringList Coluna(TFTarvikUIBaseCadastro &form, const QString &coluna)
    {
        QStringList textos;
        // The column is looked up by its name, so the tests don't depend on its position in the
        // grid.
        const int indice = form.view->ColumnByName(coluna);
        QAbstractItemModel *modelo = form.grid->Model();
        // Texts are gathered in the model's row order, which makes a comparison with a list check
        // the sorting as well as the content.
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            textos << modelo->index(linha, indice).data().toString();
        return textos;
    }
    // Waits until loading has ended and the grid has the given number of rows. A failed
    // ASSERT_TRUE ends this helper but not the test that called it.
    void Recarregada(TFCadTINotaNumeracao &form, int linhas)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !form.Logica().Carregando() && form.grid->Model()->rowCount() == linhas; }, 10000));
    }
};

} // namespace

TEST_F(NotaNumeracaoFormTest, ListsTheModesByDescriptionAndKeepsTheCodeOnEdition)
{
    auto form = Abrir();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tabela Interna - Nota Numeração"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")), (QStringList{"AUTOMÁTICA", "MANUAL", "POR DATA"}));
    // The order A, N, D proves the sorting by description, since sorting by code would give A, D,
    // N.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewCOD_NUMERACAO")), (QStringList{"A", "N", "D"}));
    const int codigo = form->view->ColumnByName(QStringLiteral("viewCOD_NUMERACAO"));
    const int descricao = form->view->ColumnByName(QStringLiteral("viewDESCRICAO"));
    EXPECT_EQ(form->view->Column(codigo).Caption, QStringLiteral("CÓDIGO"));
    EXPECT_EQ(form->view->Column(codigo).ContentStyle, QStringLiteral("stTextColorMaroon"));
    EXPECT_EQ(form->view->Column(descricao).Caption, QStringLiteral("DESCRIÇÃO"));
    EXPECT_EQ(form->view->Column(descricao).ContentStyle, QStringLiteral("stTextColorBlue"));
    // The style names checked above must also reach the cells: the maroon style arrives as RGB
    // 128,0,0 and the blue one as 0,0,255.
    EXPECT_EQ(form->grid->Model()->index(0, codigo).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 0, 0));
    EXPECT_EQ(form->grid->Model()->index(0, descricao).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 255));
    EXPECT_EQ(form->ed_codigo->maxLength(), 1);
    EXPECT_EQ(form->ed_descricao->maxLength(), 20);
    EXPECT_EQ(TagDe(form->ed_codigo), 1);
    EXPECT_EQ(TagDe(form->ed_descricao), 1);

    // "MANUAL": the code stays, the description changes.
    form->grid->SetCurrentRow(1);
    // Row indexes start at 0, so current row 1 is "MANUAL", whose code is "N".
    form->btEditar->click();
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("N"));
    // The code identifies the row and the UPDATE to come, so it is shown but locked, and the focus
    // lands on the description.
    EXPECT_FALSE(form->ed_codigo->isEnabled());
    EXPECT_TRUE(form->ed_descricao->isEnabled());
    EXPECT_EQ(Foco(), form->ed_descricao);
    form->ed_descricao->selectAll();
    QTest::keyClicks(form->ed_descricao, QStringLiteral("digitada pelo usuario"));
    // The typed text has 21 characters, so its last "o" is dropped.
    EXPECT_EQ(form->ed_descricao->text(), QStringLiteral("DIGITADA PELO USUARI")); // 20, upper case
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("tabela_nota_numeracao_edicao.png"))));
    // The answer must be queued before the click, because the question is asked and answered while
    // click() is still running.
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // Read from the table and not from the grid, to show that the save reached the database.
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TI_NOTA_NUMERACAO WHERE COD_NUMERACAO = 'N'")).toString(),
              QStringLiteral("DIGITADA PELO USUARI"));
    Recarregada(*form, 3);
    // The new text, "DIGITADA...", still sorts between "AUTOMÁTICA" and "POR DATA", so the codes
    // keep their order.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewCOD_NUMERACAO")), (QStringList{"A", "N", "D"}));
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("tabela_nota_numeracao.png"))));
}

TEST_F(NotaNumeracaoFormTest, ANewModeIsTypedInUpperCaseAndAnExistingCodeIsRefused)
{
    auto form = Abrir();
    form->btNovo->click();
    EXPECT_TRUE(form->ed_codigo->isEnabled());
    QTest::keyClicks(form->ed_codigo, QStringLiteral("xy"));
    // The editor takes one character, so "y" is lost and "x" becomes "X".
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("X"));
    QTest::keyClicks(form->ed_descricao, QStringLiteral("especial"));
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TI_NOTA_NUMERACAO WHERE COD_NUMERACAO = 'X'")).toString(),
              QStringLiteral("ESPECIAL"));
    Recarregada(*form, 4);

    // The key of an existing mode.
    form->btNovo->click();
    // Upper-casing turns "a" into "A", the key of "AUTOMÁTICA", so this insertion collides with an
    // existing row.
    QTest::keyClicks(form->ed_codigo, QStringLiteral("a"));
    QTest::keyClicks(form->ed_descricao, QStringLiteral("outra"));
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    // Fatal on purpose: the next line reads at(0), which needs an entry. The earlier save left the
    // list empty, so the one message belongs to this attempt.
    ASSERT_EQ(UI->Messages().size(), 1);
    EXPECT_TRUE(UI->Messages().at(0).startsWith(QStringLiteral("Não foi possível salvar"))) << qPrintable(UI->Messages().at(0));
    // The refused insertion must leave the existing row with its own description and not overwrite
    // it with "OUTRA".
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TI_NOTA_NUMERACAO WHERE COD_NUMERACAO = 'A'")).toString(),
              QStringLiteral("AUTOMÁTICA"));

    // Both editors are mandatory.
    UI->AnswerQuestion(true);
    // Leaves the refused insertion, with its question answered beforehand. Clear() then drops the
    // old refusal, so the last comparison sees just the message of the empty save.
    form->btCancelar->click();
    UI->Clear();
    form->btNovo->click();
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Preencha todos os campos obrigatórios!")});
}

TEST_F(NotaNumeracaoFormTest, TheRegisteredFormMatchesItsTable)
{
    EXPECT_TRUE(TFormManager::FormClassRegistered(QStringLiteral("TFCadTINotaNumeracao")));
    // The check returns a list of texts, and an empty one means that it found nothing to report
    // between the form and the table on this connection.
    EXPECT_EQ(TFormManager::VerificarCadastro(QStringLiteral("TFCadTINotaNumeracao"), Connection()), QStringList());
}
