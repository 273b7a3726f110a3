/*
 * Turns digits into Interleaved 2 of 5 bar codes and text into QR codes, as rectangles to draw or
 * as an image. For the bar code, Interleaved2of5Pattern first makes a string of narrow "0" and
 * wide "1" elements, which Interleaved2of5Bars or Interleaved2of5Image then lays out. In that
 * string bars and spaces alternate, starting with a bar, so even positions are bars. QR codes are
 * encoded by the zint library, and QRCodeModules scales the result to the area.
 */
#include "Tarvik.Report.BarCode.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

#include <zint.h>

#include <memory>

namespace Tarvik {

namespace {

// Widths of the five elements of each digit, "1" wide.
const char *const Interleaved2of5Digits[10] = {"00110", "10001", "01001", "11000", "00101",
                                               "10100", "01100", "00011", "10010", "01010"};
const QString PatternError = QStringLiteral("Erro");
// Light margin on each side of a QR code, in modules, which readers need to find the symbol. It is
// taken from inside the given area.
constexpr int QRQuietModules = 4;

} // namespace

QString Interleaved2of5Pattern(const QString &digits)
{
    // Accepts ASCII digits alone, which keeps the table index below between 0 and 9;
    // QChar::isDigit would also let other scripts' digits in.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return PatternError;
    // Digits are coded in pairs, so an odd count gets a leading zero: "123" becomes "0123".
    const QString even = digits.size() % 2 ? QLatin1Char('0') + digits : digits;

    QString pattern;
    // Four start elements, five per digit and three stop elements: "0123" takes 4 + 20 + 3 = 27.
    // The total is always odd, so the code ends with a bar as it begins with one.
    pattern.reserve(4 + even.size() * 5 + 3);
    pattern += QLatin1String("0000");
    for (int i = 0; i < even.size(); i += 2) {
        const char *bars = Interleaved2of5Digits[even[i].unicode() - '0'];
        const char *spaces = Interleaved2of5Digits[even[i + 1].unicode() - '0'];
        // The first digit of a pair sets the widths of the bars and the second those of the spaces
        // between them. The pair "01" mixes 00110 and 10001 into 0100101001.
        for (int k = 0; k < 5; ++k) {
            pattern += QLatin1Char(bars[k]);
            pattern += QLatin1Char(spaces[k]);
        }
    }
    pattern += QLatin1String("100");
    return pattern;
}

std::vector<QRectF> Interleaved2of5Bars(const QString &pattern, const QRectF &area, double ratio)
{
    std::vector<QRectF> bars;
    if (pattern.isEmpty() || IsInterleaved2of5Error(pattern) || area.isEmpty())
        return bars;
    double units = 0;
    // Counts the width in narrow elements, so that the whole pattern fills the area exactly.
    // "0000100" at ratio 3 is 6 + 3 = 9 units, and an area 90 wide gives narrow elements of 10. No
    // quiet zone is added; the caller has to leave it around the area.
    for (const QChar c : pattern)
        units += c == QLatin1Char('1') ? ratio : 1;
    const double narrow = area.width() / units;
    double x = area.left();
    for (int i = 0; i < pattern.size(); ++i) {
        const double width = pattern[i] == QLatin1Char('1') ? ratio * narrow : narrow;
        if (i % 2 == 0)
            bars.emplace_back(x, area.top(), width, area.height());
        x += width;
    }
    return bars;
}

QImage Interleaved2of5Image(const QString &pattern, int height, int narrow, int wide)
{
    // An error pattern is drawn as readable text in the application font, so the failure shows
    // where the bar code would be. The narrow and wide sizes play no part then.
    if (IsInterleaved2of5Error(pattern)) {
        const QFont font = QGuiApplication::font();
        const QFontMetrics metrics(font);
        QImage image(metrics.horizontalAdvance(pattern) + 2, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(0, metrics.ascent(), pattern);
        return image;
    }

    // Must add up the same element widths as the drawing loop below, which writes pixels into the
    // line without checking its end.
    int width = 0;
    for (const QChar c : pattern)
        width += c == QLatin1Char('1') ? wide : narrow;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);

    // Draw the first line, then copy it to every other one.
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(0));
    int x = 0;
    for (int i = 0; i < pattern.size(); ++i) {
        const int element = pattern[i] == QLatin1Char('1') ? wide : narrow;
        if (i % 2 == 0)
            for (int k = 0; k < element; ++k)
                line[x + k] = qRgb(0, 0, 0);
        x += element;
    }
    // The image is not shared with another, so scanLine does not detach it and the pointer to the
    // first line stays valid.
    for (int y = 1; y < height; ++y)
        std::copy(line, line + width, reinterpret_cast<QRgb *>(image.scanLine(y)));
    return image;
}

std::vector<QRectF> QRCodeModules(const QString &text, const QRectF &area)
{
    std::vector<QRectF> modules;
    if (text.isEmpty() || area.isEmpty())
        return modules;
    // The deleter frees the symbol on every way out, the exceptions below included.
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    if (!symbol)
        throw EReportRunError(QStringLiteral("Sem memória para o QR code."));
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE; // the UTF-8 bytes as they are, in byte mode
    symbol->option_1 = 2;           // error correction M
    const QByteArray data = text.toUtf8();
    const int result = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                       int(data.size()));
    // Codes below ZINT_ERROR are warnings, and the symbol is still usable with them.
    if (result >= ZINT_ERROR)
        throw EReportRunError(QStringLiteral("QR code não gerado (%1 bytes): %2")
                                  .arg(data.size())
                                  .arg(QString::fromLatin1(symbol->errtxt)));
    const int size = symbol->width;
    // The code is square: it takes the shorter side of the area and is centred along the longer
    // one.
    const double side = std::min(area.width(), area.height());
    // A symbol of 21 modules needs 21 + 8 = 29 with its margins, so a side of 58 gives modules of
    // 2 and a margin of 8.
    const double module = side / (size + 2 * QRQuietModules);
    const QPointF origin(area.left() + (area.width() - side) / 2 + QRQuietModules * module,
                         area.top() + (area.height() - side) / 2 + QRQuietModules * module);
    for (int row = 0; row < symbol->rows; ++row) {
        int start = -1;
        // Runs one column past the end; that extra column counts as light and closes a dark run
        // that reaches the right edge.
        for (int col = 0; col <= size; ++col) {
            // Each byte holds eight modules, lowest bit first: column 10 is bit 2 of byte 1. The
            // test of col comes first so that the extra column is never read.
            const bool dark = col < size && ((symbol->encoded_data[row][col >> 3] >> (col & 7)) & 1);
            if (dark && start < 0)
                start = col;
            if (!dark && start >= 0) {
                // One rectangle per run of dark modules: fewer items, no seams between them.
                modules.emplace_back(origin.x() + start * module, origin.y() + row * module,
                                     (col - start) * module, module);
                start = -1;
            }
        }
    }
    return modules;
}

} // namespace Tarvik
