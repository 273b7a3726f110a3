#pragma once
// SIGTERM and SIGINT end the program the way its user does: the handler only writes the signal to
// a pipe, and the GUI thread, woken by it, closes the windows and leaves the event loops, so the
// program ends in order (workers joined, connections closed).
//
// The embedded database engine puts its own handler for both signals in place when it loads (at
// the first attachment of the process), and that one does not end the program: Reinstalar takes
// the signals back and is called once the engine has loaded.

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
