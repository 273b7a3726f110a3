// The object manager against hand-written prepared QtSql statements on the same Firebird
// database: 10,000 entities saved in one transaction, then 10,000 found by key (each by a query:
// the finding manager starts with an empty identity map). Each iteration times both on twin
// tables and reports hand_ms, orm_ms and ratio = orm / hand.

#include "TestDatabase.h"

#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>

using namespace Tarvik;

namespace {

// Measures what entity mapping costs over bare SQL by running both against twin tables, B_ORM and
// B_HAND. A TBenchDatabase is built anew in each iteration, outside the timed work; its save and
// find methods run inside millisecondsOf, so starting and committing the transaction are counted.
// The key lists returned by the save methods feed the find methods. TTimes decides which side goes
// first and gathers the milliseconds that become the counters.
constexpr int Rows = 10000;

struct TBenchCidade : TEntity {
    int32_t IdCidade = 0;
    QString Codigo;
    QString Descricao;
    QString Uf;
    std::optional<QString> Cep;
    std::optional<double> Area;
    // The lengths, precision and required columns have to match the CREATE TABLE text for B_HAND
    // in TBenchDatabase, or the two sides no longer store the same row. Cep and Area are optional
    // and carry no Required(), as CEP and AREA there have no NOT NULL.
    static void Map(TEntityMap<TBenchCidade> &m)
    {
        m.Table("B_ORM");
        m.Key<&TBenchCidade::IdCidade>("ID_CIDADE").Sequence("B_ORM_PK");
        m.Column<&TBenchCidade::Codigo>("CODIGO").Length(7).Required();
        m.Column<&TBenchCidade::Descricao>("DESCRICAO").Length(100).Required();
        m.Column<&TBenchCidade::Uf>("UF").Length(2).Required();
        m.Column<&TBenchCidade::Cep>("CEP").Length(5);
        m.Column<&TBenchCidade::Area>("AREA").Precision(15, 2);
    }
};

// The same row as plain data for the hand-written side.
struct THandCidade {
    int32_t IdCidade = 0;
    QString Codigo, Descricao, Uf;
    std::optional<QString> Cep;
    std::optional<double> Area;
};

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

struct TBenchDatabase {
    TTestFirebirdDatabase Db;
    std::shared_ptr<TMappingExplorer> Explorer;

    TBenchDatabase()
    {
        // QtSql loads its drivers through the application object.
        static int argc = 1;
        static char name[] = "bench_orm";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        const TEntityDescriptor &descriptor = TEntityCatalog::Register<TBenchCidade>();
        // The explorer is given this one descriptor, so CreateSchema covers B_ORM only; B_HAND and
        // its sequence need the script below.
        Explorer = std::make_shared<TMappingExplorer>(std::vector{&descriptor}, QStringLiteral("Bench"));
        TSchemaCreator(*Explorer).CreateSchema(Db.Connection());
        Db.Exec(QStringLiteral("CREATE TABLE B_HAND (ID_CIDADE INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(7) NOT "
                               "NULL, DESCRICAO VARCHAR(100) NOT NULL, UF VARCHAR(2) NOT NULL, CEP VARCHAR(5), AREA "
                               "NUMERIC(15,2)); CREATE SEQUENCE B_HAND_PK"));
    }

    std::vector<int> SaveByHand()
    {
        std::vector<int> ids;
        ids.reserve(Rows);
        Db.Connection()->StartTransaction();
        QSqlQuery insert(Db.SqlConnection().Database());
        insert.setForwardOnly(true);
        insert.prepare(QStringLiteral("INSERT INTO B_HAND (ID_CIDADE, CODIGO, DESCRICAO, UF, CEP, AREA) VALUES "
                                      "(GEN_ID(B_HAND_PK, 1), ?, ?, ?, ?, ?) RETURNING ID_CIDADE"));
        for (int i = 0; i < Rows; ++i) {
            // For i = 2 this gives Cidade 2, no Cep and Area 3.0; for i = 3 it gives Cidade 3, Cep
            // 01000 and Area 4.5. SaveByOrm fills its entities by the same formulas, so a change
            // here has to be made there too.
            THandCidade row{0, QStringLiteral("3550308"), QStringLiteral("Cidade %1").arg(i), QStringLiteral("SP"),
                            (i % 2) ? std::optional<QString>(QStringLiteral("01000")) : std::nullopt, i * 1.5};
            insert.bindValue(0, row.Codigo);
            insert.bindValue(1, row.Descricao);
            insert.bindValue(2, row.Uf);
            // An empty optional is bound as a null that still carries its type, QString here and
            // double for Area.
            insert.bindValue(3, row.Cep ? QVariant(*row.Cep) : QVariant(QMetaType::fromType<QString>()));
            insert.bindValue(4, row.Area ? QVariant(*row.Area) : QVariant(QMetaType::fromType<double>()));
            if (!insert.exec())
                throw std::runtime_error("insert failed");
            // The returned key is a one-row result: next() moves onto it, and finish() releases it
            // so that the prepared statement can run again.
            insert.next();
            row.IdCidade = insert.value(0).toInt();
            insert.finish();
            ids.push_back(row.IdCidade);
        }
        Db.Connection()->Commit();
        return ids;
    }

    std::vector<int> SaveByOrm()
    {
        std::vector<int> ids;
        ids.reserve(Rows);
        Db.Connection()->StartTransaction();
        TObjectManager manager(Db.Connection(), Explorer);
        for (int i = 0; i < Rows; ++i) {
            auto cidade = std::make_shared<TBenchCidade>();
            cidade->Codigo = QStringLiteral("3550308");
            cidade->Descricao = QStringLiteral("Cidade %1").arg(i);
            cidade->Uf = QStringLiteral("SP");
            if (i % 2)
                cidade->Cep = QStringLiteral("01000");
            cidade->Area = i * 1.5;
            // The key is read straight after Save, so the list relies on Save having filled
            // IdCidade by then.
            manager.Save(cidade);
            ids.push_back(cidade->IdCidade);
        }
        Db.Connection()->Commit();
        return ids;
    }

    void FindByHand(const std::vector<int> &ids)
    {
        Db.Connection()->StartTransaction();
        QSqlQuery select(Db.SqlConnection().Database());
        select.setForwardOnly(true);
        select.prepare(QStringLiteral(
            "SELECT ID_CIDADE, CODIGO, DESCRICAO, UF, CEP, AREA FROM B_HAND WHERE ID_CIDADE = ?"));
        std::vector<THandCidade> found;
        found.reserve(ids.size());
        for (int id : ids) {
            select.bindValue(0, id);
            if (!select.exec() || !select.next())
                throw std::runtime_error("select failed");
            THandCidade row;
            row.IdCidade = select.value(0).toInt();
            row.Codigo = select.value(1).toString();
            row.Descricao = select.value(2).toString();
            row.Uf = select.value(3).toString();
            if (!select.value(4).isNull())
                row.Cep = select.value(4).toString();
            if (!select.value(5).isNull())
                row.Area = select.value(5).toDouble();
            select.finish();
            found.push_back(std::move(row));
        }
        // Nothing else reads the found rows, so this keeps the compiler from dropping the work of
        // building them.
        benchmark::DoNotOptimize(found.data());
        Db.Connection()->Commit();
    }

    void FindByOrm(const std::vector<int> &ids)
    {
        Db.Connection()->StartTransaction();
        TObjectManager manager(Db.Connection(), Explorer);
        for (int id : ids)
            if (!manager.Find<TBenchCidade>(id))
                throw std::runtime_error("find failed");
        Db.Connection()->Commit();
    }
};

// Times of all iterations, reported as averages. Iterations alternate which side runs first.
struct TTimes {
    double Hand = 0;
    double Orm = 0;
    int Count = 0;

    // Count changes only in Add, at the end of an iteration, so both questions asked within one
    // iteration get the same answer and the hand-written side runs exactly once: before the other
    // at counts 0 and 2, after it at 1 and 3.
    bool HandFirst() const { return Count % 2 == 0; }

    void Add(benchmark::State &state, double hand, double orm)
    {
        // Manual time is given in seconds and covers the object manager alone, so the benchmark's
        // time column shows that side; the hand-written one appears just in the counters.
        state.SetIterationTime(orm / 1000.0);
        Hand += hand;
        Orm += orm;
        ++Count;
    }
    void Report(benchmark::State &state) const
    {
        state.counters["hand_ms"] = Hand / Count;
        state.counters["orm_ms"] = Orm / Count;
        // The ratio divides the totals instead of averaging the ratios of the iterations: hand 200
        // and 300 ms with orm 300 and 600 ms give 900 / 500 = 1.8, where averaging 1.5 and 2.0
        // would give 1.75.
        state.counters["ratio"] = Orm / Hand;
    }
};

void BM_Save10000(benchmark::State &state)
{
    TTimes times;
    for (auto _ : state) {
        // A new database per iteration keeps both tables empty at the start, so later iterations
        // don't insert into larger indexes.
        TBenchDatabase bench;
        double hand = 0, orm = 0;
        if (times.HandFirst())
            hand = millisecondsOf([&] { bench.SaveByHand(); });
        orm = millisecondsOf([&] { bench.SaveByOrm(); });
        if (!times.HandFirst())
            hand = millisecondsOf([&] { bench.SaveByHand(); });
        times.Add(state, hand, orm);
    }
    times.Report(state);
}

void BM_Find10000(benchmark::State &state)
{
    TTimes times;
    for (auto _ : state) {
        TBenchDatabase bench;
        // Both fills run untimed. Each side looks up the keys of its own table, as the two
        // sequences are separate.
        const std::vector<int> handIds = bench.SaveByHand();
        const std::vector<int> ormIds = bench.SaveByOrm();
        double hand = 0, orm = 0;
        if (times.HandFirst())
            hand = millisecondsOf([&] { bench.FindByHand(handIds); });
        orm = millisecondsOf([&] { bench.FindByOrm(ormIds); });
        if (!times.HandFirst())
            hand = millisecondsOf([&] { bench.FindByHand(handIds); });
        times.Add(state, hand, orm);
    }
    times.Report(state);
}

} // namespace

// An even number of iterations gives each side first place equally often, here twice.
BENCHMARK(BM_Save10000)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Find10000)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
