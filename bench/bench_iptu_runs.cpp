// The IPTU calculation run over a batch of 10,000 generated properties, beside the bare commit
// rate of the same database in the same run: 10,000 transactions that each update one launch row
// and commit. Reports launches_per_s, commits_per_s, ratio = launches_per_s / commits_per_s and
// forced_writes (1 when the database file is written through on every commit).
//
// The database is a copy of the shared test fixture (the migrated schema and its seeds); the
// year's formulas are constants, so the figure is the run's own work per launch (loads, web code,
// formulas, update, commit) and not the formula data.

#include "KlvFixture.h"
#include "TestDatabase.h"
#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UProcessadorIPTU.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace Tarvik;

namespace {

constexpr int Properties = 10000;
const QDate Exercicio(2024, 1, 1);

class TBenchController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

double SecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QVariant First(const IDBConnectionPtr &connection, const QString &sql, const QVariantMap &params = {})
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
}

void Exec(const IDBConnectionPtr &connection, const QString &sql, const QVariantMap &params = {})
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->ExecSQL();
}

// The year's parameters, one instalment rule and 10,000 properties copied from a fixture property
// in district 9; then a batch over them. Returns the batch id.
int32_t Prepare(const IDBConnectionPtr &connection)
{
    Exec(connection, "update tb_parametros set id_receita_iptu = 1, id_receita_tcl = 2, id_receita_tcc = 3, "
                     "id_receita_tip = 4, id_receita_tlp = 5");
    Exec(connection, "update tb_parametros_imovel_iptu set formula_vvt = 'VVT := 1000;', formula_vve = 'VVE := "
                     "500;', formula_vvi = 'VVI := 1500;', formula_iptu = 'IPTU_VALOR := 79.999;', formula_tcl = "
                     "'TCL_VALOR := 10.129;', formula_tcc = 'TCC_VALOR := 0;', formula_tip = 'TIP_VALOR := 0;', "
                     "formula_tlp = 'TLP_VALOR := 5;' where data_exercicio = :ano",
         {{"ano", Exercicio}});
    Exec(connection, "insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, "
                     "valor_iptu_maximo) values (9001, :ano, 3, 0, 100000)",
         {{"ano", Exercicio}});
    auto item = [&](const char *fator, int cod) {
        return First(connection, "select id_item from ti_fator_itens where fator = :f and cod_item = :c",
                     {{"f", fator}, {"c", cod}});
    };

    TGenericDAO<TImovel> dao(true, connection);
    const std::shared_ptr<TImovel> modelo = TImovelVersoes::Atual(dao.Manager(), 1002);
    if (!modelo)
        throw std::runtime_error("the fixture has no property 1002");
    const QVariant naoIsentoIptu = item("FT_ISE_IPTU", 2);
    const QVariant naoIsentoTsu = item("FT_ISE_TSU", 2);
    const QVariant construido = item("FT_OCU", 3);
    dao.StartTransaction();
    for (int i = 0; i < Properties; ++i) {
        auto imovel = std::make_shared<TImovel>(*modelo);
        imovel->Id = 0;
        imovel->InscricaoDistrito = 9;
        imovel->InscricaoSetor = 1;
        imovel->InscricaoQuadra = i / 100 + 1;
        imovel->InscricaoLote = i % 100 + 1;
        imovel->InscricaoUnidade = 0;
        imovel->FatorIsentoIptu = naoIsentoIptu.toInt();
        imovel->FatorIsentoTsu = naoIsentoTsu.toInt();
        imovel->FatorOcupacao = construido.toInt();
        TImovelVersoes::Incluir(dao.Manager(), imovel);
        if (i % 500 == 499)
            dao.Manager().Clear();
    }
    dao.Commit();
    return TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("BENCH"), Exercicio, QDate(2024, 3, 10),
                                                std::nullopt, std::nullopt, std::nullopt, 9, 0, 0, 0, 0, 9, 999,
                                                999, 999, 999);
}

void CalculationRun(benchmark::State &state)
{
    static int argc = 1;
    static char name[] = "bench_iptu_runs";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("iptu.fdb"));
    CopyKlvFixture(path);
    RegisterKlvEntities();
    DesktopMapping();
    RegisterPropertyClasses();
    RegisterCollectionClasses();
    RegisterDataAccessClasses();
    GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TBenchController>(); },
                                                              TLifetime::Singleton);
    // Each thread its own attachment, as the desktop's connection manager hands them out.
    auto connectionOfThread = [path]() -> IDBConnectionPtr {
        thread_local IDBConnectionPtr connection;
        if (!connection) {
            connection = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(path));
            connection->Connect();
        }
        return connection;
    };
    GlobalContainer().RegisterFactory<IDBConnection>(connectionOfThread, TLifetime::Transient);
    TFuncoes::SetConnectionProvider(connectionOfThread);
    TUsuarioLogado::Definir(QStringLiteral("BENCH"));

    const IDBConnectionPtr connection = connectionOfThread();
    int32_t lote = 0;
    try {
        lote = Prepare(connection);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }

    for (auto _ : state) {
        TProcessadorTipoMensagem last = TProcessadorTipoMensagem::pmProcessamentoIniciado;
        QString problem;
        const double runSeconds = SecondsOf([&] {
            TProcessadorIPTU run(lote);
            run.setNotifyProc([&](TProcessadorTipoMensagem tipo, int32_t, const QString &message,
                                  const TIptuLancamento *, int32_t) {
                last = tipo;
                if ((tipo == TProcessadorTipoMensagem::pmErroLancamento ||
                     tipo == TProcessadorTipoMensagem::pmErroParametro) &&
                    problem.isEmpty())
                    problem = message;
            });
            run.start();
            run.wait();
        });
        const int processed = First(connection, "select count(*) from tb_iptu_lancamentos where id_lote = :l and "
                                                "status = 'P'",
                                    {{"l", lote}})
                                  .toInt();
        if (last != TProcessadorTipoMensagem::pmProcessamentoFinalizado || processed != Properties) {
            state.SkipWithError(("run incomplete: " + problem).toUtf8().constData());
            return;
        }

        // The bare commit rate: one launch row updated per transaction.
        std::vector<int> ids;
        IQueryPtr list = TFireDacQuery::New(connection);
        list->SQL() << QStringLiteral("select id_lancamento from tb_iptu_lancamentos where id_lote = :l");
        list->setParamValue(QStringLiteral("l"), lote);
        list->Open();
        for (auto &rows = list->getDataset(); !rows.Eof(); rows.Next())
            ids.push_back(list->Fields()[0].Value().toInt());
        list->Close();
        TFireDacConnectionAdapter &adapter = RequireFireDacAdapter(connection);
        const double commitSeconds = SecondsOf([&] {
            for (int id : ids) {
                connection->StartTransaction();
                // Prepared inside the transaction: QtSql binds a statement to the transaction it
                // was prepared in.
                QSqlQuery update(adapter.Connection().Database());
                update.prepare(
                    QStringLiteral("update tb_iptu_lancamentos set status_usuario = ? where id_lancamento = ?"));
                update.bindValue(0, QStringLiteral("BENCH"));
                update.bindValue(1, id);
                if (!update.exec())
                    throw std::runtime_error(update.lastError().text().toStdString());
                update.finish();
                connection->Commit();
            }
        });

        const double launchesPerSecond = Properties / runSeconds;
        const double commitsPerSecond = ids.size() / commitSeconds;
        state.counters["launches_per_s"] = launchesPerSecond;
        state.counters["commits_per_s"] = commitsPerSecond;
        state.counters["ratio"] = launchesPerSecond / commitsPerSecond;
        state.counters["forced_writes"] = First(connection, "select mon$forced_writes from mon$database").toInt();
    }
    connection->Disconnect();
}

} // namespace

BENCHMARK(CalculationRun)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
