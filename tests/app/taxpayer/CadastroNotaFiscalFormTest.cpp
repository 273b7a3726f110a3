// The stand-alone invoice form on copies of the shared fixture, extended with a public-body taker,
// a provider outside the Simples Nacional whose service has no LC 116 item, INSS/IR revenues and
// the INSS, IR and UFM tables: opened through the form manager in insertion, edition and view
// mode; the receipt type following the taker, the line checks and orders, the save checks, the
// refusal after another user's emission, the numbering and tax references of a new invoice, the
// all-or-nothing line replacement, the history of an emitted invoice. Rendered to PNG.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestEditoresSomenteLeitura.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFCadNotaFiscal.h"
#include "UFuncoes.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {
// Registered by SetUp when the container has no IApplicationController yet. It reports a desktop
// application, says yes to Initialize, and its Terminate does nothing, so a test cannot end the
// process through it.
class TNotaFormControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

const TModo NotaModoInsercao = TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
const TModo NotaModoEdicao = TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes;
// No button panel and no buttons here: in view mode the tests save the history through its link
// instead of btSalvar.
const TModo NotaModoVisualizacao = TModo(modoVisualizacao | pnlCadastro);

// Fixture for the invoice form. A test reads what the form reports from two places: message boxes
// go to the scripted UI (UI->Messages()), while exceptions that reach the program's handler end up
// in Erros. A check on one says nothing about the other, so the save tests look at the one their
// refusal travels through.
class CadastroNotaFiscalFormTest : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    // The steps depend on each other: database and mapping first, then the registrations the form
    // manager and the DAO use, then the scripted UI and the error handler, then the rows, and last
    // the window the forms open in.
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The provider set further down captures this by value, so TFuncoes and the test's own
        // queries work through the same connection until TearDown removes the provider.
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        // The container is global and outlives the test, so the controller is registered the first
        // time and found on the next ones.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TNotaFormControlador>(); },
                                                                      TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        UI = std::make_unique<TScriptedUserInteraction>();
        // What reaches the program's exception handler (a refusal shown in an error box there).
        FTratadorAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            // An exception_ptr does not expose what it holds, so the exception is thrown again to
            // read its text. Types derived from std::exception are recorded; another type would
            // leave this handler uncaught.
            try {
                std::rethrow_exception(AErro);
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });

        // ORGAO_PUBLICO 'S' is what matters in taker 2: selecting it leaves the receipt type open
        // to choice, whereas taker 1, who is no public body, has it fixed.
        Executar(QStringLiteral("INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, CPF_CNPJ, ID_LOGRADOURO, ENDERECO_NUMERO, "
                                "ID_BAIRRO, CEP, ORGAO_PUBLICO) VALUES (2, 'J', 'SECRETARIA MUNICIPAL DE SAÚDE', "
                                "'13927801000149', 1, 'S/N', 1, '40020000', 'S')"));
        // CODIGO_SERVICO is left out on purpose. With no LC 116 item on the service, the form has
        // to show ed_lcp116 and demand a value there.
        Executar(QStringLiteral("INSERT INTO TB_SERVICO (ID_SERVICO, DESCRICAO, ISS_ALIQUOTA, INSS_COBRANCA, INSS_DEDUCAO, "
                                "TAXA_COBRANCA, REDUCAO_BASE_CALCULO) VALUES (3, 'LIMPEZA DE PRÉDIOS', 3, 'S', 0, 'N', 0)"));
        // Inserted after service 3, which it names in ID_SERVICO. SIMPLES_NACIONAL 'N' gives the
        // tests the opposite case to provider 2, and the service number equals the provider's, 3,
        // which the lookup test reads back.
        Executar(QStringLiteral("INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, ID_LOGRADOURO, "
                                "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) "
                                "VALUES (3, 'J', '60701190000104', 'LIMPA BEM SERVIÇOS LTDA', 1, '40', 1, '40020000', 3, "
                                "'02', 1, 'N')"));
        // Revenues 8, 9 and 10 have to exist before the update of TB_PARAMETROS below points INSS,
        // IRPJ and IRPF at them.
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
                                "VALUES (8, '17210100', 'INSS RETIDO', 11, 'P', 'N')"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
                                "VALUES (9, '11130200', 'IRRF PJ', 1.5, 'P', 'N')"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO) "
                                "VALUES (10, '11130100', 'IRRF PF', 0, 'P', 'N')"));
        // There is no WHERE, so every parameters row gets the three references.
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_INSS = 8, ID_RECEITA_IRPJ = 9, ID_RECEITA_IRPF = 10"));
        // The dated tables exactly as these tests read them.
        for (const char *tabela : {"TB_INSS", "TB_IR", "TB_UFIR"})
            Executar(QStringLiteral("DELETE FROM ") + QLatin1String(tabela));
        // The single row of each dated table starts on 2024-01-01, before the 2025 emission dates
        // the tests type. The tables were emptied just above, so no other date can be picked in
        // its place.
        Executar(QStringLiteral("INSERT INTO TB_INSS (ID_INSS, DATA, ALIQUOTA, VALOR_TETO) "
                                "VALUES (NEXT VALUE FOR TB_INSS_PK, DATE '2024-01-01', 11, 7786.02)"));
        Executar(QStringLiteral("INSERT INTO TB_IR (ID_IR, DATA, DEDUCAO_SIMPLIFICADA, FAIXA1, ALIQUOTA1, DEDUCAO1, "
                                "ALIQUOTA_IRPJ) VALUES (NEXT VALUE FOR TB_IR_PK, DATE '2024-01-01', 564.80, 2259.20, 7.5, 169.44, 1.5)"));
        Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (NEXT VALUE FOR TB_UFIR_PK, DATE '2024-01-01', 4.5)"));
        // Gives invoice 1 of the fixture its one line, 1 x 1000 = 1000. The duplicate, edition and
        // emission tests count on exactly this: one line, SISTEMA DE PEDIDOS, total 1000.
        Executar(QStringLiteral("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ORDEM, UNIDADE, DESCRICAO, QUANTIDADE, "
                                "VALOR_UNITARIO, VALOR_TOTAL, ID_NOTA_FISCAL) VALUES (NEXT VALUE FOR TB_NOTA_FISCAL_ITEM_PK, 1, "
                                "'UN', 'SISTEMA DE PEDIDOS', 1, 1000, 1000, 1)"));
        // UPDATE OR INSERT with MATCHING works whether or not the table already has code 07.10.
        // The text has to begin with "Limpeza", which the lookup test checks in lb_lcp116.
        Executar(QStringLiteral("UPDATE OR INSERT INTO TI_LCP116 (CODIGO, DESCRICAO) VALUES ('07.10', "
                                "'Limpeza, manutenção e conservação de vias e logradouros públicos, imóveis') MATCHING (CODIGO)"));

        // The area belongs to Janela through Qt's parent link. The window really is shown, since
        // isVisible() on a label inside a form is false as long as one of its ancestors is hidden,
        // and the history test relies on it.
        Area = new QMdiArea(&Janela);
        Area->setViewMode(QMdiArea::TabbedView);
        Janela.setCentralWidget(Area);
        Janela.resize(1280, 860);
        TFormManager::GetInstance()->SetMdiArea(Area);
        Janela.show();
    }
    // Undoes SetUp from the outside in: the forms close while the scripted UI, the error handler
    // and the connection still work, and the base fixture takes the database away last.
    void TearDown() override
    {
        // Without this attribute a closed subwindow is merely hidden, and its form would live on
        // with a connection that is about to go.
        for (QMdiSubWindow *w : Area->subWindowList())
            w->setAttribute(Qt::WA_DeleteOnClose);
        // A form still inserting or editing asks before it closes. Old messages and answers are
        // dropped first, then four "Yes" are queued, more than enough for the two forms a test
        // opens at most.
        UI->Clear();
        for (int i = 0; i < 4; ++i)
            UI->AnswerQuestion(true); // "Cancelar a inserção/edição de dados?"
        Area->closeAllSubWindows();
        QApplication::processEvents();
        // The form manager is a singleton and Area dies with Janela, so the pointer is taken back
        // here instead of being left to the next test.
        TFormManager::GetInstance()->SetMdiArea(nullptr);
        UI.reset();
        // The handler set in SetUp captures this fixture object, which is destroyed after the
        // test. The earlier handler has to be back before that.
        SetExceptionHandler(FTratadorAnterior);
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs one statement in a transaction of its own and commits it at once, so that the forms,
    // and any other connection to the same file, can read the result. Used for rows as well as for
    // the exception and trigger of the failure test.
    void Executar(const QString &sql)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }

    // The form as the invoice workspace opens it: a new invoice (no entity) or the invoice with an id.
    TFCadNotaFiscal *Abrir(TModo AModo, int32_t AId = 0, int32_t ADuplicar = 0)
    {
        // Builds the entry the form manager takes: the DAO, the mode and, for an existing invoice,
        // the entity found by its id. AId 0 leaves the entity unset, which is how a new invoice is
        // opened.
        auto dao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
        TFormCadastroEntry entrada;
        entrada.DAO = dao;
        entrada.Modo = AModo;
        if (AId != 0)
            entrada.Entity = dao->Find(typeid(TNotaFiscal), AId);
        // The id to duplicate is handed over before the form shows, because a new invoice fills
        // itself from it while opening. 0 means nothing to duplicate.
        entrada.BeforeShowProc = [ADuplicar](const TBeforeShowArgs &AArgs) {
            if (auto *form = qobject_cast<TFCadNotaFiscal *>(AArgs.Form))
                form->id_nota_fiscal_para_duplicar = ADuplicar;
        };
        auto *form = qobject_cast<TFCadNotaFiscal *>(
            TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadNotaFiscal"), entrada));
        // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
        // The callers therefore check the pointer with ASSERT_NE before using it.
        EXPECT_NE(form, nullptr);
        QApplication::processEvents();
        return form;
    }

    // Types one service line and calls the handler of the add button. It does not look at the
    // outcome: a refused line shows in UI->Messages() and in LinhasServico() staying as it was.
    // When a line is being edited, the same call replaces it.
    static void Linha(TFCadNotaFiscal &AForm, const QString &ADescricao, const QString &AUnidade, const QString &AQtde,
                      const QString &AValor)
    {
        AForm.ed_servico_descricao->setText(ADescricao);
        AForm.ed_servico_unidade->setText(AUnidade);
        AForm.ed_servico_quantidade->setText(AQtde);
        AForm.ed_servico_valor->setText(AValor);
        AForm.bt_adicionar_servicoClick();
    }

    // "Salvar [F4]" with "Yes" to every question; the messages it showed.
    QStringList Salvar(TFCadNotaFiscal &AForm)
    {
        // Cleared first, so the messages returned belong to this save alone. Two answers are
        // queued for the questions a save may ask. A refusal thrown as an exception is not in the
        // returned list but in Erros.
        UI->Clear();
        UI->AnswerQuestion(true);
        UI->AnswerQuestion(true);
        AForm.btSalvar->click();
        QApplication::processEvents();
        return UI->Messages();
    }

    static void Fotografar(QWidget &AForm, const QString &ANome)
    {
        EXPECT_TRUE(AForm.grab().save(TestPicturePath(ANome + QStringLiteral(".png"))));
    }

    QMainWindow Janela;
    // Owned by Janela; never deleted here.
    QMdiArea *Area = nullptr;
    std::unique_ptr<TScriptedUserInteraction> UI;
    // Texts of the exceptions in the order they arrived. GoogleTest builds a new fixture object
    // for each test, so the list starts empty.
    QStringList Erros;
    TExceptionHandler FTratadorAnterior;
};

// Sets the editors by setText and reads the labels straight after: the lookups run on the change
// of text, without the editor being left. Takers 1 and 2 cover the two receipt rules, providers 2,
// 3 and 1 the services with and without an LC 116 item.
TEST_F(CadastroNotaFiscalFormTest, ReceiptTypeFollowsTheTakerAndLookupsFillTheDisplays)
{
    TFCadNotaFiscal *form = Abrir(NotaModoInsercao);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().contains(QStringLiteral("Cadastro de Nota Fiscal Avulsa")), true);
    EXPECT_EQ(form->lbNotaSerie->text(), QStringLiteral("001"));
    EXPECT_EQ(form->ed_data_emissao->Date(), TFuncoes::getDataCliente());
    EXPECT_FALSE(form->ed_codigo->isEnabled()); // mode "A"
    EXPECT_EQ(form->lb_total_nota->text(), QStringLiteral("R$ 0,00"));

    // A taker that is no public body leaves no choice: the type becomes "B", the editor is locked
    // and its tag is not 1, the value that marks a mandatory editor.
    form->ed_tomador->setText(QStringLiteral("1"));
    EXPECT_EQ(form->lb_orgao_publico->text(), QStringLiteral("NÃO"));
    EXPECT_EQ(form->ed_tipo_recibo->currentData().toString(), QStringLiteral("B"));
    EXPECT_FALSE(form->ed_tipo_recibo->isEnabled());
    EXPECT_NE(TagDe(form->ed_tipo_recibo), 1);

    // With a public body the "B" set for taker 1 must not stay behind. The selection goes back to
    // -1, and the editor opens and becomes mandatory, so the user has to choose.
    form->ed_tomador->setText(QStringLiteral("2"));
    EXPECT_EQ(form->lb_orgao_publico->text(), QStringLiteral("SIM"));
    EXPECT_EQ(form->lb_cpf_cnpj_tomador->text(), QStringLiteral("13.927.801/0001-49"));
    EXPECT_EQ(form->ed_tipo_recibo->currentIndex(), -1);
    EXPECT_TRUE(form->ed_tipo_recibo->isEnabled());
    EXPECT_EQ(TagDe(form->ed_tipo_recibo), 1);

    // Provider in the Simples Nacional, its own service written into the service editor.
    form->ed_prestador->setText(QStringLiteral("2"));
    EXPECT_EQ(form->lb_prestador->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(form->lb_prestador_obs->text(), QStringLiteral("OPTANTE DO SIMPLES NACIONAL"));
    EXPECT_EQ(form->ed_servico->text(), QStringLiteral("2"));
    // Changing the provider replaces the service as well: 2 gives way to 3, the service of the new
    // provider.
    form->ed_prestador->setText(QStringLiteral("3"));
    EXPECT_EQ(form->lb_prestador_obs->text(), QStringLiteral("NÃO OPTANTE DO SIMPLES NACIONAL"));
    EXPECT_EQ(form->ed_servico->text(), QStringLiteral("3"));
    // Service 3 has no LC 116 item: the editor shows and is mandatory.
    EXPECT_TRUE(form->ed_lcp116->isVisibleTo(form));
    EXPECT_EQ(TagDe(form->ed_lcp116), 1);
    form->ed_lcp116->setText(QStringLiteral("07.10"));
    EXPECT_TRUE(form->lb_lcp116->text().startsWith(QStringLiteral("Limpeza")));
    // Service 1 has an item of its own, so the editor hides and stops being mandatory. The 07.10
    // typed for service 3 must not survive in the label, which now shows the item of service 1.
    form->ed_prestador->setText(QStringLiteral("1"));
    EXPECT_EQ(form->lb_cpf_cnpj_prestador->text(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(form->ed_servico->text(), QStringLiteral("1"));
    EXPECT_FALSE(form->ed_lcp116->isVisibleTo(form));
    EXPECT_NE(TagDe(form->ed_lcp116), 1);
    EXPECT_EQ(form->lb_lcp116->text(), QStringLiteral("01 - Serviços de informática e congêneres."));
    Fotografar(*form, QStringLiteral("CadastroNotaFiscal_insercao"));
}

// Goes through the life of a line list: refused lines, three good ones, an edit, a deletion during
// an edit, a save, and a second save after reopening. The totals are followed at each step, ending
// where the edit had left them, at 3000.
TEST_F(CadastroNotaFiscalFormTest, ServiceLinesAreCheckedInOrderAndAnEditedLineGoesLast)
{
    TFCadNotaFiscal *form = Abrir(NotaModoInsercao);
    ASSERT_NE(form, nullptr);
    form->ed_prestador->setText(QStringLiteral("1"));
    UI->Clear();
    // The taker is empty in all five cases, yet only the last one reports it, which shows that
    // this check comes after those of the line. Each case expects exactly one message and no line
    // added.
    struct {
        const char *descricao, *unidade, *qtde, *valor;
        QString mensagem;
    } casos[] = {
        {"", "UN", "1", "10", TFCadNotaFiscal::MsgInformeDescricao},
        {"A", "", "1", "10", TFCadNotaFiscal::MsgInformeUnidade},
        {"A", "UN", "", "10", TFCadNotaFiscal::MsgInformeQuantidade},
        {"A", "UN", "1", "", TFCadNotaFiscal::MsgInformeValor},
        {"A", "UN", "1", "10", TFCadNotaFiscal::MsgInformeTomador},
    };
    for (const auto &c : casos) {
        UI->Clear();
        Linha(*form, QString::fromUtf8(c.descricao), QString::fromUtf8(c.unidade), QString::fromUtf8(c.qtde),
              QString::fromUtf8(c.valor));
        EXPECT_EQ(UI->Messages(), QStringList{c.mensagem});
        EXPECT_TRUE(form->LinhasServico().empty());
    }

    form->ed_tomador->setText(QStringLiteral("1"));
    // 10 x 100 + 20 x 80 + 5 x 60 = 1000 + 1600 + 300 = 2900.
    Linha(*form, QStringLiteral("ANÁLISE"), QStringLiteral("H"), QStringLiteral("10"), QStringLiteral("100,00"));
    Linha(*form, QStringLiteral("CODIFICAÇÃO"), QStringLiteral("H"), QStringLiteral("20"), QStringLiteral("80,00"));
    Linha(*form, QStringLiteral("TESTES"), QStringLiteral("H"), QStringLiteral("5"), QStringLiteral("60,00"));
    ASSERT_EQ(form->LinhasServico().size(), 3u);
    EXPECT_DOUBLE_EQ(form->TotalServicos(), 2900);
    EXPECT_EQ(form->lb_total_servicos->text(), QStringLiteral("R$ 2.900,00"));

    // Editing brings the line back into the editors, and adding then replaces it: 10 x 110 = 1100
    // instead of 1000 makes 3000. It keeps index 0 in memory but takes order 4, after the three
    // already given, and so moves to the end when the lines are read back.
    form->SetLinhaServicoAtual(0);
    form->MenuEditarServicoClick();
    EXPECT_EQ(form->ed_servico_descricao->text(), QStringLiteral("ANÁLISE"));
    form->ed_servico_valor->setText(QStringLiteral("110,00"));
    form->bt_adicionar_servicoClick();
    EXPECT_EQ(form->LinhasServico()[0].ordem, 4);
    EXPECT_DOUBLE_EQ(form->TotalServicos(), 3000);
    EXPECT_EQ(form->lbRodapeServicos->text(), QStringLiteral("3.000,00"));

    // Deleting while another line is being edited: the edit is dropped, the current line goes.
    form->SetLinhaServicoAtual(1);
    // The line under edit is CODIFICAÇÃO and the current one is TESTES. The deletion has to hit
    // TESTES, 3000 - 300 = 2700, and leave no edit open, since an index kept from before could
    // then point at another line. -1 stands for no edit.
    form->MenuEditarServicoClick();
    form->SetLinhaServicoAtual(2);
    form->MenuExcluirServicoClick();
    EXPECT_EQ(form->LinhaEmEdicao(), -1);
    EXPECT_TRUE(form->ed_servico_descricao->text().isEmpty());
    ASSERT_EQ(form->LinhasServico().size(), 2u);
    EXPECT_DOUBLE_EQ(form->TotalServicos(), 2700);
    // Brings the total back to 3000. With two lines left, the new one takes an order below the 4
    // of ANÁLISE; otherwise ANÁLISE would not come last on reopening.
    Linha(*form, QStringLiteral("TESTES"), QStringLiteral("H"), QStringLiteral("5"), QStringLiteral("60,00"));

    form->ed_data_emissao->SetDate(QDate(2025, 3, 28));
    form->ed_data_vencimento->SetDate(QDate(2025, 4, 10));
    const QStringList mensagens = Salvar(*form);
    // The insertion form closes once saved, so the new id is read from the table. The fixture has
    // invoice 1, so a refused save leaves the maximum at 1 and the assertion prints the messages.
    const int32_t id = Value(QStringLiteral("SELECT MAX(ID_NOTA_FISCAL) FROM TB_NOTA_FISCAL")).toInt();
    ASSERT_GT(id, 1) << mensagens.join(QLatin1Char('|')).toStdString();

    // Reopened for edition: the edited line, order 4, comes last.
    TFCadNotaFiscal *edicao = Abrir(NotaModoEdicao, id);
    ASSERT_NE(edicao, nullptr);
    ASSERT_EQ(edicao->LinhasServico().size(), 3u);
    EXPECT_EQ(edicao->LinhasServico().back().descricao, QStringLiteral("ANÁLISE"));
    EXPECT_EQ(edicao->LinhasServico().back().ordem, 4);
    EXPECT_EQ(edicao->viewServicos->item(2, 1)->text(), QStringLiteral("ANÁLISE"));
    Fotografar(*edicao, QStringLiteral("CadastroNotaFiscal_edicao"));

    // Saved again in edition: recalculated, its lines replaced, nothing doubled.
    const QStringList mensagensEdicao = Salvar(*edicao);
    // An exception during this save would show here and not among the messages. The counts below
    // then tell replaced lines from added ones: 3 rows, not 6, and 1600 + 300 + 1100 = 3000.
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = %1").arg(id)).toInt(), 3)
        << mensagensEdicao.join(QLatin1Char('|')).toStdString();
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(id)).toDouble(),
                     3000);
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = %1").arg(id)).toString(),
              QStringLiteral("L"));
}

// Breaks one rule at a time with the rest in order, so that each save gives a single message, and
// compares the number of invoices at the end.
TEST_F(CadastroNotaFiscalFormTest, SaveRefusalsWriteNothing)
{
    TFCadNotaFiscal *form = Abrir(NotaModoInsercao);
    ASSERT_NE(form, nullptr);
    form->ed_prestador->setText(QStringLiteral("1"));
    form->ed_tomador->setText(QStringLiteral("1"));
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt();

    form->ed_data_emissao->SetDate(QDate(2025, 3, 28));
    // One day before the emission, the smallest step that breaks the rule. The line added next
    // keeps the missing-service refusal out of this case.
    form->ed_data_vencimento->SetDate(QDate(2025, 3, 27));
    Linha(*form, QStringLiteral("CONSULTORIA"), QStringLiteral("UN"), QStringLiteral("1"), QStringLiteral("500"));
    EXPECT_EQ(Salvar(*form), QStringList{TFCadNotaFiscal::MsgVencimentoAnterior});

    // The due date moves along, nine days after the emission, so the date order is right and the
    // minimum emission date alone is at fault.
    form->ed_data_emissao->SetDate(QDate(2008, 1, 1));
    form->ed_data_vencimento->SetDate(QDate(2008, 1, 10));
    EXPECT_EQ(Salvar(*form), QStringList{TFCadNotaFiscal::MsgEmissaoMinima});

    // Due on the day of emission is allowed: the save below complains about the missing service
    // and not about the dates.
    form->ed_data_emissao->SetDate(QDate(2025, 3, 28));
    form->ed_data_vencimento->SetDate(QDate(2025, 3, 28));
    form->SetLinhaServicoAtual(0);
    form->MenuExcluirServicoClick();
    EXPECT_EQ(Salvar(*form), QStringList{TFCadNotaFiscal::MsgSemServico});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), antes);
}

// Follows a new invoice from the editors to the tables: its number, its lines in order, its total
// and the tax references taken from the calculation shown in the form.
TEST_F(CadastroNotaFiscalFormTest, NewInvoiceIsNumberedWithItsLinesAndTaxes)
{
    TFCadNotaFiscal *form = Abrir(NotaModoInsercao);
    ASSERT_NE(form, nullptr);
    form->ed_data_emissao->SetDate(QDate(2025, 3, 28));
    form->ed_data_vencimento->SetDate(QDate(2025, 4, 28));
    form->ed_prestador->setText(QStringLiteral("2"));
    // The bakery's service has no LC 116 item: one is chosen, and asked for until it is.
    EXPECT_EQ(TagDe(form->ed_lcp116), 1);
    form->ed_lcp116->setText(QStringLiteral("07.10"));
    form->ed_tomador->setText(QStringLiteral("1"));
    // 10 x 12,50 = 125 and 2 x 40 = 80, the 205 expected in VALOR_TOTAL.
    Linha(*form, QStringLiteral("PÃES"), QStringLiteral("KG"), QStringLiteral("10"), QStringLiteral("12,50"));
    Linha(*form, QStringLiteral("BOLOS"), QStringLiteral("UN"), QStringLiteral("2"), QStringLiteral("40"));
    ASSERT_FALSE(form->Calculo().Impostos().empty());
    Fotografar(*form, QStringLiteral("CadastroNotaFiscal_insercao_linhas"));
    // Read before saving: a saved insertion closes the form.
    const std::vector<TLinhaImposto> impostos = form->Calculo().Impostos();
    const QStringList mensagens = Salvar(*form);

    // The invoice is looked up by the number it should have received. With another number the
    // query finds no row, the id reads as 0 and the assertion below stops the test before the
    // values are compared.
    const QString where = QStringLiteral(" FROM TB_NOTA_FISCAL WHERE CODIGO_AUTOMATICO = 6296001");
    const int32_t id = Value(QStringLiteral("SELECT ID_NOTA_FISCAL") + where).toInt();
    ASSERT_GT(id, 1) << mensagens.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS") + where).toString(), QStringLiteral("L"));
    EXPECT_EQ(Value(QStringLiteral("SELECT QTD_EMITIDA") + where).toInt(), 0);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL") + where).toDouble(), 205);
    // The references of the calculation's lines.
    for (const TLinhaImposto &l : impostos)
        if (l.tipo_imposto == QLatin1String("ISS")) {
            // The stored revenue has to be the one the calculation used. Half a cent of tolerance
            // on the value allows for rounding on the way to the table.
            EXPECT_EQ(Value(QStringLiteral("SELECT ISS_ID") + where).toInt(), l.id_receita);
            EXPECT_NEAR(Value(QStringLiteral("SELECT ISS_VALOR") + where).toDouble(), l.valor, 0.005);
        }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = %1").arg(id)).toInt(), 2);
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = %1 AND ORDEM = 2").arg(id))
                  .toString(),
              QStringLiteral("BOLOS"));
    // The LC 116 item chosen became the service's own.
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_SERVICO FROM TB_SERVICO WHERE ID_SERVICO = 2")).toString(),
              QStringLiteral("07.10"));
}

// Opens an insertion with no entity and passes invoice 1 as the one to copy, then checks both
// sides after saving: a second invoice with its own number and line, and the first one untouched.
TEST_F(CadastroNotaFiscalFormTest, DuplicateCopiesPartiesHistoryAndLinesAndLeavesTheSourceAlone)
{
    TFCadNotaFiscal *form = Abrir(NotaModoInsercao, 0, 1);
    ASSERT_NE(form, nullptr);
    // The dates are not copied: both start on the current date.
    EXPECT_EQ(form->ed_data_emissao->Date(), TFuncoes::getDataCliente());
    EXPECT_EQ(form->ed_data_vencimento->Date(), TFuncoes::getDataCliente());
    EXPECT_EQ(form->ed_prestador->text(), QStringLiteral("2"));
    // Provider 2 has service 2 as its own, as the lookup test shows. The 1 seen here comes from
    // the copied invoice, so the provider's lookup must not overwrite it.
    EXPECT_EQ(form->ed_servico->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_tomador->text(), QStringLiteral("1"));
    EXPECT_EQ(form->ed_tipo_recibo->currentData().toString(), QStringLiteral("B"));
    EXPECT_EQ(form->ed_historico->toPlainText(), QStringLiteral("Desenvolvimento de sistema de pedidos."));
    ASSERT_EQ(form->LinhasServico().size(), 1u);
    EXPECT_EQ(form->LinhasServico()[0].descricao, QStringLiteral("SISTEMA DE PEDIDOS"));
    EXPECT_DOUBLE_EQ(form->TotalServicos(), 1000);
    const QStringList mensagens = Salvar(*form);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), 2) << mensagens.join(QLatin1Char('|')).toStdString();
    // The source keeps its line and its number 1. Together with the two lines counted in the whole
    // table, this proves that the line was copied and not moved.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = 1")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_AUTOMATICO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1")).toInt(), 1);
    EXPECT_NE(Value(QStringLiteral("SELECT MAX(CODIGO_AUTOMATICO) FROM TB_NOTA_FISCAL")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM")).toInt(), 2);
}

// Makes the database refuse the second line in the middle of a save. The invoice and its lines
// have to be written as one unit: both counts stay the same, and the form can be corrected and
// saved afterwards.
TEST_F(CadastroNotaFiscalFormTest, FailureWhileWritingLinesLeavesNoInvoice)
{
    // A real refusal of the database while the second line is written.
    Executar(QStringLiteral("CREATE EXCEPTION E_NOTA_ITEM_TESTE 'linha recusada'"));
    // The trigger objects to the description FALHA alone, so PÃES is accepted and the failure
    // falls after part of the work has been done.
    Executar(QStringLiteral("CREATE TRIGGER TB_NOTA_FISCAL_ITEM_TESTE FOR TB_NOTA_FISCAL_ITEM BEFORE INSERT AS "
                            "BEGIN IF (NEW.DESCRICAO = 'FALHA') THEN EXCEPTION E_NOTA_ITEM_TESTE; END"));
    const int notas = Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt();
    const int itens = Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM")).toInt();

    TFCadNotaFiscal *form = Abrir(NotaModoInsercao);
    ASSERT_NE(form, nullptr);
    form->ed_data_emissao->SetDate(QDate(2025, 3, 28));
    form->ed_data_vencimento->SetDate(QDate(2025, 4, 28));
    form->ed_prestador->setText(QStringLiteral("2"));
    // The bakery's service has no LC 116 item: one is chosen, and asked for until it is.
    EXPECT_EQ(TagDe(form->ed_lcp116), 1);
    form->ed_lcp116->setText(QStringLiteral("07.10"));
    form->ed_tomador->setText(QStringLiteral("1"));
    Linha(*form, QStringLiteral("PÃES"), QStringLiteral("KG"), QStringLiteral("10"), QStringLiteral("12,50"));
    Linha(*form, QStringLiteral("FALHA"), QStringLiteral("UN"), QStringLiteral("1"), QStringLiteral("1"));
    Salvar(*form);
    // ASSERT, because first() below needs a list that is not empty. The refusal arrives as an
    // exception, so the messages returned by Salvar are ignored.
    ASSERT_EQ(Erros.size(), 1);
    EXPECT_TRUE(Erros.first().contains(QStringLiteral("linha recusada"))) << Erros.first().toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), notas);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM")).toInt(), itens);
    // The form stays as it was: still inserting, its lines kept; once the line is fixed it saves.
    EXPECT_EQ(form->Logica().State(), insert);
    ASSERT_EQ(form->LinhasServico().size(), 2u);
    // Index 1 is the FALHA line. One more invoice and one more item afterwards mean that nothing
    // of the failed attempt was left behind or written twice.
    form->SetLinhaServicoAtual(1);
    form->MenuExcluirServicoClick();
    Salvar(*form);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL")).toInt(), notas + 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM")).toInt(), itens + 1);
}

// The form loads invoice 1 while it may still be edited, and the status changes under it. The save
// must go by what the database says at that moment, not by the entity read on opening.
TEST_F(CadastroNotaFiscalFormTest, InvoiceEmittedByAnotherUserCannotBeSaved)
{
    TFCadNotaFiscal *form = Abrir(NotaModoEdicao, 1);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->LinhasServico().size(), 1u);
    EXPECT_EQ(form->ed_prestador->text(), QStringLiteral("2"));
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("1"));
    EXPECT_EQ(form->lb_total_servicos->text(), QStringLiteral("R$ 1.000,00"));
    // A change worth noticing if it got through: the total would be 1200 and the lines two.
    Linha(*form, QStringLiteral("MANUTENÇÃO"), QStringLiteral("UN"), QStringLiteral("1"), QStringLiteral("200"));

    // Another workstation emits it meanwhile, on its own connection.
    {
        // A second connection to the same file, with its own transaction. The commit is what makes
        // the new status visible to the form's connection.
        auto outra = OpenFirebirdFile(Path());
        auto adaptador = std::make_shared<TFireDacConnectionAdapter>(outra.get());
        IQueryPtr q = TFireDacQuery::New(adaptador);
        q->SQL() << QStringLiteral("UPDATE TB_NOTA_FISCAL SET STATUS = 'E', QTD_EMITIDA = 1 WHERE ID_NOTA_FISCAL = 1");
        adaptador->StartTransaction();
        q->ExecSQL();
        adaptador->Commit();
        // Released in the order of use: the query holds the adapter, and the adapter was built on
        // the raw pointer of the connection, which therefore has to be closed last.
        q.reset();
        adaptador.reset();
        outra->Close();
    }
    Salvar(*form);
    EXPECT_EQ(Erros, QStringList{TFCadNotaFiscal::MsgEmitidaPorOutro});
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1")).toDouble(), 1000);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NOTA_FISCAL_ITEM WHERE ID_NOTA_FISCAL = 1")).toInt(), 1);
}

// A cancelled invoice is stricter than an emitted one: the list of editors that take input has to
// be empty, whereas the next test finds the history in it.
TEST_F(CadastroNotaFiscalFormTest, ACancelledInvoiceOpensForReadingWithNoEditorTakingInput)
{
    Executar(QStringLiteral("UPDATE TB_NOTA_FISCAL SET STATUS = 'C', QTD_EMITIDA = 1 WHERE ID_NOTA_FISCAL = 1"));
    TFCadNotaFiscal *form = Abrir(NotaModoVisualizacao, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(EditoresQueAceitamEntrada(form), QStringList());
}

// An emitted invoice opened for viewing leaves one thing to change, its history. The test saves
// that through the link and then checks that the other columns of the row kept their values.
TEST_F(CadastroNotaFiscalFormTest, ViewModeSavesOnlyTheHistory)
{
    Executar(QStringLiteral("UPDATE TB_NOTA_FISCAL SET STATUS = 'E', QTD_EMITIDA = 1 WHERE ID_NOTA_FISCAL = 1"));
    TFCadNotaFiscal *form = Abrir(NotaModoVisualizacao, 1);
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->gbPrestador->isEnabled());
    EXPECT_FALSE(form->gbServicos->isEnabled());
    EXPECT_TRUE(form->ed_historico->isEnabled());
    EXPECT_FALSE(form->lbSalvarHistorico->isVisible());
    // One tax line, whose 50,00 agrees with the ISS_VALOR of 50 read from the row at the end.
    ASSERT_EQ(form->viewImpostos->rowCount(), 1);
    EXPECT_EQ(form->viewImpostos->item(0, 4)->text(), QStringLiteral("50,00"));
    // Only the history takes typing (and shows its link).
    EXPECT_EQ(EditoresQueAceitamEntrada(form), QStringList{QStringLiteral("ed_historico")});

    // The link appears once the text differs, having been hidden on opening.
    form->ed_historico->setPlainText(QStringLiteral("Sistema de pedidos entregue."));
    EXPECT_TRUE(form->lbSalvarHistorico->isVisible());
    Fotografar(*form, QStringLiteral("CadastroNotaFiscal_visualizacao"));
    UI->Clear();
    form->lbSalvarHistoricoClick();
    EXPECT_EQ(UI->Messages(), QStringList{TFCadNotaFiscal::MsgHistoricoAlterado});

    const QString where = QStringLiteral(" FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1");
    EXPECT_EQ(Value(QStringLiteral("SELECT HISTORICO") + where).toString(), QStringLiteral("Sistema de pedidos entregue."));
    // Saving the history must not run the full save: status, totals, tax, number and emission
    // count have to be the ones from before.
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS") + where).toString(), QStringLiteral("E"));
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT VALOR_TOTAL") + where).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(Value(QStringLiteral("SELECT ISS_VALOR") + where).toDouble(), 50);
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_AUTOMATICO") + where).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT QTD_EMITIDA") + where).toInt(), 1);
}

} // namespace
