#pragma once
// The controls data module: the shared editor style, the grid styles by name, the navigator and
// form icons, and the print settings every listing print uses. One process-wide instance,
// reached through dmControles(); it holds plain data (colours, font descriptions, images), so it
// may be asked before or after a QApplication exists.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Tarvik {

// A grid style: fill, font and text colour; an invalid colour or an empty font family leaves
// that part to the widget.
struct TGridStyle {
    QString Name;
    QColor Color;     // fill
    QColor TextColor; // text
    QString FontFamily;
    int FontPixelSize = 0;
    bool Bold = false;

    bool HasFont() const { return !FontFamily.isEmpty(); }
    // The style's font, or base unchanged when the style sets none.
    QFont Font(const QFont &base = QFont()) const;
};

// Border and fill of the registry and dialog editors.
struct TEditStyle {
    QColor BorderColor{130, 130, 255};
    QColor FocusedBorderColor{232, 169, 48};
    QColor FocusedColor{255, 255, 217};
    // A style sheet for the given widget class ("QLineEdit", "QComboBox", ...): single flat
    // border, the focused colours while focused.
    QString StyleSheet(const QString &widgetClass = QStringLiteral("QLineEdit")) const;
};

// Page settings of listing prints (the printing system's units: thousandths of an inch).
struct TPrintSettings {
    QPageSize::PageSizeId Paper = QPageSize::A4;
    int PageWidth = 8300;
    int PageHeight = 11700;
    int Margin = 500; // every side
    int Header = 100;
    int Footer = 200;
    bool GreyShading = true;
    // The footer of a listing print: the product's name at the left, a web address at the right
    // (none by default); the shell may set both.
    QString FooterLeft = QStringLiteral("Tributos Municipais");
    QString FooterRight;

    QMarginsF MarginsMm() const;
    static double ToMm(int thousandthsOfInch) { return thousandthsOfInch * 25.4 / 1000.0; }
};

// The navigator buttons that have images.
enum class TNavigatorImage { First, PriorPage, Prior, Next, NextPage, Last, Filter, Print };

class TdmControles {
public:
    static TdmControles &Instance();

    // Indexes of the form-icon list the forms use.
    enum TFormIcon { fiApplication = 0, fiBrowse = 1, fiInsert = 2, fiEdit = 3, fiPrintPreview = 4,
                     fiReport = 5, fiSettings = 6, fiOther = 7 };
    static constexpr int FormIconCount = 8;
    static constexpr int FormIconSize = 16;

    const TEditStyle &estilo_edits() const { return FEstiloEdits; }

    // Raises ETarvikCoreException for a name the repository does not hold.
    const TGridStyle &Style(const QString &name) const;
    bool HasStyle(const QString &name) const;
    QStringList StyleNames() const;

    // ImageListFormIcons: 16 x 16 images; an index outside the list gives a null image.
    QImage FormIconImage(int index) const;
    QIcon FormIcon(int index) const;
    QImage NavigatorImage(TNavigatorImage image) const;
    QIcon NavigatorIcon(TNavigatorImage image) const { return QIcon(QPixmap::fromImage(NavigatorImage(image))); }

    const TPrintSettings &PrintSettings() const { return FPrintSettings; }
    TPrintSettings &PrintSettings() { return FPrintSettings; }

private:
    TdmControles();
    void addStyle(const QString &name, const QColor &fill, const QString &family, int pixels, bool bold,
                  const QColor &text);

    TEditStyle FEstiloEdits;
    QVector<TGridStyle> FStyles;
    QVector<QImage> FFormIcons;
    QVector<QImage> FNavigatorImages;
    TPrintSettings FPrintSettings;
};

// The instance (created on first use).
inline TdmControles &dmControles() { return TdmControles::Instance(); }

} // namespace Tarvik
