#pragma once
// The process-wide registry of the listings' views. A view registered with a reload operation
// gets its filter, sort order, column value lists and footer summaries computed by SQL around
// its base query: "select * from (" + base + ")" + " where " + filter + " order by " + sort.
// Filter values are always bound parameters; getSQL hands the text and its values over together.
//
// A form registers its view once, gives it a reload operation that opens the listing on
// getSQL(view), and after AddFilter, ClearFilters, AddOrder or AddSummary calls that reload
// itself: those operations never run it.
//
// The footer totals, the value lists and the groups are read on the manager's own worker thread
// (its own connection), never on the thread of the widgets: each answer arrives later through a
// callback on the manager's thread, and a newer request of the same kind takes the place of an
// older one.

#include "Tarvik.UI.ListingModel.h"
#include "Tarvik.UI.ListingView.h"

#include <QHash>
#include <QPointer>

class QMenu;

#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace Tarvik {

enum TViewOption {
    voIncSearchDisabled,
    voGroupDisabled,
    voFilterRowVisible,
    voFilterDisabled,
    voNavigatorBarDisabled,
    voOverrideStylesDisabled,
    voApplyBestFitDisabled
};

class TViewOptions {
public:
    TViewOptions() = default;
    TViewOptions(std::initializer_list<TViewOption> options)
    {
        for (TViewOption o : options)
            FBits |= 1u << o;
    }
    bool Contains(TViewOption o) const { return FBits & (1u << o); }
    bool operator==(const TViewOptions &other) const = default;

private:
    unsigned FBits = 0;
};

struct RFiltroInfo {
    RFiltroInfo(const QString &fieldName, const QVariant &valor, TOperadorCondicional operadorCondicional)
        : FieldName(fieldName), Valor(valor), OperadorCondicional(operadorCondicional)
    {
    }
    QString FieldName;
    QVariant Valor; // a QVariantList for the range and list operators
    TOperadorCondicional OperadorCondicional = toIgual;
};

struct ROrderInfo {
    ROrderInfo(const QString &column, TOrderDirection direction) : Column(column), Direction(direction) {}
    QString Column; // the column's name
    TOrderDirection Direction = odAscending;
};

struct RSummaryInfo {
    RSummaryInfo(const QString &column, TSummaryKind kind, const QString &prefix = QString())
        : Column(column), Kind(kind), Prefix(prefix)
    {
    }
    QString Column; // the column's name
    TSummaryKind Kind = skNone;
    QString Prefix; // carried, never used
};

using TProcCarregarDados = std::function<void()>;

// One group of a grouped listing: the grouped column's value, its row count and the values of
// the view's group summaries.
struct TGroupRow {
    QVariant Value;
    int Count = 0;
    QVariantList Summaries;
};

class TViewManager {
public:
    struct RColumnPosition {
        RColumnPosition() = default;
        RColumnPosition(int bandIndex, int colIndex) : BandIndex(bandIndex), ColIndex(colIndex) {}
        int BandIndex = -1;
        int ColIndex = -1;
    };

    TViewManager(TListingView *view, TProcCarregarDados procCarregarDados, bool viewDefaultOptions, TViewOptions viewOptions);
    ~TViewManager();
    TViewManager(const TViewManager &) = delete;
    TViewManager &operator=(const TViewManager &) = delete;

    using TGroupsReady = std::function<void(const QVector<TGroupRow> &)>;
    using TRowsReady = std::function<void(const QVector<QVariantList> &)>;

    TListingView *View() const { return FView; }
    // The view lists a query: its filter, sort order, totals and value lists come from SQL.
    bool HasQuery() const { return FHasQuery; }
    const QString &SQL() const { return FSQL; }
    void SetSQL(const QString &sql) { FSQL = sql; }
    TListingSql GetSQL() const;
    const TSqlCondition &Where() const { return FWhere; }
    const QString &OrderBy() const { return FOrderBy; }
    bool OptionApplies(TViewOption option) const { return !FViewDefaultOptions && FViewOptions.Contains(option); }

    // The reload lock: the reload operation runs only while it is 0.
    void Lock() { ++FCarregarDadosLockCount; }
    void Unlock() { --FCarregarDadosLockCount; }

    // Handlers of the view's changes.
    void FilterChanged();
    void SortingChanged();
    // The column's distinct values over the filtered listing; ready runs when they come.
    void RequestValueList(int column, const TValueListReady &ready);
    // Asks for the footer totals; the footer keeps what it shows until the newest answer comes.
    void AfterSummary();
    // A request for totals, a value list or groups is queued or running.
    bool Busy() const { return FPending > 0; }
    // The footer's one query ("select first 1 SUM(F),COUNT(G) from (...)"), or empty when the
    // footer asks for none.
    QString SummarySQL() const;

    // The column menu, rebuilt at each opening: the manager's items carry PopupTag() as data.
    int PopupTag() const { return FPopupTag; }
    void PreparePopup(QMenu *menu, bool ownMenu);
    void HideColumn(int column);
    void GroupByColumn(int column);
    // Ticks or unticks a footer summary (and the default group summary) of that kind.
    void ToggleSummary(int column, TSummaryKind kind);
    bool HasFooterSummary(int column, TSummaryKind kind) const;
    void FixColumn(int column, TBandFixedKind side);
    void UnfixColumn(int column);
    // After a column was hidden or moved: the last visible column (and its band) stays.
    void ColumnPosChanged(int column);
    // After a band was hidden: the last visible band stays.
    void BandPosChanged(int band);
    void GroupingChanged();

    // Grouping by SQL over the filtered listing. path holds the values of the outer groups.
    void RequestGroups(const QVariantList &path, const TGroupsReady &ready);
    // A page of the rows of the innermost group at path, in the listing's order.
    void RequestGroupRows(const QVariantList &path, int first, int skip, const TRowsReady &ready);
    // The listing's statement narrowed to the group at path.
    TListingSql GroupSql(const QVariantList &path) const;

private:
    enum TChannel { chNone, chSummary, chValueList };
    void setUpView();
    // Runs the job on the worker; ready gets its result here unless a newer request of the
    // channel was made meanwhile. A database error goes to the exception handler.
    void run(TChannel channel, std::function<void(IQuery &, TListingLoader::TResult &)> job,
             std::function<void(const TListingLoader::TResult &)> ready);
    QString aggregate(const TSummaryItem &item) const;
    void carregarDados();
    // The base query's own values, by the names its SQL uses.
    TSqlParams baseParams() const;
    QString filterParamPrefix() const;

    QPointer<TListingView> FView;
    bool FViewDefaultOptions;
    TViewOptions FViewOptions;
    TProcCarregarDados FProcCarregarDados;
    bool FHasQuery = false;
    // Deliveries run in the context's thread; the worker lives as long as the manager.
    std::unique_ptr<QObject> FContext;
    TListingLoader *FLoader = nullptr;
    quint64 FTickets[3] = {0, 0, 0}; // the newest request of each channel
    int FPending = 0;
    QHash<QString, RColumnPosition> FColumnPosition;
    QHash<QString, QString> FColumnCaptions;
    QString FSQL;
    QString FOrderBy;
    TSqlCondition FWhere;
    int FCarregarDadosLockCount = 0;
    int FPopupTag = 0;
};

class TcxGridManager {
public:
    static TcxGridManager &GetInstance();

    void RegisterView(TListingView *View);
    void RegisterView(TListingView *View, TViewOptions Options);
    void RegisterView(TListingView *View, TProcCarregarDados ProcCarregarDados);
    void RegisterView(TListingView *View, TProcCarregarDados ProcCarregarDados, TViewOptions Options);
    void UnRegisterView(TListingView *View);
    bool IsRegistered(TListingView *View) const;
    // The view's manager, or nullptr when it is not registered.
    TViewManager *ViewManager(TListingView *View);

    void SetSQL(TListingView *View, const QString &ASql);
    // The full statement with its values; raises "FSQL está vazio em TViewManager.getSQL" for an
    // empty base query.
    TListingSql getSQL(TListingView *View);
    TSqlCondition getSQL_Where(TListingView *View);
    QString getSQL_OrderBy(TListingView *View);

    void AddFilter(TListingView *View, const QString &FieldName, const QVariant &Valor,
                   TOperadorCondicional OperadorCondicional);
    void AddFilter(TListingView *View, const QList<RFiltroInfo> &Filtros);
    void ClearFilters(TListingView *View);
    void AddOrder(TListingView *View, const QList<ROrderInfo> &Orders);
    void AddSummary(TListingView *View, const QList<RSummaryInfo> &Summarys);

private:
    TcxGridManager() = default;
    void registerView(TListingView *View, TProcCarregarDados ProcCarregarDados, bool defaultOptions,
                      TViewOptions Options);
    TViewManager &managerOf(TListingView *View);

    std::unordered_map<QString, std::unique_ptr<TViewManager>> FViews;
};

} // namespace Tarvik
