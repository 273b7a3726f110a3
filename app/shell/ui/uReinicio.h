#pragma once
// The program's restart after a restore or an update: the running copy asks for it, ends in order
// (every connection to the embedded database closed) and, as its last act, starts the new copy
// with its own process id; the new copy waits, a bounded time and with the wait notice, until that
// process has gone before it opens the database, so it never meets the old copy's lock.

#include <QString>
#include <QStringList>

class TReinicio {
public:
    // The program starts itself again once it has ended.
    static void Pedir();
    static bool Pedido();
    // Forgets the request (for a run that goes on after all, and for tests).
    static void Cancelar();

    // The argument that names the copy a new copy waits for.
    static QString ArgumentoAguardar();
    // This program's arguments for its new copy: its own, less any earlier wait argument, plus the
    // wait for this process.
    static QStringList ArgumentosNovaCopia();
    // Starts the new copy when a restart was asked for; false when none was or it did not start.
    static bool IniciarNovaCopia();
    // The process exists and has not ended (one ended but not yet reaped by its parent has).
    static bool ProcessoAtivo(qint64 APid);
    // The process this copy was told to wait for (0 when none).
    static qint64 ProcessoAnterior();
    // Waits, with the wait notice, until the process named by the arguments has ended, at most
    // ALimiteMs; true when it has (or there was none).
    static bool AguardarAnterior(int ALimiteMs = 60000);
};
