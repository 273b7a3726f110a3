#include "uCxGridManager.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.Persistence.SqlText.h"

namespace Tarvik {

namespace {

QString sqlField(const TGridColumn &column) { return RequireSqlIdentifier(column.FieldName); }

bool isDateColumn(const TGridColumn &column)
{
    return column.Kind == TFieldKind::fkDate || column.Kind == TFieldKind::fkDateTime;
}

} // namespace

TViewManager::TViewManager(const IDBConnectionPtr &connection, TListingView *view, TProcCarregarDados procCarregarDados,
                           bool viewDefaultOptions, TViewOptions viewOptions)
    : FView(view), FViewDefaultOptions(viewDefaultOptions), FViewOptions(viewOptions),
      FProcCarregarDados(std::move(procCarregarDados))
{
    if (const IQueryPtr &dataSet = view->DataSet()) {
        FQuery = TFireDacQuery::New(connection);
        FSQL = dataSet->SQL().join(QLatin1Char('\n')).trimmed();
        if (FSQL.endsWith(QLatin1Char(';')))
            FSQL.chop(1);
    }
    for (int i = 0; i < view->ColumnCount(); ++i) {
        const TGridColumn &column = view->Column(i);
        FColumnCaptions.insert(column.FieldName, column.Caption);
        if (column.Band >= 0) {
            int position = 0;
            for (int j = 0; j < i; ++j)
                position += view->Column(j).Band == column.Band ? 1 : 0;
            FColumnPosition.insert(column.FieldName, RColumnPosition{column.Band, position});
        }
    }
    view->SetGridMode(FProcCarregarDados && FQuery);
    view->SetFilterRowVisible(!FViewDefaultOptions && FViewOptions.Contains(voFilterRowVisible));

    TListingView::THooks hooks;
    hooks.Owner = this;
    hooks.SortingChanged = [this] { SortingChanged(); };
    hooks.FilterChanged = [this] { FilterChanged(); };
    if (FProcCarregarDados) {
        hooks.GetValueList = [this](int column) { return GetValueList(column); };
        hooks.AfterSummary = [this] { AfterSummary(); };
    }
    view->SetHooks(hooks);
}

TViewManager::~TViewManager()
{
    if (FView)
        FView->ClearHooks(this);
}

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
    TListingSql sql;
    sql.Base = FSQL;
    sql.Where = FWhere.Text;
    sql.OrderBy = FOrderBy;
    sql.Params = baseParams() + FWhere.Params;
    return sql;
}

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
        FWhere = view->Filter().ToSql(
            [view](const QString &field) -> std::optional<TGridFilter::TFieldInfo> {
                const int c = view->ColumnByField(field);
                if (c < 0)
                    return std::nullopt;
                return TGridFilter::TFieldInfo{sqlField(view->Column(c)), view->Column(c).Kind};
            },
            filterParamPrefix());
    } else {
        FWhere = TSqlCondition();
    }
    carregarDados();
}

void TViewManager::SortingChanged()
{
    if (!FView)
        return;
    const QList<TSortEntry> &sorting = FView->Sorting();
    for (int i = 0; i < FView->ColumnCount(); ++i)
        FView->SetColumnCaption(i, FColumnCaptions.value(FView->Column(i).FieldName, FView->Column(i).Caption));
    if (sorting.size() > 1)
        for (int n = 0; n < sorting.size(); ++n) {
            const int c = sorting[n].Column;
            FView->SetColumnCaption(c, QStringLiteral("%1 : %2").arg(n + 1).arg(
                                           FColumnCaptions.value(FView->Column(c).FieldName, FView->Column(c).Caption)));
        }
    QStringList parts;
    for (const TSortEntry &entry : sorting)
        parts << sqlField(FView->Column(entry.Column)) + (entry.Direction == odDescending ? QStringLiteral(" DESC") : QString());
    FOrderBy = parts.join(QStringLiteral(", "));
    carregarDados();
}

QList<TValueListEntry> TViewManager::GetValueList(int column)
{
    QList<TValueListEntry> list;
    if (!FView || !FQuery)
        return list;
    const TGridColumn &c = FView->Column(column);
    const QString f = sqlField(c);
    const TListingSql full = GetSQL();
    const QString expression = isDateColumn(c) ? QStringLiteral("cast(") + f + QStringLiteral(" as date)") : f;
    const QString sql = QStringLiteral("select distinct ") + expression + QStringLiteral(" from (") + full.Text() +
                        QStringLiteral(") where ") + f + QStringLiteral(" is not null order by ") + expression;
    full.AssignTo(*FQuery, sql);
    FQuery->Open();
    TDataSet &rows = FQuery->getDataset();
    rows.FetchAll();
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const QVariant value = rows.Value(r, 0);
        list.append({value, FormatColumnValue(c, value)});
    }
    FQuery->Close();
    return list;
}

QString TViewManager::SummarySQL() const
{
    if (!FView || FSQL.trimmed().isEmpty())
        return {};
    QString aggregates;
    for (const TSummaryItem &item : FView->FooterSummaries()) {
        if (item.Column < 0)
            continue;
        const QString f = sqlField(FView->Column(item.Column));
        switch (item.Kind) {
        case skSum: aggregates += QStringLiteral("SUM(") + f + QStringLiteral("),"); break;
        case skMin: aggregates += QStringLiteral("MIN(") + f + QStringLiteral("),"); break;
        case skMax: aggregates += QStringLiteral("MAX(") + f + QStringLiteral("),"); break;
        case skCount: aggregates += QStringLiteral("COUNT(") + f + QStringLiteral("),"); break;
        // The engine averages integers as integers (1 and 2 give 1): average in floating point.
        case skAverage: aggregates += QStringLiteral("AVG(CAST(") + f + QStringLiteral(" AS DOUBLE PRECISION)),"); break;
        case skNone: return {}; // every item with a column must give an aggregate
        }
    }
    if (aggregates.isEmpty())
        return {};
    aggregates.chop(1);
    return QStringLiteral("select first 1 ") + aggregates + QStringLiteral(" from (") + GetSQL().Text() + QLatin1Char(')');
}

void TViewManager::AfterSummary()
{
    if (!FView || !FQuery)
        return;
    const QString sql = SummarySQL();
    if (sql.isEmpty())
        return;
    GetSQL().AssignTo(*FQuery, sql);
    FQuery->Open();
    TDataSet &result = FQuery->getDataset();
    result.FetchAll();
    if (result.RecordCount() == 1) {
        QVariantList values;
        int field = 0;
        for (const TSummaryItem &item : FView->FooterSummaries())
            values.append(item.Column < 0 ? QVariant() : result.Value(0, field++));
        FView->SetFooterValues(values);
    }
    FQuery->Close();
}

TcxGridManager &TcxGridManager::GetInstance()
{
    static TcxGridManager instance;
    return instance;
}

void TcxGridManager::registerView(TListingView *View, TProcCarregarDados ProcCarregarDados, bool defaultOptions,
                                  TViewOptions Options)
{
    const QString key = View->Key();
    // The old manager goes first: its hooks leave the view before the new one installs its own.
    FViews.erase(key);
    IDBConnectionPtr connection;
    if (View->DataSet())
        connection = GlobalContainer().Resolve<IDBConnection>();
    FViews.emplace(key, std::make_unique<TViewManager>(connection, View, std::move(ProcCarregarDados), defaultOptions, Options));
}

void TcxGridManager::RegisterView(TListingView *View)
{
    registerView(View, {}, false,
                 {voGroupDisabled, voFilterDisabled, voNavigatorBarDisabled, voOverrideStylesDisabled, voApplyBestFitDisabled});
}

void TcxGridManager::RegisterView(TListingView *View, TViewOptions Options) { registerView(View, {}, false, Options); }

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

void TcxGridManager::AddFilter(TListingView *View, const QList<RFiltroInfo> &Filtros)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginFilterUpdate();
    for (const RFiltroInfo &info : Filtros)
        if (View->ColumnByField(info.FieldName) >= 0) // a field no column shows is skipped
            View->Filter().Add(info.FieldName, info.OperadorCondicional, info.Valor);
    View->EndFilterUpdate();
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
    View->SetFilterActive(true);
    manager.Unlock();
}

void TcxGridManager::AddOrder(TListingView *View, const QList<ROrderInfo> &Orders)
{
    TViewManager &manager = managerOf(View);
    manager.Lock();
    View->BeginSortUpdate();
    for (const ROrderInfo &order : Orders) {
        const int column = View->ColumnByName(order.Column);
        if (column >= 0)
            View->SetSortOrder(column, order.Direction);
    }
    View->EndSortUpdate();
    manager.Unlock();
}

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
