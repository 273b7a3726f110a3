#pragma once
// "Alterar Senha de Usuário": a user changes his own password. The current password is checked
// against the digest the user object holds (read at login); the new one is stored by the access
// control. Accepted (OK) only after a change that was stored.

#include "Tarvik.Security.Interfaces.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TFAlterarSenha : public QDialog {
    Q_OBJECT
public:
    explicit TFAlterarSenha(QWidget *AParent = nullptr);

    // The user whose password changes; the logged user unless set (the login sets the user it
    // is checking, before he is the logged one).
    void SetUsuario(Tarvik::IUserPtr AUsuario) { FUsuario = std::move(AUsuario); }
    Tarvik::IUserPtr Usuario() const;

    // The checks and the change; true when the password was changed (the dialog then closes).
    bool ConfirmarAlteracao();

    QLabel *lb_usuario;
    QLineEdit *ed_senha_atual, *ed_senha1, *ed_senha2;
    QPushButton *bt_alterar, *bt_cancelar;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormShow();

    Tarvik::IUserPtr FUsuario;
};
