// An authenticated GET of one row by key through a module with the global log module's chain
// (logging, CORS, JWT, reject anonymous) and the server's appenders, over TLS keep-alive
// connections from N client threads, against the reference: the same select prepared once per
// connection through libpq from N threads. Each side is capped at 20,000 requests and 20 s after
// a warm-up; the chain's clock stops once every log record of its requests is stored; the chain
// logs to the database, the system log and a JSON-lines file, as the server does. Prints, per thread count, both rates,
// their ratio, the chain's p50/p99 latency and log lag (the longest a request's records waited
// after its answer to be stored), its rate without the database appender, and the
// listener alone answering a fixed body with no middleware: what TLS, HTTP and the client cost
// by themselves on this machine; and the listener answering the select itself, on a connection
// per worker, with no middleware and no log: the ceiling of any chain in front of the select.
//
//     bench_rest [threads ...]        (default: 8 2)
//     bench_rest --chain-only [threads ...]   only the chain with every record stored, for a profiler
//
// Runs on loopback against the test PostgreSQL cluster: start it first with
// tests/support/pg-cluster.sh start <dir of the build>.

#include "TestPostgres.h"
#include "TestTls.h"

#include "Tarvik.Core.Settings.h"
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

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <QTemporaryDir>
#include <QThreadPool>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <mutex>
#include <thread>
#include <vector>

using namespace Tarvik;

namespace {

constexpr int Rows = 10000;
constexpr int MaxRequests = 20000;
constexpr int WarmUp = 300;
constexpr double MaxSeconds = 20;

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

struct TDriven {
    int Calls = 0;
    double Seconds = 0;
    std::vector<double> LatenciesMs; // of every call, sorted
};

// Runs the workers for up to MaxRequests calls spread over the threads, within MaxSeconds.
TDriven drive(int threads, const std::function<std::function<bool(int)>(int)> &makeWorker)
{
    std::atomic<int> next{0}, done{0};
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(threads));
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            std::function<bool(int)> worker = makeWorker(t);
            while (next++ < MaxRequests && elapsed() < MaxSeconds) {
                const auto before = std::chrono::steady_clock::now();
                if (worker(t))
                    ++done;
                latencies[std::size_t(t)].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
            }
        });
    for (std::thread &thread : pool)
        thread.join();
    TDriven driven{done.load(), elapsed(), {}};
    for (const auto &mine : latencies)
        driven.LatenciesMs.insert(driven.LatenciesMs.end(), mine.begin(), mine.end());
    std::sort(driven.LatenciesMs.begin(), driven.LatenciesMs.end());
    return driven;
}

double percentile(const std::vector<double> &sorted, double p)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))];
}

struct TChainResult {
    int Requests = 0;
    double Seconds = 0;
    double P50Ms = 0, P99Ms = 0;
    double StoredAfterMs = 0; // from the last answer until every record was stored
    double LogLagMs = 0;      // the longest a request's records waited after its answer to be stored
};

// Calls that did not answer 200, for the report; calls answered 200, for the log lag.
std::atomic<int> failures{0};
std::atomic<int> answered{0};

// One client thread's call: a keep-alive TLS connection of its own, the GET of a random key.
std::function<bool(int)> httpsClient(int port, const TTestCertificate &certificate, const std::string &token, int t)
{
    Poco::Net::Context::Params params;
    params.caLocation = certificate.CertificateFile();
    params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
    params.loadDefaultCAs = false;
    auto session = std::make_shared<Poco::Net::HTTPSClientSession>(
        "localhost", Poco::UInt16(port), new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params));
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
        if (response.getStatus() == Poco::Net::HTTPResponse::HTTP_OK) {
            ++answered;
            return true;
        }
        ++failures;
        return false;
    });
}

// The listener answering a body like the chain's, with no middleware and no database.
class TFixedAnswerModule : public THttpServerModule {
public:
    using THttpServerModule::THttpServerModule;

protected:
    void ProcessRequest(THttpContext &context) override
    {
        context.Response.SetContentType(QStringLiteral("application/json"));
        context.Response.SetContent(QByteArrayLiteral("{\"value\":{\"Id\":4321,\"Nome\":\"Item 4321\",\"Valor\":5401.25}}"));
        context.Response.Close();
    }
};

// The listener answering with the row of the prepared select, on a connection per worker thread:
// what a chain costing nothing would reach.
class TSelectAnswerModule : public THttpServerModule {
public:
    TSelectAnswerModule(const QString &ABaseUrl, TTestPostgresDatabase &ADatabase)
        : THttpServerModule(ABaseUrl), FDatabase(ADatabase)
    {
    }
    ~TSelectAnswerModule() override
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        FQueries.clear();
        FConnections.clear();
    }

protected:
    void ProcessRequest(THttpContext &context) override
    {
        // A worker thread may outlive one module and serve the next.
        thread_local const TSelectAnswerModule *owner = nullptr;
        thread_local QSqlQuery *query = nullptr;
        thread_local std::mt19937 random(unsigned(std::hash<std::thread::id>()(std::this_thread::get_id())));
        if (owner != this) {
            owner = this;
            const std::lock_guard<std::mutex> lock(FMutex);
            FConnections.push_back(std::unique_ptr<TSqlConnection>(FDatabase.NewSqlConnection()));
            FConnections.back()->Open();
            FQueries.push_back(std::make_unique<QSqlQuery>(FConnections.back()->Database()));
            query = FQueries.back().get();
            query->prepare(QStringLiteral("SELECT ID, NOME, VALOR FROM bench.B_ITEM WHERE ID = ?"));
        }
        query->bindValue(0, int(random() % Rows) + 1);
        if (!query->exec() || !query->next()) {
            context.Response.SetStatusCode(500);
            context.Response.Close();
            return;
        }
        context.Response.SetContentType(QStringLiteral("application/json"));
        context.Response.SetContent("{\"value\":{\"Id\":" + query->value(0).toByteArray() + ",\"Nome\":\"" +
                                    query->value(1).toByteArray() + "\",\"Valor\":" + query->value(2).toByteArray() + "}}");
        context.Response.Close();
    }

private:
    TTestPostgresDatabase &FDatabase;
    std::mutex FMutex;
    std::vector<std::unique_ptr<TSqlConnection>> FConnections;
    std::vector<std::unique_ptr<QSqlQuery>> FQueries;
};

TChainResult runListenerOnly(const TTestCertificate &certificate, int threads, TTestPostgresDatabase *database = nullptr)
{
    TServerSettings settings;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.HttpsPort = freePort();
    THttpListenerConfig config;
    config.Address = settings.Address;
    config.CertificateFile = QString::fromStdString(certificate.CertificateFile());
    config.PrivateKeyFile = QString::fromStdString(certificate.KeyFile());
    config.Workers = threads * 2;
    const QString url = settings.BaseUrl(QStringLiteral("https"), QStringLiteral("bench"));
    const std::shared_ptr<THttpServerModule> module = database
                                                          ? std::shared_ptr<THttpServerModule>(std::make_shared<TSelectAnswerModule>(url, *database))
                                                          : std::make_shared<TFixedAnswerModule>(url);
    THttpListeners::Add(module, config);
    // A token of the chain's size, read by nobody here.
    const std::string token = "Bearer " + TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"bench\"}}"),
                                                     QByteArray("bench-secret-bench-secret-bench-secret")).toStdString();
    auto makeClient = [&](int t) { return httpsClient(settings.HttpsPort, certificate, token, t); };
    drive(threads, [&](int t) {
        auto client = makeClient(t);
        return std::function<bool(int)>([client, n = 0](int i) mutable { return ++n <= WarmUp / 4 && client(i); });
    });
    const TDriven driven = drive(threads, makeClient);
    THttpListeners::Remove(*module);
    return {driven.Calls, driven.Seconds, percentile(driven.LatenciesMs, 0.5), percentile(driven.LatenciesMs, 0.99)};
}

TChainResult runChain(TTestPostgresDatabase &database, const TTestCertificate &certificate, bool databaseAppender,
                      int threads)
{
    // The records of earlier runs would make every count of the stored ones slower.
    database.Exec(QStringLiteral("SET client_min_messages = warning; TRUNCATE log.log CASCADE"));
    TServerSettings settings;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.HttpsPort = freePort();
    settings.CertificateFile = QString::fromStdString(certificate.CertificateFile());
    settings.PrivateKeyFile = QString::fromStdString(certificate.KeyFile());
    settings.JwtSecret = QStringLiteral("bench-secret-bench-secret-bench-secret");
    settings.Workers = threads * 2;
    SetServerSettings(settings);

    TTkLogAppenderList appenders;
    TDBConnectionPoolPtr logPool = TDBConnectionPool::Create(database.SqlConnection(), 10, 10000);
    if (databaseAppender)
        appenders << std::make_shared<TSaveLogInDatabaseAppender>(logPool);
    appenders << std::make_shared<TTkEventLogJsonAppender>();
    // The JSON-lines file as the generated configuration has it, rotated by the default size.
    QTemporaryDir logDir;
    const TServerSettings defaults;
    appenders << std::make_shared<TJsonLinesFileLogAppender>(logDir.filePath(QStringLiteral("bench.log")), defaults.LogFileMaxBytes,
                                                             defaults.LogFileKeptFiles);
    const auto pool = TDBConnectionPool::Create(database.SqlConnection(), 10, 10000);
    TXDataServer server(QStringLiteral("BenchServer"), false, appenders);
    server.AddModule(TTarvikXDataServerModule::Make<TBenchModule>(settings.BaseUrl(QStringLiteral("https"), QStringLiteral("bench")),
                                                                  pool, appenders));
    server.Start();

    const std::string token = "Bearer " + TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"bench\"}}"),
                                                     settings.JwtSecret.toUtf8()).toStdString();
    auto makeClient = [&](int t) { return httpsClient(settings.HttpsPort, certificate, token, t); };
    drive(threads, [&](int t) {
        auto client = makeClient(t);
        return std::function<bool(int)>([client, n = 0](int i) mutable { return ++n <= WarmUp / 4 && client(i); });
    });
    QThreadPool::globalInstance()->waitForDone();

    const int before = databaseAppender ? count(database.SqlConnection(), QStringLiteral("SELECT count(*) FROM log.log")) : 0;
    const int answeredBefore = answered.load();
    const auto start = std::chrono::steady_clock::now();
    auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(); };
    // Every 50 ms: requests answered and records stored, each request having three records.
    struct TSample {
        double Ms;
        int Answered;
        int Stored;
    };
    std::vector<TSample> samples;
    std::atomic<bool> sampling{databaseAppender};
    std::thread sampler([&] {
        if (!sampling)
            return;
        const std::unique_ptr<TSqlConnection> connection(database.NewSqlConnection());
        connection->Open();
        while (sampling) {
            const double ms = since();
            const int done = answered.load() - answeredBefore;
            samples.push_back({ms, done, count(*connection, QStringLiteral("SELECT count(*) FROM log.log")) - before});
            QThread::msleep(50);
        }
    });
    const TDriven driven = drive(threads, makeClient);
    const int requests = driven.Calls;
    // Request, response and SQL record of every request stored.
    if (databaseAppender)
        // Counting a table of some hundred thousand rows takes a while: not too often, so that
        // the count does not slow the writers down.
        while (count(database.SqlConnection(), QStringLiteral("SELECT count(*) FROM log.log")) < before + 3 * requests)
            QThread::msleep(20);
    // The clock stops once the records are stored, before the server is taken down.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sampling = false;
    sampler.join();
    // The lag of the requests answered by a sample: until a later sample sees their records stored.
    double lagMs = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double storedAt = 1000 * seconds;
        for (std::size_t j = i; j < samples.size(); ++j)
            if (samples[j].Stored >= 3 * samples[i].Answered) {
                storedAt = samples[j].Ms;
                break;
            }
        lagMs = std::max(lagMs, storedAt - samples[i].Ms);
    }
    QThreadPool::globalInstance()->waitForDone();
    server.Stop();
    return {requests, seconds, percentile(driven.LatenciesMs, 0.5), percentile(driven.LatenciesMs, 0.99),
            std::max(0.0, 1000 * (seconds - driven.Seconds)), lagMs};
}

// The system log of a server: a datagram socket whose entries a thread reads and drops.
class TSyslogSink {
public:
    TSyslogSink()
    {
        FSocket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = FDir.filePath(QStringLiteral("log")).toLocal8Bit();
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        if (::bind(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
            throw std::runtime_error("syslog sink: bind failed");
        FReader = std::thread([this] {
            char buffer[65536];
            while (::recv(FSocket, buffer, sizeof(buffer), 0) >= 0) {
            }
        });
        TCoreSettings core = CoreSettings();
        core.EventLogSocket = QString::fromLocal8Bit(path);
        SetCoreSettings(core);
    }
    ~TSyslogSink()
    {
        ::shutdown(FSocket, SHUT_RDWR);
        ::close(FSocket);
        FReader.join();
    }

private:
    QTemporaryDir FDir;
    int FSocket = -1;
    std::thread FReader;
};

// The reference: the same select through libpq itself, as pgbench -M prepared runs it: one
// connection per thread, the statement prepared once on it, each call one execution with the key
// as a text parameter.
TChainResult runBare(TTestPostgresDatabase &database, int threads)
{
    const TSqlConnection &definition = database.SqlConnection();
    const QByteArray port = definition.Param(QStringLiteral("Port")).toUtf8();
    const QByteArray name = definition.Param(QStringLiteral("Database")).toUtf8();
    const QByteArray user = definition.Param(QStringLiteral("User_Name")).toUtf8();
    auto makeWorker = [&](int t) {
        const char *keywords[] = {"host", "port", "dbname", "user", nullptr};
        const char *values[] = {"127.0.0.1", port.constData(), name.constData(), user.constData(), nullptr};
        auto connection = std::shared_ptr<PGconn>(PQconnectdbParams(keywords, values, 0), &PQfinish);
        if (PQstatus(connection.get()) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(connection.get()));
        PGresult *prepared = PQprepare(connection.get(), "item", "SELECT ID, NOME, VALOR FROM bench.B_ITEM WHERE ID = $1", 1, nullptr);
        const bool ok = PQresultStatus(prepared) == PGRES_COMMAND_OK;
        PQclear(prepared);
        if (!ok)
            throw std::runtime_error(PQerrorMessage(connection.get()));
        auto random = std::make_shared<std::mt19937>(unsigned(t + 101));
        return std::function<bool(int)>([connection, random](int) {
            const std::string key = std::to_string(int((*random)() % Rows) + 1);
            const char *params[] = {key.c_str()};
            PGresult *result = PQexecPrepared(connection.get(), "item", 1, params, nullptr, nullptr, 0);
            const bool found = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
                               PQgetlength(result, 0, 1) > 0;
            PQclear(result);
            return found;
        });
    };
    drive(threads, [&](int t) {
        auto worker = makeWorker(t);
        return std::function<bool(int)>([worker, n = 0](int i) mutable { return ++n <= WarmUp / 4 && worker(i); });
    });
    const TDriven driven = drive(threads, makeWorker);
    return {driven.Calls, driven.Seconds, percentile(driven.LatenciesMs, 0.5), percentile(driven.LatenciesMs, 0.99)};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Poco::Net::initializeSSL();
    TEntityCatalog::Register<TBenchItem>();
    const TSyslogSink syslog;
    TTestPostgresDatabase database;
    database.Exec(QStringLiteral("CREATE SCHEMA bench;"
                                 "CREATE TABLE bench.b_item (id INTEGER PRIMARY KEY, nome VARCHAR(60), valor NUMERIC(15,2));"
                                 "INSERT INTO bench.b_item SELECT g, 'Item ' || g, g * 1.25 FROM generate_series(1, 10000) g;"));
    TLogStore::UpdateSchema(database.Connection());
    const TTestCertificate certificate;
    std::vector<int> threadCounts;
    bool chainOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--chain-only") == 0)
            chainOnly = true;
        else
            threadCounts.push_back(std::max(1, std::atoi(argv[i])));
    }
    if (threadCounts.empty())
        threadCounts = {8, 2};

    for (const int threads : threadCounts) {
        if (chainOnly) {
            const TChainResult chain = runChain(database, certificate, true, threads);
            std::printf("threads %d, failed calls %d: REST chain, records stored: %d in %.2f s = %.0f/s  p50 %.2f ms  p99 %.2f ms"
                        "  stored %.0f ms after the last answer, log lag %.0f ms\n",
                        threads, failures.load(), chain.Requests, chain.Seconds, chain.Requests / chain.Seconds, chain.P50Ms,
                        chain.P99Ms, chain.StoredAfterMs, chain.LogLagMs);
            continue;
        }
        const TChainResult bare = runBare(database, threads);
        const TChainResult chain = runChain(database, certificate, true, threads);
        const TChainResult noDatabaseLog = runChain(database, certificate, false, threads);
        const TChainResult listener = runListenerOnly(certificate, threads);
        const TChainResult listenerSelect = runListenerOnly(certificate, threads, &database);
        const double bareRate = bare.Requests / bare.Seconds;
        const double chainRate = chain.Requests / chain.Seconds;
        const double noLogRate = noDatabaseLog.Requests / noDatabaseLog.Seconds;
        const double listenerRate = listener.Requests / listener.Seconds;
        // A request pays both, whether the clients wait on latency or share the cores: their times
        // per request add up.
        const double ceilingRate = 1 / (1 / listenerRate + 1 / bareRate);
        double load[3] = {0, 0, 0};
        getloadavg(load, 3);
        std::printf("threads %d, failed calls %d, load average %.2f %.2f %.2f\n", threads, failures.load(), load[0], load[1],
                    load[2]);
        std::printf("  reference, libpq prepared:    %6d in %6.2f s = %8.0f/s  p50 %6.2f ms  p99 %6.2f ms\n", bare.Requests,
                    bare.Seconds, bareRate, bare.P50Ms, bare.P99Ms);
        std::printf("  REST chain, records stored:   %6d in %6.2f s = %8.0f/s  p50 %6.2f ms  p99 %6.2f ms  ratio %.1f%%"
                    "  (stored %.0f ms after the last answer)\n",
                    chain.Requests, chain.Seconds, chainRate, chain.P50Ms, chain.P99Ms, 100 * chainRate / bareRate,
                    chain.StoredAfterMs);
        std::printf("  log lag: a request's records stored at most %.0f ms after its answer\n", chain.LogLagMs);
        std::printf("  REST chain, no db appender:   %6d in %6.2f s = %8.0f/s  p50 %6.2f ms  p99 %6.2f ms  ratio %.1f%%\n",
                    noDatabaseLog.Requests, noDatabaseLog.Seconds, noLogRate, noDatabaseLog.P50Ms, noDatabaseLog.P99Ms,
                    100 * noLogRate / bareRate);
        std::printf("  listener alone, fixed answer: %6d in %6.2f s = %8.0f/s  p50 %6.2f ms  p99 %6.2f ms  ratio %.1f%%\n",
                    listener.Requests, listener.Seconds, listenerRate, listener.P50Ms, listener.P99Ms,
                    100 * listenerRate / bareRate);
        std::printf("  ceiling of listener + select: %8.0f/s  ratio %.1f%%\n", ceilingRate, 100 * ceilingRate / bareRate);
        std::printf("  listener answering the select:%6d in %6.2f s = %8.0f/s  p50 %6.2f ms  p99 %6.2f ms  ratio %.1f%%\n",
                    listenerSelect.Requests, listenerSelect.Seconds, listenerSelect.Requests / listenerSelect.Seconds,
                    listenerSelect.P50Ms, listenerSelect.P99Ms, 100 * listenerSelect.Requests / listenerSelect.Seconds / bareRate);
        std::fflush(stdout);
    }
    return 0;
}
