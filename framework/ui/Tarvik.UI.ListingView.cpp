/*
 * Keeps a listing's columns, filter, sorting, rows and footer in step, and turns values into the
 * text its cells and footer show. A column is known by its index, which captions, band positions,
 * row values, sort entries, groups and summaries share; columns are added but never removed or
 * reordered, so an index stays good. The outermost End call of a filter or sort change runs the
 * hook, then rebuilds the visible rows outside grid mode, then emits the signal. The visible rows
 * are indexes into the stored rows, filtered first and sorted after; the footer is totalled from
 * them unless a hook takes that over.
 */
#include "Tarvik.UI.ListingView.h"

#include "Tarvik.Utils.Format.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <numeric>

namespace Tarvik {

TGridColumn ColunaDoCampo(const QString &AField, const QString &ACaption, int ABanda, int ALargura, TFieldKind AKind,
                          const QString &AFormato, bool AVisivel, const QString &AEstilo)
{
    TGridColumn coluna(QStringLiteral("view") + AField, AField, ACaption, ABanda, ALargura, AFormato, AKind);
    coluna.Visible = AVisivel;
    coluna.ContentStyle = AEstilo;
    return coluna;
}

bool IsNumericKind(TFieldKind kind) { return kind == TFieldKind::fkInteger || kind == TFieldKind::fkNumeric; }

// Picks the text by the type the value really holds, with the column's kind as a second condition,
// so a value that doesn't fit its column still shows as plain text. Null gives an empty text.
QString FormatColumnValue(const TGridColumn &column, const QVariant &value)
{
    if (value.isNull())
        return {};
    // A string in a numeric column could convert to a number too; it is kept out here and shows as
    // it was read.
    if (IsNumericKind(column.Kind) && value.canConvert<double>() && value.typeId() != QMetaType::QString) {
        if (!column.DisplayFormat.trimmed().isEmpty())
            return FormatFloat(column.DisplayFormat, value.toDouble());
        return column.Kind == TFieldKind::fkInteger ? QString::number(value.toLongLong()) : FloatToStr(value.toDouble());
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        QString format = column.DisplayFormat;
        // The time shows only in a date-time column and only when it isn't midnight: 14:30 on a
        // day gives date and time, 00:00 gives the date alone.
        if (format.trimmed().isEmpty())
            format = column.Kind == TFieldKind::fkDateTime && value.toDateTime().time() != QTime(0, 0)
                         ? QStringLiteral("dd/mm/yyyy hh:nn:ss")
                         : QStringLiteral("dd/mm/yyyy");
        return value.typeId() == QMetaType::QDate ? FormatDateTime(format, value.toDate())
                                                  : FormatDateTime(format, value.toDateTime());
    }
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    // Fixed-length texts (CHAR columns, CASE results) come padded with blanks.
    QString text = value.toString();
    // Only trailing blanks go: "AB  " is cut from 4 characters to 2, and a text of blanks alone
    // becomes empty. Leading blanks stay.
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// One pass gathers count, sum and extreme together. For 10, null and 20 the count is 2, the sum 30
// and the average 15, because the null does not enter the divisor. With no values left, all kinds
// but the count give null, which SummaryText shows as an empty text.
QVariant SummaryOfValues(TSummaryKind kind, const QVariantList &values)
{
    QVariant result;
    double sum = 0;
    int count = 0;
    for (const QVariant &v : values) {
        if (v.isNull())
            continue;
        ++count;
        sum += v.toDouble();
        // The null result marks that no extreme has been taken yet. The comparisons are strict, so
        // among equal values the first one stays.
        if ((kind == skMin && (result.isNull() || CompareValues(v, result) < 0)) ||
            (kind == skMax && (result.isNull() || CompareValues(v, result) > 0)))
            result = v;
    }
    if (kind == skSum && count > 0)
        return sum;
    if (kind == skCount)
        return count;
    if (kind == skAverage && count > 0)
        return sum / count;
    return kind == skMin || kind == skMax ? result : QVariant();
}

// Prefix and number pattern become one format string. For a column that isn't numeric the pattern
// stays empty, so a minimum gives just "MIN = ", and SummaryText relies on that to append the
// value itself.
QString SummaryFormat(const TGridColumn &column, TSummaryKind kind)
{
    QString format;
    if (IsNumericKind(column.Kind)) {
        format = column.DisplayFormat;
        if (format.trimmed().isEmpty())
            format = QStringLiteral("#,0.##########");
    }
    switch (kind) {
    case skSum: return QStringLiteral("SOMA = ") + format;
    case skMin: return QStringLiteral("MIN = ") + format;
    case skMax: return QStringLiteral("MAX = ") + format;
    case skCount: return QStringLiteral("QTD = #,0");
    case skAverage: return QStringLiteral("MED = ") + format;
    case skNone: break;
    }
    return format;
}

QString SummaryText(const TGridColumn &column, const TSummaryItem &item)
{
    if (item.Value.isNull() || item.Kind == skNone)
        return {};
    // The format already carries the prefix here, so FormatFloat writes prefix and number
    // together.
    if (item.Kind == skCount || IsNumericKind(column.Kind) || item.Kind == skSum || item.Kind == skAverage)
        return FormatFloat(item.Format, item.Value.toDouble());
    // Minimum and maximum of a text or date column: the prefix, then the value as the column shows it.
    return item.Format + FormatColumnValue(column, item.Value);
}

TListingView::TListingView(const QString &name, QObject *parent) : QObject(parent) { setObjectName(name); }

QString TListingView::FormName() const
{
    if (!FFormName.isEmpty())
        return FFormName;
    // A parent that is itself a window gives no name, and Key then falls back to the view's name
    // alone.
    if (const auto *widget = qobject_cast<const QWidget *>(parent()))
        if (widget->window() != widget)
            return widget->window()->objectName();
    return {};
}

QString TListingView::Key() const
{
    const QString form = FormName();
    return form.isEmpty() ? Name() : form + QLatin1Char('.') + Name();
}

int TListingView::AddBand(const QString &caption)
{
    FBands.append(TGridBand{caption});
    emit columnsChanged();
    return FBands.size() - 1;
}

// The new column goes last in its band: with two columns already there, its position is 2.
// Columns, captions and positions are parallel lists and must grow together.
int TListingView::AddColumn(const TGridColumn &column)
{
    int position = 0;
    for (const TGridColumn &c : FColumns)
        position += c.Band == column.Band ? 1 : 0;
    FColumns.append(column);
    FCaptions.append(column.Caption);
    FPositions.append(position);
    // Rows already held get a null for the new column, so that values and column indexes still
    // line up.
    for (QVariantList &row : FRows)
        row.append(QVariant());
    emit columnsChanged();
    return FColumns.size() - 1;
}

void TListingView::SetColumnVisible(int index, bool visible)
{
    FColumns[index].Visible = visible;
    emit columnsChanged();
}

// The pointer is a QPointer, so a menu destroyed elsewhere reads as null here instead of dangling.
QMenu *TListingView::PopupMenu() const { return qobject_cast<QMenu *>(FPopupMenu.data()); }

void TListingView::SetPopupMenu(QMenu *menu) { FPopupMenu = menu; }

int TListingView::VisibleColumnCount() const
{
    return int(std::count_if(FColumns.begin(), FColumns.end(), [](const TGridColumn &c) { return c.Visible; }));
}

int TListingView::ColumnPositionInBand(int index) const { return FPositions.value(index); }

// Takes the column out of its old band, closing the gap, then opens a gap in the new one; position
// therefore counts among the columns without the moved one. With A, B, C at 0, 1, 2, moving A to 2
// first makes B 0 and C 1, shifts nothing up, and puts A at 2. The steps must run in this order,
// or a move inside one band would shift columns by their old places.
void TListingView::SetColumnBand(int index, int band, int position)
{
    const int oldBand = FColumns[index].Band;
    const int oldPosition = FPositions[index];
    for (int c = 0; c < FColumns.size(); ++c)
        if (c != index && FColumns[c].Band == oldBand && FPositions[c] > oldPosition)
            --FPositions[c];
    for (int c = 0; c < FColumns.size(); ++c)
        if (c != index && FColumns[c].Band == band && FPositions[c] >= position)
            ++FPositions[c];
    // Counts the band without the moved column, which makes the count the highest place it can
    // take. A position of 9 among two others becomes 2, and a negative one becomes 0, so positions
    // stay without gaps.
    int inBand = 0;
    for (int c = 0; c < FColumns.size(); ++c)
        inBand += c != index && FColumns[c].Band == band ? 1 : 0;
    FColumns[index].Band = band;
    FPositions[index] = std::clamp(position, 0, inBand);
    emit columnsChanged();
}

// Hidden columns and columns of hidden bands are in the list too; the caller has to leave them
// out.
QVector<int> TListingView::DisplayOrder() const
{
    QVector<int> order(FColumns.size());
    std::iota(order.begin(), order.end(), 0);
    if (FBands.isEmpty())
        return order;
    // A column outside the known bands, such as one with band -1, ranks with the bands that aren't
    // fixed, and its lower number puts it ahead of them.
    const auto rank = [this](int band) {
        if (band < 0 || band >= FBands.size())
            return 1;
        return FBands[band].Fixed == TBandFixedKind::fkLeft ? 0 : FBands[band].Fixed == TBandFixedKind::fkRight ? 2 : 1;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int ba = FColumns[a].Band, bb = FColumns[b].Band;
        if (rank(ba) != rank(bb))
            return rank(ba) < rank(bb);
        if (ba != bb)
            return ba < bb;
        return FPositions[a] < FPositions[b];
    });
    return order;
}

int TListingView::AddFixedBand(TBandFixedKind side)
{
    FBands.append(TGridBand{QString(), side, true});
    emit columnsChanged();
    return FBands.size() - 1;
}

void TListingView::SetBandVisible(int band, bool visible)
{
    FBands[band].Visible = visible;
    emit columnsChanged();
}

// Looks at the columns only; the band's own Visible flag plays no part.
bool TListingView::BandHasVisibleColumn(int band) const
{
    return std::any_of(FColumns.begin(), FColumns.end(), [band](const TGridColumn &c) { return c.Band == band && c.Visible; });
}

void TListingView::SetNavigatorVisible(bool on)
{
    FNavigatorVisible = on;
    emit optionsChanged();
}

void TListingView::SetGroupByBoxVisible(bool visible)
{
    FGroupByBoxVisible = visible;
    emit optionsChanged();
}

// A column already grouped keeps its level, and no signal is sent.
void TListingView::GroupBy(int column)
{
    if (FGrouped.contains(column))
        return;
    FGrouped.append(column);
    emit groupingChanged();
}

void TListingView::Ungroup(int column)
{
    if (FGrouped.removeAll(column) > 0)
        emit groupingChanged();
}

int TListingView::AddGroupSummary(int column, TSummaryKind kind)
{
    FGroupSummaries.append(TSummaryItem{column, kind, SummaryFormat(FColumns.at(column), kind), QVariant()});
    emit summariesChanged();
    return FGroupSummaries.size() - 1;
}

void TListingView::RemoveGroupSummary(int index)
{
    FGroupSummaries.remove(index);
    emit summariesChanged();
}

void TListingView::SetColumnWidth(int index, int width) { FColumns[index].Width = width; }

int TListingView::ColumnByField(const QString &fieldName) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].FieldName == fieldName)
            return i;
    return -1;
}

int TListingView::ColumnByName(const QString &name) const
{
    for (int i = 0; i < FColumns.size(); ++i)
        if (FColumns[i].Name == name)
            return i;
    return -1;
}

// Changes the caption on show only; the column's own Caption keeps the designed text.
void TListingView::SetColumnCaption(int index, const QString &caption)
{
    if (FCaptions.value(index) == caption)
        return;
    FCaptions[index] = caption;
    emit captionsChanged();
}

void TListingView::SetFilterActive(bool active)
{
    if (FFilterActive == active)
        return;
    BeginFilterUpdate();
    FFilterActive = active;
    EndFilterUpdate();
}

// Calls nest: with two Begin calls open, the first End only counts down and the second does the
// work.
void TListingView::EndFilterUpdate()
{
    if (--FFilterUpdates > 0)
        return;
    // An End without its Begin brings the counter to -1; setting it to 0 keeps the next Begin and
    // End pair working.
    FFilterUpdates = 0;
    // A filter-row text whose condition is gone (filter cleared) goes too.
    for (auto it = FFilterRowTexts.begin(); it != FFilterRowTexts.end();) {
        const QString field = FColumns.at(it.key()).FieldName;
        const auto conditions = FFilter.Conditions();
        if (std::none_of(conditions.begin(), conditions.end(), [&](const TFilterCondition *c) { return c->FieldName == field; }))
            it = FFilterRowTexts.erase(it);
        else
            ++it;
    }
    if (FHooks.FilterChanged)
        FHooks.FilterChanged();
    // The rows are rebuilt before the signal, so whoever receives it already reads the filtered
    // rows.
    if (!FGridMode)
        applyInMemory();
    emit filterChanged();
}

void TListingView::SetFilterRowText(int column, const QString &text)
{
    const TGridColumn &c = FColumns.at(column);
    // The text is read before the update opens, so an exception leaves both the filter and the
    // update counter untouched.
    const QVariant value = ParseFilterValue(c.Kind, text);
    BeginFilterUpdate();
    FFilter.RemoveField(c.FieldName);
    if (!value.isNull()) {
        // In a text column "%ana%" becomes a toContem condition, while "ana" becomes toIgual.
        // Other kinds use toIgual whatever the text holds.
        const bool pattern = c.Kind == TFieldKind::fkText &&
                             (text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')));
        FFilter.Add(c.FieldName, pattern ? toContem : toIgual, value, text.trimmed());
    }
    if (text.trimmed().isEmpty())
        FFilterRowTexts.remove(column);
    else
        FFilterRowTexts.insert(column, text);
    EndFilterUpdate();
}

void TListingView::SetFilterRowVisible(bool visible)
{
    FFilterRowVisible = visible;
    emit columnsChanged();
}

void TListingView::RequestValueList(int column, const TValueListReady &ready)
{
    if (FHooks.GetValueList) {
        FHooks.GetValueList(column, ready);
        return;
    }
    // In memory: the distinct values of the rows the view holds (unfiltered), sorted.
    QVariantList values;
    for (const QVariantList &row : FRows) {
        const QVariant v = row.value(column);
        if (v.isNull())
            continue;
        // Values that CompareValues finds equal are offered once, as first met. Every value is
        // checked against the list so far, so the cost grows with rows times distinct values.
        if (std::none_of(values.begin(), values.end(), [&](const QVariant &x) { return CompareValues(x, v) == 0; }))
            values.append(v);
    }
    std::sort(values.begin(), values.end(), [](const QVariant &a, const QVariant &b) { return CompareValues(a, b) < 0; });
    QList<TValueListEntry> list;
    for (const QVariant &v : values)
        list.append({v, FormatColumnValue(FColumns.at(column), v)});
    ready(list);
}

void TListingView::FilterByValue(int column, const QVariant &value)
{
    const TGridColumn &c = FColumns.at(column);
    BeginFilterUpdate();
    FFilter.RemoveField(c.FieldName);
    // EndFilterUpdate drops a typed text only when its field has no condition left. The chosen
    // value adds a new one, so the old text must be removed here or it would stay beside a
    // condition it doesn't describe.
    FFilterRowTexts.remove(column);
    if (!value.isNull())
        FFilter.Add(c.FieldName, toIgual, value, FormatColumnValue(c, value));
    // Choosing a value also switches on a filter that had been turned off.
    FFilterActive = true;
    EndFilterUpdate();
}

void TListingView::EndSortUpdate()
{
    if (--FSortUpdates > 0)
        return;
    FSortUpdates = 0;
    if (FHooks.SortingChanged)
        FHooks.SortingChanged();
    if (!FGridMode)
        applyInMemory();
    emit sortingChanged();
}

void TListingView::SetSortOrder(int column, std::optional<TOrderDirection> direction)
{
    BeginSortUpdate();
    auto it = std::find_if(FSorting.begin(), FSorting.end(), [&](const TSortEntry &e) { return e.Column == column; });
    if (!direction) {
        if (it != FSorting.end())
            FSorting.erase(it);
    } else if (it != FSorting.end()) {
        // A column already sorted keeps its rank among the sort columns; only its direction
        // changes.
        it->Direction = *direction;
    } else {
        FSorting.append(TSortEntry{column, *direction});
    }
    EndSortUpdate();
}

void TListingView::ClearSorting()
{
    BeginSortUpdate();
    FSorting.clear();
    EndSortUpdate();
}

// The outer update holds back the one inside SetSortOrder, so a click causes a single rebuild and
// signal. Ctrl wins when Shift is held as well.
void TListingView::HeaderClicked(int column, Qt::KeyboardModifiers modifiers)
{
    const auto it = std::find_if(FSorting.begin(), FSorting.end(), [&](const TSortEntry &e) { return e.Column == column; });
    const bool sorted = it != FSorting.end();
    const TOrderDirection turned = sorted && it->Direction == odAscending ? odDescending : odAscending;
    BeginSortUpdate();
    if (modifiers & Qt::ControlModifier) {
        SetSortOrder(column, std::nullopt);
    } else if (modifiers & Qt::ShiftModifier) {
        SetSortOrder(column, turned);
    } else {
        // Only a column that is the sole sorted one turns round. With A and B sorted, a click on A
        // leaves A alone and ascending; the next click makes it descending. Both values are worked
        // out before the list is cleared, which invalidates the iterator.
        const bool alone = sorted && FSorting.size() == 1;
        FSorting.clear();
        FSorting.append(TSortEntry{column, alone ? turned : odAscending});
    }
    EndSortUpdate();
}

void TListingView::EndSummaryUpdate()
{
    if (--FSummaryUpdates > 0)
        return;
    FSummaryUpdates = 0;
    emit summariesChanged();
}

// The new item has a null value, and so no footer text, until the footer is computed.
int TListingView::AddSummary(int column, TSummaryKind kind)
{
    FSummaries.append(TSummaryItem{column, kind, SummaryFormat(FColumns.at(column), kind), QVariant()});
    if (FSummaryUpdates == 0)
        emit summariesChanged();
    return FSummaries.size() - 1;
}

// The items after the removed one move down by one, so indexes kept from AddSummary may no longer
// fit.
void TListingView::RemoveSummary(int index)
{
    FSummaries.remove(index);
    if (FSummaryUpdates == 0)
        emit summariesChanged();
}

bool TListingView::FooterVisible() const
{
    return std::any_of(FSummaries.begin(), FSummaries.end(), [](const TSummaryItem &s) { return s.Column >= 0; });
}

// Values are matched to items by position. A list that is too short leaves the remaining items
// null, and extra values are ignored.
void TListingView::SetFooterValues(const QVariantList &values)
{
    for (int i = 0; i < FSummaries.size(); ++i)
        FSummaries[i].Value = values.value(i);
    emit footerChanged();
}

QString TListingView::FooterText(int summaryIndex) const
{
    const TSummaryItem &item = FSummaries.at(summaryIndex);
    return item.Column < 0 ? QString() : SummaryText(FColumns.at(item.Column), item);
}

// An AfterSummary hook takes over the totals whatever the mode. In grid mode without that hook
// nothing is computed and the footer keeps its values.
void TListingView::Summarize()
{
    if (FHooks.AfterSummary)
        FHooks.AfterSummary();
    else if (!FGridMode)
        summarizeInMemory();
}

void TListingView::SetGridMode(bool on)
{
    FGridMode = on;
    if (!on)
        applyInMemory();
}

void TListingView::SetRows(const QVector<QVariantList> &rows)
{
    FRows = rows;
    applyInMemory();
}

// The row is a place among the visible rows, not in the stored ones; with rows 0, 4 and 7 visible,
// row 1 reads stored row 4. A row out of range gives null.
QVariant TListingView::RowValue(int row, int column) const
{
    if (row < 0 || row >= FVisible.size())
        return {};
    return FRows.at(FVisible.at(row)).value(column);
}

// If another owner has set its hooks in the meantime, those stay in place.
void TListingView::ClearHooks(const void *owner)
{
    if (FHooks.Owner == owner)
        FHooks = THooks();
}

void TListingView::applyInMemory()
{
    FVisible.clear();
    const bool filtering = FFilterActive && !FFilter.IsEmpty();
    for (int r = 0; r < FRows.size(); ++r) {
        const QVariantList &row = FRows.at(r);
        if (filtering && !FFilter.Matches([&](const QString &field) -> std::optional<QVariant> {
                const int c = ColumnByField(field);
                // No value at all tells the filter that the view has no such column, which is
                // different from a row whose value is null.
                if (c < 0)
                    return std::nullopt;
                return row.value(c);
            }))
            continue;
        FVisible.append(r);
    }
    // The indexes were gathered in stored order and the sort is stable, so rows equal in every
    // sort column keep that order.
    if (!FSorting.isEmpty())
        std::stable_sort(FVisible.begin(), FVisible.end(), [this](int a, int b) {
            // The first sort column in which the two rows differ decides; later ones only break
            // ties.
            for (const TSortEntry &s : FSorting) {
                const int c = CompareValues(FRows.at(a).value(s.Column), FRows.at(b).value(s.Column));
                if (c != 0)
                    return s.Direction == odAscending ? c < 0 : c > 0;
            }
            return false;
        });
    emit rowsChanged();
    if (FSummaryUpdates == 0 && !FSummaries.isEmpty())
        Summarize();
}

// Totals cover the visible rows, so they follow the filter.
void TListingView::summarizeInMemory()
{
    QVariantList values;
    for (const TSummaryItem &item : FSummaries) {
        QVariantList column;
        // An item without a column gets nulls rather than being skipped, which keeps the results
        // in step with the items by position.
        for (int r : FVisible)
            column.append(item.Column >= 0 ? FRows.at(r).value(item.Column) : QVariant());
        values.append(SummaryOfValues(item.Kind, column));
    }
    SetFooterValues(values);
}

} // namespace Tarvik
