// A listing of 100,000 rows asked for its first page with a LIKE filter and a sort on a column
// without index, as a form does (grid view manager + paged model, loaded on the worker thread),
// against the same statement hand-written (FIRST n, bound value) on a prepared QtSql query.
// Reports the medians hand_ms, listing_ms and ratio = listing / hand, and the time the listing
// takes to show its last page once the count is known.

#include "TestDatabase.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ListingModel.h"
#include "uCxGridManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadStorage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Tarvik;

namespace {

constexpr int Rows = 100000;

struct TBenchListing {
    TTestFirebirdDatabase Db;
    TListingView View{QStringLiteral("view")};
    IQueryPtr Base;
    std::unique_ptr<TListingModel> Model;

    TBenchListing()
    {
        Db.Exec(QStringLiteral("CREATE TABLE TB_LISTAGEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                               "VALOR NUMERIC(15,2), DATA DATE)"));
        // Names from a short list with a running number: about one in five holds "ANA".
        Db.Exec(QStringLiteral(
                    "SET TERM ^ ;\n"
                    "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                    "INSERT INTO TB_LISTAGEM (ID, NOME, VALOR, DATA) VALUES (:I, "
                    "DECODE(MOD(:I * 7919, 10), 0, 'MARIANA', 1, 'JOSE', 2, 'ANA PAULA', 3, 'CARLOS', 4, 'PEDRO', "
                    "5, 'LUCIA', 6, 'MARCOS', 7, 'RITA', 8, 'JOAO', 'PAULO') || ' ' || MOD(:I * 104729, 100003), "
                    ":I * 1.25, DATEADD(MOD(:I, 3650) DAY TO DATE '2015-01-01')); I = I + 1; END END^\n"
                    "SET TERM ; ^")
                    .arg(Rows));
        TTestFirebirdDatabase *db = &Db;
        IDBConnectionPtr main = Db.Connection();
        GlobalContainer().RegisterFactory<IDBConnection>(
            [db, main]() -> IDBConnectionPtr {
                if (QThread::currentThread() == QCoreApplication::instance()->thread())
                    return main;
                // Kept in a QThreadStorage: closed before the worker's QThread::wait() returns.
                static QThreadStorage<TSqlConnection *> connections;
                if (!connections.hasLocalData())
                    connections.setLocalData(db->NewSqlConnection().release());
                return std::make_shared<TFireDacConnectionAdapter>(connections.localData());
            },
            TLifetime::PerThread);

        View.SetFormName(QStringLiteral("FBench"));
        View.AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("ID"), -1, 60, {}, TFieldKind::fkInteger});
        View.AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME")});
        View.AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 80,
                        QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
        View.AddColumn({QStringLiteral("viewDATA"), QStringLiteral("DATA"), QStringLiteral("DATA"), -1, 80, {}, TFieldKind::fkDate});
        Base = TFireDacQuery::New(main);
        Base->SQL() << QStringLiteral("select * from TB_LISTAGEM");
        View.SetDataSet(Base);
        Model = std::make_unique<TListingModel>(&View);
        TcxGridManager &manager = TcxGridManager::GetInstance();
        manager.RegisterView(&View, [this] { Model->Open(TcxGridManager::GetInstance().getSQL(&View)); });
        manager.AddFilter(&View, QStringLiteral("NOME"), QStringLiteral("%ANA%"), toContem);
        manager.AddOrder(&View, {{QStringLiteral("viewNOME"), odAscending}});
    }

    static void WaitFor(const std::function<bool()> &done)
    {
        while (!done())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
};

TBenchListing &Listing()
{
    static TBenchListing listing;
    return listing;
}

void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "bench_grid";
        static char *argv[] = {name, nullptr};
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
    }
}

double SecondsSince(const QElapsedTimer &timer) { return timer.nsecsElapsed() / 1e9; }

// The first page through the manager and the paged model, as the form's reload opens it, and
// the same statement hand-written on a prepared query of the main connection. Each iteration
// runs both, alternating which goes first; the counters are the medians.
void BM_FirstPage(benchmark::State &state)
{
    EnsureApplication();
    TBenchListing &listing = Listing();
    QSqlQuery hand(listing.Db.SqlConnection().Database());
    hand.setForwardOnly(true);
    hand.prepare(QStringLiteral("select first 100 * from TB_LISTAGEM where NOME like ? order by NOME"));
    const auto runHand = [&] {
        QElapsedTimer timer;
        timer.start();
        hand.addBindValue(QStringLiteral("%ANA%"));
        hand.exec();
        // Read every value, as the listing does.
        QVector<QVector<QVariant>> rows;
        const int columns = hand.record().count();
        while (hand.next()) {
            QVector<QVariant> row(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = hand.value(c);
            rows.append(std::move(row));
        }
        benchmark::DoNotOptimize(rows);
        return SecondsSince(timer);
    };
    const auto runListing = [&] {
        QElapsedTimer timer;
        timer.start();
        listing.Model->Open(TcxGridManager::GetInstance().getSQL(&listing.View));
        listing.WaitFor([&] { return listing.Model->LoadedPages().contains(0); });
        const double seconds = SecondsSince(timer);
        listing.WaitFor([&] { return listing.Model->CountKnown(); }); // the count follows the page, untimed
        return seconds;
    };
    std::vector<double> hands, listings;
    bool handFirst = true;
    for (auto _ : state) {
        double h, l;
        if (handFirst) {
            h = runHand();
            l = runListing();
        } else {
            l = runListing();
            h = runHand();
        }
        handFirst = !handFirst;
        hands.push_back(h);
        listings.push_back(l);
        state.SetIterationTime(l);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["hand_ms"] = median(hands) * 1000;
    state.counters["listing_ms"] = median(listings) * 1000;
    state.counters["ratio"] = median(listings) / median(hands);
    state.counters["rows"] = listing.Model->rowCount();
}

// Once the count is known, the time to show the last row's page.
void BM_LastPageThroughListing(benchmark::State &state)
{
    EnsureApplication();
    TBenchListing &listing = Listing();
    for (auto _ : state) {
        listing.Model->Open(TcxGridManager::GetInstance().getSQL(&listing.View));
        listing.WaitFor([&] { return listing.Model->CountKnown() && listing.Model->LoadedPages().contains(0); });
        const int last = listing.Model->rowCount() - 1;
        QElapsedTimer timer;
        timer.start();
        listing.Model->Value(last, 0);
        listing.WaitFor([&] { return listing.Model->LoadedPages().contains(last / listing.Model->PageSize()); });
        state.SetIterationTime(SecondsSince(timer));
    }
    state.counters["rows"] = listing.Model->rowCount();
}

} // namespace

BENCHMARK(BM_FirstPage)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPageThroughListing)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
