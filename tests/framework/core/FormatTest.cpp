/*
 * Pins the text that the formatting and parsing functions produce for Brazilian conventions: comma
 * as decimal mark, point between thousands, day before month, Portuguese names. Every test is
 * parameterized with a machine locale, which SetUp installs in both Qt and the C library and
 * TearDown removes. The expected texts are the same for each locale, so a function that consulted
 * the machine's settings would fail in at least one run. Most tests loop over a table of pattern,
 * value and expected text.
 */
#include "TestHelpers.h"
#include "Tarvik.Utils.Format.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace Tarvik;

namespace {

// Runs each test under another machine locale (Qt's default and the C library's).
class FormatUnderLocale : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        FSavedQt = QLocale();
        // The returned pointer refers to storage the C library may overwrite at the next
        // setlocale, so the name is copied into a string.
        FSavedC = std::setlocale(LC_ALL, nullptr);
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        std::setlocale(LC_ALL, (std::string(GetParam()) + ".UTF-8").c_str()); // kept when missing
    }
    // Both locales are global to the process, so leaving them changed would affect later tests.
    void TearDown() override
    {
        QLocale::setDefault(FSavedQt);
        std::setlocale(LC_ALL, FSavedC.c_str());
    }

private:
    QLocale FSavedQt;
    std::string FSavedC;
};

struct TNumberCase {
    const char *pattern;
    double value;
    const char *expected;
};

// Shared by the date patterns and the edit masks. Date rows leave value null, since they all
// format one fixed moment.
struct TTextCase {
    const char *pattern;
    const char *value;
    const char *expected;
};

} // namespace

TEST_P(FormatUnderLocale, NumberPatterns)
{
    // 2.675 and 1.005 are stored slightly below their written values yet round up, so rounding
    // follows the decimal text. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Sections
    // separated by semicolons serve positive, negative and zero values. The zero section is chosen
    // after rounding, so 0.001 shows "zero", and -0.001 loses its sign.
    const TNumberCase cases[] = {
        {"#,0.00", 1234567.891, "1.234.567,89"},
        {"#,0.00", -1234.5, "-1.234,50"},
        {"#,0.00", 0, "0,00"},
        {"#,0.00", 2.675, "2,68"},
        {"#,0.00", 1.005, "1,01"},
        {"#,0.00", -0.001, "0,00"},
        {",0.00", 1234.5, "1.234,50"},
        {",0.00", 0.5, "0,50"},
        {"###,###,##0.00", 1234567.8, "1.234.567,80"},
        {"###,###,##0.00", 0.07, "0,07"},
        {"###,###,##0.00", 1234567890123.45, "1.234.567.890.123,45"},
        {"#,##0.00", 999.999, "1.000,00"},
        {"000000", 42, "000042"},
        {"000000", 1234567, "1234567"},
        {"0.00", 1234.5, "1234,50"},
        {"##0.00 %", 12.345, "12,35 %"},
        {"#,0.00 %", 5, "5,00 %"},
        {"#,0.##########", 1234.5, "1.234,5"},
        {"#,0.##########", 2, "2"},
        {"#,0.##########", 0.1 + 0.2, "0,3"},
        {"#,0.##########", 0.0000012345, "0,0000012345"},
        {"#,0", 1234567, "1.234.567"},
        {"#,0", 999.5, "1.000"},
        {"#,0", -7, "-7"},
        {"R$ ,0.00", 1234.5, "R$ 1.234,50"},
        {"R$ ,0.00", -5, "-R$ 5,00"},
        {"R$ ,0.0000", 1.23456, "R$ 1,2346"},
        {"QTD = #,0", 1500, "QTD = 1.500"},
        {"SOMA = #,0.##########", 10.25, "SOMA = 10,25"},
        {"#,0.00 U", 10, "10,00 U"},
        {"#,0.00;(#,0.00)", -1234.5, "(1.234,50)"},
        {"#,0.00;(#,0.00)", 3, "3,00"},
        {"#,0.00;(#,0.00)", -0.001, "0,00"},
        {"#,0.00;-#,0.00;\"zero\"", 0, "zero"},
        {"#,0.00;-#,0.00;'zero'", 0.001, "zero"},
        {"#,0.00;;", -3, "-3,00"},
        {"#.00", 0.5, ",50"},
        {".00", 12.3, "12,30"},          // no integer placeholder: the integer digits still show
        {".00", 1234567.891, "1234567,89"},
        {".00", 0.5, ",50"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"'Nº' 0", 7, "Nº 7"},
        {"00-00", 1234, "12-34"},
        {"", 1.5, "1,5"},
    };
    // The tables hold UTF-8 text such as "Nº", hence the explicit conversion of pattern and
    // expectation.
    for (const TNumberCase &c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected))
            << c.pattern << " of " << c.value;
}

TEST_P(FormatUnderLocale, GeneralNumberText)
{
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(FloatToStr(0), "0");
    EXPECT_EQ(FloatToStr(-2), "-2");
    // At most 15 significant digits are shown, which hides the binary error of 0.1 + 0.2. The same
    // limit rounds 123456789012345678 to 1,23456789012346E17.
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0,3");
    EXPECT_EQ(FloatToStr(0.00001), "0,00001");
    // Fixed notation ends between these two values: 0.00001 is still written out, and one tenth of
    // it switches to an exponent.
    EXPECT_EQ(FloatToStr(0.000001), "1E-6");
    EXPECT_EQ(FloatToStr(1e20), "1E20");
    EXPECT_EQ(FloatToStr(123456789012345678.0), "1,23456789012346E17");
    EXPECT_EQ(FloatToStr(123456789012345.0), "123456789012345");
}

TEST_P(FormatUnderLocale, DateTimePatterns)
{
    // Day, month, minute and second have one digit each, so padded and unpadded patterns give
    // different text.
    const QDateTime moment(QDate(2024, 3, 5), QTime(14, 7, 9, 45)); // a Tuesday
    // "mm" means minutes right after an hour and the month elsewhere: "yyyy-mm-dd HH:mm:ss" uses
    // both and gives 03 and 07. "nn" is always minutes. Quoted text, in either kind of quote, is
    // copied literally.
    const TTextCase cases[] = {
        {"dd/mm/yyyy", nullptr, "05/03/2024"},
        {"d/m/yy", nullptr, "5/3/24"},
        {"hh:mm", nullptr, "14:07"},
        {"HH:nn\"h\"", nullptr, "14:07h"},
        {"yyyy-mm-dd_HH-nn-ss", nullptr, "2024-03-05_14-07-09"},
        {"yyyy-mm-dd HH:nn:ss.zzz", nullptr, "2024-03-05 14:07:09.045"},
        {"yyyy-mm-dd HH:mm:ss", nullptr, "2024-03-05 14:07:09"},
        {"dd/MM/yyyy HH:nn:ss", nullptr, "05/03/2024 14:07:09"},
        {"yyyymmddHHnnsszzz", nullptr, "20240305140709045"},
        {"mm/yyyy", nullptr, "03/2024"},
        {"dd.mm.yyyy", nullptr, "05.03.2024"},
        {"dddd\",\" d \"de\" mmmm \"de\" yyyy", nullptr, "terça-feira, 5 de março de 2024"},
        {"dd 'de' mmmm 'de' yyyy", nullptr, "05 de março de 2024"},
        {"ddd, dd mmm", nullptr, "ter, 05 mar"},
        {"ddddd", nullptr, "05/03/2024"},
        {"dddddd", nullptr, "terça-feira, 5 de março de 2024"},
        {"c", nullptr, "05/03/2024 14:07:09"},
        {"t", nullptr, "14:07"},
        {"tt", nullptr, "14:07:09"},
        {"h:nn am/pm", nullptr, "2:07 pm"},
        {"hh:nn AMPM", nullptr, "02:07 PM"},
        {"yyyy", nullptr, "2024"},
    };
    for (const TTextCase &c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), moment), QString::fromUtf8(c.expected)) << c.pattern;

    EXPECT_EQ(FormatDateTime("dddd, dd/mm", QDate(2024, 3, 3)), "domingo, 03/03");
    EXPECT_EQ(FormatDateTime("dddd", QDate(2024, 3, 9)), "sábado");
    // The general pattern "c" leaves out the time when it is exactly midnight.
    EXPECT_EQ(FormatDateTime("c", QDateTime(QDate(2024, 3, 5), QTime(0, 0))), "05/03/2024");
    // A date without a time is formatted as midnight, and an invalid date gives empty text.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd HH:nn:ss", QDate(2024, 3, 1)), "2024-03-01 00:00:00");
    EXPECT_EQ(FormatDateTime("HH:nn", QTime(8, 5)), "08:05");
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", QDate()), "");
}

TEST_P(FormatUnderLocale, EditMasksOnRawDigits)
{
    // Missing characters appear as spaces while the punctuation stays. A leading "!" fills from
    // the right, so "123" ends in "1-23" instead of starting with "123.". ">" turns letters to
    // upper case, and a backslash makes the next character literal. Input that already contains
    // the mask's punctuation is not punctuated twice.
    const TTextCase cases[] = {
        {"99.999.999/9999-99;0", "12345678000195", "12.345.678/0001-95"},
        {"999.999.999-99", "52998224725", "529.982.247-25"},
        {"999.999.999-99;0", "52998224725", "529.982.247-25"},
        {"!999.999.999-99;1;_", "52998224725", "529.982.247-25"},
        {"!999.999.999-99;1;_", "529.982.247-25", "529.982.247-25"},
        {"!99.999.999/9999-99;1;_", "12345678000195", "12.345.678/0001-95"},
        {"\\(99\\)\\ 99999\\-9999;1;_", "86999991234", "(86) 99999-1234"},
        {"99999\\-999;0;_", "64000123", "64000-123"},
        {"!99/99/9999;1;_", "05032024", "05/03/2024"},
        {"99:99;1;_", "1430", "14:30"},
        {"0000.00.00;0", "11120200", "1112.02.00"},
        {"9999.99.99;0", "11120200", "1112.02.00"},
        {"99.999999.99-9;0", "12056412545", "12.056412.54-5"},
        {"9999-9999-9999-9999;0;_", "1234567812345678", "1234-5678-1234-5678"},
        {"999.999.999-99;0", "123", "123.   .   -  "},
        {"!999.999.999-99;0", "123", "   .   .  1-23"},
        {">LL-0000;0", "ab1234", "AB-1234"},
        {"99.999.999/9999-99;0", "", "  .   .   /    -  "},
    };
    for (const TTextCase &c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), QString::fromUtf8(c.expected))
            << c.pattern << " of " << c.value;
}

TEST_P(FormatUnderLocale, TextToNumberAndDate)
{
    double v = 0;
    // Points are accepted only between proper groups of three digits, so "1.234.567" is valid but
    // "1.5" and "1.23,4" are refused. Surrounding spaces are ignored.
    const std::pair<const char *, double> numbers[] = {
        {"1.234,56", 1234.56}, {"1234,56", 1234.56}, {"-0,5", -0.5}, {",5", 0.5},
        {"12", 12},            {" 7 ", 7},           {"1e3", 1000}, {"1.234.567", 1234567},
    };
    for (const auto &[text, expected] : numbers) {
        ASSERT_TRUE(TryStrToFloat(text, v)) << text;
        EXPECT_EQ(v, expected) << text;
    }
    for (const char *bad : {"1.5", "abc", "", "1,2,3", "1.23,4", "-"})
        EXPECT_FALSE(TryStrToFloat(bad, v)) << bad;
    EXPECT_THROW(StrToFloat("x"), EConvertError);

    QDate d;
    EXPECT_TRUE(TryStrToDate("05/03/2024", d));
    EXPECT_EQ(d, QDate(2024, 3, 5));
    EXPECT_TRUE(TryStrToDate(" 5/3/2024 ", d));
    EXPECT_EQ(d, QDate(2024, 3, 5));
    // A two-digit year 24 is read as 2024, and a date without a year takes the current one.
    EXPECT_TRUE(TryStrToDate("05/03/24", d));
    EXPECT_EQ(d, QDate(2024, 3, 5));
    EXPECT_TRUE(TryStrToDate("05/03", d));
    EXPECT_EQ(d, QDate(QDate::currentDate().year(), 3, 5));
    // Includes a day that does not exist and the blank text left by an unfilled date mask; both
    // must be refused, not corrected.
    for (const char *bad : {"31/02/2024", "  /  /    ", "", "2024-03-05", "05/03/2024/1", "aa/03/2024"})
        EXPECT_FALSE(TryStrToDate(bad, d)) << bad;
    // The forms without "Try" report the same bad input by throwing EConvertError.
    EXPECT_THROW(StrToDate("31/02/2024"), EConvertError);

    EXPECT_EQ(StrToInt(" -42 "), -42);
    EXPECT_THROW(StrToInt("4a"), EConvertError);
    EXPECT_THROW(StrToInt(""), EConvertError);
}

// Runs the five tests once per locale, 15 runs in all. en_US and de_DE use opposite decimal and
// thousands marks, and "C" stands for a machine without regional settings.
INSTANTIATE_TEST_SUITE_P(Locales, FormatUnderLocale, ::testing::Values("en_US", "de_DE", "C"));
