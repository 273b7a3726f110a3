/*
 * Shows a listing as a flat table or, when it is grouped, as a tree, with a header that has bands,
 * captions and filter editors, a footer of totals, a filter box and a navigator. The TListingView
 * holds columns, sorting, filter and summaries; user actions change it, and its signals make the
 * widgets here follow, so state flows from the view to the widgets. Table and tree both exist from
 * the start and applyGrouping() shows one of them, with the one footer following the header of the
 * visible one. Rows come from the TListingModel, read by SQL or held in memory, and some steps
 * depend on that mode because pages, counts and totals may arrive later than the reset that
 * announces them.
 */
#include "Tarvik.UI.GridView.h"

#include "Tarvik.UI.FilterBuilder.h"
#include "Tarvik.UI.GridPrint.h"
#include "Tarvik.UI.ListingReader.h"
#include "Tarvik.Utils.Format.h"
#include "uCxGridManager.h"
#include "uDMControles.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace Tarvik {

namespace {

// These widths are used both to draw the header and to compute how much room a caption has, so a
// change here moves the drawing and the measured widths together.
constexpr int DropDownWidth = 14;
constexpr int SortMarkWidth = 12; // the mark and the gap before the drop-down button
constexpr int CaptionMargin = 4;
constexpr int FilterDelayMs = 500;
// Index of the first button made by AddNavigatorButton(); NavigatorButton() subtracts it to get
// the position in the list.
constexpr int FirstCustomButton = 16;

// Answers null for a style the controls data module does not have. Callers test for it and then
// keep the widget's own font and palette.
const TGridStyle *styleNamed(const QString &name)
{
    return dmControles().HasStyle(name) ? &dmControles().Style(name) : nullptr;
}

} // namespace

// The header keeps no sorting or filter of its own: clicks and typed text go to the view, and the
// view's signals bring the result back. The built-in sort indicator is off because paintSection()
// draws its own mark.
TGridHeader::TGridHeader(TListingView *view, QWidget *parent) : QHeaderView(Qt::Horizontal, parent), FView(view)
{
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setSortIndicatorShown(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FFilterDelay.setSingleShot(true);
    FFilterDelay.setInterval(FilterDelayMs);
    connect(&FFilterDelay, &QTimer::timeout, this, &TGridHeader::ApplyPendingFilters);
    // sectionClicked does not say which modifier keys were held, so they are taken from
    // FClickModifiers, which mouseReleaseEvent() stores first.
    connect(this, &QHeaderView::sectionClicked, this, [this](int logical) { FView->HeaderClicked(logical, FClickModifiers); });
    connect(this, &QHeaderView::sectionResized, this, &TGridHeader::LayoutEditors);
    connect(this, &QHeaderView::geometriesChanged, this, &TGridHeader::LayoutEditors);
    connect(view, &TListingView::columnsChanged, this, &TGridHeader::rebuildEditors);
    connect(view, &TListingView::sortingChanged, viewport(), qOverload<>(&QWidget::update));
    connect(view, &TListingView::filterChanged, this, [this] {
        // A filter changed elsewhere (cleared, a drop-down value) shows in the filter row.
        for (int c = 0; c < FEditors.size(); ++c)
            if (!FDirty.contains(c) && FEditors[c]->text() != FView->FilterRowText(c))
                FEditors[c]->setText(FView->FilterRowText(c));
    });
    rebuildEditors();
}

// The header is three strips from top to bottom: bands, captions, filter row. The first and the
// last have height 0 when unused, and all positions below are computed from these three heights.
int TGridHeader::BandHeight() const { return FView->Bands().isEmpty() ? 0 : fontMetrics().height() + 8; }

int TGridHeader::CaptionHeight() const { return fontMetrics().height() + 10; }

int TGridHeader::FilterRowHeight() const
{
    return FView->FilterRowVisible() ? fontMetrics().height() + 10 : 0;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // With a font 16 pixels high, bands and a filter row this gives 24 + 26 + 26 = 76 pixels;
    // without them just the 26 of the captions.
    size.setHeight(BandHeight() + CaptionHeight() + FilterRowHeight());
    return size;
}

// The button sits at the right end of the caption strip, 2 pixels from the section's edge: a
// section at 100 that is 80 wide has it from 164 to 178. The same rectangle is used for painting
// and for recognising a click.
QRect TGridHeader::DropDownRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex) + viewport()->x();
    return QRect(x + sectionSize(logicalIndex) - DropDownWidth - 2, BandHeight() + 2, DropDownWidth, CaptionHeight() - 4);
}

// Makes one editor per column when the filter row is shown, and none otherwise. Editors are found
// by column index, so they must be made anew whenever the columns change.
void TGridHeader::rebuildEditors()
{
    qDeleteAll(FEditors);
    FEditors.clear();
    // FDirty holds column indexes that belong to the old editors, so it is emptied together with
    // them.
    FDirty.clear();
    if (FView->FilterRowVisible())
        for (int c = 0; c < FView->ColumnCount(); ++c) {
            auto *editor = new QLineEdit(this);
            editor->setObjectName(QStringLiteral("filterRow_") + FView->Column(c).Name);
            editor->setFrame(false);
            editor->setText(FView->FilterRowText(c));
            if (IsNumericKind(FView->Column(c).Kind))
                editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // textEdited comes from the user's typing and not from setText(), so texts set by the
            // program start no filtering.
            connect(editor, &QLineEdit::textEdited, this, [this, c] {
                FDirty.insert(c);
                FFilterDelay.start(); // restarted by every key
            });
            connect(editor, &QLineEdit::returnPressed, this, &TGridHeader::ApplyPendingFilters);
            FEditors.append(editor);
        }
    updateGeometry();
    LayoutEditors();
}

// The editors are children of the header and not part of its sections, so they do not move by
// themselves. This must run after a section is resized, hidden or moved and after the table
// scrolls sideways.
void TGridHeader::LayoutEditors()
{
    const int top = BandHeight() + CaptionHeight();
    for (int c = 0; c < FEditors.size(); ++c) {
        QLineEdit *editor = FEditors[c];
        // The view may already have more columns than the header has sections, while the model has
        // not caught up; such editors stay hidden until it has.
        if (isSectionHidden(c) || c >= count()) {
            editor->hide();
            continue;
        }
        editor->setGeometry(sectionViewportPosition(c) + viewport()->x() + 1, top + 1, sectionSize(c) - 2, FilterRowHeight() - 2);
        editor->show();
    }
}

void TGridHeader::ApplyPendingFilters()
{
    // Enter comes here before the delay has passed; stopping the timer keeps it from running this
    // a second time.
    FFilterDelay.stop();
    const QList<int> dirty = FDirty.values();
    FDirty.clear();
    for (int c : dirty)
        applyFilterText(c);
}

void TGridHeader::applyFilterText(int column)
{
    // value() answers null when the column has no editor any more, since the editors can be
    // rebuilt while texts are being applied.
    QLineEdit *editor = FEditors.value(column);
    if (!editor)
        return;
    // SetFilterRowText() raises EConvertError for text that does not fit the column, such as
    // letters in a numeric one. A text that is accepted takes away the red colour and the message
    // of an earlier mistake.
    try {
        FView->SetFilterRowText(column, editor->text());
        editor->setStyleSheet(QString());
        editor->setToolTip(QString());
    } catch (const EConvertError &e) {
        // The text stays for the user to correct; the filter keeps its last good value.
        editor->setStyleSheet(QStringLiteral("color: #c00000;"));
        editor->setToolTip(e.Message());
    }
}

void TGridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    const auto &sorting = FView->Sorting();
    const bool sorted = std::any_of(sorting.begin(), sorting.end(), [&](const TSortEntry &e) { return e.Column == logicalIndex; });
    if (const TGridStyle *style = styleNamed(sorted ? QStringLiteral("stHeaderSorted") : QString()))
        if (style->Color.isValid()) {
            option->palette.setColor(QPalette::Button, style->Color);
            option->palette.setColor(QPalette::Window, style->Color);
        }
    const Qt::Alignment alignment = FView->Column(logicalIndex).HeaderAlignment;
    // Of the column's header alignment just the horizontal part counts; vertically a caption is
    // centred in its strip.
    option->textAlignment = (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
}

bool TGridHeader::sorted(int logicalIndex) const
{
    const auto &sorting = FView->Sorting();
    return std::any_of(sorting.begin(), sorting.end(), [&](const TSortEntry &e) { return e.Column == logicalIndex; });
}

// Room kept at the right of a caption: 14 + 2 + 2 = 18 pixels for the drop-down button, and 12
// more, 30 in all, when the column is sorted.
int TGridHeader::indicatorsWidth(int logicalIndex) const
{
    return DropDownWidth + 2 + (sorted(logicalIndex) ? SortMarkWidth : 0) + 2;
}

QRect TGridHeader::CaptionTextRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex) + viewport()->x();
    // A section 80 wide leaves 80 - 4 - 18 = 58 pixels for the text, or 46 when sorted. The
    // maximum with 0 keeps a very narrow section from giving a negative width.
    return QRect(x + CaptionMargin, BandHeight(), std::max(0, sectionSize(logicalIndex) - CaptionMargin - indicatorsWidth(logicalIndex)),
                 CaptionHeight());
}

// The caption as it appears, cut with an ellipsis when the section is too narrow.
QString TGridHeader::DisplayedCaption(int logicalIndex) const
{
    return fontMetrics().elidedText(FView->ColumnCaption(logicalIndex), Qt::ElideRight, CaptionTextRect(logicalIndex).width());
}

// The reverse of CaptionTextRect(): the section width at which the caption just fits uncut.
// applyColumns() and bestWidth() use it as a lower limit.
int TGridHeader::CaptionWidth(int logicalIndex) const
{
    return CaptionMargin + fontMetrics().horizontalAdvance(FView->ColumnCaption(logicalIndex)) + indicatorsWidth(logicalIndex);
}

// QHeaderView asks this when it fits a section to its contents. Its own answer knows nothing of
// the drop-down button and the sort mark, so the width is replaced and the height kept.
QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.setWidth(CaptionWidth(logicalIndex));
    return size;
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The section without its text; the caption is written, elided, left of the indicators.
    const QRect caption(rect.x(), BandHeight(), rect.width(), CaptionHeight());
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    // The given rectangle covers the full height of the header, so the section is drawn in the
    // caption strip alone; bands and filter row are painted separately.
    option.rect = caption;
    option.text.clear();
    option.sortIndicator = QStyleOptionHeader::None;
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    const QRect text(rect.x() + CaptionMargin, caption.y(), CaptionTextRect(logicalIndex).width(), caption.height());
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(text, int(option.textAlignment), DisplayedCaption(logicalIndex));
    painter->restore();

    // Sort mark and drop-down button at the right of the caption.
    const QRect drop = DropDownRect(logicalIndex).translated(-viewport()->x(), 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(drop).center();
    QPainterPath arrow;
    arrow.moveTo(c.x() - 3.5, c.y() - 1.5);
    arrow.lineTo(c.x() + 3.5, c.y() - 1.5);
    arrow.lineTo(c.x(), c.y() + 2.5);
    arrow.closeSubpath();
    painter->drawPath(arrow);
    // A column can be one of several sorted ones, so the whole list is searched. The mark reaches
    // from 12 to 4 pixels left of the button, inside the room SortMarkWidth reserves; it points up
    // for ascending order.
    for (const TSortEntry &entry : FView->Sorting()) {
        if (entry.Column != logicalIndex)
            continue;
        const QPointF s(drop.left() - 8, c.y());
        QPainterPath mark;
        if (entry.Direction == odAscending) {
            mark.moveTo(s.x() - 4, s.y() + 2.5);
            mark.lineTo(s.x() + 4, s.y() + 2.5);
            mark.lineTo(s.x(), s.y() - 3);
        } else {
            mark.moveTo(s.x() - 4, s.y() - 2.5);
            mark.lineTo(s.x() + 4, s.y() - 2.5);
            mark.lineTo(s.x(), s.y() + 3);
        }
        mark.closeSubpath();
        painter->setBrush(palette().color(QPalette::Highlight));
        painter->drawPath(mark);
    }
    painter->restore();

    // Paints just the ground and border of the filter cell; the text in it belongs to the
    // QLineEdit that LayoutEditors() puts on top.
    if (FilterRowHeight() > 0) {
        const QRect filter(rect.x(), BandHeight() + CaptionHeight(), rect.width(), FilterRowHeight());
        painter->fillRect(filter, palette().color(QPalette::Base));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawRect(filter.adjusted(0, 0, -1, -1));
    }
}

// Bands span several sections, so they cannot be painted section by section. They are drawn after
// the base class has painted the sections, into the strip those left free at the top.
void TGridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (FView->Bands().isEmpty())
        return;
    QPainter painter(viewport());
    const TGridStyle *bandStyle = styleNamed(FView->Styles().BandHeader);
    for (int b = 0; b < FView->Bands().size(); ++b) {
        if (!FView->Bands()[b].Visible)
            continue;
        // Starting from the extremes makes a band without visible columns end with left greater
        // than right, and it is skipped below. Columns at 100 (80 wide) and 180 (60 wide) give a
        // band from 100 to 240.
        int left = INT_MAX;
        int right = INT_MIN;
        for (int c = 0; c < count() && c < FView->ColumnCount(); ++c)
            if (FView->Column(c).Band == b && !isSectionHidden(c)) {
                left = std::min(left, sectionViewportPosition(c));
                right = std::max(right, sectionViewportPosition(c) + sectionSize(c));
            }
        if (left >= right)
            continue;
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(left, 0, right - left, BandHeight());
        option.text = FView->Bands()[b].Caption;
        option.textAlignment = Qt::AlignCenter;
        option.position = QStyleOptionHeader::Middle;
        // With a style for bands, the widget style draws just the empty box, and the caption is
        // written here with the font and colour of that style.
        if (bandStyle) {
            option.text.clear();
            painter.save();
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
            painter.restore();
            painter.save();
            painter.setClipping(false);
            painter.setFont(bandStyle->Font(font()));
            painter.setPen(bandStyle->TextColor.isValid() ? bandStyle->TextColor : palette().color(QPalette::ButtonText));
            painter.drawText(option.rect, Qt::AlignCenter, FView->Bands()[b].Caption);
            painter.restore();
        } else {
            style()->drawControl(QStyle::CE_Header, &option, &painter, this);
        }
    }
}

// Presses outside the caption strip, or on the drop-down button, are not passed on. The base class
// then knows of no pressed section, so the release that follows gives no sectionClicked and no
// sorting.
void TGridHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (pos.y() < BandHeight() || pos.y() >= BandHeight() + CaptionHeight())
        return; // bands and the filter row do not sort
    const int logical = logicalIndexAt(pos);
    if (logical >= 0 && DropDownRect(logical).contains(pos)) {
        emit dropDownClicked(logical, event->globalPosition().toPoint());
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void TGridHeader::mouseReleaseEvent(QMouseEvent *event)
{
    // Must be stored before the base class runs, since it emits sectionClicked from inside this
    // call.
    FClickModifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

void TGridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    LayoutEditors();
}

// The footer paints its cells under the sections of a header it does not own, and takes their
// positions from it at each paint. It therefore has to be updated when sections are resized or
// scrolled.
TGridFooter::TGridFooter(TListingView *view, QHeaderView *header, QWidget *viewport, QWidget *parent)
    : QWidget(parent), FView(view), FHeaderView(header), FViewport(viewport)
{
    setObjectName(QStringLiteral("footer"));
    setAutoFillBackground(true);
}

// Switches between the header and viewport of the table and those of the tree, so that the totals
// stand under the columns that are visible now.
void TGridFooter::SetSource(QHeaderView *header, QWidget *viewport)
{
    FHeaderView = header;
    FViewport = viewport;
    update();
}

// The column with the most summaries decides the number of lines. It is at least 1, so a footer
// without texts still has a height.
int TGridFooter::lineCount() const
{
    int lines = 0;
    for (int c = 0; c < FView->ColumnCount(); ++c)
        lines = std::max(lines, int(Texts(c).size()));
    return std::max(lines, 1);
}

// The texts of a column's summaries in the order of FooterSummaries(), one per line; empty for a
// column without any.
QStringList TGridFooter::Texts(int column) const
{
    QStringList texts;
    const QVector<TSummaryItem> &items = FView->FooterSummaries();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].Column == column)
            texts << FView->FooterText(i);
    return texts;
}

// Width a column needs to show its totals uncut, measured with the font paintEvent() uses. It is 0
// for a column without texts, so taking the maximum with another width leaves that width as it is.
int TGridFooter::TextWidth(int column) const
{
    const TGridStyle *summary = styleNamed(QStringLiteral("stFooterSummary"));
    const QFontMetrics metrics(summary ? summary->Font(font()) : font());
    int width = 0;
    for (const QString &text : Texts(column))
        width = std::max(width, metrics.horizontalAdvance(text));
    // The cell's frame and the text's margins, as paintEvent draws them.
    return width > 0 ? width + 2 + 8 + 2 : 0;
}

QSize TGridFooter::sizeHint() const
{
    const TGridStyle *summary = styleNamed(QStringLiteral("stFooterSummary"));
    const QFontMetrics metrics(summary ? summary->Font(font()) : font());
    // A line takes the font's height plus 4, as in paintEvent(), and 6 pixels go around them: 3
    // lines of a 16 pixel font give 3 * 20 + 6 = 66.
    return QSize(100, lineCount() * (metrics.height() + 4) + 6);
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TGridStyle *footer = styleNamed(QStringLiteral("stFooter"));
    const TGridStyle *summary = styleNamed(QStringLiteral("stFooterSummary"));
    painter.fillRect(rect(), footer && footer->Color.isValid() ? footer->Color : palette().color(QPalette::Button));
    if (summary)
        painter.setFont(summary->Font(font()));
    const QHeaderView *header = FHeaderView;
    // The viewport begins to the right of the row indicator, and section positions count from the
    // viewport, so this offset puts the cells under their columns.
    const int origin = FViewport->geometry().x();
    const int lineHeight = painter.fontMetrics().height() + 4;
    // A column scrolled partly out at the left would otherwise paint over the area below the row
    // indicator.
    painter.setClipRect(QRect(origin, 0, FViewport->width(), height()));
    for (int c = 0; c < FView->ColumnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QStringList texts = Texts(c);
        if (texts.isEmpty())
            continue;
        const int x = origin + header->sectionViewportPosition(c);
        const QRect cell(x + 1, 3, header->sectionSize(c) - 2, texts.size() * lineHeight);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(summary && summary->Color.isValid() ? summary->Color : palette().color(QPalette::Base));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(summary && summary->TextColor.isValid() ? summary->TextColor : palette().color(QPalette::Text));
        for (int i = 0; i < texts.size(); ++i)
            painter.drawText(QRect(cell.x() + 4, cell.y() + i * lineHeight, cell.width() - 8, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, texts[i]);
    }
}

class TValueListPopup::TModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset makes the list view drop its current index, so the popup sets it to row 0 again
    // after each call.
    void SetEntries(const QList<TValueListEntry> &entries, bool loaded = true)
    {
        beginResetModel();
        FEntries = entries;
        FLoaded = loaded;
        endResetModel();
    }
    bool Loaded() const { return FLoaded; }
    // Row 0 is "(Todos)"; while loading, row 1 says so.
    QVariant Value(int row) const { return row >= 1 && row <= FEntries.size() ? FEntries[row - 1].Value : QVariant(); }
    // Row 0 can be chosen even while loading. The other rows count just once the entries are
    // there, and this decides colour, flags and what Choose() accepts.
    bool IsEntry(int row) const { return row == 0 || (FLoaded && row <= FEntries.size()); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 1 + (FLoaded ? int(FEntries.size()) : 1);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole) {
            if (index.row() == 0)
                return QStringLiteral("(Todos)");
            return FLoaded ? FEntries.value(index.row() - 1).DisplayText : QStringLiteral("Carregando...");
        }
        if (role == Qt::ForegroundRole && !IsEntry(index.row()))
            return QColor(Qt::gray);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return IsEntry(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QList<TValueListEntry> FEntries;
    bool FLoaded = false;
};

// A Qt::Popup closes when the user clicks elsewhere, and WA_DeleteOnClose then deletes it. Whoever
// keeps a pointer beyond that, as the callback in ShowValueList() does, needs a QPointer.
TValueListPopup::TValueListPopup(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("valueList"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    FModel = new TModel(this);
    FList = new QListView(this);
    FList->setObjectName(QStringLiteral("valueListItems"));
    FList->setUniformItemSizes(true); // many thousand values lay out at once
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FList->setModel(FModel);
    FList->setCurrentIndex(FModel->index(0));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(FList);
    connect(FList, &QListView::clicked, this, [this](const QModelIndex &index) { Choose(index.row()); });
}

void TValueListPopup::SetEntries(const QList<TValueListEntry> &entries)
{
    FModel->SetEntries(entries);
    FList->setCurrentIndex(FModel->index(0));
}

// Goes back to the loading state and drops the old entries, so that a popup used again for another
// column does not offer the previous column's values.
void TValueListPopup::SetLoading()
{
    FModel->SetEntries({}, false);
    FList->setCurrentIndex(FModel->index(0));
}

bool TValueListPopup::Loaded() const { return FModel->Loaded(); }

void TValueListPopup::Choose(int row)
{
    if (!FModel->IsEntry(row))
        return;
    // The value is copied and the popup closed before the signal goes out, so the list is gone
    // from the screen when the filter is applied. close() just schedules the deletion, and the
    // object is still alive for the emit.
    const QVariant value = FModel->Value(row);
    close();
    emit chosen(value);
}

// The list has the focus but leaves Enter unhandled, so the key comes up here and chooses the
// current row as a click would.
void TValueListPopup::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FList->currentIndex().isValid()) {
        Choose(FList->currentIndex().row());
        return;
    }
    QFrame::keyPressEvent(event);
}

TGridView::TGridView(QWidget *parent) : TGridView(nullptr, nullptr, parent) {}

// A view or model that is not given is created here as a child of this widget; one that is given
// keeps its parent. The order of the steps counts: the headers need FListing, and the connections
// to the selection models need setModel() to have run.
TGridView::TGridView(TListingView *listing, TListingModel *model, QWidget *parent) : QWidget(parent)
{
    FListing = listing ? listing : new TListingView(QString(), this);
    FModel = model ? model : new TListingModel(FListing, this);
    FReader = new TListingReader(this);
    FTable = new QTableView(this);
    FTable->setObjectName(QStringLiteral("table"));
    FHeader = new TGridHeader(FListing, FTable);
    FTable->setHorizontalHeader(FHeader);
    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideRight);
    FTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FTable->verticalHeader()->setFixedWidth(14); // the row indicator
    FTable->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    FTable->setContextMenuPolicy(Qt::CustomContextMenu);
    FHeader->setContextMenuPolicy(Qt::CustomContextMenu);

    // The grouped listing: group rows over the data rows, in a tree.
    FGroupModel = new TGroupModel(FListing, this);
    FTree = new QTreeView(this);
    FTree->setObjectName(QStringLiteral("treeGroups"));
    FTreeHeader = new TGridHeader(FListing, FTree);
    FTree->setHeader(FTreeHeader);
    FTree->setModel(FGroupModel);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTree->setUniformRowHeights(false);
    FTree->setTextElideMode(Qt::ElideRight);
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    FTreeHeader->setStretchLastSection(false);
    // A group row's caption runs over the columns.
    connect(FGroupModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent, int first, int last) {
        for (int r = first; r <= last; ++r)
            if (FGroupModel->Kind(FGroupModel->index(r, 0, parent)) == TGroupModel::nkGroup)
                FTree->setFirstColumnSpanned(r, parent, true);
    });
    FTree->hide();

    FGroupByBox = new QWidget(this);
    FGroupByBox->setObjectName(QStringLiteral("groupByBox"));
    FGroupByBox->setAutoFillBackground(true);
    new QHBoxLayout(FGroupByBox);
    FGroupByBox->hide();

    FFooter = new TGridFooter(FListing, FHeader, FTable->viewport(), this);

    FFilterBox = new QWidget(this);
    FFilterBox->setObjectName(QStringLiteral("filterBox"));
    FFilterBox->setAutoFillBackground(true);
    auto *filterLayout = new QHBoxLayout(FFilterBox);
    filterLayout->setContentsMargins(4, 2, 4, 2);
    auto *clear = new QToolButton(FFilterBox);
    clear->setObjectName(QStringLiteral("filterBoxLimpar"));
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("Limpar filtro"));
    clear->setAutoRaise(true);
    FFilterActive = new QCheckBox(FFilterBox);
    FFilterActive->setObjectName(QStringLiteral("filterBoxAtivo"));
    FFilterCaption = new QLabel(FFilterBox);
    FFilterCaption->setObjectName(QStringLiteral("filterBoxTexto"));
    auto *customize = new QToolButton(FFilterBox);
    customize->setObjectName(QStringLiteral("filterBoxPersonalizar"));
    customize->setText(QStringLiteral("Personalizar..."));
    customize->setAutoRaise(true);
    filterLayout->addWidget(clear);
    filterLayout->addWidget(FFilterActive);
    filterLayout->addWidget(FFilterCaption, 1);
    filterLayout->addWidget(customize);
    // Filter() gives access to the filter object itself, a plain value without signals, so the
    // change is put between BeginFilterUpdate() and EndFilterUpdate() for the view to take notice.
    connect(clear, &QToolButton::clicked, this, [this] {
        FListing->BeginFilterUpdate();
        FListing->Filter().Clear();
        FListing->EndFilterUpdate();
    });
    connect(FFilterActive, &QCheckBox::toggled, this, [this](bool on) { FListing->SetFilterActive(on); });
    connect(customize, &QToolButton::clicked, this, &TGridView::ShowFilterBuilder);
    connect(FListing, &TListingView::filterChanged, this, &TGridView::updateFilterBox);
    FFilterBox->hide();

    FNavigator = new QWidget(this);
    FNavigator->setObjectName(QStringLiteral("navigator"));
    auto *navigation = new QHBoxLayout(FNavigator);
    navigation->setContentsMargins(2, 2, 2, 2);
    navigation->setSpacing(1);
    // Makes one navigator button. target computes the new row from the current one and need not
    // mind the limits, because SetCurrentRow() brings the result into range: "Anterior" on row 0
    // asks for -1 and stays on 0. A button with an empty target moves nothing and is connected by
    // the caller.
    const auto button = [&](const char *name, const char *text, const char *hint, TNavigatorImage image,
                            std::function<int(int)> target) {
        auto *b = new QToolButton(FNavigator);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setIcon(dmControles().NavigatorIcon(image));
        b->setAutoRaise(true);
        if (target)
            connect(b, &QToolButton::clicked, this, [this, target] { SetCurrentRow(target(CurrentRow())); });
        navigation->addWidget(b);
        return b;
    };
    // Rows that fit in the table, worked out at the click, so it follows a resized window: 300
    // pixels with rows of 22 give 13. At least 1, or the page buttons would do nothing in a very
    // low table.
    const auto page = [this] { return std::max(1, FTable->viewport()->height() / FTable->verticalHeader()->defaultSectionSize()); };
    button("btnFirst", "|<", "Primeiro", TNavigatorImage::First, [](int) { return 0; });
    button("btnPriorPage", "<<", "Página anterior", TNavigatorImage::PriorPage, [page](int r) { return r - page(); });
    button("btnPrior", "<", "Anterior", TNavigatorImage::Prior, [](int r) { return r - 1; });
    button("btnNext", ">", "Próximo", TNavigatorImage::Next, [](int r) { return r + 1; });
    button("btnNextPage", ">>", "Próxima página", TNavigatorImage::NextPage, [page](int r) { return r + page(); });
    button("btnLast", ">|", "Último", TNavigatorImage::Last, [this](int) { return FModel->rowCount() - 1; });
    QToolButton *filter = button("btnFilter", "Filtro", "Filtro", TNavigatorImage::Filter, {});
    connect(filter, &QToolButton::clicked, this, &TGridView::ShowFilterBuilder);
    FInfo = new QLabel(FNavigator);
    FInfo->setObjectName(QStringLiteral("navigatorInfo"));
    navigation->addSpacing(8);
    navigation->addWidget(FInfo);
    navigation->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FGroupByBox);
    layout->addWidget(FTable, 1);
    layout->addWidget(FTree, 1);
    layout->addWidget(FFooter);
    layout->addWidget(FFilterBox);
    layout->addWidget(FNavigator);

    connect(FListing, &TListingView::columnsChanged, this, &TGridView::applyColumns);
    connect(FListing, &TListingView::optionsChanged, this, &TGridView::applyStyles);
    connect(FListing, &TListingView::groupingChanged, this, &TGridView::applyGrouping);
    connect(FListing, &TListingView::summariesChanged, this, [this] {
        FFooter->setVisible(FListing->FooterVisible());
        // A different number of summaries changes the footer's lineCount() and so its size hint,
        // which the layout asks for again just when told.
        FFooter->updateGeometry();
        FFooter->update();
        if (Grouped())
            ReloadGroups();
    });
    // Groups over rows in memory are computed from those rows, so they are built again when the
    // rows change. In SQL mode they come from the manager's queries and are reloaded by Open().
    connect(FListing, &TListingView::rowsChanged, this, [this] {
        if (Grouped() && !FModel->SqlMode())
            ReloadGroups();
    });
    connect(FListing, &TListingView::bestFitRequested, this, &TGridView::BestFit);
    connect(FListing, &TListingView::footerChanged, this, [this] {
        FFooter->update();
        // Footer totals come after the best fit asked for them: fit those columns again.
        const QList<int> columns = FFitFooter.values();
        for (int column : columns)
            BestFit(column);
        // Emptied after the loop because BestFit() has just refilled it. Columns left in it would
        // be fitted again at the next footer change, over a width the user may have set since.
        FFitFooter.clear();
        // Whatever the totals, a footer line never shows cut: its column widens to it.
        for (const TSummaryItem &item : FListing->FooterSummaries())
            if (item.Column >= 0 && FListing->Column(item.Column).Visible &&
                FFooter->TextWidth(item.Column) > FListing->Column(item.Column).Width)
                setColumnWidth(item.Column, FFooter->TextWidth(item.Column));
    });
    // A width the user gives a column stays when the columns are laid out again.
    connect(FHeader, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Hiding a section reports it with size 0; storing that would lose the width the column
        // should have when it is shown again.
        if (size > 0 && !FHeader->isSectionHidden(logical) && logical < FListing->ColumnCount())
            FListing->SetColumnWidth(logical, size);
    });
    connect(FHeader, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    connect(FTreeHeader, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    // The footer and the filter editors are not scrolled by the table, so both are brought into
    // line with the sections by hand.
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        FFooter->update();
        FHeader->LayoutEditors();
    });
    connect(FHeader, &TGridHeader::dropDownClicked, this, &TGridView::ShowValueList);
    connect(FTreeHeader, &TGridHeader::dropDownClicked, this, &TGridView::ShowValueList);
    // A listing opened again keeps its current row (or gets its first) once its rows come.
    connect(FModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (CurrentRow() >= 0)
            FKeepRow = CurrentRow();
    });
    // Puts the user back on the noted row, and can be called as often as rows arrive. With row 250
    // noted and 100 rows read it waits; if the count then turns out to be 180, row 179 is taken.
    const auto keepRow = [this] {
        // Pages come before the count: wait for the row, or for the count when it is beyond it.
        if (FKeepRow < 0 || FModel->rowCount() == 0 || (FKeepRow >= FModel->rowCount() && !FModel->CountKnown()))
            return;
        const int row = std::min(FKeepRow, FModel->rowCount() - 1);
        // Cleared first, so that this happens once per reset. If something else has set a current
        // row in the meantime, that row is kept.
        FKeepRow = -1;
        if (CurrentRow() < 0)
            SetCurrentRow(row);
    };
    connect(FModel, &QAbstractItemModel::rowsInserted, this, keepRow);
    connect(FModel, &TListingModel::countLoaded, this, keepRow);
    // A reset that keeps the rows (columns changed, rows in memory filtered) keeps the row at once.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this, keepRow] {
        if (FModel->rowCount() > 0)
            keepRow();
        else if (!FModel->SqlMode())
            FKeepRow = -1;
        // Rows in memory shown for the first time stand on their first row, as the footer says.
        if (!FModel->SqlMode() && FModel->rowCount() > 0 && CurrentRow() < 0 && !Grouped())
            SetCurrentRow(0);
    });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TGridView::updateNavigator);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TGridView::updateNavigator);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TGridView::updateNavigator);
    // A negative row leaves the user where they are.
    connect(FModel, &TListingModel::located, this, [this](int row) {
        if (row >= 0)
            SetCurrentRow(row);
    });
    // setModel() installs a new selection model, so these connections must come after it and would
    // be lost if the model were set again. The focused column is what the incremental search works
    // on, and the context menu too when it is opened over empty space.
    connect(FTable->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        FListing->SetFocusedColumn(current.isValid() ? current.column() : -1);
    });
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &current) {
        FListing->SetFocusedColumn(current.isValid() ? current.column() : -1);
    });
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        updateNavigator();
        emit currentRowChanged(current.row());
    });
    // Makes the handler for one of the two views. Over empty space there is no index, so the menu
    // is prepared for the focused column; positions come in viewport coordinates and are mapped
    // from there.
    const auto contextMenu = [this](QAbstractItemView *view) {
        return [this, view](const QPoint &pos) {
            const QModelIndex index = view->indexAt(pos);
            ShowContextMenu(index.isValid() ? index.column() : FListing->FocusedColumn(), view->viewport()->mapToGlobal(pos));
        };
    };
    connect(FTable, &QWidget::customContextMenuRequested, this, contextMenu(FTable));
    connect(FTree, &QWidget::customContextMenuRequested, this, contextMenu(FTree));
    connect(FHeader, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { ShowContextMenu(FHeader->logicalIndexAt(pos), FHeader->mapToGlobal(pos)); });

    // Keys go to the view with the focus and mouse events to its viewport, so both are watched.
    for (QWidget *watched : {static_cast<QWidget *>(FTable), FTable->viewport(), static_cast<QWidget *>(FTree), FTree->viewport()})
        watched->installEventFilter(this);
    // Keys typed within 1.5 seconds of one another form one search text; after a longer pause the
    // search starts anew.
    FIncSearchReset.setSingleShot(true);
    FIncSearchReset.setInterval(1500);
    connect(&FIncSearchReset, &QTimer::timeout, this, [this] { FIncSearchText.clear(); });

    // The first custom navigator button of a registered view prints the listing.
    connect(this, &TGridView::navigatorButtonClicked, this, [this](int index) {
        if (index == FirstCustomButton && TcxGridManager::GetInstance().IsRegistered(FListing))
            TGridPrint::Preview(*this);
    });

    // The footer stays hidden until summariesChanged shows it. applyStyles() also sets the
    // visibility of the group-by box and the navigator, so it must run once before the first show.
    FFooter->setVisible(false);
    applyStyles();
    updateNavigator();
}

int TGridView::AddColumn(const TGridColumn &column) { return FListing->AddColumn(column); }

// Brings order, widths and visibility from the view into both headers. It is safe to repeat, as
// sections already in place are not moved.
void TGridView::applyColumns()
{
    const QVector<int> order = FListing->DisplayOrder();
    for (QHeaderView *header : {static_cast<QHeaderView *>(FHeader), static_cast<QHeaderView *>(FTreeHeader)}) {
        // After a change of columns the header may still have the old number of sections; moving
        // them by the new order would address sections that do not exist.
        if (header->count() != FListing->ColumnCount())
            continue;
        // Fills the positions from left to right. A section is fetched from further right, so the
        // ones already placed do not shift: for the order 2, 0, 1 section 2 moves to the front and
        // the rest is then right.
        for (int visual = 0; visual < order.size(); ++visual) {
            const int from = header->visualIndex(order[visual]);
            if (from != visual)
                header->moveSection(from, visual);
        }
    }
    for (int c = 0; c < FListing->ColumnCount(); ++c) {
        const TGridColumn &column = FListing->Column(c);
        const int band = column.Band;
        // A band index outside the list, such as -1, means the column belongs to no band and is
        // shown by its own flag alone.
        const bool bandHidden = band >= 0 && band < FListing->Bands().size() && !FListing->Bands()[band].Visible;
        // Never narrower than its whole caption with its marks.
        const int width = std::max(column.Width, FHeader->CaptionWidth(c));
        // When this changes a visible section's width, sectionResized writes it back to the view,
        // so a width raised to fit the caption is also the one stored.
        FTable->setColumnWidth(c, width);
        FTable->setColumnHidden(c, !column.Visible || bandHidden);
        FTree->setColumnWidth(c, width);
        FTree->setColumnHidden(c, !column.Visible || bandHidden);
    }
    FHeader->LayoutEditors();
    FHeader->viewport()->update();
    FTreeHeader->viewport()->update();
    FFooter->update();
}

// Applies the named styles of the view. A name that is not known leaves the font or palette as it
// was, except for the colour of the selected row, which has a default.
void TGridView::applyStyles()
{
    const TViewStyles &styles = FListing->Styles();
    if (const TGridStyle *header = styleNamed(styles.Header)) {
        FHeader->setFont(header->Font(font()));
        FTreeHeader->setFont(header->Font(font()));
    }
    if (const TGridStyle *content = styleNamed(styles.Content)) {
        // The row height follows the content font, with the same 6 pixels of air the constructor
        // gives to the widget's own font.
        const int height = QFontMetrics(content->Font(font())).height() + 6;
        FTable->verticalHeader()->setDefaultSectionSize(height);
    }
    // Selected rows and cells as the controls data module draws them.
    const TGridStyle *row = styleNamed(QStringLiteral("stRowSelected"));
    const QString selection = QStringLiteral("QTableView, QTreeView { selection-background-color: %1; selection-color: black; }")
                                  .arg(row ? row->Color.name() : QStringLiteral("#b9e3ff"));
    FTable->setStyleSheet(selection);
    FTree->setStyleSheet(selection);
    if (const TGridStyle *box = styleNamed(styles.FilterBox)) {
        QPalette palette = FFilterBox->palette();
        palette.setColor(QPalette::Window, box->Color);
        palette.setColor(QPalette::WindowText, box->TextColor);
        palette.setColor(QPalette::ButtonText, box->TextColor);
        FFilterBox->setPalette(palette);
        FFilterBox->setFont(box->Font(font()));
    }
    if (const TGridStyle *box = styleNamed(styles.GroupByBox)) {
        QPalette palette = FGroupByBox->palette();
        palette.setColor(QPalette::Window, box->Color);
        palette.setColor(QPalette::WindowText, box->TextColor);
        FGroupByBox->setPalette(palette);
        FGroupByBox->setFont(box->Font(font()));
    }
    FGroupByBox->setVisible(FListing->GroupByBoxVisible());
    FNavigator->setVisible(FListing->NavigatorVisible());
    rebuildGroupByBox();
}

void TGridView::rebuildGroupByBox()
{
    QLayout *layout = FGroupByBox->layout();
    // takeAt() takes the item out of the layout and leaves it to the caller, while its widget
    // still belongs to the box, so both are deleted. The stretch at the end has no widget, and
    // deleting null does nothing.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->setContentsMargins(6, 4, 6, 4);
    if (FListing->GroupedColumns().isEmpty()) {
        auto *hint = new QLabel(QStringLiteral("Arraste o cabeçalho de uma coluna aqui para agrupar por essa coluna"), FGroupByBox);
        hint->setObjectName(QStringLiteral("groupByBoxHint"));
        layout->addWidget(hint);
    }
    for (int column : FListing->GroupedColumns()) {
        auto *chip = new QToolButton(FGroupByBox);
        chip->setObjectName(QStringLiteral("groupBy_") + FListing->Column(column).Name);
        chip->setText(FListing->Column(column).Caption + QStringLiteral("  \u00d7"));
        chip->setToolTip(QStringLiteral("Desagrupar"));
        chip->setStyleSheet(QStringLiteral("QToolButton { background: #f0f0f0; color: black; border: 1px solid #20406a; padding: 2px 6px; }"));
        connect(chip, &QToolButton::clicked, this, [this, column] {
            FListing->Ungroup(column);
            FListing->SetColumnVisible(column, true);
        });
        layout->addWidget(chip);
    }
    // Keeps the hint or the chips together at the left; it is removed with the other items at the
    // next rebuild.
    static_cast<QHBoxLayout *>(layout)->addStretch();
}

// Swaps table and tree and points the footer at the one now shown. Columns are applied at the end
// in both cases, since ReloadGroups() does so just when the listing is grouped.
void TGridView::applyGrouping()
{
    const bool grouped = Grouped();
    FTable->setVisible(!grouped);
    FTree->setVisible(grouped);
    FFooter->SetSource(grouped ? static_cast<QHeaderView *>(FTreeHeader) : FHeader, grouped ? FTree->viewport() : FTable->viewport());
    if (grouped)
        ReloadGroups();
    rebuildGroupByBox();
    applyColumns();
}

void TGridView::updateFilterBox()
{
    const bool any = !FListing->Filter().IsEmpty();
    FFilterBox->setVisible(any);
    // setChecked() would emit toggled, which calls SetFilterActive() as if the user had clicked.
    // The blocker keeps an update of the display from becoming a change of the filter.
    const QSignalBlocker block(FFilterActive);
    FFilterActive->setChecked(FListing->FilterActive());
    FFilterCaption->setText(FListing->Filter().Caption([this](const QString &field) {
        const int c = FListing->ColumnByField(field);
        // For a field without a column the empty text makes the filter's caption fall back to the
        // field name.
        return c < 0 ? QString() : FListing->Column(c).Caption;
    }));
    // Rows in memory are grouped here after filtering, so a new filter needs new groups; a listing
    // read by SQL gets them through Open().
    if (Grouped() && !FModel->SqlMode())
        ReloadGroups();
}

void TGridView::ShowFilterBuilder()
{
    TFilterBuilderDialog dialog(FListing, this);
    dialog.exec();
}

// Chooses where the group model gets its data. A registered view whose manager has a query answers
// through the two callbacks, which may call ready later; otherwise the groups are worked out from
// the view's rows.
void TGridView::ReloadGroups()
{
    if (!Grouped())
        return;
    TViewManager *manager = TcxGridManager::GetInstance().ViewManager(FListing);
    if (FModel->SqlMode() && manager && manager->HasQuery()) {
        TGroupSource source;
        source.Groups = [manager](const QVariantList &path, const TGroupSource::TGroupsReady &ready) {
            manager->RequestGroups(path, ready);
        };
        source.Rows = [manager](const QVariantList &path, int first, int skip, const TGroupSource::TRowsReady &ready) {
            manager->RequestGroupRows(path, first, skip, ready);
        };
        FGroupModel->Reload(source);
    } else {
        FGroupModel->Reload(MemoryGroupSource(FListing));
    }
    // Reloading the group model can reset the tree's header, so order, widths and hidden columns
    // are applied once more.
    applyColumns();
}

void TGridView::Open(const TListingSql &sql, bool ACount)
{
    // The model goes first because ReloadGroups() asks it for SqlMode(). Totals and groups are
    // requested separately from the rows and arrive on their own.
    FModel->Open(sql, ACount);
    FListing->Summarize();
    if (Grouped())
        ReloadGroups();
}

void TGridView::ShowRows(const QVector<QVariantList> &rows)
{
    // The mode is switched before the rows are set, since the handlers of the view's signals look
    // at FModel->SqlMode() to decide what to do.
    FModel->ShowMemoryRows();
    FListing->SetRows(rows);
}

void TGridView::Locate(const QString &fieldName, const QVariant &value) { FModel->Locate(fieldName, value); }

// The row in the flat table, -1 when there is none. It says nothing of the tree; CurrentValue()
// asks that one itself.
int TGridView::CurrentRow() const { return FTable->currentIndex().isValid() ? FTable->currentIndex().row() : -1; }

// Value of the current row in whichever view is shown. The result is null when no row is current,
// and also on a group row, which has no record behind it.
QVariant TGridView::CurrentValue(int column) const
{
    if (Grouped()) {
        const QModelIndex current = FTree->currentIndex();
        if (!current.isValid() || FGroupModel->Kind(current) != TGroupModel::nkRow)
            return {};
        return FGroupModel->Value(current.siblingAtColumn(column));
    }
    const int row = CurrentRow();
    return row < 0 ? QVariant() : FModel->Value(row, column);
}

// The common way to move in the table, for the navigator, a located row and the row kept over a
// reset. A row out of range is brought to the nearest one, and an empty model changes nothing.
void TGridView::SetCurrentRow(int row)
{
    const int rows = FModel->rowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    // The row changes, the column the user is on stays.
    int column = FTable->currentIndex().isValid() && !FTable->isColumnHidden(FTable->currentIndex().column())
                     ? FTable->currentIndex().column()
                     : 0;
    // A hidden column cannot carry the visible focus, so the search goes right to the first shown
    // one: with column 0 hidden, column 1 is taken. It stops at the last column, which keeps the
    // index valid.
    while (column < FListing->ColumnCount() - 1 && FTable->isColumnHidden(column))
        ++column;
    const QModelIndex index = FModel->index(row, column);
    FTable->setCurrentIndex(index);
    FTable->scrollTo(index);
}

// While the count is not known the total is what has been read so far, marked with a plus:
// "Registro 5 de 200+". Without a current row the number is 0, because CurrentRow() is then -1.
QString TGridView::NavigatorInfo() const
{
    const int rows = FModel->rowCount();
    const QString total = FormatFloat(QStringLiteral("#,0"), rows) +
                          (FModel->SqlMode() && !FModel->CountKnown() ? QStringLiteral("+") : QString());
    return QStringLiteral("Registro %1 de %2").arg(FormatFloat(QStringLiteral("#,0"), CurrentRow() + 1), total);
}

void TGridView::updateNavigator() { FInfo->setText(NavigatorInfo()); }

int TGridView::AddNavigatorButton(const QString &name, const QString &hint, const QIcon &icon)
{
    auto *b = new QToolButton(FNavigator);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    // The first added button gets 16, the next 17. The index is what navigatorButtonClicked
    // carries and what NavigatorButton() takes.
    const int index = FirstCustomButton + int(FCustomButtons.size());
    connect(b, &QToolButton::clicked, this, [this, index] { emit navigatorButtonClicked(index); });
    auto *layout = static_cast<QHBoxLayout *>(FNavigator->layout());
    // The item just before FInfo is the 8 pixel gap, so the button goes in front of that gap and
    // after the buttons added earlier.
    layout->insertWidget(layout->indexOf(FInfo) - 1, b);
    FCustomButtons.append(b);
    return index;
}

// Answers null for an index no custom button has, because value() checks the range.
QToolButton *TGridView::NavigatorButton(int index) const { return FCustomButtons.value(index - FirstCustomButton); }

// Uses the view's popup menu when it has one, or else one made here at the first need and used
// again afterwards, so the result is not null. Entries are added by the manager, which is told
// whether the menu is this grid's own.
QMenu *TGridView::PrepareContextMenu(int column)
{
    FListing->SetFocusedColumn(column);
    QMenu *menu = FListing->PopupMenu();
    const bool own = menu == nullptr;
    if (own) {
        if (!FOwnMenu) {
            FOwnMenu = new QMenu(this);
            FOwnMenu->setObjectName(QStringLiteral("popupColunas"));
        }
        menu = FOwnMenu;
    }
    if (TViewManager *manager = TcxGridManager::GetInstance().ViewManager(FListing))
        manager->PreparePopup(menu, own);
    return menu;
}

void TGridView::ShowContextMenu(int column, const QPoint &globalPos)
{
    QMenu *menu = PrepareContextMenu(column);
    // A view that is not registered, and has no menu of its own, ends up with an empty menu, and
    // that is not opened.
    if (!menu->isEmpty())
        menu->popup(globalPos);
}

// Choosing is possible when someone listens to the chosen signal and the last mouse press was on a
// data row. Without a listener, double click and Enter keep their ordinary meaning.
bool TGridView::choosing() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&TGridView::chosen)) && !FAnularCliqueDuplo;
}

void TGridView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window's close stops the listing's read (installing twice keeps one filter).
    if (window() != this)
        window()->installEventFilter(this);
}

// Watches three kinds of object: the top-level window, for its closing, and table and tree with
// their viewports, for mouse and keys. Returning true swallows the event, which happens just when
// it led to a choice or a search.
bool TGridView::eventFilter(QObject *watched, QEvent *event)
{
    // The window is dealt with first, as the code below takes whatever is not the tree to be the
    // table.
    if (watched == window() && watched != this) {
        if (event->type() == QEvent::Close)
            FReader->Cancel();
        return QWidget::eventFilter(watched, event);
    }
    const bool tree = watched == FTree || watched == FTree->viewport();
    QAbstractItemView *view = tree ? static_cast<QAbstractItemView *>(FTree) : FTable;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Only a left press on a data row may lead to a choice; headers, footers, group rows and
        // empty space choose nothing.
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex index = view->indexAt(mouse->position().toPoint());
        const bool dataCell = index.isValid() && (!tree || FGroupModel->Kind(index) == TGroupModel::nkRow);
        FAnularCliqueDuplo = !(mouse->button() == Qt::LeftButton && dataCell);
        break;
    }
    // Qt sends the second press of a double click as this event and not as a press, so the flag
    // tested by choosing() is the one set by the first press. Since indexAt() expects viewport
    // coordinates, just the viewport's event counts.
    case QEvent::MouseButtonDblClick:
        if (watched == view->viewport() && choosing()) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex index = view->indexAt(mouse->position().toPoint());
            if (index.isValid() && (!tree || FGroupModel->Kind(index) == TGroupModel::nkRow)) {
                emit chosen();
                return true;
            }
        }
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Only Enter on the rows chooses; one that a filter-row editor left comes up here too.
            const QWidget *focus = QApplication::focusWidget();
            const bool fromEditor = focus && focus != view && focus != view->viewport() && view->isAncestorOf(focus);
            if (choosing() && view->currentIndex().isValid() && !fromEditor) {
                emit chosen();
                return true;
            }
            break;
        }
        const QString typed = key->text();
        // isPrint() leaves out Tab, Escape and Backspace, whose text is a control character, and
        // the modifier test leaves shortcuts such as Ctrl+C to their usual handling. The grouped
        // tree has no incremental search.
        if (FListing->IncSearch() && !typed.isEmpty() && typed.at(0).isPrint() &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !tree) {
            incrementalSearch(typed);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Adds the typed text to what came before and looks for a value beginning with it: "s" then "i"
// looks for "s" and next for "si". It works on text columns; on others the key is dropped without
// being collected.
void TGridView::incrementalSearch(const QString &typed)
{
    int column = FListing->FocusedColumn();
    if (column < 0 || column >= FListing->ColumnCount() || FListing->Column(column).Kind != TFieldKind::fkText)
        return;
    FIncSearchText += typed;
    FIncSearchReset.start();
    FModel->LocatePrefix(FListing->Column(column).FieldName, FIncSearchText);
}

// Shows the list at once in its loading state and fills it when the values come. The popup is
// answered to the caller but deletes itself on closing, so the pointer must not be kept.
TValueListPopup *TGridView::ShowValueList(int column, const QPoint &globalPos)
{
    // One drop-down at a time: an open one shows the new column's values instead (closing it and
    // opening another would let the window's activation close the new one).
    TValueListPopup *popup = FValueList;
    if (popup) {
        // The old connection carries the number of the previous column; left in place, a choice
        // would filter that column as well.
        disconnect(popup, &TValueListPopup::chosen, this, nullptr);
        popup->SetLoading();
    } else {
        popup = new TValueListPopup(this);
        FValueList = popup;
    }
    connect(popup, &TValueListPopup::chosen, this, [this, column](const QVariant &value) { FListing->FilterByValue(column, value); });
    // As wide as the column but at least 180 pixels, so that the values of a narrow column can be
    // read.
    popup->resize(std::max(FHeader->sectionSize(column), 180), 260);
    popup->move(globalPos);
    popup->show();
    popup->List()->setFocus();
    // The user may close the popup before the values arrive; it is then deleted, the guard is null
    // and the answer is dropped.
    QPointer<TValueListPopup> guard(popup);
    FListing->RequestValueList(column, [guard](const QList<TValueListEntry> &entries) {
        if (guard)
            guard->SetEntries(entries);
    });
    return popup;
}

// Sets the width in the view, which keeps it, and in both table and tree, so it is the same when
// grouping switches between them.
void TGridView::setColumnWidth(int column, int width)
{
    FListing->SetColumnWidth(column, width);
    FTable->setColumnWidth(column, width);
    FTree->setColumnWidth(column, width);
}

// The widest of the caption with its marks, the contents and the footer texts. It reads the data
// but changes nothing; BestFit() applies the result.
int TGridView::bestWidth(int column) const
{
    int width = FHeader->CaptionWidth(column);
    if (Grouped()) {
        // QTreeView makes this method protected while it is public in the base class, hence the
        // cast.
        width = std::max(width, static_cast<const QAbstractItemView *>(FTree)->sizeHintForColumn(column));
    } else {
        // The rows in sight: a listing read by pages has only those at hand.
        const int top = std::max(0, FTable->rowAt(0));
        int bottom = FTable->rowAt(FTable->viewport()->height() - 1);
        // rowAt() answers -1 below the last row, which happens when the rows do not fill the
        // table; the last row is then the end. For an empty model this gives -1 as well, and the
        // loop does not run.
        if (bottom < 0)
            bottom = FModel->rowCount() - 1;
        // A limit on the work: from row 40 on, nothing beyond row 240 is measured.
        bottom = std::min(bottom, top + 200);
        for (int row = top; row <= bottom; ++row) {
            const QModelIndex index = FModel->index(row, column);
            // A row can have its own font by style, bold for example, so the text is measured with
            // the one it is drawn in. The 10 pixels are for the cell's margins.
            const QVariant font = FModel->data(index, Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : FTable->font());
            width = std::max(width, metrics.horizontalAdvance(FModel->data(index).toString()) + 10);
        }
    }
    return std::max(width, FFooter->TextWidth(column));
}

// Fits a column now to what is known now. A column out of range is ignored.
void TGridView::BestFit(int column)
{
    if (column < 0 || column >= FListing->ColumnCount())
        return;
    setColumnWidth(column, bestWidth(column));
    const auto &items = FListing->FooterSummaries();
    if (std::any_of(items.begin(), items.end(), [column](const TSummaryItem &s) { return s.Column == column; }))
        FFitFooter.insert(column);
    FFooter->update();
}

} // namespace Tarvik
