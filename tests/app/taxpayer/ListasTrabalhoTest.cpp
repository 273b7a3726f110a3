// The invoice workspace and the economic registry list on copies of the shared fixture, opened from
// their menu items with the shell's real access control: buttons by the current row, counters over
// the filtered listing, the invoice form registered for TNotaFiscal (a small stand-in here), the
// emission's print options at once after a save, the taxpayer deletion and the permission error.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "UFCadContribuintes.h"
#include "UFCadastroEconomico.h"
#include "UFFiltroSimples.h"
#include "UFImprimirNotaFiscal.h"
#include "UFNotasFiscais.h"
#include "UFuncoes.Relatorios.h"
#include "uCollectionRegistrar.h"

#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <tuple>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Stands in for the invoice registry form: "saves" by inserting a row for its entity when told to.
class TFListaNotaFormTeste : public TFTarvikUIBaseCadastro {
public:
    // Nothing beyond the base form but the title and the object name. The row of a "saved" invoice
    // is inserted by the test, which then sets its key on the form's entity.
    explicit TFListaNotaFormTeste(QWidget *AParent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Nota Fiscal"), AParent)
    {
        setObjectName(QStringLiteral("FCadNotaFiscal"));
    }
};

// Fixture for the two workspaces with a light invoice form. Tests write rows straight into the
// database, reload the list with AtualizarDados, wait with Esperar, and then compare grid, buttons
// and counters with those rows. Exceptions that reach the application handler are gathered in
// Erros, which some tests expect to be empty and others to hold one exact message.
class ListasTrabalhoTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        RegisterCollectionClasses();
        Janela.resize(1280, 720);
        // Captures this, so TearDown has to restore the former handler before the fixture goes
        // away.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
    }
    void TearDown() override
    {
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        // The workspace resolves the revenue service: its class joins the container here, since
        // a test run alone has no earlier test that registered it.
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        TFormManager::RegisterCadastroClass<TNotaFiscal, TFListaNotaFormTeste>(TFNotasFiscais::FormularioNota);
    }

    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        // Returns at once when no load is running, so it must be called after the step that starts
        // one. A load still running after 15 seconds fails the test, which then goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        // One more round of events lets updates queued by the end of the load arrive before the
        // caller looks at buttons and counters.
        QCoreApplication::processEvents();
    }
    // An invoice of the server's current month, launched unless told otherwise.
    void NovaNotaDoMes(int AId, int APrestador, const QString &AStatus)
    {
        // The first argument fills both %1 markers, key and automatic code; %2 is the provider and
        // %3 the status, while the taker is fixed at taxpayer 1. NovaNotaDoMes(10, 2, "C") gives
        // invoice 10 of provider 2 with status C. An open list shows the row only after it is
        // reloaded.
        ExecutarSql(
            QStringLiteral("INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                           "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, "
                           "VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, STATUS) "
                           "VALUES (%1, %1, '001', CURRENT_DATE, CURRENT_DATE + 10, %2, 1, 1, 0, 'B', 1234.5, 1234.5, 6, "
                           "'P', 1234.5, 5, 61.73, '%3')")
                .arg(AId)
                .arg(APrestador)
                .arg(AStatus));
    }
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        // A failed ASSERT leaves this helper but not the calling test, which runs on without the
        // row.
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    QString StatusDaNota(int AId)
    {
        // Read from the table and not from the grid, so it tells what was stored even when the
        // list has not been reloaded.
        return Value(QStringLiteral("select status from tb_nota_fiscal where id_nota_fiscal = %1").arg(AId)).toString();
    }
    static void SelecionarId(TFTarvikUIBaseLista &AForm, const QString &ACampo, int AId)
    {
        AForm.grid()->Locate(ACampo, AId);
        // The current row may follow Locate with a delay, and buttons and menus depend on it, so
        // the helper returns when the list reports the wanted key. A key that the list does not
        // hold fails here after 10 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(ACampo).toInt() == AId; }, 10000));
    }
    // The invoice form the workspace opened last.
    static TFTarvikUIBaseCadastro *FormNota()
    {
        TFTarvikUIBaseCadastro *ultimo = nullptr;
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *f = dynamic_cast<TFListaNotaFormTeste *>(aberto))
                ultimo = f;
        return ultimo;
    }
    // Closes it and waits until the workspace took it back.
    void FecharNota(TFTarvikUIBaseCadastro *ANota, bool AInsercao = false)
    {
        // Only a form in insertion asks before closing, and the answer has to be waiting before
        // close() is called.
        if (AInsercao)
            Ui.AnswerQuestion(true); // "Cancelar a inserção de dados?"
        ANota->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return FormNota() == nullptr; }, 10000));
    }
    static QStringList Contadores(const TFTarvikUIBaseLista &AForm, int AQuantos)
    {
        // The texts are gathered into one list so that a single comparison covers all counters and
        // a failure prints them together.
        QStringList textos;
        for (int i = 0; i < AQuantos; ++i)
            textos << AForm.Contador(i)->text();
        return textos;
    }

    // Exception texts in order of arrival. Tests that provoke errors clear it between steps so
    // that each step is judged alone.
    QStringList Erros;

private:
    // The handler found by SetUp, given back by TearDown.
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST_F(ListasTrabalhoTest, TheInvoiceWorkspaceFollowsTheCurrentRowAndCountsTheFilteredList)
{
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuNotaFiscal")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));

    // The fixture's only invoice is of 2024: the current month's list is empty.
    TFNotasFiscais *form = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Notas Fiscais"));
    EXPECT_EQ(form->grid()->Model()->rowCount(), 0);
    EXPECT_TRUE(form->bt_inserir->isEnabled());
    // With no current row, the four actions that need an invoice are off; only the insertion,
    // checked above, stays on.
    for (QPushButton *botao : {form->bt_duplicar, form->bt_editar, form->bt_cancelar, form->bt_emitir})
        EXPECT_FALSE(botao->isEnabled()) << botao->objectName().toStdString();
    EXPECT_EQ(Contadores(*form, 3), (QStringList{QStringLiteral("Notas Canceladas = 0"), QStringLiteral("Notas Emitidas = 0"),
                                                 QStringLiteral("Notas Lançadas = 0")}));
    // popup() announces the menu before showing it, which is the moment for its items to be
    // brought up to date, and returns at once, so they can be read while it is open.
    form->PopupMenu1()->popup(QPoint(10, 10));
    EXPECT_TRUE(form->MenuIncluir->isEnabled());
    EXPECT_FALSE(form->MenuEditar->isEnabled());
    form->PopupMenu1()->hide();

    // Chosen to give different counts with and without the later filter: one C, one E and two L in
    // all, while provider 2 has one of each and provider 1 only invoice 12.
    NovaNotaDoMes(10, 2, QStringLiteral("C"));
    NovaNotaDoMes(11, 2, QStringLiteral("E"));
    NovaNotaDoMes(12, 1, QStringLiteral("L"));
    NovaNotaDoMes(13, 2, QStringLiteral("L"));
    // The rows were inserted behind the workspace's back, so it has to be told to load again.
    form->AtualizarDados();
    Esperar(*form);
    EXPECT_EQ(form->grid()->Model()->rowCount(), 4);
    EXPECT_EQ(Contadores(*form, 3), (QStringList{QStringLiteral("Notas Canceladas = 1"), QStringLiteral("Notas Emitidas = 1"),
                                                 QStringLiteral("Notas Lançadas = 2")}));
    // Newest number first on the same day; the first row is current.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(), 13);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("PRESTADOR_CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("TOMADOR_CPF_CNPJ")).toString(), QStringLiteral("529.982.247-25"));

    // A cancelled invoice: no emission, the cancel button undoes, the edit opens it read-only.
    SelecionarId(*form, QStringLiteral("ID_NOTA_FISCAL"), 10);
    EXPECT_FALSE(form->bt_emitir->isEnabled());
    EXPECT_TRUE(form->bt_editar->isEnabled());
    EXPECT_EQ(form->bt_cancelar->text(), QStringLiteral("Desfazer Cancelamento"));
    const QModelIndex situacao = form->grid()->Model()->index(form->grid()->CurrentRow(), 0);
    // Column 0 carries the situation as a background colour; red marks the cancelled invoice.
    EXPECT_EQ(situacao.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    form->PopupMenu1()->popup(QPoint(10, 10));
    EXPECT_FALSE(form->MenuCancelar->isEnabled());
    // The menu is stricter than the button: bt_editar stays enabled for a cancelled invoice, while
    // MenuEditar is off.
    EXPECT_FALSE(form->MenuEditar->isEnabled());
    EXPECT_TRUE(form->MenuDuplicar->isEnabled());
    form->PopupMenu1()->hide();
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_notas_fiscais.png"))));

    form->bt_editar->click();
    QCoreApplication::processEvents();
    auto *nota = FormNota();
    ASSERT_TRUE(nota);
    EXPECT_EQ(nota->windowTitle(), QStringLiteral("Visualização de Nota Fiscal   [NOTA CANCELADA]"));
    // Opened for viewing: the visualisation flag is set and the button panel is left out, so the
    // form offers no save.
    EXPECT_TRUE(nota->Modo().testFlag(modoVisualizacao));
    EXPECT_FALSE(nota->Modo().testFlag(pnlBotoes));
    EXPECT_EQ(std::static_pointer_cast<TNotaFiscal>(nota->Objeto())->IdNotaFiscal, 10);
    FecharNota(nota);
    Esperar(*form);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(), 10) << "the edited invoice stays selected";

    SelecionarId(*form, QStringLiteral("ID_NOTA_FISCAL"), 12);
    EXPECT_TRUE(form->bt_emitir->isEnabled());
    // text() returns the caption with its mnemonic mark, hence the "&" in the expected value.
    EXPECT_EQ(form->bt_cancelar->text(), QStringLiteral("&Cancelar Nota"));

    // A filter on one provider: the three counters count only its invoices.
    TcxGridManager::GetInstance().AddFilter(form->view(), QStringLiteral("ID_PRESTADOR"), 2, toIgual);
    // The filter shows in the list only after a reload. It drops invoice 12 of provider 1 and
    // leaves 10, 11 and 13: three rows, one for each counter.
    form->AtualizarDados();
    Esperar(*form);
    EXPECT_EQ(form->grid()->Model()->rowCount(), 3);
    EXPECT_EQ(Contadores(*form, 3), (QStringList{QStringLiteral("Notas Canceladas = 1"), QStringLiteral("Notas Emitidas = 1"),
                                                 QStringLiteral("Notas Lançadas = 1")}));
    // The expected export name is built from the name stored in tb_parametros, so the test does
    // not depend on what the fixture has there.
    EXPECT_EQ(form->NomeExportacao(), QStringLiteral("NOTAS FISCAIS - ") +
                                          Value(QStringLiteral("select nome from tb_parametros")).toString());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasTrabalhoTest, SavingANewInvoiceOpensItsPrintOptionsAndClosingUnsavedGoesToTheFirstRow)
{
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    // With the newest number first, 11 is the first row. The test selects 10 beforehand, so ending
    // on 11 shows that the list really moved.
    NovaNotaDoMes(10, 2, QStringLiteral("E"));
    NovaNotaDoMes(11, 2, QStringLiteral("L"));
    TFNotasFiscais *form = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(form);
    Esperar(*form);
    SelecionarId(*form, QStringLiteral("ID_NOTA_FISCAL"), 10);

    // Closed without saving: back on the first row.
    form->bt_inserir->click();
    QCoreApplication::processEvents();
    auto *nota = FormNota();
    ASSERT_TRUE(nota);
    EXPECT_TRUE(nota->Modo().testFlag(modoInsercao));
    // The entity never received a key, which is how this closing differs from the saved one below.
    FecharNota(nota, true);
    Esperar(*form);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(), 11);

    // Saved: the print options of that invoice at once.
    form->bt_inserir->click();
    QCoreApplication::processEvents();
    nota = FormNota();
    ASSERT_TRUE(nota);
    // Plays the part of the save: the row is put into the table here, and the next line gives its
    // key to the form's entity, where the workspace finds it when the form closes. Key 5 is below
    // 10 and 11, so the invoice is not the first row and being selected afterwards cannot be
    // chance.
    NovaNotaDoMes(5, 1, QStringLiteral("L"));
    std::static_pointer_cast<TNotaFiscal>(nota->Objeto())->IdNotaFiscal = 5;
    // Stays 0 if the print options never appear, and the comparison with 5 then fails.
    int opcoesDaNota = 0;
    // The print options are a modal dialog opened during the closing below, which keeps the test's
    // own code from going on. A timer still fires inside the dialog's event loop, so it must be
    // running before the form is closed.
    QTimer fechar;
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        // A tick that finds no modal window, or one of another type, does nothing and leaves it to
        // the next tick 50 ms later.
        if (auto *opcoes = qobject_cast<TFImprimirNotaFiscal *>(QApplication::activeModalWidget())) {
            opcoesDaNota = opcoes->NotaId;
            opcoes->reject();
        }
    });
    fechar.start(50);
    FecharNota(nota, true);
    // Stopped at once so that it cannot dismiss a dialog that belongs to a later step.
    fechar.stop();
    EXPECT_EQ(opcoesDaNota, 5);
    Esperar(*form);
    // The list had to be reloaded for this: invoice 5 was inserted after its first load.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(), 5) << "the saved invoice is selected";
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasTrabalhoTest, AUserWithoutTheCancelKeyGetsThePermissionErrorAndTheInvoiceStays)
{
    NovaNotaDoMes(10, 2, QStringLiteral("L"));
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    // Opened directly through the form manager, so the menu item's own access rule plays no part
    // and the test looks at the buttons alone.
    auto *form = qobject_cast<TFNotasFiscais *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFNotasFiscais")));
    ASSERT_TRUE(form);
    Esperar(*form);
    // A launched invoice has to be current: on an empty list four of the five buttons are
    // disabled, and click() does nothing on a disabled button.
    ASSERT_EQ(form->ValorAtual(QStringLiteral("ID_NOTA_FISCAL")).toInt(), 10);
    for (QPushButton *botao : {form->bt_cancelar, form->bt_emitir, form->bt_editar, form->bt_duplicar, form->bt_inserir}) {
        // Cleared for each button, so the size of 1 below means exactly one error from this click
        // and none left from the one before.
        Erros.clear();
        botao->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(Erros.size(), 1) << botao->objectName().toStdString();
        // Only the beginning of the message is compared; what follows it may differ from action to
        // action.
        EXPECT_TRUE(Erros.at(0).startsWith(QStringLiteral("Você não tem permissão para executar essa ação!")))
            << Erros.at(0).toStdString();
    }
    // The refusal came before any change: the row still has the status it was inserted with.
    EXPECT_EQ(StatusDaNota(10), QStringLiteral("L"));
    EXPECT_EQ(FormNota(), nullptr) << "no invoice form opened";
}

// The reason is asked in the workspace's box; the service refuses a short one and the handler shows it.
TEST_F(ListasTrabalhoTest, TheCancelButtonAsksTheReasonAndCancelsOrUndoes)
{
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    NovaNotaDoMes(12, 1, QStringLiteral("L"));
    TFNotasFiscais *form = AbrirPeloMenu<TFNotasFiscais>(menu, QStringLiteral("MenuNotaFiscal"));
    ASSERT_TRUE(form);
    Esperar(*form);
    SelecionarId(*form, QStringLiteral("ID_NOTA_FISCAL"), 12);

    // Forgets the dialogs recorded so far, so the counts below cover this click alone.
    Ui.Clear();
    // The blanks matter. The text has 16 characters with them and 12 without, so it is refused
    // only if the minimum of 15 is applied to the trimmed reason.
    Ui.AnswerText(QStringLiteral("  curto demais  "));
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Erros, QStringList{QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")});
    EXPECT_EQ(StatusDaNota(12), QStringLiteral("L"));
    // The box was shown once: a refused reason does not make the workspace ask again by itself.
    const auto caixas = Ui.Shown(TScriptedUserInteraction::TKind::Text);
    ASSERT_EQ(caixas.size(), 1u);
    EXPECT_EQ(caixas[0].Title, QStringLiteral("Cancelamento de Nota Fiscal"));
    EXPECT_EQ(caixas[0].Text, QStringLiteral("Informe o motivo do cancelamento: "));
    EXPECT_EQ(caixas[0].MaxLength, 255);

    Erros.clear();
    Ui.Clear();
    // 23 characters, enough for the minimum.
    Ui.AnswerText(QStringLiteral("nota emitida por engano"));
    form->bt_cancelar->click();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(StatusDaNota(12), QStringLiteral("C"));
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Nota Fiscal Cancelada!")});

    // The same button undoes: back to "L" without DAMs.
    SelecionarId(*form, QStringLiteral("ID_NOTA_FISCAL"), 12);
    // The caption follows the reloaded row, so this also shows that the list has seen the new
    // status. It has to hold before the click, since the same button would otherwise cancel.
    ASSERT_EQ(form->bt_cancelar->text(), QStringLiteral("Desfazer Cancelamento"));
    Ui.Clear();
    Ui.AnswerText(QStringLiteral("cancelamento feito por engano"));
    form->bt_cancelar->click();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(StatusDaNota(12), QStringLiteral("L"));
    // The box has its own title when undoing, although the same button opened it.
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Text).at(0).Title, QStringLiteral("Desfazer Cancelamento de Nota Fiscal"));
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Cancelamento da Nota Fiscal desfeito!")});
}

TEST_F(ListasTrabalhoTest, TheEconomicListCountsTheActiveAndDeletesOnlyWhenConfirmed)
{
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuCadastroEconomico")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    // Taxpayer 1 leaves status '02', the one counted as active, so that the counter, 2, differs
    // from the number of rows, 3.
    ExecutarSql(QStringLiteral("update tb_contribuinte set status = '03' where id_contribuinte = 1"));
    // Taxpayer 3 is there to be deleted: this test gives it no invoice or permit that would refer
    // to it. It is inserted before the list opens and so belongs to the first load.
    ExecutarSql(QStringLiteral(
        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, INSCRICAO_MUNICIPAL, ID_LOGRADOURO, "
        "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) VALUES (3, 'F', "
        "'11144477735', 'ANTONIO SEM VINCULOS', '00000003', 1, '5', 1, '40020000', 1, '02', 7, 'N')"));
    TFCadastroEconomico *form = AbrirPeloMenu<TFCadastroEconomico>(menu, QStringLiteral("MenuCadastroEconomico"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro Econômico"));
    // An ASSERT because the loop below reads rows 0 to 2 without checking that they exist.
    ASSERT_EQ(form->grid()->Model()->rowCount(), 3);
    // The column is found by its field name, so moving columns in the grid does not disturb the
    // test.
    const int nome = form->view()->ColumnByField(QStringLiteral("NOME"));
    QStringList nomes;
    for (int i = 0; i < 3; ++i)
        nomes << form->grid()->Model()->Value(i, nome).toString();
    // The list opens in order of name, not of key: taxpayer 3 comes first.
    EXPECT_EQ(nomes, (QStringList{QStringLiteral("ANTONIO SEM VINCULOS"), QStringLiteral("MARIA DA SILVA"),
                                  QStringLiteral("PADARIA BOM PÃO LTDA")}));
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("Contribuintes Ativos = 2"));
    // The suspended taxpayer's situation in red, the active ones in green; the permit of taxpayer 2.
    SelecionarId(*form, QStringLiteral("ID_CONTRIBUINTE"), 1);
    EXPECT_EQ(form->grid()->Model()->index(form->grid()->CurrentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::red));
    // A taxpayer without a permit still has its row; the permit's columns are simply null.
    EXPECT_TRUE(form->ValorAtual(QStringLiteral("ALV_DATA_LANCAMENTO")).isNull());
    SelecionarId(*form, QStringLiteral("ID_CONTRIBUINTE"), 2);
    EXPECT_EQ(form->grid()->Model()->index(form->grid()->CurrentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0, 128, 0));
    EXPECT_FALSE(form->ValorAtual(QStringLiteral("ALV_DATA_LANCAMENTO")).isNull());
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CPF_CNPJ_FORMATADO")).toString(), QStringLiteral("11.222.333/0001-81"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_cadastro_economico.png"))));

    // A filter counts the active ones of the filtered list only.
    TcxGridManager::GetInstance().AddFilter(form->view(), QStringLiteral("TIPO"), QStringLiteral("F"), toIgual);
    // Type F leaves taxpayers 1 and 3. Taxpayer 1 was given '03' above, so just one of the two
    // rows counts as active.
    form->AtualizarDados();
    Esperar(*form);
    EXPECT_EQ(form->grid()->Model()->rowCount(), 2);
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("Contribuintes Ativos = 1"));

    // No changes nothing; Yes deletes, reloads and tells.
    SelecionarId(*form, QStringLiteral("ID_CONTRIBUINTE"), 3);
    // Each answer is queued before its click, because the question is asked and answered while the
    // click is still being handled.
    Ui.AnswerQuestion(false);
    form->bt_excluir->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    EXPECT_EQ(Ui.Shown().at(0).Title, QStringLiteral("Confirmação"));
    EXPECT_EQ(Ui.Shown().at(0).Text, QStringLiteral("Excluir o contribuinte selecionado?"));
    EXPECT_EQ(Ui.Shown().at(0).Default, bYes);
    // Counted in the table, where the filter plays no part: all three taxpayers are still there
    // after the No.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_contribuinte")).toInt(), 3);
    Ui.AnswerQuestion(true);
    form->bt_excluir->click();
    QCoreApplication::processEvents();
    Esperar(*form);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_contribuinte where id_contribuinte = 3")).toInt(), 0);
    // The filter is still in force after the reload, so only taxpayer 1 is listed; taxpayer 2
    // remains in the table.
    EXPECT_EQ(form->grid()->Model()->rowCount(), 1);
    // The messages were not cleared between the two clicks, so a single one also shows that the
    // refused deletion announced nothing.
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Contribuinte excluído!")});
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();

    // The locate dialog offers the list's four items.
    auto localizar = form->CriarLocalizador();
    QStringList itens;
    for (const auto &item : localizar->FiltroSQL()->Items())
        itens << item.Caption;
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Código"), QStringLiteral("Tipo"), QStringLiteral("CPF / CNPJ"),
                                  QStringLiteral("Nome do Contribuinte")}));
}

// The economic list, the taxpayer form's grid and the taxpayer prints read the last permit through a
// join and punctuate the number by its length in the statement itself: every row shows what the
// procedures contribuinte_ultimo_alvara and cpf_cnpj give, with permits on the same day told apart
// by the newer key and numbers of every length.
TEST_F(ListasTrabalhoTest, TheEconomicListShowsTheLastPermitAndTheNumberAsTheProceduresGiveThem)
{
    // A second permit type, so that the description in the result tells which of the two permits
    // of the same day was taken.
    ExecutarSql(QStringLiteral("INSERT INTO TB_ALVARA_TIPO (ID_TIPO_ALVARA, DESCRICAO) VALUES (2, 'ALVARÁ SANITÁRIO')"));
    // Lengths 11 and 14 are the ones punctuated as CPF and CNPJ; 8 digits and an empty number
    // cover the lengths that fit neither.
    const QList<std::pair<int, const char *>> numeros = {{10, "12345678909"}, {11, "45997418000153"}, {12, "12345678"}, {13, ""}};
    // The key fills all the %1 markers, so taxpayer 10 is also named "CONTRIBUINTE 10" and
    // registered under '10'.
    for (const auto &[id, numero] : numeros)
        ExecutarSql(QStringLiteral(
                        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, INSCRICAO_MUNICIPAL, ID_LOGRADOURO, "
                        "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) VALUES (%1, "
                        "'J', '%2', 'CONTRIBUINTE %1', '%1', 1, '5', 1, '40020000', 1, '02', 7, 'N')")
                        .arg(id)
                        .arg(QLatin1String(numero)));
    // Taxpayer 10: two permits on the newest day (the greater key wins) and an older one; 11: one.
    const QList<std::tuple<int, int, int, const char *>> alvaras = {
        {50, 10, 1, "2024-01-10"}, {52, 10, 2, "2024-03-01"}, {51, 10, 1, "2024-03-01"}, {53, 11, 1, "2023-05-02"}};
    // For taxpayer 10, permit 52 is inserted before 51 on the same date. A query that simply took
    // the last row inserted would return 51 and be caught.
    for (const auto &[id, contribuinte, tipo, data] : alvaras)
        ExecutarSql(QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                                   "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, STATUS) VALUES (%1, %2, %3, DATE '%4', DATE '%4', "
                                   "DATE '%4', DATE '2030-12-31', 'E')")
                        .arg(id)
                        .arg(contribuinte)
                        .arg(tipo)
                        .arg(QLatin1String(data)));
    // Turns a query of four columns into one text per row, such as "12|||", with the date in ISO
    // form and nulls as empty text. Columns are read by position, so statements that name them
    // differently can be compared.
    const auto linhas = [this](const QString &ASql) {
        QSqlQuery sql(SqlConnection().Database());
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // failed statement the loop finds no rows, and the empty list fails the comparisons too.
        EXPECT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
        QStringList resultado;
        // The four values go into one arg() call, which replaces the markers in a single pass; a
        // percent sign inside a value is not mistaken for a marker.
        while (sql.next())
            resultado << QStringLiteral("%1|%2|%3|%4").arg(sql.value(0).toString(), sql.value(1).toDate().toString(Qt::ISODate),
                                                           sql.value(2).toString(), sql.value(3).toString());
        return resultado;
    };
    // The reference result, one procedure call per taxpayer. The left joins with an always true
    // condition keep a taxpayer for which a procedure returns no row.
    const QStringList porProcedimentos =
        linhas(QStringLiteral("select c.id_contribuinte, ua.data_lancamento, ua.tipo_alvara, f.retorno "
                              "from tb_contribuinte c left join contribuinte_ultimo_alvara(c.id_contribuinte) ua "
                              "on (1 = 1) left join cpf_cnpj(c.cpf_cnpj) f on (1 = 1) order by 1"));
    // The statement under test is wrapped as a derived table and ordered by key, which puts its
    // rows in the same order as the reference.
    const QString relatorio = QStringLiteral("select id_contribuinte, alv_data_lancamento, alv_tipo_alvara, cpf_cnpj_formatado "
                                             "from (%1) order by 1");
    const QStringList lista = linhas(relatorio.arg(TFCadastroEconomico::SqlContribuintes()));
    EXPECT_EQ(lista, porProcedimentos);
    EXPECT_EQ(linhas(relatorio.arg(TFuncoesRelatorios::SqlContribuinte(QString()))), porProcedimentos);
    {
        // The form exists only for its SQL and is destroyed at the end of this block, before the
        // list is opened.
        TFCadContribuintes cadastro;
        // The form's statement calls the permit columns ultimo_alvara and tipo_alvara, so the
        // shared template with its alv_ names does not fit here.
        EXPECT_EQ(linhas(QStringLiteral("select id_contribuinte, ultimo_alvara, tipo_alvara, cpf_cnpj_formatado from (%1) "
                                        "order by 1")
                             .arg(cadastro.Logica().SQL())),
                  porProcedimentos);
    }
    // Spelled out so that statements and procedures cannot agree on a wrong answer: permits 51 and
    // 52 share the newest day, 52 has the greater key, and its type 2 gives the description.
    EXPECT_TRUE(lista.contains(QStringLiteral("10|2024-03-01|ALVARÁ SANITÁRIO|123.456.789-09"))) << lista.join(' ').toStdString();
    EXPECT_TRUE(lista.contains(QStringLiteral("11|2023-05-02|ALVARÁ DE FUNCIONAMENTO|45.997.418/0001-53")));
    // Three empty parts: no permit date, no permit type, and no punctuated number for 8 digits.
    EXPECT_TRUE(lista.contains(QStringLiteral("12|||")));
    // The four taxpayers added here and the fixture's two; the join on permits must not repeat
    // taxpayer 10, which has three.
    EXPECT_EQ(lista.size(), 6);

    // The list counts over the taxpayers alone, and over the whole statement once the filter
    // names a looked-up column; both give the rows the grid lists.
    ExecutarSql(QStringLiteral("update tb_contribuinte set status = '03', id_bairro = 2 where id_contribuinte = 12"));
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFCadastroEconomico *form = AbrirPeloMenu<TFCadastroEconomico>(menu, QStringLiteral("MenuCadastroEconomico"));
    ASSERT_TRUE(form);
    Esperar(*form);
    // Taken from the table after taxpayer 12 was given '03', so the expected number is smaller
    // than the six rows listed.
    const int ativos = Value(QStringLiteral("select count(*) from tb_contribuinte where status = '02'")).toInt();
    EXPECT_EQ(form->grid()->Model()->rowCount(), 6);
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("Contribuintes Ativos = %1").arg(ativos));
    // A filled CountBase is the short form of the count, without the looked-up columns; with no
    // filter in force it is enough.
    EXPECT_FALSE(form->SqlAtual().CountBase.isEmpty());
    // Written apart from the list's own statement, so the grid and the counter are compared with
    // an independent count. The district's name is in tb_bairro and needs the join.
    const QString noBairro = QStringLiteral("from tb_contribuinte c join tb_bairro b on (b.id_bairro = c.id_bairro) "
                                            "where b.descricao = 'BARRA'");
    TcxGridManager::GetInstance().AddFilter(form->view(), QStringLiteral("BAIRRO"), QStringLiteral("BARRA"), toIgual);
    form->AtualizarDados();
    Esperar(*form);
    // BAIRRO is a looked-up column that a count over the taxpayers alone could not filter on, so
    // CountBase is empty and the whole statement is counted.
    EXPECT_TRUE(form->SqlAtual().CountBase.isEmpty());
    EXPECT_EQ(form->grid()->Model()->rowCount(), Value(QStringLiteral("select count(*) ") + noBairro).toInt());
    EXPECT_EQ(form->Contador(0)->text(),
              QStringLiteral("Contribuintes Ativos = %1").arg(Value(QStringLiteral("select count(*) ") + noBairro +
                                                                     QStringLiteral(" and c.status = '02'")).toInt()));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(' ').toStdString();
}
