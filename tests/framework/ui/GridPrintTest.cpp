/*
 * Tests the path from a grid's listing to a printed report, over a bank table filled with
 * generated rows. The fixture builds a form with a grid, registers the listing with the grid
 * manager and installs a print header with fixed facts. A test generates rows, calls Reload so the
 * model opens the manager's SQL, reads the rows with a TListingReader and may hand them to
 * TGridPrint::Prepare, whose PDF is turned back into text. Reads are asynchronous, so the tests
 * wait on an optional that the done callback fills.
 */
#include "GridTestSupport.h"
#include "Tarvik.Report.Prepared.h"
#include "Tarvik.UI.GridPrint.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingReader.h"
#include "uCxGridManager.h"

#include <QBuffer>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace Tarvik;

namespace {

class GridPrintTest : public GridDbTest {
protected:
    void SetUp() override
    {
        GridDbTest::SetUp();
        Form = std::make_unique<QMainWindow>();
        Form->setObjectName(QStringLiteral("FImpressao"));
        Grid = new TGridView(Form.get());
        Form->setCentralWidget(Grid);
        Grid->Listing()->setObjectName(QStringLiteral("view"));
        Grid->AddColumn({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
        Grid->AddColumn({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 220});
        Grid->AddColumn({QStringLiteral("viewVALOR"), QStringLiteral("VALOR"), QStringLiteral("VALOR"), -1, 120,
                         QStringLiteral("#,0.00"), TFieldKind::fkNumeric});
        Query = TFireDacQuery::New(Connection());
        Query->SQL() << QStringLiteral("select * from tc_banco");
        Grid->Listing()->SetDataSet(Query);
        // The reload callback captures this fixture, so the view must be unregistered before the
        // grid goes.
        TcxGridManager::GetInstance().RegisterView(Grid->Listing(), [this] { Reload(); });
        // The provider is shared by the whole process; the call returns the one it replaces, kept
        // so TearDown can put it back. The date and time are fixed because the tests compare
        // printed text.
        PreviousProvider = TGridPrint::SetHeaderProvider([] {
            TPrintHeaderFacts facts;
            facts.Empresa = QStringLiteral("MUNICÍPIO DE SÃO JOÃO");
            facts.CnpjFormatado = QStringLiteral("11.222.333/0001-81");
            facts.Usuario = QStringLiteral("ADMIN");
            facts.DataHora = QDateTime(QDate(2026, 12, 16), QTime(9, 5, 7));
            // A PNG logo: any picture format prints.
            QImage logo(120, 80, QImage::Format_RGB32);
            logo.fill(QColor(58, 110, 165));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            logo.save(&buffer, "PNG");
            facts.Logomarca = QImage::fromData(bytes, "PNG");
            return facts;
        });
    }
    // The order matters: the listing must still exist when it is unregistered, resetting Form
    // deletes the grid, and the database goes last because the grid's query uses its connection.
    void TearDown() override
    {
        TGridPrint::SetHeaderProvider(PreviousProvider);
        TcxGridManager::GetInstance().UnRegisterView(Grid->Listing());
        Form.reset();
        GridDbTest::TearDown();
    }
    void Reload()
    {
        TListingModel *model = Grid->Model();
        // The spy is attached before Open so that the signal cannot slip by between opening and
        // waiting.
        QSignalSpy count(model, &TListingModel::countLoaded);
        Grid->Open(TcxGridManager::GetInstance().getSQL(Grid->Listing()));
        count.wait(10000);
        WaitForManager(*Grid->Listing()); // the footer's totals come off this thread
    }

    // Every row of the grid's listing, as the print reads them.
    TListingRows ReadGrid()
    {
        // The callback shares ownership of the result, so a delivery after the wait has timed out
        // still writes to live memory. The optional tells a read not yet delivered from one that
        // delivered no rows.
        auto rows = std::make_shared<std::optional<TListingRows>>();
        EXPECT_TRUE(TListingReader::ReadGrid(*Grid, QStringLiteral("Impressão"), [rows](const TListingRows &r) { *rows = r; }));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows->has_value(); }, 20000));
        return rows->value_or(TListingRows());
    }
    // Reads with a reader of its own; answers what its done got.
    static TListingRows Read(TListingReader &reader, const TListingSql &sql, const QStringList &fields,
                             const TListingReader::TProgress &progress = {})
    {
        auto rows = std::make_shared<std::optional<TListingRows>>();
        // The reader belongs to the caller and has to live until the wait ends. The progress
        // callback returns true to go on and false to stop the read.
        EXPECT_TRUE(reader.Start(sql, fields, [rows](const TListingRows &r) { *rows = r; }, progress));
        EXPECT_TRUE(QTest::qWaitFor([&] { return rows->has_value(); }, 20000));
        return rows->value_or(TListingRows());
    }

    std::unique_ptr<QMainWindow> Form;
    // Owned by Form; the pointer dangles once Form is reset.
    TGridView *Grid = nullptr;
    IQueryPtr Query;
    TPrintHeaderProvider PreviousProvider;
};

// Runs the pdftotext tool, which must be on the path: -layout keeps the placing of the text on the
// page and the final "-" sends it to standard output. If the tool does not start, the result is
// empty and the caller's text checks fail.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

TEST_F(GridPrintTest, PrintedListingCarriesTheHeaderAndEveryFilteredRowInOrder)
{
    Generate(90);
    // The filter keeps IDs 1 to 80 of the 90 rows. VALOR equals ID, so the sum is 80 * 81 / 2 =
    // 3240, printed as "3.240,00".
    TcxGridManager::GetInstance().AddFilter(Grid->Listing(), QStringLiteral("ID"), 80, toMenorIgual);
    Grid->Listing()->SetSortOrder(0, odDescending);
    TcxGridManager::GetInstance().AddSummary(Grid->Listing(), {RSummaryInfo(QStringLiteral("viewVALOR"), skSum)});
    Reload();
    ASSERT_EQ(Grid->Model()->rowCount(), 80);

    const TListingRows rows = ReadGrid();
    ASSERT_EQ(rows.Rows.size(), 80);
    const auto prepared = TGridPrint::Prepare(*Grid, rows);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(prepared->PageCount(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    prepared->WritePdf(pdf);
    const QString text = pdfText(pdf);
    for (const QString &line : {QStringLiteral("EMPRESA: MUNICÍPIO DE SÃO JOÃO"), QStringLiteral("CNPJ: 11.222.333/0001-81"),
                                QStringLiteral("Usuário: ADMIN"), QStringLiteral("Impresso em: 16/12/2026 às 09:05:07"),
                                QStringLiteral("Página: 1 de 2"), QStringLiteral("Página: 2 de 2"),
                                QStringLiteral("Título do relatório"), QStringLiteral("SOMA = 3.240,00"),
                                QStringLiteral("NOME 000080"), QStringLiteral("NOME 000001"), QStringLiteral("Tributos Municipais")})
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("NOME 000081")));
    // Row 80 was found above, so its index is not -1; a missing row 79 would give -1 and fail
    // here. Row 80 first proves the descending order.
    EXPECT_LT(text.indexOf(QStringLiteral("NOME 000080")), text.indexOf(QStringLiteral("NOME 000079")));

    // Printing again gives the same lines, not doubled ones.
    const auto again = TGridPrint::Prepare(*Grid, ReadGrid());
    ASSERT_EQ(again->PageCount(), 2);
    // Equal only because the header provider gives a fixed time; a running clock would change the
    // "Impresso em" line.
    EXPECT_EQ(again->PageTexts(0), prepared->PageTexts(0));
    EXPECT_EQ(prepared->PageTexts(0).count(QStringLiteral("Usuário: ADMIN")), 1);

    // For looking at it.
    QFile::remove(QStringLiteral("/tmp/tarvik-grid-print.pdf"));
    // QFile::copy refuses to overwrite, hence the removal just before.
    QFile::copy(pdf, QStringLiteral("/tmp/tarvik-grid-print.pdf"));
}

TEST_F(GridPrintTest, ReadingEveryRowReportsProgressAndStopsWhenAsked)
{
    Generate(2500);
    Reload();
    QStringList fields{QStringLiteral("ID"), QStringLiteral("NOME")};
    QList<int> progress;
    TListingReader reader;
    const TListingRows all = Read(reader, Grid->Model()->Sql(), fields, [&](int read, int total) {
        EXPECT_EQ(total, 2500);
        progress << read;
        return true;
    });
    EXPECT_FALSE(all.Cancelled);
    ASSERT_EQ(all.Rows.size(), 2500);
    // Values stand in the order of the fields asked for: 0 is ID, 1 is NOME.
    EXPECT_EQ(all.Rows[2499].value(1).toString(), QStringLiteral("NOME 002500"));
    EXPECT_EQ(progress.last(), 2500);

    const TListingRows stopped = Read(reader, Grid->Model()->Sql(), fields, [](int, int) { return false; });
    // How many rows the worker read before it saw the stop depends on timing (an idle machine reads
    // all 2,500 before the first progress tick); what callers rely on is the cancelled mark.
    EXPECT_TRUE(stopped.Cancelled);
}

TEST_F(GridPrintTest, OneReadAtATimeAndClosingTheGridCancelsIt)
{
    // Enough rows that the read is still running when the later requests and the close arrive.
    Generate(30000);
    Reload();
    const QStringList fields{QStringLiteral("ID")};
    auto first = std::make_shared<std::optional<TListingRows>>();
    ASSERT_TRUE(Grid->Reader()->Start(Grid->Model()->Sql(), fields, [first](const TListingRows &r) { *first = r; }));
    // A second request (a second click on print or export) while the first reads starts nothing.
    bool secondDone = false;
    EXPECT_FALSE(Grid->Reader()->Start(Grid->Model()->Sql(), fields, [&](const TListingRows &) { secondDone = true; }));
    EXPECT_FALSE(TListingReader::ReadGrid(*Grid, QStringLiteral("Exportação"), [&](const TListingRows &) { secondDone = true; }));
    EXPECT_TRUE(Grid->Reader()->Reading());

    // The window of the grid closes: the read stops between two blocks.
    Form->show();
    Form->close();
    // A read cancelled by closing still calls its done, with the cancelled mark and the rows read
    // so far.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first->has_value(); }, 20000));
    EXPECT_TRUE((*first)->Cancelled);
    EXPECT_LT((*first)->Rows.size(), 30000);
    EXPECT_FALSE(Grid->Reader()->Reading());
    EXPECT_FALSE(secondDone);

    // The grid destroyed while it reads: the read stops and nothing is delivered to it.
    bool delivered = false;
    ASSERT_TRUE(Grid->Reader()->Start(Grid->Model()->Sql(), fields, [&](const TListingRows &) { delivered = true; }));
    TcxGridManager::GetInstance().UnRegisterView(Grid->Listing());
    Form.reset();
    // Runs the event loop for a while, so a delivery already queued would show up.
    QTest::qWait(100);
    EXPECT_FALSE(delivered);
    Form = std::make_unique<QMainWindow>(); // for TearDown
    // TearDown asks Grid for its listing, so Grid must point to a live grid again, though this one
    // was never registered.
    Grid = new TGridView(Form.get());
}
