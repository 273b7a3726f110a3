// How long the widgets' thread stops answering while a big listing works: a listing of 100,000
// rows on screen gets a footer SUM and COUNT, is sorted by a text column without index, and opens
// the drop-down of a column holding 20,000 distinct values. A 1 ms timer runs on the widgets'
// thread all along; the longest gap between two of its ticks is the longest stall. Prints the
// stall of each step and the longest; a listing that never freezes stays under 50 ms.

#include "TestDatabase.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.GridView.h"
#include "uCxGridManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QMainWindow>
#include <QThreadStorage>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Tarvik;

namespace {

constexpr int Rows = 100000;
constexpr int Streets = 20000;
constexpr double LimitMs = 50;

// The longest gap between two ticks of a 1 ms timer on this thread, since the last Reset.
class TStallMeter {
public:
    TStallMeter()
    {
        FTimer.setTimerType(Qt::PreciseTimer);
        FTimer.setInterval(1);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            FLongest = std::max(FLongest, FClock.nsecsElapsed() / 1e6);
            FClock.restart();
        });
        FClock.start();
        FTimer.start();
    }
    void Reset()
    {
        FLongest = 0;
        FClock.restart();
    }
    double LongestMs() const { return std::max(FLongest, FClock.nsecsElapsed() / 1e6); }

private:
    QTimer FTimer;
    QElapsedTimer FClock;
    double FLongest = 0;
};

// Runs the event loop until done answers true; answers the seconds it took.
double WaitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "no answer after 120 s\n");
            break;
        }
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    TTestFirebirdDatabase db;
    db.Exec(QStringLiteral("CREATE TABLE TB_LISTAGEM (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(60), "
                           "LOGRADOURO VARCHAR(60), VALOR NUMERIC(15,2))"));
    db.Exec(QStringLiteral("SET TERM ^ ;\n"
                           "EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO TB_LISTAGEM (ID, NOME, LOGRADOURO, VALOR) VALUES (:I, "
                           "'CONTRIBUINTE ' || MOD(:I * 104729, 100003), 'RUA ' || LPAD(MOD(:I, %2), 5, '0'), :I * 1.25); "
                           "I = I + 1; END END^\n"
                           "SET TERM ; ^")
                .arg(Rows)
                .arg(Streets));
    TTestFirebirdDatabase *database = &db;
    const IDBConnectionPtr main = db.Connection();
    GlobalContainer().RegisterFactory<IDBConnection>(
        [database, main]() -> IDBConnectionPtr {
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return main;
            // Kept in a QThreadStorage: closed before the worker's QThread::wait() returns.
            static QThreadStorage<TSqlConnection *> connections;
            if (!connections.hasLocalData())
                connections.setLocalData(database->NewSqlConnection().release());
            return std::make_shared<TFireDacConnectionAdapter>(connections.localData());
        },
        TLifetime::PerThread);

    QMainWindow form;
    form.setObjectName(QStringLiteral("FBenchTravamento"));
    form.resize(900, 600);
    auto *grid = new TGridView(&form);
    form.setCentralWidget(grid);
    TListingView *view = grid->Listing();
    view->setObjectName(QStringLiteral("view"));
    grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("ID"), -1, 70, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 220});
    grid->AddColumn({QStringLiteral("viewLOGRADOURO"), QStringLiteral("LOGRADOURO"), QStringLiteral("LOGRADOURO"), -1, 160});
    grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 110,
                     QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
    IQueryPtr base = TFireDacQuery::New(main);
    base->SQL() << QStringLiteral("select * from TB_LISTAGEM");
    view->SetDataSet(base);
    TcxGridManager &manager = TcxGridManager::GetInstance();
    manager.RegisterView(view, [&] { grid->Open(manager.getSQL(view)); });
    TViewManager *viewManager = manager.ViewManager(view);
    form.show();
    grid->Open(manager.getSQL(view));
    TListingModel *model = grid->Model();
    WaitFor([&] { return model->CountKnown() && model->LoadedPages().contains(0); });

    const auto listed = [&] {
        return model->CountKnown() && model->LoadedPages().contains(0) && !viewManager->Busy() &&
               !view->FooterText(0).isEmpty();
    };
    TStallMeter meter;
    double longest = 0;
    const auto step = [&](const char *name, const std::function<void()> &action, const std::function<bool()> &done) {
        meter.Reset();
        QElapsedTimer clock;
        clock.start();
        action();
        WaitFor(done);
        const double stall = meter.LongestMs();
        longest = std::max(longest, stall);
        std::printf("%-58s answer %7.1f ms  longest stall %6.1f ms\n", name, clock.nsecsElapsed() / 1e6, stall);
    };

    step("footer SUM(VALOR) and COUNT(ID), listing reloaded",
         [&] {
             manager.AddSummary(view, {RSummaryInfo(QStringLiteral("viewVALOR"), skSum), RSummaryInfo(QStringLiteral("viewID"), skCount)});
             grid->Open(manager.getSQL(view));
         },
         listed);
    step("sorted by NOME (no index), with the footer", [&] { view->HeaderClicked(1, Qt::NoModifier); }, listed);
    TValueListPopup *popup = nullptr;
    step("drop-down of LOGRADOURO (20,000 values)",
         [&] { popup = grid->ShowValueList(2, form.mapToGlobal(QPoint(300, 40))); },
         [&] { return popup && popup->Loaded(); });
    std::printf("values listed: %d (with \"(Todos)\")\n", popup ? popup->List()->model()->rowCount() : 0);
    std::printf("longest stall of the widgets' thread: %.1f ms (%s %.0f ms)\n", longest,
                longest < LimitMs ? "under" : "NOT under", LimitMs);
    if (popup)
        popup->close();
    manager.UnRegisterView(view);
    return longest < LimitMs ? 0 : 1;
}
