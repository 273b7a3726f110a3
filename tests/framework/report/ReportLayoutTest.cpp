// The band engine end to end: templates in, pages and PDF out.

#include "ReportTestSupport.h"
#include "TestHelpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Tests run a named template through TReport: rows, variables and visibility go in by name,
// Prepare lays out the pages, and the result is checked by page count, texts or draw items.
// Settings on the report take effect at the next Prepare, so several tests change one report and
// prepare it again. Where the file itself matters, the prepared pages are written as PDF into a
// temporary folder and read back with command line tools.
TReportRows items(int count)
{
    // The first list names the columns and each row must give its values in that order. Row 3 is
    // 3, "Item número 3", 1003.5; a count of 0 leaves the columns with no rows.
    TReportRows rows{{QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"), QStringLiteral("VALOR")}, {}};
    for (int i = 1; i <= count; ++i)
        rows.Rows << QVector<QVariant>{i, QStringLiteral("Item número %1").arg(i), 1000.5 + i};
    return rows;
}

} // namespace

TEST(ReportLayout, TwoPageListingWritesPageCountsAndEmbedsEveryFont)
{
    TReport report(TestTemplate(QStringLiteral("listagem")));
    report.SetRows(QStringLiteral("Itens"), items(60));
    report.SetVariable(QStringLiteral("usuario"), QStringLiteral("maria"));
    auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 2);

    // The folder and the PDF in it are deleted when the test ends, so everything that reads the
    // file has to run before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
    prepared->WritePdf(pdf);
    KeepForViewing(pdf);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 1 de 2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Página: 2 de 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Usuário: maria")));
    // CODIGO 60 comes out padded to six digits. It belongs to the last row, so finding it shows
    // that the listing ran to its end.
    EXPECT_TRUE(text.contains(QStringLiteral("000060")));
    // 60 rows of 1000.5 + i: 60 * 1000.5 + 1830
    EXPECT_TRUE(text.contains(QStringLiteral("61.860,00")));

    // pdffonts prints two heading lines before its fonts. More than two lines therefore means at
    // least one font, and mid(2) starts at the first.
    const QStringList fonts = RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2) << fonts.join(QLatin1Char('\n')).toStdString();
    QStringList families;
    for (const QString &line : fonts.mid(2)) {
        // name type encoding emb sub uni object ID
        const QStringList columns = line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 5);
        // Columns are counted from the right because the type may hold a space, as in "CID
        // TrueType". The last five pieces are emb, sub, uni and the two numbers of the object ID,
        // so size - 5 is always emb.
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << line.toStdString();
        // An embedded subset has a prefix before its name, as in "ABCDEF+LiberationSans", which is
        // why the families are searched for within the joined names and not compared whole.
        families << columns[0];
    }
    const QString all = families.join(QLatin1Char(' '));
    for (const char *family : {"LiberationSans", "LiberationSerif", "LiberationMono"})
        EXPECT_TRUE(all.contains(QLatin1String(family))) << all.toStdString();
}

TEST(ReportLayout, HiddenPageIsLeftOutAndRestartedNumberingCountsItsOwnPages)
{
    TReport report(TestTemplate(QStringLiteral("paginas")));
    // With B hidden, A is alone in its numbering and prints 1/1. C prints 1/1 as well because its
    // numbering starts again, not because the report has one page.
    report.SetPageVisible(QStringLiteral("B"), false);
    auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 2);
    EXPECT_EQ(prepared->PageTexts(0), (QStringList{QStringLiteral("Página A"), QStringLiteral("1/1")}));
    EXPECT_EQ(prepared->PageTexts(1), (QStringList{QStringLiteral("Página C"), QStringLiteral("1/1")}));
    EXPECT_TRUE(prepared->Pages[1].Landscape);
    // Sizes are in millimetres and already turned: a landscape A4 page has the long side, 297, as
    // its width.
    EXPECT_DOUBLE_EQ(prepared->Pages[1].Size.width(), 297);

    report.SetPageVisible(QStringLiteral("B"), true);
    prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 3);
    // A and B now share one numbering of two pages, while C keeps its own. The total printed is
    // that of the run of pages, not the 3 of PageCount.
    EXPECT_EQ(prepared->PageTexts(0).last(), QStringLiteral("1/2"));
    EXPECT_EQ(prepared->PageTexts(1).last(), QStringLiteral("2/2"));
    EXPECT_EQ(prepared->PageTexts(2).last(), QStringLiteral("1/1"));
}

TEST(ReportLayout, StretchingTextSplitsAcrossPagesKeepingEveryLineOnceInOrder)
{
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QStringLiteral("Linha %1 do histórico").arg(i, 3, 10, QLatin1Char('0'));
    TReport report(TestTemplate(QStringLiteral("texto_longo")));
    report.SetVariable(QStringLiteral("texto"), lines.join(QLatin1Char('\n')));
    auto prepared = report.Prepare();
    EXPECT_GE(prepared->PageCount(), 3);
    QTemporaryDir dir;
    prepared->WritePdf(dir.filePath(QStringLiteral("texto_longo.pdf")));
    KeepForViewing(dir.filePath(QStringLiteral("texto_longo.pdf")));
    // The whole variable is one text object, yet each of its lines comes back as an entry of its
    // own. A line wrapped by too narrow an object would give two entries and fail here.
    EXPECT_EQ(AllTexts(*prepared), lines);
    for (int page = 0; page < prepared->PageCount(); ++page) {
        // Nothing printed below the bottom margin.
        for (const TDrawItem &item : prepared->Pages[page].Items)
            if (const auto *text = std::get_if<TDrawText>(&item))
                EXPECT_LT(text->Origin.y(), 297 - 15) << text->Text.toStdString();
    }
}

TEST(ReportLayout, GroupFootersSumTheirRowsAndTheSummaryCountsGroups)
{
    TReport report(TestTemplate(QStringLiteral("grupos")));
    const QStringList fields{QStringLiteral("GRUPO"), QStringLiteral("ITEM"), QStringLiteral("VALOR")};
    // The rows come already ordered by GRUPO. The null VALOR of b3 prints no text and adds nothing
    // to the sum, but its row is counted: group B gives 1 + 2 = 3,00 in 3 items.
    report.SetRows(QStringLiteral("Vendas"), Rows(fields, {{"A", "a1", 10.0}, {"A", "a2", 5.5},
                                                           {"B", "b1", 1.0}, {"B", "b2", 2.0}, {"B", "b3", QVariant()},
                                                           {"C", "c1", 100.0}}));
    auto prepared = report.Prepare();
    // The "previsto" in a group header is the sum of rows printed after it, 10 + 5.5 = 15,50 for
    // A. Row numbers run on from one group to the next, and the total is 15.5 + 3 + 100 = 118,50.
    const QStringList expected{
        QStringLiteral("Vendas por grupo"),
        QStringLiteral("Grupo A (previsto 15,50)"), QStringLiteral("1. a1"), QStringLiteral("10,00"),
        QStringLiteral("2. a2"), QStringLiteral("5,50"), QStringLiteral("Soma A: 15,50 em 2 itens"),
        QStringLiteral("Grupo B (previsto 3,00)"), QStringLiteral("3. b1"), QStringLiteral("1,00"),
        QStringLiteral("4. b2"), QStringLiteral("2,00"), QStringLiteral("5. b3"), QStringLiteral("Soma B: 3,00 em 3 itens"),
        QStringLiteral("Grupo C (previsto 100,00)"), QStringLiteral("6. c1"), QStringLiteral("100,00"),
        QStringLiteral("Soma C: 100,00 em 1 itens"),
        QStringLiteral("Total: 118,50 em 3 grupos")};
    EXPECT_EQ(AllTexts(*prepared), expected);

    // Without rows no group opens, so group headers and footers vanish while the title and the
    // summary still print, with zeros.
    report.SetRows(QStringLiteral("Vendas"), Rows(fields, {}));
    prepared = report.Prepare();
    EXPECT_EQ(AllTexts(*prepared), (QStringList{QStringLiteral("Vendas por grupo"),
                                                QStringLiteral("Total: 0,00 em 0 grupos")}));
}

TEST(ReportLayout, FragmentReadsTheDataSetItIsIncludedWith)
{
    TReport report(TestTemplate(QStringLiteral("com_fragmento")));
    report.SetRows(QStringLiteral("frDAM"), Rows({QStringLiteral("NOME")}, {{"José"}, {"Ana"}}));
    auto prepared = report.Prepare();
    QTemporaryDir dir;
    prepared->WritePdf(dir.filePath(QStringLiteral("com_fragmento.pdf")));
    KeepForViewing(dir.filePath(QStringLiteral("com_fragmento.pdf")));
    EXPECT_EQ(AllTexts(*prepared), (QStringList{QStringLiteral("Contribuinte: José"), QStringLiteral("Contribuinte: Ana")}));
    // The shadow is drawn before the frame's fill and lines.
    const auto &items = prepared->Pages[0].Items;
    // Taking front() of an empty list is undefined, so the test has to stop here if nothing was
    // drawn.
    ASSERT_FALSE(items.empty());
    EXPECT_TRUE(std::holds_alternative<TDrawFill>(items.front()));
}

TEST(ReportLayout, TwoColumnsFillTheFirstColumnThenTheSecond)
{
    TReport report(TestTemplate(QStringLiteral("colunas")));
    TReportRows rows{{QStringLiteral("NOME")}, {}};
    for (int i = 1; i <= 20; ++i)
        rows.Rows << QVector<QVariant>{QStringLiteral("Rua %1").arg(i)};
    report.SetRows(QStringLiteral("Ruas"), rows);
    auto prepared = report.Prepare();
    ASSERT_EQ(prepared->PageCount(), 2); // 8 rows a column, 16 a page
    QVector<double> lefts;
    for (const TDrawItem &item : prepared->Pages[0].Items)
        if (const auto *text = std::get_if<TDrawText>(&item))
            lefts << text->Origin.x();
    ASSERT_EQ(lefts.size(), 16);
    // Items come in drawing order, so index 7 is the eighth and last row of the first column and
    // index 8 opens the second. Were the columns filled row by row, index 7 would already be on
    // the right.
    EXPECT_LT(lefts[7], 20);
    EXPECT_GT(lefts[8], 105); // 10 + 85 + 10
    // The first page takes 16 of the 20 rows, so the second starts at row 17.
    EXPECT_EQ(prepared->PageTexts(1).first(), QStringLiteral("Rua 17"));
}

TEST(ReportLayout, ObjectTextAndVisibilitySetByCode)
{
    TReport report(TestTemplate(QStringLiteral("paginas")));
    // Brackets mark an expression in a template's text, but text set by code is printed as it
    // stands, brackets included.
    report.SetObjectText(QStringLiteral("TextoA"), QStringLiteral("Outro [texto]"));
    report.SetObjectVisible(QStringLiteral("NumeroC"), false);
    auto prepared = report.Prepare();
    EXPECT_EQ(prepared->PageTexts(0).first(), QStringLiteral("Outro [texto]"));
    EXPECT_EQ(prepared->PageTexts(2), QStringList{QStringLiteral("Página C")});
    // An unknown object or variable name is refused by the setter itself, before any Prepare, and
    // the message quotes the name.
    EXPECT_TRUE(messageOf<EReportRunError>([&] { report.SetObjectText(QStringLiteral("Nada"), QString()); })
                    .contains(QStringLiteral("\"Nada\"")));
    EXPECT_TRUE(messageOf<EReportRunError>([&] { report.SetVariable(QStringLiteral("nada"), 1); })
                    .contains(QStringLiteral("\"nada\"")));
}

TEST(ReportLayout, PreparingAgainLeavesAnEarlierPreparedReportAsItWas)
{
    TReport report(TestTemplate(QStringLiteral("listagem")));
    report.SetRows(QStringLiteral("Itens"), items(3));
    auto first = report.Prepare();
    report.SetRows(QStringLiteral("Itens"), items(100));
    auto second = report.Prepare();
    // The first result is looked at only after the second Prepare; checked earlier, it could not
    // show that the two share no pages.
    EXPECT_EQ(first->PageCount(), 1);
    EXPECT_EQ(second->PageCount(), 3);
}

TEST(ReportLayout, TemplatesAreFoundByNameInTheResources)
{
    auto reportTemplate = TReportTemplate::Load(QStringLiteral("grupos"));
    // Load takes the bare name, and Source keeps the path with folder and extension.
    EXPECT_EQ(reportTemplate->Source, QStringLiteral("reports/grupos.json"));
    EXPECT_TRUE(messageOf<EReportTemplateError>([] { TReportTemplate::Load(QStringLiteral("nenhum")); })
                    .contains(QStringLiteral("\"nenhum\"")));
}
