/*
 * Reads all rows of a listing into memory on a thread of its own, block by block, and hands them
 * to a callback. The worker writes into a shared state; a timer on the reader's thread samples it
 * for progress, and the thread's finished signal leads to the final callback there. A reader runs
 * one reading at a time and refuses a second. For a grid in memory mode the rows are copied from
 * its view at once, without a thread.
 */
#include "Tarvik.UI.ListingReader.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingModel.h"

#include <QApplication>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <mutex>

namespace Tarvik {

// Lock guards Rows, Total and Error while the worker runs; Stop is atomic so it can be tested
// between blocks without it. Total stays -1 until the count query has answered.
struct TListingReader::TState {
    std::mutex Lock;
    QVector<QVariantList> Rows;
    int Total = -1;
    QString Error;
    std::atomic<bool> Stop{false};
};

TListingReader::TListingReader(QObject *parent) : QObject(parent)
{
    FTick.setInterval(50);
    connect(&FTick, &QTimer::timeout, this, &TListingReader::tick);
}

// Waits for the statement in progress to end. The done callback is not called for a reading cut
// off this way.
TListingReader::~TListingReader()
{
    if (!FWorker)
        return;
    FState->Stop = true;
    FWorker->wait();
    delete FWorker;
}

bool TListingReader::Start(const TListingSql &sql, const QStringList &fields, TDone done, TProgress progress)
{
    if (FWorker)
        return false;
    // A fresh state for each reading, so that an earlier Cancel does not stop this one.
    FState = std::make_shared<TState>();
    FDone = std::move(done);
    FProgress = std::move(progress);
    FReported = -1;
    // Captures copies and the shared state, not the reader itself, so the thread touches none of
    // the reader's members.
    FWorker = QThread::create([state = FState, sql, fields] {
        try {
            IQueryPtr query = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
            sql.AssignTo(*query, sql.CountText());
            query->Open();
            const int total = query->getDataset().Value(0, 0).toInt();
            query->Close();
            {
                std::lock_guard lock(state->Lock);
                state->Total = total;
            }
            // With a total of two and a half blocks it reads at 0, 1 and 2 blocks. A short block
            // ends the loop early, for listings that shrank after the count; a total of 0 reads
            // nothing.
            for (int skip = 0; skip < total && !state->Stop; skip += BlockSize) {
                sql.AssignTo(*query, sql.PageText(BlockSize, skip));
                query->Open();
                const TPageRows block = ReadFields(query->getDataset(), fields);
                query->Close();
                const bool last = block.size() < BlockSize;
                {
                    // Held for the append alone, so tick does not wait for a query.
                    std::lock_guard lock(state->Lock);
                    state->Rows += block;
                }
                if (last)
                    break;
            }
        } catch (const std::exception &e) {
            std::lock_guard lock(state->Lock);
            state->Error = QString::fromUtf8(e.what());
        }
    });
    // Connected before start, or a very quick thread could finish unnoticed.
    connect(FWorker, &QThread::finished, this, &TListingReader::finish);
    FWorker->start();
    FTick.start();
    return true;
}

void TListingReader::Cancel()
{
    if (FState)
        FState->Stop = true;
}

void TListingReader::tick()
{
    if (!FWorker || !FProgress)
        return;
    // The numbers are copied under the lock and the callback runs outside it, so slow drawing does
    // not hold up the worker.
    int read = 0, total = 0;
    {
        std::lock_guard lock(FState->Lock);
        read = int(FState->Rows.size());
        total = FState->Total;
    }
    if (total >= 0 && read != FReported) {
        FReported = read;
        if (!FProgress(read, total))
            FState->Stop = true;
    }
}

void TListingReader::finish()
{
    if (!FWorker)
        return;
    FTick.stop();
    // The finished signal comes shortly before the thread has really ended, and a running QThread
    // must not be deleted. After the wait the state can be read without its lock.
    FWorker->wait();
    delete FWorker;
    FWorker = nullptr;
    TListingRows result;
    result.Rows = std::move(FState->Rows);
    result.Error = FState->Error;
    result.Cancelled = FState->Stop;
    const int total = std::max(FState->Total, int(result.Rows.size()));
    // Moved to locals and cleared first, because done may start another reading, which sets these
    // members anew.
    const TDone done = std::move(FDone);
    const TProgress progress = std::move(FProgress);
    FDone = {};
    FProgress = {};
    // A last report, as the timer may have missed the final blocks. Answering false here still
    // marks the result as cancelled, although all its rows were read.
    if (progress && !result.Cancelled && result.Error.isEmpty() && !progress(int(result.Rows.size()), total))
        result.Cancelled = true;
    if (done)
        done(result);
}

// In memory mode done runs before this returns, in SQL mode later. False means a reading is
// already running and done will not be called.
bool TListingReader::ReadGrid(TGridView &grid, const QString &title, const TDone &done)
{
    TListingView *view = grid.Listing();
    if (!grid.Model()->SqlMode()) {
        TListingRows rows;
        for (int r = 0; r < view->RowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < view->ColumnCount(); ++c)
                row.append(view->RowValue(r, c));
            rows.Rows.append(row);
        }
        done(rows);
        return true;
    }
    TListingReader *reader = grid.Reader();
    // Tested before the dialog is made, so a refused request leaves no window behind.
    if (reader->Reading())
        return false;
    QStringList fields;
    for (int c = 0; c < view->ColumnCount(); ++c)
        fields << view->Column(c).FieldName;
    // Not modal: a modal progress window would process events inside setValue. A second
    // request while this one runs is refused by the reader instead.
    QPointer<QProgressDialog> dialog;
    // Widgets need a QApplication. Without one the dialog stays null and the progress callback
    // just answers true.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        dialog = new QProgressDialog(QStringLiteral("Lendo os registros..."), QStringLiteral("Cancelar"), 0, 0, &grid);
        dialog->setObjectName(QStringLiteral("progressoLeitura"));
        dialog->setWindowTitle(title);
        dialog->setWindowModality(Qt::NonModal);
        // Reaching the maximum would otherwise hide or reset the window before the reading has
        // reported its end.
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(300);
        QObject::connect(dialog, &QProgressDialog::canceled, reader, &TListingReader::Cancel);
    }
    return reader->Start(
        grid.Model()->Sql(), fields,
        [dialog, done](const TListingRows &rows) {
            // Gone before what follows asks anything: a deferred delete would wait for the
            // question's own loop to end.
            delete dialog.data();
            // Tested before Cancelled, so an error is shown even if the user had cancelled.
            // Neither case calls done.
            if (!rows.Error.isEmpty()) {
                HandleException(std::make_exception_ptr(
                    EBusinessException(QStringLiteral("Não foi possível ler os registros da listagem: %1").arg(rows.Error))));
                return;
            }
            if (!rows.Cancelled)
                done(rows);
        },
        [dialog](int read, int total) {
            if (!dialog)
                return true;
            // A maximum of 0 would show Qt's busy bar, so an empty listing gets 1. The value is
            // capped for readings that bring more rows than were counted.
            dialog->setMaximum(std::max(total, 1));
            dialog->setValue(std::min(read, std::max(total, 1)));
            dialog->setLabelText(QStringLiteral("Lendo os registros... %1 de %2").arg(read).arg(total));
            return !dialog->wasCanceled();
        });
}

} // namespace Tarvik
