#pragma once
// What a listing's view is, apart from any widget: its columns and bands, its filter, sort order
// and footer summaries, the base query it lists and, for a view without SQL of its own, the rows
// it holds in memory. The grid view manager reads and hooks it; TGridView draws it.
//
// Every change runs the manager's hook first (when a manager registered the view) and then emits
// the signal that forms may connect to. A view in grid mode leaves filtering, sorting and totals
// to the manager's SQL; otherwise it filters, sorts and totals its rows in memory.

#include "Tarvik.UI.GridFilter.h"

#include <QObject>
#include <QPointer>
#include <QVector>

#include <functional>
#include <optional>

class QMenu;

namespace Tarvik {

enum TOrderDirection { odAscending, odDescending };

enum TSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

struct TGridColumn {
    TGridColumn() = default;
    TGridColumn(const QString &name, const QString &fieldName, const QString &caption, int band = -1, int width = 100,
                const QString &displayFormat = QString(), TFieldKind kind = TFieldKind::fkText)
        : Name(name), FieldName(fieldName), Caption(caption), Band(band), Width(width), DisplayFormat(displayFormat), Kind(kind)
    {
    }
    QString Name;      // the component name
    QString FieldName; // the data field it shows
    QString Caption;   // as designed
    int Band = -1;
    int Width = 100;
    QString DisplayFormat;
    TFieldKind Kind = TFieldKind::fkText;
    bool Visible = true;
    QString ContentStyle; // a style of the controls data module for the cells, or none
    // The style of a cell by its value (empty: ContentStyle), such as a status cell's colour.
    std::function<QString(const QVariant &value)> StyleRule;
    Qt::Alignment HeaderAlignment = Qt::AlignLeft;
    bool Groupable = true;
};

enum class TBandFixedKind { fkNone, fkLeft, fkRight };

struct TGridBand {
    QString Caption;
    TBandFixedKind Fixed = TBandFixedKind::fkNone;
    bool Visible = true;
};

// The controls data module's styles a view draws with (names; empty: the widget's own look).
struct TViewStyles {
    QString Content, ContentOdd, FilterBox, FilterRowInfoText, GroupByBox, Header, IncSearch, BandHeader;
};

struct TSortEntry {
    int Column = -1;
    TOrderDirection Direction = odAscending;
};

struct TSummaryItem {
    int Column = -1;
    TSummaryKind Kind = skNone;
    QString Format;
    QVariant Value; // the footer value; null until computed
};

struct TValueListEntry {
    QVariant Value;
    QString DisplayText;
};
using TValueListReady = std::function<void(const QList<TValueListEntry> &)>;

// The column of the field AField, named "view" + AField as the grids' columns are; AEstilo: the
// style of the controls data module its cells take.
TGridColumn ColunaDoCampo(const QString &AField, const QString &ACaption, int ABanda, int ALargura,
                          TFieldKind AKind = TFieldKind::fkText, const QString &AFormato = {}, bool AVisivel = true,
                          const QString &AEstilo = {});

// A value as a column shows it: numbers by the display format (Brazilian separators), dates by
// it or as dd/mm/yyyy.
QString FormatColumnValue(const TGridColumn &column, const QVariant &value);
bool IsNumericKind(TFieldKind kind);
// A summary of a column's values in memory (nulls ignored; a count of none is 0).
QVariant SummaryOfValues(TSummaryKind kind, const QVariantList &values);
// The footer format of a summary (a blank format is completed from the kind and the column).
QString SummaryFormat(const TGridColumn &column, TSummaryKind kind);
// The footer text of a summary: "SOMA = 1.234,50", "QTD = 3"; empty while it has no value.
QString SummaryText(const TGridColumn &column, const TSummaryItem &item);

class TListingView : public QObject {
    Q_OBJECT
public:
    explicit TListingView(const QString &name = QString(), QObject *parent = nullptr);

    QString Name() const { return objectName(); }
    // The form that holds the view; when not set, the window of the widget that owns the view.
    QString FormName() const;
    void SetFormName(const QString &formName) { FFormName = formName; }
    // "<form>.<view>", or the view's name alone when it sits in no form.
    QString Key() const;

    // Columns and bands.
    int AddBand(const QString &caption);
    int AddColumn(const TGridColumn &column);
    int ColumnCount() const { return FColumns.size(); }
    const TGridColumn &Column(int index) const { return FColumns.at(index); }
    void SetColumnVisible(int index, bool visible);
    int VisibleColumnCount() const;
    // Moves a column into a band, at a position among that band's columns (the order in which
    // columns show is band by band: fixed left, the others, fixed right).
    void SetColumnBand(int index, int band, int position);
    int ColumnPositionInBand(int index) const;
    // Column indexes in the order they show.
    QVector<int> DisplayOrder() const;
    int AddFixedBand(TBandFixedKind side);
    void SetBandVisible(int band, bool visible);
    bool BandHasVisibleColumn(int band) const;
    bool Banded() const { return !FBands.isEmpty(); }
    void SetColumnWidth(int index, int width);
    // The first column bound exactly to this field, or -1.
    int ColumnByField(const QString &fieldName) const;
    int ColumnByName(const QString &name) const;
    const QVector<TGridBand> &Bands() const { return FBands; }

    // The column the user is on (-1: none).
    int FocusedColumn() const { return FFocusedColumn; }
    void SetFocusedColumn(int column) { FFocusedColumn = column; }
    // The form's own context menu of the view, when it has one.
    QMenu *PopupMenu() const;
    void SetPopupMenu(QMenu *menu);
    TViewStyles &Styles() { return FStyles; }
    const TViewStyles &Styles() const { return FStyles; }

    // Behaviour switches the grid view manager sets.
    bool IncSearch() const { return FIncSearch; }
    void SetIncSearch(bool on) { FIncSearch = on; }
    bool GroupingAllowed() const { return FGroupingAllowed; }
    void SetGroupingAllowed(bool on) { FGroupingAllowed = on; }
    bool NavigatorVisible() const { return FNavigatorVisible; }
    void SetNavigatorVisible(bool on);
    bool GroupByBoxVisible() const { return FGroupByBoxVisible; }
    void SetGroupByBoxVisible(bool visible);

    // Grouping: the grouped columns, outermost first.
    const QList<int> &GroupedColumns() const { return FGrouped; }
    void GroupBy(int column);
    void Ungroup(int column);
    // Default group summaries, shown in each group's footer.
    const QVector<TSummaryItem> &GroupSummaries() const { return FGroupSummaries; }
    int AddGroupSummary(int column, TSummaryKind kind);
    void RemoveGroupSummary(int index);
    bool GroupFootersVisible() const { return FooterVisible() && !FGrouped.isEmpty(); }
    // Asks the widget to give a column the width of its contents.
    void RequestBestFit(int column) { emit bestFitRequested(column); }
    // The caption shown now (the manager numbers sorted columns).
    QString ColumnCaption(int index) const { return FCaptions.value(index); }
    void SetColumnCaption(int index, const QString &caption);

    // The query whose SQL is the listing's base and whose parameters it carries.
    void SetDataSet(const IQueryPtr &query) { FDataSet = query; }
    const IQueryPtr &DataSet() const { return FDataSet; }

    // Filter: change it between BeginFilterUpdate and EndFilterUpdate.
    const TGridFilter &Filter() const { return FFilter; }
    TGridFilter &Filter() { return FFilter; }
    bool FilterActive() const { return FFilterActive; }
    void SetFilterActive(bool active);
    void BeginFilterUpdate() { ++FFilterUpdates; }
    void EndFilterUpdate();
    // The filter row: text typed under a column, read by the column's kind. Equality, or LIKE
    // when the text of a text column holds "%" or "_"; an empty text drops the column's condition.
    // Raises EConvertError (nothing changed) for a text that the column's kind cannot read.
    void SetFilterRowText(int column, const QString &text);
    QString FilterRowText(int column) const { return FFilterRowTexts.value(column); }
    bool FilterRowVisible() const { return FFilterRowVisible; }
    void SetFilterRowVisible(bool visible);
    // The values a column's filter drop-down offers, handed to ready: at once for rows in
    // memory, later for a listing whose manager reads them by SQL. Choosing one filters the
    // column by it (a null value drops the column's condition).
    void RequestValueList(int column, const TValueListReady &ready);
    void FilterByValue(int column, const QVariant &value);

    // Sorting: change it between BeginSortUpdate and EndSortUpdate.
    const QList<TSortEntry> &Sorting() const { return FSorting; }
    void BeginSortUpdate() { ++FSortUpdates; }
    void EndSortUpdate();
    // Sorts by the column (appended after the sorted ones) or, with no direction, unsorts it.
    void SetSortOrder(int column, std::optional<TOrderDirection> direction);
    void ClearSorting();
    // A click on a column header: sort by it alone (again: the other way round); with Shift add
    // it to the sorted columns (or turn it); with Ctrl take it out.
    void HeaderClicked(int column, Qt::KeyboardModifiers modifiers);

    // Footer summaries: change them between BeginSummaryUpdate and EndSummaryUpdate.
    const QVector<TSummaryItem> &FooterSummaries() const { return FSummaries; }
    void BeginSummaryUpdate() { ++FSummaryUpdates; }
    void EndSummaryUpdate();
    int AddSummary(int column, TSummaryKind kind);
    void RemoveSummary(int index);
    bool FooterVisible() const;
    // Values of the footer items in order (what the summary query returned).
    void SetFooterValues(const QVariantList &values);
    // Computes the footer: by the manager's SQL in grid mode, else over the rows in memory.
    void Summarize();
    QString FooterText(int summaryIndex) const;

    // Grid mode: filter, sort and totals come from SQL.
    bool GridMode() const { return FGridMode; }
    void SetGridMode(bool on);

    // Rows in memory (values in column order), filtered and sorted by the view when not in grid mode.
    void SetRows(const QVector<QVariantList> &rows);
    int RowCount() const { return FVisible.size(); }
    QVariant RowValue(int row, int column) const;

    // What a registered manager does on each change; called before the signals.
    struct THooks {
        const void *Owner = nullptr;
        std::function<void()> SortingChanged;
        std::function<void()> FilterChanged;
        std::function<void(int column, const TValueListReady &ready)> GetValueList;
        std::function<void()> AfterSummary;
    };
    void SetHooks(const THooks &hooks) { FHooks = hooks; }
    // Takes the hooks out when they are still the owner's.
    void ClearHooks(const void *owner);

signals:
    void filterChanged();
    void sortingChanged();
    void summariesChanged();
    void footerChanged();
    void captionsChanged();
    void columnsChanged();
    void rowsChanged();
    void groupingChanged();
    void optionsChanged();
    void bestFitRequested(int column);

private:
    void applyInMemory();
    void summarizeInMemory();

    QString FFormName;
    QVector<TGridColumn> FColumns;
    QVector<QString> FCaptions;
    QVector<TGridBand> FBands;
    QVector<int> FPositions; // each column's place in its band
    int FFocusedColumn = -1;
    QPointer<QObject> FPopupMenu;
    TViewStyles FStyles;
    bool FIncSearch = true;
    bool FGroupingAllowed = true;
    bool FNavigatorVisible = true;
    bool FGroupByBoxVisible = false;
    QList<int> FGrouped;
    QVector<TSummaryItem> FGroupSummaries;
    IQueryPtr FDataSet;
    TGridFilter FFilter;
    bool FFilterActive = true;
    int FFilterUpdates = 0;
    QHash<int, QString> FFilterRowTexts;
    bool FFilterRowVisible = false;
    QList<TSortEntry> FSorting;
    int FSortUpdates = 0;
    QVector<TSummaryItem> FSummaries;
    int FSummaryUpdates = 0;
    bool FGridMode = false;
    QVector<QVariantList> FRows;
    QVector<int> FVisible;
    THooks FHooks;
};

} // namespace Tarvik
