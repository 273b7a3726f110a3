// The three permit workspaces opened from their menu items with the real registry forms behind
// their buttons, as a clerk uses them: "Novo" opens the form with today's dates, "Duplicar" opens
// a new record filled from the selected one, "Editar" opens the selected record.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestListaWorkspace.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "UFAlvaras.h"
#include "UFCadAlvara.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFHabites.h"
#include "UFITBIs.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Shared fixture of the three tests. Each test inserts its own documents, opens the workspace from
// the menu, then presses the new, duplicate and edit buttons in turn, closing each form unsaved
// before the next. Errors that reach the exception handler on the way do not stop a test: they
// pile up in Erros, which its last line expects to be empty.
class ListasDocumentosFormulariosTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use the window, the database
        // and the user list.
        TShellMenuTest::SetUp();
        Janela.resize(1280, 800);
        // The handler in force before is kept for TearDown. The new one captures this fixture, so
        // it must not stay installed once the test is over.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // The library's own type is caught first so that its Message() is used; other
                // standard exceptions give their what(), read as UTF-8. An exception of neither
                // kind leaves the handler again.
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        // The revenues that "Novo" of each workspace asks for.
        ExecutarSql(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                   "VALOR_TETO, ID_CONVENIO) VALUES (8, '11210200', 'TAXA DE LICENÇA', 2, 'I', 'S', 10000, 1)"));
        // Revenue 8 is the one with a ceiling; this insert and the next say 'N' and so leave
        // VALOR_TETO out.
        ExecutarSql(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                   "ID_CONVENIO) VALUES (9, '11210300', 'TAXA DE HABITE-SE', 2.5, 'V', 'N', 1)"));
        ExecutarSql(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                   "ID_CONVENIO) VALUES (12, '11120800', 'ITBI', 2, 'I', 'N', 1)"));
        // Points the parameters at revenues 8, 9 and 12 inserted above. There is no WHERE, so it
        // applies to whatever rows the table holds.
        ExecutarSql(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_TLL = 8, ID_RECEITA_HABITE = 9, ID_RECEITA_ITBI = 12"));
        // UPDATE OR INSERT works whether or not office 1 is already in the table; the ITBI test
        // refers to it.
        ExecutarSql(QStringLiteral("UPDATE OR INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, '1º OFÍCIO')"));
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // Today comes from the database, not from the program's clock, because the test rows are
        // dated with CURRENT_DATE and are compared with Hoje.
        Hoje = Value(QStringLiteral("select current_date from rdb$database")).toDate();
    }
    void TearDown() override
    {
        // Put back before the base tears down, so an error raised from there on goes to the
        // earlier handler and not into this fixture's list.
        SetExceptionHandler(FHandlerAnterior);
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterPermitsClasses();
        RegisterDataAccessClasses();
        RegisterCollectionForms();
        RegisterTaxpayerForms();
        RegisterPermitsForms();
    }
    void ExecutarSql(const QString &ASql)
    {
        QSqlQuery sql(SqlConnection().Database());
        // ASSERT_TRUE leaves just this helper: a failed statement marks the test as failed, but
        // the caller goes on to its next line. The message therefore carries both the database
        // error and the statement.
        ASSERT_TRUE(sql.exec(ASql)) << sql.lastError().text().toStdString() << " " << ASql.toStdString();
    }
    // Closes a form left without saving (the question answered Yes).
    template <class F> void Fechar(F *AForm)
    {
        // The answer is set before the tab is closed, since the question comes up during the
        // closing.
        Ui.AnswerQuestion(true);
        FecharAba(AForm);
        // The form may go away only after further events are processed, so this waits up to 10
        // seconds for it. The next step looks forms up by type and could otherwise find the old
        // one.
        EXPECT_TRUE(QTest::qWaitFor([] { return Aberto<F>() == nullptr; }, 10000));
    }
    // Gives the form's record as type E, or null when it has none or holds another type; callers
    // assert on it before reading a field.
    template <class E> static std::shared_ptr<E> Registro(TFTarvikUIBaseCadastro &AForm)
    {
        return std::dynamic_pointer_cast<E>(AForm.Objeto());
    }

    QStringList Erros;
    QDate Hoje;

private:
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST_F(ListasDocumentosFormulariosTest, AlvarasNewDuplicateAndEditThroughTheWorkspaceButtons)
{
    // Issued three days ago, so the stored date can be told from today's: the copy must show Hoje,
    // the edited record Hoje minus 3.
    ExecutarSql(QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                               "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, BASE_CALCULO, OBSERVACAO, REC1_ID, REC1_VALOR, "
                               "VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (12, 2, 1, CURRENT_DATE - 3, "
                               "CURRENT_DATE + 10, CURRENT_DATE - 3, CURRENT_DATE + 300, 5000, 'PADARIA DO CENTRO', 7, 80, "
                               "80, 0, 'L')"));
    // A newer permit lists first, above the one copied.
    ExecutarSql(QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                               "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, REC1_ID, REC1_VALOR, VALOR_TOTAL_RECEITAS, "
                               "QTD_IMPRESSAO, STATUS) VALUES (13, 2, 1, CURRENT_DATE, CURRENT_DATE + 10, CURRENT_DATE, "
                               "CURRENT_DATE + 300, 7, 80, 80, 0, 'L')"));
    TMenuPrincipal menu;
    auto *lista = AbrirPeloMenu<TFAlvaras>(menu, QStringLiteral("MenuAlvara"));
    ASSERT_TRUE(lista);
    Esperar(*lista);

    lista->bt_inserir->click();
    auto *novo = Aberto<TFCadAlvara>();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->Logica().State(), insert);
    EXPECT_EQ(novo->ed_data_emissao->Date(), Hoje);
    // The due and start dates just have to be filled in; the issue date alone is compared with
    // today.
    EXPECT_TRUE(novo->ed_data_vencimento->Date().isValid());
    EXPECT_TRUE(novo->ed_data_inicio->Date().isValid());
    EXPECT_TRUE(novo->ed_contribuinte->text().isEmpty());
    // The picture is not compared with anything; the step fails only if it cannot be saved.
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_alvaras_novo.png"))));
    Fechar(novo);

    Selecionar(*lista, QStringLiteral("ID_ALVARA"), 12);
    lista->bt_duplicar->click();
    auto *copia = Aberto<TFCadAlvara>();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->Logica().State(), insert);
    EXPECT_EQ(copia->ed_data_emissao->Date(), Hoje) << "a copy takes today's dates";
    EXPECT_EQ(copia->ed_contribuinte->text(), QStringLiteral("2"));
    EXPECT_EQ(copia->ed_tipo_alvara->text(), QStringLiteral("1"));
    // Permits 12 and 13 share taxpayer 2 and type 1, but 13 was inserted without an observation,
    // so this text shows that the copy came from 12.
    EXPECT_EQ(copia->ed_observacao->toPlainText(), QStringLiteral("PADARIA DO CENTRO"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_alvaras_duplicar.png"))));
    Fechar(copia);
    // A copy closed unsaved brings the list back to the permit copied.
    Esperar(*lista);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("ID_ALVARA")).toInt(), 12);

    // Selected again although the list should already be there: the check above does not stop the
    // test when it fails, and the edit must still open permit 12.
    Selecionar(*lista, QStringLiteral("ID_ALVARA"), 12);
    lista->bt_editar->click();
    auto *edicao = Aberto<TFCadAlvara>();
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Logica().State(), edit);
    ASSERT_TRUE(Registro<TAlvara>(*edicao));
    EXPECT_EQ(Registro<TAlvara>(*edicao)->IdAlvara, 12);
    EXPECT_EQ(edicao->ed_contribuinte->text(), QStringLiteral("2"));
    // Editing keeps the stored date, where the copy of the same permit took today's.
    EXPECT_EQ(edicao->ed_data_emissao->Date(), Hoje.addDays(-3));
    Fechar(edicao);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasDocumentosFormulariosTest, HabitesNewDuplicateAndEditThroughTheWorkspaceButtons)
{
    // The stored fee agrees with revenue 9: an area of 120 at 2.5 gives 300, which is also the
    // total.
    ExecutarSql(QStringLiteral("INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, "
                               "OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, "
                               "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, "
                               "ESPECIFICACAO, REC1_ID, REC1_TIPO_VALOR, REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, "
                               "STATUS) VALUES (30, 'T', CURRENT_DATE - 2, CURRENT_DATE + 10, 'EDIFÍCIO AURORA', 120, 4, "
                               "DATE '2023-01-10', 'A-77', 1, '300', 1, '40020000', 2, 'JOÃO ENGENHEIRO', '12345', 'BA', "
                               "'Quatro apartamentos', 9, 'V', 300, 300, 0, 'L')"));
    TMenuPrincipal menu;
    auto *lista = AbrirPeloMenu<TFHabites>(menu, QStringLiteral("MenuHabite"));
    ASSERT_TRUE(lista);
    Esperar(*lista);

    lista->bt_inserir->click();
    auto *novo = Aberto<TFCadHabite>();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->Logica().State(), insert);
    EXPECT_EQ(novo->ed_data_emissao->Date(), Hoje);
    // Unlike the business permit, a new occupancy permit is expected to fall due on the day it is
    // issued.
    EXPECT_EQ(novo->ed_data_vencimento->Date(), Hoje);
    Fechar(novo);

    Selecionar(*lista, QStringLiteral("ID_HABITE"), 30);
    lista->bt_duplicar->click();
    auto *copia = Aberto<TFCadHabite>();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->Logica().State(), insert);
    // The code stays empty because the copy is a new record and must not carry over key 30.
    EXPECT_TRUE(copia->ed_codigo->text().isEmpty());
    ASSERT_TRUE(Registro<THabite>(*copia));
    EXPECT_EQ(Registro<THabite>(*copia)->ObraNome, QStringLiteral("EDIFÍCIO AURORA"));
    // Non-digits are dropped before comparing, so a mask in the editor does not matter: 40020-000
    // and 40020000 both pass.
    EXPECT_EQ(copia->ed_cep->text().remove(QRegularExpression(QStringLiteral("\\D"))), QStringLiteral("40020000"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_habites_duplicar.png"))));
    Fechar(copia);

    Selecionar(*lista, QStringLiteral("ID_HABITE"), 30);
    lista->bt_editar->click();
    auto *edicao = Aberto<TFCadHabite>();
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Logica().State(), edit);
    ASSERT_TRUE(Registro<THabite>(*edicao));
    EXPECT_EQ(Registro<THabite>(*edicao)->IdHabite, 30);
    // Two days back, as inserted, so the form shows the stored record and not a new one.
    EXPECT_EQ(edicao->ed_data_emissao->Date(), Hoje.addDays(-2));
    Fechar(edicao);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ListasDocumentosFormulariosTest, ItbisNewDuplicateAndEditThroughTheWorkspaceButtons)
{
    // The total is 2 % of the base, the rate of revenue 12: 100000 gives 2000. Acquirer 2 and
    // transferor 1 differ on purpose of the checks on the copy.
    ExecutarSql(QStringLiteral("INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, TIPO_INSTRUMENTO, "
                               "TRANSMITIDA_TOTALIDADE, HOUVE_CORRETAGEM, VALOR_TRANSACAO, BASE_CALCULO, "
                               "VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, "
                               "NATUREZA_TRANSACAO, ID_CARTORIO) VALUES (604, CURRENT_DATE - 1, CURRENT_DATE + 20, 'N', 0, "
                               "'S', 'N', 100000, 100000, 2000, 0, 'L', 2, 2, 1, '01', 1)"));
    TMenuPrincipal menu;
    auto *lista = AbrirPeloMenu<TFITBIs>(menu, QStringLiteral("MenuITBI"));
    ASSERT_TRUE(lista);
    Esperar(*lista);

    lista->bt_inserir->click();
    auto *novo = Aberto<TFCadITBI>();
    ASSERT_TRUE(novo);
    EXPECT_EQ(novo->Logica().State(), insert);
    EXPECT_EQ(novo->ed_data_transacao->Date(), Hoje);
    EXPECT_EQ(novo->ed_data_vencimento->Date(), Hoje);
    EXPECT_TRUE(novo->ed_adquirente->text().isEmpty());
    Fechar(novo);

    Selecionar(*lista, QStringLiteral("ID_ITBI"), 604);
    lista->bt_duplicar->click();
    auto *copia = Aberto<TFCadITBI>();
    ASSERT_TRUE(copia);
    EXPECT_EQ(copia->Logica().State(), insert);
    EXPECT_EQ(copia->ed_data_transacao->Date(), Hoje);
    EXPECT_EQ(copia->ed_adquirente->text(), QStringLiteral("2"));
    // With 2 as acquirer and 1 as transferor, a copy that swapped the two parties would fail here.
    EXPECT_EQ(copia->ed_transmitente->text(), QStringLiteral("1"));
    // The nature is a text code, so its leading zero has to survive the copy.
    EXPECT_EQ(copia->ed_natureza_transacao->text(), QStringLiteral("01"));
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_itbis_duplicar.png"))));
    Fechar(copia);

    Selecionar(*lista, QStringLiteral("ID_ITBI"), 604);
    lista->bt_editar->click();
    auto *edicao = Aberto<TFCadITBI>();
    ASSERT_TRUE(edicao);
    EXPECT_EQ(edicao->Logica().State(), edit);
    ASSERT_TRUE(Registro<TItbi>(*edicao));
    EXPECT_EQ(Registro<TItbi>(*edicao)->IdItbi, 604);
    EXPECT_EQ(edicao->ed_data_transacao->Date(), Hoje.addDays(-1));
    Fechar(edicao);
    // Covers all three steps above, from the new form to the edited one; the messages collected
    // are printed one per line.
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}
