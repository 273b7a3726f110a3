#pragma once
// What a printed PDF shows: its text (pdftotext), its pages as pictures (pdftoppm) and the bar and
// QR codes read back from them (zbarimg).

#include <QString>
#include <QStringList>

QString ImpressaoExecutar(const QString &AFerramenta, const QStringList &AArgumentos);
// The text of the PDF in its layout.
QString ImpressaoTextoPdf(const QString &APdf);
// Each page as a grey picture (PGM) at ADpi in AFolder (prefix "pagina"), in page order. 200 dpi
// reads the boletos' and DAMs' bar and QR codes as surely as 600 dpi, in a fraction of the time;
// an uncompressed picture is written several times faster than a PNG.
QStringList ImpressaoPaginas(const QString &APdf, const QString &APasta, int ADpi = 200);
// The codes of one symbology ("i25" or "qrcode") found on the picture, as zbarimg lists them.
QStringList ImpressaoCodigosLidos(const QString &APng, const QString &ASimbologia);
// Keeps a copy of the file under REPORT_KEEP_DIR when that is set (for looking at it); a page
// picture kept under a ".png" name is converted to PNG.
void ImpressaoGuardar(const QString &AArquivo, const QString &ANome);
// True when REPORT_KEEP_DIR is set.
bool ImpressaoGuardando();
