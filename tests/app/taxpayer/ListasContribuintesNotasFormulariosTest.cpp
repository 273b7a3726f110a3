// The economic registry list and the invoice workspace opened from their menu items with the real
// registry forms behind their buttons, as a clerk uses them: the taxpayer's sub-lists edited and
// saved from "Novo" and from "Editar", the invoice's "Nova", "Duplicar" and "Editar", and a
// workspace asked for again from the menu brought to front instead of opened twice.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestListaWorkspace.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "UFCadContribuintes.h"
#include "UFCadNotaFiscal.h"
#include "UFCadastroEconomico.h"
#include "UFNotasFiscais.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Fixture for clicking through the real forms. SetUp diverts application exceptions into Erros and
// logs a user in, the helpers press the forms' own buttons and wait for the forms to go away, and
// the tests then compare the database with what was typed. A test ends by expecting Erros to be
// empty, so an exception that the shell would merely show to the clerk still fails it.
class ListasContribuintesNotasTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1280, 800);
        // The lambda captures this, so it may stay installed only as long as the fixture lives;
        // the handler it replaces is kept for TearDown.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // Rethrowing is the way to learn the type behind an exception_ptr: the project's
                // exception gives its Message(), other standard ones their what() text read as
                // UTF-8.
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // Today is asked of the database, not of this machine, because the invoices below are
        // dated with CURRENT_DATE and the two clocks may disagree.
        Hoje = Value(QStringLiteral("select current_date from rdb$database")).toDate();
    }
    void TearDown() override
    {
        // Put back before the fixture is destroyed, otherwise a later exception would be written
        // into a dead Erros.
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    // Both the taxpayer forms and the collection forms are registered, so the invoice buttons open
    // TFCadNotaFiscal itself.
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        RegisterCollectionForms();
        RegisterTaxpayerForms();
    }
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        // A failed ASSERT returns from this helper only; the test that called it is marked as
        // failed but runs on.
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    template <class F> void Fechar(F *AForm)
    {
        // The answer is queued before closing because the question, if it comes, is asked while
        // the close is still running.
        Ui.AnswerQuestion(true);
        FecharAba(AForm);
        // Waits until no form of type F is open at all, so it suits tests that keep one such form
        // at a time.
        EXPECT_TRUE(QTest::qWaitFor([] { return Aberto<F>() == nullptr; }, 10000));
    }
    QString Cnae(int ASalto)
    {
        // ASalto counts the rows to skip: 0 gives the first subclass by CODIGO, 1 the second. The
        // fixed order makes repeated calls agree with each other.
        return Value(QStringLiteral("SELECT FIRST 1 SKIP %1 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")
                         .arg(ASalto))
            .toString();
    }
    // One CNAE and one representative through the bars of their tabs, as typed by the clerk.
    static void AdicionarCnaeERepresentante(TFCadContribuintes &AForm, const QString &ACnae, const QString &ANome)
    {
        // The page is brought up first because a widget on a tab page that is not current reports
        // isVisible() as false, and the check below would fail.
        AForm.PageControlCadastro->setCurrentWidget(AForm.TabCnae);
        ASSERT_TRUE(AForm.btCnaeNovo->isVisible() && AForm.btCnaeNovo->isEnabled());
        AForm.btCnaeNovo->click();
        AForm.ed_cnae->setText(ACnae);
        AForm.btCnaeSalvar->click();
        AForm.PageControlCadastro->setCurrentWidget(AForm.TabRepresentante);
        // If this stops the helper, the CNAE has already been added but the representative has
        // not.
        ASSERT_TRUE(AForm.btRepresentanteNovo->isVisible() && AForm.btRepresentanteNovo->isEnabled());
        AForm.btRepresentanteNovo->click();
        AForm.ed_representante_tipo->setCurrentIndex(0);
        AForm.ed_representante_tipo_pessoa->setCurrentIndex(1);
        AForm.ed_representante_cpf_cnpj->setText(QStringLiteral("11222333000181"));
        AForm.ed_representante_nome->setText(ANome);
        AForm.btRepresentanteSalvar->click();
    }
    // Saves: the question answered Yes; the form closes and the list takes it back.
    template <class F> void Salvar(F *AForm)
    {
        // Queued ahead of the click, since the question is asked from inside the click and nothing
        // could answer it afterwards.
        Ui.AnswerQuestion(true);
        AForm->btSalvar->click();
        // A save that is refused leaves the form open; the messages shown so far are then printed
        // with the failure and tell why.
        EXPECT_TRUE(QTest::qWaitFor([] { return Aberto<F>() == nullptr; }, 10000)) << Ui.Messages().join('|').toStdString();
    }

    // Texts of the exceptions that reached the handler, in order. No test of this fixture clears
    // it, so an early error is still there at the final check.
    QStringList Erros;
    QDate Hoje;

private:
    // The handler that was in force before SetUp.
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST_F(ListasContribuintesNotasTest, TheTaxpayersSubListsAreEditedAndSavedFromNewAndFromEdit)
{
    // Two different codes: the new taxpayer gets the first, the edited one the second.
    const QString cnae1 = Cnae(0), cnae2 = Cnae(1);
    // Any code but '02', so a taxpayer standing at '02' has to change for the STATUS check at the
    // end to pass.
    const QString situacao =
        Value(QStringLiteral("SELECT FIRST 1 CODIGO FROM TI_SITUACAO_CADASTRAL WHERE CODIGO <> '02' ORDER BY CODIGO")).toString();
    const QString motivo = Value(QStringLiteral("SELECT FIRST 1 CODIGO FROM TI_MOTIVO_SITUACAO_CADASTRAL ORDER BY CODIGO")).toString();
    // Both codes come from the same ordered query, so a second one implies a first.
    ASSERT_FALSE(cnae2.isEmpty());
    ASSERT_FALSE(situacao.isEmpty());
    TMenuPrincipal menu;
    auto *lista = AbrirPeloMenu<TFCadastroEconomico>(menu, QStringLiteral("MenuCadastroEconomico"));
    ASSERT_TRUE(lista);
    Esperar(*lista);

    // "Novo": the CNAE and representative bars are there; the new taxpayer is saved with them.
    lista->bt_inserir->click();
    auto *novo = Aberto<TFCadContribuintes>();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->Logica().State(), insert);
    novo->ed_tipo->setCurrentIndex(0);
    novo->ed_cpf_cnpj->setText(QStringLiteral("111.444.777-35"));
    novo->ed_nome->setText(QStringLiteral("JOAO DA LISTA"));
    novo->ed_autonomo->setCurrentIndex(1);
    novo->ed_servico->setText(QStringLiteral("1"));
    // The index is looked up in the form's own list of states, so the test does not depend on
    // their order.
    novo->PaginaEndereco->ed_uf->setCurrentIndex(TFCadContribuintes::Ufs.indexOf(QStringLiteral("BA")));
    novo->PaginaEndereco->ed_cidade->setText(QStringLiteral("2927408"));
    novo->PaginaEndereco->ed_logradouro->setText(QStringLiteral("1"));
    novo->PaginaEndereco->ed_bairro->setText(QStringLiteral("1"));
    novo->PaginaEndereco->ed_numero->setText(QStringLiteral("10"));
    novo->PaginaEndereco->ed_cep->setText(QStringLiteral("40020000"));
    // c refers to the entity held by the open form: it is used before Salvar closes that form and
    // not after. The street and district keys are set on it directly, beside the text typed in
    // their fields.
    auto &c = static_cast<TContribuinte &>(*novo->Objeto());
    c.Logradouro.SetKey(1);
    c.Bairro.SetKey(1);
    AdicionarCnaeERepresentante(*novo, cnae1, QStringLiteral("SOCIA NOVA LTDA"));
    // The row is in the form's grid already, before the taxpayer itself is saved.
    EXPECT_EQ(novo->cdsCnae->rowCount(), 1);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_economico_novo_representantes.png"))));
    Salvar(novo);
    // The key is found by the name typed above. With no such row toInt() gives 0 and the next line
    // stops the test.
    const int id = Value(QStringLiteral("SELECT ID_CONTRIBUINTE FROM TB_CONTRIBUINTE WHERE NOME = 'JOAO DA LISTA'")).toInt();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT CNAE FROM TB_CONTRIBUINTE_CNAE WHERE CONTRIBUINTE_ID = %1").arg(id)).toString(), cnae1);
    EXPECT_EQ(Value(QStringLiteral("SELECT NOME_RAZAO_SOCIAL FROM TB_CONTRIBUINTE_REPRESENTANTE WHERE CONTRIBUINTE_ID = %1").arg(id)).toString(),
              QStringLiteral("SOCIA NOVA LTDA"));

    // "Editar" of an existing taxpayer: all three bars; a CNAE, a representative and a situation
    // entry are saved with it.
    Esperar(*lista);
    // Chosen by key and not by position, because the taxpayer just added may have shifted the
    // rows.
    Selecionar(*lista, QStringLiteral("ID_CONTRIBUINTE"), 1);
    lista->bt_editar->click();
    auto *edicao = Aberto<TFCadContribuintes>();
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Logica().State(), edit);
    edicao->ed_autonomo->setCurrentIndex(1);
    // Taxpayer 1 may already have CNAEs, so the check after saving is relative: one more than this
    // count.
    const int cnaesAntes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_CNAE WHERE CONTRIBUINTE_ID = 1")).toInt();
    AdicionarCnaeERepresentante(*edicao, cnae2, QStringLiteral("SOCIO EDITADO LTDA"));
    edicao->PageControlCadastro->setCurrentWidget(edicao->TabSituacao);
    ASSERT_TRUE(edicao->btSituacaoCadastralNova->isVisible() && edicao->btSituacaoCadastralNova->isEnabled());
    edicao->btSituacaoCadastralNova->click();
    edicao->ed_situacao_cadastral->setText(situacao);
    edicao->ed_motivo_situacao_cadastral->setText(motivo);
    edicao->ed_situacao_cadastral_observacao->setText(QStringLiteral("PELA LISTA"));
    edicao->btSituacaoCadastralSalvar->click();
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_economico_editar_situacao.png"))));
    Salvar(edicao);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_CNAE WHERE CONTRIBUINTE_ID = 1")).toInt(), cnaesAntes + 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_REPRESENTANTE WHERE CONTRIBUINTE_ID = 1 AND "
                                   "NOME_RAZAO_SOCIAL = 'SOCIO EDITADO LTDA'"))
                  .toInt(),
              1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_SITUACAO WHERE OBSERVACAO = 'PELA LISTA'")).toInt(), 1);
    // The new situation entry must also reach the taxpayer's own row: STATUS now holds the code
    // typed on the situation tab.
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1")).toString(), situacao);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasContribuintesNotasTest, InvoicesNewDuplicateAndEditThroughTheWorkspaceButtons)
{
    // The launch date lies two days back so that the copy, dated today, can be told from the
    // original. ISS_VALOR follows from the other columns: 5 percent of 1234.5 is 61.725, stored as
    // 61.73.
    ExecutarSql(QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                               "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, "
                               "VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, "
                               "STATUS) VALUES (11, 11, '001', CURRENT_DATE - 2, CURRENT_DATE + 10, 2, 1, 1, 0, 'B', "
                               "1234.5, 1234.5, 6, 'P', 1234.5, 5, 61.73, 'L')"));
    TMenuPrincipal menu;
    auto *lista = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(lista);
    Esperar(*lista);

    lista->bt_inserir->click();
    auto *nova = Aberto<TFCadNotaFiscal>();
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->Logica().State(), insert);
    EXPECT_EQ(nova->ed_data_emissao->Date(), Hoje);
    // A new invoice starts without a provider, in contrast to the duplicate below.
    EXPECT_TRUE(nova->ed_prestador->text().isEmpty());
    Fechar(nova);

    Selecionar(*lista, QStringLiteral("ID_NOTA_FISCAL"), 11);
    // A duplicate opens in the insert state like a new invoice and takes today's date, but it
    // carries over the parties of invoice 11: provider 2 and taker 1.
    lista->bt_duplicar->click();
    auto *copia = Aberto<TFCadNotaFiscal>();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->Logica().State(), insert);
    EXPECT_EQ(copia->ed_data_emissao->Date(), Hoje);
    EXPECT_EQ(copia->ed_prestador->text(), QStringLiteral("2"));
    EXPECT_EQ(copia->ed_tomador->text(), QStringLiteral("1"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_notas_duplicar.png"))));
    Fechar(copia);

    // Selected again, since closing an unsaved insertion can leave the list on another row.
    Selecionar(*lista, QStringLiteral("ID_NOTA_FISCAL"), 11);
    lista->bt_editar->click();
    auto *edicao = Aberto<TFCadNotaFiscal>();
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Logica().State(), edit);
    // The entity carries the stored key, so this is invoice 11 itself and not another copy.
    EXPECT_EQ(std::dynamic_pointer_cast<TNotaFiscal>(edicao->Objeto())->IdNotaFiscal, 11);
    // Editing keeps the stored launch date, CURRENT_DATE - 2, and does not renew it to today.
    EXPECT_EQ(edicao->ed_data_emissao->Date(), Hoje.addDays(-2));
    Fechar(edicao);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasContribuintesNotasTest, AWorkspaceAskedAgainFromTheMenuComesToFrontInsteadOfASecondCopy)
{
    TMenuPrincipal menu;
    auto *notas = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(notas);
    auto *economico = AbrirPeloMenu<TFCadastroEconomico>(menu, QStringLiteral("MenuCadastroEconomico"));
    ASSERT_TRUE(economico);
    QMdiArea *area = TFormManager::GetInstance()->MdiArea();
    // The economic list, opened last, has to be in front now; otherwise finding the invoices in
    // front later would prove nothing.
    ASSERT_EQ(area->activeSubWindow()->widget(), economico);

    // The same pointer comes back: the menu item returned the open workspace.
    EXPECT_EQ(AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal")), notas);
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(area->activeSubWindow()->widget(), notas);
    // The form manager's own list is counted as well as the sub-windows, so a second copy without
    // a window would also be noticed.
    int copias = 0;
    for (QWidget *aberto : TFormManager::GetInstance()->Forms())
        copias += qobject_cast<TFNotasFiscais *>(aberto) ? 1 : 0;
    EXPECT_EQ(copias, 1);

    // Its tab closed, it opens anew.
    Esperar(*notas);
    // The workspace is the widget inside a QMdiSubWindow, so its parent is what has to be closed.
    // The pointer notas is not used after this.
    qobject_cast<QMdiSubWindow *>(notas->parentWidget())->close();
    // Both sides must have let go, the form manager and the MDI area, before the menu is asked
    // again; otherwise it could still find the old workspace.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Aberto<TFNotasFiscais>() == nullptr && area->subWindowList().size() == 1; },
                                10000));
    // The new pointer is not compared with notas, because a new object may well be given the
    // address of a deleted one. The window count shows the reopening instead.
    auto *outra = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(outra);
    EXPECT_EQ(area->subWindowList().size(), 2);
    EXPECT_EQ(area->activeSubWindow()->widget(), outra);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}
