/*
 * Leads the user through an update in one dialog of five named pages, while a second observer
 * shows the same download in status panels. verificar asks for a new version and
 * resultadoVerificacao picks the page for the answer; baixar starts the download, whose progress
 * comes back through Notify; instalar starts the updater and ends the application. The dialog
 * observes the TAtualizacao object from showEvent until done(), and FFormClosed makes it ignore
 * answers that arrive after closing.
 */
#include "UFAtualizacao.h"

#include "Tarvik.UI.Interaction.h"
#include "Tarvik.Utils.Format.h"
#include "UDialogUtils.h"
#include "UFPrincipal.h"
#include "UFuncoes.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QLabel *rotuloAtualizacao(const QString &ANome, const QString &ATexto, QWidget *APai, int APontos = 0,
                          bool ANegrito = false)
{
    auto *rotulo = new QLabel(ATexto, APai);
    rotulo->setObjectName(ANome);
    rotulo->setWordWrap(true);
    QFont fonte = rotulo->font();
    // setPointSize takes only values above zero, so 0 means keeping the inherited size.
    if (APontos > 0)
        fonte.setPointSize(APontos);
    fonte.setBold(ANegrito);
    rotulo->setFont(fonte);
    return rotulo;
}

QPushButton *botaoAtualizacao(const QString &ANome, const QString &ATexto, QWidget *APai)
{
    auto *botao = new QPushButton(ATexto, APai);
    botao->setObjectName(ANome);
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter could then press one
    // the user did not choose.
    botao->setAutoDefault(false);
    return botao;
}

QWidget *paginaAtualizacao(const QString &ANome, QStackedWidget *APai)
{
    auto *pagina = new QWidget(APai);
    // The object name is the page's key: mostrarPagina looks it up and PaginaAtual returns it, so
    // renaming a page means changing its callers too.
    pagina->setObjectName(ANome);
    APai->addWidget(pagina);
    return pagina;
}

// Both texts belong to bt_continuar; showEvent picks one by whether there is a main window to
// return to.
const QString textoCancelarDownload = QStringLiteral("Cancelar o download [ESC]");
const QString textoContinuarDownload = QStringLiteral("Continuar o download e voltar ao KLV [ESC]");

} // namespace

QString TTextosAtualizacao::NovaVersao(const QString &AVersao)
{
    return QStringLiteral("O KLV ") + AVersao + QStringLiteral(" está agora disponível (você tem a versão ")
           + TFuncoesVersao::VersaoSistema() + QStringLiteral(").");
}

QStringList TTextosAtualizacao::NotasLancamento(const QList<RVersion> &AVersoes)
{
    QStringList linhas;
    for (const RVersion &versao : AVersoes) {
        linhas << QStringLiteral("Versão %1 lançada em %2:").arg(versao.versao, versao.data);
        // The items are collected first because the punctuation depends on which is the last one
        // kept. The changelog "Novo relatório| Ajuste no login|" gives "   Novo relatório;" and "
        // Ajuste no login.".
        QStringList itens;
        for (const QString &item : versao.changelog.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            QString texto = item;
            // Only leading blanks are removed. An item made of blanks alone ends up empty and is
            // dropped, so it cannot take the full stop from the one before.
            while (!texto.isEmpty() && texto.front().isSpace())
                texto.remove(0, 1);
            if (!texto.isEmpty())
                itens << texto;
        }
        for (qsizetype i = 0; i < itens.size(); ++i)
            linhas << QStringLiteral("   ") + itens.at(i) + (i + 1 == itens.size() ? QStringLiteral(".") : QStringLiteral(";"));
    }
    return linhas;
}

QString TTextosAtualizacao::Velocidade(double AKbPorSegundo)
{
    return Tarvik::FormatFloat(QStringLiteral("#,0"), AKbPorSegundo) + QStringLiteral(" KB/s");
}

// An object given by the caller takes precedence over the shared instance. The methods test
// FAtualizacao before using it, so they do nothing with it when there is none.
TFAtualizacao::TFAtualizacao(QWidget *AParent, TAtualizacao *AAtualizacao)
    : QDialog(AParent), FAtualizacao(AAtualizacao ? AAtualizacao : TAtualizacao::Instance())
{
    setObjectName(QStringLiteral("FAtualizacao"));
    setWindowTitle(QStringLiteral("Atualização do KLV"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 340);

    auto *layout = new QVBoxLayout(this);
    // The pages are found by name, so their order matters only for the first one, carregando,
    // which the stack shows until showEvent chooses another.
    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    layout->addWidget(Notebook);

    // carregando
    {
        QWidget *pagina = paginaAtualizacao(QStringLiteral("carregando"), Notebook);
        auto *l = new QVBoxLayout(pagina);
        auto *imagem = new QLabel(pagina);
        imagem->setObjectName(QStringLiteral("img_carregando"));
        imagem->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
        imagem->setAlignment(Qt::AlignCenter);
        l->addStretch();
        l->addWidget(imagem);
        auto *texto = rotuloAtualizacao(QStringLiteral("lb_carregando"), QStringLiteral("Aguarde, obtendo informações..."),
                                        pagina, 11);
        texto->setAlignment(Qt::AlignCenter);
        l->addWidget(texto);
        l->addStretch();
    }
    // nova_versao
    {
        QWidget *pagina = paginaAtualizacao(QStringLiteral("nova_versao"), Notebook);
        auto *l = new QVBoxLayout(pagina);
        l->addWidget(rotuloAtualizacao(QStringLiteral("lb_nova_versao"),
                                       QStringLiteral("Uma nova versão do KLV está disponível!"), pagina, 12, true));
        lb_nova_versao1 = rotuloAtualizacao(QStringLiteral("lb_nova_versao1"), QString(), pagina);
        l->addWidget(lb_nova_versao1);
        l->addWidget(rotuloAtualizacao(QStringLiteral("lb_notas"), QStringLiteral("Notas de Lançamento:"), pagina, 0, true));
        memo_notas = new QPlainTextEdit(pagina);
        memo_notas->setObjectName(QStringLiteral("memo_notas"));
        memo_notas->setReadOnly(true);
        memo_notas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        l->addWidget(memo_notas, 1);
        auto *botoes = new QHBoxLayout;
        botoes->addStretch();
        btDownload = botaoAtualizacao(QStringLiteral("btDownload"), QStringLiteral("Baixar / Instalar"), pagina);
        RzBitBtn1 = botaoAtualizacao(QStringLiteral("RzBitBtn1"), QStringLiteral("Lembrar Mais Tarde"), pagina);
        botoes->addWidget(btDownload);
        botoes->addWidget(RzBitBtn1);
        l->addLayout(botoes);
    }
    // baixando
    {
        QWidget *pagina = paginaAtualizacao(QStringLiteral("baixando"), Notebook);
        auto *l = new QVBoxLayout(pagina);
        l->addWidget(rotuloAtualizacao(QStringLiteral("lb_baixando"), QStringLiteral("Recebendo atualização..."), pagina,
                                       12, true));
        l->addWidget(rotuloAtualizacao(
            QStringLiteral("lb_baixando2"),
            QStringLiteral("Para instalar a atualização, o KLV será fechado e reaberto automaticamente."), pagina));
        barra = new QProgressBar(pagina);
        barra->setObjectName(QStringLiteral("barra"));
        // Matches the percentage Notify passes on unchanged.
        barra->setRange(0, 100);
        barra->setValue(0);
        l->addWidget(barra);
        auto *linha = new QHBoxLayout;
        linha->addWidget(rotuloAtualizacao(QStringLiteral("lb_velocidade"), QStringLiteral("Taxa de Transferência:"), pagina));
        lb_velocidade2 = rotuloAtualizacao(QStringLiteral("lb_velocidade2"), QStringLiteral("0 KB/s"), pagina);
        // rotuloAtualizacao turns word wrap on, which would let this short row break, so both
        // labels turn it off. No pointer to the first one was kept, so it is reached through the
        // layout, as a plain QWidget with a property.
        linha->itemAt(0)->widget()->setProperty("wordWrap", false);
        lb_velocidade2->setWordWrap(false);
        linha->addWidget(lb_velocidade2);
        linha->addStretch();
        l->addLayout(linha);
        lb_cancelar = rotuloAtualizacao(QStringLiteral("lb_cancelar"), QStringLiteral("cancelar o download"), pagina);
        lb_cancelar->setStyleSheet(QStringLiteral("color: grey"));
        lb_cancelar->setCursor(Qt::PointingHandCursor);
        lb_cancelar->installEventFilter(this);
        lb_cancelar->hide();
        l->addWidget(lb_cancelar);
        l->addStretch();
        auto *botoes = new QHBoxLayout;
        botoes->addStretch();
        bt_continuar = botaoAtualizacao(QStringLiteral("bt_continuar"), textoCancelarDownload, pagina);
        botoes->addWidget(bt_continuar);
        l->addLayout(botoes);
    }
    // concluido
    {
        QWidget *pagina = paginaAtualizacao(QStringLiteral("concluido"), Notebook);
        auto *l = new QVBoxLayout(pagina);
        l->addStretch();
        lb_texto_concluido = rotuloAtualizacao(QStringLiteral("lb_texto_concluido"), QString(), pagina, 12, true);
        lb_texto_concluido->setAlignment(Qt::AlignCenter);
        lb_texto_concluido2 = rotuloAtualizacao(QStringLiteral("lb_texto_concluido2"), QString(), pagina);
        lb_texto_concluido2->setAlignment(Qt::AlignCenter);
        l->addWidget(lb_texto_concluido);
        l->addWidget(lb_texto_concluido2);
        l->addStretch();
        auto *botoes = new QHBoxLayout;
        botoes->addStretch();
        bt_instalar = botaoAtualizacao(QStringLiteral("bt_instalar"), QStringLiteral("Instalar a nova versão do KLV"), pagina);
        // Stays hidden until taEnd comes with an updater that passed its check.
        bt_instalar->hide();
        botoes->addWidget(bt_instalar);
        botoes->addStretch();
        l->addLayout(botoes);
    }
    // erro
    {
        QWidget *pagina = paginaAtualizacao(QStringLiteral("erro"), Notebook);
        auto *l = new QVBoxLayout(pagina);
        l->addStretch();
        auto *titulo = rotuloAtualizacao(QStringLiteral("lb_texto_erro"), QStringLiteral("Erro!"), pagina, 12, true);
        titulo->setAlignment(Qt::AlignCenter);
        l->addWidget(titulo);
        lb_texto_erro2 = rotuloAtualizacao(QStringLiteral("lb_texto_erro2"), QString(), pagina);
        lb_texto_erro2->setAlignment(Qt::AlignCenter);
        l->addWidget(lb_texto_erro2);
        l->addStretch();
        auto *botoes = new QHBoxLayout;
        botoes->addStretch();
        bt_tentar_novamente = botaoAtualizacao(QStringLiteral("bt_tentar_novamente"), QStringLiteral("Tentar novamente"), pagina);
        bt_cancelar = botaoAtualizacao(QStringLiteral("bt_cancelar"), QStringLiteral("Cancelar"), pagina);
        botoes->addWidget(bt_tentar_novamente);
        botoes->addWidget(bt_cancelar);
        l->addLayout(botoes);
    }

    connect(btDownload, &QPushButton::clicked, this, &TFAtualizacao::baixar);
    // QDialog::reject ends in the done() below, so these closing buttons also take the dialog off
    // the list of observers.
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(bt_continuar, &QPushButton::clicked, this, &QDialog::reject);
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    // Trying again repeats the check from the start, also when the error came from the download.
    connect(bt_tentar_novamente, &QPushButton::clicked, this, &TFAtualizacao::verificar);
    connect(bt_instalar, &QPushButton::clicked, this, &TFAtualizacao::instalar);
}

TFAtualizacao::~TFAtualizacao()
{
    // done() has already done this after a normal close; here it covers a dialog destroyed while
    // still open, which must not be notified any more.
    if (FAtualizacao)
        FAtualizacao->RemoveObserver(this);
}

QString TFAtualizacao::PaginaAtual() const
{
    return Notebook->currentWidget() ? Notebook->currentWidget()->objectName() : QString();
}

void TFAtualizacao::mostrarPagina(const QString &ANome)
{
    // Only direct children are searched, because the pages are the stack's own children while the
    // named labels and buttons lie deeper. An unknown name leaves the current page showing.
    if (QWidget *pagina = Notebook->findChild<QWidget *>(ANome, Qt::FindDirectChildrenOnly))
        Notebook->setCurrentWidget(pagina);
}

void TFAtualizacao::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // A spontaneous show comes from the window system, as when a minimized window is restored;
    // going on would start the check again.
    if (AEvent->spontaneous())
        return;
    // Reset here because the same dialog may be shown again after a close.
    FFormClosed = false;
    if (!FAtualizacao)
        return;
    // The main window is registered as well, and done() removes only the dialog, so the main
    // window goes on receiving the progress after the dialog closes.
    if (FormPrincipal) {
        FAtualizacao->AddObserver(FormPrincipal);
        bt_continuar->setText(textoContinuarDownload);
    } else {
        bt_continuar->setText(textoCancelarDownload);
    }
    FAtualizacao->AddObserver(this);
    // The new version is already known in this case, so no check is made; LastVersions must still
    // hold the result of the earlier one.
    if (IniciarComNovaVersao) {
        mostrarPagina(QStringLiteral("nova_versao"));
        preencherNovaVersao(FAtualizacao->LastVersions());
        return;
    }
    mostrarPagina(QStringLiteral("carregando"));
    // A download already under way is joined instead of checking again; the bar and the speed
    // catch up with the next notice.
    if (FAtualizacao->Downloading())
        mostrarPagina(QStringLiteral("baixando"));
    else
        verificar();
}

// Both accept and reject pass through here. The dialog stops observing before it closes, and
// FFormClosed turns away a check's answer that is still to come.
void TFAtualizacao::done(int AResult)
{
    if (FAtualizacao)
        FAtualizacao->RemoveObserver(this);
    FFormClosed = true;
    QDialog::done(AResult);
}

bool TFAtualizacao::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lb_cancelar) {
        if (AEvent->type() == QEvent::Enter)
            lb_cancelar->setStyleSheet(QStringLiteral("color: red; text-decoration: underline"));
        else if (AEvent->type() == QEvent::Leave)
            lb_cancelar->setStyleSheet(QStringLiteral("color: grey"));
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFAtualizacao::verificar()
{
    if (!FAtualizacao)
        return;
    mostrarPagina(QStringLiteral("carregando"));
    // Set before the request, so that an answer arriving at once is not overwritten:
    // resultadoVerificacao sets it back to true.
    FCanClose = false;
    // The answer may come after the dialog is gone: then it goes nowhere.
    QPointer<TFAtualizacao> dialogo(this);
    FAtualizacao->VerifyNewVersion([dialogo](bool ANovaVersao, const QList<RVersion> *, bool AErro) {
        if (dialogo)
            dialogo->resultadoVerificacao(ANovaVersao, AErro);
    });
}

void TFAtualizacao::resultadoVerificacao(bool ANovaVersao, bool AErro)
{
    // Set ahead of the tests below, so the end of the check is recorded even when its answer is
    // ignored.
    FCanClose = true;
    // A closed dialog may still exist and be reached by the callback; it must not change its pages
    // then.
    if (FFormClosed || !FAtualizacao)
        return;
    // The error is tested first, since after a failed check ANovaVersao says nothing.
    if (AErro) {
        lb_texto_erro2->setText(FAtualizacao->ErrorText());
        mostrarPagina(QStringLiteral("erro"));
    } else if (ANovaVersao) {
        mostrarPagina(QStringLiteral("nova_versao"));
        // Reads the stored list and not the one handed to the callback, so this page has the same
        // source here and in showEvent.
        preencherNovaVersao(FAtualizacao->LastVersions());
    } else {
        lb_texto_concluido->setText(QStringLiteral("O KLV está atualizado."));
        lb_texto_concluido2->setText(QStringLiteral("Versão %1 é a mais recente disponível.").arg(TFuncoesVersao::VersaoSistema()));
        // The page concluido also serves the end of a download, so an install button left visible
        // by that use has to go.
        bt_instalar->hide();
        mostrarPagina(QStringLiteral("concluido"));
    }
}

void TFAtualizacao::preencherNovaVersao(const QList<RVersion> &AVersoes)
{
    // first() may not be called on an empty list; the version is then left blank. The first entry
    // is taken as the version on offer.
    lb_nova_versao1->setText(TTextosAtualizacao::NovaVersao(AVersoes.isEmpty() ? QString() : AVersoes.first().versao));
    memo_notas->clear();
    for (const QString &linha : TTextosAtualizacao::NotasLancamento(AVersoes))
        memo_notas->appendPlainText(linha);
    // Appending can leave the box scrolled to the end; this brings the first version's notes back
    // into view.
    memo_notas->moveCursor(QTextCursor::Start);
}

void TFAtualizacao::baixar()
{
    if (!FAtualizacao)
        return;
    // The waiting page stays until a notice arrives: Notify turns to baixando at the start or to
    // erro on a failure.
    mostrarPagina(QStringLiteral("carregando"));
    FAtualizacao->DownloadNewVersion();
}

void TFAtualizacao::Notify(AMessage AKind, int APercent, const QString &AText, double ASpeed)
{
    switch (AKind) {
    case taBegin:
        mostrarPagina(QStringLiteral("baixando"));
        barra->setValue(0);
        lb_velocidade2->setText(QStringLiteral("0 KB/s"));
        break;
    case taDownloading:
        // Selected with each notice, so a dialog that missed taBegin, or was showing another page,
        // still lands on the progress.
        mostrarPagina(QStringLiteral("baixando"));
        barra->setValue(APercent);
        lb_velocidade2->setText(TTextosAtualizacao::Velocidade(ASpeed));
        break;
    case taEnd:
        lb_texto_concluido->setText(QStringLiteral("Download concluído!"));
        // Clears the version text that resultadoVerificacao may have left on this shared page.
        lb_texto_concluido2->clear();
        // Only an updater that matches its hash may be installed.
        bt_instalar->setVisible(FAtualizacao && FAtualizacao->AtualizadorVerificado());
        mostrarPagina(QStringLiteral("concluido"));
        break;
    case taError:
        lb_texto_erro2->setText(AText);
        bt_instalar->hide();
        mostrarPagina(QStringLiteral("erro"));
        break;
    }
}

// Consent, presence of the file, its hash and its start come in this order, and the application
// ends only after all four; a failure at any step returns with the program still running.
void TFAtualizacao::instalar()
{
    if (!Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"),
                                            QStringLiteral("Para realizar a atualização, o sistema será fechado.\n"
                                                           "Deseja realizar a atualização agora?"),
                                            Tarvik::bYes))
        return;
    if (!FAtualizacao || !QFile::exists(FAtualizacao->ArquivoAtualizador())) {
        Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("Atualizador não localizado!"));
        return;
    }
    // Checked again: the file may have changed since it was received.
    if (!FAtualizacao->AtualizadorVerificado()) {
        // Hidden, so the refused file is not offered again; the button comes back only with a
        // taEnd whose file passes the check.
        bt_instalar->hide();
        Tarvik::UserInteraction().ShowMessage(mtError, TAtualizacao::MsgArquivoRecusado);
        return;
    }
    if (!IniciarAtualizador(FAtualizacao->ArquivoAtualizador())) {
        Tarvik::UserInteraction().ShowMessage(mtError, QStringLiteral("Atualizador não localizado!"));
        return;
    }
    TerminarAplicacao();
}

bool TFAtualizacao::IniciarAtualizador(const QString &AArquivo)
{
    // Runs without arguments, in the executable's folder; without a TAtualizacao the folder is
    // passed empty.
    return Tarvik::UserInteraction().StartProcess(AArquivo, {}, FAtualizacao ? FAtualizacao->PastaExecutavel() : QString());
}

void TFAtualizacao::TerminarAplicacao()
{
    // Closing first runs done(), which takes the dialog off the observers. exit(0) then ends the
    // event loop, which takes effect once control returns to it.
    accept();
    QCoreApplication::exit(0);
}

TObservadorDownloadPrincipal::TObservadorDownloadPrincipal(TPainelStatus *AImagem, TPainelStatus *ATexto,
                                                           QProgressBar *ABarra, TPainelStatus *AVelocidade)
    : FImagem(AImagem), FTexto(ATexto), FBarra(ABarra), FVelocidade(AVelocidade)
{
}

void TObservadorDownloadPrincipal::Notify(AMessage AKind, int APercent, const QString &, double ASpeed)
{
    // All four widgets are needed: with one missing the notice is ignored as a whole, so the
    // panels do not appear in part.
    if (!FImagem || !FTexto || !FBarra || !FVelocidade)
        return;
    const auto mostrar = [this](bool AVisivel) {
        FImagem->setVisible(AVisivel);
        FTexto->setVisible(AVisivel);
        FBarra->setVisible(AVisivel);
        FVelocidade->setVisible(AVisivel);
    };
    switch (AKind) {
    case taBegin:
        FTexto->SetTexto(QStringLiteral("Baixando atualização:"));
        FVelocidade->SetTexto(QStringLiteral("0 KB/s"));
        FBarra->setValue(0);
        // Shown after the text, speed and bar are reset, so nothing from an earlier download
        // appears. Only taBegin makes the panels visible; taDownloading just updates them and
        // relies on it having come before.
        mostrar(true);
        break;
    case taDownloading:
        FBarra->setValue(APercent);
        FVelocidade->SetTexto(TTextosAtualizacao::Velocidade(ASpeed));
        break;
    case taEnd:
    case taError:
        // Success and failure look the same here, as the panels just disappear; the result and the
        // error text are shown by the dialog.
        mostrar(false);
        break;
    }
}
