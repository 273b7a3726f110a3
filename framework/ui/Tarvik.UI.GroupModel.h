#pragma once
// The tree model of a grouped listing: one level of group rows per grouped column ("CAPTION :
// value (n)"), the rows of an innermost group loaded page by page when it is opened, and, when
// the view has group summaries, a group footer row after each group's rows. Groups and rows come
// from a source: the grid view manager's SQL (answers come later, off the widgets' thread), or
// the rows the view holds in memory (answers come at once).

#include "Tarvik.UI.ListingView.h"
#include "uCxGridManager.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>
#include <vector>

namespace Tarvik {

struct TGroupSource {
    using TGroupsReady = std::function<void(const QVector<TGroupRow> &)>;
    using TRowsReady = std::function<void(const QVector<QVariantList> &)>;
    std::function<void(const QVariantList &path, const TGroupsReady &ready)> Groups;
    std::function<void(const QVariantList &path, int first, int skip, const TRowsReady &ready)> Rows;
};

// Groups and rows computed from the view's rows in memory (filtered and sorted by the view).
TGroupSource MemoryGroupSource(TListingView *view);

class TGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int PageSize = 100;
    enum TNodeKind { nkGroup, nkRow, nkFooter };
    static constexpr int NodeKindRole = Qt::UserRole + 1;

    TGroupModel(TListingView *view, QObject *parent = nullptr);
    ~TGroupModel() override;

    // Reads the outermost groups again from the source; answers of the source asked for
    // before are dropped.
    void Reload(const TGroupSource &source);
    // Some group's groups or rows are asked for and not come yet.
    bool Loading() const { return FLoading > 0; }
    TNodeKind Kind(const QModelIndex &index) const;
    // The raw value of a data row's column (null for group and footer rows).
    QVariant Value(const QModelIndex &index) const;
    // The footer texts of a group footer under a column.
    QStringList FooterTexts(const QModelIndex &index, int column) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct TNode;
    TNode *node(const QModelIndex &index) const;
    QModelIndex indexOf(TNode *node) const;
    // The group at path, or nullptr when it is gone.
    TNode *groupAt(const QVariantList &path) const;
    void loadChildren(TNode *parent);
    void insertGroups(TNode *parent, const QVector<TGroupRow> &groups);
    void insertLeafRows(TNode *parent, const QVector<QVariantList> &rows);
    QVariantList pathOf(const TNode *node) const;

    TListingView *FView;
    TGroupSource FSource;
    std::unique_ptr<TNode> FRoot;
    quint64 FGeneration = 0;
    int FLoading = 0;
};

} // namespace Tarvik
