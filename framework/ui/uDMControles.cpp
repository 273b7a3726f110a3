/*
 * Builds the application's shared look once and hands it out by name or index: listing styles,
 * form icons and navigator images. The first call to Instance() runs the constructor, which fills
 * the style table through addStyle() and paints each icon with QPainter code into an in-memory
 * QImage, so no picture files are read here. After that the lookups only read those lists. Form
 * icons and navigator images are found by position, so the order in which they are appended must
 * match their numbers. Style fonts are resolved later, when TGridStyle::Font() lays a style over
 * the font of the caller.
 */
#include "uDMControles.h"

#include "Tarvik.Exceptions.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Tarvik {

namespace {

const QString CourierNew = QStringLiteral("Courier New");
const QString Tahoma = QStringLiteral("Tahoma");

// The last name, none, is a default-constructed QColor and therefore invalid. The style table
// passes it where a style sets no fill or no text colour, so code that reads a style must test
// isValid() before painting with it.
const QColor clBlue(0, 0, 255), clMaroon(128, 0, 0), clGreen(0, 128, 0), clRed(255, 0, 0), clPurple(128, 0, 128),
    clTeal(0, 128, 128), clGray(128, 128, 128), clFuchsia(255, 0, 255), clBlack(0, 0, 0), clWhite(255, 255, 255),
    clYellow(255, 255, 0), clLime(0, 255, 0), none;

// The families the styles name come from Windows; Debian ships metric-compatible ones.
void installFontSubstitutes()
{
    // The initialiser of a function-local static runs once, however often and from whichever
    // thread the function is called. The lambda returns a value only so that there is something to
    // initialise.
    static const bool done = [] {
        QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    (void)done;
}

// The fill is needed because a new QImage has uninitialised pixels; without it, whatever the
// drawing leaves uncovered would show random content instead of being transparent.
QImage blankIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A sheet of paper with a folded corner, the base of several icons.
void drawSheet(QPainter &p, const QColor &fill)
{
    // Corners sit on half coordinates so that a 1-unit pen centred on them covers exactly one
    // pixel: an edge at x = 2.5 paints from 2 to 3 and stays sharp under antialiasing. The pen and
    // brush set here remain on the painter, so callers set their own before drawing more.
    QPainterPath sheet;
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(10.5, 1.5);
    sheet.lineTo(13.5, 4.5);
    sheet.lineTo(13.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(70, 90, 120), 1));
    p.setBrush(fill);
    p.drawPath(sheet);
}

// The outline runs from 1.5 to 14.5 across and from 2.5 to 13.5 down. The title bar fills y = 3 to
// 6, which leaves x = 2 to 14 and y = 6 to 13 as the white area where callers put their symbol.
// The outline's pen and the white brush stay set on return.
void drawWindow(QPainter &p, const QColor &title)
{
    p.setPen(QPen(QColor(50, 70, 100), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.fillRect(QRectF(2, 3, 12, 3), title);
}

// Coordinates are absolute and laid out for a square of 16 units centred on (8, 8). Nothing scales
// them to FormIconSize, so a change of that constant means redrawing every case. Within a case,
// later shapes cover earlier ones.
QImage formIcon(int index)
{
    QImage image = blankIcon(TdmControles::FormIconSize);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
    case TdmControles::fiApplication:
        drawWindow(p, QColor(58, 110, 165));
        break;
    case TdmControles::fiBrowse: // a table
        drawWindow(p, QColor(58, 110, 165));
        p.setPen(QPen(QColor(150, 160, 180), 1));
        // Draws two row lines, at y = 8.5 and 11; the next step, 13.5, lies beyond the window's
        // white area.
        for (double y = 8.5; y < 13; y += 2.5)
            p.drawLine(QPointF(2, y), QPointF(14, y));
        p.drawLine(QPointF(6.5, 6), QPointF(6.5, 13));
        break;
    case TdmControles::fiInsert: // a green plus
        drawWindow(p, QColor(58, 110, 165));
        // Without a pen the two bars merge into one shape; an outline would show where they cross.
        // Both are centred on (8.25, 9.75).
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 150, 0));
        p.drawRect(QRectF(7, 6.5, 2.5, 6.5));
        p.drawRect(QRectF(5, 8.5, 6.5, 2.5));
        break;
    case TdmControles::fiEdit: // a pencil
        drawWindow(p, QColor(58, 110, 165));
        p.setPen(QPen(QColor(232, 169, 48), 2.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(5, 12), QPointF(11.5, 6.5));
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.drawPoint(QPointF(4.5, 12.5));
        break;
    case TdmControles::fiPrintPreview: // a sheet under a magnifier
        drawSheet(p, Qt::white);
        p.setPen(QPen(QColor(40, 40, 40), 1.5));
        p.setBrush(QColor(185, 227, 255));
        p.drawEllipse(QPointF(7.5, 8), 3, 3);
        // The handle starts just outside the lens: (9.7, 10.2) is about 3.1 from the centre (7.5,
        // 8), and the radius is 3.
        p.drawLine(QPointF(9.7, 10.2), QPointF(13, 13.5));
        break;
    case TdmControles::fiReport: // a sheet with lines
        drawSheet(p, Qt::white);
        p.setPen(QPen(QColor(120, 120, 120), 1));
        // Gives four text lines, at y = 5.5, 7.5, 9.5 and 11.5.
        for (double y = 5.5; y < 13; y += 2)
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case TdmControles::fiSettings: // a cog
        p.setPen(QPen(QColor(90, 90, 90), 2.5, Qt::SolidLine, Qt::FlatCap));
        // Four bars through the centre, turned by 0, 45, 90 and 135 degrees, make eight teeth.
        // save() and restore() keep each turn independent; otherwise the translations and
        // rotations would add up from one pass to the next.
        for (int k = 0; k < 4; ++k) {
            p.save();
            p.translate(8, 8);
            p.rotate(45 * k);
            p.drawLine(QPointF(-6.5, 0), QPointF(6.5, 0));
            p.restore();
        }
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(200, 200, 200));
        // Painted after the bars so that it hides their inner part: the bars reach 6.5 from the
        // centre and the disc 4.5, which leaves teeth 2 units long. The white hub then goes on
        // top.
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        break;
    default: // any other form
        drawWindow(p, QColor(120, 120, 120));
        break;
    }
    return image;
}

// The forward images mirror the backward ones around x = 8: First has its tip at 5.5 and base at
// 12, Last has them at 10.5 and 4. Change both sides together. A value without a case here would
// come back fully transparent.
QImage navigatorImage(TNavigatorImage which)
{
    QImage image = blankIcon(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(58, 110, 165));
    // Takes the x of the tip and the x of the upright edge, so swapping their order turns the
    // arrow round: (5, 11) points left and (11, 5) points right. The height, 3.5 to 12.5, equals
    // that of the bars in First and Last. It paints with whatever pen and brush are current.
    const auto triangle = [&](double tip, double base) { // pointing left when tip < base
        QPainterPath path;
        path.moveTo(tip, 8);
        path.lineTo(base, 3.5);
        path.lineTo(base, 12.5);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (which) {
    case TNavigatorImage::First:
        p.drawRect(QRectF(3, 3.5, 1.8, 9));
        triangle(5.5, 12);
        break;
    case TNavigatorImage::PriorPage:
        triangle(2.5, 8);
        triangle(7.5, 13);
        break;
    case TNavigatorImage::Prior: triangle(5, 11); break;
    case TNavigatorImage::Next: triangle(11, 5); break;
    case TNavigatorImage::NextPage:
        triangle(8.5, 3);
        triangle(13.5, 8);
        break;
    case TNavigatorImage::Last:
        triangle(10.5, 4);
        p.drawRect(QRectF(11.2, 3.5, 1.8, 9));
        break;
    case TNavigatorImage::Filter: {
        QPainterPath funnel;
        funnel.moveTo(2, 3);
        funnel.lineTo(14, 3);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 13.5);
        funnel.lineTo(6.5, 12);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.drawPath(funnel);
        break;
    }
    case TNavigatorImage::Print:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        // The white tray must follow the grey body, because it overlaps the body from y = 10.5 to
        // 12.5 and sticks out 2 units below it.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 10.5, 7, 4));
        break;
    }
    return image;
}

} // namespace

// Returns base untouched when the style has no font. Otherwise only family, pixel size and weight
// are replaced, and the rest of base, such as italics, is kept. A style that is not bold also
// removes the bold of base. The substitutes are installed here too, since a TGridStyle can be used
// before the TdmControles instance exists.
QFont TGridStyle::Font(const QFont &base) const
{
    if (!HasFont())
        return base;
    installFontSubstitutes();
    QFont font(base);
    font.setFamily(FontFamily);
    font.setPixelSize(FontPixelSize);
    font.setBold(Bold);
    return font;
}

// The multi-argument arg() replaces all the markers in one pass, so a % sign inside a value is not
// taken for another marker. widgetClass is used twice, as the plain selector and as the :focus
// one, and must be a valid style sheet selector such as QLineEdit.
QString TEditStyle::StyleSheet(const QString &widgetClass) const
{
    return QStringLiteral("%1 { border: 1px solid %2; } %1:focus { border: 1px solid %3; background-color: %4; }")
        .arg(widgetClass, BorderColor.name(), FocusedBorderColor.name(), FocusedColor.name());
}

QMarginsF TPrintSettings::MarginsMm() const
{
    const double m = ToMm(Margin);
    return QMarginsF(m, m, m, m);
}

// The instance is created on first use, and C++ makes that creation thread-safe. The constructor
// reads this file's font and colour constants, so the first call must not come from a static
// initialiser in another source file, which may run before they are set.
TdmControles &TdmControles::Instance()
{
    static TdmControles instance;
    return instance;
}

// Appends without looking for an existing name. Style() returns the first match, so a second entry
// with the same name would never be found through it.
void TdmControles::addStyle(const QString &name, const QColor &fill, const QString &family, int pixels, bool bold,
                            const QColor &text)
{
    TGridStyle style;
    style.Name = name;
    style.Color = fill;
    style.TextColor = text;
    style.FontFamily = family;
    style.FontPixelSize = pixels;
    style.Bold = bold;
    FStyles.append(style);
}

// Each row gives name, fill, font family, pixel size, bold and text colour. Rows with {} and 0
// name no font, and rows with none leave that colour unset.
TdmControles::TdmControles()
{
    installFontSubstitutes();
    const QString cn = CourierNew, t = Tahoma;
    addStyle(QStringLiteral("stContent"), none, cn, 13, false, none);
    addStyle(QStringLiteral("stContentOdd"), QColor(230, 230, 230), cn, 13, false, none);
    addStyle(QStringLiteral("stIncSearch"), clYellow, {}, 0, false, none);
    addStyle(QStringLiteral("stTextColorBlue"), none, cn, 13, false, clBlue);
    addStyle(QStringLiteral("stTextColorMaroon"), none, cn, 13, false, clMaroon);
    addStyle(QStringLiteral("stTextColorGreen"), none, cn, 13, false, clGreen);
    addStyle(QStringLiteral("stTextColorRed"), none, cn, 13, false, clRed);
    addStyle(QStringLiteral("stTextColorPurple"), none, cn, 13, false, clPurple);
    addStyle(QStringLiteral("stTextColorTeal"), none, cn, 13, false, clTeal);
    addStyle(QStringLiteral("stTextColorGray"), none, cn, 13, false, clGray);
    addStyle(QStringLiteral("stTextColorFuchsia"), none, cn, 13, false, clFuchsia);
    addStyle(QStringLiteral("stTextColorBlack"), none, cn, 13, false, clBlack);
    addStyle(QStringLiteral("stTextColorBlackBold"), none, cn, 13, true, clBlack);
    addStyle(QStringLiteral("stFooter"), QColor(254, 213, 71), {}, 0, false, none);
    addStyle(QStringLiteral("stGroupFooter"), QColor(200, 200, 200), {}, 0, false, none);
    addStyle(QStringLiteral("stFooterSummary"), clWhite, t, 11, true, clBlack);
    addStyle(QStringLiteral("stGroupFooterSummary"), QColor(243, 243, 243), t, 11, true, clBlack);
    addStyle(QStringLiteral("stFilterBox"), QColor(58, 110, 165), t, 11, false, clWhite);
    addStyle(QStringLiteral("stGroupByBox"), QColor(58, 110, 165), t, 11, false, clWhite);
    addStyle(QStringLiteral("stHeader"), none, t, 11, true, none);
    addStyle(QStringLiteral("stFilterRowInfoText"), QColor(255, 237, 176), t, 11, false, clBlack);
    addStyle(QStringLiteral("stFilterRowEditing"), QColor(255, 237, 176), cn, 13, false, clBlack);
    addStyle(QStringLiteral("stHeaderSorted"), QColor(208, 208, 208), t, 11, true, none);
    addStyle(QStringLiteral("stCellSelected"), QColor(51, 153, 255), {}, 0, false, clWhite);
    addStyle(QStringLiteral("stRowSelected"), QColor(185, 227, 255), {}, 0, false, none);
    addStyle(QStringLiteral("stDocumentoEmitido"), clGreen, t, 11, false, clWhite);
    addStyle(QStringLiteral("stDocumentoLancado"), QColor(0, 128, 192), t, 11, false, clWhite);
    addStyle(QStringLiteral("stDocumentoCancelado"), clRed, t, 11, false, clWhite);
    addStyle(QStringLiteral("stBandHeader"), none, t, 11, true, clBlue);
    addStyle(QStringLiteral("stIPTUNovo"), QColor(0, 128, 192), t, 11, true, clWhite);
    addStyle(QStringLiteral("stIPTUProcessado"), clGreen, t, 11, true, clWhite);
    addStyle(QStringLiteral("stIPTUEmitido"), clLime, t, 11, true, clBlack);
    addStyle(QStringLiteral("stIPTUIsento"), clFuchsia, t, 11, true, clWhite);
    addStyle(QStringLiteral("stIPTUInconsistente"), clYellow, t, 11, true, clBlack);
    addStyle(QStringLiteral("stIPTUCancelado"), clRed, t, 11, true, clWhite);
    addStyle(QStringLiteral("stContribuinteAtivo"), clGreen, t, 11, false, clWhite);
    addStyle(QStringLiteral("stRetornoBancarioProcessado"), clLime, t, 11, false, none);
    addStyle(QStringLiteral("stRetornoBancarioImportado"), clYellow, t, 11, false, none);
    addStyle(QStringLiteral("stRetornoBancarioErro"), clRed, t, 11, false, clWhite);
    addStyle(QStringLiteral("stRetornoBancarioLocalizado"), clBlue, t, 11, false, clWhite);
    addStyle(QStringLiteral("stRetornoBancarioBaixado"), clLime, {}, 0, false, none);
    addStyle(QStringLiteral("stImpostoContent"), none, cn, 11, false, none);
    addStyle(QStringLiteral("stImpostoContentOdd"), QColor(230, 230, 230), cn, 11, false, none);
    addStyle(QStringLiteral("stImpostoHeader"), none, t, 11, true, none);
    addStyle(QStringLiteral("stImpostoFooter"), QColor(254, 213, 71), t, 11, false, none);
    addStyle(QStringLiteral("stFiltroSimplesContent"), QColor(58, 110, 165), t, 19, false, clWhite);
    addStyle(QStringLiteral("stFiltroSimplesRowSelected"), clYellow, t, 19, false, clBlack);

    // Appending in index order makes the list position equal to the icon's number, which
    // FormIconImage() relies on. A number below FormIconCount without its own case in formIcon()
    // gets the grey window.
    for (int i = 0; i < FormIconCount; ++i)
        FFormIcons.append(formIcon(i));
    // Relies on the enumerators running without gaps from 0 to Print. One numbered after Print
    // would not be painted, and NavigatorImage() would return a null image for it.
    for (int i = 0; i <= int(TNavigatorImage::Print); ++i)
        FNavigatorImages.append(navigatorImage(TNavigatorImage(i)));
}

// A linear, case-sensitive search that throws ETarvikCoreException for an unknown name; call
// HasStyle() first when the name may be missing. The reference points into FStyles and holds only
// as long as that list is not changed.
const TGridStyle &TdmControles::Style(const QString &name) const
{
    for (const TGridStyle &style : FStyles)
        if (style.Name == name)
            return style;
    throw ETarvikCoreException(QStringLiteral("Estilo não encontrado: %1").arg(name));
}

bool TdmControles::HasStyle(const QString &name) const
{
    return std::any_of(FStyles.begin(), FStyles.end(), [&](const TGridStyle &s) { return s.Name == name; });
}

// Names come in the order in which the constructor registered them, not sorted.
QStringList TdmControles::StyleNames() const
{
    QStringList names;
    for (const TGridStyle &style : FStyles)
        names << style.Name;
    return names;
}

// value() returns a null QImage for an index outside the list, negative ones included, so callers
// can pass any number.
QImage TdmControles::FormIconImage(int index) const { return FFormIcons.value(index); }

// The QPixmap is made here rather than stored because it needs a running QGuiApplication, while
// the QImage kept in the list does not. An unknown index gives an empty QIcon.
QIcon TdmControles::FormIcon(int index) const
{
    const QImage image = FormIconImage(index);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage TdmControles::NavigatorImage(TNavigatorImage image) const { return FNavigatorImages.value(int(image)); }

} // namespace Tarvik
