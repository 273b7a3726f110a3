#pragma once
// The small animation that tells the user that work is going on: TTarvikAnimacao draws a turning
// ring; TFTarvikUIGifAnimado lays one over a control (usually the button that started the work)
// while a procedure runs on a worker thread, and removes it when the procedure ends.

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace Tarvik {

// A turning ring of dots, 32 by 32 by default; turns while visible.
class TTarvikAnimacao : public QWidget {
    Q_OBJECT
public:
    explicit TTarvikAnimacao(QWidget *AParent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
    int Passo() const { return FPasso; }

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;
    void hideEvent(QHideEvent *AEvent) override;

private:
    QTimer *FTimer;
    int FPasso = 0;
};

} // namespace Tarvik

class TFTarvikUIGifAnimado : public QFrame {
    Q_OBJECT
public:
    // Made on the control, which owns it.
    explicit TFTarvikUIGifAnimado(QWidget *AControl);

    // Covers the control (the focused widget of the active window when none is given) while
    // AProc runs on a worker thread; then gives a covered button its caption back, hides the
    // frame and runs AEnd, both on the GUI thread. An exception of AProc then goes to the
    // application's exception handler (Tarvik::HandleException), on the GUI thread.
    static TFTarvikUIGifAnimado *Execute(const std::function<void()> &AProc);
    static TFTarvikUIGifAnimado *Execute(const std::function<void()> &AProc, const std::function<void()> &AEnd);
    static TFTarvikUIGifAnimado *Execute(QWidget *AControl, const std::function<void()> &AProc);
    static TFTarvikUIGifAnimado *Execute(QWidget *AControl, const std::function<void()> &AProc,
                                         const std::function<void()> &AEnd);

    // Gives the covered button its caption back.
    void EndProcess();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    QPointer<QWidget> FControl;
    QString FOriginalCaption;
};
