// The band grids of the IPTU parameters window on copies of the shared fixture (year 2024, mode
// "F"): rate bands of pages "V" and "F", instalment bands and their due dates, preview and glebe
// bands, the dialogs' checks, the single rate stored on save, and each tab and dialog rendered.

#include "KlvCadastroTest.h"
#include "TestAccessControl.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingView.h"
#include "UFParametrosImovelIPTU.h"
#include "UFParametrosImovelIPTUFaixa.h"
#include "UFParametrosImovelIPTUValores.h"
#include "uCollectionRegistrar.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

using namespace Tarvik;

namespace {

// What a scripted user types in a band dialog; an empty optional leaves the editor empty.
struct TFaixasTesteEntrada {
    // An empty optional is not the same as 0.0. Digitar clears the editor for the first, which the
    // dialogs refuse with "Informe ...", while 0.0 is an accepted lower bound, as in the band 0 to
    // 5.
    std::optional<double> Minimo, Maximo, Valor;
};

} // namespace

// Each test starts with the four band tables empty, puts rows in by SQL or through a scripted
// dialog, and then compares the grid with what the database holds. The dialogs run through the
// handler that Responder installs, so no test waits for a person.
class ParametrosImovelIPTUFaixasTest : public KlvCadastroTest {
protected:
    // The registrations run inside Preparar and the tables are emptied after it, so bands that
    // come with the fixture cannot overlap the ones a test types or upset the exact row counts.
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterTaxpayerClasses();
            RegisterPropertyClasses();
            RegisterPropertyForms();
        });
        // A new band table that a test counts with Contar belongs in this list, or its test has to
        // empty it itself, as the location factor test does for its own tables.
        for (const char *tabela : {"TB_IPTU_REGRA_ALIQUOTA", "TB_IPTU_REGRA_PARCELAS", "TB_IPTU_REGRA_PREVIO", "TB_FATOR_GLEBA"})
            Executar(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    }
    // Rows that a test wants to see at once must be inserted before this call, because the grids
    // are already filled when the window comes back. The caller owns the window.
    std::unique_ptr<TFParametrosImovelIPTU> Abrir()
    {
        auto form = std::make_unique<TFParametrosImovelIPTU>();
        form->resize(1000, 620);
        form->show();
        // EXPECT and not ASSERT: the fatal form returns without a value and would not compile in a
        // function that returns the window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }
    // A null editor is skipped, so a dialog kind that lacks one of the three editors can go
    // through the same three calls.
    static void Digitar(TCurrencyEdit *AEditor, std::optional<double> AValor)
    {
        if (!AEditor)
            return;
        // Clearing leaves the text empty, which is how the checks tell a missing value from a
        // typed zero.
        if (AValor)
            AEditor->SetValue(*AValor);
        else
            AEditor->clear();
    }
    // The grid's next dialog answered with these values and "Salvar" (false: "Cancelar").
    void Responder(TGradeFaixasIPTU &AGrade, TFaixasTesteEntrada AEntrada, const QString &AFoto = QString())
    {
        // The handler runs later, inside the click on "Novo" or "Editar", so it captures the
        // values by copy. Capturing them by reference would leave it reading parameters of a call
        // that has already returned. Responder therefore has to come before the click.
        AGrade.SetExecucaoDialogo([this, AEntrada, AFoto](TFDialogoFaixaIPTU &ADialogo) {
            Digitar(ADialogo.EditorMinimo(), AEntrada.Minimo);
            Digitar(ADialogo.EditorMaximo(), AEntrada.Maximo);
            Digitar(ADialogo.EditorValor(), AEntrada.Valor);
            // The dialog is shown here just for its picture; without a picture name its editors
            // are filled and confirmed with no show() in between.
            if (!AFoto.isEmpty()) {
                ADialogo.show();
                Fotografar(ADialogo, AFoto);
            }
            // The dialog's own checks decide the result. Values they refuse give false with a
            // message and are not tried again: 4 instalments leave the grid at 0 rows.
            return ADialogo.Confirmar();
        });
    }
    // Column 0 of the listing is left out, so an index in the result is one less than the
    // listing's column: [0][1] is column 2 of the first row, the band's maximum.
    static QVector<QVariantList> Linhas(TGradeFaixasIPTU &AGrade)
    {
        QVector<QVariantList> linhas;
        TListingView *view = AGrade.Grade()->Listing();
        for (int i = 0; i < view->RowCount(); ++i) {
            QVariantList linha;
            for (int c = 1; c < view->ColumnCount(); ++c)
                linha << view->RowValue(i, c);
            linhas << linha;
        }
        return linhas;
    }
    // Counts the whole table with no filter by year or item, so an expected number holds only if
    // the test knows each row in it.
    int Contar(const QString &ATabela)
    {
        return Value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(ATabela)).toInt();
    }
};

TEST_F(ParametrosImovelIPTUFaixasTest, VviBandsRefuseAnOverlapAcceptTheirOwnBoundsAndAreRemovedAfterTheQuestion)
{
    // ID_ITEM -1 marks a band that belongs to no factor item, which is what page "V" lists. The
    // date has to be the year shown in the window, and the fixed ID 501 lets later steps address
    // this very row.
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, DATA) "
                            "VALUES (501, -1, 1, 100, 500, DATE '2024-01-01')"));
    auto form = Abrir();
    form->PageControl1->setCurrentWidget(form->tab_aliquotas);
    // The fixture's year is in mode "F", so the radio button has to be checked to bring page "V"
    // forward.
    form->rb_aliquota_vvi->setChecked(true);
    EXPECT_EQ(form->notebook_aliquotas_iptu->currentWidget(), form->paginaV);
    TGradeFaixasIPTU &grade = *form->GradeAliquotasV;
    ASSERT_EQ(grade.Linhas(), 1);

    UI->Clear();
    // Both bounds belong to a band: 0 to 100 and the stored 100 to 500 share the single value 100,
    // and that is enough for a conflict.
    Responder(grade, {0.0, 100.0, 2.0});
    grade.bt_novo->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "Existe um conflito de faixa dos valores venais mínimo e máximo. Não foi possível salvar!")});
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_ALIQUOTA")), 1);

    UI->Clear();
    // Ending one cent lower, at 99.99, the band no longer touches 100 and is accepted.
    Responder(grade, {0.0, 99.99, 2.0}, QStringLiteral("ParametrosIPTU_DialogoAliquota"));
    grade.bt_novo->click();
    EXPECT_TRUE(UI->Messages().isEmpty());
    ASSERT_EQ(grade.Linhas(), 2);
    // The new band is listed first because the rows follow the bounds and not the order of entry:
    // it starts at 0, the older one at 100.
    EXPECT_DOUBLE_EQ(Linhas(grade)[0][1].toDouble(), 99.99);
    // The grid moves to the band just stored, here row 0, although the older band was there
    // before.
    EXPECT_EQ(grade.Grade()->CurrentRow(), 0);
    EXPECT_EQ(Value(QStringLiteral("SELECT ID_ITEM FROM TB_IPTU_REGRA_ALIQUOTA WHERE VALOR_VENAL_MAXIMO = 99.99")).toInt(), -1);

    // The band edited to its own bounds (a new rate) is not compared with itself.
    grade.Grade()->SetCurrentRow(1);
    UI->Clear();
    Responder(grade, {100.0, 500.0, 3.5});
    grade.bt_editar->click();
    EXPECT_TRUE(UI->Messages().isEmpty());
    // Looking the rate up by ID 501 shows that the edit changed the existing row and did not
    // replace it with another.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA WHERE ID = 501")).toDouble(), 3.5);
    EXPECT_EQ(grade.Grade()->CurrentRow(), 1);

    // A rate band removed meanwhile is stored again as new.
    Executar(QStringLiteral("DELETE FROM TB_IPTU_REGRA_ALIQUOTA WHERE ID = 501"));
    // The grid still lists the band deleted behind its back at row 1, so "Editar" opens it as if
    // it were there.
    Responder(grade, {100.0, 400.0, 4.0});
    grade.bt_editar->click();
    // The search goes by the new maximum, since a band stored again need not have ID 501. The
    // table now holds 0 to 99.99 and 100 to 400, the two rows the delete steps count on.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_REGRA_ALIQUOTA WHERE VALOR_VENAL_MAXIMO = 400")).toInt(), 1);

    // Delete: "Não" keeps the band, "Sim" removes it.
    grade.Grade()->SetCurrentRow(0);
    // The answer is prepared before the click because the question is asked and answered while the
    // click is being handled.
    UI->AnswerQuestion(false);
    grade.bt_excluir->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_ALIQUOTA")), 2);
    UI->AnswerQuestion(true);
    grade.bt_excluir->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_ALIQUOTA")), 1);
    EXPECT_EQ(grade.Linhas(), 1);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_AliquotasV"));
    // Leaving the window can ask whether to cancel the edit of the year, so a "Sim" is prepared
    // before close().
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUFaixasTest, TheDialogsCheckInOrderAndKeepTheDialogOpenOnTheFirstFault)
{
    // One row of the table below: the dialog kind, what is typed, and the message that "Salvar"
    // must give.
    struct TCaso {
        TTipoFaixaIPTU Tipo;
        TFaixasTesteEntrada Entrada;
        QString Mensagem; // empty: accepted
    };
    // Each refused case carries one fault, so its message points to a single check; keep to that
    // when adding cases. Equal bounds are refused, as with 5 and 5, so the minimum must be
    // strictly lower. Three instalments pass and four do not. Preview bands have no third value,
    // hence the empty braces.
    const TCaso casos[] = {
        {TTipoFaixaIPTU::Aliquota, {std::nullopt, 1.0, 1.0}, QStringLiteral("Informe o valor venal mínimo!")},
        {TTipoFaixaIPTU::Aliquota, {0.0, std::nullopt, 1.0}, QStringLiteral("Informe o valor venal máximo!")},
        {TTipoFaixaIPTU::Aliquota, {5.0, 5.0, 1.0}, QStringLiteral("O valor venal mínimo deve ser menor que o máximo!")},
        {TTipoFaixaIPTU::Aliquota, {0.0, 5.0, std::nullopt}, QStringLiteral("Informe a alíquota!")},
        {TTipoFaixaIPTU::Aliquota, {0.0, 5.0, 1.0}, QString()},
        {TTipoFaixaIPTU::Parcela, {std::nullopt, 1.0, 1.0}, QStringLiteral("Informe o IPTU mínimo!")},
        {TTipoFaixaIPTU::Parcela, {0.0, std::nullopt, 1.0}, QStringLiteral("Informe o IPTU máximo!")},
        {TTipoFaixaIPTU::Parcela, {9.0, 5.0, 1.0}, QStringLiteral("O IPTU mínimo deve ser menor que o máximo!")},
        {TTipoFaixaIPTU::Parcela, {0.0, 5.0, std::nullopt}, QStringLiteral("Informe a quantidade de parcelas!")},
        {TTipoFaixaIPTU::Parcela, {0.0, 5.0, 4.0}, QStringLiteral("A quantidade máximo de parcelas é 3.")},
        {TTipoFaixaIPTU::Parcela, {0.0, 5.0, 3.0}, QString()},
        {TTipoFaixaIPTU::Previo, {std::nullopt, 1.0, {}}, QStringLiteral("Informe o IPTU mínimo!")},
        {TTipoFaixaIPTU::Previo, {1.0, 1.0, {}}, QStringLiteral("O IPTU mínimo deve ser menor que o máximo!")},
        {TTipoFaixaIPTU::FatorGleba, {std::nullopt, 1.0, 1.0}, QStringLiteral("Informe a área mínima do terreno!")},
        {TTipoFaixaIPTU::FatorGleba, {0.0, std::nullopt, 1.0}, QStringLiteral("Informe a área máxima do terreno!")},
        {TTipoFaixaIPTU::FatorGleba, {2.0, 1.0, 1.0},
         QStringLiteral("O valor da área mínima deve ser menor que a área máxima!")},
        {TTipoFaixaIPTU::FatorGleba, {0.0, 5.0, std::nullopt}, QStringLiteral("Informe o valor do fator!")},
    };
    for (const TCaso &caso : casos) {
        // A new dialog for each case keeps typed values and the result of one case from reaching
        // the next.
        auto dialogo = NovoDialogoFaixaIPTU(caso.Tipo, nullptr);
        dialogo->show();
        Digitar(dialogo->EditorMinimo(), caso.Entrada.Minimo);
        Digitar(dialogo->EditorMaximo(), caso.Entrada.Maximo);
        Digitar(dialogo->EditorValor(), caso.Entrada.Valor);
        UI->Clear();
        // The real button is clicked here, whereas Responder calls Confirmar() directly.
        dialogo->bt_salvar->click();
        if (caso.Mensagem.isEmpty()) {
            EXPECT_TRUE(UI->Messages().isEmpty()) << UI->Messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(dialogo->result(), QDialog::Accepted);
        } else {
            // The whole list is compared, so a second message after the first would fail the case.
            // The dialog must also stay visible, so that the user can correct the value.
            EXPECT_EQ(UI->Messages(), QStringList{caso.Mensagem});
            EXPECT_TRUE(dialogo->isVisible()) << caso.Mensagem.toStdString();
        }
    }
    // An edited band shows its stored values without rounding them away.
    auto gleba = NovoDialogoFaixaIPTU(TTipoFaixaIPTU::FatorGleba, nullptr);
    // All four decimals of 0.7525 must survive both in the text and in what Faixa() reads back;
    // otherwise opening a band and saving it untouched would change its factor.
    gleba->Preencher({3, -1, 0.0, 10.0, 0.7525});
    EXPECT_EQ(gleba->EditorValor()->text(), QStringLiteral("0,7525"));
    EXPECT_DOUBLE_EQ(gleba->Faixa().Valor, 0.7525);
    auto contagem = NovoDialogoFaixaIPTU(TTipoFaixaIPTU::Parcela, nullptr);
    // A number of instalments is a count, so 2.0 appears as "2" with no decimals.
    contagem->Preencher({4, -1, 0.0, 10.0, 2.0});
    EXPECT_EQ(contagem->EditorValor()->text(), QStringLiteral("2"));

    // Captions and Esc.
    EXPECT_EQ(NovoDialogoFaixaIPTU(TTipoFaixaIPTU::FatorGleba, nullptr)->windowTitle(), QStringLiteral("Alíquota de IPTU"));
    EXPECT_EQ(NovoDialogoFaixaIPTU(TTipoFaixaIPTU::Previo, nullptr)->windowTitle(),
              QStringLiteral("Faixas IPTU Relatório Prévio"));
    auto parcela = NovoDialogoFaixaIPTU(TTipoFaixaIPTU::Parcela, nullptr);
    EXPECT_EQ(parcela->windowTitle(), QStringLiteral("Regra de Parcelamento"));
    parcela->show();
    // Fatal on purpose: the focus and key steps below mean nothing if the dialog never reached the
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(parcela.get()));
    // Focus on the first editor; Enter walks the editors to "Salvar".
    EXPECT_EQ(parcela->focusWidget(), parcela->EditorMinimo());
    QTest::keyClick(parcela->EditorMinimo(), Qt::Key_Return);
    EXPECT_EQ(parcela->focusWidget(), parcela->EditorMaximo());
    QTest::keyClick(parcela->EditorMaximo(), Qt::Key_Return);
    EXPECT_EQ(parcela->focusWidget(), parcela->EditorValor());
    QTest::keyClick(parcela->EditorValor(), Qt::Key_Return);
    EXPECT_EQ(parcela->focusWidget(), parcela->bt_salvar);
    // The key goes to the dialog itself and not to the focused button. Esc rejects and hides it,
    // so the result is Rejected with no save.
    QTest::keyClick(parcela.get(), Qt::Key_Escape);
    EXPECT_EQ(parcela->result(), QDialog::Rejected);
    EXPECT_FALSE(parcela->isVisible());
}

TEST_F(ParametrosImovelIPTUFaixasTest, AnInstalmentBandEnablesItsDueDatesAtOnceAndPreviewAndGlebeBandsAreStored)
{
    auto form = Abrir();
    form->PageControl1->setCurrentWidget(form->tab_parcelamento);
    // With no instalment band in the year there is no second instalment, so its due date cannot be
    // edited.
    EXPECT_FALSE(form->ed_vencimento_2a_parcela->isEnabled());
    TGradeFaixasIPTU &parcelas = *form->GradeParcelamento;
    UI->Clear();
    // The bounds are fine and the count of 4 is what the dialog refuses, so nothing reaches the
    // grid.
    Responder(parcelas, {0.0, 1000.0, 4.0});
    parcelas.bt_novo->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("A quantidade máximo de parcelas é 3.")});
    EXPECT_EQ(parcelas.Linhas(), 0);

    Responder(parcelas, {0.0, 1000.0, 2.0}, QStringLiteral("ParametrosIPTU_DialogoParcela"));
    parcelas.bt_novo->click();
    EXPECT_EQ(parcelas.Linhas(), 1);
    // Two instalments open the second due date and leave the third closed, without saving or
    // reopening the window: the editors follow the bands as soon as the grid changes.
    EXPECT_TRUE(form->ed_vencimento_2a_parcela->isEnabled());
    EXPECT_FALSE(form->ed_vencimento_3a_parcela->isEnabled());
    Fotografar(*form, QStringLiteral("ParametrosIPTU_ParcelamentoFaixas"));

    UI->Clear();
    // Three instalments pass the dialog's limit, so the refusal comes from the comparison with the
    // stored band: 500 to 2000 meets 0 to 1000 between 500 and 1000.
    Responder(parcelas, {500.0, 2000.0, 3.0});
    parcelas.bt_novo->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "Existe um conflito de faixa dos valores mínimo e máximo do IPTU. Não foi possível salvar!")});

    // An instalment band removed meanwhile is left alone.
    Executar(QStringLiteral("DELETE FROM TB_IPTU_REGRA_PARCELAS"));
    // This is the opposite of the rate bands: an edit of a vanished instalment band does not store
    // it again. Keep the two kinds apart when changing the save.
    Responder(parcelas, {0.0, 900.0, 1.0});
    parcelas.bt_editar->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_PARCELAS")), 0);
    EXPECT_EQ(parcelas.Linhas(), 0);
    // The grid has been read again and is empty, so even the first due date is closed.
    EXPECT_FALSE(form->ed_vencimento_1a_parcela->isEnabled());

    // Preview bands: stored, then removed with the confirmation.
    form->PageControl1->setCurrentWidget(form->tab_previo);
    TGradeFaixasIPTU &previo = *form->GradePrevio;
    Responder(previo, {0.0, 50.0, {}}, QStringLiteral("ParametrosIPTU_DialogoPrevio"));
    previo.bt_novo->click();
    EXPECT_EQ(previo.Linhas(), 1);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Previo"));
    UI->Clear();
    UI->AnswerQuestion(true);
    previo.bt_excluir->click();
    EXPECT_EQ(previo.Linhas(), 0);
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Faixa excluída com sucesso!")});

    // Glebe bands: the rate mode shown does not change.
    QWidget *pagina = form->notebook_aliquotas_iptu->currentWidget();
    form->PageControl1->setCurrentWidget(form->tab_fator_gleba);
    TGradeFaixasIPTU &gleba = *form->GradeFatorGleba;
    Responder(gleba, {0.0, 10000.0, 0.75}, QStringLiteral("ParametrosIPTU_DialogoFatorGleba"));
    gleba.bt_novo->click();
    UI->Clear();
    // 5000 to 20000 meets the stored 0 to 10000 between 5000 and 10000, so the second factor, 0.5,
    // is not stored.
    Responder(gleba, {5000.0, 20000.0, 0.5});
    gleba.bt_novo->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral(
                                  "Existe um conflito de faixa das áreas mínima e máxima. Não foi possível salvar!")});
    EXPECT_EQ(gleba.Linhas(), 1);
    // The query can do without a filter because the refused band left a single row, still with
    // 0.75.
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_FATOR FROM TB_FATOR_GLEBA")).toDouble(), 0.75);
    // The page was noted before the glebe bands were touched, so a reload that switched the rate
    // mode would show here.
    EXPECT_EQ(form->notebook_aliquotas_iptu->currentWidget(), pagina);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_FatorGleba"));
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUFaixasTest, FactorBandsShowOnlyWhileTheirItemIsCurrentAndTheSingleRateReplacesEveryBand)
{
    auto form = Abrir();
    form->PageControl1->setCurrentWidget(form->tab_aliquotas);
    ASSERT_EQ(form->notebook_aliquotas_iptu->currentWidget(), form->paginaF);
    // The factor is found by its code and not by position, so the test does not depend on the
    // order of the list.
    const int topografia = form->cbFatoresAliquotaIPTU->findData(QStringLiteral("FT_TOP"));
    ASSERT_GE(topografia, 0);
    EXPECT_TRUE(form->cbFatoresAliquotaIPTU->itemText(topografia).startsWith(QStringLiteral("Terreno: ")));
    // findData gives -1 for a code that is not in the list, so a negative result means that this
    // factor is not offered for rates.
    EXPECT_LT(form->cbFatoresAliquotaIPTU->findData(QStringLiteral("FT_ISE_IPTU")), 0);
    form->cbFatoresAliquotaIPTU->setCurrentIndex(topografia);
    TGridView *itens = form->viewFatoresAliquota;
    ASSERT_EQ(itens->Listing()->RowCount(), 3);
    EXPECT_EQ(itens->Listing()->RowValue(1, 1).toString(), QStringLiteral("ACLIVE"));
    // The item has to be current before "Novo", because the band is stored for the item selected
    // at that moment.
    itens->SetCurrentRow(1);
    TGradeFaixasIPTU &grade = *form->GradeAliquotasF;
    Responder(grade, {0.0, 1000.0, 1.25});
    grade.bt_novo->click();
    EXPECT_EQ(grade.Linhas(), 1);
    Fotografar(*form, QStringLiteral("ParametrosIPTU_AliquotasF"));
    // Moving to another item fills the band grid again: row 0 has no band and shows none, and
    // going back to row 1 brings its band back.
    itens->SetCurrentRow(0);
    EXPECT_EQ(grade.Linhas(), 0);
    itens->SetCurrentRow(1);
    EXPECT_EQ(grade.Linhas(), 1);

    // Two VVI bands and this one; mode "U" with 1.5 leaves one band over every value.
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, DATA) "
                            "VALUES (601, -1, 1, 0, 100, DATE '2024-01-01')"));
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, DATA) "
                            "VALUES (602, -1, 2, 100.01, 900, DATE '2024-01-01')"));
    // The two bands inserted by SQL came after the window had read its data, so the save has to
    // clear the table itself and not just the bands it has on screen.
    form->rb_aliquota_unica->setChecked(true);
    form->ed_valor_aliquota_iptu->SetValue(1.5);
    UI->Clear();
    EXPECT_TRUE(form->SalvarConfiguracoes()) << UI->Messages().join(QLatin1Char('|')).toStdString();
    // Three rows, the band of "ACLIVE" and the two inserted ones, become one. It belongs to no
    // item and runs from 0 to 9999999999999.99, so a lookup by value finds the single rate for any
    // amount in that range.
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_ALIQUOTA")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT ID_ITEM FROM TB_IPTU_REGRA_ALIQUOTA")).toInt(), -1);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_VENAL_MINIMO FROM TB_IPTU_REGRA_ALIQUOTA")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_VENAL_MAXIMO FROM TB_IPTU_REGRA_ALIQUOTA")).toDouble(),
                     9999999999999.99);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT ALIQUOTA FROM TB_IPTU_REGRA_ALIQUOTA")).toDouble(), 1.5);
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUFaixasTest, LocationFactorAndSubtypeValuesAreStoredChangedAndRemoved)
{
    // SetUp does not empty these tables, and the zero counts further down depend on their starting
    // empty.
    Executar(QStringLiteral("DELETE FROM TB_FATOR_LOCALIZACAO_VALORES"));
    Executar(QStringLiteral("DELETE FROM TB_SUBTIPOS_VALORES"));
    Executar(QStringLiteral("DELETE FROM TB_SUBTIPOS"));
    // The table of zones is not emptied, so zones of the fixture may be listed before these two.
    // The high codes 901 and 902 put them at the end.
    Executar(QStringLiteral("INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (901, 'CENTRO')"));
    Executar(QStringLiteral("INSERT INTO TB_FATOR_LOCALIZACAO (ID_FATOR_LOCALIZACAO, DESCRICAO) VALUES (902, 'BAIRRO')"));
    // Just zone 902 gets a value, so the test meets both a zone with a value and one without.
    Executar(QStringLiteral("INSERT INTO TB_FATOR_LOCALIZACAO_VALORES (ID, VALOR_FATOR, ID_FATOR_LOCALIZACAO, DATA) "
                            "VALUES (gen_id(TB_FATOR_LOCALIZACAO_VALORES_PK, 1), 1.2345, 902, DATE '2024-01-01')"));
    // Two items under the same combination code, 7, form one subtype: the grid is expected to show
    // a single row that names both. The item's ID is looked up by description and not assumed.
    for (const char *item : {"PLANO", "ACLIVE"})
        Executar(QStringLiteral("INSERT INTO TB_SUBTIPOS (ID, COD_COMBINACAO, FATOR, ID_ITEM) SELECT gen_id(TB_SUBTIPOS_PK, 1), 7, "
                                "'FT_TOP', ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_TOP' AND DESCRICAO = '%1'")
                     .arg(QLatin1String(item)));
    // The value hangs on the combination and the factor, not on each item, so one row serves both
    // items.
    Executar(QStringLiteral("INSERT INTO TB_SUBTIPOS_VALORES (ID, COD_COMBINACAO, VALOR, FATOR, DATA) "
                            "VALUES (gen_id(TB_SUBTIPOS_VALORES_PK, 1), 7, 0.85, 'FT_TOP', DATE '2024-01-01')"));

    auto form = Abrir();
    form->PageControl1->setCurrentWidget(form->tab_fator_localizacao);
    TGradeValoresIPTU &zonas = *form->GradeFatorLocalizacao;
    // The two zones of the test come last (by code).
    const int centro = zonas.Linhas() - 2;
    ASSERT_GE(centro, 0);
    zonas.Grade()->SetCurrentRow(centro);
    // A zone with no value shows an empty editor and not a zero, which would read as a factor of
    // 0.
    EXPECT_TRUE(zonas.ed_valor->text().isEmpty());
    zonas.ed_valor->SetValue(1.5);
    zonas.bt_salvar->click();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_FATOR FROM TB_FATOR_LOCALIZACAO_VALORES WHERE ID_FATOR_LOCALIZACAO = 901"))
                         .toDouble(),
                     1.5);
    // The save keeps the zone current, so the user can go on from the same place in the list.
    EXPECT_EQ(zonas.Grade()->CurrentRow(), centro);
    zonas.Grade()->SetCurrentRow(centro + 1);
    EXPECT_EQ(zonas.ed_valor->text(), QStringLiteral("1,2345"));
    Fotografar(*form, QStringLiteral("ParametrosIPTU_FatorLocalizacao"));
    // An empty value removes the zone's value; the zone stays listed without one.
    zonas.ed_valor->clear();
    zonas.bt_salvar->click();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_FATOR_LOCALIZACAO_VALORES WHERE ID_FATOR_LOCALIZACAO = 902")).toInt(), 0);
    ASSERT_EQ(zonas.Linhas(), centro + 2);
    EXPECT_EQ(zonas.Grade()->CurrentRow(), centro + 1);
    EXPECT_EQ(zonas.Grade()->Listing()->RowValue(centro + 1, 1).toString(), QStringLiteral("BAIRRO"));
    // Column 2 holds the value and is null rather than 0, while the description in column 1 is
    // still there: the zone and its value are separate rows in the database.
    EXPECT_TRUE(zonas.Grade()->Listing()->RowValue(centro + 1, 2).isNull());
    EXPECT_TRUE(zonas.ed_valor->text().isEmpty());
    // "Excluir [DEL]" on the first zone after the question.
    zonas.Grade()->SetCurrentRow(centro);
    UI->AnswerQuestion(true);
    zonas.bt_excluir->click();
    // No filter is needed: the value of 902 went with the empty save and that of 901 with the
    // button.
    EXPECT_EQ(Contar(QStringLiteral("TB_FATOR_LOCALIZACAO_VALORES")), 0);

    form->PageControl1->setCurrentWidget(form->tab_subtipos);
    TGradeValoresIPTU &subtipos = *form->GradeSubtipos;
    ASSERT_EQ(subtipos.Linhas(), 1);
    // No row was selected by the test, so the editor must already hold the value of the first row
    // when the page is opened.
    EXPECT_DOUBLE_EQ(subtipos.ed_valor->Value(), 0.85);
    // Column 3 joins the items of the combination, and the separator proves that more than one was
    // joined.
    EXPECT_TRUE(subtipos.Grade()->Listing()->RowValue(0, 3).toString().contains(QStringLiteral(" - ")));
    Fotografar(*form, QStringLiteral("ParametrosIPTU_Subtipos"));
    subtipos.ed_valor->SetValue(0.9);
    subtipos.bt_salvar->click();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT MAX(VALOR) FROM TB_SUBTIPOS_VALORES")).toDouble(), 0.9);
    UI->AnswerQuestion(true);
    subtipos.bt_excluir->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_SUBTIPOS_VALORES")), 0);
    EXPECT_TRUE(subtipos.ed_valor->text().isEmpty());
    // Deleting where there is no value changes nothing.
    UI->AnswerQuestion(true);
    subtipos.bt_excluir->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_SUBTIPOS_VALORES")), 0);
    UI->AnswerQuestion(true);
    form->close();
}

TEST_F(ParametrosImovelIPTUFaixasTest, WithoutTheEditKeyNothingIsWrittenAndTheGridKeepsItsRows)
{
    // The band is inserted by SQL before the window opens, so there is a row to delete once the
    // right is gone.
    Executar(QStringLiteral("INSERT INTO TB_IPTU_REGRA_PREVIO (ID, VALOR_IPTU1, VALOR_IPTU2, DATA) "
                            "VALUES (gen_id(TB_IPTU_REGRA_PREVIO_PK, 1), 0, 10, DATE '2024-01-01')"));
    auto form = Abrir();
    TGradeFaixasIPTU &previo = *form->GradePrevio;
    ASSERT_EQ(previo.Linhas(), 1);
    // The right is taken away after the window has opened and read its rows, so the check has to
    // happen at each write and not just once at opening.
    TTestAccessControl::RegistrarTodas()->Negadas = {QStringLiteral("PAR_IPTU_EDI")};
    TFaixaIPTU faixa;
    // 20 to 30 lies clear of the stored 0 to 10, so an overlap cannot be the reason for the
    // exception.
    faixa.Minimo = 20;
    faixa.Maximo = 30;
    // These calls go past the dialogs and buttons, so the refusal must come from the logic
    // underneath them, in the class for single values as well as in the one for bands.
    EXPECT_THROW(previo.Logica().Salvar(TTipoFaixaIPTU::Previo, QDate(2024, 1, 1), faixa), EBusinessException);
    // FaixaAtual() is dereferenced, which needs a current band; the ASSERT on one row above stops
    // the test earlier if the grid is empty.
    EXPECT_THROW(previo.Logica().Excluir(TTipoFaixaIPTU::Previo, previo.FaixaAtual()->Id), EBusinessException);
    EXPECT_THROW(TValoresExercicioIPTU().SalvarFatorLocalizacao(QDate(2024, 1, 1), 1, 2.0), EBusinessException);

    // Through the button: the refusal goes to the error handling and the grid keeps its row.
    UI->Clear();
    UI->AnswerQuestion(true);
    // "Sim" is prepared so that the deletion gets past the question and reaches the refusal. The
    // exception must not escape from the click, and the row must remain both in the table and in
    // the grid.
    previo.bt_excluir->click();
    EXPECT_EQ(Contar(QStringLiteral("TB_IPTU_REGRA_PREVIO")), 1);
    EXPECT_EQ(previo.Linhas(), 1);
    UI->AnswerQuestion(true);
    form->close();
}
