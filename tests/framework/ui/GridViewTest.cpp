/*
 * Drives a grid view as a user would, over four banks in a Firebird table, and checks what it
 * lists and shows. Header clicks, filter texts and value list choices change the state the grid
 * manager keeps for the listing; the form's reload then opens the SQL built from that state. Rows,
 * totals and value lists arrive later, so a test acts, waits with WaitLoaded or WaitForManager,
 * and only then checks names, footer or navigator. Some tests also save a picture of the result.
 */
#include "GridTestSupport.h"
#include "TestPictures.h"
#include "Tarvik.UI.GridView.h"
#include "uCxGridManager.h"

#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QListView>
#include <QPointer>
#include <QToolButton>
#include <iostream>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A form holding a listing of banks, registered with the manager with a reload operation that
// opens the widget on getSQL, as every listing form does.
class TFormWithListing : public QMainWindow {
public:
    explicit TFormWithListing(const IDBConnectionPtr &connection)
    {
        // The form's name and the listing's name together form the listing's key,
        // "FCadBancos.view".
        setObjectName(QStringLiteral("FCadBancos"));
        resize(760, 420);
        Grid = new TGridView(this);
        Grid->setObjectName(QStringLiteral("view"));
        Grid->Listing()->setObjectName(QStringLiteral("view"));
        setCentralWidget(Grid);
        const int band = Grid->AddBand(QStringLiteral("Banco"));
        const int values = Grid->AddBand(QStringLiteral("Movimento"));
        // The order of these calls sets the column numbers used throughout the tests: 0 is ID, 1
        // is NOME, 2 is DATA and 3 is VALOR.
        Grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), band, 70, {}, TFieldKind::fkInteger});
        Grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), band, 230});
        Grid->AddColumn({QStringLiteral("viewDATA"), QStringLiteral("DATA"), QStringLiteral("DATA"), values, 110, {}, TFieldKind::fkDate});
        Grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), values, 140,
                         QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
        Query = TFireDacQuery::New(connection);
        Query->SQL() << QStringLiteral("select * from tc_banco");
        Grid->Listing()->SetDataSet(Query);
        TcxGridManager::GetInstance().RegisterView(Grid->Listing(), [this] { Reload(); }, TViewOptions{voFilterRowVisible});
    }
    // Runs before the base class deletes the child widgets, so Grid and its listing are still
    // alive here. It also drops the callback that captures this form.
    ~TFormWithListing() override { TcxGridManager::GetInstance().UnRegisterView(Grid->Listing()); }

    void Reload()
    {
        // Counted so that a test can tell whether an action reloaded the listing, and how often.
        ++Reloads;
        Grid->Open(TcxGridManager::GetInstance().getSQL(Grid->Listing()));
    }

    TGridView *Grid;
    IQueryPtr Query;
    int Reloads = 0;
};

class GridViewTest : public GridDbTest {
protected:
    void SetUp() override
    {
        GridDbTest::SetUp();
        // The dates come in two pairs, so sorting by DATA leaves ties for a second sort column to
        // settle. The values add up to 1334.49, or 1299.99 without CAIXA.
        Insert(1, QStringLiteral("BANCO DO BRASIL S.A."), 1000, QDate(2024, 2, 1));
        Insert(2, QStringLiteral("BRADESCO S.A."), 200, QDate(2024, 2, 1));
        Insert(3, QStringLiteral("CAIXA ECONÔMICA FEDERAL"), 34.50, QDate(2024, 3, 15));
        Insert(4, QStringLiteral("BANCO DO NORDESTE"), 99.99, QDate(2024, 3, 15));
        Form = std::make_unique<TFormWithListing>(Connection());
        Form->show();
        Form->Reload();
        EXPECT_TRUE(WaitLoaded());
    }
    void TearDown() override
    {
        // The form goes first, because its query uses the connection of the database closed next.
        Form.reset();
        GridDbTest::TearDown();
    }
    // True once the row count is known, at least one page is loaded and the manager has nothing on
    // the way. Each of the two waits has its own limit of 10 seconds, and the second is skipped if
    // the first fails.
    bool WaitLoaded()
    {
        return QTest::qWaitFor([this] { return Model()->CountKnown() && !Model()->LoadedPages().isEmpty(); }, 10000) &&
               WaitForManager(*Form->Grid->Listing());
    }
    TListingModel *Model() { return Form->Grid->Model(); }
    // The NOME column from top to bottom, which shows both the filtering and the order of the
    // listing.
    QStringList Names()
    {
        QStringList names;
        for (int r = 0; r < Model()->rowCount(); ++r)
            names << Model()->data(Model()->index(r, 1)).toString();
        return names;
    }
    // A point in the header viewport, 20 pixels into the column and halfway down its caption. The
    // band height is added because the band strip lies above the captions and does not sort.
    QPoint CaptionPoint(int column)
    {
        TGridHeader *header = Form->Grid->Header();
        return QPoint(header->sectionViewportPosition(column) + 20, header->BandHeight() + header->CaptionHeight() / 2);
    }

    std::unique_ptr<TFormWithListing> Form;
};

} // namespace

TEST_F(GridViewTest, FilterRowAppliesHalfASecondAfterTheLastKey)
{
    EXPECT_EQ(Form->Grid->Listing()->Key(), "FCadBancos.view");
    QLineEdit *nome = Form->Grid->Header()->FilterEditor(1);
    ASSERT_TRUE(nome);
    EXPECT_EQ(nome->objectName(), "filterRow_viewNOME");
    const int reloads = Form->Reloads;
    QTest::keyClicks(nome, QStringLiteral("BANCO%"));
    EXPECT_EQ(Form->Reloads, reloads); // nothing yet: the filter waits for the typing to stop
    EXPECT_TRUE(Form->Grid->Header()->FilterDelay().isActive());
    EXPECT_EQ(Form->Grid->Header()->FilterDelay().interval(), 500);
    EXPECT_TRUE(Form->Grid->Header()->FilterDelay().isSingleShot());
    // Six keys typed in a row end in a single reload, not one for each key.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Reloads == reloads + 1; }, 2000));
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names(), (QStringList{"BANCO DO BRASIL S.A.", "BANCO DO NORDESTE"}));

    // A date typed under a date column lists that day; a bad one is marked and changes nothing.
    QLineEdit *data = Form->Grid->Header()->FilterEditor(2);
    QTest::keyClicks(data, QStringLiteral("15/03/2024"));
    QTest::keyClick(data, Qt::Key_Return); // Enter applies at once
    ASSERT_TRUE(WaitLoaded());
    // The NOME filter typed earlier still holds. CAIXA ECONÔMICA FEDERAL has the same date but
    // does not start with BANCO, so one row remains.
    EXPECT_EQ(Names(), (QStringList{"BANCO DO NORDESTE"}));
    data->clear();
    QTest::keyClicks(data, QStringLiteral("99/99"));
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_EQ(data->toolTip(), "\"99/99\" não é uma data válida.");
    ASSERT_TRUE(WaitLoaded());
    // Still one row: the bad text left the earlier date filter in force. Had the filter been
    // emptied, BANCO DO BRASIL would be listed again.
    EXPECT_EQ(Names(), (QStringList{"BANCO DO NORDESTE"}));
}

TEST_F(GridViewTest, HeaderClicksSortAddAndRemoveColumns)
{
    TListingView *listing = Form->Grid->Listing();
    QWidget *header = Form->Grid->Header()->viewport();
    // A plain click sorts by DATA alone. A click with Shift adds NOME as the second sort column,
    // and the next one with Shift turns it to descending.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, CaptionPoint(2));
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, CaptionPoint(1));
    EXPECT_EQ(TcxGridManager::GetInstance().getSQL_OrderBy(listing), "DATA, NOME");
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, CaptionPoint(1));
    EXPECT_EQ(TcxGridManager::GetInstance().getSQL_OrderBy(listing), "DATA, NOME DESC");
    // With more than one sort column the caption carries the column's place in the order; with one
    // left, as further down, the number goes.
    EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "2 : NOME");
    ASSERT_TRUE(WaitLoaded());
    // 1 February comes first, then 15 March. Within each day the names run backwards, so BRADESCO
    // precedes BANCO DO BRASIL and CAIXA precedes BANCO DO NORDESTE.
    EXPECT_EQ(Names(), (QStringList{"BRADESCO S.A.", "BANCO DO BRASIL S.A.", "CAIXA ECONÔMICA FEDERAL", "BANCO DO NORDESTE"}));
    // A click with Ctrl takes the column out of the sort and leaves the others as they were.
    QTest::mouseClick(header, Qt::LeftButton, Qt::ControlModifier, CaptionPoint(2));
    EXPECT_EQ(TcxGridManager::GetInstance().getSQL_OrderBy(listing), "NOME DESC");
    EXPECT_EQ(Model()->headerData(1, Qt::Horizontal).toString(), "NOME");
    // The band strip does not sort.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(CaptionPoint(0).x(), 3));
    EXPECT_EQ(TcxGridManager::GetInstance().getSQL_OrderBy(listing), "NOME DESC");
}

TEST_F(GridViewTest, NavigatorAndLocate)
{
    // No row is current yet, which the navigator shows as 0. Its numbers start at 1 while
    // CurrentRow starts at 0, so row 2 reads "Registro 3".
    EXPECT_EQ(Form->Grid->NavigatorInfo(), "Registro 0 de 4");
    Form->Grid->Locate(QStringLiteral("ID"), 3);
    // Locate does not have to finish before it returns, so the row is waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form->Grid->CurrentRow() == 2; }, 5000));
    EXPECT_EQ(Form->Grid->NavigatorInfo(), "Registro 3 de 4");
    QTest::mouseClick(Form->Grid->findChild<QToolButton *>(QStringLiteral("btnLast")), Qt::LeftButton);
    EXPECT_EQ(Form->Grid->CurrentRow(), 3);
    QTest::mouseClick(Form->Grid->findChild<QToolButton *>(QStringLiteral("btnFirst")), Qt::LeftButton);
    EXPECT_EQ(Form->Grid->NavigatorInfo(), "Registro 1 de 4");
}

TEST_F(GridViewTest, ListingWithFilterRowSortBandsAndFooterRendersToPng)
{
    TListingView *listing = Form->Grid->Listing();
    TcxGridManager &manager = TcxGridManager::GetInstance();
    manager.AddOrder(listing, {{QStringLiteral("viewDATA"), odDescending}, {QStringLiteral("viewNOME"), odAscending}});
    manager.AddSummary(listing, {{QStringLiteral("viewVALOR"), skSum}, {QStringLiteral("viewID"), skCount}});
    listing->SetFilterRowText(1, QStringLiteral("B%"));
    // Puts the text in the editor as well, so that the picture shows the filter being applied.
    Form->Grid->Header()->FilterEditor(1)->setText(QStringLiteral("B%"));
    ASSERT_TRUE(WaitLoaded());
    // B% leaves out CAIXA: 1000 + 200 + 99.99 = 1299.99 over three rows. Texts takes the column
    // number and gives one text per total.
    EXPECT_EQ(Form->Grid->Footer()->Texts(3), QStringList{"SOMA = 1.299,99"});
    EXPECT_EQ(Form->Grid->Footer()->Texts(0), QStringList{"QTD = 3"});
    EXPECT_TRUE(Form->Grid->Footer()->isVisible());
    Form->Grid->SetCurrentRow(0);
    // Lets pending layout and paint events run before the picture is taken.
    QTest::qWait(20);
    const QString path = TestPicturePath(QStringLiteral("tarvik-grid-listing.png"));
    ASSERT_TRUE(Form->grab().save(path));
    std::cout << "listing picture: " << path.toStdString() << std::endl;
}

TEST_F(GridViewTest, ReopenedListingKeepsItsCurrentRow)
{
    Form->Grid->SetCurrentRow(2);
    Form->Reload();
    EXPECT_EQ(Form->Grid->CurrentRow(), -1); // the rows are on their way
    ASSERT_TRUE(WaitLoaded());
    // The row is kept by its position across the reload and becomes current again once the rows
    // are there.
    EXPECT_EQ(Form->Grid->CurrentRow(), 2);
    EXPECT_EQ(Form->Grid->NavigatorInfo(), "Registro 3 de 4");
    // Fewer rows than the row kept: the last one.
    TcxGridManager::GetInstance().AddFilter(Form->Grid->Listing(), QStringLiteral("ID"), 2, toMenorIgual);
    Form->Reload();
    ASSERT_TRUE(WaitLoaded());
    // Row 2 was kept, but the filter ID <= 2 leaves only rows 0 and 1, so row 1 becomes current
    // and reads "Registro 2".
    EXPECT_EQ(Form->Grid->NavigatorInfo(), "Registro 2 de 2");
}

TEST_F(GridViewTest, FooterTotalAddedToANarrowColumnIsShownWhole)
{
    TGridView *grid = Form->Grid;
    // Too narrow for the total on purpose; the check against 110 below proves the column really
    // had to grow.
    grid->Table()->setColumnWidth(3, 110);
    TViewManager *manager = TcxGridManager::GetInstance().ViewManager(grid->Listing());
    manager->ToggleSummary(3, skSum);
    // The total is read off this thread: the footer shows nothing until it comes.
    EXPECT_EQ(grid->Footer()->Texts(3), QStringList{QString()});
    ASSERT_TRUE(WaitForManager(*grid->Listing()));
    // 1000 + 200 + 34.50 + 99.99 = 1334.49.
    EXPECT_EQ(grid->Footer()->Texts(3), QStringList{"SOMA = 1.334,49"});
    EXPECT_GE(grid->Table()->columnWidth(3), grid->Footer()->TextWidth(3));
    EXPECT_GT(grid->Footer()->TextWidth(3), 110);
    // The width stays when the columns are laid out again.
    grid->Listing()->SetColumnVisible(0, false);
    EXPECT_GE(grid->Table()->columnWidth(3), grid->Footer()->TextWidth(3));
    grid->Listing()->SetColumnVisible(0, true);
    QTest::qWait(20);
    ASSERT_TRUE(Form->grab().save(TestPicturePath(QStringLiteral("tarvik-grid-footer-fit.png"))));
}

TEST_F(GridViewTest, CaptionIsElidedBeforeItsSortMarkAndDropDown)
{
    TGridView *grid = Form->Grid;
    TGridHeader *header = grid->Header();
    grid->Listing()->HeaderClicked(1, Qt::NoModifier); // NOME sorted: the sort mark shows
    ASSERT_TRUE(WaitLoaded());
    // Narrow enough that the caption, the sort mark and the button cannot all fit, which forces
    // the caption to be cut.
    grid->Table()->setColumnWidth(1, 60);
    const QRect caption = header->CaptionTextRect(1);
    const QRect dropDown = header->DropDownRect(1);
    EXPECT_LE(caption.right(), dropDown.left() - 12); // left of the sort mark, which is left of the button
    // 0x2026 is the ellipsis character that ends a shortened text.
    EXPECT_TRUE(header->DisplayedCaption(1).endsWith(QChar(0x2026))) << header->DisplayedCaption(1).toStdString();
    EXPECT_LE(header->fontMetrics().horizontalAdvance(header->DisplayedCaption(1)), caption.width());
    // An unsorted column has only the button to keep clear of.
    EXPECT_LE(header->CaptionTextRect(2).right(), header->DropDownRect(2).left() - 2);
    // BestFit must make room for the caption with its marks and for the cells. CAIXA ECONÔMICA
    // FEDERAL, the longest name, stands in row 3 because the listing is sorted by NOME.
    grid->BestFit(1);
    EXPECT_EQ(header->DisplayedCaption(1), "NOME");
    EXPECT_GE(grid->Table()->columnWidth(1), header->CaptionWidth(1));
    // The cells shown fit too.
    EXPECT_GE(grid->Table()->columnWidth(1),
              QFontMetrics(Model()->data(Model()->index(3, 1), Qt::FontRole).value<QFont>()).horizontalAdvance("CAIXA ECONÔMICA FEDERAL"));
    QTest::qWait(20);
    ASSERT_TRUE(grid->grab().save(TestPicturePath(QStringLiteral("tarvik-grid-header.png"))));
}

TEST_F(GridViewTest, ValueListComesOffThisThreadAndFiltersByTheValueChosen)
{
    TGridView *grid = Form->Grid;
    TValueListPopup *popup = grid->ShowValueList(1, Form->mapToGlobal(QPoint(100, 40)));
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->objectName(), "valueList");
    // The popup opens at once and shows a waiting line until its values arrive.
    EXPECT_FALSE(popup->Loaded());
    EXPECT_EQ(popup->List()->model()->index(1, 0).data().toString(), "Carregando...");
    ASSERT_TRUE(QTest::qWaitFor([&] { return popup->Loaded(); }, 10000));
    QStringList texts;
    for (int r = 0; r < popup->List()->model()->rowCount(); ++r)
        texts << popup->List()->model()->index(r, 0).data().toString();
    EXPECT_EQ(texts, (QStringList{"(Todos)", "BANCO DO BRASIL S.A.", "BANCO DO NORDESTE", "BRADESCO S.A.", "CAIXA ECONÔMICA FEDERAL"}));
    popup->Choose(3);
    ASSERT_TRUE(WaitLoaded());
    EXPECT_EQ(Names(), QStringList{"BRADESCO S.A."});
    EXPECT_EQ(grid->ValueListPopup(), nullptr); // closed (and gone) once chosen

    // A newer drop-down takes the place of one still open: the values of its column show.
    TValueListPopup *first = grid->ShowValueList(1, Form->mapToGlobal(QPoint(100, 40)));
    // Held by a QPointer because a popup can be deleted when it closes. The wait below then ends
    // early, and the check after it reports the loss instead of reading a dead object.
    QPointer<TValueListPopup> second = grid->ShowValueList(3, Form->mapToGlobal(QPoint(300, 40)));
    // The open popup is used again for the new column, so both calls give the same object.
    EXPECT_EQ(second, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second || second->Loaded(); }, 10000));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->List()->model()->rowCount(), 2);
    EXPECT_EQ(second->List()->model()->index(1, 0).data().toString(), "200,00");
    second->close();
}
