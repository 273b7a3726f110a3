// What objects print: expressions, display formats, hooks, bar codes, QR codes, pictures and
// rich text.

#include "ReportTestSupport.h"
#include "TestHelpers.h"

#include "Tarvik.Report.BarCode.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>

using namespace Tarvik;

namespace {

// A one-band template over a memory data set X (A: text, N: number, D: date, B: flag) whose
// single text object prints `text`, with an optional display format.
std::shared_ptr<TReportTemplate> oneText(const QString &text, const QJsonObject &format = {})
{
    // The format key is added only when the caller gives one, so an unformatted text reaches the
    // loader with no "format" entry at all instead of an empty one.
    QJsonObject object{{"name", "Texto"}, {"left", 0}, {"top", 0}, {"width", 150}, {"height", 5}, {"text", text}};
    if (!format.isEmpty())
        object["format"] = format;
    // The cases below depend on this skeleton: v is 7, so "[-v]" prints -7, and a field has to be
    // listed here before an expression may name it, since unknown names are refused at load.
    QJsonObject json = QJsonDocument::fromJson(R"({ "format": 1, "name": "um",
        "variables": { "v": 7 },
        "datasets": [ { "name": "X", "fields": ["A", "N", "D", "B", "Z"] } ],
        "pages": [ { "name": "P", "data": [ { "name": "Linha", "dataset": "X", "height": 5 } ] } ] })").object();
    // The Qt JSON classes hand out copies, so changing page or band leaves json as it was. Each
    // level has to be written back into its parent, innermost first: object into band, band into
    // page, page into json.
    QJsonObject page = json["pages"].toArray()[0].toObject();
    QJsonObject band = page["data"].toArray()[0].toObject();
    band["objects"] = QJsonArray{object};
    page["data"] = QJsonArray{band};
    json["pages"] = QJsonArray{page};
    return TReportTemplate::FromJson(json, QStringLiteral("reports/um.json"));
}

// Loads the template, feeds it one row, prepares it and returns the printed text. The expected
// strings of the tables below are worked out from this row: A is " abc " with its blanks, N
// 1234.5, D 5 March 2024, B true and Z null. Exceptions from loading or preparing pass through to
// the caller, which the fault tests rely on.
QString printOne(const QString &text, const QJsonObject &format = {})
{
    TReport report(oneText(text, format));
    report.SetRows(QStringLiteral("X"), Rows({"A", "N", "D", "B", "Z"},
                                             {{QStringLiteral(" abc "), 1234.5, QDate(2024, 3, 5), true, QVariant()}}));
    const QStringList texts = AllTexts(*report.Prepare());
    // One object on one row should give one text; a surplus text would show up after a "|" and
    // fail the comparison.
    return texts.isEmpty() ? QString() : texts.join(QLatin1Char('|'));
}

// Switches both the Qt default locale and the C library locale to US English for one test. Both
// settings belong to the whole process, so TearDown has to undo them for the tests that run later.
class EnglishLocale : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale copies the current default, so it must be taken before
        // setDefault replaces it.
        FSaved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        std::setlocale(LC_ALL, "en_US.UTF-8");
    }
    void TearDown() override
    {
        QLocale::setDefault(FSaved);
        std::setlocale(LC_ALL, "C");
    }
    QLocale FSaved;
};

} // namespace

TEST_F(EnglishLocale, DisplayFormatsUseBrazilianSettingsWhateverTheLocale)
{
    // US settings would give 1,234.50, so any formatting that follows the locale fails here. In
    // the patterns "," asks for grouping and "." marks the decimals, whatever gets printed:
    // "#,0.00" turns 1234.5 into 1.234,50, while "##0.00 %" has no grouping and appends the sign
    // without multiplying by 100. The serial 45356 counts days from 30 December 1899, which gives
    // 5 March 2024.
    const struct {
        const char *text;
        QJsonObject format;
        const char *expected;
    } cases[] = {
        {"[X.N]", {{"number", "#,0.00"}}, "1.234,50"},
        {"[X.N]", {{"number", "##0.00 %"}}, "1234,50 %"},
        {"[42]", {{"number", "000000"}}, "000042"},
        {"['11222333000181']", {{"mask", "99.999.999/9999-99;0"}}, "11.222.333/0001-81"},
        {"[X.D]", {{"date", "dd 'de' mmmm 'de' yyyy"}}, "05 de março de 2024"},
        {"Valor: [FORMATFLOAT('#,0.00', X.N)] em [FORMATDATETIME('dd/mm/yyyy', X.D)]", {}, "Valor: 1.234,50 em 05/03/2024"},
        {"[X.N / 4]", {}, "308,625"},
        {"[FORMATDATETIME('dd/mm/yyyy', 45356)]", {}, "05/03/2024"}, // a day serial number
    };
    for (const auto &c : cases)
        EXPECT_EQ(printOne(QString::fromUtf8(c.text), c.format), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ReportContent, ExpressionsEvaluateAsWritten)
{
    // COPY counts from 1, so position 5 of '0800120014001800' yields 1200, and a start beyond the
    // end yields an empty text. LENGTH counts the blanks of " abc ", giving 5. In the first IIF,
    // 1234.5 > 1000 holds but "not X.B" is false, hence b. The null Z prints as nothing, adds as 0
    // and is both ISNULL and EMPTY.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[X.A + '|' + TRIM(X.A) + '|']", " abc |abc|"},
        {"[UPPERCASE(TRIM(X.A))] [LOWERCASE('ÁB')] [LENGTH(X.A)]", "ABC áb 5"},
        {"[COPY('0800120014001800', 5, 4)]-[COPY('abc', 9, 2)]", "1200-"},
        {"[7 div 2] [7 mod 2] [2 + 3 * 4] [(2 + 3) * 4] [-v]", "3 1 14 20 -7"},
        {"[IIF(X.N > 1000 and not X.B, 'a', 'b')] [IIF(X.B or False, 'sim', 'não')]", "b sim"},
        {"[X.D = #2024-03-05#] [X.D < #2024-01-01#] ['a' <> 'b'] [3 >= 3]", "True False True True"},
        {"<[X.Z]> [X.Z + 1] [ISNULL(X.Z)] [EMPTY(X.Z)] [EMPTY(X.A)] ['it''s']", "<> 1 True True False it's"},
        {"[Line]", "1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(printOne(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ReportContent, FaultsOfTheDataStopPreparationWithObjectAndExpression)
{
    // These texts are well formed, so loading succeeds and the error comes from evaluating them.
    // Even "5 mod 0", made of constants alone, is expected as a run error, so the loader must not
    // reject it early. The expected strings are fragments, matched with contains.
    const struct {
        const char *text;
        QJsonObject format;
        const char *expected;
    } cases[] = {
        {"[X.N / 0]", {}, "objeto \"Texto\": [X.N / 0]: Divisão por zero."},
        {"[X.A * 2]", {}, "não é um número"},
        {"[X.A]", {{"number", "#,0.00"}}, "[X.A]: O valor \" abc \" não é um número."},
        {"[5 mod 0]", {}, "Divisão por zero."},
    };
    for (const auto &c : cases) {
        const QString message = messageOf<EReportRunError>([&] { printOne(QString::fromUtf8(c.text), c.format); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << c.text << ": " << message.toStdString();
    }
}

TEST(ReportContent, UnknownNamesAndHooksAreRefusedAtLoad)
{
    // Positions count from 1 over the whole text, brackets included: in "ok [NaoRegistrada(1)]"
    // the name starts at 5. In "['aberto]" the quote is never closed, so the "]" belongs to the
    // string and the error points at the opening bracket.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"[X.NADA]", "objeto \"Texto\" da banda \"Linha\": Campo desconhecido \"X.NADA\" (posição 2)"},
        {"ok [NaoRegistrada(1)]", "objeto \"Texto\" da banda \"Linha\": Função desconhecida \"NaoRegistrada\" (posição 5)"},
        {"[COPY('a', 1)]", "Número de argumentos errado em COPY"},
        {"[1 +]", "Expressão incompleta"},
        {"['aberto]", "Colchete sem fechamento (posição 1)"},
    };
    for (const auto &c : cases) {
        // Only oneText runs here, with no rows and no Prepare, so the error has to come from
        // loading.
        const QString message = messageOf<EReportTemplateError>([&] { oneText(QString::fromUtf8(c.text)); });
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected))) << c.text << ": " << message.toStdString();
    }
    // A calculated field naming a hook nobody registered.
    const QJsonObject json = QJsonDocument::fromJson(R"({ "format": 1, "name": "h",
        "datasets": [ { "name": "X", "fields": ["A"], "calculated": { "UF_DESCRICAO": "UfDescricaoNaoRegistrada" } } ],
        "pages": [ { "name": "P" } ] })").object();
    // The page has no bands and nothing prints the field, so its definition alone must cause the
    // refusal. The JSON is already in memory; the path is passed so that the message can name the
    // template.
    const QString message = messageOf<EReportTemplateError>([&] { TReportTemplate::FromJson(json, QStringLiteral("reports/h.json")); });
    EXPECT_TRUE(message.contains(QStringLiteral("reports/h.json"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("campo calculado \"UF_DESCRICAO\": função \"UfDescricaoNaoRegistrada\" não registrada")))
        << message.toStdString();
}

TEST(ReportContent, RegisteredHooksComputeFunctionsAndCalculatedFields)
{
    // Registration has to come before printOne, because a function name is looked up when the
    // template loads. The result 1234.5 * 2 prints as 2469, without decimals.
    TReportFunctions::Register(QStringLiteral("TesteDobro"), 1, 1,
                               [](const QVariantList &a) { return QVariant(ReportValueToNumber(a[0]) * 2); });
    EXPECT_EQ(printOne(QStringLiteral("[TesteDobro(X.N)]")), QStringLiteral("2469"));

    // Each test that loads "conteudo" registers this name first, so it can also run alone under a
    // test filter.
    TReportCalculatedFields::Register(QStringLiteral("TesteMaiusculas"), [](const TReportRowReader &row) {
        return QVariant(row(QStringLiteral("NOME")).toString().toUpper());
    });
    TReport report(TestTemplate(QStringLiteral("conteudo")));
    report.SetRows(QStringLiteral("P"), Rows({"NOME", "TIPO", "CPF_CNPJ", "VALOR", "DATA", "HORARIO", "FOTO"},
                                             {{"José", "F", "12345678909", 1.0, QDate(), QString(), QByteArray()},
                                              {"Loja", "J", "11222333000181", 2.0, QDate(), QString(), QByteArray()}}));
    const QStringList texts = AllTexts(*report.Prepare());
    // The whole list is compared, so the null dates and the empty HORARIO and FOTO values must add
    // no text of their own.
    EXPECT_EQ(texts, (QStringList{"123.456.789-09", "JOSÉ", "11.222.333/0001-81", "LOJA"}));
}

TEST(ReportContent, Interleaved2of5PatternAndBarsFillingTheirBox)
{
    // The digits of a pair are interleaved, the first in the bars and the second in the spaces.
    // With 1 as 10001 and 2 as 01001, taking one element from each in turn gives 10 01 00 00 11,
    // where 1 means wide.
    EXPECT_EQ(Interleaved2of5Pattern(QStringLiteral("12")), QStringLiteral("0000" "1001000011" "100"));
    // Digits are encoded in pairs, so an odd count gets a leading zero.
    EXPECT_EQ(Interleaved2of5Pattern(QStringLiteral("5")), Interleaved2of5Pattern(QStringLiteral("05")));
    EXPECT_EQ(Interleaved2of5Pattern(QStringLiteral("12a4")), QStringLiteral("Erro"));
    EXPECT_EQ(Interleaved2of5Pattern(QStringLiteral("１２")), QStringLiteral("Erro")); // not ASCII digits

    const QString pattern = Interleaved2of5Pattern(QStringLiteral("12"));
    const auto bars = Interleaved2of5Bars(pattern, QRectF(10, 5, 100, 15), 3);
    // 4 + 10 + 3 elements: start 0000, pair, stop 100 -> 9 bars; units 4 + (2*3+3)*2 + 3+1+1
    ASSERT_EQ(bars.size(), 9u);
    // The total is 27 units: 4 for the start, 18 for the pair (four wide elements of 3 and six
    // narrow ones) and 5 for the stop. A narrow element of the 100-wide box is therefore about
    // 3.70.
    const double narrow = 100.0 / (4 + 18 + 5);
    EXPECT_NEAR(bars.front().left(), 10, 1e-9);
    EXPECT_NEAR(bars.back().right(), 110, 1e-9); // the stop ends on a narrow bar
    EXPECT_NEAR(bars[2].width(), 3 * narrow, 1e-9);             // the pair's first wide bar
    EXPECT_NEAR(bars[3].width(), narrow, 1e-9);
    // The error text can be passed straight on as a pattern and simply yields no bars.
    EXPECT_TRUE(Interleaved2of5Bars(QStringLiteral("Erro"), QRectF(0, 0, 10, 10), 3).empty());
}

TEST(ReportContent, BarCodesAndQRCodesReadBackFromThePrintedPdf)
{
    // The count of digits is even, so no padding zero is added and the reading can equal the input
    // exactly.
    const QString barCode = QStringLiteral("81690000000123400001234567890123456789012345");
    QString pix = QStringLiteral("00020101021226890014br.gov.bcb.pix2567pix.exemplo.gov.br/qr/v2/cobv/"
                                 "9d36b84fc70b478fb95c12729b90ca25520400005303986540510.005802BR5913Prefeitura "
                                 "Municipal6009São Paulo");
    // Filler goes in blocks of 20, the last one cut by left() so that the text stops at exactly
    // 496; the four characters appended next make 500.
    while (pix.size() < 496)
        pix += QStringLiteral("ABCDEFGHIJ0123456789").left(496 - pix.size());
    pix += QStringLiteral("6304");
    ASSERT_EQ(pix.size(), 500);

    TReport report(TestTemplate(QStringLiteral("codigos")));
    report.SetRows(QStringLiteral("DAM"), Rows({"CODIGO_BARRAS", "PIX_QRCODE"}, {{barCode, pix}}));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("codigos.pdf"));
    report.WritePdf(pdf);
    KeepForViewing(pdf);
    // The top of each page at 300 dpi, uncompressed: the 500-character QR code and the 2:1 bars read
    // there as at 600 dpi, the reader takes a third of the time.
    QProcess render;
    // At 300 dpi, 2481 pixels cover the 210 mm width of an A4 page and 600 pixels its top two
    // inches. The -gray option and the "pagina" prefix produce the pagina-1.pgm and pagina-2.pgm
    // names read below.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                                              QStringLiteral("-x"), QStringLiteral("0"), QStringLiteral("-y"), QStringLiteral("0"),
                                              QStringLiteral("-W"), QStringLiteral("2481"), QStringLiteral("-H"), QStringLiteral("600"),
                                              pdf, dir.filePath(QStringLiteral("pagina"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    // One symbology at a time, raw bytes (UTF-8 as encoded), so each reading is exactly one value.
    auto read = [&](const QString &page, const char *symbology) {
        // The order of the -S options matters: everything is disabled first, then the one wanted
        // symbology is enabled.
        QString out = RunTool(QStringLiteral("zbarimg"),
                              {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sbinary"), QStringLiteral("-Sdisable"),
                               QStringLiteral("-S%1.enable").arg(QLatin1String(symbology)), dir.filePath(page)});
        // zbarimg ends its output with a line break, which is not part of the code's value.
        while (out.endsWith(QLatin1Char('\n')))
            out.chop(1);
        return out;
    };
    EXPECT_EQ(read(QStringLiteral("pagina-1.pgm"), "i25"), barCode);
    EXPECT_EQ(read(QStringLiteral("pagina-1.pgm"), "qrcode"), pix);
    EXPECT_EQ(read(QStringLiteral("pagina-2.pgm"), "i25"), barCode); // the boleto's 2:1 bars
}

TEST(ReportContent, EmptyAndFaultyCodeValues)
{
    TReport report(TestTemplate(QStringLiteral("codigos")));
    // With the Boleto page hidden, its bar code and texts stay out of the counts and of the exact
    // list below.
    report.SetPageVisible(QStringLiteral("Boleto"), false);
    // The first row gives only the caption. In the second, "12x" prints Erro in place of the bars,
    // followed by the caption again.
    report.SetRows(QStringLiteral("DAM"), Rows({"CODIGO_BARRAS", "PIX_QRCODE"}, {{QString(), QString()}, {"12x", QString()}}));
    auto prepared = report.Prepare();
    size_t fills = 0;
    for (const TDrawItem &item : prepared->Pages[0].Items)
        fills += std::holds_alternative<TDrawFill>(item);
    EXPECT_EQ(fills, 0u); // nothing drawn for empty values, no bars for a non-digit
    EXPECT_EQ(AllTexts(*prepared), (QStringList{"Pague com PIX", "Erro", "Pague com PIX"}));

    // The largest QR code holds 2953 bytes, so 8000 lowercase letters cannot fit. Unlike a faulty
    // bar code, which prints Erro, this stops the run with an error naming the object.
    report.SetRows(QStringLiteral("DAM"), Rows({"CODIGO_BARRAS", "PIX_QRCODE"}, {{QString(), QString(8000, QLatin1Char('x'))}}));
    const QString message = messageOf<EReportRunError>([&] { report.Prepare(); });
    EXPECT_TRUE(message.contains(QStringLiteral("objeto \"PixQRCode\""))) << message.toStdString();
}

TEST(ReportContent, PicturesAreClearedAfterEachRunAndBadBytesLeaveTheFrameEmpty)
{
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    // The buffer writes into png itself, so the encoded picture is there once save returns.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");

    TReportCalculatedFields::Register(QStringLiteral("TesteMaiusculas"), [](const TReportRowReader &) { return QVariant(); });
    TReport report(TestTemplate(QStringLiteral("conteudo")));
    const QStringList fields{"NOME", "TIPO", "CPF_CNPJ", "VALOR", "DATA", "HORARIO", "FOTO"};
    report.SetRows(QStringLiteral("P"), Rows(fields, {{"A", "F", "1", 1.0, QDate(), QString(), png}}));
    // Counts the pictures drawn on the first page only.
    auto images = [](const TPreparedReport &prepared) {
        int count = 0;
        for (const TDrawItem &item : prepared.Pages[0].Items)
            count += std::holds_alternative<TDrawImage>(item);
        return count;
    };
    report.SetPicture(QStringLiteral("Logo"), png);
    EXPECT_EQ(images(*report.Prepare()), 2); // logo set by code, photo from the blob field
    // A picture set by code lasts for one Prepare, while the rows stay: the photo is drawn again,
    // the logo is not.
    EXPECT_EQ(images(*report.Prepare()), 1); // the next run without a logo: an empty frame

    report.SetRows(QStringLiteral("P"), Rows(fields, {{"A", "F", "1", 1.0, QDate(), QString(), QByteArray("not a picture")}}));
    // The first two bytes are a JPEG signature, so the data looks like a picture until it is
    // decoded. Neither bad value may raise an error or draw an image.
    report.SetPicture(QStringLiteral("Logo"), QByteArray("\xff\xd8 broken jpeg"));
    EXPECT_EQ(images(*report.Prepare()), 0);
}

TEST(ReportContent, RichTextEscapesValuesAndGrowsAcrossPages)
{
    TReportCalculatedFields::Register(QStringLiteral("TesteMaiusculas"), [](const TReportRowReader &) { return QVariant(); });
    TReport report(TestTemplate(QStringLiteral("conteudo")));
    // 30 characters repeated 400 times make 12,000, enough to push the rich text past one page.
    report.SetVariable(QStringLiteral("aviso"), QString(QStringLiteral("o aviso de cobrança número um ")).repeated(400));
    report.SetRows(QStringLiteral("P"), Rows({"NOME", "TIPO", "CPF_CNPJ", "VALOR", "DATA", "HORARIO", "FOTO"},
                                             {{"<b>x</b>", "F", "1", 1.0, QDate(), QString(), QByteArray()}}));
    auto prepared = report.Prepare();
    ASSERT_GE(prepared->PageCount(), 2);
    const TDrawDocument *first = nullptr;
    int parts = 0;
    for (int page = 0; page < prepared->PageCount(); ++page)
        for (const TDrawItem &item : prepared->Pages[page].Items)
            if (const auto *document = std::get_if<TDrawDocument>(&item)) {
                // Keeps the first part found. The pointer refers to an item inside prepared and is
                // valid only while that object lives.
                first = first ? first : document;
                ++parts;
            }
    ASSERT_TRUE(first);
    // The text must continue on every page, one part for each, without being split in two on a
    // page.
    EXPECT_EQ(parts, prepared->PageCount());
    // Had the name been taken as markup, the plain text would read "x" without the tags.
    EXPECT_TRUE(first->Document->toPlainText().startsWith(QStringLiteral("Declaro que <b>x</b> recebeu o aviso")));
    EXPECT_TRUE(first->Document->toPlainText().contains(QStringLiteral("☐ Sim ☑ Não")));
    QTemporaryDir dir;
    prepared->WritePdf(dir.filePath(QStringLiteral("conteudo.pdf")));
    KeepForViewing(dir.filePath(QStringLiteral("conteudo.pdf")));
    // Reads the text back from the written PDF, so the escaping is checked in the final output as
    // well as in the prepared document.
    const QString text = PdfText(dir.filePath(QStringLiteral("conteudo.pdf")));
    EXPECT_TRUE(text.contains(QStringLiteral("Declaro que <b>x</b> recebeu"))) << text.left(300).toStdString();
}
