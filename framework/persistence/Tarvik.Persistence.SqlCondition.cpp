/*
 * Composes the SQL of a listing and hands it to a query together with its values. The text methods
 * wrap a base statement in a derived table, so the filter and the order refer to the columns that
 * statement returns. A page is read in one step with PageText, or in two: PageKeysText finds the
 * keys, then RowsByKeysText reads their rows. Counts go through CountedText, which puts CountBase
 * in the place of Base when it is set.
 */
#include "Tarvik.Persistence.SqlCondition.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlText.h"

namespace Tarvik {

TSqlCondition TSqlCondition::And(const TSqlCondition &AOther) const
{
    // A blank text counts as empty, and any values such a condition carries are dropped with it.
    if (AOther.IsEmpty())
        return *this;
    if (IsEmpty())
        return AOther;
    // The parentheses keep an OR inside its own side: "A = 1 OR B = 2" with "C = 3" gives "(A = 1
    // OR B = 2) AND (C = 3)". The values are joined in the same order as the texts.
    return TSqlCondition(QLatin1Char('(') + Text + QStringLiteral(") AND (") + AOther.Text + QLatin1Char(')'),
                         Params + AOther.Params);
}

TListingSql TListingSql::Of(const QString &ABase, const TSqlParams &AParams)
{
    TListingSql sql;
    sql.Base = ABase;
    sql.Params = AParams;
    return sql;
}

QString TListingSql::FilteredText() const
{
    QString sql = QStringLiteral("select * from (") + Base + QLatin1Char(')');
    if (!Where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + Where;
    return sql;
}

QString TListingSql::Text() const
{
    QString sql = FilteredText();
    if (!OrderBy.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + OrderBy;
    return sql;
}

QString TListingSql::PageText(int first, int skip) const
{
    // Base is appended after the arg calls, so a "%1" in one of its LIKE patterns is not taken for
    // a placeholder. PageText(50, 100) asks for rows 101 to 150.
    QString sql = QStringLiteral("select first %1 skip %2 * from (").arg(first).arg(skip) + Base + QLatin1Char(')');
    if (!Where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + Where;
    if (!OrderBy.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + OrderBy;
    return sql;
}

QString TListingSql::PageKeysText(int first, int skip) const
{
    // Must filter and order exactly as PageText does, or the keys would belong to another page.
    QString sql = QStringLiteral("select first %1 skip %2 %3 from (").arg(first).arg(skip).arg(KeyField) +
                  (CountBase.isEmpty() ? Base : CountBase) + QLatin1Char(')');
    if (!Where.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + Where;
    if (!OrderBy.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + OrderBy;
    return sql;
}

QString TListingSql::RowsByKeysText(int AKeys) const
{
    QStringList params;
    // Two keys give "in (:GV_KEY0, :GV_KEY1)". AKeys must be at least 1, since SQL has no empty
    // "in ()" list.
    for (int i = 0; i < AKeys; ++i)
        params << QLatin1Char(':') + KeyParam(i);
    QString sql = QStringLiteral("select * from (") + Base + QStringLiteral(") where ") + KeyField + QStringLiteral(" in (") +
                  params.join(QStringLiteral(", ")) + QLatin1Char(')');
    // An "in" list does not fix the order of the rows, so the listing's order is asked for again.
    if (!OrderBy.trimmed().isEmpty())
        sql += QStringLiteral(" order by ") + OrderBy;
    return sql;
}

TSqlParams TListingSql::BaseParams() const
{
    // Params mixes the values of Base and of the filter, so the names found in Base decide which
    // stay. A name used by both stays too. Parsing, unlike a text search, ignores a ":NAME" inside
    // a literal or comment.
    const QStringList names = ParseSqlParameters(Base).Names;
    TSqlParams params;
    for (const auto &param : Params)
        if (names.contains(param.first, Qt::CaseInsensitive))
            params.append(param);
    return params;
}

// Without the order: the engine would sort every row only to count them.
QString TListingSql::CountText() const { return QStringLiteral("select count(*) from (") + CountedText() + QLatin1Char(')'); }

QString TListingSql::CountedText() const
{
    if (CountBase.isEmpty())
        return FilteredText();
    // The copy keeps Where and Params, so the filter is the same and this listing's own Base is
    // left alone.
    TListingSql contagem = *this;
    contagem.Base = CountBase;
    return contagem.FilteredText();
}

void TListingSql::AssignTo(IQuery &query, const QString &sql) const
{
    query.Close();
    query.SetSQL(QStringList{sql});
    for (const auto &[name, value] : Params)
        query.setParamValue(name, value);
}

int32_t CountListingRows(const IDBConnectionPtr &AConnection, const TListingSql &AListing, const TSqlCondition &ACondition)
{
    // ACondition goes outside the derived table, so it can name the columns of the counted rows
    // and never mixes with the listing's own where.
    QString sql = QStringLiteral("select count(*) from (") + AListing.CountedText() + QStringLiteral(") lista");
    if (!ACondition.IsEmpty())
        sql += QStringLiteral(" where ") + ACondition.Text;
    IQueryPtr query = TFireDacQuery::New(AConnection);
    AListing.AssignTo(*query, sql);
    for (const auto &[name, value] : ACondition.Params)
        query->setParamValue(name, value);
    query->Open();
    // A count without grouping returns exactly one row, 0 included, so there is no test for an
    // empty result.
    return query->Fields()[0].AsInteger();
}

} // namespace Tarvik
