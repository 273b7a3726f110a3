// The IPTU fiscal-year parameters window on copies of the shared fixture (year 2024, mode "F",
// single-quota due date 10/03/2024): the year list with and without years, the new-year dialog's
// proposals, the due dates that the instalment bands enable and their checks, the refused
// deletion of a year with a batch, the save (all or nothing), the formula tab and its trial, and
// the window opened from its menu item and rendered.

#include "KlvCadastroTest.h"

#include "DataService.Interfaces.Imovel.h"
#include "Entidades.Klv.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.FormManager.h"
#include "UFAbrirNovoExercicio.h"
#include "UFParametrosImovelIPTU.h"
#include "UFParametrosImovelIPTUFaixa.h"
#include "UFParametrosImovelIPTUValores.h"
#include "UFormulaEditor.h"
#include "UFuncoesCalculoIPTU.h"
#include "uCollectionRegistrar.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

using namespace Tarvik;

namespace {

// The one year the shared fixture holds: deleting it through the service leaves the year list with
// its placeholder alone.
const QDate ParamIptu2024(2024, 1, 1);

} // namespace

// Drives the real window against a test database, with UI standing in for the message boxes: it
// records what would be shown and supplies the scripted answer to questions. A test that presses a
// button reads the outcome from UI, from the editors and from the tables. Rows a test needs are
// mostly written before Abrir(), because the window loads its years and bands as it opens.
class ParametrosImovelIPTUTest : public KlvCadastroTest {
protected:
    // The base class must be set up before Preparar receives the registrars. The form registrar
    // matters to the last test, which creates the window by its class name.
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterPropertyClasses();
            RegisterPropertyForms();
        });
    }
    // Builds the window directly, without the form manager, and waits until it is on screen,
    // because later steps depend on keyboard focus. The wait uses EXPECT and not ASSERT, since
    // ASSERT needs a function returning void. The caller owns the window.
    std::unique_ptr<TFParametrosImovelIPTU> Abrir()
    {
        auto form = std::make_unique<TFParametrosImovelIPTU>();
        form->resize(1000, 620);
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // The enabled state belongs to the tab bar and is asked by index. A page that is not in
    // PageControl1 has index -1 and reads as disabled.
    static bool AbaHabilitada(TFParametrosImovelIPTU &form, QWidget *aba)
    {
        return form.PageControl1->isTabEnabled(form.PageControl1->indexOf(aba));
    }
    // The new-year dialog as the window opens it: shown, its proposals read, then cancelled.
    struct TPropostaNovoExercicio {
        // Text as the editor shows it, with slashes (01/01/2026), whereas the window's year list
        // uses dots (01.01.2026).
        QString Exercicio;
        // True when the choices for copying an existing year are offered.
        bool Escolhas = false;
        // Height in pixels, compared with the dialog's AlturaSemEscolha and AlturaComEscolha.
        int Altura = 0;
    };
    // Opening the dialog blocks until it is closed, so the reading is queued first and runs inside
    // the dialog's own event loop. The lambda may capture the local result by reference because it
    // runs before the blocking call returns. If no dialog is found the defaults come back, and the
    // empty year text fails the caller's comparison.
    TPropostaNovoExercicio ProporNovoExercicio(TFParametrosImovelIPTU &form)
    {
        TPropostaNovoExercicio proposta;
        // Must be queued before AbrirNovoExercicio(): a zero timer fires on the next pass of an
        // event loop, which is then the dialog's. Queued afterwards, nothing would close the
        // dialog.
        QTimer::singleShot(0, [&] {
            auto *dialogo = form.findChild<TFAbrirNovoExercicio *>();
            if (!dialogo)
                return;
            // The dialog can already exist as a child before it is shown, and its height and
            // visible choices mean something only once it is.
            QTest::qWaitFor([&] { return dialogo->isVisible(); }, 2000);
            proposta.Exercicio = dialogo->ed_data_exercicio->text();
            // Asked relative to the dialog, so the answer reflects the button's own hidden state
            // and not that of the windows above it.
            proposta.Escolhas = dialogo->rb_copiar_exercicio_anterior->isVisibleTo(dialogo);
            proposta.Altura = dialogo->height();
            // The two layouts get different picture names, so one does not replace the other.
            Fotografar(*dialogo, proposta.Escolhas ? QStringLiteral("AbrirNovoExercicio_Escolhas")
                                                   : QStringLiteral("AbrirNovoExercicio"));
            // Cancelling ends the blocking call without opening a year, so the year list is
            // unchanged for the rest of the test.
            dialogo->reject();
        });
        form.AbrirNovoExercicio();
        return proposta;
    }
};

TEST_F(ParametrosImovelIPTUTest, WithoutYearsTheListSaysSoTheTabsAreOffSaveRefusesAndClosingAsksNothing)
{
    // Deleted before the window is built, so that it loads an empty list.
    GlobalContainer().Resolve<IParametroIptuService>()->ExcluirExercicio(ParamIptu2024);
    auto form = Abrir();
    // The placeholder is itself an item, so a count of 1 does not mean there is a year;
    // ExercicioSelecionado() tells the two cases apart.
    EXPECT_EQ(form->cb_data_exercicio->count(), 1);
    EXPECT_EQ(form->cb_data_exercicio->currentText(), QStringLiteral("<Nenhum registro>"));
    EXPECT_FALSE(form->ExercicioSelecionado());
    // These seven of the nine tabs are off without a year. The remaining two, checked below, stay
    // reachable with their buttons disabled.
    for (QWidget *aba : {form->tab_geral, form->tab_edificacao, form->tab_subtipos, form->tab_aliquotas,
                         form->tab_fator_localizacao, form->tab_parcelamento, form->tab_formulas})
        EXPECT_FALSE(AbaHabilitada(*form, aba)) << aba->objectName().toStdString();
    EXPECT_TRUE(AbaHabilitada(*form, form->tab_fator_gleba));
    EXPECT_TRUE(AbaHabilitada(*form, form->tab_previo));
    // Their bands belong to a year: nothing to add, edit or remove without one.
    for (TGradeFaixasIPTU *grade : {form->GradeFatorGleba, form->GradePrevio})
        for (QPushButton *botao : {grade->bt_novo, grade->bt_editar, grade->bt_excluir})
            EXPECT_FALSE(botao->isEnabled()) << botao->objectName().toStdString();
    // The value grids have no button for a new row, so saving and deleting are what must be off
    // here.
    for (TGradeValoresIPTU *grade : {form->GradeSubtipos, form->GradeFatorLocalizacao})
        for (QPushButton *botao : {grade->bt_salvar, grade->bt_excluir})
            EXPECT_FALSE(botao->isEnabled()) << botao->objectName().toStdString();

    UI->Clear();
    // The save button still responds without a year: it refuses with a message, where the formula
    // buttons below stay silent.
    form->bt_salvar_configuracoes->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Escolha um exercício!")});

    // Formula buttons do nothing without a year.
    UI->Clear();
    form->bt_validar_formula->click();
    form->bt_restaurar_formula_padrao->click();
    EXPECT_TRUE(UI->Messages().isEmpty());
    // Index -1 means no formula is selected, so there is nothing for the two buttons to work on.
    EXPECT_EQ(form->cb_formula->currentIndex(), -1);

    // With no newest year to count from, the proposal falls back to 1 January of the client date's
    // year. The copy choices are hidden because there is no source year, and the dialog takes its
    // lower height.
    const auto proposta = ProporNovoExercicio(*form);
    EXPECT_EQ(proposta.Exercicio, QDate(TFuncoes::getDataCliente().year(), 1, 1).toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_FALSE(proposta.Escolhas);
    EXPECT_EQ(proposta.Altura, TFAbrirNovoExercicio::AlturaSemEscolha);

    UI->Clear();
    EXPECT_TRUE(form->close());
    // Closing asks about cancelling the edit of a year, so with none selected there must be no
    // question.
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());
}

TEST_F(ParametrosImovelIPTUTest, TheNewYearDialogProposesTheYearAfterTheNewestAndOpensItCopyingTheChosenYear)
{
    auto servico = GlobalContainer().Resolve<IParametroIptuService>();
    // 2025 is opened through the service before the window exists, so the list loads two years,
    // newest first.
    servico->ProcessarNovoExercicio(QDate(2025, 1, 1), QDate(2025, 1, 1));
    auto form = Abrir();
    EXPECT_EQ(form->cb_data_exercicio->itemText(0), QStringLiteral("01.01.2025"));
    EXPECT_EQ(form->cb_data_exercicio->itemText(1), QStringLiteral("01.01.2024"));
    // Newest year plus one: 2025 gives 01/01/2026. Existing years also bring the copy choices and
    // the taller layout.
    const auto proposta = ProporNovoExercicio(*form);
    EXPECT_EQ(proposta.Exercicio, QStringLiteral("01/01/2026"));
    EXPECT_TRUE(proposta.Escolhas);
    EXPECT_EQ(proposta.Altura, TFAbrirNovoExercicio::AlturaComEscolha);

    // An existing date is refused; another year picked as the source is copied.
    Executar(QStringLiteral("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET VALOR_M2_TERRENO = 77 WHERE DATA_EXERCICIO = '2024-01-01'"));
    UI->Clear();
    // One callback makes both attempts, since the refused OK leaves the dialog open and its event
    // loop running. ASSERT_NE inside the lambda leaves the lambda alone, not the test.
    QTimer::singleShot(0, [&] {
        auto *dialogo = form->findChild<TFAbrirNovoExercicio *>();
        ASSERT_NE(dialogo, nullptr);
        QTest::qWaitFor([&] { return dialogo->isVisible(); }, 2000);
        // First attempt: 2025 exists, so OK must refuse it and keep the dialog visible for the
        // correction.
        dialogo->ed_data_exercicio->SetDate(QDate(2025, 1, 1));
        dialogo->bt_ok->click();
        EXPECT_TRUE(dialogo->isVisible());
        dialogo->ed_data_exercicio->SetDate(QDate(2026, 1, 1));
        // Picking "another year" is what enables the source list, so it comes before the choice of
        // 2024.
        dialogo->rb_copiar_outro_exercicio->setChecked(true);
        EXPECT_TRUE(dialogo->cb_data_exercicio->isEnabled());
        dialogo->cb_data_exercicio->setCurrentText(QStringLiteral("01.01.2024"));
        dialogo->bt_ok->click();
    });
    form->AbrirNovoExercicio();
    // Exactly one message: the refusal of 2025. The second OK, for 2026, adds none.
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("A data de exercício já existe!")});
    EXPECT_EQ(form->cb_data_exercicio->currentText(), QStringLiteral("01.01.2026"));
    // 77 was written to 2024 after 2025 had been opened, so finding it in 2026 proves that the
    // copy came from the chosen year and not from the newest one.
    EXPECT_EQ(Value(QStringLiteral("SELECT VALOR_M2_TERRENO FROM TB_PARAMETROS_IMOVEL_IPTU WHERE DATA_EXERCICIO = '2026-01-01'"))
                  .toDouble(),
              77.0);
    // With a year selected, closing asks whether to cancel the edit; "Sim" lets the window go.
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUTest, TheDueDateOfAnInstalmentTheBandsLeaveOutIsNotStored)
{
    // A band of 2 instalments enables the first and second due dates and leaves the third
    // disabled. It must exist before the window loads the year.
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_PARCELAS (ID, QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO, DATA) "
                            "VALUES (1, 2, 0, 99999, DATE '2024-01-01')"));
    auto form = Abrir();
    ASSERT_FALSE(form->ed_vencimento_3a_parcela->isEnabled());
    // Whatever the disabled editor shows.
    form->ed_vencimento_2a_parcela->setText(QStringLiteral("10/04/2024"));
    // setText works on a disabled editor too. The date is a valid one and later than the second,
    // so the NULL found below comes from the instalment being left out, not from an unusable text.
    form->ed_vencimento_3a_parcela->setText(QStringLiteral("10/05/2024"));
    UI->Clear();
    form->bt_salvar_configuracoes->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Configurações salvas!")});
    // The second due date is the control: the same save that drops the third must store this one.
    EXPECT_EQ(Value(QStringLiteral("SELECT DATA_VENCIMENTO_2A_PARCELA FROM TB_PARAMETROS_IMOVEL_IPTU "
                                   "WHERE DATA_EXERCICIO = '2024-01-01'")).toDate(),
              QDate(2024, 4, 10));
    EXPECT_TRUE(Value(QStringLiteral("SELECT DATA_VENCIMENTO_3A_PARCELA FROM TB_PARAMETROS_IMOVEL_IPTU "
                                     "WHERE DATA_EXERCICIO = '2024-01-01'")).isNull());
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUTest, ANewYearWhoseSetUpStepFailsOpensAndTheWindowWarnsNamingTheStep)
{
    // Without years the opening is blank; the database refuses the factor values of 2025 only.
    GlobalContainer().Resolve<IParametroIptuService>()->ExcluirExercicio(ParamIptu2024);
    // The text of this exception is what the warning must repeat after the step's name.
    Executar(QStringLiteral("create exception e_etapa_recusada 'etapa recusada no teste'"));
    // The trigger refuses rows dated 2025-01-01 and lets other dates through, so 2025 loses one
    // step while 2026 opens whole. Position 99 makes it run after triggers of a lower position.
    Executar(QStringLiteral("create trigger tg_etapa_recusada for tb_fator_valores before insert position 99 as "
                            "begin if (new.data = '2025-01-01') then exception e_etapa_recusada; end"));
    auto form = Abrir();
    // Opens a year through the window's own button and checks that it ends up selected, which must
    // hold even when a step failed. The callback is queued before the click because the click
    // blocks on the dialog; the date captured by reference therefore stays alive.
    const auto novoExercicio = [&](const QDate &AExercicio) {
        UI->Clear();
        QTimer::singleShot(0, [&] {
            auto *dialogo = form->findChild<TFAbrirNovoExercicio *>();
            ASSERT_NE(dialogo, nullptr);
            QTest::qWaitFor([&] { return dialogo->isVisible(); }, 2000);
            dialogo->ed_data_exercicio->SetDate(AExercicio);
            dialogo->bt_ok->click();
        });
        form->RzBitBtn2->click();
        EXPECT_EQ(form->cb_data_exercicio->currentText(), AExercicio.toString(QStringLiteral("dd.MM.yyyy")));
    };

    novoExercicio(QDate(2025, 1, 1));
    // Read before the second opening, whose UI->Clear() discards the records.
    const auto avisos = UI->Shown(TScriptedUserInteraction::TKind::Message);
    // The size is asserted first because the lines below index the first element.
    ASSERT_EQ(avisos.size(), 1u) << UI->Messages().join('|').toStdString();
    EXPECT_EQ(avisos[0].MessageKind, mtWarning);
    // The count and the list agree: 1 failed step, then its name and the database's own text.
    EXPECT_EQ(avisos[0].Text, QStringLiteral("O exercício 01/01/2025 foi aberto, mas 1 etapa(s) da preparação falharam e "
                                             "seus dados não foram gerados:\n\nValores dos itens de fator: "
                                             "etapa recusada no teste"));
    // The other steps are kept: the location factor values of 2025 exist although the item values
    // were refused.
    EXPECT_GT(Value(QStringLiteral("select count(*) from tb_fator_localizacao_valores where data = '2025-01-01'")).toInt(), 0);

    // An opening where every step went says nothing.
    novoExercicio(QDate(2026, 1, 1));
    EXPECT_TRUE(UI->Messages().isEmpty()) << UI->Messages().join('|').toStdString();
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUTest, InstalmentBandsEnableTheirDueDatesAndTheChecksStopAtTheFirstFault)
{
    // The same band of 2 instalments: the first and second due dates become required, the third
    // stays out.
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_PARCELAS (ID, QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO, DATA) "
                            "VALUES (1, 2, 0, 99999, DATE '2024-01-01')"));
    auto form = Abrir();
    ASSERT_EQ(form->cb_data_exercicio->currentText(), QStringLiteral("01.01.2024"));
    for (TGradeFaixasIPTU *grade : {form->GradeFatorGleba, form->GradePrevio, form->GradeParcelamento})
        EXPECT_TRUE(grade->bt_novo->isEnabled()) << grade->bt_novo->objectName().toStdString();
    // Editing is possible here because this grid has a band, the one inserted above.
    EXPECT_TRUE(form->GradeParcelamento->bt_editar->isEnabled());
    EXPECT_TRUE(form->ed_vencimento_1a_parcela->isEnabled());
    EXPECT_TRUE(form->ed_vencimento_2a_parcela->isEnabled());
    EXPECT_FALSE(form->ed_vencimento_3a_parcela->isEnabled());
    // An empty masked editor may still return its separators and blanks, so these are stripped
    // before testing for emptiness.
    EXPECT_TRUE(form->ed_vencimento_3a_parcela->text().remove(QRegularExpression(QStringLiteral("[/_ ]"))).isEmpty());
    EXPECT_EQ(form->ed_vencimento_cota_unica->Date(), QDate(2024, 3, 10));
    EXPECT_EQ(form->ed_vencimento_1a_parcela->Date(), QDate(2024, 3, 10));

    UI->Clear();
    // The second instalment is enabled but blank, which is the first fault met. The save stops
    // there, shows one message and brings the instalment tab forward.
    form->bt_salvar_configuracoes->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Informe a data de vencimento da 2a parcela!")});
    EXPECT_EQ(form->PageControl1->currentWidget(), form->tab_parcelamento);
    EXPECT_TRUE(form->isVisible());

    // The checks in order, on their own.
    TVencimentosIPTU v;
    v.Exercicio = ParamIptu2024;
    // Equal to the year's date on purpose: "maior que" is strict, so an equal date is already a
    // fault.
    v.CotaUnica = ParamIptu2024;
    v.ParcelaHabilitada[0] = v.ParcelaHabilitada[1] = true;
    // Both instalments fall on 11/03, a second fault planted behind the first. The single-quota
    // message must win, which shows the order of the checks.
    v.Parcela[0] = QDate(2024, 3, 11);
    v.Parcela[1] = QDate(2024, 3, 11);
    EXPECT_EQ(TParametrosExercicioIPTU::ValidarVencimentos(v)->Mensagem,
              QStringLiteral("A data de vencimento da COTA ÚNICA deve ser maior que a DATA EXERCÍCIO!"));
    // With the single quota moved past 01/01 the first fault is gone, and the equal instalments
    // are reported next.
    v.CotaUnica = QDate(2024, 3, 11);
    const auto falha = TParametrosExercicioIPTU::ValidarVencimentos(v);
    // A filled result means a fault, an empty one means that the dates pass. It has to be filled
    // before its fields are read.
    ASSERT_TRUE(falha);
    EXPECT_EQ(falha->Mensagem, QStringLiteral("A data de vencimento da 2a parcela deve ser maior que o da 1a parcela!"));
    // The fault carries the editor's name as well as the text, so the window can lead the user to
    // the field.
    EXPECT_EQ(falha->Editor, QStringLiteral("ed_vencimento_2a_parcela"));
    // 10/04 is later than 11/03, so nothing is left to report. The third instalment is not enabled
    // and its missing date does not count.
    v.Parcela[1] = QDate(2024, 4, 10);
    EXPECT_FALSE(TParametrosExercicioIPTU::ValidarVencimentos(v));
    // Factor mode is switched on with no factor given, so the fault now points to the rates tab
    // although the dates are valid.
    v.ModoFator = true;
    EXPECT_EQ(TParametrosExercicioIPTU::ValidarVencimentos(v)->Aba, QStringLiteral("tab_aliquotas"));

    // Leaving a due date on a Sunday (10/03/2024) warns and keeps the date.
    form->PageControl1->setCurrentWidget(form->tab_geral);
    form->ed_vencimento_cota_unica->setFocus();
    // The warning comes from leaving the field, so the field must really have the focus first.
    // Focus changes arrive through the event loop, hence the waits here and below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ed_vencimento_cota_unica->hasFocus(); }, 10000));
    UI->Clear();
    form->ed_valor_m2_terreno->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !UI->Messages().isEmpty(); }, 10000));
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("A data escolhida é um sábado/domingo. Escolha outra data!")});
    EXPECT_EQ(form->ed_vencimento_cota_unica->Date(), QDate(2024, 3, 10));
    // 11/03/2024 is a Monday and 09/03/2024 a Saturday, the two sides of the Sunday tested above.
    EXPECT_FALSE(TParametrosExercicioIPTU::FimDeSemana(QDate(2024, 3, 11)));
    EXPECT_TRUE(TParametrosExercicioIPTU::FimDeSemana(QDate(2024, 3, 9)));

    // Closing without saving asks; "Não" keeps the window open.
    UI->Clear();
    UI->AnswerQuestion(false);
    // close() returns false when the window refuses to close, here because the answer was "Não".
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    const auto perguntas = UI->Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Text, QStringLiteral("Cancelar a edição de dados do exercício 01.01.2024?"));
    EXPECT_EQ(perguntas[0].Title, QStringLiteral("Confirmação"));
    // The default button is "Não", so a careless Enter does not throw the edit away.
    EXPECT_EQ(perguntas[0].Default, bNo);
    UI->AnswerQuestion(true);
    EXPECT_TRUE(form->close());
}

TEST_F(ParametrosImovelIPTUTest, AYearWithABatchIsNotDeletedAndNothingIsAsked)
{
    // The batch is tied to the year by DATA_EXERCICIO, which is what blocks the deletion.
    Executar(QStringLiteral(
        "INSERT INTO TB_IPTU_LOTES (ID_LOTE, DESCRICAO, DATA_EXERCICIO, DATA_LANCAMENTO, DATA_VENCIMENTO_COTA_UNICA, "
        "FAIXA_INICIAL_DISTRITO, FAIXA_FINAL_DISTRITO, STATUS, STATUS_DATAHORA, STATUS_USUARIO) VALUES (1, 'LOTE 2024', "
        "DATE '2024-01-01', DATE '2024-02-01', DATE '2024-03-10', 1, 1, 'E', TIMESTAMP '2024-02-01 08:00:00', 'admin')"));
    auto form = Abrir();
    UI->Clear();
    // The delete button. The batch is looked for before the question, so a deletion that cannot
    // happen is never offered.
    form->RzBitBtn3->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "O exercício 01.01.2024 não pode ser excluído, pois existem lotes de IPTU gerados!")});
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());

    // Without a batch: the question, "Não" keeps the year, "Sim" removes it.
    Executar(QStringLiteral("DELETE FROM TB_IPTU_LOTES"));
    UI->Clear();
    UI->AnswerQuestion(false);
    form->RzBitBtn3->click();
    const auto perguntas = UI->Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Title, QStringLiteral("Atenção!"));
    EXPECT_EQ(perguntas[0].Default, bNo);
    EXPECT_EQ(perguntas[0].Text,
              QStringLiteral("Você realmente deseja excluir o exercício \"01.01.2024\" e todas as suas configurações?"));
    // After "Não" the year's row is still there, so the count stays at 1.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_PARAMETROS_IMOVEL_IPTU")).toInt(), 1);
    UI->AnswerQuestion(true);
    form->RzBitBtn3->click();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_PARAMETROS_IMOVEL_IPTU")).toInt(), 0);
    // Removing the last year brings the placeholder back into the open window.
    EXPECT_EQ(form->cb_data_exercicio->currentText(), QStringLiteral("<Nenhum registro>"));
}

TEST_F(ParametrosImovelIPTUTest, ASaveStoresTheYearItsRateModeFormulasAndFactorsAndClosesTheWindow)
{
    auto form = Abrir();
    // Typed with Brazilian separators, a dot for thousands and a comma for decimals: 1.234,56 must
    // reach the table as 1234.56.
    form->ed_valor_m2_terreno->setText(QStringLiteral("1.234,56"));
    form->ed_desconto_cota_unica->setText(QStringLiteral("12,5"));
    // The factor editors are looked up by name, which follows the stored codes: ed_ft_top_1 is
    // item 1 of FT_TOP, as the query at the end confirms.
    form->EditoresFator.value(QStringLiteral("ed_ft_top_1"))->setText(QStringLiteral("1,15"));
    form->EditoresFator.value(QStringLiteral("ed_fe_car_5"))->setText(QStringLiteral("2,125"));
    // Leaves the fixture's mode "F" for the single rate, so the save has to store "U", clear the
    // factor and write one rate.
    form->rb_aliquota_unica->setChecked(true);
    form->ed_valor_aliquota_iptu->setText(QStringLiteral("1,5"));
    form->cb_formula->setCurrentIndex(form->cb_formula->findText(QStringLiteral("TCL - Taxa de Coleta de Lixo")));
    form->memo_formula->setPlainText(QStringLiteral("Result := 12;"));
    // Going to another formula and back shows that the typed text is held per formula by the
    // window.
    form->cb_formula->setCurrentIndex(form->cb_formula->findText(QStringLiteral("VVT - Valor Venal do Terreno")));
    form->cb_formula->setCurrentIndex(form->cb_formula->findText(QStringLiteral("TCL - Taxa de Coleta de Lixo")));
    EXPECT_EQ(form->memo_formula->toPlainText(), QStringLiteral("Result := 12;"));
    // The table still has the old text at this point: changing formulas keeps drafts in memory,
    // and the save is what writes them.
    EXPECT_EQ(Value(QStringLiteral("SELECT FORMULA_TCL FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(),
              QStringLiteral("Result := 0;"));

    UI->Clear();
    form->bt_salvar_configuracoes->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Configurações salvas!")});
    // A successful save closes the window itself, and without the cancel question, since nothing
    // is left unsaved.
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());
    EXPECT_EQ(Value(QStringLiteral("SELECT VALOR_M2_TERRENO FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(),
              QStringLiteral("1234.56"));
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCONTO_COTA_UNICA FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(),
              QStringLiteral("12.5"));
    EXPECT_EQ(Value(QStringLiteral("SELECT TIPO_ALIQUOTA_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(),
              QStringLiteral("U"));
    // The single rate needs no factor, so the column must be NULL.
    EXPECT_TRUE(Value(QStringLiteral("SELECT FATOR_ALIQUOTA_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU")).isNull());
    EXPECT_EQ(Value(QStringLiteral("SELECT FORMULA_TCL FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(),
              QStringLiteral("Result := 12;"));
    // The single rate belongs to no factor item and is stored under ID_ITEM -1.
    EXPECT_EQ(Value(QStringLiteral("SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE ID_ITEM = -1")).toDouble(), 1.5);
    // Values are keyed by ID_ITEM and date, so the join finds the row by the factor and item
    // codes.
    EXPECT_EQ(Value(QStringLiteral("SELECT v.VALOR_FATOR FROM TB_FATOR_VALORES v JOIN TI_FATOR_ITENS i ON i.ID_ITEM = v.ID_ITEM "
                                   "WHERE i.FATOR = 'FT_TOP' AND i.COD_ITEM = 1 AND v.DATA = '2024-01-01'"))
                  .toString(),
              QStringLiteral("1.15"));
    // All three decimals of 2,125 must survive the save.
    EXPECT_EQ(Value(QStringLiteral("SELECT v.VALOR_FATOR FROM TB_FATOR_VALORES v JOIN TI_FATOR_ITENS i ON i.ID_ITEM = v.ID_ITEM "
                                   "WHERE i.FATOR = 'FE_CAR' AND i.COD_ITEM = 5 AND v.DATA = '2024-01-01'"))
                  .toString(),
              QStringLiteral("2.125"));
}

TEST_F(ParametrosImovelIPTUTest, ASaveWhoseLastFactorWriteFailsLeavesEverythingAsStored)
{
    // The last factor value written (FE_ELE item 3) fails in the database.
    Executar(QStringLiteral("CREATE EXCEPTION E_PARAM_TESTE 'falha provocada'"));
    // Refusing the value written last means that the year's row and the other factors have already
    // been written when the error comes, so a save that is not one transaction would leave them
    // behind.
    Executar(QStringLiteral("CREATE TRIGGER TG_PARAM_TESTE FOR TB_FATOR_VALORES BEFORE INSERT OR UPDATE AS BEGIN "
                            "IF (NEW.ID_ITEM = (SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FE_ELE' AND COD_ITEM = 3)) "
                            "THEN EXCEPTION E_PARAM_TESTE; END"));
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_FATOR_VALORES")).toInt();
    auto form = Abrir();
    form->ed_valor_m2_terreno->setText(QStringLiteral("999"));
    // A second change, in another table than the land value, so that the rollback is checked
    // across both.
    form->EditoresFator.value(QStringLiteral("ed_ft_top_1"))->setText(QStringLiteral("3"));
    UI->Clear();
    form->bt_salvar_configuracoes->click();
    ASSERT_EQ(UI->Messages().size(), 1);
    // The window puts its own text in front of the database's. The rest is searched with contains,
    // because the database may surround the exception's text with more.
    EXPECT_TRUE(UI->Messages().at(0).startsWith(QStringLiteral("Erro ao salvar as configurações: ")));
    EXPECT_TRUE(UI->Messages().at(0).contains(QStringLiteral("falha provocada")));
    EXPECT_TRUE(form->isVisible());
    // 120 is the fixture's value; 999 here would mean that the year's row was kept without its
    // factors.
    EXPECT_EQ(Value(QStringLiteral("SELECT VALOR_M2_TERRENO FROM TB_PARAMETROS_IMOVEL_IPTU")).toDouble(), 120.0);
    EXPECT_EQ(Value(QStringLiteral("SELECT TIPO_ALIQUOTA_IPTU FROM TB_PARAMETROS_IMOVEL_IPTU")).toString(), QStringLiteral("F"));
    // An unchanged count shows that no new factor row outlived the failure.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_FATOR_VALORES")).toInt(), antes);
    // The editors keep what was typed, for another try.
    EXPECT_EQ(form->ed_valor_m2_terreno->text(), QStringLiteral("999"));
    // The window still holds an unsaved edit, so closing it asks and needs a "Sim".
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUTest, TheFormulaTabListsHelpValidatesAndTriesAFormulaOnTheChosenProperty)
{
    auto form = Abrir();
    form->PageControl1->setCurrentWidget(form->tab_formulas);
    EXPECT_EQ(form->cb_formula->currentText(), QStringLiteral("IPTU - Valor do IPTU do Imóvel"));
    form->cb_formula->setCurrentIndex(form->cb_formula->findText(QStringLiteral("VVT - Valor Venal do Terreno")));
    // The code is the part before the dash: "VVT - Valor Venal do Terreno" gives VVT. The messages
    // below name the formula by it.
    EXPECT_EQ(form->CodigoFormula(), QStringLiteral("VVT"));
    QStringList nomes;
    for (int i = 0; i < form->lista_variaveis->count(); ++i)
        nomes << form->lista_variaveis->item(i)->text();
    QStringList ordenados = nomes;
    // QString's own order is case-sensitive, by character code, so the list must be sorted in that
    // same way to match.
    std::sort(ordenados.begin(), ordenados.end());
    EXPECT_EQ(nomes, ordenados);
    // An empty list equals its sorted copy, so the comparison above proves nothing without this.
    ASSERT_FALSE(nomes.isEmpty());
    // Selecting a variable fills the help text beside the list.
    form->lista_variaveis->setCurrentRow(0);
    EXPECT_FALSE(form->memo_variavel->toPlainText().isEmpty());

    // A syntax error: the warning with the engine's message, no question.
    form->memo_formula->setPlainText(QStringLiteral("begin vvt := ; end."));
    UI->Clear();
    form->bt_validar_formula->click();
    ASSERT_EQ(UI->Messages().size(), 1);
    EXPECT_TRUE(UI->Messages().at(0).startsWith(QStringLiteral("Erro ao validar a fórmula de VVT\rErro: ")));
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());

    // A valid text: the question; "Sim" and property 1002 chosen show its memory.
    form->memo_formula->setPlainText(QStringLiteral("begin\n  vvt := Area_Terreno * 2;\nend."));
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Formulas"));
    // Replaces the window's way of choosing a property, so that no selection window opens and the
    // trial runs on a known record. The number 3 is the key given to Find.
    form->SetEscolhaImovel([this](QWidget *) {
        TGenericDAO<> dao(true, Connection());
        return std::dynamic_pointer_cast<TImovel>(dao.Find(typeid(TImovel), 3));
    });
    UI->Clear();
    // "Sim" accepts the trial, which leads to the chooser set above and then to the message with
    // the calculation.
    UI->AnswerQuestion(true);
    form->bt_validar_formula->click();
    const auto perguntas = UI->Shown(TScriptedUserInteraction::TKind::Question);
    // On failure the recorded messages are printed, because a formula refused by the engine would
    // produce a message in place of the question.
    ASSERT_EQ(perguntas.size(), 1u) << UI->Messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(perguntas[0].Default, bNo);
    EXPECT_EQ(perguntas[0].Text, QStringLiteral("Fórmula de VVT válida!\rDeseja testá-la com algum imóvel?"));
    ASSERT_EQ(UI->Messages().size(), 1);
    // The message lists the values the formula used: 450 is the land area of the chosen property.
    // Case is ignored, as the spelling of the variable's name is not what is being tested.
    EXPECT_TRUE(UI->Messages().at(0).contains(QStringLiteral("Area_Terreno = 450"), Qt::CaseInsensitive))
        << UI->Messages().at(0).toStdString();

    // "Não": nothing more.
    UI->Clear();
    UI->AnswerQuestion(false);
    form->bt_validar_formula->click();
    EXPECT_TRUE(UI->Messages().isEmpty());
    // One question and no message: the text was validated again, but no trial was made.
    EXPECT_EQ(UI->Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);

    // Restoring the default: the question without a question mark, the default text held.
    UI->Clear();
    UI->AnswerQuestion(true);
    form->bt_restaurar_formula_padrao->click();
    const auto restaurar = UI->Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(restaurar.size(), 1u);
    EXPECT_EQ(restaurar[0].Text, QStringLiteral("Deseja restaurar a fórmula padrão de VVT"));
    EXPECT_EQ(restaurar[0].Title, QStringLiteral("Confirmação"));
    // The text editor returns line breaks as "\n", so the default text is brought to the same form
    // before the comparison.
    const QString padrao =
        TFuncoesCalculoIPTU::getFormulaPadrao(QStringLiteral("VVT")).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(form->memo_formula->toPlainText(), padrao);
    // Held for the save: shown again after another formula.
    form->cb_formula->setCurrentIndex(0);
    // Index 0 is another formula, so coming back reloads VVT from the held text and not from what
    // the editor happened to show.
    form->cb_formula->setCurrentIndex(form->cb_formula->findText(QStringLiteral("VVT - Valor Venal do Terreno")));
    EXPECT_EQ(form->memo_formula->toPlainText(), padrao);
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUTest, TheWindowOpensFromItsMenuItemAndShowsItsTabs)
{
    // Stores a factor value for 2024, finding the item's key by its codes; if no item matches, the
    // INSERT ... SELECT adds no row. The value goes into the SQL unquoted, so that "NULL" can be
    // passed as well as a number. %1 and %2 are filled in one call, then %3 with the item code.
    const auto valor = [this](const char *AFator, int ACodItem, const char *AValor) {
        Executar(QStringLiteral("INSERT INTO TB_FATOR_VALORES (ID, VALOR_FATOR, ID_ITEM, DATA) SELECT GEN_ID(TB_FATOR_VALORES_PK, 1), "
                                "%1, ID_ITEM, DATE '2024-01-01' FROM TI_FATOR_ITENS WHERE FATOR = '%2' AND COD_ITEM = %3")
                     .arg(QLatin1String(AValor), QLatin1String(AFator))
                     .arg(ACodItem));
    };
    // Four cases for the display: fewer decimals than the panel shows, in two panels, then more
    // decimals, then no value.
    valor("FT_TOP", 1, "1.2");
    valor("FE_CAR", 1, "350.5");
    valor("FT_TOP", 2, "0.9125");
    valor("FT_TOP", 3, "NULL");
    EXPECT_TRUE(TFormManager::FormClassRegistered(QStringLiteral("TFParametrosImovelIPTU")));
    // Created by class name, as a menu item does it. There is no parent, so the unique_ptr owns
    // the window.
    std::unique_ptr<QWidget> janela(TFormManager::CreateForm(QStringLiteral("TFParametrosImovelIPTU"), nullptr));
    // Gives null if the name was registered for some other class, which the next line catches.
    auto *form = qobject_cast<TFParametrosImovelIPTU *>(janela.get());
    ASSERT_NE(form, nullptr);
    form->resize(1000, 620);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Parâmetros do Imóvel / IPTU"));
    EXPECT_EQ(form->PageControl1->count(), 9);
    EXPECT_EQ(form->EditoresFator.size(), 54);
    EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("lb_ft_top_1"))->text().isEmpty(), false);
    // Values in the panel's decimals, or more when stored with more (a save keeps them).
    EXPECT_EQ(form->EditoresFator.value(QStringLiteral("ed_ft_top_1"))->text(), QStringLiteral("1,20"));
    // This panel shows three decimals, so 350.5 becomes 350,500, while ft_top shows two and 1.2
    // becomes 1,20.
    EXPECT_EQ(form->EditoresFator.value(QStringLiteral("ed_fe_car_1"))->text(), QStringLiteral("350,500"));
    // Four stored decimals are shown in full in a two-decimal panel; rounded to 0,91, the value
    // would be changed by the next save.
    EXPECT_EQ(form->EditoresFator.value(QStringLiteral("ed_ft_top_2"))->text(), QStringLiteral("0,9125"));
    // A stored NULL shows as an empty editor, not as zero.
    EXPECT_TRUE(form->EditoresFator.value(QStringLiteral("ed_ft_top_3"))->text().isEmpty());
    // Mode "F" of the fixture with no factor stored: the occupation factor picked.
    EXPECT_TRUE(form->rb_aliquota_vvi_terrenoedificacao->isChecked());
    // The list's data holds the factor code, independent of the text the user sees.
    EXPECT_EQ(form->cbFatoresAliquotaIPTU->currentData().toString(), QStringLiteral("FT_OCU"));
    form->ed_valor_m2_terreno->setFocus();
    // The hint follows the focus, which arrives through the event loop, so it is waited for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form->status_bar_hint->text() == QStringLiteral("Valor do metro quadrado do terreno"); }, 10000))
        << form->status_bar_hint->text().toStdString();
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Geral"));
    // A tab has to be the current one for its contents to appear in the picture.
    form->PageControl1->setCurrentWidget(form->tab_edificacao);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Edificacao"));
    form->PageControl1->setCurrentWidget(form->tab_aliquotas);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Aliquotas"));
    form->PageControl1->setCurrentWidget(form->tab_parcelamento);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Parcelamento"));
    UI->AnswerQuestion(true);
    form->close();
}
