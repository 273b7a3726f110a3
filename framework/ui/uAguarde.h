#pragma once
// The "please wait" window: modal, borderless and on top while a procedure runs on a worker
// thread; the procedure may change the message line as it goes. One window per process, made on
// first use and reused.

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QTimer;

// The procedure gets the message setter (callable from its own thread; an empty text stands for
// the default message).
using TProcAguarde = std::function<void(const std::function<void(const QString &)> &ASetMensagem)>;

class TFAguarde : public QDialog {
    Q_OBJECT
public:
    // Shows the window while AProc runs; returns once the window has closed. An exception of
    // AProc then goes to the application's exception handler (Tarvik::HandleException).
    static void ShowProcess(const TProcAguarde &AProc);
    // The same with a plain procedure, the message set first.
    static void ShowProcess(const std::function<void()> &AProc, const QString &AMensagem);
    // The process's window (made on first use).
    static TFAguarde &Instancia();

    QString FormAtivo() const { return FFormAtivo; }
    QString MessageText() const { return FMessageText; }
    QString TextoMensagem() const;

protected:
    void showEvent(QShowEvent *AEvent) override;
    void done(int AResult) override;
    void paintEvent(QPaintEvent *AEvent) override;
    // Esc does not close it: the work decides when it ends.
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    TFAguarde();
    void SetMensagem(const QString &AMensagem);
    void Executar();

    QLabel *lbMensagem;
    QTimer *FTimer;
    TProcAguarde FProc;
    QString FFormAtivo;
    QString FMessageText;
    std::exception_ptr FFalha;
};
