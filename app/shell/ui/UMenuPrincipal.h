#pragma once
// The main window's menu tree (MenuPrincipal) and toolbar (RzToolbar2) as data, and the logic
// behind them: which items the logged user sees, the gated click, and what each item opens.
// The widgets (UMenuPrincipalWidgets) only mirror this; tests drive it without them.
//
// Forms, dialogs and reports of other modules are reached by class name through the form registry
// (registry forms with their entity class: TFormManager::RegisterCadastroClass) and by item name
// through the report table below; an item whose target is not registered is unavailable (its
// widget disabled) and does nothing.

#include "Tarvik.UI.Base.Types.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// What an item does when clicked.
enum class TAcaoMenu {
    Nenhuma,           // separators, menus and submenus
    Cadastro,          // registry form by class name, with prefix and mode
    TabelaInterna,     // registry form: full for a system user, search-only for the others
    Formulario,        // work form by class name, a new tab of the MDI area
    Modal,             // dialog by class name, shown modally and released
    Relatorio,         // the report action registered under the item's name
    ParametrosEmpresa, // AbrirParametrosEmpresa
    TabelaSelic,       // permission check of "TAB_SELIC", then the work form
    AlterarSenha,      // refused when the user may not change his password
    PermissoesGrupos,  // dialog whose FMenu is the menu bar
    FazerBackup,       // only on the database server
    RestaurarBackup,   // the main window's restore
    Atualizar,         // the main window's update check (not silent)
    Pagina,            // a web page of the help menu (Classe: which address)
    TrocarUsuario,     // the main window's change of user
    Sair,              // closes the main window
    FecharTodas,       // closes every MDI child, last to first
};

struct TMenuItemDef {
    QString Nome;     // component name
    QString Caption;  // "-" for a separator
    QString Pai;      // parent item; empty for the top-level menus
    int Tag = 0;      // 1 always visible, -1 always hidden (not for system users), 0 by key
    QString Chave;    // permission key; empty when none
    bool VisivelProjeto = true;
    TAcaoMenu Acao = TAcaoMenu::Nenhuma;
    QString Classe;   // form class (or the help page's setting name)
    QString Entidade; // entity of a registry form (registered with the form class)
    QString Prefixo;  // permission prefix of a registry form
    Tarvik::TModo Modo;
    bool VerificaEmpresa = false; // refused while the parameters hold no CNPJ

    bool Separador() const { return Caption == QStringLiteral("-"); }
};

struct TToolbarBotaoDef {
    QString Nome;
    QString Caption; // empty for a spacer
    int Imagem = -1; // index in ImageListToolBar
    QString Item;    // menu item clicked through ExecutarItemMenu; empty for the ungated buttons
    TAcaoMenu Acao = TAcaoMenu::Nenhuma; // the ungated buttons' action

    bool Espaco() const { return Caption.isEmpty(); }
};

// Every item of MenuPrincipal, each parent before its children, in menu order.
const std::vector<TMenuItemDef> &MenuPrincipalItens();
// The buttons and spacers of RzToolbar2, left to right.
const std::vector<TToolbarBotaoDef> &ToolbarBotoes();

// What the main window does for the menu; an empty function leaves its item unavailable.
struct TAcoesJanelaPrincipal {
    std::function<void()> TrocarUsuario;
    std::function<void()> Sair;
    std::function<void()> Atualizar;       // the update check, not silent
    std::function<void()> RestaurarBackup; // restore with restart
};

// Where the menu's visibility lives: in the menu widgets once they exist, else in memory.
class IMenuVisibilidade {
public:
    virtual ~IMenuVisibilidade() = default;
    virtual bool Visivel(const QString &AItem) const = 0;
    virtual void SetVisivel(const QString &AItem, bool AVisivel) = 0;
};

class TMenuPrincipal {
public:
    static const QString MsgSemPermissao;
    static const QString MsgParametrosEmpresa;
    static const QString MsgAlterarSenha;
    static const QString MsgBackupServidor;

    // The visibility starts at design time, in memory.
    TMenuPrincipal();

    // The menu widgets take over the visibility (their state at this call counts).
    void SetVisibilidade(std::shared_ptr<IMenuVisibilidade> AVisibilidade);
    void SetAcoesJanela(TAcoesJanelaPrincipal AAcoes) { FAcoesJanela = std::move(AAcoes); }
    // Owner of the dialogs; also the FMenu of the group permissions dialog.
    void SetJanela(QWidget *AJanela) { FJanela = AJanela; }
    void SetMenuWidget(QWidget *AMenu) { FMenuWidget = AMenu; }

    // The visibility for the logged user: run at show and after each change of user.
    void AplicarPermissoesMenu();
    // The first pass for AItem and its descendants.
    void AjustarVisibilidadeMenu(const QString &AItem, bool AUsuarioSistema);

    bool Visivel(const QString &AItem) const;
    // AItem and every parent up to the menu bar are visible.
    bool VisivelNaCadeia(const QString &AItem) const;
    // The item's target is registered (or needs nothing registered).
    bool Disponivel(const QString &AItem) const;

    // The gated click: "Sem Permissão." when the item or a parent is hidden, else the click.
    void ExecutarItemMenu(const QString &AItem);
    // The item's own click (what the menu widget calls); nothing when unavailable.
    void Clicar(const QString &AItem);
    // A toolbar button: its item's gated click, or its ungated action.
    void ClicarBotao(const QString &ABotao);
    // The button's item or ungated action is available.
    bool BotaoDisponivel(const QString &ABotao) const;

    void AbrirParametrosEmpresa();
    // The backup may run here: the host in lower case is "localhost", or exactly "127.0.0.1";
    // an empty host (the embedded engine on this machine) too.
    static bool BackupPermitido(const QString &AHost);

    // Report actions by menu item name, filled by the report modules.
    static void RegistrarRelatorio(const QString &AItem, std::function<void()> AAcao);
    static bool RelatorioRegistrado(const QString &AItem);

    static const TMenuItemDef *Item(const QString &ANome);
    static std::vector<const TMenuItemDef *> Filhos(const QString &APai);

private:
    void executar(const TMenuItemDef &AItem);
    void abrirCadastro(const QString &AClasse, const QString &APrefixo, Tarvik::TModo AModo);
    void abrirFormulario(const QString &AClasse);
    // Created with the main window as owner, shown modally, released; APreparar runs before.
    void abrirModal(const QString &AClasse, const std::function<void(QWidget *)> &APreparar = {});
    bool empresaConfigurada() const;
    // The main window's function behind an action (null for the other actions).
    const std::function<void()> *acaoJanela(TAcaoMenu AAcao) const;
    static const TToolbarBotaoDef *botao(const QString &ABotao);

    std::shared_ptr<IMenuVisibilidade> FVisibilidade;
    TAcoesJanelaPrincipal FAcoesJanela;
    QWidget *FJanela = nullptr;
    QWidget *FMenuWidget = nullptr;
};
