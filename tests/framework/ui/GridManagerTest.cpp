/*
 * Runs the grid manager against a real database through a small listing that has columns and
 * queries but no widgets. A test inserts rows, registers the view and then filters, sorts or adds
 * summaries; the manager builds the statement from the base query, and the listing's reload
 * operation runs it. Calls made on the manager wait for an explicit Reload, while actions on the
 * view, such as a header click or a filter row text, reload by themselves. The manager is one
 * shared instance, so each view has to be unregistered before it goes away.
 */
#include "GridTestSupport.h"
#include "Tarvik.Utils.Format.h"
#include "uCxGridManager.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A form's listing without widgets: the view, its base query, and a reload operation that
// runs getSQL's statement on the main connection, as a form's reload does.
class TSampleListing {
public:
    // Query holds the base text and its parameters, from which the manager builds; Rows runs the
    // finished statement, so opening it leaves the base untouched.
    TSampleListing(const IDBConnectionPtr &connection, const QString &base, const QString &form = QStringLiteral("FCadBancos"))
        : View(QStringLiteral("view")), Query(TFireDacQuery::New(connection)), Rows(TFireDacQuery::New(connection))
    {
        View.SetFormName(form);
        // A column has an id, a field and a caption, and here all three differ. Orders and
        // summaries name the id (viewID), filters name the field (ID), and headers show CÓDIGO.
        View.AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 60, {}, TFieldKind::fkInteger});
        View.AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
        View.AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 90, QStringLiteral("#,0.00"),
                        TFieldKind::fkNumeric});
        View.AddColumn({QStringLiteral("viewDATA"), QStringLiteral("DATA"), QStringLiteral("DATA"), -1, 80, {}, TFieldKind::fkDate});
        View.AddColumn({QStringLiteral("viewQTD"), QStringLiteral("QTD"), QStringLiteral("QTD"), -1, 50, {}, TFieldKind::fkInteger});
        Query->SQL() << base;
        View.SetDataSet(Query);
    }

    // The manager outlives this object and holds a reload operation that captures this, so the
    // view must leave it before the members are destroyed. A test may have unregistered the view
    // already; the second call has to be harmless.
    ~TSampleListing() { TcxGridManager::GetInstance().UnRegisterView(&View); }

    // Without options the shorter overload is called, so that the manager's own defaults are what
    // gets tested.
    void Register(std::optional<TViewOptions> options = std::nullopt)
    {
        auto reload = [this] { Reload(); };
        if (options)
            TcxGridManager::GetInstance().RegisterView(&View, reload, *options);
        else
            TcxGridManager::GetInstance().RegisterView(&View, reload);
    }

    void Reload()
    {
        // Counted before the statement is built, so a reload that throws still counts.
        ++Reloads;
        LastSql = TcxGridManager::GetInstance().getSQL(&View);
        LastSql.AssignTo(*Rows);
        Rows->Open();
        // Names walks up to RecordCount, so all the rows have to be fetched first.
        Rows->getDataset().FetchAll();
        View.Summarize();
        // Without the wait, a test could read FooterText before the totals arrive.
        WaitForManager(View); // the totals are read off this thread
    }

    QStringList Names()
    {
        QStringList names;
        TDataSet &data = Rows->getDataset();
        for (int r = 0; r < data.RecordCount(); ++r)
            names << data.Value(r, data.FieldIndex(QStringLiteral("NOME"))).toString();
        return names;
    }

    TListingView View;
    IQueryPtr Query;
    IQueryPtr Rows;
    // Tells a change that reloads the listing from one that only alters the next statement.
    int Reloads = 0;
    TListingSql LastSql;
};

class GridManagerTest : public GridDbTest {
protected:
    void TearDown() override
    {
        GridDbTest::TearDown();
    }
    TcxGridManager &Manager() { return TcxGridManager::GetInstance(); }
};

} // namespace

TEST_F(GridManagerTest, FullSelectWrapsTheBaseQuery)
{
    TSampleListing listing(Connection(), QStringLiteral("  select * from tc_banco;  "));
    listing.Register();
    // The outer spaces and the final semicolon are removed, since a semicolon inside the
    // parentheses would break the statement.
    EXPECT_EQ(Manager().getSQL(&listing.View).Text(), "select * from (select * from tc_banco)");
    EXPECT_TRUE(Manager().getSQL(&listing.View).Params.isEmpty());
    EXPECT_TRUE(listing.View.GridMode());
    EXPECT_FALSE(listing.View.FilterRowVisible()); // default options hide the filter row

    // A text of spaces alone counts as empty; the error comes when the statement is asked for, not
    // when the text is set.
    Manager().SetSQL(&listing.View, QStringLiteral("   "));
    try {
        Manager().getSQL(&listing.View);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "FSQL está vazio em TViewManager.getSQL");
    }

    // A view that was never registered has no manager to build its SQL, so the call throws instead
    // of returning an empty statement.
    TListingView stranger(QStringLiteral("outra"));
    EXPECT_THROW(Manager().getSQL(&stranger), ETarvikCoreException);
    Manager().UnRegisterView(&listing.View);
    EXPECT_FALSE(Manager().IsRegistered(&listing.View));
}

TEST_F(GridManagerTest, FilterValuesAreBoundNeverSpliced)
{
    Insert(1, QStringLiteral("D'ÁVILA"), 10);
    Insert(2, QStringLiteral("SOUZA"), 20);
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register({{voFilterRowVisible}});
    EXPECT_TRUE(listing.View.FilterRowVisible());

    struct Case {
        QString typed;
        QStringList rows;
    } cases[] = {
        {QStringLiteral("D'ÁVILA"), {QStringLiteral("D'ÁVILA")}},
        {QStringLiteral("x' or '1'='1"), {}},
        {QStringLiteral("%ZA"), {QStringLiteral("SOUZA")}}, // a pattern in the filter row means LIKE
        {QString(), {QStringLiteral("D'ÁVILA"), QStringLiteral("SOUZA")}},
    };
    // The cases share one listing, so each text must replace the one before it. If conditions
    // piled up, the second would be numbered GF_2 and the last, empty text would not bring both
    // rows back.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int reloads = listing.Reloads;
        listing.View.SetFilterRowText(listing.View.ColumnByField(QStringLiteral("NOME")), c.typed);
        EXPECT_EQ(listing.Reloads, reloads + 1);
        EXPECT_EQ(listing.Names(), c.rows);
        // An empty text is left out because every string contains the empty string, and because it
        // leaves no condition to compare.
        if (!c.typed.isEmpty()) {
            EXPECT_FALSE(listing.LastSql.Text().contains(c.typed));
            EXPECT_EQ(listing.LastSql.Where, c.typed.contains('%') ? "(NOME LIKE :GF_1)" : "(NOME = :GF_1)");
        }
    }
}

TEST_F(GridManagerTest, FilterRowDateListsThatDay)
{
    Insert(1, QStringLiteral("A"), 1, QDate(2024, 2, 1));
    Insert(2, QStringLiteral("B"), 1, QDate(2024, 2, 2));
    Insert(3, QStringLiteral("C"), 1, QDate(2024, 2, 1));
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register({{voFilterRowVisible}});
    listing.View.SetFilterRowText(listing.View.ColumnByField(QStringLiteral("DATA")), QStringLiteral("01/02/2024"));
    EXPECT_EQ(listing.Names(), (QStringList{"A", "C"}));
    // The typed text is converted before it is bound, so the database compares dates and not
    // strings.
    EXPECT_EQ(listing.LastSql.Params.value(0).second, QVariant(QDate(2024, 2, 1)));

    // A text the column cannot read changes nothing.
    EXPECT_THROW(listing.View.SetFilterRowText(listing.View.ColumnByField(QStringLiteral("DATA")), QStringLiteral("32/13/2024")),
                 EConvertError);
    EXPECT_EQ(listing.Names(), (QStringList{"A", "C"}));
}

TEST_F(GridManagerTest, FilterParametersKeepClearOfTheBaseQuerys)
{
    for (int i = 1; i <= 6; ++i)
        Insert(i, QStringLiteral("N%1").arg(i), i * 10);
    // The base query already uses GF_1, so the manager has to pick another prefix, GF1_. With the
    // same name, one value would overwrite the other and the listing would silently show the wrong
    // rows.
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco where ID > :GF_1"));
    listing.Query->setParamValue(QStringLiteral("GF_1"), 2);
    listing.Register();
    Manager().AddFilter(&listing.View, QStringLiteral("VALOR"), QVariantList{30, 50}, toEntre);
    EXPECT_EQ(listing.Reloads, 0); // AddFilter never reloads
    listing.Reload();
    EXPECT_EQ(listing.LastSql.Where, "(VALOR >= :GF1_1) AND (VALOR <= :GF1_2)");
    // The base query keeps IDs 3 to 6 and the range 30 to 50 keeps IDs 3 to 5, so both parameters
    // must have reached the statement: without the base value's limit or the filter, the result
    // would not be pinned to these three.
    EXPECT_EQ(listing.Names(), (QStringList{"N3", "N4", "N5"}));

    // Value lists and summaries carry the base query's value too.
    const QList<TValueListEntry> ids = ValueListOf(listing.View, listing.View.ColumnByField(QStringLiteral("ID")));
    ASSERT_EQ(ids.size(), 3);
    EXPECT_EQ(ids.first().Value.toInt(), 3);
    Manager().AddSummary(&listing.View, {{QStringLiteral("viewID"), skCount}});
    // Called directly, without a Reload, so the wait has to be made here too before the footer is
    // read.
    listing.View.Summarize();
    ASSERT_TRUE(WaitForManager(listing.View));
    EXPECT_EQ(listing.View.FooterText(0), "QTD = 3");
}

TEST_F(GridManagerTest, AddFilterSkipsUnknownFieldsAndWaitsForTheReload)
{
    Insert(1, QStringLiteral("ANA"), 1);
    Insert(2, QStringLiteral("BIA"), 2);
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register();
    listing.Reload();
    // The unknown field is dropped when it is added and never enters the view's filter.
    Manager().AddFilter(&listing.View, QStringLiteral("SEM_COLUNA"), 1, toIgual);
    EXPECT_TRUE(listing.View.Filter().IsEmpty());
    // The two conditions are joined with AND. Both IDs are in the list, so it is the pattern that
    // removes BIA, which has no N.
    Manager().AddFilter(&listing.View, {{QStringLiteral("NOME"), QStringLiteral("%N%"), toContem},
                                        {QStringLiteral("ID"), QVariantList{1, 2}, toIn}});
    // The single reload is the explicit one above; adding the filters caused none.
    EXPECT_EQ(listing.Reloads, 1);
    EXPECT_EQ(listing.Names(), (QStringList{"ANA", "BIA"})); // unchanged until the form reloads
    listing.Reload();
    EXPECT_EQ(listing.Names(), (QStringList{"ANA"}));
    Manager().ClearFilters(&listing.View);
    EXPECT_TRUE(Manager().getSQL_Where(&listing.View).IsEmpty());
}

TEST_F(GridManagerTest, SortingGivesOrderByAndNumberedCaptions)
{
    Insert(1, QStringLiteral("B"), 1);
    Insert(2, QStringLiteral("A"), 1);
    Insert(3, QStringLiteral("B"), 1);
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register();
    // The order of the entries is the order of sorting, not that of the columns: NOME leads
    // although ID is the first column, and the captions are numbered to match.
    Manager().AddOrder(&listing.View, {{QStringLiteral("viewNOME"), odAscending}, {QStringLiteral("viewID"), odDescending}});
    EXPECT_EQ(Manager().getSQL_OrderBy(&listing.View), "NOME, ID DESC");
    EXPECT_EQ(listing.View.ColumnCaption(1), "1 : NOME");
    EXPECT_EQ(listing.View.ColumnCaption(0), "2 : CÓDIGO");
    EXPECT_EQ(listing.Reloads, 0);
    listing.Reload();
    EXPECT_EQ(listing.Names(), (QStringList{"A", "B", "B"}));
    // Row 1 is the first of the two B rows. The descending ID puts 3 before 1, which shows that
    // the second sort key reached the database.
    EXPECT_EQ(listing.Rows->getDataset().Value(1, 0).toInt(), 3);

    // A plain click sorts by one column again: the captions go back to the designed ones.
    listing.View.HeaderClicked(1, Qt::NoModifier);
    // A single sort column carries no number, so the "1 : " prefix disappears as well.
    EXPECT_EQ(Manager().getSQL_OrderBy(&listing.View), "NOME");
    EXPECT_EQ(listing.View.ColumnCaption(1), "NOME");
    EXPECT_EQ(listing.View.ColumnCaption(0), "CÓDIGO");
    EXPECT_EQ(listing.Reloads, 2); // the click reloads
}

TEST_F(GridManagerTest, FooterSummariesRunInOneQuery)
{
    // The last argument fills QTD. The third row leaves it null, which matters for the average
    // below.
    Insert(1, QStringLiteral("A"), 1000, {}, {}, 1);
    Insert(2, QStringLiteral("B"), 200, {}, {}, 2);
    Insert(3, QStringLiteral("C"), 34.50);
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register();
    Manager().AddSummary(&listing.View, {{QStringLiteral("viewVALOR"), skSum}, {QStringLiteral("viewID"), skCount}});
    // The totals are taken over the same wrapped select that the listing uses, so they follow its
    // filters. Both come from one statement, in the order in which they were added.
    EXPECT_EQ(Manager().ViewManager(&listing.View)->SummarySQL(),
              "select first 1 SUM(VALOR),COUNT(ID) from (select * from (select * from tc_banco))");
    listing.Reload();
    // 1000 + 200 + 34.50 = 1234.5, shown with the column's own two-decimal format.
    EXPECT_EQ(listing.View.FooterText(0), "SOMA = 1.234,50");
    EXPECT_EQ(listing.View.FooterText(1), "QTD = 3");

    // The other kinds, their default format, and an average of integers kept exact.
    Manager().AddSummary(&listing.View, {{QStringLiteral("viewVALOR"), skMin},
                                         {QStringLiteral("viewVALOR"), skMax},
                                         {QStringLiteral("viewQTD"), skAverage},
                                         {QStringLiteral("viewQTD"), skSum}});
    listing.Reload();
    // The new summaries are appended after the first two, so their positions start at 2.
    EXPECT_EQ(listing.View.FooterText(2), "MIN = 34,50");
    EXPECT_EQ(listing.View.FooterText(3), "MAX = 1.000,00");
    // The null row is not counted: (1 + 2) / 2 = 1.5. An average worked out in integers would give
    // 1.
    EXPECT_EQ(listing.View.FooterText(4), "MED = 1,5");
    // QTD has no format of its own, so the default shows decimals only when there are some: 1,5
    // for the average but a plain 3 for the sum.
    EXPECT_EQ(listing.View.FooterSummaries()[5].Format, "SOMA = #,0.##########");
    EXPECT_EQ(listing.View.FooterText(5), "SOMA = 3");
}

TEST_F(GridManagerTest, ValueListsAreDistinctAndFollowTheFilter)
{
    Insert(1, QStringLiteral("A"), 1000, QDate(2024, 3, 1));
    Insert(2, QStringLiteral("B"), 1000, QDate(2024, 3, 1));
    Insert(3, QStringLiteral("C"), 5.5, QDate(2024, 1, 9));
    // Null in both columns: the value lists below have no entry for it.
    Insert(4, QStringLiteral("D"), QVariant(), QDate());
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register();
    const auto texts = [&](const char *field) {
        QStringList list;
        for (const TValueListEntry &e : ValueListOf(listing.View, listing.View.ColumnByField(field)))
            list << e.DisplayText;
        return list;
    };
    // Sorted by value and not by text, which would put "1.000,00" before "5,50". The 1000 held by
    // two rows appears once.
    EXPECT_EQ(texts("VALOR"), (QStringList{"5,50", "1.000,00"}));
    // Again the order is that of the dates; as text, "01/03/2024" would come first.
    EXPECT_EQ(texts("DATA"), (QStringList{"09/01/2024", "01/03/2024"}));
    listing.View.FilterByValue(listing.View.ColumnByField(QStringLiteral("DATA")), QDate(2024, 3, 1));
    EXPECT_EQ(listing.Names(), (QStringList{"A", "B"}));
    // The list for NOME offers only values from rows that pass the filter on DATA, so C and D are
    // gone.
    EXPECT_EQ(texts("NOME"), (QStringList{"A", "B"}));
}

TEST_F(GridManagerTest, RegisteringAgainReplacesTheManager)
{
    TSampleListing listing(Connection(), QStringLiteral("select * from tc_banco"));
    listing.Register();
    int second = 0;
    // Registering the same view again must drop the earlier reload operation; if both stayed, one
    // click would run two reloads.
    Manager().RegisterView(&listing.View, [&] { ++second; }, TViewOptions{voFilterRowVisible});
    listing.View.HeaderClicked(0, Qt::NoModifier);
    EXPECT_EQ(listing.Reloads, 0); // the first manager is gone
    EXPECT_EQ(second, 1);

    // Without a reload operation the view sorts and filters its own rows; nothing reaches SQL.
    TListingView memory(QStringLiteral("lista"));
    memory.AddColumn({QStringLiteral("caption"), QStringLiteral("caption"), QStringLiteral("CAMPOS")});
    memory.SetRows({{QStringLiteral("Nome")}, {QStringLiteral("CPF")}, {QStringLiteral("Bairro")}});
    Manager().RegisterView(&memory);
    EXPECT_FALSE(memory.GridMode());
    memory.HeaderClicked(0, Qt::NoModifier);
    // The click sorts the rows to Bairro, CPF, Nome.
    EXPECT_EQ(memory.RowValue(0, 0), "Bairro");
    memory.SetFilterRowText(0, QStringLiteral("%o%"));
    // The pattern keeps Bairro and Nome, and the sort order survives, so Nome moves up to row 1.
    EXPECT_EQ(memory.RowCount(), 2);
    EXPECT_EQ(memory.RowValue(1, 0), "Nome");
    int values = 0;
    memory.RequestValueList(0, [&](const QList<TValueListEntry> &list) { values = int(list.size()); });
    // The callback has run before RequestValueList returns, otherwise this would still be 0. All
    // three values are offered although the filter shows two rows, so the user can still pick
    // another one.
    EXPECT_EQ(values, 3); // rows in memory answer at once
    // Registered but without a reload operation, the view has no SQL to give, and asking for it is
    // an error.
    EXPECT_THROW(Manager().getSQL(&memory), ETarvikCoreException);
    // This view has no wrapper whose destructor would do it, so it is taken out by hand before it
    // leaves scope.
    Manager().UnRegisterView(&memory);
}
