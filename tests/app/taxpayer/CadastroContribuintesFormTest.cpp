// The taxpayer registry form on copies of the shared fixture: the principal CNAE rule, sub-list
// rows acting on their own entries, representatives shown by digit count, the CPF/CNPJ duplicate
// test, the default situation and the person-type switch; each tab rendered.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"
#include "TestRecusas.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFCadContribuintes.h"
#include "UFuncoes.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {
// The least a controller can be: it starts successfully, reports a desktop application and has
// nothing to end. SetUp registers it only when the container has no controller yet.
class TFormContribControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

} // namespace

// Prepares what the form needs outside its own window: mappings, connections, access control,
// registered classes and a scripted interaction. Tests open the form with Abrir, fill it as a user
// would, save with Salvar and then read the tables by SQL, so they check what was stored as well
// as what is shown.
class CadastroContribuintesFormTest : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        // The base comes first, because the connection used below belongs to its fixture.
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        // The container is global and outlives a test, so the check keeps a second test from
        // registering the controller again.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TFormContribControlador>(); }, TLifetime::Singleton);
        // The lambda holds its own copy of the connection, so TFuncoes keeps it until TearDown
        // replaces the provider.
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        // Abrir creates the form by its class name, so the registration has to be done before the
        // first call.
        RegisterTaxpayerForms();
        UI = std::make_unique<TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        // Both go before the base tears down: clearing the provider drops the copy of the
        // connection its lambda holds.
        UI.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Creates the form by name, hands it its data access and mode, shows it and waits for the
    // listing. It can return null, because EXPECT_TRUE only records the failure; callers therefore
    // assert on the result before using it.
    std::unique_ptr<TFCadContribuintes> Abrir(TModo modo = ModoPadraoCadastro)
    {
        // The cast gives null when the name is registered to another class, and the check below
        // then ends the function early.
        std::unique_ptr<TFCadContribuintes> form(
            dynamic_cast<TFCadContribuintes *>(TFormManager::CreateForm(QStringLiteral("TFCadContribuintes"), nullptr)));
        EXPECT_TRUE(form);
        if (!form)
            return form;
        // The DAO, entity class, mode and permission root are set before show(), so the form is
        // never visible without them.
        form->SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, Connection()));
        form->SetClazz(typeid(TContribuinte));
        form->SetModo(modo);
        form->SetPermissaoRadical(QStringLiteral("TAB_CONTRIB"));
        form->resize(1100, 700);
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Waits up to 10 seconds for loading to end and the list to open. On a timeout the failure
        // is recorded and the form is still returned, so later failures in the test may come from
        // this one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    // A natural person with the whole address (street and district keyed as their lookups key them).
    static void PreencherPessoaFisica(TFCadContribuintes &form, const QString &cpf, const QString &nome)
    {
        // The person type goes first: changing it can empty the CPF/CNPJ box, which would lose a
        // number typed before.
        form.ed_tipo->setCurrentIndex(0);
        form.ed_cpf_cnpj->setText(cpf);
        form.ed_nome->setText(nome);
        form.ed_autonomo->setCurrentIndex(1);
        form.ed_servico->setText(QStringLiteral("1"));
        // The index found in Ufs is used directly in the combo, so both must list the states in
        // the same order.
        form.PaginaEndereco->ed_uf->setCurrentIndex(TFCadContribuintes::Ufs.indexOf(QStringLiteral("BA")));
        form.PaginaEndereco->ed_cidade->setText(QStringLiteral("2927408"));
        form.PaginaEndereco->ed_logradouro->setText(QStringLiteral("1"));
        form.PaginaEndereco->ed_bairro->setText(QStringLiteral("1"));
        form.PaginaEndereco->ed_numero->setText(QStringLiteral("10"));
        form.PaginaEndereco->ed_cep->setText(QStringLiteral("40020000"));
        // Writes to the form's current object, so the form must already be inserting or editing
        // when this is called.
        auto &c = static_cast<TContribuinte &>(*form.Objeto());
        c.Logradouro.SetKey(1);
        c.Bairro.SetKey(1);
    }
    // The yes is queued before the click, because the question is asked while click() is still
    // running.
    void Salvar(TFCadContribuintes &form)
    {
        UI->AnswerQuestion(true);
        form.btSalvar->click();
    }
    // Reads one column from top to bottom. A cell without an item gives an empty text, so the list
    // has as many entries as the table has rows and positions stay aligned.
    static QStringList ColunaSubLista(QTableWidget *tabela, int coluna)
    {
        QStringList textos;
        for (int r = 0; r < tabela->rowCount(); ++r)
            textos << (tabela->item(r, coluna) ? tabela->item(r, coluna)->text() : QString());
        return textos;
    }
    static void Grab(QWidget &form, const QString &nome)
    {
        // Lets pending layout and painting happen before the picture is taken.
        QTest::qWait(50);
        // A failed assert leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(form.grab().save(TestPicturePath(nome)));
    }

    // Answers the form's questions and records its messages. SetUp makes a new one, so nothing
    // queued in one test reaches the next.
    std::unique_ptr<TScriptedUserInteraction> UI;
};

TEST_F(CadastroContribuintesFormTest, CnaesRepresentativesAndDefaultSituationReachTheDatabaseWithTheSave)
{
    auto form = Abrir();
    ASSERT_TRUE(form);
    Grab(*form, QStringLiteral("contribuintes-navegacao.png"));
    // The codes come from the table rather than from fixed text. They are three successive rows,
    // so a third code that is not empty shows that the first two rows exist as well.
    const QString cnae1 = Value(QStringLiteral("SELECT FIRST 1 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")).toString();
    const QString cnae2 =
        Value(QStringLiteral("SELECT FIRST 1 SKIP 1 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")).toString();
    const QString cnae3 =
        Value(QStringLiteral("SELECT FIRST 1 SKIP 2 SUBCLASSE FROM TI_CNAE WHERE SUBCLASSE IS NOT NULL ORDER BY CODIGO")).toString();
    ASSERT_FALSE(cnae3.isEmpty());

    form->btNovo->click();
    PreencherPessoaFisica(*form, QStringLiteral("111.444.777-35"), QStringLiteral("JOAO TESTE"));
    // The names follow the tab indexes. Hidden tabs are skipped below but still counted, so each
    // picture keeps the name of its own tab.
    const QStringList abas = {QStringLiteral("cadastro"), QStringLiteral("situacao"), QStringLiteral("endereco"),
                              QStringLiteral("cnaes"), QStringLiteral("representantes"), QStringLiteral("pagamento"),
                              QStringLiteral("outras"), QStringLiteral("observacao")};
    for (int i = 0; i < form->PageControlCadastro->count(); ++i) {
        if (!form->PageControlCadastro->isTabVisible(i))
            continue;
        form->PageControlCadastro->setCurrentIndex(i);
        Grab(*form, QStringLiteral("contribuintes-insercao-%1.png").arg(abas.value(i)));
    }
    form->PageControlCadastro->setCurrentWidget(form->TabCnae);
    // Neutral bar: only "Incluir" while there is no row.
    EXPECT_TRUE(form->btCnaeNovo->isEnabled());
    for (QPushButton *b : {form->btCnaeEditar, form->btCnaeExcluir, form->btCnaeCancelar, form->btCnaeSalvar})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());

    // The first activity is principal and its box stays ticked.
    form->btCnaeNovo->click();
    // An open sub-list entry holds the user on this tab until it is saved or cancelled.
    EXPECT_FALSE(form->PermitirMudarAba());
    EXPECT_TRUE(form->btCnaeSalvar->isEnabled());
    EXPECT_FALSE(form->btCnaeNovo->isEnabled());
    EXPECT_TRUE(form->ed_cnae_principal->isChecked());
    // A click would normally untick the box; with no other activity to take the mark, it must
    // stay.
    form->ed_cnae_principal->click();
    EXPECT_TRUE(form->ed_cnae_principal->isChecked());
    form->ed_cnae->setText(cnae1);
    // The description appears once the code is found, so an empty label stops the test before an
    // unknown code is saved.
    ASSERT_FALSE(form->lb_cnae->text().isEmpty()) << qPrintable(cnae1);
    form->btCnaeSalvar->click();
    // A second with the box ticked takes the mark.
    form->btCnaeNovo->click();
    EXPECT_FALSE(form->ed_cnae_principal->isChecked());
    form->ed_cnae_principal->setChecked(true);
    form->ed_cnae->setText(cnae2);
    form->btCnaeSalvar->click();
    // The mark moved instead of being added: one row says PRINCIPAL, and the new principal stands
    // first, ahead of the activity entered earlier.
    EXPECT_EQ(ColunaSubLista(form->cdsCnae, 2).count(QStringLiteral("PRINCIPAL")), 1);
    EXPECT_EQ(ColunaSubLista(form->cdsCnae, 0).first(), cnae2);
    const auto &c = static_cast<TContribuinte &>(*form->Objeto());
    int principais = 0;
    // The entries themselves are counted as well, since the grid could look right while two of
    // them still carried "S". An unset Principal counts as not principal.
    for (const TContribuinteCnae *e : c.Cnaes)
        principais += e->Principal.value_or(QString()) == QLatin1String("S");
    EXPECT_EQ(principais, 1);
    // Removed before the save: gone; edited: stored as edited.
    form->cdsCnae->setCurrentCell(1, 0);
    // Row 1 is cnae1, as the principal cnae2 went to the top. The queued yes answers the question
    // the removal asks.
    UI->AnswerQuestion(true);
    form->btCnaeExcluir->click();
    EXPECT_EQ(form->cdsCnae->rowCount(), 1);
    // The remaining row goes from cnae2 to cnae3, so after the save a single row with cnae3 proves
    // both the removal and the edit.
    form->cdsCnae->setCurrentCell(0, 0);
    form->btCnaeEditar->click();
    form->ed_cnae->setText(cnae3);
    form->btCnaeSalvar->click();
    EXPECT_EQ(ColunaSubLista(form->cdsCnae, 0), QStringList{cnae3});

    // A representative with 14 digits shows as a CNPJ.
    form->PageControlCadastro->setCurrentWidget(form->TabRepresentante);
    form->btRepresentanteNovo->click();
    // Saved with nothing filled in, the entry is refused with a message and stays open, so the
    // fields below complete the same one.
    form->btRepresentanteSalvar->click();
    EXPECT_EQ(UI->Messages().last(), QStringLiteral("Informe um Representante válido!"));
    form->ed_representante_tipo->setCurrentIndex(0);
    form->ed_representante_tipo_pessoa->setCurrentIndex(1);
    // Typed as bare digits: 11222333000181 is listed as 11.222.333/0001-81, while the table
    // further down holds only the digits.
    form->ed_representante_cpf_cnpj->setText(QStringLiteral("11222333000181"));
    form->ed_representante_nome->setText(QStringLiteral("SOCIA LTDA"));
    form->btRepresentanteSalvar->click();
    EXPECT_EQ(ColunaSubLista(form->cdsRepresentante, 1), QStringList{QStringLiteral("11.222.333/0001-81")});

    // Emptied here so that the assert after the save prints only messages from the save.
    UI->Clear();
    Salvar(*form);
    const int id = Value(QStringLiteral("SELECT ID_CONTRIBUINTE FROM TB_CONTRIBUINTE WHERE CPF_CNPJ = '11144477735'")).toInt();
    ASSERT_GT(id, 0) << qPrintable(UI->Messages().join('|'));
    // The test chose no situation, so "02" is what the form gives a new taxpayer.
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = %1").arg(id)).toString(),
              QStringLiteral("02"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_CNAE WHERE CONTRIBUINTE_ID = %1").arg(id)).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT CNAE FROM TB_CONTRIBUINTE_CNAE WHERE CONTRIBUINTE_ID = %1").arg(id)).toString(), cnae3);
    EXPECT_EQ(Value(QStringLiteral("SELECT CPF_CNPJ FROM TB_CONTRIBUINTE_REPRESENTANTE WHERE CONTRIBUINTE_ID = %1").arg(id)).toString(),
              QStringLiteral("11222333000181"));

    // Reopened: the same layout of the number.
    auto outro = Abrir();
    ASSERT_TRUE(outro);
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
    // The taxpayer is fetched through a new DAO instead of reusing the first form's object, so the
    // mask is applied to the digits read back.
    outro->SetObjeto(dao->Manager().Find<TContribuinte>(id));
    outro->ObjectToForm();
    EXPECT_EQ(ColunaSubLista(outro->cdsRepresentante, 1), QStringList{QStringLiteral("11.222.333/0001-81")});
}

TEST_F(CadastroContribuintesFormTest, AnotherTaxpayersNumberIsRefusedWithOrWithoutTheMask)
{
    auto form = Abrir();
    ASSERT_TRUE(form);
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE")).toInt();
    // The fixture already has a taxpayer with this number. The masked and the bare form must both
    // be found, which works only if the search compares digits.
    for (const QString &cpf : {QStringLiteral("529.982.247-25"), QStringLiteral("52998224725")}) {
        form->btNovo->click();
        PreencherPessoaFisica(*form, cpf, QStringLiteral("OUTRA MARIA"));
        UI->Clear();
        Salvar(*form);
        // Exactly this message and no other, and the row count below confirms that nothing was
        // inserted.
        EXPECT_EQ(UI->Messages(), QStringList{TFCadContribuintes::MsgCpfCnpjExistente}) << qPrintable(cpf);
        EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE")).toInt(), antes);
        // Ends the refused insertion, so that the next pass can start with btNovo again.
        form->btCancelar->click();
    }
}

TEST_F(CadastroContribuintesFormTest, SwitchingToALegalPersonClearsTheNumbersAndAsksForCompanyData)
{
    auto form = Abrir();
    ASSERT_TRUE(form);
    form->btNovo->click();
    form->ed_tipo->setCurrentIndex(0);
    form->ed_cpf_cnpj->setText(QStringLiteral("11144477735"));
    form->ed_nit_pis->setText(QStringLiteral("12011111111"));
    // The tab with the company data is hidden for a natural person.
    EXPECT_FALSE(form->PageControlCadastro->isTabVisible(form->PageControlCadastro->indexOf(form->TabOutras)));
    form->ed_tipo->setCurrentIndex(1);
    // Compared by digits, because an input mask can leave its punctuation in an emptied box.
    EXPECT_TRUE(TFuncoes::getSomenteNumeros(form->ed_cpf_cnpj->text()).isEmpty());
    EXPECT_TRUE(TFuncoes::getSomenteNumeros(form->ed_nit_pis->text()).isEmpty());
    EXPECT_EQ(form->lb_cpf_cnpj->text(), QStringLiteral("CNPJ:"));
    // Tag 1 marks a field that is asked for: the company fields gain it, and ed_autonomo, which
    // concerns a natural person, goes to 0. The list type is spelled out because the widgets are
    // of different classes and have no single type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{form->ed_simples, form->ed_porte_empresa, form->ed_tll_area_comercial})
        EXPECT_EQ(TagDe(w), 1) << qPrintable(w->objectName());
    EXPECT_EQ(TagDe(form->ed_autonomo), 0);
    EXPECT_TRUE(form->PageControlCadastro->isTabVisible(form->PageControlCadastro->indexOf(form->TabOutras)));
    form->PageControlCadastro->setCurrentWidget(form->TabOutras);
    Grab(*form, QStringLiteral("contribuintes-insercao-outras.png"));
    // Back to F on the hidden tab: the first tab shows.
    form->ed_tipo->setCurrentIndex(0);
    // The open tab has just been hidden by the change of type, so the form has to move to one that
    // can be seen.
    EXPECT_EQ(form->PageControlCadastro->currentIndex(), 0);
}

TEST_F(CadastroContribuintesFormTest, TheListingJoinsItsTablesAndAnEditedTaxpayerKeepsItsNumber)
{
    // Checks the form's registration against the database; an empty list means no complaint.
    EXPECT_EQ(TFormManager::VerificarCadastro(QStringLiteral("TFCadContribuintes"), Connection()), QStringList());
    auto form = Abrir();
    ASSERT_TRUE(form);
    QAbstractItemModel *modelo = form->grid->Model();
    ASSERT_GT(modelo->rowCount(), 0);
    // Columns are looked up by name, so a change in their order does not break the checks.
    const int nome = form->view->ColumnByName(QStringLiteral("viewNOME"));
    const int situacao = form->view->ColumnByName(QStringLiteral("viewSTATUS_DESCRICAO"));
    const int logradouro = form->view->ColumnByName(QStringLiteral("viewLOGRADOURO"));
    EXPECT_EQ(modelo->index(0, nome).data().toString(), QStringLiteral("MARIA DA SILVA"));
    // The description and the street come from joined tables; an empty text would mean that a join
    // found nothing.
    EXPECT_FALSE(modelo->index(0, situacao).data().toString().isEmpty());
    EXPECT_FALSE(modelo->index(0, logradouro).data().toString().isEmpty());
    // The column exists in the view but starts hidden.
    EXPECT_FALSE(form->view->Column(form->view->ColumnByName(QStringLiteral("viewNIT_PIS"))).Visible);
    Grab(*form, QStringLiteral("contribuintes-navegacao-linhas.png"));

    // The first row (by name) edited without touching its number: saved.
    form->btEditar->click();
    // The SQL at the end reads taxpayer 1, so the test stops here if another row was opened.
    ASSERT_EQ(form->ed_codigo->text(), QStringLiteral("1"));
    EXPECT_FALSE(form->PanelSituacaoBotoes->isHidden());
    form->ed_autonomo->setCurrentIndex(1);
    form->ed_nome->setText(QStringLiteral("MARIA DA SILVA SANTOS"));
    UI->Clear();
    Salvar(*form);
    // The taxpayer's own row holds the same number, so the duplicate test has to leave out the
    // record being edited.
    EXPECT_FALSE(UI->Messages().contains(TFCadContribuintes::MsgCpfCnpjExistente));
    EXPECT_EQ(Value(QStringLiteral("SELECT NOME FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1")).toString(),
              QStringLiteral("MARIA DA SILVA SANTOS"))
        << qPrintable(UI->Messages().join('|'));
}

TEST_F(CadastroContribuintesFormTest, TheFormListsTaxpayersAsALookup)
{
    // Abrir also waits for the list, so in this mode too the listing opens without a search being
    // typed.
    auto form = Abrir(ModoSomenteBuscaLista);
    ASSERT_TRUE(form);
    EXPECT_GT(form->grid->Model()->rowCount(), 0);
    Grab(*form, QStringLiteral("contribuintes-busca.png"));
}

TEST_F(CadastroContribuintesFormTest, AStatusEntryGoesOnTopDatedTodayAndSetsTheSituation)
{
    // '02' is left out because new taxpayers receive it; any other code shows that the stored
    // STATUS came from the entry made here.
    const QString situacao =
        Value(QStringLiteral("SELECT FIRST 1 CODIGO FROM TI_SITUACAO_CADASTRAL WHERE CODIGO <> '02' ORDER BY CODIGO")).toString();
    const QString motivo = Value(QStringLiteral("SELECT FIRST 1 CODIGO FROM TI_MOTIVO_SITUACAO_CADASTRAL ORDER BY CODIGO")).toString();
    ASSERT_FALSE(situacao.isEmpty());
    ASSERT_FALSE(motivo.isEmpty());
    auto form = Abrir();
    ASSERT_TRUE(form);
    form->btEditar->click();
    form->ed_autonomo->setCurrentIndex(1);
    form->PageControlCadastro->setCurrentWidget(form->TabSituacao);
    form->btSituacaoCadastralNova->click();
    EXPECT_FALSE(form->PanelSituacaoEdicao->isHidden());
    // The three checks in order, nothing added meanwhile.
    const int linhasAntes = form->cdsSituacaoCadastral->rowCount();
    // Each click below comes with one more field filled, so each refusal names the next one
    // missing: situation, then reason, then note. The first refusal stops the save, which is why
    // three clicks give three messages.
    UI->Clear();
    form->btSituacaoCadastralSalvar->click();
    form->ed_situacao_cadastral->setText(situacao);
    form->btSituacaoCadastralSalvar->click();
    form->ed_motivo_situacao_cadastral->setText(motivo);
    form->btSituacaoCadastralSalvar->click();
    EXPECT_EQ(UI->Messages(), (QStringList{QStringLiteral("Informe uma situação cadastral válida!"),
                                           QStringLiteral("Informe um motivo válido!"),
                                           QStringLiteral("Informe uma observação válida!")}));
    // A refused entry must not leave a half-filled row in the history.
    EXPECT_EQ(form->cdsSituacaoCadastral->rowCount(), linhasAntes);
    form->ed_situacao_cadastral_observacao->setText(QStringLiteral("MUDOU"));
    form->btSituacaoCadastralSalvar->click();
    ASSERT_EQ(form->cdsSituacaoCadastral->rowCount(), linhasAntes + 1);
    // Row 0 is the new entry: the newest goes on top, and its date is filled in without being
    // typed.
    EXPECT_EQ(form->cdsSituacaoCadastral->item(0, 0)->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    EXPECT_EQ(form->cdsSituacaoCadastral->item(0, 1)->text(), situacao);
    EXPECT_TRUE(form->PanelSituacaoEdicao->isHidden());
    Grab(*form, QStringLiteral("contribuintes-edicao-situacao.png"));
    UI->Clear();
    Salvar(*form);
    // One save writes both places: the code in the taxpayer's STATUS and the entry in the history
    // table.
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1")).toString(), situacao)
        << qPrintable(UI->Messages().join('|'));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE_SITUACAO WHERE OBSERVACAO = 'MUDOU'")).toInt(), 1);
}

// The counts that are tax bases take digits (and a decimal comma, whose fraction is cut off) as
// they are typed or pasted; a text that reaches one by other means is refused at the save by the
// count's binding, naming the field, and never stored as an empty count.
TEST_F(CadastroContribuintesFormTest, CountEditorsTakeDigitsOnlyAndNeverBecomeNullInSilence)
{
    auto form = Abrir();
    ASSERT_TRUE(form);
    form->btNovo->click();
    PreencherPessoaFisica(*form, QStringLiteral("111.444.777-35"), QStringLiteral("JOAO CONTAGEM"));
    form->PageControlCadastro->setCurrentWidget(form->TabOutras);

    // Keys arrive one at a time, so the editor keeps "12" and drops only the "a".
    QTest::keyClicks(form->ed_tll_numero_empregados, QStringLiteral("12a"));
    EXPECT_EQ(form->ed_tll_numero_empregados->text(), QStringLiteral("12"));
    // The minus sign and the letter are dropped and the comma stays; "7,9" is stored below as 7,
    // cut and not rounded to 8.
    QTest::keyClicks(form->ed_tll_hoteis_numero_quartos, QStringLiteral("-7,9x"));
    EXPECT_EQ(form->ed_tll_hoteis_numero_quartos->text(), QStringLiteral("7,9"));
    // A paste is taken or refused as a whole: "3 salas" leaves the box empty instead of leaving a
    // 3 the user did not choose.
    QApplication::clipboard()->setText(QStringLiteral("3 salas"));
    form->ed_tll_ensino_numero_salas->setFocus();
    QTest::keySequence(form->ed_tll_ensino_numero_salas, QKeySequence::Paste);
    EXPECT_EQ(form->ed_tll_ensino_numero_salas->text(), QString());

    // setText goes past the checks on typing and pasting, so this text is still there when the
    // form is saved.
    form->ed_tll_jogos_numero_mesas->setText(QStringLiteral("5 mesas"));
    // The refusal goes to the exception handler (the program's shows it in a box).
    {
        // Collects the refusals while it is in scope; the block ends it before the second save,
        // which has to succeed.
        const TRecusasGravadas recusas;
        UI->Clear();
        Salvar(*form);
        EXPECT_EQ(recusas.Mensagens(), QStringList{QStringLiteral("Jogos - Nº Mesas: \"5 mesas\" não é uma quantidade; digite só algarismos.")});
    }
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CONTRIBUINTE WHERE CPF_CNPJ = '11144477735'")).toInt(), 0);
    // The form stays on the tab with the refused field, where the user can correct it.
    EXPECT_EQ(form->PageControlCadastro->currentWidget(), form->TabOutras);

    // Selects the whole text, so that the typed 5 replaces "5 mesas" instead of being added to it.
    QTest::keyClick(form->ed_tll_jogos_numero_mesas, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->ed_tll_jogos_numero_mesas, QStringLiteral("5"));
    UI->Clear();
    Salvar(*form);
    // The %1 takes the column to read, so the count and the checks below all look at the same
    // taxpayer.
    const QString linha = QStringLiteral("SELECT %1 FROM TB_CONTRIBUINTE WHERE CPF_CNPJ = '11144477735'");
    ASSERT_EQ(Value(linha.arg(QStringLiteral("COUNT(*)"))).toInt(), 1) << qPrintable(UI->Messages().join('|'));
    EXPECT_EQ(Value(linha.arg(QStringLiteral("TLL_NUMERO_EMPREGADOS"))).toInt(), 12);
    EXPECT_EQ(Value(linha.arg(QStringLiteral("TLL_HOTEIS_NUMERO_QUARTOS"))).toInt(), 7);
    EXPECT_EQ(Value(linha.arg(QStringLiteral("TLL_JOGOS_NUMERO_MESAS"))).toInt(), 5);
    // A box left empty is stored as NULL without complaint; the refusal is for text that cannot be
    // read as a count.
    EXPECT_TRUE(Value(linha.arg(QStringLiteral("TLL_ENSINO_NUMERO_SALAS"))).isNull());
}
