// The four-per-page IPTU DAMs of a generated batch of 1,000 emitted launches (three instalments and
// the single quota each: 4,000 DAMs, 1,000 pages) printed to PDF through their launcher: the
// statement, the rows, the preparation and the PDF. Beside it, in the same run, the engine prints
// the same number of blocks (four a page) from rows in memory, each block one text and one
// Interleaved 2 of 5 bar code of the same DAM codes. Reports pages_per_s, reference_pages_per_s,
// ratio = pages_per_s / reference_pages_per_s, and peak_rss_mb (the process's peak resident
// memory, the database setup included); query_s, prepare_s and pdf_s split the launcher's time.
//
// The batch is made by the batch creation, the calculation run and the emission run on a copy of
// the shared test fixture, outside the timing.

#include "KlvFixture.h"
#include "TestDatabase.h"
#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "UDMDocumentos.h"
#include "UEmissorIPTU.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UFuncoesImovel.h"
#include "UProcessadorIPTU.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.Security.Interfaces.h"

#include <QApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <map>

using namespace Tarvik;

namespace {

// Prepare fills a temporary Firebird copy with properties, makes a batch over them and runs
// calculation and emission to the end, so the timed part starts from finished DAM rows.
// DamsFourPerPage then times the launcher chain (launch, prepare, write the PDF) and afterwards
// the template from ReferenceReport, whose rows were loaded beforehand. The runs work on their own
// threads and reach the database through the container and the TFuncoes provider, so both are
// registered before Prepare is called. A wrong DAM or page count ends the benchmark with an error
// instead of a figure.
constexpr int Properties = 1000;
// The year's key: every statement with an :ano parameter and the batch itself use this first of
// January.
const QDate Exercicio(2024, 1, 1);

// Stands in for the desktop application in the container: it reports the desktop type and has
// nothing to start or stop.
class TBenchController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Every key granted: the benchmark prints, it does not check rights.
class TBenchAcesso : public IAccessControl {
public:
    // There is no user object behind this access control; the benchmark names its user through
    // TUsuarioLogado::Definir instead.
    IUserPtr UsuarioLogado() override { return nullptr; }
    IPermissionTreePtr DicionarioPermissoes() override { return nullptr; }
    std::shared_ptr<IUserManager> UserManager() override { return nullptr; }
    std::shared_ptr<IGroupManager> GroupManager() override { return nullptr; }
    void VerificarPermissao(const QString &) override {}
    bool AlterarSenha(const QString &, const QString &) override { return false; }
    QString CalcularHashUsuario(const IUser &) override { return {}; }
    QString CalcularHashUsuario(const QString &, const QString &, const QString &, const QString &, const QString &,
                                const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString CalcularHashGrupo(const QString &, const QString &, const QString &) override { return {}; }
    QString CalcularHashPermissao(int32_t, const QString &, const QString &) override { return {}; }
    int32_t QtdUsuariosLogados() override { return 0; }
};

// Wall time from a monotonic clock, so waits on the database and the disk count too. Calls can be
// nested, and an exception from the work passes through without a result.
double SecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs one statement that returns no rows. The map keys are the parameter names without the colon,
// so :ano is filled from the key ano.
void Exec(const IDBConnectionPtr &connection, const QString &sql, const QVariantMap &params = {})
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->ExecSQL();
}

// First column of the first row, or an invalid QVariant when there are no rows; toInt then gives
// 0, so a caller can't tell a missing row from a stored zero.
QVariant First(const IDBConnectionPtr &connection, const QString &sql)
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
}

// The year's parameters and 1,000 properties copied from fixture property 1002 in district 9, a
// batch over them, calculated and emitted. Returns the batch id.
int32_t Prepare(const IDBConnectionPtr &connection)
{
    Exec(connection, "update tb_parametros set id_receita_iptu = 1, id_receita_tcl = 2, id_receita_tcc = 3, "
                     "id_receita_tip = 4, id_receita_tlp = 5");
    Exec(connection, "update tb_convenio set tipo = 'FEBRABAN'");
    // Constant formulas give each launch the same amounts: 120 of IPTU, 10 of TCL, 5 of TLP and
    // zero for the other two, 135 in all. The three due dates match the three instalments of the
    // rule inserted next.
    Exec(connection, "update tb_parametros_imovel_iptu set formula_vvt = 'VVT := 1000;', formula_vve = 'VVE := 500;', "
                     "formula_vvi = 'VVI := 1500;', formula_iptu = 'IPTU_VALOR := 120;', formula_tcl = 'TCL_VALOR := 10;', "
                     "formula_tcc = 'TCC_VALOR := 0;', formula_tip = 'TIP_VALOR := 0;', formula_tlp = 'TLP_VALOR := 5;', "
                     "data_vencimento_1a_parcela = '2024-03-10', data_vencimento_2a_parcela = '2024-04-10', "
                     "data_vencimento_3a_parcela = '2024-05-10' where data_exercicio = :ano",
         {{"ano", Exercicio}});
    // The range from 0 to 100000 takes in the total of 135, so each launch gets three instalments.
    // The DAM count at the end of Prepare depends on it.
    Exec(connection, "insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
                     "values (9001, :ano, 3, 0, 100000)",
         {{"ano", Exercicio}});
    // Looks up the id of a factor's item by its code, because the copies store the item id and not
    // the code.
    const auto item = [&](const char *fator, int cod) {
        return First(connection, QStringLiteral("select id_item from ti_fator_itens where fator = '%1' and cod_item = %2")
                                     .arg(QLatin1String(fator)).arg(cod))
            .toInt();
    };
    const int32_t naoIsentoIptu = item("FT_ISE_IPTU", 2), naoIsentoTsu = item("FT_ISE_TSU", 2), construido = item("FT_OCU", 3);
    TGenericDAO<TImovel> dao(true, connection);
    const std::shared_ptr<TImovel> modelo = TImovelVersoes::Atual(dao.Manager(), 1002);
    if (!modelo)
        throw std::runtime_error("the fixture has no property 1002");
    dao.StartTransaction();
    for (int i = 0; i < Properties; ++i) {
        // A fresh copy on each pass leaves the model untouched; the fields set below are the only
        // ones that differ from it.
        auto imovel = std::make_shared<TImovel>(*modelo);
        imovel->Id = 0;
        imovel->InscricaoDistrito = 9;
        imovel->InscricaoSetor = 1;
        // Block and lot together make each registration unique: i = 250 gives block 3, lot 51, and
        // the last, i = 999, gives block 10, lot 100.
        imovel->InscricaoQuadra = i / 100 + 1;
        imovel->InscricaoLote = i % 100 + 1;
        imovel->InscricaoUnidade = 0;
        imovel->FatorIsentoIptu = naoIsentoIptu;
        imovel->FatorIsentoTsu = naoIsentoTsu;
        imovel->FatorOcupacao = construido;
        TImovelVersoes::Incluir(dao.Manager(), imovel);
        // Empties the manager after the 500th and the 1,000th copy, so that it doesn't hold all
        // the inserted objects until the end. The transaction stays open across it.
        if (i % 500 == 499)
            dao.Manager().Clear();
    }
    // The commit must come before the runs: they read through connections of their own, which
    // can't see rows still uncommitted on this one.
    dao.Commit();
    // District 9 opens both groups of five numbers, which keeps the batch to the copies made above
    // and away from the fixture's other districts.
    const int32_t lote = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("BENCH"), Exercicio, QDate(2024, 3, 10), std::nullopt,
                                                              std::nullopt, std::nullopt, 9, 0, 0, 0, 0, 9, 999, 999, 999, 999);
    // Calculation first, then emission, which works on calculated launches. The wait after each
    // start keeps the second run from beginning before the first has ended.
    for (auto run : {0, 1}) {
        std::unique_ptr<TExecucaoLoteIPTU> execucao;
        if (run == 0)
            execucao = std::make_unique<TProcessadorIPTU>(lote);
        else
            execucao = std::make_unique<TEmissorIPTU>(lote);
        execucao->start();
        execucao->wait();
    }
    // The count has no batch filter, so it also relies on the fixture holding no DAMs of type 3
    // with a bar code. A run that stopped early shows up here as a number below 4,000.
    const int dams = First(connection, QStringLiteral("select count(*) from tb_dam where id_tipo_dam = 3 and codigo_barras is not null"))
                         .toInt();
    if (dams != Properties * 4)
        throw std::runtime_error("the batch was not emitted in full: " + std::to_string(dams) + " DAMs");
    return lote;
}

// The reference: blocks of one text and one bar code, four a page, from rows in memory.
std::unique_ptr<TReport> ReferenceReport(const IDBConnectionPtr &connection)
{
    // The block height decides how many fit: four of 69 take 276, which a page 297 high with
    // margins of 10 can hold (277), while a fifth can't. The page check in DamsFourPerPage needs
    // exactly four a page, so change height and margins with that in mind.
    static const char *json = R"({
      "format": 1, "name": "referencia", "title": "Blocos",
      "datasets": [ { "name": "Blocos", "fields": ["ID_DAM", "CODIGO_BARRAS"] } ],
      "pages": [ { "name": "Blocos", "margins": 10,
        "data": [ { "name": "Bloco", "dataset": "Blocos", "height": 69, "objects": [
          { "name": "Codigo", "left": 0, "top": 2, "width": 60, "height": 5, "text": "DAM [Blocos.ID_DAM]" },
          { "name": "Barras", "kind": "barcode", "left": 0, "top": 10, "width": 103.6, "height": 13,
            "value": "[Blocos.CODIGO_BARRAS]" } ] } ] } ] })";
    auto report = std::make_unique<TReport>(
        TReportTemplate::FromJson(QJsonDocument::fromJson(json).object(), QStringLiteral("referencia")));
    // The field names are in the same order as the select list and as the two values appended per
    // row below.
    TReportRows rows{{"ID_DAM", "CODIGO_BARRAS"}, {}};
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << QStringLiteral("select id_dam, codigo_barras from tb_dam where id_tipo_dam = 3 order by id_dam");
    query->Open();
    TDataSet &data = query->getDataset();
    // All rows are fetched before RecordCount is used as the loop's limit, so the loop covers the
    // whole result and not only what has been read so far.
    data.FetchAll();
    for (int r = 0; r < data.RecordCount(); ++r)
        rows.Rows << QVector<QVariant>{data.Value(r, 0), data.Value(r, 1)};
    // The name must equal the dataset's name in the template above, since that is how the rows
    // find their data band.
    report->SetRows(QStringLiteral("Blocos"), rows);
    return report;
}

void DamsFourPerPage(benchmark::State &state)
{
    // QApplication keeps references to argc and argv, so they are static and live as long as the
    // application object.
    static int argc = 1;
    static char name[] = "bench_iptu_dams";
    static char *argv[] = {name, nullptr};
    // Qt picks its platform plugin when the application object is constructed, so this has to come
    // first. A platform already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);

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
    GlobalContainer().RegisterFactory<IAccessControl>([] { return std::make_shared<TBenchAcesso>(); }, TLifetime::Singleton);
    // Hands each thread its own attachment and opens it on the first request. The path is captured
    // by value because the runs call this from other threads; the map entry is taken by reference
    // so that the new connection stays in the map for the next call.
    auto connectionOfThread = [path]() -> IDBConnectionPtr {
        thread_local std::map<QString, IDBConnectionPtr> connections;
        IDBConnectionPtr &connection = connections[path];
        if (!connection) {
            connection = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(path));
            connection->Connect();
        }
        return connection;
    };
    // Transient makes the container call the factory on every request, which is what selects the
    // calling thread's connection. A singleton would share the first thread's connection with the
    // runs.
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
    // The documents module is created before the launcher is used, with an empty set of images,
    // and is released again before the connection closes.
    CriarDmDocumentos(connection, [] { return TImagensDocumento(); });
    // Built once and outside the timing, so the reference figure holds no query time, while the
    // launcher's figure does.
    const std::unique_ptr<TReport> referencia = ReferenceReport(connection);

    for (auto _ : state) {
        int pages = 0, referencePages = 0;
        double querySeconds = 0, prepareSeconds = 0, pdfSeconds = 0;
        // The outer time spans all three steps, so it is slightly more than the sum of query_s,
        // prepare_s and pdf_s; pages_per_s is taken from it.
        const double seconds = SecondsOf([&] {
            TLancamentoRelatorio lancamento;
            querySeconds = SecondsOf([&] { lancamento = TFuncoesImovel::LancamentoDAMsIPTU({lote}, false, false, 0); });
            std::shared_ptr<const TPreparedReport> prepared;
            prepareSeconds = SecondsOf([&] { prepared = TFuncoesImovel::Preparar(lancamento); });
            pdfSeconds = SecondsOf([&] { prepared->WritePdf(dir.filePath(QStringLiteral("dams.pdf"))); });
            pages = prepared->PageCount();
        });
        state.counters["query_s"] = querySeconds;
        state.counters["prepare_s"] = prepareSeconds;
        state.counters["pdf_s"] = pdfSeconds;
        const double referenceSeconds = SecondsOf([&] {
            auto prepared = referencia->Prepare();
            prepared->WritePdf(dir.filePath(QStringLiteral("referencia.pdf")));
            referencePages = prepared->PageCount();
        });
        // 4,000 blocks at four a page make 1,000 pages, the same number as the properties. Unequal
        // counts would make the two rates incomparable, so the loop ends with an error; the
        // release and disconnect below still run.
        if (pages != Properties || referencePages != Properties) {
            state.SkipWithError(("unexpected page count " + std::to_string(pages) + " / " + std::to_string(referencePages)).c_str());
            break;
        }
        state.counters["pages_per_s"] = pages / seconds;
        state.counters["reference_pages_per_s"] = referencePages / referenceSeconds;
        // With equal page counts this comes down to the reference time over the launcher time: 20
        // s against a reference of 10 s gives 50 / 100 = 0.5.
        state.counters["ratio"] = (pages / seconds) / (referencePages / referenceSeconds);
    }
    // Linux gives ru_maxrss in kilobytes, hence the division by 1024. It is the highest value
    // since the process began and never goes down.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = usage.ru_maxrss / 1024.0;
    LiberarDmDocumentos();
    connection->Disconnect();
}

} // namespace

// A single pass is timed; the costly setup sits before the loop in the function and isn't
// repeated.
BENCHMARK(DamsFourPerPage)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
