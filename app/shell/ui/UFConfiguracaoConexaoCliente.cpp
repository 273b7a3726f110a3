/*
 * Holds the connection settings as text in a plain value object, FConfiguracao, and lets a
 * fixed-size dialog edit them. The object fills itself from TArquivoINI when it is built, which
 * happens before the dialog's constructor body runs, so toForm can show it at the end of that
 * body. The click handlers that need typed values pull them back with fromForm before they act.
 * Edits reach the ini object only in Salvar, after its checks pass, so cancelling the dialog drops
 * them.
 */
#include "UFConfiguracaoConexaoCliente.h"

#include "Tarvik.UI.Interaction.h"
#include "Tarvik.Utils.Helpers.h"
#include "UArquivoINI.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"
#include "uProductSettings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

namespace {

// Kept as text because Porta is text too, and the two are compared and assigned directly.
const QString portaPadrao = QString::number(TArquivoINI::DefaultPort);

} // namespace

TConfiguracaoConexaoCliente::TConfiguracaoConexaoCliente()
{
    const TArquivoINI ini;
    const TProductSettings produto = ProductSettings();
    // Trimming serves only the test: a blank host counts as missing, but a filled one keeps its
    // spaces as stored.
    Servidor = ini.HostName.trimmed().isEmpty() ? QStringLiteral("127.0.0.1") : ini.HostName;
    Pasta = ini.Folder.trimmed().isEmpty() ? TArquivoINI::PastaPadrao() : ini.Folder;
    // User, password and port are taken as one set, never mixed with the defaults. A file with a
    // user but an empty password still supplies all three, so Senha stays empty and Salvar refuses
    // until it is filled.
    if (!ini.User.isEmpty() || !ini.Password.isEmpty()) {
        Usuario = ini.User;
        Senha = ini.Password;
        Porta = QString::number(ini.Port);
    } else {
        Usuario = produto.DefaultDatabaseUser;
        Senha = produto.DefaultDatabasePassword;
        Porta = portaPadrao;
    }
    // Padrao is derived from the values, not read from the file: changing just the port, with the
    // default user and password kept, is enough to make it false.
    Padrao = Usuario == produto.DefaultDatabaseUser && Senha == produto.DefaultDatabasePassword && Porta == portaPadrao;
}

// Unticking only drops the flag; user, password and port keep their current values as a starting
// point for editing. Ticking overwrites them, and what was there before is not kept.
void TConfiguracaoConexaoCliente::MarcarPadrao(bool APadrao)
{
    Padrao = APadrao;
    if (!APadrao)
        return;
    const TProductSettings produto = ProductSettings();
    Usuario = produto.DefaultDatabaseUser;
    Senha = produto.DefaultDatabasePassword;
    Porta = portaPadrao;
}

// Both checks come before the ini object is created, so a refusal writes nothing.
QString TConfiguracaoConexaoCliente::Salvar()
{
    // Tests for empty text without trimming, so a single space counts as filled.
    if (Pasta.isEmpty() || Servidor.isEmpty() || Usuario.isEmpty() || Senha.isEmpty() || Porta.isEmpty())
        return QStringLiteral("Preencha todos os campos!");
    bool ok = false;
    // Digits alone can still fail here: "99999999999" does not fit an int, so ok becomes false and
    // the port is refused.
    const int porta = Porta.toInt(&ok);
    if (!ok)
        return QStringLiteral("A porta deve ser um número inteiro.");
    TArquivoINI ini;
    ini.HostName = Servidor;
    ini.Folder = Pasta;
    ini.Port = porta;
    ini.User = Usuario;
    ini.Password = Senha;
    ini.salvar();
    return QString();
}

TFConfiguracaoConexaoCliente::TFConfiguracaoConexaoCliente(QWidget *AParent)
    : QDialog(AParent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FConfiguracaoConexaoCliente"));
    setWindowTitle(QStringLiteral("Configurar Conexão"));
    QFont fonte(QStringLiteral("Tahoma"));
    fonte.setPointSize(9);
    setFont(fonte);

    // Sets the object name and returns the same pointer with its own type, so each widget is
    // created, named and assigned in one expression.
    const auto named = [this](auto *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    ed_servidor = named(new QLineEdit(this), "ed_servidor");
    lb_ip_local = named(new QLabel(QStringLiteral("IP local: 127.0.0.1"), this), "lb_ip_local");
    lb_ip_local->setStyleSheet(QStringLiteral("color: blue"));
    lb_ip_local->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ed_pasta = named(new QLineEdit(this), "ed_pasta");
    bt_buscararquivo = named(new QPushButton(QStringLiteral("..."), this), "bt_buscararquivo");
    bt_buscararquivo->setFixedWidth(28);
    ck_padrao = named(new QCheckBox(QStringLiteral("Usar usuário e senha padrão"), this), "ck_padrao");
    lb_usuario = named(new QLabel(QStringLiteral("Usuário:"), this), "lb_usuario");
    ed_usuario = named(new QLineEdit(this), "ed_usuario");
    lb_senha = named(new QLabel(QStringLiteral("Senha:"), this), "lb_senha");
    ed_senha = named(new QLineEdit(this), "ed_senha");
    ed_senha->setEchoMode(QLineEdit::Password);
    lb_porta = named(new QLabel(QStringLiteral("Porta:"), this), "lb_porta");
    ed_porta = named(new QLineEdit(this), "ed_porta");
    // Digits only (backspace and editing keys stay).
    ed_porta->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ed_porta));
    bt_salvar = named(new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Salvar"), this),
                      "bt_salvar");
    bt_cancelar = named(
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancelar"), this), "bt_cancelar");

    auto *layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Servidor:"), this), 0, 0);
    layout->addWidget(lb_ip_local, 0, 1);
    layout->addWidget(ed_servidor, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Caminho da Base de Dados:"), this), 2, 0, 1, 2);
    auto *pasta = new QHBoxLayout;
    pasta->addWidget(ed_pasta);
    pasta->addWidget(bt_buscararquivo);
    layout->addLayout(pasta, 3, 0, 1, 2);
    layout->addWidget(ck_padrao, 4, 0, 1, 2);
    layout->addWidget(lb_usuario, 5, 0, 1, 2);
    layout->addWidget(ed_usuario, 6, 0, 1, 2);
    layout->addWidget(lb_senha, 7, 0, 1, 2);
    layout->addWidget(ed_senha, 8, 0, 1, 2);
    layout->addWidget(lb_porta, 9, 0, 1, 2);
    layout->addWidget(ed_porta, 10, 0, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(bt_salvar);
    botoes->addWidget(bt_cancelar);
    layout->addLayout(botoes, 11, 0, 1, 2);
    setFixedSize(254, 275);
    // Each call places the second widget right after the first, so the pairs must stay chained in
    // this order.
    setTabOrder(ed_servidor, ed_pasta);
    setTabOrder(ed_pasta, ck_padrao);
    setTabOrder(ck_padrao, ed_usuario);
    setTabOrder(ed_usuario, ed_senha);
    setTabOrder(ed_senha, ed_porta);
    setTabOrder(ed_porta, bt_salvar);
    setTabOrder(bt_salvar, bt_cancelar);
    // Keeps the browse button out of the tab chain, and a click on it leaves the focus where it
    // was.
    bt_buscararquivo->setFocusPolicy(Qt::NoFocus);

    // Uses clicked, not toggled: setChecked in toForm emits toggled as well, which would call this
    // handler again from inside its own refresh.
    connect(ck_padrao, &QCheckBox::clicked, this, &TFConfiguracaoConexaoCliente::ck_padraoClick);
    connect(bt_buscararquivo, &QPushButton::clicked, this, &TFConfiguracaoConexaoCliente::bt_buscararquivoClick);
    connect(bt_salvar, &QPushButton::clicked, this, &TFConfiguracaoConexaoCliente::bt_salvarClick);
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    toForm();
}

// Copies every value to its widget, then locks the user, password and port rows while the defaults
// are in use. The locked edits still show their values, the password masked.
void TFConfiguracaoConexaoCliente::toForm()
{
    ed_servidor->setText(FConfiguracao.Servidor);
    ed_pasta->setText(FConfiguracao.Pasta);
    ck_padrao->setChecked(FConfiguracao.Padrao);
    ed_usuario->setText(FConfiguracao.Usuario);
    ed_senha->setText(FConfiguracao.Senha);
    ed_porta->setText(FConfiguracao.Porta);
    for (QWidget *widget : std::initializer_list<QWidget *>{lb_usuario, ed_usuario, lb_senha, ed_senha, lb_porta, ed_porta})
        widget->setEnabled(!FConfiguracao.Padrao);
}

// Padrao is left out on purpose: it changes only through MarcarPadrao, which also replaces the
// three values that belong to it.
void TFConfiguracaoConexaoCliente::fromForm()
{
    FConfiguracao.Servidor = ed_servidor->text();
    FConfiguracao.Pasta = ed_pasta->text();
    FConfiguracao.Usuario = ed_usuario->text();
    FConfiguracao.Senha = ed_senha->text();
    FConfiguracao.Porta = ed_porta->text();
}

// The address is looked up at each show, replacing the placeholder text given in the constructor.
void TFConfiguracaoConexaoCliente::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    lb_ip_local->setText(QStringLiteral("IP local: ") + TFuncoesEstacao::getIP());
    ed_servidor->setFocus();
}

void TFConfiguracaoConexaoCliente::ck_padraoClick()
{
    // Must run first: toForm rewrites every edit, so a server or folder typed since the last read
    // would otherwise be lost.
    fromForm();
    FConfiguracao.MarcarPadrao(ck_padrao->isChecked());
    toForm();
}

void TFConfiguracaoConexaoCliente::bt_buscararquivoClick()
{
    // An empty answer means no folder was chosen, and the current path stays. A chosen one goes
    // only to the edit; FConfiguracao gets it at the next fromForm.
    const QString pasta = Tarvik::UserInteraction().ExistingDirectory(
        QStringLiteral("Selecione a pasta contendo os arquivos de banco de dados"), QString());
    if (!pasta.isEmpty())
        ed_pasta->setText(Tarvik::TUtilsHelper::WithTrailingSlash(pasta));
}

void TFConfiguracaoConexaoCliente::bt_salvarClick()
{
    fromForm();
    // A refusal is shown and the dialog stays open with the typed text intact; accept is reached
    // only after Salvar has written the settings.
    const QString recusa = FConfiguracao.Salvar();
    if (!recusa.isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, recusa);
        return;
    }
    accept();
}
