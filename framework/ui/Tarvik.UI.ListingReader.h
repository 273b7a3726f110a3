#pragma once
// Every row of a listing, not only the pages on screen: for printing and exporting. The rows of a
// statement are read on a worker thread over that thread's own connection, a block at a time.
// The thread that starts a read never waits for it and runs no event loop of the reader's own:
// progress and the end come to it as calls from its own event loop. One read at a time per
// reader (a grid has one); destroying the reader (the grid closing) stops its read.

#include "Tarvik.UI.GridFilter.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class QThread;

namespace Tarvik {

class TGridView;

struct TListingRows {
    QVector<QVariantList> Rows; // values in the order of the fields asked for
    bool Cancelled = false;
    QString Error; // the database's complaint, when the reading failed
};

class TListingReader : public QObject {
    Q_OBJECT
public:
    static constexpr int BlockSize = 1000;
    // progress(read, total) runs after each block; false stops the reading (Cancelled set, the
    // rows read so far kept).
    using TProgress = std::function<bool(int read, int total)>;
    using TDone = std::function<void(const TListingRows &rows)>;

    explicit TListingReader(QObject *parent = nullptr);
    // Stops a read that runs and waits for its worker; its done never runs.
    ~TListingReader() override;

    // Starts reading; done runs once the rows are read, stopped or failed. A reader that is
    // reading starts nothing and answers false.
    bool Start(const TListingSql &sql, const QStringList &fields, TDone done, TProgress progress = {});
    bool Reading() const { return FWorker != nullptr; }
    // Stops the read between two blocks; done then runs with Cancelled set.
    void Cancel();

    // The rows a grid lists, for its columns in column order, handed to done: every row of its
    // filtered, sorted statement, read by the grid's reader with a progress window titled title
    // ("Cancelar" stops it; done does not run then), or the rows it holds in memory (done runs
    // at once). A failure goes to the exception handler. False when the grid's reader is busy.
    static bool ReadGrid(TGridView &grid, const QString &title, const TDone &done);

private:
    struct TState;
    void tick();
    void finish();

    QThread *FWorker = nullptr;
    std::shared_ptr<TState> FState;
    TDone FDone;
    TProgress FProgress;
    int FReported = -1;
    QTimer FTick;
};

} // namespace Tarvik
