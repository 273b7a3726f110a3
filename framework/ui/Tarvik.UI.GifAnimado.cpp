/*
 * Shows a turning ring over a widget while a procedure runs on a worker thread. The ring's timer
 * advances a step counter, and painting derives each dot's opacity from that step. The Execute
 * overloads all end in the four-step one that builds the frame, starts the thread and returns at
 * once; the rest happens in the thread's finished handler on the GUI thread. The caller must
 * therefore be on the GUI thread, while AProc must not touch widgets.
 */
#include "Tarvik.UI.GifAnimado.h"

#include "Tarvik.Core.Guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <exception>

namespace Tarvik {

namespace {
constexpr int pontos = 8;
}

TTarvikAnimacao::TTarvikAnimacao(QWidget *AParent) : QWidget(AParent), FTimer(new QTimer(this))
{
    FTimer->setInterval(100);
    connect(FTimer, &QTimer::timeout, this, [this] {
        // Eight steps of 100 ms make one turn in 0.8 s.
        FPasso = (FPasso + 1) % pontos;
        update();
    });
    setMinimumSize(16, 16);
}

void TTarvikAnimacao::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lado = qMin(width(), height());
    // For a side of 32 the dot centres lie 12 from the middle with a radius of 3.2, so they reach
    // 15.2 and stay inside the half side of 16.
    const qreal raio = lado / 2 - lado / 8;
    const qreal ponto = lado / 10;
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < pontos; ++i) {
        QColor cor(0x1f, 0x5f, 0xa8);
        // Adding pontos keeps the remainder from going negative. At step 1, dot 0 gives (0 - 1 +
        // 8) % 8 = 7 and is opaque, while dot 1 gives 0 and has opacity 0.15.
        cor.setAlphaF(0.15 + 0.85 * ((i - FPasso + pontos) % pontos) / (pontos - 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(cor);
        painter.save();
        painter.rotate(360.0 * i / pontos);
        painter.drawEllipse(QPointF(0, -raio), ponto, ponto);
        painter.restore();
    }
}

void TTarvikAnimacao::showEvent(QShowEvent *AEvent)
{
    QWidget::showEvent(AEvent);
    FTimer->start();
}

void TTarvikAnimacao::hideEvent(QHideEvent *AEvent)
{
    FTimer->stop();
    QWidget::hideEvent(AEvent);
}

} // namespace Tarvik

TFTarvikUIGifAnimado::TFTarvikUIGifAnimado(QWidget *AControl) : QFrame(AControl), FControl(AControl)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *gif = new Tarvik::TTarvikAnimacao(this);
    gif->setObjectName(QStringLiteral("gif"));
    layout->addWidget(gif, 0, Qt::AlignCenter);
    resize(58, 35);
    if (AControl)
        AControl->installEventFilter(this);
}

// The base result is returned so that the control still receives its own resize.
bool TFTarvikUIGifAnimado::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Client-aligned: follows the size of the control it covers.
    if (AWatched == FControl && AEvent->type() == QEvent::Resize)
        setGeometry(FControl->rect());
    return QFrame::eventFilter(AWatched, AEvent);
}

void TFTarvikUIGifAnimado::EndProcess()
{
    // The cast yields null for a control that is not a button or is already destroyed, and nothing
    // happens.
    if (auto *button = qobject_cast<QAbstractButton *>(FControl.data()))
        button->setText(FOriginalCaption);
}

TFTarvikUIGifAnimado *TFTarvikUIGifAnimado::Execute(const std::function<void()> &AProc)
{
    return Execute(nullptr, AProc, {});
}

TFTarvikUIGifAnimado *TFTarvikUIGifAnimado::Execute(const std::function<void()> &AProc, const std::function<void()> &AEnd)
{
    return Execute(nullptr, AProc, AEnd);
}

TFTarvikUIGifAnimado *TFTarvikUIGifAnimado::Execute(QWidget *AControl, const std::function<void()> &AProc)
{
    return Execute(AControl, AProc, {});
}

TFTarvikUIGifAnimado *TFTarvikUIGifAnimado::Execute(QWidget *AControl, const std::function<void()> &AProc,
                                                    const std::function<void()> &AEnd)
{
    if (!AControl)
        AControl = QApplication::focusWidget();
    if (!AControl)
        AControl = QApplication::activeWindow();
    auto *frame = new TFTarvikUIGifAnimado(AControl);
    // The caption is saved before it is cleared, since EndProcess restores it from the frame.
    if (auto *button = qobject_cast<QAbstractButton *>(AControl)) {
        frame->FOriginalCaption = button->text();
        button->setText(QString());
    }
    frame->setObjectName(QStringLiteral("FrmAnimado%1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"))));
    if (AControl)
        frame->setGeometry(AControl->rect());
    frame->show();
    frame->raise();

    // Shared by both lambdas, because this function returns before the worker ends. The worker
    // catches everything: an exception must not leave the thread's function.
    auto failure = std::make_shared<std::exception_ptr>();
    QThread *worker = QThread::create([AProc, failure] {
        try {
            AProc();
        } catch (...) {
            *failure = std::current_exception();
        }
    });
    QPointer<TFTarvikUIGifAnimado> guard(frame);
    // With qApp as context the handler runs on the GUI thread. The guard is null if the control
    // was destroyed meanwhile and took the frame with it; AEnd still runs.
    QObject::connect(worker, &QThread::finished, qApp, [worker, guard, AEnd, failure] {
        worker->deleteLater();
        if (guard) {
            guard->EndProcess();
            guard->hide();
        }
        if (AEnd)
            AEnd();
        if (*failure)
            Tarvik::HandleException(*failure);
    });
    worker->start();
    return frame;
}
