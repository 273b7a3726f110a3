#pragma once
// A printed document read back as its reader sees it: the PDF's text in its layout (pdftotext)
// and the Interleaved 2 of 5 bar codes of its pages, photographed at 200 dpi (pdftoppm) and
// decoded (zbarimg).

#include <QString>
#include <QStringList>

struct TPdfLido {
    QString Texto;
    // The codes of every page, page by page (equal codes on one page are listed once).
    QStringList CodigosBarras;
};

TPdfLido LerPdf(const QString &APdf);

// True when the text prints the amount beside the label: a line holding the label, or the line
// under it (a long label pushes its columns down), ends with the amount.
bool PdfMostraValor(const QString &ATexto, const QString &ARotulo, const QString &AValor);
