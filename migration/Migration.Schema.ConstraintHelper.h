#pragma once
// Constraint and index names derived from column names.

#include <QString>
#include <QStringList>

class TConstraintHelper {
public:
    // The names joined with "_" in order; no names give the empty text.
    static QString nameFromColumns(const QStringList &_ColumnNames);
};
