/*
 * Carries a restart from the old copy of the program to the new one. Pedir raises a process-wide
 * flag; IniciarNovaCopia consumes it and starts the program again with this process's id as an
 * argument; in the new copy AguardarAnterior reads that id and polls until the process has ended
 * or the limit passes.
 */
#include "uReinicio.h"

#include "Tarvik.UI.Interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {
std::atomic<bool> reinicioPedido{false};

// A process that has ended but that its parent has not yet reaped (state "Z") holds nothing.
bool processoVivo(qint64 APid)
{
    // Signal 0 sends nothing and only probes. ESRCH alone means gone; a refusal for lack of rights
    // still proves that the process exists.
    if (APid <= 0 || (::kill(static_cast<pid_t>(APid), 0) != 0 && errno == ESRCH))
        return false;
    QFile estado(QStringLiteral("/proc/%1/stat").arg(APid));
    if (!estado.open(QIODevice::ReadOnly))
        return true;
    const QByteArray linha = estado.readAll();
    // The process name may itself contain ")", so the last one counts: in "12 (a) b) Z" it is at 8
    // and the state at 10.
    const qsizetype fim = linha.lastIndexOf(')');
    return !(fim > 0 && linha.size() > fim + 2 && linha.at(fim + 2) == 'Z');
}
} // namespace

bool TReinicio::ProcessoAtivo(qint64 APid) { return processoVivo(APid); }

void TReinicio::Pedir() { reinicioPedido = true; }
bool TReinicio::Pedido() { return reinicioPedido; }
void TReinicio::Cancelar() { reinicioPedido = false; }

QString TReinicio::ArgumentoAguardar() { return QStringLiteral("--aguardar-processo="); }

QStringList TReinicio::ArgumentosNovaCopia()
{
    QStringList argumentos;
    for (const QString &argumento : QCoreApplication::arguments().mid(1))
        if (!argumento.startsWith(ArgumentoAguardar()))
            argumentos << argumento;
    return argumentos << ArgumentoAguardar() + QString::number(QCoreApplication::applicationPid());
}

bool TReinicio::IniciarNovaCopia()
{
    // Reading and clearing in one step lets a request start at most one copy, even if the start
    // fails.
    if (!reinicioPedido.exchange(false))
        return false;
    return Tarvik::UserInteraction().StartProcess(QCoreApplication::applicationFilePath(), ArgumentosNovaCopia(),
                                                  QDir::currentPath());
}

qint64 TReinicio::ProcessoAnterior()
{
    for (const QString &argumento : QCoreApplication::arguments())
        if (argumento.startsWith(ArgumentoAguardar()))
            return argumento.mid(ArgumentoAguardar().size()).toLongLong();
    return 0;
}

bool TReinicio::AguardarAnterior(int ALimiteMs)
{
    const qint64 anterior = ProcessoAnterior();
    if (!processoVivo(anterior))
        return true;
    QElapsedTimer tempo;
    tempo.start();
    Tarvik::UserInteraction().RunWithNotice(QStringLiteral("Aguarde"),
                                            QStringLiteral("Aguarde enquanto o sistema é reiniciado..."), [&] {
                                                while (processoVivo(anterior) && tempo.elapsed() < ALimiteMs) {
                                                    // Lets the notice repaint while clicks and keys stay
                                                    // held back.
                                                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                                    QThread::msleep(50);
                                                }
                                            });
    return !processoVivo(anterior);
}
