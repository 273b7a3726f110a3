// The report filter dialogs: their checks without widgets, then each dialog on a copy of the
// shared fixture (OK refused or accepted, the Enter walk, the option groups, the DIRF year from
// the server) and a picture of each, opened by its registered class name.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Entidades.Klv.Imovel.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFEscolherPeriodo.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFEscolherPeriodoNotasEmitidas.h"
#include "UFEscolherPeriodoReceita.h"
#include "UFEscolherPeriodoStatusContribuinte.h"
#include "UFEscolherPeriodoValorNotasEmitidas.h"
#include "UFImprimirDIRF.h"
#include "UFRelatorioCadastroEconomico.h"
#include "UFRelatorioContribuinte.h"
#include "UFiltrosRelatorio.h"
#include "UFuncoes.h"
#include "uConnectionManager.h"
#include "uGlobalConfig.h"
#include "uShellFormsRegistrar.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

using namespace Tarvik;

namespace {

// One row of the period table: the typed texts, the expected verdict and the texts after the
// check, which may differ because the check can exchange them. An empty Esperado means the period
// is accepted.
struct TFiltroCasoPeriodo {
    const char *Nome;
    QString Data1, Data2;
    TVerificacaoFiltro Esperado;
    QString Data1Depois, Data2Depois;
};

// Builds the expected warning: the message and the name of the edit that should get the focus. The
// message is decoded as UTF-8 because it can hold accents.
TRecusaFiltro filtroAviso(const char *ATexto, const char *AFoco)
{
    return {mtWarning, QString::fromUtf8(ATexto), QString::fromLatin1(AFoco)};
}

} // namespace

// Runs the period check on plain values, so date rules can be tested without a window.
TEST(FiltrosRelatorio, ThePeriodChecksDatesThenEmptinessThenPutsThemInOrder)
{
    // What a masked date edit holds when nothing was typed: the separators with blanks between
    // them. It must count as empty and not as an invalid date, which would give a different
    // message and an error instead of a warning.
    const QString vazio = QStringLiteral("  /  /    ");
    // Only accepted periods are exchanged: the "no such day" row ends with its texts as typed.
    // When just the final date is empty, the focus still goes to ed_data1, while an invalid final
    // date sends it to ed_data2.
    const std::vector<TFiltroCasoPeriodo> casos = {
        {"in order", "01/01/2024", "31/12/2024", std::nullopt, "01/01/2024", "31/12/2024"},
        {"reversed", "31/12/2024", "01/01/2024", std::nullopt, "01/01/2024", "31/12/2024"},
        {"same day", "05/05/2024", "05/05/2024", std::nullopt, "05/05/2024", "05/05/2024"},
        {"no such day", "31/02/2024", "01/01/2024", TRecusaFiltro{mtError, QStringLiteral("Data Inválida!"), "ed_data1"},
         "31/02/2024", "01/01/2024"},
        {"final no date", "01/01/2024", "99/99/9999", TRecusaFiltro{mtError, QStringLiteral("Data Inválida!"), "ed_data2"},
         "01/01/2024", "99/99/9999"},
        {"initial empty", vazio, "01/01/2024", filtroAviso("Preencha os campos!", "ed_data1"), vazio, "01/01/2024"},
        {"final empty", "01/01/2024", "", filtroAviso("Preencha os campos!", "ed_data1"), "01/01/2024", ""},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // A new period for each row, because Verificar may rewrite the texts it checks. The texts
        // are therefore compared after the call.
        TPeriodoFiltro periodo{caso.Data1, caso.Data2};
        EXPECT_EQ(periodo.Verificar(), caso.Esperado);
        EXPECT_EQ(periodo.TextoData1, caso.Data1Depois);
        EXPECT_EQ(periodo.TextoData2, caso.Data2Depois);
    }
    TPeriodoFiltro periodo{QStringLiteral("31/12/2024"), QStringLiteral("01/01/2024")};
    // An empty verdict converts to false, so this asserts acceptance. The dates are read
    // afterwards, once 31/12/2024 and 01/01/2024 have changed places.
    ASSERT_FALSE(periodo.Verificar());
    EXPECT_EQ(periodo.Data1(), QDate(2024, 1, 1));
    EXPECT_EQ(periodo.Data2(), QDate(2024, 12, 31));
}

TEST(FiltrosRelatorio, FurtherChecksOfEachDialogInOrder)
{
    // Deliberately reversed and constant: each filter below gets its own copy, so an exchange in
    // one cannot hide a missing exchange in the next.
    const TPeriodoFiltro invertido{QStringLiteral("31/12/2024"), QStringLiteral("01/01/2024")};

    // Status and taxpayer: an empty situation is part of the first check; the code may be empty.
    TFiltroStatusContribuinte status{invertido, QString(), QString()};
    // The dates are valid here, so the missing situation alone causes the refusal, yet the focus
    // named is still that of the initial date.
    EXPECT_EQ(status.Verificar(), filtroAviso("Preencha os campos!", "ed_data1"));
    status.Situacao = QStringLiteral("L");
    EXPECT_EQ(status.Verificar(), std::nullopt);

    struct TCasoIPTU {
        const char *Nome;
        QString Situacao;
        int Opcao;
        QString Imovel, Contribuinte;
        TVerificacaoFiltro Esperado;
    };
    // Only the code of the chosen option counts. "property without code" carries taxpayer 7 and is
    // still refused, and "taxpayer without code" is refused in spite of property 1001. With no
    // option, both codes may be empty.
    const std::vector<TCasoIPTU> casos = {
        {"no option, no codes", "P", TFiltroPeriodoIPTU::opNenhuma, "", "", std::nullopt},
        {"no situation", "", TFiltroPeriodoIPTU::opNenhuma, "", "", filtroAviso("Preencha o campo situação!", "cb_situacao")},
        {"property without code", "P", TFiltroPeriodoIPTU::opImovel, "", "7", filtroAviso("Escolha um Imóvel!", "ed_cod_imovel")},
        {"property", "L", TFiltroPeriodoIPTU::opImovel, "1001", "", std::nullopt},
        {"taxpayer without code", "C", TFiltroPeriodoIPTU::opContribuinte, "1001", "",
         filtroAviso("Escolha um Contribuinte!", "ed_cod_contribuinte")},
        {"taxpayer", "C", TFiltroPeriodoIPTU::opContribuinte, "", "2", std::nullopt},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TFiltroPeriodoIPTU iptu{invertido, caso.Situacao, caso.Opcao, caso.Imovel, caso.Contribuinte};
        EXPECT_EQ(iptu.Verificar(), caso.Esperado);
        // Holds for the refused rows too: the period is checked and put in order before the
        // situation and the codes are looked at.
        EXPECT_EQ(iptu.Periodo.TextoData1, QStringLiteral("01/01/2024"));
    }

    TFiltroValorNotas valor{invertido, QString(), QStringLiteral("1.234,56")};
    EXPECT_EQ(valor.Verificar(), filtroAviso("Preencha o campo de operador!", "cb_operador"));
    EXPECT_EQ(valor.Periodo.TextoData1, QStringLiteral("01/01/2024")); // already exchanged
    valor.Operador = QStringLiteral(">=");
    // Empty text and text that is not a number get the same refusal; the operator set above keeps
    // the check from stopping earlier.
    for (const char *texto : {"", "abc"}) {
        valor.TextoValor = QString::fromLatin1(texto);
        EXPECT_EQ(valor.Verificar(), filtroAviso("Preencha o campo de valor!", "ed_valor")) << texto;
    }
    // Brazilian notation: the dot groups thousands and the comma starts the decimals, so
    // "1.234,56" becomes 1234.56. Verificar stores the number in Valor, which is why it is read
    // after the call.
    valor.TextoValor = QStringLiteral("1.234,56");
    EXPECT_EQ(valor.Verificar(), std::nullopt);
    EXPECT_DOUBLE_EQ(valor.Valor, 1234.56);

    TFiltroReceita receita{invertido, {QStringLiteral("IPTU"), QStringLiteral("ITBI")}};
    EXPECT_EQ(receita.Verificar(), std::nullopt);
    // The kinds were given with IPTU first and come back with ITBI first, so callers must not
    // expect the order of the input.
    EXPECT_EQ(receita.ListaReceita(), QStringList({QStringLiteral("ITBI"), QStringLiteral("IPTU")}));
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping
    // and would split the macro argument at the comma.
    EXPECT_TRUE((TFiltroReceita{invertido, {}}.ListaReceita().isEmpty()));

    // Values just outside both ends of the range, plus zero. The refusal is an information
    // message, unlike the warnings and errors of the other filters.
    for (const int ano : {0, 1999, 2101}) {
        const TRecusaFiltro recusa{mtInformation, QStringLiteral("Digite um ano válido!"), QStringLiteral("ed_ano")};
        EXPECT_EQ(TFiltroDIRF{ano}.Verificar(), recusa) << ano;
    }
    // Both limits are inclusive: 2000 and 2100 pass.
    for (const int ano : {2000, 2024, 2100})
        EXPECT_EQ(TFiltroDIRF{ano}.Verificar(), std::nullopt) << ano;

    // A text made only of a blank counts as not filled in.
    EXPECT_EQ(VerificarCampoObrigatorio(QStringLiteral(" "), QStringLiteral("cb_simples_nacional")),
              filtroAviso("Preencha o(s) campo(s)!", "cb_simples_nacional"));
    EXPECT_EQ(VerificarCampoObrigatorio(QStringLiteral("T"), QStringLiteral("cb_simples_nacional")), std::nullopt);
    // The code is the part before the " - " separator, so "<= - Menor ou Igual a" gives "<=". It
    // can be longer than one character.
    EXPECT_EQ(CodigoDoItem(QStringLiteral("<= - Menor ou Igual a")), QStringLiteral("<="));
    EXPECT_EQ(CodigoDoItem(QStringLiteral("N - Não")), QStringLiteral("N"));
}

namespace {

// Drives the real dialogs with key and mouse events and reads their messages from a scripted
// interaction, so no message box waits for a user. The static helpers type, click and show;
// Mensagens and EsperarMensagem consume the messages in the order they appear.
class FiltrosRelatorioDialogTest : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the steps below build on what it sets up.
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The connection is resolved when it is asked for, not here, so the provider follows
        // whatever registration is in force at that moment.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        // The classes and forms are registered so that the last test can create each dialog by
        // name.
        RegisterShellClasses();
        RegisterShellForms();
        // No dialog receives this object as an argument, yet their messages are read from it, so
        // it has to exist before the first dialog opens.
        Ui = std::make_unique<TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        Ui.reset();
        // Mapping, container and provider are process-wide and outlive the test. If a connection
        // manager is registered, connections come from it again, one per thread; otherwise the
        // provider is cleared, so that later tests do not go on using the connections of this
        // fixture.
        if (GlobalContainer().HasRegistration<TConnectionManager>()) {
            GlobalContainer().RegisterFactory<IDBConnection>(
                [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
            TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        } else {
            TFuncoes::SetConnectionProvider(nullptr);
        }
        KlvFixtureTest::TearDown();
    }

    static void Mostrar(QDialog &ADialogo)
    {
        // show() returns at once, where exec() would block in its own event loop. The test can
        // then send events and read result() afterwards.
        ADialogo.show();
        // A failed ASSERT leaves only this helper, not the test that called it. The macro also
        // requires a function returning void.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&ADialogo));
        // Focus checks such as QApplication::focusWidget() need an active window, and the pending
        // events must be handled before the focus is reliable.
        ADialogo.activateWindow();
        QApplication::processEvents();
    }
    // Replaces the content through key events, so input masks, validators and key handlers take
    // part as they do for a user. setText would bypass the key handling.
    static void Digitar(QLineEdit *AEdit, const QString &ATexto)
    {
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Backspace);
        QTest::keyClicks(AEdit, ATexto);
    }
    // Dates are typed as eight digits, day first, and the mask supplies the separators: "31122024"
    // ends up as "31/12/2024".
    static void Periodo(TFFiltroRelatorioBase &ADialogo, const QString &AData1, const QString &AData2)
    {
        Digitar(ADialogo.ed_data1, AData1);
        Digitar(ADialogo.ed_data2, AData2);
    }
    // The messages shown since the last call.
    std::vector<TScriptedUserInteraction::TShown> Mensagens()
    {
        auto vistas = Ui->Shown(TScriptedUserInteraction::TKind::Message);
        // Skips the FVistas messages already handed out: with 2 seen and 3 recorded, only the
        // third is returned. The min keeps the start iterator inside the list should it ever be
        // shorter than the count.
        std::vector<TScriptedUserInteraction::TShown> novas(vistas.begin() + std::min(FVistas, vistas.size()), vistas.end());
        FVistas = vistas.size();
        return novas;
    }
    // Expects exactly one new message and consumes it. A message left unread by an earlier step
    // therefore makes the next call fail, and a second call for the same message fails too.
    void EsperarMensagem(TMsgDlgType ATipo, const QString &ATexto)
    {
        const auto novas = Mensagens();
        // Has to be an ASSERT: with no new message, at(0) below would throw.
        ASSERT_EQ(novas.size(), 1u) << qPrintable(ATexto);
        EXPECT_EQ(novas.at(0).MessageKind, ATipo);
        EXPECT_EQ(novas.at(0).Text, ATexto);
    }
    // Clicks the button instead of calling accept(), so the check behind OK is run.
    static void Ok(TFFiltroRelatorioBase &ADialogo) { QTest::mouseClick(ADialogo.bt_ok, Qt::LeftButton); }

    std::unique_ptr<TScriptedUserInteraction> Ui;
    // Number of messages already returned by Mensagens.
    size_t FVistas = 0;
};

} // namespace

// Follows one dialog through refusal, correction and acceptance, then cancels a second one.
TEST_F(FiltrosRelatorioDialogTest, PeriodClosesWithTheDatesInOrderAndRefusesADayThatDoesNotExist)
{
    TFEscolherPeriodo dialogo;
    Mostrar(dialogo);
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Escolha o Período"));
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_data1);
    EXPECT_EQ(dialogo.bt_cancelar->text(), QStringLiteral("Cancelar"));

    // "31/02/2024": Enter and OK both refuse it and the focus stays in the edit.
    Digitar(dialogo.ed_data1, QStringLiteral("31022024"));
    QTest::keyClick(dialogo.ed_data1, Qt::Key_Return);
    EsperarMensagem(mtError, QStringLiteral("Data Inválida!"));
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_data1);
    // With a valid final date, the refusal that follows can only come from the initial one.
    Digitar(dialogo.ed_data2, QStringLiteral("01012024"));
    Ok(dialogo);
    EsperarMensagem(mtError, QStringLiteral("Data Inválida!"));
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_data1);
    EXPECT_EQ(dialogo.ed_data1->text(), QStringLiteral("31/02/2024")); // kept as typed

    // Enter walks ed_data1 -> ed_data2 -> OK; reversed dates are exchanged.
    Digitar(dialogo.ed_data1, QStringLiteral("31122024"));
    QTest::keyClick(dialogo.ed_data1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_data2);
    // Enter in the last edit only moves to the button; the dialog closes with the next Enter, on
    // OK itself.
    QTest::keyClick(dialogo.ed_data2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.bt_ok);
    QTest::keyClick(dialogo.bt_ok, Qt::Key_Return);
    // Besides showing that nothing was refused, this proves that the two errors above were the
    // only messages so far.
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.data1, QDate(2024, 1, 1));
    EXPECT_EQ(dialogo.data2, QDate(2024, 12, 31));

    // "Cancelar" closes without results.
    TFEscolherPeriodo cancelado;
    Mostrar(cancelado);
    // Valid dates are typed on purpose: if cancelling copied them to the results, data1 would be
    // valid below.
    Periodo(cancelado, QStringLiteral("01012024"), QStringLiteral("31012024"));
    QTest::mouseClick(cancelado.bt_cancelar, Qt::LeftButton);
    EXPECT_EQ(cancelado.result(), QDialog::Rejected);
    EXPECT_FALSE(cancelado.data1.isValid());
    EXPECT_TRUE(Mensagens().empty());
}

TEST_F(FiltrosRelatorioDialogTest, AnEmptyDateKeepsTheDialogOpenWithTheFocusOnTheInitialDate)
{
    TFEscolherPeriodoNotasEmitidas dialogo;
    // Set before the dialog is shown, because the group title depends on it. The second dialog of
    // this test leaves it alone and gets the title for the taker.
    dialogo.quebra = qrPrestador;
    Mostrar(dialogo);
    EXPECT_EQ(dialogo.GroupBox1->title(), QStringLiteral("Prestador de Serviço"));
    // Only the final date is typed, so the initial one still holds the blank mask.
    Digitar(dialogo.ed_data2, QStringLiteral("01012024"));
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha os campos!"));
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_data1);
    EXPECT_EQ(dialogo.ed_data2->text(), QStringLiteral("01/01/2024"));

    // Enter: ed_data2 -> ed_quebra -> OK. Without a registered lookup form the code is just typed.
    Digitar(dialogo.ed_data1, QStringLiteral("01012024"));
    QTest::keyClick(dialogo.ed_data2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_quebra);
    // The letter is dropped and the eighth digit is refused: "12a345678" becomes 12345678 and then
    // 1234567.
    QTest::keyClicks(dialogo.ed_quebra, QStringLiteral("12a345678"));
    EXPECT_EQ(dialogo.ed_quebra->text(), QStringLiteral("1234567")); // seven digits at most
    QTest::keyClick(dialogo.ed_quebra, Qt::Key_F8);
    EXPECT_TRUE(dialogo.lb_quebra->text().isEmpty());
    QTest::keyClick(dialogo.ed_quebra, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.bt_ok);
    Ok(dialogo);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.data1, QDate(2024, 1, 1));
    // Equal dates form a valid period of one day.
    EXPECT_EQ(dialogo.data2, QDate(2024, 1, 1));

    TFEscolherPeriodoNotasEmitidas tomador;
    Mostrar(tomador);
    EXPECT_EQ(tomador.GroupBox1->title(), QStringLiteral("Tomador de Serviço"));
    // Escape has the same effect as cancelling: the dialog closes as rejected.
    QTest::keyClick(&tomador, Qt::Key_Escape);
    EXPECT_EQ(tomador.result(), QDialog::Rejected);
    EXPECT_FALSE(tomador.isVisible());
}

TEST_F(FiltrosRelatorioDialogTest, StatusAndTaxpayerNeedsTheSituationAndHandsBackItsCode)
{
    TFEscolherPeriodoStatusContribuinte dialogo;
    Mostrar(dialogo);
    Periodo(dialogo, QStringLiteral("01012024"), QStringLiteral("31012024"));
    QTest::keyClick(dialogo.ed_data2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_cod_contribuinte);
    // The dates are complete and no situation is chosen, so the general "fill in the fields"
    // warning refers to the situation here.
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha os campos!"));
    // Asserted before the items are read by position.
    ASSERT_EQ(dialogo.cb_situacao->count(), 3);
    EXPECT_EQ(dialogo.cb_situacao->itemText(0), QStringLiteral("L - Lançado"));
    dialogo.cb_situacao->setCurrentIndex(1);
    Ok(dialogo);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // Only the code before the separator is handed back, not the whole item text.
    EXPECT_EQ(dialogo.status, QStringLiteral("P"));
    // The taxpayer code was never typed: it is optional and comes back empty.
    EXPECT_TRUE(dialogo.contribuinte.isEmpty());
}

TEST_F(FiltrosRelatorioDialogTest, IptuAcceptsNoOptionAndRequiresTheCodeOfTheChosenOne)
{
    TFEscolherPeriodoIPTU dialogo;
    Mostrar(dialogo);
    // Before an option is chosen neither group is locked.
    EXPECT_TRUE(dialogo.ckImovel->isEnabled());
    EXPECT_TRUE(dialogo.ckContribuinte->isEnabled());
    Periodo(dialogo, QStringLiteral("01012024"), QStringLiteral("31122024"));
    dialogo.cb_situacao->setCurrentIndex(1);

    // Choosing an option disables the fields of the other one, so only the code that will be
    // checked can be typed.
    dialogo.cxTipoRelatorio->SetItemIndex(TFiltroPeriodoIPTU::opContribuinte);
    EXPECT_FALSE(dialogo.ckImovel->isEnabled());
    EXPECT_FALSE(dialogo.ed_cod_imovel->isEnabled());
    EXPECT_TRUE(dialogo.ed_cod_contribuinte->isEnabled());
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Escolha um Contribuinte!"));
    EXPECT_TRUE(dialogo.isVisible());

    // Switching the option has to enable the property group again as well as disable the taxpayer
    // group, labels included.
    dialogo.cxTipoRelatorio->SetItemIndex(TFiltroPeriodoIPTU::opImovel);
    EXPECT_TRUE(dialogo.ckImovel->isEnabled());
    EXPECT_FALSE(dialogo.ckContribuinte->isEnabled());
    EXPECT_FALSE(dialogo.lb_contribuinte->isEnabled());
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Escolha um Imóvel!"));

    // Enter: ed_data2 -> ed_cod_imovel -> OK.
    QTest::keyClick(dialogo.ed_data2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_cod_imovel);
    // The walk passes over the taxpayer edit, which is disabled while the property option is
    // chosen.
    QTest::keyClick(dialogo.ed_cod_imovel, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.bt_ok);

    // Index -1 removes the choice, so no code is required any more and the same dialog that was
    // refused twice is accepted with both codes empty.
    dialogo.cxTipoRelatorio->SetItemIndex(-1);
    Ok(dialogo);
    EXPECT_TRUE(Mensagens().empty());
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogo.imovel.isEmpty());
    EXPECT_TRUE(dialogo.contribuinte.isEmpty());
    EXPECT_EQ(dialogo.status_dam, QStringLiteral("P"));
}

TEST_F(FiltrosRelatorioDialogTest, IptuShowsTheStreetDistrictNumberAndOwnerOfThePropertyFound)
{
    TFEscolherPeriodoIPTU dialogo;
    Mostrar(dialogo);
    // The code is typed before MostrarImovel fills the labels, because editing it afterwards
    // clears them, as the end of this test shows.
    Digitar(dialogo.ed_cod_imovel, QStringLiteral("1002"));
    auto dao = GlobalConfig().GenericDAO();
    // The identifier is looked up from the code, since Find takes the key and not the code 1002.
    const int id = Value(QStringLiteral("SELECT FIRST 1 ID FROM TB_IMOVEL WHERE CODIGO = 1002")).toInt();
    const auto imovel = dao->Manager().Find<TImovel>(id);
    // The entity is dereferenced below, so a missing one must stop the test here.
    ASSERT_TRUE(imovel);
    dialogo.MostrarImovel(imovel);
    // The expected street is read by a separate query, which avoids a fixed name in the test and
    // checks the label against the database and not against the entity itself.
    const QString rua = Value(QStringLiteral("SELECT L.DESCRICAO FROM TB_IMOVEL I JOIN TB_LOGRADOURO L ON L.ID_LOGRADOURO = "
                                             "I.LOGRADOURO_ID WHERE I.ID = %1")
                                  .arg(id))
                            .toString();
    EXPECT_FALSE(rua.isEmpty());
    EXPECT_EQ(dialogo.lb_desc_rua->text(), rua);
    EXPECT_FALSE(dialogo.lb_desc_bairro->text().isEmpty());
    EXPECT_EQ(dialogo.lb_desc_proprietario->text(), imovel->ProprietarioNome);
    dialogo.grab().save(TestPicturePath(QStringLiteral("filtro_TFEscolherPeriodoIPTU_imovel.png")));
    // Changing the code must clear the descriptions, or they would describe a property other than
    // the one typed.
    Digitar(dialogo.ed_cod_imovel, QStringLiteral("1"));
    EXPECT_TRUE(dialogo.lb_desc_rua->text().isEmpty());
}

TEST_F(FiltrosRelatorioDialogTest, ValueOfInvoicesNeedsAnOperatorAndShowsTheDatesAlreadyExchanged)
{
    TFEscolherPeriodoValorNotasEmitidas dialogo;
    Mostrar(dialogo);
    Periodo(dialogo, QStringLiteral("31122024"), QStringLiteral("01012024"));
    QTest::keyClick(dialogo.ed_data2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), dialogo.cb_operador);
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha o campo de operador!"));
    EXPECT_EQ(QApplication::focusWidget(), dialogo.cb_operador);
    // The period is put in order before the operator is checked, and the edits are updated even
    // though the dialog was refused.
    EXPECT_EQ(dialogo.ed_data1->text(), QStringLiteral("01/01/2024"));
    EXPECT_EQ(dialogo.ed_data2->text(), QStringLiteral("31/12/2024"));
    // Index 3 is the item whose code is "<=".
    dialogo.cb_operador->setCurrentIndex(3);
    Ok(dialogo);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha o campo de valor!"));
    EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_valor);
    // The decimal comma is typed as a user would: "1500,50" gives 1500.50.
    Digitar(dialogo.ed_valor, QStringLiteral("1500,50"));
    Ok(dialogo);
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.operador, QStringLiteral("<="));
    EXPECT_DOUBLE_EQ(dialogo.valor, 1500.50);
}

TEST_F(FiltrosRelatorioDialogTest, RevenueHandsBackTheTickedKindsInListOrder)
{
    // Ticking no kind is valid: the first pass closes with an empty list and no refusal.
    for (const bool marcar : {false, true}) {
        SCOPED_TRACE(marcar ? "ITBI and IPTU" : "nothing ticked");
        TFEscolherPeriodoReceita dialogo;
        Mostrar(dialogo);
        ASSERT_EQ(dialogo.ck_tipo_dam->count(), 6);
        EXPECT_EQ(dialogo.ck_tipo_dam->item(1)->text(), QStringLiteral("ALVARÁ"));
        Periodo(dialogo, QStringLiteral("01012024"), QStringLiteral("31122024"));
        // Rows 2 and 5 are the two kinds expected below; the higher row is ticked first.
        if (marcar)
            for (const int linha : {5, 2})
                dialogo.ck_tipo_dam->item(linha)->setCheckState(Qt::Checked);
        Ok(dialogo);
        EXPECT_EQ(dialogo.result(), QDialog::Accepted);
        EXPECT_EQ(dialogo.list_receita,
                  marcar ? QStringList({QStringLiteral("ITBI"), QStringLiteral("IPTU")}) : QStringList());
    }
}

TEST_F(FiltrosRelatorioDialogTest, DirfStartsOnTheServersPreviousYearAndAcceptsYears2000To2100)
{
    // The expected year derives from the same date function, so the test does not depend on when
    // it runs: if it returns 2024, the dialog must open on 2023.
    const int anoServidor = TFuncoes::getDataCliente().year();
    // The two values just outside the range and the two limits themselves, each in a new dialog so
    // that no state carries over.
    for (const int ano : {1999, 2101, 2000, 2100}) {
        SCOPED_TRACE(ano);
        TFImprimirDIRF dialogo;
        Mostrar(dialogo);
        EXPECT_EQ(dialogo.Ano(), anoServidor - 1);
        EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_ano);
        EXPECT_TRUE(dialogo.ckIncluirTodosOsTomadores->isChecked());
        EXPECT_TRUE(dialogo.ckImprimirSomenteContribuintesComImpostoRetidoNaFonte->isChecked());
        EXPECT_FALSE(dialogo.ed_tomador->isEnabled());
        Digitar(dialogo.ed_ano, QString::number(ano));
        // Enter moves on to OK without judging the year, even for 1999; the refusal comes only
        // with the click and brings the focus back to the edit.
        QTest::keyClick(dialogo.ed_ano, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialogo.bt_ok);
        Ok(dialogo);
        if (ano == 1999 || ano == 2101) {
            EsperarMensagem(mtInformation, QStringLiteral("Digite um ano válido!"));
            EXPECT_TRUE(dialogo.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), dialogo.ed_ano);
        } else {
            EXPECT_TRUE(Mensagens().empty());
            EXPECT_EQ(dialogo.result(), QDialog::Accepted);
        }
    }

    // Unticking "all takers" enables the taker; ticking again clears and disables it.
    TFImprimirDIRF dialogo;
    Mostrar(dialogo);
    dialogo.ckIncluirTodosOsTomadores->setChecked(false);
    EXPECT_TRUE(dialogo.ed_tomador->isEnabled());
    EXPECT_TRUE(dialogo.lb_tomador->isEnabled());
    Digitar(dialogo.ed_tomador, QStringLiteral("1"));
    // The label is filled by hand so that ticking the box again has something to clear.
    dialogo.lb_tomador->setText(QStringLiteral("MARIA DA SILVA"));
    dialogo.ckIncluirTodosOsTomadores->setChecked(true);
    EXPECT_FALSE(dialogo.ed_tomador->isEnabled());
    EXPECT_FALSE(dialogo.lb_tomador->isEnabled());
    EXPECT_TRUE(dialogo.ed_tomador->text().isEmpty());
    EXPECT_TRUE(dialogo.lb_tomador->text().isEmpty());
}

TEST_F(FiltrosRelatorioDialogTest, RegimeAndTaxpayerChooserRequireTheirField)
{
    TFRelatorioContribuinte regime;
    Mostrar(regime);
    EXPECT_EQ(regime.windowTitle(), QStringLiteral("Escolha o Tipo de Regime"));
    Ok(regime);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha o(s) campo(s)!"));
    EXPECT_EQ(QApplication::focusWidget(), regime.cb_simples_nacional);
    // Index 2 is the item whose code is "T".
    regime.cb_simples_nacional->setCurrentIndex(2);
    Ok(regime);
    EXPECT_EQ(regime.result(), QDialog::Accepted);
    EXPECT_EQ(regime.simples_nacional, QStringLiteral("T"));

    TFRelatorioCadastroEconomico escolha;
    Mostrar(escolha);
    EXPECT_EQ(escolha.windowTitle(), QStringLiteral("Escolha o Contribuinte"));
    EXPECT_EQ(escolha.GroupBox1->title(), QStringLiteral("Contribuinte"));
    EXPECT_EQ(QApplication::focusWidget(), escolha.ed_cod_contribuinte);
    Ok(escolha);
    EsperarMensagem(mtWarning, QStringLiteral("Preencha o(s) campo(s)!"));
    EXPECT_TRUE(escolha.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), escolha.ed_cod_contribuinte);
    // The edit is still empty and has the focus, so the digits are typed without clearing it
    // first.
    QTest::keyClicks(escolha.ed_cod_contribuinte, QStringLiteral("2"));
    Ok(escolha);
    EXPECT_EQ(escolha.result(), QDialog::Accepted);
    // The typed code is handed back as a number, not as text.
    EXPECT_EQ(escolha.contribuinte_id, 2);
}

// Creates each dialog through the form registry, as a caller knowing only the name would, so a
// missing registration or a wrong title is found for the class named in the trace.
TEST_F(FiltrosRelatorioDialogTest, EachDialogOpensByItsClassNameAndIsRendered)
{
    const std::vector<std::pair<const char *, const char *>> dialogos = {
        {"TFEscolherPeriodo", "Escolha o Período"},
        {"TFEscolherPeriodoNotasEmitidas", "Escolha o Período"},
        {"TFEscolherPeriodoStatusContribuinte", "Escolha o Período"},
        {"TFEscolherPeriodoIPTU", "Escolha o Período"},
        {"TFEscolherPeriodoValorNotasEmitidas", "Escolha o Período"},
        {"TFEscolherPeriodoReceita", "Escolha o Período"},
        {"TFImprimirDIRF", "Imprimir DIRF"},
        {"TFRelatorioContribuinte", "Escolha o Tipo de Regime"},
        {"TFRelatorioCadastroEconomico", "Escolha o Contribuinte"},
    };
    for (const auto &[classe, titulo] : dialogos) {
        SCOPED_TRACE(classe);
        // Checked first, so an unregistered class is reported as such before an attempt to create
        // it.
        ASSERT_TRUE(TFormManager::FormClassRegistered(QString::fromLatin1(classe)));
        // Created without a parent, which leaves the unique_ptr as the sole owner.
        std::unique_ptr<QWidget> form(TFormManager::CreateForm(QString::fromLatin1(classe), nullptr));
        // The registry returns a plain QWidget. The cast gives null for a form that does not
        // derive from the common filter dialog, and the assert then stops before the members are
        // used.
        auto *dialogo = qobject_cast<TFFiltroRelatorioBase *>(form.get());
        ASSERT_TRUE(dialogo);
        Mostrar(*dialogo);
        EXPECT_EQ(dialogo->windowTitle(), QString::fromUtf8(titulo));
        EXPECT_EQ(dialogo->bt_ok->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialogo->minimumSize(), dialogo->maximumSize()); // single border: fixed size
        // Not each dialog asks for a period; the pointer is null in those without date edits, and
        // typing into it would crash.
        if (dialogo->ed_data1)
            Periodo(*dialogo, QStringLiteral("01012024"), QStringLiteral("31122024"));
        dialogo->grab().save(TestPicturePath(QStringLiteral("filtro_%1.png").arg(QLatin1String(classe))));
        // Closes the dialog before the unique_ptr destroys it at the end of the pass.
        dialogo->reject();
    }
}
