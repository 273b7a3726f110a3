/*
 * Exercises the grid as a user meets it: the column menu, choosing a row, typing to search,
 * grouping, the filter builder and the painted result. Some tests use five banks held in memory
 * and others use tables read by SQL. The forms register their listing with the shared grid
 * manager; the tests then act through menu actions, key and mouse events or the view's manager,
 * and read the listing's state back. Columns are addressed by the index in which they were added.
 * The SQL tests wait for loading to end before they check rows, because the data arrives while the
 * event loop runs.
 */
#include "GridTestSupport.h"
#include "TestPictures.h"
#include "Tarvik.UI.FilterBuilder.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.GridView.h"
#include "UFTesteCxGrid.h"
#include "uCxGridManager.h"

#include <QMainWindow>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Flattens a menu into its captions, with - for a separator, so that a whole menu can be compared
// at once. A submenu shows up by its caption alone; its entries need a second call on the action's
// menu().
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Finds the first action with exactly this caption, or null. Some tests expect the null to show
// that an entry is absent; those that chain ->trigger() or ->menu() need the entry to be there.
QAction *actionNamed(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// A banded listing of banks in memory (no SQL of its own), registered as the forms do.
class TBancos : public QMainWindow {
public:
    // The tests lean on this data: columns 0 and 1 sit in the first band, 2 and 3 in the second,
    // UF holds DF twice, SP twice and GO once, and VALOR adds up to 1249.50. A changed row or
    // column order changes the expected figures.
    explicit TBancos(TViewOptions options = {}, bool ownMenu = false)
    {
        setObjectName(QStringLiteral("FListaBancos"));
        resize(700, 360);
        Grid = new TGridView(this);
        Grid->Listing()->setObjectName(QStringLiteral("view"));
        setCentralWidget(Grid);
        // AddBand gives the index that the columns below take as their band, so the bands have to
        // be added first.
        const int banco = Grid->AddBand(QStringLiteral("Banco"));
        const int movimento = Grid->AddBand(QStringLiteral("Movimento"));
        Grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), banco, 70, {}, TFieldKind::fkInteger});
        Grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), banco, 200});
        Grid->AddColumn({QStringLiteral("viewUF"), QStringLiteral("UF"), QStringLiteral("UF"), movimento, 50});
        Grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), movimento, 120,
                         QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
        if (ownMenu) {
            OwnMenu = new QMenu(this);
            OwnMenu->addAction(QStringLiteral("Atualizar"));
            Grid->Listing()->SetPopupMenu(OwnMenu);
        }
        // No reload operation is given here, only options: the rows are handed over by ShowRows,
        // and the grid filters, groups and sums them in memory.
        TcxGridManager::GetInstance().RegisterView(Grid->Listing(), options);
        Grid->ShowRows({{1, QStringLiteral("BANCO DO BRASIL"), QStringLiteral("DF"), 1000.0},
                        {2, QStringLiteral("BRADESCO"), QStringLiteral("SP"), 200.0},
                        {3, QStringLiteral("CAIXA"), QStringLiteral("DF"), 34.5},
                        {4, QStringLiteral("ITAÚ"), QStringLiteral("SP"), 10.0},
                        {5, QStringLiteral("SICOOB"), QStringLiteral("GO"), 5.0}});
    }
    ~TBancos() override { TcxGridManager::GetInstance().UnRegisterView(Grid->Listing()); }

    // Dereferenced without a check, which relies on the listing being registered from the
    // constructor to the destructor.
    TViewManager &Manager() { return *TcxGridManager::GetInstance().ViewManager(Grid->Listing()); }

    TGridView *Grid;
    // Stays null unless the form is built with ownMenu.
    QMenu *OwnMenu = nullptr;
};

} // namespace

// Column -1 means that no column has the focus; the menu then holds one placeholder entry and is
// not left empty.
TEST(GridColumnMenu, WithoutFocusedColumnOnlyNoActionItem)
{
    TBancos form;
    const QMenu *menu = form.Grid->PrepareContextMenu(-1);
    EXPECT_EQ(texts(menu), QStringList{QStringLiteral("<Nenhuma ação disponível>")});
    // Opening again rebuilds rather than adds.
    menu = form.Grid->PrepareContextMenu(-1);
    EXPECT_EQ(texts(menu), QStringList{QStringLiteral("<Nenhuma ação disponível>")});
}

// What the menu offers depends on the column: the numeric VALOR gets five kinds of summary, the
// text column NOME just the count.
TEST(GridColumnMenu, ItemsOfAColumnBySummaryKindAndBand)
{
    TBancos form;
    const int tag = form.Manager().PopupTag();
    EXPECT_GE(tag, 1000000);
    EXPECT_LE(tag, 1000899);

    const QMenu *menu = form.Grid->PrepareContextMenu(3); // VALOR, numeric
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("Ocultar coluna \"VALOR\""), QStringLiteral("-"),
                                        QStringLiteral("Agrupar por \"VALOR\""), QStringLiteral("Sumário de \"VALOR\""),
                                        QStringLiteral("-"), QStringLiteral("Fixar \"VALOR\" à esquerda"),
                                        QStringLiteral("Fixar \"VALOR\" à direita")}));
    // The loop covers separators too, so each top-level action of the generated menu has to carry
    // the view's tag.
    for (QAction *action : menu->actions())
        EXPECT_EQ(action->data(), QVariant(tag)) << action->text().toStdString();
    const QMenu *summary = actionNamed(menu, QStringLiteral("Sumário de \"VALOR\""))->menu();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(texts(summary), (QStringList{QStringLiteral("Soma"), QStringLiteral("Mínimo"), QStringLiteral("Máximo"),
                                           QStringLiteral("Média"), QStringLiteral("Quantidade")}));

    menu = form.Grid->PrepareContextMenu(1); // NOME, text
    summary = actionNamed(menu, QStringLiteral("Sumário de \"NOME\""))->menu();
    EXPECT_EQ(texts(summary), QStringList{QStringLiteral("Quantidade")});
}

// The menu returned is the form's own object, not a copy. Without a column it stays as the form
// made it; prepared twice for UF it must hold the column entries once, so the earlier ones have to
// go before new ones are added.
TEST(GridColumnMenu, FormsOwnMenuKeepsItsItemsAndGetsTheColumnItemsAfterASeparator)
{
    TBancos form({}, true);
    QMenu *menu = form.Grid->PrepareContextMenu(-1);
    EXPECT_EQ(menu, form.OwnMenu);
    EXPECT_EQ(texts(menu), QStringList{QStringLiteral("Atualizar")});
    form.Grid->PrepareContextMenu(2);
    form.Grid->PrepareContextMenu(2);
    const QStringList items = texts(menu);
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items.mid(0, 3), (QStringList{QStringLiteral("Atualizar"), QStringLiteral("-"), QStringLiteral("Ocultar coluna \"UF\"")}));
    EXPECT_EQ(items.count(QStringLiteral("Ocultar coluna \"UF\"")), 1);
}

// The grouping entry is missing in two cases: when the view is registered with voGroupDisabled and
// when the column is already grouped. The first form has a scope of its own, so it is unregistered
// before a second one with the same object names is built.
TEST(GridColumnMenu, GroupingOfferedOnlyWhenAllowedAndNotYetGrouped)
{
    {
        TBancos form(TViewOptions{voGroupDisabled});
        EXPECT_EQ(actionNamed(form.Grid->PrepareContextMenu(2), QStringLiteral("Agrupar por \"UF\"")), nullptr);
    }
    TBancos form;
    QAction *group = actionNamed(form.Grid->PrepareContextMenu(2), QStringLiteral("Agrupar por \"UF\""));
    ASSERT_NE(group, nullptr);
    // Besides grouping, the entry shows the group-by box and hides the column itself, as the
    // checks below read.
    group->trigger();
    EXPECT_EQ(form.Grid->Listing()->GroupedColumns(), QList<int>{2});
    EXPECT_TRUE(form.Grid->Listing()->GroupByBoxVisible());
    EXPECT_FALSE(form.Grid->Listing()->Column(2).Visible);
    EXPECT_EQ(actionNamed(form.Grid->PrepareContextMenu(2), QStringLiteral("Agrupar por \"UF\"")), nullptr);
}

// Hides columns 0 to 3 in turn. By the fourth request VALOR is the last one showing, so the
// request must change nothing.
TEST(GridColumnMenu, HidingTheLastVisibleColumnLeavesItVisible)
{
    TBancos form;
    // The menu is prepared anew for each column because its entries belong to the column given.
    // The hide entry has to exist for the last visible column as well, as its action is triggered
    // without a check.
    for (int c = 0; c < 4; ++c)
        actionNamed(form.Grid->PrepareContextMenu(c), QStringLiteral("Ocultar coluna \"%1\"").arg(form.Grid->Listing()->Column(c).Caption))
            ->trigger();
    EXPECT_EQ(form.Grid->Listing()->VisibleColumnCount(), 1);
    EXPECT_TRUE(form.Grid->Listing()->Column(3).Visible);
    // The band of the hidden columns is hidden, the one that still shows a column is not.
    EXPECT_FALSE(form.Grid->Listing()->Bands()[0].Visible);
    EXPECT_TRUE(form.Grid->Listing()->Bands()[1].Visible);
}

// Ticking a kind adds the summary to the view's footer and to the group footers together, and
// unticking removes it from both. Kinds are independent: taking the sum away leaves the count.
TEST(GridColumnMenu, SummaryEntriesToggleFooterAndGroupSummaries)
{
    TBancos form;
    // Prepares the menu afresh on each call, so the tick reflects the present summaries. Since
    // preparing rebuilds the entries, an action got earlier must not be used after the next call.
    const auto entry = [&](const QString &kind) {
        QMenu *menu = form.Grid->PrepareContextMenu(3);
        return actionNamed(actionNamed(menu, QStringLiteral("Sumário de \"VALOR\""))->menu(), kind);
    };
    QAction *soma = entry(QStringLiteral("Soma"));
    EXPECT_FALSE(soma->isChecked());
    soma->trigger();
    TListingView *view = form.Grid->Listing();
    ASSERT_EQ(view->FooterSummaries().size(), 1);
    // 1000 + 200 + 34.50 + 10 + 5 = 1249.50, written with a point for thousands and a comma for
    // decimals.
    EXPECT_EQ(view->FooterText(0), QStringLiteral("SOMA = 1.249,50"));
    EXPECT_EQ(view->GroupSummaries().size(), 1);
    EXPECT_TRUE(view->FooterVisible());
    EXPECT_TRUE(entry(QStringLiteral("Soma"))->isChecked());
    entry(QStringLiteral("Quantidade"))->trigger();
    EXPECT_EQ(view->FooterSummaries().size(), 2);

    entry(QStringLiteral("Soma"))->trigger(); // unticked: the sum goes, the count stays
    ASSERT_EQ(view->FooterSummaries().size(), 1);
    EXPECT_EQ(view->FooterSummaries()[0].Kind, skCount);
    EXPECT_EQ(view->GroupSummaries().size(), 1);
    EXPECT_FALSE(entry(QStringLiteral("Soma"))->isChecked());
}

// Fixing a column creates a third band for that side, and a second column fixed to the same side
// joins it. The columns are released in the order 1, 0 and still end up at places 0 and 1, so the
// place comes from what was stored and not from the order of release.
TEST(GridColumnMenu, FixingAndUnfixingRestoresTheStoredPlace)
{
    TBancos form;
    TListingView *view = form.Grid->Listing();
    actionNamed(form.Grid->PrepareContextMenu(1), QStringLiteral("Fixar \"NOME\" à direita"))->trigger();
    // Kept in a local because the column leaves this band later, while the last checks still need
    // its index.
    const int fixedBand = view->Column(1).Band;
    ASSERT_EQ(view->Bands().size(), 3);
    EXPECT_EQ(view->Bands()[fixedBand].Fixed, TBandFixedKind::fkRight);
    // A band fixed on the right is drawn after the others, so NOME comes last although its index
    // is 1.
    EXPECT_EQ(view->DisplayOrder().last(), 1);
    EXPECT_NE(actionNamed(form.Grid->PrepareContextMenu(1), QStringLiteral("Desafixar coluna \"NOME\"")), nullptr);
    EXPECT_EQ(actionNamed(form.Grid->PrepareContextMenu(1), QStringLiteral("Fixar \"NOME\" à esquerda")), nullptr);

    // A second column goes into the same fixed band.
    actionNamed(form.Grid->PrepareContextMenu(0), QStringLiteral("Fixar \"CÓDIGO\" à direita"))->trigger();
    EXPECT_EQ(view->Bands().size(), 3);
    EXPECT_FALSE(view->Bands()[0].Visible); // the band of both is empty now

    actionNamed(form.Grid->PrepareContextMenu(1), QStringLiteral("Desafixar coluna \"NOME\""))->trigger();
    actionNamed(form.Grid->PrepareContextMenu(0), QStringLiteral("Desafixar coluna \"CÓDIGO\""))->trigger();
    EXPECT_EQ(view->Column(0).Band, 0);
    EXPECT_EQ(view->Column(1).Band, 0);
    EXPECT_EQ(view->ColumnPositionInBand(0), 0);
    EXPECT_EQ(view->ColumnPositionInBand(1), 1);
    EXPECT_TRUE(view->Bands()[0].Visible);
    // The emptied fixed band stays in the list and is just hidden, so the indexes of the bands do
    // not move.
    EXPECT_FALSE(view->Bands()[fixedBand].Visible);
    EXPECT_EQ(view->DisplayOrder(), (QVector<int>{0, 1, 2, 3}));
}

// Counts the chosen signal. A header, the empty space under the rows and Enter after a press on
// that space must give none, even though row 1 was made current beforehand. A double click on a
// cell gives the first and Enter after it the second.
TEST(GridChoosing, DoubleClickOnDataCellsAndEnterChooseHeadersDoNot)
{
    TBancos form;
    form.show();
    QTableView *table = form.Grid->Table();
    int chosen = 0;
    QObject::connect(form.Grid, &TGridView::chosen, [&] { ++chosen; });
    form.Grid->SetCurrentRow(1);

    // On a header: the press goes to the header, then the double click chooses nothing.
    QHeaderView *header = table->horizontalHeader();
    // A point 20 pixels into the header section of NOME, at mid-height, so the click lands on the
    // caption and not on the border between two columns.
    const QPoint onHeader(header->sectionViewportPosition(1) + 20, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, onHeader);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, onHeader);
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, onHeader);
    // Empty space under the rows: no choice either.
    const QPoint below(40, table->viewport()->height() - 5);
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, below);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below);
    EXPECT_EQ(chosen, 0);
    // Enter right after a press on empty space chooses nothing either.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(chosen, 0);

    const QRect cell = table->visualRect(form.Grid->Model()->index(2, 1));
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(form.Grid->CurrentValue(1).toString(), QStringLiteral("CAIXA"));
    // After a press on a cell Enter chooses again, unlike after the press on empty space.
    // Key_Enter is the key of the numeric keypad, while the earlier check used Key_Return.
    QTest::keyClick(table, Qt::Key_Enter);
    EXPECT_EQ(chosen, 2);
}

// The search looks at the current column, so NOME is made current first. Typing br finds BRADESCO
// in row 1 whatever the case; BANCO DO BRASIL in row 0 is passed over because it contains the text
// but does not start with it.
TEST(GridChoosing, IncrementalSearchMovesToTheFirstRowStartingWithTheTypedText)
{
    TBancos form;
    form.show();
    QTableView *table = form.Grid->Table();
    table->setCurrentIndex(form.Grid->Model()->index(0, 1));
    QTest::keyClicks(table, QStringLiteral("br"));
    EXPECT_EQ(form.Grid->IncSearchText(), QStringLiteral("br"));
    EXPECT_EQ(form.Grid->CurrentRow(), 1);
    QTest::keyClicks(table, QStringLiteral("x")); // nothing starts with "brx": the row stays
    EXPECT_EQ(form.Grid->CurrentRow(), 1);
}

// Grouping by UF gives three groups, DF, GO and SP, each captioned with its number of rows. The
// sum is switched on beforehand so that the groups have a footer to show.
TEST(GridGrouping, InMemoryGroupsWithCountsAndGroupFooters)
{
    TBancos form;
    form.show();
    TListingView *view = form.Grid->Listing();
    form.Manager().ToggleSummary(3, skSum);
    form.Manager().GroupByColumn(2);
    ASSERT_TRUE(form.Grid->Grouped());
    TGroupModel *groups = form.Grid->GroupModel();
    ASSERT_EQ(groups->rowCount(), 3);
    EXPECT_EQ(groups->index(0, 0).data().toString(), QStringLiteral("UF : DF (2)"));
    EXPECT_EQ(groups->index(2, 0).data().toString(), QStringLiteral("UF : SP (2)"));
    const QModelIndex df = groups->index(0, 0);
    // The rows of a group are fetched on demand. In memory they are there as soon as this call
    // returns, while the SQL test below has to wait for them.
    groups->fetchMore(df);
    ASSERT_EQ(groups->rowCount(df), 3); // two rows and the group footer
    EXPECT_EQ(groups->Kind(groups->index(2, 0, df)), TGroupModel::nkFooter);
    // The footer follows the two rows, hence index 2. Its sum covers the DF rows alone: 1000 +
    // 34.50 = 1034.50.
    EXPECT_EQ(groups->index(2, 3, df).data().toString(), QStringLiteral("SOMA = 1.034,50"));
    EXPECT_TRUE(view->GroupFootersVisible());
}

class GridGroupingDb : public GridDbTest {};

// Shows that the groups are counted over the filtered listing. Of the 350 rows the filter keeps
// IDs up to 300, so the group QTD = 0 holds 42 rows, from 7 to 294; without the filter it would
// hold 50.
TEST_F(GridGroupingDb, GroupsComeFromSqlOverTheFilteredListingAndRowsByPage)
{
    Generate(350); // QTD = ID mod 7
    QMainWindow form;
    form.setObjectName(QStringLiteral("FGrupos"));
    auto *grid = new TGridView(&form);
    form.setCentralWidget(grid);
    grid->Listing()->setObjectName(QStringLiteral("view"));
    grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("ID"), -1, 60, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 150});
    grid->AddColumn({QStringLiteral("viewQTD"), QStringLiteral("QTD"), QStringLiteral("QTD"), -1, 60, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 100,
                     QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
    auto query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("select * from tc_banco");
    grid->Listing()->SetDataSet(query);
    TcxGridManager &manager = TcxGridManager::GetInstance();
    manager.RegisterView(grid->Listing(), [&] { grid->Open(manager.getSQL(grid->Listing())); });
    // The filter is set before the grid is opened by hand below, so the statement got from getSQL
    // already carries it.
    manager.AddFilter(grid->Listing(), QStringLiteral("ID"), 300, toMenorIgual);
    grid->Open(manager.getSQL(grid->Listing()));
    TViewManager *viewManager = manager.ViewManager(grid->Listing());
    viewManager->ToggleSummary(3, skSum);
    viewManager->GroupByColumn(2);

    // The groups are read off this thread: they show when they come.
    TGroupModel *groups = grid->GroupModel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->Loading(); }, 10000));
    // The remainders of a division by 7 run from 0 to 6, one group for each.
    ASSERT_EQ(groups->rowCount(), 7);
    const QModelIndex zero = groups->index(0, 0);
    EXPECT_EQ(zero.data().toString(), QStringLiteral("QTD : 0 (42)")); // 7, 14, ... 294
    groups->fetchMore(zero);
    // No events run between the request and this check, so the group is still seen as loading.
    EXPECT_TRUE(groups->Loading());
    EXPECT_FALSE(groups->canFetchMore(zero)); // asked once, not again while it comes
    ASSERT_TRUE(QTest::qWaitFor([&] { return !groups->Loading(); }, 10000));
    // The 42 rows are followed by the group footer, which therefore sits at index 42.
    EXPECT_EQ(groups->rowCount(zero), 42 + 1);
    // Group footer: 7 + 14 + ... + 294 = 7 * (1 + ... + 42) = 6321.
    EXPECT_EQ(groups->index(42, 3, zero).data().toString(), QStringLiteral("SOMA = 6.321,00"));

    // A group's rows come a page at a time.
    const auto page = [&](int first, int skip) {
        // Starts at -1 so that an answer with zero rows also ends the wait. The callback writes to
        // this local by reference, so the wait has to take place before the lambda returns.
        int rows = -1;
        // {0} holds the value of the group, QTD = 0; first is the size of the page and skip the
        // number of rows passed over.
        viewManager->RequestGroupRows({0}, first, skip, [&](const QVector<QVariantList> &r) { rows = int(r.size()); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows >= 0; }, 10000));
        return rows;
    };
    EXPECT_EQ(page(10, 0), 10);
    // After 40 of the 42 rows are skipped, two are left for a page of ten.
    EXPECT_EQ(page(10, 40), 2);
    TcxGridManager::GetInstance().UnRegisterView(grid->Listing());
}

// Opens three dialogs in turn on the same listing, each starting from the filter the listing has
// at that moment. The first applies an OR under NOT, the second is refused, and the third replaces
// the conditions with a range.
TEST(GridFilterBuilder, ConditionsOnAnyColumnJoinedByOrAndNegated)
{
    TBancos form;
    TListingView *view = form.Grid->Listing();
    TFilterBuilderDialog builder(view);
    EXPECT_EQ(builder.windowTitle(), QStringLiteral("Construtor de Filtros"));
    ASSERT_EQ(builder.ConditionCount(), 1); // an empty row to start with
    // Takes out the empty row, so the filter consists of just the two conditions added next.
    builder.RemoveCondition(0);
    builder.AddCondition(0, toIgual, QStringLiteral("1"));
    builder.AddCondition(1, toContem, QStringLiteral("B%"));
    builder.SetJoinWithOr(true);
    builder.SetNegated(true);
    ASSERT_TRUE(builder.Apply());
    // The inner condition holds for BANCO DO BRASIL and BRADESCO, so the negation leaves CAIXA,
    // ITAÚ and SICOOB.
    EXPECT_EQ(view->RowCount(), 3); // not (ID = 1 or NOME like 'B%')
    const TSqlCondition where = TcxGridManager::GetInstance().getSQL_Where(view);
    EXPECT_TRUE(where.Text.startsWith(QStringLiteral("NOT ("))) << where.Text.toStdString();
    EXPECT_TRUE(where.Text.contains(QStringLiteral(" OR "))) << where.Text.toStdString();
    // The form is not shown in this test, so isVisible() would be false whatever the filter;
    // isVisibleTo asks whether the box would show along with its grid.
    EXPECT_TRUE(form.Grid->FilterBox()->isVisibleTo(form.Grid));

    // Opening again shows the same conditions; an unreadable value keeps the filter as it was.
    TFilterBuilderDialog again(view);
    EXPECT_EQ(again.ConditionCount(), 2);
    // Collects the messages meant for the user, so it has to exist before Apply reports the
    // unreadable value.
    TScriptedUserInteraction ui;
    again.AddCondition(3, toMaior, QStringLiteral("abc"));
    EXPECT_FALSE(again.Apply());
    EXPECT_EQ(ui.Messages().size(), 1);
    EXPECT_EQ(view->RowCount(), 3);
    // Between takes two values.
    TFilterBuilderDialog range(view);
    // Removed from the last to the first: taking out row 0 first would move the other condition to
    // index 0 and leave index 1 empty.
    range.RemoveCondition(1);
    range.RemoveCondition(0);
    range.AddCondition(3, toEntre, QStringLiteral("10;200"));
    // The dialog opened with the negation and the OR of the present filter, so both are switched
    // off for the range to stand alone.
    range.SetNegated(false);
    range.SetJoinWithOr(false);
    ASSERT_TRUE(range.Apply());
    EXPECT_EQ(view->RowCount(), 3); // 10, 34,50 and 200
}

// Saves two pictures for a person to look at and also samples single pixels, so that wrong colours
// fail the test without anyone looking.
TEST(GridRender, BandedGroupedListingWithFooterForLooking)
{
    TBancos form;
    form.resize(720, 420);
    form.show();
    TViewManager &manager = form.Manager();
    manager.ToggleSummary(3, skSum);
    manager.ToggleSummary(0, skCount);
    manager.GroupByColumn(2);
    // The footer row of a group has a rectangle on screen only while its group is open, and the
    // checks below need that rectangle.
    form.Grid->GroupTree()->expandAll();
    // Lets pending layout and paint events run first, so the positions read afterwards match the
    // picture.
    QCoreApplication::processEvents();
    const QImage grouped = form.grab().toImage();
    EXPECT_TRUE(grouped.save(TestPicturePath(QStringLiteral("tarvik-grid-grouped.png"))));
    // The picture shows the groups with their counts, each group's footer in the group-footer
    // grey, and the view's footer in its yellow under the tree.
    TGroupModel *groups = form.Grid->GroupModel();
    QTreeView *tree = form.Grid->GroupTree();
    const QModelIndex df = groups->index(0, 0);
    EXPECT_EQ(df.data().toString(), QStringLiteral("UF : DF (2)"));
    const QModelIndex dfFooter = groups->index(2, 3, df);
    ASSERT_EQ(groups->Kind(dfFooter), TGroupModel::nkFooter);
    const QRect footerCell = tree->visualRect(dfFooter);
    ASSERT_TRUE(footerCell.isValid());
    // The cell's position is mapped from the tree's viewport to the form, because the picture was
    // taken of the whole form. The sample is used as a pixel position directly, which assumes one
    // image pixel for each widget pixel.
    EXPECT_EQ(grouped.pixelColor(tree->viewport()->mapTo(&form, QPoint(footerCell.left() + 3, footerCell.center().y()))),
              QColor(200, 200, 200));
    EXPECT_EQ(grouped.pixelColor(form.Grid->Footer()->mapTo(&form, QPoint(2, 1))), QColor(254, 213, 71));

    // The same listing ungrouped, with a sorted column and a filter.
    form.Grid->Listing()->Ungroup(2);
    // Grouping had hidden UF, so it is set visible for the second picture.
    form.Grid->Listing()->SetColumnVisible(2, true);
    form.Grid->Listing()->SetSortOrder(1, odAscending);
    TcxGridManager::GetInstance().AddFilter(form.Grid->Listing(), QStringLiteral("VALOR"), 20.0, toMaior);
    // Set after the sort and the filter, so row 1 is counted among what is left: BANCO DO BRASIL,
    // BRADESCO, CAIXA.
    form.Grid->SetCurrentRow(1);
    QCoreApplication::processEvents();
    const QImage banded = form.grab().toImage();
    EXPECT_TRUE(banded.save(TestPicturePath(QStringLiteral("tarvik-grid-banded.png"))));
    // It shows the three rows over 20 sorted by name, the current one in the selection blue, the
    // filter box in its blue and the footer's sum of those rows.
    EXPECT_EQ(form.Grid->Listing()->RowCount(), 3);
    EXPECT_EQ(form.Grid->CurrentValue(1).toString(), QStringLiteral("BRADESCO"));
    QTableView *table = form.Grid->Table();
    const QRect current = table->visualRect(form.Grid->Model()->index(1, 1));
    EXPECT_EQ(banded.pixelColor(table->viewport()->mapTo(&form, QPoint(current.left() + 2, current.top() + 2))),
              QColor(185, 227, 255));
    ASSERT_TRUE(form.Grid->FilterBox()->isVisible());
    EXPECT_EQ(banded.pixelColor(form.Grid->FilterBox()->mapTo(&form, QPoint(1, 1))), QColor(58, 110, 165));
    // The footer adds up the filtered rows alone: 1000 + 200 + 34.50 = 1234.50.
    EXPECT_EQ(form.Grid->Footer()->Texts(3), QStringList{QStringLiteral("SOMA = 1.234,50")});
    // The column has to be at least as wide as its footer text, or the sum would be cut off.
    EXPECT_GE(table->columnWidth(3), form.Grid->Footer()->TextWidth(3));
}

// Types the start of a name whose row lies far down a listing of 600, so the match has to come
// from the database and the grid has to move to a row it has not loaded.
TEST_F(GridGroupingDb, IncrementalSearchOverSqlFindsRowsOutsideTheLoadedPages)
{
    Generate(600);
    QMainWindow form;
    form.setObjectName(QStringLiteral("FBusca"));
    auto *grid = new TGridView(&form);
    form.setCentralWidget(grid);
    form.show();
    grid->Listing()->setObjectName(QStringLiteral("view"));
    grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("ID"), -1, 60, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 150});
    auto query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("select * from tc_banco");
    grid->Listing()->SetDataSet(query);
    TcxGridManager &manager = TcxGridManager::GetInstance();
    manager.RegisterView(grid->Listing(), [&] { grid->Open(manager.getSQL(grid->Listing())); });
    grid->Listing()->SetSortOrder(0, odDescending); // 600 first
    // The listing is not opened by hand here; the reading starts through the operation registered
    // above. Until the count is known there may be no row 0 for the next line to make current.
    QTRY_COMPARE_WITH_TIMEOUT(grid->Model()->CountKnown(), true, 10000);
    grid->Table()->setCurrentIndex(grid->Model()->index(0, 1));
    // The typed text is the start of the names for IDs 120 to 129, and in lower case although the
    // names are in capitals. With IDs descending, 129 is the first of the ten to be met.
    QTest::keyClicks(grid->Table(), QStringLiteral("nome 00012"));
    // NOME 000129 is the first in the listing's order (ID descending): row 600 - 129.
    QTRY_COMPARE_WITH_TIMEOUT(grid->CurrentRow(), 471, 10000);
    manager.UnRegisterView(grid->Listing());
}

// Runs the developer form from start to finish on a table with one invoice: opening the listing,
// the elapsed time in its label, the count on its button and the extra button in the navigator.
TEST_F(GridGroupingDb, DeveloperFormOpensTimesAndCarriesThePrintButton)
{
    Db->Exec(QStringLiteral("CREATE TABLE TB_NOTA_FISCAL (ID_NOTA_FISCAL INTEGER NOT NULL PRIMARY KEY, CODIGO_AUTOMATICO INTEGER, "
                            "NOTA_SERIE VARCHAR(3), DATA_LANCAMENTO DATE, DATA_VENCIMENTO DATE, VALOR_TOTAL NUMERIC(15,2), "
                            "ISS_VALOR NUMERIC(15,2))"));
    Db->Exec(QStringLiteral("INSERT INTO TB_NOTA_FISCAL VALUES (1, 101, 'A', DATE '2026-01-05', DATE '2026-02-05', 1500, 75)"));
    TFTesteCxGrid form;
    form.Abrir();
    QTRY_COMPARE_WITH_TIMEOUT(form.grid()->Model()->CountKnown(), true, 10000);
    EXPECT_EQ(form.grid()->Model()->rowCount(), 1);
    // The label must read as two digits, a point and three digits, such as 00.012; the time itself
    // varies, so just its shape is checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\d$")).match(form.lbTempo()->text()).hasMatch())
        << form.lbTempo()->text().toStdString();
    form.Count();
    EXPECT_TRUE(form.btnCount()->text().startsWith(QStringLiteral("Count: "))) << form.btnCount()->text().toStdString();
    // Asserted before the next line reads the button's name, since a missing button comes back as
    // null.
    ASSERT_NE(form.grid()->NavigatorButton(16), nullptr);
    EXPECT_EQ(form.grid()->NavigatorButton(16)->objectName(), QStringLiteral("btnImprimir"));
    EXPECT_EQ(form.grid()->Listing()->Bands().size(), 2);
}
