// The IR, INSS and UFM registry forms and the SELIC table form on copies of the shared fixture:
// one row per start date (refused on leaving the date and on saving), the grids' orders, the
// SELIC year completed once, its entry checks against the database server's date and its saving.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ListingView.h"
#include "UFCadINSS.h"
#include "UFCadIR.h"
#include "UFCadSELIC.h"
#include "UFCadUFIR.h"
#include "UFuncoes.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QThreadStorage>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class TControladorDesktop : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Common ground of the table tests. SetUp puts the mapping, the connection, the access control,
// the registrations and the scripted user interaction in place, then empties the three registry
// tables. Tests add rows by SQL, drive a form through its own buttons and fields, and check both
// what the user was told and what the table holds afterwards.
class TabelasTest : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base comes first, because the steps below already ask for Connection().
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        // The container is global and may still hold the controller of an earlier test in the same
        // process, hence the question before registering.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TControladorDesktop>(); },
                                                                      TLifetime::Singleton);
        // The lambda keeps its own copy of the connection, so it stays in use until TearDown
        // replaces the provider.
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        UI = std::make_unique<TScriptedUserInteraction>();
        // Read once the provider is set. Tests take "today" from here and not from the machine's
        // clock, so the date expected in a new record comes from TFuncoes.
        Hoje = TFuncoes::getDataCliente();
        // The tables as the tests fill them, without the rows the migrations bring.
        for (const char *tabela : {"TB_IR", "TB_INSS", "TB_UFIR"})
            Executar(QStringLiteral("DELETE FROM ") + QLatin1String(tabela));
    }
    void TearDown() override
    {
        // The interaction and the provider go before the base is torn down, so neither outlasts
        // the fixture they were set up on.
        UI.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Committed, so that the listings' own connections see it.
    void Executar(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        // Parameters are bound by name: the entry {"id", 1} fills :id in the statement.
        for (auto it = params.begin(); it != params.end(); ++it)
            query->setParamValue(it.key(), it.value());
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }
    // Inserts an IR row with just the first bracket filled. FAIXA2 to FAIXA4 are left out of the
    // statement, which the editing test needs to see an absent bracket shown as "0,00".
    void Ir(int id, const QDate &data)
    {
        Executar(QStringLiteral("INSERT INTO TB_IR (ID_IR, DATA, DEDUCAO_SIMPLIFICADA, FAIXA1, ALIQUOTA1, DEDUCAO1, "
                                "ALIQUOTA_IRPJ) VALUES (:id, :data, 564.80, 2259.20, 7.5, 169.44, 1.5)"),
                 {{"id", id}, {"data", data}});
    }

    // A registry form opened as the menu opens it, its listing read.
    template <class F, class E> std::unique_ptr<F> Abrir(const QString &prefixo)
    {
        auto form = std::make_unique<F>();
        // The DAO, the entity class, the mode and the permission prefix are all given before
        // show(), so they are in place by the time the listing is read.
        form->SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, Connection()));
        form->SetClazz(typeid(E));
        form->SetModo(ModoPadraoCadastro);
        form->SetPermissaoRadical(prefixo);
        form->resize(900, 560);
        form->show();
        form->activateWindow();
        // EXPECT and not ASSERT in this helper: a fatal assertion returns without a value, which a
        // function returning the form cannot do.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The listing is read while the event loop runs, so the helper waits up to 10 seconds for
        // it to be open and no longer loading. Without the wait a test could look at a grid that
        // has no rows yet.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    // The texts of one column of a form's listing, top to bottom.
    static QStringList Coluna(TFTarvikUIBaseCadastro &form, const QString &coluna)
    {
        QStringList textos;
        // The column is found by its name in the view, and the same position is then used in the
        // grid's model.
        const int indice = form.view->ColumnByName(coluna);
        QAbstractItemModel *modelo = form.grid->Model();
        // data() without a role gives the display text, so callers compare formatted values: a
        // stored 7.5 comes back as "7,50 %".
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            textos << modelo->index(linha, indice).data().toString();
        return textos;
    }
    // Puts "1,50" in the simplified deduction, the twelve bracket fields and the IRPJ rate,
    // fourteen in all. The date is left alone, since it is what the tests vary.
    static void Preencher(TFCadIR &form)
    {
        for (TCurrencyEdit *e : {form.ed_desconto_simplificado, form.ed_faixa1, form.ed_aliquota1, form.ed_valor1,
                                 form.ed_faixa2, form.ed_aliquota2, form.ed_valor2, form.ed_faixa3, form.ed_aliquota3,
                                 form.ed_valor3, form.ed_faixa4, form.ed_aliquota4, form.ed_valor4, form.ed_aliquota_irpj})
            e->setText(QStringLiteral("1,50"));
    }
    int Contar(const QString &sql) { return Value(sql).toInt(); }

    // Holds the answers queued for questions and the messages shown. It is a pointer so that
    // TearDown can end it at a chosen moment.
    std::unique_ptr<TScriptedUserInteraction> UI;
    QDate Hoje;
};

// The whole text is compared, for IR and for INSS alike, so both forms have to word the refusal
// the same way.
const QString DataRepetida = QStringLiteral("Já existe um registro com a data informada");

// The date is checked at two moments, and each has to work without the other: when focus leaves
// the field, and again when the record is saved.
TEST_F(TabelasTest, ANewIrTableStartsTodayAndADateTakenIsRefusedOnLeavingAndOnSaving)
{
    Ir(1, Hoje);
    auto form = Abrir<TFCadIR, TIr>(QStringLiteral("TAB_IR"));
    form->btNovo->click();
    EXPECT_EQ(form->ed_data->Date(), Hoje);
    Preencher(*form);

    // Leaving the date on the day of row 1.
    form->ed_data->setFocus();
    // The Tab key moves focus as a user would, which sets off the check; calling the check
    // directly would not show that focus comes back to the date.
    QTest::keyClick(form->ed_data, Qt::Key_Tab);
    EXPECT_EQ(UI->Messages(), QStringList{DataRepetida});
    EXPECT_TRUE(form->ed_data->hasFocus());

    // Saving it anyway: refused before the confirmation, nothing written.
    UI->Clear();
    // A "yes" is queued although no question is expected. If the form did ask, it would go on and
    // save, and the empty list of questions and the row count below would both give it away.
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{DataRepetida});
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_IR")), 1);

    // Another date saves, with the brackets as typed.
    UI->Clear();
    // Forty days back is free, because the only row in the table is on Hoje.
    form->ed_data->SetDate(Hoje.addDays(-40));
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    // The messages are streamed into the failure text, so a refusal shows its reason in the test
    // output.
    EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // The typed "1,50" has to arrive as 1.5 in both the last bracket and the last field. Row 1 has
    // no FAIXA4, so it cannot be the one counted.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_IR WHERE FAIXA4 = 1.5 AND ALIQUOTA_IRPJ = 1.5")), 1);
}

// The duplicate check must leave out the record being edited. Row 2 is saved once with its own
// date, which passes, and once with the date of row 1, which is refused.
TEST_F(TabelasTest, EditingARowKeepsItsOwnDateButNotAnotherRowsDate)
{
    Ir(1, QDate(2015, 1, 1));
    Ir(2, QDate(2023, 1, 1));
    auto form = Abrir<TFCadIR, TIr>(QStringLiteral("TAB_IR"));
    // The newest first: the row of 2023 is current.
    ASSERT_EQ(Coluna(*form, QStringLiteral("viewDATA")), (QStringList{"01/01/2023", "01/01/2015"}));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewALIQUOTA1")), (QStringList{"7,50 %", "7,50 %"}));
    // Edits the current row, ID_IR 2; the queries below look at that id.
    form->btEditar->click();
    // An absent bracket reads as zero.
    EXPECT_EQ(form->ed_faixa3->text(), QStringLiteral("0,00"));
    // The display format drawn beside the number, never in its text.
    EXPECT_EQ(form->ed_faixa1->Prefixo(), QStringLiteral("R$ "));
    EXPECT_EQ(form->ed_aliquota1->Sufixo(), QStringLiteral(" %"));
    // The suffix is drawn inside the field, so a right margin above zero shows that room is kept
    // for it beside the number.
    EXPECT_GT(form->ed_aliquota1->textMargins().right(), 0);
    EXPECT_EQ(form->ed_aliquota1->text(), QStringLiteral("7,50"));
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("tabela-ir.png"))));
    form->ed_aliquota_irpj->setText(QStringLiteral("2,25"));
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // 2.25 has an exact binary form, so comparing the doubles for equality is sound here.
    EXPECT_EQ(Value(QStringLiteral("SELECT ALIQUOTA_IRPJ FROM TB_IR WHERE ID_IR = 2")).toDouble(), 2.25);

    // The messages were just found empty, so the list needs no clearing before the next refusal is
    // compared with exactly one entry.
    form->btEditar->click();
    form->ed_data->SetDate(QDate(2015, 1, 1));
    UI->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{DataRepetida});
    // The stored date is read back to show that the refused save left the row as it was.
    EXPECT_EQ(Value(QStringLiteral("SELECT DATA FROM TB_IR WHERE ID_IR = 2")).toDate(), QDate(2023, 1, 1));
}

// Two forms in one test because their orders differ: UFM lists 2024 before 2025, INSS the other
// way round.
TEST_F(TabelasTest, UfmListsTheOldestFirstAndKeepsFourDecimals)
{
    Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (1, '2024-01-01', 4.1234)"));
    Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (2, '2025-01-01', 4.5)"));
    Executar(QStringLiteral("INSERT INTO TB_INSS (ID_INSS, DATA, ALIQUOTA, VALOR_TETO) VALUES (1, '2024-01-01', 11, 7786.02)"));
    Executar(QStringLiteral("INSERT INTO TB_INSS (ID_INSS, DATA, ALIQUOTA, VALOR_TETO) VALUES (2, '2025-01-01', 11, 8157.41)"));
    {
        // The inner block destroys the UFM form before the INSS form opens, so that just one of
        // them competes for the active window.
        auto ufm = Abrir<TFCadUFIR, TUfir>(QStringLiteral("TAB_UFIR"));
        EXPECT_EQ(Coluna(*ufm, QStringLiteral("viewDATA")), (QStringList{"01/01/2024", "01/01/2025"}));
        // Rows count from zero, so 1 is the second row: 01/01/2025 with 4.5.
        ufm->grid->SetCurrentRow(1);
        ufm->btEditar->click();
        // Four decimals even where the stored value has one: 4.5 reads "4,5000".
        EXPECT_EQ(ufm->ed_valor->text(), QStringLiteral("4,5000"));
        EXPECT_EQ(ufm->ed_data->text(), QStringLiteral("01/01/2025"));
        UI->AnswerQuestion(true);
        ufm->btSalvar->click();
        EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
        EXPECT_EQ(Value(QStringLiteral("SELECT VALOR FROM TB_UFIR WHERE ID_UFIR = 2")).toDouble(), 4.5);
        // The picture waits until the listing has settled after the save and has both rows again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !ufm->Logica().Carregando() && ufm->grid->Model()->rowCount() == 2; }, 10000));
        ASSERT_TRUE(ufm->grab().save(TestPicturePath(QStringLiteral("tabela-ufm.png"))));
    }
    auto inss = Abrir<TFCadINSS, TInss>(QStringLiteral("TAB_INSS"));
    EXPECT_EQ(Coluna(*inss, QStringLiteral("viewDATA")), (QStringList{"01/01/2025", "01/01/2024"}));
    // Every caption whole, however narrow the column was designed.
    for (int c = 0; c < inss->view->ColumnCount(); ++c)
        if (!inss->grid->Table()->isColumnHidden(c))
            EXPECT_EQ(inss->grid->Header()->DisplayedCaption(c), inss->view->ColumnCaption(c));
    ASSERT_TRUE(inss->grab().save(TestPicturePath(QStringLiteral("tabela-inss.png"))));
    inss->btNovo->click();
    // The date of INSS row 1. The rate and the ceiling are valid numbers, so the date is the one
    // thing to refuse.
    inss->ed_data->SetDate(QDate(2024, 1, 1));
    inss->ed_aliquota->setText(QStringLiteral("12,5"));
    inss->ed_valor->setText(QStringLiteral("9000"));
    UI->AnswerQuestion(true);
    inss->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{DataRepetida});
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_INSS")), 2);
}

// CompletarAno must be safe to repeat: it adds the months a year lacks and leaves the rows it
// finds. The test starts from no month, then from twelve, then from eleven.
TEST_F(TabelasTest, TheSelicYearIsCompletedOnceKeepingTheRatesItHas)
{
    TTabelaSelic tabela(Connection());
    const int ano = Hoje.year();
    Executar(QStringLiteral("DELETE FROM TC_SELIC WHERE ANO = :ano"), {{"ano", ano}});
    // Counted after the current year is cleared, so that outros + 12 further down proves no other
    // year gained or lost a row.
    const int outros = Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC"));
    const auto meses = [&] { return Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1").arg(ano)); };
    tabela.CompletarAno(ano);
    EXPECT_EQ(meses(), 12);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1 AND VALOR IS NULL").arg(ano)), 12);
    tabela.CompletarAno(ano);
    EXPECT_EQ(meses(), 12);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC")), outros + 12);

    // A year of eleven months gets the missing one; the others keep their rates.
    Executar(QStringLiteral("UPDATE TC_SELIC SET VALOR = 0.91 WHERE ANO = :ano AND MES = 3"), {{"ano", ano}});
    // March keeps a rate and July goes missing, so one call shows both halves of the rule: July is
    // added and March still reads 0.91.
    Executar(QStringLiteral("DELETE FROM TC_SELIC WHERE ANO = :ano AND MES = 7"), {{"ano", ano}});
    tabela.CompletarAno(ano);
    EXPECT_EQ(meses(), 12);
    EXPECT_EQ(Value(QStringLiteral("SELECT VALOR FROM TC_SELIC WHERE ANO = %1 AND MES = 3").arg(ano)).toDouble(), 0.91);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1 AND MES = 7").arg(ano)), 1);

    // Saving: an empty rate is stored as null, the same month again updates its row.
    tabela.Gravar(ano, 3, std::nullopt);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1 AND MES = 3 AND VALOR IS NULL").arg(ano)), 1);
    // Two saves of April 2001 leave one row, with the later rate of 1.5.
    tabela.Gravar(2001, 4, 1.25);
    tabela.Gravar(2001, 4, 1.5);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = 2001 AND MES = 4")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT VALOR FROM TC_SELIC WHERE ANO = 2001 AND MES = 4")).toDouble(), 1.5);
}

TEST_F(TabelasTest, SelicEntriesAreCheckedAgainstTheServersDate)
{
    // A fixed date is passed in, so the limits stay the same whenever the test runs: years 1995 to
    // 2026 and, within 2026, months up to June.
    const QDate hoje(2026, 6, 15);
    const QString ano = QStringLiteral("O campo ANO deverá conter valores entre 1995 e 2026");
    const QString futuro = QStringLiteral("Não é permitido definir valores na tabela SELIC de uma data futura!");
    // One entry to check, with the field expected to be refused and the full message; an accepted
    // entry has crNenhum and an empty text.
    struct Caso {
        int Ano, Mes;
        TTabelaSelic::TCampoRecusado Campo;
        QString Mensagem;
    };
    for (const Caso &c : {Caso{1994, 5, TTabelaSelic::crAno, ano}, Caso{2027, 1, TTabelaSelic::crAno, ano},
                          Caso{1995, 1, TTabelaSelic::crNenhum, {}}, Caso{2020, 0, TTabelaSelic::crMes, "Mês inválido!"},
                          Caso{2020, 13, TTabelaSelic::crMes, "Mês inválido!"}, Caso{2026, 7, TTabelaSelic::crMes, futuro},
                          Caso{2026, 6, TTabelaSelic::crNenhum, {}}, Caso{2025, 12, TTabelaSelic::crNenhum, {}}}) {
        // The year is judged before the month. 2027/1 is refused for its year with the range
        // message, while 2026/7 has a valid year and is refused for its month as a future date.
        // 2026/6, the current month, is accepted, and so is 1995/1 at the lower end.
        const TTabelaSelic::TRecusa recusa = TTabelaSelic::Verificar(c.Ano, c.Mes, hoje);
        EXPECT_EQ(recusa.Campo, c.Campo) << c.Ano << "/" << c.Mes;
        EXPECT_EQ(recusa.Mensagem, c.Mensagem) << c.Ano << "/" << c.Mes;
    }
}

TEST_F(TabelasTest, TheSelicFormEditsOneMonthAtATime)
{
    const int ano = Hoje.year();
    // Unlike the registry forms, this one is not opened through Abrir: no DAO, class or mode is
    // set, and it is shown as constructed.
    TFCadSELIC form;
    form.resize(760, 420);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    // Opening it completed the current year.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1").arg(ano)), 12);
    // One row for each year in the table, with the months as columns.
    ASSERT_EQ(form.Modelo().rowCount(), Contar(QStringLiteral("SELECT COUNT(DISTINCT ANO) FROM TC_SELIC")));
    // The current year must be on row 0, since the indexes below are built on that.
    EXPECT_EQ(form.Modelo().AnoDaLinha(0), ano);

    // A double click on the first month: the panel, the grid disabled, the rate focused.
    const QModelIndex janeiro = form.Modelo().index(0, 1);
    // The cell is made current first, so that the check after saving can tell that the grid
    // returns to it.
    form.grid->setCurrentIndex(janeiro);
    form.AbrirEdicao(janeiro);
    EXPECT_TRUE(form.panel->isVisible());
    EXPECT_FALSE(form.grid->isEnabled());
    EXPECT_EQ(form.ed_ano->text(), QString::number(ano));
    EXPECT_EQ(form.ed_mes->text(), QStringLiteral("1"));
    form.ed_valor->setText(QStringLiteral("0,97"));
    ASSERT_TRUE(form.grab().save(TestPicturePath(QStringLiteral("tabela-selic-painel.png"))));
    // Return in the rate field saves, the same as the button used further down.
    QTest::keyClick(form.ed_valor, Qt::Key_Return);
    EXPECT_TRUE(UI->Messages().isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_FALSE(form.panel->isVisible());
    EXPECT_TRUE(form.grid->isEnabled());
    EXPECT_EQ(form.Modelo().data(janeiro).toString(), QStringLiteral("0,97 %"));
    EXPECT_EQ(form.grid->currentIndex(), janeiro);

    // The same month again with an empty rate: the same row, now without a rate.
    form.AbrirEdicao(janeiro);
    EXPECT_EQ(form.ed_valor->text(), QStringLiteral("0,97"));
    form.ed_valor->clear();
    form.btSalvar->click();
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1 AND MES = 1").arg(ano)), 1);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = %1 AND MES = 1 AND VALOR IS NULL").arg(ano)), 1);

    // A year before 1995: the information, the panel stays, nothing written.
    form.AbrirEdicao(janeiro);
    form.ed_ano->setText(QStringLiteral("1994"));
    form.btSalvar->click();
    // The upper limit is the current year. This is also the first message of the test, so an exact
    // list of one shows that the two earlier saves raised none.
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("O campo ANO deverá conter valores entre 1995 e ") + QString::number(ano)});
    EXPECT_TRUE(form.panel->isVisible());
    EXPECT_TRUE(form.ed_ano->hasFocus());
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_SELIC WHERE ANO = 1994")), 0);

    // Esc hides the panel only; a click on the year column opens nothing.
    QTest::keyClick(form.ed_ano, Qt::Key_Escape);
    EXPECT_FALSE(form.panel->isVisible());
    EXPECT_TRUE(form.isVisible());
    form.AbrirEdicao(form.Modelo().index(0, 0));
    EXPECT_FALSE(form.panel->isVisible());
    ASSERT_TRUE(form.grab().save(TestPicturePath(QStringLiteral("tabela-selic.png"))));
    // With the panel hidden, the same key on the grid closes the form itself.
    QTest::keyClick(form.grid, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
}

} // namespace
