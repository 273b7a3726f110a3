#pragma once
// The document data module's print-outs on the desktop: the non-modal preview tab at page width.
// The screens' library installs it as the module's viewer (TdmDocumentos::Mostrar) when it is
// part of the program.

#include <memory>

namespace Tarvik {
class TPreparedReport;
class TReportPreview;
} // namespace Tarvik

Tarvik::TReportPreview *MostrarDocumento(std::shared_ptr<const Tarvik::TPreparedReport> APreparado);
