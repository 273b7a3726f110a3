/*
 * Turns a grid's visible columns and a set of already read rows into a prepared report. Prepare()
 * writes an A4 page template as JSON, loads it into a TReport, then fills in the rows, captions,
 * totals and header texts by object name, so the names in the template and those in the later
 * calls must agree. Preview() drives the path from the user's side: it starts the reading of the
 * grid's rows and hands them to Prepare() when they come. The facts of the page header come from a
 * replaceable provider that is shared by the whole process and guarded by a mutex.
 */
#include "Tarvik.UI.GridPrint.h"

#include "Tarvik.Core.Guard.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.UI.GridView.h"
#include "Tarvik.UI.ListingReader.h"
#include "Tarvik.UI.ReportPreview.h"
#include "Tarvik.Utils.Format.h"
#include "uDMControles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <mutex>

namespace Tarvik {

namespace {

// Guards the function object in provider(), both when it is replaced and when it is copied. It is
// not recursive, so no provider may be called while it is held.
std::mutex providerLock;
// A function-local static is built at its first use, so a provider can be installed from another
// file's static initialisation without depending on the order in which files are initialised.
TPrintHeaderProvider &provider()
{
    static TPrintHeaderProvider instance;
    return instance;
}

// One text object of the template, with left, top, width and height in millimetres inside its
// band. Texts known only later are left empty here and set by name through SetObjectText(), which
// is why a name must be unique in the template.
QJsonObject textObject(const QString &name, double left, double top, double width, double height, double size,
                       bool bold = false, const QString &align = QStringLiteral("left"), const QString &text = QString())
{
    QJsonObject font{{QStringLiteral("family"), QStringLiteral("sans")}, {QStringLiteral("size"), size},
                     {QStringLiteral("bold"), bold}};
    return QJsonObject{{QStringLiteral("name"), name},   {QStringLiteral("kind"), QStringLiteral("text")},
                       {QStringLiteral("left"), left},   {QStringLiteral("top"), top},
                       {QStringLiteral("width"), width}, {QStringLiteral("height"), height},
                       {QStringLiteral("font"), font},   {QStringLiteral("align"), align},
                       {QStringLiteral("valign"), QStringLiteral("center")},
                       {QStringLiteral("text"), text}};
}

// These builders serve both HeaderLines() and the report, so the printed header and the lines it
// answers cannot drift apart.
QString empresaLine(const TPrintHeaderFacts &facts) { return QStringLiteral("EMPRESA: ") + facts.Empresa; }
QString cnpjLine(const TPrintHeaderFacts &facts) { return QStringLiteral("CNPJ: ") + facts.CnpjFormatado; }
QString usuarioLine(const TPrintHeaderFacts &facts) { return QStringLiteral("Usuário: ") + facts.Usuario; }
QString impressoLine(const TPrintHeaderFacts &facts)
{
    return QStringLiteral("Impresso em: ") + FormatDateTime(QStringLiteral("dd/mm/yyyy \"às\" hh:nn:ss"), facts.DataHora);
}

} // namespace

TPrintHeaderProvider TGridPrint::SetHeaderProvider(TPrintHeaderProvider newProvider)
{
    std::lock_guard lock(providerLock);
    // The moved-from function is left in an unspecified state, so it is assigned again at once,
    // under the same lock.
    TPrintHeaderProvider old = std::move(provider());
    provider() = std::move(newProvider);
    return old;
}

// The header facts at this moment, asked for again at each call. With no provider the texts stay
// empty, the logo is null and the time is this machine's.
TPrintHeaderFacts TGridPrint::HeaderFacts()
{
    TPrintHeaderProvider current;
    {
        // The provider is copied under the lock and called after it is released. A provider that
        // takes long then holds up nobody, and one that calls SetHeaderProvider() does not
        // deadlock.
        std::lock_guard lock(providerLock);
        current = provider();
    }
    if (current)
        return current();
    TPrintHeaderFacts facts;
    facts.DataHora = QDateTime::currentDateTime();
    return facts;
}

QStringList TGridPrint::HeaderLines(const TPrintHeaderFacts &facts)
{
    // The page line is the same literal as the text of lbPagina in Prepare(); change both
    // together.
    return {empresaLine(facts), cnpjLine(facts), usuarioLine(facts), impressoLine(facts),
            QStringLiteral("Página: [Page] de [TotalPages]")};
}

// Builds the report in two passes over the same column list: the first lays out the template, the
// second fills it. Position i in that list names the objects and fields (lbTitulo0, txtCampo0,
// C0), while columns[i] is the column's index in the view and in the rows.
std::shared_ptr<const TPreparedReport> TGridPrint::Prepare(TGridView &grid, const TListingRows &listing)
{
    TListingView *view = grid.Listing();
    const TPrintSettings &settings = dmControles().PrintSettings();
    const TPrintHeaderFacts facts = HeaderFacts();

    // The logo, 50 pixels high, from any picture format.
    QImage logo;
    if (!facts.Logomarca.isNull())
        logo = facts.Logomarca.scaledToHeight(50, Qt::SmoothTransformation);
    const double margin = TPrintSettings::ToMm(settings.Margin);
    // An A4 page is 210 mm wide and loses the margin on both sides: a margin of 10 mm leaves 190
    // mm for the columns.
    const double pageWidth = 210.0 - 2 * margin;
    // The width follows the picture's proportions, up to 60 mm. A logo of 200 x 50 pixels gets
    // about 13.2 * 4 = 52.9 mm; one of 400 x 50 would need 105.8 and gets 60. The null test also
    // avoids a division by a height of zero.
    const double logoWidth = logo.isNull() ? 0 : std::min(60.0, LogoHeightMm * logo.width() / logo.height());
    const double leftText = logo.isNull() ? 0 : logoWidth + 2;
    // The three lines at the right take 3 * 4.5 = 13.5 mm, a little more than the logo's 13.2, so
    // the header is 15.5 mm high with its 2 mm gap.
    const double headerHeight = std::max(LogoHeightMm, 13.5) + 2;

    // The header's objects; the first page prints them in its title band (the title band comes first
    // on a page), the others in the page header.
    const auto headerObjects = [&](const QString &prefix) {
        QJsonArray header;
        if (!logo.isNull())
            header.append(QJsonObject{{QStringLiteral("name"), prefix + QStringLiteral("imgLogo")},
                                      {QStringLiteral("kind"), QStringLiteral("picture")},
                                      {QStringLiteral("left"), 0}, {QStringLiteral("top"), 0},
                                      {QStringLiteral("width"), logoWidth}, {QStringLiteral("height"), LogoHeightMm},
                                      {QStringLiteral("mode"), QStringLiteral("keepAspect")}});
        // The right-hand block is 60 mm wide and 2 mm are kept free before it, hence the 62. With
        // 190 mm and a logo of 52.9 mm the company's name gets 190 - 54.9 - 62 = 73.1 mm.
        header.append(textObject(prefix + QStringLiteral("lbEmpresa"), leftText, 1, pageWidth - leftText - 62, 5.5, 9, true));
        header.append(textObject(prefix + QStringLiteral("lbCnpj"), leftText, 6.5, pageWidth - leftText - 62, 5, 8.5));
        header.append(textObject(prefix + QStringLiteral("lbUsuario"), pageWidth - 60, 0, 60, 4.5, 8, false,
                                 QStringLiteral("right")));
        header.append(textObject(prefix + QStringLiteral("lbImpresso"), pageWidth - 60, 4.5, 60, 4.5, 8, false,
                                 QStringLiteral("right")));
        header.append(textObject(prefix + QStringLiteral("lbPagina"), pageWidth - 60, 9, 60, 4.5, 8, false,
                                 QStringLiteral("right"), QStringLiteral("Página: [Page] de [TotalPages]")));
        return header;
    };
    QJsonArray header = headerObjects(QString());
    // The prefix keeps the names of the two copies apart, so that the texts of both can be set by
    // name further down.
    QJsonArray title = headerObjects(QStringLiteral("t"));
    title.append(textObject(QStringLiteral("lbTituloRelatorio"), 0, headerHeight + 1, pageWidth, 7, 12, true,
                            QStringLiteral("center")));

    // The visible columns, in the order they show, as wide as on screen scaled to the page.
    QVector<int> columns;
    int totalWidth = 0;
    for (int c : view->DisplayOrder())
        if (view->Column(c).Visible) {
            columns.append(c);
            // A column counts as at least 20 pixels wide. The same minimum must be used when the
            // widths are scaled below, or the columns would no longer add up to the page width.
            totalWidth += std::max(view->Column(c).Width, 20);
        }
    // Widths of 100 and 10 pixels count as 100 + 20 = 120; on 190 mm the scale is 1.583 and the
    // columns print 158.3 and 31.7 mm wide. Without visible columns the scale is 1, which avoids
    // dividing by zero.
    const double scale = totalWidth > 0 ? pageWidth / totalWidth : 1;
    const QJsonObject frameBottom{{QStringLiteral("sides"), QStringLiteral("b")}, {QStringLiteral("width"), 0.2}};
    const QJsonObject frameTop{{QStringLiteral("sides"), QStringLiteral("t")}, {QStringLiteral("width"), 0.2}};
    QJsonArray captions, cells, totals;
    QJsonArray fields;
    double x = 0;
    int totalLines = 0;
    for (int i = 0; i < columns.size(); ++i) {
        const TGridColumn &column = view->Column(columns[i]);
        const double width = std::max(column.Width, 20) * scale;
        const QString align = IsNumericKind(column.Kind) ? QStringLiteral("right") : QStringLiteral("left");
        QJsonObject caption = textObject(QStringLiteral("lbTitulo%1").arg(i), x, 0, width, 6, 8, true, align);
        caption.insert(QStringLiteral("padding"), 0.8);
        caption.insert(QStringLiteral("frame"), frameBottom);
        if (settings.GreyShading)
            caption.insert(QStringLiteral("fill"), QStringLiteral("#e6e6e6"));
        captions.append(caption);
        // The cell shows field C<i> of dataset L. This name is written in three places that must
        // match: here, in the dataset's field list and in rows.Fields.
        QJsonObject cell = textObject(QStringLiteral("txtCampo%1").arg(i), x, 0, width, 5, 8, false, align,
                                      QStringLiteral("[L.C%1]").arg(i));
        cell.insert(QStringLiteral("padding"), 0.8);
        cells.append(cell);
        fields.append(QStringLiteral("C%1").arg(i));
        int lines = 0;
        // Counts the footer summaries of this column. They print one below the other in a single
        // object, so its height is 4.5 mm per line, and the tallest column decides the height of
        // the summary band.
        for (int s = 0; s < view->FooterSummaries().size(); ++s)
            lines += view->FooterSummaries()[s].Column == columns[i] ? 1 : 0;
        totalLines = std::max(totalLines, lines);
        if (lines > 0) {
            QJsonObject total = textObject(QStringLiteral("txtTotal%1").arg(i), x, 1, width, 4.5 * lines, 8, true, align);
            total.insert(QStringLiteral("padding"), 0.8);
            total.insert(QStringLiteral("frame"), frameTop);
            totals.append(total);
        }
        x += width;
    }
    // The page header is kept off the first page because the title band already carries the same
    // objects there. That band is 9 mm higher than the header, 24.5 mm, to hold the report title,
    // which runs from 16.5 to 23.5 mm.
    QJsonObject page{
        {QStringLiteral("name"), QStringLiteral("Pagina")},
        {QStringLiteral("paper"), QStringLiteral("A4")},
        {QStringLiteral("margins"), margin},
        {QStringLiteral("pageHeader"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Cabecalho")}, {QStringLiteral("height"), headerHeight},
                     {QStringLiteral("printOnFirstPage"), false}, {QStringLiteral("objects"), header}}},
        {QStringLiteral("title"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Titulo")}, {QStringLiteral("height"), headerHeight + 9},
                     {QStringLiteral("objects"), title}}},
        {QStringLiteral("columnHeader"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Colunas")}, {QStringLiteral("height"), 6},
                     {QStringLiteral("objects"), captions}}},
        {QStringLiteral("pageFooter"),
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Rodape")}, {QStringLiteral("height"), 6},
                     {QStringLiteral("objects"),
                      QJsonArray{textObject(QStringLiteral("lbRodapeEsquerda"), 0, 1, pageWidth / 2, 4.5, 7),
                                 textObject(QStringLiteral("lbRodapeDireita"), pageWidth / 2, 1, pageWidth / 2, 4.5, 7,
                                            false, QStringLiteral("right"))}}}},
        {QStringLiteral("data"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Linhas")},
                                {QStringLiteral("dataset"), QStringLiteral("L")},
                                {QStringLiteral("height"), 5},
                                {QStringLiteral("objects"), cells}}}}};
    // Without footer summaries the page gets no summary band at all, rather than an empty one.
    if (totalLines > 0)
        page.insert(QStringLiteral("summary"),
                    QJsonObject{{QStringLiteral("name"), QStringLiteral("Totais")},
                                {QStringLiteral("height"), 4.5 * totalLines + 2},
                                {QStringLiteral("objects"), totals}});
    const QJsonObject json{
        {QStringLiteral("format"), 1},
        {QStringLiteral("name"), QStringLiteral("listagem")},
        {QStringLiteral("title"), QStringLiteral("Título do relatório")},
        {QStringLiteral("datasets"),
         QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("L")},
                                {QStringLiteral("source"), QStringLiteral("memory")},
                                {QStringLiteral("fields"), fields}}}},
        {QStringLiteral("pages"), QJsonArray{page}}};
    TReport report(TReportTemplate::FromJson(json, QStringLiteral("listagem")));

    // The rows go in as text already formatted for their column, so the report needs no formats of
    // its own. Their order is that of the printed columns, not of the view.
    TReportRows rows;
    for (int i = 0; i < columns.size(); ++i)
        rows.Fields << QStringLiteral("C%1").arg(i);
    rows.Rows.reserve(listing.Rows.size());
    for (const QVariantList &values : listing.Rows) {
        QVector<QVariant> row;
        // value(c) answers a null value when a row is shorter than the view has columns, where
        // operator[] would be out of range.
        for (int c : columns)
            row.append(FormatColumnValue(view->Column(c), values.value(c)));
        rows.Rows.append(row);
    }
    report.SetRows(QStringLiteral("L"), rows);
    for (int i = 0; i < columns.size(); ++i) {
        report.SetObjectText(QStringLiteral("lbTitulo%1").arg(i), view->Column(columns[i]).Caption);
        QStringList texts;
        for (int s = 0; s < view->FooterSummaries().size(); ++s)
            if (view->FooterSummaries()[s].Column == columns[i])
                texts << view->FooterText(s);
        // Follows the same condition as the creation of txtTotal above: the object exists just
        // when the column has a summary. The number of joined lines is the one its height was
        // computed from.
        if (!texts.isEmpty())
            report.SetObjectText(QStringLiteral("txtTotal%1").arg(i), texts.join(QLatin1Char('\n')));
    }
    // Runs once for the page header and once for the copy in the title band, using the prefixes
    // given to headerObjects().
    for (const QString &prefix : {QString(), QStringLiteral("t")}) {
        report.SetObjectText(prefix + QStringLiteral("lbEmpresa"), empresaLine(facts));
        report.SetObjectText(prefix + QStringLiteral("lbCnpj"), cnpjLine(facts));
        report.SetObjectText(prefix + QStringLiteral("lbUsuario"), usuarioLine(facts));
        report.SetObjectText(prefix + QStringLiteral("lbImpresso"), impressoLine(facts));
        if (!logo.isNull())
            report.SetPicture(prefix + QStringLiteral("imgLogo"), logo);
    }
    report.SetObjectText(QStringLiteral("lbTituloRelatorio"), QStringLiteral("Título do relatório"));
    report.SetObjectText(QStringLiteral("lbRodapeEsquerda"), settings.FooterLeft);
    report.SetObjectText(QStringLiteral("lbRodapeDireita"), settings.FooterRight);
    // The report's print time is the one written in the "Impresso em" line, not the moment the
    // pages are prepared.
    report.SetPrintTime(facts.DataHora);
    return report.Prepare();
}

// The rows arrive through a callback, so the grid may have been destroyed by then; the QPointer
// turns null in that case and nothing opens. Prepare() looks at the columns when the rows have
// come, not when the reading started.
bool TGridPrint::Preview(TGridView &grid)
{
    QPointer<TGridView> guard(&grid);
    return TListingReader::ReadGrid(grid, QStringLiteral("Impressão"), [guard](const TListingRows &rows) {
        if (guard)
            RunGuarded([&] { TReportPreview::Show(Prepare(*guard, rows)); });
    });
}

} // namespace Tarvik
