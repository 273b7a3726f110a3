#pragma once
// The table model of a listing. In SQL mode it pages through the database: rows come in pages
// (FIRST/SKIP) loaded on a worker thread over that thread's connection from the container; only
// pages near what the view asks for are kept; the row count comes from a count query; a locate
// finds a row's position by query, wherever its page is. Each Open starts a new generation, and
// results of an older one are dropped. Without SQL it shows the rows its view holds in memory.

#include "Tarvik.UI.ListingView.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace Tarvik {

using TPageRows = QVector<QVector<QVariant>>;

// Every row of a result (fetched to its end), with the values of the fields asked for in their
// order: null for a field the result lacks.
TPageRows ReadFields(TDataSet &rows, const QStringList &fields);
// Every row of a result (fetched to its end) with all its fields.
TPageRows ReadRows(TDataSet &rows);

// Font, colours and alignment of a data cell: the column's own style, else the view's content
// style (odd rows: its odd-row style), from the controls data module.
// A column's StyleRule chooses its style by the cell's value.
QVariant CellStyleData(const TListingView &view, int column, int row, int role, const QVariant &value = {});

// The worker: runs queued requests one after another on its own thread and connection.
class TListingLoader : public QThread {
    Q_OBJECT
public:
    struct TResult;
    // Custom: any statement of the caller's (totals, value lists, groups), run by Run.
    enum class TKind { Page, Count, Locate, Custom };
    struct TRequest {
        quint64 Generation = 0;
        TKind Kind = TKind::Page;
        int Page = 0;
        int PageSize = 0;
        TListingSql Sql;
        QStringList Fields; // the columns' fields, in column order
        QString LocateField;
        QVariant LocateValue;
        bool LocatePrefix = false; // text starting with the value, any case
        // Custom: runs on the worker and fills the result (Rows, Number); an exception's text
        // becomes the result's Error.
        std::function<void(IQuery &query, TResult &result)> Run;
        // Delivers this request's result instead of the loader's own deliver (on the context's thread).
        std::function<void(const TResult &)> Deliver;
        // The caller's kind of request, for CancelChannel (0: none).
        int Channel = 0;
    };
    struct TResult {
        quint64 Generation = 0;
        TKind Kind = TKind::Page;
        int Page = 0;
        TPageRows Rows;
        int Number = -1; // the count, or the located row (-1: not found)
        QString Error;
    };
    using TDeliver = std::function<void(const TResult &)>;

    // deliver runs on the thread of context (the model's), which also owns the loader.
    TListingLoader(QObject *context, TDeliver deliver);
    ~TListingLoader() override;

    void Enqueue(const TRequest &request);
    // Requests of older generations are skipped from now on.
    void SetGeneration(quint64 generation);
    // Takes queued page requests out; true when the page was still queued.
    bool CancelPage(int page);
    // Takes the queued requests of a channel out; answers how many.
    int CancelChannel(int channel);
    // Takes every queued request out (the one running finishes, its result still delivered).
    int CancelQueued();
    void Stop();

protected:
    void run() override;

private:
    TResult execute(IQuery &query, const TRequest &request);

    QPointer<QObject> FContext;
    TDeliver FDeliver;
    std::mutex FLock;
    std::condition_variable FWake;
    std::deque<TRequest> FQueue;
    quint64 FGeneration = 0;
    bool FStop = false;
};

class TListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int DefaultPageSize = 100;
    static constexpr int DefaultMaxPages = 8;

    explicit TListingModel(TListingView *view, QObject *parent = nullptr);
    ~TListingModel() override;

    TListingView *View() const { return FView; }
    int PageSize() const { return FPageSize; }
    void SetPageSize(int size) { FPageSize = size; }
    int MaxPages() const { return FMaxPages; }
    void SetMaxPages(int pages) { FMaxPages = pages; }

    // SQL mode: lists this statement (a new generation); the first page comes first, then the count.
    // Without ACount the caller counts the rows itself, in a statement of its own, and gives the
    // number to SetCount.
    void Open(const TListingSql &sql, bool ACount = true);
    // The row count of this generation's statement, counted by the caller; shown once the first
    // page is, as the model's own count would be.
    void SetCount(int count);
    // Memory mode: the view's own rows.
    void ShowMemoryRows();
    bool SqlMode() const { return FSqlMode; }
    // The statement listed now (SQL mode).
    const TListingSql &Sql() const { return FSql; }
    // Finds the first row whose field has the value; answers through located().
    void Locate(const QString &fieldName, const QVariant &value);
    // Finds the first row whose text field starts with the text, in any case (incremental search).
    void LocatePrefix(const QString &fieldName, const QString &text);

    // What the model holds now (for the navigator and for tests).
    bool CountKnown() const { return FCountKnown; }
    QList<int> LoadedPages() const { return FPages.keys(); }
    int LoadedRowCount() const;
    int DroppedResults() const { return FDropped; }
    QString LastError() const { return FLastError; }
    quint64 Generation() const { return FGeneration; }
    // The raw value of a row and column, loading its page when needed (null meanwhile).
    QVariant Value(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void pageLoaded(int page);
    void countLoaded(int count);
    void located(int row);
    void loadFailed(const QString &message);

private:
    void locate(const QString &fieldName, const QVariant &value, bool prefix);
    void requestPage(int page) const;
    void deliver(const TListingLoader::TResult &result);
    void setRowCount(int count);

    QPointer<TListingView> FView;
    TListingLoader *FLoader = nullptr;
    int FPageSize = DefaultPageSize;
    int FMaxPages = DefaultMaxPages;
    bool FSqlMode = false;
    TListingSql FSql;
    QStringList FFields;
    quint64 FGeneration = 0;
    int FRowCount = 0;
    bool FCountKnown = false;
    int FCountAfterFirstPage = -1; // a caller's count that came before the first page
    mutable QHash<int, TPageRows> FPages;
    mutable QHash<int, quint64> FPageUse;
    mutable quint64 FUseClock = 0;
    mutable QSet<int> FPending;
    int FDropped = 0;
    QString FLastError;
};

} // namespace Tarvik
