#include "SecurityTestSupport.h"
#include "TestPictures.h"

#include "Entidades.Klv.Contribuinte.h"
#include "Entidades.Klv.Enderecos.h"
#include "Entidades.Klv.Parametros.h"
#include "Entidades.Security.h"
#include "DataService.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "UFPrincipal.h"
#include "Tarvik.Audit.UI.LogEventos.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UExcecoes.h"
#include "UMenuPrincipal.h"
#include "UMenuPrincipalWidgets.h"
#include "uProductSettings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

namespace {

// The texts of a menu's items that show (no separators).
QStringList ItensVisiveis(const QMenu *menu)
{
    QStringList itens;
    for (QAction *acao : menu->actions())
        if (acao->isVisible() && !acao->isSeparator())
            itens << acao->text();
    return itens;
}

} // namespace

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// What the stand-ins saw, by class name.
struct TAberto {
    QString Classe;
    // A QPointer turns null when the form is destroyed, so an old entry never points at a dead
    // widget.
    QPointer<QWidget> Form;   // forms stay open until the test ends
    QVariantMap Propriedades; // a dialog's dynamic properties as it showed
};
std::vector<TAberto> &abertos()
{
    // One list for the whole process, shared by the fixtures here; each set-up has to clear it.
    static std::vector<TAberto> lista;
    return lista;
}

// A work form made elsewhere in the program.
class TFTrabalhoStandIn : public QWidget {
public:
    TFTrabalhoStandIn(const QString &AClasse, QWidget *AOwner) : QWidget(AOwner) { abertos().push_back({AClasse, this, {}}); }
};

// A registry form made elsewhere, over the entity O: keeps what its opener set, loads nothing.
template <class O> class TFCadastroStandIn : public TFTarvikUIBaseCadastro {
public:
    // The name is looked up from the C++ type. Each entity makes a type of its own from the
    // template, so the record shows which registration was used.
    explicit TFCadastroStandIn(QWidget *AOwner) : TFTarvikUIBaseCadastro(QString(), AOwner)
    {
        abertos().push_back({NomeDaClasseDeFormulario(typeid(TFCadastroStandIn)), this, {}});
    }
    void FormToObject() override {}
    void ObjectToForm() override {}

protected:
    // Goes straight to QWidget and skips the registry form's own work at show, so the form keeps
    // the state its opener gave it.
    void showEvent(QShowEvent *AEvent) override { QWidget::showEvent(AEvent); }
};

// Throws for an index out of range, a form already closed or a form of another kind. It returns a
// reference, so there is no null for a caller to check, and the exception fails the test.
TFTarvikUIBaseCadastro &cadastro(size_t AIndice)
{
    auto *form = qobject_cast<TFTarvikUIBaseCadastro *>(abertos().at(AIndice).Form.data());
    if (!form)
        throw std::runtime_error("not an open registry form");
    return *form;
}

// A dialog made elsewhere: records its properties and closes at once.
class TDialogoStandIn : public QDialog {
public:
    TDialogoStandIn(const QString &AClasse, QWidget *AOwner) : QDialog(AOwner), FClasse(AClasse) {}
    QString FClasse;

protected:
    void showEvent(QShowEvent *AEvent) override
    {
        QDialog::showEvent(AEvent);
        // The opener sets its properties before it shows the dialog, so this is the moment to copy
        // them. The copy outlives the dialog, and the form pointer is left null because the dialog
        // closes at once.
        QVariantMap propriedades;
        for (const QByteArray &nome : dynamicPropertyNames())
            propriedades.insert(QString::fromLatin1(nome), property(nome));
        abertos().push_back({FClasse, nullptr, propriedades});
        // Queued, not called directly: the show must finish first, and the event loop then closes
        // the dialog without a user, so a modal opener gets control back.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
    }
};

template <class F> void registrar(const QString &AClasse)
{
    // The class name is captured by value, because the factory runs long after this function has
    // returned.
    TFormManager::RegisterFormClass(AClasse, [AClasse](QWidget *AOwner) { return new F(AClasse, AOwner); });
}

// Targets of the tests; every other item of the menu stays without its form.
void registrarStandIns()
{
    for (const char *classe : {"TFImoveis", "TFIPTUs", "TFCadSELIC", "TFCadastroEconomico"})
        registrar<TFTrabalhoStandIn>(QString::fromLatin1(classe));
    // Registry forms are registered together with their entity type, unlike the plain forms above,
    // which are known by name only.
    TFormManager::RegisterCadastroClass<TIr, TFCadastroStandIn<TIr>>("TFCadIR");
    TFormManager::RegisterCadastroClass<TCidade, TFCadastroStandIn<TCidade>>("TFCadTICidade");
    TFormManager::RegisterCadastroClass<TCnae, TFCadastroStandIn<TCnae>>("TFCadTICNAE");
    TFormManager::RegisterCadastroClass<TParametro, TFCadastroStandIn<TParametro>>("TFParametrosEmpresa");
    TFormManager::RegisterCadastroClass<TUsuario, TFCadastroStandIn<TUsuario>>("TFCadUsuarios");
    for (const char *classe : {"TFBackupRestore", "TFAlterarSenha", "TFPermissoesGrupos", "TFSobre"})
        registrar<TDialogoStandIn>(QString::fromLatin1(classe));
}

} // namespace

class MenuPrincipalTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        registrarStandIns();
        abertos().clear();
        // The area belongs to the window, while the form manager is one object for the whole
        // process and only points at it. TearDown therefore has to take the pointer away again.
        Area = new QMdiArea(&Janela);
        Area->setViewMode(QMdiArea::TabbedView);
        Janela.setCentralWidget(Area);
        TFormManager::GetInstance()->SetMdiArea(Area);
        // Entrar puts its permissions and its user in this group.
        InsertGrupo("CAIXA");
    }
    void TearDown() override
    {
        // Open forms are closed while the area and the database still exist.
        for (QWidget *form : TFormManager::GetInstance()->Forms())
            form->close();
        TFormManager::GetInstance()->SetMdiArea(nullptr);
        SecurityDatabaseTest::TearDown();
    }

    // An ordinary user of the group CAIXA holding the keys, logged in; the menu applied.
    void Entrar(const QStringList &chaves)
    {
        // The keys go in before the login, so the user has them from the start; a test that adds a
        // key later logs in again.
        for (const QString &chave : chaves)
            InsertPermissao("CAIXA", chave);
        InsertUsuario("JOAO", "segredo", "CAIXA");
        ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
        Menu.AplicarPermissoesMenu();
    }
    void EntrarSistema()
    {
        // Sets the system user directly, with no password and no RealizarLogin. Every item of the
        // menu is expected to show for him.
        UserManager()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        Menu.AplicarPermissoesMenu();
    }
    QStringList Classes() const
    {
        QStringList classes;
        // The order of opening is kept, and a class opened twice appears twice.
        for (const TAberto &aberto : abertos())
            classes << aberto.Classe;
        return classes;
    }
    void ComCnpj() { InsertParametros(); }

    QMainWindow Janela;
    QMdiArea *Area = nullptr;
    TMenuPrincipal Menu;
    TScriptedUserInteraction Ui;
};

TEST(MenuPrincipalTabela, TheTreeHoldsEveryItemOnceWithSixtyFourKeys)
{
    // One pass is enough for both rules: the names seen so far show a repeated item, and also a
    // parent that would come after its child.
    QSet<QString> nomes;
    QSet<QString> chaves;
    for (const TMenuItemDef &item : MenuPrincipalItens()) {
        EXPECT_FALSE(nomes.contains(item.Nome)) << item.Nome.toStdString();
        // A parent comes before its children.
        EXPECT_TRUE(item.Pai.isEmpty() || nomes.contains(item.Pai)) << item.Nome.toStdString();
        nomes.insert(item.Nome);
        // Items without a key are left out and a key shared by several items counts once, so 64 is
        // the number of different keys, not of keyed items.
        if (!item.Chave.isEmpty())
            chaves.insert(item.Chave);
    }
    EXPECT_EQ(chaves.size(), 64);

    QStringList topo;
    // The empty name asks for the items of the top level.
    for (const TMenuItemDef *item : TMenuPrincipal::Filhos({}))
        topo << item->Caption;
    EXPECT_EQ(topo, QStringList({"Tabelas", "Lançamentos", "Relatórios", "Controle de Acesso", "#Sistema#", "Utilitários",
                                 "Janela", "Ajuda", "Sair"}));
    // A submenu holds the rows up to the next submenu or separator.
    QStringList notas;
    for (const TMenuItemDef *item : TMenuPrincipal::Filhos("MenuRelNotaFiscal"))
        notas << item->Nome;
    EXPECT_EQ(notas.size(), 6);
    EXPECT_EQ(TMenuPrincipal::Item("MenuBackupDados")->Pai, "MenuBaseDados");
    EXPECT_EQ(TMenuPrincipal::Item("MenuAtualizacao")->Pai, "Utilitrios1");
    EXPECT_EQ(TMenuPrincipal::Item("MenuRelImoveisPorFator")->Pai, "MenuRelImoveis");

    // Hidden at design: the system menu, the window menu and its separator only.
    QStringList ocultos;
    // Compared as a complete list, so an item newly hidden in the table fails this test until it
    // is added here.
    for (const TMenuItemDef &item : MenuPrincipalItens())
        if (!item.VisivelProjeto)
            ocultos << item.Nome;
    EXPECT_EQ(ocultos, QStringList({"MenuAcessoRestrito", "MenuJanela", "MenuJanelaSeparador"}));

    // A button may have no item, but one that names an item must name one that exists.
    for (const TToolbarBotaoDef &botao : ToolbarBotoes())
        EXPECT_TRUE(botao.Item.isEmpty() || TMenuPrincipal::Item(botao.Item)) << botao.Nome.toStdString();
}

TEST(MenuPrincipalTabela, BackupOnlyOnTheDatabaseServer)
{
    const std::vector<std::pair<QString, bool>> casos = {
        {"localhost", true},  {"LocalHost", true},  {"127.0.0.1", true},
        {"", true}, // the embedded engine: the file is on this machine
        {"servidor", false}, {"127.0.0.2", false}, {"localhost.localdomain", false}, {" localhost", false},
        {"192.168.0.10", false}};
    for (const auto &[host, permitido] : casos)
        EXPECT_EQ(TMenuPrincipal::BackupPermitido(host), permitido) << host.toStdString();
}

TEST_F(MenuPrincipalTest, ReportsFollowTheirParentsKeys)
{
    // The group has REL and REL_NF_EMI but not REL_NF, so one key is held below a parent that is
    // hidden.
    Entrar({"REL", "REL_REC_APU", "REL_NF_EMI", "REL_DAM", "REL_DAM_PAG"});
    EXPECT_TRUE(Menu.VisivelNaCadeia("MenuRelatorios"));
    EXPECT_TRUE(Menu.VisivelNaCadeia("MenuRelReceitas"));
    EXPECT_FALSE(Menu.VisivelNaCadeia("MenuRelINSS"));
    // "Notas Fiscais" is hidden by its own key: its children with or without a key go with it.
    EXPECT_FALSE(Menu.Visivel("MenuRelNotaFiscal"));
    // VisivelNaCadeia takes the parents into account. The first of these items has its own key
    // REL_NF_EMI granted and still does not show, because the parent above it is hidden.
    for (const char *item : {"MenuRelNotaFiscalEmitidas", "MenuRelNotaFiscalEmitidasPrestador",
                             "MenuRelNotaFiscalEmitidasValor"})
        EXPECT_FALSE(Menu.VisivelNaCadeia(item)) << item;
    EXPECT_TRUE(Menu.VisivelNaCadeia("MenuRelDAMsPagos"));
    EXPECT_TRUE(Menu.VisivelNaCadeia("MenuRelDAMsContribuinte")); // no key: follows "DAM's"
    EXPECT_TRUE(Menu.VisivelNaCadeia("MenuRelIPTUImovel"));
    EXPECT_FALSE(Menu.Visivel("MenuAcessoRestrito"));
    EXPECT_FALSE(Menu.Visivel("MenuJanela"));
    EXPECT_TRUE(Menu.Visivel("abelasInternas1")); // Tag 1
}

TEST_F(MenuPrincipalTest, WithoutTheReportKeyNoReportShows)
{
    // The user holds keys of reports and of their submenus, but not REL, the key of the menu at
    // the top.
    Entrar({"REL_NF", "REL_NF_EMI", "REL_IMO", "REL_IMO_LOGR"});
    for (const TMenuItemDef &item : MenuPrincipalItens()) {
        bool relatorio = false;
        // Walks from the item up through its parents, starting with the item itself, so
        // MenuRelatorios is tested too. A top-level item has no parent, the lookup then gives null
        // and the walk ends.
        for (const TMenuItemDef *pai = &item; pai; pai = TMenuPrincipal::Item(pai->Pai))
            relatorio |= pai->Nome == QLatin1String("MenuRelatorios");
        if (relatorio) {
            EXPECT_FALSE(Menu.VisivelNaCadeia(item.Nome)) << item.Nome.toStdString();
        }
    }
    // The gated click of a report refuses, even one whose action exists.
    bool impresso = false;
    // The item's own key is granted and its action exists, so only the missing key REL can be the
    // reason for the refusal.
    TMenuPrincipal::RegistrarRelatorio("MenuRelImoveisLogradouros", [&impresso] { impresso = true; });
    Menu.ExecutarItemMenu("MenuRelImoveisLogradouros");
    EXPECT_FALSE(impresso);
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgSemPermissao}));
    EXPECT_EQ(Ui.Shown().at(0).MessageKind, mtError);
    // The registration is static and outlives this test. The empty function removes the lambda,
    // which refers to a local variable that is about to go out of scope.
    TMenuPrincipal::RegistrarRelatorio("MenuRelImoveisLogradouros", {});
}

TEST_F(MenuPrincipalTest, ASystemUserSeesEverythingAndAnOrdinaryUserAfterHimKeepsTheKeylessItems)
{
    EntrarSistema();
    for (const TMenuItemDef &item : MenuPrincipalItens())
        EXPECT_TRUE(Menu.VisivelNaCadeia(item.Nome)) << item.Nome.toStdString();

    // Change of user: the system menu goes (Tag -1), keyed items follow the keys, the items
    // without key and Tag 0 keep what they had.
    InsertPermissao("CAIXA", "UTI_DADOS");
    // The second login uses the same menu object, so what the system user's pass made visible is
    // the starting point here.
    InsertUsuario("JOAO", "segredo", "CAIXA");
    ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
    Menu.AplicarPermissoesMenu();
    EXPECT_FALSE(Menu.Visivel("MenuAcessoRestrito"));
    // Hidden for an ordinary user who comes first, as the report test shows, but left visible here
    // by the system user before him.
    EXPECT_TRUE(Menu.Visivel("MenuJanela"));
    // UTI_DADOS opens the submenu alone; the backup item in it has a key of its own and is hidden.
    EXPECT_TRUE(Menu.Visivel("MenuBaseDados"));
    EXPECT_FALSE(Menu.Visivel("MenuBackupDados"));
    EXPECT_FALSE(Menu.Visivel("MenuParametrosEmpresa"));
    EXPECT_TRUE(Menu.Visivel("MenuTabelaCNAE"));
    EXPECT_TRUE(Menu.Visivel("MenuAtualizacao"));
}

TEST_F(MenuPrincipalTest, LaunchButtonsAreGatedThenNeedTheCompanyCnpj)
{
    Entrar({"LAN_IPTU_MENU"});
    // This user may launch IPTU but not Imóveis. The permission is checked first, so the message
    // is about the key although the company parameters are missing as well.
    Menu.ClicarBotao("bt_lancamento_imovel");
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgSemPermissao}));

    // Cleared before each step, so the list that is compared holds only the messages of the next
    // click.
    Ui.Clear();
    Menu.ClicarBotao("bt_lancamento_iptu"); // no parameters row at all
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgParametrosEmpresa}));
    EXPECT_EQ(Ui.Shown().at(0).MessageKind, mtInformation);
    ComCnpj();
    Exec("UPDATE TB_PARAMETROS SET CNPJ = ''");
    Ui.Clear();
    Menu.ClicarBotao("bt_lancamento_iptu"); // a row without CNPJ
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgParametrosEmpresa}));
    // None of the three refused clicks has opened a form.
    EXPECT_TRUE(abertos().empty());

    // No new login and no new application of the permissions: the CNPJ is read again at the click.
    Exec("UPDATE TB_PARAMETROS SET CNPJ = '13927801000149'");
    Ui.Clear();
    Menu.ClicarBotao("bt_lancamento_iptu");
    EXPECT_TRUE(Ui.Messages().isEmpty());
    EXPECT_EQ(Classes(), QStringList({"TFIPTUs"}));
    EXPECT_EQ(TFormManager::GetInstance()->Forms().size(), 1u);
}

TEST_F(MenuPrincipalTest, TheImoveisButtonWithTheKeyAndNoCnpjAsksForTheParameters)
{
    Entrar({"LAN_IMO_MENU"});
    Menu.ClicarBotao("bt_lancamento_imovel");
    // The key lets the click through the first gate, so the refusal now comes from the missing
    // parameters.
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgParametrosEmpresa}));
    EXPECT_TRUE(abertos().empty());
}

TEST_F(MenuPrincipalTest, BackupButtonNeedsTheDatabaseMenuToo)
{
    // The key of the backup item is there but UTI_DADOS, the key of the submenu above it, is not.
    // The button follows the whole chain of its menu item.
    Entrar({"UTI_DADOS_BAK"});
    Menu.ClicarBotao("bt_backup");
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgSemPermissao}));
    EXPECT_TRUE(abertos().empty());
}

TEST_F(MenuPrincipalTest, BackupOpensTheBackupDialogOnTheServer)
{
    Entrar({"UTI_DADOS", "UTI_DADOS_BAK"});
    Menu.ClicarBotao("bt_backup"); // the tests' database is a local file
    EXPECT_TRUE(Ui.Messages().isEmpty());
    ASSERT_EQ(Classes(), QStringList({"TFBackupRestore"}));
    EXPECT_EQ(abertos().at(0).Propriedades.value("FIsBackup"), QVariant(true));
}

TEST_F(MenuPrincipalTest, CompanyParametersOpenInInsertionOnAnEmptyTableElseInEdition)
{
    Entrar({"PAR_EMPRESA"});
    // The flags common to both cases: the button panel, the registry panel and all the buttons.
    // Only the insertion or edition flag is added to them below.
    const TModo editores = TModo(pnlBotoes | pnlCadastro) | TodosOsBotoes;
    Menu.ClicarBotao("bt_parametros");
    ASSERT_EQ(Classes(), QStringList({"TFParametrosEmpresa"}));
    EXPECT_EQ(cadastro(0).Modo(), TModo(modoInsercao) | editores);
    EXPECT_EQ(cadastro(0).PermissaoRadical(), QString());
    // With an empty table the form gets its data access object but no entity to edit.
    EXPECT_TRUE(cadastro(0).DAO());
    EXPECT_FALSE(cadastro(0).Objeto());

    // Now a row exists. The first form is still open and still in the list, so the second one has
    // index 1.
    ComCnpj();
    Menu.ExecutarItemMenu("MenuParametrosEmpresa");
    ASSERT_EQ(abertos().size(), 2u);
    EXPECT_EQ(cadastro(1).Modo(), TModo(modoEdicao) | editores);
    ASSERT_TRUE(cadastro(1).Objeto());
    // P1 is the Id of the row that InsertParametros wrote, so the form edits the stored record and
    // not a new one.
    EXPECT_EQ(std::dynamic_pointer_cast<TParametro>(cadastro(1).Objeto())->Id, "P1");
}

TEST_F(MenuPrincipalTest, RegistryFormsOpenWithTheirPrefixAndMode)
{
    // Only the IR table and the users have their keys here; the other two items are open to the
    // user without one.
    Entrar({"TAB_IR_MENU", "ACE_USU"});
    struct TCaso {
        const char *Item;
        const char *Classe;
        const char *Prefixo;
        TModo Modo;
    };
    const TModo somenteBusca = TModo(modoSomenteBusca | pnlGrid);
    const TCaso casos[] = {
        {"MenuTabelaIR", "TFCadIR", "TAB_IR", ModoPadraoCadastro},
        {"MenuTabelaCNAE", "TFCadTICNAE", "", somenteBusca},
        {"abeladeCidades1", "TFCadTICidade", "", somenteBusca}, // an internal table for an ordinary user
        {"MenuUsuarios", "TFCadUsuarios", "", ModoPadraoCadastro},
    };
    for (const TCaso &caso : casos) {
        // The forms of earlier rounds stay open but leave the list, so index 0 is the form just
        // opened.
        abertos().clear();
        Menu.ExecutarItemMenu(caso.Item);
        ASSERT_EQ(Classes(), QStringList({caso.Classe})) << caso.Item;
        // The prefix is not the item's key: TAB_IR_MENU lets the user open the item, while TAB_IR
        // is handed to the form as its permission prefix. It is empty for the other three.
        EXPECT_EQ(cadastro(0).PermissaoRadical(), QString::fromLatin1(caso.Prefixo)) << caso.Item;
        EXPECT_EQ(cadastro(0).Modo(), caso.Modo) << caso.Item;
    }
    EXPECT_TRUE(Ui.Messages().isEmpty());

    // A system user gets the internal table as the full registry window.
    EntrarSistema();
    abertos().clear();
    Menu.ExecutarItemMenu("abeladeCidades1");
    ASSERT_EQ(abertos().size(), 1u);
    EXPECT_EQ(cadastro(0).Modo(), ModoPadraoCadastro);
}

TEST_F(MenuPrincipalTest, SelicChecksItsOwnKeyBeforeOpening)
{
    Entrar({"TAB_SELIC_MENU"});
    // TAB_SELIC_MENU passes the menu's gate, but TAB_SELIC is also needed. Its absence is raised
    // as an exception and not shown as a message, and it comes before any form is made.
    EXPECT_THROW(Menu.ExecutarItemMenu("MenuTabelaSELIC"), EPermissionDenied);
    EXPECT_TRUE(abertos().empty());

    InsertPermissao("CAIXA", "TAB_SELIC");
    // The new key counts after a new login. The permissions need not be applied again, since the
    // item was already visible.
    ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
    Menu.ExecutarItemMenu("MenuTabelaSELIC");
    EXPECT_EQ(Classes(), QStringList({"TFCadSELIC"}));
}

TEST_F(MenuPrincipalTest, PasswordChangeRefusedWhenTheUserMayNotChangeIt)
{
    // A user without a single key may still open the password dialog.
    Entrar({});
    Menu.ExecutarItemMenu("MenuAlterarSenha");
    EXPECT_EQ(Classes(), QStringList({"TFAlterarSenha"}));

    abertos().clear();
    // Changed on the logged-in user's object and not in the database; the next click already obeys
    // it.
    UserManager()->UsuarioLogado()->setAlterarSenha("N");
    Menu.ExecutarItemMenu("MenuAlterarSenha");
    EXPECT_TRUE(abertos().empty());
    EXPECT_EQ(Ui.Messages(), QStringList({"Você não possui permissão para alterar a sua senha.\r"
                                          "Somente um usuário administrador poderá alterá-la."}));
    EXPECT_EQ(Ui.Shown().at(0).MessageKind, mtError);
}

TEST_F(MenuPrincipalTest, DialogsHelpPagesAndTheMainWindowsActions)
{
    QMenuBar barra;
    // The permissions dialog receives this menu bar in its FMenu property, which is compared
    // further down.
    Menu.SetMenuWidget(&barra);
    int trocas = 0;
    int saidas = 0;
    // The first two functions are the change of user and the exit. The two left empty are
    // unavailable, which the update button shows below.
    Menu.SetAcoesJanela({[&trocas] { ++trocas; }, [&saidas] { ++saidas; }, {}, {}});
    Entrar({"ACE_PER"});

    Menu.ExecutarItemMenu("MenuPermissoes");
    ASSERT_EQ(Classes(), QStringList({"TFPermissoesGrupos"}));
    EXPECT_EQ(abertos().at(0).Propriedades.value("FMenu").value<QObject *>(), &barra);

    TProductSettings settings = ProductSettings();
    // The product settings are global. They are put back right after the click and before the
    // ASSERT, which could otherwise leave the test with the changed address in place.
    const TProductSettings anteriores = settings;
    settings.AreaCliente = "https://cliente.example.com/entrar";
    SetProductSettings(settings);
    Menu.ExecutarItemMenu("AcessarreadoCliente1");
    SetProductSettings(anteriores);
    ASSERT_EQ(Ui.Shown(TKind::OpenUrl).size(), 1u);
    EXPECT_EQ(Ui.Shown(TKind::OpenUrl).at(0).Text, "https://cliente.example.com/entrar");

    // Change of user and exit are not gated; the update check is unavailable without its function.
    Menu.ClicarBotao("btTrocarUsuario");
    Menu.ClicarBotao("bt_sair");
    Menu.ExecutarItemMenu("Sair2");
    EXPECT_EQ(trocas, 1);
    // The toolbar button and the menu item both reach the same exit function, one call each.
    EXPECT_EQ(saidas, 2);
    EXPECT_FALSE(Menu.BotaoDisponivel("btAtualizacao"));
    EXPECT_FALSE(Menu.Disponivel("MenuRestoreDados"));
    EXPECT_TRUE(Ui.Messages().isEmpty());
}

TEST_F(MenuPrincipalTest, TheEventLogOpensTheAuditViewerWithoutTableOrKey)
{
    Entrar({"ACE_LOG"});
    Janela.show();
    QPointer<TFTarvikAuditUILogEventos> visto;
    // The click below does not return while the dialog is open, so the timer is set first. It
    // fires inside the dialog's own event loop, where the viewer is the active modal window and
    // can be inspected and closed.
    QTimer::singleShot(0, [&visto] {
        visto = qobject_cast<TFTarvikAuditUILogEventos *>(QApplication::activeModalWidget());
        if (visto) {
            EXPECT_TRUE(visto->nome_tabela.isEmpty());
            EXPECT_TRUE(visto->chave.isEmpty());
            visto->reject();
        }
    });
    Menu.ExecutarItemMenu("MenuLogEventos");
    EXPECT_TRUE(Ui.Messages().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(visto.isNull()); // released after it closed
}

TEST_F(MenuPrincipalTest, AnItemWithoutItsFormDoesNothing)
{
    // The key and the company parameters are both in place, so only the missing form class is left
    // as a reason for nothing to open.
    Entrar({"LAN_DIRF_MENU"});
    ComCnpj();
    EXPECT_FALSE(Menu.Disponivel("MenuDirfAnual"));
    Menu.ExecutarItemMenu("MenuDirfAnual");
    Menu.ExecutarItemMenu("MenuRelIPTUImovel"); // hidden: refused first
    // One message for two clicks: the item without a form stays silent, and the refusal comes from
    // the hidden report.
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgSemPermissao}));
    EXPECT_TRUE(abertos().empty());
    EXPECT_TRUE(TFormManager::GetInstance()->Forms().empty());
}

class MenuPrincipalWidgetsTest : public MenuPrincipalTest {
protected:
    void SetUp() override
    {
        MenuPrincipalTest::SetUp();
        Toolbar = Janela.addToolBar(QStringLiteral("RzToolbar2"));
        // The widgets are built over the menu logic and the window's bars, so the base set-up has
        // to run first.
        Widgets = std::make_unique<TMenuPrincipalWidgets>(Menu, Janela.menuBar(), Toolbar);
    }
    void TearDown() override
    {
        // Destroyed before the base tear-down, while the menu and the bars they refer to are still
        // there.
        Widgets.reset();
        MenuPrincipalTest::TearDown();
    }
    QStringList Visiveis(QWidget *menu) const
    {
        // Hidden entries are left out and a separator is written as "-", so a test can compare
        // order and grouping in one list.
        QStringList textos;
        for (QAction *acao : menu->actions())
            if (acao->isVisible())
                textos << (acao->isSeparator() ? QStringLiteral("-") : acao->text());
        return textos;
    }

    QToolBar *Toolbar = nullptr;
    std::unique_ptr<TMenuPrincipalWidgets> Widgets;
};

TEST_F(MenuPrincipalWidgetsTest, MenuBarAndToolbarMirrorTheTables)
{
    QStringList topo;
    for (QAction *acao : Janela.menuBar()->actions())
        topo << acao->objectName();
    EXPECT_EQ(topo, QStringList({"abelas1", "Balanos1", "MenuRelatorios", "MenuControleAcesso", "MenuAcessoRestrito",
                                 "Utilitrios1", "MenuJanela", "Ajuda1", "Sair1"}));
    // Every item is an action named after it, with its caption, Tag and key, in order.
    for (const TMenuItemDef &item : MenuPrincipalItens()) {
        // Each action is found by the item's name; Tag and key travel with it as dynamic
        // properties.
        QAction *acao = Widgets->Acao(item.Nome);
        ASSERT_TRUE(acao) << item.Nome.toStdString();
        EXPECT_EQ(acao->objectName(), item.Nome);
        EXPECT_EQ(acao->isSeparator(), item.Separador()) << item.Nome.toStdString();
        if (!item.Separador())
            EXPECT_EQ(acao->text(), item.Caption);
        EXPECT_EQ(acao->property("Tag").toInt(), item.Tag);
        EXPECT_EQ(acao->property("Chave").toString(), item.Chave);
        EXPECT_TRUE(acao->shortcut().isEmpty());
        // Top-level items have no parent menu to look in; the menu bar was compared above.
        if (!item.Pai.isEmpty()) {
            const QList<QAction *> irmaos = Widgets->Menu(item.Pai)->actions();
            EXPECT_TRUE(irmaos.contains(acao)) << item.Nome.toStdString();
        }
    }
    EXPECT_EQ(Widgets->Menu("abelasInternas1")->actions().size(), 5);

    QStringList botoes;
    for (QAction *acao : Toolbar->actions()) {
        // A spacer is written as "|" and its name, and skipped before the button checks because it
        // has no tool button behind it.
        if (acao->isSeparator()) {
            botoes << "|" + acao->objectName();
            continue;
        }
        auto *botao = qobject_cast<QToolButton *>(Toolbar->widgetForAction(acao));
        ASSERT_TRUE(botao);
        EXPECT_EQ(botao->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_TRUE(botao->toolTip().isEmpty());
        EXPECT_EQ(botao->iconSize(), QSize(32, 32));
        botoes << botao->text();
    }
    EXPECT_EQ(botoes, QStringList({"Parâmetros", "|RzSpacer4", "Cadastro Econômico", "Imóveis", "IPTU", "|RzSpacer2",
                                   "Notas Fiscais", "Alvará", "ITBI", "Habite-se", "DAM", "|RzSpacer_btAtendimento",
                                   "Backup", "Atualização", "Trocar Usuário", "|RzSpacer1", "Sair"}));
}

TEST_F(MenuPrincipalWidgetsTest, WidgetsCarryTheVisibilityAndTheClicks)
{
    Entrar({"TAB_IR_MENU", "TAB_CONTRIB_MENU", "LAN_IMO_MENU", "REL"});
    // Entrar has updated the logic; this call carries the result over to the actions and the
    // buttons.
    Widgets->AplicarPermissoesMenu();
    // Hidden items vanish but separators stay, which is why two "-" stand side by side where
    // everything between them is hidden.
    EXPECT_EQ(Visiveis(Widgets->Menu("abelas1")),
              QStringList({"-", "Tabela de IR", "-", "Cadastro Econômico (Contribuintes)", "-", "-", "Tabela do CNAE",
                           "Importar CNAE", "Lista de Serviços - Lei Comp. 116/2003", "-", "Tabelas Internas"}));
    EXPECT_FALSE(Widgets->Acao("MenuAcessoRestrito")->isVisible());
    // Unregistered targets are disabled; registered ones enabled.
    EXPECT_FALSE(Widgets->Acao("MenuListaLCP116")->isEnabled());
    // Two separate states: a permission decides whether an action is visible, a registered form
    // whether it is enabled.
    EXPECT_TRUE(Widgets->Acao("MenuTabelaIR")->isEnabled());
    EXPECT_FALSE(Widgets->Botao("bt_lancamento_nota_fiscal")->isEnabled());
    EXPECT_TRUE(Widgets->Botao("bt_lancamento_imovel")->isEnabled());

    // A toolbar click goes through the gate: hidden item refused, visible item opened.
    Janela.show();
    QTest::mouseClick(Widgets->Botao("bt_lancamento_iptu"), Qt::LeftButton);
    EXPECT_EQ(Ui.Messages(), QStringList({TMenuPrincipal::MsgSemPermissao}));
    // The button and the menu action open their forms although no company parameters exist; the
    // check for the CNPJ does not apply to these two.
    QTest::mouseClick(Widgets->Botao("bt_cadastro_economico"), Qt::LeftButton);
    Widgets->Acao("MenuTabelaIR")->trigger();
    EXPECT_EQ(Classes(), QStringList({"TFCadastroEconomico", "TFCadIR"}));
}

TEST_F(MenuPrincipalWidgetsTest, AWindowMenuOfTheMainWindowIsKept)
{
    // A second bar whose window menu the main window made first.
    QMenuBar barra;
    QMenu *janela = barra.addMenu(QStringLiteral("Janela"));
    // The object name is the item's name in the table; it ties this menu to the table's entry.
    janela->setObjectName(QStringLiteral("MenuJanela"));
    janela->addAction(QStringLiteral("Fechar todas"));
    janela->addSeparator();
    QToolBar toolbar;
    // Declared before the widgets, so it is destroyed after them.
    TMenuPrincipal menu;
    TMenuPrincipalWidgets widgets(menu, &barra, &toolbar);
    QStringList topo;
    for (QAction *acao : barra.actions())
        topo << acao->text();
    EXPECT_EQ(topo, QStringList({"Tabelas", "Lançamentos", "Relatórios", "Controle de Acesso", "#Sistema#", "Utilitários",
                                 "Janela", "Ajuda", "Sair"}));
    // Still only the two entries added above: the menu was taken over, not filled a second time or
    // replaced.
    EXPECT_EQ(janela->actions().size(), 2);
    EXPECT_EQ(widgets.Menu("MenuJanela"), janela);
    // This logs the system user in but applies the permissions to the fixture's menu, so the local
    // one needs its own call.
    EntrarSistema();
    menu.AplicarPermissoesMenu();
    // The visibility reached the action from the logic alone, without a call on the widgets
    // object.
    EXPECT_TRUE(janela->menuAction()->isVisible());
}

TEST_F(MenuPrincipalWidgetsTest, RenderTablesMenuAndToolbar)
{
    Entrar({"PAR_EMPRESA", "TAB_IR_MENU", "TAB_UFIR_MENU", "TAB_CONTRIB_MENU", "TAB_BAI_MENU", "TAB_LOGR_MENU",
            "LAN_IMO_MENU", "LAN_IPTU_MENU", "REL"});
    Widgets->AplicarPermissoesMenu();
    Janela.resize(1100, 600);
    Janela.show();
    QMenu *tabelas = Widgets->Menu("abelas1");
    // popup returns at once, unlike exec, so the test can go on and grab the open menu. The menu
    // is placed at the lower left corner of its title in the bar.
    tabelas->popup(Janela.mapToGlobal(Janela.menuBar()->actionGeometry(tabelas->menuAction()).bottomLeft()));
    QCoreApplication::processEvents();
    // An open menu is a window of its own and does not appear in the picture of the main window,
    // so the two are grabbed apart and painted together.
    const QPixmap janela = Janela.grab();
    const QPixmap menu = tabelas->grab();
    QImage imagem(janela.size(), QImage::Format_ARGB32);
    {
        // The inner block ends the painter before the image is saved and compared.
        QPainter p(&imagem);
        p.drawPixmap(0, 0, janela);
        p.drawPixmap(Janela.menuBar()->actionGeometry(tabelas->menuAction()).bottomLeft(), menu);
    }
    tabelas->hide();
    ASSERT_FALSE(menu.isNull());
    EXPECT_TRUE(imagem.save(TestPicturePath(QStringLiteral("menu-principal-tabelas.png"))));
    // The picture is of the open menu drawn over the window, under its title in the bar.
    const QRect area = QRect(Janela.menuBar()->actionGeometry(tabelas->menuAction()).bottomLeft(), menu.size());
    EXPECT_TRUE(imagem.rect().contains(area.topLeft()));
    // Both pictures are brought to the same format, so a difference comes from the pixels under
    // the menu and not from the way they are stored.
    EXPECT_NE(imagem.copy(area), janela.toImage().convertToFormat(QImage::Format_ARGB32).copy(area));
    EXPECT_FALSE(ItensVisiveis(tabelas).isEmpty());
}

namespace {

// The main window with the login of a change of user played here.
class TFPrincipalMenuTeste : public TFPrincipal {
public:
    // A login that fails unless a test puts its own function here.
    std::function<bool()> Login = [] { return false; };

protected:
    bool ExecutarLoginTroca() override { return Login(); }
    // Keeps the window from ending the test program.
    void TerminarAplicacao() override {}
    // A running automatic backup would refuse the change of user (BackupPrincipalTest).
    void IniciarBackupAutomatico() override {}
};

} // namespace

class MenuJanelaPrincipalTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        registrarStandIns();
        abertos().clear();
        InsertGrupo("CAIXA");
        for (const char *chave : {"PAR_EMPRESA", "TAB_IR_MENU", "TAB_CONTRIB_MENU", "TAB_BAI_MENU", "TAB_LOGR_MENU",
                                  "LAN_IMO_MENU", "LAN_IPTU_MENU", "REL", "REL_REC_APU"})
            InsertPermissao("CAIXA", chave);
        InsertUsuario("JOAO", "segredo", "CAIXA");
        // The login comes before the window is made, because the window applies the permissions of
        // the current user when it is shown.
        ASSERT_TRUE(UserManager()->RealizarLogin("JOAO", "segredo"));
        Janela = std::make_unique<TFPrincipalMenuTeste>();
        Janela->show();
        QApplication::setActiveWindow(Janela.get());
    }
    void TearDown() override
    {
        // The window goes first, while the database it may use is still there.
        Janela.reset();
        SecurityDatabaseTest::TearDown();
    }
    QAction *Acao(const char *nome) const { return Janela->MenuWidgets()->Acao(QString::fromLatin1(nome)); }

    TScriptedUserInteraction Ui;
    std::unique_ptr<TFPrincipalMenuTeste> Janela;
};

TEST_F(MenuJanelaPrincipalTest, TheMainWindowGatesItsMenuAtShowAndAfterAChangeOfUser)
{
    QStringList topo;
    for (QAction *acao : Janela->MenuPrincipal()->actions())
        topo << acao->objectName();
    EXPECT_EQ(topo, QStringList({"abelas1", "Balanos1", "MenuRelatorios", "MenuControleAcesso", "MenuAcessoRestrito",
                                 "Utilitrios1", "MenuJanela", "Ajuda1", "Sair1"}));
    // The same object, so the window's own menu was taken over by the widgets and not built twice.
    EXPECT_EQ(Janela->MenuWidgets()->Menu("MenuJanela"), Janela->MenuJanela());
    EXPECT_EQ(Janela->MenuJanela()->actions().size(), 2); // "Fechar todas" and the separator, once
    EXPECT_TRUE(Acao("MenuParametrosEmpresa")->isVisible());
    EXPECT_FALSE(Acao("MenuTabelaUFIR")->isVisible());
    EXPECT_FALSE(Acao("MenuRelNotaFiscal")->isVisible());
    EXPECT_FALSE(Acao("MenuAcessoRestrito")->isVisible());
    EXPECT_FALSE(Acao("MenuJanela")->isVisible());
    for (const TToolbarBotaoDef &botao : ToolbarBotoes())
        if (!botao.Espaco()) {
            ASSERT_TRUE(Janela->MenuWidgets()->Botao(botao.Nome));
            // The buttons must sit in the window's own toolbar, not in one made by the widgets.
            EXPECT_EQ(Janela->MenuWidgets()->Botao(botao.Nome)->parentWidget(), Janela->RzToolbar2());
        }

    // The toolbar's "Trocar Usuário" is the window's change of user; the menu follows the new user.
    Janela->Login = [this] {
        // Plays the login dialog: the user is changed and success is reported.
        UserManager()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        return true;
    };
    QTest::mouseClick(Janela->MenuWidgets()->Botao("btTrocarUsuario"), Qt::LeftButton);
    // The test does not apply the permissions itself, so these items show only because the window
    // does it after a successful change of user.
    EXPECT_TRUE(Acao("MenuAcessoRestrito")->isVisible());
    EXPECT_TRUE(Acao("MenuTabelaUFIR")->isVisible());
    EXPECT_TRUE(Acao("MenuRelNotaFiscal")->isVisible());
}

TEST_F(MenuJanelaPrincipalTest, RenderTheTablesMenuOfAnOrdinaryUser)
{
    // Leaves a maximized state, in which the size asked for next would not hold.
    Janela->showNormal();
    Janela->resize(1200, 640);
    QCoreApplication::processEvents();
    // The grab is in device pixels; dividing by the pixel ratio below gives the logical size, so
    // the comparison also holds on a scaled display.
    const QImage janela = Janela->grab().toImage();
    EXPECT_TRUE(janela.save(TestPicturePath(QStringLiteral("tarvik-FPrincipal-Menu.png"))));
    // The window at the size asked for, its menu bar across the top.
    EXPECT_EQ(janela.size() / janela.devicePixelRatio(), QSize(1200, 640));
    EXPECT_EQ(Janela->MenuPrincipal()->mapTo(Janela.get(), QPoint(0, 0)).y(), 0);
    QMenu *tabelas = Janela->MenuWidgets()->Menu("abelas1");
    // The corner is in the window's coordinates: used as it is for painting, and turned into
    // screen coordinates for the popup.
    const QPoint canto = Janela->MenuPrincipal()->mapTo(Janela.get(),
                                                        Janela->MenuPrincipal()->actionGeometry(tabelas->menuAction()).bottomLeft());
    tabelas->popup(Janela->mapToGlobal(canto));
    QCoreApplication::processEvents();
    // Grabbed again, so the menu is painted over a copy and the plain picture saved above stays as
    // it was.
    QImage imagem = Janela->grab().toImage();
    {
        QPainter p(&imagem);
        p.drawPixmap(canto, tabelas->grab());
    }
    tabelas->hide();
    EXPECT_TRUE(imagem.save(TestPicturePath(QStringLiteral("tarvik-FPrincipal-Tabelas.png"))));
    // The open menu is drawn over the window, holding only what this user may open.
    const QRect area(canto, tabelas->size());
    // Compared with a new picture of the window without the menu, at the same place and size.
    EXPECT_NE(imagem.copy(area), Janela->grab().toImage().copy(area));
    const QStringList itens = ItensVisiveis(tabelas);
    EXPECT_FALSE(itens.isEmpty());
    // The group was not given TAB_UFIR_MENU, so this entry must be missing from the picture.
    EXPECT_FALSE(Acao("MenuTabelaUFIR")->isVisible());
}
