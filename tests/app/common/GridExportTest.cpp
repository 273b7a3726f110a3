/*
 * Checks that exporting a paged grid writes all rows of its filtered and sorted statement,
 * including pages the grid has not loaded. The test fills a table, opens the grid with the SQL
 * built by TcxGridManager, and exports through scripted answers to the dialogs. It then unpacks
 * the sheet from the xlsx file, which is a zip archive, and compares the ids found in column A.
 * Opening and exporting both finish later than the call that starts them, so each is waited for.
 */
#include "../../framework/ui/GridTestSupport.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UDialogUtils.h"
#include "uCxGridManager.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <zip.h>

using namespace Tarvik;

namespace {

// Returns empty bytes when the archive does not open or has no such sheet, so the caller's size
// check is what fails.
QByteArray sheetXml(const QString &file)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray content;
    zip_stat_t st;
    if (zip_stat(z, "xl/worksheets/sheet1.xml", 0, &st) == 0)
        if (zip_file_t *f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0)) {
            content.resize(qsizetype(st.size));
            zip_fread(f, content.data(), st.size);
            zip_fclose(f);
        }
    zip_close(z);
    return content;
}

// The numbers of column A below the title row, in order.
QList<int> firstColumn(const QString &file)
{
    QList<int> values;
    QXmlStreamReader xml(sheetXml(file));
    bool inA = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("c")) {
            // The flag set here applies to the value element that follows inside the cell. The
            // test on the first letter alone would also accept column AA, so it suits sheets of up
            // to 26 columns.
            const QString ref = xml.attributes().value(QLatin1String("r")).toString();
            inA = ref.startsWith(QLatin1Char('A')) && ref != QLatin1String("A1");
        } else if (xml.name() == QLatin1String("v") && inA) {
            values << xml.readElementText().toInt();
        }
    }
    return values;
}

} // namespace

class GridExportTest : public GridDbTest {};

TEST_F(GridExportTest, FilteredListingWritesEveryRowOfItsStatementNotOnlyTheLoadedPages)
{
    Generate(6000);
    QMainWindow form;
    form.setObjectName(QStringLiteral("FExportacao"));
    auto *grid = new TGridView(&form);
    form.setCentralWidget(grid);
    grid->Listing()->setObjectName(QStringLiteral("view"));
    grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
    grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
    grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 100,
                     QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
    auto query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("select * from tc_banco");
    grid->Listing()->SetDataSet(query);
    TcxGridManager &manager = TcxGridManager::GetInstance();
    const auto reload = [&] {
        // The spy is created before Open so that the signal cannot slip by before the wait begins.
        QSignalSpy count(grid->Model(), &TListingModel::countLoaded);
        grid->Open(manager.getSQL(grid->Listing()));
        count.wait(10000);
    };
    manager.RegisterView(grid->Listing(), reload);
    // The filter is strict: of the ids 1 to 6000 it keeps 1001 to 6000, which are 5000 rows.
    // Sorted descending, they begin with 6000 and end with 1001.
    manager.AddFilter(grid->Listing(), QStringLiteral("ID"), 1000, toMaior);
    grid->Listing()->SetSortOrder(0, odDescending);
    reload();
    ASSERT_EQ(grid->Model()->rowCount(), 5000);
    // Guards the purpose of the test: with all rows in memory, an export of just the loaded ones
    // would pass too.
    EXPECT_LT(grid->Model()->LoadedRowCount(), 5000); // only some pages are in memory

    TScriptedUserInteraction ui;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bancos.xlsx"));
    // Both answers are queued before the export because its dialogs take them from the script. The
    // second one declines to open the file.
    ui.AnswerFile(file);
    ui.AnswerQuestion(false);
    TGridUtils::ExportarParaXLSX(grid, QStringLiteral("bancos"));
    // The rows are read off this thread; the file is written when they are all in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.Shown(TScriptedUserInteraction::TKind::Question).size() == 1u; }, 20000));
    const QList<int> ids = firstColumn(file);
    ASSERT_EQ(ids.size(), 5000);
    EXPECT_EQ(ids.first(), 6000);
    EXPECT_EQ(ids.last(), 1001);
    ASSERT_EQ(ui.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    // The manager is a single shared instance and outlives this grid, so the view and its reload
    // callback, which refers to locals, must be removed.
    manager.UnRegisterView(grid->Listing());
}
