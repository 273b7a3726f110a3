/*
 * Maintains the rows of tb_acesso_usuarios, with the login data and groups on one tab and the
 * password options on another. Passwords and groups are handled outside the bindings: FormToObject
 * turns the typed password into a digest and the ticks into a "|" separated string, and
 * ObjectToForm clears the password pair and ticks the groups again. Saving goes through
 * ValidarCampos first, and the row hash is computed after the other fields are final. Who is
 * logged in decides whether "#" users are listed, whether "#" may be typed, which row cannot be
 * deleted and when a password change is imposed.
 */
#include "UFCadUsuarios.h"

#include "Entidades.Security.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.Security.Password.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>

using namespace Tarvik;

namespace {

const QString SimNaoMascara = QStringLiteral("S|N");

// The logged user is a system user ("#..."); nobody logged in is not one.
bool logadoEhUsuarioSistema()
{
    // Without a registered access control nobody can be logged in, so the answer is given before
    // GlobalConfig is asked for one.
    if (!GlobalContainer().HasRegistration<IAccessControl>())
        return false;
    const auto controle = GlobalConfig().AccessControl();
    return controle->UserManager()->UsuarioSistema(controle->UsuarioLogado());
}

// Empty both when no access control is registered and when nobody is logged in, so callers that
// compare names must allow for an empty one.
QString nomeDoLogado()
{
    if (!GlobalContainer().HasRegistration<IAccessControl>())
        return QString();
    const IUserPtr usuario = GlobalConfig().AccessControl()->UsuarioLogado();
    return usuario ? usuario->getUsuario() : QString();
}

} // namespace

TFCadUsuarios::TFCadUsuarios(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Usuários"), AParent)
{
    setObjectName(QStringLiteral("FCadUsuarios"));
    SetSQLQuery(QStringLiteral("select * from tb_acesso_usuarios"));
    Coluna<&TUsuario::Usuario>(QStringLiteral("USUÁRIO"), 150);
    Coluna<&TUsuario::Nome>(QStringLiteral("NOME"), 350);
    Coluna<&TUsuario::Situacao>(QStringLiteral("SITUAÇÃO"), 80);
    // System users stay out of the list unless one of them is logged in.
    if (!logadoEhUsuarioSistema())
        SENTENCA_WHERE() = TSqlCondition(QStringLiteral("(substring(usuario from 1 for 1) <> '#')"));
    AddOrder(QStringLiteral("viewUSUARIO"), odAscending);

    SetAlturaCadastro(250);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    // Each editor as wide as what it holds, the rows packed at the top left.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft);
    ed_usuario = Campo<&TUsuario::Usuario>("ed_usuario", form, QStringLiteral("Usuário......:"));
    SetTag(ed_usuario, 1);
    ed_usuario->setMaxLength(20);
    ed_usuario->setFixedWidth(160);
    ed_usuario->setToolTip(QStringLiteral("Usuário para efetuar login no sistema"));
    MaiusculasAoDigitar(ed_usuario);
    ed_nome = Campo<&TUsuario::Nome>("ed_nome", form, QStringLiteral("Nome.........:"));
    ed_nome->setMaxLength(70);
    ed_nome->setFixedWidth(350);
    ed_nome->setToolTip(QStringLiteral("Identificação do Usuário"));
    MaiusculasAoDigitar(ed_nome);

    // The password pair maps no column by itself: SENHA is the digest of what was typed.
    ed_senha1 = AddEditor<QLineEdit>("ed_senha1");
    ed_senha2 = AddEditor<QLineEdit>("ed_senha2");
    for (QLineEdit *senha : {ed_senha1, ed_senha2}) {
        senha->setEchoMode(QLineEdit::Password);
        senha->setMaxLength(40);
        senha->setMaximumWidth(160);
    }
    ed_senha1->setToolTip(QStringLiteral("Digite a senha para alterá-la"));
    ed_senha2->setToolTip(QStringLiteral("Confirme a senha para alterá-la"));
    auto *senhas = new QHBoxLayout;
    senhas->addWidget(ed_senha1);
    senhas->addWidget(ed_senha2);
    senhas->addStretch();
    form->addRow(QStringLiteral("Senha........:"), senhas);

    // Has no binding: the ticks are set by MarcarGrupos and read by GruposMarcados, so a change to
    // how TUsuario::Grupos is stored has to be made in both directions.
    ed_grupos = AddEditor<TCheckListBox>("ed_grupos", 0, form, QStringLiteral("Grupos.......:"));
    ed_grupos->setSortingEnabled(true);
    // Two columns, filled top to bottom.
    ed_grupos->setFlow(QListView::TopToBottom);
    ed_grupos->setWrapping(true);
    // The cell and the fixed size below go together: 2 × 170 = 340 fits in the width of 350 and 3
    // × 18 = 54 in the height of 62, which gives two columns of three groups. Changing one without
    // the other alters where the list wraps.
    ed_grupos->setGridSize(QSize(170, 18));
    ed_grupos->setFixedSize(350, 62);

    ed_situacao = AddEditor<QComboBox>("ed_situacao", 1, form, QStringLiteral("Situação:"));
    Bind<&TUsuario::Situacao>(ed_situacao).Opcoes({{"A", QStringLiteral("A - Ativo")}, {"I", QStringLiteral("I - Inativo")}});
    ed_situacao->setProperty("EditMask", QStringLiteral("A|I"));
    ed_situacao->setFixedWidth(130);

    edEmail = AddEditor<TMaskEdit>("edEmail", 1, form, QStringLiteral("Email........:"));
    edEmail->SetRegExpr(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+"));
    Bind<&TUsuario::Email>(edEmail).TextoOuNulo();
    edEmail->setFixedWidth(350);
    edTelefone = AddEditor<TMaskEdit>("edTelefone", 1, form, QStringLiteral("Fone.........:"));
    edTelefone->SetEditMask(QStringLiteral("\\(99\\)\\ 99999\\-9999;1;_"));
    Bind<&TUsuario::Fone>(edTelefone).Digitos();
    edTelefone->setFixedWidth(130);

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControlCadastro->addTab(TabSheet2, QStringLiteral("Opções de Conta"));
    auto *opcoes = new QFormLayout(TabSheet2);
    opcoes->setVerticalSpacing(4);
    opcoes->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    opcoes->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    opcoes->setLabelAlignment(Qt::AlignLeft);
    const QList<TOpcao> simNao{{"S", QStringLiteral("S - Sim")}, {"N", QStringLiteral("N - Não")}};
    ed_proximo_acesso = AddEditor<QComboBox>("ed_proximo_acesso", 1, opcoes,
                                             QStringLiteral("O usuário deverá alterar a senha no próximo acesso:"));
    Bind<&TUsuario::ProximoAcesso>(ed_proximo_acesso).Opcoes(simNao);
    ed_proximo_acesso->setToolTip(QStringLiteral("Sim: o usuário terá de trocar a senha ao entrar no sistema"));
    ed_alterar_senha = AddEditor<QComboBox>("ed_alterar_senha", 1, opcoes,
                                            QStringLiteral("O usuário poderá alterar a sua senha..............:"));
    Bind<&TUsuario::AlterarSenha>(ed_alterar_senha).Opcoes(simNao);
    ed_alterar_senha->setToolTip(QStringLiteral("Sim: o usuário poderá trocar a própria senha pelo menu"));
    for (QComboBox *combo : {ed_proximo_acesso, ed_alterar_senha})
        combo->setProperty("EditMask", SimNaoMascara);
}

QString TFCadUsuarios::MensagemExcluirUsuarioLogado(const QString &AUsuario)
{
    return QStringLiteral("O usuário \"") + AUsuario +
           QStringLiteral("\" não pode ser excluído, pois ele está sendo usado no momento. Para apagá-lo, entre com "
                          "outro usuário que tenha privilégios administrativos.");
}

void TFCadUsuarios::showEvent(QShowEvent *AEvent)
{
    // The groups are listed before the first row shows, so that its ticks show too.
    if (!FGruposCarregados) {
        // Set before the load, so a load that fails is not repeated at the next showing.
        FGruposCarregados = true;
        RunGuarded([this] { CarregarGrupos(); });
    }
    TFTarvikUIBaseCadastro::showEvent(AEvent);
}

void TFCadUsuarios::CarregarGrupos()
{
    // Emptying the list first keeps a second call from doubling the groups, but it also drops the
    // ticks, which is why they are set again from the current user below. With no user at hand the
    // list stays unticked.
    ed_grupos->clear();
    for (const std::shared_ptr<TGrupo> &grupo : GlobalConfig().GenericDAO<TGrupo>()->FindAll())
        ed_grupos->AddItem(grupo->Grupo);
    if (const auto usuario = std::dynamic_pointer_cast<TUsuario>(Objeto()))
        MarcarGrupos(usuario->Grupos);
}

void TFCadUsuarios::MarcarGrupos(const QString &AGrupos)
{
    // Starts from a blank list so that ticks of the user shown before do not carry over.
    ed_grupos->UncheckAll();
    const QStringList nomes = TUsuario::CodigosGrupos(AGrupos);
    // Walks the items of the list, not the codes of the user, so a code without an item is passed
    // over. An empty list gets no ticks, hence the need to load the groups before a user is shown.
    for (int i = 0; i < ed_grupos->count(); ++i)
        if (nomes.contains(ed_grupos->item(i)->text()))
            ed_grupos->item(i)->setCheckState(Qt::Checked);
}

// With ADM and VENDAS ticked the result is "ADM|VENDAS"; with nothing ticked it is an empty
// string.
QString TFCadUsuarios::GruposMarcados() const { return ed_grupos->CheckedItems().join(QLatin1Char('|')); }

void TFCadUsuarios::HabilitarCampos(bool AHabilitar)
{
    // The base goes first because the line for the login name must have the last word over what it
    // enables.
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    // The login name is the key: typed only while inserting.
    ed_usuario->setEnabled(AHabilitar && Logica().State() == insert);
}

void TFCadUsuarios::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    ed_usuario->setEnabled(true);
    // The starting values go in after the base call, so that what the base shows for a new record
    // cannot replace them: active, must change the password at the next login, may change it
    // later.
    Vinculos().Of(ed_situacao)->Mostrar(QStringLiteral("A"));
    Vinculos().Of(ed_proximo_acesso)->Mostrar(QStringLiteral("S"));
    Vinculos().Of(ed_alterar_senha)->Mostrar(QStringLiteral("S"));
    setarFoco(ed_usuario);
}

void TFCadUsuarios::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    ed_usuario->setEnabled(false);
    setarFoco(ed_nome);
}

bool TFCadUsuarios::ValidarCampos()
{
    // Carries the result of the "#" check past the password checks, so one attempt can report both
    // problems.
    bool resultado = true;
    // Looks for "#" anywhere in the name, so "#ANA" and "AN#A" are both refused, unless a system
    // user is logged in.
    if (!logadoEhUsuarioSistema() && ed_usuario->text().contains(QLatin1Char('#'))) {
        Tarvik::UserInteraction().ShowMessage(
            mtError, QStringLiteral("O caractere # não é permitido no nome do usuário!"));
        setarFoco(ed_usuario);
        resultado = false;
    }
    if (ed_senha1->text().isEmpty() && ed_senha2->text().isEmpty()) {
        const auto usuario = std::dynamic_pointer_cast<TUsuario>(Objeto());
        // Leaving both fields empty is accepted only for a user who already has a stored password.
        // It returns resultado and not true, since the name may have been refused above.
        if (usuario && !usuario->Senha.isEmpty())
            return resultado;
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("É necessário informar uma senha para o usuário!"));
        setarFoco(ed_senha1);
        return false;
    }
    // Also catches a single filled field: "abc" against an empty confirmation differs. Both fields
    // are cleared so that the pair is typed again from the start.
    if (ed_senha1->text() != ed_senha2->text()) {
        Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("As senhas não conferem!"));
        ed_senha1->clear();
        ed_senha2->clear();
        setarFoco(ed_senha1);
        return false;
    }
    return resultado;
}

void TFCadUsuarios::btSalvarClick()
{
    if (!ValidarCampos())
        return;
    // ValidarCampos has already made sure the two fields are equal, so text here means a new
    // password.
    if (!ed_senha1->text().isEmpty() || !ed_senha2->text().isEmpty()) {
        // Another user's new password must be changed by that user at the next login.
        const auto usuario = std::dynamic_pointer_cast<TUsuario>(Objeto());
        // Takes the name from the object, not from the editor, and compares it with the logged
        // user's: someone changing their own password keeps the option as chosen. The "S" is put
        // into the combo, so it must be there before the base saves.
        const QString antes = usuario ? usuario->Usuario : QString();
        if (antes != nomeDoLogado())
            Vinculos().Of(ed_proximo_acesso)->Mostrar(QStringLiteral("S"));
    }
    TFTarvikUIBaseCadastro::btSalvarClick();
}

void TFCadUsuarios::btDeletarClick()
{
    // Checks the row the list stands on. When it yields no TUsuario, or nobody is logged in, there
    // is nothing to compare and the base takes over.
    if (const auto usuario = std::dynamic_pointer_cast<TUsuario>(Logica().CarregarRegistroAtual())) {
        const QString logado = nomeDoLogado();
        if (!logado.isEmpty() && usuario->Usuario == logado) {
            Tarvik::UserInteraction().ShowMessage(mtWarning, MensagemExcluirUsuarioLogado(logado));
            return;
        }
    }
    TFTarvikUIBaseCadastro::btDeletarClick();
}

void TFCadUsuarios::FormToObject()
{
    // The order matters: the base fills the bound fields, then password and groups are added, and
    // the hash comes last because it takes them all. The cast relies on Objeto() holding a
    // TUsuario.
    TFTarvikUIBaseCadastro::FormToObject();
    auto &usuario = static_cast<TUsuario &>(*Objeto());
    // No password typed keeps the stored one.
    const QString senha = ed_senha1->text();
    if ((!senha.isEmpty() || !ed_senha2->text().isEmpty()) && senha == ed_senha2->text())
        usuario.Senha = TPasswordDigest::Gerar(senha);
    usuario.Grupos = GruposMarcados();
    // Once the digest is in the object the typed text is dropped, so another call finds both
    // fields empty and leaves Senha as it is.
    ed_senha1->clear();
    ed_senha2->clear();
    MarcarGrupos(usuario.Grupos);
    // Senha goes in as the digest and Grupos as the joined string, the same values the object
    // holds, so no field passed here may change afterwards without computing the hash again.
    usuario.Hash = GlobalConfig().AccessControl()->CalcularHashUsuario(
        usuario.Usuario, usuario.Email, usuario.Fone, usuario.Senha, usuario.Grupos, usuario.Situacao,
        usuario.ProximoAcesso, usuario.AlterarSenha);
}

void TFCadUsuarios::ObjectToForm()
{
    TFTarvikUIBaseCadastro::ObjectToForm();
    // Clears what was typed for the previous user, which would otherwise become the password of
    // the one now shown.
    ed_senha1->clear();
    ed_senha2->clear();
    MarcarGrupos(static_cast<const TUsuario &>(*Objeto()).Grupos);
}
