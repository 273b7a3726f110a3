#include "Tarvik.UI.GridView.h"

#include "Tarvik.Utils.Format.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tarvik {

namespace {

constexpr int DropDownWidth = 14;
constexpr int FilterDelayMs = 500;

} // namespace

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

int TGridHeader::BandHeight() const { return FView->Bands().isEmpty() ? 0 : fontMetrics().height() + 8; }

int TGridHeader::CaptionHeight() const { return fontMetrics().height() + 10; }

int TGridHeader::FilterRowHeight() const
{
    return FView->FilterRowVisible() ? fontMetrics().height() + 10 : 0;
}

QSize TGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(BandHeight() + CaptionHeight() + FilterRowHeight());
    return size;
}

QRect TGridHeader::DropDownRect(int logicalIndex) const
{
    const int x = sectionViewportPosition(logicalIndex) + viewport()->x();
    return QRect(x + sectionSize(logicalIndex) - DropDownWidth - 2, BandHeight() + 2, DropDownWidth, CaptionHeight() - 4);
}

void TGridHeader::rebuildEditors()
{
    qDeleteAll(FEditors);
    FEditors.clear();
    FDirty.clear();
    if (FView->FilterRowVisible())
        for (int c = 0; c < FView->ColumnCount(); ++c) {
            auto *editor = new QLineEdit(this);
            editor->setObjectName(QStringLiteral("filterRow_") + FView->Column(c).Name);
            editor->setFrame(false);
            editor->setText(FView->FilterRowText(c));
            if (IsNumericKind(FView->Column(c).Kind))
                editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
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

void TGridHeader::LayoutEditors()
{
    const int top = BandHeight() + CaptionHeight();
    for (int c = 0; c < FEditors.size(); ++c) {
        QLineEdit *editor = FEditors[c];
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
    FFilterDelay.stop();
    const QList<int> dirty = FDirty.values();
    FDirty.clear();
    for (int c : dirty)
        applyFilterText(c);
}

void TGridHeader::applyFilterText(int column)
{
    QLineEdit *editor = FEditors.value(column);
    if (!editor)
        return;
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

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const QRect caption(rect.x(), BandHeight(), rect.width(), CaptionHeight());
    painter->save();
    QHeaderView::paintSection(painter, caption, logicalIndex);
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

    if (FilterRowHeight() > 0) {
        const QRect filter(rect.x(), BandHeight() + CaptionHeight(), rect.width(), FilterRowHeight());
        painter->fillRect(filter, palette().color(QPalette::Base));
        painter->setPen(palette().color(QPalette::Mid));
        painter->drawRect(filter.adjusted(0, 0, -1, -1));
    }
}

void TGridHeader::paintEvent(QPaintEvent *event)
{
    QHeaderView::paintEvent(event);
    if (FView->Bands().isEmpty())
        return;
    QPainter painter(viewport());
    for (int b = 0; b < FView->Bands().size(); ++b) {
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
        style()->drawControl(QStyle::CE_Header, &option, &painter, this);
    }
}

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
    FClickModifiers = event->modifiers();
    QHeaderView::mouseReleaseEvent(event);
}

void TGridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    LayoutEditors();
}

TGridFooter::TGridFooter(TListingView *view, QTableView *table, QWidget *parent)
    : QWidget(parent), FView(view), FTable(table)
{
    setObjectName(QStringLiteral("footer"));
    setAutoFillBackground(true);
}

int TGridFooter::lineCount() const
{
    int lines = 0;
    for (int c = 0; c < FView->ColumnCount(); ++c)
        lines = std::max(lines, int(Texts(c).size()));
    return std::max(lines, 1);
}

QStringList TGridFooter::Texts(int column) const
{
    QStringList texts;
    const QVector<TSummaryItem> &items = FView->FooterSummaries();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].Column == column)
            texts << FView->FooterText(i);
    return texts;
}

QSize TGridFooter::sizeHint() const { return QSize(100, lineCount() * (fontMetrics().height() + 4) + 6); }

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    const QHeaderView *header = FTable->horizontalHeader();
    const int origin = FTable->viewport()->geometry().x();
    const int lineHeight = fontMetrics().height() + 4;
    painter.setClipRect(QRect(origin, 0, FTable->viewport()->width(), height()));
    for (int c = 0; c < FView->ColumnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const QStringList texts = Texts(c);
        if (texts.isEmpty())
            continue;
        const int x = origin + header->sectionViewportPosition(c);
        const QRect cell(x + 1, 3, header->sectionSize(c) - 2, texts.size() * lineHeight);
        painter.setPen(palette().color(QPalette::Mid));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Text));
        for (int i = 0; i < texts.size(); ++i)
            painter.drawText(QRect(cell.x() + 4, cell.y() + i * lineHeight, cell.width() - 8, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, texts[i]);
    }
}

TGridView::TGridView(QWidget *parent) : TGridView(nullptr, nullptr, parent) {}

TGridView::TGridView(TListingView *listing, TListingModel *model, QWidget *parent) : QWidget(parent)
{
    FListing = listing ? listing : new TListingView(QString(), this);
    FModel = model ? model : new TListingModel(FListing, this);
    FTable = new QTableView(this);
    FTable->setObjectName(QStringLiteral("table"));
    FHeader = new TGridHeader(FListing, FTable);
    FTable->setHorizontalHeader(FHeader);
    FTable->setModel(FModel);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::SingleSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setAlternatingRowColors(true);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideRight);
    FTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FTable->verticalHeader()->setFixedWidth(14); // the row indicator
    FTable->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);

    FFooter = new TGridFooter(FListing, FTable, this);

    FNavigator = new QWidget(this);
    FNavigator->setObjectName(QStringLiteral("navigator"));
    auto *navigation = new QHBoxLayout(FNavigator);
    navigation->setContentsMargins(2, 2, 2, 2);
    navigation->setSpacing(1);
    const auto button = [&](const char *name, const char *text, const char *hint, std::function<int(int)> target) {
        auto *b = new QToolButton(FNavigator);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, target] { SetCurrentRow(target(CurrentRow())); });
        navigation->addWidget(b);
    };
    const auto page = [this] { return std::max(1, FTable->viewport()->height() / FTable->verticalHeader()->defaultSectionSize()); };
    button("btnFirst", "|<", "Primeiro", [](int) { return 0; });
    button("btnPriorPage", "<<", "Página anterior", [page](int r) { return r - page(); });
    button("btnPrior", "<", "Anterior", [](int r) { return r - 1; });
    button("btnNext", ">", "Próximo", [](int r) { return r + 1; });
    button("btnNextPage", ">>", "Próxima página", [page](int r) { return r + page(); });
    button("btnLast", ">|", "Último", [this](int) { return FModel->rowCount() - 1; });
    FInfo = new QLabel(FNavigator);
    FInfo->setObjectName(QStringLiteral("navigatorInfo"));
    navigation->addSpacing(8);
    navigation->addWidget(FInfo);
    navigation->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FTable, 1);
    layout->addWidget(FFooter);
    layout->addWidget(FNavigator);

    connect(FListing, &TListingView::columnsChanged, this, &TGridView::applyColumns);
    connect(FListing, &TListingView::summariesChanged, this, [this] {
        FFooter->setVisible(FListing->FooterVisible());
        FFooter->updateGeometry();
        FFooter->update();
    });
    connect(FListing, &TListingView::footerChanged, FFooter, qOverload<>(&QWidget::update));
    connect(FHeader, &QHeaderView::sectionResized, FFooter, qOverload<>(&QWidget::update));
    connect(FTable->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        FFooter->update();
        FHeader->LayoutEditors();
    });
    connect(FHeader, &TGridHeader::dropDownClicked, this, &TGridView::showValueList);
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TGridView::updateNavigator);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TGridView::updateNavigator);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TGridView::updateNavigator);
    connect(FModel, &TListingModel::located, this, [this](int row) {
        if (row >= 0)
            SetCurrentRow(row);
    });
    connect(FTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        updateNavigator();
        emit currentRowChanged(current.row());
    });
    FFooter->setVisible(false);
    updateNavigator();
}

int TGridView::AddColumn(const TGridColumn &column) { return FListing->AddColumn(column); }

void TGridView::applyColumns()
{
    for (int c = 0; c < FListing->ColumnCount(); ++c) {
        FTable->setColumnWidth(c, FListing->Column(c).Width);
        FTable->setColumnHidden(c, !FListing->Column(c).Visible);
    }
    FHeader->LayoutEditors();
}

void TGridView::Open(const TListingSql &sql)
{
    FModel->Open(sql);
    FListing->Summarize();
}

void TGridView::ShowRows(const QVector<QVariantList> &rows)
{
    FModel->ShowMemoryRows();
    FListing->SetRows(rows);
}

void TGridView::Locate(const QString &fieldName, const QVariant &value) { FModel->Locate(fieldName, value); }

int TGridView::CurrentRow() const { return FTable->currentIndex().isValid() ? FTable->currentIndex().row() : -1; }

void TGridView::SetCurrentRow(int row)
{
    const int rows = FModel->rowCount();
    if (rows == 0)
        return;
    row = std::clamp(row, 0, rows - 1);
    int column = 0;
    while (column < FListing->ColumnCount() - 1 && FTable->isColumnHidden(column))
        ++column;
    const QModelIndex index = FModel->index(row, column);
    FTable->setCurrentIndex(index);
    FTable->scrollTo(index);
}

QString TGridView::NavigatorInfo() const
{
    const int rows = FModel->rowCount();
    const QString total = FormatFloat(QStringLiteral("#,0"), rows) +
                          (FModel->SqlMode() && !FModel->CountKnown() ? QStringLiteral("+") : QString());
    return QStringLiteral("Registro %1 de %2").arg(FormatFloat(QStringLiteral("#,0"), CurrentRow() + 1), total);
}

void TGridView::updateNavigator() { FInfo->setText(NavigatorInfo()); }

void TGridView::showValueList(int column, const QPoint &globalPos)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("valueList"));
    menu.addAction(QStringLiteral("(Todos)"))->setData(QVariant());
    for (const TValueListEntry &entry : FListing->ValueList(column))
        menu.addAction(entry.DisplayText)->setData(entry.Value);
    if (QAction *chosen = menu.exec(globalPos))
        FListing->FilterByValue(column, chosen->data());
}

} // namespace Tarvik
