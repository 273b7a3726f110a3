// The ITBI workspace on a copy of the shared fixture, opened from its menu item with the shell's
// real access control: the month's ITBIs newest first with the counters, the buttons by status,
// and the cancellation refused without touching anything when the acquirer is no longer the
// owner of the property's latest version, or when there is no transmitter.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "UFITBIs.h"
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

// Runs the workspace inside the shell window with the permits, collection and taxpayer
// registrations. Errors that reach the application's exception handler are gathered in Erros, so a
// test can assert that background work failed nowhere.
class ItbisWorkspaceTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1280, 720);
        // The previous handler is kept so that TearDown can put it back. The new one captures this
        // and so must not outlive the fixture.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // Rethrowing is the way to recover the type behind an exception_ptr; each catch
                // then takes the text in the form its class offers.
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
        // Restored before the base teardown, so that nothing raised later is sent to a lambda
        // bound to this fixture.
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterPermitsClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        RegisterPermitsForms();
    }
    // An ITBI of today on a property version, with its acquirer and transmitter (0: none).
    void NovoItbi(int AId, const QString &AStatus, int AImovel, int AAdquirente, int ATransmitente)
    {
        // The defaults describe an unfinanced sale without a broker, due in 20 days. Nature '01'
        // and office 1 are fixed, so the test adds that office before the first call. A
        // transmitter of 0 is written as an unquoted NULL, which is how an ITBI without one is
        // stored.
        ExecutarSql(QStringLiteral("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, TIPO_INSTRUMENTO, "
                                   "TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, VALOR_TRANSACAO, BASE_CALCULO, "
                                   "VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, "
                                   "NATUREZA_TRANSACAO, ID_CARTORIO) VALUES (%1, CURRENT_DATE, CURRENT_DATE + 20, 'N', 0, 'S', 'N', "
                                   "100000, 100000, 2000, 1, '%2', %3, %4, %5, '01', 1)")
                        .arg(AId)
                        .arg(AStatus)
                        .arg(AImovel)
                        .arg(AAdquirente)
                        .arg(ATransmitente > 0 ? QString::number(ATransmitente) : QStringLiteral("NULL")));
    }
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        // A fatal assertion in a helper leaves only the helper; the calling test goes on with its
        // next line.
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString();
    }
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        // The list loads asynchronously, so rows and counters may be read only once Carregando is
        // false. The events processed afterwards let pending updates reach the widgets.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    static void SelecionarId(TFTarvikUIBaseLista &AForm, int AId)
    {
        AForm.grid()->Locate(QStringLiteral("ID_ITBI"), AId);
        // Locate moves the grid, but the buttons depend on the form's current record, so this
        // waits until that record is the requested one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("ID_ITBI")).toInt() == AId; }, 10000));
    }

    QStringList Erros;

private:
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST_F(ItbisWorkspaceTest, TheMonthsItbisAndTheCancellationRefusals)
{
    // Property 1001 (versions 1 and 2) now belongs to taxpayer 2; property 1002 (version 3) too.
    ExecutarSql(QStringLiteral("INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, 'CARTÓRIO DO 1º OFÍCIO')"));
    // Version 1 is left out and keeps its earlier owner, so only the latest version tells who owns
    // property 1001 now.
    ExecutarSql(QStringLiteral("UPDATE TB_IMOVEL SET ID_PROPRIETARIO = 2 WHERE ID IN (2, 3)"));
    // Recorded on version 1 with acquirer 1, while version 2 of the same property belongs to
    // taxpayer 2: this mismatch must block the cancellation.
    NovoItbi(601, QStringLiteral("E"), 1, 1, 2); // sold again since: 1 is no longer the owner
    // Here the acquirer does own the property, so the missing transmitter is the only reason for
    // refusal.
    NovoItbi(602, QStringLiteral("E"), 3, 2, 0); // no transmitter
    NovoItbi(603, QStringLiteral("C"), 2, 2, 1);
    NovoItbi(604, QStringLiteral("E"), 2, 2, 1);
    // Subtracting the day of the month gives the last day of the previous month: on the 17th, 17
    // days back. The row thus falls outside the current month on whatever day the test runs.
    ExecutarSql(QStringLiteral("UPDATE TB_ITBI SET DATA_TRANSACAO = CURRENT_DATE - EXTRACT(DAY FROM CURRENT_DATE) WHERE ID_ITBI = 603"));

    Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    TMenuPrincipal menu;
    ASSERT_TRUE(menu.Disponivel(QStringLiteral("MenuITBI")));
    TFITBIs *form = AbrirPeloMenu<TFITBIs>(menu, QStringLiteral("MenuITBI"));
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ITBIs - Transmissões de Bens Imóveis"));
    // Last month's ITBI 603 is not listed; same date: the highest code first.
    ASSERT_EQ(form->grid()->Model()->rowCount(), 3);
    // The column is looked up by field name, so the check does not depend on the order of the
    // columns.
    const int codigo = form->view()->ColumnByField(QStringLiteral("ID_ITBI"));
    QList<int> ids;
    for (int i = 0; i < 3; ++i)
        ids << form->grid()->Model()->Value(i, codigo).toInt();
    EXPECT_EQ(ids, (QList<int>{604, 602, 601}));
    // The counters cover the listed rows only: three with status E, and no cancelled one, because
    // 603 is filtered out.
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("ITBIs Emitidos = 3"));
    EXPECT_EQ(form->Contador(1)->text(), QStringLiteral("ITBIs Lançados = 0"));
    EXPECT_EQ(form->Contador(2)->text(), QStringLiteral("ITBIs Cancelados = 0"));
    // Nothing has been selected yet, so these values belong to the first row, 604, whose acquirer
    // and current owner are both taxpayer 2.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("A_CPF_CNPJ")).toString(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_PROPRIETARIO_ATUAL")).toInt(), 2);
    QTest::qWait(50);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_itbis.png"))));

    // Each ITBI is paired with the one message it must produce; both have status E, so the status
    // is not what stops them.
    const std::vector<std::pair<int, QString>> recusas{
        {601, QStringLiteral("Não é possível cancelar esse ITBI, pois o adquirente é diferente do proprietário atual do imóvel.")},
        {602, QStringLiteral("Não é possível cancelar esse ITBI, pois o mesmo não possui transmitente associado.")}};
    for (const auto &[id, mensagem] : recusas) {
        SelecionarId(*form, id);
        // The button follows the status alone. The owner and the transmitter are checked only
        // after the click.
        EXPECT_TRUE(form->bt_cancelar->isEnabled());
        // Drops what the previous pass recorded, so that the messages belong to this ITBI only.
        Ui.Clear();
        form->bt_cancelar->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(Ui.Messages(), QStringList{mensagem}) << id;
        // The refusal must come before the prompt for a reason; otherwise the user would type one
        // for nothing.
        EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Text).empty()) << "no reason is asked";
        // Read from the database rather than the grid, to prove that the refusal wrote nothing.
        EXPECT_EQ(Value(QStringLiteral("select status from tb_itbi where id_itbi = %1").arg(id)).toString(), QStringLiteral("E"));
    }
    // A cancellation that went through could have changed the owner; version 2 must still belong
    // to taxpayer 2.
    EXPECT_EQ(Value(QStringLiteral("select id_proprietario from tb_imovel where id = 2")).toInt(), 2);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();

    // A cancelled ITBI once the filter is gone: no emission or cancellation.
    TcxGridManager::GetInstance().ClearFilters(form->view());
    // Clearing the filter is followed by a reload, and the wait is needed before 603, from last
    // month, can be selected.
    form->AtualizarDados();
    Esperar(*form);
    SelecionarId(*form, 603);
    EXPECT_FALSE(form->bt_emitir->isEnabled());
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    // Editing stays available for a cancelled ITBI; only emission and cancellation are closed to
    // it.
    EXPECT_TRUE(form->bt_editar->isEnabled());
    // With 603 now in the list, the cancelled counter goes from 0 to 1.
    EXPECT_EQ(form->Contador(2)->text(), QStringLiteral("ITBIs Cancelados = 1"));
}
