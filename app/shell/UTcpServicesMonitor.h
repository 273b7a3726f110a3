#pragma once
// Connectivity monitors: worker threads that probe a peer every few seconds and report changes
// through an observable status event, on their own thread.
// - TThreadMonitorarInternet: a TCP connection to a public web host (a second host as fallback).
// - TThreadMonitorarXData: the Ping of the maker's REST utility service (nothing starts it).

#include <QElapsedTimer>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

enum TInternetStatus { isConnected = 0, isDisconnected = 1, isPing = 2 };
enum TXDataStatus { xsConnected = 0, xsDisconnected = 1, xsPing = 2 };

using TInternetOnStatus = std::function<void(TInternetStatus Status, int PingTime)>;
using TXDataOnStatus = std::function<void(TXDataStatus Status, int PingTime)>;

// An observable of status procedures: attach answers a handle for detach; notify calls every
// attached procedure with the stored pair. Attach and detach may run on any thread.
template <typename TStatus>
class TStatusEvent {
public:
    using TProc = std::function<void(TStatus, int)>;

    int Attach(TProc AProc)
    {
        std::lock_guard lock(FMutex);
        FProcs.emplace_back(++FUltimoHandle, std::move(AProc));
        return FUltimoHandle;
    }
    void Detach(int AHandle)
    {
        std::lock_guard lock(FMutex);
        std::erase_if(FProcs, [AHandle](const auto &AItem) { return AItem.first == AHandle; });
    }
    void SetArgs(TStatus AStatus, int APingTime)
    {
        std::lock_guard lock(FMutex);
        FStatus = AStatus;
        FPingTime = APingTime;
    }
    // Calls the procedures outside the lock, so one of them may detach itself.
    void Notify()
    {
        std::vector<std::pair<int, TProc>> procs;
        TStatus status;
        int pingTime;
        {
            std::lock_guard lock(FMutex);
            procs = FProcs;
            status = FStatus;
            pingTime = FPingTime;
        }
        for (const auto &item : procs)
            item.second(status, pingTime);
    }
    TStatus Status() const
    {
        std::lock_guard lock(FMutex);
        return FStatus;
    }
    int PingTime() const
    {
        std::lock_guard lock(FMutex);
        return FPingTime;
    }
    int Count() const
    {
        std::lock_guard lock(FMutex);
        return int(FProcs.size());
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::pair<int, TProc>> FProcs;
    int FUltimoHandle = 0;
    TStatus FStatus{};
    int FPingTime = 0;
};

using TInternetStatusEvent = TStatusEvent<TInternetStatus>;
using TXDataStatusEvent = TStatusEvent<TXDataStatus>;

struct TInternetMonitorEvents {
    TInternetStatusEvent FOnStatus;
};

struct TXDataMonitorEvents {
    TXDataStatusEvent FOnStatus;
};

// The cycle both monitors share: probe, report the changes, pause until the next cycle or a stop
// request. Reports: disconnected in the first cycle when nothing answers and once per loss;
// connected once per change to reachable, followed in the same cycle by a ping; a ping in every
// reachable cycle. An error of a cycle (also one raised by a subscriber) ends that cycle only.
class TThreadMonitorarBase : public QThread {
    Q_OBJECT
public:
    // Asks the thread to stop; a thread in its pause stops at once.
    void Parar();
    // Cycles run so far (the counter starts at 1).
    int Ciclo() const { return FCiclo.loadRelaxed(); }

protected:
    explicit TThreadMonitorarBase(int AIntervaloMs, QObject *AParent = nullptr);
    // Stops and joins; every subclass calls it first in its destructor, while its members live.
    void PararEAguardar();

    // One probe: true when the peer answered; APingMs the time it took.
    virtual bool Sondar(qint64 &APingMs) = 0;
    // Ends what the probe opened (the connection).
    virtual void Encerrar() {}
    // Stores and notifies (0 connected, 1 disconnected, 2 ping).
    virtual void Reportar(int AStatus, int APingTime) = 0;

    bool PararSolicitado() const;
    void run() override;

private:
    int FIntervaloMs;
    mutable QMutex FMutexParada;
    QWaitCondition FEventoParada;
    bool FParar = false;
    QAtomicInt FCiclo{1};
};

class TThreadMonitorarInternet : public TThreadMonitorarBase {
    Q_OBJECT
public:
    // The hosts, port, pause and timeout of the product settings; started at once unless ASuspenso.
    explicit TThreadMonitorarInternet(bool ASuspenso = false, QObject *AParent = nullptr);
    // The given values; started at once unless ASuspenso (then start() after subscribing).
    TThreadMonitorarInternet(const QString &AHost, const QString &AHostAlternativo, int APorta, int AIntervaloMs,
                             int ATimeoutMs, bool ASuspenso = false, QObject *AParent = nullptr);
    ~TThreadMonitorarInternet() override;

    TInternetMonitorEvents &Events() { return *FEvents; }

protected:
    bool Sondar(qint64 &APingMs) override;
    void Encerrar() override;
    void Reportar(int AStatus, int APingTime) override;
    void run() override;

private:
    bool Conectar(const QString &AHost, qint64 &APingMs);

    QString FHost;
    QString FHostAlternativo;
    int FPorta;
    int FTimeoutMs;
    std::unique_ptr<TInternetMonitorEvents> FEvents;
    std::unique_ptr<class QTcpSocket> FTcpClient; // made and used on the monitor's thread
};

class TThreadMonitorarXData : public TThreadMonitorarBase {
    Q_OBJECT
public:
    // APing: the utility service's Ping, synchronously; a non-empty answer counts as reachable.
    // Without one, the REST client's (TXUtilService::PingSincrono).
    explicit TThreadMonitorarXData(std::function<QString()> APing = {}, int AIntervaloMs = 3000, bool ASuspenso = false,
                                   QObject *AParent = nullptr);
    ~TThreadMonitorarXData() override;

    TXDataMonitorEvents &Events() { return *FEvents; }

protected:
    bool Sondar(qint64 &APingMs) override;
    void Reportar(int AStatus, int APingTime) override;

private:
    std::function<QString()> FPing;
    std::unique_ptr<TXDataMonitorEvents> FEvents;
};
