// An authenticated GET of one row by key through a module with the global log module's chain
// (logging, CORS, JWT, reject anonymous) and the server's appenders, over TLS keep-alive
// connections from N client threads (N = cores), against the same prepared select through QPSQL
// from N threads. Each side is capped at 20,000 requests and 60 s after a warm-up; the chain's
// clock stops once every log record of its requests is stored. Runs on loopback against the test
// PostgreSQL cluster: start it first with tests/support/pg-cluster.sh start <dir of the build>.

#include "TestPostgres.h"
#include "TestTls.h"

#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

using namespace Tarvik;

namespace {

constexpr int Rows = 10000;
constexpr int MaxRequests = 20000;
constexpr int WarmUp = 300;
constexpr double MaxSeconds = 60;

struct TBenchItem : TEntity {
    int32_t Id = 0;
    QString Nome;
    double Valor = 0;
    static void Map(TEntityMap<TBenchItem> &m)
    {
        m.Table(QStringLiteral("B_ITEM")).Schema(QStringLiteral("bench")).Model(QStringLiteral("Bench")).NotAudited();
        m.Key<&TBenchItem::Id>(QStringLiteral("ID"));
        m.Column<&TBenchItem::Nome>(QStringLiteral("NOME")).Length(60);
        m.Column<&TBenchItem::Valor>(QStringLiteral("VALOR")).Precision(15, 2);
    }
};

class TBenchModule : public TTarvikXDataServerModule {
public:
    TBenchModule(const QString &baseUrl, IDBConnectionPoolPtr pool, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QString(), QStringLiteral("Bench"), baseUrl, pool, QStringLiteral("Bench"), appenders)
    {
        UpdateDatabase();
        SetAccessControlAllowOrigin(QStringLiteral("*"));
        UseCors();
        UseJwt();
        UseRejectAnonymousAccess();
        AddServiceOperation({QStringLiteral("BenchService"), QStringLiteral("Get"), true,
                             [](const TOperationArgs &args) {
                                 TGenericDAO<TBenchItem> dao;
                                 const auto item = dao.Find(args.value(QStringLiteral("Id")).toString().toInt());
                                 if (!item)
                                     throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
                                 return QJsonValue(QJsonObject{{QStringLiteral("Id"), item->Id},
                                                               {QStringLiteral("Nome"), item->Nome},
                                                               {QStringLiteral("Valor"), item->Valor}});
                             },
                             {}});
    }
};

int freePort()
{
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

int count(TSqlConnection &connection, const QString &sql)
{
    QSqlQuery query(connection.Database());
    query.exec(sql);
    return query.next() ? query.value(0).toInt() : 0;
}

// Runs `work(thread, i)` for up to MaxRequests calls spread over the threads, within MaxSeconds.
// Answers the calls made and the seconds taken.
std::pair<int, double> drive(int threads, const std::function<std::function<bool(int)>(int)> &makeWorker)
{
    std::atomic<int> next{0}, done{0};
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::function<bool(int)> worker = makeWorker(t);
            while (next++ < MaxRequests && elapsed() < MaxSeconds)
                if (worker(t))
                    ++done;
        });
    for (std::thread &thread : pool)
        thread.join();
    return {done.load(), elapsed()};
}

struct TChainResult {
    int Requests = 0;
    double Seconds = 0;
};

// Calls that did not answer 200, for the report.
std::atomic<int> failures{0};

TChainResult runChain(TTestPostgresDatabase &database, const TTestCertificate &certificate, bool databaseAppender,
                      int threads)
{
    TServerSettings settings;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.HttpsPort = freePort();
    settings.CertificateFile = QString::fromStdString(certificate.CertificateFile());
    settings.PrivateKeyFile = QString::fromStdString(certificate.KeyFile());
    settings.JwtSecret = QStringLiteral("bench-secret-bench-secret-bench-secret");
    settings.Workers = threads * 2;
    settings.EventLogSocket = QStringLiteral("/nonexistent/log");
    SetServerSettings(settings);

    TTkLogAppenderList appenders;
    TDBConnectionPoolPtr logPool = TDBConnectionPool::Create(database.SqlConnection(), 10, 10000);
    if (databaseAppender)
        appenders << std::make_shared<TSaveLogInDatabaseAppender>(logPool);
    appenders << std::make_shared<TTkEventLogJsonAppender>();
    const auto pool = TDBConnectionPool::Create(database.SqlConnection(), 10, 10000);
    TXDataServer server(QStringLiteral("BenchServer"), false, appenders);
    server.AddModule(TTarvikXDataServerModule::Make<TBenchModule>(settings.BaseUrl(QStringLiteral("https"), QStringLiteral("bench")),
                                                                  pool, appenders));
    server.Start();

    const std::string token = "Bearer " + TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"bench\"}}"),
                                                     settings.JwtSecret.toUtf8()).toStdString();
    auto makeClient = [&](int t) {
        Poco::Net::Context::Params params;
        params.caLocation = certificate.CertificateFile();
        params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
        params.loadDefaultCAs = false;
        auto session = std::make_shared<Poco::Net::HTTPSClientSession>(
            "localhost", Poco::UInt16(settings.HttpsPort),
            new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params));
        session->setKeepAlive(true);
        auto random = std::make_shared<std::mt19937>(unsigned(t + 1));
        return std::function<bool(int)>([session, random, token](int) {
            const int id = int((*random)() % Rows) + 1;
            Poco::Net::HTTPRequest request("GET", "/bench/BenchService/Get?Id=" + std::to_string(id),
                                           Poco::Net::HTTPMessage::HTTP_1_1);
            request.setKeepAlive(true);
            request.set("Authorization", token);
            session->sendRequest(request);
            Poco::Net::HTTPResponse response;
            std::istream &in = session->receiveResponse(response);
            std::ostringstream body;
            Poco::StreamCopier::copyStream(in, body);
            if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK)
                return true;
            ++failures;
            return false;
        });
    };
    drive(threads, [&](int t) {
        auto client = makeClient(t);
        return std::function<bool(int)>([client, n = 0](int i) mutable { return ++n <= WarmUp / 4 && client(i); });
    });
    QThreadPool::globalInstance()->waitForDone();

    const int before = databaseAppender ? count(database.SqlConnection(), QStringLiteral("SELECT count(*) FROM log.log")) : 0;
    const auto start = std::chrono::steady_clock::now();
    const auto [requests, seconds] = drive(threads, makeClient);
    // Request, response and SQL record of every request stored.
    if (databaseAppender)
        while (count(database.SqlConnection(), QStringLiteral("SELECT count(*) FROM log.log")) < before + 3 * requests)
            QThread::msleep(5);
    QThreadPool::globalInstance()->waitForDone();
    (void)seconds;
    server.Stop();
    return {requests, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

TChainResult runBare(TTestPostgresDatabase &database, int threads)
{
    auto makeWorker = [&](int t) {
        auto connection = std::shared_ptr<TSqlConnection>(database.NewSqlConnection());
        connection->Open();
        auto query = std::make_shared<QSqlQuery>(connection->Database());
        query->prepare(QStringLiteral("SELECT ID, NOME, VALOR FROM bench.B_ITEM WHERE ID = ?"));
        auto random = std::make_shared<std::mt19937>(unsigned(t + 101));
        return std::function<bool(int)>([connection, query, random](int) {
            query->bindValue(0, int((*random)() % Rows) + 1);
            return query->exec() && query->next();
        });
    };
    drive(threads, [&](int t) {
        auto worker = makeWorker(t);
        return std::function<bool(int)>([worker, n = 0](int i) mutable { return ++n <= WarmUp / 4 && worker(i); });
    });
    const auto [requests, seconds] = drive(threads, makeWorker);
    return {requests, seconds};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Poco::Net::initializeSSL();
    TEntityCatalog::Register<TBenchItem>();
    TTestPostgresDatabase database;
    database.Exec(QStringLiteral("CREATE SCHEMA bench;"
                                 "CREATE TABLE bench.b_item (id INTEGER PRIMARY KEY, nome VARCHAR(60), valor NUMERIC(15,2));"
                                 "INSERT INTO bench.b_item SELECT g, 'Item ' || g, g * 1.25 FROM generate_series(1, 10000) g;"));
    TLogStore::UpdateSchema(database.Connection());
    const TTestCertificate certificate;
    const int threads = std::max(1, int(std::thread::hardware_concurrency()));

    const TChainResult bare = runBare(database, threads);
    const TChainResult chain = runChain(database, certificate, true, threads);
    const TChainResult noDatabaseLog = runChain(database, certificate, false, threads);
    const double bareRate = bare.Requests / bare.Seconds;
    const double chainRate = chain.Requests / chain.Seconds;
    const double noLogRate = noDatabaseLog.Requests / noDatabaseLog.Seconds;
    std::printf("threads %d, failed calls %d\n", threads, failures.load());
    std::printf("bare QPSQL select:        %6d in %6.2f s = %8.0f/s\n", bare.Requests, bare.Seconds, bareRate);
    std::printf("REST chain, all appenders: %6d in %6.2f s = %8.0f/s (%.0f%% of bare)\n", chain.Requests, chain.Seconds,
                chainRate, 100 * chainRate / bareRate);
    std::printf("REST chain, no db appender:%6d in %6.2f s = %8.0f/s (%.0f%% of bare)\n", noDatabaseLog.Requests,
                noDatabaseLog.Seconds, noLogRate, 100 * noLogRate / bareRate);
    return 0;
}
