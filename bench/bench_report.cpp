// A 500-page listing (50 rows a page, "Página: n de m") from rows in memory to PDF through the band
// engine, against a plain program drawing the same texts with QPainter into a QPdfWriter at
// 1200 dpi, fonts at their point size, no scaled painter. The engine is timed in its two steps
// (prepare, PDF) and whole in the same run; the summary at the end pairs each engine run with a
// plain one made next to it (BM_EngineAgainstPlain) and gives pages per second of both and the
// ratios, best, median and worst.
//
// BM_ReportEngine5000Pages prepares and writes a 5,000-page listing and reports the process's peak
// resident memory: run it alone (--benchmark_filter=5000) so that nothing else raised that peak.
#include "ReportBenchSupport.h"
#include "Tarvik.Report.Engine.h"

#include <QFont>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Tarvik;

namespace {

constexpr int RowsPerPage = 50;
constexpr int Pages = 500;

std::shared_ptr<TReportTemplate> listing()
{
    static const char *json = R"({
      "format": 1, "name": "bench", "title": "Listagem",
      "datasets": [ { "name": "Itens", "fields": ["CODIGO", "NOME", "DATA", "VALOR"] } ],
      "pages": [ { "name": "Lista", "margins": 10,
        "pageHeader": { "name": "Cabecalho", "height": 10, "objects": [
          { "name": "Titulo", "left": 0, "top": 0, "width": 120, "height": 8, "text": "Listagem de lançamentos",
            "font": { "size": 14, "bold": true } },
          { "name": "Paginas", "left": 130, "top": 0, "width": 60, "height": 5, "align": "right",
            "text": "Página: [Page] de [TotalPages]" } ] },
        "data": [ { "name": "Linha", "dataset": "Itens", "height": 5.3, "objects": [
          { "name": "Codigo", "left": 0, "top": 0, "width": 20, "height": 5, "text": "[Itens.CODIGO]",
            "format": { "number": "000000" }, "font": { "family": "mono", "size": 9 } },
          { "name": "Nome", "left": 20, "top": 0, "width": 100, "height": 5, "text": "[Itens.NOME]", "font": { "size": 9 } },
          { "name": "Data", "left": 120, "top": 0, "width": 30, "height": 5, "text": "[Itens.DATA]",
            "format": { "date": "dd/mm/yyyy" }, "font": { "size": 9 } },
          { "name": "Valor", "left": 150, "top": 0, "width": 40, "height": 5, "align": "right", "text": "[Itens.VALOR]",
            "format": { "number": "#,0.00" }, "font": { "size": 9 } } ] } ],
        "pageFooter": { "name": "Rodape", "height": 5, "objects": [
          { "name": "Sistema", "left": 0, "top": 0, "width": 190, "height": 5, "text": "Sistema de Tributação",
            "align": "center", "font": { "size": 7 } } ] } } ] })";
    return TReportTemplate::FromJson(QJsonDocument::fromJson(json).object(), QStringLiteral("bench"));
}

std::unique_ptr<TReport> listingOf(int pages)
{
    auto report = std::make_unique<TReport>(listing());
    const int count = pages * RowsPerPage;
    TReportRows rows{{"CODIGO", "NOME", "DATA", "VALOR"}, {}};
    rows.Rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows.Rows << QVector<QVariant>{i, QStringLiteral("Contribuinte número %1 da silva").arg(i),
                                       QDate(2024, 1, 1).addDays(i % 365), 12.34 * (i % 1000)};
    report->SetRows(QStringLiteral("Itens"), rows);
    return report;
}

TReport &report()
{
    static std::unique_ptr<TReport> instance = listingOf(Pages);
    return *instance;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct TEngineRun {
    double Prepare = 0, Pdf = 0, Whole = 0;
    int Pages = 0;
};

TEngineRun engineRun(const QString &path)
{
    TEngineRun run;
    const auto start = std::chrono::steady_clock::now();
    auto prepared = report().Prepare();
    run.Prepare = secondsSince(start);
    const auto writing = std::chrono::steady_clock::now();
    prepared->WritePdf(path);
    run.Pdf = secondsSince(writing);
    run.Whole = secondsSince(start);
    run.Pages = prepared->PageCount();
    return run;
}

// The plain drawing of the same pages (ReportBenchSupport.h), from a report prepared outside the timing.
ReportBench::TPlainDrawing plainDrawing()
{
    return ReportBench::TPlainDrawing(report().Prepare());
}

void BM_PlainPainterToPdf(benchmark::State &state)
{
    const ReportBench::TPlainDrawing plain = plainDrawing();
    QTemporaryDir dir;
    for (auto _ : state)
        plain.Run(dir.filePath(QStringLiteral("plain.pdf")));
    state.counters["pages"] = plain.Pages();
    state.counters["pages_per_s"] = benchmark::Counter(plain.Pages(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReportEngineToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    TEngineRun sum;
    for (auto _ : state) {
        const TEngineRun run = engineRun(dir.filePath(QStringLiteral("bench.pdf")));
        sum.Prepare += run.Prepare;
        sum.Pdf += run.Pdf;
        sum.Pages = run.Pages;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = sum.Pages;
    state.counters["prepare_ms"] = sum.Prepare / n * 1000;
    state.counters["pdf_ms"] = sum.Pdf / n * 1000;
    state.counters["pages_per_s"] = benchmark::Counter(sum.Pages, benchmark::Counter::kIsIterationInvariantRate);
}

// Each engine run next to a plain one, so that both meet the same load on a busy machine; the
// summary compares each pair.
struct TPair {
    double Plain = 0;
    TEngineRun Engine;
};
std::vector<TPair> pairs;

void BM_EngineAgainstPlain(benchmark::State &state)
{
    const ReportBench::TPlainDrawing plain = plainDrawing();
    QTemporaryDir dir;
    for (auto _ : state) {
        // Which goes first alternates: the second of two runs in a row tends to be the slower.
        TPair pair;
        if (pairs.size() % 2 == 0) {
            pair.Plain = plain.Run(dir.filePath(QStringLiteral("plain.pdf")));
            pair.Engine = engineRun(dir.filePath(QStringLiteral("bench.pdf")));
        } else {
            pair.Engine = engineRun(dir.filePath(QStringLiteral("bench.pdf")));
            pair.Plain = plain.Run(dir.filePath(QStringLiteral("plain.pdf")));
        }
        pairs.push_back(pair);
    }
    state.counters["pages"] = plain.Pages();
}

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

void BM_ReportEngine5000Pages(benchmark::State &state)
{
    QTemporaryDir dir;
    const double before = peakResidentMb();
    int pages = 0;
    double rows = 0;
    for (auto _ : state) {
        std::unique_ptr<TReport> big = listingOf(5000);
        rows = peakResidentMb();
        auto prepared = big->Prepare();
        prepared->WritePdf(dir.filePath(QStringLiteral("big.pdf")));
        pages = prepared->PageCount();
    }
    state.counters["pages"] = pages;
    state.counters["peak_rss_mb"] = peakResidentMb();
    state.counters["peak_rss_before_mb"] = before;
    state.counters["peak_rss_with_rows_mb"] = rows; // the rows handed to the report, before it runs
}

BENCHMARK(BM_PlainPainterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportEngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngineAgainstPlain)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_ReportEngine5000Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSummary()
{
    if (pairs.empty())
        return;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    const int pages = pairs.front().Engine.Pages;
    std::printf("\n%d pages, %zu pairs of runs, load average %.2f %.2f %.2f\n", pages, pairs.size(), load[0], load[1],
                load[2]);
    std::printf("%-7s %9s %9s %9s %9s %12s %12s %7s %9s\n", "", "prepare s", "pdf s", "whole s", "plain s",
                "engine p/s", "plain p/s", "ratio", "pdf ratio");
    std::vector<double> prepare, pdf, whole, plain, ratio, pdfRatio;
    for (const TPair &pair : pairs) {
        prepare.push_back(pair.Engine.Prepare);
        pdf.push_back(pair.Engine.Pdf);
        whole.push_back(pair.Engine.Whole);
        plain.push_back(pair.Plain);
        ratio.push_back(pair.Engine.Whole / pair.Plain);
        pdfRatio.push_back(pair.Engine.Pdf / pair.Plain);
    }
    auto row = [&](const char *name, double (*pick)(std::vector<double>)) {
        std::printf("%-7s %9.3f %9.3f %9.3f %9.3f %12.1f %12.1f %7.2f %9.2f\n", name, pick(prepare), pick(pdf),
                    pick(whole), pick(plain), pages / pick(whole), pages / pick(plain), pick(ratio), pick(pdfRatio));
    };
    row("best", [](std::vector<double> v) { return *std::min_element(v.begin(), v.end()); });
    row("median", median);
    row("worst", [](std::vector<double> v) { return *std::max_element(v.begin(), v.end()); });
    std::printf("(each column on its own: the best ratio is the best pair's, not best over best)\n");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    printSummary();
    return 0;
}
