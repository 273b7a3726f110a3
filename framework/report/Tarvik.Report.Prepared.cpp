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

struct TPainterVisitor {
    QPainter &Painter;
    const TPreparedReport &Report;
    double Scale = ReportUnitsPerMm; // drawing coordinates per mm
    int CurrentFont = -1;

    QPointF at(const QPointF &mm) const { return mm * Scale; }
    QRectF at(const QRectF &mm) const { return QRectF(mm.topLeft() * Scale, mm.size() * Scale); }

    void useFont(int index)
    {
        if (index != CurrentFont) {
            Painter.setFont(Report.Fonts[index]);
            CurrentFont = index;
        }
    }

    void operator()(const TDrawFill &item)
    {
        Painter.fillRect(at(item.Rect), item.Color);
    }
    void operator()(const TDrawLine &item)
    {
        QPen pen(item.Color, item.Width * ReportUnitsPerInch / 72.0, item.Style, Qt::FlatCap);
        if (item.Style == Qt::DotLine)
            pen.setCapStyle(Qt::RoundCap);
        Painter.setPen(pen);
        Painter.drawLine(QLineF(at(item.Line.p1()), at(item.Line.p2())));
    }
    void operator()(const TDrawText &item)
    {
        useFont(item.Font);
        Painter.setPen(item.Color);
        const bool clip = !item.Clip.isEmpty();
        if (clip) {
            Painter.save();
            Painter.setClipRect(at(item.Clip));
        }
        if (item.JustifyWidth > 0) {
            // Words spread so the line fills its width.
            const QStringList words = item.Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QFontMetricsF metrics(Report.Fonts[item.Font]);
            double used = 0;
            for (const QString &word : words)
                used += metrics.horizontalAdvance(word);
            const double gap = words.size() > 1 ? (item.JustifyWidth * Scale - used) / (words.size() - 1) : 0;
            double x = item.Origin.x() * Scale;
            for (const QString &word : words) {
                Painter.drawText(QPointF(x, item.Origin.y() * Scale), word);
                x += metrics.horizontalAdvance(word) + gap;
            }
        } else {
            Painter.drawText(at(item.Origin), item.Text);
        }
        if (clip) {
            Painter.restore();
            CurrentFont = -1;
        }
    }
    void operator()(const TDrawImage &item)
    {
        Painter.drawImage(at(item.Rect), item.Image);
    }
    void operator()(const TDrawDocument &item)
    {
        Painter.save();
        Painter.setClipRect(at(item.Clip));
        Painter.translate(at(item.Origin));
        QAbstractTextDocumentLayout::PaintContext context;
        item.Document->documentLayout()->draw(&Painter, context);
        Painter.restore();
        CurrentFont = -1;
    }
};

} // namespace

void TPreparedReport::PaintPage(int index, QPainter &painter, double dotsPerMmX, double dotsPerMmY) const
{
    const TPreparedPage &page = Pages.at(index);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(dotsPerMmX / ReportUnitsPerMm, dotsPerMmY / ReportUnitsPerMm);
    TPainterVisitor visitor{painter, *this};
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
        writer.setResolution(1200);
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
        const double dotsPerMm = writer.resolution() / 25.4;
        for (int i = 0; i < PageCount(); ++i) {
            if (i > 0) {
                writer.setPageLayout(layoutOf(Pages[i]));
                writer.newPage();
            }
            PaintPage(i, painter, dotsPerMm, dotsPerMm);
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
