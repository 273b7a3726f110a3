/*
 * Builds the password dialog and runs its checks. The buttons are no default buttons, so Enter
 * goes through eventFilter, which walks from editor to editor and at the last one clicks
 * bt_alterar. The click runs ConfirmarAlteracao, which checks the entries, then the current
 * password against the user's digest, and then asks the access control to store the new one. Each
 * refused check shows a box and puts the focus on the field to correct.
 */
#include "UFAlterarSenha.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Security.Password.h"
#include "Tarvik.Utils.h"
#include "UDialogUtils.h"
#include "uGlobalConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

void avisar(const QString &ATexto) { Tarvik::UserInteraction().ShowMessage(mtWarning, ATexto); }

} // namespace

TFAlterarSenha::TFAlterarSenha(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FAlterarSenha"));
    setWindowTitle(QStringLiteral("Alterar Senha de Usuário"));
    // Only the system menu among the border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont fonte(QStringLiteral("Tahoma"));
    // In pixels, like the fixed 330 x 160 window below, so the text does not outgrow the frame
    // when the font DPI changes.
    fonte.setPixelSize(11);
    setFont(fonte);

    const auto rotulo = [this](const QString &ATexto) { return new QLabel(ATexto, this); };
    const auto senha = [this](const char *ANome) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(ANome));
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaxLength(40);
        // Lets eventFilter see Enter before the editor and the dialog do.
        edit->installEventFilter(this);
        return edit;
    };
    lb_usuario = new QLabel(this);
    lb_usuario->setObjectName(QStringLiteral("lb_usuario"));
    QFont negrito = lb_usuario->font();
    negrito.setBold(true);
    lb_usuario->setFont(negrito);
    ed_senha_atual = senha("ed_senha_atual");
    ed_senha1 = senha("ed_senha1");
    ed_senha2 = senha("ed_senha2");
    bt_alterar = new QPushButton(QStringLiteral("Alterar"), this);
    bt_alterar->setObjectName(QStringLiteral("bt_alterar"));
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    // Enter belongs to the editors' walk, never to a default button.
    for (QPushButton *b : {bt_alterar, bt_cancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *grade = new QGridLayout;
    grade->addWidget(rotulo(QStringLiteral("Usuário:")), 0, 0);
    grade->addWidget(lb_usuario, 0, 1);
    grade->addWidget(rotulo(QStringLiteral("Senha Atual:")), 1, 0);
    grade->addWidget(ed_senha_atual, 1, 1);
    grade->addWidget(rotulo(QStringLiteral("Nova Senha:")), 2, 0);
    grade->addWidget(ed_senha1, 2, 1);
    grade->addWidget(rotulo(QStringLiteral("Confirme a Nova Senha:")), 3, 0);
    grade->addWidget(ed_senha2, 3, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bt_alterar);
    botoes->addWidget(bt_cancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addSpacing(8);
    layout->addLayout(botoes);
    setFixedSize(330, 160);

    // The guard keeps an exception, such as a failure while storing the password, from escaping
    // the slot.
    connect(bt_alterar, &QPushButton::clicked, this, [this] { RunGuarded([this] { ConfirmarAlteracao(); }); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// May still be null, when no user was set and nobody is logged in; FormShow and ConfirmarAlteracao
// both test for that.
IUserPtr TFAlterarSenha::Usuario() const { return FUsuario ? FUsuario : GlobalConfig().UsuarioLogado(); }

void TFAlterarSenha::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // The user is read here and not in the constructor, because SetUsuario can only be called on a
    // finished dialog. A user set while the dialog is open does not change the label.
    FormShow();
}

void TFAlterarSenha::FormShow()
{
    const IUserPtr usuario = Usuario();
    lb_usuario->setText(usuario ? usuario->getUsuario() : QString());
    ed_senha_atual->setFocus(Qt::OtherFocusReason);
}

bool TFAlterarSenha::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
        // Key_Enter is the one on the numeric keypad; both keys must be tested.
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            if (AWatched == ed_senha_atual)
                ed_senha1->setFocus(Qt::TabFocusReason);
            else if (AWatched == ed_senha1)
                ed_senha2->setFocus(Qt::TabFocusReason);
            else if (AWatched == ed_senha2)
                bt_alterar->click();
            else
                return QDialog::eventFilter(AWatched, AEvent);
            // True consumes the key, so neither the editor nor the dialog acts on it again.
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

bool TFAlterarSenha::ConfirmarAlteracao()
{
    const QString atual = Tarvik::TStringUtils::Trim(ed_senha_atual->text());
    if (atual.isEmpty()) {
        avisar(QStringLiteral("Informe a senha atual!"));
        ed_senha_atual->setFocus();
        return false;
    }
    // A new password made of blanks alone counts as empty.
    if (Tarvik::TStringUtils::Trim(ed_senha1->text()).isEmpty()) {
        avisar(QStringLiteral("Informe a nova senha!"));
        ed_senha1->setFocus();
        return false;
    }
    if (ed_senha1->text() != ed_senha2->text()) {
        avisar(QStringLiteral("As senhas não conferem!"));
        ed_senha2->setFocus();
        return false;
    }
    const IUserPtr usuario = Usuario();
    // The digest read at login, salted or a legacy one.
    if (!usuario || TPasswordDigest::Verificar(atual, usuario->getSenha()) == TPasswordMatch::pmNoMatch) {
        // A missing user gets the same answer as a wrong password; testing for it first keeps
        // getUsuario and getSenha from being called on null.
        avisar(QStringLiteral("Senha atual não confere!"));
        ed_senha_atual->setFocus();
        return false;
    }
    if (ed_senha_atual->text() == ed_senha1->text()) {
        avisar(QStringLiteral("Por motivos de segurança, a nova senha deve ser diferente da atual!"));
        // Both are cleared, since a different new password needs a new confirmation too.
        ed_senha1->clear();
        ed_senha2->clear();
        ed_senha1->setFocus();
        return false;
    }
    if (GlobalConfig().AccessControl()->AlterarSenha(usuario->getUsuario(), ed_senha1->text())) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Senha alterada com sucesso!"));
        accept();
        return true;
    }
    // accept() is not called, so the dialog stays open with its entries for another try.
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Erro ao alterar senha!"));
    return false;
}
