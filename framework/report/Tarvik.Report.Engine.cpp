/*
 * Turns a report template, together with the rows, parameters and overrides the caller sets, into
 * finished pages of drawing items. Prepare builds a layout object that walks the template's pages,
 * opens the rows of each section, builds bands from their objects, splits or moves them at page
 * ends and emits their items. Expressions and behaviours call back into the same layout, so they
 * see its current rows, page numbers and running totals. Texts that need totals known only at the
 * end are filled in after a single layout, or a first pass counts and a second one draws.
 * Positions and heights are in millimetres, while fonts and text widths are measured in finer
 * layout units.
 */
#include "Tarvik.Report.Engine.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.BarCode.h"
#include "Tarvik.Utils.Format.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

namespace Tarvik {

namespace {

// Upper limit, in pixels, for the font size at which widths are measured; fontIndex divides larger
// fonts down to it.
constexpr int MeasuringPixels = 256;

// Text that stands for a value in cache keys and group comparisons. The type goes in front, so the
// number 1 and the text "1" stay apart.
QString variantKey(const QVariant &value)
{
    return QString::number(value.typeId()) + QLatin1Char(':') + value.toString();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TReport: what the caller gives

TReport::TReport(std::shared_ptr<const TReportTemplate> reportTemplate)
    : FTemplate(std::move(reportTemplate))
{
    // The template must not be null. FObjects holds pointers into it, and FTemplate shares
    // ownership, so they stay valid as long as the report does.
    FObjects = FTemplate->ObjectsByName();
    for (const TReportVariable &variable : FTemplate->Variables)
        FVariables << variable.Default;
    const int dataSets = int(FTemplate->DataSets.size());
    // Parameters, query texts and rows are indexed like the template's data sets, so an index from
    // dataSetNamed fits all three.
    FParameters.resize(dataSets);
    FQueryTexts.resize(dataSets);
    FRows.resize(dataSets);
}

// The lookup is by upper-case name. The address of the returned object is the key of the text,
// visibility and picture overrides, so the same template object must be used throughout.
const TReportObject &TReport::objectNamed(const QString &name) const
{
    auto it = FObjects.find(name.toUpper());
    if (it == FObjects.end())
        throw EReportRunError(QStringLiteral("%1: objeto \"%2\" não existe.").arg(FTemplate->Source, name));
    return *it->second;
}

int TReport::dataSetNamed(const QString &name) const
{
    const int index = FTemplate->DataSetIndex(name);
    if (index < 0)
        throw EReportRunError(QStringLiteral("%1: conjunto de dados \"%2\" não existe.").arg(FTemplate->Source, name));
    return index;
}

// An unknown name raises an error here, while Variable answers it with an invalid value.
void TReport::SetVariable(const QString &name, const QVariant &value)
{
    const int index = FTemplate->VariableIndex(name);
    if (index < 0)
        throw EReportRunError(QStringLiteral("%1: variável \"%2\" não existe.").arg(FTemplate->Source, name));
    FVariables[index] = value;
}

QVariant TReport::Variable(const QString &name) const
{
    const int index = FTemplate->VariableIndex(name);
    return index < 0 ? QVariant() : FVariables[index];
}

// The name must be among the parameters the data set declares, in any case of letters. It is
// stored in upper case because runQuery looks parameters up that way.
void TReport::SetParameter(const QString &dataSet, const QString &name, const QVariant &value)
{
    const int index = dataSetNamed(dataSet);
    if (!FTemplate->DataSets[index].Params.contains(name, Qt::CaseInsensitive))
        throw EReportRunError(QStringLiteral("%1: parâmetro \"%2\" não existe em \"%3\".")
                                  .arg(FTemplate->Source, name, dataSet));
    FParameters[index].insert(name.toUpper(), value);
}

void TReport::SetQueryText(const QString &dataSet, const QString &sql)
{
    const int index = dataSetNamed(dataSet);
    // A text is accepted just for data sets whose query comes from the caller; runQuery reads
    // FQueryTexts for these and the template's own SQL for the others.
    if (FTemplate->DataSets[index].Source != TReportDataSetDef::TSource::Sql)
        throw EReportRunError(QStringLiteral("%1: \"%2\" não recebe consulta.").arg(FTemplate->Source, dataSet));
    FQueryTexts[index] = sql;
}

void TReport::SetRows(const QString &dataSet, const TReportRows &rows)
{
    const int index = dataSetNamed(dataSet);
    const TReportDataSetDef &def = FTemplate->DataSets[index];
    if (def.Source != TReportDataSetDef::TSource::Memory)
        throw EReportRunError(QStringLiteral("%1: \"%2\" lê do banco de dados.").arg(FTemplate->Source, dataSet));
    // Calculated fields stand at the end of Fields and are not expected from the caller: with 5
    // fields, 2 of them calculated, the first 3 are checked.
    for (const QString &field : def.Fields.mid(0, def.Fields.size() - int(def.Calculated.size())))
        if (!rows.Fields.contains(field, Qt::CaseInsensitive))
            throw EReportRunError(QStringLiteral("%1: falta o campo \"%2\" em \"%3\".")
                                      .arg(FTemplate->Source, field, dataSet));
    // Later reads index a row by column without checking its length, so a short row has to be
    // refused here.
    for (const auto &row : rows.Rows)
        if (row.size() != rows.Fields.size())
            throw EReportRunError(QStringLiteral("%1: linha de \"%2\" com número errado de valores.")
                                      .arg(FTemplate->Source, dataSet));
    // The report keeps its own copy, which the layouts share without changing it.
    FRows[index] = std::make_shared<TReportRows>(rows);
}

void TReport::SetObjectText(const QString &object, const QString &text) { FTexts[&objectNamed(object)] = text; }

void TReport::SetObjectVisible(const QString &object, bool visible) { FVisible[&objectNamed(object)] = visible; }

// A null image takes back an earlier one, which leaves the frame without a picture.
void TReport::SetPicture(const QString &object, const QImage &image)
{
    const TReportObject &target = objectNamed(object);
    if (target.Kind != TReportObjectKind::Picture)
        throw EReportRunError(QStringLiteral("%1: \"%2\" não é uma imagem.").arg(FTemplate->Source, object));
    if (image.isNull())
        FPictures.remove(&target);
    else
        FPictures[&target] = image;
}

void TReport::SetPicture(const QString &object, const QByteArray &bytes)
{
    SetPicture(object, DecodePicture(bytes, object));
}

// Empty bytes mean no picture and pass silently; bytes that do not decode leave a warning. Both
// give a null image, which emitPicture skips, so a bad logo does not stop the report. The layout
// uses this for picture fields as well.
QImage TReport::DecodePicture(const QByteArray &bytes, const QString &object)
{
    if (bytes.isEmpty())
        return QImage();
    QImage image;
    if (!image.loadFromData(bytes))
        qWarning("Imagem de \"%s\" não reconhecida (JPEG ou PNG); o quadro fica vazio.", qUtf8Printable(object));
    return image;
}

void TReport::SetPageVisible(const QString &page, bool visible)
{
    if (!FTemplate->FindPage(page))
        throw EReportRunError(QStringLiteral("%1: página \"%2\" não existe.").arg(FTemplate->Source, page));
    // Overrides the page's own Visible setting, which run() falls back to when no entry exists.
    FPageVisible[page.toUpper()] = visible;
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

struct TBuildMoment;

// An object laid out in a band instance.
struct TPlaced {
    const TReportObject *Object = nullptr;
    QRectF Rect; // relative to the band's top-left corner
    // Index into the prepared report's fonts, or -1 while no text has been laid out.
    int Font = -1;
    // Lines, Widths and Justified run in parallel, one entry per printed line. Code that cuts or
    // adds lines must treat the three alike.
    QStringList Lines;
    // In millimetres, as are LineHeight and Ascent.
    QVector<double> Widths;
    QVector<bool> Justified;
    double LineHeight = 0;
    double Ascent = 0;
    bool Continued = false; // the rest of a split text: starts at the top
    QImage Image;
    QString Value; // bar code and QR code
    std::shared_ptr<QTextDocument> Document; // rich text, laid out in report units
    double DocumentOffset = 0;               // mm of the document above this part
    // A text that reads what only the finished run knows: written in when the run ends, with
    // the values of the moment it was built.
    std::shared_ptr<const TBuildMoment> Moment;
};

struct TBandInstance {
    const TReportBand *Band = nullptr;
    double Height = 0;
    std::vector<TPlaced> Items;

    // Tells printBand whether the upper part of a split band is worth printing. Texts without
    // lines do not count, nor does a rich text of which no line fitted; objects of the other kinds
    // do.
    bool HasContent() const
    {
        for (const TPlaced &item : Items)
            if (!item.Lines.isEmpty() || (item.Object->Kind != TReportObjectKind::Text && item.Object->Kind != TReportObjectKind::RichText)
                || (item.Document && item.Rect.height() > LayoutEpsilonMm))
                return true;
        return false;
    }
};

// Rows of one opening of a data set, with the template's fields mapped to their columns.
struct TOpenRows {
    std::shared_ptr<const TReportRows> Rows;
    QVector<int> Columns; // declared field -> column
    // Stays -1 until a section sets a row; FieldValue answers with an empty value until then.
    int Current = -1;
    int count() const { return Rows ? Rows->Rows.size() : 0; }
};

struct TAggregateState {
    double Sum = 0, Min = 0, Max = 0;
    qint64 Count = 0;
    bool Any = false;
    // Counts the resets and is the index into the stored finals. It is -1 before the first reset,
    // when the aggregate's group or section has not begun.
    int Instance = -1;
};

// What the first pass leaves for the second.
struct TFirstPass {
    // Page count of each numbering segment, in print order.
    std::vector<int> SegmentPages;
    // Indexed by aggregate id, then by instance, that is, by the number of resets before it.
    std::vector<std::vector<QVariant>> Finals;
};

// What expressions read at the moment a band was built.
struct TBuildMoment {
    // Copying this is cheap, as the copies share the rows themselves and differ in the current
    // position.
    std::vector<TOpenRows> Open;
    std::vector<TAggregateState> Aggregates;
    size_t Segment = 0;
    int PageInSegment = 0;
    int Line = 0;
};

// A text left to the end of the run, and where its lines go.
struct TDeferredText {
    int Page = 0;
    // Index at which the lines would have been added, so they end up between the items that went
    // before and after them.
    size_t Position = 0; // among the page's items
    TPlaced Placed;
    QRectF Rect;
};

// Thrown when laying out once cannot give what two passes give; Prepare then runs two.
struct TNeedsTwoPasses {};

} // namespace

// One object of this class makes one pass over the template. FY is the print position and FBottom
// the limit for the body; printBand moves the first and starts pages at the second. Behaviours and
// expressions work on the same state through the two interfaces. The counters of the behaviours
// live here too, so a second pass starts from the same point as the first and breaks pages at the
// same places.
class TReportLayout : public IExprContext, public IReportBehaviourContext {
public:
    TReportLayout(TReport &report, TPreparedReport &out, const TFirstPass *firstPass,
                  std::map<QString, std::shared_ptr<const TReportRows>> &queryCache)
        : FReport(report), FTemplate(*report.FTemplate), FOut(out), FFirstPass(firstPass),
          FQueryCache(queryCache)
    {
        FOpen.resize(FTemplate.DataSets.size());
        FAggregates.resize(FTemplate.Aggregates.size());
        FFinals.resize(FTemplate.Aggregates.size());
        // Sorts the aggregates by the events that touch them, so the row loop finds those of its
        // section or group directly: where they start over, and whether they count new groups or
        // add up rows.
        for (size_t id = 0; id < FTemplate.Aggregates.size(); ++id) {
            const TReportAggregate &aggregate = FTemplate.Aggregates[id];
            if (aggregate.ResetGroup)
                FGroupResets[aggregate.ResetGroup].push_back(int(id));
            else
                FSectionResets[aggregate.Section].push_back(int(id));
            if (aggregate.Kind == TReportAggregateKind::Groups)
                FGroupCounts[aggregate.CountedGroup].push_back(int(id));
            else
                FRowAggregates[aggregate.Section].push_back(int(id));
        }
        // Taken once, so the pages of this layout show the same time.
        FPrintTime = report.FPrintTime.isValid() ? report.FPrintTime : QDateTime::currentDateTime();
        FWholeDataSets.resize(FTemplate.DataSets.size());
        // Behaviours change texts and visibility for this run only.
        FTexts = report.FTexts;
        FVisible = report.FVisible;
    }

    // Pages that are hidden are passed over before they touch the numbering. A new segment starts
    // at the first visible page and wherever a page restarts the numbering; otherwise the numbers
    // run on, so two design pages of 2 and 3 sheets count 1 to 5.
    void run()
    {
        bool first = true;
        for (const auto &page : FTemplate.Pages) {
            if (!FReport.FPageVisible.value(page->Name.toUpper(), page->Visible))
                continue;
            if (first || page->RestartNumbering) {
                FSegmentPages.push_back(0);
                FPageInSegment = 0;
            }
            first = false;
            runPage(*page);
        }
        // The last instance of an aggregate is followed by no reset that would store it, so this
        // is done here. It has to come before the deferred texts, which read the finals.
        for (size_t id = 0; id < FAggregates.size(); ++id)
            storeFinal(int(id));
        if (FDeferTexts)
            writeDeferredTexts();
    }

    TFirstPass results() const { return TFirstPass{FSegmentPages, FFinals}; }

    // IExprContext
    QVariant FieldValue(int dataSetIndex, int fieldIndex) const override
    {
        const TOpenRows &open = FOpen[dataSetIndex];
        // Data sets without open rows are read from their whole result; those a section is running
        // through use its current row.
        if (!open.Rows) {
            // A data set that no running band goes through (the parameters row) shows its first row.
            const TOpenRows &whole = const_cast<TReportLayout *>(this)->wholeDataSet(dataSetIndex);
            return whole.count() > 0 ? whole.Rows->Rows[0][whole.Columns[fieldIndex]] : QVariant();
        }
        // A position outside the rows gives an empty value instead of an invalid access.
        if (open.Current < 0 || open.Current >= open.count())
            return QVariant();
        // mapColumns has made sure that every declared field has a column, so the index needs no
        // check here.
        return open.Rows->Rows[open.Current][open.Columns[fieldIndex]];
    }
    QVariant VariableValue(int index) const override { return FReport.FVariables[index]; }
    // Page is the number within the segment, not within the whole document. TotalPages is the
    // segment's final count once a finished pass is at hand; during a first layout it gives the
    // pages so far.
    QVariant SystemValue(TReportSystemValue value) const override
    {
        switch (value) {
        case TReportSystemValue::Page:
            return FPageInSegment;
        case TReportSystemValue::TotalPages:
            if (FFirstPass && currentSegment() < FFirstPass->SegmentPages.size())
                return FFirstPass->SegmentPages[currentSegment()];
            return FPageInSegment;
        case TReportSystemValue::Line:
            return FLine;
        case TReportSystemValue::PrintTime:
            return FPrintTime;
        }
        return QVariant();
    }
    // Aggregates that read ahead take the stored final of the instance they are in; the others
    // give the running value up to the current row.
    QVariant AggregateValue(int id) const override
    {
        const TReportAggregate &aggregate = FTemplate.Aggregates[id];
        const TAggregateState &state = FAggregates[id];
        if (aggregate.ReadsAhead && FFirstPass) {
            const auto &finals = FFirstPass->Finals[id];
            // A text printed before the first reset, such as a title that shows a total, has
            // Instance -1 and reads instance 0, the one about to start.
            const int instance = std::max(0, state.Instance);
            if (instance < int(finals.size()))
                return finals[instance];
        }
        return valueOf(aggregate.Kind, state);
    }

    // IReportBehaviourContext
    QVariant Evaluate(const TReportExpression &expression) const override { return expression.Evaluate(*this); }
    QVariant Variable(const QString &name) const override { return FReport.Variable(name); }
    // Space on the current page, even when a new page has been asked for and not yet started.
    double FreeSpace() const override { return FBottom - FY; }
    int PageOfDesign() const override { return FPagesOfDesign; }
    int RowCount(int dataSet) override { return wholeDataSet(dataSet).count(); }
    // Builds the band just to measure it; nothing is added to the page and the print position
    // stays.
    double BandHeight(const TReportBand &band) override { return build(band, behaviourWidth()).Height; }
    // Runs the printed band's own behaviours as well, so runBehaviours can be entered again from
    // inside a BeforePrint.
    void PrintBand(const TReportBand &band) override { printBand(&band, FBehaviourColumnar); }
    // Sets a mark, and the page changes when the next body band prints. The test against
    // FColumnTop stops a page that holds nothing but its headers from being left.
    void NewPage() override
    {
        if (FY > FColumnTop + LayoutEpsilonMm)
            FBreakPending = true;
    }
    void SetObjectText(const TReportObject &object, const QString &text) override { FTexts[&object] = text; }
    void SetObjectVisible(const TReportObject &object, bool visible) override { FVisible[&object] = visible; }
    // Read by runBehaviours after the current BeforePrint returns; the rest of that call still
    // runs.
    void SkipBand() override { FSkip = true; }

private:
    // While deferred texts are written, the segment is the one in which the band was built, not
    // the last one of the run.
    size_t currentSegment() const { return FMoment ? FMoment->Segment : FSegmentPages.size() - 1; }

    // Holds what FieldValue, SystemValue and AggregateValue read and what changes during the run.
    // A new changing input for expressions has to be added here and in writeDeferredTexts, or
    // deferred texts would show its value from the end of the run.
    std::shared_ptr<const TBuildMoment> buildMoment() const
    {
        auto moment = std::make_shared<TBuildMoment>();
        moment->Open = FOpen;
        moment->Aggregates = FAggregates;
        moment->Segment = FSegmentPages.size() - 1;
        moment->PageInSegment = FPageInSegment;
        moment->Line = FLine;
        return moment;
    }

    // The run is over, so page counts and totals are known: the texts that waited for them are
    // evaluated with the values of their moment and put among their page's items, last first so
    // that the earlier positions hold.
    void writeDeferredTexts()
    {
        // With the finished results in place of a first pass, the reading methods answer as they
        // do in the second of two passes. The pointer refers to this local object and is cleared
        // before the method ends.
        const TFirstPass finished = results();
        FFirstPass = &finished;
        // The state of the run is put aside, because the moments overwrite the same members, and
        // restored after the loop.
        std::vector<TOpenRows> open = std::move(FOpen);
        std::vector<TAggregateState> aggregates = std::move(FAggregates);
        const int page = FPageInSegment, line = FLine;
        for (auto it = FDeferred.rbegin(); it != FDeferred.rend(); ++it) {
            const TBuildMoment &moment = *it->Placed.Moment;
            FMoment = &moment;
            FOpen = moment.Open;
            FAggregates = moment.Aggregates;
            FPageInSegment = moment.PageInSegment;
            FLine = moment.Line;
            TPlaced &placed = it->Placed;
            // The object had no text override when the band was built, so its own expressions are
            // evaluated without looking for one set since.
            layoutText(placed, evaluatedText(*placed.Object));
            // emitText appends to the end of a page, so the lines go to a scratch page first and
            // are then moved to their position.
            TPreparedPage lines;
            emitText(lines, placed, it->Rect);
            std::vector<TDrawItem> &items = FOut.Pages[it->Page].Items;
            items.insert(items.begin() + std::ptrdiff_t(it->Position), std::make_move_iterator(lines.Items.begin()),
                         std::make_move_iterator(lines.Items.end()));
        }
        FDeferred.clear();
        FMoment = nullptr;
        FOpen = std::move(open);
        FAggregates = std::move(aggregates);
        FPageInSegment = page;
        FLine = line;
        FFirstPass = nullptr;
    }

    double behaviourWidth() const { return FBehaviourColumnar ? FPage->ColumnWidth() : FPage->ContentWidth(); }

    // Runs the behaviours bound to a band or page; false when one of them left the band out.
    bool runBehaviours(const std::vector<TReportBehaviourBinding> &bindings, bool columnar)
    {
        if (bindings.empty())
            return true;
        // A behaviour may print other bands, whose behaviours come through here too. Without
        // saving these two, a skip inside such a band would also leave out the band outside.
        const bool savedSkip = FSkip, savedColumnar = FBehaviourColumnar;
        FSkip = false;
        FBehaviourColumnar = columnar;
        for (const TReportBehaviourBinding &binding : bindings) {
            // Instances are made on first use and kept for the whole layout, which is what lets
            // counters run from row to row. The reference must survive insertions made by nested
            // calls, as std::map guarantees.
            std::unique_ptr<TReportBehaviour> &instance = FBehaviours[&binding];
            if (!instance)
                instance = binding.Type->Create(binding.Args);
            try {
                instance->BeforePrint(*this);
            } catch (const EReportRunError &e) {
                // A message that begins with the template's source already tells where it arose,
                // so nested calls do not add a second prefix.
                if (e.Message().startsWith(FTemplate.Source))
                    throw;
                throw EReportRunError(QStringLiteral("%1: comportamento \"%2\": %3")
                                          .arg(FTemplate.Source, binding.Type->Name, e.Message()));
            }
            // After a skip the remaining behaviours of the band do not run, so their counters stay
            // as they were.
            if (FSkip)
                break;
        }
        const bool print = !FSkip;
        FSkip = savedSkip;
        FBehaviourColumnar = savedColumnar;
        return print;
    }

    // ---- aggregates

    static QVariant valueOf(TReportAggregateKind kind, const TAggregateState &state)
    {
        // Whole numbers come back as integers, so a sum of 150.0 is the value 150 while 12.5 stays
        // a double. The limit of 9e15 keeps to the range in which a double holds whole numbers
        // exactly.
        auto number = [](double value) {
            return std::fabs(value) < 9e15 && value == std::floor(value) ? QVariant(qlonglong(value))
                                                                          : QVariant(value);
        };
        switch (kind) {
        case TReportAggregateKind::Sum:
            return number(state.Sum);
        case TReportAggregateKind::Count:
        case TReportAggregateKind::Groups:
            return qlonglong(state.Count);
        case TReportAggregateKind::Avg:
            // Without rows the average, the minimum and the maximum are 0 rather than empty.
            return state.Count ? QVariant(state.Sum / double(state.Count)) : QVariant(0);
        case TReportAggregateKind::Min:
            return state.Any ? number(state.Min) : QVariant(0);
        case TReportAggregateKind::Max:
            return state.Any ? number(state.Max) : QVariant(0);
        }
        return QVariant();
    }

    // Keeps the value of the current instance for texts that read ahead. An aggregate that was
    // never reset has no instance and stores nothing.
    void storeFinal(int id)
    {
        const TAggregateState &state = FAggregates[id];
        if (state.Instance < 0)
            return;
        auto &finals = FFinals[id];
        // The list grows to the instance's index; places never filled hold empty values.
        if (int(finals.size()) <= state.Instance)
            finals.resize(state.Instance + 1);
        finals[state.Instance] = valueOf(FTemplate.Aggregates[id].Kind, state);
    }

    // Closes the running instance, stores its final value and opens the next: the first reset
    // moves Instance from -1 to 0. Both passes must reset in the same order, as the second finds
    // its finals by this number.
    void resetAggregates(const std::vector<int> &ids)
    {
        for (int id : ids) {
            storeFinal(id);
            TAggregateState &state = FAggregates[id];
            const int instance = state.Instance + 1;
            state = TAggregateState();
            state.Instance = instance;
        }
    }

    // Called once for each row that its behaviours let through. A Count needs no argument and
    // takes no value; the other kinds evaluate theirs with the current row.
    void accumulate(const TReportDataSection &section)
    {
        auto it = FRowAggregates.find(&section);
        if (it == FRowAggregates.end())
            return;
        for (int id : it->second) {
            const TReportAggregate &aggregate = FTemplate.Aggregates[id];
            TAggregateState &state = FAggregates[id];
            if (aggregate.Kind == TReportAggregateKind::Count) {
                ++state.Count;
                continue;
            }
            const QVariant value = EvaluateNode(*aggregate.Argument, *this);
            const bool isNull = value.isNull() || !value.isValid();
            const double number = ReportValueToNumber(value);
            state.Sum += number;
            // A null raises the row count used by averages but is kept out of the minimum and the
            // maximum.
            ++state.Count;
            if (!isNull) {
                state.Min = state.Any ? std::min(state.Min, number) : number;
                state.Max = state.Any ? std::max(state.Max, number) : number;
                state.Any = true;
            }
        }
    }

    // ---- data

    std::shared_ptr<const TReportRows> runQuery(int dataSet, const QHash<QString, QVariant> &params)
    {
        const TReportDataSetDef &def = FTemplate.DataSets[dataSet];
        // The query text comes from the caller for the Sql source and from the template otherwise;
        // a blank one is refused before the database is touched.
        const QString sql = def.Source == TReportDataSetDef::TSource::Sql ? FReport.FQueryTexts[dataSet] : def.Sql;
        if (sql.trimmed().isEmpty())
            throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\" sem consulta.").arg(def.Name));
        // The key joins the data set, the parameter names and their values with types, as in
        // 2|ID=type:5. The query text can stay out of it, because the cache belongs to one
        // Prepare.
        QString key = QString::number(dataSet);
        for (auto it = params.begin(); it != params.end(); ++it)
            key += QLatin1Char('|') + it.key() + QLatin1Char('=') + variantKey(it.value());
        // A detail opened again for the same parent values is answered from here, and so is the
        // second pass, which therefore lays out the same rows the first one counted.
        auto cached = FQueryCache.find(key);
        if (cached != FQueryCache.end())
            return cached->second;
        if (!FReport.FConnection)
            throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\": sem conexão com o banco de dados.").arg(def.Name));
        auto rows = std::make_shared<TReportRows>();
        try {
            IQueryPtr query = TFireDacQuery::New(FReport.FConnection);
            query->SetSQL(QStringList{sql});
            for (int i = 0; i < query->ParamCount(); ++i) {
                // Names are compared in upper case, the form in which both sources of parameters
                // store them.
                const QString name = query->getParamName(i).toUpper();
                if (!params.contains(name))
                    throw EReportRunError(QStringLiteral("parâmetro \"%1\" sem valor").arg(name));
                query->setParamValue(name, params.value(name));
            }
            query->Open();
            TDataSet &data = query->getDataset();
            // Everything is fetched before RecordCount is used, and the rows are copied so that
            // they outlive the query.
            data.FetchAll();
            rows->Fields = data.FieldNames();
            rows->Rows.reserve(data.RecordCount());
            for (int r = 0; r < data.RecordCount(); ++r) {
                QVector<QVariant> row(data.FieldCount());
                for (int c = 0; c < data.FieldCount(); ++c)
                    row[c] = data.Value(r, c);
                rows->Rows << row;
            }
        } catch (const Exception &e) {
            throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\": %2").arg(def.Name, e.Message()));
        }
        FQueryCache[key] = rows;
        return rows;
    }

    // The rows with the calculated fields appended, each computed by its hook from the row.
    static std::shared_ptr<const TReportRows> withCalculatedFields(const TReportDataSetDef &def,
                                                                    const std::shared_ptr<const TReportRows> &rows)
    {
        // Works on a copy, because the rows passed in may be shared with the query cache or with
        // the caller's data.
        auto result = std::make_shared<TReportRows>(*rows);
        for (const auto &[field, hook] : def.Calculated)
            result->Fields << def.Fields[field];
        const QStringList &fields = result->Fields;
        for (auto &row : result->Rows) {
            // The reader sees as many columns as the row has at that moment. A hook can thus use
            // the fields read and the calculated ones before its own, while a later one is
            // reported as missing.
            const TReportRowReader reader = [&fields, &row](const QString &name) {
                for (int c = 0; c < row.size(); ++c)
                    if (fields[c].compare(name, Qt::CaseInsensitive) == 0)
                        return row[c];
                throw EReportRunError(QStringLiteral("Campo \"%1\" não existe.").arg(name));
            };
            for (const auto &[field, hook] : def.Calculated) {
                try {
                    const QVariant value = hook(reader);
                    row << value;
                } catch (const Exception &e) {
                    throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\", campo calculado \"%2\": %3")
                                              .arg(def.Name, def.Fields[field], e.Message()));
                }
            }
        }
        return result;
    }

    // Gives a section its rows. The section's parameters are evaluated with the rows now open, so
    // a detail must be opened while its parent row is current. They take the place of caller
    // parameters with the same name.
    TOpenRows openRows(const TReportDataSection &section)
    {
        TOpenRows open;
        const int dataSet = section.DataSet;
        const TReportDataSetDef &def = FTemplate.DataSets[dataSet];
        QHash<QString, QVariant> params = FReport.FParameters[dataSet];
        for (const auto &[name, expression] : section.Params)
            params.insert(name.toUpper(), expression.Evaluate(*this));

        // Rows from memory and data sets read once are loaded whole, with the caller's parameters,
        // and narrowed to the matching rows here. For the others the parameters go into the query,
        // which runs for each new set of values.
        if (def.Source == TReportDataSetDef::TSource::Memory || def.ReadOnce) {
            open.Rows = def.Source == TReportDataSetDef::TSource::Memory ? FReport.FRows[dataSet]
                                                                         : runQuery(dataSet, FReport.FParameters[dataSet]);
            // Null means that SetRows was never called for this data set; a call with no rows
            // passes and prints nothing.
            if (!open.Rows)
                throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\" sem linhas.").arg(def.Name));
            if (!section.Params.empty())
                open.Rows = rowsMatching(def, open.Rows, section, params);
        } else {
            open.Rows = runQuery(dataSet, params);
        }
        mapColumns(def, open);
        return open;
    }

    // The rows whose fields named by the section's params equal their values, found through an
    // index of the rows by those fields built at the first opening.
    std::shared_ptr<const TReportRows> rowsMatching(const TReportDataSetDef &def, const std::shared_ptr<const TReportRows> &rows,
                                                    const TReportDataSection &section, const QHash<QString, QVariant> &params)
    {
        // Each parameter name must be a field of the rows. For a section with ID = 5, this
        // collects the column of ID and the text of 5.
        QVector<int> columns;
        QStringList values;
        for (const auto &[name, expression] : section.Params) {
            int column = -1;
            for (int c = 0; c < rows->Fields.size() && column < 0; ++c)
                if (rows->Fields[c].compare(name, Qt::CaseInsensitive) == 0)
                    column = c;
            if (column < 0)
                throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\" sem o campo \"%2\".").arg(def.Name, name));
            columns << column;
            values << ReportValueToText(params.value(name.toUpper()));
        }
        TRowIndex *index = nullptr;
        // An index is reused for the same rows object and the same columns. It holds a share of
        // the rows, so their address cannot pass to another object meanwhile.
        for (TRowIndex &existing : FRowIndexes)
            if (existing.Rows == rows && existing.Columns == columns)
                index = &existing;
        if (!index) {
            FRowIndexes.push_back({rows, columns, {}});
            index = &FRowIndexes.back();
            for (int r = 0; r < rows->Rows.size(); ++r) {
                QStringList key;
                for (int column : columns)
                    key << ReportValueToText(rows->Rows[r][column]);
                // The separator keeps keys of several fields apart: "ab" with "c" and "a" with
                // "bc" would otherwise join to the same text.
                index->Positions[key.join(QChar(0x1f))] << r;
            }
        }
        auto matching = std::make_shared<TReportRows>();
        matching->Fields = rows->Fields;
        // Positions were added in row order, so the matching rows keep the order of the source.
        for (int r : index->Positions.value(values.join(QChar(0x1f))))
            matching->Rows << rows->Rows[r];
        return matching;
    }

    // The whole data set with the caller's parameters, read once per run.
    const TOpenRows &wholeDataSet(int dataSet)
    {
        // The optional tells a data set not yet read from one for which no rows were given; the
        // latter is kept as an empty entry and counts 0.
        std::optional<TOpenRows> &slot = FWholeDataSets[dataSet];
        if (!slot) {
            const TReportDataSetDef &def = FTemplate.DataSets[dataSet];
            TOpenRows open;
            open.Rows = def.Source == TReportDataSetDef::TSource::Memory ? FReport.FRows[dataSet]
                                                                         : runQuery(dataSet, FReport.FParameters[dataSet]);
            if (open.Rows)
                mapColumns(def, open);
            slot = open;
        }
        return *slot;
    }

    // The calculated fields appended and the declared fields found among the columns.
    static void mapColumns(const TReportDataSetDef &def, TOpenRows &open)
    {
        // The calculated columns have to be appended first, since the search below expects to find
        // them like the others.
        if (!def.Calculated.empty())
            open.Rows = withCalculatedFields(def, open.Rows);
        open.Columns.resize(def.Fields.size());
        for (int f = 0; f < def.Fields.size(); ++f) {
            // The first column with the name wins, whatever its case. A declared field without a
            // column is an error here, so that reading a field later can index directly.
            int column = -1;
            for (int c = 0; c < open.Rows->Fields.size() && column < 0; ++c)
                if (open.Rows->Fields[c].compare(def.Fields[f], Qt::CaseInsensitive) == 0)
                    column = c;
            if (column < 0)
                throw EReportRunError(QStringLiteral("Conjunto de dados \"%1\" não trouxe o campo \"%2\".")
                                          .arg(def.Name, def.Fields[f]));
            open.Columns[f] = column;
        }
    }

    // ---- pages

    void runPage(const TReportPage &page)
    {
        // FPage must be set before startPage and stays set until the last footer is out, as
        // widths, margins and columns are read from it.
        FPage = &page;
        FPagesOfDesign = 0;
        FBreakPending = false;
        startPage();
        for (const auto &section : page.Sections)
            runSection(*section, nullptr);
        FInColumns = false;
        // The summary goes below the longest column, not below the last one, and takes the full
        // width of the page.
        FY = std::max(FY, FColumnsBottom);
        printBand(page.Summary.get(), false);
        finishPage();
        FPage = nullptr;
    }

    // Opens a sheet and prints what stands above the body. The counters and limits are set first,
    // since the page's behaviours and the headers read them. The body's start is known once the
    // headers have been printed.
    void startPage()
    {
        const TReportPage &page = *FPage;
        FOut.Pages.push_back(TPreparedPage());
        TPreparedPage &out = FOut.Pages.back();
        // Room for about as many items as the page before: growing a page item by item moves
        // its items over and over.
        if (FOut.Pages.size() > 1) {
            const size_t before = FOut.Pages[FOut.Pages.size() - 2].Items.size();
            out.Items.reserve(before + before / 4);
        }
        out.Size = page.Size();
        out.Landscape = page.Landscape;
        ++FPagesOfDesign;
        ++FPageInSegment;
        ++FSegmentPages.back();
        FColumn = 0;
        FColumnsBottom = 0;
        FY = page.Margins.top();
        FBottom = page.Size().height() - page.Margins.bottom();
        // The footer's space is reserved at its design height, the same height finishPage uses to
        // place it.
        if (page.PageFooter && page.PageFooter->Visible)
            FBottom -= page.PageFooter->Height;

        runBehaviours(page.Behaviours, false);
        // The overlay comes before the headers in the page's items and leaves the print position
        // where it is.
        if (page.Overlay && page.Overlay->Visible && runBehaviours(page.Overlay->Behaviours, false)) {
            TBandInstance overlay = build(*page.Overlay, page.ContentWidth());
            emitBand(overlay, page.Margins.left(), page.Margins.top());
        }
        // While this is set, printBand neither starts a page nor splits a band. A break inside a
        // header would otherwise call startPage again from within itself.
        FInHeader = true;
        if (FPagesOfDesign == 1)
            printBand(page.Title.get(), false);
        // On the first sheet the header depends on PrintOnFirstPage; on later ones it always
        // prints, and the title no longer does.
        if (page.PageHeader && (FPagesOfDesign > 1 || page.PageHeader->PrintOnFirstPage))
            printBand(page.PageHeader.get(), false);
        printBand(page.ColumnHeader.get(), false);
        FInHeader = false;
        // The body starts here. A position at this height means that nothing has been printed in
        // the column yet, which the tests for breaks rely on.
        FColumnTop = FY;
    }

    // The footer is built when the page is left, so it shows the row and totals current at that
    // moment. It hangs from the bottom margin, however far the body reached.
    void finishPage()
    {
        const TReportPage &page = *FPage;
        if (page.PageFooter && page.PageFooter->Visible) {
            TBandInstance footer = build(*page.PageFooter, page.ContentWidth());
            emitBand(footer, page.Margins.left(), page.Size().height() - page.Margins.bottom() - page.PageFooter->Height);
        }
    }

    void newPage()
    {
        // The footer comes first, because startPage raises the page number and makes the new page
        // the one that items go to.
        finishPage();
        startPage();
        // Cleared last, so that a break asked for while the headers printed does not leave the new
        // page at once.
        FBreakPending = false;
    }

    void nextColumnOrPage()
    {
        // Remembers the lowest point reached, so that what follows the columns can start below it.
        FColumnsBottom = std::max(FColumnsBottom, FY);
        // With 2 columns the first call moves from column 0 to 1, back up at FColumnTop, and the
        // second starts a page, which returns to column 0. Bands of full width go straight to a
        // new page.
        if (FInColumns && FColumn + 1 < FPage->Columns) {
            ++FColumn;
            FY = FColumnTop;
        } else {
            newPage();
        }
    }

    double bandLeft(bool columnar) const
    {
        // With a margin of 10, columns 90 wide and a gap of 5, column 1 starts at 10 + 95 = 105
        // mm.
        return FPage->Margins.left() + (columnar ? FColumn * (FPage->ColumnWidth() + FPage->ColumnGap) : 0);
    }

    // ---- sections

    void runSection(const TReportDataSection &section, TOpenRows *prepared)
    {
        TOpenRows open;
        const int dataSet = section.DataSet;
        if (prepared)
            open = *prepared;
        else if (dataSet >= 0)
            open = openRows(section);
        // A section without a data set repeats its band RowCount times.
        const int rowCount = dataSet >= 0 ? open.count() : section.RowCount;
        auto resets = FSectionResets.find(&section);
        // Before the header prints, so that a total shown there belongs to this opening and not to
        // the one before.
        if (resets != FSectionResets.end())
            resetAggregates(resets->second);
        const int savedLine = FLine;
        TOpenRows saved;
        if (dataSet >= 0) {
            saved = FOpen[dataSet];
            FOpen[dataSet] = open;
        }
        auto setRow = [&](int row) {
            if (dataSet >= 0)
                FOpen[dataSet].Current = row;
            FLine = row + 1;
        };

        // The header reads the first row. Without rows neither header nor footers print.
        if (rowCount > 0) {
            setRow(0);
            printBand(section.Header.get(), true);
        }
        std::vector<QVariant> groupValues(section.Groups.size());
        for (int row = 0; row < rowCount; ++row) {
            setRow(row);
            // Index of the outermost group whose value changed, or the number of groups when none
            // did. The first row counts as a change in group 0, which opens them all.
            size_t changed = section.Groups.size();
            std::vector<QVariant> values(section.Groups.size());
            for (size_t g = 0; g < section.Groups.size(); ++g) {
                values[g] = section.Groups[g].Condition.Evaluate(*this);
                if (changed == section.Groups.size()
                    && (row == 0 || variantKey(values[g]) != variantKey(groupValues[g])))
                    changed = g;
            }
            if (row > 0 && changed < section.Groups.size()) {
                // The footers belong to the group that ends, so they print with its last row
                // current. With three groups and a change in group 1, footers 2 and 1 print, then
                // headers 1 and 2.
                setRow(row - 1);
                for (size_t g = section.Groups.size(); g-- > changed;)
                    printBand(section.Groups[g].Footer.get(), true);
                setRow(row);
            }
            for (size_t g = changed; g < section.Groups.size(); ++g) {
                const TReportGroup &group = section.Groups[g];
                if (group.NewPage && row > 0)
                    FBreakPending = true;
                // Resets come after the old group's footers, which still show its totals, and
                // before the new header, which may show the final of its own.
                auto groupResets = FGroupResets.find(&group);
                if (groupResets != FGroupResets.end())
                    resetAggregates(groupResets->second);
                auto counts = FGroupCounts.find(&group);
                if (counts != FGroupCounts.end())
                    for (int id : counts->second)
                        ++FAggregates[id].Count;
                printBand(group.Header.get(), true);
            }
            groupValues = values;
            // The group headers have printed by now, so a group whose rows are all left out still
            // shows its header and footer.
            if (!runBehaviours(section.Band.Behaviours, true))
                continue; // the row is left out
            // Added before the band is printed, so a running total on the row includes that row.
            accumulate(section);

            // The details are opened before the row prints, because whether they have rows can
            // decide if it prints. They are handed on to runSection, which does not open them
            // again.
            std::vector<TOpenRows> details;
            bool anyDetail = section.Details.empty();
            for (const auto &detail : section.Details) {
                details.push_back(detail->DataSet >= 0 ? openRows(*detail) : TOpenRows());
                // A detail without a data set counts as present; it has no rows that could be
                // missing.
                anyDetail = anyDetail || detail->DataSet < 0 || details.back().count() > 0;
            }
            if (!anyDetail && !section.PrintIfDetailEmpty)
                continue;
            printRow(section.Band);
            for (size_t d = 0; d < section.Details.size(); ++d)
                runSection(*section.Details[d], section.Details[d]->DataSet >= 0 ? &details[d] : nullptr);
            setRow(row);
        }
        if (rowCount > 0) {
            // The groups still open are closed from the inside out with the last row current, then
            // the section's footer follows.
            setRow(rowCount - 1);
            for (size_t g = section.Groups.size(); g-- > 0;)
                printBand(section.Groups[g].Footer.get(), true);
            printBand(section.Footer.get(), true);
        }
        if (dataSet >= 0)
            FOpen[dataSet] = saved;
        FLine = savedLine;
    }

    // A data row: kept together with its child bands when it asks for it.
    void printRow(const TReportBand &band)
    {
        if (band.KeepTogether && band.Visible) {
            double height = 0;
            // Adds up the band and the chain of its children. Children printed on demand are left
            // out, as only a behaviour prints them.
            for (const TReportBand *b = &band; b; b = b->Child.get())
                if (b->Visible && !(b != &band && b->OnDemand))
                    height += build(*b, FPage->ColumnWidth()).Height;
            // A break already asked for is taken first, so that the space is compared on the page
            // where the row will print.
            if (FBreakPending)
                newPage();
            // Moves on when the row does not fit here, would fit in an empty column and something
            // stands above it. With 40 mm left and columns of 200 mm, a row of 60 moves, while one
            // of 250 stays and is left to printBand.
            if (height > FBottom - FY + LayoutEpsilonMm && height <= FBottom - FColumnTop + LayoutEpsilonMm && FY > FColumnTop + LayoutEpsilonMm)
                nextColumnOrPage();
        }
        printBand(&band, true, false); // its behaviours ran for the row
    }

    // ---- bands

    void printBand(const TReportBand *band, bool columnar, bool runHooks = true)
    {
        // A band the template does not have arrives as null, so callers need not test for it.
        if (!band || !band->Visible)
            return;
        // Behaviours run before the band is built and before a pending break is taken, since they
        // may change texts, print other bands or ask for a page.
        if (runHooks && !runBehaviours(band->Behaviours, columnar))
            return;
        FInColumns = columnar;
        const double width = columnar ? FPage->ColumnWidth() : FPage->ContentWidth();
        if (band->PageBreakBefore && FY > FColumnTop + LayoutEpsilonMm)
            FBreakPending = true;
        if (FBreakPending && !FInHeader)
            newPage();
        // Built after the break, so that page numbers and other values are those of the page it
        // prints on.
        TBandInstance instance = build(*band, width);
        // Each round prints the band whole, prints a part of it, or moves on. A band of 120 mm
        // that may split, with 50 mm left, prints 50 here and 70 on the next page.
        for (int guard = 0;; ++guard) {
            const double available = FBottom - FY;
            if (instance.Height <= available + LayoutEpsilonMm || FInHeader) {
                emitBand(instance, bandLeft(columnar), FY);
                FY += instance.Height;
                break;
            }
            const bool freshRegion = FY <= FColumnTop + LayoutEpsilonMm;
            // At the top of a column even a band that does not ask for it is split, because moving
            // on would bring no more room.
            if (band->Split || freshRegion) {
                auto [first, rest] = split(instance, std::max(0.0, available));
                const bool progress = first.HasContent();
                if (!progress && freshRegion) {
                    // Taller than a whole page and nothing splits off: print it cut at the page end.
                    emitBand(instance, bandLeft(columnar), FY);
                    FY = FBottom;
                    break;
                }
                if (progress) {
                    emitBand(first, bandLeft(columnar), FY);
                    FY += first.Height;
                }
                nextColumnOrPage();
                // The rest keeps the texts of the first build, so the two parts belong together.
                instance = std::move(rest);
            } else {
                nextColumnOrPage();
                // An unsplit band is built anew after the move, as its page number may have
                // changed.
                instance = build(*band, width);
            }
            // Ends the report with an error rather than producing pages without end.
            if (guard > 100000)
                throw EReportRunError(QStringLiteral("A banda \"%1\" não cabe na página.").arg(band->Name));
        }
        // The mark is used up by the next body band, so a break after the last one adds no empty
        // sheet.
        if (band->PageBreakAfter)
            FBreakPending = true;
        // Children follow their band by this recursion, each with its own behaviours and page
        // breaks.
        if (band->Child && !band->Child->OnDemand)
            printBand(band->Child.get(), columnar);
    }

    // Returns the position of a font in the prepared report, adding it on first use. FMetrics,
    // FMeasuring and FAdvances are indexed by the same number, so the four lists must grow
    // together.
    int fontIndex(const TReportFont &spec)
    {
        const QString key = QStringLiteral("%1|%2|%3%4%5").arg(spec.Family).arg(spec.Size)
                                .arg(spec.Bold).arg(spec.Italic).arg(spec.Underline);
        auto it = FFontIndex.find(key);
        if (it != FFontIndex.end())
            return it.value();
        const int index = int(FOut.Fonts.size());
        FOut.Fonts.push_back(ReportFont(spec.Family, spec.Size, spec.Bold, spec.Italic, spec.Underline));
        FMetrics.push_back(std::make_unique<QFontMetricsF>(FOut.Fonts.back()));
        // Widths come from a copy of the font at a few hundred pixels, scaled up: the font
        // engine keeps no glyphs for sizes as large as the layout's, and without hinting a
        // width grows in proportion to the size.
        QFont measuring = FOut.Fonts.back();
        const int pixels = measuring.pixelSize();
        // Rounds the division up to stay within the limit: 600 pixels give 3 and are measured at
        // 200, while 257 give 2 and are measured at 129.
        const int divisor = std::max(1, (pixels + MeasuringPixels - 1) / MeasuringPixels);
        measuring.setPixelSize(std::max(1, int(std::lround(double(pixels) / divisor))));
        // The scale uses the rounded pixel size, not the divisor: 257 / 129 is about 1.992, where
        // 2 would make each width too large.
        FMeasuring.push_back({std::make_unique<QFontMetricsF>(measuring), double(pixels) / measuring.pixelSize()});
        FAdvances.emplace_back();
        FFontIndex.insert(key, index);
        return index;
    }

    // Remembers the index by object, which spares building the key text for every print of the
    // same object.
    int objectFont(const TReportObject &object)
    {
        auto it = FObjectFonts.constFind(&object);
        if (it != FObjectFonts.cend())
            return it.value();
        const int index = fontIndex(object.Font);
        FObjectFonts.insert(&object, index);
        return index;
    }

    // Width of a text in layout units, measured once per font and content (row after row prints
    // the same dates, amounts and labels).
    double advance(int font, const QString &text)
    {
        QHash<QString, double> &widths = FAdvances[font];
        auto it = widths.constFind(text);
        if (it != widths.cend())
            return it.value();
        if (widths.size() >= 20000)
            widths.clear(); // a listing of unique names gains nothing from keeping them all
        const double width = FMeasuring[font].Metrics->horizontalAdvance(text) * FMeasuring[font].Scale;
        widths.insert(text, width);
        return width;
    }

    bool objectVisible(const TReportObject &object) const
    {
        return FVisible.value(&object, object.Visible);
    }

    // Null values print as nothing under every format, so a missing amount stays blank.
    QString formatValue(const TReportObject &object, const QVariant &value) const
    {
        if (value.isNull() || !value.isValid())
            return QString();
        switch (object.Format.Kind) {
        case TReportFormat::TKind::None:
            return ReportValueToText(value);
        case TReportFormat::TKind::Number:
            // A blank text under a number format stays blank instead of being converted to a
            // number.
            if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
                return QString();
            return FormatFloat(object.Format.Pattern, ReportValueToNumber(value));
        case TReportFormat::TKind::Date:
            if (value.typeId() == QMetaType::QDate) // no trip through the local time zone
                return FormatDateTime(object.Format.Pattern, value.toDate());
            return FormatDateTime(object.Format.Pattern, ReportValueToDateTime(value));
        case TReportFormat::TKind::Mask:
            return FormatMaskText(object.Format.Pattern, ReportValueToText(value));
        }
        return QString();
    }

    // Adds the template, the object and the expression to an error, so that the message shows
    // where in the template to look.
    QVariant evaluateFor(const TReportObject &object, const TReportExpression &expression) const
    {
        try {
            return expression.Evaluate(*this);
        } catch (const EReportRunError &e) {
            throw EReportRunError(QStringLiteral("%1: objeto \"%2\": [%3]: %4")
                                      .arg(FTemplate.Source, object.Name, expression.Text(), e.Message()));
        }
    }

    void layoutRichText(TPlaced &placed)
    {
        const TReportObject &object = *placed.Object;
        auto document = std::make_shared<QTextDocument>();
        document->setDocumentMargin(0);
        document->setUndoRedoEnabled(false);
        document->setDefaultFont(FOut.Fonts[fontIndex(object.Font)]);
        // Sizes given in points in the markup are points of the page.
        document->setDefaultStyleSheet(QString());
        document->setHtml(objectText(object));
        // Fonts are scaled before the height is read; otherwise the text would be broken into
        // lines at the wrong size.
        scaleDocumentFonts(*document);
        document->setTextWidth(std::max(0.0, object.Rect.width() - 2 * object.Padding) * ReportUnitsPerMm);
        placed.Document = std::move(document);
    }

    // Point sizes in the markup become pixel sizes of the layout resolution.
    static void scaleDocumentFonts(QTextDocument &document)
    {
        QTextCursor cursor(&document);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                QTextCharFormat format = fragment.charFormat();
                // Fonts set in pixels report no point size, -1, and are left as they are; this
                // covers text that keeps the default font.
                const double points = format.font().pointSizeF();
                if (points <= 0)
                    continue;
                QFont font = format.font();
                // A point is 1/72 inch, so 36 points become half of ReportUnitsPerInch.
                font.setPixelSize(std::max(1, int(std::lround(points * ReportUnitsPerInch / 72.0))));
                font.setHintingPreference(QFont::PreferNoHinting);
                format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
                cursor.setPosition(fragment.position());
                cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
                cursor.setCharFormat(format);
            }
    }

    // A text set by the caller or a behaviour replaces the object's own and is used as it stands.
    // In a rich text it is therefore read as markup, while values put in by evaluatedText are
    // escaped.
    QString objectText(const TReportObject &object) const
    {
        auto it = FTexts.find(&object);
        if (it != FTexts.end())
            return it.value();
        return evaluatedText(object);
    }

    QString evaluatedText(const TReportObject &object) const
    {
        QString text;
        // Segments are either literal text or an expression; the object's format applies to the
        // expression's value alone, not to the text around it.
        for (const TTextTemplate::TSegment &segment : object.Compiled.Segments()) {
            if (!segment.Expression.IsValid()) {
                text += segment.Literal;
                continue;
            }
            QString value;
            try {
                value = formatValue(object, segment.Expression.Evaluate(*this));
            } catch (const EReportRunError &e) {
                throw EReportRunError(QStringLiteral("%1: objeto \"%2\": [%3]: %4")
                                          .arg(FTemplate.Source, object.Name, segment.Expression.Text(), e.Message()));
            }
            // Values placed in rich text are text, never markup.
            text += object.Kind == TReportObjectKind::RichText ? value.toHtmlEscaped() : value;
        }
        return text;
    }

    // Breaks a text into lines and stores their widths, adding to the lists in `placed`, which
    // should therefore be empty. Fonts and heights are set even for an empty text, so that a
    // deferred text has them before its content is known.
    void layoutText(TPlaced &placed, const QString &input)
    {
        const TReportObject &object = *placed.Object;
        placed.Font = objectFont(object);
        const QFontMetricsF &metrics = *FMetrics[placed.Font];
        placed.LineHeight = metrics.height() / ReportUnitsPerMm;
        placed.Ascent = metrics.ascent() / ReportUnitsPerMm;
        const double available = std::max(0.0, object.Rect.width() - 2 * object.Padding) * ReportUnitsPerMm;
        QString text = input;
        if (text.contains(QLatin1Char('\r')))
            text.remove(QLatin1Char('\r'));
        if (text.isEmpty())
            return;
        const QStringList paragraphs = text.contains(QLatin1Char('\n')) ? text.split(QLatin1Char('\n')) : QStringList{text};
        for (const QString &paragraph : paragraphs) {
            const double natural = advance(placed.Font, paragraph);
            // A paragraph that fits, or must not wrap, skips the costly line breaking below and
            // becomes one line of its natural width.
            if (!object.Wrap || natural <= available) {
                placed.Lines << paragraph;
                placed.Widths << natural / ReportUnitsPerMm;
                placed.Justified << false;
                continue;
            }
            QTextLayout layout(paragraph, FOut.Fonts[placed.Font]);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(available);
                const QString part = paragraph.mid(line.textStart(), line.textLength());
                // Blanks at the end of a wrapped line are dropped, because their width would shift
                // text aligned right or centred. A line made of blanks alone is kept.
                const QString trimmed = part.trimmed().isEmpty() ? part : QString(part).remove(QRegularExpression(QStringLiteral("\\s+$")));
                placed.Lines << trimmed;
                placed.Widths << advance(placed.Font, trimmed) / ReportUnitsPerMm;
                placed.Justified << object.Justify;
            }
            layout.endLayout();
            // The last line of a paragraph keeps its natural width, as is usual in justified text.
            if (!placed.Justified.isEmpty())
                placed.Justified.back() = false;
        }
    }

    double textHeight(const TPlaced &placed) const
    {
        // Half the padding applies above and half below: 3 lines of 4 mm with a padding of 1 need
        // 13 mm.
        return placed.Lines.size() * placed.LineHeight + 2 * placed.Object->Padding * 0.5;
    }

    // Lays out the visible objects of a band with the current rows, without printing. Texts and
    // pictures are resolved here, so later changes to rows or overrides do not reach an instance
    // already built.
    TBandInstance build(const TReportBand &band, double width)
    {
        TBandInstance instance;
        instance.Band = &band;
        instance.Height = band.Height;
        // Runs in parallel with Items, not with the band's objects, since hidden objects are left
        // out of both.
        std::vector<double> growth;
        for (const TReportObject &object : band.Objects) {
            if (!objectVisible(object))
                continue;
            TPlaced placed;
            placed.Object = &object;
            placed.Rect = object.Rect;
            double grown = 0;
            switch (object.Kind) {
            case TReportObjectKind::Text:
                // Waits for the end of the run: the band gets a text without lines and the state
                // to evaluate it later. An override needs no waiting.
                if (FDeferTexts && object.ReadsAhead && !FTexts.contains(&object)) {
                    layoutText(placed, QString());
                    placed.Moment = buildMoment();
                    break;
                }
                layoutText(placed, objectText(object));
                if (object.Grow && band.Stretch) {
                    const double needed = textHeight(placed);
                    // Objects grow but never shrink; a text shorter than its design height keeps
                    // that height.
                    if (needed > placed.Rect.height()) {
                        grown = needed - placed.Rect.height();
                        placed.Rect.setHeight(needed);
                    }
                }
                break;
            case TReportObjectKind::Picture:
                placed.Image = FReport.FPictures.value(&object);
                if (object.PictureField.IsValid()) {
                    const QVariant blob = evaluateFor(object, object.PictureField);
                    placed.Image = TReport::DecodePicture(blob.toByteArray(), object.Name);
                }
                break;
            case TReportObjectKind::BarCode:
            case TReportObjectKind::QRCode:
                placed.Value = objectText(object).trimmed();
                break;
            case TReportObjectKind::RichText:
                layoutRichText(placed);
                if (object.Grow && band.Stretch) {
                    const double needed = placed.Document->size().height() / ReportUnitsPerMm;
                    if (needed > placed.Rect.height()) {
                        grown = needed - placed.Rect.height();
                        placed.Rect.setHeight(needed);
                    }
                }
                break;
            default:
                break;
            }
            instance.Items.push_back(std::move(placed));
            growth.push_back(grown);
        }
        if (band.Stretch) {
            // Objects under a grown object move down with it.
            std::vector<double> shift(instance.Items.size(), 0);
            for (size_t g = 0; g < instance.Items.size(); ++g) {
                if (growth[g] <= 0)
                    continue;
                // Compares the design positions, so neither the order of the objects nor the
                // growth already applied changes who stands below whom.
                const QRectF grower = instance.Items[g].Object->Rect;
                for (size_t o = 0; o < instance.Items.size(); ++o) {
                    const QRectF other = instance.Items[o].Object->Rect;
                    if (o != g && other.top() >= grower.bottom() - LayoutEpsilonMm && other.left() < grower.right()
                        && other.right() > grower.left())
                        shift[o] = std::max(shift[o], growth[g]);
                }
            }
            for (size_t o = 0; o < instance.Items.size(); ++o) {
                instance.Items[o].Rect.translate(0, shift[o]);
                instance.Height = std::max(instance.Height, instance.Items[o].Rect.bottom());
            }
            // Comes last, because frames that follow the band's height need its final value.
            for (TPlaced &placed : instance.Items)
                if (placed.Object->StretchToBand)
                    placed.Rect.setBottom(instance.Height);
        }
        Q_UNUSED(width);
        return instance;
    }

    // Cuts an instance at `cut` mm from its top: what fits, and the rest for the next page.
    std::pair<TBandInstance, TBandInstance> split(const TBandInstance &instance, double cut)
    {
        for (const TPlaced &placed : instance.Items)
            if (placed.Moment)
                throw TNeedsTwoPasses(); // whether it has lines decides where the cut falls
        TBandInstance first, rest;
        first.Band = rest.Band = instance.Band;
        first.Height = cut;
        rest.Height = std::max(0.0, instance.Height - cut);
        for (const TPlaced &placed : instance.Items) {
            // Objects that end above the cut stay in the first part, and those that start below it
            // move up by the cut into the rest. What follows here deals with objects the cut
            // passes through.
            if (placed.Rect.bottom() <= cut + LayoutEpsilonMm) {
                first.Items.push_back(placed);
                continue;
            }
            if (placed.Rect.top() >= cut - LayoutEpsilonMm) {
                TPlaced moved = placed;
                moved.Rect.translate(0, -cut);
                rest.Items.push_back(moved);
                continue;
            }
            const TReportObject &object = *placed.Object;
            if (object.Kind == TReportObjectKind::Text && !placed.Lines.isEmpty()) {
                const double padding = object.Padding * 0.5;
                // With the cut at 50, the text's top at 30, 1 mm of space above it and lines of 4
                // mm, 19 / 4 gives 4 whole lines; of 10 lines, 6 go to the rest.
                const int fit = std::max(0, int(std::floor((cut - placed.Rect.top() - padding + LayoutEpsilonMm) / placed.LineHeight)));
                const int count = std::min(fit, int(placed.Lines.size()));
                TPlaced head = placed, tail = placed;
                head.Lines = placed.Lines.mid(0, count);
                head.Widths = placed.Widths.mid(0, count);
                head.Justified = placed.Justified.mid(0, count);
                head.Rect.setBottom(cut);
                tail.Lines = placed.Lines.mid(count);
                tail.Widths = placed.Widths.mid(count);
                tail.Justified = placed.Justified.mid(count);
                tail.Continued = true;
                // The rest starts at the top and is at least as high as its lines need, since the
                // cut rarely falls exactly between two lines. The band's rest grows with it on the
                // next line.
                tail.Rect = QRectF(placed.Rect.left(), 0, placed.Rect.width(),
                                   std::max(placed.Rect.bottom() - cut, textHeight(tail)));
                rest.Height = std::max(rest.Height, tail.Rect.bottom());
                // A first part without lines is kept for its frame or fill; otherwise it would add
                // nothing to the page.
                if (count > 0 || object.FrameTop || object.Fill.isValid())
                    first.Items.push_back(head);
                rest.Items.push_back(tail);
            } else if (object.Kind == TReportObjectKind::RichText && placed.Document) {
                // Cut between two lines of the document, never through one.
                const double room = documentBreak(*placed.Document, placed.DocumentOffset, cut - placed.Rect.top());
                TPlaced head = placed, tail = placed;
                head.Rect.setBottom(placed.Rect.top() + room);
                tail.Rect = QRectF(placed.Rect.left(), 0, placed.Rect.width(),
                                   std::max(0.0, placed.Rect.bottom() - placed.Rect.top() - room));
                // Both parts share the document, and the offset records how much of it the earlier
                // pages have shown.
                tail.DocumentOffset = placed.DocumentOffset + room;
                rest.Height = std::max(rest.Height, tail.Rect.bottom());
                first.Items.push_back(head);
                rest.Items.push_back(tail);
            } else if (object.Kind == TReportObjectKind::Box || object.StretchToBand
                       || object.Kind == TReportObjectKind::Text) {
                // These have no lines to keep whole, so they are cut exactly at the page end and
                // continue at the top of the next page.
                TPlaced head = placed, tail = placed;
                head.Rect.setBottom(cut);
                tail.Rect = QRectF(placed.Rect.left(), 0, placed.Rect.width(), placed.Rect.bottom() - cut);
                first.Items.push_back(head);
                rest.Items.push_back(tail);
            } else {
                first.Items.push_back(placed); // pictures and lines stay whole where they start
            }
        }
        return {std::move(first), std::move(rest)};
    }

    // How much of a document, shown from `offset` mm, fits in `room` mm ending on a line's bottom.
    static double documentBreak(const QTextDocument &document, double offset, double room)
    {
        const double start = offset * ReportUnitsPerMm;
        const double limit = (offset + room) * ReportUnitsPerMm;
        // Remains at the start when no line fits, and the result is then 0, which HasContent takes
        // as no progress.
        double best = start;
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            // Blocks follow each other downwards, so none after this one can fit.
            if (box.top() > limit)
                break;
            const QTextLayout *lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const double bottom = box.top() + lines->lineAt(i).rect().bottom();
                // Line bottoms at 100, 200 and 300 units with a limit of 250 give 200. The small
                // tolerance absorbs rounding in the conversion from millimetres.
                if (bottom <= limit + 0.01)
                    best = std::max(best, bottom);
            }
        }
        return (best - start) / ReportUnitsPerMm;
    }

    // ---- drawing

    void emitBand(const TBandInstance &instance, double left, double top)
    {
        // FFirstPass is null in the counting pass, while the drawing pass has one, and a single
        // layout leaves FTwoPasses off.
        if (FFirstPass == nullptr && FTwoPasses)
            return; // the first of two passes only counts
        TPreparedPage &page = FOut.Pages.back();
        for (const TPlaced &placed : instance.Items) {
            const TReportObject &object = *placed.Object;
            // From here on positions are those of the page; the instance itself stays relative to
            // its band.
            const QRectF rect = placed.Rect.translated(left, top);
            if (object.Shadow > 0) {
                // Two strips, right and below, so a frame without fill stays clear inside.
                const double s = object.Shadow;
                page.Items.push_back(TDrawFill{QRectF(rect.right(), rect.top() + s, s, rect.height()), object.ShadowColor});
                page.Items.push_back(TDrawFill{QRectF(rect.left() + s, rect.bottom(), rect.width() - s, s), object.ShadowColor});
            }
            // The order of the items matters: shadow, fill, content and then the frame, so that
            // the fill does not cover the text.
            if (object.Fill.isValid() && object.Kind != TReportObjectKind::Line)
                page.Items.push_back(TDrawFill{rect, object.Fill});
            switch (object.Kind) {
            case TReportObjectKind::Text:
                // The position is noted after the shadow and fill and before the frame, so the
                // lines later land between them as they would have here.
                if (placed.Moment)
                    FDeferred.push_back(TDeferredText{int(FOut.Pages.size()) - 1, page.Items.size(), placed, rect});
                else
                    emitText(page, placed, rect);
                break;
            case TReportObjectKind::Line:
                page.Items.push_back(TDrawLine{QLineF(rect.topLeft(), rect.bottomRight()), object.Pen.Width,
                                               object.Pen.Style, object.Pen.Color});
                break;
            case TReportObjectKind::Picture:
                emitPicture(page, placed, rect);
                break;
            case TReportObjectKind::BarCode:
                emitBarCode(page, placed, rect);
                break;
            case TReportObjectKind::QRCode:
                // Text too long for a code raises an error without a place, so the template and
                // object are added.
                try {
                    for (const QRectF &module : QRCodeModules(placed.Value, rect))
                        page.Items.push_back(TDrawFill{module, Qt::black});
                } catch (const EReportRunError &e) {
                    throw EReportRunError(QStringLiteral("%1: objeto \"%2\": %3").arg(FTemplate.Source, object.Name, e.Message()));
                }
                break;
            case TReportObjectKind::RichText:
                if (placed.Document) {
                    const double padding = object.Padding;
                    // For a continued part the origin lies above the frame by the height already
                    // shown, which brings its first line to the top.
                    page.Items.push_back(TDrawDocument{rect, QPointF(rect.left() + padding, rect.top() - placed.DocumentOffset),
                                                       placed.Document});
                }
                break;
            default:
                break;
            }
            // The frame's sides are single lines in the object's pen. A Line object is drawn with
            // that pen already and has no frame.
            if (object.Kind != TReportObjectKind::Line) {
                auto side = [&](bool on, QPointF a, QPointF b) {
                    if (on)
                        page.Items.push_back(TDrawLine{QLineF(a, b), object.Pen.Width, object.Pen.Style, object.Pen.Color});
                };
                side(object.FrameTop, rect.topLeft(), rect.topRight());
                side(object.FrameBottom, rect.bottomLeft(), rect.bottomRight());
                side(object.FrameLeft, rect.topLeft(), rect.bottomLeft());
                side(object.FrameRight, rect.topRight(), rect.bottomRight());
            }
        }
    }

    void emitText(TPreparedPage &page, const TPlaced &placed, const QRectF &rect)
    {
        if (placed.Lines.isEmpty())
            return;
        const TReportObject &object = *placed.Object;
        const double padding = object.Padding;
        const double vPadding = padding * 0.5;
        const double height = placed.Lines.size() * placed.LineHeight;
        double top = rect.top() + vPadding;
        // The rest of a split text ignores the vertical alignment, so that it reads on from the
        // top of the page.
        if (!placed.Continued) {
            if (object.VAlign & Qt::AlignVCenter)
                top = rect.top() + (rect.height() - height) / 2;
            else if (object.VAlign & Qt::AlignBottom)
                top = rect.bottom() - vPadding - height;
        }
        const double available = rect.width() - 2 * padding;
        for (int i = 0; i < placed.Lines.size(); ++i) {
            const double lineTop = top + i * placed.LineHeight;
            // A line may stand out by a quarter of its height, and the first one always prints.
            // With lines of 4 mm in a frame of 9, the second ends at 8 and prints, while the third
            // would end at 12, beyond 9 + 1.
            if (!object.Grow && lineTop + placed.LineHeight > rect.bottom() + placed.LineHeight * 0.25 && i > 0)
                break; // a fixed-height object shows the lines it holds
            const double width = placed.Widths[i];
            double x = rect.left() + padding;
            if (object.Align & Qt::AlignRight)
                x = rect.right() - padding - width;
            else if (object.Align & Qt::AlignHCenter)
                x = rect.left() + (rect.width() - width) / 2;
            TDrawText text;
            // The origin is on the baseline, hence the ascent added to the top of the line.
            text.Origin = QPointF(x, lineTop + placed.Ascent);
            text.Text = placed.Lines[i];
            text.Font = placed.Font;
            text.Color = object.Color;
            if (placed.Justified[i])
                text.JustifyWidth = available;
            // Clipping is set just for lines wider than the object, which happens when it does not
            // wrap.
            if (width > rect.width() + LayoutEpsilonMm)
                text.Clip = rect;
            page.Items.push_back(std::move(text));
        }
    }

    void emitBarCode(TPreparedPage &page, const TPlaced &placed, const QRectF &rect)
    {
        if (placed.Value.isEmpty())
            return;
        const QString pattern = Interleaved2of5Pattern(placed.Value);
        if (IsInterleaved2of5Error(pattern)) {
            // No bars for a value that is not all digits: the word that says so.
            TPlaced error = placed;
            // The copy has no lines yet, and this gives it those of the error word in the object's
            // own font.
            layoutText(error, pattern);
            emitText(page, error, rect);
            return;
        }
        for (const QRectF &bar : Interleaved2of5Bars(pattern, rect, placed.Object->Ratio))
            page.Items.push_back(TDrawFill{bar, Qt::black});
    }

    void emitPicture(TPreparedPage &page, const TPlaced &placed, const QRectF &rect)
    {
        if (placed.Image.isNull() || rect.isEmpty())
            return;
        QRectF target = rect;
        const QSizeF imageSize = placed.Image.size();
        switch (placed.Object->PictureMode) {
        case TReportObject::TPictureMode::Stretch:
            break;
        case TReportObject::TPictureMode::KeepAspect: {
            // An image of 400 by 200 pixels in a frame of 40 by 40 mm becomes 40 by 20 and is
            // centred with 10 mm above and below.
            QSizeF size = imageSize.scaled(rect.size(), Qt::KeepAspectRatio);
            target = QRectF(rect.left() + (rect.width() - size.width()) / 2,
                            rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
            break;
        }
        // 192 pixels come to 192 * 25.4 / 96 = 50.8 mm.
        case TReportObject::TPictureMode::Center: {
            // At 96 dpi, cut to the frame.
            const QSizeF size(std::min(rect.width(), imageSize.width() * 25.4 / 96),
                              std::min(rect.height(), imageSize.height() * 25.4 / 96));
            target = QRectF(rect.left() + (rect.width() - size.width()) / 2,
                            rect.top() + (rect.height() - size.height()) / 2, size.width(), size.height());
            break;
        }
        }
        page.Items.push_back(TDrawImage{target, placed.Image});
    }

public:
    // Set on the counting layout before run(); bands are then built and paged as usual, but
    // emitBand adds no items.
    bool FTwoPasses = false;
    bool FDeferTexts = false; // one layout; texts that read ahead written in at the end

private:
    TReport &FReport;
    const TReportTemplate &FTemplate;
    TPreparedReport &FOut;
    // Results of an earlier pass, or null. Whether it is set decides if total pages and reading
    // ahead give final values or those so far.
    const TFirstPass *FFirstPass;
    std::map<QString, std::shared_ptr<const TReportRows>> &FQueryCache;
    // By data set index. An entry holds rows just while a section runs through that data set, and
    // FieldValue depends on this.
    std::vector<TOpenRows> FOpen;
    std::vector<TAggregateState> FAggregates;
    std::vector<std::vector<QVariant>> FFinals;
    std::map<const TReportDataSection *, std::vector<int>> FSectionResets, FRowAggregates;
    std::map<const TReportGroup *, std::vector<int>> FGroupResets, FGroupCounts;
    QHash<QString, int> FFontIndex;
    QHash<const TReportObject *, int> FObjectFonts;
    std::vector<std::unique_ptr<QFontMetricsF>> FMetrics;
    struct TMeasuring {
        std::unique_ptr<QFontMetricsF> Metrics;
        double Scale = 1; // layout units per unit of Metrics
    };
    std::vector<TMeasuring> FMeasuring;
    std::vector<QHash<QString, double>> FAdvances; // per font: width of a text in layout units
    std::vector<TDeferredText> FDeferred;
    const TBuildMoment *FMoment = nullptr; // while writing deferred texts
    QDateTime FPrintTime;
    std::vector<std::optional<TOpenRows>> FWholeDataSets;
    struct TRowIndex {
        std::shared_ptr<const TReportRows> Rows;
        QVector<int> Columns;
        QHash<QString, QVector<int>> Positions; // the key fields' texts -> rows, in their order
    };
    std::deque<TRowIndex> FRowIndexes;
    QHash<const TReportObject *, QString> FTexts;
    QHash<const TReportObject *, bool> FVisible;
    std::map<const TReportBehaviourBinding *, std::unique_ptr<TReportBehaviour>> FBehaviours;
    bool FSkip = false;
    bool FBehaviourColumnar = false;

    // Null outside runPage.
    const TReportPage *FPage = nullptr;
    // The last entry is the segment now being printed, which startPage counts up.
    std::vector<int> FSegmentPages;
    int FPageInSegment = 0;
    int FPagesOfDesign = 0;
    int FLine = 0;
    int FColumn = 0;
    bool FInColumns = false;
    bool FInHeader = false;
    // A page change asked for and not yet made. Keeping it as a mark avoids an empty sheet when no
    // band follows.
    bool FBreakPending = false;
    // Millimetres from the top of the sheet: print position, end of the body, start of the body
    // below the headers, and lowest point reached by earlier columns.
    double FY = 0, FBottom = 0, FColumnTop = 0, FColumnsBottom = 0;
};

namespace {

// Whether texts that read ahead can wait for the end of one layout: nothing else reads ahead,
// and none of them stretches its band.
bool CanLayOutOnce(const TReportTemplate &reportTemplate)
{
    if (reportTemplate.ReadsAheadBeyondTexts())
        return false;
    // Such an argument is added up row by row during the run, when the page count is not yet
    // known, and cannot be mended afterwards.
    for (const TReportAggregate &aggregate : reportTemplate.Aggregates)
        if (aggregate.Argument && NodeUsesTotalPages(*aggregate.Argument))
            return false;
    // The height of a growing text depends on its content, so filling it in late could move what
    // stands below it.
    for (const TReportBand *band : reportTemplate.AllBands())
        for (const TReportObject &object : band->Objects)
            if (object.ReadsAhead && object.Grow && band->Stretch)
                return false;
    return true;
}

} // namespace

// Chooses the cheapest way that gives correct totals: a plain layout when nothing reads ahead, one
// layout with late texts when they cannot move anything, and two passes otherwise or when the
// second way gives up.
std::shared_ptr<const TPreparedReport> TReport::Prepare()
{
    // Lives for this call, so two passes see the same rows and queries are not repeated, while the
    // next Prepare reads the database again.
    std::map<QString, std::shared_ptr<const TReportRows>> queryCache;
    bool readsAhead = FTemplate->UsesTotalPages();
    for (const TReportAggregate &aggregate : FTemplate->Aggregates)
        readsAhead = readsAhead || aggregate.ReadsAhead;

    auto layOut = [&](const TFirstPass *firstPass, bool deferTexts) {
        auto prepared = std::make_shared<TPreparedReport>();
        prepared->Title = FTemplate->Title;
        // Pictures hold for one run: a logo left out next time prints an empty frame.
        struct TClearPictures {
            // A reference to the report's own pictures, which the destructor empties whether the
            // layout succeeds or fails with an error.
            QHash<const TReportObject *, QImage> &Pictures;
            bool Keep = false;
            ~TClearPictures()
            {
                if (!Keep)
                    Pictures.clear();
            }
        } clearPictures{FPictures};
        // A new layout for each attempt, so page counts, totals and behaviour counters begin
        // afresh.
        TReportLayout layout(*this, *prepared, firstPass, queryCache);
        layout.FDeferTexts = deferTexts;
        try {
            layout.run();
        } catch (const TNeedsTwoPasses &) {
            // Another attempt follows and still needs the pictures, so they are kept this once.
            clearPictures.Keep = true;
            throw;
        }
        return prepared;
    };
    if (!readsAhead)
        return layOut(nullptr, false);
    // Page counts and totals printed before their rows: one layout, those texts written in at
    // its end; two passes (the first only counting) where they could move something.
    if (CanLayOutOnce(*FTemplate)) {
        // When a band with a waiting text has to be split, the attempt is dropped with its pages
        // and the two passes below take over.
        try {
            return layOut(nullptr, true);
        } catch (const TNeedsTwoPasses &) {
        }
    }
    TFirstPass firstPass;
    {
        // Takes the pages and fonts of the counting pass, which are thrown away; just the counts
        // and finals are kept.
        TPreparedReport scratch;
        TReportLayout counting(*this, scratch, nullptr, queryCache);
        counting.FTwoPasses = true;
        counting.run();
        firstPass = counting.results();
    }
    return layOut(&firstPass, false);
}

// Each call lays the report out again and uses up the pictures that were set for it.
void TReport::WritePdf(const QString &path) { Prepare()->WritePdf(path); }

} // namespace Tarvik
