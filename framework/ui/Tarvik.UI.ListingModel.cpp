/*
 * Fills a grid from a SQL statement page by page: a worker thread talks to the database while the
 * model's thread keeps the pages. Reading a cell whose page is not held queues a request and
 * answers null; the worker posts its result back as a queued call, and the model stores the page
 * and tells the view to read again. The queue, the generation and the stop flag are shared under
 * one lock, while pages, pending set and counts stay on the model's thread. Open has to set the
 * statement, the fields and the generation before a page is requested, since each request carries
 * copies of them.
 */
#include "Tarvik.UI.ListingModel.h"

#include "uDMControles.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.Driver.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

#include <QFont>

#include <utility>

namespace Tarvik {

// Field positions are looked up once, before the row loop. A negative position leaves its cell an
// empty QVariant instead of shortening the row, so a value's index still equals its column's
// index.
TPageRows ReadFields(TDataSet &rows, const QStringList &fields)
{
    rows.FetchAll();
    QVector<int> fieldIndex;
    for (const QString &field : fields)
        fieldIndex.append(rows.FieldIndex(field));
    TPageRows result;
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QVector<QVariant> row(fieldIndex.size());
        for (int c = 0; c < fieldIndex.size(); ++c)
            if (fieldIndex[c] >= 0)
                row[c] = rows.Value(r, fieldIndex[c]);
        result.append(std::move(row));
    }
    return result;
}

TPageRows ReadRows(TDataSet &rows)
{
    rows.FetchAll();
    TPageRows result;
    result.reserve(rows.RecordCount());
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QVector<QVariant> row(rows.FieldCount());
        for (int f = 0; f < rows.FieldCount(); ++f)
            row[f] = rows.Value(r, f);
        result.append(std::move(row));
    }
    return result;
}

// The context serves twice: as the QObject parent and as the target of the queued deliveries. No
// thread runs yet; the first Enqueue starts it.
TListingLoader::TListingLoader(QObject *context, TDeliver deliver)
    : QThread(context), FContext(context), FDeliver(std::move(deliver))
{
}

// A QThread must not be destroyed while it runs, so the worker is ended before the queue and the
// lock it uses go away.
TListingLoader::~TListingLoader() { Stop(); }

// A request queued before the thread starts is not lost: run tests the queue before it sleeps.
// Stop is final, because FStop is not set back; a thread started after it leaves its loop at once.
void TListingLoader::Enqueue(const TRequest &request)
{
    {
        std::lock_guard lock(FLock);
        FQueue.push_back(request);
    }
    FWake.notify_one();
    if (!isRunning())
        start();
}

// Applies to custom requests too: one whose Generation is left at 0 is skipped once a higher
// generation is set. A skipped request delivers nothing, not even an error.
void TListingLoader::SetGeneration(quint64 generation)
{
    std::lock_guard lock(FLock);
    FGeneration = generation;
    std::erase_if(FQueue, [generation](const TRequest &r) { return r.Generation < generation; });
}

// False means the page is already running or was not queued. A running page still delivers its
// result, so the caller must keep it marked as pending.
bool TListingLoader::CancelPage(int page)
{
    std::lock_guard lock(FLock);
    const auto before = FQueue.size();
    std::erase_if(FQueue, [page](const TRequest &r) { return r.Kind == TKind::Page && r.Page == page; });
    return FQueue.size() != before;
}

// Requests taken out deliver nothing, so the caller clears its own waiting state. The model's
// pages, counts and locates leave Channel at 0, so passing 0 takes those out as well.
int TListingLoader::CancelChannel(int channel)
{
    std::lock_guard lock(FLock);
    return int(std::erase_if(FQueue, [channel](const TRequest &r) { return r.Channel == channel; }));
}

int TListingLoader::CancelQueued()
{
    std::lock_guard lock(FLock);
    const int queued = int(FQueue.size());
    FQueue.clear();
    return queued;
}

// The flag is set under the lock so that the worker cannot miss the wake-up between testing it and
// going to sleep. The wait lasts until a statement already running has finished.
void TListingLoader::Stop()
{
    {
        std::lock_guard lock(FLock);
        FStop = true;
        FQueue.clear();
    }
    FWake.notify_all();
    wait();
}

void TListingLoader::run()
{
    // Stays null when the connection fails. The loop then still runs and answers each request with
    // the connection's error, so that no requester waits forever for a result.
    IQueryPtr query;
    QString connectionError;
    try {
        // This thread's own connection, released when the thread ends. It keeps its statements
        // prepared: every reload runs the same texts again.
        const IDBConnectionPtr connection = GlobalContainer().Resolve<IDBConnection>();
        TSqlConnection &sql = RequireFireDacAdapter(connection).Connection();
        if (!sql.InTransaction())
            SetKeepStatements(sql, true);
        query = TFireDacQuery::New(connection);
    } catch (const std::exception &e) {
        connectionError = QString::fromUtf8(e.what());
    }
    for (;;) {
        TRequest request;
        {
            // The lock covers just the taking of a request. Holding it during the statement would
            // make Enqueue and the cancel methods, called from the model's thread, wait for the
            // database.
            std::unique_lock lock(FLock);
            FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
            if (FStop)
                break;
            request = FQueue.front();
            FQueue.pop_front();
            if (request.Generation < FGeneration)
                continue;
        }
        TResult result;
        if (query) {
            result = execute(*query, request);
        } else {
            // Generation, kind and page are filled in even for a failure: the model needs them to
            // match the result and to take the page off its pending set.
            result.Generation = request.Generation;
            result.Kind = request.Kind;
            result.Page = request.Page;
            result.Error = connectionError;
        }
        if (FContext)
            QMetaObject::invokeMethod(
                FContext.data(), [deliver = request.Deliver ? request.Deliver : FDeliver, result] { deliver(result); },
                Qt::QueuedConnection);
    }
    query.reset();
}

// Turns standard exceptions into the result's Error, so one failing statement does not end the
// worker. The query object is shared by successive requests and is therefore closed after success
// and failure alike.
TListingLoader::TResult TListingLoader::execute(IQuery &query, const TRequest &request)
{
    TResult result;
    result.Generation = request.Generation;
    result.Kind = request.Kind;
    result.Page = request.Page;
    try {
        switch (request.Kind) {
        case TKind::Page: {
            // Pages count from 0: page 3 of 100 rows skips 300.
            const int skip = request.Page * request.PageSize;
            // Without a key field one statement reads the whole page. With one, the first
            // statement reads just the page's keys and a second fetches the rows for them.
            if (request.Sql.KeyField.isEmpty()) {
                request.Sql.AssignTo(query, request.Sql.PageText(request.PageSize, skip));
                query.Open();
                result.Rows = ReadFields(query.getDataset(), request.Fields);
                break;
            }
            request.Sql.AssignTo(query, request.Sql.PageKeysText(request.PageSize, skip));
            query.Open();
            const TPageRows keys = ReadRows(query.getDataset());
            query.Close();
            // An empty page ends here with no rows and no error; keys.last() below needs at least
            // one key.
            if (keys.isEmpty())
                break;
            // Always a page's number of keys (the last one repeated): one statement text for every page.
            TListingSql rows = request.Sql;
            rows.Params = rows.BaseParams();
            // With a page size of 100 and 37 keys, parameters 0 to 36 take the keys and 37 to 99
            // repeat the last one.
            for (int i = 0; i < request.PageSize; ++i)
                rows.Params.append({TListingSql::KeyParam(i), keys.value(i, keys.last()).value(0)});
            rows.AssignTo(query, rows.RowsByKeysText(request.PageSize));
            query.Open();
            result.Rows = ReadFields(query.getDataset(), request.Fields);
            break;
        }
        case TKind::Count:
            request.Sql.AssignTo(query, request.Sql.CountText());
            query.Open();
            result.Number = query.getDataset().Value(0, 0).toInt();
            break;
        case TKind::Locate: {
            // The row's position in the listing's order, by the same ordering as the pages.
            const QString field = RequireSqlIdentifier(request.LocateField);
            TListingSql sql = request.Sql;
            // The inner select numbers the whole filtered listing and the outer one then looks for
            // the value. Testing the value inside would number just the matches and lose the row's
            // position. Ordering by GV_RN makes the topmost match the answer.
            const QString located = QStringLiteral("select first 1 GV_RN from (select row_number() over (") +
                                    (sql.OrderBy.trimmed().isEmpty() ? QString() : QStringLiteral("order by ") + sql.OrderBy) +
                                    QStringLiteral(") as GV_RN, ") + field + QStringLiteral(" as GV_VALUE from (") + sql.Base +
                                    QLatin1Char(')') +
                                    (sql.Where.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + sql.Where) +
                                    (request.LocatePrefix ? QStringLiteral(") where upper(GV_VALUE) starting with upper(:GV_LOCATE)")
                                                          : QStringLiteral(") where GV_VALUE = :GV_LOCATE")) +
                                    QStringLiteral(" order by GV_RN");
            sql.Params.append({QStringLiteral("GV_LOCATE"), request.LocateValue});
            sql.AssignTo(query, located);
            query.Open();
            TDataSet &rows = query.getDataset();
            // row_number starts at 1 and model rows at 0: a GV_RN of 251 gives row 250.
            result.Number = rows.IsEmpty() ? -1 : rows.Value(0, 0).toInt() - 1;
            break;
        }
        case TKind::Custom:
            // An empty Run throws std::bad_function_call, which ends up in Error like a failed
            // statement.
            request.Run(query, result);
            break;
        }
    } catch (const std::exception &e) {
        result.Error = QString::fromUtf8(e.what());
    }
    query.Close();
    return result;
}

TListingModel::TListingModel(TListingView *view, QObject *parent) : QAbstractTableModel(parent), FView(view)
{
    // In SQL mode the view's own rows are not what is shown, so their changes must not reset the
    // model.
    connect(view, &TListingView::rowsChanged, this, [this] {
        if (!FSqlMode) {
            beginResetModel();
            endResetModel();
        }
    });
    connect(view, &TListingView::captionsChanged, this, [this] {
        if (columnCount() > 0)
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    });
    connect(view, &TListingView::columnsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

// The loader is a child object, deleted by the QObject destructor after this class's members are
// gone. Stopping it here waits for the worker while they still exist.
TListingModel::~TListingModel()
{
    if (FLoader)
        FLoader->Stop();
}

void TListingModel::Open(const TListingSql &sql, bool ACount)
{
    if (!FLoader)
        FLoader = new TListingLoader(this, [this](const TListingLoader::TResult &r) { deliver(r); });
    beginResetModel();
    FSqlMode = true;
    FSql = sql;
    // Page rows hold their values in this order, which lets Value use a column number directly as
    // an index.
    FFields.clear();
    for (int i = 0; i < FView->ColumnCount(); ++i)
        FFields << FView->Column(i).FieldName;
    // Raised before the new requests are built. A result of the former statement still on its way
    // then carries a lower number and is refused by deliver.
    ++FGeneration;
    FLoader->SetGeneration(FGeneration);
    FPages.clear();
    FPageUse.clear();
    FPending.clear();
    FRowCount = 0;
    FCountKnown = false;
    FCountAfterFirstPage = -1;
    FLastError.clear();
    endResetModel();
    // Works because FPages and FPending were emptied above; otherwise page 0 could pass for held
    // or pending and nothing would be asked.
    requestPage(0);
    if (!ACount)
        return;
    // Queued after page 0, and the worker takes requests in order, so the first rows do not wait
    // for a slow count.
    TListingLoader::TRequest count;
    count.Generation = FGeneration;
    count.Kind = TListingLoader::TKind::Count;
    count.Sql = FSql;
    FLoader->Enqueue(count);
}

void TListingModel::SetCount(int count)
{
    if (!FSqlMode)
        return;
    // A count of 950 that arrives while page 0 is pending is parked; deliver applies it once page
    // 0 has come or failed.
    if (FPending.contains(0)) {
        FCountAfterFirstPage = count;
        return;
    }
    FCountKnown = true;
    setRowCount(count);
    emit countLoaded(count);
}

void TListingModel::ShowMemoryRows()
{
    beginResetModel();
    // Raising the generation makes results still on their way stale, so they cannot fill pages
    // after the switch to memory rows.
    if (FLoader)
        FLoader->SetGeneration(++FGeneration);
    FSqlMode = false;
    FPages.clear();
    FPageUse.clear();
    FPending.clear();
    endResetModel();
}

void TListingModel::Locate(const QString &fieldName, const QVariant &value) { locate(fieldName, value, false); }

void TListingModel::LocatePrefix(const QString &fieldName, const QString &text) { locate(fieldName, text, true); }

// In memory mode located is emitted before this returns, in SQL mode later from the event loop, so
// callers connect first. A SQL answer overtaken by another Open is dropped without a signal.
void TListingModel::locate(const QString &fieldName, const QVariant &value, bool prefix)
{
    if (!FSqlMode) {
        const int column = FView->ColumnByField(fieldName);
        // An unknown field gives a negative column, which skips the loop and reports -1. A prefix
        // is compared with the formatted text the user sees, an exact search with the raw value.
        for (int r = 0; column >= 0 && r < FView->RowCount(); ++r)
            if (prefix ? FormatColumnValue(FView->Column(column), FView->RowValue(r, column))
                             .startsWith(value.toString(), Qt::CaseInsensitive)
                       : CompareValues(FView->RowValue(r, column), value) == 0) {
                emit located(r);
                return;
            }
        emit located(-1);
        return;
    }
    TListingLoader::TRequest request;
    request.Generation = FGeneration;
    request.Kind = TListingLoader::TKind::Locate;
    request.Sql = FSql;
    request.LocateField = fieldName;
    request.LocateValue = value;
    request.LocatePrefix = prefix;
    FLoader->Enqueue(request);
}

int TListingModel::LoadedRowCount() const
{
    int rows = 0;
    for (const TPageRows &page : FPages)
        rows += page.size();
    return rows;
}

// Const because cell reads trigger it, which is why the page bookkeeping is mutable. A page held,
// queued or running is not asked for twice.
void TListingModel::requestPage(int page) const
{
    if (FPending.contains(page) || FPages.contains(page))
        return;
    FPending.insert(page);
    TListingLoader::TRequest request;
    request.Generation = FGeneration;
    request.Kind = TListingLoader::TKind::Page;
    request.Page = page;
    request.PageSize = FPageSize;
    request.Sql = FSql;
    request.Fields = FFields;
    FLoader->Enqueue(request);
    // Pages asked for long ago and still queued are no longer near the view: drop them.
    if (FPending.size() > FMaxPages) {
        QList<int> pending = FPending.values();
        // Farthest pages go first. With a limit of 8, asking for page 40 while 1 to 8 are pending
        // makes nine: page 1 is tried first, and if it is already running, page 2. Page 40 sorts
        // last at distance 0. A cancelled page leaves the pending set, so it can be asked for
        // again.
        std::sort(pending.begin(), pending.end(), [page](int a, int b) { return std::abs(a - page) > std::abs(b - page); });
        for (int i = 0; i < pending.size() && FPending.size() > FMaxPages; ++i)
            if (FLoader->CancelPage(pending[i]))
                FPending.remove(pending[i]);
    }
}

void TListingModel::deliver(const TListingLoader::TResult &result)
{
    // FPending is left alone here: it already describes the new generation, where the same page
    // number may be waiting.
    if (result.Generation != FGeneration) {
        ++FDropped;
        return;
    }
    if (!result.Error.isEmpty()) {
        // Taken off so that a later cell read can ask again. It also has to precede the SetCount
        // below, which would park the count once more while page 0 is pending.
        if (result.Kind == TListingLoader::TKind::Page)
            FPending.remove(result.Page);
        FLastError = result.Error;
        emit loadFailed(result.Error);
        if (result.Kind == TListingLoader::TKind::Page && result.Page == 0 && FCountAfterFirstPage >= 0)
            SetCount(std::exchange(FCountAfterFirstPage, -1));
        return;
    }
    switch (result.Kind) {
    case TListingLoader::TKind::Page: {
        FPending.remove(result.Page);
        FPages.insert(result.Page, result.Rows);
        FPageUse.insert(result.Page, ++FUseClock);
        // Drops the page with the lowest use stamp, sparing the one just delivered. If nine pages
        // carry stamps 12 to 20, the one with 12 goes.
        while (FPages.size() > FMaxPages) {
            int oldest = -1;
            for (auto it = FPageUse.cbegin(); it != FPageUse.cend(); ++it)
                if (it.key() != result.Page && (oldest < 0 || it.value() < FPageUse.value(oldest)))
                    oldest = it.key();
            FPages.remove(oldest);
            FPageUse.remove(oldest);
        }
        const int first = result.Page * FPageSize;
        // Until a count is known the listing grows with its pages. At 100 rows a page, a full page
        // 0 shows 100 rows and a later count of 950 extends them; a page 0 of 37 rows settles the
        // count at 37.
        if (!FCountKnown) {
            // The first page shows before the count: a short page is the whole listing.
            if (result.Rows.size() < FPageSize)
                FCountKnown = true;
            if (first + result.Rows.size() > FRowCount || FCountKnown)
                setRowCount(first + result.Rows.size());
        }
        // Comes after setRowCount, as index needs the rows to exist. The end is clipped to the
        // count: a page of 100 rows starting at 900 in a listing of 950 ends at row 949.
        if (!result.Rows.isEmpty() && first < FRowCount)
            emit dataChanged(index(first, 0), index(std::min(FRowCount, first + int(result.Rows.size())) - 1, columnCount() - 1));
        emit pageLoaded(result.Page);
        if (result.Page == 0 && FCountAfterFirstPage >= 0)
            SetCount(std::exchange(FCountAfterFirstPage, -1));
        break;
    }
    case TListingLoader::TKind::Count:
        SetCount(result.Number);
        break;
    case TListingLoader::TKind::Locate:
        emit located(result.Number);
        break;
    case TListingLoader::TKind::Custom: // delivered to its own requester
        break;
    }
}

// Inserts or removes rows at the end instead of resetting, so the rows that stay keep their
// selection. Ranges are inclusive: 100 to 950 inserts rows 100 to 949. An equal count returns
// early, since its range would end before it starts.
void TListingModel::setRowCount(int count)
{
    if (count == FRowCount)
        return;
    if (count > FRowCount) {
        beginInsertRows(QModelIndex(), FRowCount, count - 1);
        FRowCount = count;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, FRowCount - 1);
        FRowCount = count;
        endRemoveRows();
    }
}

// A null may mean a page still loading as well as a null field; dataChanged makes the view read
// again once the page is there.
QVariant TListingModel::Value(int row, int column) const
{
    if (!FSqlMode)
        return FView->RowValue(row, column);
    if (row < 0 || row >= FRowCount)
        return {};
    const int page = row / FPageSize;
    const auto it = FPages.constFind(page);
    if (it == FPages.cend()) {
        requestPage(page);
        return {};
    }
    // Each read renews the page's stamp, which keeps the pages on screen from being dropped first.
    FPageUse.insert(page, ++FUseClock);
    // Row 250 at 100 rows a page is item 50 of page 2. QVector::value answers an empty value
    // beyond the end, so a short page does no harm.
    return it->value(row % FPageSize).value(column);
}

int TListingModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return FSqlMode ? FRowCount : (FView ? FView->RowCount() : 0);
}

int TListingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !FView ? 0 : FView->ColumnCount();
}

QVariant TListingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !FView)
        return {};
    const TGridColumn &column = FView->Column(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return FormatColumnValue(column, Value(index.row(), index.column()));
    case Qt::EditRole:
        return Value(index.row(), index.column());
    default:
        // The value is read just for columns with a StyleRule, because in SQL mode a read can
        // queue a page load.
        return CellStyleData(*FView, index.column(), index.row(), role,
                             column.StyleRule ? Value(index.row(), index.column()) : QVariant());
    }
}

QVariant CellStyleData(const TListingView &view, int column, int row, int role, const QVariant &value)
{
    const TGridColumn &c = view.Column(column);
    if (role == Qt::TextAlignmentRole)
        return IsNumericKind(c.Kind) ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::FontRole && role != Qt::ForegroundRole && role != Qt::BackgroundRole)
        return {};
    const TViewStyles &styles = view.Styles();
    // Rows count from 0, so the second row shown is the first odd one. Without an odd-row style it
    // uses the common content style.
    const QString &content = row % 2 == 1 && !styles.ContentOdd.isEmpty() ? styles.ContentOdd : styles.Content;
    const TdmControles &dm = dmControles();
    // A StyleRule replaces the column's fixed style entirely, even when it returns an empty name.
    const QString ownStyle = c.StyleRule ? c.StyleRule(value) : c.ContentStyle;
    const TGridStyle *own = dm.HasStyle(ownStyle) ? &dm.Style(ownStyle) : nullptr;
    const TGridStyle *base = dm.HasStyle(content) ? &dm.Style(content) : nullptr;
    // Font, text colour and fill fall back separately: a column style that sets just a text colour
    // still takes font and fill from the content style. An empty answer leaves the choice to Qt.
    switch (role) {
    case Qt::FontRole:
        if (own && own->HasFont())
            return own->Font();
        if (base && base->HasFont())
            return base->Font();
        return {};
    case Qt::ForegroundRole:
        if (own && own->TextColor.isValid())
            return own->TextColor;
        if (base && base->TextColor.isValid())
            return base->TextColor;
        return {};
    default: // background: the odd rows' fill shows under a column's own text colour
        if (own && own->Color.isValid())
            return own->Color;
        if (base && base->Color.isValid())
            return base->Color;
        return {};
    }
}

QVariant TListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return {}; // the row indicator shows no number
    // A section outside the view's columns gets Qt's default header.
    if (!FView || section < 0 || section >= FView->ColumnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return FView->ColumnCaption(section);
    return {};
}

} // namespace Tarvik
