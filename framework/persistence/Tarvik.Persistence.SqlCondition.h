#pragma once
// SQL that crosses a boundary (a grid to a service, an opener to a registry form) travels with the
// values of its named parameters: the text never holds a value, so no value can change what the
// statement does.

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QHash>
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

    // A listing over a statement and its values, not filtered.
    static TListingSql Of(const QString &ABase, const TSqlParams &AParams = {});

    QString Text() const;
    // The rows of the listing without its order: what a count or a sum wraps.
    QString FilteredText() const;
    // One page: "select first n skip m * from (Base)" + where + order by.
    QString PageText(int first, int skip) const;
    QString CountText() const;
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
// How many rows of the listing hold each value of a field (a name of the program's, never a
// user's), in one statement; a value without rows is absent.
QHash<QString, int32_t> CountListingRowsBy(const IDBConnectionPtr &AConnection, const TListingSql &AListing,
                                           const QString &AField);

} // namespace Tarvik
