#pragma once
// The desktop's main window: the menu bar and the toolbar above, the open forms as tabs of an MDI
// area over the background picture, three status bars below (the automatic backup's, the
// connection facts, the user and the program). Closing it asks first and ends the program.
//
// The menu tree, the toolbar buttons and their permission gating are filled in CriarMenus and
// AplicarPermissoesMenu (run at show and after each change of user); MenuJanela lists the open
// forms through TMainMenuController.

#include "Tarvik.UI.Base.h"
#include "UBackupRestore.h"
#include "UTcpServicesMonitor.h"

#include <QPixmap>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QToolBar;
class IAtualizadorObserver;
class TAtualizacao;
class TMenuPrincipal;
class TObservadorDownloadPrincipal;
class TMenuPrincipalWidgets;

// A pane of a status bar: an optional 16 × 16 icon and a text.
class TPainelStatus : public QWidget {
public:
    explicit TPainelStatus(const char *AName, QWidget *AParent = nullptr);
    void SetTexto(const QString &ATexto);
    QString Texto() const;
    void SetIcone(const QPixmap &AIcone, int AIndice);
    int IndiceIcone() const { return FIndiceIcone; }

private:
    QLabel *FIcone;
    QLabel *FTexto;
    int FIndiceIcone = -1;
};

// The texts of the status panes.
struct TTextosBarraStatus {
    static QString Versao(const QString &AVersaoSistema, int AVersaoBanco, int ABuild);
    static QString Usuario(const QString &ALogin, const QString &ANome);
    static QString Resolucao(int ALargura, int AAltura);
    static QString DataExtenso(const QDate &AData);
    static QString VersaoBanco(const QString &AVersao, const QString &APath);
    static QString UltimoBackup(const std::optional<QDateTime> &ADataHora);
    static QString IpLocal(const QString &AIp);
};

class TFPrincipal : public Tarvik::TFTarvikUIBase {
    Q_OBJECT
public:
    // The circle icons of the connectivity pane (cxImageListCirculos).
    enum TCirculo { circuloVerde = 0, circuloAmarelo = 1, circuloVermelho = 2, circuloAzul = 3, circuloCinza = 4 };

    explicit TFPrincipal(QWidget *AParent = nullptr);
    // Stops and joins the window's workers (the open forms' listing loaders) before it goes.
    ~TFPrincipal() override;

    QMenuBar *MenuPrincipal() const { return FMenuPrincipal; }
    QToolBar *RzToolbar2() const { return FRzToolbar2; }
    QMenu *MenuJanela() const { return FMenuJanela; }
    TMenuPrincipalWidgets *MenuWidgets() const { return FMenuWidgets; }
    QMdiArea *AreaMDI() const { return FArea; }
    // The circle images, index 0 to 4.
    static QPixmap Circulo(int AIndice);

    // Fills the status panes from the logged user, the database and this build.
    void AtualizarBarraStatus();
    // Points the program's translation of the grids and editors to "ptbr.ini" (TTraducao: the
    // install folder's, else the one beside the executable); answers whether it is active.
    bool CarregarTraducao();
    // Change of user: refused while a backup runs or a tab is open; a login that does not
    // succeed ends the program.
    void TrocarUsuario();
    // Restore from a backup (menu "Restaurar Backup"): refused while a tab is open; after a
    // successful restore the window closes without asking and the program starts again.
    void RestaurarBackup();
    // The automatic backup's notices: log rows, the backup bar, the busy mark.
    void ProcBackupAutomatico(TBackupRestoreMessage AMensagem, const QString &ATexto);

    // The update check: the dialog at once, or silently (skipped while the updater downloads)
    // opening the dialog only when a newer version exists.
    void Atualizar(bool ASilencioso);
    // The update dialog, modal, with this window's status panes following its download.
    void MostrarFormAtualizacao(bool AIniciarComNovaVersao);
    IAtualizadorObserver *ObservadorAtualizacao() const;
    // The update client in use (the process's one unless another is set).
    TAtualizacao *Atualizacao();
    void SetAtualizacao(TAtualizacao *AAtualizacao);

    // The connectivity monitor's reports, on the main thread: the internet pane, the local
    // address and, on becoming reachable, the silent update check.
    void OnInternetStatus(TInternetStatus AStatus, int APingTime);
    // The running monitor (none before the show, or when switched off in the settings).
    TThreadMonitorarInternet *ThreadMonitorarInternet() const { return FThreadMonitorarInternet.get(); }
    // Starts the monitor and subscribes the window (at show).
    void IniciarMonitorInternet();
    // Unsubscribes, stops and joins the monitor.
    void PararMonitorInternet();

signals:
    // The window closed (the program ends).
    void Fechada();

protected:
    // The menu tree and the toolbar: MenuJanela ("Fechar todas" and a separator) for now.
    void CriarMenus();
    // The permission gating of the menus and the toolbar.
    virtual void AplicarPermissoesMenu();
    // The login of a change of user (modal); true when someone logged in.
    virtual bool ExecutarLoginTroca();
    // Ends the program without asking.
    virtual void TerminarAplicacao();
    // At show, for a local database: the automatic backup unless one succeeded within a day.
    void VerificarBackupAutomatico();
    // Starts the automatic backup run (TFuncoesBackup), its notices to ProcBackupAutomatico.
    virtual void IniciarBackupAutomatico();

    bool FormKeyDown(QKeyEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void closeEvent(QCloseEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void criarComponentes();
    void criarBarrasStatus(QWidget *AParent, class QVBoxLayout *ALayout);
    void AjustarPainelPrincipal();
    // Closing steps: restart without asking, the question, a running backup, the reminder.
    bool podeFechar();
    // The backup reminder of the closing: true when the window may close.
    bool lembrarBackup();
    // A tab added to the MDI area: adopted when the form manager does not know it; an icon.
    void paginasAdicionadas();
    void paginaAdicionada(QMdiSubWindow *AJanela);

    QMenuBar *FMenuPrincipal = nullptr;
    QToolBar *FRzToolbar2 = nullptr;
    QMenu *FMenuJanela = nullptr;
    std::unique_ptr<TMenuPrincipal> FMenu;
    TMenuPrincipalWidgets *FMenuWidgets = nullptr;
    QMdiArea *FArea = nullptr;
    QWidget *PainelTelaPrincipal = nullptr;
    QLabel *ImgBackgroundProd = nullptr;
    QLabel *imgBackgroundTest = nullptr;
    QStatusBar *StatusBarBackupAutomatico = nullptr;
    QStatusBar *StatusBar2 = nullptr;
    QStatusBar *StatusBarPrincipal = nullptr;
    TPainelStatus *spBackupAutomaticoMensagem = nullptr;
    TPainelStatus *spStatusInternet = nullptr;
    TPainelStatus *spIpExterno = nullptr;
    TPainelStatus *spIpLocal = nullptr;
    TPainelStatus *spDataUltimoBackup = nullptr;
    TPainelStatus *spVersaoBanco = nullptr;
    TPainelStatus *spUsuario = nullptr;
    TPainelStatus *spAtualizacaoImagem = nullptr;
    TPainelStatus *spAtualizacaoTexto = nullptr;
    QProgressBar *spAtualizacaoBarra = nullptr;
    TPainelStatus *spAtualizacaoVelocidade = nullptr;
    TPainelStatus *spDataExtenso = nullptr;
    TPainelStatus *spResolucao = nullptr;
    TPainelStatus *spVersao = nullptr;
    class QTranslator *cxLocalizer = nullptr;
    bool FReiniciarSistema = false;
    bool FMostrada = false;
    std::unique_ptr<TObservadorDownloadPrincipal> FObservadorAtualizacao;
    QPointer<TAtualizacao> FAtualizacao;
    std::unique_ptr<TThreadMonitorarInternet> FThreadMonitorarInternet;
    int FInscricaoMonitor = 0;
};
