/*
 * Finds, reads and installs translators for the running application. The ini file is parsed into a
 * hash keyed by context and source text, and Qt consults that hash through the overridden
 * translate. Qt asks the most recently installed translator first, so the order of the two
 * Carregar calls decides whose text wins.
 */
#include "UTraducao.h"

#include "Tarvik.Utils.Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace {

const QString ArquivoTraducao = QStringLiteral("ptbr.ini");

class TTradutorIni : public QTranslator {
public:
    bool Carregar(const QString &APath)
    {
        QFile arquivo(APath);
        if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        QString contexto;
        while (!arquivo.atEnd()) {
            const QString linha = QString::fromUtf8(arquivo.readLine()).trimmed();
            if (linha.isEmpty() || linha.startsWith(QLatin1Char(';')))
                continue;
            // Tested before the "=" search, so a context line that contains "=" is not taken for
            // an entry.
            if (linha.startsWith(QLatin1Char('[')) && linha.endsWith(QLatin1Char(']'))) {
                contexto = linha.mid(1, linha.size() - 2);
                continue;
            }
            // The first "=" splits the line: a translation may contain that character, a source
            // text may not. Under "[Dialog]", the line "Open=Abrir" is stored with the key
            // "Dialog", a line feed, "Open". The line feed cannot occur inside a line that was
            // read, so context and text never run together.
            const qsizetype igual = linha.indexOf(QLatin1Char('='));
            if (igual > 0)
                FTextos.insert(contexto + QLatin1Char('\n') + linha.left(igual), linha.mid(igual + 1));
        }
        return true;
    }
    // The base class judges by data it loaded itself, and none is loaded that way here; Qt does
    // not install a translator that reports itself empty.
    bool isEmpty() const override { return FTextos.isEmpty(); }
    QString translate(const char *AContext, const char *ASource, const char *, int) const override
    {
        // A missing key gives a null string, which tells Qt to try the next translator. The
        // disambiguation and the plural number are ignored.
        return FTextos.value(QString::fromUtf8(AContext) + QLatin1Char('\n') + QString::fromUtf8(ASource));
    }

private:
    QHash<QString, QString> FTextos;
};

} // namespace

QString TTraducao::Arquivo()
{
    const QString instalacao = Tarvik::TUtilsHelper::InstallFolder() + ArquivoTraducao;
    if (QFileInfo::exists(instalacao))
        return instalacao;
    // applicationDirPath needs an application object; without one only the install folder counts.
    if (!QCoreApplication::instance())
        return {};
    const QString programa = QDir(QCoreApplication::applicationDirPath()).filePath(ArquivoTraducao);
    return QFileInfo::exists(programa) ? programa : QString();
}

QTranslator *TTraducao::Carregar(QObject *AOwner)
{
    const QString arquivo = Arquivo();
    auto tradutor = std::make_unique<TTradutorIni>();
    if (arquivo.isEmpty() || !tradutor->Carregar(arquivo))
        return nullptr;
    // Ownership passes to AOwner only after a successful read; until then the unique_ptr deletes
    // the translator on the early return.
    QTranslator *instalado = tradutor.release();
    instalado->setParent(AOwner);
    QCoreApplication::installTranslator(instalado); // locale 1046: pt_BR
    return instalado;
}

QTranslator *TTraducao::CarregarQt(QObject *AOwner)
{
    auto tradutor = std::make_unique<QTranslator>();
    // Looks for "qtbase_pt_BR" first and then for less specific names such as "qtbase_pt".
    if (!tradutor->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QTranslator *instalado = tradutor.release();
    instalado->setParent(AOwner);
    QCoreApplication::installTranslator(instalado);
    return instalado;
}
