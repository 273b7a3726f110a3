// Behaviours bound in templates: the DAM copies, blank rows, watermark, visibility, page breaks on
// a change, separators and band filters, and the checks made when a template loads.

#include "ReportTestSupport.h"
#include "TestHelpers.h"
#include "TestPaths.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace Tarvik;

namespace {

// Pairs of copy number and recipient, so the number of copy n is at index (n - 1) * 2: copy 3 is
// at 4. The trailing space belongs to the drawn text, which captionsOf compares exactly.
const QString CaptionTexts[] = {QStringLiteral("1ª Via "), QStringLiteral("(Contribuinte)"), QStringLiteral("2ª Via "),
                                QStringLiteral("(Banco)"), QStringLiteral("3ª Via "), QStringLiteral("(Prefeitura)")};

// Gives the template as editable JSON, so a test can change a few keys and load the result with
// fromJson.
QJsonObject templateJson(const QString &name)
{
    QFile file(TestPath("templates") + QStringLiteral("/%1.json").arg(name));
    // EXPECT and not ASSERT, since a function that returns a value cannot use the fatal form; a
    // file that does not open is recorded as a failure and gives an empty object.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

std::shared_ptr<TReportTemplate> fromJson(const QJsonObject &json)
{
    // The second argument is the name that load errors start with, which
    // BindingsAreCheckedWhenTheTemplateLoads relies on.
    return TReportTemplate::FromJson(json, QStringLiteral("teste"), TestPath("templates"));
}

// Builds DAM rows that differ only in their number, in ID_DAM, the note and the payer's name, so a
// test can tell which row a text came from. Passing an empty bar code or PIX code leaves the other
// columns unchanged.
TReportRows damRows(int count, const QString &barCode = QStringLiteral("81690000000123456789012345678901234567890123"),
                    const QString &pix = QStringLiteral("00020126580014br.gov.bcb.pix"))
{
    // Values are matched to these names by position, so a new column needs its value at the same
    // place in the rows below.
    TReportRows rows{{"ID_DAM", "PARCELA_NUM", "PARCELA_QTD", "DATA_VENCIMENTO", "BASE_CALCULO_VALOR", "VALOR_TOTAL",
                      "OBSERVACAO", "CODIGO_BARRAS", "LINHA_DIGITAVEL", "PIX_QRCODE", "CONVENIO_BANCO_AGENCIA", "C_TIPO",
                      "C_CPF_CNPJ", "C_NOME", "C_ENDERECO", "C_ENDERECO_NUMERO", "C_BAIRRO", "C_CIDADE", "C_UF", "MULTA",
                      "JUROS", "MULTA_APLICADA"},
                     {}};
    for (int i = 1; i <= count; ++i)
        rows.Rows << QVector<QVariant>{1200 + i, 0, 1, QDate(2026, 12, 31), 1500.0, 1234.56,
                                       QStringLiteral("ISS sobre serviços prestados - nota %1").arg(i), barCode,
                                       QStringLiteral("81690000000-1 23456789012-3 45678901234-5 67890123456-7"), pix,
                                       QString(), QStringLiteral("F"), QStringLiteral("12345678909"),
                                       QStringLiteral("MARIA DA SILVA %1").arg(i), QStringLiteral("RUA DAS FLORES"),
                                       QStringLiteral("120"), QStringLiteral("CENTRO"), QStringLiteral("SANTA LUZIA"),
                                       QStringLiteral("MG"), 0, 0, 0};
    return rows;
}

TReportRows parametros()
{
    // UF_DESCRICAO carries its own preposition: the DAM heading reads ESTADO DE MINAS GERAIS.
    return TReportRows{{"NOME", "CNPJ", "SLOGAN_PREFEITO", "UF_DESCRICAO", "EXIBIR_MULTA_JUROS", "MULTA_DIARIA"},
                       {{QStringLiteral("PREFEITURA MUNICIPAL DE SANTA LUZIA"), QStringLiteral("12345678000195"),
                         QStringLiteral("Trabalho e transparência"), QStringLiteral("DE MINAS GERAIS"), QStringLiteral("S"), 0.33}}};
}

// Fills the DAM template from its three sources: dataset rows, the variable that chooses one sheet
// or separate sheets, and object texts set directly by code for the tax lines.
std::shared_ptr<const TPreparedReport> prepareDam(const std::shared_ptr<TReportTemplate> &reportTemplate, int rows,
                                                  bool separate)
{
    TReport report(reportTemplate);
    report.SetRows(QStringLiteral("frDAM"), damRows(rows));
    report.SetRows(QStringLiteral("frParametros"), parametros());
    report.SetVariable(QStringLiteral("vias_dam_separadas"), separate);
    report.SetObjectText(QStringLiteral("imposto1"), QStringLiteral("ISS"));
    report.SetObjectText(QStringLiteral("referencia1"), QStringLiteral("5,00 %"));
    report.SetObjectText(QStringLiteral("valor1"), QStringLiteral("1.234,56"));
    return report.Prepare();
}

// Lines drawn on a page with this pen style and length.
int linesOf(const TPreparedPage &page, Qt::PenStyle style, double length)
{
    // Cut lines and separators are recognised by pen style and length together; the length is a
    // computed double, hence the tolerance. Each match adds 1 to the count.
    int count = 0;
    for (const TDrawItem &item : page.Items)
        if (const auto *line = std::get_if<TDrawLine>(&item))
            count += line->Style == style && std::abs(line->Line.length() - length) < 0.01;
    return count;
}

int linesOf(const TPreparedReport &report, Qt::PenStyle style, double length)
{
    int count = 0;
    for (const TPreparedPage &page : report.Pages)
        count += linesOf(page, style, length);
    return count;
}

// The caption numbers (1, 2, 3) of a page, in drawing order.
QList<int> captionsOf(const TPreparedReport &report, int page)
{
    // Texts are taken in drawing order, so a result of 1, 2, 3 proves the order of the copies as
    // well as their presence.
    QList<int> captions;
    for (const QString &text : report.PageTexts(page))
        for (int n = 1; n <= 3; ++n)
            if (text == CaptionTexts[(n - 1) * 2])
                captions << n;
    return captions;
}

// Heights of the lines drawn with this pen width (the top of each), page by page.
QList<double> linesAt(const TPreparedPage &page, double width)
{
    // Takes y1 of each matching line whatever its direction, so a full frame gives four entries,
    // one per side.
    QList<double> tops;
    for (const TDrawItem &item : page.Items)
        if (const auto *line = std::get_if<TDrawLine>(&item))
            if (std::abs(line->Width - width) < 0.001)
                tops << line->Line.y1();
    return tops;
}

} // namespace

TEST(ReportBehaviour, DamCopiesOnOnePageCarryTheThreeCaptionsInOrderWithTwoCutLines)
{
    auto prepared = prepareDam(TestTemplate(QStringLiteral("dam")), 1, false);
    ASSERT_EQ(prepared->PageCount(), 1);
    EXPECT_EQ(captionsOf(*prepared, 0), (QList<int>{1, 2, 3}));
    // Three copies on one sheet need a cut only between neighbours, which makes two.
    EXPECT_EQ(linesOf(*prepared, Qt::DotLine, 182), 2);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dam_uma_folha.pdf"));
    prepared->WritePdf(pdf);
    KeepForViewing(pdf);
    // The line break in the pattern keeps a count such as 12 from matching as 1.
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString text = PdfText(pdf);
    // Each search starts just past the previous hit, so the six captions must follow one another
    // in the extracted text. A missing one gives -1, which is never greater than at - 1.
    qsizetype at = 0;
    for (const QString &caption : CaptionTexts) {
        const qsizetype next = text.indexOf(caption.trimmed(), at);
        ASSERT_GT(next, at - 1) << caption.toStdString() << "\n" << text.toStdString();
        at = next + 1;
    }
    // The parameters row, read outside any band that goes through it, and the revenue set by code.
    EXPECT_TRUE(text.contains(QStringLiteral("ESTADO DE MINAS GERAIS")));
    // The dataset holds the bare digits 12345678000195; the template adds the punctuation, as it
    // does for the payer's number below.
    EXPECT_TRUE(text.contains(QStringLiteral("CNPJ: 12.345.678/0001-95")));
    EXPECT_EQ(text.count(QStringLiteral("PREFEITURA MUNICIPAL DE SANTA LUZIA")), 6); // heading and place of payment
    // Once on each of the three copies.
    EXPECT_EQ(text.count(QStringLiteral("123.456.789-09")), 3);
    // Two on each copy: the row's VALOR_TOTAL of 1234.56 and the text given to valor1 both read
    // this way.
    EXPECT_EQ(text.count(QStringLiteral("1.234,56")), 6);
}

TEST(ReportBehaviour, DamCopiesOnSeparateSheetsAreThreePagesWithoutCutLines)
{
    auto prepared = prepareDam(TestTemplate(QStringLiteral("dam")), 1, true);
    ASSERT_EQ(prepared->PageCount(), 3);
    for (int page = 0; page < 3; ++page)
        EXPECT_EQ(captionsOf(*prepared, page), QList<int>{page + 1});
    // On separate sheets there is nothing to cut, so not one dotted line may remain.
    EXPECT_EQ(linesOf(*prepared, Qt::DotLine, 182), 0);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("dam_vias_separadas.pdf"));
    prepared->WritePdf(pdf);
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
}

TEST(ReportBehaviour, CopiesOfSeveralDamRowsAreCountedAcrossRows)
{
    // The invoice's DAM page: the copies band runs once per DAM of the invoice.
    QJsonObject json = templateJson(QStringLiteral("dam"));
    // Qt's JSON values are copies: the page and the band are taken out, changed and then put back
    // level by level, or the edits would not reach json.
    QJsonObject page = json[QStringLiteral("pages")].toArray()[0].toObject();
    QJsonObject master = page[QStringLiteral("data")].toArray()[0].toObject();
    // A fixed row count gives way to the dataset, so the band now runs once for each DAM row
    // instead of a set number of times.
    master.remove(QStringLiteral("rowCount"));
    master.insert(QStringLiteral("dataset"), QStringLiteral("frDAM"));
    page.insert(QStringLiteral("data"), QJsonArray{master});
    json.insert(QStringLiteral("pages"), QJsonArray{page});
    auto reportTemplate = fromJson(json);

    struct TCase {
        bool Separate;
        // The caption numbers expected on each page, outer list by page.
        QList<QList<int>> Pages;
        int CutLines;
    };
    // Two DAMs make six copies. Together they take two sheets of three with two cuts each, 4 in
    // all; separately they take six sheets and no cut.
    const TCase cases[] = {
        // Three copies and two cuts fill a page; no cut after a DAM's third copy.
        {false, {{1, 2, 3}, {1, 2, 3}}, 4},
        // The second DAM's first copy does not share the page of the first DAM's third copy.
        {true, {{1}, {2}, {3}, {1}, {2}, {3}}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Separate);
        auto prepared = prepareDam(reportTemplate, 2, c.Separate);
        // Fatal on a mismatch, because the loop below indexes the expected pages by the prepared
        // page number.
        ASSERT_EQ(prepared->PageCount(), c.Pages.size());
        for (int p = 0; p < prepared->PageCount(); ++p)
            EXPECT_EQ(captionsOf(*prepared, p), c.Pages[p]) << p;
        EXPECT_EQ(linesOf(*prepared, Qt::DotLine, 182), c.CutLines);
        // The separator keeps neighbouring texts from running together and forming a name that was
        // not drawn.
        const QString names = AllTexts(*prepared).join(QLatin1Char('|'));
        EXPECT_EQ(names.count(QStringLiteral("MARIA DA SILVA 1")), 3);
        EXPECT_EQ(names.count(QStringLiteral("MARIA DA SILVA 2")), 3);
    }
}

TEST(ReportBehaviour, DamWithoutBarCodeOrPixCodeLeavesThemOut)
{
    struct TCase {
        // The two inputs vary independently, to show that leaving one code out does not remove the
        // other.
        QString BarCode, Pix;
        bool TypeableLine, PixLabel;
    };
    const TCase cases[] = {
        {QStringLiteral("81690000000123456789012345678901234567890123"), QStringLiteral("000201pix"), true, true},
        {QString(), QStringLiteral("000201pix"), false, true},
        {QStringLiteral("81690000000123456789012345678901234567890123"), QString(), true, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE((c.BarCode + QLatin1Char('/') + c.Pix).toStdString());
        TReport report(TestTemplate(QStringLiteral("dam")));
        report.SetRows(QStringLiteral("frDAM"), damRows(1, c.BarCode, c.Pix));
        report.SetRows(QStringLiteral("frParametros"), parametros());
        auto prepared = report.Prepare();
        const QStringList texts = prepared->PageTexts(0);
        // LINHA_DIGITAVEL is filled in every case, so its absence shows that the line is hidden by
        // the empty bar code and not by its own column. When shown it appears once per copy, three
        // times in all.
        EXPECT_EQ(texts.count(QStringLiteral("81690000000-1 23456789012-3 45678901234-5 67890123456-7")), c.TypeableLine ? 3 : 0);
        EXPECT_EQ(texts.count(QStringLiteral("Pague com PIX")), c.PixLabel ? 3 : 0);
        // Bars and modules are drawn as filled shapes and not as text, so they are found by
        // counting the fill items on the page.
        int fills = 0;
        for (const TDrawItem &item : prepared->Pages[0].Items)
            fills += std::holds_alternative<TDrawFill>(item);
        // Bars and QR modules are the only fills of the block.
        EXPECT_EQ(fills > 0, c.TypeableLine || c.PixLabel);
    }
}

TEST(ReportBehaviour, BlankRowsFillTheFirstPageDownToTheTotalsAndTaxTable)
{
    // Line items of fixed content, so only their number changes how much of the page is taken.
    auto serviceRows = [](int count) {
        TReportRows rows{{"ORDEM", "DESCRICAO", "UNIDADE", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL"}, {}};
        for (int i = 1; i <= count; ++i)
            rows.Rows << QVector<QVariant>{i, QStringLiteral("Serviço %1").arg(i), QStringLiteral("UN"), 2, 50.0, 100.0};
        return rows;
    };
    auto prepare = [&](int lines) {
        TReport report(TestTemplate(QStringLiteral("nota_servicos")));
        report.SetRows(QStringLiteral("frNotaFiscalServicos"), serviceRows(lines));
        report.SetRows(QStringLiteral("frNotaFiscalImpostos"),
                       TReportRows{{"CODIGO", "DESCRICAO", "VALOR"},
                                   {{QStringLiteral("1113.05.00"), QStringLiteral("ISS"), 15.0},
                                    {QStringLiteral("1121.01.00"), QStringLiteral("Taxa de expediente"), 5.0}}});
        // Status P here and the flag N in the parameters both keep the watermark from printing, so
        // its text does not mix with the ones checked.
        report.SetRows(QStringLiteral("frNotaFiscalDAM"), TReportRows{{"ID_DAM", "STATUS"}, {{1, QStringLiteral("P")}}});
        report.SetRows(QStringLiteral("frParametros"),
                       TReportRows{{"NOME", "IMP_NOTA_APOS_PAGAMENTO", "IMP_NOTA_APOS_PAGAMENTO_TE"},
                                   {{QStringLiteral("PREFEITURA"), QStringLiteral("N"), QString()}}});
        return report.Prepare();
    };
    // Content ends at 297 - 10 - 30 (footer) = 257 mm. The totals (12), tax header (8), two tax
    // rows (10) and the closing band (2) keep 32 mm; blank rows of 5 mm go in while more than
    // 37 mm are free: after the title (20), header (6) and three lines the space is 206 mm, so
    // 34 blank rows leave 36 mm and the closing line falls at 257 - 36 + 30 = 251 mm.
    auto three = prepare(3);
    ASSERT_EQ(three->PageCount(), 1);
    QTemporaryDir dir;
    three->WritePdf(dir.filePath(QStringLiteral("nota_linhas_em_branco.pdf")));
    KeepForViewing(dir.filePath(QStringLiteral("nota_linhas_em_branco.pdf")));
    // The width of 1.2 singles out the closing line; its position shows at once that the number of
    // blank rows is right, since one row more or less would move it by 5 mm.
    EXPECT_EQ(linesAt(three->Pages[0], 1.2), QList<double>{251});
    EXPECT_TRUE(three->PageTexts(0).contains(QStringLiteral("TOTAL DA NOTA")));
    int blankRowSides = 0;
    for (const TDrawItem &item : three->Pages[0].Items)
        if (const auto *line = std::get_if<TDrawLine>(&item))
            blankRowSides += std::abs(line->Line.length() - 5) < 0.001 && line->Line.x1() == line->Line.x2();
    // Six columns framed left and right on the lines and blank rows, three on the tax rows.
    EXPECT_EQ(blankRowSides, (3 + 34) * 12 + 2 * 6);

    // 44 lines fill page 1; the other 16, the totals and the tax table go on page 2, which gets
    // no blank rows: 10 + 16 * 5 + 12 + 8 + 10 = 120 mm.
    auto sixty = prepare(60);
    // On page 1 the lines have 257 - 10 - 26 = 221 mm after the top margin, title and header,
    // enough for 44 of 5 mm, which leaves 16 for page 2.
    ASSERT_EQ(sixty->PageCount(), 2);
    // Neither the closing line nor the totals may be split off onto page 1; both belong after the
    // last service line.
    EXPECT_TRUE(linesAt(sixty->Pages[0], 1.2).isEmpty());
    EXPECT_FALSE(sixty->PageTexts(0).contains(QStringLiteral("TOTAL DA NOTA")));
    EXPECT_EQ(linesAt(sixty->Pages[1], 1.2), QList<double>{120});
}

TEST(ReportBehaviour, WatermarkPrintsOnlyWhileItsConditionHolds)
{
    // Flag and Status feed the condition, KeepFrame picks the template, and Text and Frame are
    // what must then be drawn. The text needs flag S together with a status other than P among
    // these cases.
    struct TCase {
        QString Flag, Status;
        bool KeepFrame;
        bool Text, Frame;
    };
    const TCase cases[] = {
        {QStringLiteral("S"), QStringLiteral("A"), false, true, false},
        {QStringLiteral("S"), QStringLiteral("P"), false, false, false},
        {QStringLiteral("N"), QStringLiteral("A"), false, false, false},
        // A permit's overlay keeps its frame either way.
        {QStringLiteral("S"), QStringLiteral("A"), true, true, true},
        {QStringLiteral("S"), QStringLiteral("P"), true, false, true},
    };
    QJsonObject json = templateJson(QStringLiteral("nota_servicos"));
    // Loaded before the edits below, so this template keeps the binding without keepFrame.
    auto plain = fromJson(json);
    QJsonObject page = json[QStringLiteral("pages")].toArray()[0].toObject();
    QJsonObject overlay = page[QStringLiteral("overlay")].toObject();
    QJsonObject memo = overlay[QStringLiteral("objects")].toArray()[0].toObject();
    // The width of 1.5 is what linesAt looks for later, so the watermark's own frame can be
    // counted apart from other lines.
    memo.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), QStringLiteral("all")},
                                                     {QStringLiteral("width"), 1.5},
                                                     {QStringLiteral("color"), QStringLiteral("#d8d8d8")}});
    // Only the first behaviour of the overlay is changed; it is written back alone, and then the
    // overlay, page and document are rebuilt around it.
    QJsonObject binding = overlay[QStringLiteral("behaviours")].toArray()[0].toObject();
    binding.insert(QStringLiteral("keepFrame"), true);
    overlay.insert(QStringLiteral("objects"), QJsonArray{memo});
    overlay.insert(QStringLiteral("behaviours"), QJsonArray{binding});
    page.insert(QStringLiteral("overlay"), overlay);
    json.insert(QStringLiteral("pages"), QJsonArray{page});
    auto framed = fromJson(json);

    const QString watermark = QStringLiteral("DOCUMENTO SEM VALOR FISCAL");
    for (const TCase &c : cases) {
        SCOPED_TRACE((c.Flag + c.Status + (c.KeepFrame ? "+moldura" : "")).toStdString());
        TReport report(c.KeepFrame ? framed : plain);
        report.SetRows(QStringLiteral("frNotaFiscalServicos"),
                       TReportRows{{"ORDEM", "DESCRICAO", "UNIDADE", "QUANTIDADE", "VALOR_UNITARIO", "VALOR_TOTAL"},
                                   {{1, QStringLiteral("Consultoria"), QStringLiteral("H"), 10, 20.0, 200.0}}});
        report.SetRows(QStringLiteral("frNotaFiscalImpostos"), TReportRows{{"CODIGO", "DESCRICAO", "VALOR"}, {}});
        // The status sits in a dataset row, so the condition is worked out from report data and
        // not from a variable set by code.
        report.SetRows(QStringLiteral("frNotaFiscalDAM"), TReportRows{{"ID_DAM", "STATUS"}, {{7, c.Status}}});
        report.SetRows(QStringLiteral("frParametros"), TReportRows{{"NOME", "IMP_NOTA_APOS_PAGAMENTO", "IMP_NOTA_APOS_PAGAMENTO_TE"},
                                                                   {{QStringLiteral("PREFEITURA"), c.Flag, watermark}}});
        auto prepared = report.Prepare();
        const QStringList texts = prepared->PageTexts(0);
        // 50 points across the page: the text wraps to two lines.
        EXPECT_EQ(texts.join(QLatin1Char(' ')).contains(watermark), c.Text);
        EXPECT_FALSE(texts.join(QLatin1Char(' ')).contains(QStringLiteral("AGUARDANDO"))); // the design text never prints
        // Four sides when the frame is drawn and none otherwise. In the last case the text is gone
        // while all four sides remain.
        EXPECT_EQ(linesAt(prepared->Pages[0], 1.5).size(), c.Frame ? 4 : 0);
        // Beneath the page's content: drawn before everything else.
        EXPECT_EQ(texts.first() == QStringLiteral("DOCUMENTO SEM"), c.Text) << texts.first().toStdString();
    }
}

TEST(ReportBehaviour, CarnetSeparatorFollowsEachLeafButEveryThird)
{
    TReport report(TestTemplate(QStringLiteral("comportamentos")));
    // The template holds three independent pages; hiding the other two leaves only the carnet, so
    // no datasets are needed for them.
    report.SetPageVisible(QStringLiteral("Aliquotas"), false);
    report.SetPageVisible(QStringLiteral("DAMs"), false);
    TReportRows leaves{{"NUMERO"}, {}};
    for (int i = 1; i <= 7; ++i)
        leaves.Rows << QVector<QVariant>{i};
    report.SetRows(QStringLiteral("Folhas"), leaves);
    auto prepared = report.Prepare();
    // Seven leaves fall as 3, 3 and 1.
    ASSERT_EQ(prepared->PageCount(), 3); // three leaves a sheet
    // Leaves 3 and 6 end their sheets and get no separator, which leaves two on each full sheet.
    EXPECT_EQ(linesOf(prepared->Pages[0], Qt::DashLine, 190), 2);
    EXPECT_EQ(linesOf(prepared->Pages[1], Qt::DashLine, 190), 2);
    // Leaf 7 is the last one but not a third one, so it still gets its separator: the rule goes by
    // the count and not by the end of the data.
    EXPECT_EQ(linesOf(prepared->Pages[2], Qt::DashLine, 190), 1);
    EXPECT_EQ(prepared->PageTexts(2), QStringList{QStringLiteral("Folha 7")});
}

TEST(ReportBehaviour, RateBandsAreFilteredByTheRateMode)
{
    // ID_ITEM is -1 for the general ranges and a real item number for the others; the two kinds
    // alternate, so filtering cannot pass by just cutting the list short.
    const TReportRows bands{{"ID_ITEM", "DESCRICAO", "ALIQUOTA"},
                            {{-1, QStringLiteral("Faixa geral até 50.000"), 0.5},
                             {4, QStringLiteral("Residencial"), 0.8},
                             {-1, QStringLiteral("Faixa geral acima de 50.000"), 1.0},
                             {5, QStringLiteral("Comercial"), 1.2}}};
    struct TCase {
        QString Mode;
        QStringList Texts;
    };
    // Mode F keeps the rows with an item and V those with -1. The closing count is 2 in both modes
    // although the dataset has four rows, so rows that were filtered out must not be counted.
    const TCase cases[] = {
        {QStringLiteral("F"), {"Residencial", "0,80 %", "Comercial", "1,20 %", "Faixas: 2"}},
        {QStringLiteral("V"), {"Faixa geral até 50.000", "0,50 %", "Faixa geral acima de 50.000", "1,00 %", "Faixas: 2"}},
    };
    for (const TCase &c : cases) {
        TReport report(TestTemplate(QStringLiteral("comportamentos")));
        report.SetPageVisible(QStringLiteral("Carne"), false);
        report.SetPageVisible(QStringLiteral("DAMs"), false);
        report.SetRows(QStringLiteral("Faixas"), bands);
        report.SetVariable(QStringLiteral("modo_aliquota"), c.Mode);
        EXPECT_EQ(report.Prepare()->PageTexts(0), c.Texts) << c.Mode.toStdString();
    }
}

TEST(ReportBehaviour, NewPageAtEachLocationWhenAskedAndConditionalObjectsAndBands)
{
    // DAMs 1 and 2 share a location and the next two each have another. Numbers 2 and 4 have no
    // bar code and so print the reserved text in its place.
    const TReportRows dams{{"LOCALIZACAO", "CODIGO", "CODIGO_BARRAS"},
                           {{QStringLiteral("01.01.001"), 1, QStringLiteral("81690000000123456789012345678901234567890123")},
                            {QStringLiteral("01.01.001"), 2, QString()},
                            {QStringLiteral("01.02.007"), 3, QStringLiteral("81690000000123456789012345678901234567890123")},
                            {QStringLiteral("02.01.003"), 4, QString()}}};
    // The two switches are independent: one breaks the page when the location changes, the other
    // prints the delivery receipt after each DAM.
    auto prepare = [&](bool breakPages, bool receipt) {
        TReport report(TestTemplate(QStringLiteral("comportamentos")));
        report.SetPageVisible(QStringLiteral("Carne"), false);
        report.SetPageVisible(QStringLiteral("Aliquotas"), false);
        report.SetRows(QStringLiteral("Dams"), dams);
        report.SetVariable(QStringLiteral("quebrar_pagina"), breakPages);
        report.SetVariable(QStringLiteral("ImpCompEntrega"), receipt);
        return report.Prepare();
    };
    // Without breaks the four DAMs share a page even though the location changes twice.
    auto together = prepare(false, true);
    ASSERT_EQ(together->PageCount(), 1);
    EXPECT_EQ(together->PageTexts(0),
              (QStringList{"DAM 1 - 01.01.001", "Comprovante de Entrega", "DAM 2 - 01.01.001",
                           "RESERVADO PARA O FISCO MUNICIPAL", "Comprovante de Entrega", "DAM 3 - 01.02.007",
                           "Comprovante de Entrega", "DAM 4 - 02.01.003", "RESERVADO PARA O FISCO MUNICIPAL",
                           "Comprovante de Entrega"}));

    // Three locations give three pages. The first row must not cause a break of its own, or a
    // blank page would come before DAM 1.
    auto apart = prepare(true, false);
    ASSERT_EQ(apart->PageCount(), 3);
    EXPECT_EQ(apart->PageTexts(0),
              (QStringList{"DAM 1 - 01.01.001", "DAM 2 - 01.01.001", "RESERVADO PARA O FISCO MUNICIPAL"}));
    EXPECT_EQ(apart->PageTexts(1), QStringList{"DAM 3 - 01.02.007"});
    EXPECT_EQ(apart->PageTexts(2), (QStringList{"DAM 4 - 02.01.003", "RESERVADO PARA O FISCO MUNICIPAL"}));
}

namespace {

// An application's own behaviour: writes the row, the free space and its count into an object.
class TCounterBehaviour : public TReportBehaviour {
public:
    // The binding is resolved once, here: the object by its name and the value as a parsed
    // expression, which BeforePrint then evaluates for each row.
    explicit TCounterBehaviour(const TReportBehaviourArgs &args)
        : FTarget(*args.Object(QStringLiteral("object"))), FValue(args.Expression(QStringLiteral("value")))
    {
    }
    // Runs before its band or sheet is printed, so the text it sets is what gets drawn and
    // FreeSpace does not yet count that band.
    void BeforePrint(IReportBehaviourContext &context) override
    {
        context.SetObjectText(FTarget, QStringLiteral("%1 #%2 livre %3")
                                           .arg(ReportValueToText(context.Evaluate(FValue)))
                                           .arg(++FCount)
                                           .arg(context.FreeSpace(), 0, 'f', 0));
    }

private:
    // A reference to an object of the template, so the template must outlive the behaviour.
    const TReportObject &FTarget;
    TReportExpression FValue;
    // Nothing resets it, so it counts for as long as the instance lives; starting again at 1 in a
    // later run takes a new instance.
    int FCount = 0;
};

// The smallest template that can carry a binding: one page, one dataset with the single field
// NOME, and one band, Linha, holding the object Texto. The load checks below rely on these names.
QJsonObject counterTemplate(const QJsonObject &binding)
{
    const QJsonObject text{{"name", "Texto"}, {"width", 190}, {"height", 10}};
    const QJsonObject band{{"name", "Linha"},
                           {"dataset", "Itens"},
                           {"height", 10},
                           {"objects", QJsonArray{text}},
                           {"behaviours", QJsonArray{binding}}};
    const QJsonObject page{{"name", "Lista"}, {"margins", 10}, {"data", QJsonArray{band}}};
    const QJsonObject dataSet{{"name", "Itens"}, {"fields", QJsonArray{"NOME"}}};
    return QJsonObject{{"format", 1},
                       {"name", "contador"},
                       {"variables", QJsonObject{{"prefixo", "Linha"}}},
                       {"datasets", QJsonArray{dataSet}},
                       {"pages", QJsonArray{page}}};
}

} // namespace

TEST(ReportBehaviour, BehaviourRegisteredByTheApplicationSeesRowsAndFreeSpaceAndStartsAfreshEachRun)
{
    // Registration has to come before the template is loaded, because a binding with an
    // unregistered name is refused at load time.
    TReportBehaviours::Register(TReportBehaviourType{
        QStringLiteral("teste.contador"),
        {{QStringLiteral("object"), TReportArgKind::Object, true}, {QStringLiteral("value"), TReportArgKind::Expression, true}},
        [](const TReportBehaviourArgs &args) { return std::make_unique<TCounterBehaviour>(args); }});
    auto reportTemplate = fromJson(counterTemplate(QJsonObject{
        {"use", "teste.contador"}, {"object", "Texto"}, {"value", "prefixo + ' ' + Itens.NOME"}}));
    TReport report(reportTemplate);
    report.SetRows(QStringLiteral("Itens"), TReportRows{{"NOME"}, {{"a"}, {"b"}}});
    // The page is 297 mm high with margins of 10, which leaves 277 for the first row; after that
    // row of 10 mm the second one finds 267.
    const QStringList expected{"Linha a #1 livre 277", "Linha b #2 livre 267"};
    EXPECT_EQ(report.Prepare()->PageTexts(0), expected);
    // The same report is prepared again: the numbering starts at #1 once more, which shows that no
    // count is carried over between runs.
    EXPECT_EQ(report.Prepare()->PageTexts(0), expected);

    // Bound to the page: runs as each sheet starts, before its header.
    QJsonObject json = counterTemplate(QJsonObject{{"use", "showIf"}, {"condition", "True"}});
    // The band's own binding becomes a showIf that is always true, so the counter runs only for
    // the page.
    QJsonObject page = json[QStringLiteral("pages")].toArray()[0].toObject();
    page.insert(QStringLiteral("pageHeader"),
                QJsonObject{{"name", "Cabecalho"},
                            {"height", 10},
                            {"objects", QJsonArray{QJsonObject{{"name", "Folha"}, {"width", 190}, {"height", 10}}}}});
    page.insert(QStringLiteral("behaviours"),
                QJsonArray{QJsonObject{{"use", "teste.contador"}, {"object", "Folha"}, {"value", "prefixo"}}});
    json.insert(QStringLiteral("pages"), QJsonArray{page});
    TReport sheets(fromJson(json));
    TReportRows rows{{"NOME"}, {}};
    // After the 10 mm header a sheet has 267 mm, room for 26 rows of 10 mm, so 30 rows need a
    // second sheet.
    for (int i = 0; i < 30; ++i)
        rows.Rows << QVector<QVariant>{QStringLiteral("n%1").arg(i)};
    sheets.SetRows(QStringLiteral("Itens"), rows);
    auto prepared = sheets.Prepare();
    ASSERT_EQ(prepared->PageCount(), 2);
    // Free space is still the full 277 mm because the header has not been placed yet.
    EXPECT_EQ(prepared->PageTexts(0).first(), QStringLiteral("Linha #1 livre 277"));
    // One instance serves the whole page definition, so its count goes on to 2 on the second sheet
    // while the free space starts over.
    EXPECT_EQ(prepared->PageTexts(1).first(), QStringLiteral("Linha #2 livre 277"));
}

TEST(ReportBehaviour, BindingsAreCheckedWhenTheTemplateLoads)
{
    struct TCase {
        QJsonObject Binding;
        // Only a part of the message, so the common beginning is checked once for all cases in the
        // loop.
        QString Fault;
    };
    // The bindings are checked against the template itself: Itens has no field IDADE, and Texto
    // exists but is an object, not a band. Types are strict, so the text "3" is not taken as a
    // number, and a number must also be in range, as every = 0 shows.
    const TCase cases[] = {
        {{{"use", "nenhum"}}, "comportamento \"nenhum\": comportamento não registrado"},
        {{{"use", "showIf"}}, "falta o argumento \"condition\""},
        {{{"use", "showIf"}, {"condition", "True"}, {"cor", "azul"}}, "argumento desconhecido \"cor\""},
        {{{"use", "showIf"}, {"condition", "Itens.IDADE > 1"}}, "Campo desconhecido \"Itens.IDADE\""},
        {{{"use", "showIf"}, {"condition", "True"}, {"objects", QJsonArray{"Texto", "Outro"}}},
         "argumento \"objects\": objeto \"Texto\", \"Outro\" não existe"},
        {{{"use", "blankRows"}, {"row", "Texto"}}, "argumento \"row\": banda \"Texto\" não existe"},
        {{{"use", "blankRows"}, {"row", "Linha"}, {"dataSet", "Nada"}}, "conjunto de dados não declarado \"Nada\""},
        {{{"use", "separatorEvery"}, {"every", "3"}}, "argumento \"every\": esperado um número"},
        {{{"use", "separatorEvery"}, {"every", 0}}, "\"every\" deve ser 1 ou mais"},
        {{{"use", "watermark"}, {"object", "Texto"}, {"text", "prefixo"}, {"condition", "True"}, {"keepFrame", "sim"}},
         "argumento \"keepFrame\": esperado true ou false"},
    };
    for (const TCase &c : cases) {
        // Loading alone must throw; no report is created and no rows are given, so a bad template
        // is found before any data is involved.
        const QString message = messageOf<EReportTemplateError>([&] { fromJson(counterTemplate(c.Binding)); });
        EXPECT_TRUE(message.contains(c.Fault)) << message.toStdString();
        // The message begins with the template name and the band, which tells whoever edits the
        // template where the faulty binding is.
        EXPECT_TRUE(message.startsWith(QStringLiteral("teste: banda \"Linha\""))) << message.toStdString();
    }
}
