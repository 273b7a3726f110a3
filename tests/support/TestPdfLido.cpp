/*
 * Runs command-line tools on a PDF and gathers what they print: its text in one call, then its
 * pages as pictures in a temporary folder, each scanned for bar codes. PdfMostraValor searches
 * such a text for a label and its amount.
 */
#include "TestPdfLido.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Empty when the tool cannot be started or runs past 120 seconds, so a missing tool reads like a
// document without text or codes.
QString pdfLidoExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

} // namespace

TPdfLido LerPdf(const QString &APdf)
{
    TPdfLido lido;
    lido.Texto = pdfLidoExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    QTemporaryDir pasta;
    const QString prefixo = pasta.filePath(QStringLiteral("pagina"));
    pdfLidoExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-gray"), APdf, prefixo});
    for (const QString &pagina : QDir(pasta.path()).entryList({QStringLiteral("pagina-*.pgm")}, QDir::Files, QDir::Name))
        lido.CodigosBarras << pdfLidoExecutar(QStringLiteral("zbarimg"),
                                              {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                               QStringLiteral("-Si25.enable"), pasta.filePath(pagina)})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lido;
}

bool PdfMostraValor(const QString &ATexto, const QString &ARotulo, const QString &AValor)
{
    const QStringList linhas = ATexto.split(QLatin1Char('\n'));
    const auto terminaCom = [&](int AIndice) {
        if (AIndice >= linhas.size())
            return false;
        const QString linha = linhas[AIndice].trimmed();
        // The space keeps a longer number from matching: "10,00" is not found at the end of "Total
        // 110,00".
        return linha == AValor || linha.endsWith(QLatin1Char(' ') + AValor);
    };
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].contains(ARotulo) && (terminaCom(i) || terminaCom(i + 1)))
            return true;
    return false;
}
