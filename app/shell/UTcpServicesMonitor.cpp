/*
 * Runs a probe in a loop on a worker thread and turns its results into status reports. The base
 * class owns the loop, the pause and the stop flag; the subclasses supply the probe and pass each
 * report to their event object. Subscribers are therefore called on the monitor's thread, inside
 * the cycle, and a slow one delays the next probe. Parar only asks for the end, while
 * PararEAguardar also waits for it.
 */
#include "UTcpServicesMonitor.h"

#include "Tarvik.XData.Client.Service.Util.h"
#include "uProductSettings.h"

#include <QTcpSocket>

TThreadMonitorarBase::TThreadMonitorarBase(int AIntervaloMs, QObject *AParent)
    : QThread(AParent), FIntervaloMs(AIntervaloMs)
{
}

void TThreadMonitorarBase::Parar()
{
    requestInterruption();
    QMutexLocker lock(&FMutexParada);
    // The flag changes under the mutex that run holds from its last check until it waits, so the
    // wake-up cannot fall between the two and be lost.
    FParar = true;
    FEventoParada.wakeAll();
}

void TThreadMonitorarBase::PararEAguardar()
{
    Parar();
    // Returns at once for a thread that was never started, so a suspended monitor can be destroyed
    // too.
    wait();
}

bool TThreadMonitorarBase::PararSolicitado() const
{
    QMutexLocker lock(&FMutexParada);
    return FParar;
}

void TThreadMonitorarBase::run()
{
    // The last known state, starting as unreachable so that the first success counts as a change.
    bool online = false;
    while (!PararSolicitado()) {
        try {
            qint64 pingMs = 0;
            const bool alcancou = Sondar(pingMs);
            // A probe cut short by the stop request reports nothing.
            if (PararSolicitado())
                break;
            if (!alcancou) {
                // A failure in the first cycle has no earlier state to differ from, so it is
                // reported here; online is still false then, and the test below cannot report it
                // twice. For the results fail, ok, ok, fail, fail the reports are 1; 0 and 2; 2;
                // 1; none.
                if (FCiclo.loadRelaxed() == 1)
                    Reportar(1, 0);
                if (online) {
                    online = false;
                    Reportar(1, 0);
                }
            } else {
                if (!online) {
                    // Set before reporting, so a subscriber that throws does not cause a second
                    // "connected" in the next cycle.
                    online = true;
                    Reportar(0, int(pingMs));
                }
                Reportar(2, int(pingMs));
            }
        } catch (...) {
            // The rest of the cycle is skipped; the pause below still holds, so a failing
            // subscriber does not turn the monitor into a busy loop.
        }
        FCiclo.fetchAndAddRelaxed(1);
        try {
            // Runs after failed probes as well, with its own catch so that an error here cannot
            // end the thread.
            Encerrar();
        } catch (...) {
        }
        QMutexLocker lock(&FMutexParada);
        // The wait releases the mutex during the pause, which lets Parar in. The flag is checked
        // first because a stop may have come during the probe, when nobody was waiting for the
        // wake-up.
        if (!FParar)
            FEventoParada.wait(&FMutexParada, QDeadlineTimer(FIntervaloMs));
    }
}

// ---------------------------------------------------------------------------------------------

TThreadMonitorarInternet::TThreadMonitorarInternet(bool ASuspenso, QObject *AParent)
    : TThreadMonitorarInternet(ProductSettings().MonitorInternetHost, ProductSettings().MonitorInternetHostAlternativo,
                               ProductSettings().MonitorInternetPorta, ProductSettings().MonitorInternetIntervaloMs,
                               ProductSettings().MonitorInternetTimeoutMs, ASuspenso, AParent)
{
}

TThreadMonitorarInternet::TThreadMonitorarInternet(const QString &AHost, const QString &AHostAlternativo, int APorta,
                                                   int AIntervaloMs, int ATimeoutMs, bool ASuspenso, QObject *AParent)
    : TThreadMonitorarBase(AIntervaloMs, AParent), FHost(AHost), FHostAlternativo(AHostAlternativo), FPorta(APorta),
      FTimeoutMs(ATimeoutMs), FEvents(std::make_unique<TInternetMonitorEvents>())
{
    setObjectName(QStringLiteral("TThreadMonitorarInternet"));
    // Starting comes last, once the members the loop reads are set.
    if (!ASuspenso)
        start();
}

TThreadMonitorarInternet::~TThreadMonitorarInternet()
{
    // This must happen here and not in the base destructor, since the loop calls virtual methods
    // of this class and uses its members.
    PararEAguardar();
}

bool TThreadMonitorarInternet::Conectar(const QString &AHost, qint64 &APingMs)
{
    // An empty host counts as unreachable without a connection attempt, so the alternative may be
    // left blank. The stop check spares the second host's timeout once a stop is requested.
    if (AHost.isEmpty() || PararSolicitado())
        return false;
    // Created on first use and not in the constructor, because a QObject belongs to the thread
    // that creates it.
    if (!FTcpClient)
        FTcpClient = std::make_unique<QTcpSocket>();
    FTcpClient->abort();
    // The time includes the name's resolution, as the user's first request would.
    QElapsedTimer cronometro;
    cronometro.start();
    FTcpClient->connectToHost(AHost, quint16(FPorta));
    // Blocks the monitor's thread; a stop request is noticed only after this wait ends.
    const bool conectou = FTcpClient->waitForConnected(FTimeoutMs);
    APingMs = cronometro.elapsed();
    if (!conectou)
        FTcpClient->abort();
    return conectou;
}

bool TThreadMonitorarInternet::Sondar(qint64 &APingMs)
{
    // The second call overwrites the time of the first. If the main host fails after 2000 ms and
    // the alternative answers in 40 ms, the reported ping is 40.
    return Conectar(FHost, APingMs) || Conectar(FHostAlternativo, APingMs);
}

void TThreadMonitorarInternet::run()
{
    TThreadMonitorarBase::run();
    // The socket belongs to this thread: it goes with it.
    FTcpClient.reset();
}

void TThreadMonitorarInternet::Encerrar()
{
    if (FTcpClient)
        FTcpClient->abort();
}

void TThreadMonitorarInternet::Reportar(int AStatus, int APingTime)
{
    // The base's codes 0, 1 and 2 equal the enum's values, so a cast is enough; changing one side
    // requires changing the other. SetArgs must precede Notify, which sends the stored pair.
    FEvents->FOnStatus.SetArgs(TInternetStatus(AStatus), APingTime);
    FEvents->FOnStatus.Notify();
}

// ---------------------------------------------------------------------------------------------

TThreadMonitorarXData::TThreadMonitorarXData(std::function<QString()> APing, int AIntervaloMs, bool ASuspenso, QObject *AParent)
    : TThreadMonitorarBase(AIntervaloMs, AParent), FPing(APing ? std::move(APing) : std::function<QString()>(&TXUtilService::PingSincrono)), FEvents(std::make_unique<TXDataMonitorEvents>())
{
    setObjectName(QStringLiteral("TThreadMonitorarXData"));
    if (!ASuspenso)
        start();
}

TThreadMonitorarXData::~TThreadMonitorarXData()
{
    PararEAguardar();
}

bool TThreadMonitorarXData::Sondar(qint64 &APingMs)
{
    QElapsedTimer cronometro;
    cronometro.start();
    const QString resposta = FPing();
    APingMs = cronometro.elapsed();
    // Only whether there is an answer matters; its text is not examined.
    return !resposta.isEmpty();
}

void TThreadMonitorarXData::Reportar(int AStatus, int APingTime)
{
    FEvents->FOnStatus.SetArgs(TXDataStatus(AStatus), APingTime);
    FEvents->FOnStatus.Notify();
}
