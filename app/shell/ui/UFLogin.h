#pragma once
// The first window of the program. TLogin holds what it decides: the start-up check on a worker
// thread (database reachable, security tables there, any user?), the login and the first
// administrator's credentials; TFLogin binds the widgets to it.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class TLogin : public QObject {
    Q_OBJECT
public:
    enum class TPagina { Aguarde, Login, CadastroUsuario, Erro };

    // Page captions, as the form names its pages.
    static QString NomePagina(TPagina APagina);

    TPagina Pagina() const { return FPagina; }
    QString Status() const { return FStatus; }
    QString Erro() const { return FErro; }
    bool Logou() const { return FLogou; }
    // True while a login runs (the controls are then disabled).
    bool Ocupado() const { return FOcupado; }
    // The number of the latest start-up check.
    int Verificacao() const { return FVerificacao; }
    // Check workers still running in the process (the program waits for them before it ends).
    static int VerificacoesEmAndamento();

    // Page "aguarde", then a worker with its own connection checks the database; its results come
    // back queued, and are dropped when a later check has started or this object is gone.
    void VerificarConfiguracoes();

    // The login through the user manager: the name trimmed of blanks and control characters, the
    // password as typed. True when it returned (Logou holds its result: the window closes);
    // an exception goes back to the caller with the page set to "login" and the controls free.
    bool ExecutarLogin(const QString &AUsuario, const QString &ASenha);

    // The first administrator: empty name, empty password and a confirmation that differs are
    // refused with the warning to show (and nothing written); else the log tables and the
    // password column are brought up to date, the administrator is made and logged in.
    struct TRecusa {
        QString Aviso;       // empty when accepted
        QString CampoFoco;   // the editor to focus
        bool LimparSenhas = false;
    };
    TRecusa DefinirPrimeiroAcesso(const QString &AUsuario, const QString &ASenha, const QString &AConfirmacao);

signals:
    void PaginaAlterada(TLogin::TPagina APagina);
    void StatusAlterado(const QString &AStatus);
    void ErroAlterado(const QString &AErro);
    void OcupadoAlterado(bool AOcupado);
    // A check finished (whatever its result).
    void VerificacaoConcluida(int AVerificacao);
    // The database of this machine, without users, is older than the program: it needs the update.
    void AtualizacaoNecessaria(int ACurrentVersion, int ATargetVersion);

private:
    void setPagina(TPagina APagina);
    void setOcupado(bool AOcupado);

    TPagina FPagina = TPagina::Aguarde;
    QString FStatus;
    QString FErro;
    bool FLogou = false;
    bool FOcupado = false;
    int FVerificacao = 0;
};

class TFLogin : public QDialog {
    Q_OBJECT
public:
    explicit TFLogin(QWidget *AParent = nullptr);

    bool Logou() const { return FLogin.Logou(); }
    TLogin &Logica() { return FLogin; }

    // Set by the main window when the login changes the user of a running program.
    bool trocar_usuario = false;

    // Shows the settings dialog (only while "Entrar" is enabled), then reloads the connection's
    // settings and checks again. The dialog is made by AAbrir (tests give their own).
    void AbrirConfiguracoes();

protected:
    void showEvent(QShowEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void paintEvent(QPaintEvent *AEvent) override;

private:
    void btEntrarClick();
    void btAcessarSistemaPrimeiraVezClick();
    void HabilitarControles(bool AHabilitar);
    void mostrarPagina(TLogin::TPagina APagina);
    // Runs a login step; an exception goes to the application's handler once the controls are
    // free again and the name is focused.
    void logar(const QString &AUsuario, const QString &ASenha);

    TLogin FLogin;
    QStackedWidget *notebook;
    QLineEdit *edUsuario;
    QLineEdit *edSenha;
    QPushButton *btEntrar;
    QLineEdit *edNovoUsuario;
    QLineEdit *edNovaSenha;
    QLineEdit *edConfirmacaoNovaSenha;
    QPushButton *btAcessarSistemaPrimeiraVez;
    QLabel *lb_status;
    QLabel *lb_erro;
    QLabel *lb_versao;
    QLabel *lb_build;
    QLabel *Image2;
    QLabel *Image3;
    QLabel *imgBackgroundProd;
    QLabel *imgBackgroundTest;
};
