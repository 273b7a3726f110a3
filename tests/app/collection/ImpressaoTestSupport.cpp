/*
 * Runs command-line tools on a printed PDF and hands back its text, its page pictures and the
 * codes on them. The readers go through ImpressaoExecutar, which waits for the tool and returns
 * its standard output. A tool that cannot start or takes over 120 seconds gives an empty string,
 * so a test sees missing content and not an error. Page pictures are files in the caller's folder,
 * which must last until they are read.
 */
#include "ImpressaoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

QString ImpressaoExecutar(const QString &AFerramenta, const QStringList &AArgumentos)
{
    QProcess processo;
    processo.start(AFerramenta, AArgumentos);
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

QString ImpressaoTextoPdf(const QString &APdf)
{
    return ImpressaoExecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
}

QStringList ImpressaoPaginas(const QString &APdf, const QString &APasta, int ADpi)
{
    const QString prefixo = QDir(APasta).filePath(QStringLiteral("pagina"));
    ImpressaoExecutar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(ADpi), QStringLiteral("-gray"), APdf, prefixo});
    QStringList paginas;
    // pdftoppm pads page numbers with zeros to one width, so name order is page order.
    for (const QString &nome : QDir(APasta).entryList({QStringLiteral("pagina-*.pgm")}, QDir::Files, QDir::Name))
        paginas << QDir(APasta).filePath(nome);
    return paginas;
}

QStringList ImpressaoCodigosLidos(const QString &APng, const QString &ASimbologia)
{
    const QString lido = ImpressaoExecutar(QStringLiteral("zbarimg"),
                                           {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"),
                                            QStringLiteral("-S%1.enable").arg(ASimbologia), APng});
    return lido.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ImpressaoGuardar(const QString &AArquivo, const QString &ANome)
{
    const QByteArray pasta = qgetenv("REPORT_KEEP_DIR");
    if (pasta.isEmpty())
        return;
    const QString destino = QDir(QString::fromLocal8Bit(pasta)).filePath(ANome);
    // QFile::copy does not overwrite, so a copy kept by an earlier run has to go first.
    QFile::remove(destino);
    if (QFileInfo(AArquivo).suffix() != QFileInfo(ANome).suffix() && ANome.endsWith(QLatin1String(".png")))
        QImage(AArquivo).save(destino);
    else
        QFile::copy(AArquivo, destino);
}

bool ImpressaoGuardando() { return !qgetenv("REPORT_KEEP_DIR").isEmpty(); }
