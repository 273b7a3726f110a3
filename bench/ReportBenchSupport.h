#pragma once
// What the report benchmarks share: the raw drawing of a prepared report (its texts, lines, fills
// and pictures painted by a plain QPainter into a QPdfWriter at 1200 dpi, fonts at their point
// size, no scaled painter: what a careful programmer writes to print the same pages), reading a
// statement whole, and the wall time of a piece of work.
#include "TestDatabase.h"
#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.Report.Template.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QTemporaryDir>
#include <QVariantHash>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace ReportBench {

inline double SecondsOf(const std::function<void()> &AWork)
{
    const auto start = std::chrono::steady_clock::now();
    AWork();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The database file of a benchmark as the program's connection of every thread, the login, the
// documents' module and the report functions; answers the main thread's connection.
inline Tarvik::IDBConnectionPtr UseDatabase(const QString &APath)
{
    auto connectionOfThread = [APath]() -> Tarvik::IDBConnectionPtr {
        thread_local std::map<QString, Tarvik::IDBConnectionPtr> connections;
        Tarvik::IDBConnectionPtr &connection = connections[APath];
        if (!connection) {
            connection = std::make_shared<Tarvik::TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(APath));
            connection->Connect();
        }
        return connection;
    };
    Tarvik::GlobalContainer().RegisterFactory<Tarvik::IDBConnection>(connectionOfThread, Tarvik::TLifetime::Transient);
    TFuncoes::SetConnectionProvider(connectionOfThread);
    TUsuarioLogado::Definir(QStringLiteral("BENCH"));
    Tarvik::IDBConnectionPtr connection = connectionOfThread();
    CriarDmDocumentos(connection, [] { return TImagensDocumento(); });
    TFuncoesRelatorios::RegistrarFuncoesRelatorios();
    return connection;
}

// Opens a statement and reads every value of every row; answers how many were not null.
template <typename TQueryPtr> int ReadAll(TQueryPtr &AQuery)
{
    AQuery->Open();
    auto &dados = AQuery->getDataset();
    dados.FetchAll();
    int lidos = 0;
    for (int r = 0; r < dados.RecordCount(); ++r)
        for (int c = 0; c < dados.FieldCount(); ++c)
            lidos += !dados.Value(r, c).isNull();
    return lidos;
}

// The texts, fonts and places come from a report prepared outside the timing.
class TPlainDrawing {
public:
    explicit TPlainDrawing(std::shared_ptr<const Tarvik::TPreparedReport> APrepared) : FPrepared(std::move(APrepared))
    {
        for (QFont font : FPrepared->Fonts) {
            font.setPointSizeF(font.pixelSize() * 72.0 / Tarvik::ReportUnitsPerInch);
            FFonts.push_back(font);
        }
    }
    int Pages() const { return FPrepared->PageCount(); }

    double Run(const QString &APath) const
    {
        return SecondsOf([&] {
            const double dotsPerMm = 1200 / 25.4;
            QPdfWriter writer(APath);
            writer.setResolution(1200);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            auto pageOf = [&](const Tarvik::TPreparedPage &APage) {
                writer.setPageLayout(QPageLayout(QPageSize(APage.Landscape ? APage.Size.transposed() : APage.Size,
                                                           QPageSize::Millimeter),
                                                 APage.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                                 QMarginsF(0, 0, 0, 0)));
            };
            if (FPrepared->PageCount() > 0)
                pageOf(FPrepared->Pages[0]);
            QPainter painter(&writer);
            for (int i = 0; i < FPrepared->PageCount(); ++i) {
                const Tarvik::TPreparedPage &page = FPrepared->Pages[i];
                if (i > 0) {
                    const Tarvik::TPreparedPage &before = FPrepared->Pages[i - 1];
                    if (page.Size != before.Size || page.Landscape != before.Landscape)
                        pageOf(page);
                    writer.newPage();
                }
                for (const Tarvik::TDrawItem &item : page.Items) {
                    if (const auto *text = std::get_if<Tarvik::TDrawText>(&item)) {
                        painter.setFont(FFonts[text->Font]);
                        painter.setPen(text->Color);
                        painter.drawText(text->Origin * dotsPerMm, text->Text);
                    } else if (const auto *line = std::get_if<Tarvik::TDrawLine>(&item)) {
                        painter.setPen(QPen(line->Color, line->Width * 1200 / 72, line->Style));
                        painter.drawLine(QLineF(line->Line.p1() * dotsPerMm, line->Line.p2() * dotsPerMm));
                    } else if (const auto *fill = std::get_if<Tarvik::TDrawFill>(&item)) {
                        painter.fillRect(QRectF(fill->Rect.topLeft() * dotsPerMm, fill->Rect.size() * dotsPerMm), fill->Color);
                    } else if (const auto *image = std::get_if<Tarvik::TDrawImage>(&item)) {
                        painter.drawImage(QRectF(image->Rect.topLeft() * dotsPerMm, image->Rect.size() * dotsPerMm),
                                          image->Image);
                    }
                }
            }
            painter.end();
        });
    }

private:
    std::shared_ptr<const Tarvik::TPreparedReport> FPrepared;
    std::vector<QFont> FFonts;
};

// Every data set of a template read from the database, run bare with the launch's parameters
// (each statement once, every row read): the report's own statements without the engine.
inline void ReadDataSets(const Tarvik::IDBConnectionPtr &AConnection, const Tarvik::TReportTemplate &AModelo,
                         const QVariantHash &AParametros, const QHash<QString, QString> &AConsultas = {})
{
    for (const Tarvik::TReportDataSetDef &dados : AModelo.DataSets) {
        if (dados.Source == Tarvik::TReportDataSetDef::TSource::Memory)
            continue;
        Tarvik::IQueryPtr consulta = Tarvik::TFireDacQuery::New(AConnection);
        consulta->SetSQL(QStringList{AConsultas.value(dados.Name, dados.Sql)});
        for (const QString &nome : dados.Params)
            consulta->setParamValue(nome, AParametros.value(nome));
        ReadAll(consulta);
    }
}

// The launch as the menu runs it, up to the preview it shows; the pages keep that preview alive
// (the launcher still sets its zoom after showing it).
inline std::shared_ptr<const Tarvik::TPreparedReport> PrepareThroughPreview(const std::function<void()> &ALaunch)
{
    std::shared_ptr<Tarvik::TReportPreview> preview;
    const Tarvik::TReportPreview::TShowHook before =
        Tarvik::TReportPreview::SetShowHook([&](Tarvik::TReportPreview *APreview) { preview.reset(APreview); });
    ALaunch();
    Tarvik::TReportPreview::SetShowHook(before);
    return std::shared_ptr<const Tarvik::TPreparedReport>(preview, &preview->Report());
}

// One report as its launcher prints it, against the careful statements for the same rows and the
// raw drawing of the same pages.
struct TReportCase {
    QString Name;
    std::function<std::shared_ptr<const Tarvik::TPreparedReport>()> Prepare; // the launch up to its pages
    std::function<void()> Queries;   // the report's own statements, bare
    std::function<void()> Reference; // the fewest set-based statements a careful programmer runs for them
};

// Best of the runs of each; a run does the four one after the other, so they meet the same load.
struct TReportFigures {
    double Report = 1e9, Queries = 1e9, Reference = 1e9, Drawing = 1e9;
    double Preparation = 1e9, Writing = 1e9; // the report's two steps: its pages prepared, then written
    int Pages = 0;
    double QueryRatio() const { return Queries / Reference; }
    double PdfRatio() const { return Report / (Reference + Drawing); }
};

inline void MeasureOnce(const TReportCase &ACase, TReportFigures &AFigures)
{
    QTemporaryDir dir;
    std::shared_ptr<const Tarvik::TPreparedReport> prepared;
    const double preparation = SecondsOf([&] { prepared = ACase.Prepare(); });
    const double writing = SecondsOf([&] { prepared->WritePdf(dir.filePath(QStringLiteral("relatorio.pdf"))); });
    AFigures.Preparation = std::min(AFigures.Preparation, preparation);
    AFigures.Writing = std::min(AFigures.Writing, writing);
    AFigures.Report = std::min(AFigures.Report, preparation + writing);
    AFigures.Pages = prepared->PageCount();
    AFigures.Queries = std::min(AFigures.Queries, SecondsOf(ACase.Queries));
    AFigures.Reference = std::min(AFigures.Reference, SecondsOf(ACase.Reference));
    AFigures.Drawing = std::min(AFigures.Drawing, TPlainDrawing(prepared).Run(dir.filePath(QStringLiteral("plano.pdf"))));
}

inline void PrintFigures(const std::vector<std::pair<QString, TReportFigures>> &AFigures)
{
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("\nload average %.2f; seconds, best of the runs; consultas/ref = the report's statements over the careful "
                "ones, pdf/(ref+desenho) = the whole print over the careful statements plus the raw drawing\n",
                load[0]);
    std::printf("%-34s %7s %9s %9s %9s %9s %9s %9s %13s %18s\n", "relatório", "páginas", "pdf", "preparo", "gravação",
                "consultas", "referência", "desenho", "consultas/ref", "pdf/(ref+desenho)");
    for (const auto &[nome, f] : AFigures)
        std::printf("%-34s %7d %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %13.2f %18.2f\n", qPrintable(nome), f.Pages, f.Report,
                    f.Preparation, f.Writing, f.Queries, f.Reference, f.Drawing, f.QueryRatio(), f.PdfRatio());
}

// The benchmark of one case: its runs, its counters, and its figures kept for the summary.
inline void RunCase(benchmark::State &AState, const TReportCase &ACase,
                    std::vector<std::pair<QString, TReportFigures>> &AFigures)
{
    TReportFigures figures;
    for (auto _ : AState)
        MeasureOnce(ACase, figures);
    AState.SetLabel(ACase.Name.toStdString());
    AState.counters["paginas"] = figures.Pages;
    AState.counters["consultas_ref"] = figures.QueryRatio();
    AState.counters["pdf_ref_desenho"] = figures.PdfRatio();
    AFigures.emplace_back(ACase.Name, figures);
}

// The main of a report benchmark: offscreen unless told otherwise, the benchmarks, the summary.
template <typename TApplication>
int Main(int argc, char **argv, const std::function<std::vector<std::pair<QString, TReportFigures>>()> &AFigures)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintFigures(AFigures());
    return 0;
}

} // namespace ReportBench
