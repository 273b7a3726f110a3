/*
 * Exercises a report preview window from opening through navigation and zoom to PDF export and
 * printing. A helper builds small prepared reports in memory, with page sizes in millimetres, and
 * the tests drive the preview by its methods and by its own widgets, found by object name. Output
 * is checked by reading the written PDF files back and looking at their page objects. The hook
 * that decides how a preview is shown is shared by all previews, so a test that installs one puts
 * the former hook back.
 */
#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// A report of A4 pages, the last one landscape when asked, each with a frame and its title.
std::shared_ptr<TPreparedReport> relatorio(const QString &titulo, int paginas, bool ultimaDeitada = false)
{
    auto report = std::make_shared<TPreparedReport>();
    report->Title = titulo;
    report->Fonts.push_back(ReportFont(QStringLiteral("DejaVu Sans"), 14, true, false, false));
    for (int i = 0; i < paginas; ++i) {
        TPreparedPage page;
        // Only the last page can be landscape, which gives a report of mixed page sizes when
        // asked; the other pages stay 210 by 297.
        page.Landscape = ultimaDeitada && i == paginas - 1;
        page.Size = page.Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
        const double w = page.Size.width(), h = page.Size.height();
        page.Items.push_back(TDrawFill{QRectF(10, 10, w - 20, 20), QColor(220, 230, 245)});
        // Four lines make a closed frame 10 mm inside the page edges, worked out from the page's
        // own width and height so it fits both orientations.
        for (const QLineF &l : {QLineF(10, 10, w - 10, 10), QLineF(w - 10, 10, w - 10, h - 10),
                                QLineF(w - 10, h - 10, 10, h - 10), QLineF(10, h - 10, 10, 10)})
            page.Items.push_back(TDrawLine{l, 1.0, Qt::SolidLine, Qt::black});
        // The text carries a page number counted from 1, while the pages themselves are indexed
        // from 0: index 4 reads "página 5".
        page.Items.push_back(TDrawText{QPointF(15, 23), QStringLiteral("%1 — página %2").arg(titulo).arg(i + 1), 0, Qt::black, 0, QRectF()});
        report->Pages.push_back(std::move(page));
    }
    return report;
}

// Counts the page objects in a PDF's raw text, or gives -1 if the file cannot be opened. The [^s]
// keeps out the "/Type /Pages" tree node, which would add to the count. Latin-1 maps each byte to
// one character, so binary parts of the file do no harm.
int pdfPages(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return int(QString::fromLatin1(f.readAll()).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))));
}

QString field(const TReportPreview &p) { return p.findChild<QLineEdit *>(QStringLiteral("edtPagina"))->text(); }
QString count(const TReportPreview &p) { return p.findChild<QLabel *>(QStringLiteral("lblPaginas"))->text(); }

} // namespace

TEST(ReportPreview, OpensAsATabThroughTheHookOrAsItsOwnWindowAndKeepsItsPages)
{
    // Without the hook: a window of its own.
    TReportPreview *solta = TReportPreview::Show(relatorio(QStringLiteral("Bairros"), 2));
    EXPECT_TRUE(solta->isWindow());
    EXPECT_TRUE(solta->isVisible());
    // With this attribute closing the window also deletes it, so the pointer must not be used
    // after close().
    EXPECT_TRUE(solta->testAttribute(Qt::WA_DeleteOnClose));
    solta->close();

    // With the hook, as the main window installs it: tabs of an MDI area.
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    area.resize(1000, 800);
    area.show();
    // Setting a hook returns the one before it. The lambda refers to the local MDI area, so it
    // must be replaced before that area goes out of scope.
    const auto anterior = TReportPreview::SetShowHook([&](TReportPreview *p) { area.addSubWindow(p)->showMaximized(); });
    TReportPreview *a = TReportPreview::Show(relatorio(QStringLiteral("Logradouros"), 3));
    TReportPreview *b = TReportPreview::Show(relatorio(QStringLiteral("Bairros"), 5));
    TReportPreview::SetShowHook(anterior);
    ASSERT_EQ(area.subWindowList().size(), 2);
    // Inside the MDI area the preview is a child widget and no longer a top-level window.
    EXPECT_FALSE(a->isWindow());

    // Each keeps its own prepared pages.
    EXPECT_EQ(a->PageCount(), 3);
    EXPECT_EQ(b->PageCount(), 5);
    EXPECT_EQ(a->Report().PageTexts(0), QStringList({"Logradouros — página 1"}));
    EXPECT_EQ(b->Report().PageTexts(4), QStringList({"Bairros — página 5"}));

    // Page and zoom survive work in another tab.
    area.setActiveSubWindow(area.subWindowList().at(0));
    // This tab is moved to page index 2 at 150 percent, then the other tab is activated and paged
    // before coming back, so state shared between the two would show up in the checks.
    a->ZoomTo(150);
    a->GoToPage(2);
    area.setActiveSubWindow(area.subWindowList().at(1));
    b->NextPage();
    area.setActiveSubWindow(area.subWindowList().at(0));
    QCoreApplication::processEvents();
    EXPECT_EQ(a->CurrentPage(), 2);
    EXPECT_EQ(a->ZoomMode(), TPreviewZoom::Percent);
    EXPECT_NEAR(a->ZoomPercent(), 150, 0.5);
    // The edit field counts from 1, so page index 2 reads "3".
    EXPECT_EQ(field(*a), "3");
    EXPECT_EQ(b->CurrentPage(), 1);
}

TEST(ReportPreview, NavigationAndZoom)
{
    TReportPreview preview(relatorio(QStringLiteral("Notas emitidas"), 4, true));
    preview.resize(900, 700);
    preview.show();
    QCoreApplication::processEvents();

    // Zoomed to the page width by default: the page fills the visible width.
    EXPECT_EQ(preview.ZoomMode(), TPreviewZoom::PageWidth);
    auto *scroll = preview.findChild<QScrollArea *>(QStringLiteral("scrPaginas"));
    const double widest = 297;
    // Scale is in pixels per millimetre and is set by the widest page of the report, here the
    // landscape one of 297 mm. From the visible width, 24 pixels and the room for a vertical
    // scroll bar are taken off first; 2 pixels of tolerance cover rounding.
    EXPECT_NEAR(preview.Scale() * widest, scroll->viewport()->width() - 24 - scroll->verticalScrollBar()->sizeHint().width(), 2);
    EXPECT_EQ(field(preview), "1");
    EXPECT_EQ(count(preview), "de 4");

    // The steps run in order on one preview, each starting on the page the one before left. That
    // is how the limits are tested: NextPage on the last index 3 stays at 3, and PriorPage on 0
    // stays at 0.
    struct Step {
        std::function<void()> action;
        int page;
    } steps[] = {
        {[&] { preview.NextPage(); }, 1},
        {[&] { preview.LastPage(); }, 3},
        {[&] { preview.NextPage(); }, 3},
        {[&] { preview.FirstPage(); }, 0},
        {[&] { preview.PriorPage(); }, 0},
        {[&] {
             auto *edit = preview.findChild<QLineEdit *>(QStringLiteral("edtPagina"));
             edit->setText(QStringLiteral("3"));
             // Setting the text alone does not count as user input; the Return key commits it. The
             // typed "3" becomes page index 2.
             QTest::keyClick(edit, Qt::Key_Return);
         },
         2},
        {[&] {
             auto *next = preview.findChild<QToolButton *>(QStringLiteral("btnProxima"));
             EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_PageDown));
             next->click();
         },
         3},
    };
    for (const Step &s : steps) {
        s.action();
        EXPECT_EQ(preview.CurrentPage(), s.page);
        EXPECT_EQ(field(preview), QString::number(s.page + 1));
    }

    preview.ZoomTo(100);
    // At 100 percent a millimetre on screen is the logical resolution divided by 25.4 mm per inch;
    // 96 dpi, for instance, gives about 3.78 pixels.
    EXPECT_NEAR(preview.Scale(), preview.logicalDpiX() / 25.4, 1e-6);
    preview.ZoomIn();
    EXPECT_NEAR(preview.ZoomPercent(), 125, 0.5);
    preview.ZoomOut();
    // Zoom moves along fixed steps: one step up from 100 gives 125, and two steps down from there
    // give 80.
    preview.ZoomOut();
    EXPECT_NEAR(preview.ZoomPercent(), 80, 0.5);
    preview.ZoomWholePage();
    // The limit here is the portrait page height of 297 mm, not the 210 mm of the landscape page
    // that is current.
    EXPECT_LE(preview.Scale() * 297, scroll->viewport()->height()); // the tallest page fits
    EXPECT_EQ(preview.CurrentPage(), 3); // zooming keeps the page
}

TEST(ReportPreview, ExportAndPrintGiveTheSamePages)
{
    QTemporaryDir dir;
    TScriptedUserInteraction ui;
    TReportPreview preview(relatorio(QStringLiteral("DAMs emitidos"), 3, true));

    // The scripted file name has no extension, yet the export is expected in "dams.pdf"; the name
    // offered to the user is the report title with ".pdf" added.
    ui.AnswerFile(dir.filePath(QStringLiteral("dams")));
    preview.ExportPdf();
    EXPECT_EQ(pdfPages(dir.filePath(QStringLiteral("dams.pdf"))), 3);
    EXPECT_EQ(ui.Shown(TKind::SaveFile).at(0).Text, "DAMs emitidos.pdf");
    // The script held one file name and the first export used it up, so this call sees a cancelled
    // dialog and must stay silent.
    preview.ExportPdf(); // cancelled: nothing
    EXPECT_TRUE(ui.Messages().isEmpty());

    // A file that cannot be written: an error box, and the preview stays.
    ui.AnswerFile(dir.filePath(QStringLiteral("falta/dams.pdf")));
    preview.ExportPdf();
    ASSERT_EQ(ui.Shown(TKind::Message).size(), 1u);
    EXPECT_EQ(ui.Shown(TKind::Message)[0].MessageKind, mtError);
    EXPECT_EQ(preview.PageCount(), 3);

    // Printing to a PDF-file printer: the same pages, the landscape one kept.
    const QString impresso = dir.filePath(QStringLiteral("impresso.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(impresso);
        // The printer lives in an inner block, so it is destroyed before the file is read back.
        TReportPrinter::PrintTo(preview.Report(), printer);
    }
    EXPECT_EQ(pdfPages(impresso), 3);
    QFile f(impresso);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString pdf = QString::fromLatin1(f.readAll());
    // A landscape A4 page of 297 by 210 mm is about 841.9 by 595.3 points. The pattern accepts a
    // point of rounding in each direction, with the larger side first, which a portrait page would
    // not match.
    EXPECT_TRUE(pdf.contains(QRegularExpression(QStringLiteral("/MediaBox \\[0 0 84[12]\\.\\d+ 59[45]\\.\\d+\\]"))));

    // A page range.
    const QString parte = dir.filePath(QStringLiteral("parte.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(parte);
        printer.setPrintRange(QPrinter::PageRange);
        // Printer ranges count from 1 and include both ends, so 2 to 3 prints two of the three
        // pages.
        printer.setFromTo(2, 3);
        TReportPrinter::PrintTo(preview.Report(), printer);
    }
    EXPECT_EQ(pdfPages(parte), 2);

    // A printer that fails: a clear message.
    QPrinter quebrada(QPrinter::HighResolution);
    quebrada.setOutputFormat(QPrinter::PdfFormat);
    quebrada.setOutputFileName(dir.filePath(QStringLiteral("falta/x.pdf")));
    EXPECT_THROW(TReportPrinter::PrintTo(preview.Report(), quebrada), EBusinessException);
}

TEST(ReportPreview, RendersForTheEye)
{
    QMdiArea area;
    area.setViewMode(QMdiArea::TabbedView);
    area.resize(1000, 760);
    area.show();
    const auto anterior = TReportPreview::SetShowHook([&](TReportPreview *p) { area.addSubWindow(p)->showMaximized(); });
    TReportPreview::Show(relatorio(QStringLiteral("Contribuintes"), 2));
    TReportPreview *p = TReportPreview::Show(relatorio(QStringLiteral("Relação de logradouros"), 3, true));
    TReportPreview::SetShowHook(anterior);
    p->NextPage();
    QCoreApplication::processEvents();
    // The picture is saved only when this variable names a folder; the position checks below run
    // either way.
    const QString dir = qEnvironmentVariable("TARVIK_RENDER_DIR");
    if (!dir.isEmpty())
        area.grab().save(dir + QStringLiteral("/report-preview.png"));
    EXPECT_EQ(p->CurrentPage(), 1);
    // The second page is at the top of the visible area.
    auto *scroll = p->findChild<QScrollArea *>(QStringLiteral("scrPaginas"));
    // A scroll area places its content at minus the scroll bar value, so the two add up to zero
    // once the scrolling has been applied to the widget.
    EXPECT_LT(std::abs(scroll->widget()->y() + scroll->verticalScrollBar()->value()), 1);
    // A large scroll value shows that the first page was really passed; a view still at the top
    // would satisfy the check above as well.
    EXPECT_GT(scroll->verticalScrollBar()->value(), 500);
}
