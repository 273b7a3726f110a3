// The PDF of a sample report, word by word with where each word sits, against what the engine
// printed before its drawing path was reworked (expected/amostra.words). Set
// REPORT_WRITE_EXPECTED=1 to write that file again from the current engine.

#include "ReportTestSupport.h"
#include "TestHelpers.h"
#include "TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Fixed rows are printed to a PDF, pdftotext gives back each word with its box, and the list is
// compared in order with the stored one. Page and text must match exactly, the box within a
// tolerance. The stored file has one word a line, in a format that line() writes and
// readExpected() takes apart, so the two must change together.
QString expectedWords() { return TestPath("source") + QStringLiteral("/expected/amostra.words"); }
// Boxes are in PDF points, 72 to the inch. The stored numbers are rounded to two decimals, which
// alone can put them 0.005 off, so the tolerance has to stay above that.
constexpr double TolerancePt = 0.1;

// Pages count from 1. The fields are filled by position in wordsOf and readExpected, so their
// order matters.
struct TWord {
    int Page = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    QString Text;
};

TReportRows sampleRows()
{
    TReportRows rows{{"GRUPO", "CODIGO", "DESCRICAO", "DATA", "VALOR"}, {}};
    const QStringList groups{"Centro", "Jardim América", "Vila Nova", "Zona Rural"};
    for (int i = 1; i <= 130; ++i) {
        QString name = QStringLiteral("Contribuinte nº %1 — Àçúcar & Cia. Ltda.").arg(i);
        if (i % 17 == 0) // too wide for its column: cut at the frame
            name += QStringLiteral(" com uma razão social comprida demais para caber na coluna da listagem");
        // Integer division cuts the 130 rows into four unbroken groups of 33, 32, 33 and 32: row
        // 33 gives 32 * 4 / 130 = 0, row 34 gives 132 / 130 = 1. Dates count from a fixed day, not
        // from today, so each run prints the same words. Every ninth row has no value.
        rows.Rows << QVector<QVariant>{groups[(i - 1) * groups.size() / 130], i * 37, name, QDate(2024, 1, 1).addDays(i * 3),
                                       i % 9 == 0 ? QVariant() : QVariant(1234.56 * i / 7.0)};
    }
    return rows;
}

// The PDF lies in the caller's folder, which must outlive every use of the returned path.
QString writeSample(const QTemporaryDir &dir)
{
    TReport report(TestTemplate(QStringLiteral("amostra")));
    report.SetRows(QStringLiteral("Itens"), sampleRows());
    report.SetVariable(QStringLiteral("observacao"),
                       QStringLiteral("Valores lançados conforme o cadastro imobiliário e as tabelas vigentes no "
                                      "exercício, corrigidos monetariamente até a data de emissão, com os acréscimos "
                                      "legais devidos por atraso no pagamento das parcelas vencidas.\nConfira os dados."));
    const QString pdf = dir.filePath(QStringLiteral("amostra.pdf"));
    report.WritePdf(pdf);
    KeepForViewing(pdf);
    return pdf;
}

std::vector<TWord> wordsOf(const QString &pdf)
{
    // The "-" sends the result to standard output instead of a file.
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // One pattern finds both page openings and words, so matches come in document order and a word
    // belongs to the last page opened before it.
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re"));
    std::vector<TWord> words;
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            // A page opening fills none of the five captures and must not go on to be read as a
            // word.
            continue;
        }
        // The words arrive as HTML, where the "&" of the sample names is written "&amp;". The text
        // document turns such entities back into characters.
        QTextDocument unescape;
        unescape.setHtml(match.captured(5));
        words.push_back({page, match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                         match.captured(4).toDouble(), unescape.toPlainText()});
    }
    return words;
}

// The text goes last because the reader splits at spaces: "1 28.35 40.00 61.20 52.10 Centro" is
// page, box and word.
QString line(const TWord &word)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(word.Page)
        .arg(word.XMin, 0, 'f', 2)
        .arg(word.YMin, 0, 'f', 2)
        .arg(word.XMax, 0, 'f', 2)
        .arg(word.YMax, 0, 'f', 2)
        .arg(word.Text);
}

// A file that can't be opened gives an empty list, which the test then reports with the path. Each
// line needs its five numbers, since they are read without a check.
std::vector<TWord> readExpected()
{
    std::vector<TWord> words;
    QFile file(expectedWords());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return words;
    for (const QString &text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = text.split(QLatin1Char(' '));
        // Everything after the fifth number is text, joined again with the spaces it was split at.
        words.push_back({parts[0].toInt(), parts[1].toDouble(), parts[2].toDouble(), parts[3].toDouble(),
                         parts[4].toDouble(), parts.mid(5).join(QLatin1Char(' '))});
    }
    return words;
}

} // namespace

TEST(ReportOutput, SamplePdfKeepsItsWordsAndTheirPlaces)
{
    QTemporaryDir dir;
    const std::vector<TWord> actual = wordsOf(writeSample(dir));
    ASSERT_FALSE(actual.empty());
    if (qEnvironmentVariableIsSet("REPORT_WRITE_EXPECTED")) {
        QFile file(expectedWords());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
        for (const TWord &word : actual)
            file.write((line(word) + QLatin1Char('\n')).toUtf8());
        // Skipping keeps a run that only writes the file from counting as a passed comparison.
        GTEST_SKIP() << "written " << expectedWords().toStdString();
    }
    const std::vector<TWord> expected = readExpected();
    ASSERT_FALSE(expected.empty()) << expectedWords().toStdString();
    // Equal sizes are needed before the loop, which uses one index for both lists.
    ASSERT_EQ(actual.size(), expected.size());
    int misplaced = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        const TWord &a = actual[i], &e = expected[i];
        // A different page or word ends the test at once: after one word too many or too few, all
        // later pairs would be out of step.
        ASSERT_EQ(a.Page, e.Page) << line(a).toStdString();
        ASSERT_EQ(a.Text, e.Text) << "word " << i << " on page " << a.Page;
        const bool placed = std::abs(a.XMin - e.XMin) <= TolerancePt && std::abs(a.YMin - e.YMin) <= TolerancePt
                            && std::abs(a.XMax - e.XMax) <= TolerancePt && std::abs(a.YMax - e.YMax) <= TolerancePt;
        // Every misplaced word is counted but only the first ten are printed. With 25 misplaced,
        // ten are shown and the last check reports 25.
        if (!placed && ++misplaced <= 10)
            ADD_FAILURE() << "expected " << line(e).toStdString() << "\n     got " << line(a).toStdString();
    }
    EXPECT_EQ(misplaced, 0);
}
