/*
 * Serves a listing's grouped rows to Qt views as a tree loaded on demand: group nodes, their data
 * rows and footers with the summaries. Reload drops the tree and asks the source for the outermost
 * groups; after that a view that finds canFetchMore true calls fetchMore, which goes through
 * loadChildren to the source and back into insertGroups or insertLeafRows. An answer may come
 * during the call or later, so it is matched to the tree by generation and by path. The listing
 * view supplies the grouped columns, summary definitions and formatting, and MemoryGroupSource
 * answers from the rows that view holds.
 */
#include "Tarvik.UI.GroupModel.h"

#include "Tarvik.UI.ListingModel.h"
#include "Tarvik.Utils.Format.h"
#include "uDMControles.h"

#include <QFont>
#include <QPointer>

#include <numeric>

namespace Tarvik {

// A node belongs to its parent's Children, and model indexes carry its raw address, so nodes may
// be freed only inside a model reset or row removal. The root keeps the defaults: a group of Depth
// -1, which makes its child groups Depth 0.
struct TGroupModel::TNode {
    TNode *Parent = nullptr;
    TNodeKind Kind = nkGroup;
    int Depth = -1; // of a group: its grouped column's place
    // Kept equal to the position in Children, because indexOf and parent build indexes from it
    // without searching; an insertion before other nodes has to renumber them.
    int Row = 0;    // place among its parent's children
    TGroupRow Group;
    QVariantList Values;
    std::vector<std::unique_ptr<TNode>> Children;
    // Set once there is nothing more to ask the source for, even when the answer was empty.
    bool Loaded = false;
    bool Loading = false;
    // Counts data rows only, not the footer, so it is both the offset of the next page and the
    // place where that page is inserted.
    int RowsLoaded = 0;
    bool HasFooter = false;
};

namespace {

// Compares the row with the path level by level: for grouped columns 3 and 1, a path of two values
// tests column 3 against the first and column 1 against the second. An empty path accepts every
// row.
bool rowInPath(TListingView *view, int row, const QVariantList &path)
{
    const QList<int> &grouped = view->GroupedColumns();
    for (int d = 0; d < path.size() && d < grouped.size(); ++d)
        if (CompareValues(view->RowValue(row, grouped[d]), path[d]) != 0)
            return false;
    return true;
}

// Collects one value per row, a null one when the item has no column, so the list is as long as
// the group whatever the item refers to.
QVariant summarize(TListingView *view, const QVector<int> &rows, const TSummaryItem &item)
{
    QVariantList values;
    for (int r : rows)
        values.append(item.Column >= 0 ? view->RowValue(r, item.Column) : QVariant());
    return SummaryOfValues(item.Kind, values);
}

} // namespace

// Both functions keep the bare view pointer, so the view must outlive the source. They call ready
// before returning, so a caller has to finish its own bookkeeping before asking.
TGroupSource MemoryGroupSource(TListingView *view)
{
    TGroupSource source;
    source.Groups = [view](const QVariantList &path, const TGroupSource::TGroupsReady &ready) {
        QVector<TGroupRow> groups;
        // The path length is the level wanted: an empty path lists the values of the first grouped
        // column, a path of one value those of the second. Past the last grouped column the answer
        // is an empty list.
        const int column = view->GroupedColumns().value(path.size(), -1);
        if (column < 0) {
            ready(groups);
            return;
        }
        QVector<QVector<int>> members;
        for (int r = 0; r < view->RowCount(); ++r) {
            if (!rowInPath(view, r, path))
                continue;
            const QVariant value = view->RowValue(r, column);
            // A linear search by CompareValues, so values it finds equal share one group, which
            // keeps the value of its first row. The members list grows in step with groups, so g
            // indexes both.
            int g = 0;
            while (g < groups.size() && CompareValues(groups[g].Value, value) != 0)
                ++g;
            if (g == groups.size()) {
                groups.append(TGroupRow{value, 0, {}});
                members.append(QVector<int>());
            }
            ++groups[g].Count;
            members[g].append(r);
        }
        // Summaries are appended in the order of GroupSummaries; FooterTexts later finds each one
        // by that same position.
        for (int g = 0; g < groups.size(); ++g)
            for (const TSummaryItem &item : view->GroupSummaries())
                groups[g].Summaries.append(summarize(view, members[g], item));
        // Sorts positions instead of the groups themselves, then copies them out in ascending
        // order of value.
        QVector<int> order(groups.size());
        std::iota(order.begin(), order.end(), 0);
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return CompareValues(groups[a].Value, groups[b].Value) < 0; });
        QVector<TGroupRow> sorted;
        for (int g : order)
            sorted.append(groups[g]);
        ready(sorted);
    };
    source.Rows = [view](const QVariantList &path, int first, int skip, const TGroupSource::TRowsReady &ready) {
        QVector<QVariantList> rows;
        int seen = 0;
        for (int r = 0; r < view->RowCount() && rows.size() < first; ++r) {
            // Only rows in the path advance seen, because the test short-circuits. With matches at
            // rows 0, 3, 5 and 8, a skip of 2 and a first of 2, rows 0 and 3 are passed over and 5
            // and 8 are returned.
            if (!rowInPath(view, r, path) || seen++ < skip)
                continue;
            QVariantList values;
            for (int c = 0; c < view->ColumnCount(); ++c)
                values.append(view->RowValue(r, c));
            rows.append(values);
        }
        ready(rows);
    };
    return source;
}

TGroupModel::TGroupModel(TListingView *view, QObject *parent) : QAbstractItemModel(parent), FView(view)
{
    FRoot = std::make_unique<TNode>();
}

// Defined here because destroying the root needs the complete TNode, which this file defines.
TGroupModel::~TGroupModel() = default;

// The old nodes are freed between the begin and end of the reset, while views drop the indexes
// pointing at them. Raising the generation makes answers to earlier requests be ignored, which is
// why the loading counter can restart at zero.
void TGroupModel::Reload(const TGroupSource &source)
{
    beginResetModel();
    FSource = source;
    FRoot = std::make_unique<TNode>();
    // Makes hasChildren true for the root before its groups have arrived.
    FRoot->Group.Count = 1;
    ++FGeneration;
    FLoading = 0;
    endResetModel();
    // Must follow endResetModel, since a source that answers at once inserts rows during this
    // call.
    loadChildren(FRoot.get());
}

TGroupModel::TNode *TGroupModel::node(const QModelIndex &index) const
{
    // An invalid index stands for the root, as Qt uses it for the top level.
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : FRoot.get();
}

QModelIndex TGroupModel::indexOf(TNode *n) const
{
    return !n || n == FRoot.get() ? QModelIndex() : createIndex(n->Row, 0, n);
}

// Climbs to the root, whose Depth of -1 ends the loop, and prepends, so the outermost value comes
// first.
QVariantList TGroupModel::pathOf(const TNode *n) const
{
    QVariantList path;
    for (; n && n->Depth >= 0; n = n->Parent)
        path.prepend(n->Group.Value);
    return path;
}

// Null is matched only with null and never reaches CompareValues here. Returns nullptr when a
// level of the path no longer exists; an empty path gives the root.
TGroupModel::TNode *TGroupModel::groupAt(const QVariantList &path) const
{
    TNode *n = FRoot.get();
    for (const QVariant &value : path) {
        TNode *next = nullptr;
        for (const auto &child : n->Children)
            if (child->Kind == nkGroup && child->Group.Value.isNull() == value.isNull() &&
                (value.isNull() || CompareValues(child->Group.Value, value) == 0)) {
                next = child.get();
                break;
            }
        if (!next)
            return nullptr;
        n = next;
    }
    return n;
}

void TGroupModel::loadChildren(TNode *parent)
{
    if (parent->Loaded || parent->Loading || !FSource.Groups)
        return;
    const QVariantList path = pathOf(parent);
    const quint64 generation = FGeneration;
    // The answer finds its group again by path: the tree may have changed meanwhile.
    const auto arrived = [this, guard = QPointer<TGroupModel>(this), generation, path]() -> TNode * {
        // The guard is tested first because the model may be gone by the time the answer comes,
        // and FGeneration is then not readable. A stale answer leaves FLoading alone, as Reload
        // has already reset it.
        if (!guard || generation != FGeneration)
            return nullptr;
        --FLoading;
        TNode *n = groupAt(path);
        if (n)
            n->Loading = false;
        return n;
    };
    // Both marks are set before the source is called, because it may answer within the call and
    // the answer clears them. Loading also keeps a second request for the same page from starting.
    parent->Loading = true;
    ++FLoading;
    // With two grouped columns, the root (Depth -1) and the outer groups (Depth 0) ask for groups,
    // while the inner ones (Depth 1) ask for rows, since 1 + 1 is not below 2.
    if (parent->Depth + 1 < FView->GroupedColumns().size())
        FSource.Groups(path, [this, arrived](const QVector<TGroupRow> &groups) {
            if (TNode *n = arrived())
                insertGroups(n, groups);
        });
    else // the innermost group: its rows, one page at a time, before its footer
        FSource.Rows(path, PageSize, parent->RowsLoaded, [this, arrived](const QVector<QVariantList> &rows) {
            if (TNode *n = arrived())
                insertLeafRows(n, rows);
        });
}

// Takes all child groups in one answer, so the parent is finished afterwards. Nodes are built
// aside and moved in between beginInsertRows and endInsertRows; the footer comes last, and the
// root gets none here.
void TGroupModel::insertGroups(TNode *parent, const QVector<TGroupRow> &groups)
{
    const bool footers = FView->GroupFootersVisible() && !FView->GroupSummaries().isEmpty();
    std::vector<std::unique_ptr<TNode>> children;
    for (const TGroupRow &group : groups) {
        auto child = std::make_unique<TNode>();
        child->Parent = parent;
        child->Depth = parent->Depth + 1;
        child->Group = group;
        children.push_back(std::move(child));
    }
    if (parent != FRoot.get() && footers) {
        auto footer = std::make_unique<TNode>();
        footer->Parent = parent;
        footer->Kind = nkFooter;
        children.push_back(std::move(footer));
        parent->HasFooter = true;
    }
    parent->Loaded = true;
    // Leaves early because Qt has no valid row range for inserting nothing; Loaded is already set,
    // so the group is not asked for again.
    if (children.empty())
        return;
    beginInsertRows(indexOf(parent), 0, int(children.size()) - 1);
    parent->Children = std::move(children);
    for (size_t i = 0; i < parent->Children.size(); ++i)
        parent->Children[i]->Row = int(i);
    endInsertRows();
}

// Adds one page after the rows already loaded and before the footer. With 200 rows loaded the
// footer is at 200; a page of 50 takes 200 to 249 and the footer moves to 250.
void TGroupModel::insertLeafRows(TNode *parent, const QVector<QVariantList> &rows)
{
    const bool footers = FView->GroupFootersVisible() && !FView->GroupSummaries().isEmpty();
    const QModelIndex parentIndex = indexOf(parent);
    const int at = parent->RowsLoaded;
    if (!rows.isEmpty()) {
        beginInsertRows(parentIndex, at, at + rows.size() - 1);
        for (int i = 0; i < rows.size(); ++i) {
            auto child = std::make_unique<TNode>();
            child->Parent = parent;
            child->Kind = nkRow;
            child->Values = rows[i];
            parent->Children.insert(parent->Children.begin() + at + i, std::move(child));
        }
        parent->RowsLoaded += rows.size();
        // Renumbers from the first new row to the end, which includes a footer pushed down by the
        // page.
        for (size_t i = at; i < parent->Children.size(); ++i)
            parent->Children[i]->Row = int(i);
        endInsertRows();
    }
    // The footer is added with the first page, as an insertion of its own, and HasFooter keeps
    // later pages from adding another.
    if (!parent->HasFooter && footers) {
        const int footerRow = int(parent->Children.size());
        beginInsertRows(parentIndex, footerRow, footerRow);
        auto footer = std::make_unique<TNode>();
        footer->Parent = parent;
        footer->Kind = nkFooter;
        footer->Row = footerRow;
        parent->Children.push_back(std::move(footer));
        parent->HasFooter = true;
        endInsertRows();
    }
    // A short page means the source has run out. Comparing with the group's count as well saves an
    // empty read when the last page is exactly full.
    if (rows.size() < PageSize || parent->RowsLoaded >= parent->Group.Count)
        parent->Loaded = true;
}

TGroupModel::TNodeKind TGroupModel::Kind(const QModelIndex &index) const { return node(index)->Kind; }

QVariant TGroupModel::Value(const QModelIndex &index) const
{
    const TNode *n = node(index);
    return n->Kind == nkRow ? n->Values.value(index.column()) : QVariant();
}

// A footer holds no values itself: the parent group has them, in the order of the view's summary
// items. Each item is copied to receive this group's value, and a missing one stays null.
QStringList TGroupModel::FooterTexts(const QModelIndex &index, int column) const
{
    QStringList texts;
    const TNode *n = node(index);
    if (n->Kind != nkFooter || !n->Parent)
        return texts;
    const QVector<TSummaryItem> &items = FView->GroupSummaries();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].Column == column) {
            TSummaryItem item = items[i];
            item.Value = n->Parent->Group.Summaries.value(i);
            texts << SummaryText(FView->Column(column), item);
        }
    return texts;
}

QModelIndex TGroupModel::index(int row, int column, const QModelIndex &parent) const
{
    const TNode *p = node(parent);
    if (row < 0 || row >= int(p->Children.size()) || column < 0 || column >= columnCount())
        return {};
    // Every column of a row carries the same node pointer; only the column number differs.
    return createIndex(row, column, p->Children[row].get());
}

QModelIndex TGroupModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const TNode *p = node(child)->Parent;
    // Children of the root are top-level items, so their parent is the invalid index. Other
    // parents are given in column 0, the only column under which rowCount reports children.
    if (!p || p == FRoot.get())
        return {};
    return createIndex(p->Row, 0, const_cast<TNode *>(p));
}

int TGroupModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(node(parent)->Children.size());
}

int TGroupModel::columnCount(const QModelIndex &) const { return FView ? FView->ColumnCount() : 0; }

bool TGroupModel::hasChildren(const QModelIndex &parent) const
{
    const TNode *n = node(parent);
    // Answers from the group's count before anything is loaded, so a view can show the group as
    // expandable and fetch its contents only when it is opened.
    return n->Kind == nkGroup && (n->Group.Count > 0 || !n->Children.empty());
}

bool TGroupModel::canFetchMore(const QModelIndex &parent) const
{
    const TNode *n = node(parent);
    // False while a request is pending, so a view that asks repeatedly does not start a second
    // one.
    return n->Kind == nkGroup && !n->Loaded && !n->Loading;
}

void TGroupModel::fetchMore(const QModelIndex &parent) { loadChildren(node(parent)); }

QVariant TGroupModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !FView)
        return {};
    const TNode *n = node(index);
    switch (n->Kind) {
    case nkGroup: {
        // A node may be deeper than the current grouping if the grouped columns changed before a
        // reload; it then shows nothing.
        const int column = FView->GroupedColumns().value(n->Depth, -1);
        if (column < 0)
            return {};
        if (role == Qt::DisplayRole) {
            const QString value = n->Group.Value.isNull() ? QStringLiteral("(vazio)")
                                                          : FormatColumnValue(FView->Column(column), n->Group.Value);
            // The text is the same for each column of a group row, such as "Cidade : Santos (12)"
            // for twelve rows.
            return QStringLiteral("%1 : %2 (%3)").arg(FView->Column(column).Caption, value,
                                                      FormatFloat(QStringLiteral("#,0"), n->Group.Count));
        }
        if (role == Qt::FontRole) {
            QFont font = dmControles().Style(QStringLiteral("stHeader")).Font();
            return font;
        }
        if (role == NodeKindRole)
            return int(nkGroup);
        return {};
    }
    case nkFooter:
        if (role == Qt::DisplayRole)
            return FooterTexts(index, index.column()).join(QLatin1Char('\n'));
        if (role == Qt::BackgroundRole)
            return dmControles().Style(QStringLiteral("stGroupFooter")).Color;
        if (role == Qt::FontRole)
            return dmControles().Style(QStringLiteral("stGroupFooterSummary")).Font();
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role == NodeKindRole)
            return int(nkFooter);
        return {};
    case nkRow:
        if (role == Qt::DisplayRole)
            return FormatColumnValue(FView->Column(index.column()), n->Values.value(index.column()));
        if (role == Qt::EditRole)
            return n->Values.value(index.column());
        if (role == NodeKindRole)
            return int(nkRow);
        // Remaining roles go to the shared cell styling, with the row's place inside its group as
        // the row number, so it restarts at 0 in each group.
        return CellStyleData(*FView, index.column(), n->Row, role, n->Values.value(index.column()));
    }
    return {};
}

QVariant TGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FView && section >= 0 && section < FView->ColumnCount())
        return FView->ColumnCaption(section);
    return {};
}

} // namespace Tarvik
