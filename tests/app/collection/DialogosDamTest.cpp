// The payment-off, due-date change and date dialogs on the shared test database: the late fine
// and its ceiling, the month test and the SELIC interest, the checks before the write, the amount
// paid (the "Valor a Pagar" shown), a DAM paid meanwhile, the due-date total the service stores,
// and each dialog made by name and rendered.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestPictures.h"

#include "DataService.Dam.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFEscolherData.h"
#include "UFuncoes.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"

#include "Tarvik.Persistence.Explorer.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Tarvik;

namespace {

// Exercises the dialogs directly, without the list that normally opens them: a test fills the
// input fields, shows the dialog, types into its editors and calls the button handlers, then reads
// labels, result and the stored DAM. Dialogs, Executar() and Ler() work on the fixture's
// connection, so a row changed by SQL is what the dialog meets. DAM 1 is reset for each test to an
// instalment of 100.00, which makes a percentage and its amount the same number. Usuario answers
// questions and records messages, and its answers must be queued before the handler runs.
class DialogosDam : public KlvFixtureTest {
protected:
    // Mapping and connections are in place before a dialog is made, since the dialogs read the DAM
    // and the fine parameters from the database.
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        const IDBConnectionPtr principal = Connection();
        // The lambda holds its own reference to the connection, which is why TearDown() clears the
        // provider before the base fixture ends.
        TFuncoes::SetConnectionProvider([principal] { return principal; });
        RegisterCollectionForms();
        // A fine of 0.33 % per day of delay with a ceiling of 20 %; the ceiling is reached on day
        // 61, as 61 × 0.33 is 20.13.
        Executar("update tb_parametros set multa_diaria = 0.33, multa_teto = 20");
        // DAM 1 of the data set: instalment 100.00 issued 01/03/2025, due 10/03/2025.
        Executar("update tb_dam set data_lancamento = '2025-03-01', data_vencimento = '2025-03-10', "
                 "valor_parcela = 100, valor_total = 100 where id_dam = 1");
        // Starts with no monthly rates, so a test that needs them inserts exactly the months it
        // relies on.
        Executar("delete from tc_selic");
    }
    void TearDown() override
    {
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }
    void Executar(const QString &ASql) { TFireDacQuery::New(Connection())->ExecSQL(ASql); }
    // Builds a new DAO for each read, so the checks compare what is stored and not the object a
    // dialog has been working with.
    std::shared_ptr<TDam> Ler(int32_t id)
    {
        return std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping())->Find(QVariant(id));
    }
    // The payment-off dialog of a DAM, shown.
    std::unique_ptr<TFBaixarDAM> Baixar(int32_t AIdDam)
    {
        // The id and the connection are set before show(), as the dialog needs them to display the
        // DAM.
        auto dialogo = std::make_unique<TFBaixarDAM>();
        dialogo->id_dam = AIdDam;
        dialogo->Conexao = Connection();
        dialogo->show();
        return dialogo;
    }
    // Sends real key presses, which QLineEdit reports as an edit by the user, unlike setText().
    // The dialogs treat the two differently: a typed fine is kept, a computed one follows the
    // date. Selecting the text first makes the new value replace the old.
    static void Digitar(QLineEdit *AEditor, const QString &ATexto)
    {
        AEditor->setFocus();
        AEditor->selectAll();
        QTest::keyClicks(AEditor, ATexto);
    }

    TScriptedUserInteraction Usuario;
};

// Checks the calculation first on the logic class alone, then the same rules through the dialog's
// editors and labels.
TEST_F(DialogosDam, LateFineGrowsByTheDayUpToItsCeilingAndInterestNeedsALaterMonth)
{
    const TBaixarDamLogica logica(Connection(), 1);
    struct Caso {
        QDate Pagamento;
        bool Multa, Juros;
        double ValorMulta;
    };
    const Caso casos[] = {
        {QDate(), false, false, 0},                 // no date: nothing applies
        {QDate(2025, 3, 10), false, false, 0},      // on the due date
        {QDate(2025, 3, 11), true, false, 0.33},    // the next day, same month
        {QDate(2025, 3, 20), true, false, 3.30},    // 10 days × 0.33 %
        {QDate(2025, 4, 1), true, true, 7.26},      // 22 days, a later month
        {QDate(2025, 6, 10), true, true, 20.00},    // 92 days: 30.36 capped at 20 %
    };
    for (const Caso &caso : casos) {
        // An interest of 5 is passed in for each date and must come back only where interest
        // applies; otherwise the result is 0.
        const TValoresBaixa valores = logica.AtualizarValores(caso.Pagamento, 5, 0);
        EXPECT_EQ(valores.MultaHabilitada, caso.Multa) << caso.Pagamento.toString().toStdString();
        EXPECT_EQ(valores.JurosHabilitado, caso.Juros) << caso.Pagamento.toString().toStdString();
        EXPECT_DOUBLE_EQ(valores.Multa, caso.ValorMulta) << caso.Pagamento.toString().toStdString();
        EXPECT_DOUBLE_EQ(valores.Juros, caso.Juros ? 5 : 0);
    }

    // The dialog shows the same, to the cent.
    auto dialogo = Baixar(1);
    dialogo->ed_data_pagamento->setText("20/03/2025");
    EXPECT_EQ(dialogo->ed_multa->text(), "3,30");
    EXPECT_TRUE(dialogo->ed_multa->isEnabled());
    EXPECT_FALSE(dialogo->ed_juros->isEnabled());
    // 100.00 plus the fine of 3.30. Interest stays disabled because the payment falls in the month
    // of the due date.
    EXPECT_EQ(dialogo->lb_valor_pago->text(), "103,30");
    dialogo->ed_data_pagamento->setText("10/06/2025");
    EXPECT_EQ(dialogo->ed_multa->text(), "20,00");
    EXPECT_TRUE(dialogo->ed_juros->isEnabled());
    // 100.00 plus the capped fine of 20.00. Interest is now enabled but still zero, as nobody has
    // typed or calculated it.
    EXPECT_EQ(dialogo->lb_valor_pago->text(), "120,00");
    // Going back to the due date removes the fine again: the values are worked out afresh from the
    // date and nothing of the earlier one remains.
    dialogo->ed_data_pagamento->setText("10/03/2025");
    EXPECT_EQ(dialogo->ed_multa->text(), "0,00");
    EXPECT_FALSE(dialogo->ed_multa->isEnabled());
}

// Moves from a month where interest does not apply, to one with rates missing, to a complete
// table, keeping the same dialog open.
TEST_F(DialogosDam, SelicInterestNeedsEveryMonthOfThePeriod)
{
    auto dialogo = Baixar(1);
    // Same month: no interest, "SELIC" asks for a valid date.
    dialogo->ed_data_pagamento->setText("20/03/2025");
    dialogo->btSelicClick();
    EXPECT_EQ(Usuario.Messages().value(0), "Informe uma data de pagamento válida!");

    // April and May missing: the message names the issue month and the payment month.
    Usuario.Clear();
    dialogo->ed_data_pagamento->setText("10/06/2025");
    dialogo->btSelicClick();
    EXPECT_EQ(Usuario.Messages().value(0), "Tabela SELIC incompleta no período entre 03/2025 e 06/2025!");
    // A gap in the table leaves the interest untouched, so no partial sum is shown.
    EXPECT_EQ(dialogo->ed_juros->text(), "0,00");

    // With them: 1 + 1.00 + 1.10 % of the instalment.
    Usuario.Clear();
    // April and May are enough for a payment in June: neither the issue month nor the payment
    // month needs a row, and the payment month counts as a flat 1 %.
    Executar("insert into tc_selic (id, ano, mes, valor) values (1, 2025, 4, 1.00)");
    Executar("insert into tc_selic (id, ano, mes, valor) values (2, 2025, 5, 1.10)");
    // The date is not entered again; the table is read at the click, so rows added meanwhile are
    // found.
    dialogo->btSelicClick();
    EXPECT_TRUE(Usuario.Messages().isEmpty());
    EXPECT_EQ(dialogo->ed_juros->text(), "3,10");
    // 100.00 plus the fine of 20.00 plus the interest of 3.10.
    EXPECT_EQ(dialogo->lb_valor_pago->text(), "123,10");
}

// Covers the ways the handler ends without writing: a missing date, a date out of range, and No to
// the final question.
TEST_F(DialogosDam, PaymentOffChecksTheDateThenStoresTheAmountShown)
{
    auto dialogo = Baixar(1);
    struct Caso {
        QString Data;
        QString Mensagem;
    };
    // Tomorrow according to the database, so the case holds whatever the client's clock says.
    const QDate amanha = Value("select current_date + 1 from rdb$database").toDate();
    const Caso casos[] = {
        {"", "Informe a data de pagamento"},
        {amanha.toString("dd/MM/yyyy"), "A data de pagamento deve ser igual ou anterior a data atual!"},
        {"28/02/2025", "A data de pagamento deve ser igual ou superior a data emissão do DAM!"},
    };
    for (const Caso &caso : casos) {
        Usuario.Clear();
        dialogo->ed_data_pagamento->setText(caso.Data);
        dialogo->btDarBaixaClick();
        // Comparing the whole list shows that the first check to fail ends the handler, with one
        // message and no question.
        EXPECT_EQ(Usuario.Messages(), QStringList{caso.Mensagem}) << caso.Data.toStdString();
        EXPECT_TRUE(dialogo->isVisible());
    }
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);

    // "No" to the question leaves the dialog open and the DAM as it was.
    Usuario.Clear();
    Usuario.AnswerQuestion(false);
    // On the due date, so the checks pass without charges and the question is reached.
    dialogo->ed_data_pagamento->setText("10/03/2025");
    dialogo->btDarBaixaClick();
    ASSERT_EQ(Usuario.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    EXPECT_EQ(Usuario.Shown(TScriptedUserInteraction::TKind::Question)[0].Text, "Registrar Baixa do DAM?");
    EXPECT_EQ(Usuario.Shown(TScriptedUserInteraction::TKind::Question)[0].Title, "Confirmação");
    EXPECT_TRUE(dialogo->isVisible());
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);
}

// Pays the same DAM twice, first with charges already inside its total and then with fine,
// interest and discount added in the dialog.
TEST_F(DialogosDam, TheAmountPaidIsTheTotalShownWithChargesOfAnEarlierDueDateChange)
{
    // A DAM whose total already holds 17.30 of charges, paid on its due date without discounts.
    Executar("update tb_dam set valor_total = 117.30 where id_dam = 1");
    auto dialogo = Baixar(1);
    EXPECT_EQ(dialogo->lb_valor_dam->text(), "117,30");
    dialogo->ed_data_pagamento->setText("10/03/2025");
    EXPECT_EQ(dialogo->lb_valor_pago->text(), "117,30");
    Usuario.AnswerQuestion(true);
    dialogo->btDarBaixaClick();
    EXPECT_EQ(Usuario.Messages(), QStringList{"Baixa realizada!"});
    EXPECT_EQ(dialogo->result(), QDialog::Accepted);
    const auto dam = Ler(1);
    EXPECT_EQ(dam->Status, TDam::StatusPago);
    EXPECT_EQ(dam->TipoBaixa, TDam::BaixaManual);
    // The 17.30 is part of the amount paid but not split out: fine, interest and discount below
    // are stored as zero because none was added in this dialog.
    EXPECT_EQ(dam->ValorPago, 117.30);
    EXPECT_EQ(dam->DataPagamento, QDate(2025, 3, 10));
    EXPECT_EQ(dam->Multa, 0.0);
    EXPECT_EQ(dam->Juros, 0.0);
    EXPECT_EQ(dam->Desconto, 0.0);

    // Late with a discount: fine and interest typed, all stored as shown.
    Executar("update tb_dam set status = 'L', valor_pago = null, tipo_baixa = null, data_pagamento = null, "
             "valor_total = 100 where id_dam = 1");
    auto tarde = Baixar(1);
    // The date has to come first: with a payment in a later month the interest editor becomes
    // enabled and can take the key presses. It also brings the fine of 22 × 0.33 = 7.26.
    tarde->ed_data_pagamento->setText("01/04/2025");
    Digitar(tarde->ed_juros, "2,5");
    Digitar(tarde->ed_descontos, "1");
    EXPECT_EQ(tarde->lb_valor_pago->text(), "108,76"); // 100 + 7.26 + 2.50 - 1.00
    Usuario.AnswerQuestion(true);
    tarde->btDarBaixaClick();
    const auto paga = Ler(1);
    EXPECT_EQ(paga->ValorPago, 108.76);
    EXPECT_EQ(paga->Multa, 7.26);
    EXPECT_EQ(paga->Juros, 2.5);
    EXPECT_EQ(paga->Desconto, 1.0);
}

// The dialog was opened on a launched DAM, so only a new look at the status when the payment is
// written can notice the change.
TEST_F(DialogosDam, ADamPaidWhileTheDialogIsOpenIsNotOverwritten)
{
    auto dialogo = Baixar(1);
    dialogo->ed_data_pagamento->setText("10/03/2025");
    // A bank return pays it meanwhile.
    Executar("update tb_dam set status = 'P', tipo_baixa = 'R', valor_pago = 99.5, data_pagamento = '2025-03-09' "
             "where id_dam = 1");
    Usuario.AnswerQuestion(true);
    // The refusal leaves the handler as an exception, not as a message in the dialog, so the
    // caller has to deal with it.
    EXPECT_EQ(messageOf<Tarvik::Exception>([&] { dialogo->btDarBaixaClick(); }), "DAM já está pago. Tipo de baixa = R");
    EXPECT_TRUE(dialogo->isVisible());
    const auto dam = Ler(1);
    // The values of the bank return are intact: 99.50 on 09/03/2025, and not the dialog's 100.00
    // on the 10th.
    EXPECT_EQ(dam->ValorPago, 99.5);
    EXPECT_EQ(dam->TipoBaixa, TDam::BaixaRetornoBancario);
    EXPECT_EQ(dam->DataPagamento, QDate(2025, 3, 9));
    // The failed attempt must end its transaction, or later work on the same connection would run
    // inside it.
    EXPECT_FALSE(Connection()->InTransaction());
}

// The dialog collects and previews values but does not change the DAM; the write happens when its
// outputs are passed to the service at the end.
TEST_F(DialogosDam, DueDateChangeShowsTheTotalTheServiceStores)
{
    TFAlterarVencimentoDAM dialogo;
    dialogo.DataVencimento = QDate(2025, 3, 10);
    dialogo.ValorParcela = 100;
    dialogo.Conexao = Connection();
    dialogo.show();
    EXPECT_EQ(dialogo.lb_vencimento->text(), "10/03/2025");
    EXPECT_EQ(dialogo.lb_valor_dam->text(), "100,00");

    // Checks before the question.
    dialogo.btAlterarVencimentoClick();
    // The same day as the current due date is refused, as the new one must be strictly later.
    dialogo.ed_novo_vencimento->setText("10/03/2025");
    dialogo.btAlterarVencimentoClick();
    EXPECT_EQ(Usuario.Messages(), (QStringList{"Informe a nova data de vencimento",
                                               "A nova data de vencimento deve ser maior que o vencimento atual!"}));
    EXPECT_TRUE(dialogo.isVisible());

    // The fine follows the new date until one is typed.
    dialogo.ed_novo_vencimento->setText("20/03/2025");
    // 10 days × 0.33 % of 100.00.
    EXPECT_EQ(dialogo.ed_multa->text(), "3,30");
    EXPECT_EQ(dialogo.lb_valor_a_pagar->text(), "103,30");
    Digitar(dialogo.ed_multa, "5");
    Digitar(dialogo.ed_multa_aplicada, "2");
    Digitar(dialogo.ed_juros, "10");
    // The applied fine is a percentage taken on the sum of the rest: 100 + 5 + 10 = 115, and 2 %
    // of that is 2.30, which gives 117.30.
    EXPECT_EQ(dialogo.lb_valor_a_pagar->text(), "117,30");
    // 31 days late would give a computed fine of 10.23; the typed 5 must not be replaced by it.
    dialogo.ed_novo_vencimento->setText("10/04/2025");
    EXPECT_DOUBLE_EQ(dialogo.ed_multa->Value(), 5); // kept as typed
    EXPECT_EQ(dialogo.lb_valor_a_pagar->text(), "117,30");
    Usuario.AnswerQuestion(true);
    dialogo.btAlterarVencimentoClick();
    EXPECT_EQ(Usuario.Shown(TScriptedUserInteraction::TKind::Question).at(0).Text, "Alterar o vencimento do DAM?");
    ASSERT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.NovoVencimento, QDate(2025, 4, 10));
    EXPECT_DOUBLE_EQ(dialogo.Multa, 5);
    EXPECT_DOUBLE_EQ(dialogo.Juros, 10);
    EXPECT_DOUBLE_EQ(dialogo.multaAplicada, 2);
    // Tells the service to read multaAplicada as 2 % and not as an amount of 2.00.
    EXPECT_TRUE(dialogo.multaPorcentagem);

    // The opener hands the outputs to the service: the new DAM's total is the one shown.
    TDamService servico(std::make_shared<TGenericDAO<TDam>>(true, Connection(), DesktopMapping()));
    // Passed in as the DAM to change and overwritten with the id of the new DAM, so it needs to be
    // a variable.
    int32_t id = 1;
    servico.AlterarVencimentoGerandoNovoDAM(id, dialogo.NovoVencimento, dialogo.Juros, dialogo.Multa,
                                            dialogo.multaAplicada, dialogo.multaPorcentagem);
    // Without a new id the next line would read the old DAM and compare the wrong total.
    ASSERT_NE(id, 1);
    EXPECT_EQ(Ler(id)->ValorTotal, 117.30);
}

// An empty field and an impossible date get different messages, and both leave the dialog open.
TEST_F(DialogosDam, DateDialogAsksForADate)
{
    TFEscolherData dialogo;
    dialogo.show();
    dialogo.btOKClick();
    // Stops here if nothing was shown, because the lines below index the first entry.
    ASSERT_EQ(Usuario.Shown().size(), 1u);
    EXPECT_EQ(Usuario.Shown()[0].Text, "Preencha os campos!");
    EXPECT_EQ(Usuario.Shown()[0].MessageKind, mtWarning);
    EXPECT_TRUE(dialogo.isVisible());

    // Complete but not a day of the calendar, so it passes the check for an empty field and fails
    // the one for a valid date.
    dialogo.ed_data->setText("31/02/2025");
    dialogo.btOKClick();
    EXPECT_EQ(Usuario.Messages().last(), "Data Inválida!");
    EXPECT_TRUE(dialogo.isVisible());

    dialogo.ed_data->setText("15/07/2025");
    dialogo.btOKClick();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.data, QDate(2025, 7, 15));
}

// Follows the focus after Enter in the three dialogs; editors that are disabled for the chosen
// date are skipped.
TEST_F(DialogosDam, EnterMovesThroughTheEditorsInTheirOrder)
{
    auto dialogo = Baixar(1);
    // focusWidget() reports the focus of the active window, so the dialog is activated before its
    // focus is checked.
    QApplication::setActiveWindow(dialogo.get());
    dialogo->ed_data_pagamento->setFocus();
    dialogo->ed_data_pagamento->setText("20/03/2025"); // fine enabled, interest not
    QTest::keyClick(dialogo->ed_data_pagamento, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->ed_multa);
    QTest::keyClick(dialogo->ed_multa, Qt::Key_Return);
    // Interest is disabled for a payment in the same month, so Enter goes from the fine straight
    // to the discounts.
    EXPECT_EQ(QApplication::focusWidget(), dialogo->ed_descontos);
    QTest::keyClick(dialogo->ed_descontos, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->btDarBaixa);
    EXPECT_TRUE(dialogo->isVisible()); // Enter in an editor never presses a button
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);
    // A later month enables the interest, which then comes after the fine.
    dialogo->ed_data_pagamento->setFocus();
    dialogo->ed_data_pagamento->setText("10/04/2025");
    QTest::keyClick(dialogo->ed_data_pagamento, Qt::Key_Return);
    QTest::keyClick(dialogo->ed_multa, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->ed_juros);
    QTest::keyClick(dialogo->ed_juros, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo->ed_descontos);
    // Esc closes without change.
    QTest::keyClick(dialogo->ed_descontos, Qt::Key_Escape);
    EXPECT_FALSE(dialogo->isVisible());
    EXPECT_EQ(dialogo->result(), QDialog::Rejected);
    EXPECT_EQ(Ler(1)->Status, TDam::StatusLancado);

    TFAlterarVencimentoDAM vencimento;
    vencimento.DataVencimento = QDate(2025, 3, 10);
    vencimento.ValorParcela = 100;
    vencimento.Conexao = Connection();
    vencimento.show();
    QApplication::setActiveWindow(&vencimento);
    vencimento.ed_novo_vencimento->setFocus();
    vencimento.ed_novo_vencimento->setText("20/03/2025");
    QTest::keyClick(vencimento.ed_novo_vencimento, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), vencimento.ed_multa);
    QTest::keyClick(vencimento.ed_multa, Qt::Key_Return);
    // Enter passes over the applied fine here, while Enter in the applied fine itself also leads
    // to the interest.
    EXPECT_EQ(QApplication::focusWidget(), vencimento.ed_juros);
    vencimento.ed_multa_aplicada->setFocus();
    QTest::keyClick(vencimento.ed_multa_aplicada, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), vencimento.ed_juros);
    QTest::keyClick(vencimento.ed_juros, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), vencimento.btAlterarVencimento);
    EXPECT_EQ(vencimento.ed_multa->text(), "3,30"); // Enter is no typing: the fine still follows the date
    EXPECT_TRUE(vencimento.isVisible());

    TFEscolherData data;
    data.show();
    QApplication::setActiveWindow(&data);
    data.ed_data->setFocus();
    data.ed_data->setText("15/07/2025");
    QTest::keyClick(data.ed_data, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), data.btOK);
    EXPECT_TRUE(data.isVisible());
}

// The forms are created from their class names, which works because SetUp() registered them; the
// cast proves that the name gives the expected class.
TEST_F(DialogosDam, TheDialogsOpenByNameAndAreRendered)
{
    // Created without a parent, so the test owns the widget and the unique_ptr deletes it.
    std::unique_ptr<QWidget> baixar(TFormManager::CreateForm("TFBaixarDAM", nullptr));
    auto *formBaixar = qobject_cast<TFBaixarDAM *>(baixar.get());
    ASSERT_NE(formBaixar, nullptr);
    formBaixar->id_dam = 1;
    formBaixar->show();
    // A date that brings a fine and enables the interest, so the picture shows the dialog with its
    // editors in use.
    formBaixar->ed_data_pagamento->setText("10/06/2025");
    ASSERT_TRUE(formBaixar->grab().save(TestPicturePath("baixar-dam.png")));

    std::unique_ptr<QWidget> vencimento(TFormManager::CreateForm("TFAlterarVencimentoDAM", nullptr));
    auto *formVencimento = qobject_cast<TFAlterarVencimentoDAM *>(vencimento.get());
    ASSERT_NE(formVencimento, nullptr);
    // The inputs are set before show(), as the opener would do; otherwise the picture would lack
    // the current due date and amount.
    formVencimento->DataVencimento = QDate(2025, 3, 10);
    formVencimento->ValorParcela = 100;
    formVencimento->show();
    formVencimento->ed_novo_vencimento->setText("20/03/2025");
    ASSERT_TRUE(formVencimento->grab().save(TestPicturePath("alterar-vencimento-dam.png")));

    std::unique_ptr<QWidget> data(TFormManager::CreateForm("TFEscolherData", nullptr));
    ASSERT_NE(qobject_cast<TFEscolherData *>(data.get()), nullptr);
    data->show();
    ASSERT_TRUE(data->grab().save(TestPicturePath("escolher-data.png")));
}

} // namespace
