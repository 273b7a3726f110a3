#pragma once
// SIGTERM and SIGINT end the program the way its user does: the handler only writes the signal to
// a pipe, and the GUI thread, woken by it, closes the windows and leaves the event loops, so the
// program ends in order (workers joined, connections closed).
//
// The database client puts its own handler for both signals in place at its first call of the
// process (on whatever thread): that one calls the handler it found, then shuts the engine down,
// killing every attachment ("connection shutdown"). While an instance exists that shut-down is
// refused, and Reinstalar, run right after the client's first call, takes the signals back.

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
    // True from the moment a signal arrives, before the GUI thread has read it.
    bool Recebido() const;

private:
    void ler();

    std::function<void()> FAoReceber;
    QSocketNotifier *FNotificador = nullptr;
    bool FRecebido = false;
};
