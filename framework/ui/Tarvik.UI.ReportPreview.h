#pragma once
// The preview of a prepared report: a non-modal window (a tab of the main window once the shell
// installs its hook) with print, PDF export, zoom and page navigation. Each preview keeps its
// own prepared pages; they are shown, never edited.

#include "Tarvik.Report.Prepared.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;
class QPrinter;

namespace Tarvik {

class TReportPageView;

enum class TPreviewZoom { PageWidth, WholePage, Percent };

class TReportPreview : public QWidget {
public:
    explicit TReportPreview(std::shared_ptr<const TPreparedReport> AReport, QWidget *AParent = nullptr);

    // Shows a new preview: through the hook (the main window makes it a tab of its MDI area), else
    // as a window of its own, deleted when closed. Answers the preview.
    static TReportPreview *Show(std::shared_ptr<const TPreparedReport> AReport);
    using TShowHook = std::function<void(TReportPreview *)>;
    // Installs the hook; answers the one it replaces.
    static TShowHook SetShowHook(TShowHook AHook);

    const TPreparedReport &Report() const { return *FReport; }
    int CurrentPage() const { return FCurrent; } // 0-based
    int PageCount() const { return FReport->PageCount(); }
    void GoToPage(int APage);
    void FirstPage() { GoToPage(0); }
    void PriorPage() { GoToPage(FCurrent - 1); }
    void NextPage() { GoToPage(FCurrent + 1); }
    void LastPage() { GoToPage(PageCount() - 1); }

    TPreviewZoom ZoomMode() const { return FZoomMode; }
    // Display scale: screen pixels per millimetre of paper.
    double Scale() const;
    double ZoomPercent() const;
    void ZoomPageWidth();
    void ZoomWholePage();
    void ZoomTo(double APercent); // 10 to 400
    void ZoomIn();
    void ZoomOut();

    // Asks for a file and writes the same pages to it as PDF.
    void ExportPdf();
    // The print dialog (default printer preselected, copies, page range), then printing.
    void Print();

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void applyZoom();
    void updatePageField();

    std::shared_ptr<const TPreparedReport> FReport;
    int FCurrent = 0;
    TPreviewZoom FZoomMode = TPreviewZoom::PageWidth;
    double FPercent = 100;
    bool FPositioning = false;
    QScrollArea *FScroll = nullptr;
    TReportPageView *FView = nullptr;
    QLineEdit *FPageField = nullptr;
    QLabel *FPageCount = nullptr;
};

// Printing of prepared pages through QPrinter, the preview's painting path at the printer's
// resolution; each page keeps its paper size and orientation.
class TReportPrinter {
public:
    // With ADialog the print dialog comes first (the default printer preselected, another printer,
    // copies and a page range); false when the user cancelled. A printer error raises
    // EBusinessException with a clear message.
    static bool Print(const TPreparedReport &AReport, bool ADialog, QWidget *AParent = nullptr);
    // Prints to a printer already set up (pages from its range, its copies).
    static void PrintTo(const TPreparedReport &AReport, QPrinter &APrinter);
};

} // namespace Tarvik
