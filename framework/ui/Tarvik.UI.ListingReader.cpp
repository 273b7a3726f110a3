#include "Tarvik.UI.ListingReader.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GridView.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace Tarvik {

namespace {

struct TShared {
    std::mutex Lock;
    QVector<QVariantList> Rows;
    int Total = -1;
    QString Error;
    std::atomic<bool> Stop{false};
};

} // namespace

TListingRows TListingReader::ReadAll(const TListingSql &sql, const QStringList &fields,
                                     const std::function<bool(int read, int total)> &progress)
{
    auto shared = std::make_shared<TShared>();
    QEventLoop loop;
    QThread *worker = QThread::create([shared, sql, fields] {
        try {
            IQueryPtr query = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
            sql.AssignTo(*query, sql.CountText());
            query->Open();
            const int total = query->getDataset().Value(0, 0).toInt();
            query->Close();
            {
                std::lock_guard lock(shared->Lock);
                shared->Total = total;
            }
            for (int skip = 0; skip < total && !shared->Stop; skip += BlockSize) {
                sql.AssignTo(*query, sql.PageText(BlockSize, skip));
                query->Open();
                TDataSet &rows = query->getDataset();
                rows.FetchAll();
                QVector<int> index;
                for (const QString &field : fields)
                    index.append(rows.FieldIndex(field));
                QVector<QVariantList> block;
                block.reserve(rows.RecordCount());
                for (int r = 0; r < rows.RecordCount(); ++r) {
                    QVariantList row;
                    for (int i : index)
                        row.append(i >= 0 ? rows.Value(r, i) : QVariant());
                    block.append(row);
                }
                query->Close();
                const bool last = block.size() < BlockSize;
                {
                    std::lock_guard lock(shared->Lock);
                    shared->Rows += block;
                }
                if (last)
                    break;
            }
        } catch (const std::exception &e) {
            std::lock_guard lock(shared->Lock);
            shared->Error = QString::fromUtf8(e.what());
        }
    });
    int reported = -1;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        int read = 0, total = 0;
        {
            std::lock_guard lock(shared->Lock);
            read = int(shared->Rows.size());
            total = shared->Total;
        }
        if (progress && total >= 0 && read != reported) {
            reported = read;
            if (!progress(read, total))
                shared->Stop = true;
        }
    });
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    tick.start();
    loop.exec();
    tick.stop();
    worker->wait();
    delete worker;
    if (!shared->Error.isEmpty())
        throw EBusinessException(QStringLiteral("Não foi possível ler os registros da listagem: %1").arg(shared->Error));
    TListingRows result;
    result.Rows = std::move(shared->Rows);
    result.Cancelled = shared->Stop;
    if (progress && !result.Cancelled && !progress(int(result.Rows.size()), std::max(shared->Total, int(result.Rows.size()))))
        result.Cancelled = true;
    return result;
}

TListingRows TListingReader::ReadAllWithProgress(const TListingSql &sql, const QStringList &fields, const QString &title,
                                                 QWidget *parent)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return ReadAll(sql, fields);
    QProgressDialog dialog(QStringLiteral("Lendo os registros..."), QStringLiteral("Cancelar"), 0, 0, parent);
    dialog.setObjectName(QStringLiteral("progressoLeitura"));
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(300);
    return ReadAll(sql, fields, [&dialog](int read, int total) {
        dialog.setMaximum(std::max(total, 1));
        dialog.setValue(std::min(read, std::max(total, 1)));
        dialog.setLabelText(QStringLiteral("Lendo os registros... %1 de %2").arg(read).arg(total));
        return !dialog.wasCanceled();
    });
}

TListingRows TListingReader::GridRows(TGridView &grid, const QString &title)
{
    TListingView *view = grid.Listing();
    if (grid.Model()->SqlMode()) {
        QStringList fields;
        for (int c = 0; c < view->ColumnCount(); ++c)
            fields << view->Column(c).FieldName;
        return ReadAllWithProgress(grid.Model()->Sql(), fields, title, &grid);
    }
    TListingRows rows;
    for (int r = 0; r < view->RowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < view->ColumnCount(); ++c)
            row.append(view->RowValue(r, c));
        rows.Rows.append(row);
    }
    return rows;
}

} // namespace Tarvik
