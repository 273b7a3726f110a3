#pragma once
// Every row of a listing, not only the pages on screen: for printing and exporting. The rows of a
// statement are read on a worker thread over that thread's own connection, a block at a time, while
// the calling thread reports progress and may stop the reading between blocks.

#include "Tarvik.UI.GridFilter.h"

#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

class QWidget;

namespace Tarvik {

class TGridView;

struct TListingRows {
    QVector<QVariantList> Rows; // values in the order of the fields asked for
    bool Cancelled = false;
};

class TListingReader {
public:
    static constexpr int BlockSize = 1000;
    // progress(read, total) runs on the calling thread after each block; false stops the reading
    // (Cancelled set, the rows read so far kept). A database error raises EBusinessException.
    static TListingRows ReadAll(const TListingSql &sql, const QStringList &fields,
                                const std::function<bool(int read, int total)> &progress = {});
    // The same with a progress window (title, a bar and "Cancelar") over parent.
    static TListingRows ReadAllWithProgress(const TListingSql &sql, const QStringList &fields, const QString &title,
                                            QWidget *parent = nullptr);
    // The rows a grid lists, for its columns in column order: every row of its filtered, sorted
    // statement, or the rows it holds in memory.
    static TListingRows GridRows(TGridView &grid, const QString &title);
};

} // namespace Tarvik
