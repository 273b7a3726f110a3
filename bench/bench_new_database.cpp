// A new desktop database at the current version made the one way the program makes it (the
// baseline, then every registered migration: CreateKlvDatabase), against the schema of the entity
// mappings made by TSchemaCreator on an empty file. Each iteration makes both in a temporary folder
// and reports the mean chain_ms, mapped_ms and ratio = chain / mapped. Goal: the chain under 30 s.

#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "UMigrationNewDatabase.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

using namespace Tarvik;

namespace {

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_NewDatabase(benchmark::State &state)
{
    // QtSql loads its drivers through the application object.
    static int argc = 1;
    static char name[] = "bench_new_database";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    DesktopMapping();
    double chainTotal = 0, mappedTotal = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        TFirebirdDatabaseSpec spec;
        spec.Database = QDir(dir.path()).filePath(QStringLiteral("cadeia.fdb"));
        const double chain = millisecondsOf([&] { CreateKlvDatabase(spec); });
        const double mapped = millisecondsOf([&] { CreateDesktopDatabase(QDir(dir.path()).filePath(QStringLiteral("mapeado.fdb"))); });
        state.SetIterationTime(chain / 1000.0);
        chainTotal += chain;
        mappedTotal += mapped;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["chain_ms"] = chainTotal / runs;
    state.counters["mapped_ms"] = mappedTotal / runs;
    state.counters["ratio"] = chainTotal / mappedTotal;
}

} // namespace

BENCHMARK(BM_NewDatabase)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
