// The account screens on copies of the shared fixture, "admin" logged in through the real login:
// the users and groups registry forms, the change-password dialog and the group permission tree,
// each opened from its "Controle de Acesso" menu item.

#include "KlvFixture.h"
#include "ShellTestSupport.h"
#include "TestDesktopDatabase.h"
#include "TestFormManagerWindow.h"
#include "TestPictures.h"

#include "DataService.Interfaces.h"
#include "Entidades.Security.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ListingView.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "UFAlterarSenha.h"
#include "UFCadGrupos.h"
#include "UFCadUsuarios.h"
#include "UFPermissoesGrupos.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "uPermissoes.h"
#include "uShellFormsRegistrar.h"
#include "uShellRegistrar.h"
#include "uConnectionManager.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class TContasControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// The fixture's salt with few digest rounds, so that the tests stay quick.
TCoreSettings contasConfiguracao()
{
    // This is a copy, so the active settings stay as they are until SetUp hands the result to its
    // guard. Whatever is not assigned here keeps the value CoreSettings() had.
    TCoreSettings settings = CoreSettings();
    settings.PasswordIterations = 1000;
    return settings;
}

const QString ContasSalvarDados = QStringLiteral("Salvar os Dados?");

// Base of the account screen tests. SetUp rewires the global container to the fixture's
// connection, replaces user interaction with a script and logs "admin" in; TearDown undoes this,
// because the container and several settings are shared by the whole process. A test queues its
// answers with Ui->AnswerQuestion before the click that asks, then reads Ui->Messages for what was
// shown and queries the table for what was stored.
class ContasTest : public TFormManagerWindowTestOf<KlvFixtureTest> {
protected:
    void SetUp() override
    {
        TFormManagerWindowTestOf<KlvFixtureTest>::SetUp();
        // Held until TearDown resets it, so the same settings cover the login below and each
        // digest made by the forms during the test.
        Configuracao = std::make_unique<TCoreSettingsGuard>(contasConfiguracao());
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The container is global and outlives the test, so a controller registered earlier in the
        // same process is left in place.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TContasControlador>(); },
                                                                      TLifetime::Singleton);
        // The lambda resolves on each call instead of keeping one connection, so it follows the
        // IDBConnection registration in force at that moment.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        // The login looks for the configured database file; the connection itself is the fixture's.
        { TArquivoINI ini; }
        // The file is created empty and closed again at the end of SetUp. Only its presence at
        // this path matters here, as no data is written to it.
        QDir().mkpath(Home.FilePath(QStringLiteral("dados")));
        QFile marcador(Home.FilePath(QStringLiteral("dados/klv.fdb")));
        ASSERT_TRUE(marcador.open(QIODevice::WriteOnly));
        RegisterShellClasses();
        RegisterDataAccessClasses();
        // The access control, permission tree, managers and log are singletons, so a test and the
        // form it drives work on the same logged-in user. Users, logins and services are
        // registered with the default lifetime instead.
        TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IAccessControl>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IPermissionTree>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IUserManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IGroupManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IUser>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IUserLogin>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IUsuarioService>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IGrupoService>(TRegistrationLifetimeType::rmDefault);
        // A user manager of its own per test: nobody logged in yet.
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TUserManager)), TLifetime::Singleton);
        RegisterShellForms();
        // Must exist before the login, which can already show messages or ask a question; without
        // the script a real dialog would wait for someone to press a button.
        Ui = std::make_unique<TScriptedUserInteraction>();
        // A failed login ends SetUp here. A derived SetUp still regains control afterwards and has
        // to look at HasFatalFailure itself.
        ASSERT_TRUE(Manager()->RealizarLogin(QStringLiteral("admin"), QStringLiteral("admin123")));
        // Drops whatever the login left in the script, so a test can compare Messages() with an
        // exact list.
        Ui->Clear();
    }
    // The order matters: forms close while the scripted interaction can still answer them, the
    // settings go back afterwards, and the base fixture is taken down last because the steps
    // before it may still use the connection.
    void TearDown() override
    {
        // A form left inserting or editing asks before it closes.
        for (size_t i = 0; i < TFormManager::GetInstance()->Forms().size(); ++i)
            Ui->AnswerQuestion(true);
        // One "yes" per open form was queued above, before the first close, since a question is
        // asked from inside close() and needs its answer ready.
        for (QWidget *form : TFormManager::GetInstance()->Forms())
            form->close();
        Ui.reset();
        // This setting is static and so survives the manager of this test; it is emptied here so
        // that the next test does not inherit it.
        TUserManager::DefinirTelas({});
        Configuracao.reset();
        // The shell's own connection services again, for the tests that run after these in-process.
        if (GlobalContainer().HasRegistration<TConnectionManager>()) {
            // Replaces the registration that pointed at the fixture's connection. With the
            // per-thread lifetime each thread gets its own connection from the manager.
            GlobalContainer().RegisterFactory<IDBConnection>(
                [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
            TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        } else {
            // Without a connection manager there is nothing to go back to, so the provider is
            // removed rather than left resolving a connection that belongs to this test.
            TFuncoes::SetConnectionProvider(nullptr);
        }
        TFormManagerWindowTestOf<KlvFixtureTest>::TearDown();
    }

    // Goes through the access control on every call, so the test sees the manager that the access
    // control holds at that moment, including its logged user.
    static std::shared_ptr<IUserManager> Manager() { return GlobalContainer().Resolve<IAccessControl>()->UserManager(); }

    // Runs one statement in a transaction of its own and commits it at once, so that the forms
    // find the change when they read. Parameter keys are written without the colon: the key "G"
    // fills ":G" in the statement.
    void Executar(const QString &ASql, const QVariantMap &AParametros = {})
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << ASql;
        for (auto it = AParametros.begin(); it != AParametros.end(); ++it)
            query->setParamValue(it.key(), it.value());
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }
    QString Texto(const QString &ASql) { return Value(ASql).toString(); }

    // A registry form opened by its menu item as a tab, its listing read.
    template <class F> F *AbrirPeloMenu(const QString &AItem)
    {
        // A disabled item is recorded as a failure but does not stop the helper, which goes on to
        // show whether the form opens anyway.
        EXPECT_TRUE(Menu.Disponivel(AItem));
        Menu.Clicar(AItem);
        // The form just opened is taken to be the last one in the manager's list. If a form of the
        // same kind is already open the menu brings that one back, so a test that wants a fresh
        // form closes the old one first.
        const auto forms = TFormManager::GetInstance()->Forms();
        F *form = forms.empty() ? nullptr : dynamic_cast<F *>(forms.back());
        EXPECT_TRUE(form);
        // Null means that nothing opened or that the item opened another class. Callers must check
        // the pointer with ASSERT_TRUE before using it.
        if (!form)
            return nullptr;
        // The listing is read while the event loop runs, so the wait asks for both conditions,
        // nothing loading and the list open, for at most ten seconds. Reading the grid earlier
        // could find it without rows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->Logica().ListaAberta(); }, 10000));
        return form;
    }
    // Collects the displayed text of one column, top row first, so comparing the result also
    // checks the sort order. The column is looked up by its view name, such as "viewUSUARIO", and
    // the position of a text in the result is its row number in the grid.
    static QStringList ColunaDoGrid(TFTarvikUIBaseCadastro &AForm, const QString &AColuna)
    {
        QStringList textos;
        const int indice = AForm.view->ColumnByName(AColuna);
        QAbstractItemModel *modelo = AForm.grid->Model();
        for (int linha = 0; linha < modelo->rowCount(); ++linha)
            textos << modelo->index(linha, indice).data().toString();
        return textos;
    }
    static void IrParaLinha(TFTarvikUIBaseCadastro &AForm, const QString &AColuna, const QString &AValor)
    {
        // The match is exact and case-sensitive, and the first equal row wins. A value that is not
        // listed gives -1, and the assertion then leaves only this helper: the calling test
        // records the failure and continues.
        const int linha = ColunaDoGrid(AForm, AColuna).indexOf(AValor);
        ASSERT_GE(linha, 0) << AValor.toStdString();
        AForm.grid->SetCurrentRow(linha);
        // Lets the form react to the new current row before the caller presses a button that acts
        // on it.
        QCoreApplication::processEvents();
    }
    // Only adds check marks. Items already checked stay checked, so successive calls accumulate,
    // and a name that is not in the list is ignored without a failure.
    static void Marcar(TCheckListBox &ALista, const QStringList &ANomes)
    {
        for (int i = 0; i < ALista.count(); ++i)
            if (ANomes.contains(ALista.item(i)->text()))
                ALista.item(i)->setCheckState(Qt::Checked);
    }
    // A user's name, e-mail, phone and password typed in the users form.
    static void Preencher(TFCadUsuarios &AForm, const QString &ASenha)
    {
        // The login name is left out on purpose of the call: tests type it themselves with key
        // events. Each setText replaces the whole content, so an empty ASenha leaves both password
        // editors blank.
        AForm.ed_nome->setText(QStringLiteral("ANA MARIA"));
        AForm.edEmail->setText(QStringLiteral("ana@salvador.ba.gov.br"));
        AForm.edTelefone->setText(QStringLiteral("71999998888"));
        AForm.ed_senha1->setText(ASenha);
        AForm.ed_senha2->setText(ASenha);
    }

    std::unique_ptr<TCoreSettingsGuard> Configuracao;
    // As a member it is built before SetUp runs, so the install folder is already in place when
    // the INI file and the database marker are created.
    TInstallFolderGuard Home;
    std::unique_ptr<TScriptedUserInteraction> Ui;
    TMenuPrincipal Menu;
};

TEST_F(ContasTest, AnOrdinaryUserSeesNoSystemRowsAndCannotTypeAHashInTheName)
{
    // Neither 'x' nor '-' is a computed digest, so this row is not meant for a login. It is there
    // to be listed, and further down the test makes it the logged user directly.
    Executar(QStringLiteral("INSERT INTO TB_ACESSO_USUARIOS (USUARIO, NOME, SENHA, GRUPOS, SITUACAO, PROXIMO_ACESSO, "
                            "ALTERAR_SENHA, HASH) VALUES ('#SUPORTE', 'SUPORTE', 'x', 'ADMIN', 'A', 'N', 'N', '-')"));
    auto *form = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Usuários"));
    // "#SUPORTE" is in the table but missing from the list, because "admin" is an ordinary user:
    // names starting with # belong to system users.
    EXPECT_EQ(ColunaDoGrid(*form, QStringLiteral("viewUSUARIO")), (QStringList{"admin", "caixa"}));
    // Every group listed, in order.
    ASSERT_EQ(form->ed_grupos->count(), 2);
    EXPECT_EQ(form->ed_grupos->item(0)->text(), QStringLiteral("ADMIN"));
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("usuarios-lista.png"))));

    form->btNovo->click();
    EXPECT_EQ(form->Logica().State(), insert);
    EXPECT_TRUE(form->ed_usuario->isEnabled());
    EXPECT_TRUE(form->ed_usuario->hasFocus());
    // Values a new record starts with: active, and both password combos on yes. No group is
    // ticked, so the choice is left to whoever fills the form.
    EXPECT_EQ(form->ed_situacao->currentText(), QStringLiteral("A - Ativo"));
    EXPECT_EQ(form->ed_proximo_acesso->currentText(), QStringLiteral("S - Sim"));
    EXPECT_EQ(form->ed_alterar_senha->currentText(), QStringLiteral("S - Sim"));
    EXPECT_TRUE(form->ed_grupos->CheckedItems().isEmpty());
    // Typed as key events so that the editor's own handling applies: "#x" becomes "#X". The # is
    // accepted while typing and refused only on saving.
    QTest::keyClicks(form->ed_usuario, QStringLiteral("#x"));
    EXPECT_EQ(form->ed_usuario->text(), QStringLiteral("#X"));
    Preencher(*form, QStringLiteral("s3nha"));
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("usuarios-inclusao.png"))));
    form->btSalvar->click();
    // No answer was queued, since the refusal comes before the save question. The focus returns to
    // the offending editor with the form still inserting.
    EXPECT_EQ(Ui->Messages(), QStringList{"O caractere # não é permitido no nome do usuário!"});
    EXPECT_TRUE(form->ed_usuario->hasFocus());
    // The count is unchanged: "admin" and "caixa" from the fixture plus the "#SUPORTE" row
    // inserted above.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS")).toInt(), 3);

    // A system user logged in lists them and may name one (the menu would bring the open form
    // back: it is closed first).
    Ui->AnswerQuestion(true);
    form->btCancelar->click();
    form->close();
    // Closing is completed through the event loop. Until the manager's list is empty, the menu
    // item could bring back the old form, whose listing was read for "admin".
    ASSERT_TRUE(QTest::qWaitFor([&] { return TFormManager::GetInstance()->Forms().empty(); }, 10000));
    // Sets the logged user without a password check, which the made-up SENHA of this row would not
    // pass.
    Manager()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
    auto *sistema = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(sistema);
    // The same table now gives three rows, with "#SUPORTE" sorted first.
    EXPECT_EQ(ColunaDoGrid(*sistema, QStringLiteral("viewUSUARIO")), (QStringList{"#SUPORTE", "admin", "caixa"}));
    Ui->Clear();
    sistema->btNovo->click();
    QTest::keyClicks(sistema->ed_usuario, QStringLiteral("#NOVO"));
    Preencher(*sistema, QStringLiteral("s3nha"));
    // Gives the new user a group, which is then read back from the GRUPOS column.
    Marcar(*sistema->ed_grupos, {"CAIXA"});
    Ui->AnswerQuestion(true);
    sistema->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    EXPECT_EQ(Texto(QStringLiteral("SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = '#NOVO'")), QStringLiteral("CAIXA"));
}

TEST_F(ContasTest, ANewUserIsStoredWithItsGroupsInListOrderAndASaltedPasswordAndLogsIn)
{
    auto *form = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(form);
    form->btNovo->click();
    QTest::keyClicks(form->ed_usuario, QStringLiteral("ana"));
    Preencher(*form, QStringLiteral("s3nha"));
    // Ticked in the opposite order of the list.
    Marcar(*form->ed_grupos, {"CAIXA"});
    // Ticking CAIXA first and ADMIN second must not show in the stored text: the value is built by
    // walking the list from top to bottom, which gives "ADMIN|CAIXA".
    Marcar(*form->ed_grupos, {"ADMIN"});
    // The user's own choice does not count for another user's new password.
    form->Vinculos().Of(form->ed_proximo_acesso)->Mostrar(QStringLiteral("N"));
    Ui->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    // The typed password does not stay in the editor once the record is saved.
    EXPECT_TRUE(form->ed_senha1->text().isEmpty());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")).toInt(), 1);
    EXPECT_EQ(Texto(QStringLiteral("SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")), QStringLiteral("ADMIN|CAIXA"));
    // The combo was set to "N" just before saving, yet "S" is stored: a password given to someone
    // else has to be changed at the next login.
    EXPECT_EQ(Texto(QStringLiteral("SELECT PROXIMO_ACESSO FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")), QStringLiteral("S"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT SITUACAO FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")), QStringLiteral("A"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT FONE FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")), QStringLiteral("71999998888"));
    // The stored text is salted, so it cannot be compared with a fixed value. The prefix shows
    // which scheme was used, and Verificar shows that the typed password belongs to it.
    const QString senha = Texto(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'"));
    EXPECT_TRUE(senha.startsWith(QStringLiteral("pbkdf2-sha256$"))) << senha.toStdString();
    // pmMatch stands for the current scheme; a password stored in the old form gives pmLegacyMatch
    // instead, as the test of the password dialog shows.
    EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("s3nha"), senha), TPasswordMatch::pmMatch);

    // The login passes the row hash, asks for the due change and opens the dialog for ANA.
    QPointer<TFAlterarSenha> visto;
    // RealizarLogin blocks while the dialog is open, so the steps that drive it are scheduled
    // beforehand. The timer fires from the dialog's own event loop; the captured locals are still
    // alive because the login has not returned by then.
    QTimer::singleShot(0, [&] {
        visto = qobject_cast<TFAlterarSenha *>(QApplication::activeModalWidget());
        // If another window, or none, is modal at this point the dialog is not touched, and the
        // checks after the login report the difference.
        if (!visto)
            return;
        EXPECT_EQ(visto->lb_usuario->text(), QStringLiteral("ANA"));
        visto->ed_senha_atual->setText(QStringLiteral("s3nha"));
        visto->ed_senha1->setText(QStringLiteral("nova-senha"));
        visto->ed_senha2->setText(QStringLiteral("nova-senha"));
        // A successful change closes the dialog, which ends its event loop and lets the login go
        // on.
        visto->bt_alterar->click();
    });
    Ui->Clear();
    // Answers the question about the due change with yes; it has to be queued before the login
    // starts.
    Ui->AnswerQuestion(true);
    ASSERT_TRUE(Manager()->RealizarLogin(QStringLiteral("ANA"), QStringLiteral("s3nha")));
    // The login may already have destroyed the dialog, in which case the QPointer is null;
    // otherwise it must at least be hidden.
    EXPECT_TRUE(visto.isNull() || !visto->isVisible());
    EXPECT_EQ(Ui->Messages(), QStringList{"Senha alterada com sucesso!"});
    EXPECT_EQ(Manager()->UsuarioLogado()->getUsuario(), QStringLiteral("ANA"));
    // The change clears the pending request, so the login below needs neither a queued answer nor
    // a dialog.
    EXPECT_EQ(Texto(QStringLiteral("SELECT PROXIMO_ACESSO FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'ANA'")), QStringLiteral("N"));
    // Passing again with the new password shows that the row hash was renewed together with the
    // password, since a stale hash would be refused.
    ASSERT_TRUE(Manager()->RealizarLogin(QStringLiteral("ANA"), QStringLiteral("nova-senha")));
}

TEST_F(ContasTest, EditingWithoutAPasswordKeepsItAndRehashesARowChangedInTheDatabase)
{
    // Kept to prove later that saving without a typed password leaves the stored digest exactly as
    // it was.
    const QString senhaAntes = Texto(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'"));
    // Changes the groups behind the program's back, so the HASH column no longer fits the row. The
    // login below must refuse it even though the password is right.
    Executar(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET GRUPOS = 'CAIXA|ADMIN' WHERE USUARIO = 'caixa'"));
    // A separate manager, so that this attempt does not disturb "admin", who stays logged in
    // through the shared one.
    auto outro = std::make_shared<TUserManager>();
    EXPECT_THROW(outro->RealizarLogin(QStringLiteral("caixa"), QStringLiteral("caixa123")), EInvalidUserHash);

    auto *form = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(form);
    IrParaLinha(*form, QStringLiteral("viewUSUARIO"), QStringLiteral("caixa"));
    form->btEditar->click();
    EXPECT_EQ(form->Logica().State(), edit);
    // The login name identifies the row and is locked while editing, so the focus starts on the
    // name instead.
    EXPECT_FALSE(form->ed_usuario->isEnabled());
    EXPECT_TRUE(form->ed_nome->hasFocus());
    // The row holds "CAIXA|ADMIN", but the ticked items come back in the order of the list.
    EXPECT_EQ(form->ed_grupos->CheckedItems(), (QStringList{"ADMIN", "CAIXA"}));
    EXPECT_TRUE(form->ed_senha1->text().isEmpty());
    // Blanks around the address are not stored.
    form->edEmail->setText(QStringLiteral(" caixa@salvador.ba.gov.br  "));
    // The editor itself keeps the blanks; this makes sure that the trimmed address found below is
    // the work of the save and not of setText.
    ASSERT_EQ(form->edEmail->text(), QStringLiteral(" caixa@salvador.ba.gov.br  "));
    form->edTelefone->setText(QStringLiteral("7133334444"));
    Ui->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    EXPECT_EQ(Texto(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")), senhaAntes);
    EXPECT_EQ(Texto(QStringLiteral("SELECT FONE FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")), QStringLiteral("7133334444"));
    EXPECT_EQ(Texto(QStringLiteral("SELECT EMAIL FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")),
              QStringLiteral("caixa@salvador.ba.gov.br"));
    // The hand-written order "CAIXA|ADMIN" is replaced by the list order on saving, although no
    // tick was changed.
    EXPECT_EQ(Texto(QStringLiteral("SELECT GRUPOS FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")), QStringLiteral("ADMIN|CAIXA"));
    // Its own row: no password typed, the combo's value kept.
    EXPECT_EQ(Texto(QStringLiteral("SELECT PROXIMO_ACESSO FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")), QStringLiteral("N"));
    // The row refused at the start of the test is accepted now: saving calculated its hash again,
    // and the old password still works.
    EXPECT_TRUE(std::make_shared<TUserManager>()->RealizarLogin(QStringLiteral("caixa"), QStringLiteral("caixa123")));
}

TEST_F(ContasTest, PasswordRulesOfTheUsersForm)
{
    auto *form = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(form);
    // A new user must get a password, typed the same twice.
    form->btNovo->click();
    QTest::keyClicks(form->ed_usuario, QStringLiteral("BETO"));
    Preencher(*form, QString());
    Marcar(*form->ed_grupos, {"CAIXA"});
    // No answer is queued for this save or the next, as both must be refused before the form asks
    // whether to save.
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{"É necessário informar uma senha para o usuário!"});
    EXPECT_TRUE(form->ed_senha1->hasFocus());
    Ui->Clear();
    form->ed_senha1->setText(QStringLiteral("abc"));
    form->ed_senha2->setText(QStringLiteral("abd"));
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{"As senhas não conferem!"});
    // After a mismatch both editors are emptied, because it is unknown which of the two was
    // mistyped.
    EXPECT_TRUE(form->ed_senha1->text().isEmpty());
    EXPECT_TRUE(form->ed_senha2->text().isEmpty());
    // Neither refused save may have left a row behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'BETO'")).toInt(), 0);
    form->btCancelar->click();

    // A new password for another user forces the change at his next login; for oneself it does not.
    const struct {
        // "caixa" is another user and must end with "S"; "admin" is the one logged in and must end
        // with "N".
        QString Usuario;
        QString ProximoAcesso;
    } casos[] = {{QStringLiteral("caixa"), QStringLiteral("S")}, {QStringLiteral("admin"), QStringLiteral("N")}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Usuario.toStdString());
        Ui->Clear();
        // The save of the previous round reloads the listing. Looking for a row in the middle of
        // that could miss it or lose the selection.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));
        IrParaLinha(*form, QStringLiteral("viewUSUARIO"), caso.Usuario);
        form->btEditar->click();
        form->edEmail->setText(QStringLiteral("conta@salvador.ba.gov.br"));
        form->edTelefone->setText(QStringLiteral("71999990000"));
        form->ed_senha1->setText(QStringLiteral(" outra "));
        form->ed_senha2->setText(QStringLiteral(" outra "));
        // Each round saves once and so needs one answer; Clear at the top of the loop starts the
        // next round without leftovers.
        Ui->AnswerQuestion(true);
        form->btSalvar->click();
        EXPECT_EQ(Ui->Messages(), QStringList{});
        IQueryPtr q = TFireDacQuery::New(Connection());
        // Both columns are read in one query, so the digest and the flag come from the same state
        // of the row. Field 0 is SENHA and field 1 is PROXIMO_ACESSO.
        q->SQL() << QStringLiteral("SELECT SENHA, PROXIMO_ACESSO FROM TB_ACESSO_USUARIOS WHERE USUARIO = :U");
        q->setParamValue(QStringLiteral("U"), caso.Usuario);
        q->Open();
        // The password exactly as typed, blanks included.
        EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral(" outra "), q->Fields()[0].AsString()), TPasswordMatch::pmMatch);
        // The rule depends on whose row it is, since the same password was typed for both users.
        EXPECT_EQ(q->Fields()[1].AsString(), caso.ProximoAcesso);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando(); }, 10000));
    }
}

TEST_F(ContasTest, TheLoggedUserCannotBeDeletedAnotherUserCan)
{
    auto *form = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(form);
    IrParaLinha(*form, QStringLiteral("viewUSUARIO"), QStringLiteral("admin"));
    // Nothing is queued for this click: the logged user is refused outright, so the confirmation
    // must not appear.
    form->btDeletar->click();
    EXPECT_EQ(Ui->Messages(),
              QStringList{"O usuário \"admin\" não pode ser excluído, pois ele está sendo usado no momento. Para apagá-lo, "
                          "entre com outro usuário que tenha privilégios administrativos."});
    // Tells a refusal apart from a question that was asked and declined.
    EXPECT_TRUE(Ui->Shown(TScriptedUserInteraction::TKind::Question).empty());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'admin'")).toInt(), 1);

    Ui->Clear();
    IrParaLinha(*form, QStringLiteral("viewUSUARIO"), QStringLiteral("caixa"));
    // For any other user the deletion is confirmed first, and the row goes only after this "yes".
    Ui->AnswerQuestion(true);
    form->btDeletar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'")).toInt(), 0);
}

TEST_F(ContasTest, OnlyOneAdministrativeGroupAndGroupsHashed)
{
    auto *form = AbrirPeloMenu<TFCadGrupos>(QStringLiteral("MenuGrupos"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Grupos"));
    EXPECT_EQ(ColunaDoGrid(*form, QStringLiteral("viewGRUPO")), (QStringList{"ADMIN", "CAIXA"}));
    // While browsing the key editor is locked; it opens for a new group only and stays locked when
    // an existing one is edited.
    EXPECT_FALSE(form->ed_grupo->isEnabled());
    form->btNovo->click();
    EXPECT_TRUE(form->ed_grupo->isEnabled());
    EXPECT_TRUE(form->ed_grupo->hasFocus());
    // Typed in lower case; the queries below find the row as 'CHEFIA'.
    QTest::keyClicks(form->ed_grupo, QStringLiteral("chefia"));
    form->ed_nome->setText(QStringLiteral("CHEFIA"));
    form->Vinculos().Of(form->ed_administrativo)->Mostrar(QStringLiteral("S"));
    form->btSalvar->click();
    // ADMIN already is the administrative group, so a second one with "S" is refused before any
    // question, and the focus goes to the combo to be corrected.
    EXPECT_EQ(Ui->Messages(), QStringList{"Não é permitido ter mais de 1 (um) grupo do tipo administrativo."});
    EXPECT_TRUE(form->ed_administrativo->hasFocus());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_GRUPOS")).toInt(), 2);

    // Not administrative: stored with its hash.
    Ui->Clear();
    form->Vinculos().Of(form->ed_administrativo)->Mostrar(QStringLiteral("N"));
    Ui->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    // The hash covers the key, the name and the administrative flag, so it is recalculated here
    // from the three values just entered.
    EXPECT_EQ(Texto(QStringLiteral("SELECT HASH FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'CHEFIA'")),
              TSecurityHash::CalcularHashGrupo(QStringLiteral("CHEFIA"), QStringLiteral("CHEFIA"), QStringLiteral("N")));
    // Waits for the third row as well as for the end of the loading, so that the next search runs
    // on the reloaded listing and not on the one from before the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Logica().Carregando() && form->grid->Model()->rowCount() == 3; }, 10000));

    // The administrative group itself is edited without the warning.
    Ui->Clear();
    IrParaLinha(*form, QStringLiteral("viewGRUPO"), QStringLiteral("ADMIN"));
    form->btEditar->click();
    EXPECT_FALSE(form->ed_grupo->isEnabled());
    // The group being edited must not be counted as the one already existing, otherwise ADMIN
    // could not be saved while keeping its "S".
    EXPECT_EQ(form->ed_administrativo->currentText(), QStringLiteral("S - Sim"));
    form->ed_nome->setText(QStringLiteral("ADMINISTRAÇÃO"));
    ASSERT_TRUE(form->grab().save(TestPicturePath(QStringLiteral("grupos-edicao.png"))));
    Ui->AnswerQuestion(true);
    form->btSalvar->click();
    EXPECT_EQ(Ui->Messages(), QStringList{});
    EXPECT_EQ(Texto(QStringLiteral("SELECT NOME FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'ADMIN'")), QStringLiteral("ADMINISTRAÇÃO"));
    // A new name changes the hash too. A save that wrote only NOME would leave the old value here
    // and fail.
    EXPECT_EQ(Texto(QStringLiteral("SELECT HASH FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'ADMIN'")),
              TSecurityHash::CalcularHashGrupo(QStringLiteral("ADMIN"), QStringLiteral("ADMINISTRAÇÃO"), QStringLiteral("S")));
}

TEST_F(ContasTest, ChangingThePasswordChecksEachStepInOrder)
{
    // "caixa" as the login loaded it: the legacy digest of "caixa123".
    const IUserPtr caixa = GlobalConfig().GenericDAO<TUsuario>(false)->Find(QVariant(QStringLiteral("caixa")));
    ASSERT_TRUE(caixa);
    TFAlterarSenha dialogo;
    dialogo.SetUsuario(caixa);
    dialogo.show();
    dialogo.activateWindow();
    // The focus checks below depend on it: hasFocus() is true only for a widget in the active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialogo));
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Alterar Senha de Usuário"));
    EXPECT_EQ(dialogo.lb_usuario->text(), QStringLiteral("caixa"));
    // Each row fails one check and passes those before it, so the rows follow the order of the
    // checks: blank current password, blank new one, confirmation that differs, wrong current
    // password, new equal to current. "nova" against "Nova" shows that the comparison is
    // case-sensitive. Foco is the editor that must receive the focus and belongs to the dialog
    // above.
    const struct {
        QString Atual, Nova, Confirmacao, Mensagem;
        QLineEdit *Foco;
    } casos[] = {
        {QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("Informe a senha atual!"), dialogo.ed_senha_atual},
        {QStringLiteral("caixa123"), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("Informe a nova senha!"), dialogo.ed_senha1},
        {QStringLiteral("caixa123"), QStringLiteral("nova"), QStringLiteral("Nova"), QStringLiteral("As senhas não conferem!"), dialogo.ed_senha2},
        {QStringLiteral("errada"), QStringLiteral("nova"), QStringLiteral("nova"), QStringLiteral("Senha atual não confere!"), dialogo.ed_senha_atual},
        {QStringLiteral("caixa123"), QStringLiteral("caixa123"), QStringLiteral("caixa123"),
         QStringLiteral("Por motivos de segurança, a nova senha deve ser diferente da atual!"), dialogo.ed_senha1},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Mensagem.toStdString());
        Ui->Clear();
        dialogo.ed_senha_atual->setText(caso.Atual);
        dialogo.ed_senha1->setText(caso.Nova);
        dialogo.ed_senha2->setText(caso.Confirmacao);
        // Called directly instead of through the button, so that the returned value can be checked
        // as well: false means that nothing was changed.
        EXPECT_FALSE(dialogo.ConfirmarAlteracao());
        EXPECT_EQ(Ui->Messages(), QStringList{caso.Mensagem});
        EXPECT_EQ(Ui->Shown().at(0).MessageKind, mtWarning);
        EXPECT_TRUE(caso.Foco->hasFocus());
        // A refusal must leave the dialog open so that the user can correct the entry.
        EXPECT_TRUE(dialogo.isVisible());
    }
    // The same-password refusal cleared both new editors.
    EXPECT_TRUE(dialogo.ed_senha1->text().isEmpty());
    EXPECT_TRUE(dialogo.ed_senha2->text().isEmpty());

    // Enter walks the editors and then changes: the current one trimmed matches the legacy digest.
    Ui->Clear();
    dialogo.ed_senha_atual->setText(QStringLiteral(" caixa123 "));
    // From here on the dialog is driven by the keyboard alone, which needs the focus on the first
    // editor to start with.
    dialogo.ed_senha_atual->setFocus();
    // Return in the first two editors only moves on to the next one; in the last editor it
    // confirms the change.
    QTest::keyClick(dialogo.ed_senha_atual, Qt::Key_Return);
    EXPECT_TRUE(dialogo.ed_senha1->hasFocus());
    QTest::keyClicks(dialogo.ed_senha1, QStringLiteral("segura1"));
    QTest::keyClick(dialogo.ed_senha1, Qt::Key_Return);
    EXPECT_TRUE(dialogo.ed_senha2->hasFocus());
    QTest::keyClicks(dialogo.ed_senha2, QStringLiteral("segura1"));
    ASSERT_TRUE(dialogo.grab().save(TestPicturePath(QStringLiteral("alterar-senha.png"))));
    QTest::keyClick(dialogo.ed_senha2, Qt::Key_Return);
    EXPECT_EQ(Ui->Messages(), QStringList{"Senha alterada com sucesso!"});
    // Accepted tells the code that opened the dialog that the password was really changed, unlike
    // a dialog that was dismissed.
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_FALSE(dialogo.isVisible());
    // Read from the table and matched as pmMatch: the legacy digest has been replaced by one of
    // the current scheme.
    EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("segura1"),
                                         Texto(QStringLiteral("SELECT SENHA FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'"))),
              TPasswordMatch::pmMatch);
    // The user object keeps the digest of the login: the old password is still the current one.
    EXPECT_EQ(TPasswordDigest::Verificar(QStringLiteral("caixa123"), caixa->getSenha()), TPasswordMatch::pmLegacyMatch);
    // The login checks the row hash as well, so it also proves that the dialog renewed the hash
    // along with the password.
    EXPECT_TRUE(std::make_shared<TUserManager>()->RealizarLogin(QStringLiteral("caixa"), QStringLiteral("segura1")));

    // A user that no longer exists: the change fails and the dialog stays.
    Executar(QStringLiteral("DELETE FROM TB_ACESSO_USUARIOS WHERE USUARIO = 'caixa'"));
    TFAlterarSenha outro;
    // The object in memory outlives its row, so the checks on the typed passwords still pass and
    // only the write can fail.
    outro.SetUsuario(caixa);
    outro.show();
    Ui->Clear();
    // The old password on purpose: the dialog compares with the digest kept in the user object,
    // which still is that of "caixa123".
    outro.ed_senha_atual->setText(QStringLiteral("caixa123"));
    outro.ed_senha1->setText(QStringLiteral("x1"));
    outro.ed_senha2->setText(QStringLiteral("x1"));
    EXPECT_FALSE(outro.ConfirmarAlteracao());
    EXPECT_EQ(Ui->Messages(), QStringList{"Erro ao alterar senha!"});
    EXPECT_TRUE(outro.isVisible());
}

// A root with two inner children of three leaves each.
class ContasArvoreTest : public ContasTest {
protected:
    void SetUp() override
    {
        ContasTest::SetUp();
        // An assertion that fails in the base SetUp leaves only that function. Without this check
        // the tree would be prepared on a session without a login.
        if (HasFatalFailure())
            return;
        // Builds the three leaves of one branch: for "A" the keys A1, A2 and A3 with the captions
        // "Item A1" to "Item A3", none of them with children.
        const auto folhas = [](const QString &APai) {
            std::vector<RPermissionAttributes> lista;
            for (int i = 1; i <= 3; ++i)
                lista.push_back(RPermissionAttributes::Create(APai + QString::number(i), QStringLiteral("Item %1%2").arg(APai).arg(i), {}));
            return lista;
        };
        // Nine nodes in all: the root R, the branches A and B, and six leaves. The expected state
        // strings list them in this order.
        const RPermissionAttributes raiz = RPermissionAttributes::Create(
            QStringLiteral("R"), QStringLiteral("Sistema"),
            {RPermissionAttributes::Create(QStringLiteral("A"), QStringLiteral("Cadastros"), folhas(QStringLiteral("A"))),
             RPermissionAttributes::Create(QStringLiteral("B"), QStringLiteral("Lançamentos"), folhas(QStringLiteral("B")))});
        // Takes the place of the tree registered by the base SetUp, so it has to happen before the
        // dialog is created. The root is captured by value because the factory may run after this
        // function has ended.
        GlobalContainer().RegisterFactory<IPermissionTree>(
            [raiz] { return std::make_shared<TPermissionTree>(TPermissionTree::TEntries{{QStringLiteral("R"), raiz}}); },
            TLifetime::Singleton);
        // The group's fixture rows are removed so that A1 is its only permission and each expected
        // state can be worked out from that.
        Executar(QStringLiteral("DELETE FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA'"));
        Conceder(QStringLiteral("CAIXA"), QStringLiteral("A1"));
        Dialogo = std::make_unique<TFPermissoesGrupos>();
        Dialogo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialogo.get()));
    }
    void TearDown() override
    {
        // The dialog goes first, while the connection, the container registrations and the
        // scripted interaction it works with still exist.
        Dialogo.reset();
        ContasTest::TearDown();
    }
    void Conceder(const QString &AGrupo, const QString &AItem)
    {
        // The id is drawn from the generator before the insert because it is part of the hash.
        // RDB$DATABASE has exactly one row, so the query advances the generator once.
        const int id = Value(QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
        Executar(QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:I, :G, :T, :H)"),
                 {{"I", id}, {"G", AGrupo}, {"T", AItem}, {"H", TSecurityHash::CalcularHashPermissao(id, AGrupo, AItem)}});
    }
    void Escolher(const QString &AGrupo)
    {
        // Looks for the group's key in the item data, as the visible text also carries the name,
        // for example "ADMINISTRADORES (ADMIN)". An unknown key gives -1 and fails here instead of
        // silently clearing the choice.
        const int indice = Dialogo->cb_grupos->findData(AGrupo);
        ASSERT_GE(indice, 0);
        // Changing the index is what makes the dialog load the tree of that group.
        Dialogo->cb_grupos->setCurrentIndex(indice);
    }
    QTreeWidgetItem *No(const QString &AChave)
    {
        // Visits the whole tree, parents before children, and returns the first node with the key.
        QTreeWidgetItemIterator it(Dialogo->arvore);
        for (; *it; ++it)
            if (TFPermissoesGrupos::ChaveDoNo(*it) == AChave)
                return *it;
        ADD_FAILURE() << "no node " << AChave.toStdString();
        // Callers use the result at once, so the key must be one of the nine in the tree. The
        // failure recorded above names the one that was not found.
        return nullptr;
    }
    // Each node's key with its state: "-" unchecked, "~" partially checked, "+" checked.
    QString Estados()
    {
        // The iterator visits a parent before its children, which gives a fixed order. With only
        // A1 granted the text is "R~ A~ A1+ A2- A3- B- B1- B2- B3-".
        QStringList estados;
        for (QTreeWidgetItemIterator it(Dialogo->arvore); *it; ++it) {
            const Qt::CheckState s = (*it)->checkState(0);
            estados << TFPermissoesGrupos::ChaveDoNo(*it) + (s == Qt::Checked ? "+" : s == Qt::PartiallyChecked ? "~" : "-");
        }
        return estados.join(' ');
    }
    QStringList Chaves(const QString &AGrupo)
    {
        // Asks for the group's granted keys instead of reading the check marks, so a test can
        // compare the two. The keys are sorted because the collection they come from promises no
        // order; "A" then precedes "A1".
        QStringList chaves = TFPermissoesGrupos::ChavesDoGrupo(AGrupo).values();
        chaves.sort();
        return chaves;
    }
    // A close of the dialog: the messages it showed.
    QStringList Fechar()
    {
        // Clearing first limits the result to this close. reject() only hides the dialog, so the
        // helper may be called a second time on the same object.
        Ui->Clear();
        Dialogo->reject();
        return Ui->Messages();
    }

    std::unique_ptr<TFPermissoesGrupos> Dialogo;
};

TEST_F(ContasArvoreTest, TheTreeShowsTheGroupsRowsAndEachChangeWritesItsOwnRow)
{
    EXPECT_EQ(Dialogo->windowTitle(), QStringLiteral("Permissões dos Grupos"));
    // Sorted by the combo's text, nothing chosen, the tree empty.
    ASSERT_EQ(Dialogo->cb_grupos->count(), 2);
    EXPECT_EQ(Dialogo->cb_grupos->itemText(0), QStringLiteral("ADMINISTRADORES (ADMIN)"));
    EXPECT_EQ(Dialogo->cb_grupos->itemText(1), QStringLiteral("CAIXA (CAIXA)"));
    EXPECT_EQ(Dialogo->cb_grupos->currentIndex(), -1);
    EXPECT_EQ(Dialogo->arvore->topLevelItemCount(), 0);

    Escolher(QStringLiteral("CAIXA"));
    // One granted leaf is enough to make its branch and the root partially checked, while the
    // other branch stays unchecked.
    EXPECT_EQ(Estados(), QStringLiteral("R~ A~ A1+ A2- A3- B- B1- B2- B3-"));
    EXPECT_TRUE(Dialogo->arvore->topLevelItem(0)->isExpanded());
    EXPECT_EQ(No(QStringLiteral("A"))->text(0), QStringLiteral("Cadastros"));
    // Filling the tree sets check marks too, but that must not count as a change made by the user.
    EXPECT_FALSE(Dialogo->Alterado());
    ASSERT_TRUE(Dialogo->grab().save(TestPicturePath(QStringLiteral("permissoes-grupos.png"))));

    // The sibling: one row, hashed with its id; the parent stays partially checked.
    No(QStringLiteral("A2"))->setCheckState(0, Qt::Checked);
    // Lets pending work that follows the check mark finish before the rows are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), (QStringList{"A1", "A2"}));
    // The dialog chose this id, so it is read back to calculate the hash the row should have.
    const int id = Value(QStringLiteral("SELECT ID FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA' AND ITEM = 'A2'")).toInt();
    EXPECT_EQ(Texto(QStringLiteral("SELECT HASH FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA' AND ITEM = 'A2'")),
              TSecurityHash::CalcularHashPermissao(id, QStringLiteral("CAIXA"), QStringLiteral("A2")));
    EXPECT_TRUE(Dialogo->Alterado());

    // The third leaf checks the parent: its key too.
    No(QStringLiteral("A3"))->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_EQ(Estados(), QStringLiteral("R~ A+ A1+ A2+ A3+ B- B1- B2- B3-"));
    // A is stored now because all its leaves are checked. R is only partially checked and
    // therefore has no row.
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), (QStringList{"A", "A1", "A2", "A3"}));
    // An inner node checks everything beneath it; the root becomes checked and is granted.
    No(QStringLiteral("B"))->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_EQ(Estados(), QStringLiteral("R+ A+ A1+ A2+ A3+ B+ B1+ B2+ B3+"));
    // The root, two branches and six leaves: fully checked inner nodes have a row of their own.
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")).size(), 9);
    // Unchecking the root revokes every key.
    No(QStringLiteral("R"))->setCheckState(0, Qt::Unchecked);
    QCoreApplication::processEvents();
    EXPECT_EQ(Estados(), QStringLiteral("R- A- A1- A2- A3- B- B1- B2- B3-"));
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), QStringList{});
    // Checked again: a new row with a new id.
    No(QStringLiteral("A2"))->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    // Unchecking deleted the earlier row, and the generator does not hand out the same number
    // again, so the new id must be greater.
    EXPECT_GT(Value(QStringLiteral("SELECT ID FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'CAIXA' AND ITEM = 'A2'")).toInt(), id);

    // Another group and back: nothing written, the states from the rows.
    const QStringList antes = Chaves(QStringLiteral("CAIXA"));
    // Counted before the group is shown, to prove that merely displaying it adds and removes
    // nothing.
    const int adminAntes = Chaves(QStringLiteral("ADMIN")).size();
    Escolher(QStringLiteral("ADMIN"));
    // Whatever ADMIN has been granted, none of it is a key of this small tree, so each node
    // appears unchecked.
    EXPECT_EQ(Estados(), QStringLiteral("R- A- A1- A2- A3- B- B1- B2- B3-"));
    Escolher(QStringLiteral("CAIXA"));
    EXPECT_EQ(Estados(), QStringLiteral("R~ A~ A1- A2+ A3- B- B1- B2- B3-"));
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), antes);
    EXPECT_EQ(Chaves(QStringLiteral("ADMIN")).size(), adminAntes);

    EXPECT_EQ(Fechar(), QStringList{"As alterações realizadas só terão efeito após o próximo login."});
    // The notice belongs to the change and is given once; closing again without another change
    // shows nothing.
    EXPECT_EQ(Fechar(), QStringList{});
}

TEST_F(ContasArvoreTest, ClosingWithoutAChangeShowsNothing)
{
    Escolher(QStringLiteral("CAIXA"));
    Escolher(QStringLiteral("ADMIN"));
    // Switching between groups checks and unchecks nodes on screen, and none of that may be taken
    // for a change.
    EXPECT_EQ(Fechar(), QStringList{});
}

TEST_F(ContasArvoreTest, AFailedWriteIsReportedAndTheTreeShowsWhatIsStored)
{
    // The database refuses the key B2.
    Executar(QStringLiteral("CREATE EXCEPTION E_CONTAS_TESTE 'chave recusada'"));
    // Raises the exception for the key B2 alone, so a cascade over the branch B fails midway,
    // after B1 and before B3.
    Executar(QStringLiteral("CREATE TRIGGER TG_CONTAS_TESTE FOR TB_ACESSO_PERMISSOES BEFORE INSERT AS BEGIN "
                            "IF (NEW.ITEM = 'B2') THEN EXCEPTION E_CONTAS_TESTE; END"));
    QStringList erros;
    // The failure happens while the tree reacts to the check mark, so it reaches this handler
    // instead of the test. The handler that was in place is kept to be put back.
    const TExceptionHandler anterior = SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception &x) {
            erros << QString::fromUtf8(x.what());
        }
    });
    Escolher(QStringLiteral("CAIXA"));
    No(QStringLiteral("B"))->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    // Put back before the first assertion: a failing ASSERT leaves the test, and the lambda holds
    // a reference to the local list.
    SetExceptionHandler(anterior);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("E_CONTAS_TESTE"))) << erros[0].toStdString();
    // B1 stays written, B2 rolled back, the rest of the cascade not applied.
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), (QStringList{"A1", "B1"}));
    // The tree is filled again from the stored rows some time after the failure, hence the wait.
    // B2 loses its check mark and B falls back to partially checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Estados() == QStringLiteral("R~ A~ A1+ A2- A3- B~ B1+ B2- B3-"); }, 5000))
        << Estados().toStdString();
    // The rebuilt tree goes on working.
    No(QStringLiteral("B3"))->setCheckState(0, Qt::Checked);
    QCoreApplication::processEvents();
    // B3 is accepted, but B is still not stored, since B2 remains unchecked.
    EXPECT_EQ(Chaves(QStringLiteral("CAIXA")), (QStringList{"A1", "B1", "B3"}));
}

TEST_F(ContasTest, TheAccessMenuItemsAreEnabledAndOpenTheirScreens)
{
    // The logged user may change his password here.
    const auto usuario = std::dynamic_pointer_cast<TUsuario>(Manager()->UsuarioLogado());
    // The concrete class is needed because the test assigns its AlterarSenha member directly.
    ASSERT_TRUE(usuario);
    // Changes only the object of the logged user; nothing is written to the table.
    usuario->AlterarSenha = QStringLiteral("S");
    for (const char *item : {"MenuUsuarios", "MenuGrupos", "MenuPermissoes", "MenuAlterarSenha"})
        EXPECT_TRUE(Menu.Disponivel(QString::fromLatin1(item))) << item;

    auto *usuarios = AbrirPeloMenu<TFCadUsuarios>(QStringLiteral("MenuUsuarios"));
    ASSERT_TRUE(usuarios);
    EXPECT_TRUE(TFormManager::GetInstance()->MdiArea()->subWindowList().size() >= 1);
    EXPECT_TRUE(TFormManager::VerificarCadastro(QStringLiteral("TFCadUsuarios"), Connection()).isEmpty());
    // The groups form is checked by its class name alone, without having been opened in this test.
    EXPECT_TRUE(TFormManager::VerificarCadastro(QStringLiteral("TFCadGrupos"), Connection()).isEmpty());

    for (const char *item : {"MenuPermissoes", "MenuAlterarSenha"}) {
        SCOPED_TRACE(item);
        QPointer<QDialog> visto;
        QString classe;
        // Must be scheduled before the click: Menu.Clicar returns only after the modal dialog has
        // closed, and the timer runs inside that dialog's event loop.
        QTimer::singleShot(0, [&] {
            visto = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!visto)
                return;
            // The class name is copied to a string because the dialog itself is gone by the time
            // it is checked.
            classe = QString::fromLatin1(visto->metaObject()->className());
            if (auto *permissoes = qobject_cast<TFPermissoesGrupos *>(visto.data())) {
                // Shown with its group list, the opener's menu handed over.
                EXPECT_EQ(permissoes->cb_grupos->count(), 2);
                EXPECT_TRUE(permissoes->property("FMenu").isValid());
            }
            if (auto *senha = qobject_cast<TFAlterarSenha *>(visto.data())) {
                EXPECT_EQ(senha->lb_usuario->text(), QStringLiteral("admin"));
            }
            visto->grab().save(TestPicturePath(QStringLiteral("menu_%1.png").arg(QLatin1String(item))));
            // Ends the dialog without changing anything and so lets Menu.Clicar return.
            visto->reject();
        });
        Menu.Clicar(QString::fromLatin1(item));
        // Stays empty if no dialog was modal when the timer fired, so an item that opens nothing
        // is noticed here.
        EXPECT_FALSE(classe.isEmpty());
        QCoreApplication::processEvents();
        // The opener must have destroyed the dialog, not just hidden it; events are processed
        // first so that a deferred deletion can take place.
        EXPECT_TRUE(visto.isNull());
    }
}

} // namespace
