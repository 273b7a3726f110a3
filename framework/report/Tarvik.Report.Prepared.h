#pragma once
// A prepared report: its pages as display lists in millimetres, painted by one QPainter path on
// any device (PDF writer, printer, preview). Text is laid out once, at preparation, with the
// real fonts at a fixed fine resolution, so every device shows the same lines.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QTextDocument>

#include <memory>
#include <variant>
#include <vector>

class QPainter;

namespace Tarvik {

// Layout units: fonts are sized in pixels of this resolution, and text is measured in them.
constexpr double ReportUnitsPerInch = 7200.0;
constexpr double ReportUnitsPerMm = ReportUnitsPerInch / 25.4;

struct TDrawFill {
    QRectF Rect;
    QColor Color;
};
struct TDrawLine {
    QLineF Line;
    double Width; // points
    Qt::PenStyle Style;
    QColor Color;
};
struct TDrawText {
    QPointF Origin; // left end of the baseline
    QString Text;
    int Font;
    QColor Color;
    double JustifyWidth = 0; // spread the words over this width
    QRectF Clip;             // empty: none
};
struct TDrawImage {
    QRectF Rect;
    QImage Image;
};
struct TDrawDocument {
    QRectF Clip;                          // the part of the document shown, in the page
    QPointF Origin;                       // where the document's top-left lands
    std::shared_ptr<QTextDocument> Document; // laid out in report units
};
using TDrawItem = std::variant<TDrawFill, TDrawLine, TDrawText, TDrawImage, TDrawDocument>;

struct TPreparedPage {
    QSizeF Size; // mm, as printed (landscape already turned)
    bool Landscape = false;
    std::vector<TDrawItem> Items;
};

class TPreparedReport {
public:
    QString Title;
    std::vector<TPreparedPage> Pages;
    std::vector<QFont> Fonts;

    int PageCount() const { return int(Pages.size()); }
    // Paints one page with the painter's current transform mapping millimetres to the device
    // through `dotsPerMm` (horizontal and vertical).
    void PaintPage(int index, QPainter &painter, double dotsPerMmX, double dotsPerMmY) const;
    // Writes every page to a PDF (metadata: title and creator only). The file appears whole or
    // not at all.
    void WritePdf(const QString &path) const;
    // The plain text of a page's text items in drawing order (for checks and search).
    QStringList PageTexts(int index) const;
};

// A font of the report: family, size in points, style; sized in layout units.
QFont ReportFont(const QString &family, double points, bool bold, bool italic, bool underline);

} // namespace Tarvik
