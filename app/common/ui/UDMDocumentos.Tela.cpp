#include "UDMDocumentos.Tela.h"

#include "UDMDocumentos.h"

#include "Tarvik.UI.ReportPreview.h"

Tarvik::TReportPreview *MostrarDocumento(std::shared_ptr<const Tarvik::TPreparedReport> APreparado)
{
    Tarvik::TReportPreview *preview = Tarvik::TReportPreview::Show(std::move(APreparado));
    preview->ZoomPageWidth();
    return preview;
}

namespace {

// Registration only: the services' print-outs open in the preview tab wherever screens are linked.
const bool VisualizadorDocumentosInstalado = [] {
    TdmDocumentos::DefinirVisualizador([](std::shared_ptr<const Tarvik::TPreparedReport> APreparado) {
        MostrarDocumento(std::move(APreparado));
    });
    return true;
}();

} // namespace
