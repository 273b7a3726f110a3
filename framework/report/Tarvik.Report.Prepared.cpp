#include "Tarvik.Report.Prepared.h"

#include "Tarvik.Report.Expression.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace Tarvik {

QFont ReportFont(const QString &family, double points, bool bold, bool italic, bool underline)
{
    QFont font(family);
    font.setPixelSize(std::max(1, int(std::lround(points * ReportUnitsPerInch / 72.0))));
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferMatch));
    return font;
}

namespace {

// A printer's resolution for the PDF.
constexpr int PdfResolution = 1200;
// Fonts are painted at no more pixels than this: the font engine keeps no glyphs for much larger
// sizes (the layout's 7200 dpi), and loading each glyph again on every text is what costs.
constexpr int PaintPixels = 256;

// A font of the report as painted: a whole number of pixels (the font engine rounds to one),
// magnified by the painter where the size in drawing coordinates is not.
struct TPaintFont {
    QFont Font;
    double Magnify = 1;
};

struct TPainterVisitor {
    explicit TPainterVisitor(QPainter &painter) : Painter(painter) {}

    QPainter &Painter;
    double Scale = ReportUnitsPerMm; // drawing coordinates per mm
    std::vector<TPaintFont> Fonts;
    QTransform Base; // the painter's transform for everything but magnified text
    int CurrentFont = -1;
    bool Magnified = false;
    QColor TextPen; // the pen texts last set; invalid once a line or a saved state changed it

    QPointF at(const QPointF &mm) const { return mm * Scale; }
    QRectF at(const QRectF &mm) const { return QRectF(mm.topLeft() * Scale, mm.size() * Scale); }

    void useFont(int index)
    {
        if (index == CurrentFont)
            return;
        const TPaintFont &font = Fonts[index];
        Painter.setFont(font.Font);
        if (font.Magnify != 1 || Magnified) {
            Painter.setWorldTransform(font.Magnify != 1 ? QTransform::fromScale(font.Magnify, font.Magnify) * Base : Base);
            Magnified = font.Magnify != 1;
        }
        CurrentFont = index;
    }
    // Back to the page's transform before anything but text.
    void unmagnify()
    {
        if (Magnified) {
            Painter.setWorldTransform(Base);
            Magnified = false;
            CurrentFont = -1;
        }
    }

    void operator()(const TDrawFill &item)
    {
        unmagnify();
        Painter.fillRect(at(item.Rect), item.Color);
    }
    void operator()(const TDrawLine &item)
    {
        unmagnify();
        QPen pen(item.Color, item.Width * 25.4 / 72.0 * Scale, item.Style, Qt::FlatCap);
        if (item.Style == Qt::DotLine)
            pen.setCapStyle(Qt::RoundCap);
        Painter.setPen(pen);
        TextPen = QColor();
        Painter.drawLine(QLineF(at(item.Line.p1()), at(item.Line.p2())));
    }
    void operator()(const TDrawText &item)
    {
        const bool clip = !item.Clip.isEmpty();
        if (clip) {
            unmagnify();
            Painter.save();
            Painter.setClipRect(at(item.Clip));
        }
        useFont(item.Font);
        if (item.Color != TextPen || !TextPen.isValid()) {
            Painter.setPen(item.Color);
            TextPen = item.Color;
        }
        const double magnify = Fonts[item.Font].Magnify;
        if (item.JustifyWidth > 0) {
            // Words spread so the line fills its width.
            const QStringList words = item.Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QFontMetricsF metrics(Fonts[item.Font].Font, Painter.device());
            double used = 0;
            for (const QString &word : words)
                used += metrics.horizontalAdvance(word);
            const double gap = words.size() > 1 ? (item.JustifyWidth * Scale / magnify - used) / (words.size() - 1) : 0;
            double x = item.Origin.x() * Scale / magnify;
            for (const QString &word : words) {
                Painter.drawText(QPointF(x, item.Origin.y() * Scale / magnify), word);
                x += metrics.horizontalAdvance(word) + gap;
            }
        } else {
            Painter.drawText(at(item.Origin) / magnify, item.Text);
        }
        if (clip) {
            Painter.restore();
            Magnified = false;
            CurrentFont = -1;
            TextPen = QColor();
        }
    }
    void operator()(const TDrawImage &item)
    {
        unmagnify();
        Painter.drawImage(at(item.Rect), item.Image);
    }
    void operator()(const TDrawDocument &item)
    {
        unmagnify();
        Painter.save();
        Painter.setClipRect(at(item.Clip));
        Painter.translate(at(item.Origin));
        Painter.scale(Scale / ReportUnitsPerMm, Scale / ReportUnitsPerMm); // laid out in layout units
        QAbstractTextDocumentLayout::PaintContext context;
        item.Document->documentLayout()->draw(&Painter, context);
        Painter.restore();
        CurrentFont = -1;
        TextPen = QColor();
    }
};

// A font of the layout (sized in layout units) for drawing coordinates of `dotsPerMm`.
TPaintFont paintFont(const QFont &layoutFont, double dotsPerMm)
{
    const double layoutPixels = layoutFont.pixelSize() > 0 ? layoutFont.pixelSize()
                                                          : layoutFont.pointSizeF() * ReportUnitsPerInch / 72.0;
    const double pixels = layoutPixels * dotsPerMm / ReportUnitsPerMm;
    const double parts = std::max(1.0, std::ceil(pixels / PaintPixels - 1e-9));
    TPaintFont font{layoutFont, 1};
    const int painted = std::max(1, int(std::lround(pixels / parts)));
    font.Font.setPixelSize(painted);
    if (std::abs(pixels - painted) > 1e-9 * pixels)
        font.Magnify = pixels / painted;
    return font;
}

} // namespace

namespace {

// Sets the painter and the visitor up for drawing at `dotsPerMmX` x `dotsPerMmY`.
void startPainting(QPainter &painter, TPainterVisitor &visitor, const std::vector<QFont> &fonts, double dotsPerMmX,
                   double dotsPerMmY)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    visitor.Fonts.reserve(fonts.size());
    if (dotsPerMmX == dotsPerMmY) {
        // Drawn in the device's units, fonts sized for them.
        visitor.Scale = dotsPerMmX;
        for (const QFont &font : fonts)
            visitor.Fonts.push_back(paintFont(font, dotsPerMmX));
    } else {
        painter.scale(dotsPerMmX / ReportUnitsPerMm, dotsPerMmY / ReportUnitsPerMm);
        for (const QFont &font : fonts)
            visitor.Fonts.push_back(TPaintFont{font, 1});
    }
    visitor.Base = painter.worldTransform();
}

} // namespace

void TPreparedReport::PaintPage(int index, QPainter &painter, double dotsPerMmX, double dotsPerMmY) const
{
    const TPreparedPage &page = Pages.at(index);
    painter.save();
    TPainterVisitor visitor(painter);
    startPainting(painter, visitor, Fonts, dotsPerMmX, dotsPerMmY);
    for (const TDrawItem &item : page.Items)
        std::visit(visitor, item);
    painter.restore();
}

void TPreparedReport::WritePdf(const QString &path) const
{
    if (Pages.empty())
        throw EReportRunError(QStringLiteral("O relatório não tem páginas para gravar."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EReportRunError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(PdfResolution);
        writer.setTitle(Title);
        writer.setCreator(QGuiApplication::applicationName().isEmpty() ? QStringLiteral("Tarvik")
                                                                       : QGuiApplication::applicationName());
        auto layoutOf = [](const TPreparedPage &page) {
            const QSizeF portrait = page.Landscape ? page.Size.transposed() : page.Size;
            return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                               page.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                               QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        };
        writer.setPageLayout(layoutOf(Pages.front()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportRunError(QStringLiteral("Não foi possível gravar \"%1\".").arg(path));
        // One painter set up for the whole file; a page's layout given only where it changes.
        TPainterVisitor visitor(painter);
        startPainting(painter, visitor, Fonts, PdfResolution / 25.4, PdfResolution / 25.4);
        for (int i = 0; i < PageCount(); ++i) {
            if (i > 0) {
                if (Pages[i].Size != Pages[i - 1].Size || Pages[i].Landscape != Pages[i - 1].Landscape)
                    writer.setPageLayout(layoutOf(Pages[i]));
                writer.newPage();
                visitor.unmagnify();
                visitor.CurrentFont = -1;
                visitor.TextPen = QColor();
            }
            for (const TDrawItem &item : Pages[i].Items)
                std::visit(visitor, item);
        }
        painter.end();
    }
    if (!file.commit())
        throw EReportRunError(QStringLiteral("Não foi possível gravar \"%1\": %2").arg(path, file.errorString()));
}

QStringList TPreparedReport::PageTexts(int index) const
{
    QStringList texts;
    for (const TDrawItem &item : Pages.at(index).Items)
        if (const auto *text = std::get_if<TDrawText>(&item))
            texts << text->Text;
    return texts;
}

} // namespace Tarvik
