#pragma once
// The listing widget: a QTableView over a TListingModel, with band captions above the column
// headers, a filter row under them (applied 500 ms after the last key), a value-list drop-down
// on every header, header sorting (click; Shift+click adds; Ctrl+click removes), the footer
// summaries and a navigator with the record position.

#include "Tarvik.UI.GroupModel.h"
#include "Tarvik.UI.ListingModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QToolButton;
class QTreeView;

namespace Tarvik {

class TListingReader;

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
    // Where a section's caption is written, left of its sort mark and drop-down button (header
    // coordinates), and the caption as written there (elided when it does not fit).
    QRect CaptionTextRect(int logicalIndex) const;
    QString DisplayedCaption(int logicalIndex) const;
    // The width that shows a section's whole caption with its indicators.
    int CaptionWidth(int logicalIndex) const;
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
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildEditors();
    void applyFilterText(int column);
    bool sorted(int logicalIndex) const;
    // The width the sort mark and the drop-down button take at a section's right.
    int indicatorsWidth(int logicalIndex) const;

    TListingView *FView;
    QVector<QLineEdit *> FEditors;
    QSet<int> FDirty;
    QTimer FFilterDelay;
    Qt::KeyboardModifiers FClickModifiers;
};

class TGridFooter : public QWidget {
    Q_OBJECT
public:
    TGridFooter(TListingView *view, QHeaderView *header, QWidget *viewport, QWidget *parent = nullptr);
    // The header and viewport the footer lines up with (the table's, or the group tree's).
    void SetSource(QHeaderView *header, QWidget *viewport);
    QSize sizeHint() const override;
    // The footer lines shown under a column.
    QStringList Texts(int column) const;
    // The width that shows a column's footer lines whole (0: none).
    int TextWidth(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int lineCount() const;

    TListingView *FView;
    QHeaderView *FHeaderView;
    QWidget *FViewport;
};

// The drop-down of a column's filter: "(Todos)" and the column's values, shown while they are
// still being read ("Carregando..."); a click or Enter on one filters the column by it.
class TValueListPopup : public QFrame {
    Q_OBJECT
public:
    explicit TValueListPopup(QWidget *parent = nullptr);
    void SetEntries(const QList<TValueListEntry> &entries);
    // Back to "Carregando..." for values still to come.
    void SetLoading();
    bool Loaded() const;
    QListView *List() const { return FList; }
    // Chooses the entry at a row of the list (0: "(Todos)").
    void Choose(int row);

signals:
    void chosen(const QVariant &value);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QListView *FList;
    class TModel;
    TModel *FModel;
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
    QTreeView *GroupTree() const { return FTree; }
    TGroupModel *GroupModel() const { return FGroupModel; }
    QWidget *GroupByBox() const { return FGroupByBox; }
    QWidget *Navigator() const { return FNavigator; }
    // Reads every row of the listing for printing and exporting, one read at a time; the grid's
    // end stops it.
    TListingReader *Reader() const { return FReader; }
    // Under the rows while the listing has a filter: on/off, its text, clear, and the builder.
    QWidget *FilterBox() const { return FFilterBox; }
    // Opens the filter builder "Construtor de Filtros" (the navigator's filter button).
    void ShowFilterBuilder();
    bool Grouped() const { return !FListing->GroupedColumns().isEmpty(); }

    int AddBand(const QString &caption) { return FListing->AddBand(caption); }
    int AddColumn(const TGridColumn &column);

    // Lists a statement (paged, loaded off this thread) and computes the footer; without ACount
    // the caller gives the row count to the model (TListingModel::SetCount).
    void Open(const TListingSql &sql, bool ACount = true);
    // Shows rows held in memory (filtered and sorted by the view itself).
    void ShowRows(const QVector<QVariantList> &rows);
    // Moves to the first row whose field holds the value, loading its page.
    void Locate(const QString &fieldName, const QVariant &value);

    int CurrentRow() const;
    void SetCurrentRow(int row);
    // The current data row's value of a column (in the table or the group tree); null on none.
    QVariant CurrentValue(int column) const;
    QString NavigatorInfo() const;

    // A custom navigator button; answers its index (16 for the first, which prints the listing).
    int AddNavigatorButton(const QString &name, const QString &hint, const QIcon &icon);
    QToolButton *NavigatorButton(int index) const;

    // The context menu as it opens for a column (-1: none focused), rebuilt by the grid view
    // manager; ShowContextMenu pops it up.
    QMenu *PrepareContextMenu(int column);
    void ShowContextMenu(int column, const QPoint &globalPos);

    // Reads the groups again (after the listing's statement changed).
    void ReloadGroups();
    // Gives a column the width of its caption (with its indicators), the cells shown and its
    // footer lines; the footer lines are fitted again when their values come.
    void BestFit(int column);
    // Opens a column's filter drop-down (its values come later for a listing read by SQL).
    TValueListPopup *ShowValueList(int column, const QPoint &globalPos);
    TValueListPopup *ValueListPopup() const { return FValueList; }
    // The text typed for the incremental search so far.
    QString IncSearchText() const { return FIncSearchText; }

signals:
    void currentRowChanged(int row);
    // A data row was chosen: double click on a data cell, or Enter on a row.
    void chosen();
    void navigatorButtonClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void applyColumns();
    void applyStyles();
    void applyGrouping();
    void rebuildGroupByBox();
    void updateFilterBox();
    void updateNavigator();
    int bestWidth(int column) const;
    // The width of a column here and in the listing (so that laying the columns out keeps it).
    void setColumnWidth(int column, int width);
    bool choosing() const;
    void incrementalSearch(const QString &typed);

    TListingView *FListing;
    TListingModel *FModel;
    QTableView *FTable;
    TGridHeader *FHeader;
    TGridFooter *FFooter;
    QWidget *FNavigator;
    QLabel *FInfo;
    QWidget *FGroupByBox;
    QWidget *FFilterBox;
    QCheckBox *FFilterActive;
    QLabel *FFilterCaption;
    QTreeView *FTree;
    TGridHeader *FTreeHeader;
    TGroupModel *FGroupModel;
    QMenu *FOwnMenu = nullptr;
    QList<QToolButton *> FCustomButtons;
    bool FAnularCliqueDuplo = false;
    QString FIncSearchText;
    QTimer FIncSearchReset;
    QPointer<TValueListPopup> FValueList;
    TListingReader *FReader;
    QSet<int> FFitFooter;  // columns fitted again when their footer values come
    int FKeepRow = -1;     // the row made current again once a reopened listing has rows
};

} // namespace Tarvik
