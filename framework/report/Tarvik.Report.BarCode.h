#pragma once
// Bar codes of the documents: Interleaved 2 of 5 (DAMs and boletos) drawn by our own code from
// its element pattern, and QR codes (Pix) encoded by libzint. Both come out as dark rectangles
// in millimetres, so they print as vectors at any resolution.

#include "Tarvik.Report.Expression.h"

#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

namespace Tarvik {

// Interleaved 2 of 5 elements, one character each ("1" wide, "0" narrow), bars and spaces
// alternating from a bar: start "0000", the digit pairs, stop "100"; an odd number of digits
// gets a leading "0". "Erro" when the value holds anything but the digits 0-9.
QString Interleaved2of5Pattern(const QString &digits);
inline bool IsInterleaved2of5Error(const QString &pattern) { return pattern == QLatin1String("Erro"); }

// The bars of a pattern filling `area` (mm) from its left edge to its right edge: narrow and wide
// as 1 : `ratio`. The quiet zone is the blank the template leaves around the object, as the
// documents' bar codes are measured from the first bar to the last. Empty for an empty or "Erro"
// pattern.
std::vector<QRectF> Interleaved2of5Bars(const QString &pattern, const QRectF &area, double ratio);

// The pattern as a raster image: bars `height` pixels high, `narrow` and `wide` pixels, no quiet
// zone; for "Erro" an image holding that text (needs the GUI application for the font).
QImage Interleaved2of5Image(const QString &pattern, int height, int narrow, int wide);

// The dark modules of a QR code of `text` (byte mode, UTF-8, error correction level M) as
// squares filling `area` (mm), with a quiet zone of four modules on each side. Empty for an
// empty text; raises EReportRunError when the text does not fit a QR code.
std::vector<QRectF> QRCodeModules(const QString &text, const QRectF &area);

} // namespace Tarvik
