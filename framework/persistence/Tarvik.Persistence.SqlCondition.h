#pragma once
// SQL that crosses a boundary (a grid to a service, an opener to a registry form) travels with the
// values of its named parameters: the text never holds a value, so no value can change what the
// statement does.

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace Tarvik {

// Bound values of a statement, by parameter name (without ':'), in order of appearance.
using TSqlParams = QList<QPair<QString, QVariant>>;

// A piece of SQL (a condition, "STATUS = :status") with the values its parameters take.
struct TSqlCondition {
    QString Text;
    TSqlParams Params;

    TSqlCondition() = default;
    explicit TSqlCondition(const QString &AText) : Text(AText) {}
    TSqlCondition(const QString &AText, const TSqlParams &AParams) : Text(AText), Params(AParams) {}
    bool IsEmpty() const { return Text.trimmed().isEmpty(); }
    // Both conditions: "(A) AND (B)", an empty one left out.
    TSqlCondition And(const TSqlCondition &AOther) const;
};

// The statement of a listing: "select * from (Base)" + " where " + Where + " order by " + OrderBy.
// The values travel with the text: AssignTo sets both on a query.
struct TListingSql {
    QString Base;
    QString Where;
    QString OrderBy;
    TSqlParams Params; // the base query's own values and the filter's
    // The same rows without the lookups that never add or remove one (empty: Base): what counts
    // run over. It has no values of its own.
    QString CountBase;
    // The listing's key, a column of CountBase that the filter and the order name only columns of
    // (empty: none): a page then reads its keys over CountBase and its rows by key, so that Base's
    // lookups and per-row values are computed for the rows of the page only.
    QString KeyField;

    // A listing over a statement and its values, not filtered.
    static TListingSql Of(const QString &ABase, const TSqlParams &AParams = {});

    QString Text() const;
    // The rows of the listing without its order: what a count or a sum wraps.
    QString FilteredText() const;
    // One page: "select first n skip m * from (Base)" + where + order by.
    QString PageText(int first, int skip) const;
    QString CountText() const;
    // The keys of one page, in the listing's order: "select first n skip m KeyField from (CountBase)"
    // + where + order by.
    QString PageKeysText(int first, int skip) const;
    // The rows of AKeys keys (parameters :GV_KEY0..), in the listing's order: Base by key alone.
    // The filter is not applied again: the engine would take the filter's index over the keys'
    // and read every row the filter meets.
    QString RowsByKeysText(int AKeys) const;
    // Base's own values, without the filter's: what RowsByKeysText takes besides the keys.
    TSqlParams BaseParams() const;
    static QString KeyParam(int AIndex) { return QStringLiteral("GV_KEY%1").arg(AIndex); }
    // "select * from (CountBase, else Base)" + where: the rows a count or a grouped count wraps.
    QString CountedText() const;
    // Sets the SQL text and every value of it on the query.
    void AssignTo(IQuery &query) const { AssignTo(query, Text()); }
    // Sets another text built around this statement, with this statement's values.
    void AssignTo(IQuery &query, const QString &sql) const;
};

// How many rows of the listing also meet ACondition (its parameter names must differ from the
// listing's own).
int32_t CountListingRows(const IDBConnectionPtr &AConnection, const TListingSql &AListing,
                         const TSqlCondition &ACondition = {});

} // namespace Tarvik
