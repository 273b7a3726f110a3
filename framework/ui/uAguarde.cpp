/*
 * Shows one modal window while a procedure runs on a worker thread, so the user interface keeps
 * drawing meanwhile. ShowProcess stores the procedure and enters exec; showEvent places the window
 * and starts a short timer, whose timeout calls Executar inside that event loop. Executar starts
 * the thread, and the thread's end comes back to the window's thread, where accept leads to done
 * and exec returns. Messages from the procedure are posted to the window's thread rather than set
 * directly.
 */
#include "uAguarde.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.GifAnimado.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString mensagemPadrao = QStringLiteral("Aguarde... O sistema esta processando sua solicitação.");
const QString mensagemFinal = QStringLiteral("Aguarde... Enquanto o sistema processa sua solicitação.");

} // namespace

TFAguarde &TFAguarde::Instancia()
{
    static QPointer<TFAguarde> instancia;
    // The pointer turns null if the window is deleted, and the next call then makes a new one.
    if (!instancia) {
        instancia = new TFAguarde;
        // Owned by the application: gone with it.
        QObject::connect(qApp, &QObject::destroyed, instancia.data(), &QObject::deleteLater);
    }
    return *instancia;
}

TFAguarde::TFAguarde() : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("FAguarde"));
    setFixedSize(447, 181);
    setModal(true);
    auto *label1 = new QLabel(QStringLiteral("Processando sua solicitação"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    QFont titulo = label1->font();
    titulo.setPointSize(14);
    titulo.setBold(true);
    label1->setFont(titulo);
    auto *label2 = new QLabel(mensagemPadrao, this);
    label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel *label : {label1, label2})
        label->setStyleSheet(QStringLiteral("color: white"));
    auto *gifAnimado = new Tarvik::TTarvikAnimacao(this);
    gifAnimado->setObjectName(QStringLiteral("gifAnimado"));
    gifAnimado->setFixedSize(32, 32);
    lbMensagem = new QLabel(mensagemPadrao, this);
    lbMensagem->setObjectName(QStringLiteral("lbMensagem"));
    lbMensagem->setFixedWidth(438);
    lbMensagem->setAlignment(Qt::AlignCenter);
    lbMensagem->setWordWrap(true);
    lbMensagem->setStyleSheet(QStringLiteral("color: black"));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(12);
    lbMensagem->setFont(tahoma);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 4, 12);
    layout->addWidget(label1);
    layout->addWidget(label2);
    layout->addStretch();
    layout->addWidget(gifAnimado, 0, Qt::AlignHCenter);
    layout->addWidget(lbMensagem, 0, Qt::AlignHCenter);

    // One shot just after showing: the procedure starts from exec's event loop, not from within
    // showEvent.
    FTimer->setSingleShot(true);
    FTimer->setInterval(1);
    connect(FTimer, &QTimer::timeout, this, &TFAguarde::Executar);
}

void TFAguarde::paintEvent(QPaintEvent *AEvent)
{
    // The background picture: a blue band over a light body.
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xf2, 0xf4, 0xf7));
    QLinearGradient faixa(0, 0, width(), 0);
    faixa.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    faixa.setColorAt(1, QColor(0x3a, 0x86, 0xd0));
    painter.fillRect(QRect(0, 0, width(), 70), faixa);
    painter.setPen(QColor(0x9a, 0xa5, 0xb1));
    // A one-pixel outline reaches one pixel beyond the width and height given, so the rectangle is
    // shrunk to keep the right and bottom edges inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    QDialog::paintEvent(AEvent);
}

void TFAguarde::keyPressEvent(QKeyEvent *AEvent)
{
    // QDialog would take Esc as a reject and close the window with the thread still at work.
    if (AEvent->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(AEvent);
}

QString TFAguarde::TextoMensagem() const { return lbMensagem->text(); }

void TFAguarde::ShowProcess(const TProcAguarde &AProc)
{
    TFAguarde &janela = Instancia();
    janela.FProc = AProc;
    janela.FFalha = nullptr;
    janela.exec();
    janela.FProc = nullptr;
    // The exchange empties the member first, so the reused window does not hold on to the
    // exception. It is handled only after exec has returned.
    if (const std::exception_ptr falha = std::exchange(janela.FFalha, nullptr))
        Tarvik::HandleException(falha);
}

void TFAguarde::ShowProcess(const std::function<void()> &AProc, const QString &AMensagem)
{
    // Both values are captured by copy, because the wrapper runs on the worker thread.
    ShowProcess([AProc, AMensagem](const std::function<void(const QString &)> &ASetMensagem) {
        ASetMensagem(AMensagem);
        AProc();
    });
}

void TFAguarde::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    setWindowTitle(QGuiApplication::applicationDisplayName());
    // Each override is pushed on a stack; done pops it again.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QWidget *ativo = QApplication::activeWindow();
    // The window may already be the active one and cannot serve as its own anchor; it is then
    // centred on its screen.
    if (ativo == this)
        ativo = nullptr;
    FFormAtivo = ativo ? ativo->objectName() : QString();
    const QRect tela = (ativo ? ativo->screen() : screen())->availableGeometry();
    QPoint centro = (ativo ? ativo->frameGeometry() : tela).center();
    int esquerda = qMax(0, centro.x() - width() / 2);
    // With a right edge of 1919 and a centre at x = 1800, the left side would be 1800 - 223 = 1577
    // and the window would end at 2024; it moves to 1919 - 447 - 10 = 1462.
    if (esquerda + width() > tela.right())
        esquerda = tela.right() - width() - 10;
    move(qMax(0, esquerda), qMax(0, centro.y() - height() / 2));
    FTimer->start();
}

void TFAguarde::SetMensagem(const QString &AMensagem)
{
    FMessageText = AMensagem.isEmpty() ? mensagemPadrao : AMensagem;
    lbMensagem->setText(FMessageText);
    // Draws the new text at once instead of waiting for the next paint event.
    lbMensagem->repaint();
}

void TFAguarde::Executar()
{
    QPointer<TFAguarde> janela(this);
    const TProcAguarde proc = FProc;
    const auto setMensagem = [janela](const QString &AMensagem) {
        // Widgets may be touched only on the GUI thread, so the change is queued there, and the
        // pointer is checked when the queued call runs.
        QMetaObject::invokeMethod(qApp, [janela, AMensagem] {
            if (janela)
                janela->SetMensagem(AMensagem);
        }, Qt::QueuedConnection);
    };
    // Shared by the thread and the finished handler. The exception is caught on the worker, since
    // one that left the thread's function would end the process.
    auto falha = std::make_shared<std::exception_ptr>();
    QThread *worker = QThread::create([proc, setMensagem, falha] {
        try {
            if (proc)
                proc(setMensagem);
        } catch (...) {
            *falha = std::current_exception();
        }
    });
    // With this as the context object the handler runs on the window's thread, after the procedure
    // has ended, so falha is no longer being written when it is read.
    connect(worker, &QThread::finished, this, [this, worker, falha] {
        worker->deleteLater();
        FFalha = *falha;
        accept();
    });
    worker->start();
}

void TFAguarde::done(int AResult)
{
    FTimer->stop();
    FFormAtivo.clear();
    QApplication::restoreOverrideCursor();
    // The window is reused, so this is the text its next showing starts with until a message is
    // set.
    lbMensagem->setText(mensagemFinal);
    QDialog::done(AResult);
    // Lets the closing reach the screen before the caller goes on.
    QCoreApplication::processEvents();
}
