// The connectivity monitor against loopback peers: listeners on 127.0.0.1 / 127.0.0.2, closed
// ports and a listener whose queue is full (a connect that hangs until its timeout); and the main
// window's internet pane fed by it, with the silent update check it starts.
#include "SecurityTestSupport.h"
#include "TestHttpServer.h"

#include "DataService.Interfaces.Log.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UAtualizacao.h"
#include "UFPrincipal.h"
#include "UTcpServicesMonitor.h"
#include "uProductSettings.h"
#include "uUserManager.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Tarvik;

namespace {

// Checks how a connectivity monitor turns connect attempts into connected, ping and disconnected
// reports, and how the main window shows them. The monitor tests pick a free port, open or close
// listeners on two loopback addresses, and read what a mutex-guarded recorder collected from the
// status event. That recorder has to subscribe before the thread starts, or the first report could
// be lost. Two tests need no such peers: one drives the status event by hand, the other a monitor
// that probes through a function. The window tests add a seeded database and a logged-in user,
// then run a real monitor or call the window's status handler directly.
const QString monitorHostA = QStringLiteral("127.0.0.1");
const QString monitorHostB = QStringLiteral("127.0.0.2");

struct TMonitorRelato {
    TInternetStatus Status;
    int PingTime;
    // Lets a test tell whether two reports came from the same pass: a host that starts to answer
    // gives connected and ping with equal numbers.
    int Ciclo;
};

// Every report of a monitor, with the cycle it came in.
class TMonitorGravador {
public:
    // The handler keeps raw pointers to this recorder and to the monitor, so both must stay alive
    // for as long as the monitor can notify.
    void Inscrever(TThreadMonitorarInternet &AMonitor)
    {
        TThreadMonitorarInternet *monitor = &AMonitor;
        AMonitor.Events().FOnStatus.Attach([this, monitor](TInternetStatus AStatus, int APing) {
            QMutexLocker lock(&FMutex);
            FRelatos.push_back({AStatus, APing, monitor->Ciclo()});
        });
    }
    // Hands out a copy taken under the lock, so a test can index and iterate it while the monitor
    // goes on adding reports.
    std::vector<TMonitorRelato> Relatos() const
    {
        QMutexLocker lock(&FMutex);
        return FRelatos;
    }
    // Counts over a fresh snapshot from Relatos(), which takes the lock itself; holding FMutex
    // here as well would deadlock, since QMutex is not recursive by default.
    int Quantos(TInternetStatus AStatus) const
    {
        int total = 0;
        for (const TMonitorRelato &relato : Relatos())
            total += relato.Status == AStatus ? 1 : 0;
        return total;
    }

private:
    mutable QMutex FMutex;
    std::vector<TMonitorRelato> FRelatos;
};

// A port free on both loopback addresses (nothing listens there).
quint16 monitorPortaLivre()
{
    // Port 0 lets the system choose for the first address, and the second must then get that same
    // number. If it is taken there, both sockets close at the end of the pass and another port is
    // tried. On success they close too, so the caller finds the port shut on both addresses. After
    // 50 failures the result is 0, which callers assert against.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        QTcpServer a, b;
        if (a.listen(QHostAddress(monitorHostA), 0) && b.listen(QHostAddress(monitorHostB), a.serverPort()))
            return a.serverPort();
    }
    return 0;
}

// A listener whose accept queue is full: further connects hang until the client gives up.
class TMonitorOuvinteLotado {
public:
    explicit TMonitorOuvinteLotado(const QString &AHost, quint16 APorta)
    {
        FOuvinte = ::socket(AF_INET, SOCK_STREAM, 0);
        int sim = 1;
        ::setsockopt(FOuvinte, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_port = htons(APorta);
        ::inet_pton(AF_INET, AHost.toLatin1().constData(), &endereco.sin_addr);
        // Ok stays false if either call fails, and the loop below then opens no clients. Nothing
        // ever calls accept on this socket, so the connections that complete stay in its queue.
        Ok = ::bind(FOuvinte, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0 && ::listen(FOuvinte, 0) == 0;
        // Fill the queue: connects that complete at once until one stays pending.
        for (int i = 0; Ok && i < 8; ++i) {
            // Non-blocking, because a connect that finds the queue full would otherwise hang this
            // constructor instead of the monitor under test.
            const int cliente = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Kept open until the destructor, so that the queue stays full for the object's whole
            // life.
            FClientes.push_back(cliente);
            ::connect(cliente, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco);
        }
        // Gives the pending handshakes time to settle before a monitor tries the port.
        QTest::qWait(100);
    }
    ~TMonitorOuvinteLotado()
    {
        for (int cliente : FClientes)
            ::close(cliente);
        ::close(FOuvinte);
    }
    bool Ok = false;

private:
    int FOuvinte = -1;
    std::vector<int> FClientes;
};

// Polls while the test thread keeps processing events, and returns false if the cycle is not
// reached in time. The counter still reads 1 when the first cycle reports, so reaching N means
// that N - 1 cycles are over.
bool monitorEsperarCiclo(TThreadMonitorarInternet &AMonitor, int ACiclo, int ATimeoutMs = 10000)
{
    return QTest::qWaitFor([&] { return AMonitor.Ciclo() >= ACiclo; }, ATimeoutMs);
}

} // namespace

// A monitor subscribed before its first cycle.
struct TMonitorComGravador {
    TMonitorComGravador(const QString &AHost, const QString &AAlternativo, quint16 APorta, int AIntervaloMs, int ATimeoutMs)
        : Monitor(std::make_unique<TThreadMonitorarInternet>(AHost, AAlternativo, APorta, AIntervaloMs, ATimeoutMs, true))
    {
        // Attaching before start() is what lets tests expect the first recorded report to carry
        // cycle 1.
        Gravador.Inscrever(*Monitor);
        Monitor->start();
    }
    // Declared before the monitor on purpose: members are destroyed in reverse order, so the
    // thread is gone before the recorder its handler writes to.
    TMonitorGravador Gravador;
    std::unique_ptr<TThreadMonitorarInternet> Monitor;
};

TEST(MonitorInternetTest, SemRedeUmDesconectadoNoPrimeiroCicloDepoisSilencioAteOAlternativoAbrir)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    TMonitorComGravador teste(monitorHostA, monitorHostB, porta, 50, 300);
    // The first cycle and three more.
    ASSERT_TRUE(monitorEsperarCiclo(*teste.Monitor, 5));
    std::vector<TMonitorRelato> relatos = teste.Gravador.Relatos();
    // Four cycles have failed by now, yet only the change of state was reported, not each failure.
    ASSERT_EQ(relatos.size(), 1u);
    EXPECT_EQ(relatos[0].Status, isDisconnected);
    EXPECT_EQ(relatos[0].PingTime, 0);
    EXPECT_EQ(relatos[0].Ciclo, 1);

    QTcpServer alternativo;
    ASSERT_TRUE(alternativo.listen(QHostAddress(monitorHostB), porta));
    ASSERT_TRUE(QTest::qWaitFor([&] { return teste.Gravador.Quantos(isPing) >= 1; }, 5000));
    relatos = teste.Gravador.Relatos();
    // The expected sequence is disconnected in cycle 1, then connected and ping from one later
    // cycle n, both with the time of that single connect.
    ASSERT_GE(relatos.size(), 3u);
    EXPECT_EQ(relatos[1].Status, isConnected);
    EXPECT_EQ(relatos[2].Status, isPing);
    EXPECT_EQ(relatos[1].Ciclo, relatos[2].Ciclo);
    EXPECT_EQ(relatos[1].PingTime, relatos[2].PingTime);

    // Pings every cycle from then on, no second "connected".
    const int ciclo = teste.Monitor->Ciclo();
    // Three steps guarantee three pings. If the first ping came in cycle 9 and the counter still
    // read 9, reaching 12 means cycles 9, 10 and 11 are over, each with its ping.
    ASSERT_TRUE(monitorEsperarCiclo(*teste.Monitor, ciclo + 3));
    EXPECT_EQ(teste.Gravador.Quantos(isConnected), 1);
    EXPECT_EQ(teste.Gravador.Quantos(isDisconnected), 1);
    EXPECT_GE(teste.Gravador.Quantos(isPing), 3);
}

TEST(MonitorInternetTest, PrimeiroHostQueNaoRespondeCaiNoAlternativoComOTempoDele)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    // The first host's connect hangs until the 400 ms timeout; the fallback answers at once.
    TMonitorOuvinteLotado lotado(monitorHostA, porta);
    ASSERT_TRUE(lotado.Ok);
    QTcpServer alternativo;
    ASSERT_TRUE(alternativo.listen(QHostAddress(monitorHostB), porta));
    TMonitorComGravador teste(monitorHostA, monitorHostB, porta, 50, 400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return teste.Gravador.Quantos(isPing) >= 1; }, 5000));
    const std::vector<TMonitorRelato> relatos = teste.Gravador.Relatos();
    ASSERT_GE(relatos.size(), 2u);
    EXPECT_EQ(relatos[0].Status, isConnected);
    // Still cycle 1: both hosts are tried within one pass, and the first one's timeout is not
    // reported as a disconnection when the fallback answers.
    EXPECT_EQ(relatos[0].Ciclo, 1);
    // The time is the fallback's connect, not the first host's wait.
    EXPECT_LT(relatos[0].PingTime, 400);
    EXPECT_EQ(relatos[1].Status, isPing);
}

TEST(MonitorInternetTest, PerdaDaConexaoUmDesconectadoSoPorMaisCiclosQueVenham)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    auto ouvinte = std::make_unique<QTcpServer>();
    ASSERT_TRUE(ouvinte->listen(QHostAddress(monitorHostA), porta));
    TMonitorComGravador teste(monitorHostA, monitorHostB, porta, 40, 300);
    // Two pings show that the connection is established and steady before it is cut.
    ASSERT_TRUE(QTest::qWaitFor([&] { return teste.Gravador.Quantos(isPing) >= 2; }, 5000));
    // Closes the only listener. Nothing was ever opened on the fallback address, so from here both
    // connects fail.
    ouvinte.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return teste.Gravador.Quantos(isDisconnected) >= 1; }, 5000));
    const int ciclo = teste.Monitor->Ciclo();
    // Five more failing cycles must add nothing: the single disconnected report stays the last
    // one.
    ASSERT_TRUE(monitorEsperarCiclo(*teste.Monitor, ciclo + 5));
    const std::vector<TMonitorRelato> relatos = teste.Gravador.Relatos();
    EXPECT_EQ(teste.Gravador.Quantos(isDisconnected), 1);
    EXPECT_EQ(teste.Gravador.Quantos(isConnected), 1);
    EXPECT_EQ(relatos.back().Status, isDisconnected);
}

TEST(MonitorInternetTest, DestruirNaPausaVoltaLogoENaConexaoDentroDoTimeout)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    {
        // In its pause (ten seconds long) after the first report.
        TMonitorComGravador teste(monitorHostA, monitorHostB, porta, 10000, 300);
        // The counter has to move to 2 before the ten-second pause rather than after it, so that
        // this wait ends with the monitor resting.
        ASSERT_TRUE(monitorEsperarCiclo(*teste.Monitor, 2));
        QElapsedTimer relogio;
        relogio.start();
        teste.Monitor.reset();
        // A destructor that sat out the pause would take close to ten seconds; staying under 100
        // ms shows that the pause is interrupted.
        EXPECT_LT(relogio.elapsed(), 100);
    }
    {
        // In a connect that hangs (queue full) with a 1000 ms timeout: the fallback is not tried.
        TMonitorOuvinteLotado lotado(monitorHostA, porta);
        ASSERT_TRUE(lotado.Ok);
        QTcpServer alternativo;
        ASSERT_TRUE(alternativo.listen(QHostAddress(monitorHostB), porta));
        TMonitorComGravador teste(monitorHostA, monitorHostB, porta, 50, 1000);
        // Long enough for the thread to start and enter the first connect, and far short of its
        // 1000 ms timeout.
        QTest::qWait(150);
        QElapsedTimer relogio;
        relogio.start();
        teste.Monitor.reset();
        // About 150 ms of the timeout are already spent, so waiting for the rest of the connect
        // still fits. Going through a second full timeout would not.
        EXPECT_LT(relogio.elapsed(), 1000);
        // The abandoned cycle reports nothing, neither a disconnection nor the connection that the
        // listening fallback would have given.
        EXPECT_EQ(teste.Gravador.Relatos().size(), 0u);
    }
}

TEST(MonitorInternetTest, ErroDeUmInscritoEncerraSoAqueleCiclo)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    QTcpServer ouvinte;
    ASSERT_TRUE(ouvinte.listen(QHostAddress(monitorHostA), porta));
    // Built by hand rather than with TMonitorComGravador, because the throwing subscriber has to
    // be attached ahead of the recorder.
    auto monitor = std::make_unique<TThreadMonitorarInternet>(monitorHostA, monitorHostB, porta, 40, 300, true);
    // The first subscriber fails on "connected": the second misses the rest of that cycle only.
    monitor->Events().FOnStatus.Attach([](TInternetStatus AStatus, int) {
        if (AStatus == isConnected)
            throw std::runtime_error("inscrito com erro");
    });
    TMonitorGravador gravador;
    gravador.Inscrever(*monitor);
    monitor->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gravador.Quantos(isPing) >= 2; }, 5000));
    const std::vector<TMonitorRelato> relatos = gravador.Relatos();
    // In cycle 1 the exception stops the connected report before it reaches the recorder, and the
    // ping of that cycle is dropped with it. The monitor still counts itself as connected, so
    // cycle 2 sends only a ping, and that is the first thing recorded.
    EXPECT_EQ(gravador.Quantos(isConnected), 0);
    EXPECT_EQ(relatos.front().Status, isPing);
    EXPECT_EQ(relatos.front().Ciclo, 2);
}

TEST(MonitorInternetTest, EventoDeStatusGuardaOParEDesinscreve)
{
    TInternetStatusEvent evento;
    std::vector<std::pair<TInternetStatus, int>> recebidos;
    // The returned id is what Detach takes later. The second handler negates the time, so the
    // results show which one ran and in what order.
    const int a = evento.Attach([&](TInternetStatus AStatus, int APing) { recebidos.emplace_back(AStatus, APing); });
    evento.Attach([&](TInternetStatus AStatus, int APing) { recebidos.emplace_back(AStatus, -APing); });
    evento.SetArgs(isPing, 12);
    evento.Notify();
    EXPECT_EQ(evento.Status(), isPing);
    EXPECT_EQ(evento.PingTime(), 12);
    evento.Detach(a);
    evento.SetArgs(isDisconnected, 0);
    evento.Notify();
    // Ping 12 reaches both handlers in the order they were attached, as 12 and -12. After the
    // detach only the second one runs, and negating 0 still gives 0.
    const std::vector<std::pair<TInternetStatus, int>> esperados{{isPing, 12}, {isPing, -12}, {isDisconnected, 0}};
    EXPECT_EQ(recebidos, esperados);
    EXPECT_EQ(evento.Count(), 1);
}

TEST(MonitorInternetTest, MonitorDoServicoContaRespostaNaoVaziaComoConectado)
{
    // Atomic because the test changes it while the monitor's thread reads it through the probe.
    std::atomic<bool> responde{false};
    TThreadMonitorarXData monitor([&] { return responde ? QStringLiteral("Pong") : QString(); }, 40, true);
    QMutex mutex;
    std::vector<TXDataStatus> relatos;
    monitor.Events().FOnStatus.Attach([&](TXDataStatus AStatus, int) {
        QMutexLocker lock(&mutex);
        relatos.push_back(AStatus);
    });
    monitor.start();
    // Lets two unanswered cycles pass first. The connected report expected at index 1 then also
    // proves that the second failure was not reported again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitor.Ciclo() >= 3; }, 5000));
    responde = true;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QMutexLocker lock(&mutex);
        return relatos.size() >= 3;
    }, 5000));
    // The monitor is still running and may append at any moment, so the lock is held while the
    // entries are read.
    QMutexLocker lock(&mutex);
    EXPECT_EQ(relatos[0], xsDisconnected);
    EXPECT_EQ(relatos[1], xsConnected);
    EXPECT_EQ(relatos[2], xsPing);
}

namespace {

// The main window with the end of the program played here.
class TFPrincipalMonitorTeste : public TFPrincipal {
protected:
    void TerminarAplicacao() override {}
    // A backup run would outlive the window these tests destroy, and the process.
    void IniciarBackupAutomatico() override {}
};

TTestHttpAnswer monitorTexto(const QByteArray &ACorpo, const QByteArray &ATipo = "text/plain; charset=utf-8")
{
    TTestHttpAnswer resposta;
    resposta.Body = ACorpo;
    resposta.ContentType = ATipo;
    return resposta;
}

} // namespace

class MonitorInternetPrincipalTest : public SecurityDatabaseTest {
protected:
    // The base comes first because the rows go into the database it prepares. The user row names
    // the group, and the login needs the user. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        ASSERT_TRUE(Pasta.isValid());
        UI = std::make_unique<TScriptedUserInteraction>();
    }
    void TearDown() override
    {
        // The window goes first, while the scripted interaction and the database it was opened
        // with still exist.
        Janela.reset();
        UI.reset();
        SemMonitorInternet();
        SecurityDatabaseTest::TearDown();
    }
    void Abrir()
    {
        Janela = std::make_unique<TFPrincipalMonitorTeste>();
        Janela->show();
        // A child widget owned by the window, so the pointer is good only until Janela is reset.
        Painel = Janela->findChild<TPainelStatus *>(QStringLiteral("spStatusInternet"));
        ASSERT_NE(Painel, nullptr);
    }
    // Each update check shows up as a request for the list, so this count tells how many checks
    // the window has started.
    int PedidosDaLista() const
    {
        int total = 0;
        for (const TTestHttpRequest &pedido : Servidor.Requisicoes())
            total += pedido.Path == TAtualizacao::CaminhoLista ? 1 : 0;
        return total;
    }
    void Foto(const QString &ANome)
    {
        // KLV_TELAS_PNG names a folder for pictures of the window's status bar.
        if (const QString destino = qEnvironmentVariable("KLV_TELAS_PNG"); !destino.isEmpty()) {
            QTest::qWait(50);
            auto *barra = Painel->parentWidget();
            barra->grab().save(destino + QStringLiteral("/internet_") + ANome + QStringLiteral(".png"));
        }
    }

    TTestHttpServer Servidor;
    QTemporaryDir Pasta;
    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFPrincipalMonitorTeste> Janela;
    TPainelStatus *Painel = nullptr;
};

TEST_F(MonitorInternetPrincipalTest, PainelSegueOMonitorDoShowAoFim)
{
    const quint16 porta = monitorPortaLivre();
    ASSERT_NE(porta, 0);
    TProductSettings produto = ProductSettings();
    produto.MonitorInternetAtivo = true;
    produto.MonitorInternetHost = monitorHostA;
    produto.MonitorInternetHostAlternativo = monitorHostB;
    produto.MonitorInternetPorta = porta;
    produto.MonitorInternetIntervaloMs = 50;
    produto.MonitorInternetTimeoutMs = 300;
    // Must come before the window is shown, since showing it is what creates the monitor from
    // these settings.
    SetProductSettings(produto);

    // Until the first report: grey circle, "Internet".
    auto ouvinte = std::make_unique<QTcpServer>();
    Janela = std::make_unique<TFPrincipalMonitorTeste>();
    Painel = Janela->findChild<TPainelStatus *>(QStringLiteral("spStatusInternet"));
    ASSERT_NE(Painel, nullptr);
    EXPECT_EQ(Janela->ThreadMonitorarInternet(), nullptr);
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet"));
    EXPECT_EQ(Painel->IndiceIcone(), TFPrincipal::circuloCinza);
    Foto(QStringLiteral("inicio"));
    Janela->show();
    ASSERT_NE(Janela->ThreadMonitorarInternet(), nullptr);

    // Nothing answers: red circle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Painel->IndiceIcone() == TFPrincipal::circuloVermelho; }, 5000));
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet"));
    Foto(QStringLiteral("desconectado"));

    // The host listens: green circle and the time.
    ASSERT_TRUE(ouvinte->listen(QHostAddress(monitorHostA), porta));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Painel->IndiceIcone() == TFPrincipal::circuloVerde; }, 5000));
    // Plain digits are enough for the pattern: the 300 ms timeout keeps the time to three digits,
    // below the point where a thousands separator appears.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Internet \\(\\d+ms\\)$")).match(Painel->Texto()).hasMatch())
        << Painel->Texto().toStdString();
    Foto(QStringLiteral("conectado"));

    // Destroying the window stops and joins its monitor.
    QPointer<TThreadMonitorarInternet> monitor(Janela->ThreadMonitorarInternet());
    Janela.reset();
    EXPECT_TRUE(monitor.isNull());
}

// Calls the handler directly, so each caption and circle can be checked at once, with no thread or
// waiting involved.
TEST_F(MonitorInternetPrincipalTest, TextosEIconesDeCadaRelato)
{
    Abrir();
    EXPECT_EQ(Janela->ThreadMonitorarInternet(), nullptr); // switched off in the tests
    auto *ipExterno = Janela->findChild<TPainelStatus *>(QStringLiteral("spIpExterno"));
    ASSERT_NE(ipExterno, nullptr);

    // Four digits bring in the thousands separator: 1234 is shown as 1.234ms.
    Janela->OnInternetStatus(isConnected, 1234);
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet (1.234ms)"));
    EXPECT_EQ(Painel->IndiceIcone(), TFPrincipal::circuloVerde);
    Janela->OnInternetStatus(isPing, 7);
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet (7ms)"));
    EXPECT_EQ(Painel->IndiceIcone(), TFPrincipal::circuloVerde);
    Janela->OnInternetStatus(isDisconnected, 0);
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet"));
    EXPECT_EQ(Painel->IndiceIcone(), TFPrincipal::circuloVermelho);
    EXPECT_FALSE(ipExterno->isVisible());
    // A ping while unreachable changes the caption only.
    Janela->OnInternetStatus(isPing, 0);
    EXPECT_EQ(Painel->Texto(), QStringLiteral("Internet (0ms)"));
    EXPECT_EQ(Painel->IndiceIcone(), TFPrincipal::circuloVermelho);
}

TEST_F(MonitorInternetPrincipalTest, ConectadoFazUmaVerificacaoSilenciosaMasNenhumaDuranteODownload)
{
    Abrir();
    // No newer version: the check asks for the list and opens nothing.
    Servidor.ResponderCaminho(TAtualizacao::CaminhoLista, monitorTexto("[1.34.0]\ndata=x\n"));
    // Lives on this test's stack while the window belongs to the fixture and outlives it, hence
    // the SetAtualizacao(nullptr) at the end.
    TAtualizacao atualizacao(Servidor.Url(), Pasta.path());
    Janela->SetAtualizacao(&atualizacao);
    Janela->OnInternetStatus(isConnected, 5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PedidosDaLista() == 1; }, 10000));
    // Leaves time for an unwanted second request to arrive before the count is checked again.
    QTest::qWait(200);
    EXPECT_EQ(PedidosDaLista(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A slow download of a newer updater: another "connected" meanwhile checks nothing.
    QByteArray corpo(300000, 'x');
    const QString caminho = QStringLiteral("/downloads/atualizador-9.0.0.exe");
    // The same path now offers version 9.0.0, with the server's own address for the download and
    // the SHA-256 of the exact bytes it will serve.
    Servidor.ResponderCaminho(
        TAtualizacao::CaminhoLista,
        monitorTexto(QStringLiteral("[9.0.0]\ndata=01/01/2027\nnovidades=x\ndownload=%1\nsha256=%2\n")
                         .arg(Servidor.Url(caminho),
                              QString::fromLatin1(QCryptographicHash::hash(corpo, QCryptographicHash::Sha256).toHex()))
                         .toUtf8()));
    TTestHttpAnswer lento = monitorTexto(corpo, "application/octet-stream");
    // Twenty parts 100 ms apart stretch the download to about two seconds, well beyond the 200 ms
    // in which no new check may appear.
    lento.Partes = 20;
    lento.IntervaloPartesMs = 100;
    Servidor.ResponderCaminho(caminho, lento);
    atualizacao.DownloadNewVersion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return atualizacao.Downloading(); }, 10000));
    // Read only once the download is running, because starting it may itself ask for the list; the
    // comparison is with this value, not with a fixed number.
    const int antes = PedidosDaLista();
    Janela->OnInternetStatus(isConnected, 5);
    QTest::qWait(200);
    EXPECT_EQ(PedidosDaLista(), antes);
    // The download has to end before the updater is detached and destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !atualizacao.Downloading(); }, 15000));
    Janela->SetAtualizacao(nullptr);
}
