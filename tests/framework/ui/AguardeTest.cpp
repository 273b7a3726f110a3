/*
 * Checks the two ways of showing that work is running: a wait window around a blocking call, and
 * an animated frame laid over a button. In both the work runs off the GUI thread, so the tests
 * look at widgets from inside it by queued calls to the GUI thread, or hold it back while the test
 * thread looks. An exception raised by the work has to end up in the application's handler, on the
 * GUI thread, with the window or frame already gone.
 */
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.GifAnimado.h"
#include "uAguarde.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>

using namespace Tarvik;

namespace {

// Records what reaches the application's exception handler, and on which thread.
class HandlerRecorder {
public:
    // The handler captures this, so the recorder has to outlive the work it observes. The
    // destructor puts the previous handler back, and later tests do not write into a dead object.
    HandlerRecorder()
    {
        FPrevious = SetExceptionHandler([this](std::exception_ptr AException) {
            OnGuiThread = QThread::currentThread() == qApp->thread();
            try {
                std::rethrow_exception(AException);
            } catch (const Exception &e) {
                Messages << e.Message();
            }
        });
    }
    ~HandlerRecorder() { SetExceptionHandler(FPrevious); }
    QStringList Messages;
    bool OnGuiThread = false;

private:
    TExceptionHandler FPrevious;
};

// The wait window's message as the GUI thread sees it, asked from the worker.
QString messageSeenFromWorker()
{
    QString text;
    // The worker blocks until the GUI thread has run the lambda, which is why writing to a local
    // by reference works. Called from the GUI thread itself this would deadlock.
    QMetaObject::invokeMethod(qApp, [&] { text = TFAguarde::Instancia().TextoMensagem(); }, Qt::BlockingQueuedConnection);
    return text;
}

} // namespace

TEST(AguardeTest, MessagesWhileRunningAndAfterClosing)
{
    QString duranteVazia, duranteTexto;
    bool visivel = false;
    TFAguarde::ShowProcess([&](const std::function<void(const QString &)> &setMensagem) {
        // An empty message asks for the default text of a running process, which differs from the
        // one left after closing: "O sistema esta processando" against "Enquanto o sistema
        // processa".
        setMensagem(QString());
        QMetaObject::invokeMethod(qApp, [&] { visivel = TFAguarde::Instancia().isVisible(); }, Qt::BlockingQueuedConnection);
        duranteVazia = messageSeenFromWorker();
        setMensagem(QStringLiteral("Gerando lançamentos: 10 de 200"));
        duranteTexto = messageSeenFromWorker();
        QMetaObject::invokeMethod(qApp, [] { TFAguarde::Instancia().grab().save(QDir::temp().filePath("FAguarde.png")); },
                                  Qt::BlockingQueuedConnection);
    });
    EXPECT_TRUE(visivel);
    EXPECT_EQ(duranteVazia, "Aguarde... O sistema esta processando sua solicitação.");
    EXPECT_EQ(duranteTexto, "Gerando lançamentos: 10 de 200");
    EXPECT_FALSE(TFAguarde::Instancia().isVisible());
    EXPECT_TRUE(TFAguarde::Instancia().FormAtivo().isEmpty());
    EXPECT_EQ(TFAguarde::Instancia().TextoMensagem(), "Aguarde... Enquanto o sistema processa sua solicitação.");

    // A second use without a message shows what the last close left.
    QString segunda;
    TFAguarde::ShowProcess([&](const std::function<void(const QString &)> &) { segunda = messageSeenFromWorker(); });
    EXPECT_EQ(segunda, "Aguarde... Enquanto o sistema processa sua solicitação.");
    // The plain form sets its message first.
    QString simples;
    TFAguarde::ShowProcess([&] { simples = messageSeenFromWorker(); }, QStringLiteral("Importando"));
    EXPECT_EQ(simples, "Importando");
}

TEST(AguardeTest, RaisingProcedureClosesTheWindowThenReachesTheHandler)
{
    HandlerRecorder handler;
    // The checks follow directly, without an event loop in between, so ShowProcess has to have
    // closed the window and called the handler by the time it returns.
    TFAguarde::ShowProcess([](const std::function<void(const QString &)> &) {
        throw EBusinessException(QStringLiteral("Falhou no meio"));
    });
    EXPECT_FALSE(TFAguarde::Instancia().isVisible());
    EXPECT_EQ(handler.Messages, QStringList({"Falhou no meio"}));
    EXPECT_TRUE(handler.OnGuiThread);
}

TEST(AguardeTest, AnimatedFrameCoversTheButtonAndGivesItsCaptionBack)
{
    HandlerRecorder handler;
    QPushButton button(QStringLiteral("Processar"));
    button.resize(120, 30);
    button.show();
    const struct {
        bool raises;
    } cases[] = {{false}, {true}};
    for (const auto &c : cases) {
        std::atomic<bool> liberar{false};
        bool fim = false;
        TFTarvikUIGifAnimado *frame = TFTarvikUIGifAnimado::Execute(
            &button,
            [&] {
                // Holds the work until the test has looked at the frame; otherwise it could end
                // before the checks below run.
                while (!liberar)
                    QThread::msleep(1);
                if (c.raises)
                    throw EBusinessException(QStringLiteral("Erro do processo"));
            },
            [&] { fim = true; });
        EXPECT_TRUE(frame->objectName().startsWith("FrmAnimado"));
        EXPECT_EQ(frame->parentWidget(), &button);
        EXPECT_TRUE(button.text().isEmpty());
        EXPECT_TRUE(frame->isVisible());
        // The frame is a child of the button, so its geometry is in the button's coordinates: 0,
        // 0, 120 by 30.
        EXPECT_EQ(frame->geometry(), button.rect());
        if (!c.raises)
            button.grab().save(QDir::temp().filePath("FrmAnimado.png"));
        liberar = true;
        // qWaitFor keeps the event loop running, which the end callback needs. The callback is
        // expected after a raise too, and fim and liberar are locals of this pass, so the work
        // must be over before it ends.
        EXPECT_TRUE(QTest::qWaitFor([&] { return fim; }, 5000));
        EXPECT_EQ(button.text(), "Processar");
        EXPECT_FALSE(frame->isVisible());
    }
    // One recorder spans both passes: the first adds nothing, the second its single message.
    EXPECT_EQ(handler.Messages, QStringList({"Erro do processo"}));
    EXPECT_TRUE(handler.OnGuiThread);
}
