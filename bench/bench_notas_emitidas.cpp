// "Relação de N.F. emitidas" over 5,000 generated invoices with two tax lines each (ISS and the
// licence fee), launched to its prepared pages and written to PDF, against the fewest statements
// that read the same rows, run bare in the same process: the invoice list, the tax lines of all
// those invoices in one statement, the total per revenue and the parameters row, every row read
// and nothing laid out. The summary gives both times and their ratio, best of the runs.
#include "KlvFixture.h"
#include "TestDatabase.h"

#include "UDMDocumentos.h"
#include "UFuncoes.h"
#include "UFuncoes.Relatorios.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Tarvik;

namespace {

constexpr int Notas = 5000;
const QDate Inicio(2024, 6, 1);
const QDate Fim(2024, 6, 30);

double SecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TBenchNotas {
    QTemporaryDir Dir;
    IDBConnectionPtr Connection;
    std::vector<double> Relatorio, Consultas;
};

TBenchNotas &Base()
{
    static TBenchNotas *base = [] {
        auto *b = new TBenchNotas;
        const QString path = b->Dir.filePath(QStringLiteral("notas.fdb"));
        CopyKlvFixture(path);
        {
            auto sql = TTestFirebirdDatabase::SqlConnectionTo(path);
            TFireDacQuery::ExecuteRaw(
                *sql, QStringLiteral(
                          "execute block as declare i integer = 0; declare v numeric(15,2); begin "
                          "while (i < %1) do begin v = 100 + mod(i * 37, 9000); "
                          "insert into tb_nota_fiscal (id_nota_fiscal, codigo_automatico, nota_serie, data_lancamento, "
                          "data_vencimento, id_prestador, id_tomador, id_servico, qtd_emitida, tipo_recibo, valor_total, "
                          "valor_base_calculo, iss_id, iss_tipo_valor, iss_base_calculo, iss_referencia, iss_valor, taxa_id, "
                          "taxa_tipo_valor, taxa_base_calculo, taxa_referencia, taxa_valor, status) values (1000 + :i, "
                          "300000000 + :i, '001', dateadd(mod(:i, 30) day to date '2024-06-01'), date '2024-07-10', "
                          "2 - mod(:i, 2), 1, 1 + mod(:i, 2), 0, 'B', :v, :v, 6, 'I', :v, 5, :v * 0.05, 7, 'V', 80, 80, 80, 'E'); "
                          "i = i + 1; end end")
                          .arg(Notas));
        }
        auto connectionOfThread = [path]() -> IDBConnectionPtr {
            thread_local std::map<QString, IDBConnectionPtr> connections;
            IDBConnectionPtr &connection = connections[path];
            if (!connection) {
                connection = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(path));
                connection->Connect();
            }
            return connection;
        };
        GlobalContainer().RegisterFactory<IDBConnection>(connectionOfThread, TLifetime::Transient);
        TFuncoes::SetConnectionProvider(connectionOfThread);
        TUsuarioLogado::Definir(QStringLiteral("BENCH"));
        b->Connection = connectionOfThread();
        CriarDmDocumentos(b->Connection, [] { return TImagensDocumento(); });
        TFuncoesRelatorios::RegistrarFuncoesRelatorios();
        return b;
    }();
    return *base;
}

int ReadAll(IQueryPtr &AQuery)
{
    AQuery->Open();
    TDataSet &dados = AQuery->getDataset();
    dados.FetchAll();
    int lidos = 0;
    for (int r = 0; r < dados.RecordCount(); ++r)
        for (int c = 0; c < dados.FieldCount(); ++c)
            lidos += !dados.Value(r, c).isNull();
    return lidos;
}

// The report's own data set statements, each run and read whole.
void ConsultasSomente(TBenchNotas &ABase)
{
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("notas_emitidas")).Template();
    TLancamentoRelatorio total;
    TFuncoesRelatorios::AbrirTotalReceitas(total, QString());

    IQueryPtr parametros = TFireDacQuery::New(ABase.Connection);
    parametros->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frParametros"))].Sql});
    ReadAll(parametros);

    // The invoices, then every tax line of the same invoices in one statement.
    for (const QString &sql : {TFuncoesRelatorios::SqlNotasEmitidas(QString(), QStringLiteral("n.data_lancamento, n.codigo_automatico")),
                               TFuncoesRelatorios::SqlNotasEmitidasReceitas(QString())}) {
        IQueryPtr consulta = TFireDacQuery::New(ABase.Connection);
        consulta->SetSQL(QStringList{sql});
        consulta->setParamValue(QStringLiteral("data1"), Inicio);
        consulta->setParamValue(QStringLiteral("data2"), Fim);
        ReadAll(consulta);
    }

    IQueryPtr totais = TFireDacQuery::New(ABase.Connection);
    totais->SetSQL(QStringList{total.Consultas.value(QStringLiteral("frxNotasEmitidasTotalReceitas"))});
    totais->setParamValue(QStringLiteral("data1"), Inicio);
    totais->setParamValue(QStringLiteral("data2"), Fim);
    ReadAll(totais);
}

void BM_NotasEmitidasParaPdf(benchmark::State &state)
{
    TBenchNotas &base = Base();
    QTemporaryDir dir;
    int paginas = 0;
    std::unique_ptr<TReportPreview> previa; // the launcher still zooms it after the hook
    for (auto _ : state) {
        // The launch as the menu runs it; the preview writes its pages to PDF and goes.
        TReportPreview::TShowHook anterior = TReportPreview::SetShowHook([&](TReportPreview *APreview) {
            APreview->Report().WritePdf(dir.filePath(QStringLiteral("notas.pdf")));
            paginas = APreview->PageCount();
            previa.reset(APreview);
        });
        const double segundos = SecondsOf([] { TFuncoesRelatorios::ImprimirNotasEmitidas(Inicio, Fim); });
        TReportPreview::SetShowHook(anterior);
        base.Relatorio.push_back(segundos);
        state.SetIterationTime(segundos);
    }
    state.counters["paginas"] = paginas;
}
BENCHMARK(BM_NotasEmitidasParaPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NotasEmitidasConsultas(benchmark::State &state)
{
    TBenchNotas &base = Base();
    for (auto _ : state) {
        const double segundos = SecondsOf([&] { ConsultasSomente(base); });
        base.Consultas.push_back(segundos);
        state.SetIterationTime(segundos);
    }
}
BENCHMARK(BM_NotasEmitidasConsultas)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const TBenchNotas &base = Base();
    if (!base.Relatorio.empty() && !base.Consultas.empty()) {
        const double relatorio = *std::min_element(base.Relatorio.begin(), base.Relatorio.end());
        const double consultas = *std::min_element(base.Consultas.begin(), base.Consultas.end());
        std::printf("Notas emitidas (%d notas, duas receitas cada): relatório em PDF %.3f s, consultas sozinhas %.3f s, "
                    "razão %.2f\n",
                    Notas, relatorio, consultas, relatorio / consultas);
    }
    return 0;
}
