#pragma once
// Behaviours: C++ code that a template binds by name to a band or a page, run while the report
// is laid out (where a designer would put a band script). A band binding runs before each print
// of the band (for a data band: before each row); a page binding at the start of each page.
//
//   "behaviours": [ { "use": "copies", "block": "Bloco", "cut": "Corte", "caption": "Via",
//                     "separate": "vias_dam_separadas" } ]
//
// Each behaviour declares its arguments; the loader checks them (expressions compiled in the
// band's scope, band and object names that exist, numbers) and makes one instance, whose
// constructor may refuse the values with EReportTemplateError; so an unregistered behaviour or a
// wrong argument is refused when the template loads. A preparation makes new instances, so
// counters start afresh on every run.
//
// Behaviours the engine brings (arguments with * are required):
//   copies          block*, cut*, caption* (object), separate (expression): three captioned copies
//                   of the block per row, counted across rows; a cut band between copies, or
//                   with `separate` a new page between them and before each row's first copy
//   blankRows       row* (band), keep (bands), perRow (band), dataSet: on the design page's first
//                   sheet, prints the blank row while the free space exceeds one row plus the kept
//                   bands plus perRow once per row of dataSet
//   watermark       object* (text object), text*, condition* (expressions), keepFrame (bool): the
//                   object shows the text when the condition holds; otherwise the band is left
//                   out, or with keepFrame prints with an empty text
//   showIf          condition*, objects, otherwise (objects): with objects, shows them (and hides
//                   `otherwise`) when the condition holds and the reverse when not; without, the
//                   band prints only when the condition holds
//   newPageOnChange value* (expression), when (expression): a new page before the band when the
//                   value differs from the one of its previous print (and `when` holds)
//   separatorEvery  every* (number): the band prints at each print but every k-th
//   filter          condition*: a data band's row is left out (band, children, details and
//                   totals) when the condition does not hold

#include "Tarvik.Report.Expression.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace Tarvik {

struct TReportBand;
struct TReportObject;

// What a behaviour sees and may do while the report is laid out.
class IReportBehaviourContext {
public:
    virtual ~IReportBehaviourContext() = default;
    // An expression of the binding, with the current rows and the variables.
    virtual QVariant Evaluate(const TReportExpression &expression) const = 0;
    virtual QVariant Variable(const QString &name) const = 0;
    // Millimetres left on the page (or column) above the page footer.
    virtual double FreeSpace() const = 0;
    // The number of the sheet within its design page (1 on the first).
    virtual int PageOfDesign() const = 0;
    virtual int RowCount(int dataSet) = 0;
    // The height of a band laid out with the current rows.
    virtual double BandHeight(const TReportBand &band) = 0;
    // Prints a band (usually an on-demand child) at the current position, its children after it.
    virtual void PrintBand(const TReportBand &band) = 0;
    // The next band printed starts a new page (nothing happens on a page still empty).
    virtual void NewPage() = 0;
    // Text and visibility of an object, from now on in this preparation.
    virtual void SetObjectText(const TReportObject &object, const QString &text) = 0;
    virtual void SetObjectVisible(const TReportObject &object, bool visible) = 0;
    // The band this run is for is not printed this time (a data band: the whole row).
    virtual void SkipBand() = 0;
};

class TReportBehaviour {
public:
    virtual ~TReportBehaviour() = default;
    virtual void BeforePrint(IReportBehaviourContext &context) = 0;
};

enum class TReportArgKind { Expression, Band, Bands, Object, Objects, Number, Bool, DataSet };

struct TReportBehaviourParam {
    QString Name;
    TReportArgKind Kind = TReportArgKind::Expression;
    bool Required = false;
};

// The arguments of one binding, checked and resolved when the template loaded.
class TReportBehaviourArgs {
public:
    const TReportExpression &Expression(const QString &name) const; // invalid when not given
    const TReportBand *Band(const QString &name) const;        // null when not given
    const TReportObject *Object(const QString &name) const;
    std::vector<const TReportBand *> Bands(const QString &name) const;
    std::vector<const TReportObject *> Objects(const QString &name) const;
    double Number(const QString &name, double fallback) const;
    bool Bool(const QString &name, bool fallback) const;
    int DataSet(const QString &name) const; // -1 when not given

private:
    friend class TReportTemplateLoader;
    std::map<QString, QStringList> FNames; // band and object names, resolved after the load
    std::map<QString, TReportExpression> FExpressions;
    std::map<QString, std::vector<const TReportBand *>> FBands;
    std::map<QString, std::vector<const TReportObject *>> FObjects;
    std::map<QString, QVariant> FValues;
};

using TReportBehaviourFactory = std::function<std::unique_ptr<TReportBehaviour>(const TReportBehaviourArgs &)>;

struct TReportBehaviourType {
    QString Name;
    std::vector<TReportBehaviourParam> Params;
    TReportBehaviourFactory Create;
};

// A behaviour bound to a band or page.
struct TReportBehaviourBinding {
    std::shared_ptr<const TReportBehaviourType> Type;
    TReportBehaviourArgs Args;
};

class TReportBehaviours {
public:
    // Registers (or replaces) a behaviour; names are case-insensitive.
    static void Register(const TReportBehaviourType &type);
    // Null when no behaviour has that name.
    static std::shared_ptr<const TReportBehaviourType> Find(const QString &name);
};

// The copy caption of copy n (1, 2, 3, 4 ...): "1ª Via \n(Contribuinte)", "2ª Via \n(Banco)",
// "3ª Via \n(Prefeitura)", then again from the first.
QString ReportCopyCaption(int copy);

} // namespace Tarvik
