// The IPTU runs over a batch of 10,000 generated properties, beside two references measured in the
// same process on the same database:
// - CalculationRun: the calculation run; the same work written by hand (the same selects and
//   updates per launch, prepared once, one transaction per launch, the values from the same
//   formula objects); and the bare commit rate (10,000 transactions that each update one launch
//   row). Reports launches_per_s, reference_per_s, commits_per_s, ratio = launches_per_s /
//   commits_per_s, vs_reference = launches_per_s / reference_per_s, prepares (statements the
//   client prepared during the run) and prepares_per_statement (the most times one text was).
// - EmissionRun: the emission run over the calculated batch (DAMs with their bar codes) and the
//   bare commit rate: emitted_per_s, commits_per_s, ratio.
// forced_writes is 1 when the database file is written through on every commit.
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
#include "UEmissorIPTU.h"
#include "UFormulaIPTU.h"
#include "UProcessadorIPTU.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.Driver.h"
#include "Tarvik.Utils.Money.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>

using namespace Tarvik;

namespace {

// Each benchmark opens its own temporary database through Open, which registers the services,
// fills in the properties through Prepare and leaves the batch id in TBenchDatabase. RunBatch then
// drives a run on its thread and reports how it ended, while the benchmark counts the launches in
// the status the run should leave. Only after the run has been timed do the references work on the
// same launch rows, straight through QSqlQuery on the main thread's connection. The calculation
// must come before the emission, so EmissionRun does it as untimed setup.
constexpr int Properties = 10000;
// Serves both as the key of the year's parameters and rules and as the date of the batch.
const QDate Exercicio(2024, 1, 1);

// The container needs an application controller; this one only answers that it is a desktop
// application.
class TBenchController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Measures elapsed time, not processor time, which matters here because most of the work happens
// on a run's thread or in the database while the caller waits.
double SecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns an invalid QVariant when the query finds nothing, so a count or id read with toInt
// becomes 0. The parameters are named, without the colon in the key.
QVariant First(const IDBConnectionPtr &connection, const QString &sql, const QVariantMap &params = {})
{
    IQueryPtr query = TFireDacQuery::New(connection);
    query->SQL() << sql;
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        query->setParamValue(p.key(), p.value());
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
}

// For single statements with named parameters, used in the setup. The measured loops use the other
// overload, which binds by position to a statement already prepared.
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
    // ReferenceSeconds dereferences these five ids without testing them, so they must be filled in
    // before it runs.
    Exec(connection, "update tb_parametros set id_receita_iptu = 1, id_receita_tcl = 2, id_receita_tcc = 3, "
                     "id_receita_tip = 4, id_receita_tlp = 5");
    // The IPTU and TCL values have three decimals, so the truncation of each amount has something
    // to cut off. The total stays near 95, well inside the instalment rule below.
    Exec(connection, "update tb_parametros_imovel_iptu set formula_vvt = 'VVT := 1000;', formula_vve = 'VVE := "
                     "500;', formula_vvi = 'VVI := 1500;', formula_iptu = 'IPTU_VALOR := 79.999;', formula_tcl = "
                     "'TCL_VALOR := 10.129;', formula_tcc = 'TCC_VALOR := 0;', formula_tip = 'TIP_VALOR := 0;', "
                     "formula_tlp = 'TLP_VALOR := 5;' where data_exercicio = :ano",
         {{"ano", Exercicio}});
    // One rule that covers every total from 0 to 100000, so the calculation finds three
    // instalments for each launch.
    Exec(connection, "insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, "
                     "valor_iptu_maximo) values (9001, :ano, 3, 0, 100000)",
         {{"ano", Exercicio}});
    // Gives the item id as a QVariant; it is turned into a number where it is assigned to the
    // copies.
    auto item = [&](const char *fator, int cod) {
        return First(connection, "select id_item from ti_fator_itens where fator = :f and cod_item = :c",
                     {{"f", fator}, {"c", cod}});
    };

    TGenericDAO<TImovel> dao(true, connection);
    // The current version of property 1002 serves as the pattern: its remaining fields are carried
    // over unchanged into every copy.
    const std::shared_ptr<TImovel> modelo = TImovelVersoes::Atual(dao.Manager(), 1002);
    if (!modelo)
        throw std::runtime_error("the fixture has no property 1002");
    const QVariant naoIsentoIptu = item("FT_ISE_IPTU", 2);
    const QVariant naoIsentoTsu = item("FT_ISE_TSU", 2);
    const QVariant construido = item("FT_OCU", 3);
    // One transaction around all the inserts avoids paying for 10,000 commits during the setup.
    dao.StartTransaction();
    for (int i = 0; i < Properties; ++i) {
        auto imovel = std::make_shared<TImovel>(*modelo);
        imovel->Id = 0;
        imovel->InscricaoDistrito = 9;
        imovel->InscricaoSetor = 1;
        // 100 lots per block keep the registrations distinct: i = 1234 gives block 13, lot 35, and
        // the last copy is block 100, lot 100.
        imovel->InscricaoQuadra = i / 100 + 1;
        imovel->InscricaoLote = i % 100 + 1;
        imovel->InscricaoUnidade = 0;
        imovel->FatorIsentoIptu = naoIsentoIptu.toInt();
        imovel->FatorIsentoTsu = naoIsentoTsu.toInt();
        imovel->FatorOcupacao = construido.toInt();
        TImovelVersoes::Incluir(dao.Manager(), imovel);
        // Every 500 inserts, 20 times in all, the manager lets go of its objects, so its size
        // doesn't grow with the number of properties.
        if (i % 500 == 499)
            dao.Manager().Clear();
    }
    // Must precede the batch's use by the runs, whose threads read through separate connections
    // and see committed rows only.
    dao.Commit();
    return TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("BENCH"), Exercicio, QDate(2024, 3, 10),
                                                std::nullopt, std::nullopt, std::nullopt, 9, 0, 0, 0, 0, 9, 999,
                                                999, 999, 999);
}

// The registrations, the thread connections and the database of one benchmark.
struct TBenchDatabase {
    // Declared before Connection and therefore destroyed after it; the folder and the database
    // file in it are removed with this member.
    QTemporaryDir Dir;
    // The main thread's connection, used for the setup, the checks and the references. The runs
    // don't share it.
    IDBConnectionPtr Connection;
    int32_t Lote = 0;
};

// Prepares everything a benchmark needs before its loop. On false the error has already been
// passed to the state, and the caller only has to return.
bool Open(TBenchDatabase &db, benchmark::State &state)
{
    // One application object serves both benchmarks, as Qt allows just one per process; it refers
    // to argc and argv, so these are static as well.
    static int argc = 1;
    static char name[] = "bench_iptu_runs";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);

    const QString path = db.Dir.filePath(QStringLiteral("iptu.fdb"));
    CopyKlvFixture(path);
    // A static initialiser runs once per process, so the second benchmark doesn't register the
    // entities and classes again. What depends on the database path is registered below on each
    // call.
    static const bool registered = [] {
        RegisterKlvEntities();
        DesktopMapping();
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        return true;
    }();
    (void)registered;
    GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TBenchController>(); },
                                                              TLifetime::Singleton);
    // Each thread its own attachment, as the desktop's connection manager hands them out.
    auto connectionOfThread = [path]() -> IDBConnectionPtr {
        // Keyed by path as well as by thread, because the main thread runs both benchmarks: with
        // one connection per thread, the second would get the first one's closed connection to
        // another file.
        thread_local std::map<QString, IDBConnectionPtr> connections;
        // A reference into the map, so the assignment below stores the connection for the thread's
        // later calls.
        IDBConnectionPtr &connection = connections[path];
        if (!connection) {
            connection = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(path));
            connection->Connect();
        }
        return connection;
    };
    // Replaces the factory on each Open, since the lambda holds the new database's path. Transient
    // means that each request runs the lambda and gets the connection of the thread that asks.
    GlobalContainer().RegisterFactory<IDBConnection>(connectionOfThread, TLifetime::Transient);
    TFuncoes::SetConnectionProvider(connectionOfThread);
    TUsuarioLogado::Definir(QStringLiteral("BENCH"));

    db.Connection = connectionOfThread();
    // Turns a failed setup into a skipped benchmark with the error's text, rather than letting the
    // exception end the whole program.
    try {
        db.Lote = Prepare(db.Connection);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return false;
    }
    return true;
}

// Runs a run of the batch on its own thread; the text of its first error, empty when it finished.
template <class TRun>
QString RunBatch(int32_t lote)
{
    // Starting from the initial message type means that a run that sends no message at all is
    // reported as unfinished.
    TProcessadorTipoMensagem last = TProcessadorTipoMensagem::pmProcessamentoIniciado;
    QString problem;
    TRun run(lote);
    // The callback writes to local variables by reference, so it must not be called after this
    // function returns; the wait below ensures that the thread has ended by then.
    run.setNotifyProc([&](TProcessadorTipoMensagem tipo, int32_t, const QString &message, const TIptuLancamento *,
                          int32_t) {
        last = tipo;
        // Keeps the first error only, as later ones are often its consequences.
        if ((tipo == TProcessadorTipoMensagem::pmErroLancamento || tipo == TProcessadorTipoMensagem::pmErroParametro) &&
            problem.isEmpty())
            problem = message;
    });
    run.start();
    run.wait();
    // Covers a run that stopped without an error message, so the caller never mistakes an empty
    // text for success.
    if (last != TProcessadorTipoMensagem::pmProcessamentoFinalizado && problem.isEmpty())
        problem = QStringLiteral("the run did not finish");
    // The last message decides: errors of single launches are dropped if the run still reached its
    // end. That is why the benchmarks also count the launches by status.
    return last == TProcessadorTipoMensagem::pmProcessamentoFinalizado ? QString() : problem;
}

// The ids are read into memory ahead of the references, so that their timed loops contain no
// listing query. No order is asked for.
std::vector<int> LaunchIds(const IDBConnectionPtr &connection, int32_t lote)
{
    std::vector<int> ids;
    IQueryPtr list = TFireDacQuery::New(connection);
    list->SQL() << QStringLiteral("select id_lancamento from tb_iptu_lancamentos where id_lote = :l");
    list->setParamValue(QStringLiteral("l"), lote);
    list->Open();
    // The dataset is held by reference and moved with Next; Fields reads from its current row.
    for (auto &rows = list->getDataset(); !rows.Eof(); rows.Next())
        ids.push_back(list->Fields()[0].Value().toInt());
    list->Close();
    return ids;
}

// Forward-only has to be set before the statement is prepared; it spares the client from caching
// rows that are read just once. A statement that can't be prepared raises the driver's text.
QSqlQuery Prepared(QSqlDatabase &database, const QString &sql)
{
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw std::runtime_error(query.lastError().text().toStdString());
    return query;
}

// Binds the values to the question marks in order, starting at 0, and executes the statement
// without preparing it again. The list must have one value per mark; an empty list just executes.
void Exec(QSqlQuery &query, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
}

// The bare commit rate: one launch row updated per transaction, the update prepared once (the
// connection keeps its statements across transactions, as the runs' connections do).
double CommitsPerSecond(const IDBConnectionPtr &connection, const std::vector<int> &ids)
{
    // Goes below the adapter to the SQL connection, since the references use QSqlQuery directly.
    TSqlConnection &sql = RequireFireDacAdapter(connection).Connection();
    // Without this the prepared update wouldn't be kept past the first commit, and the figure
    // would include preparing it again. It is switched off again after the timing.
    SetKeepStatements(sql, true);
    const double seconds = SecondsOf([&] {
        // Declared inside the timed block, so its one preparation is part of the time, and the
        // query is gone before the keeping of statements is switched off.
        QSqlQuery update =
            Prepared(sql.Database(), "update tb_iptu_lancamentos set status_usuario = ? where id_lancamento = ?");
        for (int id : ids) {
            // Start, one small update and commit make up the least a run can do per launch with a
            // transaction each, which makes this the yardstick for ratio.
            connection->StartTransaction();
            Exec(update, {QStringLiteral("BENCH"), id});
            connection->Commit();
        }
    });
    SetKeepStatements(sql, false);
    return ids.size() / seconds;
}

// Declared ahead for ReferencePerSecond, which switches the keeping of statements on around it and
// turns the seconds into a rate.
double ReferenceSeconds(const IDBConnectionPtr &connection, QSqlDatabase &database, int32_t lote,
                        const std::vector<int> &ids);

// The calculation of the batch written by hand: the same reads and writes per launch, each
// statement prepared once, one transaction per launch, the values from the same formulas.
double ReferencePerSecond(const IDBConnectionPtr &connection, int32_t lote, const std::vector<int> &ids)
{
    TSqlConnection &sql = RequireFireDacAdapter(connection).Connection();
    SetKeepStatements(sql, true);
    const double seconds = ReferenceSeconds(connection, sql.Database(), lote, ids);
    SetKeepStatements(sql, false);
    return ids.size() / seconds;
}

// Loads the parameters, formula objects and instalment rules first and leaves them out of the
// returned seconds. The time covers preparing the statements and then, per launch, two reads, two
// updates and the commit. It may follow a run over the same launches, because it finds them by id
// and not by status.
double ReferenceSeconds(const IDBConnectionPtr &connection, QSqlDatabase &database, int32_t lote,
                        const std::vector<int> &ids)
{
    const auto dao = std::make_shared<TGenericDAO<>>(true, connection);
    // Holds the batch's date, which is the key for finding the year's parameters.
    const auto lotes = First(connection, "select data_exercicio from tb_iptu_lotes where id_lote = :l", {{"l", lote}});
    const auto parametros = dao->Manager().Find<TParametroIptu>(lotes.toDate());
    const auto parametro = dao->Manager().CreateCriteria<TParametro>().Take(1).UniqueResult();
    // One context is shared by all eight formula objects, as they are evaluated together for each
    // launch.
    const auto contexto = std::make_shared<TContextoCalculoIPTU>();
    // The order is relied on further down: values, memories and texts share these indexes, 3 is
    // the IPTU and 4 to 7 are the fees. A change here must be made in texts and in the update's
    // value list too.
    const char *const kinds[] = {"vvt", "vve", "vvi", "iptu", "tcl", "tcc", "tip", "tlp"};
    const QString texts[] = {parametros->FormulaVvt, parametros->FormulaVve,  parametros->FormulaVvi,
                             parametros->FormulaIptu, parametros->FormulaTcl, parametros->FormulaTcc,
                             parametros->FormulaTip, parametros->FormulaTlp};
    std::unique_ptr<TFormulaIPTU> formulas[8];
    // The formula objects are created once and reused for every launch, so the loop measures
    // evaluating them and not building them.
    for (int k = 0; k < 8; ++k) {
        formulas[k] = TFormulaIPTU::FormulaFactory(QString::fromLatin1(kinds[k]), dao, contexto);
        formulas[k]->setParametros(parametros);
        formulas[k]->setFormula(texts[k]);
    }
    const auto regras = dao->Manager()
                            .CreateCriteria<TIptuRegraParcela>()
                            .Add(TExpression::Eq<&TIptuRegraParcela::Data>(parametros->DataExercicio))
                            .List();
    // Taken once, so all launches get the same status time and the loop doesn't read the clock.
    const QDateTime now = QDateTime::currentDateTime();
    // A year without a minimum counts as 0, which switches the minimum off for positive amounts.
    const double minimo = parametros->ValorMinimoIptu.value_or(0);

    const double seconds = SecondsOf([&] {
        // The whole rows, as the run reads them.
        QSqlQuery launch = Prepared(database, "select * from tb_iptu_lancamentos where id_lancamento = ?");
        QSqlQuery property = Prepared(database, "select * from tb_imovel where id = ?");
        // Reads every column and not just the few needed, so that fetching and converting a whole
        // row is part of the cost.
        auto readRow = [](QSqlQuery &query) {
            QVariantList row;
            for (int c = 0, n = query.record().count(); c < n; ++c)
                row << query.value(c);
            return row;
        };
        // Finds the column's position from a query that returns no rows but still describes its
        // columns, so the launch loop can use a plain index.
        const int idImovelColumn = [&] {
            QSqlQuery q = Prepared(database, "select * from tb_iptu_lancamentos where 1 = 0");
            Exec(q, {});
            return q.record().indexOf(QStringLiteral("ID_IMOVEL"));
        }();
        // Receives the code just read from the same property, so the write costs what an update
        // costs but leaves the value as it was.
        QSqlQuery webCode = Prepared(database, "update tb_imovel set senha_web = ? where codigo = ?");
        // Has 39 question marks, the last of them the launch id; the list given to Exec in the
        // loop follows them one by one. A column added here needs its value at the same place
        // there.
        QSqlQuery update = Prepared(
            database,
            "update tb_iptu_lancamentos set sequencial_processamento = ?, isento_iptu = ?, isento_tsu = ?, "
            "vvt_valor = ?, vvt_formula = ?, vvt_variaveis = ?, vve_valor = ?, vve_formula = ?, vve_variaveis = ?, "
            "vvi_valor = ?, vvi_formula = ?, vvi_variaveis = ?, iptu_valor_original = ?, iptu_formula = ?, "
            "iptu_variaveis = ?, iptu_valor = ?, tcl_valor = ?, tcl_formula = ?, tcl_variaveis = ?, tcc_valor = ?, "
            "tcc_formula = ?, tcc_variaveis = ?, tip_valor = ?, tip_formula = ?, tip_variaveis = ?, tlp_valor = ?, "
            "tlp_formula = ?, tlp_variaveis = ?, iptu_id = ?, tcl_id = ?, tcc_id = ?, tip_id = ?, tlp_id = ?, "
            "iptu_valor_total = ?, qtd_parcelas = ?, status = ?, status_datahora = ?, status_usuario = ?, "
            "status_motivo = null where id_lancamento = ?");
        for (int id : ids) {
            // The reads belong to the transaction too, so each launch is loaded, calculated and
            // saved as one unit.
            connection->StartTransaction();
            Exec(launch, {id});
            if (!launch.next())
                throw std::runtime_error("launch not found");
            const QVariantList launchRow = readRow(launch);
            const int idImovel = launchRow[idImovelColumn].toInt();
            Exec(property, {idImovel});
            if (!property.next())
                throw std::runtime_error("property not found");
            const QVariantList propertyRow = readRow(property);
            const QSqlRecord columns = property.record();
            // Only the id, the code and the two exemption factors are filled in. That is enough
            // because the formulas set in Prepare are constants and read nothing from the
            // property.
            auto imovel = std::make_shared<TImovel>();
            imovel->Id = idImovel;
            imovel->Codigo = propertyRow[columns.indexOf(QStringLiteral("CODIGO"))].toInt();
            imovel->FatorIsentoIptu = propertyRow[columns.indexOf(QStringLiteral("FATOR_ISENTO_IPTU"))].toInt();
            imovel->FatorIsentoTsu = propertyRow[columns.indexOf(QStringLiteral("FATOR_ISENTO_TSU"))].toInt();
            Exec(webCode, {propertyRow[columns.indexOf(QStringLiteral("SENHA_WEB"))], imovel->Codigo});

            double values[8];
            QString memories[8];
            // The text of variables and values is taken right after each calculation, while the
            // formula object still holds this property's results.
            for (int k = 0; k < 8; ++k) {
                values[k] = formulas[k]->Calcular(imovel);
                memories[k] = formulas[k]->VariaveisEValores();
            }
            // Each amount is truncated by itself before the sum, so the total is made of the same
            // amounts that are stored.
            const double iptuOriginal = TMoney::Truncate(values[3]);
            // The minimum replaces a smaller tax: with a minimum of 100, an original of 80 becomes
            // 100, while 120 stays. The original is stored beside it in its own column.
            const double iptu = minimo > iptuOriginal ? TMoney::Truncate(minimo) : iptuOriginal;
            const double fees[4] = {TMoney::Truncate(values[4]), TMoney::Truncate(values[5]),
                                    TMoney::Truncate(values[6]), TMoney::Truncate(values[7])};
            const double total = TMoney::Round(iptu + fees[0] + fees[1] + fees[2] + fees[3]);
            // Stays 0 when no rule covers the total; when several do, the last in the list wins.
            // Here a total near 95 falls in the single range of Prepare and gives 3.
            int parcelas = 0;
            for (const auto &regra : regras)
                if (regra->ValorIptuMinimo <= total && total <= regra->ValorIptuMaximo)
                    parcelas = regra->QtdParcelas;
            // The values follow the order of the update's question marks. A total no higher than
            // the minimum is written with 0 instalments whatever the rule says; with a minimum of
            // 0, a total near 95 keeps its 3.
            Exec(update, {1, "N", "N", values[0], texts[0], memories[0], values[1], texts[1], memories[1], values[2],
                          texts[2], memories[2], iptuOriginal, texts[3], memories[3], iptu, fees[0], texts[4],
                          memories[4], fees[1], texts[5], memories[5], fees[2], texts[6], memories[6], fees[3],
                          texts[7], memories[7], *parametro->IdReceitaIptu, *parametro->IdReceitaTcl,
                          *parametro->IdReceitaTcc, *parametro->IdReceitaTip, *parametro->IdReceitaTlp, total,
                          total <= minimo ? 0 : parcelas, "P", now, "BENCH", id});
            connection->Commit();
        }
    });
    return seconds;
}

// Times the run first, on launches not yet calculated, and the two references afterwards, since
// they rewrite the same rows.
void CalculationRun(benchmark::State &state)
{
    TBenchDatabase db;
    if (!Open(db, state))
        return;
    const IDBConnectionPtr &connection = db.Connection;

    for (auto _ : state) {
        // Clears what the setup prepared, so the counts belong to the run alone.
        TFirebirdDriver::ResetPrepareCounts();
        QString problem;
        const double runSeconds = SecondsOf([&] { problem = RunBatch<TProcessadorIPTU>(db.Lote); });
        // Copied at once, before the check below and the references prepare statements of their
        // own.
        const QHash<QString, int> prepares = TFirebirdDriver::PrepareCounts();
        const int processed = First(connection, "select count(*) from tb_iptu_lancamentos where id_lote = :l and "
                                                "status = 'P'",
                                    {{"l", db.Lote}})
                                  .toInt();
        // Both tests are needed: a run can reach its end and still have left single launches in
        // error, which only the count of status P reveals.
        if (!problem.isEmpty() || processed != Properties) {
            state.SkipWithError(("run incomplete: " + problem).toUtf8().constData());
            return;
        }
        const std::vector<int> ids = LaunchIds(connection, db.Lote);
        const double referencePerSecond = ReferencePerSecond(connection, db.Lote, ids);
        const double commitsPerSecond = CommitsPerSecond(connection, ids);

        const double launchesPerSecond = Properties / runSeconds;
        // The sum shows how much was prepared in all and the maximum whether a text was prepared
        // repeatedly: counts of 1, 1 and 4 give 6 and 4.
        int total = 0, most = 0;
        for (const int count : prepares) {
            total += count;
            most = std::max(most, count);
        }
        state.counters["launches_per_s"] = launchesPerSecond;
        state.counters["reference_per_s"] = referencePerSecond;
        state.counters["commits_per_s"] = commitsPerSecond;
        // The share of the bare commit rate that the run achieves: 500 launches against 2,000
        // commits per second give 0.25.
        state.counters["ratio"] = launchesPerSecond / commitsPerSecond;
        state.counters["vs_reference"] = launchesPerSecond / referencePerSecond;
        state.counters["prepares"] = total;
        state.counters["prepares_per_statement"] = most;
        // Read from Firebird's monitoring table, because the commit rates depend heavily on
        // whether each commit waits for the disk.
        state.counters["forced_writes"] = First(connection, "select mon$forced_writes from mon$database").toInt();
    }
    connection->Disconnect();
}

// The calculation is done here as setup, outside the loop, as the emission needs calculated
// launches.
void EmissionRun(benchmark::State &state)
{
    TBenchDatabase db;
    if (!Open(db, state))
        return;
    const IDBConnectionPtr &connection = db.Connection;
    try {
        // The agreement of the fixture gets bar codes; the year its instalment dates.
        Exec(connection, "update tb_convenio set tipo = 'FEBRABAN'");
        // The due dates go in before the runs because Prepare doesn't set them in this benchmark,
        // and the emitted DAMs need them.
        Exec(connection, "update tb_parametros_imovel_iptu set data_vencimento_1a_parcela = '2024-03-10', "
                         "data_vencimento_2a_parcela = '2024-04-10', data_vencimento_3a_parcela = '2024-05-10' "
                         "where data_exercicio = :ano",
             {{"ano", Exercicio}});
        const QString problem = RunBatch<TProcessadorIPTU>(db.Lote);
        if (!problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
        return;
    }

    for (auto _ : state) {
        QString problem;
        const double runSeconds = SecondsOf([&] { problem = RunBatch<TEmissorIPTU>(db.Lote); });
        // Status E marks an emitted launch, so this count must reach the full number of
        // properties.
        const int emitted = First(connection, "select count(*) from tb_iptu_lancamentos where id_lote = :l and "
                                              "status = 'E'",
                                  {{"l", db.Lote}})
                                .toInt();
        // Counts over the whole table, not just this batch. The test below asks for at least one
        // bar code per launch and leaves the exact number of DAMs open.
        const int barCodes = First(connection, "select count(*) from tb_dam where id_tipo_dam = 3 and "
                                               "codigo_barras is not null")
                                 .toInt();
        if (!problem.isEmpty() || emitted != Properties || barCodes < Properties) {
            state.SkipWithError(("run incomplete: " + problem).toUtf8().constData());
            return;
        }
        // The list of ids is read before the call begins, and so outside its timing. The updates
        // touch only the status user and leave the emitted status in place.
        const double commitsPerSecond = CommitsPerSecond(connection, LaunchIds(connection, db.Lote));
        const double emittedPerSecond = Properties / runSeconds;
        state.counters["emitted_per_s"] = emittedPerSecond;
        state.counters["commits_per_s"] = commitsPerSecond;
        state.counters["ratio"] = emittedPerSecond / commitsPerSecond;
    }
    // Closes the main thread's attachment before the temporary folder with the database is removed
    // at the end of the function.
    connection->Disconnect();
}

} // namespace

// One iteration each, because a run changes the status of the batch's launches and a second pass
// wouldn't start from the same state.
BENCHMARK(CalculationRun)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(EmissionRun)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
