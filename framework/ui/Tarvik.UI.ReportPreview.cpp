/*
 * Shows a prepared report's pages in a zoomable, scrollable window and sends the same pages to PDF
 * or to a printer. TReportPreview turns the zoom mode into a scale in pixels per millimetre and
 * hands it to TReportPageView, which lays the pages out as rectangles and paints them. The current
 * page moves both ways: navigation sets the scroll bar, and scrolling works out the page, with
 * FPositioning keeping the first from setting off the second. Screen and printer share PaintPage
 * and differ just in the dots per millimetre they pass.
 */
#include "Tarvik.UI.ReportPreview.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.UI.Interaction.h"
#include <QApplication>

#include <QHBoxLayout>
#include <QHash>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace Tarvik {

namespace {

constexpr int PageGap = 12; // pixels around and between pages

// Guards the hook that showHook() holds; SetShowHook and Show take it around their access.
std::mutex hookMutex;
TReportPreview::TShowHook &showHook()
{
    // A function-local static is built on first use, so a hook can be installed while other static
    // objects are still being set up.
    static TReportPreview::TShowHook hook;
    return hook;
}

// QPageSize wants the portrait size, with the orientation given apart. A landscape page of 297 x
// 210 mm is therefore turned back to 210 x 297 and marked Landscape; passing 297 x 210 would turn
// it twice.
QPageLayout pageLayoutOf(const TPreparedPage &APage)
{
    const QSizeF portrait = APage.Landscape ? APage.Size.transposed() : APage.Size;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       APage.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

// The pages one under the other at the preview's scale; only the visible ones are painted, each
// from a cached picture of the current scale.
class TReportPageView : public QWidget {
public:
    TReportPageView(const TPreparedReport &AReport, QWidget *AParent) : QWidget(AParent), FReport(AReport)
    {
        // Qt no longer clears the background before painting, so paintEvent must fill the whole
        // exposed area itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void SetScale(double AScale)
    {
        // Keeps the cached pictures when the scale has not changed. FScale starts at 0, so the
        // first real scale always gets through and builds the layout.
        if (std::abs(AScale - FScale) < 1e-9)
            return;
        FScale = AScale;
        // The cache is keyed by page index alone, so pictures of the old scale must go before the
        // next paint.
        FCache.clear();
        relayout();
    }
    double Scale() const { return FScale; }

    // Answers a null rectangle for an index out of range.
    QRect PageRect(int APage) const { return FRects.value(APage); }
    int PageAt(int AY) const
    {
        // The rectangles run from top to bottom, so the first one ending below AY wins, and the
        // gap under a page counts as that page. With a page at y 12 and 300 high, bottom() is 311:
        // y 322 still answers page 0, y 323 answers page 1.
        for (int i = 0; i < FRects.size(); ++i)
            if (AY < FRects[i].bottom() + PageGap)
                return i;
        // Below the last page the answer is the last page; without pages it is 0.
        return std::max(0, int(FRects.size()) - 1);
    }
    int CachedPages() const { return int(FCache.size()); }

protected:
    void paintEvent(QPaintEvent *AEvent) override
    {
        QPainter painter(this);
        painter.fillRect(AEvent->rect(), palette().color(QPalette::Dark));
        for (int i = 0; i < FRects.size(); ++i) {
            const QRect r = FRects[i];
            // Pages outside the exposed area are skipped before picture() is called, so scrolling
            // renders just the pages that come into sight.
            if (!r.intersects(AEvent->rect()))
                continue;
            painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 60));
            painter.drawPixmap(r.topLeft(), picture(i));
        }
    }

private:
    void relayout()
    {
        // FRects stays parallel to FReport.Pages: the same index names the page in both. At 4
        // pixels per millimetre two pages of 210 x 297 mm become 840 x 1188 pixels, at y 12 and
        // 1212, and the view ends up 864 x 2412.
        FRects.clear();
        int y = PageGap, width = 0;
        for (const TPreparedPage &page : FReport.Pages) {
            const QSize size(int(std::lround(page.Size.width() * FScale)), int(std::lround(page.Size.height() * FScale)));
            FRects.push_back(QRect(QPoint(PageGap, y), size));
            y += size.height() + PageGap;
            width = std::max(width, size.width());
        }
        // Narrower pages centred on the widest.
        for (QRect &r : FRects)
            r.moveLeft(PageGap + (width - r.width()) / 2);
        // y already includes the gap under the last page. The scroll area takes its range from
        // this size, and update() is still needed because a resize to the same size repaints
        // nothing.
        resize(width + 2 * PageGap, y);
        update();
    }

    // Answers a reference into FCache, good until the next insert or clear; paintEvent draws it at
    // once and does not keep it.
    const QPixmap &picture(int APage)
    {
        auto found = FCache.find(APage);
        if (found != FCache.end())
            return *found;
        // The test comes before the insert, so the cache holds at most nine pictures before it is
        // emptied and starts again.
        if (FCache.size() > 8)
            FCache.clear(); // a few pages around the visible ones are enough
        const double ratio = devicePixelRatioF();
        // The pixmap is sized in device pixels, 1680 x 2376 for an 840 x 1188 page at ratio 2.
        // Once it knows its ratio the painter works in logical pixels, which is why PaintPage
        // below gets FScale without the ratio.
        QPixmap pixmap(FRects[APage].size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        FReport.PaintPage(APage, painter, FScale, FScale);
        // Drawing must be finished before the pixmap is copied into the cache.
        painter.end();
        return *FCache.insert(APage, pixmap);
    }

    // A reference, not a share: the preview's FReport pointer is what keeps the report alive for
    // the view.
    const TPreparedReport &FReport;
    double FScale = 0;
    QVector<QRect> FRects;
    QHash<int, QPixmap> FCache;
};

// AReport must not be null, as it is read from the first lines on. The zoom is applied last,
// because applyZoom goes through the scroll area, the view and the page field, which must exist by
// then.
TReportPreview::TReportPreview(std::shared_ptr<const TPreparedReport> AReport, QWidget *AParent)
    : QWidget(AParent), FReport(std::move(AReport))
{
    setObjectName(QStringLiteral("TReportPreview"));
    setWindowTitle(FReport->Title.isEmpty() ? QStringLiteral("Visualização") : FReport->Title);

    auto *bar = new QHBoxLayout;
    auto button = [&](const QString &AName, const QString &AText, const QString &ATip, QKeySequence AKey,
                      auto ASlot) {
        auto *b = new QToolButton(this);
        b->setObjectName(AName);
        b->setText(AText);
        b->setToolTip(ATip);
        // Comes after setText, because setText replaces the button's shortcut with the one its
        // text defines, or clears it.
        if (!AKey.isEmpty())
            b->setShortcut(AKey);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, ASlot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("btnImprimir"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir (Ctrl+P)"),
           QKeySequence::Print, [this] { Print(); });
    button(QStringLiteral("btnExportarPDF"), QStringLiteral("PDF"), QStringLiteral("Exportar para PDF"),
           QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportPdf(); });
    bar->addSpacing(12);
    button(QStringLiteral("btnLarguraPagina"), QStringLiteral("Largura"), QStringLiteral("Largura da página"),
           QKeySequence(), [this] { ZoomPageWidth(); });
    button(QStringLiteral("btnPaginaInteira"), QStringLiteral("Página inteira"), QStringLiteral("Página inteira"),
           QKeySequence(), [this] { ZoomWholePage(); });
    button(QStringLiteral("btnZoom100"), QStringLiteral("100%"), QStringLiteral("Tamanho real"), QKeySequence(),
           [this] { ZoomTo(100); });
    button(QStringLiteral("btnZoomMenos"), QStringLiteral("−"), QStringLiteral("Diminuir (Ctrl+-)"),
           QKeySequence::ZoomOut, [this] { ZoomOut(); });
    button(QStringLiteral("btnZoomMais"), QStringLiteral("+"), QStringLiteral("Aumentar (Ctrl++)"),
           QKeySequence::ZoomIn, [this] { ZoomIn(); });
    bar->addSpacing(12);
    button(QStringLiteral("btnPrimeira"), QStringLiteral("|◀"), QStringLiteral("Primeira página (Home)"),
           QKeySequence(Qt::Key_Home), [this] { FirstPage(); });
    button(QStringLiteral("btnAnterior"), QStringLiteral("◀"), QStringLiteral("Página anterior (PgUp)"),
           QKeySequence(Qt::Key_PageUp), [this] { PriorPage(); });
    FPageField = new QLineEdit(this);
    FPageField->setObjectName(QStringLiteral("edtPagina"));
    FPageField->setAlignment(Qt::AlignRight);
    FPageField->setFixedWidth(48);
    // The field counts from 1. The inner max keeps the range valid, 1 to 1, for a report without
    // pages.
    FPageField->setValidator(new QIntValidator(1, std::max(1, PageCount()), FPageField));
    // With a validator set, returnPressed comes just for an acceptable number; the subtraction
    // turns it into the 0-based index.
    connect(FPageField, &QLineEdit::returnPressed, this, [this] { GoToPage(FPageField->text().toInt() - 1); });
    bar->addWidget(FPageField);
    FPageCount = new QLabel(this);
    FPageCount->setObjectName(QStringLiteral("lblPaginas"));
    bar->addWidget(FPageCount);
    button(QStringLiteral("btnProxima"), QStringLiteral("▶"), QStringLiteral("Próxima página (PgDown)"),
           QKeySequence(Qt::Key_PageDown), [this] { NextPage(); });
    button(QStringLiteral("btnUltima"), QStringLiteral("▶|"), QStringLiteral("Última página (End)"),
           QKeySequence(Qt::Key_End), [this] { LastPage(); });
    bar->addStretch(1);

    FScroll = new QScrollArea(this);
    FScroll->setObjectName(QStringLiteral("scrPaginas"));
    FScroll->setBackgroundRole(QPalette::Dark);
    FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FView = new TReportPageView(*FReport, FScroll);
    FScroll->setWidget(FView);
    // The viewport is watched rather than this widget, since its size is the area the pages must
    // fit and it also changes when a scroll bar appears.
    FScroll->viewport()->installEventFilter(this);
    connect(FScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int AValue) {
        if (FPositioning)
            return;
        // The current page is the one a third of the way down the visible area, not the one at its
        // top edge. In the layout of 1188 pixel pages, scrolling to 1000 in a viewport 600 high
        // looks at y 1200, so page 1 is current although page 0 still shows above.
        FCurrent = FView->PageAt(AValue + FScroll->viewport()->height() / 3);
        updatePageField();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(FScroll, 1);
    resize(900, 700);
    applyZoom();
    // applyZoom returns early for an empty report, so the field and label are filled here as well.
    updatePageField();
}

// An empty function removes the hook, and Show goes back to opening a window of its own. Keeping
// the answer lets the caller restore the earlier hook.
TReportPreview::TShowHook TReportPreview::SetShowHook(TShowHook AHook)
{
    std::lock_guard lock(hookMutex);
    return std::exchange(showHook(), std::move(AHook));
}

TReportPreview *TReportPreview::Show(std::shared_ptr<const TPreparedReport> AReport)
{
    auto *preview = new TReportPreview(std::move(AReport));
    // Asked from a modal dialog: a tab would open behind it. The preview shows in front of the
    // dialog, modal to it, until it is closed.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        // The dialog becomes the owner, while Qt::Window keeps the preview a separate window
        // instead of a child drawn inside it. setParent hides the widget, so show() has to follow.
        preview->setParent(modal, Qt::Window);
        preview->setWindowModality(Qt::WindowModal);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        // The size comes from the window behind the dialog, or from the dialog if it has no
        // parent, but not below 900 x 650: 1280 x 600 gives 1280 x 650.
        const QWidget *principal = modal->parentWidget() ? modal->parentWidget()->window() : modal;
        preview->resize(principal->size().expandedTo(QSize(900, 650)));
        preview->show();
        preview->raise();
        preview->activateWindow();
        return preview;
    }
    TShowHook hook;
    {
        std::lock_guard lock(hookMutex);
        // The hook is copied under the lock and called after it is released. The mutex is not
        // recursive, so a hook calling SetShowHook would otherwise deadlock.
        hook = showHook();
    }
    if (hook) {
        // Here the preview has no parent, is not shown and does not delete itself on close; the
        // hook has to see to all three.
        hook(preview);
    } else {
        // After the user closes the window the pointer answered by Show is no longer valid.
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->show();
    }
    return preview;
}

double TReportPreview::Scale() const { return FView->Scale(); }

double TReportPreview::ZoomPercent() const
{
    // Real size is the screen's logical resolution: 96 dpi is about 3.78 pixels per millimetre, so
    // that scale reads as 100%.
    const double screenPerMm = logicalDpiX() / 25.4;
    return Scale() / screenPerMm * 100.0;
}

void TReportPreview::applyZoom()
{
    if (FReport->Pages.empty())
        return;
    double widest = 0, tallest = 0;
    for (const TPreparedPage &page : FReport->Pages) {
        widest = std::max(widest, page.Size.width());
        tallest = std::max(tallest, page.Size.height());
    }
    // Takes off the margin on both sides, as relayout adds it around the pages.
    const QSize area = FScroll->viewport()->size() - QSize(2 * PageGap, 2 * PageGap);
    double scale = logicalDpiX() / 25.4 * FPercent / 100.0;
    // The scroll bar's width is left free even while the bar is hidden, so the page still fits
    // once it appears. With 700 pixels of area, a 17 pixel bar and paper 210 mm wide the scale is
    // 683 / 210, about 3.25. The max with 1 keeps the scale positive in a tiny window.
    if (FZoomMode == TPreviewZoom::PageWidth)
        scale = std::max(1, area.width() - FScroll->verticalScrollBar()->sizeHint().width()) / widest;
    else if (FZoomMode == TPreviewZoom::WholePage)
        scale = std::min(std::max(1, area.width()) / widest, std::max(1, area.height()) / tallest);
    // Resizing the view can move the scroll bar, whose handler rewrites FCurrent; the page is
    // saved first and gone back to afterwards.
    const int page = FCurrent;
    FView->SetScale(std::max(scale, 0.2));
    GoToPage(page);
}

void TReportPreview::ZoomPageWidth()
{
    FZoomMode = TPreviewZoom::PageWidth;
    applyZoom();
}

void TReportPreview::ZoomWholePage()
{
    FZoomMode = TPreviewZoom::WholePage;
    applyZoom();
}

void TReportPreview::ZoomTo(double APercent)
{
    FZoomMode = TPreviewZoom::Percent;
    // The limits also stop repeated zooming: ZoomIn from 350% asks for 437.5% and gets 400%.
    FPercent = std::clamp(APercent, 10.0, 400.0);
    applyZoom();
}

// Both steps start from the percentage on screen, so from a fitted zoom they go on from what is
// seen and leave the fitted mode.
void TReportPreview::ZoomIn() { ZoomTo(ZoomPercent() * 1.25); }
void TReportPreview::ZoomOut() { ZoomTo(ZoomPercent() / 1.25); }

bool TReportPreview::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // The fitted zooms follow the visible area.
    if (AWatched == FScroll->viewport() && AEvent->type() == QEvent::Resize && FZoomMode != TPreviewZoom::Percent)
        applyZoom();
    // The base answer lets the event go on to the viewport, which needs it too.
    return QWidget::eventFilter(AWatched, AEvent);
}

void TReportPreview::GoToPage(int APage)
{
    if (PageCount() == 0)
        return;
    // Clamping makes PriorPage on the first page and NextPage on the last stay where they are.
    FCurrent = std::clamp(APage, 0, PageCount() - 1);
    // The scroll area must follow (no signal blocking); our own handler must not re-derive the page.
    FPositioning = true;
    // Leaves the gap visible above the page, so page 0 scrolls to 0. The bar may stop short of a
    // small last page; FCurrent keeps the page asked for, since the handler is held off meanwhile.
    FScroll->verticalScrollBar()->setValue(FView->PageRect(FCurrent).top() - PageGap);
    FPositioning = false;
    updatePageField();
}

void TReportPreview::updatePageField()
{
    FPageField->setText(QString::number(PageCount() == 0 ? 0 : FCurrent + 1));
    FPageCount->setText(QStringLiteral("de %1").arg(PageCount()));
}

void TReportPreview::ExportPdf()
{
    TFileDialogRequest request;
    request.Caption = QStringLiteral("Exportar para PDF");
    request.FileName = (FReport->Title.isEmpty() ? QStringLiteral("relatorio") : FReport->Title) + QStringLiteral(".pdf");
    request.Filter = QStringLiteral("PDF (*.pdf)");
    request.DefaultSuffix = QStringLiteral("pdf");
    QString file = UserInteraction().SaveFileName(request);
    // An empty name means that no file was chosen.
    if (file.isEmpty())
        return;
    // Added when the answer lacks it, in whatever case: "vendas" becomes "vendas.pdf" and
    // "vendas.PDF" stays.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    // Errors are shown here, because Qt does not support exceptions leaving a slot called by a
    // signal.
    try {
        FReport->WritePdf(file);
    } catch (const Exception &e) {
        Tarvik::UserInteraction().ShowMessage(mtError, e.Message());
    }
}

void TReportPreview::Print()
{
    try {
        // The answer is not needed: false just means the user cancelled.
        TReportPrinter::Print(*FReport, true, this);
    } catch (const Exception &e) {
        Tarvik::UserInteraction().ShowMessage(mtError, e.Message()); // the preview stays as it was
    }
}

bool TReportPrinter::Print(const TPreparedReport &AReport, bool ADialog, QWidget *AParent)
{
    if (AReport.Pages.empty())
        throw EBusinessException(QStringLiteral("O relatório não tem páginas para imprimir."));
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(AReport.Title);
    // Puts the origin at the paper's corner instead of the printable area's, so millimetres count
    // from the paper's edge.
    printer.setFullPage(true);
    // Set before the dialog, so that it opens with the first page's paper and orientation.
    printer.setPageLayout(pageLayoutOf(AReport.Pages.front()));
    if (ADialog) {
        QPrintDialog dialog(&printer, AParent);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies);
        dialog.setMinMax(1, AReport.PageCount());
        // The accepted choices are stored in the printer itself, where PrintTo reads the page
        // range.
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    PrintTo(AReport, printer);
    return true;
}

void TReportPrinter::PrintTo(const TPreparedReport &AReport, QPrinter &APrinter)
{
    // A printer that writes to a file may have no name, so the messages then show the file.
    const QString name = APrinter.printerName().isEmpty() ? APrinter.outputFileName() : APrinter.printerName();
    if (!APrinter.isValid())
        throw EBusinessException(QStringLiteral("Nenhuma impressora disponível para imprimir."));
    // Pages count from 1 here, both ends included, and fromPage 0 means no range was set. Asking
    // for 3 to 20 of a report of 5 pages gives 3 to 5, and the loop runs over the indexes 2 to 4.
    int first = 1, last = AReport.PageCount();
    if (APrinter.printRange() == QPrinter::PageRange && APrinter.fromPage() > 0) {
        first = std::max(1, APrinter.fromPage());
        last = std::min(last, APrinter.toPage() > 0 ? APrinter.toPage() : last);
    }
    APrinter.setFullPage(true);
    // The first page starts with begin(), so its layout must be in place before that.
    APrinter.setPageLayout(pageLayoutOf(AReport.Pages[first - 1]));
    QPainter painter;
    if (!painter.begin(&APrinter))
        throw EBusinessException(QStringLiteral("Não foi possível imprimir em \"%1\".").arg(name));
    for (int i = first - 1; i < last; ++i) {
        // begin() has already opened the first page. For the others the layout goes first, as it
        // takes effect with newPage().
        if (i > first - 1) {
            APrinter.setPageLayout(pageLayoutOf(AReport.Pages[i]));
            if (!APrinter.newPage())
                throw EBusinessException(QStringLiteral("A impressora \"%1\" não aceitou a página %2.").arg(name).arg(i + 1));
        }
        // At 600 dpi this is about 23.6 dots per millimetre, so 210 mm span about 4961 dots. The
        // axes are kept apart because a printer may have a different resolution on each.
        const double dotsPerMmX = APrinter.logicalDpiX() / 25.4;
        const double dotsPerMmY = APrinter.logicalDpiY() / 25.4;
        AReport.PaintPage(i, painter, dotsPerMmX, dotsPerMmY);
    }
    // Some failures come up just when the job is closed, so both the result of end() and the
    // printer's state are checked.
    if (!painter.end() || APrinter.printerState() == QPrinter::Error)
        throw EBusinessException(QStringLiteral("A impressão em \"%1\" falhou.").arg(name));
}

} // namespace Tarvik
