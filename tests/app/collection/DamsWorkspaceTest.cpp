// The DAM workspace on copies of the shared fixture with DAMs of types 1, 2, 4, 5 and 6, opened from
// its menu item with the shell's real access control: the month's DAMs newest first with the
// document number by type, the counters, the buttons by status and type, the debt consultation
// opened through the form manager, the due-date change with its warnings, the payment of a Pix DAM
// against a local Pix peer and the cancellation of a stand-alone DAM.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestHttpServer.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFCadDAM.h"
#include "UFDAMs.h"
#include "UPixService.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Drives the DAM list the way a user does: SetUp() seeds DAMs, AbrirDams() opens the screen from
// its menu, SelecionarId() moves the current row, and buttons are then clicked and judged by the
// grid, the scripted messages and the database row. The load runs while the event loop turns, so
// Esperar() has to follow whatever reloads the list before rows are read. Erros gathers exceptions
// that reach the application's handler, which lets a test assert both that nothing failed and that
// a refusal was reported. Answers to dialogs and questions must be queued before the click that
// raises them.
class DamsWorkspaceTest : public TShellMenuTest {
protected:
    // The base fixture is set up first because the lines below use its window, users and database.
    // The exception handler and the Pix settings are global, so their previous values are kept for
    // TearDown() to put back.
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1280, 720);
        // An exception that escapes a button's slot ends here as text in Erros instead of in a
        // message box, so a test can compare it or require that there is none.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        FPixAnterior = PixSettings();
        TPixSettings pix;
        // Pix calls go to the fixture's own HTTP server, so a test decides the state of a charge
        // through RespostaPadrao() and no outside service is contacted.
        pix.EnderecoBase = Servidor.Url(QStringLiteral("/api/pix/"));
        pix.Token = QStringLiteral("tok-dams");
        pix.TimeoutMs = 5000;
        SetPixSettings(pix);
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // DAM 10 points at document 1, and its type takes the number from the invoice. A value
        // unlike the id, 57 against 1, proves that the list shows the automatic number and not
        // ID_DOCUMENTO.
        ExecutarSql(QStringLiteral("UPDATE TB_NOTA_FISCAL SET CODIGO_AUTOMATICO = 57 WHERE ID_NOTA_FISCAL = 1"));
        // This month's DAMs, one per type but IPTU, plus an IPTU DAM the list never shows.
        NovoDam(10, 1, 1, QStringLiteral("L"));
        NovoDam(11, 2, 21, QStringLiteral("P"));
        NovoDam(12, 4, 41, QStringLiteral("L"));
        NovoDam(13, 5, 0, QStringLiteral("L"));
        NovoDam(14, 6, 61, QStringLiteral("C"));
        NovoDam(15, 3, 31, QStringLiteral("L"));
        // The ids above are written by hand, so the generator is moved past them and past the 20
        // to 30 range the tests insert later; a DAM the program creates then cannot collide with
        // one of those.
        ExecutarSql(QStringLiteral("SET GENERATOR TB_DAM_PK TO 100"));
    }
    // Undone in the reverse order of SetUp(), before the base fixture goes away: the installed
    // handler captures this and would be left pointing at a destroyed test.
    void TearDown() override
    {
        SetPixSettings(FPixAnterior);
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        RegisterCollectionForms();
    }

    // A DAM of taxpayer 2 issued today, due in ten days.
    void NovoDam(int AId, int ATipo, int ADocumento, const QString &AStatus)
    {
        ExecutarSql(QStringLiteral("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_DOCUMENTO, ID_CONTRIBUINTE, ID_CONVENIO, "
                                   "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, PARCELA_NUM, PARCELA_QTD, "
                                   "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, "
                                   "REC1_VALOR, VALOR_PARCELA, VALOR_TOTAL, STATUS, QTD_IMPRESSAO, PIX) VALUES (%1, %2, %3, 2, "
                                   "1, CURRENT_DATE, CURRENT_DATE + 10, CURRENT_DATE + 10, 0, 1, 1000, 5, 6, 'P', 1000, 50, 50, "
                                   "50, '%4', 0, 'N')")
                        .arg(AId)
                        .arg(ATipo)
                        .arg(ADocumento > 0 ? QString::number(ADocumento) : QStringLiteral("NULL"), AStatus));
    }
    // The assertion leaves this helper and not the calling test, so a failed statement is reported
    // with the driver's message while the test goes on.
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    // Keeps the event loop running until the load ends, for at most 15 seconds, then handles what
    // is still queued. A timeout is recorded as a failure without stopping the test.
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    // The result of Locate() is not looked at; the wait proves the move, because the form's
    // current values must report the id. A DAM missing from the list therefore fails here after 10
    // seconds.
    static void SelecionarId(TFTarvikUIBaseLista &AForm, int AId)
    {
        AForm.grid()->Locate(QStringLiteral("ID_DAM"), AId);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("ID_DAM")).toInt() == AId; }, 10000));
    }
    // Values come in the model's row order, so comparing the list checks the sort as well as the
    // content. A null or non-numeric cell reads as 0.
    static QList<int> Coluna(TFTarvikUIBaseLista &AForm, const QString &ACampo)
    {
        QList<int> valores;
        const int coluna = AForm.view()->ColumnByField(ACampo);
        for (int i = 0; i < AForm.grid()->Model()->rowCount(); ++i)
            valores << AForm.grid()->Model()->Value(i, coluna).toInt();
        return valores;
    }
    // Returns null when the menu does not give a TFDAMs, so callers assert the pointer before
    // using it. On success the first load has been waited for and the rows can be read.
    TFDAMs *AbrirDams()
    {
        TMenuPrincipal menu;
        EXPECT_TRUE(menu.Disponivel(QStringLiteral("menuDAM")));
        TFDAMs *form = AbrirPeloMenu<TFDAMs>(menu, QStringLiteral("menuDAM"));
        if (form)
            Esperar(*form);
        return form;
    }
    // Reads the row from the database, so it shows what was really stored whatever the grid
    // displays at that moment.
    QString Status(int AId) { return Value(QStringLiteral("select status from tb_dam where id_dam = %1").arg(AId)).toString(); }
    // The next due-date dialog answered with ANova (a null date cancels it).
    static void ResponderVencimento(const QDate &ANova)
    {
        QTimer::singleShot(0, [ANova] {
            auto *dialogo = qobject_cast<TFAlterarVencimentoDAM *>(QApplication::activeModalWidget());
            if (!dialogo)
                return;
            if (!ANova.isValid()) {
                dialogo->reject();
                return;
            }
            // The output is set directly and the dialog accepted without pressing its button,
            // which skips the dialog's own date checks. The date thus reaches the checks the
            // workspace applies after the dialog closes.
            dialogo->NovoVencimento = ANova;
            dialogo->accept();
        });
    }

    // Messages of the exceptions caught by the handler, in order of arrival. It is not emptied
    // between steps, so a test that expects an error clears it before asserting that there are no
    // more.
    QStringList Erros;
    TTestHttpServer Servidor;

private:
    TExceptionHandler FHandlerAnterior;
    TPixSettings FPixAnterior;
};

} // namespace

// Walks one open list through a launched, a paid and a cancelled DAM, since the buttons are
// recomputed when the current row changes. The edit titles are checked at the end on a TDam built
// in memory, without a form.
TEST_F(DamsWorkspaceTest, TheMonthsDamsByTypeWithCountersAndButtonsByStatusAndType)
{
    TFDAMs *form = AbrirDams();
    ASSERT_TRUE(form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    // The title carries an accented text, so this also checks that it reaches the window with its
    // encoding intact.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("DAMs - Documentos de Arrecadação Municipal"));
    // Same issue date: the highest id first; the IPTU DAM 15 and the fixture's older DAMs are not listed.
    EXPECT_EQ(Coluna(*form, QStringLiteral("ID_DAM")), (QList<int>{14, 13, 12, 11, 10}));
    // The invoice's automatic number, the stand-alone DAM's own id, the document's id otherwise.
    EXPECT_EQ(Coluna(*form, QStringLiteral("DAM_NUMERO_DOCUMENTO")), (QList<int>{61, 13, 41, 21, 57}));
    // The counters cover the listed rows: 11 is paid, 10, 12 and 13 are launched and 14 is
    // cancelled. DAM 15 is launched too, and would make the second counter 4 if it were counted.
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("DAMs Pagos = 1"));
    EXPECT_EQ(form->Contador(1)->text(), QStringLiteral("DAMs Lançados = 3"));
    EXPECT_EQ(form->Contador(2)->text(), QStringLiteral("DAMs Cancelados = 1"));

    // An ITBI's launched DAM is cancelled with its ITBI; a stand-alone one here.
    SelecionarId(*form, 12);
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    EXPECT_TRUE(form->bt_baixar->isEnabled());
    EXPECT_TRUE(form->bt_alterar_vencimento->isEnabled());
    SelecionarId(*form, 13);
    EXPECT_TRUE(form->bt_cancelar->isEnabled());
    // Paid: no cancellation, payment or due-date change, but emission.
    SelecionarId(*form, 11);
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    EXPECT_FALSE(form->bt_baixar->isEnabled());
    EXPECT_FALSE(form->bt_alterar_vencimento->isEnabled());
    EXPECT_TRUE(form->bt_emitir->isEnabled());
    // Cancelled: viewed from the toolbar only.
    SelecionarId(*form, 14);
    EXPECT_FALSE(form->bt_emitir->isEnabled());
    EXPECT_TRUE(form->bt_editar->isEnabled());
    // popup() returns at once, unlike exec(), so the items can be read while the menu is up. The
    // same cancelled DAM keeps the toolbar's edit button enabled but not the menu's edit item.
    form->PopupMenu1()->popup(QPoint(10, 10));
    EXPECT_FALSE(form->MenuEditar->isEnabled());
    EXPECT_FALSE(form->MenuEmitir->isEnabled());
    EXPECT_TRUE(form->MenuDuplicar->isEnabled());
    form->PopupMenu1()->hide();
    QTest::qWait(50);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_dams.png"))));

    // The titles the DAM form opens with.
    TDam dam;
    // Starts as true so that the first call has to write false for the test to pass; the later
    // calls must switch it both ways.
    bool editavel = true;
    dam.Status = TDam::StatusPago;
    // No print count at all is treated like a DAM that was not emitted: once the status is
    // launched, the title below is the one for editing.
    dam.QtdImpressao = std::nullopt;
    EXPECT_EQ(TFDAMs::TituloEdicao(dam, &editavel), QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]"));
    EXPECT_FALSE(editavel);
    dam.Status = TDam::StatusLancado;
    EXPECT_EQ(TFDAMs::TituloEdicao(dam, &editavel), QStringLiteral("Edição de DAM"));
    EXPECT_TRUE(editavel);
    dam.QtdImpressao = 2;
    EXPECT_EQ(TFDAMs::TituloEdicao(dam, &editavel), QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]"));
    // The print count is still 2 here, so this also shows that the cancelled status takes
    // precedence over the emitted one in the title.
    dam.Status = TDam::StatusCancelado;
    EXPECT_EQ(TFDAMs::TituloEdicao(dam, &editavel), QStringLiteral("Visualização de DAM   [DAM CANCELADO]"));
}

// Each added DAM differs from a listed one by a single rule: 20 by its taxpayer, 22 by its due
// date. DAM 21 was issued in 2023, which shows that the month filter does not apply in this mode.
TEST_F(DamsWorkspaceTest, DebtConsultationListsTheTaxpayersOpenDamsDueBeforeTheDate)
{
    NovoDam(20, 5, 0, QStringLiteral("L"));
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET ID_CONTRIBUINTE = 1, DATA_VENCIMENTO = DATE '2024-04-01' WHERE ID_DAM = 20"));
    // Due on 09/05/2024, one day before the limit, so it is the last date that still belongs in
    // the list.
    NovoDam(21, 5, 0, QStringLiteral("L"));
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET DATA_LANCAMENTO = DATE '2023-01-02', DATA_VENCIMENTO = DATE '2024-05-09' "
                               "WHERE ID_DAM = 21"));
    NovoDam(22, 5, 0, QStringLiteral("L"));
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET DATA_VENCIMENTO = DATE '2024-05-10' WHERE ID_DAM = 22"));

    TFormEntry entrada;
    // The opener sets the parameters as properties by name, before the form is shown, so it needs
    // no cast to TFDAMs. The limit date travels as dd/MM/yyyy text.
    entrada.BeforeShowProc = [](const TBeforeShowArgs &AArgs) {
        AArgs.Form->setProperty("ConsultaDebitos", true);
        AArgs.Form->setProperty("IdContribuinte", 2);
        AArgs.Form->setProperty("DataVencimentoLimite", QStringLiteral("10/05/2024"));
    };
    TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFDAMs"), entrada);
    QCoreApplication::processEvents();
    TFDAMs *form = nullptr;
    // The form manager hands back its open forms as plain widgets, so the list is found by its
    // class; with several open, the last match is kept.
    for (QWidget *aberto : TFormManager::GetInstance()->Forms())
        if (auto *f = qobject_cast<TFDAMs *>(aberto))
            form = f;
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    // Taxpayer 2's launched DAMs due before 10/05/2024, whatever their issue month: not the paid
    // and cancelled ones, not another taxpayer's, not one due on the date itself.
    EXPECT_EQ(Coluna(*form, QStringLiteral("ID_DAM")), (QList<int>{1, 21}));
    // The counter follows the consultation too: the launched DAMs 10, 12 and 13 fall due ten days
    // from today, long after the limit, and are not counted.
    EXPECT_EQ(form->Contador(1)->text(), QStringLiteral("DAMs Lançados = 2"));
}

// Uses DAM 13 with three different dates, so that each warning can be told from the others: issued
// 40 days ago, originally due 30 days ago and now due 20 days ago.
TEST_F(DamsWorkspaceTest, DueDateChangeWarnsAndAsksAgainThenSelectsTheNewDam)
{
    // A DAM issued and due in the past, already re-dated once.
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET DATA_LANCAMENTO = CURRENT_DATE - 40, DATA_VENCIMENTO = CURRENT_DATE - 20, "
                               "DATA_VENCIMENTO_ORIGINAL = CURRENT_DATE - 30 WHERE ID_DAM = 13"));
    // Forty days is longer than a month, so this puts the seeded DAMs outside the current month
    // whatever day the test runs.
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET DATA_LANCAMENTO = CURRENT_DATE - 40 WHERE ID_DAM <> 13"));
    TFDAMs *form = AbrirDams();
    ASSERT_TRUE(form);
    // Last month's DAMs are out of the month filter: show every DAM.
    TcxGridManager::GetInstance().ClearFilters(form->view());
    form->AtualizarDados();
    Esperar(*form);
    SelecionarId(*form, 13);
    ASSERT_TRUE(form->bt_alterar_vencimento->isEnabled());
    // Today is taken from the database because the rows were dated with its CURRENT_DATE; the
    // client's own date could differ around midnight.
    const QDate hoje = Value(QStringLiteral("select current_date from rdb$database")).toDate();

    // The dialog starts from the original due date.
    QDate proposta;
    // The lambda can capture locals by reference because AlterarVencimentoSelecionado() does not
    // return until the dialog has closed. If no dialog appears, proposta stays null and the
    // comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto *dialogo = qobject_cast<TFAlterarVencimentoDAM *>(QApplication::activeModalWidget())) {
            proposta = dialogo->DataVencimento;
            dialogo->reject();
        }
    });
    form->AlterarVencimentoSelecionado();
    EXPECT_EQ(proposta, hoje.addDays(-30));

    // Equal to the current due date: the warning, then a fresh dialog (cancelled here).
    ResponderVencimento(hoje.addDays(-20));
    // The method opens the dialog again after a warning, so a second answer is needed or the call
    // would not return. The 50 ms delay puts it behind the first one, and the null date rejects
    // the new dialog.
    QTimer::singleShot(50, [] { ResponderVencimento(QDate()); });
    form->AlterarVencimentoSelecionado();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("A data de vencimento deve ser maior que a data de vencimento atual!")});
    EXPECT_EQ(Status(13), QStringLiteral("L"));

    // Before the issue date, and before today: their own warnings.
    Ui.Clear();
    // Forty-five days ago breaks all three rules, yet a single message is expected: the issue date
    // is checked first.
    ResponderVencimento(hoje.addDays(-45));
    QTimer::singleShot(50, [] { ResponderVencimento(QDate()); });
    form->AlterarVencimentoSelecionado();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("A data de vencimento deve ser maior que a data de lançamento do DAM!")});
    Ui.Clear();
    EXPECT_EQ(Status(13), QStringLiteral("L"));
    // Yesterday is later than both the issue date and the current due date, which leaves the
    // comparison with today as the one rule it breaks.
    ResponderVencimento(hoje.addDays(-1));
    QTimer::singleShot(50, [] { ResponderVencimento(QDate()); });
    form->AlterarVencimentoSelecionado();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("A data de vencimento deve ser maior ou igual que a data atual!")});

    // Today on the overdue DAM: a new DAM, selected, the old one cancelled.
    Ui.Clear();
    // Today is the earliest date accepted here, since the rule is "greater than or equal" to the
    // current date.
    ResponderVencimento(hoje);
    form->AlterarVencimentoSelecionado();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    // The list reloads and moves to the DAM just created, so its id can be read from the current
    // row. It is above 13 because the generator was advanced in SetUp().
    const int novo = form->ValorAtual(QStringLiteral("ID_DAM")).toInt();
    EXPECT_GT(novo, 13);
    EXPECT_EQ(Status(13), QStringLiteral("C"));
    EXPECT_EQ(Status(novo), QStringLiteral("L"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("DATA_VENCIMENTO")).toDate(), hoje);
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Data de vencimento alterada com sucesso!")}); // the screen's
}

// Three steps on one list: a settled charge is paid without a dialog, an open charge leads to a
// question, and a cancellation is first refused and then accepted.
TEST_F(DamsWorkspaceTest, PaymentOfASettledPixDamAndCancellationOfAStandAloneDam)
{
    // The reference stored in the DAM matches the one in the peer's answer, and the amount
    // answered, 50, equals the DAM's total.
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET PIX = 'S', PIX_REFERENCIA = 'REF-13' WHERE ID_DAM = 13"));
    Servidor.RespostaPadrao(TTestHttpAnswer::Json(QJsonDocument(QJsonObject{{"EstadoSolicitacao", "CONCLUIDA"},
                                                                            {"CodigoConciliacaoSolicitante", "REF-13"},
                                                                            {"QrCode", "00020101021226880014br.gov.bcb.pix"},
                                                                            {"ValorPagamento", 50},
                                                                            {"CpfPagador", 0},
                                                                            {"CnpjPagador", 0}})
                                                          .toJson(QJsonDocument::Compact)));
    TFDAMs *form = AbrirDams();
    ASSERT_TRUE(form);
    SelecionarId(*form, 13);
    bool dialogoManual = false;
    // A guard: should the manual payment dialog open, it is noted and closed, so the test fails on
    // dialogoManual instead of hanging in a modal loop.
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<TFBaixarDAM *>(QApplication::activeModalWidget())) {
            dialogoManual = true;
            d->reject();
        }
    });
    form->bt_baixar->click();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(dialogoManual);
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Baixa realizada!")});
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_DAM")).toInt(), 13);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("PAGO"));

    // Not settled yet: asked, No by default, nothing opens.
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET PIX = 'S', PIX_REFERENCIA = 'REF-10' WHERE ID_DAM = 10"));
    // Replaces the settled answer given for DAM 13; from here on the local peer reports a charge
    // still waiting for payment.
    Servidor.RespostaPadrao(TTestHttpAnswer::Json(QJsonDocument(QJsonObject{{"EstadoSolicitacao", "ATIVA"},
                                                                            {"CodigoConciliacaoSolicitante", "REF-10"},
                                                                            {"QrCode", "00020101021226880014br.gov.bcb.pix"},
                                                                            {"ValorPagamento", 0},
                                                                            {"CpfPagador", 0},
                                                                            {"CnpjPagador", 0}})
                                                          .toJson(QJsonDocument::Compact)));
    // The list was loaded before DAM 10 became a Pix DAM, so it is read again before the button is
    // used.
    form->AtualizarDados();
    Esperar(*form);
    SelecionarId(*form, 10);
    Ui.Clear();
    form->bt_baixar->click();
    // No answer was scripted, so the question takes its default, No, and the DAM stays launched.
    const auto perguntas = Ui.Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Text, QStringLiteral("Pagamento ainda não realizado. Deseja realizar baixa manual?"));
    EXPECT_EQ(perguntas[0].Default, bNo);
    EXPECT_EQ(Status(10), QStringLiteral("L"));

    // Cancelling the stand-alone DAM 13 is refused once paid; take a launched one.
    NovoDam(30, 5, 0, QStringLiteral("L"));
    form->AtualizarDados();
    Esperar(*form);
    SelecionarId(*form, 30);
    ASSERT_TRUE(form->bt_cancelar->isEnabled());
    Ui.Clear();
    // The raw text has 17 characters, more than the 15 required, but 12 once the blanks and the
    // tab around it are removed. The refusal shows that the trimmed length is what counts.
    Ui.AnswerText(QStringLiteral("  curto demais \t "));
    form->bt_cancelar->click();
    // The service's refusal, shown by the program's exception handler.
    EXPECT_EQ(Erros, QStringList{QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")});
    Erros.clear();
    EXPECT_EQ(Status(30), QStringLiteral("L"));
    Ui.Clear();
    // 26 characters, so the reason passes the minimum and the cancellation goes through.
    Ui.AnswerText(QStringLiteral("DAM LANÇADO EM DUPLICIDADE"));
    form->bt_cancelar->click();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("DAM Cancelado!")});
    EXPECT_EQ(Status(30), QStringLiteral("C"));
    // The prompt limits the reason to 255 characters. Index 0 is the second prompt, because Ui was
    // cleared after the refused attempt.
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Text).at(0).MaxLength, 255);
}

// Insert, duplicate and edit share one form class, so the tests tell them apart by the form's
// state, its dates and the data it carries.
TEST_F(DamsWorkspaceTest, NewDuplicateAndEditOpenTheDamFormThroughTheWorkspaceButtons)
{
    // An issue date of yesterday separates the two uses of DAM 13: the copy must show today, while
    // editing must keep yesterday.
    ExecutarSql(QStringLiteral("UPDATE TB_DAM SET OBSERVACAO = 'TAXA AVULSA', DATA_LANCAMENTO = CURRENT_DATE - 1 WHERE ID_DAM = 13"));
    TFDAMs *form = AbrirDams();
    ASSERT_TRUE(form);
    const QDate hoje = Value(QStringLiteral("select current_date from rdb$database")).toDate();
    // Handles pending events first, so a form just opened or closed is accounted for. Returns null
    // when no DAM form is open, which fechar also uses to see that the closing is finished.
    const auto aberto = [] {
        QCoreApplication::processEvents();
        TFCadDAM *ultimo = nullptr;
        for (QWidget *f : TFormManager::GetInstance()->Forms())
            if (auto *dam = qobject_cast<TFCadDAM *>(f))
                ultimo = dam;
        return ultimo;
    };
    // The Yes is queued before close() because a confirmation would be asked during that call. It
    // is the MDI subwindow around the form that gets closed, and its removal may take further
    // turns of the event loop.
    const auto fechar = [&](TFCadDAM *ADam) {
        Ui.AnswerQuestion(true);
        qobject_cast<QMdiSubWindow *>(ADam->parentWidget())->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return aberto() == nullptr; }, 10000));
    };

    form->bt_inserir->click();
    TFCadDAM *novo = aberto();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->Logica().State(), insert);
    EXPECT_EQ(novo->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(novo->ed_data_vencimento->Date(), hoje);
    EXPECT_TRUE(novo->ed_contribuinte->text().isEmpty());
    fechar(novo);

    SelecionarId(*form, 13);
    form->bt_duplicar->click();
    TFCadDAM *copia = aberto();
    ASSERT_TRUE(copia);
    // A duplicate is a new record, not an edit of DAM 13: the state is insert although taxpayer
    // and notes are filled in.
    EXPECT_EQ(copia->Logica().State(), insert);
    EXPECT_EQ(copia->ed_data_emissao->Date(), hoje);
    EXPECT_EQ(copia->ed_contribuinte->text(), QStringLiteral("2"));
    EXPECT_EQ(copia->lb_contribuinte->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(copia->lb_cpf_cnpj_contribuinte->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(copia->ed_observacao->toPlainText(), QStringLiteral("TAXA AVULSA"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_dams_duplicar.png"))));
    fechar(copia);
    // A copy closed unsaved leaves the list on its first row, not on the DAM copied.
    Esperar(*form);
    EXPECT_EQ(form->grid()->CurrentRow(), 0);
    EXPECT_NE(form->ValorAtual(QStringLiteral("ID_DAM")).toInt(), 13);

    // Selected again because closing the copy moved the list to its first row.
    SelecionarId(*form, 13);
    form->bt_editar->click();
    TFCadDAM *edicao = aberto();
    ASSERT_TRUE(edicao);
    // Stops the test if the edited object is not a TDam, since the next line dereferences the
    // result of the same cast.
    ASSERT_TRUE(std::dynamic_pointer_cast<TDam>(edicao->Objeto()));
    EXPECT_EQ(std::dynamic_pointer_cast<TDam>(edicao->Objeto())->IdDam, 13);
    EXPECT_EQ(edicao->ed_data_emissao->Date(), hoje.addDays(-1));
    fechar(edicao);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

namespace {

// Notes, when the export asks whether to open the file, whether a progress window is still there.
class TUiDaExportacao : public TScriptedUserInteraction {
public:
    explicit TUiDaExportacao(QWidget *ALista) : FLista(ALista) {}
    // Looks for the progress window at the moment of the question and then lets the base class
    // record and answer it as usual.
    bool Question(const QString &ATitle, const QString &AText, TDialogButton ADefault) override
    {
        ProgressoNaPergunta = !FLista->findChildren<QProgressDialog *>().isEmpty();
        return TScriptedUserInteraction::Question(ATitle, AText, ADefault);
    }
    // Starts as true so that an export that never asks cannot pass the check.
    bool ProgressoNaPergunta = true;

private:
    // Not owned. Progress windows are searched for among its descendants, so it must outlive the
    // question.
    QWidget *FLista;
};

} // namespace

// The answers are queued first: the file to write, and No to opening it, so that no outside
// program is started.
TEST_F(DamsWorkspaceTest, TheExportsProgressWindowIsGoneBeforeItAsksToOpenTheFile)
{
    RegisterTaxpayerForms(); // the spreadsheet export of the list workspaces
    TFDAMs *form = AbrirDams();
    ASSERT_TRUE(form);
    // Deletes the folder and the exported file when the test ends.
    QTemporaryDir pasta;
    TUiDaExportacao ui(form);
    ui.AnswerFile(pasta.filePath(QStringLiteral("dams.xlsx")));
    ui.AnswerQuestion(false);
    form->bt_exportar->click();
    // The question comes last in the export, so waiting for it also waits for the file checked
    // next.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ui.Shown(TScriptedUserInteraction::TKind::Question).empty(); }, 15000));
    EXPECT_TRUE(QFile::exists(pasta.filePath(QStringLiteral("dams.xlsx"))));
    EXPECT_FALSE(ui.ProgressoNaPergunta);
    // Looks again after pending events have run, so a progress window left behind or opened late
    // is noticed as well.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->findChildren<QProgressDialog *>().isEmpty());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}
