// The occupancy permit workspace on copies of the shared fixture, opened from its menu item with
// the shell's real access control: the current month's permits newest first, the counters over the
// filtered list (and over a filter on one taxpayer), the buttons and pop-up items by the current
// row's status, the titles the permit form opens with (a small stand-in for the form here), the
// print options opened at once after a first save, an emission with nothing to print, the
// cancellation with its reason box, and a permit whose construction address is incomplete still
// listed.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UEditoresLetras.h"
#include "UFFiltroSimples.h"
#include "UFHabites.h"
#include "UFImprimirHabite.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Stands in for the occupancy permit registry form.
class TFHabiteWorkspaceFormTeste : public TFTarvikUIBaseCadastro {
public:
    // The class carries no Q_OBJECT macro, so its dynamic type is what tells it apart from other
    // registry forms; FormHabite relies on that.
    explicit TFHabiteWorkspaceFormTeste(QWidget *AParent = nullptr)
        : TFTarvikUIBaseCadastro(QStringLiteral("Habite-se"), AParent)
    {
        setObjectName(QStringLiteral("FCadHabite"));
    }
};

// Fixture shared by the five workspace tests. SetUp leaves a permit revenue in the parameters and
// a handler that collects error messages, the tests add permits with NovoHabite, and the static
// helpers read the open list once Esperar says it has loaded.
class HabitesWorkspaceTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        // The base setup comes first because the SQL below runs on the connection it prepares.
        TShellMenuTest::SetUp();
        Janela.resize(1280, 720);
        // Errors that reach the application's handler end up as text in Erros, so a test can
        // compare the exact message or demand that there was none. Tarvik exceptions give their
        // message as a QString; other standard exceptions are read as UTF-8 from what(). An
        // exception of any other type would leave the handler again.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        // Revenue 9 is the one NovoHabite writes into REC1_ID. It is inserted before the
        // parameters point at it, so the parameter does not name a revenue that is not there yet.
        // Without this setting, new and duplicate are refused, which a later test shows by
        // clearing it.
        ExecutarSql(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                   "ID_CONVENIO) VALUES (9, '11210300', 'TAXA DE HABITE-SE', 2.5, 'V', 'N', 1)"));
        ExecutarSql(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_HABITE = 9"));
    }
    void TearDown() override
    {
        // The handler installed by SetUp captures this fixture, so the previous one goes back
        // before the fixture is torn down and destroyed.
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterPermitsClasses();
        // The classes registered since the shell's sweep join the container.
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        RegisterPermitsForms();
        // Ties THabite and the key TFHabites::FormularioHabite to the test form, after the
        // permits' own forms are registered. The workspace's buttons then open a form that
        // FormHabite can recognise.
        TFormManager::RegisterCadastroClass<THabite, TFHabiteWorkspaceFormTeste>(TFHabites::FormularioHabite);
    }

    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        // The list loads while events are processed, so its rows, counters and current values mean
        // nothing until Carregando turns false. A timeout after 15 seconds is recorded as a
        // failure but does not stop the test; the events still queued are delivered before
        // returning.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    // A permit issued on the date given as SQL (the server's today by default), of the bakery
    // (taxpayer 2) or of Maria (taxpayer 1).
    void NovoHabite(int AId, const QString &AStatus, const QString &AEmissao = QStringLiteral("CURRENT_DATE"),
                    int AContribuinte = 2)
    {
        // The id fills both places marked %1, so permit 10 belongs to the building 'EDIFÍCIO 10'.
        // The date goes in without quotes, which lets callers pass an SQL expression for the
        // server to evaluate, while the status is quoted. The rows start with a print count of 0
        // and a total of 300, the figures the emission test compares with later.
        ExecutarSql(QStringLiteral("INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, "
                                   "OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, "
                                   "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, "
                                   "ESPECIFICACAO, REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, "
                                   "STATUS) VALUES (%1, 'T', %2, CURRENT_DATE + 10, 'EDIFÍCIO %1', 120, 4, DATE '2023-01-10', "
                                   "'A-77', 1, '300', 1, '40020000', %4, 'JOÃO ENGENHEIRO', '12345', 'BA', 'Quatro "
                                   "apartamentos', 9, 'V', 300, 300, 0, '%3')")
                        .arg(AId)
                        .arg(AEmissao, AStatus)
                        .arg(AContribuinte));
    }
    void ExecutarSql(const QString &ASql)
    {
        // ASSERT_TRUE may only be used in a function returning void, and it leaves just this
        // helper: a failed statement marks the test as failed, but the caller carries on with its
        // next line.
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    static void SelecionarId(TFTarvikUIBaseLista &AForm, int AId)
    {
        // Locate asks the grid to move; the wait then confirms that the form itself reports the
        // permit as current. Buttons, pop-up items and actions depend on that row, so checking
        // them sooner could read the state of the previous one.
        AForm.grid()->Locate(QStringLiteral("ID_HABITE"), AId);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("ID_HABITE")).toInt() == AId; }, 10000));
    }
    static TFTarvikUIBaseCadastro *FormHabite()
    {
        // Goes through all the open forms and keeps the last match, or null when there is none.
        // Tests use the null to know that the form has closed. dynamic_cast is needed because
        // qobject_cast does not accept a class without Q_OBJECT.
        TFTarvikUIBaseCadastro *ultimo = nullptr;
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *f = dynamic_cast<TFHabiteWorkspaceFormTeste *>(aberto))
                ultimo = f;
        return ultimo;
    }
    static QStringList Contadores(const TFTarvikUIBaseLista &AForm)
    {
        // The three labels come in a fixed order: issued, launched, cancelled. The expected lists
        // in the tests follow it.
        QStringList textos;
        for (int i = 0; i < 3; ++i)
            textos << AForm.Contador(i)->text();
        return textos;
    }
    static QList<int> Ids(const TFTarvikUIBaseLista &AForm)
    {
        // Reads the ids from the grid's model in row order, so a comparison checks the sorting as
        // well as which permits are listed.
        const int codigo = AForm.view()->ColumnByField(QStringLiteral("ID_HABITE"));
        QList<int> ids;
        for (int i = 0; i < AForm.grid()->Model()->rowCount(); ++i)
            ids << AForm.grid()->Model()->Value(i, codigo).toInt();
        return ids;
    }

    // Filled by the handler from SetUp and emptied only by the tests, which clear it between steps
    // when a message is expected.
    QStringList Erros;

private:
    // The handler that was active before SetUp, kept so that TearDown can put it back.
    TExceptionHandler FHandlerAnterior;
};

} // namespace

// Follows one list through its whole life: loading, the state of the buttons for a cancelled
// permit, opening the form in each status, and a cancellation refused and then accepted. The steps
// build on each other, since the final counters depend on permit 12 having been cancelled on the
// way.
TEST_F(HabitesWorkspaceTest, TheMonthsPermitsNewestFirstWithCountersButtonsAndTitlesByStatus)
{
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuHabite")));
    EXPECT_TRUE(menu.BotaoDisponivel(QStringLiteral("bt_lancamento_habite")));
    // This user passes the permission checks of the buttons used below; the last test shows the
    // refusals another user gets.
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    // Subtracting the day of the month and adding 1 gives the first of the current month: on 17
    // March, 17 - 17 + 1 is 1 March. Permit 13 leaves out the + 1 and falls on the last day of
    // February. Both stay on their side of the month's edge whatever day the test runs.
    NovoHabite(10, QStringLiteral("E"), QStringLiteral("CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE) + 1"));
    NovoHabite(11, QStringLiteral("C"));
    NovoHabite(12, QStringLiteral("L"));
    NovoHabite(13, QStringLiteral("L"), QStringLiteral("CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE)")); // last month
    NovoHabite(14, QStringLiteral("L"), QStringLiteral("CURRENT_DATE"), 1);
    // Permit 15, from a database brought over without the address constraints, names a street and
    // a district that are not there: still listed, with an empty address.
    ExecutarSql(QStringLiteral("ALTER TABLE TB_HABITE DROP CONSTRAINT TB_HABITE_FK2"));
    ExecutarSql(QStringLiteral("ALTER TABLE TB_HABITE DROP CONSTRAINT TB_HABITE_FK3"));
    NovoHabite(15, QStringLiteral("E"));
    // The permit is inserted with valid ids and only then pointed at 999. With both constraints
    // gone the server accepts the change, and the list has to cope with a street and a district it
    // cannot find.
    ExecutarSql(QStringLiteral("UPDATE TB_HABITE SET ID_LOGRADOURO = 999, ID_BAIRRO = 999 WHERE ID_HABITE = 15"));

    TFHabites *form = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(form);
    Esperar(*form);
    // A query that failed while loading would leave its message here, which explains a wrong list
    // better than the comparisons below.
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Certidões de Habite-se"));
    // Newest issue date first, then the highest number; last month's permit 13 is not listed.
    EXPECT_EQ(Ids(*form), (QList<int>{15, 14, 12, 11, 10}));
    // Permits 10 and 15 are issued, 12 and 14 launched, 11 cancelled. Permit 13 is launched too,
    // but belongs to last month and must not be counted.
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Habite-se Emitidos = 2"), QStringLiteral("Habite-se Lançados = 2"),
                                              QStringLiteral("Habite-se Cancelados = 1")}));
    SelecionarId(*form, 12);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("C_CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("C_NOME")).toString(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_FALSE(form->ValorAtual(QStringLiteral("LOGRADOURO")).toString().isEmpty());
    SelecionarId(*form, 15);
    // A QString without content equals any empty one, so this accepts a null or an empty street
    // text. The district below is held to a stricter rule and must be null.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("LOGRADOURO")).toString(), QString());
    EXPECT_TRUE(form->ValorAtual(QStringLiteral("BAIRRO")).isNull());

    // A cancelled permit: no emission or cancellation; the toolbar still opens it read-only.
    SelecionarId(*form, 11);
    EXPECT_FALSE(form->bt_emitir->isEnabled());
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    EXPECT_TRUE(form->bt_editar->isEnabled());
    EXPECT_TRUE(form->bt_duplicar->isEnabled());
    EXPECT_TRUE(form->bt_inserir->isEnabled());
    // The pop-up menu is stricter than the toolbar: for a cancelled permit its edit item is
    // disabled, although bt_editar stays enabled to open the form for viewing.
    form->PopupMenu1()->popup(QPoint(10, 10));
    EXPECT_FALSE(form->MenuEditar->isEnabled());
    EXPECT_FALSE(form->MenuEmitir->isEnabled());
    EXPECT_FALSE(form->MenuCancelar->isEnabled());
    EXPECT_TRUE(form->MenuDuplicar->isEnabled());
    EXPECT_TRUE(form->MenuIncluir->isEnabled());
    form->PopupMenu1()->hide();
    // Gives the window a moment to repaint without the pop-up menu before the picture is taken.
    // The picture is only saved, not compared with anything.
    QTest::qWait(50);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_habites.png"))));

    // One permit for each status: 11 cancelled, 10 issued and 12 launched. Only the launched one
    // may be edited.
    const std::vector<std::pair<int, QString>> titulos{
        {11, QStringLiteral("Visualização de Habite-se   [HABITE-SE CANCELADO]")},
        {10, QStringLiteral("Visualização de Habite-se   [HABITE-SE JÁ EMITIDO]")},
        {12, QStringLiteral("Edição de Habite-se")}};
    for (const auto &[id, titulo] : titulos) {
        SelecionarId(*form, id);
        form->bt_editar->click();
        QCoreApplication::processEvents();
        auto *habite = FormHabite();
        ASSERT_TRUE(habite) << id;
        EXPECT_EQ(habite->windowTitle(), titulo);
        EXPECT_EQ(habite->Modo().testFlag(modoVisualizacao), id != 12);
        // The answer has to be queued before close(), because closing a form in edition asks for
        // confirmation. The two permits opened for viewing get no answer, as none is expected to
        // be needed.
        if (id == 12)
            Ui.AnswerQuestion(true); // leave the edition
        habite->close();
        // The next round must not find this form again through FormHabite, so the loop waits until
        // the manager no longer lists it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FormHabite() == nullptr; }, 10000)) << id;
        Esperar(*form);
        EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_HABITE")).toInt(), id) << "the edited permit stays selected";
    }

    // Cancelling the launched permit: a short reason changes nothing, a good one cancels and tells.
    SelecionarId(*form, 12);
    EXPECT_TRUE(form->bt_cancelar->isEnabled());
    // Five characters, well under the minimum of 15 that the message names.
    Ui.AnswerText(QStringLiteral("curto"));
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Erros, QStringList{QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}); // the handler's box
    // Emptied so that the check after the second attempt sees only what that attempt raised.
    Erros.clear();
    EXPECT_EQ(Value(QStringLiteral("select status from tb_habite where id_habite = 12")).toString(), QStringLiteral("L"));
    // At 28 characters this reason passes the minimum, and the cancellation goes through.
    Ui.AnswerText(QStringLiteral("habite-se lançado por engano"));
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    Esperar(*form);
    const auto caixas = Ui.Shown(TScriptedUserInteraction::TKind::Text);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    // Both attempts asked for a reason, so two text boxes were shown. The size is asserted first
    // because the next lines index the list.
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[0].Title, QStringLiteral("Cancelamento de Habite-se"));
    EXPECT_EQ(caixas[0].Text, QStringLiteral("Informe o motivo do cancelamento: "));
    EXPECT_EQ(Value(QStringLiteral("select status from tb_habite where id_habite = 12")).toString(), QStringLiteral("C"));
    EXPECT_TRUE(Ui.Messages().contains(QStringLiteral("Habite-se Cancelado!")));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_HABITE")).toInt(), 12);
    // Permit 12 moved from launched to cancelled, so those counters go from 2 to 1 and from 1 to
    // 2, while the issued ones stay at 2.
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Habite-se Emitidos = 2"), QStringLiteral("Habite-se Lançados = 1"),
                                              QStringLiteral("Habite-se Cancelados = 2")}));
    // The name is read from the parameters rather than written out here, so the check does not
    // depend on the value in the fixture.
    EXPECT_EQ(form->NomeExportacao(),
              QStringLiteral("HABITE - ") + Value(QStringLiteral("select nome from tb_parametros")).toString());

    auto localizar = form->CriarLocalizador();
    QStringList itens;
    // The captions are compared in order, so moving a filter item fails the test as much as
    // renaming one.
    for (const auto &item : localizar->FiltroSQL()->Items())
        itens << item.Caption;
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Tipo"), QStringLiteral("Número do Habite-se"),
                                  QStringLiteral("Data de Emissão"), QStringLiteral("Data de Vencimento"),
                                  QStringLiteral("Nome do Contribuinte")}));
}

// Permit 24 is the telling one: it belongs to Maria and is issued, but last month. If the filter
// on the name replaced the month filter instead of joining it, the issued counter would show 1
// rather than 0.
TEST_F(HabitesWorkspaceTest, TheCountersFollowAFilterOnOneTaxpayer)
{
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    NovoHabite(20, QStringLiteral("E"));
    NovoHabite(21, QStringLiteral("L"));
    NovoHabite(22, QStringLiteral("L"), QStringLiteral("CURRENT_DATE"), 1);
    NovoHabite(23, QStringLiteral("C"), QStringLiteral("CURRENT_DATE"), 1);
    NovoHabite(24, QStringLiteral("E"), QStringLiteral("CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE)"), 1); // last month

    TFHabites *form = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Habite-se Emitidos = 1"), QStringLiteral("Habite-se Lançados = 2"),
                                              QStringLiteral("Habite-se Cancelados = 1")}));
    // The month filter stays; a filter on Maria's name narrows it further.
    TcxGridManager::GetInstance().AddFilter(form->view(), QStringLiteral("C_NOME"), QStringLiteral("%MARIA%"), toContem);
    // The new condition shows in rows and counters after this reload, which again has to be waited
    // for.
    form->AtualizarDados();
    Esperar(*form);
    // Both of Maria's permits have today's date, so the higher number comes first.
    EXPECT_EQ(Ids(*form), (QList<int>{23, 22}));
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Habite-se Emitidos = 0"), QStringLiteral("Habite-se Lançados = 1"),
                                              QStringLiteral("Habite-se Cancelados = 1")}));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

// Covers the path from an empty list through the new form to the print options. Cancelling those
// options must leave the saved permit launched, without a DAM, and selected in the list.
TEST_F(HabitesWorkspaceTest, ANewPermitSavedGoesStraightToThePrintOptionsAndStaysLaunchedWhenTheyAreCancelled)
{
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFHabites *form = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_EQ(form->grid()->Model()->rowCount(), 0);
    // With no current row these four have nothing to act on. Only the insert button can start
    // something.
    for (QPushButton *botao : {form->bt_editar, form->bt_duplicar, form->bt_emitir, form->bt_cancelar})
        EXPECT_FALSE(botao->isEnabled()) << botao->objectName().toStdString();
    EXPECT_TRUE(form->bt_inserir->isEnabled());

    form->bt_inserir->click();
    QCoreApplication::processEvents();
    auto *cadastro = FormHabite();
    ASSERT_TRUE(cadastro);
    // The form "saves": the permit gets its number.
    NovoHabite(30, QStringLiteral("L"));
    // A real save would give the form's object its number. Setting 30 by hand, with the matching
    // row already in the table, makes the workspace see a first save when the form closes.
    std::dynamic_pointer_cast<THabite>(cadastro->Objeto())->IdHabite = 30;

    QString titulo;
    bool presetHabite = false;
    // The print options are modal and would hold the test until someone dismissed them, so the
    // click is scheduled before close() and runs from the event loop. If no such dialog is active
    // at that moment the function just returns; titulo then stays empty and the check further down
    // reports it.
    QTimer::singleShot(0, [&] {
        auto *dialogo = qobject_cast<TFImprimirHabite *>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        titulo = dialogo->windowTitle();
        presetHabite = dialogo->ed_habite->Letra() == QStringLiteral("S");
        dialogo->RzBitBtn2->click(); // "Cancelar"
    });
    Ui.AnswerQuestion(true);
    cadastro->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return FormHabite() == nullptr; }, 10000));
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(titulo.isEmpty()) << "the print options were not shown";
    EXPECT_TRUE(presetHabite);
    EXPECT_EQ(Value(QStringLiteral("select status from tb_habite where id_habite = 30")).toString(), QStringLiteral("L"));
    // No DAM row may exist, since the emission was not confirmed.
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_dam where id_tipo_dam = 6 and id_documento = 30")).toInt(), 0);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_HABITE")).toInt(), 30);
}

// Answers "N" to both questions and expects the emission to be recorded all the same. An empty
// preview list alone would not prove that, so the database rows are checked one by one.
TEST_F(HabitesWorkspaceTest, AnEmissionWithNothingToPrintOpensNoPreviewAndStillEmits)
{
    CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
    // Takes ownership of each preview the hook receives. An empty vector at the end therefore
    // means that none was shown.
    std::vector<std::unique_ptr<TReportPreview>> previas;
    // Puts the previous hook back and releases the documents module even when an ASSERT leaves the
    // test early. It is declared after previas, so it is destroyed first, and the hook that refers
    // to the vector is gone before the vector is.
    struct TRestaurar {
        TReportPreview::TShowHook Gancho;
        ~TRestaurar()
        {
            TReportPreview::SetShowHook(Gancho);
            LiberarDmDocumentos();
        }
    } restaurar{TReportPreview::SetShowHook([&previas](TReportPreview *APreview) { previas.emplace_back(APreview); })};
    // Inserted before the workspace opens, so that the first load already lists it.
    NovoHabite(31, QStringLiteral("L"));
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFHabites *form = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(form);
    Esperar(*form);
    SelecionarId(*form, 31);

    // "N" typed over both answers, then "Emitir Habite-se".
    bool respondido = false;
    QTimer::singleShot(0, [&] {
        auto *dialogo = qobject_cast<TFImprimirHabite *>(QApplication::activeModalWidget());
        if (!dialogo)
            return;
        // Ctrl+A selects the present answer so that the key replaces it. A small "n" is typed on
        // purpose: Letra() must still give the capital.
        for (TComboLetras *resposta : {dialogo->ed_habite, dialogo->ed_dam}) {
            QTest::keyClick(resposta->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(resposta->lineEdit(), QStringLiteral("n"));
        }
        // Noted before the confirming click, while the dialog still holds its answers.
        respondido = dialogo->ed_habite->Letra() == QStringLiteral("N") && dialogo->ed_dam->Letra() == QStringLiteral("N");
        dialogo->RzBitBtn1->click();
    });
    form->bt_emitir->click();
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(respondido) << "the print options were not shown or did not take the answers";
    EXPECT_TRUE(previas.empty());
    // The emission's rows as with a print-out: status, counters and the DAM.
    EXPECT_EQ(Value(QStringLiteral("select status from tb_habite where id_habite = 31")).toString(), QStringLiteral("E"));
    // NovoHabite stored a print count of 0, so the 1 comes from this emission.
    EXPECT_EQ(Value(QStringLiteral("select qtd_impressao from tb_habite where id_habite = 31")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select count(*) from tb_dam where id_tipo_dam = 6 and id_documento = 31")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("select qtd_impressao from tb_dam where id_tipo_dam = 6 and id_documento = 31")).toInt(), 1);
    // The DAM carries the permit's own total of 300.
    EXPECT_EQ(Value(QStringLiteral("select valor_total from tb_dam where id_tipo_dam = 6 and id_documento = 31")).toDouble(), 300);
}

TEST_F(HabitesWorkspaceTest, WithoutTheOccupancyPermitRevenueNewAndDuplicateStop)
{
    // Undoes the setting made by SetUp, before the workspace is opened.
    ExecutarSql(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_HABITE = NULL"));
    // Duplicating needs a current row. Without one the button would be disabled, click() would do
    // nothing and no warning would arrive.
    NovoHabite(40, QStringLiteral("L"));
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TFHabites *form = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(form);
    Esperar(*form);
    for (QPushButton *botao : {form->bt_inserir, form->bt_duplicar}) {
        botao->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(FormHabite(), nullptr) << botao->objectName().toStdString();
    }
    // Each refused with the warning that names the revenue.
    const QString aviso = QStringLiteral("A receita de Habite-se não foi definida na tabela de parametros!\r"
                                         "Retorne à tabela de parâmetros e defina uma receita válida para o Habite-se.");
    // One warning per button, and no form opened for either.
    EXPECT_EQ(Erros, (QStringList{aviso, aviso}));
}

// Opens the workspace by class name through the form manager, not from the menu, so that the
// buttons' own permission checks are what gets tested.
TEST_F(HabitesWorkspaceTest, AUserWithoutTheKeysGetsThePermissionErrorAndThePermitStays)
{
    NovoHabite(10, QStringLiteral("L"));
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    auto *form = qobject_cast<TFHabites *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFHabites")));
    ASSERT_TRUE(form);
    Esperar(*form);
    // The permit must be the current, launched row. Otherwise a button could be disabled, and a
    // click that does nothing would look like a missing permission error.
    ASSERT_EQ(form->ValorAtual(QStringLiteral("ID_HABITE")).toInt(), 10);
    for (QPushButton *botao : {form->bt_cancelar, form->bt_emitir, form->bt_editar, form->bt_duplicar, form->bt_inserir}) {
        // Cleared for each button, so the size of 1 below shows that this very click raised
        // exactly one error.
        Erros.clear();
        botao->click();
        QCoreApplication::processEvents();
        ASSERT_EQ(Erros.size(), 1) << botao->objectName().toStdString();
        // Only the beginning is compared, which leaves the rest of the message free to vary from
        // one action to another.
        EXPECT_TRUE(Erros.at(0).startsWith(QStringLiteral("Você não tem permissão para executar essa ação!")))
            << Erros.at(0).toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select status from tb_habite where id_habite = 10")).toString(), QStringLiteral("L"));
    EXPECT_EQ(FormHabite(), nullptr);
}
