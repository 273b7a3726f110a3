#pragma once
// What a printed PDF shows: its text (pdftotext), its pages as PNG (pdftoppm) and the bar and QR
// codes read back from them (zbarimg).

#include <QString>
#include <QStringList>

QString ImpressaoExecutar(const QString &AFerramenta, const QStringList &AArgumentos);
// The text of the PDF in its layout.
QString ImpressaoTextoPdf(const QString &APdf);
// Each page as a grey PNG at ADpi in AFolder (prefix "pagina"), in page order.
QStringList ImpressaoPaginasPng(const QString &APdf, const QString &APasta, int ADpi = 600);
// The codes of one symbology ("i25" or "qrcode") found on the picture, as zbarimg lists them.
QStringList ImpressaoCodigosLidos(const QString &APng, const QString &ASimbologia);
// Keeps a copy of the file under REPORT_KEEP_DIR when that is set (for looking at it).
void ImpressaoGuardar(const QString &AArquivo, const QString &ANome);
