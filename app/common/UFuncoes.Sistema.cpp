// TFuncoes: the file functions (the ones that reach the desktop are in ui/UFuncoes.Desktop.cpp).
#include "UFuncoes.h"

#include <QDir>
#include <QFileInfo>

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
    // -1 keeps a missing file apart from an empty one, whose size is 0.
    if (filename.isEmpty() || !info.exists() || info.isDir())
        return -1;
    return info.size();
}
