/*
 * Runs the program's start-up check, the login and the creation of the first administrator, and
 * shows them in a frameless dialog. Showing the window starts a check on a worker thread; its
 * outcome is queued to the main thread, where TLogin changes page and emits signals that TFLogin
 * turns into widget changes. A later check makes the results of an earlier one void through a
 * running number. The page names returned by TLogin must equal the object names of the pages built
 * in the TFLogin constructor, because pages are found by name. Both ways into the program end in
 * ExecutarLogin, and the dialog closes as accepted only when Logou is true.
 */
#include "UFLogin.h"

#include "DataService.Interfaces.Security.h"
#include "Entidades.Security.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GifAnimado.h"
#include "Tarvik.Utils.h"
#include "UDialogUtils.h"
#include "UFConfiguracaoConexaoCliente.h"
#include "UFuncoes.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "Migration.Engine.h"
#include "uApplicationConfig.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>

using namespace Tarvik;

namespace {

// The tables of the login: their absence is a database that is not the system's.
const QStringList tabelasAcesso{QStringLiteral("TB_ACESSO_USUARIOS"), QStringLiteral("TB_ACESSO_GRUPOS"),
                                QStringLiteral("TB_ACESSO_PERMISSOES")};

// Looks each table up in the system catalogue of Firebird and throws at the first one missing, so
// the message names a single table even if several are absent.
void verificarTabelasAcesso(const IDBConnectionPtr &AConnection)
{
    for (const QString &tabela : tabelasAcesso) {
        IQueryPtr query = TFireDacQuery::New(AConnection);
        // Firebird stores unquoted identifiers in upper case, so the names in the list have to be
        // upper case to match.
        query->SQL() << QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :NOME");
        query->setParamValue(QStringLiteral("NOME"), tabela);
        query->Open();
        if (query->getDataset().Eof())
            throw EBusinessException(QStringLiteral("A tabela %1 não existe no banco de dados.").arg(tabela));
    }
}

// Rethrows the captured exception to find its type. The program's own Exception is tried first so
// that its Message is used; anything not derived from either class still gives a readable text.
QString mensagemDe(std::exception_ptr AFalha)
{
    try {
        std::rethrow_exception(AFalha);
    } catch (const Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

// Shared by the whole process rather than held per TLogin, so a worker is still counted after the
// object that started it is gone.
std::atomic<int> verificacoesEmAndamento{0};

} // namespace

int TLogin::VerificacoesEmAndamento() { return verificacoesEmAndamento; }

// These strings are also the object names given to the notebook's pages; changing one here without
// the other leaves mostrarPagina with no page to show.
QString TLogin::NomePagina(TPagina APagina)
{
    switch (APagina) {
    case TPagina::Aguarde:
        return QStringLiteral("aguarde");
    case TPagina::Login:
        return QStringLiteral("login");
    case TPagina::CadastroUsuario:
        return QStringLiteral("cadastro_usuario");
    case TPagina::Erro:
        return QStringLiteral("erro");
    }
    return {};
}

// The field is set before the signal, so a slot that reads Pagina() already sees the new page. The
// signal goes out even when the page stays the same.
void TLogin::setPagina(TPagina APagina)
{
    FPagina = APagina;
    emit PaginaAlterada(APagina);
}

// As with the page, the field changes first. The window reacts by enabling or disabling the
// controls of the page that is current at that moment.
void TLogin::setOcupado(bool AOcupado)
{
    FOcupado = AOcupado;
    emit OcupadoAlterado(AOcupado);
}

void TLogin::VerificarConfiguracoes()
{
    // Each check takes the next number. If check 1 is still running when check 2 starts,
    // FVerificacao is 2, and whatever check 1 queues afterwards compares 1 with 2 and is dropped.
    const int numero = ++FVerificacao;
    FStatus = QStringLiteral("Inicializando o sistema...");
    FErro = QStringLiteral("Descrição do erro:");
    emit StatusAlterado(FStatus);
    emit ErroAlterado(FErro);
    setPagina(TPagina::Aguarde);

    // The worker never touches this object: its results are queued to the main thread, where
    // they apply only while this object exists and no later check has started.
    const QPointer<TLogin> self(this);
    // The application object is the receiver, so the call can be queued even if this TLogin has
    // been destroyed; the guarded pointer is looked at only when the call is delivered.
    const auto aplicar = [self, numero](const std::function<void(TLogin &)> &AMudanca) {
        QMetaObject::invokeMethod(
            qApp,
            [self, numero, AMudanca] {
                // Both tests run at delivery, not when the worker posts the change, so a check
                // started in between is noticed too.
                if (self && self->FVerificacao == numero)
                    AMudanca(*self);
            },
            Qt::QueuedConnection);
    };
    // Raised before the thread starts, so there is no moment at which a started worker goes
    // uncounted.
    ++verificacoesEmAndamento;
    // Only the helper and the number are captured, not this, which lets the worker outlive the
    // window.
    QThread *worker = QThread::create([aplicar, numero] {
        aplicar([](TLogin &ALogin) {
            ALogin.FStatus += QStringLiteral("\rVerificando conexão com o banco de dados...");
            emit ALogin.StatusAlterado(ALogin.FStatus);
        });
        try {
            // The connection is opened on the worker and held only within this try block, apart
            // from the program's main connection.
            const IDBConnectionPtr connection = TDatabaseUtils::Conectar();
            // Comes before the user count so that a foreign database is reported by the name of
            // the missing table.
            verificarTabelasAcesso(connection);
            const bool haUsuarios = GlobalConfig().GenericDAO<TUsuarioProxyLogin>(true, connection)->CountAll() > 0;
            // The first-access page only over a database that is new, never over one cut short.
            // An older one on this machine is brought up to date by the update wizard.
            if (!haUsuarios) {
                TEngine &engine = GlobalConfig().Engine();
                const int32_t atual = engine.getCurrentVersion();
                const int32_t esperada = GlobalConfig().ApplicationConfig()->SistemaVersaoBanco();
                // An update is offered only for a known, older version. With version 5 found and 8
                // expected the wizard is asked for, unless an update is already running or the
                // database is on another machine; version 0, or 8 and above, goes on to
                // VerificarBancoNovo.
                if (atual > 0 && atual < esperada && !engine.isUpdating() && TDatabaseUtils::BancoLocal()) {
                    // No page is set here, so the waiting page stays up while a listener deals
                    // with the update.
                    aplicar([numero, atual, esperada](TLogin &ALogin) {
                        emit ALogin.AtualizacaoNecessaria(atual, esperada);
                        emit ALogin.VerificacaoConcluida(numero);
                    });
                    return;
                }
                // If this throws, the catch below shows the error page and the first-access page
                // is never reached.
                TDatabaseUtils::VerificarBancoNovo();
            }
            aplicar([numero, haUsuarios](TLogin &ALogin) {
                ALogin.setPagina(haUsuarios ? TPagina::Login : TPagina::CadastroUsuario);
                emit ALogin.VerificacaoConcluida(numero);
            });
        } catch (...) {
            // The exception is turned into text while it is still being handled, so only a string
            // crosses to the main thread.
            const QString mensagem = mensagemDe(std::current_exception());
            aplicar([numero, mensagem](TLogin &ALogin) {
                // FErro already holds the heading set at the start of the check; the message is
                // added beneath it.
                ALogin.FErro += QLatin1Char('\r') + mensagem;
                emit ALogin.ErroAlterado(ALogin.FErro);
                ALogin.setPagina(TPagina::Erro);
                emit ALogin.VerificacaoConcluida(numero);
            });
        }
    });
    // The worker object is its own context, so this runs in the thread that created it, once that
    // thread's event loop gets to it. The counter therefore drops slightly after the work ends,
    // and an event loop must be running for it to drop at all.
    connect(worker, &QThread::finished, worker, [worker] {
        --verificacoesEmAndamento;
        worker->deleteLater();
    });
    worker->start();
}

bool TLogin::ExecutarLogin(const QString &AUsuario, const QString &ASenha)
{
    // Cleared first so that an attempt ending in an exception cannot leave an earlier success in
    // Logou().
    FLogou = false;
    setOcupado(true);
    try {
        FLogou = GlobalConfig().AccessControl()->UserManager()->RealizarLogin(Tarvik::TStringUtils::Trim(AUsuario), ASenha);
    } catch (...) {
        // The controls are released before the page changes, and the order matters: the window
        // enables the widgets of the current page. When the first-access page made them busy,
        // releasing them after the switch would enable the login page's widgets and leave the
        // first-access ones disabled.
        setOcupado(false);
        if (FPagina != TPagina::Login)
            setPagina(TPagina::Login);
        throw;
    }
    setOcupado(false);
    return true;
}

TLogin::TRecusa TLogin::DefinirPrimeiroAcesso(const QString &AUsuario, const QString &ASenha, const QString &AConfirmacao)
{
    const QString usuario = Tarvik::TStringUtils::Trim(AUsuario);
    // The trimmed password serves the checks, the new account and the login that follows, so the
    // three agree.
    const QString senha = Tarvik::TStringUtils::Trim(ASenha);
    if (usuario.isEmpty())
        return {QStringLiteral("Preencha o Usuário!"), QStringLiteral("edNovoUsuario"), false};
    if (senha.isEmpty())
        return {QStringLiteral("A senha não pode ser em branco!"), QStringLiteral("edNovaSenha"), false};
    // The confirmation is trimmed as well, so "abc" and "abc " count as equal. This is the only
    // refusal that asks for both password editors to be cleared; the others keep what was typed.
    if (senha != Tarvik::TStringUtils::Trim(AConfirmacao))
        return {QStringLiteral("A confirmação da nova senha está incorreta!"), QStringLiteral("edNovaSenha"), true};
    // A database made by the migrations gets the log tables and room for the salted password first.
    TDatabaseUtils::VerificarEstrutura();
    GlobalContainer().Resolve<IUsuarioService>()->CadastrarNovoUsuarioAdmin(usuario, QString(), QString(), senha);
    // The return value is not needed: the result is read from Logou(), and a failure leaves as an
    // exception. By then the administrator has already been created, and the page has been moved
    // to the login.
    ExecutarLogin(usuario, senha);
    return {};
}

// ---- the window ----

TFLogin::TFLogin(QWidget *AParent) : QDialog(AParent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FLogin"));
    setFixedSize(556, 381);
    // Returns the widget with its own type, so that calls can be nested. The names matter beyond
    // labelling, since a refusal names the editor to focus by its object name.
    const auto named = [](auto *widget, const char *name) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    imgBackgroundProd = named(new QLabel(this), "imgBackgroundProd");
    imgBackgroundTest = named(new QLabel(this), "imgBackgroundTest");
    for (QLabel *fundo : {imgBackgroundProd, imgBackgroundTest})
        fundo->setGeometry(rect());
    imgBackgroundTest->hide();

    notebook = named(new QStackedWidget(this), "notebook");
    notebook->setGeometry(150, 110, 380, 230);
    // The name passed in has to be one that NomePagina returns.
    const auto pagina = [&](const QString &name) {
        auto *page = new QWidget(notebook);
        page->setObjectName(name);
        notebook->addWidget(page);
        return page;
    };
    const auto limitado = [](QLineEdit *edit, int maximo, bool senha) {
        edit->setMaxLength(maximo);
        if (senha)
            edit->setEchoMode(QLineEdit::Password);
        return edit;
    };
    // Turns typing into upper case. Calling setText does not emit textEdited, so the slot does not
    // trigger itself; the cursor is put back because setText moves it to the end, which would
    // disturb edits in the middle of the name.
    const auto maiusculas = [this](QLineEdit *edit) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
        return edit;
    };

    QWidget *login = pagina(QStringLiteral("login"));
    edUsuario = maiusculas(limitado(named(new QLineEdit(login), "edUsuario"), 20, false));
    edSenha = limitado(named(new QLineEdit(login), "edSenha"), 40, true);
    btEntrar = named(new QPushButton(QStringLiteral("Entrar"), login), "btEntrar");
    auto *loginLayout = new QGridLayout(login);
    loginLayout->addWidget(new QLabel(QStringLiteral("Usuário:"), login), 0, 0);
    loginLayout->addWidget(edUsuario, 0, 1);
    loginLayout->addWidget(new QLabel(QStringLiteral("Senha:"), login), 1, 0);
    loginLayout->addWidget(edSenha, 1, 1);
    loginLayout->addWidget(btEntrar, 2, 1, Qt::AlignRight);
    loginLayout->setRowStretch(3, 1);

    QWidget *cadastro = pagina(QStringLiteral("cadastro_usuario"));
    auto *titulo = new QLabel(QStringLiteral("DEFINIÇÃO DE CREDENCIAIS DE ACESSO"), cadastro);
    QFont negrito = titulo->font();
    negrito.setBold(true);
    titulo->setFont(negrito);
    auto *texto = new QLabel(QStringLiteral("Agora falta pouco! :)\n\nVocê precisará cadastrar um usuário e senha. Com essas "
                                            "credenciais definidas, você estará seguro e os seus dados protegidos."),
                             cadastro);
    texto->setWordWrap(true);
    edNovoUsuario = maiusculas(limitado(named(new QLineEdit(cadastro), "edNovoUsuario"), 20, false));
    edNovaSenha = limitado(named(new QLineEdit(cadastro), "edNovaSenha"), 40, true);
    edConfirmacaoNovaSenha = limitado(named(new QLineEdit(cadastro), "edConfirmacaoNovaSenha"), 40, true);
    btAcessarSistemaPrimeiraVez = named(new QPushButton(QStringLiteral("Acessar o sistema"), cadastro), "btAcessarSistemaPrimeiraVez");
    auto *cadastroLayout = new QGridLayout(cadastro);
    cadastroLayout->addWidget(titulo, 0, 0, 1, 2);
    cadastroLayout->addWidget(texto, 1, 0, 1, 2);
    cadastroLayout->addWidget(new QLabel(QStringLiteral("Usuário:"), cadastro), 2, 0);
    cadastroLayout->addWidget(edNovoUsuario, 2, 1);
    cadastroLayout->addWidget(new QLabel(QStringLiteral("Senha:"), cadastro), 3, 0);
    cadastroLayout->addWidget(edNovaSenha, 3, 1);
    cadastroLayout->addWidget(new QLabel(QStringLiteral("Confirme a senha:"), cadastro), 4, 0);
    cadastroLayout->addWidget(edConfirmacaoNovaSenha, 4, 1);
    cadastroLayout->addWidget(btAcessarSistemaPrimeiraVez, 5, 1, Qt::AlignRight);

    QWidget *aguarde = pagina(QStringLiteral("aguarde"));
    auto *animacao = new Tarvik::TTarvikAnimacao(aguarde);
    animacao->setFixedSize(32, 32);
    lb_status = named(new QLabel(QStringLiteral("Inicializando o sistema..."), aguarde), "lb_status");
    lb_status->setWordWrap(true);
    auto *aguardeLayout = new QVBoxLayout(aguarde);
    aguardeLayout->addWidget(animacao, 0, Qt::AlignHCenter);
    aguardeLayout->addWidget(lb_status);
    aguardeLayout->addStretch();

    QWidget *erro = pagina(QStringLiteral("erro"));
    auto *iconeErro = new QLabel(erro);
    iconeErro->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    auto *tituloErro = new QLabel(QStringLiteral("Erro ao inicializar o sistema!"), erro);
    tituloErro->setFont(negrito);
    lb_erro = named(new QLabel(QStringLiteral("Descrição do erro:"), erro), "lb_erro");
    lb_erro->setWordWrap(true);
    // Lets the user select and copy the error text.
    lb_erro->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *erroLayout = new QGridLayout(erro);
    erroLayout->addWidget(iconeErro, 0, 0);
    erroLayout->addWidget(tituloErro, 0, 1);
    erroLayout->addWidget(lb_erro, 1, 0, 1, 2);
    erroLayout->setRowStretch(2, 1);

    lb_versao = named(new QLabel(QStringLiteral("Versão ") + TFuncoesVersao::VersaoSistema(), this), "lb_versao");
    lb_versao->setGeometry(16, 350, 200, 16);
    lb_build = named(new QLabel(QStringLiteral("build ") + QString::number(TFuncoesVersao::getBuildNumber()), this), "lb_build");
    lb_build->setGeometry(16, 364, 200, 14);
    for (QLabel *rotulo : {lb_versao, lb_build})
        rotulo->setStyleSheet(QStringLiteral("color: white"));
    Image2 = named(new QLabel(this), "Image2");
    Image2->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(24, 24));
    Image2->setToolTip(QStringLiteral("Configurações"));
    Image2->setGeometry(488, 12, 24, 24);
    Image3 = named(new QLabel(this), "Image3");
    Image3->setPixmap(style()->standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(24, 24));
    Image3->setToolTip(QStringLiteral("Sair"));
    Image3->setGeometry(520, 12, 24, 24);
    // A QLabel has no click signal, so clicks on the two icons are caught in eventFilter.
    for (QLabel *icone : {Image2, Image3}) {
        icone->setCursor(Qt::PointingHandCursor);
        icone->installEventFilter(this);
    }
    // The filter sees Enter before the editor does, which keeps the key from reaching the dialog's
    // default-button handling.
    for (QLineEdit *edit : {edUsuario, edSenha, edNovoUsuario, edNovaSenha, edConfirmacaoNovaSenha})
        edit->installEventFilter(this);

    connect(btEntrar, &QPushButton::clicked, this, &TFLogin::btEntrarClick);
    connect(btAcessarSistemaPrimeiraVez, &QPushButton::clicked, this, &TFLogin::btAcessarSistemaPrimeiraVezClick);
    connect(&FLogin, &TLogin::PaginaAlterada, this, &TFLogin::mostrarPagina);
    connect(&FLogin, &TLogin::StatusAlterado, lb_status, &QLabel::setText);
    connect(&FLogin, &TLogin::ErroAlterado, lb_erro, &QLabel::setText);
    connect(&FLogin, &TLogin::OcupadoAlterado, this, [this](bool ocupado) { HabilitarControles(!ocupado); });
    // The update wizard, then the program ends (a successful update starts it anew).
    connect(&FLogin, &TLogin::AtualizacaoNecessaria, this, [this](int ACurrentVersion, int ATargetVersion) {
        // When no update screen is registered, the dialog just closes as rejected.
        if (const auto abrir = TUserManager::Telas().AtualizarBanco)
            abrir(ACurrentVersion, ATargetVersion);
        done(QDialog::Rejected);
    });
    // TLogin starts with this page without emitting a signal, so the window has to show it
    // directly.
    mostrarPagina(TLogin::TPagina::Aguarde);
}

void TFLogin::paintEvent(QPaintEvent *AEvent)
{
    // The background: a blue side panel with the product's name, a light body.
    QPainter painter(this);
    // Painted on the dialog itself; the panel takes the left 136 pixels and the pages begin at
    // 150, so the two do not overlap.
    painter.fillRect(rect(), QColor(0xf4, 0xf6, 0xf9));
    QLinearGradient painel(0, 0, 0, height());
    painel.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    painel.setColorAt(1, QColor(0x15, 0x3f, 0x73));
    painter.fillRect(QRect(0, 0, 136, height()), painel);
    painter.setPen(Qt::white);
    QFont marca = font();
    marca.setPointSize(22);
    marca.setBold(true);
    painter.setFont(marca);
    painter.drawText(QRect(0, 40, 136, 40), Qt::AlignCenter, QStringLiteral("KLV"));
    marca.setPointSize(9);
    marca.setBold(false);
    painter.setFont(marca);
    painter.drawText(QRect(8, 84, 120, 40), Qt::AlignHCenter | Qt::TextWordWrap, QStringLiteral("Tributos Municipais"));
    painter.setPen(QColor(0xb8, 0xc2, 0xcc));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle; shrinking
    // it by one keeps the whole border visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(AEvent);
}

void TFLogin::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Centres the window on its screen without the space taken by panels. The local centre of a
    // 556 by 381 window is (277, 190), so a free area of 1920 by 1080 at the origin, with centre
    // (959, 539), puts the corner at (682, 349).
    if (const QScreen *tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    // Started by the show event rather than the constructor, so the waiting page is in place
    // first, and showing the window again checks again.
    FLogin.VerificarConfiguracoes();
}

void TFLogin::mostrarPagina(TLogin::TPagina APagina)
{
    // Only direct children of the notebook are searched, so a widget inside a page cannot be
    // mistaken for a page of the same name.
    QWidget *page = notebook->findChild<QWidget *>(TLogin::NomePagina(APagina), Qt::FindDirectChildrenOnly);
    notebook->setCurrentWidget(page);
    if (APagina == TLogin::TPagina::Login)
        edUsuario->setFocus();
    else if (APagina == TLogin::TPagina::CadastroUsuario)
        edNovoUsuario->setFocus();
}

// Acts on the widgets of the current page alone; any page other than the login is treated as the
// first-access page.
void TFLogin::HabilitarControles(bool AHabilitar)
{
    const bool paginaLogin = FLogin.Pagina() == TLogin::TPagina::Login;
    const std::initializer_list<QWidget *> login{edUsuario, edSenha, btEntrar};
    const std::initializer_list<QWidget *> cadastro{edNovoUsuario, edNovaSenha, edConfirmacaoNovaSenha,
                                                    btAcessarSistemaPrimeiraVez};
    for (QWidget *widget : paginaLogin ? login : cadastro)
        widget->setEnabled(AHabilitar);
}

void TFLogin::logar(const QString &AUsuario, const QString &ASenha)
{
    // Read before the attempt, because a failing ExecutarLogin has already switched to the login
    // page by the time the catch runs.
    const bool deOutraPagina = FLogin.Pagina() != TLogin::TPagina::Login;
    try {
        // A login that returns without success also closes the dialog, as rejected; only an
        // exception keeps the window open for another try.
        if (FLogin.ExecutarLogin(AUsuario, ASenha))
            done(FLogin.Logou() ? QDialog::Accepted : QDialog::Rejected);
    } catch (...) {
        // The controls are free again; the name stays, focused, on the login page.
        if (deOutraPagina)
            edUsuario->setText(edNovoUsuario->text());
        HabilitarControles(true);
        edUsuario->setFocus();
        Tarvik::HandleException(std::current_exception());
    }
}

void TFLogin::btEntrarClick() { logar(edUsuario->text(), edSenha->text()); }

// Three outcomes: an exception is shown and leaves the window open, an empty Aviso means the
// account was accepted and the dialog closes, and anything else is a refusal to display and
// correct.
void TFLogin::btAcessarSistemaPrimeiraVezClick()
{
    TLogin::TRecusa recusa;
    try {
        recusa = FLogin.DefinirPrimeiroAcesso(edNovoUsuario->text(), edNovaSenha->text(), edConfirmacaoNovaSenha->text());
    } catch (...) {
        // A failed login moved to the login page: the name goes with it.
        if (FLogin.Pagina() == TLogin::TPagina::Login)
            edUsuario->setText(edNovoUsuario->text());
        // Enables the controls of whichever page is current now; that is still the first-access
        // page when the failure came before the login step.
        HabilitarControles(true);
        (FLogin.Pagina() == TLogin::TPagina::Login ? edUsuario : edNovoUsuario)->setFocus();
        Tarvik::HandleException(std::current_exception());
        return;
    }
    if (recusa.Aviso.isEmpty()) {
        done(FLogin.Logou() ? QDialog::Accepted : QDialog::Rejected);
        return;
    }
    Tarvik::UserInteraction().ShowMessage(mtWarning, recusa.Aviso);
    if (recusa.LimparSenhas) {
        edNovaSenha->clear();
        edConfirmacaoNovaSenha->clear();
    }
    // CampoFoco holds an object name, looked up through all the window's descendants.
    if (auto *foco = findChild<QWidget *>(recusa.CampoFoco))
        foco->setFocus();
}

void TFLogin::AbrirConfiguracoes()
{
    if (!btEntrar->isEnabled())
        return;
    {
        // The inner scope destroys the settings dialog before the settings are reloaded.
        TFConfiguracaoConexaoCliente configuracao(this);
        configuracao.exec();
    }
    // Reloading has to come before the new check. That check takes a higher number, so results
    // still on their way from the previous one are discarded.
    dmConnection().CarregarConfiguracoes();
    FLogin.VerificarConfiguracoes();
}

void TFLogin::keyPressEvent(QKeyEvent *AEvent)
{
    // Escape closes the window as rejected from whichever page is showing.
    if (AEvent->key() == Qt::Key_Escape) {
        done(QDialog::Rejected);
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TFLogin::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease && (AWatched == Image2 || AWatched == Image3)) {
        // The icons act only while no login runs.
        if (btEntrar->isEnabled()) {
            if (AWatched == Image2)
                AbrirConfiguracoes();
            else
                done(QDialog::Rejected);
        }
        // The release is consumed even when the controls are disabled, so a click on an icon at
        // that time does nothing.
        return true;
    }
    if (AEvent->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(AEvent)->key();
        // Enter moves through the editors in order and, on the last one of each page, presses that
        // page's button. A call to click() on a disabled button has no effect, so Enter cannot
        // start a second login during one.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (AWatched == edUsuario) {
                edSenha->setFocus();
            } else if (AWatched == edSenha) {
                btEntrar->setFocus();
                btEntrar->click();
            } else if (AWatched == edNovoUsuario) {
                edNovaSenha->setFocus();
            } else if (AWatched == edNovaSenha) {
                edConfirmacaoNovaSenha->setFocus();
            } else if (AWatched == edConfirmacaoNovaSenha) {
                btAcessarSistemaPrimeiraVez->setFocus();
                btAcessarSistemaPrimeiraVez->click();
            } else {
                // Enter on another watched widget, such as an icon, keeps its default handling.
                return QDialog::eventFilter(AWatched, AEvent);
            }
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
