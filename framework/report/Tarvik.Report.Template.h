#pragma once
// The model of a band report template and its loader. Templates are JSON files under reports/
// (compiled in as Qt resources, found by name), files on disk, or JSON built by code. A template
// is checked whole when it loads: an unknown kind or key, an object outside its band, an
// undeclared data set, variable or fragment, or an expression that does not compile is refused
// with the file, the band or object, and the fault. Lengths are millimetres, font sizes points.
//
//   { "format": 1, "name": "...", "title": "...",
//     "variables": { "usuario": "", "data1": null },
//     "datasets": [ { "name": "Notas", "source": "query" | "sql" | "memory",
//                     "query": "<file under reports/sql, without .sql; {{name}} in it includes another>",
//                     "fields": [ ... ], "params": [ ... ], "readOnce": false,
//                     "calculated": { "FIELD": "<registered hook>" } } ],
//     "pages": [ { "name", "paper": "A4" | "A3" | "Letter" | "Legal", "width", "height",
//                  "orientation": "portrait" | "landscape", "margins": 10 | [l, t, r, b],
//                  "visible", "restartNumbering", "columns", "columnGap",
//                  "title", "pageHeader", "columnHeader", "pageFooter", "summary", "overlay": band,
//                  "data": [ section ], "behaviours": [ ... ] } ] }
//   band:    { "name", "height", "visible", "stretch", "split", "keepTogether", "pageBreakBefore",
//              "pageBreakAfter", "printOnFirstPage", "onDemand", "objects": [ ... ], "child": band,
//              "behaviours": [ { "use": "<registered behaviour>", <its arguments> } ] }
//            or { "include": "<fragment>", "dataset": "<data set the fragment reads>" }
//   section: a band with "dataset" or "rowCount", "params": { "name": "expression" },
//            "printIfDetailEmpty", "header", "footer": band,
//            "groups": [ { "name", "condition", "newPage", "header", "footer" } ] (outer first),
//            "details": [ section ]   (detail bands and sub-reports, run once per row)
//   A section's params are bound to its statement, run for each opening; over "memory" rows or
//   a "readOnce" data set (its statement run once with the caller's parameters) they pick the
//   rows whose fields of those names equal them.
//   object:  { "name", "kind": "text" | "line" | "box" | "picture" | "barcode" | "qrcode" |
//              "richtext", "left", "top", "width", "height", "visible", "text", "font": { "family":
//              "sans" | "serif" | "mono", "size", "bold", "italic", "underline" }, "color",
//              "align", "valign", "wrap", "grow", "stretchToBand", "padding",
//              "format": { "number" | "date" | "mask": pattern },
//              "frame": { "sides": "ltrb" | "all", "width", "style": "solid" | "dash" | "dot",
//              "color" }, "fill", "shadow", "shadowColor", "mode", "field", "value", "ratio" }
// A fragment file: { "format": 1, "fragment": "<name>", "dataset": "<alias>", "band": band }.

#include "Tarvik.Report.Behaviour.h"
#include "Tarvik.Report.Expression.h"

#include <QColor>
#include <QJsonObject>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

namespace Tarvik {

// Lengths (mm) closer than this are taken as equal when bands are laid out.
constexpr double LayoutEpsilonMm = 0.001;

enum class TReportObjectKind { Text, Line, Box, Picture, BarCode, QRCode, RichText };
enum class TReportBandKind {
    Title, Summary, PageHeader, PageFooter, ColumnHeader, Overlay, Data, DataHeader, DataFooter,
    GroupHeader, GroupFooter, Child
};

struct TReportFont {
    QString Family = QStringLiteral("Liberation Sans");
    double Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
};

struct TReportPen {
    double Width = 0.5; // points
    Qt::PenStyle Style = Qt::SolidLine;
    QColor Color = Qt::black;
};

struct TReportFormat {
    enum class TKind { None, Number, Date, Mask };
    TKind Kind = TKind::None;
    QString Pattern;
};

struct TReportObject {
    QString Name;
    TReportObjectKind Kind = TReportObjectKind::Text;
    QRectF Rect; // relative to the band
    bool Visible = true;

    // text and rich text
    QString Text;
    TTextTemplate Compiled;
    TReportFont Font;
    QColor Color = Qt::black;
    Qt::Alignment Align = Qt::AlignLeft;
    Qt::Alignment VAlign = Qt::AlignTop;
    bool Justify = false;
    bool Wrap = true;
    bool Grow = false;
    bool StretchToBand = false;
    double Padding = 0.5;
    TReportFormat Format;
    // Its text reads what only the finished run knows (TotalPages, a total printed before its rows).
    bool ReadsAhead = false;

    // frame, fill, shadow (boxes and texts); the pen of a line
    bool FrameLeft = false, FrameTop = false, FrameRight = false, FrameBottom = false;
    TReportPen Pen;
    QColor Fill; // invalid: none
    double Shadow = 0;
    QColor ShadowColor = QColor(128, 128, 128);

    // picture: how it fills the frame, and the blob field it may come from
    enum class TPictureMode { Stretch, KeepAspect, Center };
    TPictureMode PictureMode = TPictureMode::KeepAspect;
    TReportExpression PictureField;

    // bar code and QR code: the value; the wide:narrow ratio of the bars
    double Ratio = 3;
};

struct TReportBand {
    QString Name;
    TReportBandKind Kind = TReportBandKind::Data;
    double Height = 0;
    bool Visible = true;
    bool Stretch = false;
    bool Split = false;
    bool KeepTogether = false;
    bool PageBreakBefore = false;
    bool PageBreakAfter = false;
    bool PrintOnFirstPage = true;
    bool OnDemand = false; // a child printed only when code asks for it
    std::vector<TReportObject> Objects;
    std::vector<TReportBehaviourBinding> Behaviours; // run before each print
    std::unique_ptr<TReportBand> Child;
};

struct TReportDataSection;

struct TReportGroup {
    QString Name;
    TReportExpression Condition;
    bool NewPage = false;
    std::unique_ptr<TReportBand> Header;
    std::unique_ptr<TReportBand> Footer;
};

// A data band with the bands that belong to it.
struct TReportDataSection {
    TReportBand Band;
    int DataSet = -1;  // or none: RowCount rows
    int RowCount = 1;
    std::vector<std::pair<QString, TReportExpression>> Params;
    bool PrintIfDetailEmpty = false;
    std::unique_ptr<TReportBand> Header;
    std::unique_ptr<TReportBand> Footer;
    std::vector<TReportGroup> Groups;
    std::vector<std::unique_ptr<TReportDataSection>> Details;
};

struct TReportPage {
    QString Name;
    QSizeF PaperSize = QSizeF(210, 297); // portrait width x height
    bool Landscape = false;
    QMarginsF Margins = QMarginsF(10, 10, 10, 10);
    bool Visible = true;
    bool RestartNumbering = false;
    int Columns = 1;
    double ColumnGap = 0;
    std::unique_ptr<TReportBand> Title, PageHeader, ColumnHeader, PageFooter, Summary, Overlay;
    std::vector<std::unique_ptr<TReportDataSection>> Sections;
    std::vector<TReportBehaviourBinding> Behaviours; // run at the start of each sheet

    QSizeF Size() const { return Landscape ? PaperSize.transposed() : PaperSize; }
    double ContentWidth() const { return Size().width() - Margins.left() - Margins.right(); }
    double ContentHeight() const { return Size().height() - Margins.top() - Margins.bottom(); }
    double ColumnWidth() const { return (ContentWidth() - ColumnGap * (Columns - 1)) / Columns; }
};

struct TReportDataSetDef {
    enum class TSource { Query, Sql, Memory };
    QString Name;
    TSource Source = TSource::Memory;
    QString Sql; // the named query's text
    QStringList Fields; // read fields first, then the calculated ones
    QStringList Params;
    bool ReadOnce = false; // a section's params pick rows of the one reading instead of being bound
    std::vector<std::pair<int, TReportFieldHook>> Calculated; // field index, hook
};

struct TReportVariable {
    QString Name;
    QVariant Default;
};

// An aggregate found in an expression, with where it counts.
struct TReportAggregate {
    TReportAggregateKind Kind = TReportAggregateKind::Sum;
    std::shared_ptr<TExprNode> Argument;
    const TReportDataSection *Section = nullptr; // the rows it runs over
    const TReportGroup *ResetGroup = nullptr;    // restarts with each of this group's instances
    const TReportGroup *CountedGroup = nullptr;  // GROUPS: the group whose instances it counts
    bool ReadsAhead = false; // in a band printed before its rows: the value of the finished run
};

class TReportTemplate {
public:
    // A template of the program's resources, by name (":/reports/<name>.json").
    static std::shared_ptr<TReportTemplate> Load(const QString &name);
    static std::shared_ptr<TReportTemplate> LoadFromFile(const QString &path);
    // A template built by code; `source` names it in messages. Fragments and named queries are
    // looked up in `folder` first, then in the resources.
    static std::shared_ptr<TReportTemplate> FromJson(const QJsonObject &json, const QString &source,
                                                     const QString &folder = QString());

    QString Name;
    QString Title;
    QString Source;
    std::vector<TReportVariable> Variables;
    std::vector<TReportDataSetDef> DataSets;
    std::vector<std::unique_ptr<TReportPage>> Pages;
    std::vector<TReportAggregate> Aggregates;

    int DataSetIndex(const QString &name) const;
    int VariableIndex(const QString &name) const;
    const TReportPage *FindPage(const QString &name) const;
    // Every object by name (names are unique in a template).
    std::map<QString, const TReportObject *> ObjectsByName() const;
    // Every band of the template, children included, page by page.
    std::vector<const TReportBand *> AllBands() const;
    bool UsesTotalPages() const { return FUsesTotalPages; }
    // Something other than the text of a text object (a condition, a parameter, a behaviour's
    // argument, a bar code, rich text) reads what only the finished run knows.
    bool ReadsAheadBeyondTexts() const { return FReadsAheadBeyondTexts; }

private:
    friend class TReportTemplateLoader;
    bool FUsesTotalPages = false;
    bool FReadsAheadBeyondTexts = false;
};

} // namespace Tarvik
