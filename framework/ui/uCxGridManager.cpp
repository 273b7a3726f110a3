/*
 * Turns what the user does to a listing (filter, sorting, grouping, totals) into SQL around the
 * listing's base query. The view's hooks call FilterChanged or SortingChanged, which rebuild
 * FWhere or FOrderBy and then call the owner's load callback; that callback gets the combined
 * statement back through getSQL. Value lists, footer totals and groups wrap the same statement and
 * go through run, which queues them on a loader and delivers the rows later. TcxGridManager keeps
 * one TViewManager for each view key. A view needs its query and columns before it is registered,
 * because the manager copies the SQL, captions and band positions once.
 */
#include "uCxGridManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.SqlText.h"
#include "Tarvik.Core.Guard.h"
#include "uDMControles.h"

#include <QMenu>
#include <QRandomGenerator>

namespace Tarvik {

namespace {

// The name becomes part of a statement's text, where it cannot be bound as a parameter, so it
// passes through RequireSqlIdentifier on each use.
QString sqlField(const TGridColumn &column) { return RequireSqlIdentifier(column.FieldName); }

bool isDateColumn(const TGridColumn &column)
{
    return column.Kind == TFieldKind::fkDate || column.Kind == TFieldKind::fkDateTime;
}

// A job that runs a statement around the listing with the listing's values and keeps its rows.
std::function<void(IQuery &, TListingLoader::TResult &)> statementJob(const TListingSql &listing, const QString &text)
{
    // Captures by value, because the job runs later on the worker, when the caller's variables are
    // gone.
    return [listing, text](IQuery &query, TListingLoader::TResult &result) {
        listing.AssignTo(query, text);
        query.Open();
        result.Rows = ReadRows(query.getDataset());
    };
}

} // namespace

TViewManager::TViewManager(TListingView *view, TProcCarregarDados procCarregarDados, bool viewDefaultOptions,
                           TViewOptions viewOptions)
    : FView(view), FViewDefaultOptions(viewDefaultOptions), FViewOptions(viewOptions),
      FProcCarregarDados(std::move(procCarregarDados)), FContext(std::make_unique<QObject>())
{
    if (const IQueryPtr &dataSet = view->DataSet()) {
        FHasQuery = true;
        // The base statement is later placed inside parentheses as a subquery, where a closing
        // semicolon would be a syntax error, so one at the end is dropped.
        FSQL = dataSet->SQL().join(QLatin1Char('\n')).trimmed();
        if (FSQL.endsWith(QLatin1Char(';')))
            FSQL.chop(1);
    }
    for (int i = 0; i < view->ColumnCount(); ++i) {
        const TGridColumn &column = view->Column(i);
        // The plain captions are kept because SortingChanged writes numbers into the ones on
        // screen and has to get back to these.
        FColumnCaptions.insert(column.FieldName, column.Caption);
        if (column.Band >= 0) {
            // The position is the count of earlier columns in the same band: with bands 0, 0, 1, 0
            // the fourth column gets position 2 of band 0. UnfixColumn uses it to put a column
            // back.
            int position = 0;
            for (int j = 0; j < i; ++j)
                position += view->Column(j).Band == column.Band ? 1 : 0;
            FColumnPosition.insert(column.FieldName, RColumnPosition{column.Band, position});
        }
    }
    view->SetGridMode(FProcCarregarDados && FHasQuery);
    view->SetFilterRowVisible(!FViewDefaultOptions && FViewOptions.Contains(voFilterRowVisible));
    setUpView();

    TListingView::THooks hooks;
    hooks.Owner = this;
    hooks.SortingChanged = [this] { SortingChanged(); };
    hooks.FilterChanged = [this] { FilterChanged(); };
    // Without a load callback the view gets no value-list or summary hook, so neither starts a
    // query here.
    if (FProcCarregarDados) {
        hooks.GetValueList = [this](int column, const TValueListReady &ready) { RequestValueList(column, ready); };
        hooks.AfterSummary = [this] { AfterSummary(); };
    }
    view->SetHooks(hooks);
    // A closed listing's pending reads are of no use to anyone.
    QObject::connect(view, &QObject::destroyed, FContext.get(), [this] {
        // Cancelled requests are never delivered, so they must be taken off the pending count
        // here.
        if (FLoader)
            FPending -= FLoader->CancelQueued();
    });
}

void TViewManager::setUpView()
{
    TListingView *view = FView;
    // The options name what is switched off, hence the negations.
    view->SetIncSearch(!OptionApplies(voIncSearchDisabled));
    view->SetGroupingAllowed(!OptionApplies(voGroupDisabled));
    view->SetNavigatorVisible(!OptionApplies(voNavigatorBarDisabled));
    view->SetGroupByBoxVisible(false);
    // The common look; a view that keeps its own styles gets only those it leaves empty.
    const bool keep = OptionApplies(voOverrideStylesDisabled);
    TViewStyles &styles = view->Styles();
    const auto set = [keep](QString &style, const char *name) {
        if (!keep || style.isEmpty())
            style = QLatin1String(name);
    };
    set(styles.Content, "stContent");
    set(styles.ContentOdd, "stContentOdd");
    set(styles.FilterBox, "stFilterBox");
    set(styles.FilterRowInfoText, "stFilterRowInfoText");
    set(styles.GroupByBox, "stGroupByBox");
    set(styles.Header, "stHeader");
    set(styles.IncSearch, "stIncSearch");
    if (view->Banded())
        set(styles.BandHeader, "stBandHeader");
    // Gives a number from 1000000 to 1000899. PreparePopup marks its own menu entries with it and
    // later removes just those, leaving the entries of the menu's owner alone.
    FPopupTag = 1000000 + int(QRandomGenerator::global()->bounded(900));
    emit view->optionsChanged();
}

TViewManager::~TViewManager()
{
    // The hooks capture this manager, so they must leave the view before it goes. Passing this
    // names the owner that was set in the hooks.
    if (FView)
        FView->ClearHooks(this);
    if (FLoader)
        FLoader->Stop();
}

// Queues a job for the worker and hands its result to ready. Each request takes the next ticket of
// its channel, and a result is used only if its ticket is still the latest: when request 5 is made
// while 4 is running, the answer to 4 is dropped. Requests on chNone never replace one another.
// FPending goes up once for each request and must come down once, either on delivery or by the
// number cancelled.
void TViewManager::run(TChannel channel, std::function<void(IQuery &, TListingLoader::TResult &)> job,
                       std::function<void(const TListingLoader::TResult &)> ready)
{
    // The loader is made on first need. Its general callback is empty because each request brings
    // its own Deliver.
    if (!FLoader)
        FLoader = new TListingLoader(FContext.get(), [](const TListingLoader::TResult &) {});
    const quint64 ticket = ++FTickets[channel];
    TListingLoader::TRequest request;
    request.Kind = TListingLoader::TKind::Custom;
    request.Channel = channel;
    request.Run = std::move(job);
    request.Deliver = [this, channel, ticket, ready = std::move(ready)](const TListingLoader::TResult &result) {
        --FPending;
        if (channel != chNone && ticket != FTickets[channel])
            return; // a newer request of the channel was made
        // On an error ready is not called, so the requester sees no result; the message goes to
        // the application's exception handler. An outdated request has already returned above, so
        // its error is not shown.
        if (!result.Error.isEmpty()) {
            HandleException(std::make_exception_ptr(EBusinessException(result.Error)));
            return;
        }
        ready(result);
    };
    // A queued request of the channel that the new one replaces is never delivered.
    if (channel != chNone)
        FPending -= FLoader->CancelChannel(channel);
    ++FPending;
    FLoader->Enqueue(request);
}

// Reads the values at the time of the call, so a parameter changed since registration counts in
// the next statement. Parameters the query holds but FSQL does not name are left out, as GetSQL
// appends the filter's parameters itself.
TSqlParams TViewManager::baseParams() const
{
    TSqlParams params;
    const IQueryPtr dataSet = FView ? FView->DataSet() : IQueryPtr();
    if (!dataSet)
        return params;
    const QStringList names = ParseSqlParameters(FSQL).Names;
    for (int i = 0; i < dataSet->ParamCount(); ++i) {
        const QString name = dataSet->getParamName(i);
        if (names.contains(name, Qt::CaseInsensitive))
            params.append({name, dataSet->getParamValue(i)});
    }
    return params;
}

QString TViewManager::filterParamPrefix() const
{
    // A prefix that no parameter of the base query starts with, so filter values never take
    // the place of the base query's own.
    const QStringList names = ParseSqlParameters(FSQL).Names;
    // If the base query has a parameter GF_ANO, the first prefix is taken and GF1_ is tried next.
    // The names are finite in number, so a free prefix turns up.
    for (int n = 0;; ++n) {
        const QString prefix = n == 0 ? QStringLiteral("GF_") : QStringLiteral("GF%1_").arg(n);
        if (std::none_of(names.begin(), names.end(),
                         [&](const QString &name) { return name.startsWith(prefix, Qt::CaseInsensitive); }))
            return prefix;
    }
}

TListingSql TViewManager::GetSQL() const
{
    if (FSQL.trimmed().isEmpty())
        throw ETarvikCoreException(QStringLiteral("FSQL está vazio em TViewManager.getSQL"));
    // The parts stay separate so that GroupSql can extend the condition and RequestGroups can drop
    // the order before the text is put together.
    TListingSql sql;
    sql.Base = FSQL;
    sql.Where = FWhere.Text;
    sql.OrderBy = FOrderBy;
    sql.Params = baseParams() + FWhere.Params;
    return sql;
}

// FilterChanged and SortingChanged have already stored their new SQL when they come here. A raised
// lock count therefore holds back only the loading, and a later getSQL still reflects the change.
void TViewManager::carregarDados()
{
    if (FProcCarregarDados && FCarregarDadosLockCount == 0)
        FProcCarregarDados();
}

void TViewManager::FilterChanged()
{
    if (!FView)
        return;
    if (FView->FilterActive()) {
        TListingView *view = FView;
        // Text and parameters come from one call and are replaced together, since the text names
        // those very parameters.
        FWhere = view->Filter().ToSql(
            [view](const QString &field) -> std::optional<TGridFilter::TFieldInfo> {
                const int c = view->ColumnByField(field);
                // A condition on a field without a column has no SQL name or kind to offer.
                if (c < 0)
                    return std::nullopt;
                return TGridFilter::TFieldInfo{sqlField(view->Column(c)), view->Column(c).Kind};
            },
            filterParamPrefix());
    } else {
        // An inactive filter keeps its conditions in the view but must add nothing to the
        // statement.
        FWhere = TSqlCondition();
    }
    carregarDados();
}

// Rewrites the captions and the ORDER BY list from the view's sorting. Sorting by DATA_LANCAMENTO
// descending and then VALOR_TOTAL gives the captions "1 : LANÇAMENTO" and "2 : VALOR TOTAL" and
// the text "DATA_LANCAMENTO DESC, VALOR_TOTAL".
void TViewManager::SortingChanged()
{
    if (!FView)
        return;
    const QList<TSortEntry> &sorting = FView->Sorting();
    // All captions go back to the plain ones first, so a column that has left the sorting loses
    // its number.
    for (int i = 0; i < FView->ColumnCount(); ++i)
        FView->SetColumnCaption(i, FColumnCaptions.value(FView->Column(i).FieldName, FView->Column(i).Caption));
    // A single sorted column needs no rank.
    if (sorting.size() > 1)
        for (int n = 0; n < sorting.size(); ++n) {
            const int c = sorting[n].Column;
            FView->SetColumnCaption(c, QStringLiteral("%1 : %2").arg(n + 1).arg(
                                           FColumnCaptions.value(FView->Column(c).FieldName, FView->Column(c).Caption)));
        }
    QStringList parts;
    for (const TSortEntry &entry : sorting)
        parts << sqlField(FView->Column(entry.Column)) + (entry.Direction == odDescending ? QStringLiteral(" DESC") : QString());
    // With no sorting the list is empty and so is FOrderBy.
    FOrderBy = parts.join(QStringLiteral(", "));
    carregarDados();
}

// Collects the different values of one column for its filter list, taken from the listing as it is
// filtered now. The answer comes later through ready; for a view without a query ready is not
// called.
void TViewManager::RequestValueList(int column, const TValueListReady &ready)
{
    if (!FView || !FHasQuery)
        return;
    // A copy, because the worker formats values with it while the view may change.
    const TGridColumn c = FView->Column(column);
    const QString f = sqlField(c);
    const TListingSql full = GetSQL();
    // The cast drops the time of day, so 10:00 and 15:00 of one date become a single entry. The
    // same expression is used for the order, as a distinct select is sorted by what it selects.
    const QString expression = isDateColumn(c) ? QStringLiteral("cast(") + f + QStringLiteral(" as date)") : f;
    const QString sql = QStringLiteral("select distinct ") + expression + QStringLiteral(" from (") + full.Text() +
                        QStringLiteral(") where ") + f + QStringLiteral(" is not null order by ") + expression;
    // The texts are made on the worker too: a list of many thousand values costs time to format.
    auto list = std::make_shared<QList<TValueListEntry>>();
    // The job fills list on the worker and the second function reads it after delivery; both hold
    // the shared pointer, so it lives as long as either needs it.
    run(
        chValueList,
        [full, sql, c, list](IQuery &query, TListingLoader::TResult &) {
            full.AssignTo(query, sql);
            query.Open();
            TDataSet &rows = query.getDataset();
            // RecordCount must cover the whole result before it is used as the loop's limit.
            rows.FetchAll();
            list->reserve(rows.RecordCount());
            for (int r = 0; r < rows.RecordCount(); ++r) {
                const QVariant value = rows.Value(r, 0);
                list->append({value, FormatColumnValue(c, value)});
            }
        },
        [list, ready](const TListingLoader::TResult &) { ready(*list); });
}

// Builds one statement for all footer totals, for example select first 1
// SUM(VALOR_TOTAL),COUNT(ID_NOTA_FISCAL) from (...). An empty result tells AfterSummary that there
// is nothing to ask.
QString TViewManager::SummarySQL() const
{
    if (!FView || FSQL.trimmed().isEmpty())
        return {};
    QString aggregates;
    for (const TSummaryItem &item : FView->FooterSummaries()) {
        if (item.Column < 0)
            continue;
        if (item.Kind == skNone)
            return {}; // every item with a column must give an aggregate
        aggregates += aggregate(item) + QLatin1Char(',');
    }
    if (aggregates.isEmpty())
        return {};
    // Each aggregate was followed by a comma; the last one goes.
    aggregates.chop(1);
    return QStringLiteral("select first 1 ") + aggregates + QStringLiteral(" from (") + GetSQL().Text() + QLatin1Char(')');
}

void TViewManager::AfterSummary()
{
    if (!FView || !FHasQuery)
        return;
    const QString sql = SummarySQL();
    if (sql.isEmpty())
        return;
    const TListingSql full = GetSQL();
    // The answer is shown only while the footer still asks for the same totals.
    const auto shape = [](const TListingView &view) {
        QVector<std::pair<int, TSummaryKind>> items;
        for (const TSummaryItem &item : view.FooterSummaries())
            items.append({item.Column, item.Kind});
        return items;
    };
    run(
        chSummary,
        statementJob(full, sql),
        [this, shape, asked = shape(*FView)](const TListingLoader::TResult &result) {
            // The aggregates have no GROUP BY, so a proper answer is exactly one row.
            if (!FView || result.Rows.size() != 1 || shape(*FView) != asked)
                return;
            QVariantList values;
            // Items without a column were left out of the statement, so the field index moves only
            // for the others. For columns 3, none, 4 the values are field 0, an empty value and
            // field 1. This must skip the same items as SummarySQL.
            int field = 0;
            for (const TSummaryItem &item : FView->FooterSummaries())
                values.append(item.Column < 0 ? QVariant() : result.Rows[0].value(field++));
            FView->SetFooterValues(values);
        });
}

// Fills the menu for the focused column. The menu can be reused: entries from an earlier call are
// found by FPopupTag and removed first.
void TViewManager::PreparePopup(QMenu *menu, bool ownMenu)
{
    const auto removeTagged = [&] {
        // actions() returns a copy of the list, so entries can be removed while the loop runs.
        for (QAction *action : menu->actions())
            if (action->data() == QVariant(FPopupTag)) {
                menu->removeAction(action);
                // The submenu is a child of the menu and would otherwise stay until the menu
                // itself is destroyed.
                if (QMenu *submenu = action->menu())
                    submenu->deleteLater();
                action->deleteLater();
            }
    };
    const auto tagged = [&](QAction *action) {
        action->setData(FPopupTag);
        return action;
    };
    removeTagged();
    // A menu of the manager's own would be empty when no column has the focus; this entry fills
    // it. Once a column is found, the second removeTagged takes it out again.
    if (ownMenu)
        tagged(menu->addAction(QStringLiteral("<Nenhuma ação disponível>")));
    if (!FView)
        return;
    const int column = FView->FocusedColumn();
    if (column < 0 || column >= FView->ColumnCount())
        return;
    removeTagged();
    if (!ownMenu)
        tagged(menu->addSeparator());
    TListingView *view = FView;
    const TGridColumn &c = view->Column(column);
    const QString caption = QStringLiteral(" \"") + view->ColumnCaption(column) + QLatin1Char('"');
    QObject::connect(tagged(menu->addAction(QStringLiteral("Ocultar coluna") + caption)), &QAction::triggered, menu,
                     [this, column] { HideColumn(column); });
    tagged(menu->addSeparator());
    // A column that is already grouped is not offered for grouping a second time.
    if (view->GroupingAllowed() && c.Groupable && !view->GroupedColumns().contains(column))
        QObject::connect(tagged(menu->addAction(QStringLiteral("Agrupar por") + caption)), &QAction::triggered, menu,
                         [this, column] { GroupByColumn(column); });
    auto *summaries = new QMenu(QStringLiteral("Sumário de") + caption, menu);
    summaries->setObjectName(QStringLiteral("menuSumario"));
    tagged(menu->addMenu(summaries));
    QList<std::pair<const char *, TSummaryKind>> kinds;
    // Sum, minimum, maximum and average are offered for number columns only; a count suits every
    // kind.
    if (IsNumericKind(c.Kind))
        kinds = {{"Soma", skSum}, {"Mínimo", skMin}, {"Máximo", skMax}, {"Média", skAverage}};
    kinds.append({"Quantidade", skCount});
    for (const auto &[text, kind] : kinds) {
        QAction *item = summaries->addAction(QString::fromUtf8(text));
        item->setCheckable(true);
        item->setChecked(HasFooterSummary(column, kind));
        // kind is a structured binding, so it is copied into the lambda by an explicit capture.
        QObject::connect(item, &QAction::triggered, menu, [this, column, kind = kind] { ToggleSummary(column, kind); });
    }
    if (view->Banded()) {
        tagged(menu->addSeparator());
        const int band = c.Band;
        // The band index is checked first because a column may belong to no band.
        const bool fixed = band >= 0 && band < view->Bands().size() && view->Bands()[band].Fixed != TBandFixedKind::fkNone;
        if (fixed) {
            QObject::connect(tagged(menu->addAction(QStringLiteral("Desafixar coluna") + caption)), &QAction::triggered,
                             menu, [this, column] { UnfixColumn(column); });
        } else {
            QObject::connect(tagged(menu->addAction(QStringLiteral("Fixar") + caption + QStringLiteral(" à esquerda"))),
                             &QAction::triggered, menu, [this, column] { FixColumn(column, TBandFixedKind::fkLeft); });
            QObject::connect(tagged(menu->addAction(QStringLiteral("Fixar") + caption + QStringLiteral(" à direita"))),
                             &QAction::triggered, menu, [this, column] { FixColumn(column, TBandFixedKind::fkRight); });
        }
    }
}

void TViewManager::HideColumn(int column)
{
    if (!FView)
        return;
    FView->SetColumnVisible(column, false);
    ColumnPosChanged(column);
}

void TViewManager::ColumnPosChanged(int column)
{
    if (!FView || column < 0 || column >= FView->ColumnCount())
        return;
    // At least one column stays visible: if the last one was just hidden, it is shown again.
    if (FView->VisibleColumnCount() == 0)
        FView->SetColumnVisible(column, true);
    const int band = FView->Column(column).Band;
    // A band is shown exactly when it still has a visible column, so no empty header remains.
    if (band >= 0 && band < FView->Bands().size())
        FView->SetBandVisible(band, FView->BandHasVisibleColumn(band));
}

// Acts only when the band given has just been hidden and no other is left, and then brings that
// band back.
void TViewManager::BandPosChanged(int band)
{
    if (!FView || band < 0 || band >= FView->Bands().size() || FView->Bands()[band].Visible)
        return;
    const auto &bands = FView->Bands();
    if (std::none_of(bands.begin(), bands.end(), [](const TGridBand &b) { return b.Visible; }))
        FView->SetBandVisible(band, true);
}

void TViewManager::GroupByColumn(int column)
{
    if (!FView)
        return;
    // setUpView hides the box, so the first grouping has to open it.
    if (!FView->GroupByBoxVisible())
        FView->SetGroupByBoxVisible(true);
    FView->GroupBy(column);
    // Sets the visibility directly and not through HideColumn, whose ColumnPosChanged would show
    // the column again if it was the last one visible.
    FView->SetColumnVisible(column, false);
    GroupingChanged();
}

void TViewManager::GroupingChanged()
{
    if (!FView)
        return;
    if (FView->Banded())
        for (int column : FView->GroupedColumns()) {
            // Grouped columns are hidden, so a band whose columns are all grouped disappears along
            // with them.
            const int band = FView->Column(column).Band;
            if (band >= 0 && band < FView->Bands().size())
                FView->SetBandVisible(band, FView->BandHasVisibleColumn(band));
        }
}

bool TViewManager::HasFooterSummary(int column, TSummaryKind kind) const
{
    if (!FView)
        return false;
    const auto &items = FView->FooterSummaries();
    return std::any_of(items.begin(), items.end(), [&](const TSummaryItem &s) { return s.Column == column && s.Kind == kind; });
}

// Switches one total on or off in the footer and in the group rows together, so that the two lists
// offer the same totals.
void TViewManager::ToggleSummary(int column, TSummaryKind kind)
{
    if (!FView)
        return;
    TListingView *view = FView;
    if (!HasFooterSummary(column, kind)) {
        Lock();
        view->BeginSummaryUpdate();
        view->AddSummary(column, kind);
        view->EndSummaryUpdate();
        view->AddGroupSummary(column, kind);
        Unlock();
        if (!OptionApplies(voApplyBestFitDisabled))
            view->RequestBestFit(column);
    } else {
        const auto &items = view->FooterSummaries();
        for (int i = 0; i < items.size(); ++i)
            if (items[i].Column == column && items[i].Kind == kind) {
                // Removing an entry changes the list that items refers to, so the loop must end
                // right here.
                view->RemoveSummary(i);
                break;
            }
        // The group list is searched separately, because the same total may stand at another index
        // there.
        const auto &groupItems = view->GroupSummaries();
        for (int i = 0; i < groupItems.size(); ++i)
            if (groupItems[i].Column == column && groupItems[i].Kind == kind) {
                view->RemoveGroupSummary(i);
                break;
            }
    }
    // Runs after both branches, once both lists have their final content.
    view->Summarize();
}

void TViewManager::FixColumn(int column, TBandFixedKind side)
{
    if (!FView || !FView->Banded())
        return;
    TListingView *view = FView;
    // A band already fixed to that side is used again; a new one is made only when there is none.
    int band = -1;
    for (int b = 0; b < view->Bands().size(); ++b)
        if (view->Bands()[b].Fixed == side)
            band = b;
    if (band < 0)
        band = view->AddFixedBand(side);
    view->SetBandVisible(band, true);
    int inBand = 0;
    // Counts the other columns of the target band, which puts this column last: with two already
    // there it gets position 2.
    for (int c = 0; c < view->ColumnCount(); ++c)
        inBand += c != column && view->Column(c).Band == band ? 1 : 0;
    // Read before the move, as the column knows only its new band afterwards.
    const int oldBand = view->Column(column).Band;
    view->SetColumnBand(column, band, inBand);
    if (oldBand >= 0 && oldBand < view->Bands().size() && !view->BandHasVisibleColumn(oldBand))
        view->SetBandVisible(oldBand, false);
    if (!OptionApplies(voApplyBestFitDisabled))
        view->RequestBestFit(column);
}

// Sends a column back to the band and position noted when the view was registered, not to where it
// stood just before it was fixed. The fixed band is hidden once it has no visible column.
void TViewManager::UnfixColumn(int column)
{
    if (!FView)
        return;
    TListingView *view = FView;
    const int fixedBand = view->Column(column).Band;
    const RColumnPosition stored = FColumnPosition.value(view->Column(column).FieldName);
    // A column outside any band at registration has no stored place to return to.
    if (stored.BandIndex < 0)
        return;
    view->SetColumnBand(column, stored.BandIndex, stored.ColIndex);
    view->SetBandVisible(stored.BandIndex, true);
    if (fixedBand >= 0 && fixedBand < view->Bands().size() && !view->BandHasVisibleColumn(fixedBand))
        view->SetBandVisible(fixedBand, false);
    if (!OptionApplies(voApplyBestFitDisabled))
        view->RequestBestFit(column);
}

// COUNT with a field counts only rows where the field is not null, unlike the COUNT(*) that
// RequestGroups uses for the size of a group. Callers deal with skNone before calling.
QString TViewManager::aggregate(const TSummaryItem &item) const
{
    const QString f = sqlField(FView->Column(item.Column));
    switch (item.Kind) {
    case skSum: return QStringLiteral("SUM(") + f + QLatin1Char(')');
    case skMin: return QStringLiteral("MIN(") + f + QLatin1Char(')');
    case skMax: return QStringLiteral("MAX(") + f + QLatin1Char(')');
    case skCount: return QStringLiteral("COUNT(") + f + QLatin1Char(')');
    // The engine averages integers as integers (1 and 2 give 1): average in floating point.
    case skAverage: return QStringLiteral("AVG(CAST(") + f + QStringLiteral(" AS DOUBLE PRECISION))");
    case skNone: break;
    }
    return {};
}

// Narrows the listing to one group. path holds the values of the enclosing groups, outermost
// first. Grouped by NOTA_SERIE and then DATA_VENCIMENTO, the path "A", null adds NOTA_SERIE = :GG0
// AND DATA_VENCIMENTO IS NULL. An empty path leaves the whole filtered listing. FView must be set;
// both callers check it.
TListingSql TViewManager::GroupSql(const QVariantList &path) const
{
    TListingSql sql = GetSQL();
    QStringList conditions;
    // The parentheses keep an OR inside the filter from taking in the group conditions joined with
    // AND.
    if (!sql.Where.trimmed().isEmpty())
        conditions << QLatin1Char('(') + sql.Where + QLatin1Char(')');
    const QList<int> &grouped = FView->GroupedColumns();
    for (int d = 0; d < path.size() && d < grouped.size(); ++d) {
        const QString f = sqlField(FView->Column(grouped[d]));
        // In SQL a comparison with null is never true, so the group of empty values needs IS NULL
        // and takes no parameter.
        if (path[d].isNull()) {
            conditions << f + QStringLiteral(" IS NULL");
        } else {
            const QString name = QStringLiteral("GG%1").arg(d);
            conditions << f + QStringLiteral(" = :") + name;
            sql.Params.append({name, path[d]});
        }
    }
    sql.Where = conditions.join(QStringLiteral(" AND "));
    return sql;
}

// Asks for the groups one level below path: an empty path gives the outermost groups, one value
// those of the second grouped column. Once path covers all the grouped columns there is no further
// level, and RequestGroupRows fetches the rows instead.
void TViewManager::RequestGroups(const QVariantList &path, const TGroupsReady &ready)
{
    if (!FView || !FHasQuery || path.size() >= FView->GroupedColumns().size())
        return;
    const QString f = sqlField(FView->Column(FView->GroupedColumns().at(path.size())));
    TListingSql sql = GroupSql(path);
    // The order of the inner rows is lost in the grouping; the outer statement sorts by the
    // group's value.
    sql.OrderBy.clear();
    QString select = QStringLiteral("select ") + f + QStringLiteral(", COUNT(*)");
    const int summaries = FView->GroupSummaries().size();
    // A summary without a column or kind still takes a place as NULL, so that summary s is always
    // found in field 2 + s, after the value and the count.
    for (const TSummaryItem &item : FView->GroupSummaries())
        select += QLatin1Char(',') + (item.Column < 0 || item.Kind == skNone ? QStringLiteral("NULL") : aggregate(item));
    select += QStringLiteral(" from (") + sql.Text() + QStringLiteral(") group by ") + f + QStringLiteral(" order by ") + f;
    // On chNone several groups can be opened one after another without the later request
    // discarding the earlier one.
    run(
        chNone,
        statementJob(sql, select),
        [summaries, ready](const TListingLoader::TResult &result) {
            QVector<TGroupRow> groups;
            for (const QVector<QVariant> &row : result.Rows) {
                TGroupRow group;
                group.Value = row.value(0);
                group.Count = row.value(1).toInt();
                for (int s = 0; s < summaries; ++s)
                    group.Summaries.append(row.value(2 + s));
                groups.append(group);
            }
            ready(groups);
        });
}

void TViewManager::RequestGroupRows(const QVariantList &path, int first, int skip, const TRowsReady &ready)
{
    if (!FView || !FHasQuery)
        return;
    const TListingSql sql = GroupSql(path);
    // The names are collected here so that the worker does not touch the view; the fields of each
    // row then follow the view's column order.
    QStringList fields;
    for (int c = 0; c < FView->ColumnCount(); ++c)
        fields << FView->Column(c).FieldName;
    run(
        chNone,
        [sql, fields, first, skip](IQuery &query, TListingLoader::TResult &result) {
            sql.AssignTo(query, sql.PageText(first, skip));
            query.Open();
            result.Rows = ReadFields(query.getDataset(), fields);
        },
        [ready](const TListingLoader::TResult &result) { ready(result.Rows); });
}

TcxGridManager &TcxGridManager::GetInstance()
{
    static TcxGridManager instance;
    return instance;
}

// The key is computed again on every lookup, so a view must give the same key from registration
// until it is unregistered.
void TcxGridManager::registerView(TListingView *View, TProcCarregarDados ProcCarregarDados, bool defaultOptions,
                                  TViewOptions Options)
{
    const QString key = View->Key();
    // The old manager goes first: its hooks leave the view before the new one installs its own.
    FViews.erase(key);
    FViews.emplace(key, std::make_unique<TViewManager>(View, std::move(ProcCarregarDados), defaultOptions, Options));
}

// A listing registered this way has no load callback, so changes to its filter or sorting update
// the stored SQL without loading anything.
void TcxGridManager::RegisterView(TListingView *View)
{
    registerView(View, {}, false,
                 {voGroupDisabled, voFilterDisabled, voNavigatorBarDisabled, voOverrideStylesDisabled, voApplyBestFitDisabled});
}

void TcxGridManager::RegisterView(TListingView *View, TViewOptions Options) { registerView(View, {}, false, Options); }

// The default options leave the filter row hidden.
void TcxGridManager::RegisterView(TListingView *View, TProcCarregarDados ProcCarregarDados)
{
    registerView(View, std::move(ProcCarregarDados), true, {});
}

void TcxGridManager::RegisterView(TListingView *View, TProcCarregarDados ProcCarregarDados, TViewOptions Options)
{
    registerView(View, std::move(ProcCarregarDados), false, Options);
}

void TcxGridManager::UnRegisterView(TListingView *View) { FViews.erase(View->Key()); }

bool TcxGridManager::IsRegistered(TListingView *View) const { return FViews.count(View->Key()) > 0; }

// Gives null for an unregistered view, where managerOf raises an exception.
TViewManager *TcxGridManager::ViewManager(TListingView *View)
{
    const auto it = FViews.find(View->Key());
    return it == FViews.end() ? nullptr : it->second.get();
}

TViewManager &TcxGridManager::managerOf(TListingView *View)
{
    const auto it = FViews.find(View->Key());
    if (it == FViews.end())
        throw ETarvikCoreException(QStringLiteral("Item não encontrado: %1").arg(View->Key()));
    return *it->second;
}

void TcxGridManager::SetSQL(TListingView *View, const QString &ASql) { managerOf(View).SetSQL(ASql); }

TListingSql TcxGridManager::getSQL(TListingView *View) { return managerOf(View).GetSQL(); }

TSqlCondition TcxGridManager::getSQL_Where(TListingView *View) { return managerOf(View).Where(); }

QString TcxGridManager::getSQL_OrderBy(TListingView *View) { return managerOf(View).OrderBy(); }

void TcxGridManager::AddFilter(TListingView *View, const QString &FieldName, const QVariant &Valor,
                               TOperadorCondicional OperadorCondicional)
{
    AddFilter(View, {RFiltroInfo{FieldName, Valor, OperadorCondicional}});
}

// Adds to the conditions already in the filter; call ClearFilters first to replace them. The
// updates are grouped so that the view gets the whole list as one change.
void TcxGridManager::AddFilter(TListingView *View, const QList<RFiltroInfo> &Filtros)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginFilterUpdate();
    for (const RFiltroInfo &info : Filtros)
        if (View->ColumnByField(info.FieldName) >= 0) // a field no column shows is skipped
            View->Filter().Add(info.FieldName, info.OperadorCondicional, info.Valor);
    View->EndFilterUpdate();
    // FilterChanged ignores the conditions of an inactive filter, so it is switched on here.
    View->SetFilterActive(true);
    manager.Unlock();
}

void TcxGridManager::ClearFilters(TListingView *View)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginFilterUpdate();
    View->Filter().Clear();
    View->EndFilterUpdate();
    // The filter stays on though it is empty, so conditions that are added later count at once.
    View->SetFilterActive(true);
    manager.Unlock();
}

void TcxGridManager::AddOrder(TListingView *View, const QList<ROrderInfo> &Orders)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginSortUpdate();
    for (const ROrderInfo &order : Orders) {
        // Columns are looked up by their own name here, not by field name as in AddFilter; an
        // unknown name is skipped.
        const int column = View->ColumnByName(order.Column);
        if (column >= 0)
            View->SetSortOrder(column, order.Direction);
    }
    View->EndSortUpdate();
    manager.Unlock();
}

// Adds footer totals only; unlike ToggleSummary it leaves the group rows alone.
void TcxGridManager::AddSummary(TListingView *View, const QList<RSummaryInfo> &Summarys)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginSummaryUpdate();
    for (const RSummaryInfo &summary : Summarys) {
        const int column = View->ColumnByName(summary.Column);
        if (column >= 0)
            View->AddSummary(column, summary.Kind);
    }
    View->EndSummaryUpdate();
    manager.Unlock();
}

} // namespace Tarvik
