// A 500-page listing (50 rows a page, "Página: n de m") from rows in memory to PDF through the band
// engine, against a plain program drawing the same texts with QPainter into a QPdfWriter at
// 1200 dpi, fonts at their point size, no scaled painter. The engine is timed in its two steps
// (prepare, PDF) and whole in the same run; the summary at the end gives pages per second of both
// and the ratios, best and median of the runs.
//
// BM_ReportEngine5000Pages prepares and writes a 5,000-page listing and reports the process's peak
// resident memory: run it alone (--benchmark_filter=5000) so that nothing else raised that peak.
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

// Seconds of each run, for the summary.
struct TRuns {
    std::vector<double> Prepare, Pdf, Whole, Plain;
    int Pages = 0;
} runs;

void BM_ReportEngineToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.pdf"));
    double prepare = 0, pdf = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto prepared = report().Prepare();
        const double prepared_s = secondsSince(start);
        const auto writing = std::chrono::steady_clock::now();
        prepared->WritePdf(path);
        const double pdf_s = secondsSince(writing);
        runs.Prepare.push_back(prepared_s);
        runs.Pdf.push_back(pdf_s);
        runs.Whole.push_back(secondsSince(start));
        runs.Pages = prepared->PageCount();
        prepare += prepared_s;
        pdf += pdf_s;
    }
    const double n = double(state.iterations());
    state.counters["pages"] = runs.Pages;
    state.counters["prepare_ms"] = prepare / n * 1000;
    state.counters["pdf_ms"] = pdf / n * 1000;
    state.counters["pages_per_s"] = benchmark::Counter(runs.Pages, benchmark::Counter::kIsIterationInvariantRate);
}

// What a careful programmer writes to print those texts: one writer at a printer's resolution,
// fonts at their point size, positions in its dots.
void BM_PlainPainterToPdf(benchmark::State &state)
{
    // The same texts, fonts and places, taken from a prepared report outside the timing.
    auto prepared = report().Prepare();
    std::vector<QFont> fonts;
    for (QFont font : prepared->Fonts) {
        font.setPointSizeF(font.pixelSize() * 72.0 / ReportUnitsPerInch);
        fonts.push_back(font);
    }
    QTemporaryDir dir;
    const double dotsPerMm = 1200 / 25.4;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QPdfWriter writer(dir.filePath(QStringLiteral("plain.pdf")));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        for (int i = 0; i < prepared->PageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const TDrawItem &item : prepared->Pages[i].Items)
                if (const auto *text = std::get_if<TDrawText>(&item)) {
                    painter.setFont(fonts[text->Font]);
                    painter.drawText(text->Origin * dotsPerMm, text->Text);
                }
        }
        painter.end();
        runs.Plain.push_back(secondsSince(start));
    }
    state.counters["pages"] = prepared->PageCount();
    state.counters["pages_per_s"] = benchmark::Counter(prepared->PageCount(), benchmark::Counter::kIsIterationInvariantRate);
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

BENCHMARK(BM_PlainPainterToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportEngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportEngine5000Pages)->Unit(benchmark::kMillisecond)->Iterations(1);

double best(std::vector<double> values) { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void printSummary()
{
    if (runs.Whole.empty() || runs.Plain.empty())
        return;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\n%d pages, load average %.2f %.2f %.2f\n", runs.Pages, load[0], load[1], load[2]);
    std::printf("%-8s %12s %12s %12s %14s %8s %10s\n", "", "prepare s", "pdf s", "whole s", "pages/s", "ratio",
                "pdf ratio");
    auto row = [](const char *name, double (*pick)(std::vector<double>)) {
        const double plain = pick(runs.Plain), whole = pick(runs.Whole), pdf = pick(runs.Pdf);
        std::printf("%-8s %12.3f %12.3f %12.3f %14.1f %8.2f %10.2f   (plain %.3f s, %.1f pages/s)\n", name,
                    pick(runs.Prepare), pdf, whole, runs.Pages / whole, whole / plain, pdf / plain, plain,
                    runs.Pages / plain);
    };
    row("best", best);
    row("median", median);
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
