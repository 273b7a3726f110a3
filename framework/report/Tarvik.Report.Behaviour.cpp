/*
 * Supplies the ready-made behaviours that a template can bind to a band or page, and the registry
 * that finds them by name. Argument lookups return a neutral value for a name that was not given,
 * so constructors can test optional arguments and dereference the required ones straight away. An
 * instance keeps its counters and last values between calls of BeforePrint and acts on the layout
 * through the context it is handed. The registry is one table for the whole process, filled with
 * the built-in behaviours on first use and guarded by a mutex.
 */
#include "Tarvik.Report.Behaviour.h"

#include "Tarvik.Report.Template.h"

#include <QHash>
#include <QMutex>

namespace Tarvik {

namespace {

// Expression() returns a reference, so a name that was not given needs an object that outlives the
// call; this one stays invalid, and IsValid() tells it apart.
const TReportExpression &noExpression()
{
    static const TReportExpression none;
    return none;
}

} // namespace

const TReportExpression &TReportBehaviourArgs::Expression(const QString &name) const
{
    auto it = FExpressions.find(name);
    return it == FExpressions.end() ? noExpression() : it->second;
}

// A name with an empty list counts as not given, and of several bands the first is returned.
const TReportBand *TReportBehaviourArgs::Band(const QString &name) const
{
    auto it = FBands.find(name);
    return it == FBands.end() || it->second.empty() ? nullptr : it->second.front();
}

const TReportObject *TReportBehaviourArgs::Object(const QString &name) const
{
    auto it = FObjects.find(name);
    return it == FObjects.end() || it->second.empty() ? nullptr : it->second.front();
}

std::vector<const TReportBand *> TReportBehaviourArgs::Bands(const QString &name) const
{
    auto it = FBands.find(name);
    return it == FBands.end() ? std::vector<const TReportBand *>() : it->second;
}

std::vector<const TReportObject *> TReportBehaviourArgs::Objects(const QString &name) const
{
    auto it = FObjects.find(name);
    return it == FObjects.end() ? std::vector<const TReportObject *>() : it->second;
}

double TReportBehaviourArgs::Number(const QString &name, double fallback) const
{
    auto it = FValues.find(name);
    return it == FValues.end() ? fallback : it->second.toDouble();
}

bool TReportBehaviourArgs::Bool(const QString &name, bool fallback) const
{
    auto it = FValues.find(name);
    return it == FValues.end() ? fallback : it->second.toBool();
}

int TReportBehaviourArgs::DataSet(const QString &name) const
{
    auto it = FValues.find(name);
    return it == FValues.end() ? -1 : it->second.toInt();
}

QString ReportCopyCaption(int copy)
{
    static const QString captions[] = {QStringLiteral("1ª Via \n(Contribuinte)"), QStringLiteral("2ª Via \n(Banco)"),
                                       QStringLiteral("3ª Via \n(Prefeitura)")};
    // The added 3 keeps the index within 0 to 2 even below copy 1, because % keeps the sign: copy
    // 4 gives 0, the first caption, and copy 0 gives -1 + 3 = 2, the third.
    return captions[((copy - 1) % 3 + 3) % 3];
}

// ---------------------------------------------------------------------------------------------
// The behaviours the engine brings

namespace {

// Three copies of a block per row, the copy counter running on across rows.
class TCopies : public TReportBehaviour {
public:
    explicit TCopies(const TReportBehaviourArgs &args)
        : FBlock(*args.Band(QStringLiteral("block"))), FCut(*args.Band(QStringLiteral("cut"))),
          FCaption(*args.Object(QStringLiteral("caption"))), FSeparate(args.Expression(QStringLiteral("separate")))
    {
    }

    void BeforePrint(IReportBehaviourContext &context) override
    {
        // Evaluated once per row, so the three copies of a row are treated alike.
        const bool separate = FSeparate.IsValid() && ReportValueToBool(context.Evaluate(FSeparate));
        // FCount moves with the copy except at the break, where the line after the loop makes the
        // third step: the first row uses 1, 2 and 3 and leaves 4 for the next.
        for (int copy = 1; copy <= 3; ++copy, ++FCount) {
            // A row's first copy never shares the page of the previous row's last one.
            if (copy == 1 && FCount > 1 && separate)
                context.NewPage();
            // The caption is set before PrintBand because the block is laid out inside that call;
            // set afterwards, it would show on the next copy.
            context.SetObjectText(FCaption, ReportCopyCaption(FCount));
            context.PrintBand(FBlock);
            if (copy == 3)
                break; // no cut after a row's third copy
            if (separate)
                context.NewPage();
            else
                context.PrintBand(FCut);
        }
        ++FCount;
    }

private:
    // These references point into the template, which must therefore outlive the instance.
    const TReportBand &FBlock;
    const TReportBand &FCut;
    const TReportObject &FCaption;
    TReportExpression FSeparate;
    int FCount = 1;
};

// Framed blank rows down to the bands that must still fit on the first sheet.
class TBlankRows : public TReportBehaviour {
public:
    explicit TBlankRows(const TReportBehaviourArgs &args)
        : FRow(*args.Band(QStringLiteral("row"))), FKeep(args.Bands(QStringLiteral("keep"))),
          FPerRow(args.Band(QStringLiteral("perRow"))), FDataSet(args.DataSet(QStringLiteral("dataSet")))
    {
    }

    void BeforePrint(IReportBehaviourContext &context) override
    {
        if (context.PageOfDesign() != 1)
            return;
        const double row = context.BandHeight(FRow);
        // A row without height would never use up the free space, and the loop below would not
        // end.
        if (row <= LayoutEpsilonMm)
            return;
        double keep = 0;
        for (const TReportBand *band : FKeep)
            keep += context.BandHeight(*band);
        // This reserve needs both arguments. The height is measured once, with the current rows,
        // and multiplied: 5 mm for 4 rows keeps 20 mm.
        if (FPerRow && FDataSet >= 0)
            keep += context.BandHeight(*FPerRow) * context.RowCount(FDataSet);
        // The free space is read again after each print. With 50 mm free, a row of 5 mm and 30 mm
        // kept, rows print at 50, 45 and 40, and the loop stops at 35.
        while (context.FreeSpace() > row + keep + LayoutEpsilonMm)
            context.PrintBand(FRow);
    }

private:
    const TReportBand &FRow;
    std::vector<const TReportBand *> FKeep;
    const TReportBand *FPerRow;
    int FDataSet;
};

class TWatermark : public TReportBehaviour {
public:
    explicit TWatermark(const TReportBehaviourArgs &args)
        : FObject(*args.Object(QStringLiteral("object"))), FText(args.Expression(QStringLiteral("text"))),
          FCondition(args.Expression(QStringLiteral("condition"))), FKeepFrame(args.Bool(QStringLiteral("keepFrame"), false))
    {
    }

    // The text is evaluated only when the condition holds. A text set here stays with the object
    // for the rest of the preparation, so each call that lets the band print sets it again.
    void BeforePrint(IReportBehaviourContext &context) override
    {
        if (ReportValueToBool(context.Evaluate(FCondition)))
            context.SetObjectText(FObject, ReportValueToText(context.Evaluate(FText)));
        else if (FKeepFrame)
            context.SetObjectText(FObject, QString());
        else
            context.SkipBand();
    }

private:
    const TReportObject &FObject;
    TReportExpression FText;
    TReportExpression FCondition;
    bool FKeepFrame;
};

class TShowIf : public TReportBehaviour {
public:
    explicit TShowIf(const TReportBehaviourArgs &args)
        : FCondition(args.Expression(QStringLiteral("condition"))), FShown(args.Objects(QStringLiteral("objects"))),
          FOtherwise(args.Objects(QStringLiteral("otherwise")))
    {
    }

    void BeforePrint(IReportBehaviourContext &context) override
    {
        const bool holds = ReportValueToBool(context.Evaluate(FCondition));
        // Without object lists the condition decides over the band itself; with them the band
        // prints either way.
        if (FShown.empty() && FOtherwise.empty()) {
            if (!holds)
                context.SkipBand();
            return;
        }
        // Both lists are set on each call because visibility lasts until it is changed; otherwise
        // the state of the previous print would remain.
        for (const TReportObject *object : FShown)
            context.SetObjectVisible(*object, holds);
        for (const TReportObject *object : FOtherwise)
            context.SetObjectVisible(*object, !holds);
    }

private:
    TReportExpression FCondition;
    std::vector<const TReportObject *> FShown, FOtherwise;
};

class TNewPageOnChange : public TReportBehaviour {
public:
    explicit TNewPageOnChange(const TReportBehaviourArgs &args)
        : FValue(args.Expression(QStringLiteral("value"))), FWhen(args.Expression(QStringLiteral("when")))
    {
    }

    void BeforePrint(IReportBehaviourContext &context) override
    {
        const QVariant value = context.Evaluate(FValue);
        // The type is part of the key, so the number 1 and the text "1" count as different values.
        const QString key = QString::number(value.typeId()) + QLatin1Char(':') + ReportValueToText(value);
        // FAny keeps the first print from asking for a page, as there is no earlier value to
        // differ from.
        if (FAny && key != FLast && (!FWhen.IsValid() || ReportValueToBool(context.Evaluate(FWhen))))
            context.NewPage();
        FAny = true;
        // Remembered even when the `when` condition held the break back: after A, then B without a
        // break, another B is no change and stays on the page.
        FLast = key;
    }

private:
    TReportExpression FValue;
    TReportExpression FWhen;
    bool FAny = false;
    QString FLast;
};

class TSeparatorEvery : public TReportBehaviour {
public:
    explicit TSeparatorEvery(const TReportBehaviourArgs &args)
        : FEvery(int(args.Number(QStringLiteral("every"), 1)))
    {
        // The conversion to int has already cut the fraction, so 2.9 works as 2, while 0.5 becomes
        // 0 and is refused.
        if (FEvery < 1)
            throw EReportTemplateError(QStringLiteral("\"every\" deve ser 1 ou mais"));
    }

    void BeforePrint(IReportBehaviourContext &context) override
    {
        // With every = 3 the band prints twice and is skipped at the third call, where the count
        // restarts; with 1 it is skipped at every call.
        if (++FCount >= FEvery) {
            FCount = 0;
            context.SkipBand();
        }
    }

private:
    int FEvery;
    int FCount = 0;
};

class TFilter : public TReportBehaviour {
public:
    explicit TFilter(const TReportBehaviourArgs &args) : FCondition(args.Expression(QStringLiteral("condition"))) {}

    void BeforePrint(IReportBehaviourContext &context) override
    {
        // The layout runs a data band's behaviours before it adds the row to the totals and opens
        // its details, which is why a skip here leaves those out too.
        if (!ReportValueToBool(context.Evaluate(FCondition)))
            context.SkipBand();
    }

private:
    TReportExpression FCondition;
};

template <class T>
TReportBehaviourFactory factory()
{
    // Each call makes a fresh instance, so the counters of one layout do not carry over into the
    // next.
    return [](const TReportBehaviourArgs &args) { return std::make_unique<T>(args); };
}

using K = TReportArgKind;

// Keys are upper case, while the type's Name keeps its spelling. Callers hold behaviourMutex as
// long as they use the returned reference, since another thread may change the hash.
QHash<QString, std::shared_ptr<const TReportBehaviourType>> &behaviourTable()
{
    // The built-in types go in on the first access, before a Register can insert its own, so a
    // type registered under a built-in name replaces the built-in one.
    static QHash<QString, std::shared_ptr<const TReportBehaviourType>> table = [] {
        QHash<QString, std::shared_ptr<const TReportBehaviourType>> t;
        auto add = [&t](const QString &name, std::vector<TReportBehaviourParam> params, TReportBehaviourFactory create) {
            t.insert(name.toUpper(), std::make_shared<TReportBehaviourType>(TReportBehaviourType{name, std::move(params), std::move(create)}));
        };
        // The last member marks a required argument. The constructors dereference the required
        // bands and objects without a test, so the two must change together.
        add(QStringLiteral("copies"),
            {{QStringLiteral("block"), K::Band, true}, {QStringLiteral("cut"), K::Band, true},
             {QStringLiteral("caption"), K::Object, true}, {QStringLiteral("separate"), K::Expression, false}},
            factory<TCopies>());
        add(QStringLiteral("blankRows"),
            {{QStringLiteral("row"), K::Band, true}, {QStringLiteral("keep"), K::Bands, false},
             {QStringLiteral("perRow"), K::Band, false}, {QStringLiteral("dataSet"), K::DataSet, false}},
            factory<TBlankRows>());
        add(QStringLiteral("watermark"),
            {{QStringLiteral("object"), K::Object, true}, {QStringLiteral("text"), K::Expression, true},
             {QStringLiteral("condition"), K::Expression, true}, {QStringLiteral("keepFrame"), K::Bool, false}},
            factory<TWatermark>());
        add(QStringLiteral("showIf"),
            {{QStringLiteral("condition"), K::Expression, true}, {QStringLiteral("objects"), K::Objects, false},
             {QStringLiteral("otherwise"), K::Objects, false}},
            factory<TShowIf>());
        add(QStringLiteral("newPageOnChange"),
            {{QStringLiteral("value"), K::Expression, true}, {QStringLiteral("when"), K::Expression, false}},
            factory<TNewPageOnChange>());
        add(QStringLiteral("separatorEvery"), {{QStringLiteral("every"), K::Number, true}}, factory<TSeparatorEvery>());
        add(QStringLiteral("filter"), {{QStringLiteral("condition"), K::Expression, true}}, factory<TFilter>());
        return t;
    }();
    return table;
}

QMutex &behaviourMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

void TReportBehaviours::Register(const TReportBehaviourType &type)
{
    QMutexLocker lock(&behaviourMutex());
    // The entry gets a new object, and bindings that hold the former type keep it alive and go on
    // using it.
    behaviourTable().insert(type.Name.toUpper(), std::make_shared<TReportBehaviourType>(type));
}

std::shared_ptr<const TReportBehaviourType> TReportBehaviours::Find(const QString &name)
{
    QMutexLocker lock(&behaviourMutex());
    // An unknown name gives a null pointer. The result shares ownership, so it stays valid after
    // the lock is released.
    return behaviourTable().value(name.toUpper());
}

} // namespace Tarvik
