// A backup of a database of 200,000 generated rows (the embedded engine): the whole run of
// TBackupThread (service backup, the zip, the removal of the .fbk) against the bare service backup
// of the same database into a file, both in each iteration. Reports whole_ms, service_ms and
// ratio = whole / service.

#include "TestDatabaseCache.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Firebird.Services.h"
#include "UBackupRestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>

using namespace Tarvik;

namespace {

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A database file holding one table of 200,000 rows.
void makeDatabase(const QString &APath)
{
    TFirebirdDatabaseSpec spec;
    spec.Database = APath;
    TFirebirdApi::CreateDatabase(spec);
    const auto connection = OpenFirebirdFile(APath);
    QSqlQuery query(connection->Database());
    if (!query.exec(QStringLiteral("CREATE TABLE TB_LANCAMENTO (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                                   "VALOR NUMERIC(15,2), VENCIMENTO DATE, SITUACAO CHAR(1))")) ||
        !query.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 200000) DO BEGIN "
            "INSERT INTO TB_LANCAMENTO VALUES (:I, 'CONTRIBUINTE ' || :I, :I * 1.37, DATEADD(MOD(:I, 3650) DAY TO "
            "DATE '2015-01-01'), IIF(MOD(:I, 3) = 0, 'P', 'L')); I = I + 1; END END")))
        throw std::runtime_error("could not make the benchmark's database");
    connection->Close();
}

void BM_Backup(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_backup";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("TARVIK_HOME", dir.path().toUtf8());
    const QString database = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
    makeDatabase(database);
    TFirebirdDatabaseSpec spec;
    spec.Database = database;

    double wholeTotal = 0, serviceTotal = 0;
    for (auto _ : state) {
        const double whole = millisecondsOf([&] {
            auto *backup = new TBackupThread;
            backup->setDatabase(database);
            backup->setUser(QStringLiteral("SYSDBA"));
            backup->start();
            backup->wait(); // no notices: nothing waits on this thread
            QCoreApplication::processEvents(); // the thread frees itself
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        const QString bare = QDir(dir.path()).filePath(QStringLiteral("bare.fbk"));
        const double service = millisecondsOf([&] { TFirebirdServices::Backup(spec, bare); });
        QFile::remove(bare);
        QDir(TBackupThread::PastaTrabalho()).removeRecursively();
        state.SetIterationTime(whole / 1000.0);
        wholeTotal += whole;
        serviceTotal += service;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["whole_ms"] = wholeTotal / runs;
    state.counters["service_ms"] = serviceTotal / runs;
    state.counters["ratio"] = wholeTotal / serviceTotal;
}

} // namespace

BENCHMARK(BM_Backup)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
