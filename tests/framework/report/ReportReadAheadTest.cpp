// Texts that print what only the finished run knows (page counts, a group's total in its header):
// laid out once and written in at the end, or laid out twice where they could move something
// (a growing text, a band cut across pages). Either way every page shows the right numbers.

#include "ReportTestSupport.h"
#include "TestHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A listing grouped by GRUPO: the page header prints "Página n de m", each group header the
// group's total, each row its text and "n/m".
std::shared_ptr<TReportTemplate> listing(bool headerGrows, bool rowsSplit)
{
    QJsonObject json = QJsonDocument::fromJson(R"({ "format": 1, "name": "adiante",
        "datasets": [ { "name": "Itens", "fields": ["GRUPO", "VALOR", "TEXTO"] } ],
        "pages": [ { "name": "P", "margins": 10,
          "pageHeader": { "name": "Cab", "height": 6, "objects": [
            { "name": "Paginas", "left": 0, "top": 0, "width": 60, "height": 5, "text": "Página [Page] de [TotalPages]" } ] },
          "data": [ { "name": "Linha", "dataset": "Itens", "height": 6, "objects": [
              { "name": "Texto", "left": 0, "top": 0, "width": 150, "height": 6, "text": "[Itens.TEXTO]" },
              { "name": "Marca", "left": 150, "top": 0, "width": 40, "height": 5, "text": "[Page]/[TotalPages]" } ],
            "groups": [ { "name": "G", "condition": "Itens.GRUPO",
              "header": { "name": "GCab", "height": 6, "objects": [
                { "name": "Total", "left": 0, "top": 0, "width": 150, "height": 5,
                  "text": "Grupo [Itens.GRUPO]: [SUM(Itens.VALOR)]" } ] } } ] } ] } ] })")
                           .object();
    QJsonObject page = json["pages"].toArray()[0].toObject();
    if (headerGrows) {
        QJsonObject header = page["pageHeader"].toObject();
        header["stretch"] = true;
        QJsonArray objects = header["objects"].toArray();
        QJsonObject count = objects[0].toObject();
        count["grow"] = true;
        objects[0] = count;
        header["objects"] = objects;
        page["pageHeader"] = header;
    }
    if (rowsSplit) {
        QJsonArray data = page["data"].toArray();
        QJsonObject row = data[0].toObject();
        row["stretch"] = true;
        row["split"] = true;
        QJsonArray objects = row["objects"].toArray();
        QJsonObject text = objects[0].toObject();
        text["grow"] = true;
        objects[0] = text;
        row["objects"] = objects;
        data[0] = row;
        page["data"] = data;
    }
    json["pages"] = QJsonArray{page};
    return TReportTemplate::FromJson(json, QStringLiteral("reports/adiante.json"));
}

TReportRows rows(bool oneLongRow)
{
    TReportRows rows{{"GRUPO", "VALOR", "TEXTO"}, {}};
    for (int i = 0; i < 150; ++i) {
        QString text = QStringLiteral("Linha %1").arg(i + 1);
        if (oneLongRow && i == 40) // taller than a page: cut across three
            for (int line = 0; line < 130; ++line)
                text += QStringLiteral("\nContinuação %1").arg(line + 1);
        rows.Rows << QVector<QVariant>{i < 100 ? QStringLiteral("A") : QStringLiteral("B"), i + 1, text};
    }
    return rows;
}

} // namespace

TEST(ReportReadAhead, PageCountsAndLeadingTotalsAreRightWhetherLaidOutOnceOrTwice)
{
    const struct {
        const char *name;
        bool headerGrows, rowsSplit;
    } cases[] = {
        {"fixed bands: one layout", false, false},
        {"page count in a growing text: two passes", true, false},
        {"row with a page count cut across pages: two passes", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TReport report(listing(c.headerGrows, c.rowsSplit));
        report.SetRows(QStringLiteral("Itens"), rows(c.rowsSplit));
        const auto prepared = report.Prepare();
        const int pages = prepared->PageCount();
        ASSERT_GE(pages, c.rowsSplit ? 6 : 3);
        bool sawGroupA = false, sawGroupB = false;
        for (int page = 0; page < pages; ++page) {
            const QStringList texts = prepared->PageTexts(page);
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts.front(), QStringLiteral("Página %1 de %2").arg(page + 1).arg(pages));
            for (const QString &text : texts) {
                // A row's mark carries the page its row started on: the rest of a row cut at
                // a page's end still shows it.
                if (text.contains(QLatin1Char('/')) && !c.rowsSplit)
                    EXPECT_EQ(text, QStringLiteral("%1/%2").arg(page + 1).arg(pages));
                if (text.contains(QLatin1Char('/')))
                    EXPECT_EQ(text.section(QLatin1Char('/'), 1), QString::number(pages)) << text.toStdString();
                // 1 + ... + 100 and 101 + ... + 150
                if (text.startsWith(QLatin1String("Grupo A"))) {
                    EXPECT_EQ(text, QStringLiteral("Grupo A: 5050"));
                    sawGroupA = true;
                }
                if (text.startsWith(QLatin1String("Grupo B"))) {
                    EXPECT_EQ(text, QStringLiteral("Grupo B: 6275"));
                    sawGroupB = true;
                }
            }
        }
        EXPECT_TRUE(sawGroupA && sawGroupB);
    }
}

TEST(ReportReadAhead, TextGivenByTheCallerPrintsAsGivenAndTheRestStillCounts)
{
    TReport report(listing(false, false));
    report.SetRows(QStringLiteral("Itens"), rows(false));
    report.SetObjectText(QStringLiteral("Paginas"), QStringLiteral("Cópia"));
    const auto prepared = report.Prepare();
    ASSERT_GE(prepared->PageCount(), 3);
    const QStringList last = prepared->PageTexts(prepared->PageCount() - 1);
    EXPECT_EQ(last.front(), QStringLiteral("Cópia"));
    EXPECT_TRUE(last.contains(QStringLiteral("%1/%1").arg(prepared->PageCount())));
}
