#pragma once
// SIGTERM and SIGINT end the program the way its user does: the handler only writes the signal to
// a pipe, and the GUI thread, woken by it, closes the windows and leaves the event loops, so the
// program ends in order (workers joined, connections closed).
//
// The embedded database engine puts its own handler for both signals in place when it loads (at
// the first attachment or creation of the process, on whatever thread): that one calls the
// handler it found, then shuts the engine down, killing every attachment ("connection
// shutdown"). While an instance exists the engine's shut-down on a signal is refused, so the
// window before Reinstalar (which takes the signals back once the engine has loaded) is harmless.

#include <QObject>

#include <functional>

class QSocketNotifier;

class TSinaisEncerramento : public QObject {
public:
    // Installs the handlers; AAoReceber runs on the GUI thread for each signal received.
    explicit TSinaisEncerramento(std::function<void()> AAoReceber);
    // Gives both signals back their default action.
    ~TSinaisEncerramento() override;
    TSinaisEncerramento(const TSinaisEncerramento &) = delete;
    TSinaisEncerramento &operator=(const TSinaisEncerramento &) = delete;

    // Installs the handlers again while an instance exists; nothing otherwise.
    static void Reinstalar();
    bool Recebido() const { return FRecebido; }

private:
    void ler();

    std::function<void()> FAoReceber;
    QSocketNotifier *FNotificador = nullptr;
    bool FRecebido = false;
};
