// A 500-page listing from rows in memory to PDF through the band engine, against QPainter drawing
// the same texts with the same fonts at the same places into a QPdfWriter.
#include "Tarvik.Report.Engine.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tarvik;

namespace {

constexpr int Rows = 500 * 50;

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

TReport &report()
{
    static TReport instance = [] {
        TReport r(listing());
        TReportRows rows{{"CODIGO", "NOME", "DATA", "VALOR"}, {}};
        rows.Rows.reserve(Rows);
        for (int i = 0; i < Rows; ++i)
            rows.Rows << QVector<QVariant>{i, QStringLiteral("Contribuinte número %1 da silva").arg(i),
                                           QDate(2024, 1, 1).addDays(i % 365), 12.34 * (i % 1000)};
        r.SetRows(QStringLiteral("Itens"), rows);
        return r;
    }();
    return instance;
}

void BM_ReportEngineToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        auto prepared = report().Prepare();
        prepared->WritePdf(dir.filePath(QStringLiteral("bench.pdf")));
        pages = prepared->PageCount();
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReportEngineToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainPainterToPdf(benchmark::State &state)
{
    // The same texts, fonts and places, taken from a prepared report outside the timing.
    auto prepared = report().Prepare();
    QTemporaryDir dir;
    for (auto _ : state) {
        QPdfWriter writer(dir.filePath(QStringLiteral("plain.pdf")));
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        const double scale = 1200 / 25.4 / ReportUnitsPerMm;
        painter.scale(scale, scale);
        for (int i = 0; i < prepared->PageCount(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const TDrawItem &item : prepared->Pages[i].Items)
                if (const auto *text = std::get_if<TDrawText>(&item)) {
                    painter.setFont(prepared->Fonts[text->Font]);
                    painter.drawText(text->Origin * ReportUnitsPerMm, text->Text);
                }
        }
    }
    state.counters["pages"] = prepared->PageCount();
    state.counters["pages_per_s"] = benchmark::Counter(prepared->PageCount(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainPainterToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
