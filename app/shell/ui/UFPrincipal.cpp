/*
 * Builds and runs the program's main window: menu bar, toolbar, tabbed MDI area over a background
 * picture, and three stacked status bars. The constructor makes the widgets first and the menus
 * after them; the first show then applies permissions, fills the panes and starts the automatic
 * backup and the internet monitor. Reports from the monitor, the backup and the version check
 * reach the window through callbacks holding a QPointer, as they may outlive it. GlobalConfig's
 * BackupThread is the shared mark of a running backup: it blocks closing and switching user until
 * cleared. Closing always passes through podeFechar, which a pending restart skips through
 * FReiniciarSistema.
 */
#include "UFPrincipal.h"

#include "uReinicio.h"

#include "DataService.Interfaces.Log.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "Tarvik.UI.MainMenuController.h"
#include "Tarvik.UI.ReportPreview.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Helpers.h"
#include "UDialogUtils.h"
#include "UExcecoesManager.h"
#include "UFAtualizacao.h"
#include "UFLogin.h"
#include "UFuncoes.h"
#include "UFuncoesBackup.h"
#include "UMenuPrincipalWidgets.h"
#include "Log.Manager.Interfaces.h"
#include "UTraducao.h"
#include "uDMControles.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QTranslator>
#include <QVBoxLayout>

#include <cstdlib>

using namespace Tarvik;

namespace {

// The background picture: the product's name over a soft gradient.
QPixmap FundoProducao()
{
    QPixmap fundo(1280, 800);
    QPainter painter(&fundo);
    QLinearGradient gradiente(0, 0, 0, fundo.height());
    gradiente.setColorAt(0, QColor(0xfb, 0xfc, 0xfe));
    gradiente.setColorAt(1, QColor(0xdf, 0xe8, 0xf3));
    painter.fillRect(fundo.rect(), gradiente);
    // An alpha of 70 out of 255 lets the gradient show through the lettering, so both texts read
    // as a watermark.
    painter.setPen(QColor(0x1f, 0x5f, 0xa8, 70));
    QFont marca(QStringLiteral("Tahoma"));
    marca.setPixelSize(150);
    marca.setBold(true);
    painter.setFont(marca);
    // Moving the whole rectangle up by 80, and down by 120 for the second text, keeps both centred
    // across while their middles land at 320 and 520 of the 800 pixel height.
    painter.drawText(fundo.rect().adjusted(0, -80, 0, -80), Qt::AlignCenter, QStringLiteral("KLV"));
    marca.setPixelSize(40);
    marca.setBold(false);
    painter.setFont(marca);
    painter.drawText(fundo.rect().adjusted(0, 120, 0, 120), Qt::AlignCenter, ProductSettings().SistemaDescricao);
    return fundo;
}

// A toolbar of a fixed height, with or without buttons (its own layout drops a fixed minimum).
class TBarraFerramentas : public QToolBar {
public:
    // Shared by both hints below. With the Fixed vertical policy that criarComponentes sets, the
    // hint's height is the height the layout gives the bar.
    static constexpr int Altura = 55;
    using QToolBar::QToolBar;
    QSize sizeHint() const override { return {QToolBar::sizeHint().width(), Altura}; }
    QSize minimumSizeHint() const override { return {QToolBar::minimumSizeHint().width(), Altura}; }
};

// cxImageList2: the three status icons (user, program, database).
QPixmap IconeStatus(QStyle::StandardPixmap AIcone) { return QApplication::style()->standardIcon(AIcone).pixmap(16, 16); }

} // namespace

// ---- status panes ----

TPainelStatus::TPainelStatus(const char *AName, QWidget *AParent) : QWidget(AParent)
{
    // The name doubles as the object name, by which style sheets and findChild can reach the pane.
    setObjectName(QString::fromLatin1(AName));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    FIcone = new QLabel(this);
    FIcone->setFixedSize(16, 16);
    // A hidden label takes no room in the layout, so a pane that never gets an icon shows its text
    // without a gap before it.
    FIcone->hide();
    FTexto = new QLabel(this);
    layout->addWidget(FIcone);
    layout->addWidget(FTexto);
}

void TPainelStatus::SetTexto(const QString &ATexto) { FTexto->setText(ATexto); }

QString TPainelStatus::Texto() const { return FTexto->text(); }

void TPainelStatus::SetIcone(const QPixmap &AIcone, int AIndice)
{
    FIcone->setPixmap(AIcone);
    // A null pixmap hides the label and gives its room back to the text; a transparent one is not
    // null and keeps the room.
    FIcone->setVisible(!AIcone.isNull());
    // Only remembered next to the picture: the index does not choose what is drawn, so callers
    // must pass a matching pair.
    FIndiceIcone = AIndice;
}

QString TTextosBarraStatus::Versao(const QString &AVersaoSistema, int AVersaoBanco, int ABuild)
{
    // Version "1.2", database version 34 and build 5 give "Versão: 1.2  (34)   Build 5".
    return QStringLiteral("Versão: ") + AVersaoSistema + QStringLiteral("  (") + QString::number(AVersaoBanco) +
           QStringLiteral(")") + QStringLiteral("   Build ") + QString::number(ABuild);
}

QString TTextosBarraStatus::Usuario(const QString &ALogin, const QString &ANome)
{
    // The two-argument arg fills both places in one pass, so a login that itself contains "%2" is
    // not replaced again by the name.
    return QStringLiteral("Usuário: %1 (%2)").arg(ALogin, ANome);
}

QString TTextosBarraStatus::Resolucao(int ALargura, int AAltura)
{
    return QStringLiteral("Resolução da Tela: [") + QString::number(ALargura) + QStringLiteral("x") +
           QString::number(AAltura) + QStringLiteral("]");
}

QString TTextosBarraStatus::DataExtenso(const QDate &AData)
{
    return FormatDateTime(QStringLiteral("dddd\",\" d \"de\" mmmm \"de\" yyyy"), AData);
}

QString TTextosBarraStatus::VersaoBanco(const QString &AVersao, const QString &APath)
{
    return QStringLiteral("BD: ") + AVersao + QStringLiteral(" (") + APath + QStringLiteral(")");
}

QString TTextosBarraStatus::UltimoBackup(const std::optional<QDateTime> &ADataHora)
{
    // No value means that no backup is on record, which the pane states instead of showing an
    // empty date.
    if (!ADataHora)
        return QStringLiteral("Último Backup: Nenhum");
    return QStringLiteral("Último Backup: %1").arg(FormatDateTime(QStringLiteral("dd/mm/yyyy HH:nn\"h\""), *ADataHora));
}

QString TTextosBarraStatus::IpLocal(const QString &AIp) { return QStringLiteral("IP Local: %1").arg(AIp); }

// ---- the window ----

TFPrincipal::TFPrincipal(QWidget *AParent) : TFTarvikUIBase(AParent)
{
    setObjectName(QStringLiteral("FPrincipal"));
    setWindowFlags(Qt::Window);
    setMinimumSize(800, 600);
    resize(1020, 608);
    setAutoFillBackground(true);
    QPalette fundo = palette();
    fundo.setColor(QPalette::Window, Qt::white);
    setPalette(fundo);
    // Must come before CriarMenus and SetMdiArea, which use the menu bar, the toolbar and the area
    // made here.
    criarComponentes();
    setWindowTitle(QStringLiteral("KLV27R - ") + ProductSettings().SistemaDescricao);
    // Both pictures share one layout cell, so exactly one of them is left visible.
    ImgBackgroundProd->show();
    imgBackgroundTest->hide();
    CriarMenus();
    // Needs CriarMenus to have run, since FMenuJanela is created there.
    TMainMenuController::GetInstance()->RegisterMenuJanela(FMenuJanela);
    TFormManager::GetInstance()->SetMdiArea(FArea);
    // Report previews open as tabs of this window.
    TReportPreview::SetShowHook([this](TReportPreview *APreview) {
        APreview->setAttribute(Qt::WA_DeleteOnClose);
        QMdiSubWindow *janela = FArea->addSubWindow(APreview);
        // The tab has to go with its preview: a subwindow merely hidden would stay in the area's
        // list, and TrocarUsuario and RestaurarBackup refuse to run while that list has entries.
        janela->setAttribute(Qt::WA_DeleteOnClose);
        janela->showMaximized();
    });
    // Ctrl+Tab reaches no window of the program.
    qApp->installEventFilter(this);
}

TFPrincipal::~TFPrincipal()
{
    // The monitor stops first, while the window is still whole, so that no new report is queued
    // for it during the rest of the teardown.
    PararMonitorInternet();
    qApp->removeEventFilter(this);
    // The hook captures this window, so it is emptied before the window goes; a preview shown
    // later would otherwise call into a destroyed object.
    TReportPreview::SetShowHook({});
    // The observer is owned by this window and destroyed with its members, so the updater must let
    // go of the pointer first. Without an FAtualizacao, nothing was fetched or set here.
    if (FAtualizacao)
        FAtualizacao->RemoveObserver(FObservadorAtualizacao.get());
    // The area is withdrawn only while the manager still points to this one, so that another
    // window's area is left in place.
    const auto gerenciador = TFormManager::GetInstance();
    if (gerenciador->MdiArea() == FArea)
        gerenciador->SetMdiArea(nullptr);
    // The open forms go first: their listing loaders stop and are joined as they go.
    for (QMdiSubWindow *janela : FArea->subWindowList())
        delete janela;
    // Child threads still left are asked to stop and then joined, because destroying a QThread
    // that is still running aborts the program. quit ends a thread with an event loop;
    // requestInterruption serves one that polls for it.
    for (QThread *trabalhador : findChildren<QThread *>()) {
        trabalhador->requestInterruption();
        trabalhador->quit();
        trabalhador->wait();
    }
}

void TFPrincipal::criarComponentes()
{
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    FMenuPrincipal = new QMenuBar(this);
    FMenuPrincipal->setObjectName(QStringLiteral("MenuPrincipal"));
    // Set as the layout's menu bar, it is placed above all the items and is not one of them.
    raiz->setMenuBar(FMenuPrincipal);

    FRzToolbar2 = new TBarraFerramentas(this);
    FRzToolbar2->setObjectName(QStringLiteral("RzToolbar2"));
    FRzToolbar2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    FRzToolbar2->setIconSize(QSize(32, 32));
    FRzToolbar2->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FRzToolbar2->setMovable(false);
    raiz->addWidget(FRzToolbar2);

    auto *separador = new QFrame(this);
    separador->setObjectName(QStringLiteral("RzSeparator1"));
    separador->setFrameShape(QFrame::HLine);
    separador->setFrameShadow(QFrame::Sunken);
    raiz->addWidget(separador);

    FArea = new QMdiArea(this);
    FArea->setObjectName(QStringLiteral("dxTabbedMDIManager"));
    FArea->setViewMode(QMdiArea::TabbedView);
    FArea->setTabsClosable(true);
    FArea->setTabsMovable(true);
    FArea->setDocumentMode(true);
    FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The stretch of 1 gives the area all the height the bars leave over, so showing or hiding a
    // status bar resizes the area and nothing else.
    raiz->addWidget(FArea, 1);

    // The background lies behind the MDI children, filling the area.
    PainelTelaPrincipal = new QWidget(FArea->viewport());
    PainelTelaPrincipal->setObjectName(QStringLiteral("PainelTelaPrincipal"));
    const QPixmap figura = FundoProducao();
    // The loop goes over the addresses of the two members, so each new label is stored straight
    // into its field.
    for (QLabel **imagem : {&ImgBackgroundProd, &imgBackgroundTest}) {
        *imagem = new QLabel(PainelTelaPrincipal);
        (*imagem)->setScaledContents(true);
        (*imagem)->setPixmap(figura);
    }
    ImgBackgroundProd->setObjectName(QStringLiteral("ImgBackgroundProd"));
    imgBackgroundTest->setObjectName(QStringLiteral("imgBackgroundTest"));
    // Both labels go into cell 0,0 and so lie one over the other, stretched to the size of the
    // panel.
    auto *camadas = new QGridLayout(PainelTelaPrincipal);
    camadas->setContentsMargins(0, 0, 0, 0);
    camadas->addWidget(ImgBackgroundProd, 0, 0);
    camadas->addWidget(imgBackgroundTest, 0, 0);
    PainelTelaPrincipal->lower();
    // Lets eventFilter see the viewport's Resize, to refit the background, and its ChildAdded, to
    // find new tabs.
    FArea->viewport()->installEventFilter(this);

    criarBarrasStatus(this, raiz);
    AjustarPainelPrincipal();
}

void TFPrincipal::criarBarrasStatus(QWidget *AParent, QVBoxLayout *ALayout)
{
    // Makes an empty bar and appends it to the window's layout, so the order of the calls below is
    // the order of the bars from top to bottom.
    const auto barra = [&](const char *AName) {
        auto *statusBar = new QStatusBar(AParent);
        statusBar->setObjectName(QString::fromLatin1(AName));
        statusBar->setSizeGripEnabled(false);
        ALayout->addWidget(statusBar);
        return statusBar;
    };
    StatusBarBackupAutomatico = barra("StatusBarBackupAutomatico");
    auto *rotulo = new TPainelStatus("spBackupAutomatico", StatusBarBackupAutomatico);
    rotulo->SetIcone(IconeStatus(QStyle::SP_DriveHDIcon), 2);
    rotulo->SetTexto(QStringLiteral("Backup Automático:"));
    StatusBarBackupAutomatico->addWidget(rotulo);
    spBackupAutomaticoMensagem = new TPainelStatus("spBackupAutomaticoMensagem", StatusBarBackupAutomatico);
    // The stretch lets the message take the rest of the bar, as its length changes with each
    // report.
    StatusBarBackupAutomatico->addWidget(spBackupAutomaticoMensagem, 1);
    // Stays hidden until ProcBackupAutomatico gets brStart, and is hidden again at the end or on
    // an error.
    StatusBarBackupAutomatico->hide();

    StatusBar2 = barra("StatusBar2");
    spStatusInternet = new TPainelStatus("spStatusInternet", StatusBar2);
    // Until the connectivity monitor reports.
    spStatusInternet->SetIcone(Circulo(circuloCinza), circuloCinza);
    spStatusInternet->SetTexto(QStringLiteral("Internet"));
    StatusBar2->addWidget(spStatusInternet);
    spIpExterno = new TPainelStatus("spIpExterno", StatusBar2);
    spIpLocal = new TPainelStatus("spIpLocal", StatusBar2);
    spDataUltimoBackup = new TPainelStatus("spDataUltimoBackup", StatusBar2);
    spVersaoBanco = new TPainelStatus("spVersaoBanco", StatusBar2);
    spVersaoBanco->SetIcone(IconeStatus(QStyle::SP_DriveHDIcon), 2);
    // Permanent widgets sit at the right end of the bar and are not covered by its temporary
    // messages.
    for (TPainelStatus *painel : {spIpExterno, spIpLocal, spDataUltimoBackup, spVersaoBanco})
        StatusBar2->addPermanentWidget(painel);
    spIpExterno->hide();

    StatusBarPrincipal = barra("StatusBarPrincipal");
    spUsuario = new TPainelStatus("spUsuario", StatusBarPrincipal);
    spUsuario->SetIcone(IconeStatus(QStyle::SP_DirHomeIcon), 0);
    spAtualizacaoImagem = new TPainelStatus("spAtualizacaoImagem", StatusBarPrincipal);
    spAtualizacaoImagem->SetIcone(IconeStatus(QStyle::SP_ArrowDown), 1);
    spAtualizacaoTexto = new TPainelStatus("spAtualizacaoTexto", StatusBarPrincipal);
    spAtualizacaoTexto->SetTexto(QStringLiteral("Baixando atualização:"));
    spAtualizacaoBarra = new QProgressBar(StatusBarPrincipal);
    spAtualizacaoBarra->setObjectName(QStringLiteral("spAtualizacaoBarra"));
    spAtualizacaoBarra->setRange(0, 100);
    spAtualizacaoBarra->setTextVisible(true);
    spAtualizacaoBarra->setMaximumWidth(160);
    spAtualizacaoVelocidade = new TPainelStatus("spAtualizacaoVelocidade", StatusBarPrincipal);
    spAtualizacaoVelocidade->SetTexto(QStringLiteral("0 KB/s"));
    StatusBarPrincipal->addWidget(spUsuario);
    StatusBarPrincipal->addWidget(spAtualizacaoImagem);
    StatusBarPrincipal->addWidget(spAtualizacaoTexto);
    StatusBarPrincipal->addWidget(spAtualizacaoBarra);
    StatusBarPrincipal->addWidget(spAtualizacaoVelocidade);
    // The element type is spelled out because panes and a progress bar are mixed, and a plain
    // braced list could not deduce a common type.
    for (QWidget *download : std::initializer_list<QWidget *>{spAtualizacaoImagem, spAtualizacaoTexto,
                                                               spAtualizacaoBarra, spAtualizacaoVelocidade})
        download->hide();
    // Built after the four download widgets because it is given them. The window keeps ownership;
    // the updater and its dialog only receive the raw pointer.
    FObservadorAtualizacao = std::make_unique<TObservadorDownloadPrincipal>(spAtualizacaoImagem, spAtualizacaoTexto,
                                                                           spAtualizacaoBarra, spAtualizacaoVelocidade);
    spDataExtenso = new TPainelStatus("spDataExtenso", StatusBarPrincipal);
    spResolucao = new TPainelStatus("spResolucao", StatusBarPrincipal);
    spVersao = new TPainelStatus("spVersao", StatusBarPrincipal);
    spVersao->SetIcone(IconeStatus(QStyle::SP_ComputerIcon), 1);
    for (TPainelStatus *painel : {spDataExtenso, spResolucao, spVersao})
        StatusBarPrincipal->addPermanentWidget(painel);
}

QPixmap TFPrincipal::Circulo(int AIndice)
{
    // Positions in this table are the indexes callers pass: 0 green, 1 amber, 2 red, 3 blue, 4
    // grey. Reordering it changes the meaning of the circles.
    static const QColor cores[] = {QColor(0x2e, 0xa0, 0x43), QColor(0xe0, 0xa8, 0x00), QColor(0xd0, 0x30, 0x30),
                                   QColor(0x2f, 0x6f, 0xc0), QColor(0x9a, 0x9a, 0x9a)};
    QPixmap circulo(16, 16);
    circulo.fill(Qt::transparent);
    // An index outside the table gives a blank but valid 16 by 16 pixmap, so SetIcone still keeps
    // the icon's place in the pane.
    if (AIndice < 0 || AIndice > 4)
        return circulo;
    QPainter painter(&circulo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(cores[AIndice].darker(130));
    painter.setBrush(cores[AIndice]);
    // Runs from 2.5 to 13.5, which centres the circle on 8 in the 16 pixel square and leaves a
    // margin for the outline.
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return circulo;
}

void TFPrincipal::CriarMenus()
{
    // Made before the rest of the tree, which is placed around it.
    FMenuJanela = FMenuPrincipal->addMenu(QStringLiteral("Janela"));
    FMenuJanela->setObjectName(QStringLiteral("MenuJanela"));
    QAction *fecharTodas = FMenuJanela->addAction(QStringLiteral("Fechar todas"));
    fecharTodas->setObjectName(QStringLiteral("MenuJanelaFecharTodas"));
    connect(fecharTodas, &QAction::triggered, this, [this] { TMainMenuController::FecharTodas(FArea); });
    FMenuJanela->addSeparator()->setObjectName(QStringLiteral("MenuJanelaSeparador"));
    // The rest of the menu tree and the toolbar, placed around the window menu.
    FMenu = std::make_unique<TMenuPrincipal>();
    FMenu->SetJanela(this);
    // The actions are matched by position: switch user, close, check for updates, restore. close()
    // goes through closeEvent, so the menu item asks the same questions as the window's button.
    FMenu->SetAcoesJanela({[this] { TrocarUsuario(); }, [this] { close(); }, [this] { Atualizar(false); },
                           [this] { RestaurarBackup(); }});
    // Takes FMenu by reference together with both bars, so all three must exist by now.
    FMenuWidgets = new TMenuPrincipalWidgets(*FMenu, FMenuPrincipal, FRzToolbar2);
}

void TFPrincipal::AplicarPermissoesMenu() { FMenuWidgets->AplicarPermissoesMenu(); }

void TFPrincipal::AjustarPainelPrincipal()
{
    // The MDI area already leaves out the toolbar and the status bars that show.
    PainelTelaPrincipal->setGeometry(FArea->viewport()->rect());
    // Sent to the back again on every refit, so the picture never ends up over a tab.
    PainelTelaPrincipal->lower();
}

void TFPrincipal::AtualizarBarraStatus()
{
    // The panes are filled one after another: when a lookup throws, those before it already show
    // the new text and the rest keep the old.
    spVersao->SetTexto(TTextosBarraStatus::Versao(TFuncoesVersao::VersaoSistema(),
                                                  GlobalConfig().ApplicationConfig()->SistemaVersaoBanco(),
                                                  TFuncoesVersao::getBuildNumber()));
    // With nobody logged in, the pointer is null and the pane shows an empty login and name.
    const IUserPtr usuario = GlobalConfig().UsuarioLogado();
    spUsuario->SetTexto(TTextosBarraStatus::Usuario(usuario ? usuario->getUsuario() : QString(),
                                                    usuario ? usuario->getNome() : QString()));
    // With no screen, the default QSize is invalid and both sides read -1.
    const QSize tela = screen() ? screen()->size() : QSize();
    spResolucao->SetTexto(TTextosBarraStatus::Resolucao(tela.width(), tela.height()));
    spDataExtenso->SetTexto(TTextosBarraStatus::DataExtenso(TFuncoes::getDataCliente()));
    spVersaoBanco->SetTexto(TTextosBarraStatus::VersaoBanco(TFuncoes::getVersaoBanco(), TFuncoes::getPathBanco()));
    const std::shared_ptr<TLogGeralSync> ultimo = GlobalContainer().Resolve<ILogService>()->UltimoBackup();
    spDataUltimoBackup->SetTexto(
        TTextosBarraStatus::UltimoBackup(ultimo ? std::optional<QDateTime>(ultimo->DataHora) : std::nullopt));
    spIpLocal->SetTexto(TTextosBarraStatus::IpLocal(TFuncoesEstacao::getIP()));
    spIpExterno->hide();
    // The download panes show while the update client downloads; there is none yet.
    for (QWidget *download : std::initializer_list<QWidget *>{spAtualizacaoImagem, spAtualizacaoTexto,
                                                               spAtualizacaoBarra, spAtualizacaoVelocidade})
        download->hide();
}

bool TFPrincipal::CarregarTraducao()
{
    // On a repeated call the old translator is taken out of the application and deleted first, so
    // the window holds at most one.
    if (cxLocalizer) {
        QCoreApplication::removeTranslator(cxLocalizer);
        delete cxLocalizer;
        cxLocalizer = nullptr;
    }
    cxLocalizer = TTraducao::Carregar(this);
    // On failure cxLocalizer stays null, so a later call has nothing to remove and may simply try
    // again.
    if (!cxLocalizer)
        return false;
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));
    return true;
}

void TFPrincipal::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBase::showEvent(AEvent);
    // A window can be shown many times, for example when restored after being minimised; the
    // startup steps below belong to the first time.
    if (FMostrada)
        return;
    FMostrada = true;
    AplicarPermissoesMenu();
    // Adds the maximised bit and keeps the other state bits as they are.
    setWindowState(windowState() | Qt::WindowMaximized);
    CarregarTraducao();
    // Each step has a guard of its own, so a failure to fill the status panes does not keep the
    // backup check or the monitor from starting.
    RunGuarded([this] { AtualizarBarraStatus(); });
    RunGuarded([this] { VerificarBackupAutomatico(); });
    RunGuarded([this] { IniciarMonitorInternet(); });
    TMemoryUtils::Clean();
}

void TFPrincipal::IniciarMonitorInternet()
{
    // A monitor already running is kept, so a second call does not start another; a product with
    // the monitor switched off leaves the pane grey.
    if (FThreadMonitorarInternet || !ProductSettings().MonitorInternetAtivo)
        return;
    // Started only once subscribed: the first cycle's report of no connection comes once, and a
    // quick refusal would otherwise reach nobody and leave the panel grey.
    FThreadMonitorarInternet = std::make_unique<TThreadMonitorarInternet>(true);
    // Reports come on the monitor's thread: each goes to the window's thread, queued, so that
    // stopping the monitor from there never waits on a report in flight.
    const QPointer<TFPrincipal> janela(this);
    // The value returned identifies the subscription and is kept because PararMonitorInternet
    // needs it to detach.
    FInscricaoMonitor = FThreadMonitorarInternet->Events().FOnStatus.Attach([janela](TInternetStatus AStatus, int APingTime) {
        if (!janela)
            return;
        // With the window as context object, Qt runs the lambda on the window's thread and drops
        // it if the window is destroyed before its turn.
        QMetaObject::invokeMethod(
            janela.data(),
            [janela, AStatus, APingTime] {
                if (janela)
                    janela->OnInternetStatus(AStatus, APingTime);
            },
            Qt::QueuedConnection);
    });
    FThreadMonitorarInternet->start();
}

void TFPrincipal::PararMonitorInternet()
{
    if (!FThreadMonitorarInternet)
        return;
    // Called from the destructor, where an escaping exception would end the program. If Detach
    // throws, the reset is skipped and the monitor is destroyed with the other members.
    try {
        // Detached before the monitor is destroyed, so its last cycles have nobody left to report
        // to.
        FThreadMonitorarInternet->Events().FOnStatus.Detach(FInscricaoMonitor);
        FThreadMonitorarInternet.reset();
    } catch (...) {
    }
}

void TFPrincipal::OnInternetStatus(TInternetStatus AStatus, int APingTime)
{
    // Only the connected and ping cases use it: 45 gives "Internet (45ms)". A lost connection has
    // no time to show.
    const auto legenda = [APingTime] {
        return QStringLiteral("Internet (%1ms)").arg(FormatFloat(QStringLiteral("#,0"), APingTime));
    };
    switch (AStatus) {
    case isConnected:
        spStatusInternet->SetIcone(Circulo(circuloVerde), circuloVerde);
        spStatusInternet->SetTexto(legenda());
        // Read again on every change of connection, because the local address may change with the
        // network.
        spIpLocal->SetTexto(TTextosBarraStatus::IpLocal(TFuncoesEstacao::getIP()));
        // Atualizar skips the check while the updater downloads.
        RunGuarded([this] { Atualizar(true); });
        break;
    case isDisconnected:
        spStatusInternet->SetIcone(Circulo(circuloVermelho), circuloVermelho);
        spStatusInternet->SetTexto(QStringLiteral("Internet"));
        spIpLocal->SetTexto(TTextosBarraStatus::IpLocal(TFuncoesEstacao::getIP()));
        spIpExterno->hide();
        break;
    case isPing:
        // Refreshes the caption alone, so the circle keeps the colour of the last connect or
        // disconnect.
        spStatusInternet->SetTexto(legenda());
        break;
    }
}

void TFPrincipal::VerificarBackupAutomatico()
{
    // Automatic backups are made just for a database on this machine; for a remote one nothing is
    // checked or started.
    if (!TDatabaseUtils::BancoLocal())
        return;
    if (GlobalContainer().Resolve<ILogService>()->PossuiBackupNasUltimas24horas()) {
        // No run is needed, so the mark is cleared; podeFechar and TrocarUsuario read it as a
        // backup in progress.
        GlobalConfig().SetBackupThread(nullptr);
        return;
    }
    IniciarBackupAutomatico();
}

void TFPrincipal::IniciarBackupAutomatico()
{
    // The run may outlive the window (the program ending): the mark goes all the same.
    const QPointer<TFPrincipal> janela(this);
    // While the window lives, ProcBackupAutomatico clears the mark on brFinish and brError. Once
    // it is gone, this lambda does so itself and drops the other messages, which have no pane to
    // go to.
    TFuncoesBackup::IniciarBackupAutomatico([janela](TBackupRestoreMessage AMensagem, const QString &ATexto) {
        if (janela)
            janela->ProcBackupAutomatico(AMensagem, ATexto);
        else if (AMensagem == brFinish || AMensagem == brError)
            GlobalConfig().SetBackupThread(nullptr);
    });
}

void TFPrincipal::ProcBackupAutomatico(TBackupRestoreMessage AMensagem, const QString &ATexto)
{
    // The first argument marks the entry as an error; just the brError case passes true.
    const auto log = [](bool AErro, const char *ASubTipo, const QString &AHistorico) {
        GlobalConfig().LogManager()->LogSync(AErro, QStringLiteral("BACKUP"), QString::fromLatin1(ASubTipo), AHistorico);
    };
    switch (AMensagem) {
    case brStart:
        log(false, "INICIO", QStringLiteral("Backup Automático Iniciado."));
        spBackupAutomaticoMensagem->SetTexto(QStringLiteral("Iniciando backup..."));
        // Showing this bar takes height from the MDI area, so the background is refitted right
        // after; the cases that hide it do the same.
        StatusBarBackupAutomatico->show();
        AjustarPainelPrincipal();
        break;
    case brFinish: {
        // Cleared before the logging and the lookup, either of which may throw: a mark left behind
        // would keep the user from closing the program.
        GlobalConfig().SetBackupThread(nullptr);
        log(false, "OK", QStringLiteral("Backup Automático Finalizado com Sucesso."));
        spBackupAutomaticoMensagem->SetTexto(QStringLiteral("Backup finalizado com sucesso!"));
        StatusBarBackupAutomatico->hide();
        AjustarPainelPrincipal();
        // Read back from the log service rather than taken from the clock, so the pane shows the
        // time that was recorded.
        const std::shared_ptr<TLogGeralSync> ultimo = GlobalContainer().Resolve<ILogService>()->UltimoBackup();
        spDataUltimoBackup->SetTexto(
            TTextosBarraStatus::UltimoBackup(ultimo ? std::optional<QDateTime>(ultimo->DataHora) : std::nullopt));
        break;
    }
    case brError:
        // A failed run releases the mark as a finished one does, so an error does not block
        // closing.
        GlobalConfig().SetBackupThread(nullptr);
        log(true, "ERRO", QStringLiteral("Backup Automático erro: ") + ATexto);
        spBackupAutomaticoMensagem->SetTexto(QStringLiteral("Erro ao realizar backup!"));
        StatusBarBackupAutomatico->hide();
        AjustarPainelPrincipal();
        break;
    case brLog:
        // "A\nB\nC" shows "C"; a text without a line break is shown whole.
        spBackupAutomaticoMensagem->SetTexto(ATexto.section(QLatin1Char('\n'), -1)); // a batch: its last line
        break;
    }
}

// Decides whether the window may close, in this order: restart or orderly end, the user's answer,
// a running backup, the backup reminder. False makes closeEvent ignore the request.
bool TFPrincipal::podeFechar()
{
    // A restart, or the program's orderly end (a signal), closes without asking.
    if (FReiniciarSistema || TTratamentoExcecoes::Terminando())
        return true;
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"), QStringLiteral("Deseja fechar o sistema?"), Tarvik::bYes))
        return false;
    // Looked at after the question is answered, so a backup that ended while the question was open
    // no longer blocks, and one that began meanwhile does.
    if (GlobalConfig().BackupThread()) {
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("Foi detectado um backup de dados em andamento. Favor aguardar o "
                                      "término do mesmo antes de fechar o sistema."));
        return false;
    }
    return lembrarBackup();
}

// Returns true when closing may go on: a recent backup, a refused offer, or a new backup on
// record. Accepting the offer without completing a backup returns false and keeps the window open.
bool TFPrincipal::lembrarBackup()
{
    const auto servico = GlobalContainer().Resolve<ILogService>();
    const std::shared_ptr<TLogGeralSync> antigo = servico->UltimoBackup();
    const QDateTime agora = TFuncoes::getDataHoraCliente();
    const QString lembrete =
        QStringLiteral("Para sua segurança, lembre-se de fazer backup de seu banco de dados periodicamente.\r\r");
    QString aviso;
    bool querBackup = false;
    if (antigo) {
        // Whole minutes, since the division drops the rest: 30 min 59 s is 1859000 ms and gives
        // 30, so no reminder; 31 min gives 31 and the reminder comes. The absolute value covers a
        // record dated ahead of this machine's clock.
        if (std::abs(antigo->DataHora.msecsTo(agora)) / 60000 <= 30)
            return true;
        aviso = QStringLiteral("Seu último backup foi no dia %1 às %2.")
                    .arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), antigo->DataHora),
                         FormatDateTime(QStringLiteral("HH:nn\"h\""), antigo->DataHora));
        // Logged before the question, so the warning is on record whatever the answer.
        GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("AVISO"),
                                             QStringLiteral("Aviso ao sair do sistema: ") + aviso);
        querBackup = Tarvik::UserInteraction().Question(
            QStringLiteral("Alerta de backup"),
            lembrete + aviso + QStringLiteral("\r\rDeseja fazer outro agora?"), Tarvik::bYes);
    } else {
        aviso = QStringLiteral("Não foi encontrado registro do último backup da base de dados!");
        GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("AVISO"),
                                             QStringLiteral("Aviso ao sair do sistema: ") + aviso);
        querBackup = Tarvik::UserInteraction().Question(
            QStringLiteral("Alerta de backup!"),
            lembrete + aviso + QStringLiteral("\r\rDeseja realizar o backup da base de dados agora?"), Tarvik::bYes);
    }
    // Captures the notice by reference, so the refusal is logged with the same text the user was
    // shown.
    const auto recusa = [&aviso] {
        GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("RECUSA"),
                                             QStringLiteral("Aviso ao sair do sistema: ") + aviso);
    };
    if (!querBackup) {
        recusa();
        // Declining is allowed: the refusal is logged and the program still closes.
        return true;
    }
    // Runs the menu's own backup item. The comparison below counts on the new backup being logged
    // by the time this call returns.
    FMenu->ExecutarItemMenu(QStringLiteral("MenuBackupDados"));
    const std::shared_ptr<TLogGeralSync> novo = servico->UltimoBackup();
    // The record's Id tells whether a backup was really made: with 7 before and 7 after, the offer
    // counts as refused and the window stays; with 8 after, it closes. With no earlier record, any
    // record will do.
    if (!novo || (antigo && novo->Id == antigo->Id)) {
        recusa();
        return false;
    }
    return true;
}

void TFPrincipal::closeEvent(QCloseEvent *AEvent)
{
    if (!podeFechar()) {
        // An event left accepted would let Qt close the window, so a refusal has to ignore it
        // explicitly.
        AEvent->ignore();
        return;
    }
    AEvent->accept();
    // Sent only for a close that really happens, after every question has been passed.
    emit Fechada();
}

void TFPrincipal::TrocarUsuario()
{
    // The user is not switched under a running backup, and open tabs belong to the user who opened
    // them, so both are checked before the login is shown.
    if (GlobalConfig().BackupThread()) {
        Tarvik::UserInteraction().ShowMessage(
            mtWarning, QStringLiteral("Foi detectado um backup de dados em andamento. Favor aguardar o "
                                      "término do mesmo antes de trocar de usuário."));
        return;
    }
    if (!FArea->subWindowList().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("Feche todas as abas para poder trocar de usuário!"));
        return;
    }
    // A login that is not completed ends the program; there is no way back to the former user from
    // here.
    if (!ExecutarLoginTroca()) {
        TerminarAplicacao();
        return;
    }
    // The menu and the user pane still reflect the former user, so both are refreshed after the
    // login.
    AplicarPermissoesMenu();
    AtualizarBarraStatus();
}

void TFPrincipal::RestaurarBackup()
{
    if (!FArea->subWindowList().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(
            mtInformation, QStringLiteral("Feche todas as abas para poder realizar a restauração dos dados!"));
        return;
    }
    // Reset on every attempt, because podeFechar closes without asking while it is set.
    FReiniciarSistema = false;
    {
        // Created by class name and owned by this block, so the dialog is destroyed before the
        // restart is requested and the window closed.
        std::unique_ptr<QWidget> form(TFormManager::CreateForm(QStringLiteral("TFBackupRestore"), this));
        auto *dialogo = qobject_cast<QDialog *>(form.get());
        if (!dialogo)
            return;
        // The dialog is driven through properties by name, so its header is not needed. This one
        // must be set before exec, as it makes the form open for restoring.
        dialogo->setProperty("FIsBackup", false);
        dialogo->exec();
        // A property the dialog lacks gives an invalid QVariant, which reads as false, so no
        // restart follows.
        if (dialogo->property("FRestoreSucess").toBool()) {
            Tarvik::UserInteraction().ShowMessage(
                mtInformation, QStringLiteral("Após a restauração dos dados, é necessário reiniciar o sistema."));
            FReiniciarSistema = true;
        }
    }
    if (!FReiniciarSistema)
        return;
    // The new copy starts once this one has closed the database (the program's last act).
    TReinicio::Pedir();
    // FReiniciarSistema is true by now, so podeFechar lets this close through without questions.
    close();
}

bool TFPrincipal::ExecutarLoginTroca()
{
    TFLogin login(this);
    // Has to be set before exec, which returns only when the login form is closed.
    login.trocar_usuario = true;
    login.exec();
    // The form's own login state decides, not the result code of exec.
    return login.Logou();
}

// Leaves the event loop with code 0 and sends the window no closeEvent, so neither the closing
// question nor the backup reminder appears.
void TFPrincipal::TerminarAplicacao() { QCoreApplication::exit(0); }

bool TFPrincipal::FormKeyDown(QKeyEvent *AEvent)
{
    // Esc closes the window while no tab is open; with one, Esc is the tab's.
    if (AEvent->key() == Qt::Key_Escape && AEvent->modifiers() == Qt::NoModifier && FArea->subWindowList().isEmpty()) {
        close();
        // The key counts as handled even when the user declines to close.
        return true;
    }
    return TFTarvikUIBase::FormKeyDown(AEvent);
}

bool TFPrincipal::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    switch (AEvent->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const auto *tecla = static_cast<QKeyEvent *>(AEvent);
        // Ctrl+Shift+Tab usually arrives as Key_Backtab, so both keys are tested; other modifiers
        // held along with Ctrl make no difference.
        if ((tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab) &&
            (tecla->modifiers() & Qt::ControlModifier)) {
            AEvent->accept();
            // Returning true ends the event here, so the MDI area does not switch tabs on it.
            return true;
        }
        break;
    }
    case QEvent::ChildAdded:
        // The window is still being made (its class not yet its own): looked at once it exists.
        if (AWatched == FArea->viewport())
            QMetaObject::invokeMethod(this, &TFPrincipal::paginasAdicionadas, Qt::QueuedConnection);
        break;
    case QEvent::Resize:
        if (AWatched == FArea->viewport())
            AjustarPainelPrincipal();
        break;
    default:
        break;
    }
    return TFTarvikUIBase::eventFilter(AWatched, AEvent);
}

void TFPrincipal::paginasAdicionadas()
{
    static const char *const vista = "tarvikPaginaVista";
    // A subwindow without a widget yet is left unmarked, so a later run picks it up once it is
    // filled.
    for (QMdiSubWindow *janela : FArea->subWindowList())
        if (janela->widget() && !janela->property(vista).toBool()) {
            // The mark is what makes each tab handled once: every child added to the viewport
            // queues another run over the whole list.
            janela->setProperty(vista, true);
            paginaAdicionada(janela);
        }
}

void TFPrincipal::paginaAdicionada(QMdiSubWindow *AJanela)
{
    QWidget *form = AJanela->widget();
    const auto gerenciador = TFormManager::GetInstance();
    // Forms the manager already has are left alone, so that none is registered twice.
    if (!gerenciador->IsAttached(form))
        gerenciador->RegisterForm(form);
    // A form with an icon of its own keeps it; the rest get one by kind, with the record forms
    // tested first and the general icon as the last resort.
    if (!form->testAttribute(Qt::WA_SetWindowIcon)) {
        const int icone = qobject_cast<TFTarvikUIBaseCadastro *>(form) ? TdmControles::fiBrowse
                          : dynamic_cast<TReportPreview *>(form)        ? TdmControles::fiPrintPreview
                                                                        : TdmControles::fiOther;
        AJanela->setWindowIcon(dmControles().FormIcon(icone));
    }
}

TAtualizacao *TFPrincipal::Atualizacao()
{
    // Fetched on first use, so an updater given through SetAtualizacao beforehand takes the place
    // of the shared one.
    if (!FAtualizacao)
        FAtualizacao = TAtualizacao::Instance();
    return FAtualizacao;
}

void TFPrincipal::SetAtualizacao(TAtualizacao *AAtualizacao)
{
    // The observer is taken off the old updater before the pointer is replaced, while it can still
    // be reached. Passing null makes the next Atualizacao call fetch the shared instance again.
    if (FAtualizacao)
        FAtualizacao->RemoveObserver(FObservadorAtualizacao.get());
    FAtualizacao = AAtualizacao;
}

IAtualizadorObserver *TFPrincipal::ObservadorAtualizacao() const { return FObservadorAtualizacao.get(); }

void TFPrincipal::Atualizar(bool ASilencioso)
{
    // Asked for by the user, the dialog opens at once and does not wait for a check here.
    if (!ASilencioso) {
        MostrarFormAtualizacao(false);
        return;
    }
    TAtualizacao *atualizacao = Atualizacao();
    // A silent check ends without a word when there is no updater, when it is not configured, or
    // when a download is already running.
    if (!atualizacao || !atualizacao->Configurado() || atualizacao->Downloading())
        return;
    QPointer<TFPrincipal> janela(this);
    // The answer may come after the window has gone, hence the QPointer. The dialog opens only for
    // a new version reported without an error; other results stay quiet, since the user asked for
    // nothing.
    atualizacao->VerifyNewVersion([janela](bool ANovaVersao, const QList<RVersion> *, bool AErro) {
        if (janela && ANovaVersao && !AErro)
            janela->MostrarFormAtualizacao(true);
    });
}

void TFPrincipal::MostrarFormAtualizacao(bool AIniciarComNovaVersao)
{
    // Lives on the stack and is modal, so this call returns when the user closes it; both fields
    // below must be set before exec.
    TFAtualizacao dialogo(this, Atualizacao());
    dialogo.IniciarComNovaVersao = AIniciarComNovaVersao;
    // Hands the dialog the observer built over the status bar's download panes, which remains the
    // window's property.
    dialogo.FormPrincipal = FObservadorAtualizacao.get();
    dialogo.exec();
}
