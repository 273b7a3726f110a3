// The registry forms of services, the internal tables, service takers and certificate text models
// on copies of the shared fixture: the ISS cap and the LC 116 item of a service, the INSS rule,
// the takers' type, public-body and number rules (on leaving the number and again on saving) and
// address lookups filtered on the city typed,
// the default certificate text, the one address page of taxpayers and takers, and each form opened
// by its registered name and rendered.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"
#include "TestRecusas.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ListingView.h"
#include "UFCadContribuintes.h"
#include "UFCadLogradouros.h"
#include "UFCadModelosCertidaoNegativa.h"
#include "UFCadServicos.h"
#include "UFCadTICNAE.h"
#include "UFCadTIGenerica.h"
#include "UFCadTILCP116.h"
#include "UFCadTomadores.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Tarvik;

namespace {

// The user manager's answer to "is this the system user?", as the test sets it.
bool CadContribUsuarioSistema = false;

// User manager for the access control of these tests. It grants the permissions and groups asked
// about, so the forms offer their buttons, and has no logged user. Only the answer about the
// system user varies.
class TCadContribUsuarios : public IUserManager {
public:
    void SetUsuarioLogado(const QString &) override {}
    void SetUsuarioLogado(const IUserPtr &) override {}
    IUserPtr UsuarioLogado() override { return nullptr; }
    QStringList PermissoesUsuarioLogado() override { return {}; }
    bool RealizarLogin(const QString &, const QString &) override { return false; }
    // Read at the moment of the call, so a test can change the flag between two forms without
    // registering another manager.
    bool UsuarioSistema(const IUserPtr &) override { return CadContribUsuarioSistema; }
    bool UsuarioTemPermissao(const IUserPtr &, const QString &) override { return true; }
    bool UsuarioAdministrativo(const IUserPtr &) override { return false; }
    bool UsuarioTemGrupo(const IUserPtr &) override { return true; }
    bool UsuarioTemGrupo(const IUserPtr &, const QString &) override { return true; }
};
// Registered by SetUp when the container has no controller yet; it reports a desktop application
// and ends nothing.
class TCadContribControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// The number that takers may share. Digits only, because the tests use it both in the editor and
// in SQL against CPF_CNPJ.
const QString CadContribCnpjMunicipio = QStringLiteral("13927801000149");

} // namespace

// Fixture for the registry forms. Unlike the invoice form, these are created by name without an
// MDI window and owned by the test through a unique_ptr, so they are destroyed before TearDown
// runs. Just the menu test builds a window and hands its area to the form manager.
class CadastrosContribuinteTest : public KlvFixtureTest {
protected:
    std::shared_ptr<TTestAccessControl> Acesso;
    // Prepares the database and mapping first, then the registrations that Abrir depends on:
    // entity classes, data access and the forms by name. The scripted UI comes last and answers in
    // place of a user.
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        auto main = Connection();
        Acesso = TTestAccessControl::RegistrarTodas();
        // Puts this file's user manager into the access control, so that the flag above decides
        // who is the system user.
        Acesso->Usuarios = std::make_shared<TCadContribUsuarios>();
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>(
                [] { return std::make_shared<TCadContribControlador>(); }, TLifetime::Singleton);
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        UI = std::make_unique<TScriptedUserInteraction>();
    }
    // The provider goes before the base fixture does, so TFuncoes cannot hand out a connection
    // whose database is being removed.
    void TearDown() override
    {
        UI.reset();
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // A registry form opened as the menu opens it (by its registered name), its listing read.
    template <class F, class E> std::unique_ptr<F> Abrir(const QString &classe, const QString &prefixo, TModo modo)
    {
        // Created with no parent, so the unique_ptr is the one owner. The cast gives null when the
        // name is registered for another class, and the callers stop at ASSERT_TRUE(form).
        std::unique_ptr<F> form(dynamic_cast<F *>(TFormManager::CreateForm(classe, nullptr)));
        EXPECT_TRUE(form) << qPrintable(classe);
        if (!form)
            return form;
        // DAO, entity class, mode and permission prefix are in place before show(), because the
        // listing is read once the form is shown.
        form->SetDAO(std::make_shared<TGenericDAO<TEntity>>(true, Connection()));
        form->SetClazz(typeid(E));
        form->SetModo(modo);
        form->SetPermissaoRadical(prefixo);
        form->resize(1000, 640);
        form->show();
        form->activateWindow();
        // The focus checks of the tests (hasFocus, leaving an editor) need an active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // The rows arrive after show() has returned. Both conditions are needed: "not loading" is
        // also true before the reading has begun, so the list must be open as well. Gives up after
        // ten seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    // Returns the displayed texts of one column, in the order of the rows. The column is found by
    // its name, so the test does not depend on its position.
    static QStringList Coluna(TFTarvikUIBaseCadastro &form, const QString &coluna)
    {
        QStringList textos;
        const int indice = form.view->ColumnByName(coluna);
        QAbstractItemModel *modelo = form.grid->Model();
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            textos << modelo->index(linha, indice).data().toString();
        return textos;
    }
    // Queues one "Yes" for the confirmation and clicks the button. It does not clear earlier
    // messages; a test that compares them calls UI->Clear() first.
    void Salvar(TFTarvikUIBaseCadastro &form)
    {
        UI->AnswerQuestion(true);
        form.btSalvar->click();
    }
    int Contar(const QString &sql) { return Value(sql).toInt(); }
    static void Grab(QWidget &form, const QString &nome)
    {
        // A short wait lets pending painting finish. A failed ASSERT here ends this helper, not
        // the test that called it.
        QTest::qWait(50);
        ASSERT_TRUE(form.grab().save(TestPicturePath(nome)));
    }
    // A taker of type J with the whole national address (the street and district set as their
    // lookups set them).
    static void PreencherTomadorJuridico(TFCadTomadores &form, const QString &cnpj, const QString &nome)
    {
        // The order counts. The type comes before the number, since changing the type empties the
        // number; the state opens the city, and the city opens street and district, which a later
        // change of city would clear again.
        TPaginaEndereco &pagina = *form.ENDERECO_NACIONAL;
        form.ed_tipo->setCurrentIndex(1);
        form.ed_nome->setText(nome);
        form.ed_cpf_cnpj->setText(cnpj);
        // Index 1 is "no public body", so no manager is asked for. Index 0 is "yes".
        form.ed_orgao_publico->setCurrentIndex(1);
        pagina.ed_uf->setCurrentIndex(TFCadTomadores::Ufs.indexOf(QStringLiteral("BA")));
        pagina.ed_cidade->setText(QStringLiteral("2927408"));
        pagina.ed_logradouro->setText(QStringLiteral("1"));
        pagina.ed_bairro->setText(QStringLiteral("1"));
        pagina.ed_numero->setText(QStringLiteral("10"));
        pagina.ed_cep->setText(QStringLiteral("40020000"));
        // Needs the form to be inserting or editing already, as the callers see to with btNovo, so
        // that Objeto() is the taker being filled.
        auto &tomador = static_cast<TTomador &>(*form.Objeto());
        tomador.Logradouro.SetKey(1);
        tomador.Bairro.SetKey(1);
    }

    // Each form's address page.
    static TPaginaEndereco &PaginaDe(TFCadContribuintes &AForm) { return *AForm.PaginaEndereco; }
    // The two forms hold the page under different names. The overloads hide that from
    // VerificarPaginaEndereco, which can then be written once for both.
    static TPaginaEndereco &PaginaDe(TFCadTomadores &AForm) { return *AForm.ENDERECO_NACIONAL; }

    // The address page of a form opened on its first row (by name), whose stored street is 1 and
    // district 1 of Salvador with the complement "SALA 1": edited, it shows the street's unit and
    // city and finds the street and district in that city; a complement longer than its column is
    // not taken; saved, the street and district go back as they were. Then a code that names no
    // city is reported each time it is left.
    template <class F, class E>
    void VerificarPaginaEndereco(const QString &classe, const QString &prefixo, const QString &tabela,
                                 const std::function<void(F &)> &completar)
    {
        auto form = Abrir<F, E>(classe, prefixo, ModoPadraoCadastro);
        ASSERT_TRUE(form);
        auto *aba = form->template findChild<QWidget *>(QStringLiteral("TabEndereco"));
        ASSERT_TRUE(aba);
        TPaginaEndereco &pagina = PaginaDe(*form);
        form->btEditar->click();
        // Runs after the edit has begun, so the caller can fill what its own form still needs
        // before it can be saved.
        completar(*form);
        form->PageControlCadastro->setCurrentWidget(aba);
        EXPECT_EQ(pagina.ed_uf->currentText(), QStringLiteral("BA"));
        EXPECT_EQ(pagina.ed_cidade->text(), QStringLiteral("2927408"));
        EXPECT_EQ(pagina.lb_cidade->text(), QStringLiteral("SALVADOR"));
        EXPECT_EQ(pagina.ed_logradouro->text(), QStringLiteral("1"));
        EXPECT_EQ(pagina.lb_logradouro->text(), QStringLiteral("CHILE"));
        EXPECT_EQ(pagina.ed_bairro->text(), QStringLiteral("1"));
        EXPECT_EQ(pagina.lb_bairro->text(), QStringLiteral("CENTRO"));
        EXPECT_EQ(pagina.ed_complemento->text(), QStringLiteral("SALA 1"));
        EXPECT_TRUE(pagina.ed_logradouro->isEnabled());
        EXPECT_TRUE(pagina.ed_bairro->isEnabled());
        // The form's name goes into the file name, so the pictures of the two forms do not
        // overwrite each other.
        Grab(*form, form->objectName().toLower() + QStringLiteral("-edicao-endereco.png"));

        pagina.ed_complemento->setFocus();
        // Ctrl+A selects the old complement, so the keys replace it. Of the 60 typed, the editor
        // keeps 50. Real key strokes are used because the limit is meant for typing.
        QTest::keyClick(pagina.ed_complemento, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(pagina.ed_complemento, QString(60, QLatin1Char('X')));
        EXPECT_EQ(pagina.ed_complemento->text(), QString(50, QLatin1Char('X')));
        UI->Clear();
        Salvar(*form);
        // Passing "%1" as the first argument puts the placeholder back, so the result is a
        // template for one column: "SELECT %1 FROM TB_TOMADOR WHERE NOME = 'AAA TOMADOR'",
        // completed below for each value.
        const QString linha = QStringLiteral("SELECT %1 FROM %2 WHERE NOME = '%3'").arg(QStringLiteral("%1"), tabela,
                                                                                      form->ed_nome->text());
        EXPECT_EQ(Value(linha.arg(QStringLiteral("ENDERECO_COMPLEMENTO"))).toString(), QString(50, QLatin1Char('X')))
            << qPrintable(UI->Messages().join('|'));
        // Street and district were shown but not touched. Saving must write their keys back and
        // not lose them to the lookups that ran on opening.
        EXPECT_EQ(Value(linha.arg(QStringLiteral("ID_LOGRADOURO"))).toInt(), 1);
        EXPECT_EQ(Value(linha.arg(QStringLiteral("ID_BAIRRO"))).toInt(), 1);
        EXPECT_EQ(Value(linha.arg(QStringLiteral("CEP"))).toString(), QStringLiteral("40020000"));
        // Saving reads the listing again, and the next edit has to wait until that is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));

        form->btEditar->click();
        form->PageControlCadastro->setCurrentWidget(aba);
        // Another state empties the city, and with it the street, which closes until a city is
        // found again.
        pagina.ed_uf->setCurrentIndex(F::Ufs.indexOf(QStringLiteral("SE")));
        EXPECT_TRUE(pagina.ed_cidade->text().isEmpty());
        EXPECT_TRUE(pagina.ed_logradouro->text().isEmpty());
        EXPECT_FALSE(pagina.ed_logradouro->isEnabled());
        // No such code, and Salvador's code under another state.
        for (const QString &desconhecida : {QStringLiteral("999"), QStringLiteral("2927408")}) {
            SCOPED_TRACE(desconhecida.toStdString());
            pagina.ed_cidade->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(pagina.ed_cidade, Qt::Key_A, Qt::ControlModifier);
            // Typed and left with Tab, since the message belongs to leaving the editor. 2927408 is
            // a good code, but of BA: with SE selected it must count as unknown, which shows that
            // the state is part of the search.
            QTest::keyClicks(pagina.ed_cidade, desconhecida);
            UI->Clear();
            QTest::keyClick(pagina.ed_cidade, Qt::Key_Tab);
            // The focus comes back after the key has been handled, so events are processed for a
            // moment before looking.
            QTest::qWait(30);
            EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Cidade não encontrada!")});
            EXPECT_TRUE(pagina.ed_cidade->hasFocus());
            EXPECT_TRUE(pagina.lb_cidade->text().isEmpty());
        }
        form->btCancelar->click();
    }

    std::unique_ptr<TScriptedUserInteraction> UI;
};

// Tests the limit at three points: the validation called directly, the editor being left, and the
// save. 5,00 is the last value accepted and 5,01 the first refused.
TEST_F(CadastrosContribuinteTest, TheIssRateIsCappedAtFiveByLaw)
{
    auto form = Abrir<TFCadServicos, TServico>(QStringLiteral("TFCadServicos"), QStringLiteral("TAB_SERV"), ModoPadraoCadastro);
    ASSERT_TRUE(form);
    form->btNovo->click();
    form->ed_aliquota_iss->setText(QStringLiteral("5,00"));
    EXPECT_NO_THROW(ValidarEditor(form->ed_aliquota_iss));
    form->ed_aliquota_iss->setText(QStringLiteral("5,01"));
    try {
        // Must throw. If it returns, ADD_FAILURE reports it, since reaching the next line raises
        // no error by itself.
        ValidarEditor(form->ed_aliquota_iss);
        ADD_FAILURE() << "5,01 accepted";
    } catch (const EcxEditValidationError &e) {
        EXPECT_EQ(e.Message(), TFCadServicos::MsgAliquotaIssMaxima);
    }
    // Left with 5,01, or saved with it: the law's text goes to the exception handler (the
    // program's shows it in a box) and nothing is written.
    TRecusasGravadas recusas;
    // Moving the focus in and out makes the editor validate itself. Setting the text alone did not
    // raise the refusal.
    form->ed_aliquota_iss->setFocus();
    form->ed_descricao->setFocus();
    EXPECT_EQ(recusas.Mensagens(), QStringList{TFCadServicos::MsgAliquotaIssMaxima});
    // Emptied so that the list after the save holds the refusal of the save and not the one from
    // leaving the editor.
    recusas.Limpar();
    // The remaining fields get acceptable values, which leaves the rate as the one reason to
    // refuse.
    form->ed_descricao->setText(QStringLiteral("CONSULTORIA"));
    form->ed_codigo_servico->setText(QStringLiteral("01.01"));
    form->ed_deduzir_inss->setCurrentIndex(1);
    form->ed_cobrar_taxa->setCurrentIndex(1);
    form->ed_irrf_deducao->setText(QStringLiteral("0"));
    const int antes = Contar(QStringLiteral("SELECT COUNT(*) FROM TB_SERVICO"));
    Salvar(*form);
    EXPECT_EQ(recusas.Mensagens(), QStringList{TFCadServicos::MsgAliquotaIssMaxima});
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_SERVICO")), antes);
}

// Covers a service from an empty insertion to the stored row: the starting values, the INSS
// reduction that depends on the choice before it, the refusal without an LC 116 item and the save
// with one.
TEST_F(CadastrosContribuinteTest, AServiceIsSavedOnlyWithItsLc116ItemAndWithTheInssRule)
{
    auto form = Abrir<TFCadServicos, TServico>(QStringLiteral("TFCadServicos"), QStringLiteral("TAB_SERV"), ModoPadraoCadastro);
    ASSERT_TRUE(form);
    // The rows come in description order, PANIFICAÇÃO before PROGRAMAÇÃO.
    // EditingAServiceKeepsItsLc116Item counts on this when it picks the second row.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")),
              (QStringList{QStringLiteral("PANIFICAÇÃO"), QStringLiteral("PROGRAMAÇÃO DE COMPUTADORES")}));
    EXPECT_FALSE(form->ed_inss_deducao->isEnabled());
    Grab(*form, QStringLiteral("servicos-navegacao.png"));

    form->btNovo->click();
    // A new service starts with the reduction at 0 and shows it. The text is checked too, because
    // an empty editor could also give 0.0 as its value.
    EXPECT_EQ(form->ed_reducao_base_calculo->Value(), 0.0);
    EXPECT_EQ(form->ed_reducao_base_calculo->text().isEmpty(), false);
    form->ed_descricao->setText(QStringLiteral("CONSULTORIA"));
    form->ed_aliquota_iss->setText(QStringLiteral("3,00"));
    form->ed_irrf_deducao->setText(QStringLiteral("0"));
    form->ed_cobrar_taxa->setCurrentIndex(1);

    // "N": the INSS reduction is neither typed nor required; "S": required.
    form->ed_deduzir_inss->setCurrentIndex(1);
    EXPECT_FALSE(form->ed_inss_deducao->isEnabled());
    EXPECT_EQ(TagDe(form->ed_inss_deducao), 0);
    form->ed_deduzir_inss->setCurrentIndex(0);
    EXPECT_TRUE(form->ed_inss_deducao->isEnabled());
    EXPECT_EQ(TagDe(form->ed_inss_deducao), 1);
    // The list names mandatory editors with nothing acceptable in them. The empty reduction is in
    // it under "S" and has to leave it when the choice goes back to "N".
    EXPECT_TRUE(form->CamposObrigatoriosInvalidos().contains(form->ed_inss_deducao));
    form->ed_deduzir_inss->setCurrentIndex(1);
    EXPECT_FALSE(form->CamposObrigatoriosInvalidos().contains(form->ed_inss_deducao));
    Grab(*form, QStringLiteral("servicos-insercao.png"));

    // Only the mask in the LC 116 editor: refused before the question, nothing written.
    const int antes = Contar(QStringLiteral("SELECT COUNT(*) FROM TB_SERVICO"));
    UI->Clear();
    // Clicked directly and not through Salvar, so no answer is waiting: the refusal has to come
    // before any question is asked, and then lead the user to the editor at fault.
    form->btSalvar->click();
    EXPECT_EQ(UI->Messages(), QStringList{TFCadServicos::MsgCodigoServicoObrigatorio});
    EXPECT_TRUE(UI->Shown(TScriptedUserInteraction::TKind::Question).empty());
    EXPECT_TRUE(form->ed_codigo_servico->hasFocus());
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_SERVICO")), antes);

    // With the item: the lookup binds it, the reductions are written as 0, never null.
    form->ed_codigo_servico->setText(QStringLiteral("01.01"));
    EXPECT_EQ(form->lb_servico_lcp116->text(), QStringLiteral("Análise e desenvolvimento de sistemas."));
    UI->Clear();
    Salvar(*form);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_SERVICO")), antes + 1) << qPrintable(UI->Messages().join('|'));
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_SERVICO FROM TB_SERVICO WHERE DESCRICAO = 'CONSULTORIA'")).toString(),
              QStringLiteral("01.01"));
    // A null column also converts to 0.0, so this line alone would not notice one. The isNull()
    // check after it tells the two apart.
    EXPECT_EQ(Value(QStringLiteral("SELECT INSS_DEDUCAO FROM TB_SERVICO WHERE DESCRICAO = 'CONSULTORIA'")).toDouble(), 0.0);
    EXPECT_FALSE(Value(QStringLiteral("SELECT INSS_DEDUCAO FROM TB_SERVICO WHERE DESCRICAO = 'CONSULTORIA'")).isNull());
    EXPECT_FALSE(form->ed_inss_deducao->isEnabled());
}

// Opens the LC 116 and CNAE lists in search-only mode, then has the form manager check each form
// class of this area against the connection. An empty list of findings is the expected result.
TEST_F(CadastrosContribuinteTest, TheInternalTablesListTheirRows)
{
    auto lcp = Abrir<TFCadTILCP116, TLcp116>(QStringLiteral("TFCadTILCP116"), QString(), ModoSomenteBuscaLista);
    ASSERT_TRUE(lcp);
    const QStringList codigos = Coluna(*lcp, QStringLiteral("viewCODIGO"));
    ASSERT_FALSE(codigos.isEmpty());
    // Sorts a copy of the codes and compares, so the test does not need to know the rows
    // themselves, just that they came in ascending order.
    QStringList ordenados = codigos;
    ordenados.sort();
    EXPECT_EQ(codigos, ordenados);
    Grab(*lcp, QStringLiteral("lcp116.png"));

    auto cnae = Abrir<TFCadTICNAE, TCnae>(QStringLiteral("TFCadTICNAE"), QString(), ModoSomenteBuscaLista);
    ASSERT_TRUE(cnae);
    const QStringList subclasses = Coluna(*cnae, QStringLiteral("viewSUBCLASSE"));
    ASSERT_FALSE(subclasses.isEmpty());
    // An empty QString equals a null one, so this finds either: rows without a subclass must not
    // be listed.
    EXPECT_FALSE(subclasses.contains(QString()));
    // The column exists in the view but stays hidden; ColumnByName finds it all the same.
    EXPECT_FALSE(cnae->view->Column(cnae->view->ColumnByName(QStringLiteral("viewATIVO"))).Visible);
    Grab(*cnae, QStringLiteral("cnae.png"));

    for (const QString &classe : {QStringLiteral("TFCadServicos"), QStringLiteral("TFCadTILCP116"), QStringLiteral("TFCadTICNAE"),
                                  QStringLiteral("TFCadTISituacaoCadastral"), QStringLiteral("TFCadTIMotivoSituacaoCadastral"),
                                  QStringLiteral("TFCadTIGenerica"), QStringLiteral("TFCadTomadores"),
                                  QStringLiteral("TFCadModelosCertidaoNegativa")})
        EXPECT_EQ(TFormManager::VerificarCadastro(classe, Connection()), QStringList()) << qPrintable(classe);
}

// Opens the form once for an ordinary user and once for the system user. The ID and TABELA columns
// follow the answer, while the description is visible to both.
TEST_F(CadastrosContribuinteTest, OnlyTheSystemUserSeesTheGenericTablesIdAndList)
{
    // The flag is set before the form is created, and each turn opens a new one.
    for (const bool sistema : {false, true}) {
        CadContribUsuarioSistema = sistema;
        auto form = Abrir<TFCadTIGenerica, TGenerica>(QStringLiteral("TFCadTIGenerica"), QString(), ModoSomenteBuscaLista);
        ASSERT_TRUE(form);
        for (const char *coluna : {"viewID", "viewTABELA"})
            EXPECT_EQ(form->view->Column(form->view->ColumnByName(QLatin1String(coluna))).Visible, sistema) << coluna;
        EXPECT_TRUE(form->view->Column(form->view->ColumnByName(QStringLiteral("viewDESCRICAO"))).Visible);
        EXPECT_TRUE(Coluna(*form, QStringLiteral("viewDESCRICAO")).contains(QStringLiteral("Microempresa (ME)")));
        if (sistema)
            Grab(*form, QStringLiteral("generica-sistema.png"));
    }
    // The flag is a global and outlives the fixture, so it goes back to the ordinary user for the
    // tests that follow.
    CadContribUsuarioSistema = false;
}

// Walks through the three types by index: 0 asks for a CPF, 1 for a CNPJ, and 2 is a foreign
// taker, with no number and a free address in place of the national page.
TEST_F(CadastrosContribuinteTest, AForeignTakerIsSavedWithoutNumberOrNationalAddress)
{
    auto form = Abrir<TFCadTomadores, TTomador>(QStringLiteral("TFCadTomadores"), QStringLiteral("TAB_TOMADOR"),
                                                ModoPadraoCadastro);
    ASSERT_TRUE(form);
    Grab(*form, QStringLiteral("tomadores-navegacao.png"));
    form->btNovo->click();
    // The number before the type: back to the type.
    ASSERT_EQ(form->ed_tipo->currentIndex(), -1);
    // Entering the number with no type chosen sends the focus back. The jump may come after
    // setFocus() has returned, hence the wait.
    form->ed_cpf_cnpj->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ed_tipo->hasFocus(); }, 2000));
    form->ed_tipo->setCurrentIndex(0);
    EXPECT_EQ(form->lb_cpf_cnpj->text(), QStringLiteral("CPF...:"));
    // A CPF typed under type 0 must not be carried over to the CNPJ. The comparison takes the
    // digits alone, because the mask's own characters remain in the text.
    form->ed_cpf_cnpj->setText(QStringLiteral("52998224725"));
    form->ed_tipo->setCurrentIndex(1);
    EXPECT_EQ(form->lb_cpf_cnpj->text(), QStringLiteral("CNPJ..:"));
    EXPECT_TRUE(TFuncoes::getSomenteNumeros(form->ed_cpf_cnpj->text()).isEmpty());
    form->ed_tipo->setCurrentIndex(2);
    EXPECT_FALSE(form->ed_cpf_cnpj->isEnabled());
    EXPECT_EQ(form->PageControlEndereco->currentWidget(), form->ENDERECO_ESTRANGEIRO);
    form->ed_nome->setText(QStringLiteral("JOHN SMITH"));
    form->ed_orgao_publico->setCurrentIndex(1);
    form->PageControlCadastro->setCurrentIndex(1);
    form->ed_endereco_estrangeiro->setText(QStringLiteral("10 DOWNING STREET, LONDON"));
    Grab(*form, QStringLiteral("tomadores-insercao.png"));
    Salvar(*form);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_TOMADOR WHERE TIPO = 'E'")), 1) << qPrintable(UI->Messages().join('|'));
    // toString() gives an empty text for a null as well, so either form of "no number" passes. The
    // street below has to be null.
    EXPECT_EQ(Value(QStringLiteral("SELECT CPF_CNPJ FROM TB_TOMADOR WHERE TIPO = 'E'")).toString(), QString());
    EXPECT_TRUE(Value(QStringLiteral("SELECT ID_LOGRADOURO FROM TB_TOMADOR WHERE TIPO = 'E'")).isNull());
    EXPECT_EQ(Value(QStringLiteral("SELECT ENDERECO_ESTRANGEIRO FROM TB_TOMADOR WHERE TIPO = 'E'")).toString(),
              QStringLiteral("10 DOWNING STREET, LONDON"));
}

// Follows the chain of the address page: the state opens the city, the city opens street and
// district, and the two lookups search within that city alone.
TEST_F(CadastrosContribuinteTest, TakerStreetAndDistrictLookupsAreFilteredOnTheCityTyped)
{
    // A second city with a street of its own: typed under Salvador it must not be found.
    QSqlQuery sql(SqlConnection().Database());
    // The new city is in BA too, so the state cannot tell the two apart. Street 3 belongs to it
    // and not to Salvador, whose id is 1.
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP) "
                                        "VALUES (2, '2910800', 'FEIRA DE SANTANA', 'BA', '44000')")));
    ASSERT_TRUE(sql.exec(QStringLiteral("INSERT INTO TB_LOGRADOURO (ID_LOGRADOURO, DESCRICAO, ID_LOGRADOURO_TIPO, ID_CIDADE) "
                                        "VALUES (3, 'GETÚLIO VARGAS', 2, 2)")));
    auto form = Abrir<TFCadTomadores, TTomador>(QStringLiteral("TFCadTomadores"), QStringLiteral("TAB_TOMADOR"),
                                                ModoPadraoCadastro);
    ASSERT_TRUE(form);
    auto *manager = TButtonEditManager::GetInstance().get();
    TPaginaEndereco &pagina = *form->ENDERECO_NACIONAL;
    form->btNovo->click();
    form->ed_tipo->setCurrentIndex(1);
    form->PageControlCadastro->setCurrentIndex(1);
    EXPECT_FALSE(pagina.ed_cidade->isEnabled());
    pagina.ed_uf->setCurrentIndex(TFCadTomadores::Ufs.indexOf(QStringLiteral("BA")));
    EXPECT_TRUE(pagina.ed_cidade->isEnabled());
    EXPECT_FALSE(pagina.ed_logradouro->isEnabled());

    pagina.ed_cidade->setText(QStringLiteral("2927408"));
    EXPECT_EQ(pagina.lb_cidade->text(), QStringLiteral("SALVADOR"));
    EXPECT_EQ(manager->Parametros(pagina.ed_cidade)->FTitulo, QStringLiteral("Selecione a Cidade"));
    EXPECT_EQ(manager->Parametros(pagina.ed_cidade)->FMensagem, QStringLiteral("Cidade não encontrada!"));
    EXPECT_TRUE(pagina.ed_logradouro->isEnabled());
    EXPECT_TRUE(pagina.ed_bairro->isEnabled());

    // Street 3 exists, but in the other city. The label stays empty, and further down the same "3"
    // is found once Feira de Santana is typed.
    pagina.ed_logradouro->setText(QStringLiteral("3"));
    EXPECT_TRUE(pagina.lb_logradouro->text().isEmpty()) << qPrintable(pagina.lb_logradouro->text());
    // The city travels as a bound value, never spliced into the statement.
    const TSqlCondition busca = manager->UltimaBusca();
    EXPECT_FALSE(busca.Text.contains(QStringLiteral("= 1)"))) << qPrintable(busca.Text);
    EXPECT_TRUE(busca.Params.contains(qMakePair(QStringLiteral("id_cidade_filtro"), QVariant(1)))) << qPrintable(busca.Text);
    pagina.ed_logradouro->setText(QStringLiteral("1"));
    EXPECT_EQ(pagina.lb_logradouro->text(), QStringLiteral("CHILE"));
    pagina.ed_bairro->setText(QStringLiteral("2"));
    EXPECT_EQ(pagina.lb_bairro->text(), QStringLiteral("BARRA"));
    for (const auto &[edit, titulo, mensagem] :
         {std::tuple{pagina.ed_logradouro, QStringLiteral("Selecione o Logradouro   [Filtro: Cidade = SALVADOR]"),
                     QStringLiteral("Logradouro não encontrado!")},
          std::tuple{pagina.ed_bairro, QStringLiteral("Selecione o Bairro   [Filtro: Cidade = SALVADOR]"),
                     QStringLiteral("Bairro não encontrado!")}}) {
        // The window title carries the name of the city now typed, so the user can see why the
        // list is short.
        EXPECT_EQ(manager->Parametros(edit)->FTitulo, titulo);
        EXPECT_EQ(manager->Parametros(edit)->FMensagem, mensagem);
    }
    Grab(*form, QStringLiteral("tomadores-endereco.png"));

    // The street form opened from the lookup starts on the typed city, unfiltered.
    TFCadLogradouros ruas;
    // Set to true beforehand, so that finding it false afterwards proves that the callback cleared
    // it.
    ruas.iniciar_com_filtro = true;
    // Calls the step that prepares the lookup's form directly, without opening that form on
    // screen.
    manager->Parametros(pagina.ed_logradouro)->ProcButtonEditOnBeforeClick(nullptr, &ruas);
    EXPECT_EQ(ruas.ibge_cidade, QStringLiteral("2927408"));
    EXPECT_FALSE(ruas.iniciar_com_filtro);

    // Another city clears street and district; a code that names no city leaves them closed.
    pagina.ed_cidade->setText(QStringLiteral("2910800"));
    EXPECT_EQ(pagina.lb_cidade->text(), QStringLiteral("FEIRA DE SANTANA"));
    EXPECT_TRUE(pagina.ed_logradouro->text().isEmpty());
    EXPECT_TRUE(pagina.ed_bairro->text().isEmpty());
    pagina.ed_logradouro->setText(QStringLiteral("3"));
    EXPECT_EQ(pagina.lb_logradouro->text(), QStringLiteral("GETÚLIO VARGAS"));
    pagina.ed_cidade->setText(QStringLiteral("1234567"));
    EXPECT_FALSE(pagina.ed_logradouro->isEnabled());
    EXPECT_FALSE(pagina.ed_bairro->isEnabled());
}

// One rule with its exception: a number belongs to a single taker, except the municipality's CNPJ,
// which its departments share. The repeated number is tried both on leaving the editor and on
// saving, and a malformed one last.
TEST_F(CadastrosContribuinteTest, OnlyTheMunicipalitysOwnCnpjMayBeSharedByTakers)
{
    auto form = Abrir<TFCadTomadores, TTomador>(QStringLiteral("TFCadTomadores"), QStringLiteral("TAB_TOMADOR"),
                                                ModoPadraoCadastro);
    ASSERT_TRUE(form);
    // The second turn repeats the number of the first. No message may appear, and two rows must be
    // there at the end.
    for (const QString &nome : {QStringLiteral("SECRETARIA DE SAÚDE"), QStringLiteral("SECRETARIA DE EDUCAÇÃO")}) {
        form->btNovo->click();
        PreencherTomadorJuridico(*form, CadContribCnpjMunicipio, nome);
        UI->Clear();
        Salvar(*form);
        EXPECT_EQ(UI->Messages(), QStringList()) << qPrintable(nome);
    }
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_TOMADOR WHERE CPF_CNPJ = '") + CadContribCnpjMunicipio +
                     QStringLiteral("'")),
              2);

    // Another taker's CPF: refused when the number is left and again when saving.
    form->btNovo->click();
    form->ed_tipo->setCurrentIndex(0);
    form->ed_nome->setText(QStringLiteral("OUTRA MARIA"));
    form->ed_cpf_cnpj->setText(QStringLiteral("52998224725"));
    UI->Clear();
    // The check runs when the editor is left, so the focus goes in and out. After the message it
    // returns to the number.
    form->ed_cpf_cnpj->setFocus();
    form->ed_nome->setFocus();
    EXPECT_EQ(UI->Messages(), QStringList{TFCadTomadores::MsgCpfCnpjExistente});
    EXPECT_TRUE(form->ed_cpf_cnpj->hasFocus());
    UI->Clear();
    const int antes = Contar(QStringLiteral("SELECT COUNT(*) FROM TB_TOMADOR"));
    Salvar(*form);
    EXPECT_EQ(UI->Messages(), QStringList{TFCadTomadores::MsgCpfCnpjExistente});
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_TOMADOR")), antes);

    // A number with wrong check digits.
    form->ed_cpf_cnpj->setText(QStringLiteral("52998224726"));
    UI->Clear();
    EXPECT_FALSE(form->ValidarCpfCnpj());
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("CPF inválido!")});
}

// Saves a public body with its manager, then edits it to "no". Closing the editors is not enough:
// the name and post already stored have to disappear from the row.
TEST_F(CadastrosContribuinteTest, APublicBodySwitchedToNoKeepsNoManager)
{
    auto form = Abrir<TFCadTomadores, TTomador>(QStringLiteral("TFCadTomadores"), QStringLiteral("TAB_TOMADOR"),
                                                ModoPadraoCadastro);
    ASSERT_TRUE(form);
    form->btNovo->click();
    EXPECT_FALSE(form->ed_gestor->isEnabled());
    PreencherTomadorJuridico(*form, QStringLiteral("11222333000181"), QStringLiteral("CÂMARA MUNICIPAL"));
    // PreencherTomadorJuridico leaves the choice at "no". Index 0 turns it to "yes", which opens
    // the manager's name and makes it mandatory.
    form->ed_orgao_publico->setCurrentIndex(0);
    EXPECT_TRUE(form->ed_gestor->isEnabled());
    EXPECT_EQ(TagDe(form->ed_gestor), 1);
    form->ed_gestor->setText(QStringLiteral("JOÃO"));
    form->ed_cargo->setText(QStringLiteral("PRESIDENTE"));
    Grab(*form, QStringLiteral("tomadores-insercao-dados.png"));
    form->PageControlCadastro->setCurrentIndex(1);
    Grab(*form, QStringLiteral("tomadores-insercao-endereco.png"));
    Salvar(*form);
    // ASSERT, since the second half edits this row and proves nothing unless the manager was
    // stored first.
    ASSERT_EQ(Value(QStringLiteral("SELECT GESTOR_NOME FROM TB_TOMADOR WHERE NOME = 'CÂMARA MUNICIPAL'")).toString(),
              QStringLiteral("JOÃO"))
        << qPrintable(UI->Messages().join('|'));

    // The taker just saved is still the current row, so the button opens that one.
    form->btEditar->click();
    form->ed_orgao_publico->setCurrentIndex(1);
    EXPECT_FALSE(form->ed_gestor->isEnabled());
    EXPECT_TRUE(form->ed_gestor->text().isEmpty());
    UI->Clear();
    Salvar(*form);
    EXPECT_EQ(UI->Messages(), QStringList());
    // Both columns have to be null, which an empty text would not be.
    EXPECT_TRUE(Value(QStringLiteral("SELECT GESTOR_NOME FROM TB_TOMADOR WHERE NOME = 'CÂMARA MUNICIPAL'")).isNull());
    EXPECT_TRUE(Value(QStringLiteral("SELECT GESTOR_CARGO FROM TB_TOMADOR WHERE NOME = 'CÂMARA MUNICIPAL'")).isNull());
}

// Checks the text a new model starts with and the link that restores it, once refused and once
// confirmed, before saving the restored model.
TEST_F(CadastrosContribuinteTest, ANewCertificateModelStartsFromTheDefaultText)
{
    auto form = Abrir<TFCadModelosCertidaoNegativa, TModeloCertidaoNegativa>(
        QStringLiteral("TFCadModelosCertidaoNegativa"), QStringLiteral("TAB_MODELO_CERTIDAO"), ModoPadraoCadastro);
    ASSERT_TRUE(form);
    Grab(*form, QStringLiteral("modelos-navegacao.png"));
    form->btNovo->click();
    EXPECT_EQ(form->ed_titulo->text(), QStringLiteral("MODELO PADRÃO"));
    // The editor holds one text and the default is a list of lines, so the text is split at the
    // line breaks to compare the two.
    EXPECT_EQ(form->ed_legislacao->toPlainText().split(QLatin1Char('\n')), TFCadModelosCertidaoNegativa::TextoPadrao);
    ASSERT_EQ(TFCadModelosCertidaoNegativa::TextoPadrao.size(), 3);
    EXPECT_TRUE(TFCadModelosCertidaoNegativa::TextoPadrao[0].startsWith(QStringLiteral("A {EMPRESA_NOME}, no uso")));
    Grab(*form, QStringLiteral("modelos-insercao.png"));

    form->ed_titulo->setText(QStringLiteral("MEU MODELO"));
    // Own title and text, so that a restore can be told from no change. After "No" both must still
    // be there.
    form->ed_legislacao->setPlainText(QStringLiteral("texto"));
    UI->AnswerQuestion(false);
    form->lb_certidao_restaurar_texto_padraoClick();
    ASSERT_EQ(UI->Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    EXPECT_EQ(UI->Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Restaurar o texto padrão da certidão negativa?"));
    // The question offers "Yes" as its default button.
    EXPECT_EQ(UI->Shown(TScriptedUserInteraction::TKind::Question)[0].Default, bYes);
    EXPECT_EQ(form->ed_titulo->text(), QStringLiteral("MEU MODELO"));
    EXPECT_EQ(form->ed_legislacao->toPlainText(), QStringLiteral("texto"));
    UI->AnswerQuestion(true);
    form->lb_certidao_restaurar_texto_padraoClick();
    // "Yes" replaces the title along with the text, so "MEU MODELO" is gone.
    EXPECT_EQ(form->ed_titulo->text(), QStringLiteral("MODELO PADRÃO"));
    Salvar(*form);
    // The model the fixture brings and the one saved here.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_MODELO_CERTIDAO_NEGATIVA")), 2) << qPrintable(UI->Messages().join('|'));
}

// Takes the road of the user: the menu item is available, it opens a form of the expected class,
// the listing has rows, and the insertion button is there for the registries but not for the two
// read-only tables.
TEST_F(CadastrosContribuinteTest, TheFormsOpenFromTheirMenuItems)
{
    struct TItemMenuContrib {
        const char *Item;
        const char *Classe;
        const char *Figura;
        // Whether the item's form offers btNovo. Those that do are also opened in insertion and
        // cancelled.
        bool Insere;
    };
    const TItemMenuContrib itens[] = {
        {"MenuServicos", "TFCadServicos", "menu-servicos", true},
        {"MenuTomadores", "TFCadTomadores", "menu-tomadores", true},
        {"MenuTabelaModelosCertidaoNegativa", "TFCadModelosCertidaoNegativa", "menu-modelos", true},
        {"MenuTabelaCNAE", "TFCadTICNAE", "menu-cnae", false},
        {"MenuListaLCP116", "TFCadTILCP116", "menu-lcp116", false},
    };
    // This fixture has no MDI window of its own, so the test builds one. It is local and must
    // outlive the forms opened in it.
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    area->setViewMode(QMdiArea::TabbedView);
    janela.setCentralWidget(area);
    janela.resize(1000, 700);
    TFormManager::GetInstance()->SetMdiArea(area);
    janela.show();
    TMenuPrincipal menu;
    // The permissions are applied before the loop asks whether an item is available.
    menu.AplicarPermissoesMenu();
    for (const TItemMenuContrib &item : itens) {
        EXPECT_TRUE(menu.Disponivel(QLatin1String(item.Item))) << item.Item;
        menu.ExecutarItemMenu(QLatin1String(item.Item));
        TFTarvikUIBaseCadastro *form = nullptr;
        // The menu call returns no form, so it is looked up among the open ones by its class name.
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (QLatin1String(aberto->metaObject()->className()) == QLatin1String(item.Classe))
                form = qobject_cast<TFTarvikUIBaseCadastro *>(aberto);
        ASSERT_TRUE(form) << item.Item;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        EXPECT_GT(form->Logica().QuantidadeLinhas(), 0) << item.Item;
        Grab(janela, QLatin1String(item.Figura) + QStringLiteral("-navegacao.png"));
        EXPECT_EQ(form->btNovo->isVisible(), item.Insere) << item.Item;
        if (item.Insere) {
            form->btNovo->click();
            Grab(janela, QLatin1String(item.Figura) + QStringLiteral("-insercao.png"));
            // Cancelling an insertion asks for confirmation. Answered here, the form goes back to
            // browsing and has nothing left to ask when it is closed at the end.
            UI->AnswerQuestion(true);
            form->Logica().btCancelarClick();
        }
    }
    EXPECT_EQ(UI->Messages(), QStringList());
    for (QWidget *aberto : TFormManager::GetInstance()->Forms())
        aberto->close();
    // The area is destroyed with the local window at the end of the test, so the form manager, a
    // singleton, must not keep it.
    TFormManager::GetInstance()->SetMdiArea(nullptr);
}

// A heading of the list ("01") does not fill the editor's mask and the lookup does not find it:
// saving the service unchanged keeps its item all the same.
TEST_F(CadastrosContribuinteTest, EditingAServiceKeepsItsLc116Item)
{
    auto form = Abrir<TFCadServicos, TServico>(QStringLiteral("TFCadServicos"), QStringLiteral("TAB_SERV"), ModoPadraoCadastro);
    ASSERT_TRUE(form);
    // The rows in description order: the second is the service with an item.
    form->grid->setFocus();
    // Rows count from 0, so 1 is the second.
    form->Logica().SetLinhaAtual(1);
    form->btEditar->click();
    EXPECT_EQ(form->ed_descricao->text(), QStringLiteral("PROGRAMAÇÃO DE COMPUTADORES"));
    // The dot comes from the mask, not from the table: the stored code is "01", and the save must
    // write neither "01." nor an empty value.
    EXPECT_EQ(form->ed_codigo_servico->text(), QStringLiteral("01."));
    UI->Clear();
    Salvar(*form);
    EXPECT_EQ(UI->Messages(), QStringList());
    EXPECT_EQ(Value(QStringLiteral("SELECT CODIGO_SERVICO FROM TB_SERVICO WHERE ID_SERVICO = 1")).toString(), QStringLiteral("01"));
}

// Runs the same checks on both forms, after giving each a first row with the address
// VerificarPaginaEndereco expects: street 1, district 1, complement "SALA 1".
TEST_F(CadastrosContribuinteTest, TaxpayersAndTakersShareOneAddressPage)
{
    QSqlQuery sql(SqlConnection().Database());
    ASSERT_TRUE(sql.exec(QStringLiteral("UPDATE TB_CONTRIBUINTE SET ID_LOGRADOURO = 1, ID_BAIRRO = 1, CEP = '40020000', "
                                        "ENDERECO_COMPLEMENTO = 'SALA 1' WHERE ID_CONTRIBUINTE = 1")));
    // The name begins with AAA so that the taker comes first in the listing, the row the shared
    // check edits. Its id is taken from the generator, so that later insertions do not meet it.
    ASSERT_TRUE(sql.exec(QStringLiteral(
        "INSERT INTO TB_TOMADOR (ID_TOMADOR, TIPO, NOME, ID_LOGRADOURO, ENDERECO_NUMERO, ENDERECO_COMPLEMENTO, ID_BAIRRO, "
        "CEP, CPF_CNPJ, ORGAO_PUBLICO) VALUES (GEN_ID(TB_TOMADOR_PK, 1), 'J', 'AAA TOMADOR', 1, '10', 'SALA 1', 1, "
        "'40020000', '11222333000181', 'N')")))
        << qPrintable(sql.lastError().text());
    {
        // The shared check is the same code for both forms, and the trace says which of them a
        // failure belongs to.
        SCOPED_TRACE("taxpayers");
        VerificarPaginaEndereco<TFCadContribuintes, TContribuinte>(
            QStringLiteral("TFCadContribuintes"), QStringLiteral("TAB_CONTRIB"), QStringLiteral("TB_CONTRIBUINTE"),
            [](TFCadContribuintes &AForm) {
                // The row may have no value here, which shows as a negative index. It is filled
                // only in that case, so an existing choice is left alone.
                if (AForm.ed_autonomo->currentIndex() < 0)
                    AForm.ed_autonomo->setCurrentIndex(1);
            });
    }
    {
        SCOPED_TRACE("takers");
        VerificarPaginaEndereco<TFCadTomadores, TTomador>(QStringLiteral("TFCadTomadores"), QStringLiteral("TAB_TOMADOR"),
                                                          QStringLiteral("TB_TOMADOR"), [](TFCadTomadores &) {});
    }
}
