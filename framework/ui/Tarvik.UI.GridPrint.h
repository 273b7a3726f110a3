#pragma once
// The print of a listing: a report built from the grid's visible columns over every row of its
// filtered, sorted statement, with the page header of every listing print (logo, "EMPRESA: …",
// "CNPJ: …", "Usuário: …", "Impresso em: …", "Página: N de M"), the title "Título do relatório",
// the footer summaries and the footer texts of the print settings. The facts of the header come
// from a provider the shell installs (the municipality's parameters, the logged user, the
// database server's clock).

#include <QImage>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Tarvik {

class TGridView;
class TPreparedReport;
struct TListingRows;
class TReportPreview;

struct TPrintHeaderFacts {
    QString Empresa;         // the municipality's name
    QString CnpjFormatado;   // "11.222.333/0001-81"
    QImage Logomarca;        // any picture format; null: no logo
    QString Usuario;         // the logged user's login
    QDateTime DataHora;      // the database server's date and time
};
using TPrintHeaderProvider = std::function<TPrintHeaderFacts()>;

class TGridPrint {
public:
    // Installs the provider; answers the one it replaces. Without one the header holds empty
    // facts and this machine's clock.
    static TPrintHeaderProvider SetHeaderProvider(TPrintHeaderProvider provider);
    static TPrintHeaderFacts HeaderFacts();
    // The logo's height on the page: 50 pixels at 96 dpi.
    static constexpr double LogoHeightMm = 50 * 25.4 / 96;

    // The header's lines as printed (left title, then right title).
    static QStringList HeaderLines(const TPrintHeaderFacts &facts);
    // The prepared pages of the grid's print over the rows of its listing (TListingReader::ReadGrid).
    static std::shared_ptr<const TPreparedReport> Prepare(TGridView &grid, const TListingRows &rows);
    // Reads the grid's rows and then prepares and opens the preview; false when the grid's
    // reader is already busy (nothing starts then). Nothing opens when the user stops the reading.
    static bool Preview(TGridView &grid);
};

} // namespace Tarvik
