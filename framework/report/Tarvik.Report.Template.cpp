/*
 * Turns a report template in JSON into a TReportTemplate and refuses it at the first fault, with a
 * message that says where the fault lies. Load and LoadFromFile read the text, fromText parses it,
 * and FromJson runs a loader over it. The loader is also the scope that expressions are compiled
 * against, so data sets and variables must be in place before pages, and the current page and band
 * are kept in its fields while their contents load. Names given to behaviours are resolved last,
 * over all bands. The lookups at the end serve the loader as well as later callers.
 */
#include "Tarvik.Report.Template.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <set>

namespace Tarvik {

namespace {

// Templates and fragments are held to the same number, and it must match exactly. A document
// without "format" reads as -1 and is refused.
constexpr int FormatVersion = 1;
// Slack for the check that an object lies inside its band. Decimal positions are not exact in a
// double, so a left of 150.1 plus a width of 39.9 may come out a hair above 190.
constexpr double Tolerance = 0.01; // mm

// Reads a whole file or resource as UTF-8. An empty file and one that can't be opened both give an
// empty string, so callers must go by `found` and not by the text.
QString readText(const QString &path, bool &found)
{
    QFile file(path);
    found = file.open(QIODevice::ReadOnly);
    return found ? QString::fromUtf8(file.readAll()) : QString();
}

// True for bands that stand ahead of the rows they belong to. An aggregate placed there has to
// show a value whose rows have not been gone through yet, which is why AddAggregate marks it as
// reading ahead.
bool isLeadingBand(TReportBandKind kind)
{
    switch (kind) {
    case TReportBandKind::Title: case TReportBandKind::PageHeader: case TReportBandKind::ColumnHeader:
    case TReportBandKind::DataHeader: case TReportBandKind::GroupHeader:
        return true;
    default:
        return false;
    }
}

} // namespace

// Builds a template from JSON, checking everything on the way.
class TReportTemplateLoader : public IExprScope {
public:
    TReportTemplateLoader(TReportTemplate &report, const QString &folder)
        : FReport(report), FFolder(folder)
    {
    }

    // The order matters: expressions in pages look up variables and data sets by index, so both
    // lists are filled first. Behaviours may name a band or object that comes later in the
    // document, so their names wait until all pages are loaded.
    void load(const QJsonObject &json)
    {
        // An empty place makes fail() give the source alone, which suits faults at the top level
        // of the document.
        FWhere = QString();
        checkKeys(json, {"format", "name", "title", "variables", "datasets", "pages"});
        if (json.value(QLatin1String("format")).toInt(-1) != FormatVersion)
            fail(QStringLiteral("versão de formato não suportada (esperada %1)").arg(FormatVersion));
        FReport.Name = json.value(QLatin1String("name")).toString();
        FReport.Title = json.value(QLatin1String("title")).toString();

        // QJsonObject keeps its keys sorted, so the variables are stored in key order and not in
        // the order written in the document. Compiled expressions refer to them by that index.
        const QJsonObject variables = json.value(QLatin1String("variables")).toObject();
        for (auto it = variables.begin(); it != variables.end(); ++it)
            FReport.Variables.push_back({it.key(), it.value().toVariant()});

        for (const QJsonValue &value : json.value(QLatin1String("datasets")).toArray())
            loadDataSet(value.toObject());

        const QJsonArray pages = json.value(QLatin1String("pages")).toArray();
        if (pages.isEmpty())
            fail(QStringLiteral("o modelo não tem páginas"));
        for (const QJsonValue &value : pages)
            loadPage(value.toObject());
        resolveBehaviours();
    }

    // IExprScope
    bool ResolveField(const QString &dataSet, const QString &field, int &dataSetIndex, int &fieldIndex,
                      QString &error) override
    {
        // Inside an included fragment the name may be the fragment's own alias. With "Dados"
        // standing for "Vendas", a field of Dados is looked up in Vendas; a name with no alias
        // passes unchanged. The error below still quotes the name as written in the expression.
        const QString name = FAliases.value(dataSet.toUpper(), dataSet);
        dataSetIndex = FReport.DataSetIndex(name);
        if (dataSetIndex < 0) {
            error = QStringLiteral("Conjunto de dados não declarado \"%1\"").arg(dataSet);
            return false;
        }
        const QStringList &fields = FReport.DataSets[dataSetIndex].Fields;
        // The output parameter is the loop counter itself, so on success it already holds the
        // match. After a failed search it equals the number of fields and must not be used.
        for (fieldIndex = 0; fieldIndex < fields.size(); ++fieldIndex)
            if (fields[fieldIndex].compare(field, Qt::CaseInsensitive) == 0)
                return true;
        error = QStringLiteral("Campo desconhecido \"%1.%2\"").arg(dataSet, field);
        return false;
    }

    // Leaves no error text: a false result only says that no variable has this name, and `index`
    // is then -1.
    bool ResolveVariable(const QString &name, int &index) override
    {
        index = FReport.VariableIndex(name);
        return index >= 0;
    }

    // Called back while an expression is being compiled, so the aggregate takes its place from
    // FBand, the band being loaded at that moment. The same SUM thus restarts with the group in a
    // group footer, and has no reset group in a data footer, where the context carries none.
    bool AddAggregate(TReportAggregateKind kind, const std::shared_ptr<TExprNode> &argument,
                      const QString &groupName, int &id, QString &error) override
    {
        TReportAggregate aggregate;
        aggregate.Kind = kind;
        aggregate.Argument = argument;
        aggregate.ReadsAhead = isLeadingBand(FBand.Kind);
        aggregate.ResetGroup = FBand.Group;
        aggregate.Section = FBand.Section;
        if (kind == TReportAggregateKind::Groups) {
            // Counting groups follows the section that owns the counted group, which need not be
            // the section of the band that shows the count. The group must already be registered
            // in FSections, or it is reported as unknown.
            const TReportDataSection *owner = nullptr;
            aggregate.CountedGroup = findGroup(groupName, owner);
            if (!aggregate.CountedGroup) {
                error = QStringLiteral("Grupo desconhecido \"%1\"").arg(groupName);
                return false;
            }
            aggregate.Section = owner;
            // A count shown in the header or footer of the counted group itself would otherwise
            // restart with the very group it counts.
            if (aggregate.ResetGroup == aggregate.CountedGroup)
                aggregate.ResetGroup = nullptr;
        } else if (!aggregate.Section) {
            // A page band: the rows of the data band that reads the argument's data set.
            const int dataSet = argument ? NodeDataSet(*argument) : -1;
            // With no argument the data set is -1, and findSection then takes the first data band
            // of the page. Page bands are loaded after the data bands, so that there is something
            // to find here.
            aggregate.Section = findSection(dataSet);
            if (!aggregate.Section) {
                error = QStringLiteral("Agregado sem banda de dados");
                return false;
            }
        }
        // The id is the position in Aggregates, taken just before the append. Entries must never
        // be removed or reordered, since readsAhead() looks them up again by this number.
        id = int(FReport.Aggregates.size());
        FReport.Aggregates.push_back(aggregate);
        return true;
    }

private:
    // What an expression needs to know of the band it stands in, together with the room the band's
    // objects have. loadSection fills one for the rows and copies it for headers and footers,
    // changing only the kind and the group.
    struct TBandContext {
        TReportBandKind Kind = TReportBandKind::Data;
        const TReportDataSection *Section = nullptr;
        const TReportGroup *Group = nullptr;
        double Width = 0;
        double Height = -1; // -1: the band's own
    };

    // Joins source, place and fault, as in: reports/x.json: página "P1": nome vazio ou repetido.
    // FWhere must therefore be up to date before anything that can fail. It never returns, so the
    // code after a call may rely on the checked condition.
    [[noreturn]] void fail(const QString &fault) const
    {
        QString message = FReport.Source;
        if (!FWhere.isEmpty())
            message += QStringLiteral(": ") + FWhere;
        throw EReportTemplateError(message + QStringLiteral(": ") + fault);
    }

    // Values are read with defaults, so a misspelt key would otherwise go unnoticed: "heigth"
    // would give a band of height 0. A property added to the format must also be added to the list
    // its reader passes here.
    void checkKeys(const QJsonObject &json, std::initializer_list<const char *> allowed) const
    {
        for (auto it = json.begin(); it != json.end(); ++it) {
            bool known = false;
            for (const char *key : allowed)
                known = known || it.key() == QLatin1String(key);
            if (!known)
                fail(QStringLiteral("propriedade desconhecida \"%1\"").arg(it.key()));
        }
    }

    // The template's own folder comes first, so a file beside the template takes the place of the
    // resource with the same name. For templates loaded from resources FFolder is empty and only
    // the resources are searched.
    QString findFile(const QString &relative, bool &found) const
    {
        if (!FFolder.isEmpty()) {
            const QString text = readText(QDir(FFolder).filePath(relative), found);
            if (found)
                return text;
        }
        return readText(QStringLiteral(":/reports/") + relative, found);
    }

    // A named query may hold "{{other}}": the text of sql/other.sql, so that queries share
    // their common parts.
    QString expandIncludes(const QString &sql, int depth) const
    {
        // The name may hold only letters, digits and underscores, so it cannot carry a path out of
        // the sql folder. Braces around anything else do not match and stay in the query as they
        // are.
        static const QRegularExpression include(QStringLiteral("\\{\\{\\s*([A-Za-z0-9_]+)\\s*\\}\\}"));
        // Stops queries that include each other in a circle, which would otherwise recurse without
        // end. The query itself is at depth 0 and each include adds one, so depth 8 is still
        // expanded and depth 9 is refused.
        if (depth > 8)
            fail(QStringLiteral("inclusões de consulta em excesso"));
        QString result;
        qsizetype from = 0;
        // Copies the text between matches and puts each include in its place. In "SELECT {{cols}}
        // FROM t" the match runs from 7 to 15: the first 7 characters are kept, the text of cols
        // follows, and the rest is taken from 15. The part is expanded before it is joined, with
        // its outer blanks and line ends trimmed.
        for (auto it = include.globalMatch(sql); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            bool found = false;
            const QString part = findFile(QStringLiteral("sql/%1.sql").arg(match.captured(1)), found);
            if (!found)
                fail(QStringLiteral("consulta \"%1\" não encontrada").arg(match.captured(1)));
            result += sql.mid(from, match.capturedStart() - from) + expandIncludes(part.trimmed(), depth + 1);
            from = match.capturedEnd();
        }
        return result + sql.mid(from);
    }

    // The definition is appended only once it is complete, so DataSetIndex can serve as the test
    // for a repeated name. That test ignores case, as expressions do: "Vendas" and "VENDAS" cannot
    // both be declared.
    void loadDataSet(const QJsonObject &json)
    {
        TReportDataSetDef def;
        def.Name = json.value(QLatin1String("name")).toString();
        FWhere = QStringLiteral("conjunto de dados \"%1\"").arg(def.Name);
        checkKeys(json, {"name", "source", "query", "fields", "params", "readOnce", "calculated"});
        if (def.Name.isEmpty() || FReport.DataSetIndex(def.Name) >= 0)
            fail(QStringLiteral("nome vazio ou repetido"));
        const QString source = json.value(QLatin1String("source")).toString(QStringLiteral("memory"));
        if (source == QLatin1String("query")) {
            def.Source = TReportDataSetDef::TSource::Query;
            const QString query = json.value(QLatin1String("query")).toString();
            bool found = false;
            def.Sql = findFile(QStringLiteral("sql/%1.sql").arg(query), found);
            if (query.isEmpty() || !found)
                fail(QStringLiteral("consulta \"%1\" não encontrada").arg(query));
            // Expanded once, at load time, so the stored text holds no includes that were found
            // and a missing part is reported with the data set that wanted it.
            def.Sql = expandIncludes(def.Sql, 0);
        } else if (source == QLatin1String("sql")) {
            def.Source = TReportDataSetDef::TSource::Sql;
        } else if (source == QLatin1String("memory")) {
            def.Source = TReportDataSetDef::TSource::Memory;
        } else {
            fail(QStringLiteral("origem desconhecida \"%1\"").arg(source));
        }
        for (const QJsonValue &value : json.value(QLatin1String("fields")).toArray())
            def.Fields << value.toString();
        for (const QJsonValue &value : json.value(QLatin1String("params")).toArray())
            def.Params << value.toString();
        def.ReadOnce = json.value(QLatin1String("readOnce")).toBool(false);
        if (def.ReadOnce && def.Source == TReportDataSetDef::TSource::Memory)
            fail(QStringLiteral("\"readOnce\" só vale para consultas"));
        const QJsonObject calculated = json.value(QLatin1String("calculated")).toObject();
        for (auto it = calculated.begin(); it != calculated.end(); ++it) {
            // Hooks are registered by name in the program and looked up now, so a template that
            // asks for an unknown function fails when loaded and not while printing.
            TReportFieldHook hook = TReportCalculatedFields::Find(it.value().toString());
            if (!hook)
                fail(QStringLiteral("campo calculado \"%1\": função \"%2\" não registrada")
                         .arg(it.key(), it.value().toString()));
            // The index is read before the name is appended, so it is the position the field is
            // about to take. With three declared fields the first calculated one gets index 3, and
            // the declared fields keep their places in front.
            def.Calculated.emplace_back(def.Fields.size(), std::move(hook));
            def.Fields << it.key();
        }
        // Tested after the calculated fields are in, so a set made up of calculated fields alone
        // is accepted.
        if (def.Fields.isEmpty())
            fail(QStringLiteral("nenhum campo declarado"));
        FReport.DataSets.push_back(std::move(def));
    }

    // Loads the data bands before the page's own bands, and adds the page to the report only when
    // it is complete. FindPage can therefore look for a repeated name without meeting the page
    // itself.
    void loadPage(const QJsonObject &json)
    {
        auto page = std::make_unique<TReportPage>();
        page->Name = json.value(QLatin1String("name")).toString();
        FWhere = QStringLiteral("página \"%1\"").arg(page->Name);
        checkKeys(json, {"name", "paper", "width", "height", "orientation", "margins", "visible",
                         "restartNumbering", "columns", "columnGap", "title", "pageHeader",
                         "columnHeader", "pageFooter", "summary", "overlay", "data", "behaviours"});
        if (page->Name.isEmpty() || FReport.FindPage(page->Name))
            fail(QStringLiteral("nome vazio ou repetido"));

        const QString paper = json.value(QLatin1String("paper")).toString(QStringLiteral("A4"));
        static const std::map<QString, QSizeF> papers = {
            {QStringLiteral("A4"), QSizeF(210, 297)}, {QStringLiteral("A3"), QSizeF(297, 420)},
            {QStringLiteral("A5"), QSizeF(148, 210)}, {QStringLiteral("Letter"), QSizeF(215.9, 279.4)},
            {QStringLiteral("Legal"), QSizeF(215.9, 355.6)}};
        // Either key is enough to leave the named paper aside, and the other then counts as 0 and
        // is refused. A custom size needs both, and the name in "paper" is not looked at in that
        // case.
        if (json.contains(QLatin1String("width")) || json.contains(QLatin1String("height"))) {
            page->PaperSize = QSizeF(json.value(QLatin1String("width")).toDouble(),
                                     json.value(QLatin1String("height")).toDouble());
            if (page->PaperSize.width() <= 0 || page->PaperSize.height() <= 0)
                fail(QStringLiteral("tamanho de papel inválido"));
        } else if (papers.count(paper)) {
            page->PaperSize = papers.at(paper);
        } else {
            fail(QStringLiteral("papel desconhecido \"%1\"").arg(paper));
        }
        const QString orientation = json.value(QLatin1String("orientation")).toString(QStringLiteral("portrait"));
        if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            fail(QStringLiteral("orientação desconhecida \"%1\"").arg(orientation));
        // Only the flag records the turn. PaperSize keeps the sides as given above, so code that
        // needs the printed sides must take both into account.
        page->Landscape = orientation == QLatin1String("landscape");
        const QJsonValue margins = json.value(QLatin1String("margins"));
        // One number serves all four sides, and a list must give exactly four, in the order left,
        // top, right, bottom. Without margins the page keeps the values it was created with.
        if (margins.isDouble()) {
            const double m = margins.toDouble();
            page->Margins = QMarginsF(m, m, m, m);
        } else if (margins.isArray()) {
            const QJsonArray m = margins.toArray();
            if (m.size() != 4)
                fail(QStringLiteral("margens: quatro valores (esquerda, topo, direita, base)"));
            page->Margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        }
        page->Visible = json.value(QLatin1String("visible")).toBool(true);
        page->RestartNumbering = json.value(QLatin1String("restartNumbering")).toBool(false);
        page->Columns = json.value(QLatin1String("columns")).toInt(1);
        page->ColumnGap = json.value(QLatin1String("columnGap")).toDouble(0);
        // Refuses pages that leave no room to print. The count is tested first, so the column
        // width is not asked for with less than one column.
        if (page->Columns < 1 || page->ContentWidth() <= 0 || page->ContentHeight() <= 0
            || page->ColumnWidth() <= 0)
            fail(QStringLiteral("margens ou colunas não cabem no papel"));

        // Sections read the column width through this pointer and findSection searches the page's
        // data bands through it. It is cleared once the page has been handed over to the report.
        FPage = page.get();
        const QString pageWhere = FWhere;
        // Aggregates in page headers, footers and summaries look for a data band of this page, so
        // the data bands must be in place first. Loading a section changes FWhere, and it is put
        // back so that the next fault names the page again.
        for (const QJsonValue &value : json.value(QLatin1String("data")).toArray()) {
            page->Sections.push_back(loadSection(value.toObject(), nullptr));
            FWhere = pageWhere;
        }
        // Ties a JSON key to a kind of band and to the page member that receives it. A new page
        // band needs its key in the list above as well, and a place in AllBands, or its behaviours
        // would not be resolved and its objects not found by name.
        struct TPageBand {
            const char *Key;
            TReportBandKind Kind;
            std::unique_ptr<TReportBand> TReportPage::*Member;
        };
        const TPageBand pageBands[] = {
            {"title", TReportBandKind::Title, &TReportPage::Title},
            {"pageHeader", TReportBandKind::PageHeader, &TReportPage::PageHeader},
            {"columnHeader", TReportBandKind::ColumnHeader, &TReportPage::ColumnHeader},
            {"pageFooter", TReportBandKind::PageFooter, &TReportPage::PageFooter},
            {"summary", TReportBandKind::Summary, &TReportPage::Summary},
            {"overlay", TReportBandKind::Overlay, &TReportPage::Overlay}};
        for (const TPageBand &pb : pageBands) {
            if (!json.contains(QLatin1String(pb.Key)))
                continue;
            TBandContext context;
            context.Kind = pb.Kind;
            context.Width = page->ContentWidth();
            // The overlay covers the whole content area, so its height comes from the page and a
            // "height" given in the template has no effect.
            if (pb.Kind == TReportBandKind::Overlay)
                context.Height = page->ContentHeight();
            (*page).*pb.Member = loadBand(json.value(QLatin1String(pb.Key)).toObject(), context);
            FWhere = pageWhere;
        }
        // Expressions of page behaviours stand in no section or group. With this context their
        // aggregates take a data band through findSection, and they are not marked as reading
        // ahead, because an overlay is not a leading band.
        FBand = TBandContext();
        FBand.Kind = TReportBandKind::Overlay;
        FBand.Width = page->ContentWidth();
        loadBehaviours(json.value(QLatin1String("behaviours")), page->Behaviours);
        FReport.Pages.push_back(std::move(page));
        FPage = nullptr;
    }

    // Loads a data band with its groups, header, footer and details, calling itself for each
    // detail. `master` is null for a band directly on the page and otherwise the section whose row
    // the detail depends on.
    std::unique_ptr<TReportDataSection> loadSection(const QJsonObject &json,
                                                    const TReportDataSection *master)
    {
        auto section = std::make_unique<TReportDataSection>();
        const QString name = json.value(QLatin1String("name")).toString();
        FWhere = QStringLiteral("banda \"%1\"").arg(name);
        if (json.contains(QLatin1String("dataset"))) {
            const QString dataSet = json.value(QLatin1String("dataset")).toString();
            section->DataSet = FReport.DataSetIndex(dataSet);
            if (section->DataSet < 0)
                fail(QStringLiteral("conjunto de dados não declarado \"%1\"").arg(dataSet));
        } else {
            // A band without a data set prints a fixed number of rows, one unless the template
            // says otherwise. Zero is allowed, a negative number is not.
            section->RowCount = json.value(QLatin1String("rowCount")).toInt(1);
            if (section->RowCount < 0)
                fail(QStringLiteral("número de linhas negativo"));
        }
        section->PrintIfDetailEmpty = json.value(QLatin1String("printIfDetailEmpty")).toBool(false);

        // Parameters are read from the master's row.
        const QJsonObject params = json.value(QLatin1String("params")).toObject();
        for (auto it = params.begin(); it != params.end(); ++it) {
            if (section->DataSet < 0)
                fail(QStringLiteral("parâmetro \"%1\" sem conjunto de dados").arg(it.key()));
            const TReportDataSetDef &def = FReport.DataSets[section->DataSet];
            // What a parameter may be called depends on the data set. A set in memory or read once
            // is matched on its fields, while a query that is run with parameters accepts only
            // those it declares in "params". Case is ignored in both.
            const bool known = def.Source == TReportDataSetDef::TSource::Memory || def.ReadOnce
                                   ? def.Fields.contains(it.key(), Qt::CaseInsensitive)
                                   : def.Params.contains(it.key(), Qt::CaseInsensitive);
            if (!known)
                fail(QStringLiteral("parâmetro desconhecido \"%1\"").arg(it.key()));
            section->Params.emplace_back(it.key(), compileExpression(it.value().toString(),
                                                                     QStringLiteral("parâmetro \"%1\"").arg(it.key())));
        }
        if (!params.isEmpty() && !master)
            fail(QStringLiteral("parâmetros só em bandas de detalhe"));

        // Groups first by name, so that GROUPS() anywhere in the section finds them.
        const QJsonArray groups = json.value(QLatin1String("groups")).toArray();
        section->Groups.reserve(groups.size());
        for (const QJsonValue &value : groups) {
            const QJsonObject group = value.toObject();
            TReportGroup g;
            g.Name = group.value(QLatin1String("name")).toString();
            FWhere = QStringLiteral("grupo \"%1\"").arg(g.Name);
            checkKeys(group, {"name", "condition", "newPage", "header", "footer"});
            // The set lasts for the whole load and holds names in capitals, so a group name is
            // unique over all pages, whatever its case. findGroup depends on this, since it
            // returns the first match in any section.
            if (g.Name.isEmpty() || !FGroupNames.insert(g.Name.toUpper()).second)
                fail(QStringLiteral("nome vazio ou repetido"));
            g.NewPage = group.value(QLatin1String("newPage")).toBool(false);
            g.Condition = compileExpression(group.value(QLatin1String("condition")).toString(),
                                            QStringLiteral("condição"));
            section->Groups.push_back(std::move(g));
        }
        // Registered only when its list of groups is complete: aggregates and contexts keep
        // pointers to these groups, and a later append could move them. It must still come before
        // the bands are loaded, or their GROUPS() would not find the groups.
        FSections.push_back(section.get());

        const double width = FPage->ColumnWidth();
        TBandContext rowContext;
        rowContext.Kind = TReportBandKind::Data;
        rowContext.Section = section.get();
        rowContext.Width = width;
        // One JSON object describes both the section and its row band. The section's own keys are
        // taken out and the rest goes to loadBand, which refuses what it does not know. A new
        // section property therefore has to be added to this list too.
        QJsonObject bandJson = json;
        for (const char *key : {"dataset", "rowCount", "params", "printIfDetailEmpty", "header",
                                "footer", "groups", "details"})
            bandJson.remove(QLatin1String(key));
        // Moved into the section by value, so the band's final address is the one inside the
        // section. Nothing may keep a pointer to the band that loadBand returned.
        section->Band = std::move(*loadBand(bandJson, rowContext));

        // The second pass over the groups loads their bands, now that all names are known. Groups
        // were appended one for one from the same array, so index i means the same group in both.
        for (int i = 0; i < groups.size(); ++i) {
            const QJsonObject group = groups[i].toObject();
            TReportGroup &g = section->Groups[i];
            for (const char *key : {"header", "footer"}) {
                if (!group.contains(QLatin1String(key)))
                    continue;
                TBandContext context = rowContext;
                // Makes aggregates in this header or footer belong to the group. The other
                // contexts made from rowContext leave the group null.
                context.Group = &g;
                context.Kind = QLatin1String(key) == QLatin1String("header") ? TReportBandKind::GroupHeader
                                                                           : TReportBandKind::GroupFooter;
                auto band = loadBand(group.value(QLatin1String(key)).toObject(), context);
                (QLatin1String(key) == QLatin1String("header") ? g.Header : g.Footer) = std::move(band);
            }
        }
        for (const char *key : {"header", "footer"}) {
            if (!json.contains(QLatin1String(key)))
                continue;
            TBandContext context = rowContext;
            context.Kind = QLatin1String(key) == QLatin1String("header") ? TReportBandKind::DataHeader
                                                                       : TReportBandKind::DataFooter;
            auto band = loadBand(json.value(QLatin1String(key)).toObject(), context);
            (QLatin1String(key) == QLatin1String("header") ? section->Header : section->Footer) = std::move(band);
        }
        // Details come last and get this section as their master, which is what allows them to
        // have parameters. The master is already in FSections, so a detail can count the master's
        // groups.
        for (const QJsonValue &value : json.value(QLatin1String("details")).toArray())
            section->Details.push_back(loadSection(value.toObject(), section.get()));
        return section;
    }

    // Compiles with the loader as scope, so the call may append aggregates to the report before it
    // returns. A fault found by the compiler is thrown again with `what` and the current place in
    // front, so the message leads back to the property.
    TReportExpression compileExpression(const QString &text, const QString &what)
    {
        try {
            TReportExpression compiled = TReportExpression::Compile(text, *this);
            // Tested after compiling, when the ids the expression uses exist. Conditions,
            // parameters and pictures cannot be marked one by one as a text object can, so one
            // flag is raised for the whole report.
            if (compiled.UsesTotalPages() || compiled.UsesAggregate(readsAhead()))
                FReport.FReadsAheadBeyondTexts = true;
            return compiled;
        } catch (const EReportTemplateError &e) {
            fail(QStringLiteral("%1: %2").arg(what, e.Message()));
        }
    }

    std::function<bool(int)> readsAhead() const
    {
        // The function refers to the loader and to its report, so it may only be used while the
        // loader is alive. The ids it is given must come from AddAggregate.
        return [this](int id) { return FReport.Aggregates[id].ReadsAhead; };
    }

    // Searches the sections registered so far, details and earlier pages included. `owner` is set
    // only when a group is found and is left untouched otherwise.
    const TReportGroup *findGroup(const QString &name, const TReportDataSection *&owner) const
    {
        for (const TReportDataSection *section : FSections)
            for (const TReportGroup &group : section->Groups)
                if (group.Name.compare(name, Qt::CaseInsensitive) == 0) {
                    owner = section;
                    return &group;
                }
        return nullptr;
    }

    // Finds the rows for an aggregate that stands outside any section. It tries the page's own top
    // bands first, then any section that reads the data set, and in the end takes the page's first
    // band. For a page with Vendas on top and Itens as its detail, an argument from Itens finds
    // the detail in the second step.
    const TReportDataSection *findSection(int dataSet) const
    {
        if (!FPage)
            return nullptr;
        // FSections also holds details and sections of other pages, so each one is compared with
        // the page's top bands. A data set of -1 accepts the first of them.
        for (const TReportDataSection *section : FSections) {
            bool onPage = false;
            for (const auto &top : FPage->Sections)
                onPage = onPage || top.get() == section;
            if (onPage && (dataSet < 0 || section->DataSet == dataSet))
                return section;
        }
        for (const TReportDataSection *section : FSections)
            if (dataSet >= 0 && section->DataSet == dataSet)
                return section;
        return FPage->Sections.empty() ? nullptr : FPage->Sections.front().get();
    }

    // Loads one band with its objects, behaviours and child. The caller fixes the kind through the
    // context, and has to put FWhere back afterwards, because it is left at this band or its
    // child.
    std::unique_ptr<TReportBand> loadBand(const QJsonObject &input, const TBandContext &context)
    {
        QJsonObject json = input;
        // An include adds an alias that holds for this band and its children only. The copy is put
        // back at the end, so bands loaded later do not see it.
        const QHash<QString, QString> savedAliases = FAliases;
        if (json.contains(QLatin1String("include")))
            json = includeFragment(json);

        auto band = std::make_unique<TReportBand>();
        band->Kind = context.Kind;
        band->Name = json.value(QLatin1String("name")).toString();
        FWhere = QStringLiteral("banda \"%1\"").arg(band->Name);
        checkKeys(json, {"name", "height", "visible", "stretch", "split", "keepTogether",
                         "pageBreakBefore", "pageBreakAfter", "printOnFirstPage", "onDemand",
                         "objects", "child", "kind", "behaviours"});
        // The key is on the list above only so that it gets this clearer message instead of being
        // called unknown.
        if (json.contains(QLatin1String("kind")))
            fail(QStringLiteral("tipo desconhecido \"%1\" (o lugar da banda diz o seu tipo)")
                     .arg(json.value(QLatin1String("kind")).toString()));
        // A height set by the context wins over the one in the JSON. It is settled before the
        // objects are read, as loadObject checks their positions against it.
        band->Height = context.Height >= 0 ? context.Height : json.value(QLatin1String("height")).toDouble(0);
        if (band->Height < 0)
            fail(QStringLiteral("altura negativa"));
        band->Visible = json.value(QLatin1String("visible")).toBool(true);
        band->Stretch = json.value(QLatin1String("stretch")).toBool(false);
        band->Split = json.value(QLatin1String("split")).toBool(false);
        band->KeepTogether = json.value(QLatin1String("keepTogether")).toBool(false);
        band->PageBreakBefore = json.value(QLatin1String("pageBreakBefore")).toBool(false);
        band->PageBreakAfter = json.value(QLatin1String("pageBreakAfter")).toBool(false);
        band->PrintOnFirstPage = json.value(QLatin1String("printOnFirstPage")).toBool(true);
        band->OnDemand = json.value(QLatin1String("onDemand")).toBool(false);

        const QString bandWhere = FWhere;
        // From here on, aggregates met while compiling belong to this band. It must be set before
        // the first object, since AddAggregate reads the kind, section and group from it.
        FBand = context;
        for (const QJsonValue &value : json.value(QLatin1String("objects")).toArray()) {
            band->Objects.push_back(loadObject(value.toObject(), *band, context.Width));
            FWhere = bandWhere;
        }
        FBand = context;
        loadBehaviours(json.value(QLatin1String("behaviours")), band->Behaviours);
        // The child comes after the objects and behaviours because loading it moves FBand to the
        // child. It shares the section, group and width, but takes its own height, even under an
        // overlay.
        if (json.contains(QLatin1String("child"))) {
            TBandContext childContext = context;
            childContext.Height = -1;
            band->Child = loadBand(json.value(QLatin1String("child")).toObject(), childContext);
            // Set only afterwards: while loading, the child carries its parent's kind, so an
            // aggregate in the child of a group header is still treated as reading ahead.
            band->Child->Kind = TReportBandKind::Child;
        }
        FAliases = savedAliases;
        return band;
    }

    // Bindings of behaviours: arguments checked now, band and object names once all is loaded.
    void loadBehaviours(const QJsonValue &value, std::vector<TReportBehaviourBinding> &out)
    {
        // Leaving the key out is allowed, but null or a single object is refused as not being a
        // list.
        if (value.isUndefined())
            return;
        if (!value.isArray())
            fail(QStringLiteral("\"behaviours\" deve ser uma lista"));
        const QString where = FWhere;
        for (const QJsonValue &item : value.toArray()) {
            const QJsonObject json = item.toObject();
            const QString use = json.value(QLatin1String("use")).toString();
            FWhere = where + QStringLiteral(", comportamento \"%1\"").arg(use);
            TReportBehaviourBinding binding;
            // Holds the registered type with its list of parameters, against which the arguments
            // are checked. Nothing is built yet; resolveBehaviours does that once names can be
            // turned into bands and objects.
            binding.Type = TReportBehaviours::Find(use);
            if (!binding.Type)
                fail(QStringLiteral("comportamento não registrado"));
            TReportBehaviourArgs &args = binding.Args;
            for (auto it = json.begin(); it != json.end(); ++it) {
                if (it.key() == QLatin1String("use"))
                    continue;
                const TReportBehaviourParam *param = nullptr;
                // Argument names must match the registered ones exactly, case included, unlike the
                // names of bands, objects and data sets.
                for (const TReportBehaviourParam &p : binding.Type->Params)
                    if (p.Name == it.key())
                        param = &p;
                if (!param)
                    fail(QStringLiteral("argumento desconhecido \"%1\"").arg(it.key()));
                const QJsonValue arg = it.value();
                const QString what = QStringLiteral("argumento \"%1\"").arg(param->Name);
                switch (param->Kind) {
                case TReportArgKind::Expression:
                    if (!arg.isString())
                        fail(what + QStringLiteral(": esperada uma expressão"));
                    args.FExpressions[param->Name] = compileExpression(arg.toString(), what);
                    break;
                case TReportArgKind::Band:
                case TReportArgKind::Object:
                    if (!arg.isString() || arg.toString().isEmpty())
                        fail(what + QStringLiteral(": esperado um nome"));
                    // Only the name is kept, because the band or object may not have been loaded
                    // yet. A single name is stored as a list of one, so that resolveBehaviours
                    // handles both forms alike.
                    args.FNames[param->Name] = QStringList{arg.toString()};
                    break;
                case TReportArgKind::Bands:
                case TReportArgKind::Objects: {
                    QStringList names;
                    // A single string is accepted as a list of one. An empty list also passes, and
                    // counts as given for a required argument.
                    for (const QJsonValue &name : arg.isArray() ? arg.toArray() : QJsonArray{arg}) {
                        if (!name.isString() || name.toString().isEmpty())
                            fail(what + QStringLiteral(": esperada uma lista de nomes"));
                        names << name.toString();
                    }
                    args.FNames[param->Name] = names;
                    break;
                }
                case TReportArgKind::Number:
                    if (!arg.isDouble())
                        fail(what + QStringLiteral(": esperado um número"));
                    args.FValues[param->Name] = arg.toDouble();
                    break;
                case TReportArgKind::Bool:
                    if (!arg.isBool())
                        fail(what + QStringLiteral(": esperado true ou false"));
                    args.FValues[param->Name] = arg.toBool();
                    break;
                case TReportArgKind::DataSet: {
                    const int index = FReport.DataSetIndex(arg.toString());
                    if (index < 0)
                        fail(what + QStringLiteral(": conjunto de dados não declarado \"%1\"").arg(arg.toString()));
                    // Stored as the position in DataSets and not as the name, the same form in
                    // which expressions refer to a data set.
                    args.FValues[param->Name] = index;
                    break;
                }
                }
            }
            // The loop above has checked the arguments that are there, so this one only has to
            // look for required ones that are absent.
            for (const TReportBehaviourParam &p : binding.Type->Params)
                if (p.Required && !json.contains(p.Name))
                    fail(QStringLiteral("falta o argumento \"%1\"").arg(p.Name));
            out.push_back(std::move(binding));
        }
        FWhere = where;
    }

    // Turns the names kept by loadBehaviours into pointers to bands and objects, then tries out
    // each behaviour. It runs after the last page, so a behaviour may refer to something further
    // down or on another page.
    void resolveBehaviours()
    {
        std::map<QString, const TReportBand *> bands; // null: a name given to two bands
        const std::vector<const TReportBand *> all = FReport.AllBands();
        for (const TReportBand *band : all)
            if (!band->Name.isEmpty()) {
                // Bands may share a name, or have none, as long as no behaviour refers to it. The
                // null left by a repeat tells an ambiguous name from an unknown one, which is not
                // in the map at all.
                auto [it, added] = bands.emplace(band->Name.toUpper(), band);
                if (!added)
                    it->second = nullptr;
            }
        const std::map<QString, const TReportObject *> objects = FReport.ObjectsByName();
        auto resolve = [&](std::vector<TReportBehaviourBinding> &bindings, const QString &where) {
            for (TReportBehaviourBinding &binding : bindings) {
                FWhere = where + QStringLiteral(", comportamento \"%1\"").arg(binding.Type->Name);
                TReportBehaviourArgs &args = binding.Args;
                // This pass does not look at the kind of the parameter, so a name borne by both a
                // band and an object is entered in both lists. The next loop keeps the list the
                // parameter asked for and drops the other.
                for (const auto &[param, names] : args.FNames)
                    for (const QString &name : names) {
                        auto band = bands.find(name.toUpper());
                        auto object = objects.find(name.toUpper());
                        if (band != bands.end() && !band->second)
                            fail(QStringLiteral("há mais de uma banda \"%1\"").arg(name));
                        if (band != bands.end())
                            args.FBands[param].push_back(band->second);
                        if (object != objects.end())
                            args.FObjects[param].push_back(object->second);
                    }
                for (const TReportBehaviourParam &p : binding.Type->Params) {
                    auto names = args.FNames.find(p.Name);
                    if (names == args.FNames.end())
                        continue;
                    const bool wantsBand = p.Kind == TReportArgKind::Band || p.Kind == TReportArgKind::Bands;
                    const size_t found = wantsBand ? args.Bands(p.Name).size() : args.Objects(p.Name).size();
                    // Each name that was found added one entry, so a shortfall means that some
                    // name does not exist. With "A" and "B" given and only A present, 1 is not 2
                    // and the message lists both names.
                    if (found != size_t(names->second.size()))
                        fail(QStringLiteral("argumento \"%1\": %2 \"%3\" não existe")
                                 .arg(p.Name, wantsBand ? QStringLiteral("banda") : QStringLiteral("objeto"),
                                      names->second.join(QStringLiteral("\", \""))));
                    if (wantsBand)
                        args.FObjects.erase(p.Name);
                    else
                        args.FBands.erase(p.Name);
                }
                try {
                    // The result is dropped: the call is made so that faults in the arguments show
                    // up when the template is loaded, with the band and behaviour named, and not
                    // during a print.
                    binding.Type->Create(args); // its own checks of the values
                } catch (const EReportTemplateError &e) {
                    fail(e.Message());
                }
            }
        };
        for (const auto &page : FReport.Pages)
            resolve(page->Behaviours, QStringLiteral("página \"%1\"").arg(page->Name));
        // AllBands hands out const pointers, but these bands belong to the report being built
        // here, which is not const, so their bindings may be filled in.
        for (const TReportBand *band : all)
            resolve(const_cast<TReportBand *>(band)->Behaviours, QStringLiteral("banda \"%1\"").arg(band->Name));
        FWhere = QString();
    }

    // Returns the band of a shared fragment, ready to be loaded in place of the one that includes
    // it. The alias it registers stays in force after the return, and loadBand takes it away
    // again.
    QJsonObject includeFragment(const QJsonObject &json)
    {
        const QString name = json.value(QLatin1String("include")).toString();
        const QString where = FWhere;
        // The including band may only say which fragment, over which data set and under what name.
        // Other properties, such as a height, must be set in the fragment.
        checkKeys(json, {"include", "dataset", "name"});
        bool found = false;
        const QString text = findFile(name + QStringLiteral(".json"), found);
        if (name.isEmpty() || !found)
            fail(QStringLiteral("fragmento \"%1\" não encontrado").arg(name));
        QJsonParseError error;
        const QJsonObject fragment = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        // Faults from here on lie in the fragment's own text, so they are reported under its name.
        // The place of the including band is put back before returning.
        FWhere = QStringLiteral("fragmento \"%1\"").arg(name);
        if (error.error != QJsonParseError::NoError)
            fail(QStringLiteral("JSON inválido: %1 (posição %2)").arg(error.errorString()).arg(error.offset + 1));
        checkKeys(fragment, {"format", "fragment", "dataset", "band"});
        if (fragment.value(QLatin1String("format")).toInt(-1) != FormatVersion)
            fail(QStringLiteral("versão de formato não suportada (esperada %1)").arg(FormatVersion));
        // The name the fragment's expressions use for their data set. If the fragment says "Dados"
        // and the band gives "Vendas", Dados means Vendas within it; if the band gives none, a set
        // called Dados must be declared.
        const QString alias = fragment.value(QLatin1String("dataset")).toString();
        if (!alias.isEmpty()) {
            const QString dataSet = json.value(QLatin1String("dataset")).toString(alias);
            if (FReport.DataSetIndex(dataSet) < 0) {
                // An undeclared data set is a matter for the including band, so the fault is
                // reported there and not in the fragment.
                FWhere = where;
                fail(QStringLiteral("conjunto de dados não declarado \"%1\"").arg(dataSet));
            }
            FAliases.insert(alias.toUpper(), dataSet);
        }
        QJsonObject band = fragment.value(QLatin1String("band")).toObject();
        // The including band's name replaces the fragment's, so that each use can have a name of
        // its own for behaviours to refer to.
        if (json.contains(QLatin1String("name")))
            band.insert(QLatin1String("name"), json.value(QLatin1String("name")));
        FWhere = where;
        return band;
    }

    // Only an absent or null value gives the fallback. Text that QColor cannot read comes back as
    // an invalid colour and not as a failure, so it is up to the caller to test it.
    static QColor parseColor(const QJsonValue &value, const QColor &fallback)
    {
        if (value.isUndefined() || value.isNull())
            return fallback;
        const QColor color(value.toString());
        return color;
    }

    // Needs FBand to be set for the band, as it compiles the object's texts. `band` must already
    // have its final height, and `bandWidth` is the column width for data bands and the content
    // width for page bands.
    TReportObject loadObject(const QJsonObject &json, const TReportBand &band, double bandWidth)
    {
        TReportObject object;
        object.Name = json.value(QLatin1String("name")).toString();
        FWhere = QStringLiteral("objeto \"%1\" da banda \"%2\"").arg(object.Name, band.Name);
        checkKeys(json, {"name", "kind", "left", "top", "width", "height", "visible", "text", "font",
                         "color", "align", "valign", "wrap", "grow", "stretchToBand", "padding",
                         "format", "frame", "fill", "shadow", "shadowColor", "mode", "field",
                         "value", "ratio"});
        if (object.Name.isEmpty())
            fail(QStringLiteral("objeto sem nome"));
        // Names are compared in capitals over the whole template, not just the band. ObjectsByName
        // keeps one object for each name and would lose one of two that were alike.
        if (!FObjectNames.insert(object.Name.toUpper()).second)
            fail(QStringLiteral("nome repetido"));

        static const std::map<QString, TReportObjectKind> kinds = {
            {QStringLiteral("text"), TReportObjectKind::Text}, {QStringLiteral("line"), TReportObjectKind::Line},
            {QStringLiteral("box"), TReportObjectKind::Box}, {QStringLiteral("picture"), TReportObjectKind::Picture},
            {QStringLiteral("barcode"), TReportObjectKind::BarCode}, {QStringLiteral("qrcode"), TReportObjectKind::QRCode},
            {QStringLiteral("richtext"), TReportObjectKind::RichText}};
        const QString kind = json.value(QLatin1String("kind")).toString(QStringLiteral("text"));
        if (!kinds.count(kind))
            fail(QStringLiteral("tipo desconhecido \"%1\"").arg(kind));
        object.Kind = kinds.at(kind);

        object.Rect = QRectF(json.value(QLatin1String("left")).toDouble(), json.value(QLatin1String("top")).toDouble(),
                             json.value(QLatin1String("width")).toDouble(), json.value(QLatin1String("height")).toDouble());
        // Objects must fit the band as designed, even one that may stretch. In a band 190 mm wide,
        // a left of 150 with a width of 40 ends at 190 and passes, while a width of 41 is refused.
        if (object.Rect.width() < 0 || object.Rect.height() < 0 || object.Rect.left() < -Tolerance
            || object.Rect.top() < -Tolerance || object.Rect.right() > bandWidth + Tolerance
            || object.Rect.bottom() > band.Height + Tolerance)
            fail(QStringLiteral("fora da banda (%1, %2, %3 x %4 mm numa banda de %5 x %6 mm)")
                     .arg(object.Rect.left()).arg(object.Rect.top()).arg(object.Rect.width())
                     .arg(object.Rect.height()).arg(bandWidth).arg(band.Height));
        object.Visible = json.value(QLatin1String("visible")).toBool(true);

        object.Text = json.value(QLatin1String("text")).toString();
        if (object.Kind == TReportObjectKind::Text || object.Kind == TReportObjectKind::RichText)
            object.Compiled = compileText(object.Text);
        // Codes take their contents from "value" and texts from "text". Both go through
        // compileText, so a code may contain expressions too. The other kinds leave Compiled as it
        // was created.
        if (object.Kind == TReportObjectKind::BarCode || object.Kind == TReportObjectKind::QRCode)
            object.Compiled = compileText(json.value(QLatin1String("value")).toString());
        // A text that reads ahead is marked by itself. In a bar code or rich text the same thing
        // raises the flag for the whole report.
        const bool readsAhead = object.Compiled.UsesTotalPages() || object.Compiled.UsesAggregate(this->readsAhead());
        if (object.Kind == TReportObjectKind::Text)
            object.ReadsAhead = readsAhead;
        else if (readsAhead)
            FReport.FReadsAheadBeyondTexts = true;

        const QJsonObject font = json.value(QLatin1String("font")).toObject();
        const QString family = font.value(QLatin1String("family")).toString(QStringLiteral("sans"));
        // Maps the names a template may use to the Liberation fonts, which have the same character
        // widths as Arial, Times New Roman and Courier New, so lines break alike. A family outside
        // this list is refused and not replaced by whatever the system offers.
        static const std::map<QString, QString> families = {
            {QStringLiteral("sans"), QStringLiteral("Liberation Sans")}, {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
            {QStringLiteral("serif"), QStringLiteral("Liberation Serif")}, {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
            {QStringLiteral("mono"), QStringLiteral("Liberation Mono")}, {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")}};
        if (!families.count(family))
            fail(QStringLiteral("fonte desconhecida \"%1\"").arg(family));
        object.Font.Family = families.at(family);
        object.Font.Size = font.value(QLatin1String("size")).toDouble(10);
        if (object.Font.Size < 1 || object.Font.Size > 200)
            fail(QStringLiteral("tamanho de fonte inválido"));
        object.Font.Bold = font.value(QLatin1String("bold")).toBool(false);
        object.Font.Italic = font.value(QLatin1String("italic")).toBool(false);
        object.Font.Underline = font.value(QLatin1String("underline")).toBool(false);
        object.Color = parseColor(json.value(QLatin1String("color")), Qt::black);
        if (!object.Color.isValid())
            fail(QStringLiteral("cor inválida"));

        // Justified text is stored as left aligned with a flag beside it, so code that looks at
        // Align alone treats it as left aligned.
        const QString align = json.value(QLatin1String("align")).toString(QStringLiteral("left"));
        if (align == QLatin1String("left")) object.Align = Qt::AlignLeft;
        else if (align == QLatin1String("center")) object.Align = Qt::AlignHCenter;
        else if (align == QLatin1String("right")) object.Align = Qt::AlignRight;
        else if (align == QLatin1String("justify")) { object.Align = Qt::AlignLeft; object.Justify = true; }
        else fail(QStringLiteral("alinhamento desconhecido \"%1\"").arg(align));
        const QString valign = json.value(QLatin1String("valign")).toString(QStringLiteral("top"));
        if (valign == QLatin1String("top")) object.VAlign = Qt::AlignTop;
        else if (valign == QLatin1String("center")) object.VAlign = Qt::AlignVCenter;
        else if (valign == QLatin1String("bottom")) object.VAlign = Qt::AlignBottom;
        else fail(QStringLiteral("alinhamento vertical desconhecido \"%1\"").arg(valign));
        object.Wrap = json.value(QLatin1String("wrap")).toBool(true);
        object.Grow = json.value(QLatin1String("grow")).toBool(false);
        object.StretchToBand = json.value(QLatin1String("stretchToBand")).toBool(false);
        object.Padding = json.value(QLatin1String("padding")).toDouble(0.5);

        const QJsonObject format = json.value(QLatin1String("format")).toObject();
        // With more than one key the chain below would silently take the first it knows, so a
        // number format and a date format together are refused.
        if (format.size() > 1)
            fail(QStringLiteral("um formato só"));
        if (format.contains(QLatin1String("number"))) object.Format = {TReportFormat::TKind::Number, format.value(QLatin1String("number")).toString()};
        else if (format.contains(QLatin1String("date"))) object.Format = {TReportFormat::TKind::Date, format.value(QLatin1String("date")).toString()};
        else if (format.contains(QLatin1String("mask"))) object.Format = {TReportFormat::TKind::Mask, format.value(QLatin1String("mask")).toString()};
        else if (!format.isEmpty()) fail(QStringLiteral("formato desconhecido \"%1\"").arg(format.keys().value(0)));

        const QJsonObject frame = json.value(QLatin1String("frame")).toObject();
        // An empty or absent frame draws no side, and a frame without "sides" draws all four.
        // Otherwise the letters count, in any order: "tb" gives top and bottom.
        if (!frame.isEmpty()) {
            const QString sides = frame.value(QLatin1String("sides")).toString(QStringLiteral("all"));
            const bool all = sides == QLatin1String("all");
            object.FrameLeft = all || sides.contains(QLatin1Char('l'));
            object.FrameTop = all || sides.contains(QLatin1Char('t'));
            object.FrameRight = all || sides.contains(QLatin1Char('r'));
            object.FrameBottom = all || sides.contains(QLatin1Char('b'));
        }
        // Read even when there is no frame: the pen then gets its defaults, solid black with a
        // width of 0.5.
        object.Pen = loadPen(frame);
        // No colour here means no background, so an invalid one is a fault only if the key was
        // given.
        object.Fill = parseColor(json.value(QLatin1String("fill")), QColor());
        if (json.contains(QLatin1String("fill")) && !object.Fill.isValid())
            fail(QStringLiteral("cor de fundo inválida"));
        object.Shadow = json.value(QLatin1String("shadow")).toDouble(0);
        object.ShadowColor = parseColor(json.value(QLatin1String("shadowColor")), object.ShadowColor);

        const QString mode = json.value(QLatin1String("mode")).toString(QStringLiteral("keepAspect"));
        if (mode == QLatin1String("stretch")) object.PictureMode = TReportObject::TPictureMode::Stretch;
        else if (mode == QLatin1String("keepAspect")) object.PictureMode = TReportObject::TPictureMode::KeepAspect;
        else if (mode == QLatin1String("center")) object.PictureMode = TReportObject::TPictureMode::Center;
        else fail(QStringLiteral("modo de imagem desconhecido \"%1\"").arg(mode));
        if (json.contains(QLatin1String("field")))
            object.PictureField = compileExpression(json.value(QLatin1String("field")).toString(), QStringLiteral("campo"));
        // Checked for each kind of object, not just bar codes. The default of 3 lies within the
        // range, so objects that leave it out pass.
        object.Ratio = json.value(QLatin1String("ratio")).toDouble(3);
        if (object.Ratio < 2 || object.Ratio > 3)
            fail(QStringLiteral("razão das barras fora de 2 a 3"));
        return object;
    }

    // Also called with an empty object, so each value needs a default that can be used as it is.
    TReportPen loadPen(const QJsonObject &line)
    {
        TReportPen pen;
        pen.Width = line.value(QLatin1String("width")).toDouble(0.5);
        const QString style = line.value(QLatin1String("style")).toString(QStringLiteral("solid"));
        if (style == QLatin1String("solid")) pen.Style = Qt::SolidLine;
        else if (style == QLatin1String("dash")) pen.Style = Qt::DashLine;
        else if (style == QLatin1String("dot")) pen.Style = Qt::DotLine;
        else fail(QStringLiteral("estilo de linha desconhecido \"%1\"").arg(style));
        pen.Color = parseColor(line.value(QLatin1String("color")), Qt::black);
        if (!pen.Color.isValid())
            fail(QStringLiteral("cor de linha inválida"));
        return pen;
    }

    // The counterpart of compileExpression for text with expressions inside. It notes whether the
    // total number of pages is used anywhere, but leaves reading ahead to loadObject, where the
    // answer depends on the kind of object.
    TTextTemplate compileText(const QString &text)
    {
        try {
            TTextTemplate compiled = TTextTemplate::Compile(text, *this);
            FReport.FUsesTotalPages = FReport.FUsesTotalPages || compiled.UsesTotalPages();
            return compiled;
        } catch (const EReportTemplateError &e) {
            fail(e.Message());
        }
    }

    // The report under construction, filled in place. After a failure it is left half loaded and
    // must be thrown away.
    TReportTemplate &FReport;
    QString FFolder;
    // The place named in error messages. Code that descends into a part saves it and puts it back
    // afterwards; a failure leaves it as it is, since loading ends there.
    QString FWhere;
    TReportPage *FPage = nullptr;
    TBandContext FBand;
    // Fragment aliases in capitals, each with the data set it stands for. The set's name keeps its
    // own spelling, as DataSetIndex ignores case.
    QHash<QString, QString> FAliases;
    std::set<QString> FObjectNames;
    std::set<QString> FGroupNames;
    // All sections loaded so far, a master before its details, over all pages. The pointers do not
    // own them: the sections are held by unique_ptr, so they stay put while the lists around them
    // grow.
    std::vector<const TReportDataSection *> FSections;
};

// ---------------------------------------------------------------------------------------------

std::shared_ptr<TReportTemplate> TReportTemplate::FromJson(const QJsonObject &json, const QString &source,
                                                           const QString &folder)
{
    // The loader lives only for this call, and the report is returned only if loading succeeds. On
    // a fault the exception leaves and the half-built report is freed.
    auto report = std::make_shared<TReportTemplate>();
    report->Source = source;
    TReportTemplateLoader loader(*report, folder);
    loader.load(json);
    return report;
}

namespace {

std::shared_ptr<TReportTemplate> fromText(const QString &text, const QString &source, const QString &folder)
{
    // The parser's offset counts from zero, and the message adds one so that the first character
    // is position 1.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EReportTemplateError(QStringLiteral("%1: JSON inválido: %2 (posição %3)")
                                       .arg(source, error.errorString())
                                       .arg(error.offset + 1));
    return TReportTemplate::FromJson(document.object(), source, folder);
}

} // namespace

std::shared_ptr<TReportTemplate> TReportTemplate::Load(const QString &name)
{
    const QString path = QStringLiteral(":/reports/%1.json").arg(name);
    bool found = false;
    const QString text = readText(path, found);
    if (!found)
        throw EReportTemplateError(QStringLiteral("Modelo de relatório \"%1\" não encontrado.").arg(name));
    // The empty folder limits queries and fragments to the resources, so a built-in template does
    // not depend on files on disk.
    return fromText(text, QStringLiteral("reports/%1.json").arg(name), QString());
}

std::shared_ptr<TReportTemplate> TReportTemplate::LoadFromFile(const QString &path)
{
    bool found = false;
    const QString text = readText(path, found);
    if (!found)
        throw EReportTemplateError(QStringLiteral("Modelo de relatório \"%1\" não encontrado.").arg(path));
    // The folder is made absolute so that later lookups do not depend on how the path was given.
    // Queries and fragments beside the file are found first, and those it lacks come from the
    // resources.
    return fromText(text, path, QFileInfo(path).absolutePath());
}

// Gives -1 when there is no such set, which callers must test before using it as an index. Sets
// are only appended while loading, so an index stored in an expression or section stays right.
int TReportTemplate::DataSetIndex(const QString &name) const
{
    for (size_t i = 0; i < DataSets.size(); ++i)
        if (DataSets[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TReportTemplate::VariableIndex(const QString &name) const
{
    for (size_t i = 0; i < Variables.size(); ++i)
        if (Variables[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Gives null for an unknown name. The pointer belongs to the template and is good only as long as
// the template is.
const TReportPage *TReportTemplate::FindPage(const QString &name) const
{
    for (const auto &page : Pages)
        if (page->Name.compare(name, Qt::CaseInsensitive) == 0)
            return page.get();
    return nullptr;
}

namespace {

// Follows the chain of children from one band down. A null start adds nothing, so callers can pass
// optional bands without testing them.
void collectBands(const TReportBand *band, std::vector<const TReportBand *> &out)
{
    for (; band; band = band->Child.get())
        out.push_back(band);
}

// Takes in the section's bands and then those of its details, to any depth. The order is that of
// the structure, not of printing. A new kind of band in a section must be added here for its
// behaviours and objects to be found.
void collectSection(const TReportDataSection &section, std::vector<const TReportBand *> &out)
{
    collectBands(&section.Band, out);
    collectBands(section.Header.get(), out);
    collectBands(section.Footer.get(), out);
    for (const TReportGroup &group : section.Groups) {
        collectBands(group.Header.get(), out);
        collectBands(group.Footer.get(), out);
    }
    for (const auto &detail : section.Details)
        collectSection(*detail, out);
}

} // namespace

// Builds a new map on each call, with names in capitals, so a lookup must use toUpper() as well.
// The pointers lead into the bands' object lists and would not survive a change to those lists.
std::map<QString, const TReportObject *> TReportTemplate::ObjectsByName() const
{
    std::map<QString, const TReportObject *> out;
    for (const TReportBand *band : AllBands())
        for (const TReportObject &object : band->Objects)
            out[object.Name.toUpper()] = &object;
    return out;
}

std::vector<const TReportBand *> TReportTemplate::AllBands() const
{
    std::vector<const TReportBand *> out;
    for (const auto &page : Pages) {
        // Page bands that the template does not define are null here and are passed over by
        // collectBands.
        for (const TReportBand *band : {page->Title.get(), page->PageHeader.get(), page->ColumnHeader.get(),
                                        page->PageFooter.get(), page->Summary.get(), page->Overlay.get()})
            collectBands(band, out);
        for (const auto &section : page->Sections)
            collectSection(*section, out);
    }
    return out;
}

} // namespace Tarvik
