/*
 * Pins down the shared visual resources that dmControles() hands out: grid styles, fonts, icons,
 * editor colours and print settings. The tests read them by name or index and compare them with
 * fixed values, so a changed colour or size fails here before it shows on a screen. Unknown names
 * and indices are covered too: a style lookup throws, whereas an icon lookup returns a null image.
 * The last test writes a picture for a person to look at and checks only that it could be saved.
 */
#include "uDMControles.h"

#include "Tarvik.Exceptions.h"

#include <QFontInfo>
#include <QPainter>

#include <gtest/gtest.h>

using Tarvik::dmControles;
using Tarvik::TdmControles;

namespace {

// One expected style. An invalid colour means the style sets none, and an empty family with 0
// pixels means it sets no font.
struct StyleCase {
    const char *Name;
    QColor Fill;
    const char *Family;
    int Pixels;
    bool Bold;
    QColor Text;
};

} // namespace

TEST(DMControles, StylesHoldTheirFillFontAndTextColour)
{
    // A default QColor is invalid and does not compare equal to black. So "no text colour" in
    // stContent and QColor(0, 0, 0) in stTextColorBlackBold are different expectations.
    const QColor none;
    const StyleCase cases[] = {
        {"stContent", none, "Courier New", 13, false, none},
        {"stContentOdd", QColor(230, 230, 230), "Courier New", 13, false, none},
        {"stIncSearch", QColor(255, 255, 0), "", 0, false, none},
        {"stTextColorMaroon", none, "Courier New", 13, false, QColor(128, 0, 0)},
        {"stTextColorBlackBold", none, "Courier New", 13, true, QColor(0, 0, 0)},
        {"stFooter", QColor(254, 213, 71), "", 0, false, none},
        {"stGroupFooterSummary", QColor(243, 243, 243), "Tahoma", 11, true, QColor(0, 0, 0)},
        {"stGroupByBox", QColor(58, 110, 165), "Tahoma", 11, false, QColor(255, 255, 255)},
        {"stHeaderSorted", QColor(208, 208, 208), "Tahoma", 11, true, none},
        {"stCellSelected", QColor(51, 153, 255), "", 0, false, QColor(255, 255, 255)},
        {"stDocumentoLancado", QColor(0, 128, 192), "Tahoma", 11, false, QColor(255, 255, 255)},
        {"stBandHeader", none, "Tahoma", 11, true, QColor(0, 0, 255)},
        {"stIPTUInconsistente", QColor(255, 255, 0), "Tahoma", 11, true, QColor(0, 0, 0)},
        {"stRetornoBancarioLocalizado", QColor(0, 0, 255), "Tahoma", 11, false, QColor(255, 255, 255)},
        {"stImpostoContentOdd", QColor(230, 230, 230), "Courier New", 11, false, none},
        {"stFiltroSimplesContent", QColor(58, 110, 165), "Tahoma", 19, false, QColor(255, 255, 255)},
        {"stFiltroSimplesRowSelected", QColor(255, 255, 0), "Tahoma", 19, false, QColor(0, 0, 0)},
    };
    for (const StyleCase &c : cases) {
        // Every style is checked by the same five lines, so the trace is what tells which style a
        // failure belongs to.
        SCOPED_TRACE(c.Name);
        const Tarvik::TGridStyle &style = dmControles().Style(QString::fromLatin1(c.Name));
        EXPECT_EQ(style.Color, c.Fill);
        EXPECT_EQ(style.TextColor, c.Text);
        EXPECT_EQ(style.FontFamily, QString::fromLatin1(c.Family));
        EXPECT_EQ(style.FontPixelSize, c.Pixels);
        EXPECT_EQ(style.Bold, c.Bold);
    }
}

TEST(DMControles, HoldsEveryStyleOfTheRepositoryOnceAndRefusesUnknownNames)
{
    QStringList names = dmControles().StyleNames();
    // The size is checked first because removeDuplicates changes the list. It returns how many
    // entries it removed, so 0 proves that the 47 names are distinct.
    EXPECT_EQ(names.size(), 47);
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const char *name : {"stTextColorBlue", "stTextColorFuchsia", "stFilterBox", "stFilterRowInfoText",
                             "stFilterRowEditing", "stRowSelected", "stIPTUCancelado", "stContribuinteAtivo",
                             "stRetornoBancarioBaixado", "stImpostoHeader", "stImpostoFooter"})
        EXPECT_TRUE(dmControles().HasStyle(QString::fromLatin1(name))) << name;
    EXPECT_THROW(dmControles().Style(QStringLiteral("stNaoExiste")), Tarvik::ETarvikCoreException);
}

TEST(DMControles, StyleFontsResolveToInstalledSubstitutes)
{
    // Courier New and Tahoma are not on Debian: the fonts drawn must still be monospaced and of
    // the style's pixel size.
    const QFont content = dmControles().Style(QStringLiteral("stContent")).Font();
    EXPECT_EQ(content.pixelSize(), 13);
    // QFont only repeats what was requested, while QFontInfo describes the font the system really
    // matched. That makes it the one to ask whether the substitute is monospaced.
    EXPECT_TRUE(QFontInfo(content).fixedPitch());
    const QFont header = dmControles().Style(QStringLiteral("stHeader")).Font();
    EXPECT_TRUE(header.bold());
    EXPECT_EQ(header.pixelSize(), 11);
    // A style without a font leaves the base font alone.
    QFont base(QStringLiteral("Liberation Sans"));
    // A base size of 17 matches none of the sizes expected from the styles above, so a style that
    // wrongly imposed its own size would make the comparison fail.
    base.setPixelSize(17);
    EXPECT_EQ(dmControles().Style(QStringLiteral("stFooter")).Font(base), base);
}

TEST(DMControles, EightDistinctSixteenPixelFormIcons)
{
    QList<QImage> seen;
    for (int i = 0; i < TdmControles::FormIconCount; ++i) {
        const QImage icon = dmControles().FormIconImage(i);
        // The size is asserted before the comparison, so a null or wrongly sized image ends the
        // test at once. The next check compares pixels with every icon seen so far, not just the
        // previous one.
        ASSERT_EQ(icon.size(), QSize(16, 16)) << i;
        EXPECT_FALSE(seen.contains(icon)) << "icon " << i << " repeats another";
        seen << icon;
        EXPECT_FALSE(dmControles().FormIcon(i).isNull());
    }
    // The valid indices run from 0 to 7. One step past either end gives a null result rather than
    // an exception, unlike an unknown style name.
    EXPECT_TRUE(dmControles().FormIconImage(8).isNull());
    EXPECT_TRUE(dmControles().FormIcon(-1).isNull());
}

TEST(DMControles, EditorStyleAndA4PrintSettings)
{
    const Tarvik::TEditStyle &edits = dmControles().estilo_edits();
    EXPECT_EQ(edits.BorderColor, QColor(130, 130, 255));
    EXPECT_EQ(edits.FocusedBorderColor, QColor(232, 169, 48));
    EXPECT_EQ(edits.FocusedColor, QColor(255, 255, 217));
    EXPECT_TRUE(edits.StyleSheet(QStringLiteral("QLineEdit")).contains(QStringLiteral("QLineEdit:focus")));

    const Tarvik::TPrintSettings &print = dmControles().PrintSettings();
    EXPECT_EQ(print.Paper, QPageSize::A4);
    EXPECT_EQ(print.PageWidth, 8300);
    EXPECT_EQ(print.PageHeight, 11700);
    // The margins and the footer are stored in another unit and converted to millimetres in
    // floating point, hence a tolerance instead of exact equality.
    EXPECT_NEAR(print.MarginsMm().left(), 12.7, 1e-9);
    EXPECT_NEAR(Tarvik::TPrintSettings::ToMm(print.Footer), 5.08, 1e-9);
}

TEST(DMControles, IconsRenderedForLooking)
{
    // The form and navigator icons side by side, eight times enlarged.
    QImage sheet(8 * 16 * 8 + 9 * 4, 2 * 16 * 8 + 12, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    for (int i = 0; i < TdmControles::FormIconCount; ++i)
        p.drawImage(QRect(4 + i * (128 + 4), 4, 128, 128), dmControles().FormIconImage(i));
    for (int i = 0; i <= int(Tarvik::TNavigatorImage::Print); ++i)
        p.drawImage(QRect(4 + i * (128 + 4), 136, 128, 128), dmControles().NavigatorImage(Tarvik::TNavigatorImage(i)));
    // Painting is finished before the image is saved, so the file holds everything drawn.
    p.end();
    // The path is fixed, so each run overwrites the last picture and the test needs a writable
    // /tmp; save returns false otherwise.
    EXPECT_TRUE(sheet.save(QStringLiteral("/tmp/tarvik-dmcontroles-icons.png")));
}
