// The desktop's clients of the central REST server against the project's own server on loopback
// (its /logservice and /util modules over the test PostgreSQL cluster): the log upload, the
// external address, the ping, and what they do with no host or a server that is gone.
#include "ServerTestSupport.h"

#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.XData.Client.Service.Log.h"
#include "Tarvik.XData.Client.Service.Util.h"
#include "Tarvik.XData.Client.h"
#include "Tarvik.XData.Server.h"

#include <QMutex>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Where the clients find the central server: the loopback server of the running test.
std::atomic<int> xdataClientPorta{0};
QString xdataClientHost;
// Guards the host string, which client calls may read on threads of their own while a test changes
// it. The port needs no lock to be read because it is atomic.
QMutex xdataClientMutex;

// Holds no state: each call reads the globals afresh, so the one instance kept by the container
// serves every test even though the port changes with each fixture.
class TXDataClientTestConfig : public Tarvik::IXDataConfig {
public:
    QString ProdServer() const override
    {
        QMutexLocker lock(&xdataClientMutex);
        return xdataClientHost;
    }
    int ProdPort() const override { return xdataClientPorta; }
    // A host name and port that differ from the production pair, so a client that picked this pair
    // would fail the BaseUrl and Url comparisons below.
    QString TestServer() const override { return QStringLiteral("host-de-teste-nunca-usado"); }
    int TestPort() const override { return 1; }
};

// An empty host with port 0 stands for "no server configured"; BaseUrl then returns an empty
// string and the clients answer MsgSemServidor.
void xdataClientApontar(const QString &AHost, int APorta)
{
    QMutexLocker lock(&xdataClientMutex);
    xdataClientHost = AHost;
    xdataClientPorta = APorta;
}

::TLogGeralSyncDTO xdataClientRegistro()
{
    ::TLogGeralSyncDTO registro;
    registro.Id = 77;
    registro.DataHora = QDateTime(QDate(2026, 12, 1), QTime(9, 30));
    registro.Usuario = QStringLiteral("ana");
    registro.Tipo = QStringLiteral("BACKUP");
    registro.Subtipo = QStringLiteral("OK");
    // The accented letter is there on purpose: the test compares the stored text, so a wrong
    // encoding on the way to the database would show.
    registro.Historico = QStringLiteral("Backup Automático Finalizado com Sucesso.");
    registro.Sistema = QStringLiteral("KLV27R");
    registro.Erro = QStringLiteral("N");
    return registro;
}

// What a call answered: through the callback or the error callback, and on which thread.
struct TXDataClientResposta {
    // Callbacks may run on another thread, so each method takes this lock. Once Pronta() has
    // returned true the single answer is complete and the test reads the fields directly.
    QMutex Mutex;
    bool Respondeu = false;
    bool Valor = false;
    QString Texto;
    QString Erro;
    QThread *Thread = nullptr;
    void Ok(bool AValor, const QString &ATexto = {})
    {
        QMutexLocker lock(&Mutex);
        Valor = AValor;
        Texto = ATexto;
        Thread = QThread::currentThread();
        // Set under the same lock as the values, so a waiting test cannot see the flag without
        // them.
        Respondeu = true;
    }
    void Falha(const QString &AErro)
    {
        QMutexLocker lock(&Mutex);
        Erro = AErro;
        Thread = QThread::currentThread();
        Respondeu = true;
    }
    bool Pronta()
    {
        QMutexLocker lock(&Mutex);
        return Respondeu;
    }
};

} // namespace

class XDataClientTest : public PostgresTest {
protected:
    // The database comes first, then the server that uses it, and the clients are pointed at the
    // port once the server has started.
    void SetUp() override
    {
        using namespace Tarvik;
        PostgresTest::SetUp();
        // The container is global to the process and outlives the fixture, so a later test finds
        // the configuration already registered and keeps it.
        if (!GlobalContainer().HasRegistration<IXDataConfig>())
            GlobalContainer().RegisterFactory<IXDataConfig>([] { return std::make_shared<TXDataClientTestConfig>(); },
                                                            TLifetime::Singleton);
        Settings = TestServerSettings(*Pg, certificate());
        // A factory rather than a shared object: each of the three calls below opens a separate
        // connection for the manager.
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
        Manager->Start();
        xdataClientApontar(QStringLiteral("127.0.0.1"), Settings.HttpPort);
    }
    // Undoes SetUp backwards: the manager and its connections go before the base class takes down
    // the database. A test may already have reset the manager, which makes the reset here a no-op.
    void TearDown() override
    {
        xdataClientApontar(QString(), 0);
        Manager.reset();
        flushLogs();
        PostgresTest::TearDown();
    }
    // Counts the rows through the test's own database access, so the result does not depend on
    // what the server claims to have stored.
    int Gravados() { return QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log_geral")).value(0).toInt(); }

    Tarvik::TServerSettings Settings;
    std::unique_ptr<Tarvik::TXDataServerManager> Manager;
};

TEST_F(XDataClientTest, LogSyncGravaUmRegistroERespondeVerdadeiro)
{
    EXPECT_EQ(TXDataService::BaseUrl(TXLogService::Contrato), QStringLiteral("127.0.0.1:%1/logservice").arg(Settings.HttpPort));

    // On the calling thread.
    TXDataClientResposta direta;
    // With false as first argument the call runs on the calling thread and has answered by the
    // time it returns, which is why Pronta() is asserted without a wait.
    TXLogService::LogSync(false, xdataClientRegistro(), [&](bool AOk) { direta.Ok(AOk); },
                          [&](const QString &AErro) { direta.Falha(AErro); });
    ASSERT_TRUE(direta.Pronta());
    EXPECT_TRUE(direta.Valor);
    EXPECT_TRUE(direta.Erro.isEmpty()) << direta.Erro.toStdString();
    EXPECT_EQ(direta.Thread, QThread::currentThread());
    EXPECT_EQ(Gravados(), 1);
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT usuario || '|' || tipo || '|' || subtipo || '|' || historico || '|' || "
                                              "data_hora FROM log.log_geral")),
              QStringList{QStringLiteral("ana|BACKUP|OK|Backup Automático Finalizado com Sucesso.|2026-12-01 09:30:00")});

    // On a thread of its own (the overload without an error procedure).
    TXDataClientResposta emThread;
    TXLogService::LogSync(xdataClientRegistro(), [&](bool AOk) { emThread.Ok(AOk); });
    // The callback writes into a local by reference, so the test has to wait for the answer before
    // it reads the values or leaves the scope.
    ASSERT_TRUE(WaitFor([&] { return emThread.Pronta(); }, 10000));
    EXPECT_TRUE(emThread.Valor);
    EXPECT_NE(emThread.Thread, QThread::currentThread());
    // One row from the direct call above plus one from this call.
    EXPECT_EQ(Gravados(), 2);
}

TEST_F(XDataClientTest, ServidorParadoOuSemHostVaiAoErroSemLevantar)
{
    // Stops the server but leaves host and port configured, so the client has a complete address
    // at which nothing listens.
    Manager.reset();
    TXDataClientResposta parado;
    EXPECT_NO_THROW(TXLogService::LogSync(false, xdataClientRegistro(), [&](bool AOk) { parado.Ok(AOk); },
                                          [&](const QString &AErro) { parado.Falha(AErro); }));
    ASSERT_TRUE(parado.Pronta());
    EXPECT_FALSE(parado.Erro.isEmpty());
    // Compares the beginning of the message and leaves the rest, which may carry the cause, open.
    EXPECT_TRUE(parado.Erro.startsWith(QStringLiteral("Falha na conexão com o servidor central"))) << parado.Erro.toStdString();
    // Without an error procedure the failure is dropped.
    EXPECT_NO_THROW(TXLogService::LogSync(false, xdataClientRegistro(), [&](bool AOk) { parado.Ok(AOk); }, {}));
    EXPECT_EQ(TXUtilService::PingSincrono(), QString());

    // The second case: no address at all. It gives a message different from the failed connection
    // above.
    xdataClientApontar(QString(), 0);
    EXPECT_EQ(TXDataService::BaseUrl(TXLogService::Contrato), QString());
    TXDataClientResposta semHost;
    TXLogService::LogSync(false, xdataClientRegistro(), [&](bool AOk) { semHost.Ok(AOk); },
                          [&](const QString &AErro) { semHost.Falha(AErro); });
    ASSERT_TRUE(semHost.Pronta());
    EXPECT_EQ(semHost.Erro, TXDataRestClient::MsgSemServidor);
    TTarvikXDataClient cliente;
    EXPECT_EQ(cliente.Url(), QString());
    // The generic client reports by exception, while the log service passes the same message to
    // its error callback.
    try {
        cliente.List(QStringLiteral("XLogService"), QString());
        ADD_FAILURE() << "a client without a host answered";
    } catch (const EXDataClient &e) {
        EXPECT_EQ(e.Message(), TXDataRestClient::MsgSemServidor);
    }
}

TEST_F(XDataClientTest, IpExternoEPingDoServicoUtilitario)
{
    EXPECT_EQ(TXUtilService::PingSincrono(), QStringLiteral("Pong"));
    TXDataClientResposta ip;
    TXUtilService::IpExterno([&](const QString &AIp) { ip.Ok(true, AIp); }, [&](const QString &AErro) { ip.Falha(AErro); });
    ASSERT_TRUE(WaitFor([&] { return ip.Pronta(); }, 10000));
    EXPECT_TRUE(ip.Erro.isEmpty()) << ip.Erro.toStdString();
    // The service answers with the address the request came from, which is the loopback address
    // here.
    EXPECT_EQ(ip.Texto, QStringLiteral("127.0.0.1"));
    EXPECT_NE(ip.Thread, QThread::currentThread());
}

TEST_F(XDataClientTest, ClienteGenericoFormaOEnderecoELevaOsErrosDoServidor)
{
    TTarvikXDataClient configurado;
    // Built without an address, the client takes host and port from the configuration and adds the
    // scheme and the /zar path. BaseUrl in the first test carries no scheme.
    EXPECT_EQ(configurado.Url(), QStringLiteral("http://127.0.0.1:%1/zar").arg(Settings.HttpPort));
    // The stored records of the log service are for support users only: the refusal arrives as
    // an error of ours with the server's status.
    TTarvikXDataClient cliente(QStringLiteral("http://127.0.0.1:%1/logservice").arg(Settings.HttpPort));
    try {
        cliente.List(QStringLiteral("XLogService"), QStringLiteral("$top=5"));
        ADD_FAILURE() << "an anonymous listing was answered";
    } catch (const EXDataClient &e) {
        // The prefix ends in the first digit of the status, so any 4xx refusal passes and a 5xx
        // does not.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("O servidor central respondeu 4"))) << e.Message().toStdString();
    }
}
