// The permit workspace on copies of the shared fixture, opened from its menu item with the shell's
// real access control: the current month's permits newest first, the counters over the filtered
// list, the buttons and pop-up items by the current row's status, the titles the permit form opens
// with (a small stand-in for the form here), the cancellation with its reason box, and the refusal
// while the parameters hold no CNPJ.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "UFAlvaras.h"
#include "UFFiltroSimples.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Stands in for the permit registry form.
class TFAlvaraWorkspaceFormTeste : public TFTarvikUIBaseCadastro {
public:
    // A class of its own lets the tests recognise the permit window among the open forms by its
    // type.
    explicit TFAlvaraWorkspaceFormTeste(QWidget *AParent = nullptr) : TFTarvikUIBaseCadastro(QStringLiteral("Alvará"), AParent)
    {
        setObjectName(QStringLiteral("FCadAlvara"));
    }
};

// Errors raised by a click do not reach the test as exceptions, because the click runs through
// Qt's event handling. The fixture installs its own exception handler that collects their texts,
// and the tests read them from there.
class AlvarasWorkspaceTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        // A fixed size keeps the picture taken later at the same dimensions on every machine.
        Janela.resize(1280, 720);
        // The handler captures this fixture, so it may stay installed only as long as the fixture
        // lives; the previous one is kept to be put back.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // Rethrowing is the way to get from the exception pointer to a typed exception and
                // its text. A type outside the two caught here would leave the handler.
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
        // Put back before the base class tears down, so that nothing failing from then on writes
        // to this fixture.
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
        // The workspace opens its permit form by this name. Binding the name to the small form
        // here lets the tests check title and mode without the real form's fields.
        TFormManager::RegisterCadastroClass<TAlvara, TFAlvaraWorkspaceFormTeste>(TFAlvaras::FormularioAlvara);
    }

    // The list loads in the background, so reading it right after opening or reloading could see
    // old or empty rows. After the wait, pending events are processed so the widgets catch up. A
    // timeout is recorded as a failure but does not stop the test.
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    // A permit of the bakery issued on the date given as SQL (the server's today by default).
    void NovoAlvara(int AId, const QString &AStatus, const QString &ADataLancamento = QStringLiteral("CURRENT_DATE"))
    {
        // The date goes in unquoted, so the server evaluates it as an expression. The id is filled
        // in first, and the two texts then replace the remaining places in a single pass.
        ExecutarSql(QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                                   "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, REC1_ID, REC1_VALOR, VALOR_TOTAL_RECEITAS, "
                                   "QTD_IMPRESSAO, STATUS) VALUES (%1, 2, 1, %2, CURRENT_DATE + 10, CURRENT_DATE, "
                                   "CURRENT_DATE + 365, 7, 80, 80, 0, '%3')")
                        .arg(AId)
                        .arg(ADataLancamento, AStatus));
    }
    // The fatal assertion ends only this helper; the calling test goes on, with the failure
    // already recorded.
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    // Moving the grid's row and updating the current record are separate steps, so the helper
    // waits until the record itself reports the id. Buttons and menus are checked against that
    // record.
    static void SelecionarId(TFTarvikUIBaseLista &AForm, int AId)
    {
        AForm.grid()->Locate(QStringLiteral("ID_ALVARA"), AId);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("ID_ALVARA")).toInt() == AId; }, 10000));
    }
    // Returns the last matching form in the manager's list, or null if none is open. The tests use
    // the null result to see that a form has closed or was never opened.
    static TFTarvikUIBaseCadastro *FormAlvara()
    {
        TFTarvikUIBaseCadastro *ultimo = nullptr;
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *f = dynamic_cast<TFAlvaraWorkspaceFormTeste *>(aberto))
                ultimo = f;
        return ultimo;
    }
    // The texts come in the order issued, launched, cancelled.
    static QStringList Contadores(const TFTarvikUIBaseLista &AForm)
    {
        QStringList textos;
        for (int i = 0; i < 3; ++i)
            textos << AForm.Contador(i)->text();
        return textos;
    }

    // Grows with each error until a test clears it, so a step that counts errors has to start from
    // an empty list.
    QStringList Erros;

private:
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST_F(AlvarasWorkspaceTest, TheMonthsPermitsNewestFirstWithCountersButtonsAndTitlesByStatus)
{
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuAlvara")));
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    // Today minus its day number is the last day of the previous month, and one more day is the
    // first of this one: on the 15th, 15 - 15 + 1 = 1. Permit 10 thus sits on the first day still
    // listed.
    NovoAlvara(10, QStringLiteral("E"), QStringLiteral("CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE) + 1"));
    NovoAlvara(11, QStringLiteral("C"));
    NovoAlvara(12, QStringLiteral("L"));
    // The same expression without the added day falls on the last day of the previous month, the
    // nearest date that must stay out of the list.
    NovoAlvara(13, QStringLiteral("L"), QStringLiteral("CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE)")); // last month

    TFAlvaras *form = AbrirPeloMenu<TFAlvaras>(menu, QStringLiteral("MenuAlvara"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Alvarás"));
    // Fatal, because the loop below reads three rows. The order expected there also holds on the
    // first of a month, when all three permits share a date and the number decides.
    ASSERT_EQ(form->grid()->Model()->rowCount(), 3);
    const int codigo = form->view()->ColumnByField(QStringLiteral("ID_ALVARA"));
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << form->grid()->Model()->Value(i, codigo).toInt();
    // Newest issue date first, then the highest number; last month's permit 13 is not listed.
    EXPECT_EQ(ids, (QList<int>{12, 11, 10}));
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Alvarás Emitidos = 1"), QStringLiteral("Alvarás Lançados = 1"),
                                              QStringLiteral("Alvarás Cancelados = 1")}));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CONTRIBUINTE_CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("TIPO_ALVARA")).toString(), QStringLiteral("ALVARÁ DE FUNCIONAMENTO"));

    // A cancelled permit: no emission or cancellation; the toolbar still opens it read-only.
    SelecionarId(*form, 11);
    EXPECT_FALSE(form->bt_emitir->isEnabled());
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    EXPECT_TRUE(form->bt_editar->isEnabled());
    EXPECT_TRUE(form->bt_duplicar->isEnabled());
    EXPECT_EQ(form->grid()->Model()->index(form->grid()->CurrentRow(), 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(Qt::red));
    // This call returns at once instead of waiting for a choice, so the items can be checked while
    // the menu is open.
    form->PopupMenu1()->popup(QPoint(10, 10));
    EXPECT_FALSE(form->MenuEditar->isEnabled());
    EXPECT_FALSE(form->MenuEmitir->isEnabled());
    EXPECT_FALSE(form->MenuCancelar->isEnabled());
    EXPECT_TRUE(form->MenuDuplicar->isEnabled());
    form->PopupMenu1()->hide();
    // Gives the window time to repaint without the menu before the picture is taken. Only the
    // saving is checked; the image is not compared with anything.
    QTest::qWait(50);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_alvaras.png"))));

    // The cancelled and the issued permit open for viewing and the launched one for editing, so
    // the status alone decides both the title and the mode.
    const std::vector<std::pair<int, QString>> titulos{
        {11, QStringLiteral("Visualização de Alvará   [ALVARÁ CANCELADO]")},
        {10, QStringLiteral("Visualização de Alvará   [ALVARÁ JÁ EMITIDO]")},
        {12, QStringLiteral("Edição de Alvará")}};
    for (const auto &[id, titulo] : titulos) {
        SelecionarId(*form, id);
        form->bt_editar->click();
        QCoreApplication::processEvents();
        auto *alvara = FormAlvara();
        ASSERT_TRUE(alvara) << id;
        EXPECT_EQ(alvara->windowTitle(), titulo);
        EXPECT_EQ(alvara->Modo().testFlag(modoVisualizacao), id != 12);
        // The answer is queued before closing, since the question about leaving the edition comes
        // up during the close itself. The two forms opened for viewing get no answer prepared.
        if (id == 12)
            Ui.AnswerQuestion(true); // leave the edition
        alvara->close();
        // Waiting until the manager no longer lists the form keeps the next round from finding
        // this one and checking its old title.
        EXPECT_TRUE(QTest::qWaitFor([&] { return FormAlvara() == nullptr; }, 10000)) << id;
        Esperar(*form);
        EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_ALVARA")).toInt(), id) << "the edited permit stays selected";
    }

    // Cancelling the launched permit: a short reason changes nothing, a good one cancels and tells.
    SelecionarId(*form, 12);
    EXPECT_TRUE(form->bt_cancelar->isEnabled());
    // Five characters against a minimum of 15. The refusal comes as exactly one error, and the
    // status is read from the database, not from the grid, to show that nothing was saved.
    Ui.AnswerText(QStringLiteral("curto"));
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Erros, QStringList{QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}); // the handler's box
    // Emptied here so that the check after the second attempt sees only that attempt's errors.
    Erros.clear();
    EXPECT_EQ(Value(QStringLiteral("select status from tb_alvara where id_alvara = 12")).toString(), QStringLiteral("L"));
    Ui.AnswerText(QStringLiteral("alvará lançado por engano"));
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    Esperar(*form);
    // The record of text boxes covers both attempts, the refused one and the accepted one, hence
    // two.
    const auto caixas = Ui.Shown(TScriptedUserInteraction::TKind::Text);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(caixas.size(), 2u);
    EXPECT_EQ(caixas[0].Title, QStringLiteral("Cancelamento de Alvará"));
    EXPECT_EQ(caixas[0].Text, QStringLiteral("Informe o motivo do cancelamento: "));
    EXPECT_EQ(caixas[0].MaxLength, 255);
    EXPECT_EQ(Value(QStringLiteral("select status from tb_alvara where id_alvara = 12")).toString(), QStringLiteral("C"));
    EXPECT_TRUE(Ui.Messages().contains(QStringLiteral("Alvará Cancelado!")));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_ALVARA")).toInt(), 12);
    // Compared with the counters at the start, permit 12 has moved from launched (1 to 0) to
    // cancelled (1 to 2), which shows that the list was reloaded after the cancellation.
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Alvarás Emitidos = 1"), QStringLiteral("Alvarás Lançados = 0"),
                                              QStringLiteral("Alvarás Cancelados = 2")}));
    EXPECT_EQ(form->NomeExportacao(),
              QStringLiteral("ALVARÁS - ") + Value(QStringLiteral("select nome from tb_parametros")).toString());

    // The captions are compared as an ordered list, so a reordered search field fails the test
    // just as a renamed one does.
    auto localizar = form->CriarLocalizador();
    QStringList itens;
    for (const auto &item : localizar->FiltroSQL()->Items())
        itens << item.Caption;
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Situação"), QStringLiteral("Código"), QStringLiteral("Data de Emissão"),
                                  QStringLiteral("Data de Vencimento"), QStringLiteral("Nome do Contribuinte")}));
}

TEST_F(AlvarasWorkspaceTest, WithoutTheMunicipalitysCnpjTheWorkspaceDoesNotOpen)
{
    // An empty text stands for the absent number. It is set before the menu is built and used, and
    // the refusal shows as a null form.
    ExecutarSql(QStringLiteral("update tb_parametros set cnpj = ''"));
    TMenuPrincipal menu;
    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    EXPECT_EQ(AbrirPeloMenu<TFAlvaras>(menu, QStringLiteral("MenuAlvara")), nullptr);
}

TEST_F(AlvarasWorkspaceTest, AUserWithoutTheKeysGetsThePermissionErrorAndThePermitStays)
{
    NovoAlvara(10, QStringLiteral("L"));
    Usuarios()->SetUsuarioLogado(QStringLiteral("caixa"));
    // Opened by class name instead of through the menu, so this case tests the permission check of
    // each button and not the access to the menu item.
    auto *form = qobject_cast<TFAlvaras *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFAlvaras")));
    ASSERT_TRUE(form);
    Esperar(*form);
    ASSERT_EQ(form->ValorAtual(QStringLiteral("ID_ALVARA")).toInt(), 10);
    // A click on a disabled button does nothing in Qt, so one error per button also proves that
    // each was enabled. The permit is launched, a status that leaves issuing and cancelling
    // available.
    for (QPushButton *botao : {form->bt_cancelar, form->bt_emitir, form->bt_editar, form->bt_duplicar, form->bt_inserir}) {
        Erros.clear();
        botao->click();
        QCoreApplication::processEvents();
        // Fatal, because the next check reads the first error. That check compares only the
        // beginning, as the message may go on with more detail.
        ASSERT_EQ(Erros.size(), 1) << botao->objectName().toStdString();
        EXPECT_TRUE(Erros.at(0).startsWith(QStringLiteral("Você não tem permissão para executar essa ação!")))
            << Erros.at(0).toStdString();
    }
    EXPECT_EQ(Value(QStringLiteral("select status from tb_alvara where id_alvara = 10")).toString(), QStringLiteral("L"));
    // No permit form may be open either: the edit, duplicate and insert buttons were all stopped
    // before creating one.
    EXPECT_EQ(FormAlvara(), nullptr);
}
