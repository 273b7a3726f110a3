#pragma once
// The connection settings dialog of the login: server, database folder, database user, password
// and port, written to config.ini. TConfiguracaoConexaoCliente holds what the dialog decides;
// TFConfiguracaoConexaoCliente binds the widgets to it.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TConfiguracaoConexaoCliente {
public:
    // Reads config.ini (written with its defaults when missing): server (else "127.0.0.1"),
    // folder (else the install folder + "dados/"), and user, password and port from the file when
    // it names a user or a password, else the product's defaults; Padrao when the three are the
    // defaults.
    TConfiguracaoConexaoCliente();

    // Ticked: the defaults replace user, password and port.
    void MarcarPadrao(bool APadrao);
    // Empty when all is filled and config.ini was written; else the refusal to show.
    QString Salvar();

    QString Servidor;
    QString Pasta;
    bool Padrao = false;
    QString Usuario;
    QString Senha;
    QString Porta;
};

class TFConfiguracaoConexaoCliente : public QDialog {
    Q_OBJECT
public:
    explicit TFConfiguracaoConexaoCliente(QWidget *AParent = nullptr);

protected:
    void showEvent(QShowEvent *AEvent) override;

private:
    void ck_padraoClick();
    void bt_buscararquivoClick();
    void bt_salvarClick();
    void toForm();
    void fromForm();

    TConfiguracaoConexaoCliente FConfiguracao;
    QLineEdit *ed_servidor;
    QLabel *lb_ip_local;
    QLineEdit *ed_pasta;
    QPushButton *bt_buscararquivo;
    QCheckBox *ck_padrao;
    QLabel *lb_usuario;
    QLineEdit *ed_usuario;
    QLabel *lb_senha;
    QLineEdit *ed_senha;
    QLabel *lb_porta;
    QLineEdit *ed_porta;
    QPushButton *bt_salvar;
    QPushButton *bt_cancelar;
};
