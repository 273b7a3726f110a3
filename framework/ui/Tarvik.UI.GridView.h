#pragma once
// The listing widget: a QTableView over a TListingModel, with band captions above the column
// headers, a filter row under them (applied 500 ms after the last key), a value-list drop-down
// on every header, header sorting (click; Shift+click adds; Ctrl+click removes), the footer
// summaries and a navigator with the record position.

#include "Tarvik.UI.ListingModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

class QLabel;
class QToolButton;

namespace Tarvik {

class TGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TGridHeader(TListingView *view, QWidget *parent = nullptr);

    int BandHeight() const;
    int CaptionHeight() const;
    int FilterRowHeight() const;
    QLineEdit *FilterEditor(int column) const { return FEditors.value(column); }
    // The drop-down button of a section, in header coordinates.
    QRect DropDownRect(int logicalIndex) const;
    // Places the filter-row editors over their sections.
    void LayoutEditors();
    // Applies the typed filter-row texts now instead of after the delay.
    void ApplyPendingFilters();
    // Runs from the last key typed in the filter row until the texts are applied.
    const QTimer &FilterDelay() const { return FFilterDelay; }

    QSize sizeHint() const override;

signals:
    void dropDownClicked(int logicalIndex, const QPoint &globalPos);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildEditors();
    void applyFilterText(int column);

    TListingView *FView;
    QVector<QLineEdit *> FEditors;
    QSet<int> FDirty;
    QTimer FFilterDelay;
    Qt::KeyboardModifiers FClickModifiers;
};

class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(TListingView *view, QTableView *table, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The footer lines shown under a column.
    QStringList Texts(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineCount() const;

    TListingView *FView;
    QTableView *FTable;
};

class TGridView : public QWidget {
    Q_OBJECT
public:
    explicit TGridView(QWidget *parent = nullptr);
    // Over a listing and model that someone else owns (a form's logic).
    TGridView(TListingView *listing, TListingModel *model, QWidget *parent = nullptr);

    TListingView *Listing() const { return FListing; }
    QTableView *Table() const { return FTable; }
    TListingModel *Model() const { return FModel; }
    TGridHeader *Header() const { return FHeader; }
    TGridFooter *Footer() const { return FFooter; }

    int AddBand(const QString &caption) { return FListing->AddBand(caption); }
    int AddColumn(const TGridColumn &column);

    // Lists a statement (paged, loaded off this thread) and computes the footer.
    void Open(const TListingSql &sql);
    // Shows rows held in memory (filtered and sorted by the view itself).
    void ShowRows(const QVector<QVariantList> &rows);
    // Moves to the first row whose field holds the value, loading its page.
    void Locate(const QString &fieldName, const QVariant &value);

    int CurrentRow() const;
    void SetCurrentRow(int row);
    QString NavigatorInfo() const;

signals:
    void currentRowChanged(int row);

private:
    void applyColumns();
    void updateNavigator();
    void showValueList(int column, const QPoint &globalPos);

    TListingView *FListing;
    TListingModel *FModel;
    QTableView *FTable;
    TGridHeader *FHeader;
    TGridFooter *FFooter;
    QWidget *FNavigator;
    QLabel *FInfo;
};

} // namespace Tarvik
