/*
 * Builds the path of a database file from the Folder setting and a database name. The separator is
 * taken from the folder text itself and not from the platform, so a "\" path is handled as such on
 * any system. PastaAnterior drops empty pieces, the one before a leading "/" included, and
 * getConnectionUrl puts that "/" back at the end.
 */
#include "UFuncoesPath.h"

#include "UArquivoINI.h"
#include "UExcecoes.h"

#include <QStringList>

namespace {

QString separatorOf(const QString &path)
{
    return path.contains(QLatin1Char('/')) ? QStringLiteral("/") : QStringLiteral("\\");
}

} // namespace

QString TFuncoesPath::getConnectionUrl(const QString &ABanco, bool ABancoSistema)
{
    const TArquivoINI ini;
    const QString &folder = ini.Folder;
    if (folder.trimmed().isEmpty())
        throw EConnection(QStringLiteral("A pasta do banco de dados não está configurada.\r"
                                         "Complete a configuração da conexão antes de conectar."));
    const QString separator = separatorOf(folder);
    QString result;
    // With Folder "/srv/dados/" and ABanco "KLV", the first branch gives "srv/klv" and the second
    // "/srv/dados/klv"; the steps below turn them into "/srv/klv.fdb" and "/srv/dados/klv.fdb".
    if (ABancoSistema)
        result = PastaAnterior(folder) + ABanco.toLower();
    else
        result = folder + (folder.endsWith(separator) ? QString() : separator) + ABanco.toLower();
    if (!result.contains(QStringLiteral(".fdb")))
        result += QStringLiteral(".fdb");
    if (separator == QLatin1String("/") && !result.startsWith(separator))
        result.prepend(separator);
    return result;
}

QString TFuncoesPath::PastaAnterior(const QString &path)
{
    const QString separator = separatorOf(path);
    QStringList pieces;
    // A trailing or doubled separator yields an empty piece, which is dropped, so "C:\a\b\" and
    // "C:\a\b" both give "C:\a\".
    for (const QString &piece : path.split(separator)) {
        qsizetype start = 0;
        while (start < piece.size() && piece.at(start) == QLatin1Char(' '))
            ++start;
        if (start < piece.size())
            pieces << piece.mid(start);
    }
    QString result;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
        result += pieces.at(i) + separator;
    return result;
}
