// A title's prepared boletos on the screen: the report preview and the printer.

#include "RLBoleto.h"

#include "Tarvik.UI.ReportPreview.h"

using Tarvik::TReportPreview;
using Tarvik::TReportPrinter;

void TRLBTitulo::Visualizar()
{
    TReportPreview *preview = TReportPreview::Show(PrepararImpressao());
    preview->ZoomPageWidth();
}

void TRLBTitulo::Imprimir()
{
    TReportPrinter::Print(*PrepararImpressao(), PrintDialog);
}
