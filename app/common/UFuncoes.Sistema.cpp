// TFuncoes: the operating-system functions.
#include "Tarvik.UI.Interaction.h"
#include "UFuncoes.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

bool TFuncoes::AbrirURL(const QString &url)
{
    if (url.trimmed().isEmpty())
        return false;
    // A path opens as a file (a relative one when it exists here), "www..." as a web address.
    const QUrl address = QUrl::fromUserInput(url, QDir::currentPath());
    return Tarvik::UserInteraction().OpenUrl(address);
}

bool TFuncoes::CreateProcessSimple(const QString &cmd)
{
    QStringList arguments = QProcess::splitCommand(cmd);
    if (arguments.isEmpty())
        return false;
    const QString program = arguments.takeFirst();
    return Tarvik::UserInteraction().StartProcess(program, arguments);
}

bool TFuncoes::MatarProcesso(const QString &ExeFileName)
{
    return Tarvik::UserInteraction().TerminateProcesses(ExeFileName) > 0;
}

void TFuncoes::ListarArquivos(const QString &ASource, QStringList &ADirList)
{
    const QFileInfo source(ASource);
    const QDir folder(source.path());
    const QStringList names = folder.entryList({source.fileName()}, QDir::AllEntries | QDir::Hidden | QDir::System |
                                                                        QDir::NoDotAndDotDot);
    for (const QString &name : names)
        if (!name.startsWith(QLatin1Char('.')))
            ADirList << name;
    ADirList.sort(Qt::CaseInsensitive);
}

int64_t TFuncoes::getFileSize(const QString &filename)
{
    const QFileInfo info(filename);
    if (filename.isEmpty() || !info.exists() || info.isDir())
        return -1;
    return info.size();
}
