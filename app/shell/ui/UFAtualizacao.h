#pragma once
// The update dialog "Atualização do KLV": checks for a newer version, shows its release notes,
// downloads the updater with its progress and starts it. One page of a stacked widget per step.
// Also the main window's status-bar panes that follow a download after the dialog is gone.

#include "UAtualizacao.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QWidget;
class TPainelStatus;

// The dialog's texts that come from the version list.
struct TTextosAtualizacao {
    // "O KLV <v> está agora disponível (você tem a versão <running>)."
    static QString NovaVersao(const QString &AVersao);
    // Each version's heading and its items, three blanks before, ";" after, "." after the last.
    static QStringList NotasLancamento(const QList<RVersion> &AVersoes);
    // The speed with thousands separators and " KB/s".
    static QString Velocidade(double AKbPorSegundo);
};

class TFAtualizacao : public QDialog, public IAtualizadorObserver {
    Q_OBJECT
public:
    // AAtualizacao: the update client (the process's one when none is given).
    explicit TFAtualizacao(QWidget *AParent = nullptr, TAtualizacao *AAtualizacao = nullptr);
    ~TFAtualizacao() override;

    // Opens on the new-version page from the versions of the last check.
    bool IniciarComNovaVersao = false;
    // The main window's observer: it stays while the dialog is gone.
    IAtualizadorObserver *FormPrincipal = nullptr;

    void Notify(AMessage AKind, int APercent, const QString &AText, double ASpeed) override;

    // The name of the page shown: "carregando", "nova_versao", "baixando", "concluido", "erro".
    QString PaginaAtual() const;

    QStackedWidget *Notebook = nullptr;
    QLabel *lb_nova_versao1 = nullptr;
    QPlainTextEdit *memo_notas = nullptr;
    QPushButton *btDownload = nullptr;
    QPushButton *RzBitBtn1 = nullptr;
    QProgressBar *barra = nullptr;
    QLabel *lb_velocidade2 = nullptr;
    QPushButton *bt_continuar = nullptr;
    QLabel *lb_cancelar = nullptr;
    QLabel *lb_texto_concluido = nullptr;
    QLabel *lb_texto_concluido2 = nullptr;
    QPushButton *bt_instalar = nullptr;
    QLabel *lb_texto_erro2 = nullptr;
    QPushButton *bt_tentar_novamente = nullptr;
    QPushButton *bt_cancelar = nullptr;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Starts the updater (no arguments) and ends the program; false when it could not start.
    virtual bool IniciarAtualizador(const QString &AArquivo);
    virtual void TerminarAplicacao();

private:
    void mostrarPagina(const QString &ANome);
    void verificar();
    void resultadoVerificacao(bool ANovaVersao, bool AErro);
    void preencherNovaVersao(const QList<RVersion> &AVersoes);
    void baixar();
    void instalar();

    QPointer<TAtualizacao> FAtualizacao;
    bool FCanClose = true;
    bool FFormClosed = false;
};

// The four download panes of the main window's status bar, shown from the download's begin to
// its end or failure.
class TObservadorDownloadPrincipal : public IAtualizadorObserver {
public:
    TObservadorDownloadPrincipal(TPainelStatus *AImagem, TPainelStatus *ATexto, QProgressBar *ABarra,
                                 TPainelStatus *AVelocidade);
    void Notify(AMessage AKind, int APercent, const QString &AText, double ASpeed) override;

private:
    QPointer<TPainelStatus> FImagem;
    QPointer<TPainelStatus> FTexto;
    QPointer<QProgressBar> FBarra;
    QPointer<TPainelStatus> FVelocidade;
};
