/*
 * Checks a table model that shows query results page by page, with the queries run away from the
 * GUI thread. The fixture sets up a view with three columns and a model on top of it. The database
 * tests then open a statement, spin the event loop until the wanted state is reached, and read the
 * rows back through the model. Since results arrive later than the call that asked for them, a
 * wait must come between opening or scrolling and the checks that follow. The last test fills the
 * view from memory and runs no query.
 */
#include "GridTestSupport.h"
#include "Tarvik.UI.ListingModel.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

class ListingModelTest : public GridDbTest {
protected:
    void SetUp() override
    {
        GridDbTest::SetUp();
        // The base fixture is set up first, and the view must exist before the model, which is
        // built on a raw pointer to it.
        View = std::make_unique<TListingView>(QStringLiteral("view"));
        View->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("ID"), -1, 60, {}, TFieldKind::fkInteger});
        View->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME")});
        View->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 80,
                         QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
        Model = std::make_unique<TListingModel>(View.get());
    }
    void TearDown() override
    {
        // Teardown runs in reverse: the model holds a plain pointer to the view, so it goes first,
        // and both go before the base fixture is taken down.
        Model.reset();
        View.reset();
        GridDbTest::TearDown();
    }

    // Builds a select over one fixed table; the defaults give every row with no filter and no
    // stated order. Named parameters in the condition, such as :F1, take their values from params.
    static TListingSql Statement(const QString &where = QString(), const TSqlParams &params = {},
                                 const QString &orderBy = QString())
    {
        TListingSql sql;
        sql.Base = QStringLiteral("select * from tc_banco");
        sql.Where = where;
        sql.OrderBy = orderBy;
        sql.Params = params;
        return sql;
    }

    // Processes events while it waits, so signals and results from the worker can be delivered; it
    // gives up with false after 20 seconds.
    bool WaitFor(const std::function<bool()> &done) { return QTest::qWaitFor(done, 20000); }

    std::unique_ptr<TListingView> View;
    std::unique_ptr<TListingModel> Model;
};

} // namespace

TEST_F(ListingModelTest, PagesThroughAHundredThousandRowsOffTheUiThread)
{
    Generate(100000);
    QSignalSpy pages(Model.get(), &TListingModel::pageLoaded);
    Model->Open(Statement());
    ASSERT_TRUE(WaitFor([&] { return Model->CountKnown(); })) << Model->LastError().toStdString();
    EXPECT_EQ(Model->rowCount(), 100000);
    // Opening loads page 0 alone, although the count already covers all 100000 rows.
    EXPECT_EQ(Model->LoadedPages(), QList<int>{0});
    EXPECT_EQ(Model->data(Model->index(0, 1)).toString(), "NOME 000001");

    // The last row loads the last page only.
    pages.clear();
    // Reading a row whose page is absent returns a null value at once and requests the page. With
    // 100 rows to a page, row 99999 falls on page 99999 / 100 = 999.
    EXPECT_TRUE(Model->Value(99999, 1).isNull()); // asks for its page
    ASSERT_TRUE(WaitFor([&] { return Model->LoadedPages().contains(999); }));
    EXPECT_EQ(pages.size(), 1);
    EXPECT_EQ(Model->data(Model->index(99999, 1)).toString(), "NOME 100000");
    EXPECT_EQ(Model->data(Model->index(99999, 2)).toString(), "100.000,00");

    // Walking down the listing keeps only a bounded number of rows.
    for (int row = 0; row < 100000; row += 5000) {
        // The value read here is ignored; the call serves to request the page. Row 5000, for
        // example, waits for page 50.
        Model->data(Model->index(row, 0));
        ASSERT_TRUE(WaitFor([&] { return Model->LoadedPages().contains(row / Model->PageSize()); }));
        EXPECT_LE(Model->LoadedRowCount(), Model->MaxPages() * Model->PageSize());
    }
    // IDs start at 1 while rows start at 0, so row 95000 holds ID 95001.
    EXPECT_EQ(Model->data(Model->index(95000, 0)).toInt(), 95001);

    // Every listing query ran on the worker's own connection.
    EXPECT_FALSE(Requests->MainThreadAsked());
    EXPECT_EQ(Requests->WorkerThreads(), 1u);
}

TEST_F(ListingModelTest, AReloadNeverShowsRowsOfAnOlderQuery)
{
    Generate(300);
    QList<QString> seen;
    QObject::connect(Model.get(), &QAbstractItemModel::dataChanged, [&](const QModelIndex &from, const QModelIndex &to) {
        // Collects the name of every row at the moment the model announces it, so a short
        // appearance of old rows is caught even if later results replace them.
        for (int r = from.row(); r <= to.row(); ++r)
            seen << Model->data(Model->index(r, 1)).toString();
    });
    // Three statements one after the other, before any result could arrive.
    Model->Open(Statement());
    Model->Open(Statement(QStringLiteral("(ID <= :F1)"), {{QStringLiteral("F1"), 150}}));
    Model->Open(Statement(QStringLiteral("(ID > :F1)"), {{QStringLiteral("F1"), 250}}, QStringLiteral("ID DESC")));
    ASSERT_TRUE(WaitFor([&] { return Model->CountKnown() && !Model->LoadedPages().isEmpty(); }));
    QTest::qWait(50); // anything still on its way arrives and must be dropped
    EXPECT_EQ(Model->rowCount(), 50);
    EXPECT_EQ(Model->data(Model->index(0, 0)).toInt(), 300);
    // The names look like "NOME 000251"; skipping the first five characters leaves the number,
    // which must be above 250 to belong to the last statement.
    for (const QString &name : seen)
        EXPECT_GT(name.mid(5).toInt(), 250) << name.toStdString();
}

TEST_F(ListingModelTest, FirstPageShowsBeforeTheCountAndLocateReachesAnyPage)
{
    Generate(1000);
    QList<int> order;
    QObject::connect(Model.get(), &TListingModel::pageLoaded, [&] { order << 1; });
    QObject::connect(Model.get(), &TListingModel::countLoaded, [&] { order << 2; });
    Model->Open(Statement({}, {}, QStringLiteral("VALOR DESC")));
    ASSERT_TRUE(WaitFor([&] { return order.size() == 2; }));
    // The marks 1 for a page and 2 for the count record the order of arrival, so the first rows
    // can be shown while the total is still unknown.
    EXPECT_EQ(order, (QList<int>{1, 2}));

    QSignalSpy located(Model.get(), &TListingModel::located);
    Model->Locate(QStringLiteral("ID"), 3);
    ASSERT_TRUE(WaitFor([&] { return located.size() == 1; }));
    // VALOR grows with ID, so the descending order puts ID 1000 on row 0 and ID 3 on row 1000 - 3
    // = 997, far outside the first page.
    EXPECT_EQ(located.first().first().toInt(), 997);
    Model->Locate(QStringLiteral("ID"), 5000);
    ASSERT_TRUE(WaitFor([&] { return located.size() == 2; }));
    // A key that no row has still gives an answer, with -1 as its row, so a caller is not left
    // waiting.
    EXPECT_EQ(located.last().first().toInt(), -1);

    // A failing statement reports the engine's error instead of rows.
    QSignalSpy failed(Model.get(), &TListingModel::loadFailed);
    Model->Open(Statement(QStringLiteral("(SEM_COLUNA = 1)")));
    ASSERT_TRUE(WaitFor([&] { return failed.size() > 0; }));
    EXPECT_EQ(Model->rowCount(), 0);
}

TEST_F(ListingModelTest, MemoryRowsNeedNoDatabase)
{
    View->SetRows({{1, QStringLiteral("B"), 2.5}, {2, QStringLiteral("A"), 1.0}});
    Model->ShowMemoryRows();
    // Clicking the header of column 1 sorts by NOME ascending, which moves "A" ahead of "B"
    // although "B" was supplied first.
    View->HeaderClicked(1, Qt::NoModifier);
    ASSERT_EQ(Model->rowCount(), 2);
    EXPECT_EQ(Model->data(Model->index(0, 1)).toString(), "A");
    // After the sort, row 1 is the "B" row; its 2.5 goes through the column format "#,0.00" and
    // comes out as "2,50".
    EXPECT_EQ(Model->data(Model->index(1, 2)).toString(), "2,50");
    EXPECT_EQ(Model->data(Model->index(1, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(Requests->MainThreadAsked());
    EXPECT_EQ(Requests->WorkerThreads(), 0u);
}
